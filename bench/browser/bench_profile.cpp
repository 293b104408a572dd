// Start-up and save of a large profile: a profile.json of N valid cookies spread over many
// sites, read as a run starts and merged into as it saves one new cookie. Wall time of one
// run each, in a fresh folder. Figures only, no assertions.
// Run: build/bench/browser/bench_profile [COUNT ...]     (default: 10000 40000)

#include "BrowserProfile.h"
#include "ProfileCookieJar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int CookiesPerSite = 100;

// Cookies as a browser would have saved them: a year to live, a few dozen bytes of value.
QByteArray profileFile(int count)
{
    QJsonArray cookies;
    for (int i = 0; i < count; ++i)
        cookies.append(QStringLiteral("c%1=%2; expires=Thu, 31-Dec-2037 23:55:55 GMT; "
                                      "domain=.site%3.example; path=/")
                           .arg(i)
                           .arg(QString(24, QLatin1Char('v')))
                           .arg(i / CookiesPerSite));
    return QJsonDocument(QJsonObject{{QStringLiteral("cookies"), cookies}})
        .toJson(QJsonDocument::Compact);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList counts = QCoreApplication::arguments().mid(1);
    if (counts.isEmpty())
        counts = {QStringLiteral("10000"), QStringLiteral("40000")};
    std::printf("%10s %10s %10s %10s %8s\n", "cookies", "file KB", "load ms", "save ms", "kept");
    for (const QString &count : counts) {
        const QByteArray content = profileFile(count.toInt());
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("profile.json"));
        if (!writeFile(path, content))
            return 1;

        QElapsedTimer clock;
        clock.start();
        BrowserProfile profile(directory.path());
        const qint64 loadMs = clock.elapsed();

        // Another run grew the file meanwhile; this run's save merges into it.
        if (!writeFile(path, content))
            return 1;
        profile.cookieJar()->setCookiesFromUrl(QNetworkCookie::parseCookies("new=1; max-age=3600"),
                                               QUrl(QStringLiteral("http://site0.example/")));
        clock.restart();
        const bool saved = profile.save();
        const qint64 saveMs = clock.elapsed();
        std::printf("%10d %10lld %10lld %10s %8lld\n", count.toInt(),
                    static_cast<long long>(content.size() / 1024), static_cast<long long>(loadMs),
                    saved ? qPrintable(QString::number(saveMs)) : "failed",
                    static_cast<long long>(profile.cookieJar()->cookies().size()));
    }
    return 0;
}
