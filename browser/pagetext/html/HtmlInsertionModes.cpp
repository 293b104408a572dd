// The dispatch of tokens to the insertion modes, and the modes outside <body> and tables.
#include "HtmlTreeBuilder.h"

#include "DoctypeQuirks.h"
#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <new>

using namespace treebuilder;
using Type = HtmlToken::Type;

void HtmlTreeBuilder::process(HtmlToken &token)
{
    if (m_skipNewline) {
        m_skipNewline = false;
        if (token.type == Type::Characters && !token.data.empty() && token.data.front() == '\n') {
            token.data.remove_prefix(1);
            if (token.data.empty())
                return;
        }
    }
    reprocess(token);
}

void HtmlTreeBuilder::reprocess(HtmlToken &token)
{
    if (usesForeignRules(token))
        processForeign(token);
    else
        processIn(m_mode, token);
}

void HtmlTreeBuilder::processIn(Mode mode, HtmlToken &token)
{
    switch (mode) {
    case Mode::Initial:
        return initial(token);
    case Mode::BeforeHtml:
        return beforeHtml(token);
    case Mode::BeforeHead:
        return beforeHead(token);
    case Mode::InHead:
        return inHead(token);
    case Mode::InHeadNoscript:
        return inHeadNoscript(token);
    case Mode::AfterHead:
        return afterHead(token);
    case Mode::InBody:
        return inBody(token);
    case Mode::Text:
        return text(token);
    case Mode::InTable:
        return inTable(token);
    case Mode::InTableText:
        return inTableText(token);
    case Mode::InCaption:
        return inCaption(token);
    case Mode::InColumnGroup:
        return inColumnGroup(token);
    case Mode::InTableBody:
        return inTableBody(token);
    case Mode::InRow:
        return inRow(token);
    case Mode::InCell:
        return inCell(token);
    case Mode::InTemplate:
        return inTemplate(token);
    case Mode::AfterBody:
        return afterBody(token);
    case Mode::InFrameset:
        return inFrameset(token);
    case Mode::AfterFrameset:
        return afterFrameset(token);
    case Mode::AfterAfterBody:
        return afterAfterBody(token);
    case Mode::AfterAfterFrameset:
        return afterAfterFrameset(token);
    }
}

// Takes leading white space off a character token, inserting it or not; true when nothing
// is left of the token.
bool HtmlTreeBuilder::skipLeadingWhitespace(HtmlToken &token, bool insert)
{
    const std::size_t length = whitespacePrefix(token.data);
    if (insert)
        insertCharacters(token.data.substr(0, length));
    token.data.remove_prefix(length);
    return token.data.empty();
}

void HtmlTreeBuilder::initial(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Doctype: {
        ++m_nodeCost;
        auto *doctype = new (m_arena.allocate(sizeof(HtmlDoctype))) HtmlDoctype();
        doctype->name = token.name;
        doctype->publicId = token.publicId;
        doctype->systemId = token.systemId;
        doctype->hasPublicId = token.hasPublicId;
        doctype->hasSystemId = token.hasSystemId;
        appendChild(m_document, doctype);
        m_document->quirksMode = quirksModeOf(token);
        m_mode = Mode::BeforeHtml;
        return;
    }
    default:
        break;
    }
    m_document->quirksMode = QuirksMode::Quirks;
    m_mode = Mode::BeforeHtml;
    reprocess(token);
}

void HtmlTreeBuilder::beforeHtml(HtmlToken &token)
{
    switch (token.type) {
    case Type::Doctype:
        return;
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::StartTag:
        if (token.name == "html") {
            HtmlElement *html = createElement(token, ElementNamespace::Html);
            appendChild(m_document, html);
            push(html, token.name);
            m_mode = Mode::BeforeHead;
            return;
        }
        break;
    case Type::EndTag:
        if (token.name != "head" && token.name != "body" && token.name != "html" &&
            token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    HtmlElement *html = createElement(HtmlTag::Html, ElementNamespace::Html, "html", nullptr, 0);
    appendChild(m_document, html);
    push(html, "html");
    m_mode = Mode::BeforeHead;
    reprocess(token);
}

void HtmlTreeBuilder::beforeHead(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        if (token.name == "head") {
            m_headElement = insertElement(token);
            m_mode = Mode::InHead;
            return;
        }
        break;
    case Type::EndTag:
        if (token.name != "head" && token.name != "body" && token.name != "html" &&
            token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    m_headElement = insertHtmlElement(HtmlTag::Head);
    m_mode = Mode::InHead;
    reprocess(token);
}

void HtmlTreeBuilder::inHead(HtmlToken &token)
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
        switch (tag) {
        case HtmlTag::Html:
            return inBody(token);
        case HtmlTag::Base:
        case HtmlTag::Basefont:
        case HtmlTag::Bgsound:
        case HtmlTag::Link:
        case HtmlTag::Meta:
            insertElement(token);
            pop();
            return;
        case HtmlTag::Title:
            return insertRawText(token, HtmlTokenizer::State::RcData);
        case HtmlTag::Noscript:
            insertElement(token);
            m_mode = Mode::InHeadNoscript;
            return;
        case HtmlTag::Noframes:
        case HtmlTag::Style:
            return insertRawText(token, HtmlTokenizer::State::RawText);
        case HtmlTag::Script:
            return insertRawText(token, HtmlTokenizer::State::ScriptData);
        case HtmlTag::Template:
            insertElement(token);
            pushMarker();
            m_framesetOk = false;
            m_mode = Mode::InTemplate;
            m_templateModes.push_back(Mode::InTemplate);
            return;
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        switch (tag) {
        case HtmlTag::Head:
            pop();
            m_mode = Mode::AfterHead;
            return;
        case HtmlTag::Body:
        case HtmlTag::Html:
        case HtmlTag::Br:
            break;
        case HtmlTag::Template:
            return endTemplate();
        default:
            return;
        }
        break;
    case Type::EndOfFile:
        break;
    }
    pop();
    m_mode = Mode::AfterHead;
    reprocess(token);
}

void HtmlTreeBuilder::endTemplate()
{
    if (topmost(HtmlTag::Template) < 0)
        return;
    generateImpliedEndTags(HtmlTag::Unknown, true);
    popUntil(HtmlTag::Template);
    clearFormattingToMarker();
    if (!m_templateModes.empty())
        m_templateModes.pop_back();
    resetInsertionMode();
}

void HtmlTreeBuilder::inHeadNoscript(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tagIn(tag, {HtmlTag::Basefont, HtmlTag::Bgsound, HtmlTag::Link, HtmlTag::Meta,
                        HtmlTag::Noframes, HtmlTag::Style}))
            return inHead(token);
        if (tag == HtmlTag::Head || tag == HtmlTag::Noscript)
            return;
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Noscript) {
            pop();
            m_mode = Mode::InHead;
            return;
        }
        if (tag != HtmlTag::Br)
            return;
        break;
    case Type::Comment:
        return inHead(token);
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    pop();
    m_mode = Mode::InHead;
    reprocess(token);
}

void HtmlTreeBuilder::afterHead(HtmlToken &token)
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
        switch (tag) {
        case HtmlTag::Html:
            return inBody(token);
        case HtmlTag::Body:
            insertElement(token);
            m_framesetOk = false;
            m_mode = Mode::InBody;
            return;
        case HtmlTag::Frameset:
            insertElement(token);
            m_mode = Mode::InFrameset;
            return;
        case HtmlTag::Base:
        case HtmlTag::Basefont:
        case HtmlTag::Bgsound:
        case HtmlTag::Link:
        case HtmlTag::Meta:
        case HtmlTag::Noframes:
        case HtmlTag::Script:
        case HtmlTag::Style:
        case HtmlTag::Template:
        case HtmlTag::Title: {
            if (!m_headElement)
                break;
            push(m_headElement, "head");
            inHead(token);
            if (m_headElement->openIndex >= 0)
                removeFromStack(m_headElement->openIndex);
            return;
        }
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        if (tag == HtmlTag::Template)
            return inHead(token);
        if (tag != HtmlTag::Body && tag != HtmlTag::Html && tag != HtmlTag::Br)
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    insertHtmlElement(HtmlTag::Body);
    m_mode = Mode::InBody;
    reprocess(token);
}

void HtmlTreeBuilder::text(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        insertCharacters(token.data);
        return;
    case Type::EndOfFile:
        pop();
        m_mode = m_originalMode;
        reprocess(token);
        return;
    case Type::EndTag:
        pop();
        m_mode = m_originalMode;
        return;
    default:
        return;
    }
}

void HtmlTreeBuilder::inTemplate(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
    case Type::Comment:
    case Type::Doctype:
        return inBody(token);
    case Type::StartTag: {
        Mode next = Mode::InBody;
        switch (tag) {
        case HtmlTag::Base:
        case HtmlTag::Basefont:
        case HtmlTag::Bgsound:
        case HtmlTag::Link:
        case HtmlTag::Meta:
        case HtmlTag::Noframes:
        case HtmlTag::Script:
        case HtmlTag::Style:
        case HtmlTag::Template:
        case HtmlTag::Title:
            return inHead(token);
        case HtmlTag::Caption:
        case HtmlTag::Colgroup:
        case HtmlTag::Tbody:
        case HtmlTag::Tfoot:
        case HtmlTag::Thead:
            next = Mode::InTable;
            break;
        case HtmlTag::Col:
            next = Mode::InColumnGroup;
            break;
        case HtmlTag::Tr:
            next = Mode::InTableBody;
            break;
        case HtmlTag::Td:
        case HtmlTag::Th:
            next = Mode::InRow;
            break;
        default:
            break;
        }
        if (!m_templateModes.empty())
            m_templateModes.pop_back();
        m_templateModes.push_back(next);
        m_mode = next;
        return reprocess(token);
    }
    case Type::EndTag:
        if (tag == HtmlTag::Template)
            return inHead(token);
        return;
    case Type::EndOfFile:
        if (topmost(HtmlTag::Template) < 0) {
            m_stopped = true;
            return;
        }
        popUntil(HtmlTag::Template);
        clearFormattingToMarker();
        if (!m_templateModes.empty())
            m_templateModes.pop_back();
        resetInsertionMode();
        return reprocess(token);
    }
}

void HtmlTreeBuilder::afterBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        if (whitespacePrefix(token.data) == token.data.size())
            return inBody(token);
        break;
    case Type::Comment:
        insertComment(token, m_stack.front().element);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        break;
    case Type::EndTag:
        if (token.name == "html") {
            if (!m_context)
                m_mode = Mode::AfterAfterBody;
            return;
        }
        break;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
    m_mode = Mode::InBody;
    reprocess(token);
}

// Keeps only the white space of a run: the frameset modes drop everything else.
static std::string_view onlyWhitespace(std::string_view text, ParseArena &arena)
{
    WorkCounter::add(text.size());
    std::size_t count = 0;
    for (const char c : text)
        count += isWhitespace(c) ? 1 : 0;
    if (count == text.size() || count == 0)
        return count == 0 ? std::string_view() : text;
    char *copy = static_cast<char *>(arena.allocate(count));
    std::size_t at = 0;
    for (const char c : text) {
        if (isWhitespace(c))
            copy[at++] = c;
    }
    return std::string_view(copy, count);
}

void HtmlTreeBuilder::inFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Frameset) {
            insertElement(token);
            return;
        }
        if (tag == HtmlTag::Frame) {
            insertElement(token);
            pop();
            return;
        }
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        if (tag == HtmlTag::Frameset) {
            if (m_stack.size() <= 1)
                return;
            pop();
            if (!m_context && !currentIs(HtmlTag::Frameset))
                m_mode = Mode::AfterFrameset;
        }
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
}

void HtmlTreeBuilder::afterFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::StartTag:
        if (tag == HtmlTag::Html)
            return inBody(token);
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        if (tag == HtmlTag::Html)
            m_mode = Mode::AfterAfterFrameset;
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}

void HtmlTreeBuilder::afterAfterBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Doctype:
        return inBody(token);
    case Type::Characters:
        if (whitespacePrefix(token.data) == token.data.size())
            return inBody(token);
        break;
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        break;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        break;
    }
    m_mode = Mode::InBody;
    reprocess(token);
}

void HtmlTreeBuilder::afterAfterFrameset(HtmlToken &token)
{
    switch (token.type) {
    case Type::Comment:
        insertComment(token, m_document);
        return;
    case Type::Doctype:
        return inBody(token);
    case Type::Characters: {
        const std::string_view spaces = onlyWhitespace(token.data, m_arena);
        if (!spaces.empty()) {
            HtmlToken whitespace = token;
            whitespace.data = spaces;
            inBody(whitespace);
        }
        return;
    }
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        if (token.name == "noframes")
            return inHead(token);
        return;
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}
