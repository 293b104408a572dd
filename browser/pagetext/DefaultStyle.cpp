/*
 * Gives the display and white-space values that an element has from its tag, namespace and a few
 * attributes alone, with no style sheet involved. defaultDisplay lets the hidden attribute decide
 * first, then splits by namespace and leaves HTML elements to htmlDisplay. defaultWhiteSpace
 * answers only for the HTML elements that have a value of their own. Nothing is stored between
 * calls.
 */
#include "DefaultStyle.h"

#include "HtmlNodes.h"

namespace {

// Presence is what counts: an attribute with an empty value is there too.
bool hasAttribute(const GumboNode *element, const char *name)
{
    return attributeValue(element, name) != nullptr;
}

// The value is compared without regard to ASCII case, and a missing attribute never matches.
bool attributeIs(const GumboNode *element, const char *name, const char *value)
{
    const char *actual = attributeValue(element, name);
    return actual && equalsIgnoringAsciiCase(actual, value);
}

// Expects an HTML element: tag numbers are shared between namespaces, so defaultDisplay must check
// the namespace before calling this.
Display htmlDisplay(const GumboNode *element)
{
    switch (element->v.element.tag) {
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_PARAM:
    // Holds the parentheses meant for browsers without ruby support; showing them next to RubyText
    // would double the markup's effect.
    case GUMBO_TAG_RP:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
        return Display::None;
    // Without controls an audio element has nothing to show.
    case GUMBO_TAG_AUDIO:
        return hasAttribute(element, "controls") ? Display::InlineBlock : Display::None;
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_LEGEND:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_OPTION:
        return Display::Block;
    case GUMBO_TAG_LI:
        return Display::ListItem;
    case GUMBO_TAG_TABLE:
        return Display::Table;
    case GUMBO_TAG_CAPTION:
        return Display::TableCaption;
    case GUMBO_TAG_THEAD:
        return Display::TableHeaderGroup;
    case GUMBO_TAG_TBODY:
        return Display::TableRowGroup;
    case GUMBO_TAG_TFOOT:
        return Display::TableFooterGroup;
    case GUMBO_TAG_TR:
        return Display::TableRow;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        return Display::TableCell;
    case GUMBO_TAG_COLGROUP:
        return Display::TableColumnGroup;
    case GUMBO_TAG_COL:
        return Display::TableColumn;
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_METER:
    case GUMBO_TAG_PROGRESS:
    case GUMBO_TAG_KEYGEN:
        return Display::InlineBlock;
    case GUMBO_TAG_RUBY:
        return Display::Ruby;
    case GUMBO_TAG_RT:
        return Display::RubyText;
    // Gumbo gives one tag value to all names it doesn't know, so these are told apart by name.
    // Custom elements end up inline.
    case GUMBO_TAG_UNKNOWN: {
        // Elements newer than the parser's tag list.
        const std::string name = elementName(element);
        if (name == "dialog")
            return hasAttribute(element, "open") ? Display::Block : Display::None;
        return name == "search" ? Display::Block : Display::Inline;
    }
    default:
        return Display::Inline;
    }
}

} // namespace

Display defaultDisplay(const GumboNode *element)
{
    // Tested before the namespace, so it applies to SVG and MathML too. The value is not looked
    // at.
    if (hasAttribute(element, "hidden"))
        return Display::None;
    switch (element->v.element.tag_namespace) {
    case GUMBO_NAMESPACE_HTML:
        // alwaysHidden goes first, because htmlDisplay sees only the tag and would make a hidden
        // input an inline block.
        return alwaysHidden(element) ? Display::None : htmlDisplay(element);
    case GUMBO_NAMESPACE_MATHML: {
        const std::string name = elementName(element);
        // Annotations carry another form of the same formula, which would repeat it in the text.
        if (name == "annotation" || name == "annotation-xml")
            return Display::None;
        if (name == "math" && attributeIs(element, "display", "block"))
            return Display::Block;
        return Display::Inline;
    }
    case GUMBO_NAMESPACE_SVG:
        return Display::Inline;
    }
    return Display::Inline;
}

// An empty result means that the element sets no value itself; it is not the same as a value of
// normal.
std::optional<WhiteSpace> defaultWhiteSpace(const GumboNode *element)
{
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return std::nullopt;
    switch (element->v.element.tag) {
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
        return WhiteSpace::Pre;
    case GUMBO_TAG_TEXTAREA:
        // Line breaks and spaces are kept as in pre, but long lines may still wrap.
        return WhiteSpace::PreWrap;
    case GUMBO_TAG_NOBR:
        return WhiteSpace::Nowrap;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        // The attribute makes the difference for table cells; without it they have no default of
        // their own.
        if (hasAttribute(element, "nowrap"))
            return WhiteSpace::Nowrap;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Covers <input type="hidden">, in any letter case. It stands apart from defaultDisplay so that
// the question can also be asked by itself.
bool alwaysHidden(const GumboNode *element)
{
    return element->v.element.tag_namespace == GUMBO_NAMESPACE_HTML &&
           element->v.element.tag == GUMBO_TAG_INPUT && attributeIs(element, "type", "hidden");
}
