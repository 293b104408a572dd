#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

// The profile's cookies in memory, kept within a browser's bounds, with a record of what this
// process changed since its last save so that a save can merge it into what others saved.
// Cookies are kept oldest first; over a bound, the oldest go.
class ProfileCookieJar : public QNetworkCookieJar
{
    Q_OBJECT

public:
    static constexpr qsizetype MaxCookieBytes = 4096; // name and value together
    static constexpr qsizetype MaxCookiesPerDomain = 180;
    static constexpr qsizetype MaxCookies = 3000;

    using QNetworkCookieJar::QNetworkCookieJar;

    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;

    QList<QNetworkCookie> cookies() const { return allCookies(); }
    void setCookies(const QList<QNetworkCookie> &cookies) { setAllCookies(cookies); }
    // Every cookie a server set or deleted since the last clearChanges(), in order.
    const QList<QNetworkCookie> &changes() const { return m_changes; }
    void clearChanges() { m_changes.clear(); }

    // Applies `change` as a server's Set-Cookie would: it replaces the cookie of the same name,
    // domain and path, and an expired one only deletes.
    static void apply(QList<QNetworkCookie> &cookies, const QNetworkCookie &change);
    static void trimToBounds(QList<QNetworkCookie> &cookies);

private:
    QList<QNetworkCookie> m_changes;
};
