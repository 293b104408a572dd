#include "PageEngine.h"

#include "BrowserAddress.h"
#include "BrowserError.h"
#include "Navigation.h"
#include "PageDocument.h"

#include <QNetworkCookieJar>

namespace {

// The status text that ends every navigation.
const QString DoneText = QStringLiteral("完成");

} // namespace

PageEngine::PageEngine(const BrowserSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_cookies(new QNetworkCookieJar(this))
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        ++m_refreshes;
        load(m_refreshUrl);
    });
}

PageEngine::~PageEngine()
{
    dropNavigation();
}

void PageEngine::navigate(const QString &address)
{
    m_refreshes = 0;
    load(urlFromAddress(address));
}

void PageEngine::stop()
{
    m_refreshTimer.stop();
    if (!m_navigation)
        return;
    Navigation *navigation = m_navigation;
    dropNavigation();
    keepOutcome(*navigation);
}

const PageDocument &PageEngine::document() const
{
    if (!m_document)
        throw BrowserError(m_navigation ? "the page is still loading" : "no page has been loaded");
    return *m_document;
}

void PageEngine::load(const QUrl &url)
{
    m_refreshTimer.stop();
    dropNavigation();
    m_document.reset();
    m_failure = {};
    auto *navigation = new Navigation(m_cookies, m_settings, url, this);
    m_navigation = navigation;
    connect(navigation, &Navigation::statusText, this, [this, navigation](const QString &text) {
        if (navigation == m_navigation)
            emit statusTextChanged(text);
    });
    connect(navigation, &Navigation::finished, this,
            [this, navigation] { navigationFinished(navigation); });
    QMetaObject::invokeMethod(navigation, &Navigation::start, Qt::QueuedConnection);
}

void PageEngine::dropNavigation()
{
    if (!m_navigation)
        return;
    // Deleted later: the stop may come from a slot that this navigation's signal is running.
    m_navigation->disconnect(this);
    m_navigation->cancel();
    m_navigation->deleteLater();
    m_navigation = nullptr;
}

void PageEngine::navigationFinished(Navigation *navigation)
{
    if (navigation != m_navigation)
        return;
    m_navigation = nullptr;
    navigation->deleteLater();
    keepOutcome(*navigation);
    if (!m_failure.failed())
        scheduleRefresh(navigation->page(), navigation->url());
    // Last: a receiver may navigate again from here, which also cancels the refresh just set.
    emit statusTextChanged(DoneText);
}

bool PageEngine::isLastPageDone(const QString &statusText) const
{
    return statusText == DoneText && !isRefreshPending();
}

void PageEngine::keepOutcome(const Navigation &navigation)
{
    m_failure = navigation.failure();
    m_document = std::make_unique<PageDocument>(navigation.url(), navigation.page());
}

void PageEngine::scheduleRefresh(const RenderedPage &page, const QUrl &pageUrl)
{
    if (!page.hasRefresh ||
        page.refreshDelaySeconds > m_settings.maxRefreshDelaySeconds ||
        m_refreshes >= m_settings.maxRefreshes)
        return;
    // The base is resolved against the page first: a relative one such as "../" only means
    // something there.
    const QUrl base = pageUrl.resolved(QUrl(page.baseHref.trimmed(), QUrl::TolerantMode));
    m_refreshUrl = page.refreshUrl.isEmpty()
                       ? pageUrl
                       : base.resolved(QUrl(page.refreshUrl.trimmed(), QUrl::TolerantMode));
    m_refreshTimer.start(page.refreshDelaySeconds * 1000);
}
