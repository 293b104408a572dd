// The model's rules for end tags, mode by mode.
#include "TreeDepthModel.h"

#include "HtmlNodes.h"
#include "TagRules.h"

namespace {

using Content = MarkupScanner::Content;
using Token = MarkupScanner::Token;

} // namespace

// Picks the rules by the current element and mode. The mode rules call it again after closing
// something, so that the same tag is judged afresh against the new stack.
void TreeDepthModel::endTag(const Token &token)
{
    // The flag speaks of the last tag fed; only endForeign sets it again for an end tag.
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
        // The end of a table part closes the <select> first, but only if that part is open. In
        // <table><tr><td><select>, </tr> pops the select, resetMode gives Mode::Cell, and the tag
        // fed again closes the cell and then the row.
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
            // </optgroup> may leave out the </option> before it: with <optgroup><option> both go,
            // while an <option> straight in the <select> stays.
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
            // The very tag must be open in this table: </td> in a <th> cell is ignored.
            if (!inScope(tag, Scope::Table))
                return;
            generateImpliedEndTags();
            popUntil(tag);
            clearFormattingToMarker();
            m_mode = Mode::Row;
            return;
        }
        // These can't end anything from within a cell, and must not reach the body rules.
        if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP,
                        GUMBO_TAG_HTML}))
            return;
        if (tagIn(tag, {GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD,
                        GUMBO_TAG_TR})) {
            // Checked before closing the cell, so that a stray </tfoot> in a <tbody> leaves the
            // cell open.
            if (!inScope(tag, Scope::Table))
                return;
            // closeCell sets Mode::Row, so the tag fed again meets the row's rules and not this
            // case.
            closeCell();
            endTag(token);
            return;
        }
        endInBody(token);
        return;
    case Mode::Caption:
        if (tag == GUMBO_TAG_CAPTION || tag == GUMBO_TAG_TABLE) {
            // </table> ends an open caption first, then closes the table under Mode::Table.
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
        // The current node can be something else, such as a <template> whose content put the model
        // in this mode.
        if (!currentIs(GUMBO_TAG_COLGROUP))
            return;
        pop();
        m_mode = Mode::Table;
        // Other end tags, </table> for one, close the column group and are then read by the
        // table's rules.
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

// Closes one level at a time: </table> in a row pops the row, then the section, then the table,
// with the mode stepping from Row to TableBody to Table. Tags that no level handles fall through
// to the body rules.
void TreeDepthModel::endInTable(const Token &token)
{
    const GumboTag tag = token.tag;
    if (m_mode == Mode::Row) {
        if (tag == GUMBO_TAG_TR || tag == GUMBO_TAG_TABLE ||
            tagIn(tag, {GUMBO_TAG_TBODY, GUMBO_TAG_TFOOT, GUMBO_TAG_THEAD})) {
            // </table> needs only an open row here; the other tags need their own element to be
            // open, so </thead> in a <tbody> row does nothing.
            const GumboTag needed = tag == GUMBO_TAG_TABLE ? GUMBO_TAG_TR : tag;
            if (!inScope(needed, Scope::Table))
                return;
            // Leaves the row as the current node, which the pop then removes.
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
            // </table> names no section, so an open one of whichever kind will do.
            if (!inScopeAny({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT}, Scope::Table))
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
        // The table may lie in a cell of another table, so the mode comes from what is left on the
        // stack.
        resetMode();
        return;
    }
    if (tagIn(tag, {GUMBO_TAG_BODY, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP,
                    GUMBO_TAG_HTML, GUMBO_TAG_TBODY, GUMBO_TAG_TD, GUMBO_TAG_TFOOT, GUMBO_TAG_TH,
                    GUMBO_TAG_THEAD, GUMBO_TAG_TR}))
        return;
    // Ordinary end tags between table parts, such as </b>, follow the body rules.
    endInBody(token);
}

void TreeDepthModel::endInBody(const Token &token)
{
    const GumboTag tag = token.tag;
    switch (tag) {
    // The body stays open, since content after these tags is still placed in it.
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
        // Without an open match the tag is ignored. With one, unclosed elements inside go along:
        // </div> after <div><span> closes both.
        if (!inScope(tag, Scope::Default))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case GUMBO_TAG_LI:
        // List item scope also ends at a list, so </li> in a nested <ul> doesn't close the outer
        // <li>.
        if (!inScope(tag, Scope::ListItem))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    case GUMBO_TAG_FORM:
        endForm();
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
    case GUMBO_TAG_H6: {
        const auto headings = {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3,
                               GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6};
        // A heading's end tag closes whichever heading is open: <h1> ends at </h2>.
        if (!inScopeAny(headings, Scope::Default))
            return;
        generateImpliedEndTags();
        popUntilAny(headings);
        return;
    }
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
        // Formatting opened inside the object must not be opened again after it.
        clearFormattingToMarker();
        return;
    case GUMBO_TAG_BR:
        // The parser treats </br> as <br>, a void element, so only the formatting opened before it
        // lasts.
        reconstructFormatting();
        return;
    case GUMBO_TAG_FRAMESET:
        // A stray </frameset> must not take the count below zero, or depth() would come out too
        // small.
        if (m_framesets > 0)
            --m_framesets;
        m_lastStartTagIsFrameset = false;
        return;
    default:
        break;
    }
    // These may be closed across blocks, as in <b><div></b>, so a plain pop would not match the
    // parser.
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
            // The size passed to truncate must stay within the stack and keep at least <html>.
            if (m_stack.size() > i)
                truncate(std::max<size_t>(i, 1));
            return;
        }
        // In <span><div>, </span> is ignored because the <div> comes first; in <span><em> it
        // closes both.
        if ((node.categories & kSpecial))
            return;
    }
}

void TreeDepthModel::endForm()
{
    // Inside a template m_formId plays no part, and the form is looked for by its tag.
    if (templateOpen()) {
        if (!inScope(GUMBO_TAG_FORM, Scope::Default))
            return;
        generateImpliedEndTags();
        // A form that still has other elements open inside it stays on the stack.
        if (currentIs(GUMBO_TAG_FORM))
            popUntil(GUMBO_TAG_FORM);
        return;
    }
    const std::uint32_t form = m_formId;
    // Forgotten even when the end tag is then ignored because the form is out of scope.
    m_formId = 0;
    if (form == 0 || !elementInScope(form))
        return;
    generateImpliedEndTags();
    // Elements still open inside the form stay open and keep it as an ancestor, so the depth
    // doesn't drop for them.
    removeFromStack(form); // wherever it is
}

void TreeDepthModel::endForeign(const Token &token)
{
    // For <div><svg><g> and </div>, <g> and <svg> don't match and the <div> ends the search. The
    // tag then goes to endInMode and not endTag, which would send it straight back here, as the
    // current node is still foreign.
    for (size_t i = m_stack.size(); i-- > 1;) {
        const Element &node = m_stack[i];
        if (i + 1 < m_stack.size() && node.ns == GUMBO_NAMESPACE_HTML)
            break;
        // Compared by name as written, ignoring case, so </FOREIGNOBJECT> closes <foreignObject>.
        // Elements above the match close with it.
        if (equalsIgnoringAsciiCase(node.name, token.name)) {
            // Read before truncate, as node refers to an element that it destroys.
            m_lastTagNeedsNewName = node.renamed;
            truncate(i);
            return;
        }
    }
    // Reached HTML content: the end tag is for it.
    endInMode(token);
}
