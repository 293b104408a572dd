// Cookies taken from a browser's store: the values as Chromium encrypts them, the rows of the
// service's domains and no others, stores that cannot be read, and brisvane-query's import.
#include "BrowserCookieImport.h"
#include "ChromiumValue.h"
#include "FirefoxCookieStore.h"
#include "ProfileCookieJar.h"
#include "ProgramRun.h"
#include "ServiceDomains.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using ValueOutcome = std::variant<QByteArray, ImportSkip>;
Q_DECLARE_METATYPE(ValueOutcome)
Q_DECLARE_METATYPE(ImportFailure::Kind)

namespace {

const QString ServiceHost = QStringLiteral("www.baidu.com");
const QString QueryProgram = QStringLiteral(BRISVANE_QUERY_PATH);

// Values made with Python's cryptography package as each browser stores them: the Linux form
// under the key chromiumLinuxKey() gives, the Windows form under GcmKey with the nonce
// "nonce-twelve". From version 24 on the plaintext opens with SHA-256 of ".baidu.com".
const QByteArray V10Plain = QByteArray::fromHex("763130f6ffe975bbcc1a0c0821d63426dc75a3");
// Written by Chromium 156 itself for BAIDUID=1F00D:FG=1 on .baidu.com.
const QByteArray V10WithDigest = QByteArray::fromHex(
    "763130bc3dba28a9f17a6cb6dbfa6f78c41cc2cd5f448abbd783b17efef3e0d2d6b61f9b8a047197aa9fca6d4957"
    "0e5b096a63");
const QByteArray GcmWithDigest = QByteArray::fromHex(
    "7631306e6f6e63652d7477656c76654bd9bb5e55ce6e5a53c68a4e8ae5cece3c3c4963b60c47e8a90e081623ff60"
    "f85e1afbb408dae753f27567a6f3849abdd27cd4c6b77a894e2a");
const QByteArray GcmV11Plain = QByteArray::fromHex(
    "7631316e6f6e63652d7477656c76654fe63985d59d98b5f891f20089063735d60879ab54bd0c");
QByteArray gcmKey()
{
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(i);
    return key;
}

// Microseconds since 1601, as Chromium's expires_utc counts.
qint64 chromiumTime(const QDateTime &time)
{
    return (time.toMSecsSinceEpoch() + 11644473600000) * 1000;
}

const QDateTime NextYear = QDateTime::currentDateTimeUtc().addYears(1);
const QDateTime LastYear = QDateTime::currentDateTimeUtc().addYears(-1);

bool execute(sqlite3 *database, const QString &sql, const QVariantList &values = {})
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr) !=
        SQLITE_OK)
        return false;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        if (value.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(statement, i + 1, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
        } else if (value.typeId() == QMetaType::QString) {
            sqlite3_bind_text(statement, i + 1, value.toString().toUtf8().constData(), -1,
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
    }
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

// A database made by running `statements` in a new file at `path`.
bool makeDatabase(const QString &path, const QList<std::pair<QString, QVariantList>> &statements)
{
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *database = nullptr;
    bool made = sqlite3_open(QFile::encodeName(path).constData(), &database) == SQLITE_OK;
    for (const auto &[sql, values] : statements)
        made = made && execute(database, sql, values);
    sqlite3_close(database);
    return made;
}

const QString ChromiumSchema = QStringLiteral(
    "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, "
    "top_frame_site_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
    "encrypted_value BLOB NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL, "
    "is_secure INTEGER NOT NULL, is_httponly INTEGER NOT NULL, has_expires INTEGER NOT NULL, "
    "samesite INTEGER NOT NULL)");

struct ChromiumRow
{
    QString host;
    QString name;
    QByteArray value;
    QByteArray encrypted{};
    QVariant expires = chromiumTime(NextYear);
    int hasExpires = 1;
    QString topFrame{};
};

// Chromium's Cookies of the given version in the profile folder `profile`.
bool makeChromiumStore(const QString &profile, const QList<ChromiumRow> &rows, int version = 24,
                       int compatible = 24)
{
    QList<std::pair<QString, QVariantList>> statements = {
        {QStringLiteral("CREATE TABLE meta(key TEXT NOT NULL UNIQUE PRIMARY KEY, value TEXT)"), {}},
        {QStringLiteral("INSERT INTO meta VALUES ('version', ?), ('last_compatible_version', ?)"),
         {QString::number(version), QString::number(compatible)}},
        {ChromiumSchema, {}}};
    int creation = 0;
    for (const ChromiumRow &row : rows)
        statements.append(
            {QStringLiteral("INSERT INTO cookies VALUES (?, ?, ?, ?, ?, ?, '/', ?, "
                            "0, 0, ?, -1)"),
             {++creation, row.host, row.topFrame, row.name, QString::fromUtf8(row.value),
              row.encrypted, row.expires, row.hasExpires}});
    return makeDatabase(QDir(profile).filePath(QStringLiteral("Cookies")), statements);
}

struct FirefoxRow
{
    QString host;
    QString name;
    QString value;
    QVariant expiry = NextYear.toMSecsSinceEpoch();
    QString originAttributes{};
};

bool makeFirefoxStore(const QString &profile, const QList<FirefoxRow> &rows)
{
    QList<std::pair<QString, QVariantList>> statements = {
        {QStringLiteral("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT "
                        "NOT NULL DEFAULT '', name TEXT, value TEXT, host TEXT, path TEXT, expiry "
                        "INTEGER, creationTime INTEGER, isSecure INTEGER, isHttpOnly INTEGER, "
                        "sameSite INTEGER DEFAULT 0)"),
         {}}};
    int creation = 0;
    for (const FirefoxRow &row : rows)
        statements.append(
            {QStringLiteral("INSERT INTO moz_cookies (originAttributes, name, "
                            "value, host, path, expiry, creationTime, isSecure, "
                            "isHttpOnly, sameSite) VALUES (?, ?, ?, ?, '/', ?, ?, "
                            "0, 0, 256)"),
             {row.originAttributes, row.name, row.value, row.host, row.expiry, ++creation}});
    return makeDatabase(QDir(profile).filePath(QStringLiteral("cookies.sqlite")), statements);
}

BrowserChoice choice(const QString &text)
{
    return std::get<BrowserChoice>(parseBrowserChoice(text));
}

QString skipName(ImportSkip why)
{
    switch (why) {
    case ImportSkip::Session:
        return QStringLiteral("session");
    case ImportSkip::Expired:
        return QStringLiteral("expired");
    case ImportSkip::Malformed:
        return QStringLiteral("malformed");
    case ImportSkip::Keyring:
        return QStringLiteral("keyring");
    case ImportSkip::AppBound:
        return QStringLiteral("app-bound");
    case ImportSkip::Undecryptable:
        return QStringLiteral("undecryptable");
    case ImportSkip::Refused:
        return QStringLiteral("refused");
    }
    return {};
}

// What became of the one cookie a store held: "imported", "not read", or why it was skipped.
QString outcomeOf(const std::variant<BrowserCookies, ImportFailure> &read, const QString &host,
                  QList<QNetworkCookie> *sent = nullptr)
{
    if (const auto *failure = std::get_if<ImportFailure>(&read))
        return QStringLiteral("failed: ") + failure->message;
    BrowserCookies cookies = std::get<BrowserCookies>(read);
    ProfileCookieJar jar;
    const int imported = mergeBrowserCookies(jar, cookies, host);
    if (sent)
        *sent = jar.cookiesForUrl(QUrl(QStringLiteral("http://%1/s").arg(host)));
    QStringList outcomes;
    if (imported > 0)
        outcomes.append(QStringLiteral("imported"));
    for (int i = 0; i < ImportSkipCount; ++i) {
        if (cookies.skipped[size_t(i)] > 0)
            outcomes.append(skipName(ImportSkip(i)));
    }
    return outcomes.isEmpty() ? QStringLiteral("not read") : outcomes.join(u',');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(ChromiumRow)
Q_DECLARE_METATYPE(FirefoxRow)

class TestCookieImport : public QObject
{
    Q_OBJECT

private slots:
    void browserChoice_data();
    void browserChoice();
    void chromiumValue_data();
    void chromiumValue();
    void protectedKey_data();
    void protectedKey();
    void serviceHosts_data();
    void serviceHosts();
    void chromiumRow_data();
    void chromiumRow();
    void firefoxRow_data();
    void firefoxRow();
    void unreadableStore_data();
    void unreadableStore();
    void firefoxProfiles_data();
    void firefoxProfiles();
    void commandLine_data();
    void commandLine();
};

void TestCookieImport::browserChoice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("browser"); // empty: a usage error
    QTest::addColumn<QString>("profile");

    QTest::newRow("a browser alone") << "firefox"
                                     << "firefox" << QString();
    QTest::newRow("any case") << "FireFox"
                              << "firefox" << QString();
    QTest::newRow("a profile by name") << "chromium:Profile 1"
                                       << "chromium"
                                       << "Profile 1";
    QTest::newRow("a profile by folder, a colon in it") << "chromium:/home/u/a:b/Default"
                                                        << "chromium"
                                                        << "/home/u/a:b/Default";
    QTest::newRow("a colon and nothing after it") << "chromium:" << QString() << QString();
    QTest::newRow("a browser we do not read") << "safari" << QString() << QString();
    QTest::newRow("nothing") << "" << QString() << QString();
}

void TestCookieImport::browserChoice()
{
    QFETCH(QString, text);
    QFETCH(QString, browser);
    QFETCH(QString, profile);

    const auto parsed = parseBrowserChoice(text);
    if (browser.isEmpty()) {
        QVERIFY(std::holds_alternative<QString>(parsed));
        return;
    }
    QVERIFY(std::holds_alternative<BrowserChoice>(parsed));
    QCOMPARE(std::get<BrowserChoice>(parsed).browser, browser);
    QCOMPARE(std::get<BrowserChoice>(parsed).profile, profile);
}

void TestCookieImport::chromiumValue_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("encrypted");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<ValueOutcome>("outcome");

    const QString baidu = QStringLiteral(".baidu.com");
    const auto skip = [](ImportSkip why) { return ValueOutcome(why); };
    const auto value = [](const char *text) { return ValueOutcome(QByteArray(text)); };
    QTest::newRow("plain value") << QByteArray("plain") << QByteArray() << baidu << 24 << false
                                 << value("plain");
    QTest::newRow("v10 on Linux, version 23")
        << QByteArray() << V10Plain << baidu << 23 << false << value("plain-v10");
    QTest::newRow("v10 on Linux with the host's digest, version 24")
        << QByteArray() << V10WithDigest << baidu << 24 << false << value("1F00D:FG=1");
    QTest::newRow("v10 whose digest is another host's")
        << QByteArray() << V10WithDigest << QStringLiteral("www.baidu.com") << 24 << false
        << skip(ImportSkip::Undecryptable);
    QTest::newRow("v10 cut short") << QByteArray() << V10WithDigest.chopped(5) << baidu << 24
                                   << false << skip(ImportSkip::Undecryptable);
    QTest::newRow("v11 on Linux: the desktop's keyring")
        << QByteArray() << QByteArray("v11").append(V10Plain.mid(3)) << baidu << 23 << false
        << skip(ImportSkip::Keyring);
    QTest::newRow("v10 of Windows read as Linux's")
        << QByteArray() << GcmWithDigest << baidu << 24 << false << skip(ImportSkip::Undecryptable);
    QTest::newRow("GCM with the host's digest")
        << QByteArray() << GcmWithDigest << baidu << 24 << true << value("gcm-value");
    QTest::newRow("GCM v11, version 23")
        << QByteArray() << GcmV11Plain << baidu << 23 << true << value("gcm-v11");
    QByteArray badTag = GcmWithDigest;
    badTag[badTag.size() - 1] = char(badTag.at(badTag.size() - 1) ^ 1);
    QTest::newRow("GCM whose tag does not match")
        << QByteArray() << badTag << baidu << 24 << true << skip(ImportSkip::Undecryptable);
    QTest::newRow("GCM shorter than nonce and tag")
        << QByteArray() << GcmWithDigest.left(20) << baidu << 24 << true
        << skip(ImportSkip::Undecryptable);
    QTest::newRow("v20: application-bound")
        << QByteArray() << QByteArray("v20").append(GcmWithDigest.mid(3)) << baidu << 24 << true
        << skip(ImportSkip::AppBound);
    QTest::newRow("a prefix nobody writes")
        << QByteArray() << QByteArray("v99").append(V10Plain.mid(3)) << baidu << 23 << false
        << skip(ImportSkip::Undecryptable);
}

void TestCookieImport::chromiumValue()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, encrypted);
    QFETCH(QString, host);
    QFETCH(int, version);
    QFETCH(bool, windows);
    QFETCH(ValueOutcome, outcome);

    ChromiumKeys keys;
    (windows ? keys.gcmKey : keys.cbcKey) = windows ? gcmKey() : chromiumLinuxKey();
    QCOMPARE(chromiumCookieValue(value, encrypted, host, version, keys), outcome);
}

void TestCookieImport::protectedKey_data()
{
    QTest::addColumn<QByteArray>("localState");
    QTest::addColumn<QByteArray>("key");

    const QByteArray wrapped = "DPAPI" + QByteArray("\x01\x02protected", 11);
    QTest::newRow("os_crypt.encrypted_key")
        << "{\"os_crypt\":{\"encrypted_key\":\"" + wrapped.toBase64() + "\"}}"
        << QByteArray("\x01\x02protected", 11);
    QTest::newRow("no key") << QByteArray("{\"os_crypt\":{}}") << QByteArray();
    QTest::newRow("not base64") << QByteArray("{\"os_crypt\":{\"encrypted_key\":\"**\"}}")
                                << QByteArray();
    QTest::newRow("without the DPAPI mark")
        << "{\"os_crypt\":{\"encrypted_key\":\"" + QByteArray("XXXXXkey").toBase64() + "\"}}"
        << QByteArray();
    QTest::newRow("no JSON") << QByteArray("\xff\xfe") << QByteArray();
}

void TestCookieImport::protectedKey()
{
    QFETCH(QByteArray, localState);
    QFETCH(QByteArray, key);
    QCOMPARE(chromiumProtectedKey(localState), key);
}

void TestCookieImport::serviceHosts_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("hosts");

    QTest::newRow("the search host")
        << QStringLiteral("www.baidu.com")
        << QStringList{QStringLiteral("www.baidu.com"), QStringLiteral(".www.baidu.com"),
                       QStringLiteral("baidu.com"), QStringLiteral(".baidu.com")};
    QTest::newRow("any case, a final dot")
        << QStringLiteral("WWW.Baidu.COM.")
        << QStringList{QStringLiteral("www.baidu.com"), QStringLiteral(".www.baidu.com"),
                       QStringLiteral("baidu.com"), QStringLiteral(".baidu.com")};
    QTest::newRow("an IP address")
        << QStringLiteral("127.0.0.1") << QStringList{QStringLiteral("127.0.0.1")};
    QTest::newRow("a single label")
        << QStringLiteral("localhost") << QStringList{QStringLiteral("localhost")};
    QTest::newRow("empty") << QString() << QStringList();
}

void TestCookieImport::serviceHosts()
{
    QFETCH(QString, host);
    QFETCH(QStringList, hosts);
    QCOMPARE(serviceCookieHosts(host), hosts);
}

void TestCookieImport::chromiumRow_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<ChromiumRow>("row");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("sent"); // with the next search from the service's host

    const QString www = ServiceHost;
    const auto row = [](const char *host, QByteArray encrypted = V10WithDigest) {
        ChromiumRow made;
        made.host = QString::fromLatin1(host);
        made.name = QStringLiteral("BAIDUID");
        made.encrypted = encrypted;
        return made;
    };
    QTest::newRow("the service's parent domain") << www << row(".baidu.com") << "imported" << true;
    ChromiumRow hostOnly = row("www.baidu.com", {});
    hostOnly.value = "host-only";
    QTest::newRow("host-only, the service's host") << www << hostOnly << "imported" << true;
    ChromiumRow parentOnly = row("baidu.com", {});
    parentOnly.value = "parent-only";
    // Imported as the browser keeps it: for baidu.com alone.
    QTest::newRow("host-only, the parent") << www << parentOnly << "imported" << false;
    ChromiumRow ownDomain = row(".www.baidu.com", {});
    ownDomain.value = "own";
    QTest::newRow("the service host's own domain") << www << ownDomain << "imported" << true;
    for (const char *other : {".example.com", "image.baidu.com", ".image.baidu.com",
                              ".notbaidu.com", "evilbaidu.com", ".com", "com"})
        QTest::newRow(qPrintable(QStringLiteral("another site: %1").arg(QLatin1String(other))))
            << www << row(other) << "not read" << false;
    ChromiumRow partitioned = row(".baidu.com");
    partitioned.topFrame = QStringLiteral("https://example.com");
    QTest::newRow("partitioned under another site") << www << partitioned << "not read" << false;
    ChromiumRow publicSuffix = row(".com.cn", {});
    publicSuffix.value = "everyone";
    QTest::newRow("a public suffix")
        << QStringLiteral("www.example.com.cn") << publicSuffix << "refused" << false;
    ChromiumRow expired = row(".baidu.com");
    expired.expires = chromiumTime(LastYear);
    QTest::newRow("expired") << www << expired << "expired" << false;
    ChromiumRow session = row(".baidu.com");
    session.hasExpires = 0;
    session.expires = 0;
    QTest::newRow("session") << www << session << "session" << false;
    QTest::newRow("a value that cannot be decrypted")
        << www << row(".baidu.com", V10WithDigest.chopped(5)) << "undecryptable" << false;
    QTest::newRow("under the keyring")
        << www << row(".baidu.com", QByteArray("v11").append(V10Plain.mid(3))) << "keyring"
        << false;
    ChromiumRow noName = row(".baidu.com");
    noName.name.clear();
    QTest::newRow("a row without a name") << www << noName << "malformed" << false;
    ChromiumRow badExpiry = row(".baidu.com");
    badExpiry.expires = QStringLiteral("soon");
    QTest::newRow("an expiry that is no number") << www << badExpiry << "malformed" << false;
    ChromiumRow header = row(".baidu.com", {});
    header.value = "a\r\nSet-Cookie: x=y";
    QTest::newRow("a value that would break the header") << www << header << "malformed" << false;
}

void TestCookieImport::chromiumRow()
{
    QFETCH(QString, service);
    QFETCH(ChromiumRow, row);
    QFETCH(QString, outcome);
    QFETCH(bool, sent);

    QTemporaryDir browser;
    const QString profile = browser.filePath(QStringLiteral("Default"));
    QVERIFY(makeChromiumStore(profile, {row}));
    QList<QNetworkCookie> cookies;
    QCOMPARE(outcomeOf(readBrowserCookies(choice(QStringLiteral("chromium:") + profile), service,
                                          QDateTime::currentDateTimeUtc()),
                       service, &cookies),
             outcome);
    QCOMPARE(cookies.size(), sent ? 1 : 0);
    if (sent && !row.encrypted.isEmpty())
        QCOMPARE(cookies.constFirst().value(), QByteArray("1F00D:FG=1"));
}

void TestCookieImport::firefoxRow_data()
{
    QTest::addColumn<FirefoxRow>("row");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("sent");

    const auto row = [](const char *host) {
        return FirefoxRow{QString::fromLatin1(host), QStringLiteral("BAIDUID"),
                          QStringLiteral("1F00D:FG=1")};
    };
    QTest::newRow("the service's parent domain") << row(".baidu.com") << "imported" << true;
    QTest::newRow("host-only, the service's host") << row("www.baidu.com") << "imported" << true;
    QTest::newRow("another site") << row(".example.com") << "not read" << false;
    QTest::newRow("a sibling host") << row("image.baidu.com") << "not read" << false;
    FirefoxRow container = row(".baidu.com");
    container.originAttributes = QStringLiteral("^userContextId=1");
    QTest::newRow("in a container") << container << "not read" << false;
    FirefoxRow seconds = row(".baidu.com");
    seconds.expiry = NextYear.toSecsSinceEpoch();
    QTest::newRow("expiry in seconds, as older versions wrote") << seconds << "imported" << true;
    FirefoxRow expiredSeconds = row(".baidu.com");
    expiredSeconds.expiry = LastYear.toSecsSinceEpoch();
    QTest::newRow("expired, in seconds") << expiredSeconds << "expired" << false;
    FirefoxRow expired = row(".baidu.com");
    expired.expiry = LastYear.toMSecsSinceEpoch();
    QTest::newRow("expired, in milliseconds") << expired << "expired" << false;
    FirefoxRow badExpiry = row(".baidu.com");
    badExpiry.expiry = QStringLiteral("soon");
    QTest::newRow("an expiry that is no number") << badExpiry << "malformed" << false;
    FirefoxRow badName = row(".baidu.com");
    badName.name = QStringLiteral("a;b");
    QTest::newRow("a name that would break the header") << badName << "malformed" << false;
}

void TestCookieImport::firefoxRow()
{
    QFETCH(FirefoxRow, row);
    QFETCH(QString, outcome);
    QFETCH(bool, sent);

    QTemporaryDir profile;
    QVERIFY(makeFirefoxStore(profile.path(), {row}));
    QList<QNetworkCookie> cookies;
    QCOMPARE(outcomeOf(readBrowserCookies(choice(QStringLiteral("firefox:") + profile.path()),
                                          ServiceHost, QDateTime::currentDateTimeUtc()),
                       ServiceHost, &cookies),
             outcome);
    QCOMPARE(cookies.size(), sent ? 1 : 0);
    if (sent)
        QCOMPARE(cookies.constFirst().value(), QByteArray("1F00D:FG=1"));
}

void TestCookieImport::unreadableStore_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<ImportFailure::Kind>("kind");

    using Kind = ImportFailure::Kind;
    QTest::newRow("no such profile") << "chromium"
                                     << "none" << Kind::ProfileMissing;
    QTest::newRow("a profile without a store") << "chromium"
                                               << "empty folder" << Kind::ProfileMissing;
    QTest::newRow("not a database") << "chromium"
                                    << "garbage" << Kind::Corrupt;
    QTest::newRow("a database cut short") << "chromium"
                                          << "cut short" << Kind::Corrupt;
    QTest::newRow("made by a newer Chromium") << "chromium"
                                              << "version 99" << Kind::UnknownVersion;
    QTest::newRow("no version") << "chromium"
                                << "no meta" << Kind::UnknownVersion;
    QTest::newRow("a table of another layout") << "chromium"
                                               << "other columns" << Kind::UnknownVersion;
    QTest::newRow("Firefox: not a database") << "firefox"
                                             << "garbage" << Kind::Corrupt;
    QTest::newRow("Firefox: no cookie table") << "firefox"
                                              << "no meta" << Kind::UnknownVersion;
}

void TestCookieImport::unreadableStore()
{
    QFETCH(QString, browser);
    QFETCH(QString, setup);
    QFETCH(ImportFailure::Kind, kind);

    QTemporaryDir folder;
    const QString profile = folder.filePath(QStringLiteral("Default"));
    const QString store = QDir(profile).filePath(browser == QLatin1String("firefox")
                                                     ? QStringLiteral("cookies.sqlite")
                                                     : QStringLiteral("Cookies"));
    const ChromiumRow row{QStringLiteral(".baidu.com"), QStringLiteral("BAIDUID"), "1"};
    if (setup != QLatin1String("none"))
        QVERIFY(QDir().mkpath(profile));
    if (setup == QLatin1String("garbage")) {
        QFile file(store);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    } else if (setup == QLatin1String("cut short")) {
        QList<ChromiumRow> rows(200, row);
        for (int i = 0; i < rows.size(); ++i)
            rows[i].name += QString::number(i);
        QVERIFY(makeChromiumStore(profile, rows));
        QFile file(store);
        QVERIFY(file.resize(file.size() / 2));
    } else if (setup == QLatin1String("version 99")) {
        QVERIFY(makeChromiumStore(profile, {row}, 99, 99));
    } else if (setup == QLatin1String("no meta")) {
        QVERIFY(makeDatabase(store, {{QStringLiteral("CREATE TABLE other(x)"), {}}}));
    } else if (setup == QLatin1String("other columns")) {
        QVERIFY(makeDatabase(
            store, {{QStringLiteral("CREATE TABLE meta(key TEXT, value TEXT)"), {}},
                    {QStringLiteral("INSERT INTO meta VALUES ('version', '9')"), {}},
                    {QStringLiteral("CREATE TABLE cookies(host_key, name, secure)"), {}}}));
    }
    const auto read = readBrowserCookies(choice(browser + u':' + profile), ServiceHost,
                                         QDateTime::currentDateTimeUtc());
    const auto *failure = std::get_if<ImportFailure>(&read);
    QVERIFY(failure);
    QCOMPARE(failure->kind, kind);
    QVERIFY2(failure->message.contains(QDir::toNativeSeparators(profile)),
             qPrintable(failure->message));
}

void TestCookieImport::firefoxProfiles_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder"); // relative to the ini's folder; empty: none

    const QByteArray two = "[Profile1]\nName=work\nIsRelative=1\nPath=abc.work\n\n"
                           "[Profile0]\nName=default\nIsRelative=1\nPath=xyz.default\nDefault=1\n"
                           "\n[General]\nStartWithLastProfile=1\n";
    QTest::newRow("marked Default=1") << two << QString() << "xyz.default";
    QTest::newRow("by name") << two << QStringLiteral("work") << "abc.work";
    QTest::newRow("no such name") << two << QStringLiteral("play") << QString();
    QTest::newRow("an install's default first")
        << QByteArray("[Install4F96D1932A9F858E]\nDefault=abc.work\nLocked=1\n\n") + two
        << QString() << "abc.work";
    QTest::newRow("the only one") << QByteArray(
                                         "[Profile0]\nName=a\r\nIsRelative=1\r\nPath=only.a\r\n")
                                  << QString() << "only.a";
    QTest::newRow("two, none the default")
        << QByteArray("[Profile0]\nPath=a\n[Profile1]\nPath=b\n") << QString() << QString();
    QTest::newRow("an absolute path")
        << QByteArray("[Profile0]\nName=x\nIsRelative=0\nPath=/elsewhere/x\nDefault=1\n")
        << QString() << "/elsewhere/x";
    QTest::newRow("no profiles") << QByteArray("garbage\n[General]\n") << QString() << QString();
}

void TestCookieImport::firefoxProfiles()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(QString, folder);

    const QString iniFolder = QStringLiteral("/home/u/.mozilla/firefox");
    const std::optional<QString> found = firefoxProfileFolder(ini, iniFolder, name);
    if (folder.isEmpty()) {
        QCOMPARE(found, std::nullopt);
    } else {
        QVERIFY(found);
        QCOMPARE(*found, folder.startsWith(u'/') ? folder : iniFolder + u'/' + folder);
    }
}

void TestCookieImport::commandLine_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // a piece of the one line on stderr

    QTest::newRow("imports, and skips what it cannot read")
        << "store" << 0
        << "imported 1 cookie for www.baidu.com from chromium (profile %1); skipped 2: 1 expired, "
           "1 that could not be decrypted\n"
        << QString();
    QTest::newRow("no such profile")
        << "none" << 1 << QString() << "cookies from chromium: there is no chromium profile at %1";
    QTest::newRow("not a database")
        << "garbage" << 1 << QString() << "could not be read as a cookie database";
    QTest::newRow("made by a newer Chromium")
        << "version 99" << 1 << QString() << "is of version 99, newer than the 24";
}

// The program's import against our profile: a summary and the cookies kept, or one line of
// error and the profile as it was, byte for byte. Never a value on either stream.
void TestCookieImport::commandLine()
{
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir ours;
    const QString profileFile = ours.filePath(QStringLiteral("profile.json"));
    QFile before(profileFile);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write("{\"cookies\":[\"KEPT=1; expires=Fri, 31-Dec-2038 00:00:00 GMT; "
                 "domain=.baidu.com; path=/\"],\"visits\":{}}");
    before.close();
    const QByteArray kept = readFile(profileFile);

    QTemporaryDir browser;
    const QString profile = browser.filePath(QStringLiteral("Default"));
    if (setup == QLatin1String("store")) {
        ChromiumRow good{
            QStringLiteral(".baidu.com"), QStringLiteral("BAIDUID"), {}, V10WithDigest};
        ChromiumRow expired = good;
        expired.name = QStringLiteral("OLD");
        expired.expires = chromiumTime(LastYear);
        ChromiumRow broken = good;
        broken.name = QStringLiteral("BROKEN");
        broken.encrypted.chop(5);
        QVERIFY(makeChromiumStore(profile, {good, expired, broken}));
    } else if (setup == QLatin1String("garbage")) {
        QVERIFY(QDir().mkpath(profile));
        QFile file(QDir(profile).filePath(QStringLiteral("Cookies")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else if (setup == QLatin1String("version 99")) {
        QVERIFY(makeChromiumStore(profile, {}, 99, 99));
    }

    const ProgramRun run = runProgram(QueryProgram, {QStringLiteral("--profile"), ours.path(),
                                                     QStringLiteral("--search-address"),
                                                     QStringLiteral("http://www.baidu.com/s?wd="),
                                                     QStringLiteral("--cookies-from-browser"),
                                                     QStringLiteral("chromium:") + profile});
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), out.arg(QDir::toNativeSeparators(profile)));
    QVERIFY(!run.out.contains("1F00D") && !run.err.contains("1F00D"));
    if (err.isEmpty()) {
        QCOMPARE(run.err, QByteArray());
        const QByteArray saved = readFile(profileFile);
        QVERIFY2(saved.contains("BAIDUID=1F00D:FG=1") && saved.contains("KEPT=1"), saved);
        QVERIFY(!saved.contains("OLD=") && !saved.contains("BROKEN="));
        QCOMPARE(QFile::permissions(profileFile),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    } else {
        const QString line = QString::fromUtf8(run.err);
        QVERIFY2(line.startsWith(QStringLiteral("brisvane-query: ")), qPrintable(line));
        QVERIFY2(
            line.contains(err.replace(QStringLiteral("%1"), QDir::toNativeSeparators(profile))),
            qPrintable(line));
        QCOMPARE(line.count(u'\n'), 1);
        QCOMPARE(readFile(profileFile), kept);
    }
}

QTEST_GUILESS_MAIN(TestCookieImport)
#include "tst_cookieimport.moc"
