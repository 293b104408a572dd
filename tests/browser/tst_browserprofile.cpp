#include "BrowserProfile.h"
#include "CookieCollector.h"
#include "FixtureServer.h"
#include "PageEngine.h"
#include "ProfileCookieJar.h"
#include "StatusTexts.h"

#include <QDir>
#include <QFile>
#include <QNetworkCookie>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QUrl Site(QStringLiteral("http://127.0.0.1/"));
const QString WriterProgram = QStringLiteral(PROFILE_WRITER_PATH);

QList<QNetworkCookie> cookie(const QByteArray &name, qsizetype valueBytes = 1)
{
    return QNetworkCookie::parseCookies(name + '=' + QByteArray(valueBytes, 'v') +
                                        "; max-age=3600");
}

QStringList cookieNames(const QList<QNetworkCookie> &cookies)
{
    QStringList names;
    for (const QNetworkCookie &cookie : cookies)
        names.append(QString::fromUtf8(cookie.name()));
    return names;
}

} // namespace

class TestBrowserProfile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keptAcrossEnginesPrivately();
    void twoProcessesWritingAtOnce();
    void badFileIsSetAside_data();
    void badFileIsSetAside();
    void bounds_data();
    void bounds();

private:
    FixtureServer m_server;
};

void TestBrowserProfile::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestBrowserProfile::keptAcrossEnginesPrivately()
{
    m_server.route("/set",
                   FixtureResponse::http(
                       200, "<html><body>set</body></html>",
                       {"Content-Type: text/html", "Set-Cookie: kept=1; max-age=3600; path=/",
                        "Set-Cookie: session=1; path=/", "Set-Cookie: gone=1; max-age=0; path=/"}));
    m_server.route("/check", FixtureResponse::page("<html><body>check</body></html>"));
    QTemporaryDir home;
    BrowserSettings settings;
    settings.profileDirectory = home.filePath(QStringLiteral("data/brisvane"));

    {
        PageEngine engine(settings);
        QSignalSpy status(&engine, &PageEngine::statusTextChanged);
        engine.navigate(m_server.url("/set").toString());
        QTRY_COMPARE(doneCount(status), 1);
        engine.navigate(m_server.url("/check").toString());
        QTRY_COMPARE(doneCount(status), 2);
        QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("kept=1; session=1"));
    }
    PageEngine later(settings);
    QSignalSpy status(&later, &PageEngine::statusTextChanged);
    later.navigate(m_server.url("/check").toString());
    QTRY_COMPARE(doneCount(status), 1);
    // The persistent cookie outlives its process; the session cookie does not.
    QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("kept=1"));

    const QString file = QDir(settings.profileDirectory).filePath(QStringLiteral("profile.json"));
    QCOMPARE(QFile::permissions(file),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFile::permissions(settings.profileDirectory), QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ExeOwner | QFile::ReadUser |
                                                                QFile::WriteUser | QFile::ExeUser);
}

void TestBrowserProfile::twoProcessesWritingAtOnce()
{
    QTemporaryDir directory;
    constexpr int Each = 40;
    QProcess first;
    QProcess second;
    first.start(WriterProgram, {directory.path(), QStringLiteral("a"), QString::number(Each)});
    second.start(WriterProgram, {directory.path(), QStringLiteral("b"), QString::number(Each)});
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    const BrowserProfile profile(directory.path());
    const QStringList names = cookieNames(profile.cookieJar()->cookiesForUrl(Site));
    QCOMPARE(names.size(), 2 * Each);
    for (int i = 0; i < Each; ++i) {
        QVERIFY(names.contains(QStringLiteral("a%1").arg(i)));
        QVERIFY(names.contains(QStringLiteral("b%1").arg(i)));
    }
}

void TestBrowserProfile::badFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder stands where the file goes

    QTest::newRow("not JSON") << QByteArray("{\"cookies\": [\"a=1");
    QTest::newRow("JSON, not an object") << QByteArray("[1, 2, 3]");
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe\x01junk", 8);
    QTest::newRow("unreadable: a folder") << QByteArray();
}

void TestBrowserProfile::badFileIsSetAside()
{
    QFETCH(QByteArray, content);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("profile.json"));
    if (content.isEmpty()) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    BrowserProfile profile(directory.path());
    QVERIFY(profile.cookieJar()->cookiesForUrl(Site).isEmpty());
    const QString aside = path + QStringLiteral(".corrupt");
    QVERIFY(QFileInfo::exists(aside));
    if (!content.isEmpty()) {
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // The lookup goes on, and its cookies are kept in a fresh file.
    profile.cookieJar()->setCookiesFromUrl(cookie("fresh"), Site);
    QVERIFY(profile.save());
    const BrowserProfile reread(directory.path());
    QCOMPARE(cookieNames(reread.cookieJar()->cookiesForUrl(Site)), QStringList{"fresh"});
}

void TestBrowserProfile::bounds_data()
{
    QTest::addColumn<int>("domains");
    QTest::addColumn<int>("perDomain");
    QTest::addColumn<int>("valueBytes");
    QTest::addColumn<int>("kept");

    QTest::newRow("4 KiB with its name")
        << 1 << 1 << int(CookieCollector::MaxCookieBytes - 2) << 1;
    QTest::newRow("one byte over 4 KiB")
        << 1 << 1 << int(CookieCollector::MaxCookieBytes - 1) << 0;
    QTest::newRow("200 in one domain")
        << 1 << 200 << 1 << int(CookieCollector::MaxCookiesPerDomain);
    QTest::newRow("3,100 in 20 domains") << 20 << 155 << 1 << int(CookieCollector::MaxCookies);
}

void TestBrowserProfile::bounds()
{
    QFETCH(int, domains);
    QFETCH(int, perDomain);
    QFETCH(int, valueBytes);
    QFETCH(int, kept);

    QTemporaryDir directory;
    BrowserProfile profile(directory.path());
    for (int i = 0; i < perDomain; ++i) {
        for (int d = 0; d < domains; ++d)
            profile.cookieJar()->setCookiesFromUrl(
                cookie("c" + QByteArray::number(i), valueBytes),
                QUrl(QStringLiteral("http://site%1.example/").arg(d)));
    }
    QCOMPARE(profile.cookieJar()->cookies().size(), kept);
    QVERIFY(profile.save());
    const BrowserProfile reread(directory.path());
    QCOMPARE(reread.cookieJar()->cookies().size(), kept);
    if (kept > 1) // the oldest went first
        QVERIFY(!cookieNames(reread.cookieJar()->cookies()).contains(QStringLiteral("c0")));
    QVERIFY(cookieNames(reread.cookieJar()->cookies())
                .contains(QStringLiteral("c%1").arg(perDomain - 1)) == (kept > 0));
}

QTEST_GUILESS_MAIN(TestBrowserProfile)
#include "tst_browserprofile.moc"
