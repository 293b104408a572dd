#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

class ProfileCookieJar;
class QLockFile;
class QUrl;

// What the engine keeps about the user between runs, like a browser's profile: cookies (a
// persistent one until it expires, a session one only while the process runs), the sites'
// home pages visited first, and when a search service last asked for verification.
//
// With a directory, the profile lives in its file there, written atomically and readable by
// the user only. Two processes may share it: each save takes a lock, re-reads the file and
// merges this process's changes into it, so neither loses the other's cookies. A missing file
// starts an empty profile; so does one whose content is no profile, after it is set aside with
// one warning (the last few such copies are kept). A file that cannot be read for another
// reason (no permission, too many open files) is left as it is, with one warning: the run keeps
// its cookies in memory, and no save replaces the file until it can be read and merged into.
// Without a directory nothing is kept on disk.
class BrowserProfile : public QObject
{
    Q_OBJECT

public:
    // Like the cookies' bounds: the newest visits are kept, each for a day.
    static constexpr int MaxVisits = 1000;
    static constexpr int KeptCorruptCopies = 3;

    explicit BrowserProfile(const QString &directory, QObject *parent = nullptr);
    ~BrowserProfile() override;

    ProfileCookieJar *cookieJar() const { return m_cookies; }
    QString directory() const { return m_directory; }
    QString filePath() const;

    // Whether a navigation to `url` should first load its site's home page: the profile has no
    // cookie for it and has not visited that home page within the last day.
    bool wantsFirstVisit(const QUrl &url) const;
    void recordVisit(const QUrl &url);
    QDateTime verificationAskedAt() const { return m_verificationAskedAt; }
    void recordVerification();

    // Stores what changed since the last save; false, with one warning for the run, when it
    // could not (the changes are kept for the next try).
    bool save();

private:
    struct Stored;
    struct Reading;

    void open();
    bool lock(QLockFile &lockFile);
    Reading readFile() const;
    void setAside();
    void warnUnreadable(const QString &error);
    bool write(const Stored &stored);
    void warnOnce(const QString &warning);

    QString m_directory;
    ProfileCookieJar *m_cookies;
    QHash<QString, QDateTime> m_visits; // home page address -> when
    QDateTime m_verificationAskedAt;
    bool m_changed = false; // visits or verification since the last save
    bool m_warned = false;
};

// The user's profile directory, shared by the window and the command line (the data location
// of an application named "brisvane").
QString defaultProfileDirectory();
