#include "StyleResolver.h"

#include "AsciiText.h"
#include "CssTokenizer.h"
#include "DefaultStyle.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <array>
#include <cstdint>
#include <tuple>

namespace {

Display blockified(Display display)
{
    switch (display) {
    case Display::Inline:
    case Display::InlineBlock:
    case Display::Ruby:
    case Display::RubyText:
    case Display::TableRowGroup:
    case Display::TableHeaderGroup:
    case Display::TableFooterGroup:
    case Display::TableRow:
    case Display::TableCell:
    case Display::TableColumnGroup:
    case Display::TableColumn:
    case Display::TableCaption:
        return Display::Block;
    case Display::InlineTable:
        return Display::Table;
    case Display::InlineFlex:
        return Display::Flex;
    case Display::InlineGrid:
        return Display::Grid;
    case Display::WebkitInlineBox:
        return Display::WebkitBox;
    default:
        return display;
    }
}

// What a block-level box becomes on a ruby's line: the same box, laid out inline. As Chromium
// does, a list item becomes an inline box, and a block an inline-block.
Display inlinified(Display display)
{
    switch (display) {
    case Display::ListItem:
        return Display::Inline;
    case Display::Block:
    case Display::FlowRoot:
        return Display::InlineBlock;
    case Display::Table:
        return Display::InlineTable;
    case Display::Flex:
        return Display::InlineFlex;
    case Display::Grid:
        return Display::InlineGrid;
    case Display::WebkitBox:
        return Display::WebkitInlineBox;
    default:
        return display;
    }
}

// Controls, fieldsets and details make a box of their own kind whatever table or ruby display
// they are given, inline ones an inline-block; a legend is always a block.
Display ownBox(const HtmlNode *element, Display display)
{
    if (namespaceOf(element) != ElementNamespace::Html || display == Display::None ||
        display == Display::Contents)
        return display;
    switch (tagOf(element)) {
    case HtmlTag::Legend:
        return blockified(display);
    case HtmlTag::Fieldset:
    case HtmlTag::Select:
    case HtmlTag::Details:
        return isTableInternal(display) ? Display::Block
               : display == Display::Inline || display == Display::Ruby ||
                       display == Display::RubyText
                   ? Display::InlineBlock
                   : display;
    case HtmlTag::Button:
        return isTableInternal(display) || display == Display::Inline ? Display::InlineBlock
                                                                      : display;
    default:
        return display;
    }
}

// https://drafts.csswg.org/css-display-3/#unbox
// display: contents on a replaced element or a form control (and, in Chromium, an option,
// MathML's elements and SVG's graphics) computes to none: there is no content to lay out without
// the element's own box.
bool hasNoContentsWithoutBox(const HtmlNode *element)
{
    switch (namespaceOf(element)) {
    case ElementNamespace::Html:
        switch (tagOf(element)) {
        case HtmlTag::Br:
        case HtmlTag::Wbr:
        case HtmlTag::Meter:
        case HtmlTag::Progress:
        case HtmlTag::Embed:
        case HtmlTag::Object:
        case HtmlTag::Audio:
        case HtmlTag::Iframe:
        case HtmlTag::Img:
        case HtmlTag::Image:
        case HtmlTag::Video:
        case HtmlTag::Frame:
        case HtmlTag::Frameset:
        case HtmlTag::Input:
        case HtmlTag::Textarea:
        case HtmlTag::Select:
        case HtmlTag::Keygen:
        case HtmlTag::Option:
            return true;
        default:
            return elementName(element) == "canvas";
        }
    case ElementNamespace::MathMl:
        return true;
    case ElementNamespace::Svg: {
        const std::string_view name = elementName(element);
        return name != "g" && name != "use" && name != "tspan" && name != "textPath" && name != "a";
    }
    }
    return false;
}

bool isFlexOrGridContainer(Display display)
{
    return display == Display::Flex || display == Display::InlineFlex || display == Display::Grid ||
           display == Display::InlineGrid;
}

// The box a child of display `display` gets in a parent of style `parent`: floats, absolutely
// placed boxes and flex or grid items (also through display: contents) are laid out as blocks,
// what a ruby's line holds inline.
Display laidOutIn(const ComputedStyle &parent, Display display, bool outOfFlow)
{
    if (display == Display::None)
        return display;
    if (outOfFlow || parent.blockifiesChildren)
        return blockified(display);
    return parent.rubyLine ? inlinified(display) : display;
}

// https://drafts.csswg.org/css-cascade-4/#cascade-sort
// The steps that can tell our declarations apart, in order: 1. origin and importance
// (important over normal; every rule here is the page's own, the browser's own sheet being
// the defaults computedStyle starts from), 3. element-attached styles (the style attribute
// over the sheets), 5. specificity, 6. order of appearance. Context (step 2) never differs:
// there are no shadow trees.
// NOTE: layers (step 4) are not told apart: the rules of @layer blocks sort as unlayered ones.
using Precedence = std::tuple<bool, bool, std::uint32_t, std::uint32_t>;

struct Winner
{
    const CssDeclaration *declaration = nullptr;
    Precedence precedence{};
};

using Winners = std::array<Winner, kCssPropertyCount>;

// The cascaded value of each property: the declaration that won, for the element's own box
// and for the boxes ::before and ::after generate.
struct Cascaded
{
    Winners element;
    Winners before;
    Winners after;
};

// Keeps the declaration when it sorts after the one that wins so far. The sort is a running
// maximum, so it needs no list: the later of two equal declarations wins (step 6).
void consider(Winners &winners, const CssDeclaration &declaration, bool inlineStyle,
              std::uint32_t specificity, std::uint32_t order)
{
    Winner &winner = winners[size_t(declaration.property)];
    const Precedence precedence{declaration.important, inlineStyle, specificity, order};
    if (!winner.declaration || precedence >= winner.precedence)
        winner = {&declaration, precedence};
}

// https://drafts.csswg.org/css-cascade-4/#cascade-sort
// The declarations of the matched rules and the style attribute, sorted per property down to
// the one that wins. The style attribute counts as a rule of specificity 0, after every sheet.
Cascaded cascade(const StyleRules &rules, const std::vector<std::uint32_t> &matched,
                 const std::vector<CssDeclaration> &inlineStyle)
{
    Cascaded cascaded;
    for (const std::uint32_t index : matched) {
        const StyleRules::Rule &rule = rules.rules[index];
        WorkCounter::add(rules.blocks[rule.block].size());
        Winners &target = rule.selector.pseudoElement == CssPseudoElement::Before ? cascaded.before
                          : rule.selector.pseudoElement == CssPseudoElement::After
                              ? cascaded.after
                              : cascaded.element;
        for (const CssDeclaration &declaration : rules.blocks[rule.block])
            consider(target, declaration, false, rule.selector.specificity, rule.order);
    }
    for (const CssDeclaration &declaration : inlineStyle)
        consider(cascaded.element, declaration, true, 0, 0);
    return cascaded;
}

// The box ::before or ::after (`closing`) makes in `element` of style `holder`, from the
// declarations that won for it, or else the browser's own (the quotation marks of <q>).
GeneratedBox generatedBox(const Winners &winners, const HtmlNode *element,
                          const ComputedStyle &holder, bool closing)
{
    const auto valueOf = [&](CssProperty property) -> const CssDeclaration * {
        const CssDeclaration *declaration = winners[std::size_t(property)].declaration;
        return declaration && declaration->keyword == CssKeyword::Value ? declaration : nullptr;
    };
    const CssDeclaration *declared = valueOf(CssProperty::Content);
    const bool quotation =
        namespaceOf(element) == ElementNamespace::Html && elementName(element) == "q";
    const CssContent content = declared    ? CssContent(declared->value)
                               : quotation ? CssContent::Text
                                           : CssContent::None;
    if (content == CssContent::None)
        return {};
    // Placed out of the lines, it changes none of them.
    const CssDeclaration *floating = valueOf(CssProperty::Float);
    const CssDeclaration *position = valueOf(CssProperty::Position);
    if ((floating && floating->value != 0) || (position && position->value != 0))
        return {};
    Display display = Display::Inline;
    if (const CssDeclaration *shown = winners[std::size_t(CssProperty::Display)].declaration) {
        if (shown->keyword == CssKeyword::Value)
            display = Display(shown->value);
        else if (shown->keyword == CssKeyword::Inherit)
            display = holder.display;
    }
    return {laidOutIn(holder, display, false), content == CssContent::Text,
            !declared && quotation && closing};
}

// Whether the box leaves the lines, from float and position; read only to set outOfFlow and
// positioned.
struct Placement
{
    bool floating = false;
    bool positioned = false;
};

// https://drafts.csswg.org/css-cascade-4/#defaulting
// One cascaded value applied over what the element has without it: the browser's default, or
// for an inherited property (visibility, white-space, text-transform) the parent's; each
// property resolves `inherit`, `initial`, `unset` and `revert` in its own branch.
void applyCascaded(const CssDeclaration &declaration, const HtmlNode *element,
                   const ComputedStyle &parent, ComputedStyle &style, Placement &placement)
{
    const CssKeyword keyword = declaration.keyword;
    const std::uint8_t value = declaration.value;
    switch (declaration.property) {
    case CssProperty::Display:
        if (keyword == CssKeyword::Value)
            style.display = Display(value);
        else if (keyword == CssKeyword::Inherit)
            style.display = parent.display;
        else if (keyword == CssKeyword::Revert)
            style.display = userAgentDisplay(element);
        else
            style.display = Display::Inline;
        break;
    case CssProperty::Visibility:
        if (keyword == CssKeyword::Value)
            style.visible = value != 0;
        else if (keyword == CssKeyword::Initial)
            style.visible = true;
        break;
    case CssProperty::WhiteSpace:
        if (keyword == CssKeyword::Value)
            style.whiteSpace = WhiteSpace(value);
        else if (keyword == CssKeyword::Initial)
            style.whiteSpace = WhiteSpace::Normal;
        else if (keyword != CssKeyword::Revert)
            style.whiteSpace = parent.whiteSpace;
        break;
    case CssProperty::TextTransform:
        if (keyword == CssKeyword::Value)
            style.textTransform = TextTransform(value);
        else if (keyword == CssKeyword::Initial)
            style.textTransform = TextTransform::None;
        else if (keyword != CssKeyword::Revert)
            style.textTransform = parent.textTransform; // not <mi>'s own math-auto
        break;
    case CssProperty::Float:
        placement.floating = keyword == CssKeyword::Value && value != 0;
        break;
    case CssProperty::Content: // only generated boxes have it
        break;
    case CssProperty::Position:
        if (keyword == CssKeyword::Value)
            placement.positioned = value != 0;
        else if (keyword == CssKeyword::Revert)
            placement.positioned = positionedByDefault(element);
        else
            placement.positioned = false;
        break;
    }
}

// https://drafts.csswg.org/css-cascade-4/#computed
// The computed style from the cascaded values: each property defaulted or inherited
// (https://drafts.csswg.org/css-cascade-4/#inheriting), then the box its display makes where
// it is laid out (https://drafts.csswg.org/css-display-3/#transformations).
ComputedStyle computedStyle(const HtmlNode *element, const ComputedStyle &parent,
                            const Cascaded &cascaded, bool quirksMode)
{
    ComputedStyle style;
    style.display = defaultDisplay(element);
    style.visible = parent.visible;
    style.whiteSpace = defaultWhiteSpace(element, quirksMode).value_or(parent.whiteSpace);
    style.textTransform = defaultTextTransform(element).value_or(parent.textTransform);
    Placement placement{false, positionedByDefault(element)};
    for (const Winner &winner : cascaded.element) {
        if (winner.declaration)
            applyCascaded(*winner.declaration, element, parent, style, placement);
    }
    if (alwaysHidden(element) ||
        (style.display == Display::Contents && hasNoContentsWithoutBox(element)))
        style.display = Display::None;
    style.display = ownBox(element, style.display);
    // A ruby's line does not float what is in it.
    style.outOfFlow = (placement.floating && !parent.rubyLine) || placement.positioned;
    style.positioned = placement.positioned;
    // A ruby laid out as a block (a flex item, a float) still holds a ruby's line; an annotation
    // so laid out does not.
    const bool ruby = style.display == Display::Ruby;
    style.display = laidOutIn(parent, style.display, style.outOfFlow);
    style.blockifiesChildren = isFlexOrGridContainer(style.display) ||
                               (style.display == Display::Contents && parent.blockifiesChildren);
    style.rubyLine = ruby || style.display == Display::RubyText ||
                     (parent.rubyLine &&
                      (style.display == Display::Inline || style.display == Display::Contents));
    style.before = generatedBox(cascaded.before, element, style, false);
    style.after = generatedBox(cascaded.after, element, style, true);
    return style;
}

} // namespace

StyleResolver::StyleResolver(const std::vector<QByteArrayView> &styleSheets, bool quirksMode,
                             std::size_t elementCount)
    : m_matching(quirksMode, 0), m_byKnownTag(std::size_t(HtmlTag::Count))
{
    std::int64_t sheetBytes = 0;
    for (const QByteArrayView text : styleSheets)
        sheetBytes += text.size();
    m_matching.allow(kStepsPerSheetByte * sheetBytes +
                     kStepsPerElement * std::int64_t(elementCount));
    for (const QByteArrayView text : styleSheets)
        appendStyleSheet(text, m_rules);
    WorkCounter::add(m_rules.rules.size());
    for (std::uint32_t rule = 0; rule < m_rules.rules.size(); ++rule)
        index(rule);
}

// Class and id names compare without case in quirks mode: they are indexed lowered then.
const std::string &StyleResolver::key(std::string_view name) const
{
    m_key.assign(name);
    WorkCounter::add(name.size());
    if (m_matching.quirksMode()) {
        for (char &c : m_key)
            c = toLowerAscii(c);
    }
    return m_key;
}

void StyleResolver::index(std::uint32_t rule)
{
    const CssCompound &last = m_rules.rules[rule].selector.compounds.back();
    if (!last.ids.empty())
        m_byId[key(last.ids.front())].push_back(rule);
    else if (!last.classes.empty())
        m_byClass[key(last.classes.front())].push_back(rule);
    else if (last.tagId != HtmlTag::Unknown)
        m_byKnownTag[std::size_t(last.tagId)].push_back(rule);
    else if (!last.tag.empty())
        m_byOtherTag[last.tag].push_back(rule);
    else
        m_universal.push_back(rule);
}

void StyleResolver::addCandidates(const Bucket &bucket) const
{
    if (!bucket.empty())
        m_candidates.push_back(&bucket);
}

void StyleResolver::addCandidates(const std::unordered_map<std::string, Bucket> &map,
                                  std::string_view name) const
{
    const auto found = map.find(key(name));
    if (found != map.end())
        addCandidates(found->second);
}

// https://drafts.csswg.org/css-cascade-4/#filtering
// The rules whose selectors match the element, into m_matched; m_matched and m_candidates are
// kept from element to element, so collecting allocates nothing once they have grown.
// The buckets by id, class and tag replace trying every rule of every sheet: a rule is tried
// only where its last compound's first id, class or tag is the element's (checked by
// tst_stylecost's matching rows and the page-text comparison with Chromium).
void StyleResolver::collectMatchingRules(const HtmlNode *element) const
{
    m_candidates.clear();
    m_matched.clear();
    std::int64_t attributeBytes = 0;
    const HtmlElement *data = asElement(element);
    WorkCounter::add(data->attributeCount);
    for (std::uint32_t i = 0; i < data->attributeCount; ++i)
        attributeBytes += std::int64_t(data->attributes[i].value.size());
    m_matching.allow(kStepsPerAttributeByte * attributeBytes);
    if (!m_rules.rules.empty() && !m_matching.exhausted()) {
        m_matching.setSubject(element);
        if (const auto id = attributeValue(element, "id"); id && !id->empty())
            addCandidates(m_byId, *id);
        // Each distinct class once: a rule comes from one bucket, so no rule is tried twice.
        if (!m_byClass.empty()) {
            for (const std::string_view word : m_matching.classesOf(element).words())
                addCandidates(m_byClass, word);
        }
        const HtmlTag tag = tagOf(element);
        if (tag != HtmlTag::Unknown)
            addCandidates(m_byKnownTag[std::size_t(tag)]);
        else if (!m_byOtherTag.empty())
            addCandidates(m_byOtherTag, elementName(element));
        addCandidates(m_universal);
    }
    // Each rule tried takes from the budget, so a spent budget ends the loop: a bucket of
    // many rules costs each element no more than its allowance.
    for (const Bucket *bucket : m_candidates) {
        for (const std::uint32_t index : *bucket) {
            if (m_matching.exhausted())
                break;
            WorkCounter::add();
            if (cssSelectorMatches(m_rules.rules[index].selector, element, m_matching))
                m_matched.push_back(index);
        }
    }
}

// https://drafts.csswg.org/css-cascade-4/#value-stages
// The declared values (collect), the cascaded value of each property (cascade), and the
// computed values (compute). Used and actual values are layout's, which no text here needs.
ComputedStyle StyleResolver::computeStyle(const HtmlNode *element,
                                          const ComputedStyle &parent) const
{
    collectMatchingRules(element);
    std::vector<CssDeclaration> inlineStyle;
    if (const auto style = attributeValue(element, "style"))
        inlineStyle = parseCssDeclarations(CssTokenList(asView(*style)).all());
    return computedStyle(element, parent, cascade(m_rules, m_matched, inlineStyle),
                         m_matching.quirksMode());
}
