#include "BrowserProfile.h"

#include "CookieCollector.h"
#include "ProfileCookieJar.h"
#include "WorkCounter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkCookie>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

namespace {

const QString FileName = QStringLiteral("profile.json");
// Far above the bounds' worst case (3,000 cookies of 4 KiB, and the visits); a larger file is
// not ours.
constexpr qint64 MaxFileBytes = 32 * 1024 * 1024;
// Another process holds the lock only while it writes a small file.
constexpr int LockWaitMs = 2000;
constexpr qint64 VisitLifeSeconds = 24 * 60 * 60;

QString homeOf(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString();
}

// A time the file gives in milliseconds since 1970, if it is one: a number of any size may
// stand there, and only those within QDateTime's years 1970 to 9999 convert without overflow.
std::optional<QDateTime> timeFromJson(const QJsonValue &value)
{
    constexpr double LastMs = 253402300799999.0; // 9999-12-31 23:59:59.999
    const double ms = value.toDouble(-1);
    if (!value.isDouble() || !(ms >= 0 && ms <= LastMs))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

using Visit = std::pair<QString, QDateTime>; // home page address, when

// The visits of the last day, the newest BrowserProfile::MaxVisits of them. Linear in their
// number: nth_element is, on average, where a sort would not be.
QHash<QString, QDateTime> recentVisits(QList<Visit> visits, const QDateTime &now)
{
    WorkCounter::add(visits.size());
    // One from the future is not believed: it would put off first visits for good.
    visits.removeIf([&](const Visit &visit) {
        return visit.second > now || visit.second.secsTo(now) >= VisitLifeSeconds;
    });
    if (visits.size() > BrowserProfile::MaxVisits) {
        WorkCounter::add(visits.size());
        std::nth_element(visits.begin(), visits.begin() + BrowserProfile::MaxVisits, visits.end(),
                         [](const Visit &a, const Visit &b) { return a.second > b.second; });
        visits.resize(BrowserProfile::MaxVisits);
    }
    QHash<QString, QDateTime> recent;
    recent.reserve(visits.size());
    for (const Visit &visit : std::as_const(visits)) {
        if (visit.second > recent.value(visit.first))
            recent.insert(visit.first, visit.second);
    }
    return recent;
}

// A string as JSON text: quote, backslash and control characters escaped, the rest UTF-8.
void appendJsonString(QByteArray &json, const QString &text)
{
    json += '"';
    for (const char byte : text.toUtf8()) {
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += byte;
        } else if (uchar(byte) < 0x20) {
            json += "\\u00";
            json += QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
        } else {
            json += byte;
        }
    }
    json += '"';
}

// The copies set aside, newest first, by the time and the number in their names.
QStringList corruptCopiesNewestFirst(const QString &directory)
{
    static const QRegularExpression copyName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(FileName) +
        QStringLiteral(R"(\.corrupt-(\d{8}T\d{6}Z)(?:-(\d+))?)")));
    struct Copy
    {
        QString name;
        QString time;
        int number = 1;
    };
    QList<Copy> copies;
    const QStringList names = QDir(directory).entryList({FileName + QStringLiteral(".corrupt-*")},
                                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = copyName.match(name);
        if (match.hasMatch())
            copies.append({name, match.captured(1),
                           match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return std::tie(a.time, a.number) > std::tie(b.time, b.number);
    });
    QStringList newestFirst;
    for (const Copy &copy : std::as_const(copies))
        newestFirst.append(copy.name);
    return newestFirst;
}

// Keeps the copy just made and the newest of the others, to the bound; by name, not by the
// clock, which may have been set back since an older copy was made.
void removeOldCopies(const QString &directory, const QString &justMade)
{
    QStringList others = corruptCopiesNewestFirst(directory);
    others.removeOne(justMade);
    for (qsizetype i = BrowserProfile::KeptCorruptCopies - 1; i < others.size(); ++i)
        QFile::remove(QDir(directory).filePath(others.at(i)));
}

} // namespace

struct BrowserProfile::Stored
{
    QList<QNetworkCookie> cookies;
    QHash<QString, QDateTime> visits;
    QDateTime verificationAskedAt;
};

struct BrowserProfile::Reading
{
    enum class Outcome
    {
        Read,        // or there is no file yet
        Unreadable,  // opening or reading it failed: it stays, it may hold the user's cookies
        NotAProfile, // what it holds is no profile: it is set aside
    };
    Outcome outcome = Outcome::Read;
    QString error; // why it was unreadable
    Stored stored;
};

BrowserProfile::BrowserProfile(const QString &directory, QObject *parent)
    : QObject(parent), m_directory(directory), m_cookies(new ProfileCookieJar(this))
{
    open();
}

BrowserProfile::~BrowserProfile() = default;

QString BrowserProfile::filePath() const
{
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(FileName);
}

bool BrowserProfile::wantsFirstVisit(const QUrl &url) const
{
    if (!m_cookies->cookiesForUrl(url).isEmpty())
        return false;
    const QDateTime visited = m_visits.value(homeOf(url));
    return !visited.isValid() ||
           visited.secsTo(QDateTime::currentDateTimeUtc()) >= VisitLifeSeconds;
}

void BrowserProfile::recordVisit(const QUrl &url)
{
    m_visits.insert(homeOf(url), QDateTime::currentDateTimeUtc());
    m_changed = true;
}

void BrowserProfile::recordVerification()
{
    m_verificationAskedAt = QDateTime::currentDateTimeUtc();
    m_changed = true;
}

void BrowserProfile::open()
{
    if (m_directory.isEmpty() || !QFile::exists(filePath()))
        return;
    std::optional<Reading> reading;
#ifndef Q_OS_WIN
    // A save replaces the file whole, by a rename, so a read beside it sees one file or the
    // other. Taking the lock would write and sync a file before every lookup could start.
    reading = readFile();
#endif
    if (!reading || reading->outcome != Reading::Outcome::Read) {
        // Read under the lock on Windows, which cannot replace a file that another process
        // holds open: a read beside another run's save would make that save fail. A bad file
        // is set aside only under the lock, where no other run can have just replaced it.
        QLockFile lockFile(filePath() + QStringLiteral(".lock"));
        const bool locked = lock(lockFile);
        reading = readFile();
        if (reading->outcome == Reading::Outcome::NotAProfile && locked)
            setAside();
        else if (reading->outcome == Reading::Outcome::Unreadable)
            warnUnreadable(reading->error);
    }
    m_cookies->setCookies(reading->stored.cookies);
    m_visits = reading->stored.visits;
    m_verificationAskedAt = reading->stored.verificationAskedAt;
}

bool BrowserProfile::lock(QLockFile &lockFile)
{
    if (lockFile.tryLock(LockWaitMs))
        return true;
    warnOnce(QStringLiteral("the browser profile in %1 is locked by another process; its "
                            "changes are kept for later")
                 .arg(QDir::toNativeSeparators(m_directory)));
    return false;
}

// Only content that is no profile counts as corrupt; a file that could not be opened or read
// may be fine the next time, and still holds the user's cookies.
BrowserProfile::Reading BrowserProfile::readFile() const
{
    Reading reading;
    QFile file(filePath());
    if (!file.exists())
        return reading;
    const auto unreadable = [&] {
        reading.outcome = Reading::Outcome::Unreadable;
        reading.error = file.errorString();
        return reading;
    };
    reading.outcome = Reading::Outcome::NotAProfile;
    if (!file.open(QIODevice::ReadOnly))
        return unreadable();
    if (file.size() > MaxFileBytes)
        return reading;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unreadable();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reading;
    const QJsonObject object = document.object();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Stored &stored = reading.stored;
    // Newest last: read from the end, a full store needs nothing older.
    const QJsonArray cookies = object.value(QStringLiteral("cookies")).toArray();
    CookieCollector collector(CookieCollector::Keep::Persistent, now);
    for (auto raw = cookies.constEnd(); raw != cookies.constBegin() && !collector.isFull();) {
        --raw;
        const QList<QNetworkCookie> parsed =
            QNetworkCookie::parseCookies((*raw).toString().toUtf8());
        if (parsed.size() == 1)
            collector.offer(parsed.constFirst());
        else
            WorkCounter::add();
    }
    stored.cookies = collector.oldestFirst();
    const QJsonObject visits = object.value(QStringLiteral("visits")).toObject();
    // One entry a site: Qt's parser keeps the last of a key given twice.
    QList<Visit> times;
    times.reserve(visits.size());
    for (auto visit = visits.begin(); visit != visits.end(); ++visit) {
        WorkCounter::add();
        if (const std::optional<QDateTime> when = timeFromJson(visit.value()))
            times.append({visit.key(), *when});
    }
    stored.visits = recentVisits(std::move(times), now);
    if (const std::optional<QDateTime> verification =
            timeFromJson(object.value(QStringLiteral("verificationAskedAt"))))
        stored.verificationAskedAt = *verification;
    reading.outcome = Reading::Outcome::Read;
    return reading;
}

void BrowserProfile::setAside()
{
    const QString path = filePath();
    const QString stamped = path + QStringLiteral(".corrupt-") +
                            QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'");
    QString aside = stamped;
    for (int number = 2; QFileInfo::exists(aside); ++number)
        aside = stamped + u'-' + QString::number(number);
    const bool moved = QFile::rename(path, aside);
    if (moved) {
        // It holds the user's cookies as much as the profile did.
        QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
        removeOldCopies(m_directory, QFileInfo(aside).fileName());
    } else {
        QFile::remove(path);
    }
    warnOnce(moved ? QStringLiteral("the browser profile %1 could not be read; it was set aside "
                                    "as %2 and an empty one is used")
                         .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(aside))
                   : QStringLiteral("the browser profile %1 could not be read; an empty one is "
                                    "used for this run")
                         .arg(QDir::toNativeSeparators(path)));
}

void BrowserProfile::warnUnreadable(const QString &error)
{
    warnOnce(QStringLiteral("the browser profile %1 could not be read (%2); it is left as it is, "
                            "and this run keeps its cookies in memory")
                 .arg(QDir::toNativeSeparators(filePath()), error));
}

bool BrowserProfile::save()
{
    if (m_directory.isEmpty()) {
        m_cookies->clearChanges(); // nothing is kept on disk
        m_changed = false;
        return true;
    }
    if (m_cookies->changes().isEmpty() && !m_changed)
        return true;
    const QDir directory(m_directory);
    if (!directory.exists()) {
        if (!QDir().mkpath(m_directory)) {
            warnOnce(QStringLiteral("the browser profile folder %1 could not be made")
                         .arg(QDir::toNativeSeparators(m_directory)));
            return false;
        }
        QFile::setPermissions(m_directory, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QLockFile lockFile(filePath() + QStringLiteral(".lock"));
    if (!lock(lockFile))
        return false;

    Reading reading = readFile();
    switch (reading.outcome) {
    case Reading::Outcome::Read:
        break;
    case Reading::Outcome::NotAProfile:
        setAside();
        break;
    case Reading::Outcome::Unreadable:
        // Writing over it would lose what it holds; the changes wait for a save that can read.
        warnUnreadable(reading.error);
        return false;
    }
    Stored &stored = reading.stored;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    stored.cookies = CookieCollector::merged(stored.cookies, m_cookies->changes(),
                                             CookieCollector::Keep::Persistent, now);
    for (auto visit = m_visits.cbegin(); visit != m_visits.cend(); ++visit) {
        WorkCounter::add();
        if (visit.value() > stored.visits.value(visit.key()))
            stored.visits.insert(visit.key(), visit.value());
    }
    // One entry a site, so that the bound counts sites.
    QList<Visit> visits;
    visits.reserve(stored.visits.size());
    for (auto visit = stored.visits.cbegin(); visit != stored.visits.cend(); ++visit)
        visits.append({visit.key(), visit.value()});
    stored.visits = recentVisits(std::move(visits), now);
    if (m_verificationAskedAt > stored.verificationAskedAt)
        stored.verificationAskedAt = m_verificationAskedAt;
    if (!write(stored))
        return false;

    // What others saved comes in too; this run's session cookies stay on top.
    QList<QNetworkCookie> sessionCookies = m_cookies->cookies();
    sessionCookies.removeIf([](const QNetworkCookie &cookie) {
        WorkCounter::add();
        return !cookie.isSessionCookie();
    });
    m_cookies->setCookies(
        CookieCollector::merged(stored.cookies, sessionCookies, CookieCollector::Keep::Any, now));
    m_cookies->clearChanges();
    m_visits = stored.visits;
    m_verificationAskedAt = stored.verificationAskedAt;
    m_changed = false;
    return true;
}

// The file's text is written here in one pass: a QJsonObject keeps its keys sorted, so building
// the visits by insert moved the entries after each one, the square of their number in all.
bool BrowserProfile::write(const Stored &stored)
{
    QByteArray json = "{\"cookies\":[";
    const char *separator = "";
    for (const QNetworkCookie &cookie : stored.cookies) {
        WorkCounter::add();
        json += std::exchange(separator, ",");
        appendJsonString(json, QString::fromUtf8(cookie.toRawForm(QNetworkCookie::Full)));
    }
    json += "],\"visits\":{";
    separator = "";
    for (auto visit = stored.visits.cbegin(); visit != stored.visits.cend(); ++visit) {
        WorkCounter::add();
        json += std::exchange(separator, ",");
        appendJsonString(json, visit.key());
        json += ':' + QByteArray::number(visit.value().toMSecsSinceEpoch());
    }
    json += '}';
    if (stored.verificationAskedAt.isValid())
        json += ",\"verificationAskedAt\":" +
                QByteArray::number(stored.verificationAskedAt.toMSecsSinceEpoch());
    json += '}';

    QSaveFile file(filePath());
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(json) == json.size() && file.commit();
    if (!written)
        warnOnce(QStringLiteral("the browser profile %1 could not be written: %2")
                     .arg(QDir::toNativeSeparators(filePath()), file.errorString()));
    return written;
}

void BrowserProfile::warnOnce(const QString &warning)
{
    if (std::exchange(m_warned, true))
        return;
    qWarning("%s", qPrintable(warning));
}

QString defaultProfileDirectory()
{
    // Each front end calls itself by its own name; the profile is the product's.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("brisvane"));
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(name);
    return directory;
}
