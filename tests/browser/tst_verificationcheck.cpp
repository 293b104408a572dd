/*
 * Checks the rules that tell a search service's demand for verification from an ordinary answer,
 * by three signs: where a redirect leads, the HTTP status, and a page's title, text and refresh.
 * Each sign has a table of inputs and a test that passes them to one free function and examines
 * the LoadFailure it returns. A demand must come back as kind Verification with a message that
 * names its form; anything else must come back as kind None. No server, engine or shared state
 * takes part, so a row can be run alone.
 */
#include "VerificationCheck.h"

#include <QTest>
#include <QUrl>

// Qt Test pairs a slot with the one of the same name plus _data and calls that first to fill the
// table, so the two must be renamed together.
class TestVerificationCheck : public QObject
{
    Q_OBJECT

private slots:
    void byRedirect_data();
    void byRedirect();
    void byStatus_data();
    void byStatus();
    void byPage_data();
    void byPage();
};

void TestVerificationCheck::byRedirect_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("form"); // empty: not a verification

    // Pieces of the message to expect. The host is given in its plain form even where the target
    // spells it in capitals or is a subdomain of it.
    const QString captchaHost = QStringLiteral("a redirect to wappass.baidu.com");
    const QString captchaPage = QStringLiteral("a redirect to a captcha page");
    QTest::newRow("result page") << QStringLiteral("https://www.baidu.com/s?wd=x") << QString();
    QTest::newRow("check host") << QStringLiteral("https://wappass.baidu.com/static/")
                                << captchaHost;
    QTest::newRow("check host in capitals")
        << QStringLiteral("https://WAPPASS.baidu.com/x") << captchaHost;
    QTest::newRow("subdomain of the check host")
        << QStringLiteral("https://m.wappass.baidu.com/") << captchaHost;
    QTest::newRow("captcha path") << QStringLiteral(
                                         "https://www.baidu.com/static/captcha/tuxing.html")
                                  << captchaPage;
    // QUrl keeps the case of a path, unlike that of a host, so the match has to ignore case
    // itself. It also finds the word inside a longer name and on a host that is not the search
    // service's.
    QTest::newRow("captcha in capitals, anywhere in the path")
        << QStringLiteral("https://example.org/showCaptcha") << captchaPage;
    // Begins with the check host's name but belongs to another domain; a test by prefix or
    // containment would take it for the check host.
    QTest::newRow("lookalike host")
        << QStringLiteral("https://wappass.baidu.com.example/") << QString();
    // The query holds what the user searched for, so it must not count as a captcha path.
    QTest::newRow("captcha only in the query")
        << QStringLiteral("https://www.baidu.com/s?wd=/captcha") << QString();
}

void TestVerificationCheck::byRedirect()
{
    QFETCH(QString, target);
    QFETCH(QString, form);

    const LoadFailure failure = verificationByRedirect(QUrl(target));
    QCOMPARE(failure.kind,
             form.isEmpty() ? LoadFailure::Kind::None : LoadFailure::Kind::Verification);
    // An empty form is contained in every message, so for those rows the kind alone decides. The
    // same holds in byPage().
    QVERIFY(failure.message.contains(form));
}

void TestVerificationCheck::byStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("verification");

    const QString start = QStringLiteral("https://www.baidu.com/s?wd=x");
    QTest::newRow("403 from the search host") << 403 << start << true;
    // The path differs from that of the start address: the host alone has to match.
    QTest::newRow("429 from the search host, after a redirect")
        << 429 << QStringLiteral("https://www.baidu.com/other") << true;
    // This and 503 are ordinary failures even when the search host sends them.
    QTest::newRow("404") << 404 << start << false;
    QTest::newRow("503") << 503 << start << false;
    QTest::newRow("403 from another host")
        << 403 << QStringLiteral("https://example.org/") << false;
}

void TestVerificationCheck::byStatus()
{
    QFETCH(int, status);
    QFETCH(QString, url);
    QFETCH(bool, verification);

    // The second argument is the address that answered, the third the one the lookup started from.
    const LoadFailure failure = verificationByStatus(
        status, QUrl(url), QUrl(QStringLiteral("https://www.baidu.com/s?wd=x")));
    QCOMPARE(failure.kind,
             verification ? LoadFailure::Kind::Verification : LoadFailure::Kind::None);
    if (verification)
        QVERIFY(failure.message.contains(QStringLiteral("HTTP %1").arg(status)));
}

// Two forms are told apart: a title that consists of the check's words, and a page with neither
// title nor text that refreshes from elsewhere to its own site's home page.
void TestVerificationCheck::byPage_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("refreshUrl");
    QTest::addColumn<QString>("form");

    const QString search = QStringLiteral("https://www.baidu.com/s?wd=x");
    const QString home = QStringLiteral("http://www.baidu.com/");
    const QString titled = QStringLiteral("titled \"百度安全验证\"");
    const QString reload = QStringLiteral("script-only reload page");
    QTest::newRow("result page") << QStringLiteral("北京空气质量指数_百度搜索")
                                 << QStringLiteral("空气质量指数：85") << search << QString()
                                 << QString();
    QTest::newRow("title says so")
        << QStringLiteral("百度安全验证") << QString() << search << QString() << titled;
    // The title is compared without the white space around it, the ideographic space U+3000
    // included. Neither the host nor text on the page changes the verdict.
    QTest::newRow("title with white space around it")
        << QStringLiteral(" 百度安全验证\u3000\n") << QStringLiteral("请稍候")
        << QStringLiteral("http://127.0.0.1/") << QString() << titled;
    // A city, or any search, may be named so; its result page says so in the title.
    QTest::newRow("result page for a city named so")
        << QStringLiteral("百度安全验证空气质量指数_百度搜索") << QStringLiteral("空气质量指数：85")
        << search << QString() << QString();
    // Trimming leaves more than the check's words, so the title is no match.
    QTest::newRow("title with more around it")
        << QStringLiteral(" 百度安全验证 - 请稍候 ") << QStringLiteral("请稍候") << search
        << QString() << QString();
    QTest::newRow("the words in the text only")
        << QStringLiteral("结果") << QStringLiteral("百度安全验证") << search << QString()
        << QString();
    QTest::newRow("login page title alone")
        << QStringLiteral("登录百度账号") << QString() << search << QString() << QString();
    // The search page is https and the home page http: the host has to agree, not the scheme.
    QTest::newRow("empty page refreshing to the home page")
        << QString() << QString() << search << home << reload;
    QTest::newRow("white space only")
        << QString() << QStringLiteral(" \n ") << search << home << reload;
    QTest::newRow("refresh to the home page of another site")
        << QString() << QString() << search << QStringLiteral("https://example.org/") << QString();
    QTest::newRow("refresh to an inner page")
        << QString() << QString() << search << QStringLiteral("https://www.baidu.com/s?wd=y")
        << QString();
    // The page is the home page already, so its refresh leads nowhere new and is no sign of a
    // check.
    QTest::newRow("home page refreshing to itself")
        << QString() << QString() << QStringLiteral("https://www.baidu.com/") << home << QString();
    // Text or, in the next row, a title is enough to make the page an ordinary one that passes the
    // visitor on.
    QTest::newRow("refresh with text to read")
        << QString() << QStringLiteral("正在跳转") << search << home << QString();
    QTest::newRow("refresh with a title")
        << QStringLiteral("跳转") << QString() << search << home << QString();
    QTest::newRow("empty page, no refresh")
        << QString() << QString() << search << QString() << QString();
}

void TestVerificationCheck::byPage()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, url);
    QFETCH(QString, refreshUrl);
    QFETCH(QString, form);

    // An empty refreshUrl makes an empty QUrl, which stands for a page without a refresh.
    const LoadFailure failure = verificationByPage(title, text, QUrl(url), QUrl(refreshUrl));
    QCOMPARE(failure.kind,
             form.isEmpty() ? LoadFailure::Kind::None : LoadFailure::Kind::Verification);
    QVERIFY(failure.message.contains(form));
}

QTEST_GUILESS_MAIN(TestVerificationCheck)
#include "tst_verificationcheck.moc"
