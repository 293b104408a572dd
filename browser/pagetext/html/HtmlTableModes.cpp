// The insertion modes of tables: table, table text, caption, column group, table body, row
// and cell.
#include "HtmlTreeBuilder.h"

#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <cstring>

using namespace treebuilder;
using Type = HtmlToken::Type;

// ↪ A character token, if the current node is table, tbody, template, tfoot, thead or tr
// element (in table): the pending table character tokens start empty.
void HtmlTreeBuilder::startTableText(HtmlToken &token)
{
    m_pendingTableText.clear();
    m_pendingTableTextHasContent = false;
    m_originalMode = m_mode;
    m_mode = Mode::InTableText;
    reprocess(token);
}

// HTML standard, parsing.html#parsing-main-intable
void HtmlTreeBuilder::inTable(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A character token, if the current node is a table, tbody, template, tfoot, thead or
    //   tr element
    case Type::Characters: {
        const HtmlElement *current = currentNode();
        if (current->space == ElementNamespace::Html &&
            tagIn(current->tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Template, HtmlTag::Tfoot,
                                 HtmlTag::Thead, HtmlTag::Tr}))
            return startTableText(token);
        break;
    }
    // ↪ A comment token
    case Type::Comment:
        insertComment(token);
        return;
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    case Type::StartTag:
        switch (tag) {
        // ↪ A start tag whose tag name is "caption"
        case HtmlTag::Caption:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            pushMarker();
            insertElement(token);
            m_mode = Mode::InCaption;
            return;
        // ↪ A start tag whose tag name is "colgroup"
        case HtmlTag::Colgroup:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InColumnGroup;
            return;
        // ↪ A start tag whose tag name is "col"
        case HtmlTag::Col:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertHtmlElement(HtmlTag::Colgroup);
            m_mode = Mode::InColumnGroup;
            return reprocess(token);
        // ↪ A start tag whose tag name is one of: "tbody", "tfoot", "thead"
        case HtmlTag::Tbody:
        case HtmlTag::Tfoot:
        case HtmlTag::Thead:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InTableBody;
            return;
        // ↪ A start tag whose tag name is one of: "td", "th", "tr"
        case HtmlTag::Td:
        case HtmlTag::Th:
        case HtmlTag::Tr:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertHtmlElement(HtmlTag::Tbody);
            m_mode = Mode::InTableBody;
            return reprocess(token);
        // ↪ A start tag whose tag name is "table"
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return reprocess(token);
        // ↪ A start tag whose tag name is one of: "style", "script", "template": as "in head".
        case HtmlTag::Style:
        case HtmlTag::Script:
        case HtmlTag::Template:
            return inHead(token);
        // ↪ A start tag whose tag name is "input" (with type "hidden"; any other is anything
        //   else)
        case HtmlTag::Input:
            if (!typeIsHidden(token))
                break;
            insertElement(token);
            pop();
            return;
        // ↪ A start tag whose tag name is "form"
        case HtmlTag::Form:
            if (topmost(HtmlTag::Template) >= 0 || m_formElement)
                return;
            m_formElement = insertElement(token);
            pop();
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        switch (tag) {
        // ↪ An end tag whose tag name is "table"
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return;
        // ↪ An end tag whose tag name is one of: "body", "caption", "col", "colgroup", "html",
        //   "tbody", "td", "tfoot", "th", "thead", "tr": ignored.
        case HtmlTag::Body:
        case HtmlTag::Caption:
        case HtmlTag::Col:
        case HtmlTag::Colgroup:
        case HtmlTag::Html:
        case HtmlTag::Tbody:
        case HtmlTag::Td:
        case HtmlTag::Tfoot:
        case HtmlTag::Th:
        case HtmlTag::Thead:
        case HtmlTag::Tr:
            return;
        // ↪ An end tag whose tag name is "template": as "in head".
        case HtmlTag::Template:
            return inHead(token);
        default:
            break;
        }
        break;
    // ↪ An end-of-file token: as "in body".
    case Type::EndOfFile:
        return inBody(token);
    }
    // ↪ Anything else: as "in body", with foster parenting.
    m_fosterParenting = true;
    inBody(token);
    m_fosterParenting = false;
}

// HTML standard, parsing.html#parsing-main-intabletext
void HtmlTreeBuilder::inTableText(HtmlToken &token)
{
    // ↪ A character token that is U+0000 NULL: ignored.
    // ↪ Any other character token: appended to the pending table character tokens.
    if (token.type == Type::Characters) {
        WorkCounter::add(token.data.size());
        for (const char c : token.data) {
            if (c == '\0')
                continue;
            m_pendingTableText += c;
            if (!isWhitespace(c))
                m_pendingTableTextHasContent = true;
        }
        return;
    }
    // ↪ Anything else: the pending characters are inserted, through "in table"'s anything
    //   else when one is not white space, and the token is reprocessed.
    // The pending text is copied into the arena, as text nodes keep what they are given.
    if (!m_pendingTableText.empty()) {
        char *copy = static_cast<char *>(m_arena.allocate(m_pendingTableText.size()));
        std::memcpy(copy, m_pendingTableText.data(), m_pendingTableText.size());
        const std::string_view text(copy, m_pendingTableText.size());
        if (m_pendingTableTextHasContent) {
            m_fosterParenting = true;
            insertBodyCharacters(text);
            m_fosterParenting = false;
        } else {
            insertCharacters(text);
        }
    }
    m_pendingTableText.clear();
    m_pendingTableTextHasContent = false;
    m_mode = m_originalMode;
    reprocess(token);
}

// HTML standard, parsing.html#parsing-main-incaption
void HtmlTreeBuilder::inCaption(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const bool endCaption = isEnd(token) && tag == HtmlTag::Caption;
    const bool closesCaption =
        (isStart(token) &&
         tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Tbody, HtmlTag::Td,
                     HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr})) ||
        (isEnd(token) && tag == HtmlTag::Table);
    // ↪ An end tag whose tag name is "caption"
    // ↪ A start tag whose tag name is one of: "caption", "col", "colgroup", "tbody", "td",
    //   "tfoot", "th", "thead", "tr"; an end tag whose tag name is "table"
    if (endCaption || closesCaption) {
        if (!inScope(HtmlTag::Caption, TableScope))
            return;
        generateImpliedEndTags();
        popUntil(HtmlTag::Caption);
        clearFormattingToMarker();
        m_mode = Mode::InTable;
        if (closesCaption)
            reprocess(token);
        return;
    }
    // ↪ An end tag whose tag name is one of: "body", "col", "colgroup", "html", "tbody",
    //   "td", "tfoot", "th", "thead", "tr": ignored.
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Body, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Tbody,
                    HtmlTag::Td, HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr}))
        return;
    // ↪ Anything else: as "in body".
    inBody(token);
}

// HTML standard, parsing.html#parsing-main-incolgroup
void HtmlTreeBuilder::inColumnGroup(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: inserted.
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    // ↪ A comment token
    case Type::Comment:
        insertComment(token);
        return;
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    case Type::StartTag:
        // ↪ A start tag whose tag name is "html": as "in body".
        if (tag == HtmlTag::Html)
            return inBody(token);
        // ↪ A start tag whose tag name is "col"
        if (tag == HtmlTag::Col) {
            insertElement(token);
            pop();
            return;
        }
        // ↪ A start tag whose tag name is "template": as "in head".
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    case Type::EndTag:
        // ↪ An end tag whose tag name is "colgroup"
        if (tag == HtmlTag::Colgroup) {
            if (!currentIs(HtmlTag::Colgroup))
                return;
            pop();
            m_mode = Mode::InTable;
            return;
        }
        // ↪ An end tag whose tag name is "col": ignored.
        if (tag == HtmlTag::Col)
            return;
        // ↪ An end tag whose tag name is "template": as "in head".
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    // ↪ An end-of-file token: as "in body".
    case Type::EndOfFile:
        return inBody(token);
    }
    // ↪ Anything else
    if (!currentIs(HtmlTag::Colgroup))
        return;
    pop();
    m_mode = Mode::InTable;
    reprocess(token);
}

// HTML standard, parsing.html#parsing-main-intbody
void HtmlTreeBuilder::inTableBody(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const std::initializer_list<HtmlTag> bodyContext = {HtmlTag::Tbody, HtmlTag::Tfoot,
                                                        HtmlTag::Thead, HtmlTag::Template};
    // ↪ A start tag whose tag name is "tr"
    if (isStart(token) && tag == HtmlTag::Tr) {
        clearStackBackTo(bodyContext);
        insertElement(token);
        m_mode = Mode::InRow;
        return;
    }
    // ↪ A start tag whose tag name is one of: "th", "td"
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(bodyContext);
        insertHtmlElement(HtmlTag::Tr);
        m_mode = Mode::InRow;
        return reprocess(token);
    }
    // ↪ An end tag whose tag name is one of: "tbody", "tfoot", "thead"
    if (isEnd(token) && tagIn(tag, {HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead})) {
        if (!inScope(tag, TableScope))
            return;
        clearStackBackTo(bodyContext);
        pop();
        m_mode = Mode::InTable;
        return;
    }
    // ↪ A start tag whose tag name is one of: "caption", "col", "colgroup", "tbody", "tfoot",
    //   "thead"; an end tag whose tag name is "table"
    if ((isStart(token) && tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup,
                                       HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead})) ||
        (isEnd(token) && tag == HtmlTag::Table)) {
        if (!inScope(HtmlTag::Tbody, TableScope) && !inScope(HtmlTag::Thead, TableScope) &&
            !inScope(HtmlTag::Tfoot, TableScope))
            return;
        clearStackBackTo(bodyContext);
        pop();
        m_mode = Mode::InTable;
        return reprocess(token);
    }
    // ↪ An end tag whose tag name is one of: "body", "caption", "col", "colgroup", "html",
    //   "td", "th", "tr": ignored.
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Html,
                    HtmlTag::Td, HtmlTag::Th, HtmlTag::Tr}))
        return;
    // ↪ Anything else: as "in table".
    inTable(token);
}

// HTML standard, parsing.html#parsing-main-intr
void HtmlTreeBuilder::inRow(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const std::initializer_list<HtmlTag> rowContext = {HtmlTag::Tr, HtmlTag::Template};
    // ↪ A start tag whose tag name is one of: "th", "td"
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(rowContext);
        insertElement(token);
        m_mode = Mode::InCell;
        pushMarker();
        return;
    }
    // ↪ An end tag whose tag name is "tr"
    // ↪ A start tag whose tag name is one of: "caption", "col", "colgroup", "tbody", "tfoot",
    //   "thead", "tr"; an end tag whose tag name is "table"
    // ↪ An end tag whose tag name is one of: "tbody", "tfoot", "thead"
    const bool endRow = isEnd(token) && tag == HtmlTag::Tr;
    const bool leavesRow =
        (isStart(token) &&
         tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Tbody,
                     HtmlTag::Tfoot, HtmlTag::Thead, HtmlTag::Tr})) ||
        (isEnd(token) && tag == HtmlTag::Table);
    const bool endSection =
        isEnd(token) && tagIn(tag, {HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead});
    if (endRow || leavesRow || endSection) {
        if (endSection && !inScope(tag, TableScope))
            return;
        if (!inScope(HtmlTag::Tr, TableScope))
            return;
        clearStackBackTo(rowContext);
        pop();
        m_mode = Mode::InTableBody;
        if (!endRow)
            reprocess(token);
        return;
    }
    // ↪ An end tag whose tag name is one of: "body", "caption", "col", "colgroup", "html",
    //   "td", "th": ignored.
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Td, HtmlTag::Th}))
        return;
    // ↪ Anything else: as "in table".
    inTable(token);
}

// HTML standard, parsing.html#parsing-main-intd
void HtmlTreeBuilder::inCell(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    // ↪ An end tag whose tag name is one of: "td", "th"
    if (isEnd(token) && (tag == HtmlTag::Td || tag == HtmlTag::Th)) {
        if (!inScope(tag, TableScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        m_mode = Mode::InRow;
        return;
    }
    // ↪ A start tag whose tag name is one of: "caption", "col", "colgroup", "tbody", "td",
    //   "tfoot", "th", "thead", "tr"
    if (isStart(token) &&
        tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Tbody, HtmlTag::Td,
                    HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr})) {
        if (!inScope(HtmlTag::Td, TableScope) && !inScope(HtmlTag::Th, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    // ↪ An end tag whose tag name is one of: "body", "caption", "col", "colgroup", "html":
    //   ignored.
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html}))
        return;
    // ↪ An end tag whose tag name is one of: "table", "tbody", "tfoot", "thead", "tr"
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead, HtmlTag::Tr})) {
        if (!inScope(tag, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    // ↪ Anything else: as "in body".
    inBody(token);
}
