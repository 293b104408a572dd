// brisvane-query --cookies-from-browser against real browsers: each runs headless in a profile of
// the test's own and visits the search service's home page through the fixture server as its
// proxy, which plays the service's risk control and sets the visitor cookies for .baidu.com.
// The import then brings them into our profile, and the engine's next search carries them.
#include "FixtureServer.h"
#include "PageEngine.h"
#include "ProgramRun.h"
#include "RendererPool.h"
#include "RiskControlModel.h"
#include "StatusTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString QueryProgram = QStringLiteral(BRISVANE_QUERY_PATH);
const QString Home = QStringLiteral("http://www.baidu.com/");
const QString Search = QStringLiteral("http://www.baidu.com/s?wd=北京空气质量指数");
// A browser's first start takes a few seconds; one that has not ended by then never will.
constexpr int BrowserDeadlineMs = 120000;

// The arguments that make `browser` load the home page once through the proxy on 127.0.0.1 at
// `proxyPort` and exit, keeping its cookies in `profile`.
QStringList browserArguments(const QString &browser, const QString &profile, quint16 proxyPort)
{
    if (browser == QLatin1String("chromium")) {
        QStringList arguments = {
            QStringLiteral("--headless=new"),
            QStringLiteral("--user-data-dir=") + profile,
            QStringLiteral("--password-store=basic"),
            QStringLiteral("--proxy-server=http://127.0.0.1:%1").arg(proxyPort),
            QStringLiteral("--dump-dom"),
            Home};
#ifdef Q_OS_UNIX
        if (geteuid() == 0) // Chromium's sandbox refuses to start as root
            arguments.prepend(QStringLiteral("--no-sandbox"));
#endif
        return arguments;
    }
    return {QStringLiteral("--headless"),
            QStringLiteral("--profile"),
            profile,
            QStringLiteral("--screenshot"),
            QDir(profile).filePath(QStringLiteral("home.png")),
            Home};
}

// Firefox's settings for the run: the proxy for every host, loopback included, and none of the
// background connections or https upgrades that would keep it from the page.
bool writeFirefoxSettings(const QString &profile, quint16 proxyPort)
{
    QFile file(QDir(profile).filePath(QStringLiteral("user.js")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString settings =
        QStringLiteral("user_pref(\"network.proxy.type\", 1);\n"
                       "user_pref(\"network.proxy.http\", \"127.0.0.1\");\n"
                       "user_pref(\"network.proxy.http_port\", %1);\n"
                       "user_pref(\"network.proxy.allow_hijacking_localhost\", true);\n"
                       "user_pref(\"dom.security.https_first\", false);\n"
                       "user_pref(\"dom.security.https_first_schemeless\", false);\n"
                       "user_pref(\"network.captive-portal-service.enabled\", false);\n"
                       "user_pref(\"network.connectivity-service.enabled\", false);\n"
                       "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n")
            .arg(proxyPort);
    return file.write(settings.toUtf8()) > 0;
}

// Runs one statement on the browser's store, as a damaged disk or another program might have
// changed it.
bool changeStore(const QString &path, const char *sql)
{
    sqlite3 *database = nullptr;
    const bool changed =
        sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK &&
        sqlite3_exec(database, sql, nullptr, nullptr, nullptr) == SQLITE_OK &&
        sqlite3_changes(database) > 0;
    sqlite3_close(database);
    return changed;
}

// Overwrites the rest of the first page, where the tables are described.
bool spoilStore(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(100) &&
           file.write(QByteArray(4096 - 100, 'x')) == 4096 - 100;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int homeVisits(const FixtureServer &server)
{
    return int(std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [](const FixtureRequest &request) {
                                 return request.host == "www.baidu.com" && request.target == "/";
                             }));
}

} // namespace

class TestBrowserCookies : public QObject
{
    Q_OBJECT

private slots:
    void importFromBrowser_data();
    void importFromBrowser();

private:
    RendererPool m_renderers; // as a front end keeps one, for the whole run
};

void TestBrowserCookies::importFromBrowser_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("browser"); // as --cookies-from-browser names it
    QTest::addColumn<QString>("store");   // the cookie store, below the browser's own folder
    QTest::addColumn<QString>("damage");  // done to the store after the browser has ended
    QTest::addColumn<QString>("summary"); // on stdout; empty: the import fails
    QTest::addColumn<QString>("error");   // a piece of the line on stderr

    const QString imported =
        QStringLiteral("imported 3 cookies for www.baidu.com from %1 (profile %2)\n");
    QTest::newRow("Chromium") << "chromium"
                              << "chromium"
                              << "Default/Cookies" << QString() << imported << QString();
    QTest::newRow("Chromium, a value that cannot be decrypted")
        << "chromium"
        << "chromium"
        << "Default/Cookies"
        << "value"
        << "imported 2 cookies for www.baidu.com from %1 (profile %2); skipped 1: 1 that could not "
           "be decrypted\n"
        << QString();
    QTest::newRow("Chromium, a corrupt database")
        << "chromium"
        << "chromium"
        << "Default/Cookies"
        << "database" << QString()
        << "brisvane-query: cookies from chromium: %1 could not be read as a cookie database";
    QTest::newRow("Firefox ESR") << "firefox-esr"
                                 << "firefox"
                                 << "cookies.sqlite" << QString() << imported << QString();
    QTest::newRow("Firefox ESR, a corrupt database")
        << "firefox-esr"
        << "firefox"
        << "cookies.sqlite"
        << "database" << QString()
        << "brisvane-query: cookies from firefox: %1 could not be read as a cookie database";
}

void TestBrowserCookies::importFromBrowser()
{
    QFETCH(QString, program);
    QFETCH(QString, browser);
    QFETCH(QString, store);
    QFETCH(QString, damage);
    QFETCH(QString, summary);
    QFETCH(QString, error);

    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        QSKIP(qPrintable(program + QStringLiteral(" is not installed: nothing to import from")));

    FixtureServer service;
    QVERIFY(service.start());
    RiskControlModel model{RiskControlModel::Rules()};
    model.install(service);

    // The browser's profile and home, so that nothing of the user's is read or changed.
    QTemporaryDir browserFolder;
    QTemporaryDir home;
    if (browser == QLatin1String("firefox"))
        QVERIFY(writeFirefoxSettings(browserFolder.path(), service.serverPort()));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QSignalSpy finished(&process, &QProcess::finished);
    process.start(path, browserArguments(browser, browserFolder.path(), service.serverPort()));
    QVERIFY2(process.waitForStarted(), qPrintable(process.errorString()));
    if (!finished.wait(BrowserDeadlineMs)) {
        process.kill();
        process.waitForFinished();
        QFAIL(qPrintable(program + QStringLiteral(" did not end")));
    }
    const int visits = homeVisits(service);
    QVERIFY2(visits > 0, "the browser never reached the fixture server");

    const QString storePath = browserFolder.filePath(store);
    if (damage == QLatin1String("value"))
        QVERIFY(changeStore(storePath, "UPDATE cookies SET encrypted_value = "
                                       "substr(encrypted_value, 1, length(encrypted_value) - 5) "
                                       "WHERE name = 'PSTM'"));
    else if (damage == QLatin1String("database"))
        QVERIFY(spoilStore(storePath));

    // Import only, into a profile of the test's own that already holds a cookie.
    QTemporaryDir ours;
    const QString ourFile = ours.filePath(QStringLiteral("profile.json"));
    QFile kept(ourFile);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("{\"cookies\":[\"KEPT=1; expires=Fri, 31-Dec-2038 00:00:00 GMT; domain=.baidu.com; "
               "path=/\"],\"visits\":{}}");
    kept.close();
    const QByteArray ourBefore = readFile(ourFile);
    const QString profile = QFileInfo(storePath).path();
    const ProgramRun import = runProgram(
        QueryProgram, {QStringLiteral("--profile"), ours.path(), QStringLiteral("--search-address"),
                       QStringLiteral("http://www.baidu.com/s?wd="),
                       QStringLiteral("--cookies-from-browser"), browser + u':' + profile});
    QVERIFY2(!import.out.contains("F00D") && !import.err.contains("F00D"), "a value was shown");
    if (summary.isEmpty()) {
        QCOMPARE(import.exitCode, 1);
        QCOMPARE(import.out, QByteArray());
        const QString line = QString::fromUtf8(import.err);
        QVERIFY2(line.startsWith(error.arg(QDir::toNativeSeparators(storePath))), qPrintable(line));
        QCOMPARE(line.count(u'\n'), 1);
        QCOMPARE(readFile(ourFile), ourBefore);
        return;
    }
    QCOMPARE(QString::fromUtf8(import.err), QString());
    QCOMPARE(import.exitCode, 0);
    QCOMPARE(QString::fromUtf8(import.out),
             summary.arg(browser, QDir::toNativeSeparators(profile)));

    // The engine's next search carries the browser's visitor: no first visit of its own, and
    // the service answers with results.
    BrowserSettings settings;
    settings.profileDirectory = ours.path();
    settings.proxy = {ProxyChoice::Kind::Address, service.proxyAddress()};
    settings.firstVisit = true;
    const qsizetype before = service.requests().size();
    PageEngine engine(&m_renderers, settings);
    QSignalSpy status(&engine, &PageEngine::statusTextChanged);
    engine.navigate(Search);
    QTRY_VERIFY_WITH_TIMEOUT(
        doneCount(status) > 0 && !engine.isLoading() && !engine.isRefreshPending(), 20000);
    QCOMPARE(service.requests().size(), before + 1);
    const FixtureRequest &search = service.requests().constLast();
    QVERIFY(search.target.startsWith("/s?"));
    const QByteArray cookies = search.header("Cookie");
    // The home page numbers its visitors; the browser keeps the last one it was given.
    QVERIFY2(cookies.contains("BAIDUID=" + QByteArray::number(visits) + "F00D:FG=1"), cookies);
    QVERIFY2(cookies.contains("BIDUPSID=") && cookies.contains("KEPT=1"), cookies);
    QCOMPARE(cookies.contains("PSTM="), damage != QLatin1String("value"));
    QVERIFY2(engine.lastLoad()->text.contains(QStringLiteral("空气质量指数：北京 良")),
             qPrintable(engine.lastLoad()->text));
}

QTEST_GUILESS_MAIN(TestBrowserCookies)
#include "tst_browsercookies.moc"
