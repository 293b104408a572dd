#include "ProfileCookieJar.h"

#include "CookieCollector.h"
#include "CookieRules.h"

#include <QDateTime>
#include <QMultiHash>

#include <algorithm>

bool ProfileCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // What a cookie from this address may not overwrite, by name.
    QMultiHash<QByteArray, QNetworkCookie> secureCookies;
    if (!isSecureAddress(url)) {
        for (const QNetworkCookie &kept : allCookies()) {
            if (kept.isSecure())
                secureCookies.insert(kept.name(), kept);
        }
    }
    QList<QNetworkCookie> accepted;
    bool added = false;
    for (QNetworkCookie cookie : cookieList) {
        if (cookieRefusal(cookie, url) != CookieRefusal::None)
            continue;
        cookie.normalize(url);
        if (!validateCookie(cookie, url))
            continue;
        const auto [first, last] = secureCookies.equal_range(cookie.name());
        if (std::any_of(first, last, [&](const QNetworkCookie &secure) {
                return overwritesSecureCookie(cookie, secure);
            }))
            continue;
        accepted.append(cookie);
        // The newest cookie is always kept; only an expired one merely deletes.
        added = added || cookie.isSessionCookie() || cookie.expirationDate() >= now;
    }
    if (accepted.isEmpty())
        return false;
    setAllCookies(CookieCollector::merged(allCookies(), accepted, CookieCollector::Keep::Any, now));
    m_changes.append(accepted);
    return added;
}
