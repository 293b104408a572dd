#include "BrowserAddress.h"

namespace {

bool isControlOrSpace(QChar c)
{
    return c.unicode() <= 0x20;
}

} // namespace

QUrl urlFromAddress(const QString &address)
{
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && isControlOrSpace(address.at(begin)))
        ++begin;
    while (end > begin && isControlOrSpace(address.at(end - 1)))
        --end;
    const QString trimmed = address.mid(begin, end - begin);
    if (trimmed.isEmpty())
        return {};
    QUrl url(trimmed, QUrl::TolerantMode);
    if (url.scheme().isEmpty() && !trimmed.startsWith(u'/'))
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::TolerantMode);
    return url;
}

AddressKind addressKind(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return AddressKind::Invalid;
    const QString scheme = url.scheme(); // QUrl keeps schemes in lower case
    if (scheme == u"about")
        return url.path().compare(u"blank", Qt::CaseInsensitive) == 0 ? AddressKind::Blank
                                                                      : AddressKind::Refused;
    if (scheme != u"http" && scheme != u"https")
        return AddressKind::Refused;
    return url.host().isEmpty() ? AddressKind::Invalid : AddressKind::Web;
}
