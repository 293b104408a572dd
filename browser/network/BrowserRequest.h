#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>

// The desktop browser that the requests look like, on Windows with a zh-CN system.
inline constexpr int BrowserMajorVersion = 156;

// A top-level navigation's requests so far: who started it and every address it has asked for,
// redirects included, the current one last. The Referer and Sec-Fetch-Site follow from these.
struct NavigationRequest
{
    QUrl initiator;            // the page that started it; empty when the address was typed
    bool userActivated = true; // a person typed or clicked; false for a refresh
    QList<QUrl> urls;
};

// A GET of urls.last() with the headers that browser sends for a navigation. Redirects are left
// to the engine, so that it can refuse https -> http and count the hops itself.
QNetworkRequest browserRequest(const NavigationRequest &navigation);

// Pieces of the above, each as that browser computes it.
// https, or http to a loopback host: only these get client hints, Sec-Fetch-* and br/zstd.
bool isPotentiallyTrustworthy(const QUrl &url);
// "none", "same-origin", "same-site" or "cross-site": the furthest any address got from the
// initiator.
QByteArray fetchSite(const NavigationRequest &navigation);
// The Referer under the default policy (strict-origin-when-cross-origin); empty for none.
QByteArray refererFor(const QUrl &initiator, const QUrl &target);
// The Sec-CH-UA value: the browser's brands with its made-up "grease" brand, in the order
// and spelling that the major version picks.
QByteArray clientHintBrands(int majorVersion);
