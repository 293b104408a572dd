#pragma once

#include "BrowserSettings.h"
#include "LoadFailure.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <memory>

class BodyDecoder;
class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;

// Fetches one http(s) address: follows redirects itself (counted, never https -> http, never
// to another scheme), keeps to the size and time limits and undoes the Content-Encoding.
// It owns one reply at a time; a reply it has let go of is disconnected and can no longer
// reach it. Each handler emits last, so a receiver may cancel the fetch from inside a signal.
//
// Every request gets its own QNetworkAccessManager, dropped together with the reply: Qt 6.4
// leaves the connection of a reply aborted mid-body open and stuck, and six such connections
// would block every later request to that host. Deleting the manager closes them.
class PageFetch : public QObject
{
    Q_OBJECT

public:
    // The cookie jar is shared by all requests and stays with its owner.
    PageFetch(QNetworkCookieJar *cookies, const BrowserSettings &settings,
              QObject *parent = nullptr);
    ~PageFetch() override;

    void start(const QUrl &url);
    void cancel(); // nothing is emitted after this

    QUrl url() const { return m_url; } // the current address; after redirects, the last one
    const LoadFailure &failure() const { return m_failure; }
    QByteArray charset() const { return m_charset; }            // of the Content-Type header
    QByteArray takeBody() { return std::exchange(m_body, {}); } // decoded, once finished

signals:
    void requesting(const QUrl &url); // for the first request and after each redirect
    void finished();

private:
    void request(const QUrl &url);
    bool acceptHeaders(QNetworkReply *reply);
    bool redirect(const QUrl &target);
    bool readBody(QNetworkReply *reply);
    void replyFinished(QNetworkReply *reply);
    LoadFailure replyFailure(const QNetworkReply &reply) const;
    void fail(LoadFailure failure);
    void succeed();
    void release();
    void dropReply();

    QNetworkCookieJar *m_cookies;
    BrowserSettings m_settings;
    QNetworkAccessManager *m_network = nullptr; // of the current request; owns m_reply
    QNetworkReply *m_reply = nullptr;
    std::unique_ptr<BodyDecoder> m_decoder; // set once the current reply's headers are in
    QTimer m_stallTimer;
    QTimer m_loadTimer;
    QUrl m_url;
    QByteArray m_charset;
    QByteArray m_body;
    QString m_sslErrors;
    LoadFailure m_failure;
    qint64 m_rawBytes = 0;
    int m_redirects = 0;
};
