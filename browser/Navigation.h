#pragma once

#include "BodyUnpacker.h"
#include "BrowserRequest.h"
#include "BrowserSettings.h"
#include "PageLoad.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class PageFetch;
class QNetworkCookieJar;
class RendererPool;
class RendererProcess;
struct RenderOutcome;

// A page's <meta http-equiv="refresh">, its address resolved.
struct PageRefresh
{
    int delaySeconds = 0;
    QUrl url;
};

// One navigation: about:blank without the network, a refused address as a failure, an
// http(s) address fetched, unpacked on a worker thread if it came packed, and rendered in a
// renderer process, taken (or started) with the request so that its start-up overlaps the
// download, or else as soon as one is free. It reports once, through finished(); after
// cancel() it reports nothing, and a render under way is killed.
//
// With a first visit, the site's home page is fetched first, within the same limits and
// without a render or a status text; whatever comes of it, the navigation goes on from there,
// as a search typed into that page.
class Navigation : public QObject
{
    Q_OBJECT

public:
    // `navigation.urls` holds the address to load, and nothing else yet. The pool must outlive
    // the navigation.
    Navigation(RendererPool *renderers, QNetworkCookieJar *cookies, const BrowserSettings &settings,
               NavigationRequest navigation, QObject *parent = nullptr);
    ~Navigation() override;

    void visitFirst(const QUrl &homePage); // before start()
    void start();  // from the event loop, never inside the caller's Navigate
    void cancel(); // leaves an empty page and the failure Stopped

    // The final address, title, text and failure; an empty page after a failure.
    const PageLoad &load() const { return m_load; }
    // The page's refresh, after a page that has one.
    const std::optional<PageRefresh> &refresh() const { return m_refresh; }
    // The renderer working on this page, while it does; else 0.
    qint64 renderingProcessId() const;

signals:
    void statusText(const QString &text);
    // The first visit is over; `answered` when the site sent a response of any status.
    void visited(const QUrl &homePage, bool answered);
    void finished();

private:
    void fetch();
    void fetched();
    void unpacked();
    void renderBody(const QList<QByteArray> &body, const QByteArray &charset);
    void renderOn(RendererProcess *renderer, const QList<QByteArray> &body,
                  const QByteArray &charset);
    void rendered(const RenderOutcome &outcome);
    void releaseRenderer();
    void fail(LoadFailure failure);

    RendererPool *m_renderers;
    BrowserSettings m_settings;
    PageFetch *m_fetch;
    PageFetch *m_visit; // the first visit's, when there is one
    QUrl m_homePage;    // where the first visit goes; empty for none
    NavigationRequest m_navigation;
    QFutureWatcher<UnpackedBody> *m_unpack = nullptr;
    QPointer<RendererProcess> m_renderer; // the pool's; this navigation's until released
    PageLoad m_load;
    std::optional<PageRefresh> m_refresh;
    bool m_cancelled = false;
};
