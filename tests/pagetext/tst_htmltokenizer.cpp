// The tokenizer against the html5lib tokenizer conformance data (read from the shared folder,
// never copied here), plus what that data cannot show: tokens are runs, their text outlives
// the tokenizer, the tree builder's switches take effect, and several tokens can end at once.
#include "HtmlTokenizer.h"
#include "ParseArena.h"
#include "WorkCounter.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// UTF-16 as the tests give it to UTF-8, a lone surrogate as its three-byte form: the
// tokenizer passes bytes it has no use for through as they are.
std::string toUtf8(const QString &text)
{
    // Each round of the loop takes one code point, which is one or two UTF-16 units, and appends
    // its one to four UTF-8 bytes.
    std::string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A high surrogate is joined with the low one after it, and the ++i inside the call skips
        // that second unit: D83D DE00 becomes U+1F600, written F0 9F 98 80. A surrogate without
        // its partner keeps its own value and falls into the three-byte branch below, so D800
        // becomes ED A0 80.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // The lead byte carries the top five bits and the second byte the low six: U+00E9
            // gives C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The second round of unescaping that "doubleEscaped" cases ask for: \uHHHH sequences.
QString unescape(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        bool ok = false;
        // The length test comes first, so neither the indexing nor mid() runs past the end of the
        // text. If the four characters are not a hexadecimal number, ok stays false and the
        // backslash is copied like any other character.
        const ushort unit = i + 6 <= text.size() && text[i] == u'\\' && text[i + 1] == u'u'
                                ? text.mid(i + 2, 4).toUShort(&ok, 16)
                                : 0;
        if (ok) {
            out += QChar(unit);
            // Together with the loop's own ++i this skips the six characters of the sequence.
            i += 5;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The constructor copies the characters, so the described tokens stay valid after the arena and
// the input are gone.
QByteArray bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Keeps a missing field apart from an empty one: a doctype without a public identifier gives
// "<null>", one with an empty identifier gives an empty string. actualTokens() writes the same
// marker, so both must change together.
QByteArray nullableField(const QJsonValue &value, bool doubleEscaped)
{
    if (value.isNull())
        return "<null>";
    const QString text = value.toString();
    return QByteArray::fromStdString(toUtf8(doubleEscaped ? unescape(text) : text));
}

// One token as a line of text, the same for the expected and the actual tokens; attributes
// sorted by name, as the test format's objects carry no order.
QByteArray describeTag(const QByteArray &kind, const QByteArray &name,
                       std::vector<std::pair<QByteArray, QByteArray>> attributes, bool selfClosing)
{
    // Sorting means the conformance rows do not check the order of attributes;
    // tokensAreRunsThatOutliveTheTokenizer() and laterDuplicateAttributesDropped() do, by index.
    std::sort(attributes.begin(), attributes.end());
    QByteArray line = kind + " <" + name + ">";
    for (const auto &[attributeName, value] : attributes)
        line += " [" + attributeName + "]=[" + value + "]";
    if (selfClosing)
        line += " self-closing";
    return line;
}

// Turns the test format's output array into the same lines that actualTokens() makes. Both join
// neighbouring character tokens, so where one run of text is split does not matter to the
// comparison.
QList<QByteArray> expectedTokens(const QJsonArray &output, bool doubleEscaped)
{
    QList<QByteArray> tokens;
    QByteArray characters;
    const auto field = [doubleEscaped](const QJsonValue &value) {
        return nullableField(value, doubleEscaped);
    };
    for (const QJsonValue &value : output) {
        const QJsonArray token = value.toArray();
        const QString kind = token[0].toString();
        if (kind == u"Character") {
            characters += field(token[1]);
            continue;
        }
        // Text gathered so far has to be written before the token that ends it, or the lines would
        // be out of order.
        if (!characters.isEmpty())
            tokens << "Characters [" + characters + "]";
        characters.clear();
        if (kind == u"StartTag") {
            std::vector<std::pair<QByteArray, QByteArray>> attributes;
            const QJsonObject object = token[2].toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                attributes.emplace_back(field(it.key()), field(it.value()));
            // The fourth element is there only for self-closing tags, so the size is checked
            // before it is read.
            tokens << describeTag("StartTag", field(token[1]), attributes,
                                  token.size() > 3 && token[3].toBool());
        } else if (kind == u"EndTag") {
            tokens << describeTag("EndTag", field(token[1]), {}, false);
        } else if (kind == u"Comment") {
            tokens << "Comment [" + field(token[1]) + "]";
        } else if (kind == u"DOCTYPE") {
            // The last element says that the doctype is correct, the opposite of forceQuirks, so "
            // quirks" is added when it is false. A plain <!DOCTYPE html> gives "Doctype [html]
            // public [<null>] system [<null>]".
            tokens << "Doctype [" + field(token[1]) + "] public [" + field(token[2]) +
                          "] system [" + field(token[3]) + "]" +
                          (token[4].toBool() ? "" : " quirks");
        } else {
            // No line from actualTokens() begins this way, so an unfamiliar kind makes its row
            // fail instead of being passed over.
            tokens << "unknown token kind " + kind.toUtf8();
        }
    }
    // The expected output has no end-of-file entry, so text at the end is written here. In
    // actualTokens() the end-of-file token does this.
    if (!characters.isEmpty())
        tokens << "Characters [" + characters + "]";
    return tokens;
}

QList<QByteArray> actualTokens(const std::string &input, HtmlTokenizer::State state,
                               const QString &lastStartTag)
{
    ParseArena arena;
    HtmlTokenizer tokenizer(input, arena);
    // The state and the last start tag must be in place before the first next(). Outside the data
    // state an end tag counts only if it matches the last start tag, and these inputs start in the
    // middle of such an element without ever showing its start tag.
    tokenizer.setState(state);
    if (!lastStartTag.isEmpty())
        tokenizer.setLastStartTag(lastStartTag.toStdString());
    QList<QByteArray> tokens;
    QByteArray characters;
    for (;;) {
        const HtmlToken token = tokenizer.next();
        if (token.type == HtmlToken::Type::Characters) {
            characters += bytes(token.data);
            continue;
        }
        if (!characters.isEmpty())
            tokens << "Characters [" + characters + "]";
        characters.clear();
        switch (token.type) {
        case HtmlToken::Type::StartTag:
        case HtmlToken::Type::EndTag: {
            // Attributes and the self-closing flag are described for end tags too, while
            // expectedTokens() gives end tags neither. A tokenizer that reported them on </a b=c/>
            // would therefore fail.
            std::vector<std::pair<QByteArray, QByteArray>> attributes;
            for (std::size_t i = 0; i < token.attributeCount; ++i)
                attributes.emplace_back(bytes(token.attributes[i].name),
                                        bytes(token.attributes[i].value));
            const bool start = token.type == HtmlToken::Type::StartTag;
            tokens << describeTag(start ? "StartTag" : "EndTag", bytes(token.name), attributes,
                                  token.selfClosing);
            break;
        }
        case HtmlToken::Type::Comment:
            tokens << "Comment [" + bytes(token.data) + "]";
            break;
        case HtmlToken::Type::Doctype:
            // The has flags decide, not the length of the view, since an identifier can be present
            // and empty.
            tokens << "Doctype [" + (token.hasName ? bytes(token.name) : "<null>") + "] public [" +
                          (token.hasPublicId ? bytes(token.publicId) : "<null>") + "] system [" +
                          (token.hasSystemId ? bytes(token.systemId) : "<null>") + "]" +
                          (token.forceQuirks ? " quirks" : "");
            break;
        // Characters were dealt with before the switch, and the end of the file has no line of its
        // own.
        case HtmlToken::Type::Characters:
        case HtmlToken::Type::EndOfFile:
            break;
        }
        // Tested only after the switch, so that text before the end of the input has already been
        // written.
        if (token.type == HtmlToken::Type::EndOfFile)
            return tokens;
    }
}

const QString kConformanceFolder = QStringLiteral(HTML5LIB_TESTS_DIR "/tokenizer");

// The cases we deliberately differ on: "file<TAB>description<TAB>reason" lines.
QHash<QString, QString> deliberateDifferences()
{
    // The key is the file name, a tab and the description, exactly as conformance_data() looks it
    // up. If the list cannot be opened the result is empty, and then every case has to match the
    // conformance data.
    QHash<QString, QString> differences;
    QFile file(QStringLiteral(DELIBERATE_DIFFERENCES_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return differences;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        // A line without exactly three fields is ignored, so a mistyped entry shows up as a
        // failing case, not as an error here.
        if (fields.size() == 3)
            differences.insert(QString::fromUtf8(fields[0] + '\t' + fields[1]),
                               QString::fromUtf8(fields[2]));
    }
    return differences;
}

// The Data returned for an unfamiliar name is only a filler; conformance() checks known before it
// uses the state.
HtmlTokenizer::State stateNamed(const QString &name, bool *known)
{
    *known = true;
    if (name == u"Data state")
        return HtmlTokenizer::State::Data;
    if (name == u"PLAINTEXT state")
        return HtmlTokenizer::State::PlainText;
    if (name == u"RCDATA state")
        return HtmlTokenizer::State::RcData;
    if (name == u"RAWTEXT state")
        return HtmlTokenizer::State::RawText;
    if (name == u"Script data state")
        return HtmlTokenizer::State::ScriptData;
    if (name == u"CDATA section state")
        return HtmlTokenizer::State::CdataSection;
    *known = false;
    return HtmlTokenizer::State::Data;
}

} // namespace

class TestHtmlTokenizer : public QObject
{
    Q_OBJECT

private slots:
    void conformance_data();
    void conformance();
    void tokensAreRunsThatOutliveTheTokenizer();
    void tokenStreams_data();
    void tokenStreams();
    void laterDuplicateAttributesDropped_data();
    void laterDuplicateAttributesDropped();
    void workGrowsLinearly_data();
    void workGrowsLinearly();
};

void TestHtmlTokenizer::conformance_data()
{
    // Holds the reason for a deliberate difference, and is empty for a case that must match.
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("doubleEscaped");
    QTest::addColumn<QString>("initialState");
    QTest::addColumn<QString>("lastStartTag");
    QTest::addColumn<QJsonArray>("output");

    const QDir folder(kConformanceFolder);
    const QStringList files = folder.entryList({QStringLiteral("*.test")}, QDir::Files, QDir::Name);
    // The placeholder row makes conformance() run once. Without the folder, that run is skipped
    // with a message. If the folder exists but holds no .test file, the row's empty state name
    // matches no known state and the test fails.
    if (files.isEmpty()) {
        QTest::newRow("html5lib tests absent")
            << QString() << QString() << false << QString() << QString() << QJsonArray();
        return;
    }
    const QHash<QString, QString> differences = deliberateDifferences();
    for (const QString &fileName : files) {
        QFile file(folder.filePath(fileName));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(fileName));
        // xmlViolation.test names its list differently; its cases are read like the others.
        const QJsonArray cases = root.contains(u"tests") ? root[u"tests"].toArray()
                                                         : root[u"xmlViolationTests"].toArray();
        // The index goes into the row name, which keeps cases with equal descriptions in one file
        // apart.
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const QJsonObject testCase = cases[i].toObject();
            const QString description = testCase[u"description"].toString();
            QStringList states;
            for (const QJsonValue &state : testCase[u"initialStates"].toArray())
                states << state.toString();
            // In the html5lib format a case without initial states is meant for the data state
            // alone.
            if (states.isEmpty())
                states << QStringLiteral("Data state");
            // Each state gets a row of its own: a case that lists RCDATA and RAWTEXT runs twice
            // with the same input and output.
            for (const QString &state : states) {
                // The description and the state are filled in by one call, so a "%4" inside a
                // description is left as it is and not taken for a placeholder.
                const QString rowName =
                    QStringLiteral("%1 #%2 %3 (%4)").arg(fileName).arg(i).arg(description, state);
                // A case that is not in the list of differences gets an empty string from value(),
                // which conformance() reads as no difference expected.
                QTest::newRow(qPrintable(rowName))
                    << differences.value(fileName + u'\t' + description)
                    << testCase[u"input"].toString() << testCase[u"doubleEscaped"].toBool() << state
                    << testCase[u"lastStartTag"].toString() << testCase[u"output"].toArray();
            }
        }
    }
}

void TestHtmlTokenizer::conformance()
{
    if (!QDir(kConformanceFolder).exists())
        QSKIP(qPrintable(QStringLiteral("the html5lib tokenizer tests are not at %1 (the shared "
                                        "folder next to the source tree)")
                             .arg(kConformanceFolder)));
    QFETCH(QString, difference);
    QFETCH(QString, input);
    QFETCH(bool, doubleEscaped);
    QFETCH(QString, initialState);
    QFETCH(QString, lastStartTag);
    QFETCH(QJsonArray, output);

    bool known = false;
    const HtmlTokenizer::State state = stateNamed(initialState, &known);
    QVERIFY2(known, qPrintable(QStringLiteral("unknown initial state ") + initialState));
    // Unescaping comes before the conversion to UTF-8, so two escaped surrogate halves can still
    // join into one character. The input and the expected output go through the same two steps.
    const QList<QByteArray> actual =
        actualTokens(toUtf8(doubleEscaped ? unescape(input) : input), state, lastStartTag);
    // It has to come before the comparison it applies to. Qt Test reports an expected failure that
    // passes as an error, so an entry whose case matches again cannot stay in the list unnoticed.
    if (!difference.isEmpty())
        QEXPECT_FAIL("", qPrintable(difference), Continue);
    QCOMPARE(actual, expectedTokens(output, doubleEscaped));
}

void TestHtmlTokenizer::tokensAreRunsThatOutliveTheTokenizer()
{
    // Text broken by references, newlines and a CDATA-less "<!" still comes as one run each,
    // and every view survives the tokenizer, copied or not.
    const std::string input = "one &amp; two\r\nthree&#x41;<p class=\"A&lt;B\" ID=x>\rfour"
                              "<!--c\r\n-->five";
    ParseArena arena;
    std::vector<HtmlToken> tokens;
    {
        // The block ends the tokenizer's life before the tokens are read. The input and the arena
        // are declared outside it because the views in the tokens may point into either.
        HtmlTokenizer tokenizer(input, arena);
        for (HtmlToken token = tokenizer.next(); token.type != HtmlToken::Type::EndOfFile;
             token = tokenizer.next())
            tokens.push_back(token);
    }
    QCOMPARE(tokens.size(), std::size_t(5));
    // Three things inside this run differ from the input: &amp; is decoded, CR LF has become one
    // newline, and &#x41; has become A. None of them splits the run.
    QCOMPARE(bytes(tokens[0].data), QByteArray("one & two\nthreeA"));
    QCOMPARE(bytes(tokens[1].name), QByteArray("p"));
    QCOMPARE(tokens[1].attributeCount, std::size_t(2));
    QCOMPARE(bytes(tokens[1].attributes[0].value), QByteArray("A<B"));
    // The input writes ID; names are folded to lower case. It is also second here, as in the tag,
    // so the source order is kept.
    QCOMPARE(bytes(tokens[1].attributes[1].name), QByteArray("id"));
    // A carriage return on its own becomes a newline too, here as the first character of a run.
    QCOMPARE(bytes(tokens[2].data), QByteArray("\nfour"));
    QCOMPARE(bytes(tokens[3].data), QByteArray("c\n"));
    QCOMPARE(bytes(tokens[4].data), QByteArray("five"));
}

void TestHtmlTokenizer::tokenStreams_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("cdataAllowed");
    QTest::addColumn<QList<QByteArray>>("tokens");

    // The switch to RCDATA comes after the start tag, as the tree builder makes it.
    QTest::newRow("title text is RCDATA")
        << QByteArray("<title>a<b>&amp;</title>c") << false
        << QList<QByteArray>{"StartTag <title>", "Characters [a<b>&]", "EndTag <title>",
                             "Characters [c]"};
    QTest::newRow("CDATA in foreign content")
        << QByteArray("x<![CDATA[a<b]]>") << true
        << QList<QByteArray>{"Characters [x]", "Characters [a<b]"};
    // The comment holds all that stands between "<!" and ">", so its text starts with "[CDATA["
    // and ends with "]]"; the outer brackets come from the description.
    QTest::newRow("CDATA in HTML content is a bogus comment")
        << QByteArray("x<![CDATA[a<b]]>") << false
        << QList<QByteArray>{"Characters [x]", "Comment [[CDATA[a<b]]]"};
    // The end of the input cuts off markup after text: three tokens at once.
    QTest::newRow("text, then a comment cut off")
        << QByteArray("a<!--b") << false << QList<QByteArray>{"Characters [a]", "Comment [b]"};
    QTest::newRow("text, then a doctype cut off")
        << QByteArray("a<!DOCTYPE html") << false
        << QList<QByteArray>{"Characters [a]", "Doctype [html]"};
}

void TestHtmlTokenizer::tokenStreams()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, cdataAllowed);
    QFETCH(QList<QByteArray>, tokens);

    ParseArena arena;
    HtmlTokenizer tokenizer(std::string_view(input.data(), std::size_t(input.size())), arena);
    // Set once and left for the whole input, so a row tests either foreign or HTML content, not a
    // change between them.
    tokenizer.setCdataAllowed(cdataAllowed);
    QList<QByteArray> actual;
    for (HtmlToken token = tokenizer.next(); token.type != HtmlToken::Type::EndOfFile;
         token = tokenizer.next()) {
        switch (token.type) {
        case HtmlToken::Type::StartTag:
            actual << "StartTag <" + bytes(token.name) + ">";
            // The switch has to happen before the next call of next(), which would otherwise read
            // <b> in the title as a start tag. Nothing switches back: the tokenizer leaves RCDATA
            // itself at </title>, so the "c" after it is ordinary text.
            if (token.name == "title")
                tokenizer.setState(HtmlTokenizer::State::RcData);
            break;
        case HtmlToken::Type::EndTag:
            actual << "EndTag <" + bytes(token.name) + ">";
            break;
        case HtmlToken::Type::Characters:
            actual << "Characters [" + bytes(token.data) + "]";
            break;
        case HtmlToken::Type::Comment:
            actual << "Comment [" + bytes(token.data) + "]";
            break;
        case HtmlToken::Type::Doctype:
            actual << "Doctype [" + bytes(token.name) + "]";
            break;
        // No expected list holds this line, so any other kind of token fails the comparison.
        default:
            actual << "other";
            break;
        }
    }
    QCOMPARE(actual, tokens);
}

void TestHtmlTokenizer::laterDuplicateAttributesDropped_data()
{
    QTest::addColumn<int>("count");
    // A few attributes are compared one by one, many through an index, which grows.
    QTest::newRow("few") << 5;
    QTest::newRow("many") << 300;
}

void TestHtmlTokenizer::laterDuplicateAttributesDropped()
{
    QFETCH(int, count);
    // <p a0="0" ... a{n-1}="{n-1}" A0="x" ... A{n-1}="x" b="b">
    std::string input = "<p";
    for (int i = 0; i < count; ++i)
        input += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // These names differ from the first set only in case, so after folding each repeats an earlier
    // one. The value x tells which of the two was kept.
    for (int i = 0; i < count; ++i)
        input += " A" + std::to_string(i) + "=x";
    // A new name after all the duplicates shows that dropping them does not end the tag or lose
    // what follows.
    input += " b=b>";
    ParseArena arena;
    HtmlTokenizer tokenizer(input, arena);
    const HtmlToken token = tokenizer.next();
    // For a count of 5 the tag holds 11 attributes, of which 6 remain: a0 to a4 and b.
    QCOMPARE(token.attributeCount, std::size_t(count) + 1);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(bytes(token.attributes[i].name), QByteArray("a") + QByteArray::number(i));
        QCOMPARE(bytes(token.attributes[i].value), QByteArray::number(i));
    }
    QCOMPARE(bytes(token.attributes[count].name), QByteArray("b"));
}

using PageOfSize = std::function<std::string(int)>;
// Lets a std::function be stored in a test data column and fetched again with QFETCH. The macro
// must stand outside any namespace.
Q_DECLARE_METATYPE(PageOfSize)

void TestHtmlTokenizer::workGrowsLinearly_data()
{
    QTest::addColumn<PageOfSize>("page");

    // Names whose std::hash agrees in its low 16 bits but for the last 6: they share one bucket
    // of any table of up to 2^16 slots indexed by that hash, as a page can arrange for any hash
    // it can predict.
    QTest::newRow("attribute names in one hash bucket") << PageOfSize([](int n) {
        std::string page = "<p";
        // The search runs until n names are found. About 64 in 65536 hashes qualify, one in 1024,
        // so with an evenly spread hash 2000 names take some two million tries. The rising number
        // keeps the names distinct, so no attribute is dropped as a duplicate.
        for (unsigned i = 0; n > 0; ++i) {
            const std::string name = "a" + std::to_string(i);
            // The value of std::hash depends on the standard library, so the names are searched
            // for at run time and not written out.
            if ((std::hash<std::string_view>()(name) & 0xFFFF) < 64) {
                page += " " + name;
                --n;
            }
        }
        return page + ">";
    });
}

// Work counted at n and 4n: four times the page may cost at most six times the work.
void TestHtmlTokenizer::workGrowsLinearly()
{
    QFETCH(PageOfSize, page);
    const auto workFor = [](const std::string &input) {
        ParseArena arena;
        // Starts counting before the tokenizer is made, so its construction is included, while
        // building the page is not: that happens in the caller.
        const WorkCounter::Measure measure;
        HtmlTokenizer tokenizer(input, arena);
        while (tokenizer.next().type != HtmlToken::Type::EndOfFile) {
        }
        return measure.steps();
    };
    // With 500 and 2000 names, linear work gives a ratio near 4 and quadratic work one near 16.
    // The limit of 6 leaves room for fixed costs and for the slightly longer names of the larger
    // page.
    const std::uint64_t small = workFor(page(500));
    const std::uint64_t large = workFor(page(2000));
    QVERIFY2(large <= 6 * small,
             qPrintable(QStringLiteral("work %1 at n, %2 at 4n").arg(small).arg(large)));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestHtmlTokenizer)
#include "tst_htmltokenizer.moc"
