/*
 * Runs one navigation at a time and keeps its result. Both a typed address and a page's refresh go
 * through load(), which drops the navigation under way, clears the kept page and queues the new
 * start. navigationFinished() then stores the result, checks it for a verification page, may arm
 * the refresh timer, and announces the end last. m_navigation marks the one navigation that
 * counts, and m_refreshes limits the chain of refreshes.
 */
#include "PageEngine.h"

#include "BrowserAddress.h"
#include "BrowserProfile.h"
#include "BrowserRequest.h"
#include "Navigation.h"
#include "ProfileCookieJar.h"
#include "RendererPool.h"
#include "VerificationCheck.h"

namespace {

QUrl homePageOf(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .resolved(QUrl(QStringLiteral("/")));
}

} // namespace

PageEngine::PageEngine(RendererPool *renderers, const BrowserSettings &settings, QObject *parent,
                       BrowserProfile *profile)
    : QObject(parent), m_renderers(renderers), m_settings(settings),
      m_profile(profile ? profile : new BrowserProfile(settings.profileDirectory, this))
{
    m_renderers->prestart(m_settings.rendererProgram);
    m_refreshTimer.setSingleShot(true);
    // Counts the refresh before loading. Only navigate() sets the count back to zero, so pages
    // that refresh each other still reach the limit.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        ++m_refreshes;
        // The page asked for it, not the person: no user activation, the page as referrer.
        load({m_load ? m_load->url : QUrl(), false, {m_refreshUrl}}, false);
    });
}

PageEngine::~PageEngine()
{
    dropNavigation();
}

void PageEngine::navigate(const QString &address)
{
    m_refreshes = 0;
    load({{}, true, {urlFromAddress(address)}}, true);
}

void PageEngine::stop()
{
    // Stopped even when nothing is loading, since a refresh waits only after its page has
    // finished.
    m_refreshTimer.stop();
    if (!m_navigation)
        return;
    // dropNavigation() clears the member but deletes the object later, so its load can still be
    // read through this copy.
    Navigation *navigation = m_navigation;
    dropNavigation();
    m_load = navigation->load();
    m_profile->save(); // cookies that came before the stop
}

qint64 PageEngine::renderingProcessId() const
{
    return m_navigation ? m_navigation->renderingProcessId() : 0;
}

void PageEngine::load(const NavigationRequest &request, bool mayVisitFirst)
{
    m_refreshTimer.stop();
    dropNavigation();
    m_load.reset();
    // The request must hold at least one address.
    const QUrl &url = request.urls.constFirst();
    auto *navigation =
        new Navigation(m_renderers, m_profile->cookieJar(), m_settings, request, this);
    m_navigation = navigation;
    const QUrl homePage = homePageOf(url);
    // A refresh never gets a first visit, nor does an address that is itself the home page, which
    // would be fetched twice.
    if (mayVisitFirst && m_settings.firstVisit && addressKind(url) == AddressKind::Web &&
        url != homePage && m_profile->wantsFirstVisit(url))
        navigation->visitFirst(homePage);
    connect(navigation, &Navigation::visited, this, [this](const QUrl &home, bool answered) {
        // Remembered only when the site answered, so that a dropped connection is tried again.
        if (answered)
            m_profile->recordVisit(home);
    });
    connect(navigation, &Navigation::statusText, this, [this, navigation](const QString &text) {
        if (navigation == m_navigation)
            emit statusTextChanged(text);
    });
    connect(navigation, &Navigation::finished, this,
            [this, navigation] { navigationFinished(navigation); });
    // Queued, so that no signal is emitted before navigate() has returned.
    QMetaObject::invokeMethod(navigation, &Navigation::start, Qt::QueuedConnection);
}

void PageEngine::dropNavigation()
{
    if (!m_navigation)
        return;
    // Deleted later: the stop may come from a slot that this navigation's signal is running.
    m_navigation->disconnect(this);
    // Comes after the disconnect, so nothing emitted while cancelling reaches this engine.
    m_navigation->cancel();
    m_navigation->deleteLater();
    m_navigation = nullptr;
}

void PageEngine::navigationFinished(Navigation *navigation)
{
    if (navigation != m_navigation)
        return;
    // Cleared before the final signal, so a receiver sees isLoading() false and can navigate
    // without cancelling this finished load.
    m_navigation = nullptr;
    navigation->deleteLater();
    m_load = navigation->load();
    const std::optional<PageRefresh> &refresh = navigation->refresh();
    // A load that already failed keeps its own failure; only a loaded page is checked.
    const LoadFailure verification =
        m_load->failure.failed() ? LoadFailure()
                                 : verificationByPage(m_load->title, m_load->text, m_load->url,
                                                      refresh ? refresh->url : QUrl());
    if (verification.failed())
        m_load = PageLoad{m_load->url, {}, {}, verification}; // like any failed load: no page
    else
        scheduleRefresh(*navigation);
    m_profile->save();
    // Last: a receiver may navigate again from here, which also cancels the refresh just set.
    emit statusTextChanged(DoneText);
}

// Reliable inside a statusTextChanged slot, because the refresh timer is set before DoneText is
// emitted.
bool PageEngine::isLastPageDone(const QString &statusText) const
{
    return statusText == DoneText && !isRefreshPending();
}

void PageEngine::scheduleRefresh(const Navigation &navigation)
{
    const std::optional<PageRefresh> &refresh = navigation.refresh();
    // A delay over the limit is ignored, not shortened. With maxRefreshes at 3, the page reached
    // by the third refresh sets no further one.
    if (!refresh || refresh->delaySeconds > m_settings.maxRefreshDelaySeconds ||
        m_refreshes >= m_settings.maxRefreshes)
        return;
    m_refreshUrl = refresh->url;
    m_refreshTimer.start(refresh->delaySeconds * 1000);
}
