/*
 * Keeps a stack of open elements in step with the parser's, so that depth() can tell how deep the
 * current node lies without a tree being built. Tags and text change three things together: the
 * stack, the list of formatting elements that may be opened again, and the insertion mode that
 * picks the rules. Entries in the formatting list name their stack element by id and position.
 * Popping from the top may leave those positions stale, since isOpen compares ids, but a change in
 * the middle of the stack has to end with renumberFormatting. Elements taken out of the middle
 * live on as counts in outOfStack.
 */
#include "TreeDepthModel.h"

#include "HtmlNodes.h"
#include "TagRules.h"

#include <unordered_map>

namespace {

using Content = MarkupScanner::Content;
using Token = MarkupScanner::Token;

} // namespace

TreeDepthModel::TreeDepthModel()
{
    // These two take ids 1 and 2, so depth starts at 2 and id 0 stays free to mean "none". Index 0
    // holds <html> from here on; the searches that pop stop above it.
    pushImplied(GUMBO_TAG_HTML);
    pushImplied(GUMBO_TAG_BODY);
}

// ---- the stack ----

void TreeDepthModel::pushElement(Element element)
{
    // Set here so that tag pushes, implied elements and reopened formatting all carry the bits
    // that the scope checks read.
    element.categories = tagCategories(element.tag, element.ns);
    m_stack.push_back(element);
}

void TreeDepthModel::push(const Token &token, GumboNamespaceEnum ns)
{
    // The name is a view and owns nothing: the page's bytes must outlive the stack.
    Element element{token.tag, ns, token.name, m_nextId++};
    element.htmlIntegrationPoint = isSvgIntegrationPoint(token.tag, ns);
    // <annotation-xml> holds HTML only with one of these two encodings: "Text/HTML" counts,
    // "text/plain" or no encoding does not.
    if (ns == GUMBO_NAMESPACE_MATHML && token.tag == GUMBO_TAG_ANNOTATION_XML) {
        const auto encoding = attributeIn(token.attributes, "encoding");
        element.htmlIntegrationPoint =
            encoding && (equalsIgnoringAsciiCase(*encoding, "text/html") ||
                         equalsIgnoringAsciiCase(*encoding, "application/xhtml+xml"));
    }
    pushElement(element);
    // pushImplied and reconstructFormatting leave this id alone, so lastStartTagIsCurrent speaks
    // of the tag's own element.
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
        truncate(m_stack.size() - 1);
}

void TreeDepthModel::truncate(size_t size)
{
    // The ancestors counted in outOfStack are left along with the element above them, so the sum
    // must shrink before the elements are gone. The size given must not exceed the present one, or
    // resize would add blank elements.
    for (size_t i = size; i < m_stack.size(); ++i)
        m_outOfStack -= m_stack[i].outOfStack;
    m_stack.resize(size);
}

// Takes an element out while those above it stay open. In <html><body><form><div>, removing the
// form gives the <div> an outOfStack of 1, so the depth stays 3 + 1 = 4. An unknown id changes
// nothing.
void TreeDepthModel::removeFromStack(std::uint32_t id)
{
    for (size_t i = m_stack.size(); i-- > 1;) {
        if (m_stack[i].id != id)
            continue;
        // Nothing above it would keep it as an ancestor, so this is a plain pop and the depth
        // falls.
        if (i + 1 == m_stack.size()) {
            pop();
            return;
        }
        // The count already held by the removed element moves up with it, so the total grows by
        // just one.
        m_stack[i + 1].outOfStack += 1 + m_stack[i].outOfStack;
        ++m_outOfStack;
        m_stack.erase(m_stack.begin() + std::ptrdiff_t(i));
        renumberFormatting();
        return;
    }
}

bool TreeDepthModel::currentIs(GumboTag tag) const
{
    return current().ns == GUMBO_NAMESPACE_HTML && current().tag == tag;
}

void TreeDepthModel::popUntil(GumboTag tag)
{
    popUntilAny({tag});
}

// Without a match the stack stays as it is; with one, everything above the match goes too.
void TreeDepthModel::popUntilAny(std::initializer_list<GumboTag> tags)
{
    for (size_t i = m_stack.size(); i-- > 1;) {
        if (m_stack[i].ns == GUMBO_NAMESPACE_HTML && tagIn(m_stack[i].tag, tags)) {
            truncate(i);
            return;
        }
    }
}

bool TreeDepthModel::inScope(GumboTag tag, Scope scope) const
{
    return inScopeAny({tag}, scope);
}

bool TreeDepthModel::inScopeAny(std::initializer_list<GumboTag> tags, Scope scope) const
{
    // Button and list item scope add boundaries to the default ones, while table scope replaces
    // them, so that a search can pass through a cell to its row or table.
    std::uint16_t boundaries = kScopeBoundary;
    if (scope == Scope::Button)
        boundaries |= kButtonBoundary;
    else if (scope == Scope::ListItem)
        boundaries |= kListBoundary;
    else if (scope == Scope::Table)
        boundaries = kTableBoundary;
    for (size_t i = m_stack.size(); i-- > 0;) {
        const Element &element = m_stack[i];
        // Tested before the boundary, so that an element which is itself a boundary, such as a
        // <table> in table scope, can be found.
        if (element.ns == GUMBO_NAMESPACE_HTML && tagIn(element.tag, tags))
            return true;
        // Select scope works the other way round: anything but <option> and <optgroup> ends the
        // search.
        if (scope == Scope::Select ? !(element.categories & kOption)
                                   : (element.categories & boundaries) != 0)
            return false;
    }
    return false;
}

// Goes by id, as another element with the same tag would not do.
bool TreeDepthModel::elementInScope(std::uint32_t id) const
{
    for (size_t i = m_stack.size(); i-- > 0;) {
        if (m_stack[i].id == id)
            return true;
        if (m_stack[i].categories & kScopeBoundary)
            return false;
    }
    return false;
}

void TreeDepthModel::generateImpliedEndTags(GumboTag except)
{
    // The default exception, GUMBO_TAG_LAST, is no element's tag, so nothing is spared then.
    while ((current().categories & kImpliedEnd) && current().tag != except)
        pop();
}

void TreeDepthModel::closeP()
{
    if (!inScope(GUMBO_TAG_P, Scope::Button))
        return;
    // Elements without an implied end, such as the <b> in <p><b>, go with the <p> in popUntil. The
    // entry for the <b> stays listed, so that later text opens it again.
    generateImpliedEndTags(GUMBO_TAG_P);
    popUntil(GUMBO_TAG_P);
}

void TreeDepthModel::closeCell()
{
    generateImpliedEndTags();
    popUntilAny({GUMBO_TAG_TD, GUMBO_TAG_TH});
    // Formatting begun since the last marker must not be opened again in the next cell.
    clearFormattingToMarker();
    m_mode = Mode::Row;
}

// The stop element itself stays as the current node; callers that want it gone pop once more.
// <html> is a stop in every call.
void TreeDepthModel::clearBackTo(std::initializer_list<GumboTag> stops)
{
    while (m_stack.size() > 1 &&
           !(current().ns == GUMBO_NAMESPACE_HTML &&
             (current().tag == GUMBO_TAG_HTML || tagIn(current().tag, stops))))
        pop();
}

// Foreign elements are passed over: the parser would take those named like the elements below
// for HTML ones, but they reach it renamed (lastTagNeedsNewName).
void TreeDepthModel::resetMode()
{
    // The nearest element that decides wins, so a table inside a cell gives Mode::Table and not
    // Mode::Cell.
    for (size_t i = m_stack.size(); i-- > 0;) {
        const Element &element = m_stack[i];
        if (element.ns != GUMBO_NAMESPACE_HTML)
            continue;
        switch (element.tag) {
        case GUMBO_TAG_SELECT:
            m_mode = selectModeAt(i);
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
        // A template's mode depends on what it has held so far, which the stack can't tell, so it
        // is kept in m_templateModes.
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

// A <select> in a table, with no <template> in between, takes the table's parts as closing it.
TreeDepthModel::Mode TreeDepthModel::selectModeAt(size_t index) const
{
    for (size_t i = index; i-- > 1;) {
        const Element &ancestor = m_stack[i];
        if (ancestor.ns != GUMBO_NAMESPACE_HTML)
            continue;
        if (ancestor.tag == GUMBO_TAG_TEMPLATE)
            return Mode::Select;
        if (ancestor.tag == GUMBO_TAG_TABLE)
            return Mode::SelectInTable;
    }
    return Mode::Select;
}

// ---- active formatting elements ----

bool TreeDepthModel::isOpen(const Formatting &entry) const
{
    // The id must match as well: once a <b> at position 3 is popped, a <div> may take position 3,
    // and the entry must still read as closed.
    return entry.position >= 0 && size_t(entry.position) < m_stack.size() &&
           m_stack[size_t(entry.position)].id == entry.id;
}

void TreeDepthModel::insertMarker()
{
    // A marker keeps id 0, which no element has. The searches by tag stop at it, which shields
    // formatting outside a cell or the like from tags inside.
    Formatting marker;
    marker.marker = true;
    m_formatting.push_back(marker);
}

void TreeDepthModel::clearFormattingToMarker()
{
    // The marker goes too. Without one, the whole list is emptied.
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
    // Going backwards, the last match seen is the earliest. A fourth <b> in a row drops the first
    // entry, though that element stays on the stack. Attributes are compared as text, so the same
    // ones in another order count as different.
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
    // The element has to be pushed before this call, since the entry takes its id and position
    // from the current node.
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
    // Closed entries count only from the end of the list back to an open one or a marker: with <a>
    // open, <b> and <i> closed, the count is 2.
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
    // Valid only while reopenableCount() is above zero, as an empty list has no last entry.
    return m_formatting.back().name;
}

void TreeDepthModel::reconstructFormatting()
{
    const int count = reopenableCount();
    // Runs forward so that the earliest entry becomes the outermost element, as it was before.
    // Each entry is then tied to its new element and counts as open, so a second call right away
    // adds nothing.
    for (size_t i = m_formatting.size() - size_t(count); i < m_formatting.size(); ++i) {
        Formatting &entry = m_formatting[i];
        pushElement({entry.tag, GUMBO_NAMESPACE_HTML, entry.name, m_nextId++});
        entry.id = m_stack.back().id;
        entry.position = int(m_stack.size()) - 1;
    }
    m_reopened += count;
}

// The adoption agency, as the parser runs it (up to eight rounds), on the stack: elements
// between the formatting element and the furthest block are dropped unless they are
// formatting elements, which stay in place as copies; the formatting element goes, and a copy
// of it opens right inside the furthest block.
void TreeDepthModel::adoptionAgency(GumboTag tag)
{
    // An element can outlive its entry, for example after the limit of three in addFormatting.
    // There is nothing to move then.
    if (currentIs(tag) && formattingIndexOf(current().id) < 0) {
        pop();
        return;
    }
    // For <b><i><div><em> and </b>, the first round leaves <i><div><b><em> with new copies of <i>
    // and <b>. The second finds no block above the new <b>, cuts the stack there and returns,
    // leaving <i><div>. The entry for <em> stays listed for later text.
    for (int round = 0; round < 8; ++round) {
        const int index = lastFormattingIndex(tag);
        if (index < 0)
            return;
        if (!isOpen(m_formatting[size_t(index)])) {
            m_formatting.erase(m_formatting.begin() + index);
            return;
        }
        if (!inScope(tag, Scope::Default))
            return;
        const size_t formatting = size_t(m_formatting[size_t(index)].position);
        const std::uint32_t formattingId = m_stack[formatting].id;
        // Finds the special element nearest above the formatting element, which is the outermost
        // block inside it.
        size_t furthest = formatting + 1;
        while (furthest < m_stack.size() && !(m_stack[furthest].categories & kSpecial))
            ++furthest;
        // No block inside: the element closes with everything above it, as for <b><span></b>.
        if (furthest == m_stack.size()) {
            truncate(formatting);
            m_formatting.erase(m_formatting.begin() + index);
            return;
        }

        std::vector<Element> stack(m_stack.begin(), m_stack.begin() + std::ptrdiff_t(formatting));
        // Indexed by distance from the formatting element; slot 0 is that element itself and isn't
        // used.
        std::vector<bool> kept(furthest - formatting, false);
        // Where the copy's entry will go in m_formatting. Each erasure in front of it has to move
        // it back by one.
        int bookmark = index + 1;
        bool copied = false;
        int inner = 0;
        // Walks from just below the block down to just above the formatting element, so inner
        // counts outwards from the block.
        for (size_t i = furthest; --i > formatting;) {
            ++inner;
            const int entry = formattingIndexOf(m_stack[i].id);
            if (entry >= 0 && inner > 3) {
                // The parser leaves this one on the stack as it is.
                m_formatting.erase(m_formatting.begin() + entry);
                if (entry < bookmark)
                    --bookmark;
                kept[i - formatting] = true;
                continue;
            }
            if (entry < 0)
                continue;
            // A new id makes this a copy, and its entry has to follow, or it would read as closed.
            m_stack[i].id = m_nextId++;
            m_stack[i].outOfStack = 0;
            m_formatting[size_t(entry)].id = m_stack[i].id;
            // The copy nearest the block decides the place: the moved entry goes right after that
            // one.
            if (!copied)
                bookmark = entry + 1;
            copied = true;
            kept[i - formatting] = true;
        }
        // In the tree, the copies and the furthest block now hang right below one another.
        for (size_t i = formatting + 1; i < furthest; ++i) {
            if (kept[i - formatting])
                stack.push_back(m_stack[i]);
        }
        stack.push_back(m_stack[furthest]);
        stack.back().outOfStack = 0;
        Element copy = m_stack[formatting];
        copy.id = m_nextId++;
        copy.outOfStack = 0;
        stack.push_back(copy);
        // What was open above the block stays open, now above the new copy.
        stack.insert(stack.end(), m_stack.begin() + std::ptrdiff_t(furthest) + 1, m_stack.end());
        m_stack = std::move(stack);
        // Dropped elements and reset copies took their counts with them, so the sum is built anew.
        m_outOfStack = 0;
        for (const Element &element : m_stack)
            m_outOfStack += element.outOfStack;

        // Looked up again because erasures in the loop may have shifted it. It is still listed, as
        // the loop drops only entries of elements in between.
        const int old = formattingIndexOf(formattingId);
        Formatting moved = m_formatting[size_t(old)];
        moved.id = copy.id;
        if (old < bookmark)
            --bookmark;
        m_formatting.erase(m_formatting.begin() + old);
        m_formatting.insert(m_formatting.begin() + bookmark, moved);
        renumberFormatting();
    }
}

int TreeDepthModel::formattingIndexOf(std::uint32_t id) const
{
    for (int i = int(m_formatting.size()); i-- > 0;) {
        if (!m_formatting[size_t(i)].marker && m_formatting[size_t(i)].id == id)
            return i;
    }
    return -1;
}

// After elements left the middle of the stack: where the listed ones are now.
void TreeDepthModel::renumberFormatting()
{
    // Built once, so the cost is the stack plus the list, not their product. Entries whose element
    // is gone get -1, which isOpen takes as closed.
    std::unordered_map<std::uint32_t, int> positions;
    for (size_t i = 0; i < m_stack.size(); ++i)
        positions.emplace(m_stack[i].id, int(i));
    for (Formatting &entry : m_formatting) {
        const auto found = positions.find(entry.id);
        entry.position = found == positions.end() ? -1 : found->second;
    }
}

// ---- tokens ----

bool TreeDepthModel::lastStartTagIsCurrent() const
{
    // Framesets are counted and not pushed, so they need a flag of their own.
    return m_lastStartTagIsFrameset || (m_lastStartId != 0 && current().id == m_lastStartId);
}

bool TreeDepthModel::inForeignContent() const
{
    return current().ns != GUMBO_NAMESPACE_HTML;
}

bool TreeDepthModel::atIntegrationPoint() const
{
    const Element &node = current();
    return node.htmlIntegrationPoint || isMathTextIntegrationPoint(node.tag, node.ns);
}

bool TreeDepthModel::usesForeignRules(const Token &token) const
{
    const Element &node = current();
    if (node.ns == GUMBO_NAMESPACE_HTML)
        return false;
    // End tags go to the foreign rules first even at an integration point; endForeign hands them
    // on when it meets HTML.
    if (token.type == MarkupScanner::TokenType::EndTag)
        return true;
    if (isMathTextIntegrationPoint(node.tag, node.ns) &&
        !tagIn(token.tag, {GUMBO_TAG_MGLYPH, GUMBO_TAG_MALIGNMARK}))
        return false;
    if (node.ns == GUMBO_NAMESPACE_MATHML && node.tag == GUMBO_TAG_ANNOTATION_XML &&
        token.tag == GUMBO_TAG_SVG)
        return false;
    return !node.htmlIntegrationPoint;
}

void TreeDepthModel::text(bool whitespaceOnly)
{
    // Text inside SVG or MathML proper opens no formatting again.
    if (inForeignContent() && !atIntegrationPoint())
        return;
    switch (m_mode) {
    case Mode::Body:
    case Mode::Cell:
    case Mode::Caption:
    case Mode::Template:
        reconstructFormatting();
        return;
    case Mode::ColumnGroup:
        // Text other than whitespace ends the column group and is then treated as text in the
        // table.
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
    // Whatever this loop leaves above the template goes in popUntil.
    while (current().ns == GUMBO_NAMESPACE_HTML &&
           tagIn(current().tag,
                 {GUMBO_TAG_CAPTION, GUMBO_TAG_COLGROUP, GUMBO_TAG_DD, GUMBO_TAG_DT, GUMBO_TAG_LI,
                  GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP, GUMBO_TAG_P, GUMBO_TAG_RP, GUMBO_TAG_RT,
                  GUMBO_TAG_RTC, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                  GUMBO_TAG_HEAD, GUMBO_TAG_TR}))
        pop();
    popUntil(GUMBO_TAG_TEMPLATE);
    clearFormattingToMarker();
    // Must come before resetMode, which reads the last entry as the mode of an enclosing template.
    if (!m_templateModes.empty())
        m_templateModes.pop_back();
    resetMode();
}
