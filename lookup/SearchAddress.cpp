/*
 * Builds the address that searches for a city's air quality.
 */
#include "SearchAddress.h"

QString BuildSearchAddress(const QString &city, const QString &searchPageAddress)
{
    QString address = searchPageAddress;
    // Worst case: each unit becomes three, plus the six of the closing words.
    address.reserve(address.size() + city.size() * 3 + 6);
    for (const QChar c : city) {
        switch (c.unicode()) {
        // Each typed unit is looked at once, so an added % is not escaped again.
        case u'%': address += QLatin1String("%25"); break;
        case u'&': address += QLatin1String("%26"); break;
        case u'#': address += QLatin1String("%23"); break;
        case u'+': address += QLatin1String("%2B"); break;
        default: address += c;
        }
    }
    return address + QStringLiteral("空气质量指数");
}
