#include "ParserPrepass.h"

#include "MarkupScanner.h"
#include "TreeDepthModel.h"

namespace {

// The page with bytes added; copied only from the first change on.
class Rewriter
{
public:
    explicit Rewriter(const QByteArray &input) : m_input(input) {}

    void insertAt(qsizetype position, QByteArrayView bytes) { replace(position, position, bytes); }

    // Positions only ever move forward.
    void replace(qsizetype begin, qsizetype end, QByteArrayView bytes)
    {
        if (!m_changed) {
            m_changed = true;
            m_output.reserve(m_input.size() + m_input.size() / 8);
        }
        m_output.append(m_input.constData() + m_copied, begin - m_copied);
        m_output.append(bytes);
        m_copied = end;
    }

    QByteArray result()
    {
        if (!m_changed)
            return m_input;
        m_output.append(m_input.constData() + m_copied, m_input.size() - m_copied);
        return m_output;
    }

    // The page up to `position`, nothing after it.
    QByteArray truncatedAt(qsizetype position)
    {
        replace(position, m_input.size(), {});
        return m_output;
    }

private:
    const QByteArray &m_input;
    QByteArray m_output;
    qsizetype m_copied = 0;
    bool m_changed = false;
};

constexpr char kNewNameSuffix[] = "_";

QByteArray endTagFor(QByteArrayView name, bool renamed)
{
    QByteArray tag("</");
    tag += name;
    if (renamed)
        tag += kNewNameSuffix;
    tag += '>';
    return tag;
}

// An end tag made up here, as the scanner would have read it, for the model.
MarkupScanner::Token madeUpEndTag(QByteArrayView name)
{
    MarkupScanner::Token token;
    token.type = MarkupScanner::TokenType::EndTag;
    token.name = name;
    token.tag = gumbo_tagn_enum(name.data(), unsigned(name.size()));
    return token;
}

// The text of a <![CDATA[...]]> section written as ordinary character data.
QByteArray asPlainText(QByteArrayView section)
{
    QByteArrayView content = section.sliced(9); // after "<![CDATA["
    if (content.endsWith("]]>"))
        content.chop(3);
    QByteArray text;
    text.reserve(content.size());
    for (const char c : content) {
        if (c == '<')
            text += "&lt;";
        else if (c == '&')
            text += "&amp;";
        else
            text += c;
    }
    return text;
}

// Where a tag's name ends in the page.
qsizetype endOfName(const MarkupScanner::Token &token)
{
    const qsizetype prefix = token.type == MarkupScanner::TokenType::EndTag ? 2 : 1;
    return token.begin + prefix + token.name.size();
}

} // namespace

QByteArray prepareForParser(const QByteArray &utf8, int maxDepth, qsizetype maxElements)
{
    const qsizetype reopenBudget = 10000 + utf8.size() / 8;
    qsizetype elements = 0;
    MarkupScanner scanner(utf8);
    TreeDepthModel model;
    Rewriter rewriter(utf8);
    for (;;) {
        scanner.setForeign(model.inForeignContent());
        const MarkupScanner::Token token = scanner.next();
        if (token.type == MarkupScanner::TokenType::End)
            break;
        if (token.type == MarkupScanner::TokenType::Other)
            continue;
        // Formatting elements the parser would open again here must not take it past the
        // depth limit or the budget: an end tag for one that is no longer open drops it.
        for (int reopenable = model.reopenableCount(); reopenable > 0 && !model.inRawText();) {
            if (model.depth() + reopenable <= maxDepth &&
                model.reopenedCount() + reopenable <= reopenBudget)
                break;
            const QByteArrayView name = model.lastReopenableName();
            rewriter.insertAt(token.begin, endTagFor(name, false));
            model.endTag(madeUpEndTag(name));
            const int left = model.reopenableCount();
            if (left >= reopenable)
                break; // the model dropped nothing: never loop on it
            reopenable = left;
        }
        switch (token.type) {
        case MarkupScanner::TokenType::Text:
            model.text(token.whitespaceOnly);
            break;
        case MarkupScanner::TokenType::CharacterData:
            if (model.atIntegrationPoint())
                rewriter.replace(token.begin, token.end,
                                 asPlainText(utf8.sliced(token.begin, token.end - token.begin)));
            model.text(false);
            break;
        case MarkupScanner::TokenType::EndTag:
            model.endTag(token);
            if (model.lastTagNeedsNewName())
                rewriter.insertAt(endOfName(token), kNewNameSuffix);
            break;
        case MarkupScanner::TokenType::StartTag: {
            if (++elements > maxElements)
                return rewriter.truncatedAt(token.begin);
            const MarkupScanner::Content content = model.startTag(token);
            scanner.readContentAs(content, token.name);
            const bool renamed = model.lastTagNeedsNewName();
            if (renamed)
                rewriter.insertAt(endOfName(token), kNewNameSuffix);
            if (content == MarkupScanner::Content::Markup && model.depth() > maxDepth &&
                model.lastStartTagIsCurrent()) {
                rewriter.insertAt(token.end, endTagFor(token.name, renamed));
                model.endTag(madeUpEndTag(token.name));
            }
            break;
        }
        default:
            break;
        }
    }
    return rewriter.result();
}
