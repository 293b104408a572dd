/*
 * Chooses which cookies to keep, within a total and a per-domain limit, from cookies offered
 * newest first. The first offer of a name, domain and path settles that key, and later offers of
 * it are passed over. merged() relies on this to lay newer cookies over older ones.
 */
#include "CookieCollector.h"

#include "WorkCounter.h"

#include <algorithm>

size_t qHash(const CookieCollector::Key &key, size_t seed)
{
    return qHashMulti(seed, key.name, key.domain, key.path);
}

CookieCollector::CookieCollector(Keep keep, const QDateTime &now) : m_keep(keep), m_now(now) {}

// ".Example.com" and "example.com" share one count under the domain limit, though their keys
// differ.
QString CookieCollector::domainOf(const QNetworkCookie &cookie)
{
    QString domain = cookie.domain();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    return domain.toLower();
}

bool CookieCollector::keepable(const QNetworkCookie &cookie) const
{
    if (cookie.name().size() + cookie.value().size() > MaxCookieBytes)
        return false;
    if (!cookie.isSessionCookie())
        return cookie.expirationDate() >= m_now &&
               (m_keep == Keep::Any || (!cookie.name().isEmpty() && !cookie.domain().isEmpty()));
    return m_keep == Keep::Any;
}

bool CookieCollector::offer(const QNetworkCookie &cookie)
{
    WorkCounter::add();
    if (isFull())
        return false;
    const Key key{cookie.name(), cookie.domain(), cookie.path()};
    if (m_seen.contains(key))
        return true; // replaced or deleted by a newer one
    // Recorded before the checks below, so that an expired cookie, the usual way to delete one,
    // still hides its older copy.
    m_seen.insert(key);
    if (!keepable(cookie))
        return true;
    qsizetype &inDomain = m_perDomain[domainOf(cookie)];
    // The cookie is dropped, but the answer stays true: other domains may have room.
    if (inDomain >= MaxCookiesPerDomain)
        return true;
    ++inDomain;
    m_newestFirst.append(cookie);
    return !isFull();
}

QList<QNetworkCookie> CookieCollector::oldestFirst() const
{
    WorkCounter::add(m_newestFirst.size());
    QList<QNetworkCookie> cookies(m_newestFirst.crbegin(), m_newestFirst.crend());
    return cookies;
}

QList<QNetworkCookie> CookieCollector::merged(const QList<QNetworkCookie> &older,
                                              const QList<QNetworkCookie> &newer, Keep keep,
                                              const QDateTime &now)
{
    CookieCollector collector(keep, now);
    // The newest stand last, hence the reverse walk. all_of stops at the first false, and the
    // older list is then skipped.
    const auto offerAll = [&](const QList<QNetworkCookie> &cookies) {
        return std::all_of(cookies.crbegin(), cookies.crend(),
                           [&](const QNetworkCookie &cookie) { return collector.offer(cookie); });
    };
    if (offerAll(newer))
        offerAll(older);
    return collector.oldestFirst();
}
