// The insertion modes of tables: table, table text, caption, column group, table body, row
// and cell.
#include "HtmlTreeBuilder.h"

#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <cstring>

using namespace treebuilder;
using Type = HtmlToken::Type;

void HtmlTreeBuilder::startTableText(HtmlToken &token)
{
    m_pendingTableText.clear();
    m_pendingTableTextHasContent = false;
    m_originalMode = m_mode;
    m_mode = Mode::InTableText;
    reprocess(token);
}

void HtmlTreeBuilder::inTable(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters: {
        const HtmlElement *current = currentNode();
        if (current->space == ElementNamespace::Html &&
            tagIn(current->tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Template, HtmlTag::Tfoot,
                                 HtmlTag::Thead, HtmlTag::Tr}))
            return startTableText(token);
        break;
    }
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        switch (tag) {
        case HtmlTag::Caption:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            pushMarker();
            insertElement(token);
            m_mode = Mode::InCaption;
            return;
        case HtmlTag::Colgroup:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InColumnGroup;
            return;
        case HtmlTag::Col:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertHtmlElement(HtmlTag::Colgroup);
            m_mode = Mode::InColumnGroup;
            return reprocess(token);
        case HtmlTag::Tbody:
        case HtmlTag::Tfoot:
        case HtmlTag::Thead:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertElement(token);
            m_mode = Mode::InTableBody;
            return;
        case HtmlTag::Td:
        case HtmlTag::Th:
        case HtmlTag::Tr:
            clearStackBackTo({HtmlTag::Table, HtmlTag::Template});
            insertHtmlElement(HtmlTag::Tbody);
            m_mode = Mode::InTableBody;
            return reprocess(token);
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return reprocess(token);
        case HtmlTag::Style:
        case HtmlTag::Script:
        case HtmlTag::Template:
            return inHead(token);
        case HtmlTag::Input:
            if (!typeIsHidden(token))
                break;
            insertElement(token);
            pop();
            return;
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
        case HtmlTag::Table:
            if (!inScope(HtmlTag::Table, TableScope))
                return;
            popUntil(HtmlTag::Table);
            resetInsertionMode();
            return;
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
        case HtmlTag::Template:
            return inHead(token);
        default:
            break;
        }
        break;
    case Type::EndOfFile:
        return inBody(token);
    }
    m_fosterParenting = true;
    inBody(token);
    m_fosterParenting = false;
}

void HtmlTreeBuilder::inTableText(HtmlToken &token)
{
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

void HtmlTreeBuilder::inCaption(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const bool endCaption = isEnd(token) && tag == HtmlTag::Caption;
    const bool closesCaption =
        (isStart(token) &&
         tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Tbody, HtmlTag::Td,
                     HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr})) ||
        (isEnd(token) && tag == HtmlTag::Table);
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
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Body, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Tbody,
                    HtmlTag::Td, HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr}))
        return;
    inBody(token);
}

void HtmlTreeBuilder::inColumnGroup(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Col) {
            insertElement(token);
            pop();
            return;
        }
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Colgroup) {
            if (!currentIs(HtmlTag::Colgroup))
                return;
            pop();
            m_mode = Mode::InTable;
            return;
        }
        if (tag == HtmlTag::Col)
            return;
        if (tag == HtmlTag::Template)
            return inHead(token);
        break;
    case Type::EndOfFile:
        return inBody(token);
    }
    if (!currentIs(HtmlTag::Colgroup))
        return;
    pop();
    m_mode = Mode::InTable;
    reprocess(token);
}

void HtmlTreeBuilder::inTableBody(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const std::initializer_list<HtmlTag> bodyContext = {HtmlTag::Tbody, HtmlTag::Tfoot,
                                                        HtmlTag::Thead, HtmlTag::Template};
    if (isStart(token) && tag == HtmlTag::Tr) {
        clearStackBackTo(bodyContext);
        insertElement(token);
        m_mode = Mode::InRow;
        return;
    }
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(bodyContext);
        insertHtmlElement(HtmlTag::Tr);
        m_mode = Mode::InRow;
        return reprocess(token);
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead})) {
        if (!inScope(tag, TableScope))
            return;
        clearStackBackTo(bodyContext);
        pop();
        m_mode = Mode::InTable;
        return;
    }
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
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Html,
                    HtmlTag::Td, HtmlTag::Th, HtmlTag::Tr}))
        return;
    inTable(token);
}

void HtmlTreeBuilder::inRow(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    const std::initializer_list<HtmlTag> rowContext = {HtmlTag::Tr, HtmlTag::Template};
    if (isStart(token) && (tag == HtmlTag::Th || tag == HtmlTag::Td)) {
        clearStackBackTo(rowContext);
        insertElement(token);
        m_mode = Mode::InCell;
        pushMarker();
        return;
    }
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
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html, HtmlTag::Td, HtmlTag::Th}))
        return;
    inTable(token);
}

void HtmlTreeBuilder::inCell(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    if (isEnd(token) && (tag == HtmlTag::Td || tag == HtmlTag::Th)) {
        if (!inScope(tag, TableScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        m_mode = Mode::InRow;
        return;
    }
    if (isStart(token) &&
        tagIn(tag, {HtmlTag::Caption, HtmlTag::Col, HtmlTag::Colgroup, HtmlTag::Tbody, HtmlTag::Td,
                    HtmlTag::Tfoot, HtmlTag::Th, HtmlTag::Thead, HtmlTag::Tr})) {
        if (!inScope(HtmlTag::Td, TableScope) && !inScope(HtmlTag::Th, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    if (isEnd(token) && tagIn(tag, {HtmlTag::Body, HtmlTag::Caption, HtmlTag::Col,
                                    HtmlTag::Colgroup, HtmlTag::Html}))
        return;
    if (isEnd(token) &&
        tagIn(tag, {HtmlTag::Table, HtmlTag::Tbody, HtmlTag::Tfoot, HtmlTag::Thead, HtmlTag::Tr})) {
        if (!inScope(tag, TableScope))
            return;
        closeCell();
        return reprocess(token);
    }
    inBody(token);
}
