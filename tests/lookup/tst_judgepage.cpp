/*
 * Runs JudgePage on made-up finished pages and checks the outcome with the line or the reason that
 * goes with it. The rows also fix which finding wins when several apply: a failed load comes
 * before a verification page, and both come before whatever the text holds.
 */
#include "JudgePage.h"

#include <QTest>

using Outcome = PageJudgement::Outcome;
// Lets the outcome be stored in a test table's column and fetched back.
Q_DECLARE_METATYPE(Outcome)

class TestJudgePage : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
};

void TestJudgePage::judge_data()
{
    QTest::addColumn<bool>("loadFailed");
    QTest::addColumn<bool>("verificationAsked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("line"); // for Line; a piece of the reason otherwise

    const QString result = QStringLiteral("今日空气质量指数： 85 良 数据来源：站");
    // The marker's seven characters count as part of the snippet: 7 + 100,000 of filler give the
    // 100007 that the reason must name.
    const QString overlong = QStringLiteral("空气质量指数：") +
                             QString(MaxSnippetLength, QLatin1Char('x')) +
                             QStringLiteral("数据来源：");
    // Seven fewer filler characters make room for the marker, so the snippet is exactly
    // MaxSnippetLength long and still accepted.
    const QString longest = QStringLiteral("空气质量指数：") +
                            QString(MaxSnippetLength - 7, QLatin1Char('x')) +
                            QStringLiteral("数据来源：");

    // The line starts with the city, and the "今日" ahead of the marker is dropped.
    QTest::newRow("result") << false << false << result << Outcome::Line
                            << QStringLiteral("北京空气质量指数： 85 良");
    // chopped(5) takes off the end marker, which is five characters long, and leaves the snippet.
    QTest::newRow("snippet of the longest length")
        << false << false << longest << Outcome::Line
        << QStringLiteral("北京") + longest.chopped(5);
    QTest::newRow("snippet one character too long")
        << false << false << overlong << Outcome::OverlongSnippet
        << QStringLiteral("100007 characters long");
    QTest::newRow("no end marker") << false << false << QStringLiteral("空气质量指数：85")
                                   << Outcome::NoSnippet
                                   << QStringLiteral("no air-quality snippet");
    QTest::newRow("empty page") << false << false << QString() << Outcome::NoSnippet
                                << QStringLiteral("no air-quality snippet");
    // A failed load's page is empty, but a failure is told as one whatever the text.
    QTest::newRow("failed load") << true << false << result << Outcome::LoadFailed
                                 << QStringLiteral("load failed: renderer crashed");
    QTest::newRow("failure comes before verification")
        << true << true << QString() << Outcome::LoadFailed << QStringLiteral("load failed: ");
    QTest::newRow("verification page")
        << false << true << QString() << Outcome::Verification
        << QStringLiteral("verification page (百度安全验证)");
    QTest::newRow("verification page with a result in it")
        << false << true << result << Outcome::Verification
        << QStringLiteral("https://wappass.example/");
}

void TestJudgePage::judge()
{
    QFETCH(bool, loadFailed);
    QFETCH(bool, verificationAsked);
    QFETCH(QString, text);
    QFETCH(Outcome, outcome);
    QFETCH(QString, line);

    FinishedPage page;
    page.loadFailed = loadFailed;
    // Reason and address are filled in for every row, so the outcome has to follow from the two
    // flags and the text, not from a field being non-empty.
    page.failureReason = QStringLiteral("renderer crashed (signal 9): https://wappass.example/");
    page.verificationAsked = verificationAsked;
    page.finalAddress = QStringLiteral("https://wappass.example/");
    page.text = text;
    const PageJudgement judgement = JudgePage(page, QStringLiteral("北京"));
    QCOMPARE(judgement.outcome, outcome);
    if (outcome == Outcome::Line) {
        QCOMPARE(judgement.line, line);
        // The snippet is the line without its city; the two fields must not drift apart.
        QCOMPARE(QStringLiteral("北京") + judgement.snippet, line);
        QVERIFY(judgement.reason.isEmpty());
    } else {
        // Only a piece is compared, so the wording around it may change without breaking a row.
        QVERIFY2(judgement.reason.contains(line), qPrintable(judgement.reason));
        QVERIFY(!judgement.reason.contains(QLatin1Char('\n')));
        QVERIFY(judgement.line.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestJudgePage)
#include "tst_judgepage.moc"
