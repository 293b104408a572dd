#pragma once

#include "BodyRenderer.h"
#include "BrowserRequest.h"
#include "BrowserSettings.h"
#include "LoadFailure.h"
#include "RenderedPage.h"

#include <QFutureWatcher>
#include <QObject>
#include <QUrl>

class PageFetch;
class QNetworkCookieJar;

// One navigation: about:blank without the network, a refused address as a failure, an
// http(s) address fetched and then rendered on a worker thread so that unpacking, decoding,
// parsing and innerText never hold up the UI thread. It reports once, through finished(); after
// cancel() it reports nothing, and a render still running is left to finish and be dropped.
//
// With a first visit, the site's home page is fetched first, within the same limits and
// without a render or a status text; whatever comes of it, the navigation goes on from there,
// as a search typed into that page.
class Navigation : public QObject
{
    Q_OBJECT

public:
    // `navigation.urls` holds the address to load, and nothing else yet.
    Navigation(QNetworkCookieJar *cookies, const BrowserSettings &settings,
               NavigationRequest navigation, QObject *parent = nullptr);
    ~Navigation() override;

    void visitFirst(const QUrl &homePage); // before start()
    void start();  // from the event loop, never inside the caller's Navigate
    void cancel(); // leaves an empty page and the failure Stopped

    QUrl url() const { return m_url; } // the final address, after redirects
    const LoadFailure &failure() const { return m_failure; }
    const RenderedPage &page() const { return m_page; } // an empty page after a failure

signals:
    void statusText(const QString &text);
    // The first visit is over; `answered` when the site sent a response of any status.
    void visited(const QUrl &homePage, bool answered);
    void finished();

private:
    void fetch();
    void fetched();
    void rendered();
    void fail(LoadFailure failure);

    PageFetch *m_fetch;
    PageFetch *m_visit; // the first visit's, when there is one
    QUrl m_homePage;    // where the first visit goes; empty for none
    NavigationRequest m_navigation;
    QFutureWatcher<RenderedBody> *m_render = nullptr;
    qint64 m_maxBodyBytes;
    QUrl m_url;
    LoadFailure m_failure;
    RenderedPage m_page;
    bool m_cancelled = false;
};
