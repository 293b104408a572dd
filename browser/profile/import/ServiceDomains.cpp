#include "ServiceDomains.h"

#include <QHostAddress>

QStringList serviceCookieHosts(const QString &host)
{
    QString name = host.toLower();
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        return {};
    if (!QHostAddress(name).isNull())
        return {name};
    QStringList hosts;
    for (QString domain = name; domain.contains(QLatin1Char('.'));
         domain = domain.section(QLatin1Char('.'), 1)) {
        hosts.append(domain);
        hosts.append(QLatin1Char('.') + domain);
    }
    if (hosts.isEmpty())
        hosts = {name}; // a single-label host (localhost) is a host, not a suffix
    return hosts;
}
