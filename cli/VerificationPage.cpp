#include "VerificationPage.h"

#include <QString>
#include <QUrl>

bool IsVerificationPage(const QString &title, const QUrl &finalAddress)
{
    if (title.contains(QStringLiteral("百度安全验证")))
        return true;
    const QString host = finalAddress.host().toLower();
    if (host == QLatin1String("wappass.baidu.com") ||
        host.endsWith(QLatin1String(".wappass.baidu.com")))
        return true;
    return finalAddress.path().contains(QLatin1String("/captcha"), Qt::CaseInsensitive);
}
