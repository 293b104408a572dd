/*
 * Answers fixed questions about tags: which roles an element plays on the parser's stack of open
 * elements, whether a start tag leaves SVG or MathML, and where HTML may resume inside them. It
 * also reads single attributes from a tag's raw text. Nothing here keeps state. The namespace
 * matters as much as the tag, so tagCategories picks the rules by namespace first and uses the
 * large HTML table only for HTML elements.
 */
#include "TagRules.h"

#include "AsciiText.h"
#include "HtmlNodes.h"

namespace {

// Returns a set of flags. A boundary ends the parser's upward search for an open element, and each
// kind of search has its own boundaries.
std::uint16_t htmlCategories(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TEMPLATE:
        // Only these three stop a table search. A cell is an ordinary boundary but not a table
        // one, so an end tag for the table is still matched from inside a cell.
        return kScopeBoundary | kTableBoundary | kSpecial;
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_OBJECT:
        return kScopeBoundary | kSpecial;
    case GUMBO_TAG_BUTTON:
        // Stops only the searches that respect buttons, such as the one for an open paragraph: a
        // paragraph end tag inside a button does not close a paragraph around it.
        return kButtonBoundary | kSpecial;
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
        return kListBoundary | kSpecial;
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_P:
        return kImpliedEnd | kSpecial;
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
        return kImpliedEnd | kOption;
    case GUMBO_TAG_RB:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RTC:
        // Ruby parts may be closed implicitly but are not special, unlike the list items and
        // paragraphs above.
        return kImpliedEnd;
    // The rest of the parser's "special" elements (<main> is not one of them for it).
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_MENUITEM:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_FORM:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_ISINDEX:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_XMP:
        return kSpecial;
    default:
        // Formatting elements, most other inline elements and unknown tags play none of these
        // roles.
        return 0;
    }
}

} // namespace

// The value of an attribute in the raw text of a tag's attributes.
std::optional<QByteArrayView> attributeIn(QByteArrayView text, const char *wanted)
{
    // Steps through the attributes from left to right and returns the first match, so a repeated
    // attribute keeps its first value, as in the parser. An attribute without a value gives an
    // empty view, a missing one nullopt. The result points into the given text, with character
    // references left undecoded.
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        while (pos < size && (isAsciiWhitespace(text[pos]) || text[pos] == '/'))
            ++pos;
        if (pos >= size)
            break;
        // The first character belongs to the name whatever it is, even '=', as in the HTML
        // tokenizer. This also guarantees that every round moves forward.
        const qsizetype nameStart = pos++;
        while (pos < size && !isAsciiWhitespace(text[pos]) && text[pos] != '/' && text[pos] != '=')
            ++pos;
        const QByteArrayView name = text.sliced(nameStart, pos - nameStart);
        // White space may stand before '='. If no '=' follows, pos is already at the next
        // attribute: in "a b=1", a gets an empty value and b is read next.
        while (pos < size && isAsciiWhitespace(text[pos]))
            ++pos;
        QByteArrayView value;
        if (pos < size && text[pos] == '=') {
            ++pos;
            while (pos < size && isAsciiWhitespace(text[pos]))
                ++pos;
            if (pos < size && (text[pos] == '"' || text[pos] == '\'')) {
                const char quote = text[pos++];
                const qsizetype close = text.sliced(pos).indexOf(quote);
                // The index found is relative to the slice, hence the added pos. In color="red"
                // size=2 the value starts at 7, close is 3 and end is 10, so reading goes on at
                // 11. Without a closing quote the value runs to the end of the text, and the min
                // below keeps pos within it.
                const qsizetype end = close < 0 ? size : pos + close;
                value = text.sliced(pos, end - pos);
                pos = std::min(size, end + 1);
            } else {
                const qsizetype start = pos;
                // A slash does not end an unquoted value, so href=a/b gives "a/b".
                while (pos < size && !isAsciiWhitespace(text[pos]))
                    ++pos;
                value = text.sliced(start, pos - start);
            }
        }
        if (equalsIgnoringAsciiCase(name, wanted))
            return value;
    }
    return std::nullopt;
}

bool isHeading(GumboTag tag)
{
    return tagIn(
        tag, {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
}

// Leaves out a and nobr, which the HTML standard also counts as formatting elements but whose
// start tags follow rules of their own.
bool isFormattingTag(GumboTag tag)
{
    return tagIn(tag, {GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT,
                       GUMBO_TAG_I, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE,
                       GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
}

// Start tags that leave SVG or MathML for HTML.
bool breaksOutOfForeignContent(const MarkupScanner::Token &token)
{
    // A font tag breaks out only with one of these attributes. Presence is what counts, so color
    // without a value is enough.
    if (token.tag == GUMBO_TAG_FONT)
        return attributeIn(token.attributes, "color") || attributeIn(token.attributes, "face") ||
               attributeIn(token.attributes, "size");
    return tagIn(token.tag,
                 {GUMBO_TAG_B,       GUMBO_TAG_BIG,    GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY,
                  GUMBO_TAG_BR,      GUMBO_TAG_CENTER, GUMBO_TAG_CODE,       GUMBO_TAG_DD,
                  GUMBO_TAG_DIV,     GUMBO_TAG_DL,     GUMBO_TAG_DT,         GUMBO_TAG_EM,
                  GUMBO_TAG_EMBED,   GUMBO_TAG_H1,     GUMBO_TAG_H2,         GUMBO_TAG_H3,
                  GUMBO_TAG_H4,      GUMBO_TAG_H5,     GUMBO_TAG_H6,         GUMBO_TAG_HEAD,
                  GUMBO_TAG_HR,      GUMBO_TAG_I,      GUMBO_TAG_IMG,        GUMBO_TAG_LI,
                  GUMBO_TAG_LISTING, GUMBO_TAG_MENU,   GUMBO_TAG_META,       GUMBO_TAG_NOBR,
                  GUMBO_TAG_OL,      GUMBO_TAG_P,      GUMBO_TAG_PRE,        GUMBO_TAG_RUBY,
                  GUMBO_TAG_S,       GUMBO_TAG_SMALL,  GUMBO_TAG_SPAN,       GUMBO_TAG_STRONG,
                  GUMBO_TAG_STRIKE,  GUMBO_TAG_SUB,    GUMBO_TAG_SUP,        GUMBO_TAG_TABLE,
                  GUMBO_TAG_TT,      GUMBO_TAG_U,      GUMBO_TAG_UL,         GUMBO_TAG_VAR});
}

// The namespace check keeps out unknown HTML elements that happen to be called mi or mo.
// annotation-xml is not listed, because whether it admits HTML depends on its encoding attribute,
// which is not passed in.
bool isMathTextIntegrationPoint(GumboTag tag, GumboNamespaceEnum ns)
{
    return ns == GUMBO_NAMESPACE_MATHML &&
           tagIn(tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT});
}

bool isSvgIntegrationPoint(GumboTag tag, GumboNamespaceEnum ns)
{
    return ns == GUMBO_NAMESPACE_SVG &&
           tagIn(tag, {GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
}

// One tag can differ by namespace: title is special in HTML, a scope boundary in SVG and nothing
// in MathML.
std::uint16_t tagCategories(GumboTag tag, GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_HTML:
        return htmlCategories(tag);
    case GUMBO_NAMESPACE_MATHML:
        // annotation-xml is a boundary whatever its attributes say, so it is added here and not to
        // the integration point test.
        return isMathTextIntegrationPoint(tag, ns) || tag == GUMBO_TAG_ANNOTATION_XML
                   ? kScopeBoundary | kSpecial
                   : 0;
    case GUMBO_NAMESPACE_SVG:
        // <title> ends a scope but is not special for the parser.
        if (tag == GUMBO_TAG_TITLE)
            return kScopeBoundary;
        // Only foreignObject and desc get both flags; title has to be handled before this line,
        // since the test accepts it too.
        return isSvgIntegrationPoint(tag, ns) ? kScopeBoundary | kSpecial : 0;
    }
    // Reached only for a value outside the three namespaces, each of which returns above.
    return 0;
}
