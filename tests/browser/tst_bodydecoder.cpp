/*
 * Checks that BodyDecoder turns an HTTP body in any supported content coding back into its plain
 * bytes, and that it fails in the right way on too much output or damaged input. One table covers
 * the choice of coding from the header, one the bodies that decode, and one those that must end in
 * TooLarge or Corrupt. The decoding tests follow the same order of calls: feed the wire bytes in
 * pieces while the status is Ok, then finish, then look at the output.
 */
#include "BodyDecoder.h"
#include "FixtureResponse.h"

#include <QTest>

// The test tables carry these two enums in QVariant, which needs them declared as metatypes.
Q_DECLARE_METATYPE(BodyDecoder::Coding)
Q_DECLARE_METATYPE(BodyDecoder::Status)

namespace {

// The text is 3037 bytes: 34 of markup and Chinese in UTF-8, a run of 3000 that compresses well,
// and an ending that shows whether the tail was lost.
const QByteArray Text = "<p>空气质量指数：85 良</p>" + QByteArray(3000, 'x') + "end";

} // namespace

class TestBodyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void codingFor_data();
    void codingFor();
    void decodes_data();
    void decodes();
    void stopsAtLimitOrCorruption_data();
    void stopsAtLimitOrCorruption();
};

void TestBodyDecoder::codingFor_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<BodyDecoder::Coding>("coding");

    using Coding = BodyDecoder::Coding;
    QTest::newRow("none") << QByteArray() << true << Coding::Identity;
    QTest::newRow("identity") << QByteArray("identity") << true << Coding::Identity;
    QTest::newRow("gzip, any case, spaces") << QByteArray(" GZip ") << true << Coding::Gzip;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << true << Coding::Gzip;
    QTest::newRow("deflate") << QByteArray("deflate") << true << Coding::Deflate;
    QTest::newRow("br") << QByteArray("br") << true << Coding::Brotli;
    QTest::newRow("zstd") << QByteArray("ZSTD") << true << Coding::Zstd;
    // In the unsupported rows Identity only fills the column; codingFor() compares the coding only
    // when one is expected.
    QTest::newRow("compress, not asked for") << QByteArray("compress") << false << Coding::Identity;
    // A list of codings is refused even though gzip alone is supported.
    QTest::newRow("two codings") << QByteArray("gzip, gzip") << false << Coding::Identity;
}

void TestBodyDecoder::codingFor()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, supported);
    QFETCH(BodyDecoder::Coding, coding);

    const auto found = BodyDecoder::codingFor(header);
    QCOMPARE(found.has_value(), supported);
    if (supported)
        QCOMPARE(*found, coding);
}

void TestBodyDecoder::decodes_data()
{
    QTest::addColumn<BodyDecoder::Coding>("coding");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<int>("pieceSize");

    using Coding = BodyDecoder::Coding;
    QTest::newRow("identity") << Coding::Identity << Text << 1000;
    // A piece of 1 MiB is larger than the wire data, so the whole body goes in with one feed; the
    // rows with pieces of 1 split it at every possible place.
    QTest::newRow("gzip, whole") << Coding::Gzip << Fixture::gzip(Text) << (1 << 20);
    QTest::newRow("gzip, byte by byte") << Coding::Gzip << Fixture::gzip(Text) << 1;
    QTest::newRow("gzip, junk after the stream is ignored")
        << Coding::Gzip << Fixture::gzip(Text) + "junk" << 7;
    QTest::newRow("deflate with zlib wrapper")
        << Coding::Deflate << Fixture::zlibDeflate(Text) << (1 << 20);
    QTest::newRow("deflate with zlib wrapper, byte by byte")
        << Coding::Deflate << Fixture::zlibDeflate(Text) << 1;
    // The header value deflate is used for both zlib-wrapped and raw data, so the decoder has to
    // tell them apart, even when it gets only one byte at first.
    QTest::newRow("raw deflate") << Coding::Deflate << Fixture::rawDeflate(Text) << (1 << 20);
    QTest::newRow("raw deflate, byte by byte") << Coding::Deflate << Fixture::rawDeflate(Text) << 1;
    QTest::newRow("br, whole") << Coding::Brotli << Fixture::brotli(Text) << (1 << 20);
    QTest::newRow("br, byte by byte") << Coding::Brotli << Fixture::brotli(Text) << 1;
    QTest::newRow("zstd, whole") << Coding::Zstd << Fixture::zstd(Text) << (1 << 20);
    QTest::newRow("zstd, byte by byte") << Coding::Zstd << Fixture::zstd(Text) << 1;
    // Frames that follow each other must come out as one text. The cut at byte 1000 falls in the
    // run of x.
    QTest::newRow("zstd, two frames")
        << Coding::Zstd << Fixture::zstd(Text.left(1000)) + Fixture::zstd(Text.mid(1000)) << 333;
}

void TestBodyDecoder::decodes()
{
    QFETCH(BodyDecoder::Coding, coding);
    QFETCH(QByteArray, wire);
    QFETCH(int, pieceSize);

    // The limit is exactly the size of the text, so output that just reaches it must still pass.
    BodyDecoder decoder(coding, Text.size());
    // The last piece is cut to what is left: 3037 identity bytes in pieces of 1000 go in as 1000,
    // 1000, 1000 and 37.
    for (qsizetype at = 0; at < wire.size(); at += pieceSize)
        QCOMPARE(decoder.feed(
                     QByteArrayView(wire).sliced(at, qMin<qsizetype>(pieceSize, wire.size() - at))),
                 BodyDecoder::Status::Ok);
    QCOMPARE(decoder.finish(), BodyDecoder::Status::Ok);
    QCOMPARE(decoder.takeOutput(), Text);
}

void TestBodyDecoder::stopsAtLimitOrCorruption_data()
{
    QTest::addColumn<BodyDecoder::Coding>("coding");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<BodyDecoder::Status>("status");

    using Coding = BodyDecoder::Coding;
    using Status = BodyDecoder::Status;
    // With 3037 bytes of text the limit is 3036, the closest case to the exact fit that decodes()
    // accepts.
    QTest::newRow("identity, one byte over")
        << Coding::Identity << Text << qint64(Text.size() - 1) << Status::TooLarge;
    QTest::newRow("gzip, one byte over")
        << Coding::Gzip << Fixture::gzip(Text) << qint64(Text.size() - 1) << Status::TooLarge;
    // 4 GiB of zeros in about 4 MB: it must fail after a MiB, not unpack.
    QTest::newRow("gzip bomb") << Coding::Gzip << Fixture::gzipZeros(4096) << qint64(1 << 20)
                               << Status::TooLarge;
    // The rows that expect Corrupt have a limit larger than the text behind them, so that TooLarge
    // does not get in first.
    QTest::newRow("not gzip") << Coding::Gzip << QByteArray("<html>plain</html>") << qint64(1000)
                              << Status::Corrupt;
    // A gzip header without optional fields takes 10 bytes, so damage from byte 12 on leaves the
    // header whole and hits the compressed data.
    QTest::newRow("gzip with a broken body")
        << Coding::Gzip << Fixture::gzip(Text).replace(12, 8, "\xff\xff\xff\xff\xff\xff\xff\xff")
        << qint64(100000) << Status::Corrupt;
    QTest::newRow("br, one byte over")
        << Coding::Brotli << Fixture::brotli(Text) << qint64(Text.size() - 1) << Status::TooLarge;
    QTest::newRow("br bomb") << Coding::Brotli << Fixture::brotliZeros(64) << qint64(1 << 20)
                             << Status::TooLarge;
    QTest::newRow("not br") << Coding::Brotli << QByteArray("<html>plain</html>") << qint64(1000)
                            << Status::Corrupt;
    QTest::newRow("zstd, one byte over")
        << Coding::Zstd << Fixture::zstd(Text) << qint64(Text.size() - 1) << Status::TooLarge;
    QTest::newRow("zstd bomb") << Coding::Zstd << Fixture::zstdZeros(1024) << qint64(1 << 20)
                               << Status::TooLarge;
    QTest::newRow("not zstd") << Coding::Zstd << QByteArray("<html>plain</html>") << qint64(1000)
                              << Status::Corrupt;
    // The zstd content coding allows an 8 MiB window; a larger one would have the decoder
    // allocate it before the first byte comes out.
    QTest::newRow("zstd asking for a 128 MiB window")
        << Coding::Zstd << Fixture::zstd(QByteArray(16 << 20, 'a'), 27) << qint64(64 << 20)
        << Status::Corrupt;
    // The bytes fail both readings of deflate: the low four bits of 0xff do not name zlib's method
    // 8, and as raw data its first three bits ask for the reserved block type.
    QTest::newRow("deflate of nothing deflated")
        << Coding::Deflate << QByteArray("\xff\xfe\xfd\xfc", 4) << qint64(1000) << Status::Corrupt;
}

void TestBodyDecoder::stopsAtLimitOrCorruption()
{
    QFETCH(BodyDecoder::Coding, coding);
    QFETCH(QByteArray, wire);
    QFETCH(qint64, limit);
    QFETCH(BodyDecoder::Status, status);

    BodyDecoder decoder(coding, limit);
    BodyDecoder::Status last = BodyDecoder::Status::Ok;
    // The loop ends at the first status that is not Ok, so finish is called only on a body that
    // was taken in whole. That matters for input whose fault shows only at its end.
    for (qsizetype at = 0; at < wire.size() && last == BodyDecoder::Status::Ok; at += 4096)
        last =
            decoder.feed(QByteArrayView(wire).sliced(at, qMin<qsizetype>(4096, wire.size() - at)));
    if (last == BodyDecoder::Status::Ok)
        last = decoder.finish();
    QCOMPARE(last, status);
    // The limit also holds for what was put out before the failure, which is what keeps a bomb
    // from filling memory.
    QVERIFY(decoder.outputSize() <= limit);
    QCOMPARE(decoder.feed("more"), status); // the decoder stays failed
}

QTEST_GUILESS_MAIN(TestBodyDecoder)
#include "tst_bodydecoder.moc"
