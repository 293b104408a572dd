/*
 * Works out the style an element starts from, using its namespace, its tag and a few attributes;
 * nothing is stored between calls, so the functions can be called in any order. For display,
 * defaultDisplay looks at the hidden attribute and then hands over to userAgentDisplay, which
 * splits by namespace and leaves HTML tags to the switch in htmlDisplay. White space and text
 * transform come back as optionals: nullopt says the sheet sets nothing for the element, which is
 * not the same as an explicit Normal or None.
 */
#include "DefaultStyle.h"

#include "HtmlNodes.h"

namespace {

// Presence alone counts, whatever the value: hidden="false" still gives true.
bool hasAttribute(const HtmlNode *element, const char *name)
{
    return attributeValue(element, name).has_value();
}

// A missing attribute gives false, so a caller's fallback covers both absence and other values: a
// math element without display is treated like one with display="inline".
bool attributeIs(const HtmlNode *element, const char *name, const char *value)
{
    const auto actual = attributeValue(element, name);
    return actual && equalsIgnoringAsciiCase(asView(*actual), value);
}

// HTML standard, rendering.html#the-css-user-agent-style-sheet-and-presentational-hints
// The display the browser's own sheet gives each HTML element; hidden ones first
// (HTML standard, rendering.html#hidden-elements).
Display htmlDisplay(const HtmlNode *element)
{
    // Decides by tag alone, so the HTML namespace must be checked before the call, as
    // userAgentDisplay does.
    switch (tagOf(element)) {
    case HtmlTag::Head:
    case HtmlTag::Title:
    case HtmlTag::Base:
    case HtmlTag::Basefont:
    case HtmlTag::Link:
    case HtmlTag::Meta:
    case HtmlTag::Style:
    case HtmlTag::Script:
    case HtmlTag::Template:
    case HtmlTag::Noembed:
    case HtmlTag::Noframes:
    case HtmlTag::Param:
    case HtmlTag::Rp:
    case HtmlTag::Datalist:
    case HtmlTag::Area:
    case HtmlTag::Source:
    case HtmlTag::Track:
        return Display::None;
    // Without controls an audio element has nothing to show.
    case HtmlTag::Audio:
        return hasAttribute(element, "controls") ? Display::InlineBlock : Display::None;
    case HtmlTag::Html:
    case HtmlTag::Body:
    case HtmlTag::Address:
    case HtmlTag::Article:
    case HtmlTag::Aside:
    case HtmlTag::Blockquote:
    case HtmlTag::Center:
    case HtmlTag::Dd:
    case HtmlTag::Details:
    case HtmlTag::Dir:
    case HtmlTag::Div:
    case HtmlTag::Dl:
    case HtmlTag::Dt:
    case HtmlTag::Fieldset:
    case HtmlTag::Figcaption:
    case HtmlTag::Figure:
    case HtmlTag::Footer:
    case HtmlTag::Form:
    case HtmlTag::Frameset:
    case HtmlTag::Frame:
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6:
    case HtmlTag::Header:
    case HtmlTag::Hgroup:
    case HtmlTag::Hr:
    case HtmlTag::Legend:
    case HtmlTag::Listing:
    case HtmlTag::Main:
    case HtmlTag::Menu:
    case HtmlTag::Nav:
    case HtmlTag::Ol:
    case HtmlTag::P:
    case HtmlTag::Plaintext:
    case HtmlTag::Pre:
    case HtmlTag::Section:
    case HtmlTag::Summary:
    case HtmlTag::Ul:
    case HtmlTag::Xmp:
    case HtmlTag::Optgroup:
    case HtmlTag::Option:
        return Display::Block;
    case HtmlTag::Li:
        return Display::ListItem;
    case HtmlTag::Table:
        return Display::Table;
    case HtmlTag::Caption:
        return Display::TableCaption;
    case HtmlTag::Thead:
        return Display::TableHeaderGroup;
    case HtmlTag::Tbody:
        return Display::TableRowGroup;
    case HtmlTag::Tfoot:
        return Display::TableFooterGroup;
    case HtmlTag::Tr:
        return Display::TableRow;
    case HtmlTag::Td:
    case HtmlTag::Th:
        return Display::TableCell;
    case HtmlTag::Colgroup:
        return Display::TableColumnGroup;
    case HtmlTag::Col:
        return Display::TableColumn;
    // An input of type hidden doesn't get this far: userAgentDisplay filters it out first.
    case HtmlTag::Button:
    case HtmlTag::Input:
    case HtmlTag::Select:
    case HtmlTag::Textarea:
    case HtmlTag::Marquee:
    case HtmlTag::Meter:
    case HtmlTag::Progress:
    case HtmlTag::Keygen:
        return Display::InlineBlock;
    case HtmlTag::Ruby:
        return Display::Ruby;
    // Only the direct parent counts: an rt inside a span inside a ruby comes out Inline.
    case HtmlTag::Rt: {
        // NOTE: Chromium's sheet makes an annotation only of an rt in a ruby; alone it is inline.
        const HtmlNode *parent = parentElement(element);
        return parent && isHtmlElement(parent, HtmlTag::Ruby) ? Display::RubyText : Display::Inline;
    }
    case HtmlTag::Dialog:
        return hasAttribute(element, "open") ? Display::Block : Display::None;
    case HtmlTag::Search:
        return Display::Block;
    // Tags without a case above, such as span and a, end up here.
    default:
        return Display::Inline;
    }
}

} // namespace

Display defaultDisplay(const HtmlNode *element)
{
    // The hidden attribute wins over the tag: a div with it is None here but still Block from
    // userAgentDisplay, and an open dialog with it is None too.
    return hasAttribute(element, "hidden") ? Display::None : userAgentDisplay(element);
}

Display userAgentDisplay(const HtmlNode *element)
{
    switch (namespaceOf(element)) {
    case ElementNamespace::Html:
        // The test has to come before htmlDisplay, which gives InlineBlock for every input
        // whatever its type.
        return alwaysHidden(element) ? Display::None : htmlDisplay(element);
    case ElementNamespace::MathMl: {
        const std::string_view name = elementName(element);
        if (name == "annotation" || name == "annotation-xml")
            return Display::None;
        if (name == "math")
            // Laid out as one box on its line, so white space next to it stays.
            return attributeIs(element, "display", "block") ? Display::Block : Display::InlineBlock;
        // Chromium lays the token elements out as blocks, each on a line of its own.
        switch (tagOf(element)) {
        case HtmlTag::Mi:
        case HtmlTag::Mo:
        case HtmlTag::Mn:
        case HtmlTag::Ms:
        case HtmlTag::Mtext:
            return Display::Block;
        default:
            break;
        }
        // Containers such as mrow add no box of their own to the flow.
        return Display::Inline;
    }
    case ElementNamespace::Svg: {
        // Never drawn, also inside <text>.
        const std::string_view name = elementName(element);
        return name == "title" || name == "desc" || name == "metadata" ? Display::None
                                                                       : Display::Inline;
    }
    }
    return Display::Inline;
}

std::optional<WhiteSpace> defaultWhiteSpace(const HtmlNode *element, bool quirksMode)
{
    // The xml:space test runs before the name test, so a text element with "preserve" gets Pre,
    // not Nowrap. Other elements, such as tspan, get nullopt; white-space is inherited in CSS, so
    // an explicit value here would override that of the enclosing text.
    if (namespaceOf(element) == ElementNamespace::Svg) {
        const auto space = attributeValue(element, "space", AttributeNamespace::Xml);
        if (space && *space == "preserve")
            return WhiteSpace::Pre;
        // A drawing's text is one line unless it asks to keep its spaces.
        if (elementName(element) == "text")
            return WhiteSpace::Nowrap;
        return std::nullopt;
    }
    if (namespaceOf(element) != ElementNamespace::Html)
        return std::nullopt;
    switch (tagOf(element)) {
    case HtmlTag::Pre:
    case HtmlTag::Listing:
    case HtmlTag::Xmp:
    case HtmlTag::Plaintext:
        return WhiteSpace::Pre;
    // Keeps spaces and line breaks as pre does, but long lines still wrap.
    case HtmlTag::Textarea:
        return WhiteSpace::PreWrap;
    case HtmlTag::Nobr:
    case HtmlTag::Marquee:
        return WhiteSpace::Nowrap;
    case HtmlTag::Td:
    case HtmlTag::Th:
        if (hasAttribute(element, "nowrap"))
            return WhiteSpace::Nowrap;
        return std::nullopt;
    // Normal stops an inherited value at the table: in quirks mode a table inside a nowrap cell
    // collapses and wraps its text again, while otherwise nullopt lets the cell's value through.
    case HtmlTag::Table:
        // HTML standard, rendering.html#tables-2: "table { white-space: initial }" in the sheet
        // for quirks mode.
        if (quirksMode)
            return WhiteSpace::Normal;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<TextTransform> defaultTextTransform(const HtmlNode *element)
{
    // Must stay ahead of the namespace test below, which returns for everything outside HTML.
    // MathAuto is what turns a single-letter identifier such as x into its italic form;
    // mathvariant="normal" switches that off.
    if (namespaceOf(element) == ElementNamespace::MathMl && tagOf(element) == HtmlTag::Mi)
        return attributeIs(element, "mathvariant", "normal") ? TextTransform::None
                                                             : TextTransform::MathAuto;
    if (namespaceOf(element) != ElementNamespace::Html)
        return std::nullopt;
    switch (tagOf(element)) {
    case HtmlTag::Button:
    case HtmlTag::Input:
    case HtmlTag::Select:
    case HtmlTag::Textarea:
        // An explicit None, because text-transform is inherited: with nullopt, a button inside an
        // uppercase block would take on the capitals.
        return TextTransform::None;
    default:
        return std::nullopt;
    }
}

bool positionedByDefault(const HtmlNode *element)
{
    // The open attribute plays no part, so a closed dialog counts as well.
    return namespaceOf(element) == ElementNamespace::Html && tagOf(element) == HtmlTag::Dialog;
}

bool alwaysHidden(const HtmlNode *element)
{
    // An input without a type attribute gives false, and letter case doesn't matter: type="HIDDEN"
    // matches.
    return namespaceOf(element) == ElementNamespace::Html && tagOf(element) == HtmlTag::Input &&
           attributeIs(element, "type", "hidden");
}
