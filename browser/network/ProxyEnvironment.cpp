/*
 * Decides from a set of proxy variables whether one address goes through a proxy, goes direct or
 * is left to the desktop's settings. systemProxyVariables reads the process environment once into
 * a map, and proxyFromEnvironment works on the map it is given alone. It picks the variable first,
 * then looks for an exception, and parses the value last, so an unusable proxy address is not
 * reported for a target that bypasses it.
 */
#include "ProxyEnvironment.h"

#include "ProxyChoice.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QStringList>

namespace {

// The first of the names that is set and not blank, with its value.
std::pair<QString, QString> firstSet(const QHash<QString, QString> &environment,
                                     std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString value = environment.value(QLatin1String(name)).trimmed();
        if (!value.isEmpty())
            return {QLatin1String(name), value};
    }
    return {};
}

bool isLoopback(const QString &host)
{
    if (host == u"localhost" || host.endsWith(QLatin1String(".localhost")))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// One no_proxy entry against the address's host (lower case, no trailing dot) and port.
bool entryMatches(QString entry, const QString &host, int port)
{
    entry = entry.trimmed().toLower();
    if (entry.isEmpty())
        return false;
    if (entry == u"*")
        return true;
    const QHostAddress hostAddress(host);
    if (entry.contains(u'/')) {
        const auto subnet = QHostAddress::parseSubnet(entry);
        return !hostAddress.isNull() &&
               subnet.first.protocol() != QAbstractSocket::UnknownNetworkLayerProtocol &&
               hostAddress.isInSubnet(subnet);
    }
    // "name:port", "1.2.3.4:port" or "[::1]:port"; a bare IPv6 address has colons too.
    const qsizetype colon = entry.lastIndexOf(u':');
    // "::1" parses as an address, so its last colon is not taken for the start of a port.
    // "example.com:8080" is cut to "example.com" once the port agrees. In "[::1]" the tail "1]" is
    // no number, so the entry stays whole.
    if (colon > 0 && QHostAddress(entry).isNull()) {
        bool numeric = false;
        const int entryPort = entry.mid(colon + 1).toInt(&numeric);
        if (numeric) {
            if (entryPort != port)
                return false;
            entry.truncate(colon);
        }
    }
    if (entry.startsWith(u'[') && entry.endsWith(u']'))
        entry = entry.mid(1, entry.size() - 2);
    // Compared as addresses, not text, so two spellings of one IPv6 address match.
    const QHostAddress entryAddress(entry);
    if (!entryAddress.isNull())
        return entryAddress.isEqual(hostAddress);
    if (entry.startsWith(QLatin1String("*.")))
        entry.remove(0, 2);
    else if (entry.startsWith(u'.'))
        entry.remove(0, 1);
    if (entry.endsWith(u'.'))
        entry.chop(1);
    return !entry.isEmpty() && (host == entry || host.endsWith(u'.' + entry));
}

bool bypassed(const QHash<QString, QString> &environment, const QUrl &target)
{
    QString host = target.host().toLower();
    if (host.endsWith(u'.'))
        host.chop(1);
    if (isLoopback(host))
        return true;
    const int port = target.port(target.scheme() == u"https" ? 443 : 80);
    const QString noProxy = firstSet(environment, {"no_proxy", "NO_PROXY"}).second;
    const QStringList entries = noProxy.split(u',', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        if (entryMatches(entry, host, port))
            return true;
    }
    return false;
}

} // namespace

EnvironmentProxy proxyFromEnvironment(const QHash<QString, QString> &environment,
                                      const QUrl &target)
{
    const auto [variable, value] =
        target.scheme() == u"https"
            ? firstSet(environment, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                     "http_proxy", "HTTP_PROXY"})
            : firstSet(environment, {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
    // This precedes the bypass check: with no proxy variable set, no_proxy is not consulted and
    // even localhost gives Unset.
    if (variable.isEmpty())
        return {};
    if (bypassed(environment, target))
        return {EnvironmentProxy::Kind::Direct, {}, {}, {}};
    const ProxyAddress proxy = parseProxyAddress(value);
    if (!proxy.problem.isEmpty())
        return {EnvironmentProxy::Kind::Unusable, {}, variable, proxy.problem};
    return {EnvironmentProxy::Kind::Address, proxy.url, variable, {}};
}

QHash<QString, QString> systemProxyVariables()
{
    // Where the block below is not compiled in, the map stays empty and proxyFromEnvironment
    // answers Unset for every address.
    QHash<QString, QString> variables;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        const QString key = QLatin1String(name);
        if (environment.contains(key))
            variables.insert(key, environment.value(key));
    }
#endif
    return variables;
}
