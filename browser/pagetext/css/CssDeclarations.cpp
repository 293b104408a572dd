/*
 * Turns the tokens of a CSS declaration block into the few declarations that affect which text is
 * shown and where lines break. parseCssDeclarations splits the block and hands each piece to
 * parseDeclaration, which finds the property, strips a trailing "!important" and looks the value
 * up in the keyword tables. The result carries either a CSS-wide keyword or a small number whose
 * meaning depends on the property. Whatever the tables do not know is dropped on its own, without
 * affecting its neighbours.
 */
#include "CssDeclarations.h"

#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <QByteArray>

#include <optional>

namespace {

template <typename T> struct Keyword
{
    QByteArrayView name; // its length known up front: lookups compare many entries
    T value;
};

// A linear search that ignores ASCII case and returns the first match. No table has an empty name,
// so an empty word finds nothing; keywordValue relies on that to reject a value.
template <typename T, size_t N>
std::optional<T> lookup(const Keyword<T> (&table)[N], QByteArrayView word)
{
    for (const Keyword<T> &entry : table) {
        if (equalsIgnoringAsciiCase(word, entry.name))
            return entry.value;
    }
    return std::nullopt;
}

// Names of several words must be written with single spaces, as keywordValue joins them. Word
// order counts: "block flow" is found, "flow block" is not.
constexpr Keyword<Display> kDisplays[] = {
    {"none", Display::None},
    {"contents", Display::Contents},
    {"inline", Display::Inline},
    {"inline-block", Display::InlineBlock},
    {"block", Display::Block},
    {"flow-root", Display::FlowRoot},
    {"list-item", Display::ListItem},
    {"flex", Display::Flex},
    {"inline-flex", Display::InlineFlex},
    {"grid", Display::Grid},
    {"inline-grid", Display::InlineGrid},
    {"table", Display::Table},
    {"inline-table", Display::InlineTable},
    {"table-row-group", Display::TableRowGroup},
    {"table-header-group", Display::TableHeaderGroup},
    {"table-footer-group", Display::TableFooterGroup},
    {"table-row", Display::TableRow},
    {"table-cell", Display::TableCell},
    {"table-column-group", Display::TableColumnGroup},
    {"table-column", Display::TableColumn},
    {"table-caption", Display::TableCaption},
    {"ruby", Display::Ruby},
    {"ruby-text", Display::RubyText},
    // The old box layout: Chromium leaves its children as they are (no flex items), and
    // line clamping uses it.
    {"-webkit-box", Display::WebkitBox},
    {"-webkit-inline-box", Display::WebkitInlineBox},
    {"-webkit-flex", Display::Flex},
    {"-webkit-inline-flex", Display::InlineFlex},
    {"-ms-flexbox", Display::Flex},
    {"-ms-inline-flexbox", Display::InlineFlex},
    // The two-keyword forms pages use.
    {"block flow", Display::Block},
    {"inline flow", Display::Inline},
    {"block flow-root", Display::FlowRoot},
    {"inline flow-root", Display::InlineBlock},
    {"block flex", Display::Flex},
    {"inline flex", Display::InlineFlex},
    {"block grid", Display::Grid},
    {"inline grid", Display::InlineGrid},
    {"block table", Display::Table},
    {"inline table", Display::InlineTable},
    {"block flow list-item", Display::ListItem},
};

// True means visible. Here "collapse" counts as hidden for every element, table rows included.
constexpr Keyword<bool> kVisibilities[] = {
    {"visible", true},
    {"hidden", false},
    {"collapse", false},
};

// Only what happens to spaces and line breaks matters here, so "break-spaces" and the prefixed
// names share PreWrap.
constexpr Keyword<WhiteSpace> kWhiteSpaces[] = {
    {"normal", WhiteSpace::Normal},
    {"nowrap", WhiteSpace::Nowrap},
    {"pre", WhiteSpace::Pre},
    {"pre-wrap", WhiteSpace::PreWrap},
    {"pre-line", WhiteSpace::PreLine},
    {"break-spaces", WhiteSpace::PreWrap},
    {"-moz-pre-wrap", WhiteSpace::PreWrap},
    {"-pre-wrap", WhiteSpace::PreWrap},
    {"-o-pre-wrap", WhiteSpace::PreWrap},
};

constexpr Keyword<TextTransform> kTextTransforms[] = {
    {"none", TextTransform::None},           {"uppercase", TextTransform::Uppercase},
    {"lowercase", TextTransform::Lowercase}, {"capitalize", TextTransform::Capitalize},
    {"math-auto", TextTransform::MathAuto},
};

// True means the element leaves the flow, whichever side it floats to.
constexpr Keyword<bool> kFloats[] = {
    {"none", false}, {"left", true}, {"right", true}, {"inline-start", true}, {"inline-end", true},
};

// True means absolutely placed. Relative and sticky boxes keep their place among the lines, so
// they count like static ones.
constexpr Keyword<bool> kPositions[] = {
    {"static", false},         {"relative", false}, {"sticky", false},
    {"-webkit-sticky", false}, {"absolute", true},  {"fixed", true},
};

// Valid for every property, and therefore tried before the property's own table.
constexpr Keyword<CssKeyword> kWideKeywords[] = {
    {"inherit", CssKeyword::Inherit},     {"initial", CssKeyword::Initial},
    {"unset", CssKeyword::Unset},         {"revert", CssKeyword::Revert},
    {"revert-layer", CssKeyword::Revert},
};

// The properties this engine reads. A declaration of any other is dropped before its value is
// looked at.
constexpr Keyword<CssProperty> kProperties[] = {
    {"display", CssProperty::Display},
    {"visibility", CssProperty::Visibility},
    {"white-space", CssProperty::WhiteSpace},
    {"text-transform", CssProperty::TextTransform},
    {"float", CssProperty::Float},
    {"position", CssProperty::Position},
    {"content", CssProperty::Content},
};

using Kind = CssToken::Kind;

// The words of a keyword value, one space between them, so that "inline  flex" finds its
// keyword; empty when anything but names is in it. A lone word is viewed, not copied.
QByteArrayView keywordValue(CssTokenRange value, QByteArray &joined)
{
    // The view points into the token, so it does not need the buffer.
    if (value.first + 1 == value.last && value.first->is(Kind::Ident))
        return value.first->value;
    for (const CssToken &token : value) {
        if (token.is(Kind::Whitespace))
            continue;
        // One number, string or function makes the whole value no keyword, even when names came
        // before it.
        if (!token.is(Kind::Ident))
            return {};
        if (!joined.isEmpty())
            joined += ' ';
        joined += token.value;
    }
    // This view points into the caller's buffer, which must start empty and outlive the result.
    return joined;
}

// The value of `content`, told apart only as far as the box goes; other values are invalid.
std::optional<CssContent> contentValue(CssTokenRange value)
{
    // The value must not be empty; parseDeclaration returns before this call if it is.
    const CssToken &first = *value.first;
    // True when the first component is the whole value. A function counts with its arguments, so
    // attr(title) is alone.
    const bool alone = first.afterComponent() == value.last;
    if (first.is(Kind::Ident)) {
        if (alone && (equalsIgnoringAsciiCase(first.value, "none") ||
                      equalsIgnoringAsciiCase(first.value, "normal")))
            return CssContent::None;
        // These print nothing, but unlike "none" they are content, so they give Empty.
        if (alone && (equalsIgnoringAsciiCase(first.value, "no-open-quote") ||
                      equalsIgnoringAsciiCase(first.value, "no-close-quote")))
            return CssContent::Empty;
        // Need not stand alone: open-quote followed by a string is still text.
        if (equalsIgnoringAsciiCase(first.value, "open-quote") ||
            equalsIgnoringAsciiCase(first.value, "close-quote"))
            return CssContent::Text;
        return std::nullopt;
    }
    // An empty string gives Empty only by itself. With anything after it the value counts as Text,
    // without a look at what follows.
    if (first.is(Kind::String))
        return alone && first.value.isEmpty() ? CssContent::Empty : CssContent::Text;
    if (first.is(Kind::Url))
        return CssContent::Text;
    if (first.is(Kind::Function)) {
        // Any other function leaves the value invalid, so the declaration is dropped.
        static constexpr const char *kFunctions[] = {"url",  "counter",   "counters",
                                                     "attr", "image-set", "linear-gradient"};
        for (const char *function : kFunctions) {
            if (equalsIgnoringAsciiCase(first.value, function))
                return CssContent::Text;
        }
    }
    return std::nullopt;
}

// https://drafts.csswg.org/css-syntax-3/#consume-declaration: a name, a colon, the value, and
// "!" "important" as its last two tokens (https://drafts.csswg.org/css-cascade-4/#importance).
std::optional<CssDeclaration> parseDeclaration(CssTokenRange tokens)
{
    const CssToken *name = skipCssWhitespace(tokens.first, tokens.last);
    if (name == tokens.last || !name->is(Kind::Ident))
        return std::nullopt;
    const std::optional<CssProperty> property = lookup(kProperties, name->value);
    if (!property)
        return std::nullopt;
    const CssToken *colon = skipCssWhitespace(name + 1, tokens.last);
    if (colon == tokens.last || !colon->is(Kind::Colon))
        return std::nullopt;

    CssDeclaration declaration{*property};
    CssTokenRange value = CssTokenRange{colon + 1, tokens.last}.trimmed();
    // Reads the mark from the end, allowing white space around the "!". For "none ! important" the
    // last word matches, the trimmed rest ends in "!", and "none" remains. In "display: important"
    // nothing precedes the word, so it stays as the value and later fails the lookup.
    if (!value.empty() && value.last[-1].is(Kind::Ident) &&
        equalsIgnoringAsciiCase(value.last[-1].value, "important")) {
        const CssTokenRange before = CssTokenRange{value.first, value.last - 1}.trimmed();
        if (!before.empty() && before.last[-1].isDelim('!')) {
            declaration.important = true;
            value = CssTokenRange{before.first, before.last - 1}.trimmed();
        }
    }
    // Also catches "display: !important", whose value is empty once the mark is gone. The
    // functions below read the first token and depend on this.
    if (value.empty())
        return std::nullopt;
    // Declared here because word may be a view into it and is used down to the end of the switch.
    QByteArray joined;
    const QByteArrayView word = keywordValue(value, joined);
    if (const std::optional<CssKeyword> wide = lookup(kWideKeywords, word)) {
        declaration.keyword = *wide;
        return declaration;
    }

    // Holds an enum value or a bool as a plain number; only the property tells which, so readers
    // must convert it back by the same pairing.
    std::optional<std::uint8_t> parsed;
    switch (*property) {
    case CssProperty::Display:
        if (const auto display = lookup(kDisplays, word))
            parsed = std::uint8_t(*display);
        break;
    case CssProperty::Visibility:
        if (const auto visible = lookup(kVisibilities, word))
            parsed = std::uint8_t(*visible);
        break;
    case CssProperty::WhiteSpace:
        if (const auto whiteSpace = lookup(kWhiteSpaces, word))
            parsed = std::uint8_t(*whiteSpace);
        break;
    case CssProperty::TextTransform:
        if (const auto transform = lookup(kTextTransforms, word))
            parsed = std::uint8_t(*transform);
        break;
    case CssProperty::Float:
        if (const auto floating = lookup(kFloats, word))
            parsed = std::uint8_t(*floating);
        break;
    case CssProperty::Position:
        if (const auto outOfFlow = lookup(kPositions, word))
            parsed = std::uint8_t(*outOfFlow);
        break;
    case CssProperty::Content:
        // Works on the tokens, not on word, which is empty for strings and functions.
        if (const auto content = contentValue(value))
            parsed = std::uint8_t(*content);
        break;
    }
    // An unknown value yields no declaration at all, so it cannot replace a valid one given
    // earlier.
    if (!parsed)
        return std::nullopt;
    declaration.value = *parsed;
    return declaration;
}

} // namespace

// https://drafts.csswg.org/css-syntax-3/#consume-block-contents: a declaration ends at a
// semicolon; the tokens before a {}-block make a nested rule with it, which this engine
// drops. A declaration not understood is dropped; the others stand.
std::vector<CssDeclaration> parseCssDeclarations(CssTokenRange block)
{
    std::vector<CssDeclaration> declarations;
    // The first token of the piece not yet parsed.
    const CssToken *start = block.first;
    for (const CssToken *token = block.first; token != block.last;) {
        WorkCounter::add();
        // Steps over a function or bracketed block as a whole, so a semicolon inside parentheses
        // does not end the declaration.
        const CssToken *next = token->afterComponent();
        if (token->is(Kind::Semicolon) || token->is(Kind::OpenCurly)) {
            if (token->is(Kind::Semicolon)) {
                if (auto declaration = parseDeclaration({start, token}))
                    declarations.push_back(*declaration);
            }
            // After a {}-block the next piece starts behind its closing brace. In "a { display:
            // none } display: block" the first part is skipped and only "display: block" is
            // parsed.
            start = next;
        }
        token = next;
    }
    // The last declaration may lack its semicolon. If nothing is left after the final one,
    // parseDeclaration finds no name and adds nothing.
    if (auto declaration = parseDeclaration({start, block.last}))
        declarations.push_back(*declaration);
    return declarations;
}
