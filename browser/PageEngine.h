#pragma once

#include "BrowserSettings.h"
#include "PageLoad.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

class BrowserProfile;
class Navigation;
class RendererPool;
struct NavigationRequest;

// The page engine without a widget (QtCore + QtNetwork), shared by the hidden browser control
// and by command-line tools. It loads http, https and about:blank, runs no script, and keeps
// the last finished load.
//
// A navigation:  navigate() -> "正在打开网页 <address>..." (again after each redirect) ->
// fetch, unpack (off the UI thread), render in a renderer process -> the load is kept ->
// "完成". Every navigation, good or failed, ends in exactly one "完成"; a failed one leaves an
// empty page and says why in its failure. Signals come from the event loop only, never from
// inside navigate() or stop(), so a receiver may call both from its slot. A load that stop()
// or a newer navigate() replaced never emits again and never touches the kept load, and its
// render, if one is under way, is killed.
//
// After a page's "完成", a <meta http-equiv="refresh"> (delay up to maxRefreshDelaySeconds, at
// most maxRefreshes in a row) navigates again after its delay; stop() and navigate() cancel
// it. A command-line tool waits for isLastPageDone() to get the last page.
//
// Cookies and first visits live in a BrowserProfile, saved after each navigation. With
// settings.firstVisit, navigate() to a site the profile knows nothing of loads the site's home
// page first (no status text, no "完成"), then the address. A site that asks for a person
// (LoadFailure::Kind::Verification) is recognised here, whatever form it takes, before any
// refresh it carries is followed.
class PageEngine : public QObject
{
    Q_OBJECT

public:
    // Renders in the creator's pool, which must outlive the engine. Without a profile, the
    // engine opens its own at settings.profileDirectory.
    explicit PageEngine(RendererPool *renderers, const BrowserSettings &settings = {},
                        QObject *parent = nullptr, BrowserProfile *profile = nullptr);
    ~PageEngine() override;

    // The status text that ends every navigation, good or failed; the window waits for it.
    static inline const QString DoneText = QStringLiteral("完成");

    // The address is taken as typed: spaces and Chinese are percent-encoded as UTF-8.
    void navigate(const QString &address);
    // Cancels the load under way (leaving an empty page, failure Stopped, and no "完成") and
    // any pending refresh. A loaded page stays.
    void stop();

    bool isLoading() const { return m_navigation != nullptr; }
    bool isRefreshPending() const { return m_refreshTimer.isActive(); }
    // Whether this status text ends the navigation's last page: "完成" with no refresh to come.
    bool isLastPageDone(const QString &statusText) const;

    // The last finished load; none before the first navigation ends and while one is under
    // way. The pointer stays valid until the next navigation starts.
    const PageLoad *lastLoad() const { return m_load ? &*m_load : nullptr; }
    BrowserProfile *profile() const { return m_profile; }

    // The renderer process working on the current page, while one is; else 0. For tests that
    // play a renderer crash.
    qint64 renderingProcessId() const;

signals:
    void statusTextChanged(const QString &text);

private:
    void load(const NavigationRequest &request, bool mayVisitFirst);
    void dropNavigation();
    void navigationFinished(Navigation *navigation);
    void scheduleRefresh(const Navigation &navigation);

    RendererPool *m_renderers;
    BrowserSettings m_settings;
    BrowserProfile *m_profile;
    Navigation *m_navigation = nullptr; // the one navigation whose signals count
    std::optional<PageLoad> m_load;
    QTimer m_refreshTimer;
    QUrl m_refreshUrl;
    int m_refreshes = 0; // refreshes followed since the last navigate()
};
