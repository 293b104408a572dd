#include "RenderProtocol.h"

#include <QTest>

using State = RenderProtocol::ReplyReader::State;
Q_DECLARE_METATYPE(State)

namespace {

RenderedPage fullPage()
{
    RenderedPage page;
    page.hasBody = true;
    page.title = QStringLiteral("标题");
    // Any UTF-16 travels, a NUL and a lone surrogate too.
    page.bodyText = QStringLiteral("空气质量指数：85\n数据来源：X") + QChar(0) + QChar(0xD800);
    page.hasRefresh = true;
    page.refreshDelaySeconds = 7;
    page.refreshUrl = QStringLiteral("/next");
    page.baseHref = QStringLiteral("../");
    page.textCut = true;
    return page;
}

QByteArray number(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i)));
    return out;
}

QByteArray framed(const QByteArray &payload)
{
    return RenderProtocol::frameHead(payload.size()) + payload;
}

// A payload made by hand: flags, delay and the four texts' raw bytes.
QByteArray payload(quint64 flags, quint64 delay, const QList<QByteArray> &texts)
{
    QByteArray out = number(flags, 1) + number(delay, 4);
    for (const QByteArray &text : texts)
        out += number(quint64(text.size()), 8) + text;
    return out;
}

// A page of this size for the reader of the table rows.
constexpr qint64 PageBytes = 64;

RenderedPage pageWithText(qsizetype titleUnits, qsizetype bodyUnits)
{
    RenderedPage page;
    page.hasBody = true;
    page.title = QString(titleUnits, u't');
    page.bodyText = QString(bodyUnits, u'b');
    return page;
}

} // namespace

// The engine's side of the renderer's answer: a page comes through whole, anything else is
// refused.
class TestRenderProtocol : public QObject
{
    Q_OBJECT

private slots:
    void pageRoundTrips();
    void reply_data();
    void reply();
    void claimCostsOnlyWhatIsSent();
    void fitToReply_data();
    void fitToReply();
};

void TestRenderProtocol::pageRoundTrips()
{
    const QByteArray reply = RenderProtocol::encodeReply(fullPage());
    RenderProtocol::ReplyReader reader(PageBytes);
    // Byte by byte, as a pipe may hand it over.
    for (qsizetype i = 0; i + 1 < reply.size(); ++i)
        QCOMPARE(reader.feed(reply.mid(i, 1)), State::Incomplete);
    QCOMPARE(reader.feed(reply.right(1)), State::Complete);
    const RenderedPage page = reader.takePage();
    const RenderedPage expected = fullPage();
    QCOMPARE(page.hasBody, expected.hasBody);
    QCOMPARE(page.title, expected.title);
    QCOMPARE(page.bodyText, expected.bodyText);
    QCOMPARE(page.hasRefresh, expected.hasRefresh);
    QCOMPARE(page.refreshDelaySeconds, expected.refreshDelaySeconds);
    QCOMPARE(page.refreshUrl, expected.refreshUrl);
    QCOMPARE(page.baseHref, expected.baseHref);
    QCOMPARE(page.textCut, expected.textCut);
}

void TestRenderProtocol::reply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<State>("state");

    const QByteArray good = RenderProtocol::encodeReply(fullPage());
    const QList<QByteArray> empty(4);
    QTest::newRow("nothing yet") << QByteArray() << State::Incomplete;
    QTest::newRow("length cut short") << good.left(5) << State::Incomplete;
    QTest::newRow("payload cut short") << good.chopped(1) << State::Incomplete;
    QTest::newRow("whole reply") << good << State::Complete;
    QTest::newRow("bytes after the reply") << good + "x" << State::Garbage;
    QTest::newRow("two replies at once") << good + good << State::Garbage;
    const qint64 longest = RenderProtocol::maxTextUnits(PageBytes);
    QTest::newRow("the longest text the page allows")
        << RenderProtocol::encodeReply(pageWithText(1, longest - 1)) << State::Complete;
    QTest::newRow("one code unit more")
        << RenderProtocol::encodeReply(pageWithText(1, longest)) << State::Garbage;
    // Refused from its first eight bytes, before anything is kept of it.
    QTest::newRow("frame claiming more than the page allows")
        << RenderProtocol::frameHead(RenderProtocol::maxReplyBytes(PageBytes) + 2)
        << State::Garbage;
    QTest::newRow("frame length of 2^64 - 1") << QByteArray(8, '\xff') << State::Garbage;
    QTest::newRow("empty frame") << framed({}) << State::Garbage;
    QTest::newRow("smallest page") << framed(payload(0, 0, empty)) << State::Complete;
    QTest::newRow("text cut") << framed(payload(1 | 4, 0, empty)) << State::Complete;
    QTest::newRow("unknown flag") << framed(payload(8, 0, empty)) << State::Garbage;
    QTest::newRow("highest flag") << framed(payload(0x80 | 1, 0, empty)) << State::Garbage;
    QTest::newRow("negative delay") << framed(payload(2, 0xffffffff, empty)) << State::Garbage;
    QTest::newRow("text of an odd byte count")
        << framed(payload(1, 0, {"abc", {}, {}, {}})) << State::Garbage;
    QTest::newRow("text longer than the frame")
        << framed(payload(1, 0, {{}, {}, {}, {}}).chopped(8) + number(2, 8)) << State::Garbage;
    QTest::newRow("three texts of four") << framed(payload(1, 0, {{}, {}, {}})) << State::Garbage;
    QTest::newRow("bytes after the four texts")
        << framed(payload(1, 0, empty) + "xx") << State::Garbage;
    QTest::newRow("text of 2^64 - 2 bytes")
        << framed(number(1, 1) + number(0, 4) + number(~quint64(1), 8)) << State::Garbage;
}

void TestRenderProtocol::reply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(State, state);

    RenderProtocol::ReplyReader reader(PageBytes);
    QCOMPARE(reader.feed(bytes), state);
    // Nothing said afterwards turns garbage or a finished reply into a page.
    if (state != State::Incomplete)
        QCOMPARE(reader.feed("more"), State::Garbage);
}

// A renderer that claims the largest reply a page allows and then sends it slowly, or never,
// makes the engine hold what it sent, not what it claimed.
void TestRenderProtocol::claimCostsOnlyWhatIsSent()
{
    const qint64 pageBytes = 64 << 20;
    const qint64 claimedUnits = RenderProtocol::maxTextUnits(pageBytes) - 1;
    RenderProtocol::ReplyReader reader(pageBytes);
    QByteArray head = RenderProtocol::frameHead(RenderProtocol::maxReplyBytes(pageBytes)) +
                      number(1, 1) + number(0, 4) + number(0, 8) + number(2 * claimedUnits, 8);
    QCOMPARE(reader.feed(head), State::Incomplete);
    const QByteArray piece(4093, 'u'); // odd, so that code units straddle the pieces
    qint64 sent = 0;
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(reader.feed(piece), State::Incomplete);
        sent += piece.size();
        QVERIFY2(
            reader.heldBytes() <= 2 * sent + 64,
            qPrintable(
                QStringLiteral("%1 bytes held for %2 sent").arg(reader.heldBytes()).arg(sent)));
    }
}

void TestRenderProtocol::fitToReply_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<qsizetype>("titleKept");
    QTest::addColumn<qsizetype>("bodyKept");
    QTest::addColumn<bool>("cut");

    // What the title and the body share once the refresh's five units are taken.
    const qsizetype room = RenderProtocol::maxTextUnits(PageBytes) - 5;
    const QString title(5, u't');
    const auto body = [](qsizetype units) { return QString(units, u'b'); };
    QTest::newRow("within the bound")
        << title << body(100) << qsizetype(5) << qsizetype(100) << false;
    QTest::newRow("exactly the bound")
        << title << body(room - 5) << qsizetype(5) << room - 5 << false;
    QTest::newRow("body text over it") << title << body(room) << qsizetype(5) << room - 5 << true;
    QTest::newRow("title over it")
        << QString(room + 3, u't') << body(7) << room << qsizetype(0) << true;
    QTest::newRow("a surrogate pair at the cut stays whole")
        << title << body(room - 6) + QStringLiteral("😀b") << qsizetype(5) << room - 6 << true;
}

// What the renderer sends after cutting is what the engine accepts, whole, and says whether
// it was cut.
void TestRenderProtocol::fitToReply()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(qsizetype, titleKept);
    QFETCH(qsizetype, bodyKept);
    QFETCH(bool, cut);

    RenderedPage page;
    page.title = title;
    page.bodyText = body;
    page.refreshUrl = QStringLiteral("/next");
    RenderProtocol::fitToReply(page, PageBytes);
    QCOMPARE(page.refreshUrl, QStringLiteral("/next"));
    QCOMPARE(page.title, title.left(titleKept));
    QCOMPARE(page.bodyText, body.left(bodyKept));
    QCOMPARE(page.textCut, cut);
    RenderProtocol::ReplyReader reader(PageBytes);
    QCOMPARE(reader.feed(RenderProtocol::encodeReply(page)), State::Complete);
    QCOMPARE(reader.takePage().textCut, cut);
}

QTEST_GUILESS_MAIN(TestRenderProtocol)
#include "tst_renderprotocol.moc"
