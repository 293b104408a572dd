/*
 * Runs the built command-line program as a separate process and checks its standard output,
 * standard error and exit code, so nothing here calls its code directly. Inputs are pages saved in
 * a temporary directory or served by a loopback server that lives as long as the test function.
 * Successful runs must leave standard error empty, and failing ones must leave standard output
 * empty. The data functions supply rows of input and expectation, and each matching test starts
 * afresh for every row.
 */
#include "FixtureServer.h"
#include "OverlongTextPages.h"
#include "ProgramRun.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The path is a macro set by the build; it must expand to a string literal, as QStringLiteral
// accepts nothing else.
ProgramRun run(const QStringList &arguments)
{
    return runProgram(QStringLiteral(PAGE_TEXT_BINARY), arguments);
}

} // namespace

// page-text as a user runs it: files, addresses from a loopback server, and failures.
class TestPageTextTool : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data by name alone, so rename both
    // together.
    void printsFileText_data();
    void printsFileText();
    void followsRefreshesOfAnAddress();
    void fileAndAddressAgree_data();
    void fileAndAddressAgree();
    void failsWithOneLineReason_data();
    void failsWithOneLineReason();
};

void TestPageTextTool::printsFileText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("UTF-8 page, no newline added")
        << QByteArray("<meta charset=utf-8><p>北京</p><p>空气质量指数：85</p>") << QStringList()
        << QByteArray("北京\n\n空气质量指数：85");
    // Nothing declares a charset here, so the four bytes must be read as two GBK characters.
    QTest::newRow("GBK by default")
        << QByteArray("<p>\xB1\xB1\xBE\xA9</p>") << QStringList() << QByteArray("北京");
    // The bytes are UTF-8 while the page's own meta claims big5, so the expected character appears
    // only if the option wins over the meta.
    QTest::newRow("--charset stands for the header")
        << QByteArray("<meta charset=big5><p>\xE5\x8C\x97</p>")
        << QStringList{QStringLiteral("--charset"), QStringLiteral("utf-8")} << QByteArray("北");
}

void TestPageTextTool::printsFileText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; otherwise the child process could read an empty or
    // partial page.
    file.close();
    const ProgramRun result = run(options << file.fileName());
    // Compared first, so that a failed run shows the program's own message and not just a wrong
    // exit code.
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, text);
}

void TestPageTextTool::followsRefreshesOfAnAddress()
{
    FixtureServer server;
    QVERIFY(server.start());
    // The refresh sits inside a noscript, so it is found only if noscript content is read as
    // markup.
    server.route("/first", FixtureResponse::page("<head><noscript><meta http-equiv=refresh "
                                                 "content=\"0; url=/second\"></noscript></head>"
                                                 "<body>first</body>"));
    server.route("/second", FixtureResponse::page("<body><p>second page</p></body>"));
    const ProgramRun result = run({server.url("/first").toString()});
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("second page"));
    QCOMPARE(server.requestCount("/second"), 1);
}

void TestPageTextTool::fileAndAddressAgree_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("reason"); // before ": FILE-OR-URL"; empty: the text is printed

    // Byte DF is ß in windows-1252, and uppercasing turns it into SS, hence STRASSE below. The
    // literal is split after it because the following e would be taken as another hex digit.
    QTest::newRow("a page within the bound")
        << QByteArray("windows-1252")
        << "<body><p style=\"text-transform: uppercase\">stra\xdf"
           "e</p>" +
               OverlongTextPages::resultMarkup()
        << QByteArray();
    for (const OverlongTextPages::Page &page :
         OverlongTextPages::pages({}, OverlongTextPages::resultMarkup()))
        QTest::newRow(page.name.constData())
            << page.charset << page.html
            << QByteArray("the page's text was longer than a page of its size can show, and was "
                          "cut");
}

// The same page, saved or served, gives the same text or the same reason.
void TestPageTextTool::fileAndAddressAgree()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, reason);
    FixtureServer server;
    QVERIFY(server.start());
    server.route("/page", FixtureResponse::page(html, "text/html; charset=" + charset));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.html")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(html);
    file.close();

    // A file has no header, so the option carries the charset that the server sends; without it
    // the file would be read by the GBK default.
    const ProgramRun fromFile =
        run({QStringLiteral("--charset"), QString::fromLatin1(charset), file.fileName()});
    const QString address = server.url("/page").toString();
    const ProgramRun fromAddress = run({address});
    // With output and exit code equal here, checking the file's run below covers both. Messages
    // differ in the name they end with, so each is checked separately.
    QCOMPARE(fromFile.out, fromAddress.out);
    QCOMPARE(fromFile.exitCode, fromAddress.exitCode);
    if (reason.isEmpty()) {
        QCOMPARE(fromFile.exitCode, 0);
        QVERIFY(fromFile.out.contains("STRASSE"));
        QCOMPARE(fromFile.err, QByteArray());
        QCOMPARE(fromAddress.err, QByteArray());
    } else {
        QCOMPARE(fromFile.exitCode, 1);
        QCOMPARE(fromFile.out, QByteArray());
        QCOMPARE(fromFile.err, "page-text: " + reason + ": " + file.fileName().toUtf8() + '\n');
        QCOMPARE(fromAddress.err, "page-text: " + reason + ": " + address.toUtf8() + '\n');
    }
}

void TestPageTextTool::failsWithOneLineReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("missing file") << QStringList{QStringLiteral("/nonexistent/page.html")};
    QTest::newRow("no argument") << QStringList();
    QTest::newRow("file: address is refused")
        << QStringList{QStringLiteral("file:///etc/hostname")};
    QTest::newRow("--charset with an address") << QStringList{
        QStringLiteral("--charset"), QStringLiteral("gbk"), QStringLiteral("http://127.0.0.1:9/")};
    // A placeholder, as the server's port is unknown until the test has started it.
    QTest::newRow("not found") << QStringList{QStringLiteral("@missing")};
}

void TestPageTextTool::failsWithOneLineReason()
{
    QFETCH(QStringList, arguments);
    FixtureServer server; // answers 404 to everything
    QVERIFY(server.start());
    // value(0) gives an empty string for the row without arguments, where indexing would be out of
    // range.
    if (arguments.value(0) == QStringLiteral("@missing"))
        arguments = {server.url("/missing").toString()};
    const ProgramRun result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QByteArray());
    QVERIFY2(result.err.startsWith("page-text: ") && result.err.count('\n') == 1,
             result.err.constData());
}

QTEST_GUILESS_MAIN(TestPageTextTool)
#include "tst_pagetexttool.moc"
