/*
 * Checks the text of a proxy address and turns it into a URL, then turns such a URL into display
 * text or the proxy object Qt takes. parseProxyAddress comes first: the other functions check
 * nothing and rely on its result having a supported lower-case scheme, a host and a port. A
 * refusal is an empty URL with a sentence in problem.
 */
#include "ProxyChoice.h"

#include <QNetworkProxy>

#include <algorithm>

namespace {

constexpr int DefaultProxyPort = 1080; // curl's, where the address names none

ProxyAddress unusable(const QString &problem)
{
    return {{}, problem};
}

// RFC 3986's scheme: a letter, then letters, digits, "+", "-" and ".".
bool isSchemeName(const QString &text)
{
    if (text.isEmpty() || !text.at(0).isLetter() || text.at(0).unicode() > 0x7f)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
    });
}

} // namespace

ProxyAddress parseProxyAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return unusable(QStringLiteral("no proxy address"));
    // Without the prefix, QUrl would read "proxyhost:3128" as scheme "proxyhost" and path "3128".
    const QString withScheme =
        trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("http://") + trimmed;
    // Only the scheme is ever repeated: the rest may hold a password.
    const QString given = withScheme.left(withScheme.indexOf(QLatin1String("://")));
    if (!isSchemeName(given))
        return unusable(QStringLiteral("not a proxy address"));
    const QString scheme = given.toLower();
    if (scheme != u"http" && scheme != u"socks5" && scheme != u"socks5h")
        return unusable(QStringLiteral("proxy scheme \"%1\" is not supported (http, socks5 or "
                                       "socks5h)")
                            .arg(given));
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid())
        return unusable(QStringLiteral("not a proxy address (bad host or port)"));
    if (url.host().isEmpty())
        return unusable(QStringLiteral("no proxy host"));
    if (url.port() == 0)
        return unusable(QStringLiteral("proxy port 0"));
    if (!url.path().isEmpty() && url.path() != u"/")
        return unusable(QStringLiteral("a proxy address has no path"));
    if (url.hasQuery() || url.hasFragment())
        return unusable(QStringLiteral("a proxy address has no query or fragment"));
    QUrl usable = url.adjusted(QUrl::RemovePath);
    usable.setScheme(scheme);
    if (usable.port() < 0)
        usable.setPort(DefaultProxyPort);
    return {usable, {}};
}

QString shownProxy(const QUrl &address)
{
    return address.adjusted(QUrl::RemoveUserInfo).toString();
}

QNetworkProxy networkProxy(const QUrl &address)
{
    const quint16 port = quint16(address.port(DefaultProxyPort));
    if (address.scheme() == u"http")
        return QNetworkProxy(QNetworkProxy::HttpProxy, address.host(), port);
    // Decoded, since the URL holds them percent-encoded: "p%40ss" must reach the proxy as "p@ss".
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, address.host(), port,
                         address.userName(QUrl::FullyDecoded),
                         address.password(QUrl::FullyDecoded));
}
