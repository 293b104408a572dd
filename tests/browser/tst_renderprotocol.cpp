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
};

void TestRenderProtocol::pageRoundTrips()
{
    const QByteArray reply = RenderProtocol::encodeReply(fullPage());
    RenderProtocol::ReplyReader reader(1024);
    // Byte by byte, as a pipe may hand it over.
    for (qsizetype i = 0; i + 1 < reply.size(); ++i)
        QCOMPARE(reader.feed(reply.mid(i, 1)), State::Incomplete);
    QCOMPARE(reader.feed(reply.right(1)), State::Complete);
    const RenderedPage page = reader.page();
    const RenderedPage expected = fullPage();
    QCOMPARE(page.hasBody, expected.hasBody);
    QCOMPARE(page.title, expected.title);
    QCOMPARE(page.bodyText, expected.bodyText);
    QCOMPARE(page.hasRefresh, expected.hasRefresh);
    QCOMPARE(page.refreshDelaySeconds, expected.refreshDelaySeconds);
    QCOMPARE(page.refreshUrl, expected.refreshUrl);
    QCOMPARE(page.baseHref, expected.baseHref);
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
    QTest::newRow("frame longer than the limit")
        << RenderProtocol::frameHead(4097) << State::Garbage;
    QTest::newRow("frame length of 2^64 - 1")
        << QByteArray(8, '\xff') << State::Garbage;
    QTest::newRow("empty frame") << framed({}) << State::Garbage;
    QTest::newRow("smallest page") << framed(payload(0, 0, empty)) << State::Complete;
    QTest::newRow("unknown flag") << framed(payload(4, 0, empty)) << State::Garbage;
    QTest::newRow("negative delay")
        << framed(payload(2, 0xffffffff, empty)) << State::Garbage;
    QTest::newRow("text of an odd byte count")
        << framed(payload(1, 0, {"abc", {}, {}, {}})) << State::Garbage;
    QTest::newRow("text longer than the frame")
        << framed(payload(1, 0, {{}, {}, {}, {}}).chopped(8) + number(2, 8)) << State::Garbage;
    QTest::newRow("three texts of four")
        << framed(payload(1, 0, {{}, {}, {}})) << State::Garbage;
    QTest::newRow("bytes after the four texts")
        << framed(payload(1, 0, empty) + "xx") << State::Garbage;
    QTest::newRow("text of 2^64 - 2 bytes")
        << framed(number(1, 1) + number(0, 4) + number(~quint64(1), 8)) << State::Garbage;
}

void TestRenderProtocol::reply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(State, state);

    RenderProtocol::ReplyReader reader(4096);
    QCOMPARE(reader.feed(bytes), state);
    // Nothing said afterwards turns garbage or a finished reply into a page.
    if (state != State::Incomplete)
        QCOMPARE(reader.feed("more"), State::Garbage);
}

QTEST_GUILESS_MAIN(TestRenderProtocol)
#include "tst_renderprotocol.moc"
