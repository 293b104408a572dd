/*
 * Filters the cookies of one response, merges the accepted ones into the jar and records them for
 * the next save.
 */
#include "ProfileCookieJar.h"

#include "CookieCollector.h"
#include "CookieRules.h"

#include <QDateTime>

bool ProfileCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> accepted;
    bool added = false;
    for (QNetworkCookie cookie : cookieList) {
        // Judged as the server sent it, before normalize() fills in a missing domain or path.
        if (cookieRefusal(cookie, url) != CookieRefusal::None)
            continue;
        cookie.normalize(url);
        if (!validateCookie(cookie, url))
            continue;
        accepted.append(cookie);
        // The newest cookie is always kept; only an expired one merely deletes.
        added = added || cookie.isSessionCookie() || cookie.expirationDate() >= now;
    }
    if (accepted.isEmpty())
        return false;
    setAllCookies(CookieCollector::merged(allCookies(), accepted, CookieCollector::Keep::Any, now));
    // Expired cookies are recorded too, so a save can repeat the deletion; a response with nothing
    // else still returns false.
    m_changes.append(accepted);
    return added;
}
