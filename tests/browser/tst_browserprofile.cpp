/*
 * Checks that a BrowserProfile keeps cookies, visits and the time of the last verification in
 * profile.json, within bounds and without losing what another process or an earlier run wrote.
 * Most tests follow one path: put a file in place or fill a profile, call save(), then open a
 * second BrowserProfile on the same directory, so that the result is read from disk and not from
 * memory. The last groups test the rules of ProfileCookieJar on a jar alone and the reading of odd
 * numbers. Directories are temporary and belong to one test run each.
 */
#include "BrowserProfile.h"
#include "CookieCollector.h"
#include "FixtureServer.h"
#include "PageEngine.h"
#include "ProfileCookieJar.h"
#include "RendererPool.h"
#include "StatusTexts.h"
#include "WorkCounter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// The writer program sets its cookies for this same address, so they can be looked up through it.
const QUrl Site(QStringLiteral("http://127.0.0.1/"));
// The build must define PROFILE_WRITER_PATH as a string literal, since QStringLiteral takes
// nothing else.
const QString WriterProgram = QStringLiteral(PROFILE_WRITER_PATH);

// Makes a cookie that lives for an hour, because one without an expiry would be a session cookie
// and not reach the file. It names no domain or path, so the jar takes them from the address it is
// set for.
QList<QNetworkCookie> cookie(const QByteArray &name, qsizetype valueBytes = 1)
{
    return QNetworkCookie::parseCookies(name + '=' + QByteArray(valueBytes, 'v') +
                                        "; max-age=3600");
}

// Keeps the order of the list, so a caller that compares with a fixed list also checks the order
// of the cookies.
QStringList cookieNames(const QList<QNetworkCookie> &cookies)
{
    QStringList names;
    for (const QNetworkCookie &cookie : cookies)
        names.append(QString::fromUtf8(cookie.name()));
    return names;
}

// A profile file as another run would have left it.
bool writeProfile(const QString &directory, const QJsonObject &content)
{
    QFile file(QDir(directory).filePath(QStringLiteral("profile.json")));
    // write() returns -1 on failure, and even an empty object makes two bytes of JSON, so a count
    // above zero means the content was taken.
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(content).toJson(QJsonDocument::Compact)) > 0;
}

// The profile file as a save left it.
QJsonObject savedProfile(const QString &directory)
{
    QFile file(QDir(directory).filePath(QStringLiteral("profile.json")));
    // A file that cannot be opened gives an empty object, in which each key reads as absent.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The copies of corrupt profiles set aside in `directory`, by name.
QStringList corruptCopies(const QString &directory)
{
    // Folders are listed as well as files, so that a folder wrongly set aside in
    // unreadableFileIsLeftAlone() would be found too.
    return QDir(directory).entryList({QStringLiteral("profile.json.corrupt*")},
                                     QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString visitedSite(int i)
{
    return QStringLiteral("http://site%1.example").arg(i, 6, 10, QLatin1Char('0'));
}

// Visits of `count` sites, site i a second later than site i - 1, the last a second ago.
QJsonObject storedVisits(int count)
{
    // With three sites the visits are 3, 2 and 1 seconds old. Even 3200 of them reach back only 53
    // minutes, well within the day for which a visit is believed.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QJsonObject visits;
    // In the order of the keys, so that each insert appends.
    for (int i = 0; i < count; ++i)
        visits.insert(visitedSite(i), double(now - 1000 * (count - i)));
    return visits;
}

// Builds cookie lines in the form they have in the file. The shape decides which part varies from
// line to line, and so which bound or rule the reader meets first.
QJsonArray storedCookies(int count, const QString &shape)
{
    QJsonArray cookies;
    for (int i = 0; i < count; ++i) {
        // For i = 5 this gives c5 at site5 with "a site each", c0 at site0 with "one cookie set
        // over and over", and c5 at site0 with the other shapes.
        const int name = shape == QLatin1String("one cookie set over and over") ? 0 : i;
        const int site = shape == QLatin1String("a site each") ? i : 0;
        const QString expires = shape == QLatin1String("all expired")
                                    ? QStringLiteral("Thu, 01-Jan-2015 00:00:00 GMT")
                                    : QStringLiteral("Thu, 31-Dec-2037 23:55:55 GMT");
        cookies.append(QStringLiteral("c%1=v; expires=%2; domain=.site%3.example; path=/")
                           .arg(name)
                           .arg(expires)
                           .arg(site));
    }
    return cookies;
}

// The shape is compared as text with the strings in workGrowsWithTheFile_data(), so both places
// must change together. A string that matches none is treated as "one site".
QJsonObject storedProfile(int count, const QString &shape)
{
    if (shape == QLatin1String("visits, a site each"))
        return {{QStringLiteral("cookies"), QJsonArray()},
                {QStringLiteral("visits"), storedVisits(count)}};
    return {{QStringLiteral("cookies"), storedCookies(count, shape)}};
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
    void corruptProfilesInARow_data();
    void corruptProfilesInARow();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void writtenAsRead_data();
    void writtenAsRead();
    void bounds_data();
    void bounds();
    void visitBounds_data();
    void visitBounds();
    void workGrowsWithTheFile_data();
    void workGrowsWithTheFile();
    void setCookie_data();
    void setCookie();
    void setCookieOverSecure_data();
    void setCookieOverSecure();
    void numbersOutOfRange_data();
    void numbersOutOfRange();

private:
    // Only keptAcrossEnginesPrivately() loads pages from it; the other tests work on the profile
    // and its jar directly.
    FixtureServer m_server;
    RendererPool m_renderers; // as a front end keeps one, for the whole run
};

void TestBrowserProfile::initTestCase()
{
    QVERIFY(m_server.start());
}

// Sets cookies through a real page load and reads them off the Cookie header of the next request,
// first with the same engine and then with a new one on the same profile directory.
void TestBrowserProfile::keptAcrossEnginesPrivately()
{
    // The three cookies differ in lifetime: kept lasts an hour, session has no expiry, and gone
    // has max-age=0, which means it is to be removed at once and must never be sent.
    m_server.route("/set",
                   FixtureResponse::http(
                       200, "<html><body>set</body></html>",
                       {"Content-Type: text/html", "Set-Cookie: kept=1; max-age=3600; path=/",
                        "Set-Cookie: session=1; path=/", "Set-Cookie: gone=1; max-age=0; path=/"}));
    m_server.route("/check", FixtureResponse::page("<html><body>check</body></html>"));
    QTemporaryDir home;
    BrowserSettings settings;
    // Neither level of this path exists yet in the fresh temporary directory, so both have to be
    // created before anything can be saved.
    settings.profileDirectory = home.filePath(QStringLiteral("data/brisvane"));

    {
        // The block ends the first engine before the second one opens the same directory, as when
        // a program is closed and started again.
        PageEngine engine(&m_renderers, settings);
        QSignalSpy status(&engine, &PageEngine::statusTextChanged);
        engine.navigate(m_server.url("/set").toString());
        QTRY_COMPARE(doneCount(status), 1);
        engine.navigate(m_server.url("/check").toString());
        // The spy is not cleared between the loads, so the second page is done when the count
        // reaches 2.
        QTRY_COMPARE(doneCount(status), 2);
        QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("kept=1; session=1"));
    }
    PageEngine later(&m_renderers, settings);
    QSignalSpy status(&later, &PageEngine::statusTextChanged);
    later.navigate(m_server.url("/check").toString());
    QTRY_COMPARE(doneCount(status), 1);
    // The persistent cookie outlives its process; the session cookie does not.
    QCOMPARE(m_server.requests().constLast().header("Cookie"), QByteArray("kept=1"));

#ifdef Q_OS_UNIX
    // On Windows the user's application data folder is the user's alone by its access rules;
    // mode bits do not exist there.
    const QString file = QDir(settings.profileDirectory).filePath(QStringLiteral("profile.json"));
    // Qt reports the rights of the owner and those of the current user separately, so mode 0600
    // shows up as four flags here, and 0700 for the directory as six.
    QCOMPARE(QFile::permissions(file),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFile::permissions(settings.profileDirectory), QFile::ReadOwner | QFile::WriteOwner |
                                                                QFile::ExeOwner | QFile::ReadUser |
                                                                QFile::WriteUser | QFile::ExeUser);
#endif
}

// Lets two writer processes save into one directory at the same time. Each save has to merge with
// what the other process has written since; if one overwrote the other's file, fewer than the 80
// expected cookies would be left.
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
    // The writer ends with 1 when a save fails and with 2 on a wrong number of arguments, so 0
    // means that each of its 40 saves succeeded.
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // The profile is opened only after both writers have ended, so it sees the final file.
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
    QTest::addColumn<QByteArray>("content");

    // The text breaks off inside a string, as a file written only in part would.
    QTest::newRow("not JSON") << QByteArray("{\"cookies\": [\"a=1");
    // This parses without error, so the reader must also check that the top level is an object.
    QTest::newRow("JSON, not an object") << QByteArray("[1, 2, 3]");
    // Qt's JSON parser takes no number beyond a double's range.
    QTest::newRow("a number beyond a double")
        << QByteArray("{\"cookies\": [], \"verificationAskedAt\": 1e400}");
    // The length is given because the data starts with a zero byte; without it QByteArray would
    // stop there and the file would be empty.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe\x01junk", 8);
}

// A file that was read but makes no sense is moved aside with its bytes unchanged, and the profile
// starts empty and can still be saved.
void TestBrowserProfile::badFileIsSetAside()
{
    QFETCH(QByteArray, content);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("profile.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // ignoreMessage also fails the test if the warning does not come. It covers one message, so
    // together with the next line it asks for exactly one warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    BrowserProfile profile(directory.path());
    QVERIFY(profile.cookieJar()->cookiesForUrl(Site).isEmpty());
    const QStringList aside = corruptCopies(directory.path());
    QCOMPARE(aside.size(), 1);
    // The suffix is eight digits, T, six digits and Z. The pattern is anchored at its end, so a
    // lone copy carries nothing after that.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^profile\.json\.corrupt-\d{8}T\d{6}Z$)"))
                 .match(aside.constFirst())
                 .hasMatch(),
             qPrintable(aside.constFirst()));
    QFile kept(directory.filePath(aside.constFirst()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), content);

    // The lookup goes on, and its cookies are kept in a fresh file.
    profile.cookieJar()->setCookiesFromUrl(cookie("fresh"), Site);
    QVERIFY(profile.save());
    // A second profile reads the file again, which shows that the cookie was really written and
    // not only held in memory.
    const BrowserProfile reread(directory.path());
    QCOMPARE(cookieNames(reread.cookieJar()->cookiesForUrl(Site)), QStringList{"fresh"});
}

void TestBrowserProfile::corruptProfilesInARow_data()
{
    QTest::addColumn<int>("count");

    QTest::newRow("two") << 2;
    // Copies made within the same second would get the same time in their names, so the names must
    // differ in some other way or one copy would replace another.
    QTest::newRow("five, in the same second or not") << 5;
}

// Each corrupt profile is kept for a look, up to the last few; the oldest go.
void TestBrowserProfile::corruptProfilesInARow()
{
    QFETCH(int, count);

    QTemporaryDir directory;
    QStringList contents;
    for (int i = 0; i < count; ++i) {
        contents.append(QStringLiteral("not a profile, #%1").arg(i));
        // The previous round moved its file away, so each round writes a new one under the usual
        // name.
        QFile file(directory.filePath(QStringLiteral("profile.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents.constLast().toUtf8());
        file.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("set aside")));
        // Constructing the profile is what reads the file and sets it aside; the object is not
        // needed after that.
        const BrowserProfile profile(directory.path());
    }

    const QStringList aside = corruptCopies(directory.path());
    const int kept = std::min(count, BrowserProfile::KeptCorruptCopies);
    QCOMPARE(aside.size(), kept);
    QStringList keptContents;
    for (const QString &name : aside) {
        QFile copy(directory.filePath(name));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        keptContents.append(QString::fromUtf8(copy.readAll()));
#ifdef Q_OS_UNIX
        // The copies may hold cookies, so they must be private to the user, although the test
        // wrote the originals with default permissions.
        QCOMPARE(copy.permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
#endif
    }
    // The order of the names need not be the order in which the copies were made, so the contents
    // are sorted before comparing.
    keptContents.sort();
    // The contents were numbered in order, and mid() leaves the last ones: if three of five were
    // kept, these would be #2, #3 and #4.
    QCOMPARE(keptContents, contents.mid(count - kept));
}

void TestBrowserProfile::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<bool>("folder"); // or a file without read permission

    // A folder cannot be read as a file whatever rights the user has, so this row also runs as
    // root and on Windows, where the other one is skipped.
    QTest::newRow("a folder where the file goes") << true;
    QTest::newRow("a file without read permission") << false;
}

// A file that cannot be read for a passing reason still holds the user's cookies: it is not
// set aside, and no save replaces it until it can be read and merged into.
void TestBrowserProfile::unreadableFileIsLeftAlone()
{
    QFETCH(bool, folder);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("profile.json"));
    if (folder) {
        QVERIFY(QDir().mkdir(path));
    } else {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            QSKIP("root reads a file whatever its mode");
#else
        QSKIP("read permission is a matter of access rules here");
#endif
        // An earlier profile puts a real cookie into the file, so the end of the test can show
        // that it survived the failed save.
        BrowserProfile earlier(directory.path());
        earlier.cookieJar()->setCookiesFromUrl(cookie("earlier"), Site);
        QVERIFY(earlier.save());
        // The file stays writable, so it is not its mode that would stop a save from writing over
        // it.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read.*"
                                                                         "left as it is")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    BrowserProfile profile(directory.path());
    // Nothing could be read, so the jar starts empty; that must not be taken to mean that the file
    // is empty.
    QVERIFY(profile.cookieJar()->cookies().isEmpty());
    profile.cookieJar()->setCookiesFromUrl(cookie("fresh"), Site);
    // save() reports failure, but the new cookie stays in memory and still waits to be saved.
    QVERIFY(!profile.save());
    QCOMPARE(cookieNames(profile.cookieJar()->cookiesForUrl(Site)), QStringList{"fresh"});
    QVERIFY(corruptCopies(directory.path()).isEmpty());
    // The folder must still be a folder and the file still a file.
    QCOMPARE(QFileInfo(path).isDir(), folder);

    // Once the file can be read again, the next save merges into it.
    if (folder)
        QVERIFY(QDir(path).removeRecursively());
    else
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // The same profile object saves again, which shows that the failed save did not use up its
    // pending changes.
    QVERIFY(profile.save());
    const BrowserProfile reread(directory.path());
    // With the folder removed there is nothing to merge, so fresh stands alone; in the other row
    // the cookie from the file comes first.
    const QStringList expected = folder ? QStringList{"fresh"} : QStringList{"earlier", "fresh"};
    QCOMPARE(cookieNames(reread.cookieJar()->cookiesForUrl(Site)), expected);
}

void TestBrowserProfile::writtenAsRead_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("readBack");

    QTest::newRow("plain") << QByteArray("v") << QByteArray("v");
    QTest::newRow("quote and backslash") << QByteArray(R"(a"b\c)") << QByteArray(R"(a"b\c)");
    QTest::newRow("UTF-8") << QByteArray("\xe4\xb8\xad") << QByteArray("\xe4\xb8\xad");
    // Stored as text, a byte that is no UTF-8 becomes U+FFFD.
    QTest::newRow("not UTF-8") << QByteArray("a\xff") << QByteArray("a\xef\xbf\xbd");
    // The letter after the escape must not be a hexadecimal digit, or it would become part of the
    // escape; z ends it.
    QTest::newRow("a control character") << QByteArray("a\x01z") << QByteArray("a\x01z");
}

// What a save writes, the next run reads back whole.
void TestBrowserProfile::writtenAsRead()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, readBack);

    QTemporaryDir directory;
    {
        // The writing profile is gone before the second one opens the directory, so nothing can be
        // passed on in memory.
        BrowserProfile profile(directory.path());
        // The cookie is built directly and not parsed from a header, so quotes, backslashes and
        // control characters reach the jar as they are.
        QNetworkCookie stored("x", value);
        stored.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
        profile.cookieJar()->setCookiesFromUrl({stored}, Site);
        // This makes sure that the jar took the cookie, so that a later loss can only come from
        // writing or reading the file.
        QCOMPARE(profile.cookieJar()->cookies().size(), 1);
        profile.recordVisit(QUrl(QStringLiteral("http://site.example/s?wd=x")));
        profile.recordVerification();
        QVERIFY(profile.save());
    }

    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const BrowserProfile reread(directory.path());
    const QList<QNetworkCookie> cookies = reread.cookieJar()->cookiesForUrl(Site);
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.constFirst().value(), readBack);
    // The visit was recorded for an address with a query and is asked about without one: visits
    // count for the site, not for the single page.
    QVERIFY(!reread.wantsFirstVisit(QUrl(QStringLiteral("http://site.example/s"))));
    QVERIFY(reread.verificationAskedAt().isValid());
}

void TestBrowserProfile::bounds_data()
{
    QTest::addColumn<int>("domains");
    QTest::addColumn<int>("perDomain");
    QTest::addColumn<int>("valueBytes");
    QTest::addColumn<int>("kept");

    // The name c0 takes two bytes, so a value of MaxCookieBytes - 2 makes exactly the largest
    // cookie allowed, and one more byte in the next row is too many.
    QTest::newRow("4 KiB with its name") << 1 << 1 << int(CookieCollector::MaxCookieBytes - 2) << 1;
    QTest::newRow("one byte over 4 KiB") << 1 << 1 << int(CookieCollector::MaxCookieBytes - 1) << 0;
    QTest::newRow("200 in one domain")
        << 1 << 200 << 1 << int(CookieCollector::MaxCookiesPerDomain);
    // 155 cookies stay under the bound for one domain, so here only the bound on the total takes
    // effect.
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
    // The names are in the outer loop, so c0 is set in each domain before c1 is set in any. In the
    // last row, 3100 cookies against a bound of 3000 lose the oldest 100, which are c0 to c4 of
    // the 20 domains.
    for (int i = 0; i < perDomain; ++i) {
        for (int d = 0; d < domains; ++d)
            profile.cookieJar()->setCookiesFromUrl(
                cookie("c" + QByteArray::number(i), valueBytes),
                QUrl(QStringLiteral("http://site%1.example/").arg(d)));
    }
    QCOMPARE(profile.cookieJar()->cookies().size(), kept);
    // The bounds must hold in the file as well as in memory, so the count is checked again after a
    // save and a fresh read.
    QVERIFY(profile.save());
    const BrowserProfile reread(directory.path());
    QCOMPARE(reread.cookieJar()->cookies().size(), kept);
    if (kept > 1) // the oldest went first
        QVERIFY(!cookieNames(reread.cookieJar()->cookies()).contains(QStringLiteral("c0")));
    // The name set last must be there whenever something was kept. In the row with the oversized
    // cookie that name is c0 and kept is 0, so it must be missing.
    QVERIFY(cookieNames(reread.cookieJar()->cookies())
                .contains(QStringLiteral("c%1").arg(perDomain - 1)) == (kept > 0));
}

void TestBrowserProfile::visitBounds_data()
{
    QTest::addColumn<int>("inFile");

    // Here the visit added later just fills the bound, so no visit may be dropped.
    QTest::newRow("one below the bound") << BrowserProfile::MaxVisits - 1;
    QTest::newRow("at the bound") << BrowserProfile::MaxVisits;
    QTest::newRow("three times the bound") << 3 * BrowserProfile::MaxVisits;
}

// Visits are kept as cookies are: the newest, up to a bound, as the file is read and saved.
void TestBrowserProfile::visitBounds()
{
    QFETCH(int, inFile);

    QTemporaryDir directory;
    QVERIFY(writeProfile(directory.path(), {{QStringLiteral("visits"), storedVisits(inFile)}}));
    BrowserProfile profile(directory.path());
    for (int i = 0; i < inFile; ++i) {
        // With 3000 visits in the file and a bound of 1000, sites 0 to 1999 are dropped on
        // reading. In the other two rows the right side is zero or negative, so no site is.
        const bool dropped = i < inFile - BrowserProfile::MaxVisits;
        // wantsFirstVisit() is true for a site that the profile does not know, so a dropped visit
        // shows up as a wish to visit again.
        QVERIFY2(profile.wantsFirstVisit(QUrl(visitedSite(i) + QStringLiteral("/s"))) == dropped,
                 qPrintable(visitedSite(i)));
    }

    // One visit more: the oldest goes from the file.
    const QUrl newest(QStringLiteral("http://newest.example/s"));
    profile.recordVisit(newest);
    QVERIFY(profile.save());
    const QJsonObject visits =
        savedProfile(directory.path()).value(QStringLiteral("visits")).toObject();
    QCOMPARE(visits.size(), std::min(inFile + 1, BrowserProfile::MaxVisits));
    QVERIFY(visits.contains(QStringLiteral("http://newest.example")));
    // The new visit takes up one place, so the limit moves by one: with 3000 in the file and a
    // bound of 1000, site 2000 now goes too and 2001 to 2999 stay.
    for (int i = 0; i < inFile; ++i)
        QVERIFY2(visits.contains(visitedSite(i)) == (i >= inFile + 1 - BrowserProfile::MaxVisits),
                 qPrintable(visitedSite(i)));
    const BrowserProfile reread(directory.path());
    QVERIFY(!reread.wantsFirstVisit(newest));
}

void TestBrowserProfile::workGrowsWithTheFile_data()
{
    QTest::addColumn<QString>("shape");

    // Every cookie read and kept up to the per-domain bound.
    QTest::newRow("one site") << QStringLiteral("one site");
    // Reading stops at the bound in all.
    QTest::newRow("a site each") << QStringLiteral("a site each");
    // Each older copy is superseded by the newest.
    QTest::newRow("one cookie set over and over") << QStringLiteral("one cookie set over and over");
    QTest::newRow("all expired") << QStringLiteral("all expired");
    // Every visit read, the newest kept up to their bound.
    QTest::newRow("visits, a site each") << QStringLiteral("visits, a site each");
}

// Start-up and save of a profile of N and of 4N cookies or visits: the work may grow with the
// file, not with its square.
void TestBrowserProfile::workGrowsWithTheFile()
{
    QFETCH(QString, shape);

    // Past every bound at 4N (3,000 cookies, 180 a domain, 1,000 visits) and past the
    // per-domain one at N; the count of steps, not the clock, makes the comparison.
    constexpr int N = 800;
    static_assert(4 * N > CookieCollector::MaxCookies && 4 * N > BrowserProfile::MaxVisits &&
                  N > CookieCollector::MaxCookiesPerDomain);
    quint64 work[2] = {};
    for (int run = 0; run < 2; ++run) {
        // The shift by twice the run number gives 800 entries first and then 3200, four times as
        // many.
        const QJsonObject content = storedProfile(N << (2 * run), shape);
        QTemporaryDir directory;
        QVERIFY(writeProfile(directory.path(), content));
        // The measure starts after the content has been built, so it covers opening the profile,
        // setting a cookie and saving.
        const WorkCounter::Measure measure;
        BrowserProfile profile(directory.path());
        // With the full file back in place, save() has to merge a file of the same size and not
        // merely write out what it holds.
        QVERIFY(writeProfile(directory.path(), content)); // another run saved meanwhile
        profile.cookieJar()->setCookiesFromUrl(cookie("new"), Site);
        QVERIFY(profile.save());
        // The steps are read before the test looks at the saved file, so its own reading stays out
        // of the count.
        work[run] = measure.steps();
        // One more than the bound is allowed, as the new cookie comes on top of those read.
        QVERIFY(profile.cookieJar()->cookies().size() <= CookieCollector::MaxCookies + 1);
        const QJsonObject saved = savedProfile(directory.path());
        QVERIFY(saved.value(QStringLiteral("cookies")).toArray().size() <=
                CookieCollector::MaxCookies + 1);
        QVERIFY(saved.value(QStringLiteral("visits")).toObject().size() <=
                BrowserProfile::MaxVisits);
    }
    // Four times the entries cost about four times the steps if the work is linear, and sixteen
    // times if it is quadratic; the factor of 6 lies between the two. 1000 steps at first would
    // allow 6000 later. The check for at least one step fails a counter that counted nothing.
    QVERIFY2(work[0] >= 1 && work[1] <= 6 * work[0],
             qPrintable(QStringLiteral("%1 steps, then %2").arg(work[0]).arg(work[1])));
}

void TestBrowserProfile::setCookie_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("sentTo"); // empty: refused
    QTest::addColumn<QStringList>("notSentTo");

    const QString a = QStringLiteral("http://a.example.com/");
    const QString b = QStringLiteral("http://b.example.com/");
    const QString secureA = QStringLiteral("https://a.example.com/");
    // Without a Domain attribute the cookie belongs to the exact host, so neither a sibling nor
    // the parent gets it, while the scheme makes no difference.
    QTest::newRow("host only") << a << QByteArray("x=1") << QStringList{a, secureA}
                               << QStringList{b, QStringLiteral("http://example.com/")};
    // The leading dot and the capital letter are ignored, and the cookie then reaches the parent
    // and its other subdomains.
    QTest::newRow("for the parent domain") << a << QByteArray("x=1; Domain=.Example.com")
                                           << QStringList{b, QStringLiteral("http://example.com/")}
                                           << QStringList{QStringLiteral("http://example.org/")};
    // The dot at the end must not hide that com.cn is a public suffix.
    QTest::newRow("domain with a trailing dot, from a host with one")
        << QStringLiteral("http://a.com.cn./") << QByteArray("x=1; Domain=com.cn.") << QStringList()
        << QStringList{QStringLiteral("http://b.com.cn./")};
    QTest::newRow("domain with a trailing dot")
        << a << QByteArray("x=1; Domain=example.com.") << QStringList() << QStringList{b};
    // Unrelated sites register their names under a public suffix, so a cookie for it would reach
    // sites that have nothing to do with the sender.
    QTest::newRow("public suffix")
        << QStringLiteral("http://a.com.cn/") << QByteArray("x=1; Domain=com.cn") << QStringList()
        << QStringList{QStringLiteral("http://b.com.cn/")};
    QTest::newRow("another site's domain")
        << a << QByteArray("x=1; Domain=example.org") << QStringList()
        << QStringList{QStringLiteral("http://example.org/")};
    QTest::newRow("a domain below the host")
        << QStringLiteral("http://example.com/") << QByteArray("x=1; Domain=a.example.com")
        << QStringList() << QStringList{a};
    // badexample.com ends in the letters of example.com but is not a subdomain of it, so the match
    // has to be made at a dot.
    QTest::newRow("lookalike ending")
        << QStringLiteral("http://badexample.com/") << QByteArray("x=1; Domain=example.com")
        << QStringList() << QStringList{a};
    // An address may name itself as the domain, and the cookie then stays with that one host.
    QTest::newRow("IP address naming itself")
        << QStringLiteral("http://127.0.0.1/") << QByteArray("x=1; Domain=127.0.0.1")
        << QStringList{QStringLiteral("http://127.0.0.1/")}
        << QStringList{QStringLiteral("http://10.0.0.1/")};
    QTest::newRow("IP address, the tail of it")
        << QStringLiteral("http://127.0.0.1/") << QByteArray("x=1; Domain=.0.0.1") << QStringList()
        << QStringList{QStringLiteral("http://10.0.0.1/"), QStringLiteral("http://127.0.0.1/")};
    QTest::newRow("IP address from a host name")
        << a << QByteArray("x=1; Domain=127.0.0.1") << QStringList()
        << QStringList{QStringLiteral("http://127.0.0.1/")};
    QTest::newRow("Secure over https")
        << secureA << QByteArray("x=1; Secure") << QStringList{secureA} << QStringList{a};
    // A plain http address may not set a Secure cookie at all, not even one that would be sent
    // over https only.
    QTest::newRow("Secure over http")
        << a << QByteArray("x=1; Secure") << QStringList() << QStringList{secureA, a};
    // The __Secure- prefix allows a Domain, so the cookie reaches the sibling host, but only over
    // https.
    QTest::newRow("__Secure- as it should be")
        << secureA << QByteArray("__Secure-x=1; Secure; Domain=example.com")
        << QStringList{QStringLiteral("https://b.example.com/")} << QStringList{b};
    QTest::newRow("__Secure- without Secure")
        << secureA << QByteArray("__Secure-x=1") << QStringList() << QStringList{secureA};
    QTest::newRow("__Secure- over http")
        << a << QByteArray("__Secure-x=1; Secure") << QStringList() << QStringList{secureA};
    // The __Host- prefix asks for Secure, Path=/ and no Domain, all set over https. The rows below
    // break these conditions one at a time.
    QTest::newRow("__Host- as it should be")
        << secureA << QByteArray("__Host-x=1; Secure; Path=/")
        << QStringList{secureA, QStringLiteral("https://a.example.com/deep/page")}
        << QStringList{QStringLiteral("https://b.example.com/"), a};
    // Even a Domain that names the sending host itself is refused.
    QTest::newRow("__Host- with a domain")
        << secureA << QByteArray("__Host-x=1; Secure; Path=/; Domain=a.example.com")
        << QStringList() << QStringList{secureA};
    // The default path for this address would be / as well, but the attribute has to be written
    // out.
    QTest::newRow("__Host- without a path")
        << secureA << QByteArray("__Host-x=1; Secure") << QStringList() << QStringList{secureA};
    // The address checked lies below /deep, where the cookie would be sent if it had been taken.
    QTest::newRow("__Host- with another path")
        << secureA << QByteArray("__Host-x=1; Secure; Path=/deep") << QStringList()
        << QStringList{QStringLiteral("https://a.example.com/deep/page")};
    QTest::newRow("__Host- without Secure")
        << secureA << QByteArray("__Host-x=1; Path=/") << QStringList() << QStringList{secureA};
    // The prefix is recognised whatever its case, so small letters are no way around its
    // conditions.
    QTest::newRow("__host- in small letters, with a domain")
        << secureA << QByteArray("__host-x=1; Secure; Path=/; Domain=example.com") << QStringList()
        << QStringList{QStringLiteral("https://b.example.com/")};
}

// An empty sentTo stands for a refusal: the jar must then return false and hold nothing, or else
// it must return true and hold one cookie.
void TestBrowserProfile::setCookie()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, header);
    QFETCH(QStringList, sentTo);
    QFETCH(QStringList, notSentTo);

    // The jar is used without a profile, so the test touches no files.
    ProfileCookieJar jar;
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(header);
    QCOMPARE(parsed.size(), 1);
    QCOMPARE(jar.setCookiesFromUrl(parsed, QUrl(from)), !sentTo.isEmpty());
    QCOMPARE(jar.cookies().size(), sentTo.isEmpty() ? 0 : 1);
    QCOMPARE(jar.changes().size(), jar.cookies().size()); // a refused cookie is not saved
    for (const QString &to : sentTo)
        QVERIFY2(jar.cookiesForUrl(QUrl(to)).size() == 1, qPrintable(to));
    for (const QString &to : notSentTo)
        QVERIFY2(jar.cookiesForUrl(QUrl(to)).isEmpty(), qPrintable(to));
}

void TestBrowserProfile::setCookieOverSecure_data()
{
    QTest::addColumn<QByteArray>("secure"); // set first, from https://a.example.com/
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("taken");

    const QString a = QStringLiteral("http://a.example.com/");
    const QByteArray secure = "x=1; Secure; Path=/";
    QTest::newRow("same name, domain and path, from http")
        << secure << a << QByteArray("x=2; Path=/") << false;
    // A deletion is a cookie with an expiry in the past, so it has to pass the same check as any
    // other.
    QTest::newRow("deleting it from http")
        << secure << a << QByteArray("x=2; Path=/; Max-Age=0") << false;
    // The cookie would not replace the Secure one, but would be sent next to it, and ahead of it,
    // to pages below /deep.
    QTest::newRow("a path below its path") << secure << a << QByteArray("x=2; Path=/deep") << false;
    // The comparison of domains works in both directions: here the new cookie has the wider
    // domain, in the next row the Secure one has.
    QTest::newRow("a domain its domain falls under")
        << secure << a << QByteArray("x=2; Path=/; Domain=example.com") << false;
    QTest::newRow("a host under its domain")
        << QByteArray("x=1; Secure; Path=/; Domain=example.com")
        << QStringLiteral("http://b.example.com/") << QByteArray("x=2; Path=/") << false;
    // Paths are compared in one direction only: the new cookie is refused when its path lies at or
    // below that of the Secure one, and / does not lie below /deep.
    QTest::newRow("a path above its path")
        << QByteArray("x=1; Secure; Path=/deep") << a << QByteArray("x=2; Path=/") << true;
    QTest::newRow("another host") << secure << QStringLiteral("http://b.example.com/")
                                  << QByteArray("x=2; Path=/") << true;
    QTest::newRow("another name") << secure << a << QByteArray("y=2; Path=/") << true;
    // An https address may replace the cookie, even with one that is not Secure.
    QTest::newRow("same name, domain and path, from https")
        << secure << QStringLiteral("https://a.example.com/") << QByteArray("x=2; Path=/") << true;
}

// An address that is not https may not set a cookie over a Secure one of the same name whose
// domain and path it would reach (RFC 6265bis, the storage model's step on secure-only
// cookies): a plain http page could otherwise replace or delete what only https may set.
void TestBrowserProfile::setCookieOverSecure()
{
    QFETCH(QByteArray, secure);
    QFETCH(QString, from);
    QFETCH(QByteArray, header);
    QFETCH(bool, taken);

    ProfileCookieJar jar;
    // The page lies below /deep, so it is sent cookies set for / as well as those set for /deep.
    const QUrl secureA(QStringLiteral("https://a.example.com/deep/page"));
    QVERIFY(jar.setCookiesFromUrl(QNetworkCookie::parseCookies(secure), secureA));
    const QList<QNetworkCookie> later = QNetworkCookie::parseCookies(header);
    QCOMPARE(later.size(), 1);
    jar.setCookiesFromUrl(later, QUrl(from));

    // The Secure cookie is the first change and an accepted second one adds another, even where it
    // replaces the first and the jar still holds only one cookie.
    QCOMPARE(jar.changes().size(), taken ? 2 : 1); // a refused cookie is not saved
    const QList<QNetworkCookie> kept = jar.cookies();
    // The later cookie is recognised by its value 2, whatever name, path or domain the row gives
    // it.
    QCOMPARE(std::any_of(kept.cbegin(), kept.cend(),
                         [](const QNetworkCookie &cookie) { return cookie.value() == "2"; }),
             taken);
    if (taken)
        return;
    // After a refusal the Secure cookie must be there as before, with its value and its flag.
    QCOMPARE(jar.cookies().size(), 1);
    const QList<QNetworkCookie> sent = jar.cookiesForUrl(secureA);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.constFirst().value(), QByteArray("1"));
    QVERIFY(sent.constFirst().isSecure());
}

void TestBrowserProfile::numbersOutOfRange_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("read");

    const qint64 minuteAgo = QDateTime::currentMSecsSinceEpoch() - 60000;
    QTest::newRow("a minute ago") << QByteArray::number(minuteAgo) << true;
    // The fraction is dropped when the time is read, as the conversion to qint64 in the test does
    // too.
    QTest::newRow("a minute ago, with a fraction") << QByteArray::number(minuteAgo) + ".75" << true;
    QTest::newRow("1e300") << QByteArray("1e300") << false;
    QTest::newRow("-1e300") << QByteArray("-1e300") << false;
    QTest::newRow("a 30-digit integer") << QByteArray("123456789012345678901234567890") << false;
    // This is one more than the largest qint64, and converting such a double to an integer is
    // undefined in C++, so the range has to be checked before the conversion.
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << false;
    // This value does fit into a qint64, so only the rule that times do not lie before 1970 turns
    // it away.
    QTest::newRow("-2^63") << QByteArray("-9223372036854775808") << false;
    QTest::newRow("after the year 9999") << QByteArray("253402300800000") << false;
    QTest::newRow("before 1970") << QByteArray("-1") << false;
    QTest::newRow("a string") << QByteArray("\"1e300\"") << false;
    QTest::newRow("null") << QByteArray("null") << false;
}

// Times in the file are numbers of any size; one that is no time leaves the rest of the
// profile as it was.
void TestBrowserProfile::numbersOutOfRange()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, read);

    QTemporaryDir directory;
    QFile file(QDir(directory.path()).filePath(QStringLiteral("profile.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same number goes in as the time of a visit and as the time of the verification. The file
    // is put together as text, so that the parser meets the digits exactly as the row gives them.
    file.write(R"({"cookies": ["kept=1; expires=Thu, 31-Dec-2037 23:55:55 GMT; domain=127.0.0.1; )"
               R"(path=/"], "visits": {"http://site.example": )" +
               number + R"(}, "verificationAskedAt": )" + number + "}");
    file.close();

    // A number that is no time is passed over silently; a warning would mean that the whole file
    // had been set aside.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const BrowserProfile profile(directory.path());
    QCOMPARE(cookieNames(profile.cookieJar()->cookiesForUrl(Site)), QStringList{"kept"});
    const QDateTime asked = profile.verificationAskedAt();
    // For the string and for null the conversion fails and gives 0, which does no harm because
    // those rows are not read and the value is not used.
    const double ms = number.toDouble();
    QCOMPARE(asked.isValid(), read);
    if (read)
        QCOMPARE(asked.toMSecsSinceEpoch(), qint64(ms));
    // A visit is believed within a day only.
    QCOMPARE(profile.wantsFirstVisit(QUrl(QStringLiteral("http://site.example/s"))),
             !read || ms < QDateTime::currentMSecsSinceEpoch() - 86400000.0);
}

// A QCoreApplication is enough here, as the tests make no widgets.
QTEST_GUILESS_MAIN(TestBrowserProfile)
#include "tst_browserprofile.moc"
