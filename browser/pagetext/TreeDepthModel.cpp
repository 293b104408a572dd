#include "TreeDepthModel.h"

#include "HtmlNodes.h"

#include <algorithm>
#include <optional>

namespace {

using Content = MarkupScanner::Content;
using Token = MarkupScanner::Token;

constexpr bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool tagIn(GumboTag tag, std::initializer_list<GumboTag> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// The value of an attribute in the raw text of a tag's attributes.
std::optional<QByteArrayView> attributeIn(QByteArrayView text, const char *wanted)
{
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        while (pos < size && (isSpace(text[pos]) || text[pos] == '/'))
            ++pos;
        if (pos >= size)
            break;
        const qsizetype nameStart = pos++;
        while (pos < size && !isSpace(text[pos]) && text[pos] != '/' && text[pos] != '=')
            ++pos;
        const QByteArrayView name = text.sliced(nameStart, pos - nameStart);
        while (pos < size && isSpace(text[pos]))
            ++pos;
        QByteArrayView value;
        if (pos < size && text[pos] == '=') {
            ++pos;
            while (pos < size && isSpace(text[pos]))
                ++pos;
            if (pos < size && (text[pos] == '"' || text[pos] == '\'')) {
                const char quote = text[pos++];
                const qsizetype close = text.sliced(pos).indexOf(quote);
                const qsizetype end = close < 0 ? size : pos + close;
                value = text.sliced(pos, end - pos);
                pos = std::min(size, end + 1);
            } else {
                const qsizetype start = pos;
                while (pos < size && !isSpace(text[pos]))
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

bool isFormattingTag(GumboTag tag)
{
    return tagIn(tag, {GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT,
                       GUMBO_TAG_I, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE,
                       GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
}

// Start tags that leave SVG or MathML for HTML.
bool breaksOutOfForeignContent(const Token &token)
{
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

// What the parser's rules say of an element's kind, as bits.
enum Category : std::uint16_t
{
    kScopeBoundary = 1 << 0,  // ends "in scope"
    kButtonBoundary = 1 << 1, // also ends "in button scope"
    kListBoundary = 1 << 2,   // also ends "in list item scope"
    kTableBoundary = 1 << 3,  // ends "in table scope"
    kSpecial = 1 << 4,
    kImpliedEnd = 1 << 5, // closed by "generate implied end tags"
    kOption = 1 << 6,     // <option> or <optgroup>
};

std::uint16_t htmlCategories(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TEMPLATE:
        return kScopeBoundary | kTableBoundary | kSpecial;
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_OBJECT:
        return kScopeBoundary | kSpecial;
    case GUMBO_TAG_BUTTON:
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
        return kImpliedEnd;
    // The rest of the parser's "special" elements, and a few more: stopping at one of them
    // too many only leaves the model deeper.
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
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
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
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_TRACK:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_XMP:
        return kSpecial;
    default:
        return 0;
    }
}

std::uint16_t categories(GumboTag tag, GumboNamespaceEnum ns)
{
    switch (ns) {
    case GUMBO_NAMESPACE_HTML:
        return htmlCategories(tag);
    case GUMBO_NAMESPACE_MATHML:
        return tagIn(tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT,
                           GUMBO_TAG_ANNOTATION_XML})
                   ? kScopeBoundary | kSpecial
                   : 0;
    case GUMBO_NAMESPACE_SVG:
        return tagIn(tag, {GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE})
                   ? kScopeBoundary | kSpecial
                   : 0;
    }
    return 0;
}

} // namespace

TreeDepthModel::TreeDepthModel()
{
    pushImplied(GUMBO_TAG_HTML);
    pushImplied(GUMBO_TAG_BODY);
    m_lastStartId = 0;
}

// ---- the stack ----

void TreeDepthModel::pushElement(Element element)
{
    element.categories = categories(element.tag, element.ns);
    m_stack.push_back(element);
}

void TreeDepthModel::push(const Token &token, GumboNamespaceEnum ns)
{
    Element element{token.tag, ns, token.name, m_nextId++};
    if (ns == GUMBO_NAMESPACE_SVG)
        element.htmlIntegrationPoint =
            tagIn(token.tag, {GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
    if (ns == GUMBO_NAMESPACE_MATHML && token.tag == GUMBO_TAG_ANNOTATION_XML) {
        const auto encoding = attributeIn(token.attributes, "encoding");
        element.htmlIntegrationPoint =
            encoding && (equalsIgnoringAsciiCase(*encoding, "text/html") ||
                         equalsIgnoringAsciiCase(*encoding, "application/xhtml+xml"));
    }
    pushElement(element);
    m_lastStartId = element.id;
}

void TreeDepthModel::pushImplied(GumboTag tag)
{
    pushElement({tag, GUMBO_NAMESPACE_HTML, {}, m_nextId++});
}

void TreeDepthModel::pop()
{
    // <html> stays, as it does in the parser.
    if (m_stack.size() > 1)
        m_stack.pop_back();
}

bool TreeDepthModel::currentIs(GumboTag tag) const
{
    return current().ns == GUMBO_NAMESPACE_HTML && current().tag == tag;
}

void TreeDepthModel::popUntil(GumboTag tag)
{
    popUntilAny({tag});
}

void TreeDepthModel::popUntilAny(std::initializer_list<GumboTag> tags)
{
    for (size_t i = m_stack.size(); i-- > 1;) {
        if (m_stack[i].ns == GUMBO_NAMESPACE_HTML && tagIn(m_stack[i].tag, tags)) {
            m_stack.resize(i);
            return;
        }
    }
}

bool TreeDepthModel::inScope(GumboTag tag, Scope scope) const
{
    std::uint16_t boundaries = kScopeBoundary;
    if (scope == Scope::Button)
        boundaries |= kButtonBoundary;
    else if (scope == Scope::ListItem)
        boundaries |= kListBoundary;
    else if (scope == Scope::Table)
        boundaries = kTableBoundary;
    for (size_t i = m_stack.size(); i-- > 0;) {
        const Element &element = m_stack[i];
        if (element.ns == GUMBO_NAMESPACE_HTML && element.tag == tag)
            return true;
        if (scope == Scope::Select ? !(element.categories & kOption)
                                   : (element.categories & boundaries) != 0)
            return false;
    }
    return false;
}

void TreeDepthModel::generateImpliedEndTags(GumboTag except)
{
    while ((current().categories & kImpliedEnd) && current().tag != except)
        pop();
}

void TreeDepthModel::closeP()
{
    if (!inScope(GUMBO_TAG_P, Scope::Button))
        return;
    generateImpliedEndTags(GUMBO_TAG_P);
    popUntil(GUMBO_TAG_P);
}

void TreeDepthModel::closeCell()
{
    generateImpliedEndTags();
    popUntilAny({GUMBO_TAG_TD, GUMBO_TAG_TH});
    clearFormattingToMarker();
    m_mode = Mode::Row;
}

void TreeDepthModel::clearBackTo(std::initializer_list<GumboTag> stops)
{
    while (m_stack.size() > 1 &&
           !(current().ns == GUMBO_NAMESPACE_HTML &&
             (current().tag == GUMBO_TAG_HTML || tagIn(current().tag, stops))))
        pop();
}

void TreeDepthModel::resetMode()
{
    for (size_t i = m_stack.size(); i-- > 0;) {
        const Element &element = m_stack[i];
        if (element.ns != GUMBO_NAMESPACE_HTML)
            continue;
        switch (element.tag) {
        case GUMBO_TAG_SELECT:
            m_mode = Mode::Select;
            return;
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
            if (i == 0)
                break;
            m_mode = Mode::Cell;
            return;
        case GUMBO_TAG_TR:
            m_mode = Mode::Row;
            return;
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TFOOT:
            m_mode = Mode::TableBody;
            return;
        case GUMBO_TAG_CAPTION:
            m_mode = Mode::Caption;
            return;
        case GUMBO_TAG_COLGROUP:
            m_mode = Mode::ColumnGroup;
            return;
        case GUMBO_TAG_TABLE:
            m_mode = Mode::Table;
            return;
        case GUMBO_TAG_TEMPLATE:
            if (m_templateModes.empty())
                break;
            m_mode = m_templateModes.back();
            return;
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_BODY:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_HTML:
            m_mode = Mode::Body;
            return;
        default:
            break;
        }
    }
    m_mode = Mode::Body;
}

// ---- active formatting elements ----

bool TreeDepthModel::isOpen(const Formatting &entry) const
{
    return entry.position >= 0 && size_t(entry.position) < m_stack.size() &&
           m_stack[size_t(entry.position)].id == entry.id;
}

void TreeDepthModel::insertMarker()
{
    Formatting marker;
    marker.marker = true;
    m_formatting.push_back(marker);
}

void TreeDepthModel::clearFormattingToMarker()
{
    while (!m_formatting.empty()) {
        const bool marker = m_formatting.back().marker;
        m_formatting.pop_back();
        if (marker)
            break;
    }
}

void TreeDepthModel::addFormatting(const Token &token)
{
    // At most three identical entries since the last marker: the earliest goes.
    int identical = 0;
    int earliest = -1;
    for (int i = int(m_formatting.size()); i-- > 0;) {
        const Formatting &entry = m_formatting[size_t(i)];
        if (entry.marker)
            break;
        if (entry.tag == token.tag && entry.attributes == token.attributes) {
            ++identical;
            earliest = i;
        }
    }
    if (identical >= 3)
        m_formatting.erase(m_formatting.begin() + earliest);
    m_formatting.push_back(
        {false, token.tag, token.name, token.attributes, current().id, int(m_stack.size()) - 1});
}

int TreeDepthModel::lastFormattingIndex(GumboTag tag) const
{
    for (int i = int(m_formatting.size()); i-- > 0;) {
        const Formatting &entry = m_formatting[size_t(i)];
        if (entry.marker)
            return -1;
        if (entry.tag == tag)
            return i;
    }
    return -1;
}

int TreeDepthModel::reopenableCount() const
{
    int count = 0;
    for (size_t i = m_formatting.size(); i-- > 0;) {
        const Formatting &entry = m_formatting[i];
        if (entry.marker || isOpen(entry))
            break;
        ++count;
    }
    return count;
}

QByteArrayView TreeDepthModel::lastReopenableName() const
{
    return m_formatting.back().name;
}

void TreeDepthModel::reconstructFormatting()
{
    const int count = reopenableCount();
    for (size_t i = m_formatting.size() - size_t(count); i < m_formatting.size(); ++i) {
        Formatting &entry = m_formatting[i];
        pushElement({entry.tag, GUMBO_NAMESPACE_HTML, entry.name, m_nextId++});
        entry.id = m_stack.back().id;
        entry.position = int(m_stack.size()) - 1;
    }
    m_reopened += count;
}

// The adoption agency, as far as depth goes: it never makes the stack deeper; when it moves
// elements around a block, the model leaves the stack as it is.
void TreeDepthModel::adoptionAgency(GumboTag tag)
{
    if (currentIs(tag)) {
        bool listed = false;
        for (const Formatting &entry : m_formatting)
            listed = listed || (!entry.marker && entry.id == current().id);
        if (!listed) {
            pop();
            return;
        }
    }
    const int index = lastFormattingIndex(tag);
    if (index < 0)
        return;
    const Formatting entry = m_formatting[size_t(index)];
    if (!isOpen(entry)) {
        m_formatting.erase(m_formatting.begin() + index);
        return;
    }
    if (!inScope(tag, Scope::Default))
        return;
    for (size_t i = size_t(entry.position) + 1; i < m_stack.size(); ++i) {
        if ((m_stack[i].categories & kSpecial))
            return;
    }
    m_stack.resize(size_t(entry.position));
    m_formatting.erase(m_formatting.begin() + index);
}

// ---- tokens ----

bool TreeDepthModel::lastStartTagIsCurrent() const
{
    return m_lastStartId != 0 && current().id == m_lastStartId;
}

bool TreeDepthModel::inForeignContent() const
{
    return current().ns != GUMBO_NAMESPACE_HTML;
}

bool TreeDepthModel::atIntegrationPoint() const
{
    const Element &node = current();
    return node.htmlIntegrationPoint || (node.ns == GUMBO_NAMESPACE_MATHML &&
                                         tagIn(node.tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN,
                                                          GUMBO_TAG_MS, GUMBO_TAG_MTEXT}));
}

bool TreeDepthModel::usesForeignRules(const Token &token) const
{
    const Element &node = current();
    if (node.ns == GUMBO_NAMESPACE_HTML)
        return false;
    if (token.type == MarkupScanner::TokenType::EndTag)
        return true;
    const bool mathText =
        node.ns == GUMBO_NAMESPACE_MATHML &&
        tagIn(node.tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT});
    if (mathText && !tagIn(token.tag, {GUMBO_TAG_MGLYPH, GUMBO_TAG_MALIGNMARK}))
        return false;
    if (node.ns == GUMBO_NAMESPACE_MATHML && node.tag == GUMBO_TAG_ANNOTATION_XML &&
        token.tag == GUMBO_TAG_SVG)
        return false;
    return !node.htmlIntegrationPoint;
}

Content TreeDepthModel::startTag(const Token &token)
{
    m_lastTagNeedsNewName = false;
    const Content content = startInMode(token);
    m_inText = content != Content::Markup && content != Content::PlainText;
    return content;
}

Content TreeDepthModel::startInMode(const Token &token)
{
    m_lastStartId = 0;
    if (usesForeignRules(token))
        return startForeign(token);
    switch (m_mode) {
    case Mode::Body:
        return startInBody(token);
    case Mode::Select:
    case Mode::SelectInTable:
        return startInSelect(token);
    case Mode::Cell:
        if (tagIn(token.tag,
                  {GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY,
                   GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH, GUMBO_TAG_THEAD, GUMBO_TAG_TR})) {
            if (!inScope(GUMBO_TAG_TD, Scope::Table) && !inScope(GUMBO_TAG_TH, Scope::Table))
                return Content::Markup;
            closeCell();
            return startTag(token);
        }
        return startInBody(token);
    case Mode::Caption:
        if (tagIn(token.tag,
                  {GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY,
                   GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH, GUMBO_TAG_THEAD, GUMBO_TAG_TR})) {
            if (!inScope(GUMBO_TAG_CAPTION, Scope::Table))
                return Content::Markup;
            generateImpliedEndTags();
            popUntil(GUMBO_TAG_CAPTION);
            clearFormattingToMarker();
            m_mode = Mode::Table;
            return startTag(token);
        }
        return startInBody(token);
    case Mode::ColumnGroup:
        if (token.tag == GUMBO_TAG_COL)
            return Content::Markup;
        if (token.tag == GUMBO_TAG_TEMPLATE)
            return startInHead(token);
        if (token.tag == GUMBO_TAG_HTML || !currentIs(GUMBO_TAG_COLGROUP))
            return Content::Markup;
        pop();
        m_mode = Mode::Table;
        return startTag(token);
    case Mode::Table:
    case Mode::TableBody:
    case Mode::Row:
        return startInTable(token);
    case Mode::Template:
        return startInTemplate(token);
    }
    return Content::Markup;
}

Content TreeDepthModel::startInHead(const Token &token)
{
    switch (token.tag) {
    case GUMBO_TAG_TITLE:
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::EscapableText;
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_STYLE:
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::RawText;
    case GUMBO_TAG_SCRIPT:
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Script;
    case GUMBO_TAG_TEMPLATE:
        push(token, GUMBO_NAMESPACE_HTML);
        insertMarker();
        m_mode = Mode::Template;
        m_templateModes.push_back(Mode::Template);
        return Content::Markup;
    default: // base, basefont, bgsound, link, meta, menuitem: nothing opens
        return Content::Markup;
    }
}

bool TreeDepthModel::templateOpen() const
{
    for (const Element &element : m_stack) {
        if (element.ns == GUMBO_NAMESPACE_HTML && element.tag == GUMBO_TAG_TEMPLATE)
            return true;
    }
    return false;
}

void TreeDepthModel::endTemplate()
{
    if (!templateOpen())
        return;
    while (current().ns == GUMBO_NAMESPACE_HTML &&
           tagIn(current().tag,
                 {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_LI,
                  GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP, GUMBO_TAG_P, GUMBO_TAG_RP, GUMBO_TAG_RT,
                  GUMBO_TAG_RTC, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                  GUMBO_TAG_HEAD, GUMBO_TAG_TR}))
        pop();
    popUntil(GUMBO_TAG_TEMPLATE);
    clearFormattingToMarker();
    if (!m_templateModes.empty())
        m_templateModes.pop_back();
    resetMode();
}

Content TreeDepthModel::startInTemplate(const Token &token)
{
    Mode next = Mode::Body;
    switch (token.tag) {
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE:
        return startInHead(token);
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
        next = Mode::Table;
        break;
    case GUMBO_TAG_COL:
        next = Mode::ColumnGroup;
        break;
    case GUMBO_TAG_TR:
        next = Mode::TableBody;
        break;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
        next = Mode::Row;
        break;
    default:
        break;
    }
    if (!m_templateModes.empty())
        m_templateModes.back() = next;
    m_mode = next;
    return startTag(token);
}

Content TreeDepthModel::startInBody(const Token &token)
{
    const GumboTag tag = token.tag;
    switch (tag) {
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_CAPTION:
    case GUMBO_TAG_COL:
    case GUMBO_TAG_COLGROUP:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_THEAD:
    case GUMBO_TAG_TR:
        return Content::Markup;
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_BASEFONT:
    case GUMBO_TAG_BGSOUND:
    case GUMBO_TAG_MENUITEM:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_META:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_TITLE:
        return startInHead(token);
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_P:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_LISTING:
        closeP();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        closeP();
        if (current().ns == GUMBO_NAMESPACE_HTML && isHeading(current().tag))
            pop();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_FORM: {
        const bool inTemplate = templateOpen();
        if (m_formOpen && !inTemplate)
            return Content::Markup;
        closeP();
        push(token, GUMBO_NAMESPACE_HTML);
        if (!inTemplate)
            m_formOpen = true;
        return Content::Markup;
    }
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT: {
        const bool li = tag == GUMBO_TAG_LI;
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Element &node = m_stack[i];
            const bool html = node.ns == GUMBO_NAMESPACE_HTML;
            if (html &&
                (li ? node.tag == GUMBO_TAG_LI : tagIn(node.tag, {GUMBO_TAG_DD, GUMBO_TAG_DT}))) {
                const GumboTag found = node.tag;
                generateImpliedEndTags(found);
                popUntil(found);
                break;
            }
            if ((node.categories & kSpecial) &&
                !(html && tagIn(node.tag, {GUMBO_TAG_ADDRESS, GUMBO_TAG_DIV, GUMBO_TAG_P})))
                break;
        }
        closeP();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    }
    case GUMBO_TAG_PLAINTEXT:
        closeP();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::PlainText;
    case GUMBO_TAG_BUTTON:
        if (inScope(GUMBO_TAG_BUTTON, Scope::Default)) {
            generateImpliedEndTags(GUMBO_TAG_BUTTON);
            popUntil(GUMBO_TAG_BUTTON);
            return startTag(token);
        }
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_A:
        if (lastFormattingIndex(GUMBO_TAG_A) >= 0) {
            adoptionAgency(GUMBO_TAG_A);
            const int left = lastFormattingIndex(GUMBO_TAG_A);
            if (left >= 0)
                m_formatting.erase(m_formatting.begin() + left);
        }
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        addFormatting(token);
        return Content::Markup;
    case GUMBO_TAG_NOBR:
        reconstructFormatting();
        if (inScope(GUMBO_TAG_NOBR, Scope::Default)) {
            adoptionAgency(GUMBO_TAG_NOBR);
            reconstructFormatting();
        }
        push(token, GUMBO_NAMESPACE_HTML);
        addFormatting(token);
        return Content::Markup;
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_OBJECT:
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        insertMarker();
        return Content::Markup;
    case GUMBO_TAG_TABLE:
        push(token, GUMBO_NAMESPACE_HTML);
        m_mode = Mode::Table;
        return Content::Markup;
    case GUMBO_TAG_AREA:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_IMAGE:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_WBR:
    case GUMBO_TAG_INPUT:
        reconstructFormatting();
        return Content::Markup;
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
        return Content::Markup;
    case GUMBO_TAG_HR:
    case GUMBO_TAG_ISINDEX:
        closeP();
        return Content::Markup;
    case GUMBO_TAG_TEXTAREA:
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::EscapableText;
    case GUMBO_TAG_XMP:
        closeP();
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::RawText;
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOEMBED:
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::RawText;
    case GUMBO_TAG_SELECT: {
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        const bool table = m_mode == Mode::Table || m_mode == Mode::Caption ||
                           m_mode == Mode::TableBody || m_mode == Mode::Row || m_mode == Mode::Cell;
        m_mode = table ? Mode::SelectInTable : Mode::Select;
        return Content::Markup;
    }
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
        if (currentIs(GUMBO_TAG_OPTION))
            pop();
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_RB:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RTC:
        if (inScope(GUMBO_TAG_RUBY, Scope::Default))
            generateImpliedEndTags(tag == GUMBO_TAG_RT || tag == GUMBO_TAG_RP ? GUMBO_TAG_RTC
                                                                              : GUMBO_TAG_LAST);
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_SVG:
        reconstructFormatting();
        push(token, tag == GUMBO_TAG_SVG ? GUMBO_NAMESPACE_SVG : GUMBO_NAMESPACE_MATHML);
        if (token.selfClosing)
            pop();
        return Content::Markup;
    default:
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        if (isFormattingTag(tag))
            addFormatting(token);
        return Content::Markup;
    }
}

Content TreeDepthModel::startInTable(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::Row) {
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            clearBackTo({GUMBO_TAG_TR, GUMBO_TAG_TEMPLATE});
            push(token, GUMBO_NAMESPACE_HTML);
            m_mode = Mode::Cell;
            insertMarker();
            return Content::Markup;
        }
        if (tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                        GUMBO_TAG_THEAD, GUMBO_TAG_TR})) {
            if (!inScope(GUMBO_TAG_TR, Scope::Table))
                return Content::Markup;
            clearBackTo({GUMBO_TAG_TR, GUMBO_TAG_TEMPLATE});
            pop();
            m_mode = Mode::TableBody;
            return startTag(token);
        }
    }
    if (m_mode == Mode::TableBody) {
        if (tag == GUMBO_TAG_TR) {
            clearBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TEMPLATE});
            push(token, GUMBO_NAMESPACE_HTML);
            m_mode = Mode::Row;
            return Content::Markup;
        }
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            clearBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TEMPLATE});
            pushImplied(GUMBO_TAG_TR);
            m_mode = Mode::Row;
            return startTag(token);
        }
        if (tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY,
                        GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD})) {
            if (!inScope(GUMBO_TAG_TBODY, Scope::Table) &&
                !inScope(GUMBO_TAG_THEAD, Scope::Table) && !inScope(GUMBO_TAG_TFOOT, Scope::Table))
                return Content::Markup;
            clearBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TEMPLATE});
            pop();
            m_mode = Mode::Table;
            return startTag(token);
        }
    }
    switch (tag) {
    case GUMBO_TAG_CAPTION:
        clearBackTo({GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
        insertMarker();
        push(token, GUMBO_NAMESPACE_HTML);
        m_mode = Mode::Caption;
        return Content::Markup;
    case GUMBO_TAG_COLGROUP:
        clearBackTo({GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
        push(token, GUMBO_NAMESPACE_HTML);
        m_mode = Mode::ColumnGroup;
        return Content::Markup;
    case GUMBO_TAG_COL:
        clearBackTo({GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
        pushImplied(GUMBO_TAG_COLGROUP);
        m_mode = Mode::ColumnGroup;
        return startTag(token);
    case GUMBO_TAG_TBODY:
    case GUMBO_TAG_TFOOT:
    case GUMBO_TAG_THEAD:
        clearBackTo({GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
        push(token, GUMBO_NAMESPACE_HTML);
        m_mode = Mode::TableBody;
        return Content::Markup;
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_TR:
        clearBackTo({GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
        pushImplied(GUMBO_TAG_TBODY);
        m_mode = Mode::TableBody;
        return startTag(token);
    case GUMBO_TAG_TABLE:
        if (!inScope(GUMBO_TAG_TABLE, Scope::Table))
            return Content::Markup;
        popUntil(GUMBO_TAG_TABLE);
        resetMode();
        return startTag(token);
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_TEMPLATE:
        return startInHead(token);
    case GUMBO_TAG_INPUT:
        if (const auto type = attributeIn(token.attributes, "type");
            type && equalsIgnoringAsciiCase(*type, "hidden"))
            return Content::Markup;
        return startInBody(token);
    case GUMBO_TAG_FORM:
        if (!templateOpen())
            m_formOpen = true; // opened and closed again at once
        return Content::Markup;
    default:
        return startInBody(token); // placed before the table, but opened all the same
    }
}

Content TreeDepthModel::startInSelect(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::SelectInTable &&
        tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                    GUMBO_TAG_THEAD, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH})) {
        popUntil(GUMBO_TAG_SELECT);
        resetMode();
        return startTag(token);
    }
    switch (tag) {
    case GUMBO_TAG_OPTION:
        if (currentIs(GUMBO_TAG_OPTION))
            pop();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_OPTGROUP:
        if (currentIs(GUMBO_TAG_OPTION))
            pop();
        if (currentIs(GUMBO_TAG_OPTGROUP))
            pop();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_SELECT:
        if (inScope(GUMBO_TAG_SELECT, Scope::Select)) {
            popUntil(GUMBO_TAG_SELECT);
            resetMode();
        }
        return Content::Markup;
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_TEXTAREA:
        if (!inScope(GUMBO_TAG_SELECT, Scope::Select))
            return Content::Markup;
        popUntil(GUMBO_TAG_SELECT);
        resetMode();
        return startTag(token);
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_TEMPLATE:
        return startInHead(token);
    case GUMBO_TAG_HTML:
        return Content::Markup;
    default:
        return Content::Markup;
    }
}

Content TreeDepthModel::startForeign(const Token &token)
{
    if (breaksOutOfForeignContent(token)) {
        while (m_stack.size() > 1 && current().ns != GUMBO_NAMESPACE_HTML &&
               !current().htmlIntegrationPoint &&
               !(current().ns == GUMBO_NAMESPACE_MATHML &&
                 tagIn(current().tag,
                       {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT})))
            pop();
        return startTag(token);
    }
    push(token, current().ns);
    if (tagIn(token.tag, {GUMBO_TAG_SELECT, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR,
                          GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION,
                          GUMBO_TAG_COLGROUP, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HEAD,
                          GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET, GUMBO_TAG_HTML})) {
        m_stack.back().renamed = true;
        m_lastTagNeedsNewName = true;
    }
    if (token.selfClosing)
        pop();
    return Content::Markup;
}

void TreeDepthModel::text(bool whitespaceOnly)
{
    if (current().ns != GUMBO_NAMESPACE_HTML) {
        const bool mathText = current().ns == GUMBO_NAMESPACE_MATHML &&
                              tagIn(current().tag, {GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN,
                                                    GUMBO_TAG_MS, GUMBO_TAG_MTEXT});
        if (!mathText && !current().htmlIntegrationPoint)
            return;
    }
    switch (m_mode) {
    case Mode::Body:
    case Mode::Cell:
    case Mode::Caption:
    case Mode::Template:
        reconstructFormatting();
        return;
    case Mode::ColumnGroup:
        if (whitespaceOnly || !currentIs(GUMBO_TAG_COLGROUP))
            return;
        pop();
        m_mode = Mode::Table;
        [[fallthrough]];
    case Mode::Table:
    case Mode::TableBody:
    case Mode::Row:
        if (!whitespaceOnly)
            reconstructFormatting();
        return;
    case Mode::Select:
    case Mode::SelectInTable:
        return;
    }
}

void TreeDepthModel::endTag(const Token &token)
{
    m_lastTagNeedsNewName = false;
    if (m_inText) {
        // The end of <script>, <style>, <textarea>...: the tokenizer gives no other end tag.
        m_inText = false;
        pop();
        return;
    }
    if (usesForeignRules(token)) {
        endForeign(token);
        return;
    }
    endInMode(token);
}

void TreeDepthModel::endInMode(const Token &token)
{
    const GumboTag tag = token.tag;
    if (tag == GUMBO_TAG_TEMPLATE) {
        endTemplate(); // the same in every mode
        return;
    }
    switch (m_mode) {
    case Mode::Template:
        return; // other end tags are ignored here
    case Mode::Body:
        endInBody(token);
        return;
    case Mode::Select:
    case Mode::SelectInTable:
        if (m_mode == Mode::SelectInTable &&
            tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                        GUMBO_TAG_THEAD, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH})) {
            if (!inScope(tag, Scope::Table))
                return;
            popUntil(GUMBO_TAG_SELECT);
            resetMode();
            endTag(token);
            return;
        }
        if (tag == GUMBO_TAG_OPTGROUP) {
            if (currentIs(GUMBO_TAG_OPTION) && m_stack.size() >= 2 &&
                m_stack[m_stack.size() - 2].ns == GUMBO_NAMESPACE_HTML &&
                m_stack[m_stack.size() - 2].tag == GUMBO_TAG_OPTGROUP)
                pop();
            if (currentIs(GUMBO_TAG_OPTGROUP))
                pop();
        } else if (tag == GUMBO_TAG_OPTION) {
            if (currentIs(GUMBO_TAG_OPTION))
                pop();
        } else if (tag == GUMBO_TAG_SELECT && inScope(GUMBO_TAG_SELECT, Scope::Select)) {
            popUntil(GUMBO_TAG_SELECT);
            resetMode();
        }
        return;
    case Mode::Cell:
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            if (!inScope(tag, Scope::Table))
                return;
            generateImpliedEndTags();
            popUntil(tag);
            clearFormattingToMarker();
            m_mode = Mode::Row;
            return;
        }
        if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP,
                        GUMBO_TAG_HTML}))
            return;
        if (tagIn(tag, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD,
                        GUMBO_TAG_TR})) {
            if (!inScope(tag, Scope::Table))
                return;
            closeCell();
            endTag(token);
            return;
        }
        endInBody(token);
        return;
    case Mode::Caption:
        if (tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_TABLE) {
            if (!inScope(GUMBO_TAG_CAPTION, Scope::Table))
                return;
            generateImpliedEndTags();
            popUntil(GUMBO_TAG_CAPTION);
            clearFormattingToMarker();
            m_mode = Mode::Table;
            if (tag == GUMBO_TAG_TABLE)
                endTag(token);
            return;
        }
        if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_HTML,
                        GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                        GUMBO_TAG_THEAD, GUMBO_TAG_TR}))
            return;
        endInBody(token);
        return;
    case Mode::ColumnGroup:
        if (tag == GUMBO_TAG_COL)
            return;
        if (!currentIs(GUMBO_TAG_COLGROUP))
            return;
        pop();
        m_mode = Mode::Table;
        if (tag != GUMBO_TAG_COLGROUP)
            endTag(token);
        return;
    case Mode::Table:
    case Mode::TableBody:
    case Mode::Row:
        endInTable(token);
        return;
    }
}

void TreeDepthModel::endInTable(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::Row) {
        if (tag == GUMBO_TAG_TR || tag == GUMBO_TAG_TABLE ||
            tagIn(tag, {GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD})) {
            const GumboTag needed = tag == GUMBO_TAG_TABLE ? GUMBO_TAG_TR : tag;
            if (!inScope(needed, Scope::Table))
                return;
            clearBackTo({GUMBO_TAG_TR, GUMBO_TAG_TEMPLATE});
            pop();
            m_mode = Mode::TableBody;
            if (tag != GUMBO_TAG_TR)
                endTag(token);
            return;
        }
        if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP,
                        GUMBO_TAG_HTML, GUMBO_TAG_TD, GUMBO_TAG_TH}))
            return;
    }
    if (m_mode == Mode::TableBody) {
        if (tagIn(tag, {GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD})) {
            if (!inScope(tag, Scope::Table))
                return;
            clearBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TEMPLATE});
            pop();
            m_mode = Mode::Table;
            return;
        }
        if (tag == GUMBO_TAG_TABLE) {
            if (!inScope(GUMBO_TAG_TBODY, Scope::Table) &&
                !inScope(GUMBO_TAG_THEAD, Scope::Table) && !inScope(GUMBO_TAG_TFOOT, Scope::Table))
                return;
            clearBackTo({GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TEMPLATE});
            pop();
            m_mode = Mode::Table;
            endTag(token);
            return;
        }
        if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_TR,
                        GUMBO_TAG_COLGROUP, GUMBO_TAG_HTML, GUMBO_TAG_TD, GUMBO_TAG_TH}))
            return;
    }
    if (tag == GUMBO_TAG_TABLE) {
        if (!inScope(GUMBO_TAG_TABLE, Scope::Table))
            return;
        popUntil(GUMBO_TAG_TABLE);
        resetMode();
        return;
    }
    if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP,
                    GUMBO_TAG_HTML, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                    GUMBO_TAG_THEAD, GUMBO_TAG_TR}))
        return;
    endInBody(token);
}

void TreeDepthModel::endInBody(const Token &token)
{
    const GumboTag tag = token.tag;
    switch (tag) {
    case GUMBO_TAG_BODY:
    case GUMBO_TAG_HTML:
        return;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_CENTER:
    case GUMBO_TAG_DETAILS:
    case GUMBO_TAG_DIR:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_FIELDSET:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_FIGURE:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_HGROUP:
    case GUMBO_TAG_LISTING:
    case GUMBO_TAG_MAIN:
    case GUMBO_TAG_MENU:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_SUMMARY:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
        if (!inScope(tag, Scope::Default))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case GUMBO_TAG_LI:
        if (!inScope(tag, Scope::ListItem))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case GUMBO_TAG_FORM:
        if (templateOpen()) {
            if (!inScope(GUMBO_TAG_FORM, Scope::Default))
                return;
            generateImpliedEndTags();
            if (currentIs(GUMBO_TAG_FORM))
                popUntil(GUMBO_TAG_FORM);
            return;
        }
        if (!m_formOpen)
            return;
        m_formOpen = false;
        // The parser takes the form out of the stack wherever it is; the model only pops it
        // when it is on top and otherwise counts it on.
        generateImpliedEndTags();
        if (currentIs(GUMBO_TAG_FORM))
            pop();
        return;
    case GUMBO_TAG_P:
        if (!inScope(GUMBO_TAG_P, Scope::Button))
            return; // an empty <p> opens and closes
        generateImpliedEndTags(GUMBO_TAG_P);
        popUntil(GUMBO_TAG_P);
        return;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
        if (!inScope(GUMBO_TAG_H1, Scope::Default) && !inScope(GUMBO_TAG_H2, Scope::Default) &&
            !inScope(GUMBO_TAG_H3, Scope::Default) && !inScope(GUMBO_TAG_H4, Scope::Default) &&
            !inScope(GUMBO_TAG_H5, Scope::Default) && !inScope(GUMBO_TAG_H6, Scope::Default))
            return;
        generateImpliedEndTags();
        popUntilAny(
            {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
        return;
    case GUMBO_TAG_A:
    case GUMBO_TAG_NOBR:
        adoptionAgency(tag);
        return;
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_MARQUEE:
    case GUMBO_TAG_OBJECT:
        if (!inScope(tag, Scope::Table))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        clearFormattingToMarker();
        return;
    case GUMBO_TAG_BR:
        reconstructFormatting();
        return;
    default:
        break;
    }
    if (isFormattingTag(tag)) {
        adoptionAgency(tag);
        return;
    }
    // Any other end tag closes the nearest element of its name, unless a special element
    // comes first.
    for (size_t i = m_stack.size(); i-- > 0;) {
        const Element &node = m_stack[i];
        if (node.ns == GUMBO_NAMESPACE_HTML && node.tag == tag) {
            generateImpliedEndTags(tag);
            if (m_stack.size() > i)
                m_stack.resize(std::max<size_t>(i, 1));
            return;
        }
        if ((node.categories & kSpecial))
            return;
    }
}

void TreeDepthModel::endForeign(const Token &token)
{
    for (size_t i = m_stack.size(); i-- > 1;) {
        const Element &node = m_stack[i];
        if (i + 1 < m_stack.size() && node.ns == GUMBO_NAMESPACE_HTML)
            break;
        if (equalsIgnoringAsciiCase(node.name, token.name)) {
            m_lastTagNeedsNewName = node.renamed;
            m_stack.resize(i);
            return;
        }
    }
    // Reached HTML content: the end tag is for it.
    endInMode(token);
}
