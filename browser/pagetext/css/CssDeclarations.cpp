#include "CssDeclarations.h"

#include "CssText.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <optional>

namespace {

template <typename T> struct Keyword
{
    QByteArrayView name; // its length known up front: lookups compare many entries
    T value;
};

template <typename T, size_t N>
std::optional<T> lookup(const Keyword<T> (&table)[N], QByteArrayView word)
{
    for (const Keyword<T> &entry : table) {
        if (equalsIgnoringAsciiCase(word, entry.name))
            return entry.value;
    }
    return std::nullopt;
}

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
    {"-webkit-box", Display::Block},
    {"-webkit-inline-box", Display::InlineBlock},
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

constexpr Keyword<bool> kVisibilities[] = {
    {"visible", true},
    {"hidden", false},
    {"collapse", false},
};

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

constexpr Keyword<bool> kFloats[] = {
    {"none", false}, {"left", true}, {"right", true}, {"inline-start", true}, {"inline-end", true},
};

constexpr Keyword<bool> kPositions[] = {
    {"static", false},         {"relative", false}, {"sticky", false},
    {"-webkit-sticky", false}, {"absolute", true},  {"fixed", true},
};

constexpr Keyword<CssKeyword> kWideKeywords[] = {
    {"inherit", CssKeyword::Inherit},     {"initial", CssKeyword::Initial},
    {"unset", CssKeyword::Unset},         {"revert", CssKeyword::Revert},
    {"revert-layer", CssKeyword::Revert},
};

constexpr Keyword<CssProperty> kProperties[] = {
    {"display", CssProperty::Display},
    {"visibility", CssProperty::Visibility},
    {"white-space", CssProperty::WhiteSpace},
    {"text-transform", CssProperty::TextTransform},
    {"float", CssProperty::Float},
    {"position", CssProperty::Position},
    {"content", CssProperty::Content},
};

// Collapses inner runs of white space, so "inline  flex" finds its keyword.
QByteArray normalizedValue(QByteArrayView value)
{
    QByteArray out;
    bool space = false;
    for (const char c : value) {
        if (isAsciiWhitespace(c)) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The value of `content`, told apart only as far as the box goes; other values are invalid.
std::optional<CssContent> contentValue(QByteArrayView value)
{
    if (value == "none" || value == "normal")
        return CssContent::None;
    if (value == "\"\"" || value == "''" || value == "no-open-quote" || value == "no-close-quote")
        return CssContent::Empty;
    static constexpr const char *kStarts[] = {
        "\"",         "'",          "url(",       "counter(",
        "counters(",  "attr(",      "image-set(", "linear-gradient(",
        "open-quote", "close-quote"};
    for (const char *start : kStarts) {
        if (value.startsWith(start))
            return CssContent::Text;
    }
    return std::nullopt;
}

// https://drafts.csswg.org/css-syntax-3/#consume-declaration: name, colon, value, and
// !important at its end (https://drafts.csswg.org/css-cascade-4/#importance).
std::optional<CssDeclaration> parseDeclaration(QByteArrayView text)
{
    // The searches and trims below each read the declaration at most once.
    WorkCounter::add(text.size());
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<CssProperty> property =
        lookup(kProperties, trimmedAscii(text.first(colon)));
    if (!property)
        return std::nullopt;

    CssDeclaration declaration{*property};
    QByteArrayView value = trimmedAscii(text.sliced(colon + 1));
    const qsizetype bang = value.lastIndexOf('!');
    if (bang >= 0) {
        if (!equalsIgnoringAsciiCase(trimmedAscii(value.sliced(bang + 1)), "important"))
            return std::nullopt;
        declaration.important = true;
        value = trimmedAscii(value.first(bang));
    }
    const QByteArray word = normalizedValue(value);
    if (const std::optional<CssKeyword> wide = lookup(kWideKeywords, word)) {
        declaration.keyword = *wide;
        return declaration;
    }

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
        if (const auto content = contentValue(word))
            parsed = std::uint8_t(*content);
        break;
    }
    if (!parsed)
        return std::nullopt;
    declaration.value = *parsed;
    return declaration;
}

} // namespace

// https://drafts.csswg.org/css-syntax-3/#parse-list-of-declarations, split at the semicolons
// outside brackets; a declaration not understood is dropped, the others stand.
std::vector<CssDeclaration> parseCssDeclarations(QByteArrayView block)
{
    std::vector<CssDeclaration> declarations;
    for (const QByteArrayView part : splitCssTopLevel(block, ';', "()"))
        if (auto declaration = parseDeclaration(part))
            declarations.push_back(*declaration);
    return declarations;
}
