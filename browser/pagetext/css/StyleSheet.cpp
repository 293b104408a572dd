#include "StyleSheet.h"

#include "CssSupports.h"
#include "CssTokenizer.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

namespace {

using Kind = CssToken::Kind;

constexpr int kMaxBlockNesting = 16;

// The first token outside blocks, from `token` on, that is one of the two kinds, or `end`.
const CssToken *findComponent(const CssToken *token, const CssToken *end, Kind kind, Kind other)
{
    for (; token != end; token = token->afterComponent()) {
        WorkCounter::add();
        if (token->is(kind) || token->is(other))
            break;
    }
    return token;
}

void appendRules(CssTokenRange list, bool topLevel, int nesting, StyleRules &rules);

// https://drafts.csswg.org/css-syntax-3/#consume-at-rule: the prelude runs to a semicolon or
// a block. The blocks of @media and @supports whose condition holds, and of @layer, are read
// in place (https://drafts.csswg.org/css-conditional-3/#processing); other at-rules and
// @import-ed sheets are not read. Returns where the rule ends.
const CssToken *consumeAtRule(const CssToken *at, const CssToken *end, int nesting,
                              StyleRules &rules)
{
    const CssToken *stop = findComponent(at + 1, end, Kind::Semicolon, Kind::OpenCurly);
    if (stop == end || stop->is(Kind::Semicolon))
        return stop == end ? end : stop + 1;
    const QByteArrayView name = at->value;
    const CssTokenRange prelude{at + 1, stop};
    const bool applies =
        (equalsIgnoringAsciiCase(name, "media") && mediaQueryListApplies(prelude)) ||
        (equalsIgnoringAsciiCase(name, "supports") && supportsConditionApplies(prelude)) ||
        equalsIgnoringAsciiCase(name, "layer");
    if (applies && nesting < kMaxBlockNesting)
        appendRules(CssTokenRange::inside(stop), false, nesting + 1, rules);
    return stop->afterComponent();
}

// https://drafts.csswg.org/css-syntax-3/#consume-qualified-rule: a prelude, read as a
// selector list, and a block of declarations. Returns where the rule ends.
const CssToken *consumeQualifiedRule(const CssToken *first, const CssToken *end, StyleRules &rules)
{
    const CssToken *open = findComponent(first, end, Kind::OpenCurly, Kind::OpenCurly);
    if (open == end)
        return end; // a prelude the input ends in: no rule
    std::vector<CssDeclaration> declarations = parseCssDeclarations(CssTokenRange::inside(open));
    if (declarations.empty())
        return open->afterComponent();
    std::vector<CssSelector> selectors = parseCssSelectorList({first, open});
    if (selectors.empty())
        return open->afterComponent();
    const auto block = std::uint32_t(rules.blocks.size());
    rules.blocks.push_back(std::move(declarations));
    for (CssSelector &selector : selectors) {
        const auto order = std::uint32_t(rules.rules.size());
        rules.rules.push_back({std::move(selector), block, order});
    }
    return open->afterComponent();
}

// https://drafts.csswg.org/css-syntax-3/#consume-list-of-rules: a style sheet's (at the top
// level) or a group rule's, with at-rules and style rules in turn.
void appendRules(CssTokenRange list, bool topLevel, int nesting, StyleRules &rules)
{
    const CssToken *token = list.first;
    while (token != list.last) {
        WorkCounter::add();
        // ↪ whitespace; ↪ CDO, CDC at the top level: passed over.
        if (token->is(Kind::Whitespace) ||
            (topLevel && (token->is(Kind::Cdo) || token->is(Kind::Cdc)))) {
            ++token;
            continue;
        }
        // ↪ at-keyword: an at-rule. ↪ anything else: a qualified rule.
        token = token->is(Kind::AtKeyword) ? consumeAtRule(token, list.last, nesting, rules)
                                           : consumeQualifiedRule(token, list.last, rules);
    }
}

} // namespace

// https://drafts.csswg.org/css-syntax-3/#parse-stylesheet
void appendStyleSheet(QByteArrayView css, StyleRules &rules)
{
    const CssTokenList tokens(css);
    appendRules(tokens.all(), true, 0, rules);
}
