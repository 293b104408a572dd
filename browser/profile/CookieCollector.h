#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QSet>

// A browser's cookie store built from the newest cookie back: offered newest first, a cookie is
// kept unless a newer one of the same name, domain and path was offered (it replaced this one;
// an expired one deleted it), or a bound is reached, so that past a bound the oldest go. Each
// offer is a few hash look-ups, and once the store is full no older cookie needs reading: a
// list of any length is collected in time linear in what is read.
class CookieCollector
{
public:
    static constexpr qsizetype MaxCookieBytes = 4096; // name and value together
    static constexpr qsizetype MaxCookiesPerDomain = 180;
    static constexpr qsizetype MaxCookies = 3000;

    enum class Keep
    {
        Persistent, // what a profile file holds: named, with a domain, not a session cookie
        Any,        // what a running browser holds
    };

    CookieCollector(Keep keep, const QDateTime &now);

    // Offers the next older cookie; false once no older one can be kept.
    bool offer(const QNetworkCookie &cookie);
    bool isFull() const { return m_newestFirst.size() >= MaxCookies; }
    QList<QNetworkCookie> oldestFirst() const;

    // The domain a cookie is kept for, which its per-domain bound counts against: in small
    // letters, "example.com" for ".example.com" too.
    static QString domainOf(const QNetworkCookie &cookie);

    // `newer` set on top of `older`, each oldest first, as a Set-Cookie would: oldest first.
    static QList<QNetworkCookie> merged(const QList<QNetworkCookie> &older,
                                        const QList<QNetworkCookie> &newer, Keep keep,
                                        const QDateTime &now);

    struct Key
    {
        QByteArray name;
        QString domain;
        QString path;
        friend bool operator==(const Key &a, const Key &b)
        {
            return a.name == b.name && a.domain == b.domain && a.path == b.path;
        }
    };

private:
    bool keepable(const QNetworkCookie &cookie) const;

    Keep m_keep;
    QDateTime m_now;
    QSet<Key> m_seen;
    QHash<QString, qsizetype> m_perDomain;
    QList<QNetworkCookie> m_newestFirst;
};

size_t qHash(const CookieCollector::Key &key, size_t seed = 0);
