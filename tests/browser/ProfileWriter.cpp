// Sets cookies in a profile one at a time, saving after each, as a busy process would:
//   profile-writer DIR NAME COUNT
// sets NAME0 ... NAME<COUNT-1> for 127.0.0.1, each in a save of its own.
#include "BrowserProfile.h"
#include "ProfileCookieJar.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QUrl>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4)
        return 2;
    BrowserProfile profile(arguments.at(1));
    const QUrl site(QStringLiteral("http://127.0.0.1/"));
    const int count = arguments.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        const QByteArray name = arguments.at(2).toUtf8() + QByteArray::number(i);
        profile.cookieJar()->setCookiesFromUrl(
            QNetworkCookie::parseCookies(name + "=1; max-age=3600"), site);
        if (!profile.save())
            return 1;
    }
    return 0;
}
