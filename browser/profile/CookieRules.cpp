#include "CookieRules.h"

#include "CookieCollector.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QUrl>

namespace {

// Prefixes are matched in any case, so "__host-" cannot slip past the rule for "__Host-".
bool hasPrefix(const QByteArray &name, QByteArrayView prefix)
{
    return name.size() >= prefix.size() &&
           name.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// The Domain attribute against the host it came from (RFC 6265bis 5.7, steps 9 and 10), where
// Qt's check falls short: it takes "com.cn." for no public suffix, and matches an IP address by
// its tail like a host name, so that ".0.0.1" from 127.0.0.1 would go to 10.0.0.1 as well.
CookieRefusal domainRefusal(const QString &attribute, const QUrl &from)
{
    if (attribute.isEmpty())
        return CookieRefusal::None; // a host-only cookie
    QString domain = attribute.toLower();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    if (domain.endsWith(QLatin1Char('.')))
        return CookieRefusal::DomainEndsInDot;
    const QString host = from.host().toLower();
    const bool addresses = !QHostAddress(host).isNull() || !QHostAddress(domain).isNull();
    return addresses && domain != host ? CookieRefusal::AddressMismatch : CookieRefusal::None;
}

// https://www.rfc-editor.org/rfc/rfc6265#section-5.1.3
bool domainMatches(const QString &string, const QString &domain)
{
    if (string == domain)
        return true;
    return string.endsWith(domain) && string.size() > domain.size() &&
           string.at(string.size() - domain.size() - 1) == QLatin1Char('.') &&
           QHostAddress(string).isNull();
}

// https://www.rfc-editor.org/rfc/rfc6265#section-5.1.4
bool pathMatches(const QString &requestPath, const QString &cookiePath)
{
    if (requestPath == cookiePath)
        return true;
    return requestPath.startsWith(cookiePath) &&
           (cookiePath.endsWith(QLatin1Char('/')) ||
            requestPath.at(cookiePath.size()) == QLatin1Char('/'));
}

} // namespace

bool isSecureAddress(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool overwritesSecureCookie(const QNetworkCookie &cookie, const QNetworkCookie &secure)
{
    const QString domain = CookieCollector::domainOf(cookie);
    const QString secureDomain = CookieCollector::domainOf(secure);
    return cookie.name() == secure.name() &&
           (domainMatches(domain, secureDomain) || domainMatches(secureDomain, domain)) &&
           pathMatches(cookie.path(), secure.path());
}

CookieRefusal cookieRefusal(const QNetworkCookie &cookie, const QUrl &from)
{
    if (cookie.name().size() + cookie.value().size() > CookieCollector::MaxCookieBytes)
        return CookieRefusal::TooLarge;
    if (const CookieRefusal refusal = domainRefusal(cookie.domain(), from);
        refusal != CookieRefusal::None)
        return refusal;
    if (cookie.isSecure() && !isSecureAddress(from))
        return CookieRefusal::SecureOverHttp;
    if (hasPrefix(cookie.name(), "__Secure-") && !cookie.isSecure())
        return CookieRefusal::SecurePrefix;
    if (hasPrefix(cookie.name(), "__Host-") &&
        (!cookie.isSecure() || !cookie.domain().isEmpty() || cookie.path() != QLatin1String("/")))
        return CookieRefusal::HostPrefix;
    return CookieRefusal::None;
}
