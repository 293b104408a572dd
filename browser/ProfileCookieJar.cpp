#include "ProfileCookieJar.h"

#include <QDateTime>
#include <QHash>
#include <QNetworkCookie>

#include <algorithm>

namespace {

QString domainKey(const QNetworkCookie &cookie)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain.toLower();
}

} // namespace

bool ProfileCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    bool added = false;
    QList<QNetworkCookie> cookies = allCookies();
    for (QNetworkCookie cookie : cookieList) {
        if (cookie.name().size() + cookie.value().size() > MaxCookieBytes)
            continue;
        cookie.normalize(url);
        if (!validateCookie(cookie, url))
            continue;
        apply(cookies, cookie);
        m_changes.append(cookie);
        added = added || cookies.contains(cookie);
    }
    trimToBounds(cookies);
    setAllCookies(cookies);
    return added;
}

void ProfileCookieJar::apply(QList<QNetworkCookie> &cookies, const QNetworkCookie &change)
{
    cookies.removeIf(
        [&](const QNetworkCookie &cookie) { return cookie.hasSameIdentifier(change); });
    const bool expired =
        !change.isSessionCookie() && change.expirationDate() < QDateTime::currentDateTimeUtc();
    if (!expired)
        cookies.append(change);
}

void ProfileCookieJar::trimToBounds(QList<QNetworkCookie> &cookies)
{
    QHash<QString, qsizetype> perDomain;
    for (const QNetworkCookie &cookie : std::as_const(cookies))
        ++perDomain[domainKey(cookie)];
    qsizetype total = cookies.size();
    // The oldest come first, so going from the front drops them before any newer one.
    cookies.removeIf([&](const QNetworkCookie &cookie) {
        qsizetype &inDomain = perDomain[domainKey(cookie)];
        if (inDomain <= MaxCookiesPerDomain && total <= MaxCookies)
            return false;
        --inDomain;
        --total;
        return true;
    });
}
