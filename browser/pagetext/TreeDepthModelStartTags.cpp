// The model's rules for start tags, mode by mode.
#include "TreeDepthModel.h"

#include "HtmlNodes.h"
#include "TagRules.h"

namespace {

using Content = MarkupScanner::Content;
using Token = MarkupScanner::Token;

} // namespace

// Takes a start tag through the rules of the current mode and reports how the scanner must read
// what follows it. Rules that first close or imply elements call this method again with the same
// token, so one tag may pass through several modes. Each pass clears the per-tag flags, and what
// the last handler sets is what remains.
Content TreeDepthModel::startTag(const Token &token)
{
    m_lastTagNeedsNewName = false;
    const Content content = startInMode(token);
    // Raw, escapable and script content count as text that an end tag will finish. PlainText is
    // left out because no end tag ends it.
    m_inText = content != Content::Markup && content != Content::PlainText;
    return content;
}

// Picks the handler by mode, but foreign content is tested first: inside SVG or MathML the table
// and select modes must not see the tag. Returning Markup without a push is how a handler ignores
// a tag.
Content TreeDepthModel::startInMode(const Token &token)
{
    m_lastStartId = 0;
    m_lastStartTagIsFrameset = false;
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
            // Without a cell in table scope there is nothing to close, so the tag is ignored
            // rather than dispatched again.
            if (!inScopeAny({GUMBO_TAG_TD, GUMBO_TAG_TH}, Scope::Table))
                return Content::Markup;
            // The cell has to be closed before the tag is tried again, since a <tr> or <td> cannot
            // open inside it. The second startTag then works with the mode and stack that
            // closeCell leaves.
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
            // The caption is closed in full before the mode changes. Clearing the formatting list
            // to the marker set when the caption opened keeps a <b> left open in it from being
            // reopened in the table.
            generateImpliedEndTags();
            popUntil(GUMBO_TAG_CAPTION);
            clearFormattingToMarker();
            m_mode = Mode::Table;
            return startTag(token);
        }
        return startInBody(token);
    case Mode::ColumnGroup:
        // A <col> is void, so the column group stays current and the depth does not change.
        if (token.tag == GUMBO_TAG_COL)
            return Content::Markup;
        if (token.tag == GUMBO_TAG_TEMPLATE)
            return startInHead(token);
        // In a template whose first tag was <col>, this mode runs with no <colgroup> on the stack.
        // Other tags are then ignored, because pop() would take the template itself.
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

// Handles the tags that follow the head rules wherever they occur. Elements holding text are
// pushed here and stay open until their end tag; the returned Content tells the scanner which kind
// of text comes next.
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
        // The marker separates formatting elements inside the template from those outside. The
        // mode goes on its own stack as well, one entry for each open template, so that nested
        // templates keep theirs apart.
        insertMarker();
        m_mode = Mode::Template;
        m_templateModes.push_back(Mode::Template);
        return Content::Markup;
    default: // base, basefont, bgsound, link, meta, menuitem: nothing opens
        return Content::Markup;
    }
}

// Lets the first telling tag in a template decide how its content is parsed, then dispatches the
// tag again in that mode. For <template><td> the mode becomes Row, and startInTable clears back to
// the template, pushes the <td> and enters Cell without implying a <tr>. Head tags decide nothing
// and leave Mode::Template in force.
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
    // The template's stored mode is replaced rather than added to, so the list keeps one entry for
    // each template. As next is never Mode::Template, the repeated startTag cannot come back here.
    if (!m_templateModes.empty())
        m_templateModes.back() = next;
    m_mode = next;
    return startTag(token);
}

// The general rules, also used by cells, captions and whatever the table rules do not claim. Most
// cases follow one order: close what the tag ends, reopen pending formatting elements, then push.
// Formatting must come before the push so that the reopened elements become ancestors of the new
// one.
Content TreeDepthModel::startInBody(const Token &token)
{
    const GumboTag tag = token.tag;
    switch (tag) {
    // These tags have no place in body content. They open nothing, so pushing them would make the
    // model deeper than the tree.
    case GUMBO_TAG_HTML:
    case GUMBO_TAG_BODY:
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
    case GUMBO_TAG_FRAMESET:
        // A frameset is counted and flagged for the caller but opens no element here.
        ++m_framesets;
        m_lastStartTagIsFrameset = true;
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
        // An open <p> ends before a block starts: in <p>a<div> the <div> becomes a sibling of the
        // <p>, not its child.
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
        // Only a heading that is the current element is replaced. In <h1><p><h2> closeP first
        // uncovers the <h1>, which is then popped; in <h1><b><h2> the <b> is current, so the <h2>
        // nests.
        if (current().ns == GUMBO_NAMESPACE_HTML && isHeading(current().tag))
            pop();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_FORM: {
        const bool inTemplate = templateOpen();
        // One form at a time may be open outside templates, and a nested <form> is ignored. Inside
        // a template the form id is neither tested nor set, so forms there do not affect the one
        // outside.
        if (m_formId != 0 && !inTemplate)
            return Content::Markup;
        closeP();
        push(token, GUMBO_NAMESPACE_HTML);
        // Read after the push, so that current() is the new form.
        if (!inTemplate)
            m_formId = current().id;
        return Content::Markup;
    }
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT: {
        const bool li = tag == GUMBO_TAG_LI;
        // Walks down from the innermost element to find an item this one ends: <li> ends <li>,
        // while <dd> and <dt> end either of the two. In <li><div><li> the walk passes the <div>
        // and closes the first item. In <li><ul><li> it stops at the <ul>, which is special, so
        // the outer item stays open and the new one nests.
        for (size_t i = m_stack.size(); i-- > 0;) {
            const Element &node = m_stack[i];
            const bool html = node.ns == GUMBO_NAMESPACE_HTML;
            if (html &&
                (li ? node.tag == GUMBO_TAG_LI : tagIn(node.tag, {GUMBO_TAG_DD, GUMBO_TAG_DT}))) {
                // Copied because node refers into m_stack, and the pops below would leave the
                // reference dangling.
                const GumboTag found = node.tag;
                // The tag passed is exempt from the implied end tags. Otherwise the item itself
                // could go here, and popUntil would run on to an outer one.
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
        // Buttons do not nest. The open one is closed and the tag dispatched again, now with that
        // button gone.
        if (inScope(GUMBO_TAG_BUTTON, Scope::Default)) {
            generateImpliedEndTags(GUMBO_TAG_BUTTON);
            popUntil(GUMBO_TAG_BUTTON);
            return startTag(token);
        }
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_A:
        // Links do not nest either: a second <a> first runs the adoption agency on the one still
        // in the formatting list.
        if (lastFormattingIndex(GUMBO_TAG_A) >= 0) {
            adoptionAgency(GUMBO_TAG_A);
            // An <a> the adoption agency left behind goes from the list and the stack.
            const int left = lastFormattingIndex(GUMBO_TAG_A);
            if (left >= 0) {
                // The id is saved before the erase destroys the entry, as the stack element can be
                // found only by it afterwards.
                const std::uint32_t id = m_formatting[size_t(left)].id;
                m_formatting.erase(m_formatting.begin() + left);
                removeFromStack(id);
            }
        }
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        addFormatting(token);
        return Content::Markup;
    case GUMBO_TAG_NOBR:
        // Reopening comes first because it can bring a <nobr> back into scope, which must then be
        // closed. The adoption agency may leave other formatting elements closed, hence the second
        // call.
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
        // The marker keeps formatting from leaking through the element's edge: elements opened
        // outside are not reopened in it, nor those opened inside it after it ends.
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
        // These elements are void and never pushed, yet the formatting elements reopened for them
        // stay open and add to the depth.
        reconstructFormatting();
        return Content::Markup;
    case GUMBO_TAG_PARAM:
    case GUMBO_TAG_SOURCE:
    case GUMBO_TAG_TRACK:
        return Content::Markup;
    case GUMBO_TAG_HR:
        closeP();
        return Content::Markup;
    case GUMBO_TAG_ISINDEX:
        // Ignored while a form is open; else a form, closed again at once, stands for it.
        if (m_formId == 0 || templateOpen())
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
        // The select remembers whether it stands in a table. There a tag such as <tr> closes it,
        // while in a plain select the same tag is ignored. The mode must be read before it is
        // overwritten.
        const bool table = m_mode == Mode::Table || m_mode == Mode::Caption ||
                           m_mode == Mode::TableBody || m_mode == Mode::Row || m_mode == Mode::Cell;
        m_mode = table ? Mode::SelectInTable : Mode::Select;
        return Content::Markup;
    }
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
        // Only an <option> that is the current element is closed; one with something open inside
        // it stays.
        if (currentIs(GUMBO_TAG_OPTION))
            pop();
        reconstructFormatting();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_RB:
    case GUMBO_TAG_RP:
    case GUMBO_TAG_RT:
    case GUMBO_TAG_RTC:
        // An <rt> or <rp> may sit inside an <rtc>, so that element is left open for them, while
        // <rb> and <rtc> close it. GUMBO_TAG_LAST names no element and so exempts nothing.
        if (inScope(GUMBO_TAG_RUBY, Scope::Default))
            generateImpliedEndTags(tag == GUMBO_TAG_RT || tag == GUMBO_TAG_RP ? GUMBO_TAG_RTC
                                                                              : GUMBO_TAG_LAST);
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_SVG:
        reconstructFormatting();
        push(token, tag == GUMBO_TAG_SVG ? GUMBO_NAMESPACE_SVG : GUMBO_NAMESPACE_MATHML);
        // The slash counts on foreign elements: <svg/> is pushed and popped at once. On HTML
        // elements such as <div/> it has no effect, and the element stays open.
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

// Builds the table structure step by step, adding the levels the markup left out. For <table><td>
// the Table rules imply a <tbody>, the TableBody rules imply a <tr>, and the Row rules push the
// <td>, so one tag adds three levels. Each step sets the mode before dispatching again, which
// moves the tag on to the next level.
Content TreeDepthModel::startInTable(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::Row) {
        if (tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) {
            // Stray elements above the row are dropped so that the cell becomes its direct child.
            // The template is a stop too, because a row's content may stand in one without a <tr>.
            clearBackTo({GUMBO_TAG_TR, GUMBO_TAG_TEMPLATE});
            push(token, GUMBO_NAMESPACE_HTML);
            m_mode = Mode::Cell;
            insertMarker();
            return Content::Markup;
        }
        if (tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP, GUMBO_TAG_TBODY,
                        GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD, GUMBO_TAG_TR})) {
            // In a template there may be no row to close; the tag is then ignored, and the pop
            // below cannot hit the template.
            if (!inScope(GUMBO_TAG_TR, Scope::Table))
                return Content::Markup;
            // After clearing, the <tr> is the current element, so the single pop closes just the
            // row.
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
            // The same guard as for rows: without an open row group, the pop would remove
            // something else.
            if (!inScopeAny({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT}, Scope::Table))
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
        // A <table> directly inside a table ends the first one, so the two become siblings. Inside
        // a cell the body rules apply instead, and the table nests.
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
        // A hidden input leaves the stack alone, whereas the body rules would reopen formatting
        // elements for it.
        if (const auto type = attributeIn(token.attributes, "type");
            type && equalsIgnoringAsciiCase(*type, "hidden"))
            return Content::Markup;
        return startInBody(token);
    case GUMBO_TAG_FORM:
        // The form never stays on the stack, but its id does stay in m_formId, so a later <form>
        // is ignored as if this one were open. It takes the next id to remain distinct from real
        // elements.
        if (m_formId == 0 && !templateOpen())
            m_formId = m_nextId++; // opened and closed again at once
        return Content::Markup;
    default:
        return startInBody(token); // placed before the table, but opened all the same
    }
}

// Inside a select few tags open anything; a <div>, for example, is dropped and adds no depth.
Content TreeDepthModel::startInSelect(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::SelectInTable &&
        tagIn(tag, {GUMBO_TAG_CAPTION, GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT,
                    GUMBO_TAG_THEAD, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH})) {
        // Table structure ends a select that stands in a table. The mode is worked out anew once
        // the select is gone, and the tag then goes to the table rules.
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
        // The option goes first, since only then can the group around it be the current element.
        // With <optgroup><option> open, a new <optgroup> pops both.
        if (currentIs(GUMBO_TAG_OPTION))
            pop();
        if (currentIs(GUMBO_TAG_OPTGROUP))
            pop();
        push(token, GUMBO_NAMESPACE_HTML);
        return Content::Markup;
    case GUMBO_TAG_SELECT:
        // A second <select> acts as an end tag: it closes the open one and opens none.
        if (inScope(GUMBO_TAG_SELECT, Scope::Select)) {
            popUntil(GUMBO_TAG_SELECT);
            resetMode();
        }
        return Content::Markup;
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_KEYGEN:
    case GUMBO_TAG_TEXTAREA:
        // These controls cannot live in a select, so they close it and are then handled outside.
        // With no select in scope they are ignored.
        if (!inScope(GUMBO_TAG_SELECT, Scope::Select))
            return Content::Markup;
        popUntil(GUMBO_TAG_SELECT);
        resetMode();
        return startTag(token);
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_TEMPLATE:
        return startInHead(token);
    default:
        return Content::Markup;
    }
}

// Handles tags inside SVG and MathML. Most become children in the parent's namespace, but certain
// HTML tags end the foreign content instead.
Content TreeDepthModel::startForeign(const Token &token)
{
    if (breaksOutOfForeignContent(token)) {
        // Pops up to the nearest HTML element or integration point, where the tag can be read by
        // the normal rules. The size test keeps the root on the stack.
        while (m_stack.size() > 1 && inForeignContent() && !atIntegrationPoint())
            pop();
        return startTag(token);
    }
    push(token, current().ns);
    if (tagIn(token.tag, {GUMBO_TAG_SELECT, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TR,
                          GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION,
                          GUMBO_TAG_COLGROUP, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HEAD,
                          GUMBO_TAG_BODY, GUMBO_TAG_FRAMESET, GUMBO_TAG_HTML})) {
        // Marked before the self-closing pop, while back() is still this element. The member flag
        // outlives the pop, so the caller learns of it for <tr/> as well.
        m_stack.back().renamed = true;
        m_lastTagNeedsNewName = true;
    }
    if (token.selfClosing)
        pop();
    return Content::Markup;
}
