/*
 * Works out the few style properties that decide how an element's text reads. The constructor
 * parses the page's sheets into one rule list, then files each rule number under one feature its
 * last compound needs. For an element, computeStyle collects the rules filed under its id, classes
 * and tag, checks each selector in full, and keeps one winning declaration per property. The
 * winners are then applied over the defaults and the parent's values. Parents must therefore be
 * computed before their children, and the rules do not change after construction.
 */
#include "StyleResolver.h"

#include "CssText.h"
#include "DefaultStyle.h"
#include "HtmlNodes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

namespace {

// The page's own style sheets in document order; template contents are not part of it.
std::vector<QByteArrayView> styleSheetTexts(const GumboNode *document)
{
    // An explicit stack replaces recursion, so the depth of the page does not matter. The views
    // returned point into the tree's text nodes and are valid only while the tree lives.
    std::vector<QByteArrayView> texts;
    std::vector<const GumboNode *> pending{document};
    while (!pending.empty()) {
        const GumboNode *node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_TEMPLATE)
            continue;
        const GumboVector *children = childrenOf(node);
        if (!children)
            continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_STYLE) {
            const char *type = attributeValue(node, "type");
            const char *media = attributeValue(node, "media");
            const bool css = !type || !*type || equalsIgnoringAsciiCase(type, "text/css");
            if (css && (!media || mediaQueryListApplies(media))) {
                for (unsigned i = 0; i < children->length; ++i) {
                    const GumboNode *child = childAt(children, i);
                    if (isTextNode(child))
                        texts.emplace_back(child->v.text.text);
                }
            }
            continue;
        }
        // Reverse order makes the first child the next one popped. Sheets must come out in
        // document order, since the later rule wins a tie.
        for (unsigned i = children->length; i-- > 0;)
            pending.push_back(childAt(children, i));
    }
    return texts;
}

// Changes A to Z only; the bytes of non-ASCII UTF-8 characters pass through untouched.
std::string lowered(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The block-level counterpart of a display value: inline-flex becomes flex, a table cell becomes a
// plain block. Values not listed, None among them, are returned as they are.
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
    default:
        return display;
    }
}

bool isFlexOrGridContainer(Display display)
{
    return display == Display::Flex || display == Display::InlineFlex || display == Display::Grid ||
           display == Display::InlineGrid;
}

// Cascade order: important over normal, the style attribute over sheets, then specificity,
// then the later rule.
using Precedence = std::tuple<bool, bool, std::uint32_t, std::uint32_t>;

// The best declaration so far for one property; null means that none applied and the starting
// value stands. The pointer is borrowed from the rule blocks or from the parsed style attribute,
// which must stay in place until the winners have been read.
struct Winner
{
    const CssDeclaration *declaration = nullptr;
    Precedence precedence{};
};

using Winners = std::array<Winner, 6>;

void consider(Winners &winners, const CssDeclaration &declaration, bool inlineStyle,
              std::uint32_t specificity, std::uint32_t order)
{
    // The property's enum value is the array index, so a new property needs a larger array as well
    // as a case in computeStyle.
    Winner &winner = winners[size_t(declaration.property)];
    const Precedence precedence{declaration.important, inlineStyle, specificity, order};
    // Tuples compare from left to right: an important sheet declaration {true, false, 1, 0} beats
    // a normal inline one {false, true, 0, 0}. Equal precedence goes to the newcomer, because
    // declarations of one block share specificity and order: in "display: none; display: block"
    // the second wins.
    if (!winner.declaration || precedence >= winner.precedence)
        winner = {&declaration, precedence};
}

} // namespace

StyleResolver::StyleResolver(const GumboNode *document, bool quirksMode) : m_quirksMode(quirksMode)
{
    for (const QByteArrayView text : styleSheetTexts(document))
        appendStyleSheet(text, m_rules);
    // Runs after all sheets are in, as the index stores positions in the finished list.
    for (std::uint32_t rule = 0; rule < m_rules.rules.size(); ++rule)
        index(rule);
}

// In quirks mode ids and classes match without regard to ASCII case. Filing and lookup must both
// go through here, or a rule for ".Note" would be missed on an element with class "note".
std::string StyleResolver::key(const std::string &name) const
{
    return m_quirksMode ? lowered(name) : name;
}

// The last compound is the one the element itself has to match. Each rule goes into exactly one
// bucket, the most selective available: "p.a.b" is filed under class "a" only, "p#top.a" under id
// "top". The selector must have at least one compound.
void StyleResolver::index(std::uint32_t rule)
{
    const CssCompound &last = m_rules.rules[rule].selector.compounds.back();
    if (!last.ids.empty())
        m_byId[key(last.ids.front())].push_back(rule);
    else if (!last.classes.empty())
        m_byClass[key(last.classes.front())].push_back(rule);
    else if (!last.tag.empty())
        m_byTag[last.tag].push_back(rule);
    else
        m_universal.push_back(rule);
}

ComputedStyle StyleResolver::computeStyle(const GumboNode *element,
                                          const ComputedStyle &parent) const
{
    const Display defaultValue = defaultDisplay(element);
    const WhiteSpace inheritedWhiteSpace = parent.whiteSpace;
    // The browser's default for the element comes before inheritance. The inherited value is kept
    // apart, since a declaration may still ask for it.
    const WhiteSpace defaultWhite = defaultWhiteSpace(element).value_or(inheritedWhiteSpace);

    Winners winners;
    std::vector<std::uint32_t> candidates;
    const auto addBucket = [&](const auto &map, const std::string &name) {
        const auto found = map.find(name);
        if (found != map.end())
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    };
    if (!m_rules.rules.empty()) {
        if (const char *id = attributeValue(element, "id"); id && *id)
            addBucket(m_byId, key(id));
        if (const char *classes = attributeValue(element, "class")) {
            const std::string_view list(classes);
            size_t start = 0;
            // Splits the class list at CSS white space. Leading, trailing and repeated separators
            // yield no empty names.
            while (start < list.size()) {
                while (start < list.size() && isCssWhitespace(list[start]))
                    ++start;
                size_t end = start;
                while (end < list.size() && !isCssWhitespace(list[end]))
                    ++end;
                if (end > start)
                    addBucket(m_byClass, key(std::string(list.substr(start, end - start))));
                start = end;
            }
        }
        addBucket(m_byTag, elementName(element));
        candidates.insert(candidates.end(), m_universal.begin(), m_universal.end());
        // An element with a class listed twice must not see its rules twice.
        std::sort(candidates.begin(), candidates.end());
        // unique removes only neighbouring duplicates, so it depends on the sort above. In quirks
        // mode "Note note" also looks up the same bucket twice.
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }
    for (const std::uint32_t index : candidates) {
        const StyleRules::Rule &rule = m_rules.rules[index];
        // A bucket vouches for a single feature of the last compound; the other conditions and the
        // ancestors are checked here.
        if (!cssSelectorMatches(rule.selector, element, m_quirksMode))
            continue;
        for (const CssDeclaration &declaration : m_rules.blocks[rule.block])
            consider(winners, declaration, false, rule.selector.specificity, rule.order);
    }
    // Declared outside the if because winners keep pointers into it until the end of the switch
    // below.
    std::vector<CssDeclaration> inlineDeclarations;
    if (const char *style = attributeValue(element, "style")) {
        inlineDeclarations = parseCssDeclarations(withoutCssComments(style));
        // Specificity and order can be zero, as the inline flag already ranks these above sheet
        // declarations of equal importance.
        for (const CssDeclaration &declaration : inlineDeclarations)
            consider(winners, declaration, true, 0, 0);
    }

    // These values hold where no declaration wins: display comes from the element's default,
    // visibility and text transform from the parent.
    ComputedStyle style;
    style.display = defaultValue;
    style.visible = parent.visible;
    style.whiteSpace = defaultWhite;
    style.textTransform = parent.textTransform;
    bool floating = false;
    bool outOfFlow = false;
    for (const Winner &winner : winners) {
        if (!winner.declaration)
            continue;
        const CssDeclaration &declaration = *winner.declaration;
        const CssKeyword keyword = declaration.keyword;
        const std::uint8_t value = declaration.value;
        switch (declaration.property) {
        case CssProperty::Display:
            if (keyword == CssKeyword::Value)
                style.display = Display(value);
            else if (keyword == CssKeyword::Inherit)
                style.display = parent.display;
            else if (keyword != CssKeyword::Revert)
                style.display = Display::Inline;
            break;
        // Inherit, unset and revert need no branch: the parent's value is already in place. Text
        // transform below works the same way.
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
                style.whiteSpace = inheritedWhiteSpace;
            break;
        case CssProperty::TextTransform:
            if (keyword == CssKeyword::Value)
                style.textTransform = TextTransform(value);
            else if (keyword == CssKeyword::Initial)
                style.textTransform = TextTransform::None;
            break;
        case CssProperty::Float:
            floating = keyword == CssKeyword::Value && value != 0;
            break;
        case CssProperty::Position:
            outOfFlow = keyword == CssKeyword::Value && value != 0;
            break;
        }
    }
    // Comes after the cascade, so no declaration of the page can make such an element show.
    if (alwaysHidden(element))
        style.display = Display::None;
    // Floats, absolutely placed boxes and flex or grid items are laid out as blocks.
    style.outOfFlow = floating || outOfFlow;
    // The parent's final display counts here, so an inline child of a flex container becomes a
    // block, and an inline-table one a table.
    if (style.display != Display::None &&
        (style.outOfFlow || isFlexOrGridContainer(parent.display)))
        style.display = blockified(style.display);
    return style;
}
