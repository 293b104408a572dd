#include "BrowserCookieImport.h"

#include "ChromiumCookieStore.h"
#include "FirefoxCookieStore.h"
#include "ProfileCookieJar.h"
#include "ServiceDomains.h"
#include "SqliteSnapshot.h"

#ifdef Q_OS_WIN
#include "CookieCipher.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Local State and profiles.ini are small; more is not theirs.
constexpr qint64 MaxSettingsFileBytes = 16 * 1024 * 1024;

struct KnownBrowser
{
    enum class Family
    {
        Chromium, // Chromium, Chrome, Edge
        Firefox,
    };

    const char *name;
    Family family;
    QString folder; // Chromium's user data folder, or the folder of Firefox's profiles.ini
};

QList<KnownBrowser> knownBrowsers()
{
    using Family = KnownBrowser::Family;
#ifdef Q_OS_WIN
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    const QString roaming = qEnvironmentVariable("APPDATA");
    return {{"chrome", Family::Chromium, local + QStringLiteral("/Google/Chrome/User Data")},
            {"edge", Family::Chromium, local + QStringLiteral("/Microsoft/Edge/User Data")},
            {"chromium", Family::Chromium, local + QStringLiteral("/Chromium/User Data")},
            {"firefox", Family::Firefox, roaming + QStringLiteral("/Mozilla/Firefox")}};
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Firefox moves its profiles to the desktop's config folder; older ones stay in ~/.mozilla.
    QString firefox = config + QStringLiteral("/mozilla/firefox");
    if (!QFileInfo::exists(firefox + QStringLiteral("/profiles.ini")))
        firefox = QDir::homePath() + QStringLiteral("/.mozilla/firefox");
    return {{"chromium", Family::Chromium, config + QStringLiteral("/chromium")},
            {"chrome", Family::Chromium, config + QStringLiteral("/google-chrome")},
            {"firefox", Family::Firefox, firefox}};
#endif
}

bool isPath(const QString &profile)
{
    return profile.contains(QLatin1Char('/')) || profile.contains(QLatin1Char('\\'));
}

ImportFailure missing(const QString &message)
{
    return ImportFailure{ImportFailure::Kind::ProfileMissing, message};
}

std::variant<QByteArray, ImportFailure> readSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return missing(QStringLiteral("%1 could not be read: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (file.size() > MaxSettingsFileBytes)
        return ImportFailure{ImportFailure::Kind::Corrupt,
                             QStringLiteral("%1 is too large to be the browser's")
                                 .arg(QDir::toNativeSeparators(path))};
    return file.readAll();
}

// The keys of a Chromium profile in `userData`: on Windows the profile's own, from Local State.
std::variant<ChromiumKeys, ImportFailure> chromiumKeys(const QString &userData)
{
    ChromiumKeys keys;
#ifdef Q_OS_WIN
    const auto localState = readSettingsFile(userData + QStringLiteral("/Local State"));
    if (const auto *failure = std::get_if<ImportFailure>(&localState))
        return *failure;
    const std::optional<QByteArray> key =
        unprotectForUser(chromiumProtectedKey(std::get<QByteArray>(localState)));
    if (!key)
        return ImportFailure{ImportFailure::Kind::KeyUnavailable,
                             QStringLiteral("the browser's key in %1 could not be unlocked for "
                                            "this user")
                                 .arg(QDir::toNativeSeparators(userData + "/Local State"))};
    keys.gcmKey = *key;
#else
    Q_UNUSED(userData)
    keys.cbcKey = chromiumLinuxKey();
#endif
    return keys;
}

std::variant<BrowserCookies, ImportFailure> readChromium(const KnownBrowser &known,
                                                         const BrowserChoice &choice,
                                                         const QStringList &hosts,
                                                         const QDateTime &now)
{
    const QString profile =
        isPath(choice.profile)
            ? QDir::cleanPath(choice.profile)
            : known.folder + u'/' +
                  (choice.profile.isEmpty() ? QStringLiteral("Default") : choice.profile);
    if (!QFileInfo(profile).isDir())
        return missing(QStringLiteral("there is no %1 profile at %2")
                           .arg(choice.browser, QDir::toNativeSeparators(profile)));
    // Newer versions keep the database under Network/.
    QString path = profile + QStringLiteral("/Network/Cookies");
    if (!QFileInfo::exists(path))
        path = profile + QStringLiteral("/Cookies");
    const auto keys = chromiumKeys(QFileInfo(profile).path());
    if (const auto *failure = std::get_if<ImportFailure>(&keys))
        return *failure;
    auto snapshot = SqliteSnapshot::open(path);
    if (const auto *failure = std::get_if<ImportFailure>(&snapshot))
        return *failure;
    auto cookies = readChromiumCookies(*std::get<std::unique_ptr<SqliteSnapshot>>(snapshot), hosts,
                                       std::get<ChromiumKeys>(keys), now);
    if (auto *read = std::get_if<BrowserCookies>(&cookies))
        read->source = QStringLiteral("%1 (profile %2)")
                           .arg(choice.browser, QDir::toNativeSeparators(profile));
    return cookies;
}

std::variant<BrowserCookies, ImportFailure> readFirefox(const KnownBrowser &known,
                                                        const BrowserChoice &choice,
                                                        const QStringList &hosts,
                                                        const QDateTime &now)
{
    QString profile = QDir::cleanPath(choice.profile);
    if (!isPath(choice.profile)) {
        const QString ini = known.folder + QStringLiteral("/profiles.ini");
        if (!QFileInfo::exists(ini))
            return missing(QStringLiteral("there is no Firefox profile list at %1")
                               .arg(QDir::toNativeSeparators(ini)));
        const auto text = readSettingsFile(ini);
        if (const auto *failure = std::get_if<ImportFailure>(&text))
            return *failure;
        const std::optional<QString> folder =
            firefoxProfileFolder(std::get<QByteArray>(text), known.folder, choice.profile);
        if (!folder)
            return missing(choice.profile.isEmpty()
                               ? QStringLiteral("%1 names no default profile")
                                     .arg(QDir::toNativeSeparators(ini))
                               : QStringLiteral("%1 names no profile \"%2\"")
                                     .arg(QDir::toNativeSeparators(ini), choice.profile));
        profile = *folder;
    }
    if (!QFileInfo(profile).isDir())
        return missing(QStringLiteral("there is no %1 profile at %2")
                           .arg(choice.browser, QDir::toNativeSeparators(profile)));
    auto snapshot = SqliteSnapshot::open(profile + QStringLiteral("/cookies.sqlite"));
    if (const auto *failure = std::get_if<ImportFailure>(&snapshot))
        return *failure;
    auto cookies =
        readFirefoxCookies(*std::get<std::unique_ptr<SqliteSnapshot>>(snapshot), hosts, now);
    if (auto *read = std::get_if<BrowserCookies>(&cookies))
        read->source = QStringLiteral("%1 (profile %2)")
                           .arg(choice.browser, QDir::toNativeSeparators(profile));
    return cookies;
}

QString skipReason(ImportSkip why, int count)
{
    switch (why) {
    case ImportSkip::Session:
        return QStringLiteral("%1 session cookies, which the profile does not keep").arg(count);
    case ImportSkip::Expired:
        return QStringLiteral("%1 expired").arg(count);
    case ImportSkip::Malformed:
        return QStringLiteral("%1 that make no cookie").arg(count);
    case ImportSkip::Keyring:
        return QStringLiteral("%1 encrypted with the desktop's keyring, which this program does "
                              "not read (that would need libsecret); start the browser with "
                              "--password-store=basic to store them without it")
            .arg(count);
    case ImportSkip::AppBound:
        return QStringLiteral("%1 under the browser's application-bound encryption (\"v20\"), "
                              "which no other program can read")
            .arg(count);
    case ImportSkip::Undecryptable:
        return QStringLiteral("%1 that could not be decrypted").arg(count);
    case ImportSkip::Refused:
        return QStringLiteral("%1 refused by the profile's rules").arg(count);
    }
    return {};
}

} // namespace

std::variant<BrowserChoice, QString> parseBrowserChoice(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    BrowserChoice choice;
    choice.browser = text.left(colon).trimmed().toLower();
    choice.profile = colon < 0 ? QString() : text.mid(colon + 1);
    for (const KnownBrowser &known : knownBrowsers()) {
        if (choice.browser == QLatin1String(known.name)) {
            if (colon >= 0 && choice.profile.isEmpty())
                return QStringLiteral("name a profile after \"%1:\", or leave the colon out")
                    .arg(choice.browser);
            return choice;
        }
    }
    return QStringLiteral("cookies are read from %1, not from \"%2\"")
        .arg(supportedBrowsers().join(QStringLiteral(", ")), text.left(colon));
}

QStringList supportedBrowsers()
{
    QStringList names;
    for (const KnownBrowser &known : knownBrowsers())
        names.append(QLatin1String(known.name));
    return names;
}

std::variant<BrowserCookies, ImportFailure>
readBrowserCookies(const BrowserChoice &choice, const QString &serviceHost, const QDateTime &now)
{
    const QStringList hosts = serviceCookieHosts(serviceHost);
    for (const KnownBrowser &known : knownBrowsers()) {
        if (choice.browser != QLatin1String(known.name))
            continue;
        return known.family == KnownBrowser::Family::Firefox
                   ? readFirefox(known, choice, hosts, now)
                   : readChromium(known, choice, hosts, now);
    }
    return ImportFailure{ImportFailure::Kind::UnknownBrowser,
                         QStringLiteral("cookies are not read from \"%1\"").arg(choice.browser)};
}

int mergeBrowserCookies(ProfileCookieJar &jar, BrowserCookies &cookies, const QString &serviceHost)
{
    int imported = 0;
    for (const BrowserCookie &taken : std::as_const(cookies.cookies)) {
        QNetworkCookie cookie = taken.cookie;
        QUrl origin;
        origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
        origin.setHost(taken.hostOnly ? cookie.domain() : serviceHost);
        origin.setPath(cookie.path());
        // A host-only cookie has no Domain attribute: the jar takes the address's host.
        if (taken.hostOnly)
            cookie.setDomain(QString());
        if (origin.isValid() && jar.setCookiesFromUrl({cookie}, origin))
            ++imported;
        else
            cookies.skip(ImportSkip::Refused);
    }
    return imported;
}

QString importSummary(const BrowserCookies &cookies, int imported, const QString &serviceHost)
{
    QStringList reasons;
    int skipped = 0;
    for (int i = 0; i < ImportSkipCount; ++i) {
        if (const int count = cookies.skipped[size_t(i)]) {
            reasons.append(skipReason(ImportSkip(i), count));
            skipped += count;
        }
    }
    QString line = QStringLiteral("imported %1 %2 for %3 from %4")
                       .arg(imported)
                       .arg(imported == 1 ? QStringLiteral("cookie") : QStringLiteral("cookies"),
                            serviceHost, cookies.source);
    if (skipped > 0)
        line +=
            QStringLiteral("; skipped %1: %2").arg(skipped).arg(reasons.join(QStringLiteral(", ")));
    return line;
}
