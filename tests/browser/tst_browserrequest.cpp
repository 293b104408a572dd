#include "BrowserRequest.h"

#include <QTest>

class TestBrowserRequest : public QObject
{
    Q_OBJECT

private slots:
    void clientHintBrands_data();
    void clientHintBrands();
    void fetchSite_data();
    void fetchSite();
    void referer_data();
    void referer();
    void headersOnlyWhereTrustworthy_data();
    void headersOnlyWhereTrustworthy();
};

void TestBrowserRequest::clientHintBrands_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("brands");

    // As those releases of the browser sent them.
    QTest::newRow("124") << 124
                         << QByteArray("\"Chromium\";v=\"124\", \"Google Chrome\";v=\"124\", "
                                       "\"Not-A.Brand\";v=\"99\"");
    QTest::newRow("131") << 131
                         << QByteArray("\"Google Chrome\";v=\"131\", \"Chromium\";v=\"131\", "
                                       "\"Not_A Brand\";v=\"24\"");
}

void TestBrowserRequest::clientHintBrands()
{
    QFETCH(int, version);
    QFETCH(QByteArray, brands);
    QCOMPARE(::clientHintBrands(version), brands);
}

void TestBrowserRequest::fetchSite_data()
{
    QTest::addColumn<QString>("initiator");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QByteArray>("site");

    const QString home = QStringLiteral("https://www.baidu.com/");
    const QString search = QStringLiteral("https://www.baidu.com/s?wd=x");
    QTest::newRow("typed") << QString() << QStringList{search} << QByteArray("none");
    QTest::newRow("typed, then redirected elsewhere")
        << QString() << QStringList{search, QStringLiteral("https://example.org/")}
        << QByteArray("none");
    QTest::newRow("from the home page") << home << QStringList{search} << QByteArray("same-origin");
    QTest::newRow("redirected to another host of the site")
        << home << QStringList{search, QStringLiteral("https://wappass.baidu.com/static/captcha")}
        << QByteArray("same-site");
    QTest::newRow("back from another site stays cross-site")
        << home << QStringList{QStringLiteral("https://example.org/"), search}
        << QByteArray("cross-site");
    QTest::newRow("other scheme is another site")
        << home << QStringList{QStringLiteral("http://www.baidu.com/")} << QByteArray("cross-site");
    QTest::newRow("other port, same site")
        << home << QStringList{QStringLiteral("https://www.baidu.com:8443/")}
        << QByteArray("same-site");
    QTest::newRow("under a country's com")
        << QStringLiteral("https://a.sina.com.cn/")
        << QStringList{QStringLiteral("https://b.sina.com.cn/")} << QByteArray("same-site");
    QTest::newRow("two names under a country's com")
        << QStringLiteral("https://sina.com.cn/")
        << QStringList{QStringLiteral("https://sohu.com.cn/")} << QByteArray("cross-site");
    QTest::newRow("two loopback names")
        << QStringLiteral("http://127.0.0.1:80/")
        << QStringList{QStringLiteral("http://localhost/")} << QByteArray("cross-site");
}

void TestBrowserRequest::fetchSite()
{
    QFETCH(QString, initiator);
    QFETCH(QStringList, urls);
    QFETCH(QByteArray, site);

    NavigationRequest navigation{QUrl(initiator), true, {}};
    for (const QString &url : urls)
        navigation.urls.append(QUrl(url));
    QCOMPARE(::fetchSite(navigation), site);
}

void TestBrowserRequest::referer_data()
{
    QTest::addColumn<QString>("initiator");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("referer");

    QTest::newRow("typed") << QString() << QStringLiteral("https://www.baidu.com/s")
                           << QByteArray();
    QTest::newRow("same origin: the whole address, without its fragment")
        << QStringLiteral("https://www.baidu.com/page?a=1#top")
        << QStringLiteral("https://www.baidu.com/s")
        << QByteArray("https://www.baidu.com/page?a=1");
    QTest::newRow("other origin: the origin only")
        << QStringLiteral("https://www.baidu.com/page?a=1")
        << QStringLiteral("https://wappass.baidu.com/x") << QByteArray("https://www.baidu.com/");
    QTest::newRow("https to http: none")
        << QStringLiteral("https://www.baidu.com/") << QStringLiteral("http://www.baidu.com/s")
        << QByteArray();
    QTest::newRow("no user name or password")
        << QStringLiteral("http://user:secret@127.0.0.1:8080/page")
        << QStringLiteral("http://localhost/") << QByteArray("http://127.0.0.1:8080/");
}

void TestBrowserRequest::referer()
{
    QFETCH(QString, initiator);
    QFETCH(QString, target);
    QFETCH(QByteArray, referer);
    QCOMPARE(refererFor(QUrl(initiator), QUrl(target)), referer);
}

void TestBrowserRequest::headersOnlyWhereTrustworthy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trustworthy");

    QTest::newRow("https") << QStringLiteral("https://www.baidu.com/s") << true;
    QTest::newRow("http") << QStringLiteral("http://www.baidu.com/s") << false;
    QTest::newRow("http to 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080/s") << true;
    QTest::newRow("http to localhost") << QStringLiteral("http://localhost/s") << true;
    QTest::newRow("http to [::1]") << QStringLiteral("http://[::1]/s") << true;
    QTest::newRow("http to a name ending in localhost")
        << QStringLiteral("http://notlocalhost/s") << false;
}

void TestBrowserRequest::headersOnlyWhereTrustworthy()
{
    QFETCH(QString, url);
    QFETCH(bool, trustworthy);

    const QNetworkRequest request = browserRequest({{}, true, {QUrl(url)}});
    QCOMPARE(request.hasRawHeader("sec-ch-ua"), trustworthy);
    QCOMPARE(request.hasRawHeader("Sec-Fetch-Mode"), trustworthy);
    QCOMPARE(request.rawHeader("Accept-Encoding"),
             trustworthy ? QByteArray("gzip, deflate, br, zstd") : QByteArray("gzip, deflate"));
    QVERIFY(request.rawHeader("User-Agent")
                .contains("Chrome/" + QByteArray::number(BrowserMajorVersion) + ".0.0.0"));
}

QTEST_GUILESS_MAIN(TestBrowserRequest)
#include "tst_browserrequest.moc"
