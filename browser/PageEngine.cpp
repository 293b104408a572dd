#include "PageEngine.h"

#include "BrowserAddress.h"
#include "Navigation.h"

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
    m_load = navigation->load();
}

qint64 PageEngine::renderingProcessId() const
{
    return m_navigation ? m_navigation->renderingProcessId() : 0;
}

void PageEngine::load(const QUrl &url)
{
    m_refreshTimer.stop();
    dropNavigation();
    m_load.reset();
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
    m_load = navigation->load();
    scheduleRefresh(*navigation);
    // Last: a receiver may navigate again from here, which also cancels the refresh just set.
    emit statusTextChanged(DoneText);
}

bool PageEngine::isLastPageDone(const QString &statusText) const
{
    return statusText == DoneText && !isRefreshPending();
}

void PageEngine::scheduleRefresh(const Navigation &navigation)
{
    const std::optional<PageRefresh> &refresh = navigation.refresh();
    if (!refresh || refresh->delaySeconds > m_settings.maxRefreshDelaySeconds ||
        m_refreshes >= m_settings.maxRefreshes)
        return;
    m_refreshUrl = refresh->url;
    m_refreshTimer.start(refresh->delaySeconds * 1000);
}
