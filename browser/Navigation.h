#pragma once

#include "BodyRenderer.h"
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
class Navigation : public QObject
{
    Q_OBJECT

public:
    Navigation(QNetworkCookieJar *cookies, const BrowserSettings &settings, const QUrl &url,
               QObject *parent = nullptr);
    ~Navigation() override;

    void start();  // from the event loop, never inside the caller's Navigate
    void cancel(); // leaves an empty page and the failure Stopped

    QUrl url() const { return m_url; } // the final address, after redirects
    const LoadFailure &failure() const { return m_failure; }
    const RenderedPage &page() const { return m_page; } // an empty page after a failure

signals:
    void statusText(const QString &text);
    void finished();

private:
    void fetched();
    void rendered();
    void fail(LoadFailure failure);

    PageFetch *m_fetch;
    QFutureWatcher<RenderedBody> *m_render = nullptr;
    qint64 m_maxBodyBytes;
    QUrl m_url;
    LoadFailure m_failure;
    RenderedPage m_page;
    bool m_cancelled = false;
};
