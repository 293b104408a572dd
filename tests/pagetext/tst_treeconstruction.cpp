// Tree construction against the html5lib-tests conformance data: every case without
// scripting is parsed, its tree written in the data's own notation and compared. The data is
// read where it lies (never copied here); the known, deliberate differences are listed with
// their reasons in tree-construction-differences.txt beside this file.
#include "HtmlParser.h"
#include "ParseArena.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// One conformance case, held as text. `data` stays null until a #data section has been stored,
// which is how readCases() tells a case in progress from none at all.
struct Case
{
    QString data;
    QString fragmentContext; // empty for a whole document
    QString expected;
};

// Splits a .dat file into its cases; only the sections the comparison needs are kept.
std::vector<std::pair<Case, bool>> readCases(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::vector<std::pair<Case, bool>> cases; // the case, and whether it needs scripting
    QString section;
    QStringList collected;
    Case current;
    bool scripted = false;
    // Stores the collected lines under the section that has just ended; lines of other sections,
    // and lines before the first header, are dropped. It has to run before `section` changes,
    // since that name decides where the lines go.
    const auto finishSection = [&] {
        if (section == QLatin1String("#data"))
            current.data = collected.join(QLatin1Char('\n'));
        else if (section == QLatin1String("#document-fragment"))
            current.fragmentContext = collected.value(0).trimmed();
        else if (section == QLatin1String("#document")) {
            // The blank line between two cases, or the empty piece after the file's last newline,
            // would otherwise count as part of the tree.
            while (!collected.isEmpty() && collected.back().isEmpty())
                collected.removeLast();
            current.expected = collected.join(QLatin1Char('\n'));
        }
        collected.clear();
    };
    for (const QString &line : lines) {
        // Inside #document only #data ends the section: a text node may run over several lines,
        // and one of them may begin with '#'.
        const bool header =
            line.startsWith(QLatin1Char('#')) &&
            (section != QLatin1String("#document") || line == QLatin1String("#data"));
        // Input may hold lines that begin with '#' as well, so only #errors closes #data; an input
        // line "#top" is kept as data.
        const bool inData = section == QLatin1String("#data") && line != QLatin1String("#errors");
        if (header && !inData) {
            finishSection();
            // A new #data closes the case before it, whose last section was stored just above. The
            // first #data finds null data and adds nothing. Starting from an empty Case keeps a
            // fragment context from carrying over to a case that has none.
            if (line == QLatin1String("#data") && !current.data.isNull()) {
                cases.emplace_back(current, scripted);
                current = Case();
                scripted = false;
            }
            section = line;
            if (line == QLatin1String("#script-on"))
                scripted = true;
            continue;
        }
        collected.append(line);
    }
    finishSection();
    // No #data follows the last case, so it is added here.
    if (!current.data.isNull())
        cases.emplace_back(current, scripted);
    return cases;
}

// Adds no quotation marks: it converts UTF-8 to a QString, by length because a view need not end
// in a NUL.
QString quoted(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A namespaced attribute is written as prefix, space and name, so href in the XLink namespace
// becomes "xlink href".
QString attributeLabel(const ElementAttribute &attribute)
{
    switch (attribute.space) {
    case AttributeNamespace::XLink:
        return QLatin1String("xlink ") + quoted(attribute.name);
    case AttributeNamespace::Xml:
        return QLatin1String("xml ") + quoted(attribute.name);
    case AttributeNamespace::Xmlns:
        return QLatin1String("xmlns ") + quoted(attribute.name);
    case AttributeNamespace::None:
        break;
    }
    return quoted(attribute.name);
}

// The tree below `root` in the data's notation, walked without recursion.
QString serialise(const HtmlNode *root)
{
    QStringList lines;
    // A stack of nodes still to be written, with their depths. Siblings are pushed last to first
    // so that the first one comes off first, which gives document order. A null node stands for
    // the "content" line of a template and must be handled before `kind` is read.
    std::vector<std::pair<const HtmlNode *, int>> pending;
    for (const HtmlNode *child = root->lastChild; child; child = child->previousSibling)
        pending.emplace_back(child, 0);
    while (!pending.empty()) {
        // Copied rather than bound by reference, because pop_back() and the later emplace_back()
        // calls would leave a reference dangling.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const QString indent = QLatin1String("| ") + QString(depth * 2, QLatin1Char(' '));
        if (!node) { // a template's contents
            lines.append(indent + QLatin1String("content"));
            continue;
        }
        switch (node->kind) {
        case NodeKind::Doctype: {
            const auto *doctype = static_cast<const HtmlDoctype *>(node);
            QString line = indent + QLatin1String("<!DOCTYPE ") + quoted(doctype->name);
            // When either id is present both are written, so a lone system id still comes second,
            // after the quotes of the public one.
            if (doctype->hasPublicId || doctype->hasSystemId)
                line += QLatin1String(" \"") + quoted(doctype->publicId) + QLatin1String("\" \"") +
                        quoted(doctype->systemId) + QLatin1Char('"');
            lines.append(line + QLatin1Char('>'));
            break;
        }
        case NodeKind::Comment:
            lines.append(indent + QLatin1String("<!-- ") + quoted(textOf(node)) +
                         QLatin1String(" -->"));
            break;
        case NodeKind::Text:
            lines.append(indent + QLatin1Char('"') + quoted(textOf(node)) + QLatin1Char('"'));
            break;
        case NodeKind::Element: {
            const HtmlElement *element = asElement(node);
            const QString prefix = element->space == ElementNamespace::Svg ? QStringLiteral("svg ")
                                   : element->space == ElementNamespace::MathMl
                                       ? QStringLiteral("math ")
                                       : QString();
            lines.append(indent + QLatin1Char('<') + prefix + quoted(element->name) +
                         QLatin1Char('>'));
            // The map sorts by label, since the data lists attributes in name order and not in
            // source order. Of two equal labels the later value stays.
            QMap<QString, QString> attributes;
            for (std::uint32_t i = 0; i < element->attributeCount; ++i)
                attributes.insert(attributeLabel(element->attributes[i]),
                                  quoted(element->attributes[i].value));
            // Attributes are indented like a child of the element: at depth 1 that makes four
            // spaces after the bar.
            const QString attributeIndent =
                QLatin1String("| ") + QString(depth * 2 + 2, QLatin1Char(' '));
            for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
                lines.append(attributeIndent + it.key() + QLatin1String("=\"") + it.value() +
                             QLatin1Char('"'));
            // Where there are template contents, they are walked instead of the element's own
            // children, and sit two levels down to leave room for the "content" line. A template
            // at depth 1 has "content" at depth 2 and its nodes at depth 3.
            const HtmlNode *children = element->templateContents ? element->templateContents : node;
            for (const HtmlNode *child = children->lastChild; child; child = child->previousSibling)
                pending.emplace_back(child, depth + (element->templateContents ? 2 : 1));
            // Pushed after the contents, so it comes off the stack before them.
            if (element->templateContents)
                pending.emplace_back(nullptr, depth + 1);
            break;
        }
        // These write nothing and push no children; the root's own children went onto the stack
        // before the loop.
        case NodeKind::Document:
        case NodeKind::Fragment:
            break;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// HTML5LIB_TESTS_DIR has to be a string literal, as it is joined to the rest at compile time.
QString dataFolder()
{
    return QStringLiteral(HTML5LIB_TESTS_DIR "/tree-construction");
}

// "file.dat N" -> reason, from the list of deliberate differences.
QMap<QString, QString> deliberateDifferences()
{
    QMap<QString, QString> differences;
    QFile file(QStringLiteral(DIFFERENCES_FILE));
    // Without a readable list no case is expected to fail.
    if (!file.open(QIODevice::ReadOnly))
        return differences;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Fields are parted by single spaces: "a.dat 7 some reason" gives the key "a.dat 7" and
        // the reason "some reason". A line without a reason is ignored, so its case must still
        // match.
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() >= 3)
            differences.insert(parts[0] + QLatin1Char(' ') + parts[1],
                               parts.mid(2).join(QLatin1Char(' ')));
    }
    return differences;
}

} // namespace

// Qt Test calls the _data slot first, then the test slot once for each row that it made.
class TestTreeConstruction : public QObject
{
    Q_OBJECT

private slots:
    void matchesConformanceData_data();
    void matchesConformanceData();
};

void TestTreeConstruction::matchesConformanceData_data()
{
    // Each row streams its values in the order of these columns.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("difference");

    const QDir folder(dataFolder());
    if (!folder.exists()) {
        // One row, so that the test reports the skip instead of running nothing.
        QTest::newRow("no data") << QString() << QString() << QString() << QString();
        return;
    }
    const QMap<QString, QString> differences = deliberateDifferences();
    const QStringList files = folder.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const auto cases = readCases(folder.filePath(name));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].second)
                continue; // assumes scripting, which we do not have
            const Case &item = cases[i].first;
            // The number counts from 1 over every case read from the file, scripted ones included.
            // If case 2 is skipped, the next row is still number 3, so the keys in the list of
            // differences hold.
            const QString key = name + QLatin1Char(' ') + QString::number(i + 1);
            QTest::newRow(qPrintable(key))
                << item.data << item.fragmentContext << item.expected << differences.value(key);
        }
    }
}

void TestTreeConstruction::matchesConformanceData()
{
    if (!QDir(dataFolder()).exists())
        QSKIP(qPrintable(QStringLiteral("the conformance data is not at %1").arg(dataFolder())));
    QFETCH(QString, input);
    QFETCH(QString, context);
    QFETCH(QString, expected);
    QFETCH(QString, difference);

    // `text` only views these bytes, so `utf8` must live until the parse is done; the same goes
    // for `contextName` below.
    const QByteArray utf8 = input.toUtf8();
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    // Declared outside the branches so that it outlives both the parse and the walk in
    // serialise().
    ParseArena arena;
    QString actual;
    if (context.isEmpty()) {
        actual = serialise(parseHtmlDocument(text, arena));
    } else {
        // A context without a prefix names an HTML element. "svg desc" becomes Svg with "desc",
        // and "math mi" becomes MathMl with "mi".
        ElementNamespace space = ElementNamespace::Html;
        QString name = context;
        if (context.startsWith(QLatin1String("svg "))) {
            space = ElementNamespace::Svg;
            name = context.mid(4);
        } else if (context.startsWith(QLatin1String("math "))) {
            space = ElementNamespace::MathMl;
            name = context.mid(5);
        }
        const QByteArray contextName = name.toUtf8();
        actual = serialise(parseHtmlFragment(
            text, arena, space,
            std::string_view(contextName.constData(), std::size_t(contextName.size()))));
    }
    // This must come before the comparison it applies to. A listed case that starts to match is
    // reported as an unexpected pass, which fails the test, so an outdated entry shows up.
    if (!difference.isEmpty())
        QEXPECT_FAIL("", qPrintable(difference), Continue);
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestTreeConstruction)
#include "tst_treeconstruction.moc"
