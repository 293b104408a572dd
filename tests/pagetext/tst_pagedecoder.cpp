/*
 * Feeds raw bytes and a header charset to decodePage() and checks its two results separately: the
 * name of the chosen encoding in one table, the decoded text in another. Two more tables call the
 * label lookup and the charset search in a meta content value directly. The rows fix an order of
 * choice: byte order mark, then a known header charset, then a meta tag near the start of the
 * page, then GBK. In the label and meta tables, an empty expected encoding means that none was
 * found.
 */
#include "EncodingLabels.h"
#include "MetaPrescan.h"
#include "PageDecoder.h"

#include <QStringDecoder>
#include <QTest>

// How page bytes become text: which encoding is chosen, and what invalid bytes turn into.
class TestPageDecoder : public QObject
{
    Q_OBJECT

private slots:
    void choosesEncoding_data();
    void choosesEncoding();
    void decodes_data();
    void decodes();
    void labels_data();
    void labels();
    void metaContent_data();
    void metaContent();
};

void TestPageDecoder::choosesEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("headerCharset");
    QTest::addColumn<QByteArray>("encoding");

    const QByteArray metaGbk = "<meta charset=gbk>";
    // The mark, the header and the meta tag each name a different encoding here, so the result
    // shows which one won.
    QTest::newRow("UTF-8 byte order mark beats everything")
        << QByteArray("\xEF\xBB\xBF") + metaGbk << QByteArray("big5") << QByteArray("UTF-8");
    // The explicit length is needed because the text holds NUL bytes; without it, QByteArray would
    // stop at the first one and keep only three bytes.
    QTest::newRow("UTF-16LE byte order mark")
        << QByteArray("\xFF\xFEh\0i\0", 6) << QByteArray() << QByteArray("UTF-16LE");
    QTest::newRow("UTF-16BE byte order mark")
        << QByteArray("\xFE\xFF\0h", 4) << QByteArray() << QByteArray("UTF-16BE");
    QTest::newRow("header charset beats the page's meta")
        << metaGbk << QByteArray("utf-8") << QByteArray("UTF-8");
    QTest::newRow("unknown header charset is ignored")
        << metaGbk << QByteArray("no-such-thing") << QByteArray("GBK");
    QTest::newRow("meta charset") << QByteArray("<html><head><meta charset=\"big5\">")
                                  << QByteArray() << QByteArray("Big5");
    QTest::newRow("meta http-equiv content type")
        << QByteArray("<meta http-equiv='Content-Type' content='text/html; charset=Shift_JIS'>")
        << QByteArray() << QByteArray("Shift_JIS");
    // The meta names Big5 and not GBK on purpose of telling the cases apart: a tag wrongly counted
    // would give Big5, while the expected GBK is the fallback.
    QTest::newRow("content without http-equiv does not count")
        << QByteArray("<meta content='text/html; charset=big5'>") << QByteArray()
        << QByteArray("GBK");
    QTest::newRow("meta inside a comment does not count")
        << QByteArray("<!-- <meta charset=big5> --><meta charset=euc-kr>") << QByteArray()
        << QByteArray("EUC-KR");
    QTest::newRow("attribute values of other tags are skipped")
        << QByteArray("<div title='<meta charset=big5>'><meta charset=koi8-r>") << QByteArray()
        << QByteArray("KOI8-R");
    // The tag starts at byte 1100, beyond the 1024 that are searched, so the page counts as
    // declaring nothing.
    QTest::newRow("meta past the first 1024 bytes does not count")
        << QByteArray(1100, ' ') + "<meta charset=big5>" << QByteArray() << QByteArray("GBK");
    // A meta tag that could be read as ASCII-compatible bytes can't be in UTF-16, so the label is
    // taken as UTF-8.
    QTest::newRow("meta saying UTF-16 means UTF-8")
        << QByteArray("<meta charset=utf-16>") << QByteArray() << QByteArray("UTF-8");
    QTest::newRow("nothing declared means GBK")
        << QByteArray("<p>hi") << QByteArray() << QByteArray("GBK");
    QTest::newRow("empty page") << QByteArray() << QByteArray() << QByteArray("GBK");
}

void TestPageDecoder::choosesEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, headerCharset);
    QFETCH(QByteArray, encoding);
    QCOMPARE(decodePage(bytes, headerCharset).encoding, encoding);
}

void TestPageDecoder::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("headerCharset");
    QTest::addColumn<QString>("text");

    QTest::newRow("GBK by default")
        << QByteArray("\xC4\xE3\xBA\xC3") << QByteArray() << QStringLiteral("你好");
    // The second pair, 81 40, lies outside GB2312 proper, so a decoder that took the label
    // literally would fail on it.
    QTest::newRow("gb2312 label reads GBK")
        << QByteArray("\xC4\xE3\x81\x40") << QByteArray("gb2312") << QStringLiteral("你丂");
    // The four bytes 81 30 81 30 are the gb18030 form of U+0080, and the single byte 80 is the
    // euro sign, so the gbk label has to accept both forms.
    QTest::newRow("GBK four-byte sequence and the euro")
        << QByteArray("\x81\x30\x81\x30\x80") << QByteArray("gbk") << QStringLiteral("\u0080€");
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xFF escape. FF can't start a character, and the final C4 lacks its second byte, so each
    // becomes one U+FFFD while the "b" between them survives.
    QTest::newRow("invalid GBK bytes become U+FFFD")
        << QByteArray("a\xFF"
                      "b\xC4")
        << QByteArray("gbk") << QStringLiteral("a\uFFFDb\uFFFD");
    // C3 lacks its continuation byte and gives one mark, leaving the bracket intact. ED A0 80
    // would encode a surrogate, so its three bytes give three marks. The cut-off F0 9F 98 is a
    // valid beginning and gives one, making four after the bracket.
    QTest::newRow("invalid UTF-8 becomes one U+FFFD per broken sequence")
        << QByteArray("a\xC3(\xED\xA0\x80\xF0\x9F\x98") << QByteArray("utf-8")
        << QStringLiteral("a\uFFFD(\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("latin1 label reads windows-1252")
        << QByteArray("\x80\xE9") << QByteArray("latin1") << QStringLiteral("€é");
    // After the mark come "h", the lone surrogate D800, "i" and half a code unit, nine bytes in
    // all. The surrogate and the leftover byte each become one U+FFFD.
    QTest::newRow("UTF-16LE with a lone surrogate and an odd byte")
        << QByteArray("\xFF\xFEh\0\x00\xD8i\0!", 9) << QByteArray()
        << QStringLiteral("h\uFFFDi\uFFFD");
    QTest::newRow("Big5") << QByteArray("\xA4\xA4\xA4\xE5") << QByteArray("big5")
                          << QStringLiteral("中文");
    QTest::newRow("Shift_JIS with a byte it cannot map")
        << QByteArray("\x82\xA0\xA0") << QByteArray("sjis") << QStringLiteral("あ\uFFFD");
    QTest::newRow("replacement encoding gives one U+FFFD")
        << QByteArray("anything") << QByteArray("iso-2022-kr") << QStringLiteral("\uFFFD");
    // Both sides carry an explicit length of 3; otherwise each would be cut at the NUL and compare
    // equal as plain "a".
    QTest::newRow("NUL bytes survive")
        << QByteArray("a\0b", 3) << QByteArray("utf-8") << QString::fromUtf16(u"a\0b", 3);
}

void TestPageDecoder::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, headerCharset);
    QFETCH(QString, text);
    // Without ICU, Qt has no decoder for these and they go through the system's code pages,
    // which map bytes they cannot read in ways of their own (and Wine has no gb18030 page).
    const QByteArrayList systemDecoded = {"GBK four-byte sequence and the euro",
                                          "invalid GBK bytes become U+FFFD",
                                          "Shift_JIS with a byte it cannot map"};
    // The names above must match the row names in decodes_data() exactly, or a renamed row is no
    // longer skipped. QSKIP leaves only the current row, so the remaining rows still run without
    // ICU.
    if (systemDecoded.contains(QTest::currentDataTag()) && !QStringDecoder("GBK").isValid())
        QSKIP("decoded through the system's code pages");
    QCOMPARE(QString::fromUtf8(decodePage(bytes, headerCharset).utf8), text);
}

void TestPageDecoder::labels_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("gb2312") << QByteArray("gb2312") << QByteArray("GBK");
    QTest::newRow("x-gbk") << QByteArray("x-gbk") << QByteArray("GBK");
    // Unlike gb2312 and x-gbk, which fold into GBK, this label keeps an encoding name of its own.
    QTest::newRow("gb18030 stays") << QByteArray("GB18030") << QByteArray("gb18030");
    QTest::newRow("spaces and case") << QByteArray("  UTF8\t") << QByteArray("UTF-8");
    QTest::newRow("ascii") << QByteArray("us-ascii") << QByteArray("windows-1252");
    QTest::newRow("x-sjis") << QByteArray("x-sjis") << QByteArray("Shift_JIS");
    QTest::newRow("unknown") << QByteArray("utf-9") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPageDecoder::labels()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, encoding);
    QCOMPARE(encodingForLabel(label), encoding);
}

void TestPageDecoder::metaContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("plain") << QByteArray("text/html; charset=gbk") << QByteArray("GBK");
    QTest::newRow("quoted") << QByteArray("text/html;charset=\"big5\"") << QByteArray("Big5");
    QTest::newRow("spaces around =") << QByteArray("charset = utf-8 ;x") << QByteArray("UTF-8");
    // A quote that never closes yields no encoding at all, whereas parseMetaRefresh() lets an
    // unclosed quote run to the end.
    QTest::newRow("unclosed quote") << QByteArray("charset='gbk") << QByteArray();
    // The search resumes after a "charset" that is followed by something other than "=", here the
    // semicolon.
    QTest::newRow("second charset counts when the first has no =")
        << QByteArray("charset; charset=koi8-r") << QByteArray("KOI8-R");
    QTest::newRow("none") << QByteArray("text/html") << QByteArray();
}

void TestPageDecoder::metaContent()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, encoding);
    QCOMPARE(encodingFromMetaContent(content), encoding);
}

QTEST_GUILESS_MAIN(TestPageDecoder)
#include "tst_pagedecoder.moc"
