// The CSS tokenizer on the inputs its readers depend on. Each row is a text and its tokens,
// written one per '|': the kind, and after ':' the value; a number's "(i)" is the integer
// flag and "(s)" a written sign; a block's opener shows after '/' how far its closer is.
#include "CssTokenizer.h"

#include <QtTest>

namespace {

// Only the fields that belong to a kind are written, so a wrong value in another field, such as a
// number on an identifier, goes unnoticed by these tests.
QByteArray describe(const CssToken &token)
{
    using Kind = CssToken::Kind;
    const QByteArray value = token.value.toByteArray();
    // The flags are shown beside the value because the value cannot carry them: 5 and +5 are equal
    // but differ in "(s)", and +.5e3 prints as 500 without "(i)" because it was not written as an
    // integer.
    const QByteArray number = QByteArray::number(token.number, 'g', 10) +
                              (token.integer ? "(i)" : "") + (token.hasSign ? "(s)" : "");
    // The distance is counted in tokens from the opener. In "{a[b]}" the curly bracket is token 0
    // and its closer token 5, giving "{/5"; the square bracket is token 2 and its closer token 4,
    // giving "[/2".
    const QByteArray toClose = '/' + QByteArray::number(token.toClose);
    switch (token.kind) {
    case Kind::Ident:
        return "ident:" + value;
    case Kind::Function:
        return "function:" + value + toClose;
    case Kind::AtKeyword:
        return "at:" + value;
    case Kind::Hash:
        // A hash is an id hash when its name could stand as an identifier: #a is one, while #1 and
        // #- are not.
        return (token.idHash ? "hash-id:" : "hash:") + value;
    case Kind::String:
        return "string:" + value;
    case Kind::BadString:
        return "bad-string";
    case Kind::Url:
        return "url:" + value;
    case Kind::BadUrl:
        return "bad-url";
    case Kind::Delim:
        return "delim:" + QByteArray(1, token.delim);
    case Kind::Number:
        return "number:" + number;
    case Kind::Percentage:
        return "percentage:" + number;
    case Kind::Dimension:
        // The unit follows the comma and may itself hold digits and dashes: 2n-1 is the number 2
        // with the unit n-1.
        return "dimension:" + number + "," + value;
    case Kind::Whitespace:
        return "ws";
    case Kind::Cdo:
        return "<!--";
    case Kind::Cdc:
        return "-->";
    case Kind::Colon:
        return ":";
    case Kind::Semicolon:
        return ";";
    case Kind::Comma:
        return ",";
    case Kind::OpenSquare:
        return "[" + toClose;
    case Kind::CloseSquare:
        return "]";
    case Kind::OpenParen:
        return "(" + toClose;
    case Kind::CloseParen:
        return ")";
    case Kind::OpenCurly:
        return "{" + toClose;
    case Kind::CloseCurly:
        return "}";
    }
    // Reached only by a kind with no case above. Leaving out a default lets compilers that check
    // enum switches report a kind added later.
    return "?";
}

} // namespace

// The class is declared in a .cpp file, so the moc output has to be included at the end of it. Qt
// Test pairs tokens_data() with tokens() by name, so the two must be renamed together.
class TestCssTokenizer : public QObject
{
    Q_OBJECT

private slots:
    void tokens_data();
    void tokens();
};

void TestCssTokenizer::tokens_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QByteArray>("expected");

    // The UTF-8 bytes of U+FFFD, which the tokenizer puts in place of a NUL, an escape that names
    // no valid character, and a backslash at the end of the input outside a string.
    const QByteArray replacement = "\xEF\xBF\xBD";
    const struct
    {
        const char *name;
        // A QByteArray rather than a C string, because the row with a NUL in a name passes its
        // length of 3; read as a C string it would end after the first letter.
        QByteArray css;
        QByteArray expected;
    } rows[] = {
        // Escapes.
        {"hex escape takes one space", "\\41 B", "ident:AB"},
        {"hex escape takes CR LF as one", "\\41\r\nB", "ident:AB"},
        {"escaped punctuation", "a\\.b", "ident:a.b"},
        {"escaped newline is no escape", "a\\\nb", "ident:a|delim:\\|ws|ident:b"},
        {"zero, surrogate and too large", "\\0 x \\d800 y \\110000",
         "ident:" + replacement + "x|ws|ident:" + replacement + "y|ws|ident:" + replacement},
        {"backslash at the end of a name", "a\\", "ident:a" + replacement},
        {"backslash alone at the end", "\\", "ident:" + replacement},
        {"NUL in a name", QByteArray("a\0b", 3), "ident:a" + replacement + "b"},
        // Numbers.
        {"sign, no integer part, exponent", "+.5e3", "number:500(s)"},
        {"integers and their signs", "-5 +5 5", "number:-5(i)(s)|ws|number:5(i)(s)|ws|number:5(i)"},
        {"exponent without digits is a unit", "1e 1e+",
         "dimension:1(i),e|ws|dimension:1(i),e|delim:+"},
        {"dimension and percentage", "2n-1 50%", "dimension:2(i),n-1|ws|percentage:50(i)"},
        {"full stop without digits", "1.", "number:1(i)|delim:."},
        {"past a double", "1e999 -1e999 1e-999", "number:inf|ws|number:-inf(s)|ws|number:0"},
        // Names.
        {"names with dashes", "--x -x -1 -", "ident:--x|ws|ident:-x|ws|number:-1(i)(s)|ws|delim:-"},
        {"hash kinds", "#a #1 #-", "hash-id:a|ws|hash:1|ws|hash:-"},
        {"at-keyword and lone at", "@media @ 1", "at:media|ws|delim:@|ws|number:1(i)"},
        {"function", "rgb(1)", "function:rgb/2|number:1(i)|)"},
        // Strings.
        {"unterminated string", "\"abc", "string:abc"},
        {"string broken by a newline", "'ab\nc'", "bad-string|ws|ident:c|string:"},
        {"escaped newline in a string", "\"a\\\nb\"", "string:ab"},
        {"backslash at the end of a string", "\"a\\", "string:a"},
        {"other quote inside", "\"it's\"", "string:it's"},
        // URLs.
        {"url with spaces around", "url(  a.png )", "url:a.png"},
        {"quoted url is a function", "url( \"a\")", "function:url/3|ws|string:a|)"},
        {"unterminated url", "url(a", "url:a"},
        {"space inside a url", "url(a b) x", "bad-url|ws|ident:x"},
        {"quote inside a url", "url(a\"b) x", "bad-url|ws|ident:x"},
        {"bad url skips an escaped bracket", "url(a b\\)c) d", "bad-url|ws|ident:d"},
        {"escape inside a url", "url(a\\)b)", "url:a)b"},
        // Comments and the old HTML markers.
        {"comments vanish without a space", "a/* x */b", "ident:a|ident:b"},
        {"unterminated comment", "a /* open", "ident:a|ws"},
        {"CDO and CDC", "<!-- -->", "<!--|ws|-->"},
        // Blocks.
        {"nested blocks", "{a[b]}", "{/5|ident:a|[/2|ident:b|]|}"},
        {"blocks the end closes, innermost first", "f(a[b", "function:f/5|ident:a|[/2|ident:b|]|)"},
        {"other closers stay inside", "(]}", "(/3|]|}|)"},
    };
    // The order of the rows has no effect on the result: each becomes a test of its own, reported
    // under its name.
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.css << row.expected;
}

void TestCssTokenizer::tokens()
{
    QFETCH(QByteArray, css);
    QFETCH(QByteArray, expected);
    const CssTokenList list(css);
    QByteArrayList described;
    // The list also holds closers the text never wrote. For "f(a[b" the end of the input adds "]"
    // and then ")", so the function's closer is 5 tokens on although only four tokens were
    // written.
    for (const CssToken &token : list.all())
        described << describe(token);
    // Comparing one joined string checks number, order and content of the tokens at once, and a
    // failure prints both streams in full. No row may produce a '|' delimiter, which would look
    // like a separator.
    QCOMPARE(described.join('|'), expected);
}

QTEST_GUILESS_MAIN(TestCssTokenizer)
#include "tst_csstokenizer.moc"
