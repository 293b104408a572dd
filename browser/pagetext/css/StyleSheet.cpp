#include "StyleSheet.h"

#include "CssSupports.h"
#include "CssText.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <cctype>

namespace {

constexpr int kMaxBlockNesting = 16;

// Skips a quoted string starting at `pos`; returns the position after it.
qsizetype skipString(QByteArrayView css, qsizetype pos)
{
    const char quote = css[pos];
    for (++pos; pos < css.size(); ++pos) {
        WorkCounter::add();
        if (css[pos] == '\\')
            ++pos;
        else if (css[pos] == quote || css[pos] == '\n')
            return pos + 1;
    }
    return css.size();
}

// The first of `stops` at nesting level zero (outside strings and brackets), or the end.
qsizetype findTopLevel(QByteArrayView css, qsizetype pos, qsizetype end, const char *stops)
{
    const AsciiSet stopSet(stops);
    int depth = 0;
    while (pos < end) {
        WorkCounter::add();
        const char c = css[pos];
        if (c == '"' || c == '\'') {
            pos = skipString(css, pos);
            continue;
        }
        if (depth == 0 && stopSet.contains(c))
            return pos;
        if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        ++pos;
    }
    return end;
}

// The position of the '}' that closes the '{' at `open`, or `end` when it never closes.
qsizetype matchingBrace(QByteArrayView css, qsizetype open, qsizetype end)
{
    int depth = 0;
    for (qsizetype pos = open; pos < end;) {
        WorkCounter::add();
        const char c = css[pos];
        if (c == '"' || c == '\'') {
            pos = skipString(css, pos);
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return pos;
        ++pos;
    }
    return end;
}

// A declaration block with any nested rules cut out.
QByteArray declarationsOnly(QByteArrayView block)
{
    if (!block.contains('{'))
        return block.toByteArray();
    QByteArray out;
    qsizetype pos = 0;
    while (pos < block.size()) {
        const qsizetype open = findTopLevel(block, pos, block.size(), "{");
        if (open >= block.size()) {
            out += block.sliced(pos);
            break;
        }
        // The nested rule's selector runs back to the last declaration's ';'.
        const QByteArrayView before = block.sliced(pos, open - pos);
        WorkCounter::add(before.size());
        const qsizetype semicolon = before.lastIndexOf(';');
        if (semicolon >= 0)
            out += before.first(semicolon + 1);
        pos = matchingBrace(block, open, block.size()) + 1;
    }
    return out;
}

QByteArrayView atKeyword(QByteArrayView css, qsizetype &pos, qsizetype end)
{
    const qsizetype start = ++pos;
    while (pos < end && (std::isalnum(static_cast<unsigned char>(css[pos])) || css[pos] == '-'))
        ++pos;
    WorkCounter::add(pos - start);
    return css.sliced(start, pos - start);
}

// https://drafts.csswg.org/css-syntax-3/#parse-stylesheet: style rules and at-rules in turn;
// the blocks of @media and @supports whose condition holds, and of @layer, are read in place
// (https://drafts.csswg.org/css-conditional-3/#processing).
// NOTE: read by quotes and brackets rather than by CSS Syntax's tokens.
void appendRules(QByteArrayView css, qsizetype pos, qsizetype end, int nesting, StyleRules &rules)
{
    while (pos < end) {
        WorkCounter::add();
        while (pos < end && isAsciiWhitespace(css[pos])) {
            WorkCounter::add();
            ++pos;
        }
        if (pos >= end)
            break;
        if (css.sliced(pos).startsWith("<!--")) {
            pos += 4;
            continue;
        }
        if (css.sliced(pos).startsWith("-->")) {
            pos += 3;
            continue;
        }
        if (css[pos] == '@') {
            const QByteArrayView name = atKeyword(css, pos, end);
            const qsizetype stop = findTopLevel(css, pos, end, "{;");
            if (stop >= end)
                break;
            if (css[stop] == ';') {
                pos = stop + 1;
                continue;
            }
            const qsizetype close = matchingBrace(css, stop, end);
            const QByteArrayView prelude = css.sliced(pos, stop - pos);
            const bool applies =
                (equalsIgnoringAsciiCase(name, "media") && mediaQueryListApplies(prelude)) ||
                (equalsIgnoringAsciiCase(name, "supports") && supportsConditionApplies(prelude)) ||
                equalsIgnoringAsciiCase(name, "layer");
            if (applies && nesting < kMaxBlockNesting)
                appendRules(css, stop + 1, close, nesting + 1, rules);
            pos = close + 1;
            continue;
        }
        const qsizetype open = findTopLevel(css, pos, end, "{");
        if (open >= end)
            break;
        const qsizetype close = matchingBrace(css, open, end);
        const QByteArrayView prelude = css.sliced(pos, open - pos);
        const qsizetype blockStart = open + 1;
        std::vector<CssDeclaration> declarations =
            parseCssDeclarations(declarationsOnly(css.sliced(blockStart, close - blockStart)));
        pos = close + 1;
        if (declarations.empty())
            continue;
        std::vector<CssSelector> selectors = parseCssSelectorList(prelude);
        if (selectors.empty())
            continue;
        const auto block = std::uint32_t(rules.blocks.size());
        rules.blocks.push_back(std::move(declarations));
        for (CssSelector &selector : selectors) {
            const auto order = std::uint32_t(rules.rules.size());
            rules.rules.push_back({std::move(selector), block, order});
        }
    }
}

} // namespace

void appendStyleSheet(QByteArrayView css, StyleRules &rules)
{
    const QByteArray text = withoutCssComments(css);
    appendRules(text, 0, text.size(), 0, rules);
}
