#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

// The profile's cookies in memory, kept as a browser keeps them (CookieRules, within the bounds
// of CookieCollector), with a record of what this process changed since its last save so that
// a save can merge it into what others saved. Cookies are kept oldest first.
class ProfileCookieJar : public QNetworkCookieJar
{
    Q_OBJECT

public:
    using QNetworkCookieJar::QNetworkCookieJar;

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void setCookies(const QList<QNetworkCookie> &cookies) { setAllCookies(cookies); }
    // Every cookie a server set or deleted since the last clearChanges(), in order.
    const QList<QNetworkCookie> &changes() const { return m_changes; }
    void clearChanges() { m_changes.clear(); }

private:
    QList<QNetworkCookie> m_changes;
};
