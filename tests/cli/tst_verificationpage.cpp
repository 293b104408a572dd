/*
 * Checks how IsVerificationPage tells a verification page from a normal result by the page's title
 * and address. The rows show that either sign is enough alone: the words in the title, or a known
 * host or path in the address. The test function builds a QUrl from the row's text and compares
 * the answer, with no page loaded.
 */
#include "VerificationPage.h"

#include <QTest>
#include <QUrl>

class TestVerificationPage : public QObject
{
    Q_OBJECT

private slots:
    void recognises_data();
    void recognises();
};

void TestVerificationPage::recognises_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");

    QTest::newRow("result page") << QStringLiteral("北京空气质量指数_百度搜索")
                                 << QStringLiteral("https://www.baidu.com/s?wd=x") << false;
    QTest::newRow("title says so")
        << QStringLiteral("百度安全验证") << QStringLiteral("https://www.baidu.com/s?wd=x") << true;
    QTest::newRow("title with more around it")
        << QStringLiteral(" 百度安全验证 - 请稍候 ") << QStringLiteral("http://127.0.0.1/") << true;
    QTest::newRow("check host, no title")
        << QString() << QStringLiteral("https://wappass.baidu.com/static/") << true;
    QTest::newRow("check host in capitals")
        << QString() << QStringLiteral("https://WAPPASS.baidu.com/x") << true;
    // Subdomains count as the check host, but the lookalike row below only begins with its name
    // and must not match, so a plain prefix or substring test on the host would be wrong.
    QTest::newRow("subdomain of the check host")
        << QString() << QStringLiteral("https://m.wappass.baidu.com/") << true;
    QTest::newRow("captcha path") << QString()
                                  << QStringLiteral(
                                         "https://www.baidu.com/static/captcha/tuxing.html")
                                  << true;
    QTest::newRow("lookalike host")
        << QString() << QStringLiteral("https://wappass.baidu.com.example/") << false;
    // The same text counts in the path but not in the query, which holds whatever was searched
    // for.
    QTest::newRow("captcha only in the query")
        << QString() << QStringLiteral("https://www.baidu.com/s?wd=/captcha") << false;
    QTest::newRow("empty everything") << QString() << QString() << false;
}

void TestVerificationPage::recognises()
{
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(bool, expected);
    QCOMPARE(IsVerificationPage(title, QUrl(address)), expected);
}

QTEST_GUILESS_MAIN(TestVerificationPage)
#include "tst_verificationpage.moc"
