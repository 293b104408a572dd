#pragma once

#include "BodyDecoder.h"
#include "BrowserRequest.h"
#include "BrowserSettings.h"
#include "LoadFailure.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkProxy;
class QNetworkReply;

// Fetches one http(s) address: follows redirects itself (counted, never https -> http, never
// to another scheme) and keeps to the size and time limits. Each request, the first and each
// redirect, goes through the proxy chosen for its own address. The body is kept as it came, with
// its Content-Encoding: unpacking it can take a good part of a second (a gzip bomb fills the
// whole limit from a few kilobytes), so that is left to the worker thread.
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

    // navigation.urls holds the address to fetch, and nothing else yet.
    void start(const NavigationRequest &navigation);
    void cancel(); // nothing is emitted after this

    QUrl url() const { return m_url; } // the current address; after redirects, the last one
    const LoadFailure &failure() const { return m_failure; }
    // Once finished without failure: the body as sent, in the pieces it came in (joining them
    // here would copy megabytes on the UI thread), its coding, and the Content-Type charset.
    QList<QByteArray> takeBody() { return std::exchange(m_body, {}); }
    BodyDecoder::Coding coding() const { return m_coding; }
    QByteArray charset() const { return m_charset; }

signals:
    void requesting(const QUrl &url); // for the first request and after each redirect
    void finished();

private:
    void request(const QUrl &url);
    bool acceptHeaders(QNetworkReply *reply);
    bool redirect(const QUrl &target);
    bool readBody(QNetworkReply *reply);
    void replyFinished(QNetworkReply *reply);
    void answerProxy(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    QString viaProxy() const;
    LoadFailure proxyAuthenticationFailure() const;
    LoadFailure replyFailure(const QNetworkReply &reply) const;
    LoadFailure tooLarge() const;
    void fail(LoadFailure failure);
    void succeed();
    void release();
    void dropReply();

    QNetworkCookieJar *m_cookies;
    BrowserSettings m_settings;
    QHash<QString, QString> m_proxyVariables;   // as they were when the fetch was made
    QNetworkAccessManager *m_network = nullptr; // of the current request; owns m_reply
    QNetworkReply *m_reply = nullptr;
    QTimer m_stallTimer;
    QTimer m_loadTimer;
    NavigationRequest m_navigation; // its last address is the current request's
    QUrl m_url;
    QByteArray m_charset;
    QList<QByteArray> m_body;
    qint64 m_bodyBytes = 0;
    QString m_sslErrors;
    LoadFailure m_failure;
    BodyDecoder::Coding m_coding = BodyDecoder::Coding::Identity;
    bool m_hasHeaders = false; // the current reply's headers are accepted
    QUrl m_proxy; // the current request's proxy, when known; holds its user and password
    bool m_proxyAnswered = false; // the current request's proxy has had its user and password
    int m_redirects = 0;
};
