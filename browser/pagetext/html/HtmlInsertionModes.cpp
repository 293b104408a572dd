// The dispatch of tokens to the insertion modes, and the modes outside <body> and tables.
#include "HtmlTreeBuilder.h"

#include "DoctypeQuirks.h"
#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <new>

using namespace treebuilder;
using Type = HtmlToken::Type;

// HTML standard, parsing.html#tree-construction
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

// HTML standard, parsing.html#tree-construction-dispatcher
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

// HTML standard, parsing.html#the-initial-insertion-mode
void HtmlTreeBuilder::initial(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: ignored.
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    // ↪ A comment token
    case Type::Comment:
        insertComment(token, m_document);
        return;
    // ↪ A DOCTYPE token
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
    // ↪ Anything else: quirks mode, then "before html".
    default:
        break;
    }
    m_document->quirksMode = QuirksMode::Quirks;
    m_mode = Mode::BeforeHtml;
    reprocess(token);
}

// HTML standard, parsing.html#the-before-html-insertion-mode
void HtmlTreeBuilder::beforeHtml(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    // ↪ A comment token
    case Type::Comment:
        insertComment(token, m_document);
        return;
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: ignored.
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
            return;
        break;
    // ↪ A start tag whose tag name is "html"
    case Type::StartTag:
        if (token.name == "html") {
            HtmlElement *html = createElement(token, ElementNamespace::Html);
            appendChild(m_document, html);
            push(html, token.name);
            m_mode = Mode::BeforeHead;
            return;
        }
        break;
    // ↪ An end tag whose tag name is one of: "head", "body", "html", "br": as anything
    //   else; any other end tag: ignored.
    case Type::EndTag:
        if (token.name != "head" && token.name != "body" && token.name != "html" &&
            token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // ↪ Anything else
    HtmlElement *html = createElement(HtmlTag::Html, ElementNamespace::Html, "html", nullptr, 0);
    appendChild(m_document, html);
    push(html, "html");
    m_mode = Mode::BeforeHead;
    reprocess(token);
}

// HTML standard, parsing.html#the-before-head-insertion-mode
void HtmlTreeBuilder::beforeHead(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: ignored.
    case Type::Characters:
        if (skipLeadingWhitespace(token, false))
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
        if (token.name == "html")
            return inBody(token);
        // ↪ A start tag whose tag name is "head"
        if (token.name == "head") {
            m_headElement = insertElement(token);
            m_mode = Mode::InHead;
            return;
        }
        break;
    // ↪ An end tag whose tag name is one of: "head", "body", "html", "br": as anything
    //   else; any other end tag: ignored.
    case Type::EndTag:
        if (token.name != "head" && token.name != "body" && token.name != "html" &&
            token.name != "br")
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // ↪ Anything else
    m_headElement = insertHtmlElement(HtmlTag::Head);
    m_mode = Mode::InHead;
    reprocess(token);
}

// HTML standard, parsing.html#parsing-main-inhead
void HtmlTreeBuilder::inHead(HtmlToken &token)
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
        switch (tag) {
        // ↪ A start tag whose tag name is "html": as "in body".
        case HtmlTag::Html:
            return inBody(token);
        // ↪ A start tag whose tag name is one of: "base", "basefont", "bgsound", "link"
        // ↪ A start tag whose tag name is "meta"
        case HtmlTag::Base:
        case HtmlTag::Basefont:
        case HtmlTag::Bgsound:
        case HtmlTag::Link:
        case HtmlTag::Meta:
            insertElement(token);
            pop();
            return;
        // ↪ A start tag whose tag name is "title": the generic RCDATA element parsing algorithm
        case HtmlTag::Title:
            return insertRawText(token, HtmlTokenizer::State::RcData);
        // ↪ A start tag whose tag name is "noscript", if the scripting flag is disabled
        case HtmlTag::Noscript:
            insertElement(token);
            m_mode = Mode::InHeadNoscript;
            return;
        // ↪ A start tag whose tag name is one of: "noframes", "style": the generic raw text
        //   element parsing algorithm
        case HtmlTag::Noframes:
        case HtmlTag::Style:
            return insertRawText(token, HtmlTokenizer::State::RawText);
        // ↪ A start tag whose tag name is "script"
        case HtmlTag::Script:
            return insertRawText(token, HtmlTokenizer::State::ScriptData);
        // ↪ A start tag whose tag name is "template"
        case HtmlTag::Template:
            insertElement(token);
            pushMarker();
            m_framesetOk = false;
            m_mode = Mode::InTemplate;
            m_templateModes.push_back(Mode::InTemplate);
            return;
        // ↪ A start tag whose tag name is "head": ignored.
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        switch (tag) {
        // ↪ An end tag whose tag name is "head"
        case HtmlTag::Head:
            pop();
            m_mode = Mode::AfterHead;
            return;
        // ↪ An end tag whose tag name is one of: "body", "html", "br": as anything else.
        case HtmlTag::Body:
        case HtmlTag::Html:
        case HtmlTag::Br:
            break;
        // ↪ An end tag whose tag name is "template"
        case HtmlTag::Template:
            return endTemplate();
        // ↪ Any other end tag: ignored.
        default:
            return;
        }
        break;
    case Type::EndOfFile:
        break;
    }
    // ↪ Anything else
    pop();
    m_mode = Mode::AfterHead;
    reprocess(token);
}

// ↪ An end tag whose tag name is "template" (in head)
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

// HTML standard, parsing.html#parsing-main-inheadnoscript
void HtmlTreeBuilder::inHeadNoscript(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    case Type::StartTag:
        // ↪ A start tag whose tag name is "html": as "in body".
        if (tag == HtmlTag::Html)
            return inBody(token);
        // ↪ A start tag whose tag name is one of: "basefont", "bgsound", "link", "meta",
        //   "noframes", "style": as "in head".
        if (tagIn(tag, {HtmlTag::Basefont, HtmlTag::Bgsound, HtmlTag::Link, HtmlTag::Meta,
                        HtmlTag::Noframes, HtmlTag::Style}))
            return inHead(token);
        // ↪ A start tag whose tag name is one of: "head", "noscript": ignored.
        if (tag == HtmlTag::Head || tag == HtmlTag::Noscript)
            return;
        break;
    case Type::EndTag:
        // ↪ An end tag whose tag name is "noscript"
        if (tag == HtmlTag::Noscript) {
            pop();
            m_mode = Mode::InHead;
            return;
        }
        // ↪ An end tag whose tag name is "br": as anything else; any other end tag: ignored.
        if (tag != HtmlTag::Br)
            return;
        break;
    // ↪ A comment token: as "in head".
    case Type::Comment:
        return inHead(token);
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: as "in head".
    case Type::Characters:
        if (skipLeadingWhitespace(token, true))
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // ↪ Anything else
    pop();
    m_mode = Mode::InHead;
    reprocess(token);
}

// HTML standard, parsing.html#the-after-head-insertion-mode
void HtmlTreeBuilder::afterHead(HtmlToken &token)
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
        switch (tag) {
        // ↪ A start tag whose tag name is "html": as "in body".
        case HtmlTag::Html:
            return inBody(token);
        // ↪ A start tag whose tag name is "body"
        case HtmlTag::Body:
            insertElement(token);
            m_framesetOk = false;
            m_mode = Mode::InBody;
            return;
        // ↪ A start tag whose tag name is "frameset"
        case HtmlTag::Frameset:
            insertElement(token);
            m_mode = Mode::InFrameset;
            return;
        // ↪ A start tag whose tag name is one of: "base", "basefont", "bgsound", "link",
        //   "meta", "noframes", "script", "style", "template", "title": the head element pushed,
        //   the token as "in head", the head element removed again.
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
        // ↪ A start tag whose tag name is "head": ignored.
        case HtmlTag::Head:
            return;
        default:
            break;
        }
        break;
    case Type::EndTag:
        // ↪ An end tag whose tag name is "template": as "in head".
        if (tag == HtmlTag::Template)
            return inHead(token);
        // ↪ An end tag whose tag name is one of: "body", "html", "br": as anything else; any
        //   other end tag: ignored.
        if (tag != HtmlTag::Body && tag != HtmlTag::Html && tag != HtmlTag::Br)
            return;
        break;
    case Type::EndOfFile:
        break;
    }
    // ↪ Anything else
    insertHtmlElement(HtmlTag::Body);
    m_mode = Mode::InBody;
    reprocess(token);
}

// HTML standard, parsing.html#parsing-main-incdata
void HtmlTreeBuilder::text(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token
    case Type::Characters:
        insertCharacters(token.data);
        return;
    // ↪ An end-of-file token
    case Type::EndOfFile:
        pop();
        m_mode = m_originalMode;
        reprocess(token);
        return;
    // ↪ An end tag whose tag name is "script"
    // ↪ Any other end tag
    case Type::EndTag:
        pop();
        m_mode = m_originalMode;
        return;
    // NOTE: no other token reaches this mode.
    default:
        return;
    }
}

// HTML standard, parsing.html#parsing-main-intemplate
void HtmlTreeBuilder::inTemplate(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A character token, a comment token, a DOCTYPE token: as "in body".
    case Type::Characters:
    case Type::Comment:
    case Type::Doctype:
        return inBody(token);
    case Type::StartTag: {
        Mode next = Mode::InBody;
        switch (tag) {
        // ↪ A start tag whose tag name is one of: "base", "basefont", "bgsound", "link",
        //   "meta", "noframes", "script", "style", "template", "title": as "in head".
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
        // ↪ A start tag whose tag name is one of: "caption", "colgroup", "tbody", "tfoot",
        //   "thead": "in table"
        case HtmlTag::Caption:
        case HtmlTag::Colgroup:
        case HtmlTag::Tbody:
        case HtmlTag::Tfoot:
        case HtmlTag::Thead:
            next = Mode::InTable;
            break;
        // ↪ A start tag whose tag name is "col": "in column group"
        case HtmlTag::Col:
            next = Mode::InColumnGroup;
            break;
        // ↪ A start tag whose tag name is "tr": "in table body"
        case HtmlTag::Tr:
            next = Mode::InTableBody;
            break;
        // ↪ A start tag whose tag name is one of: "td", "th": "in row"
        case HtmlTag::Td:
        case HtmlTag::Th:
            next = Mode::InRow;
            break;
        // ↪ Any other start tag: "in body"
        default:
            break;
        }
        if (!m_templateModes.empty())
            m_templateModes.pop_back();
        m_templateModes.push_back(next);
        m_mode = next;
        return reprocess(token);
    }
    // ↪ An end tag whose tag name is "template": as "in head"; any other end tag: ignored.
    case Type::EndTag:
        if (tag == HtmlTag::Template)
            return inHead(token);
        return;
    // ↪ An end-of-file token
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

// HTML standard, parsing.html#parsing-main-afterbody
void HtmlTreeBuilder::afterBody(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: as "in body".
    case Type::Characters:
        if (whitespacePrefix(token.data) == token.data.size())
            return inBody(token);
        break;
    // ↪ A comment token: appended to the html element.
    case Type::Comment:
        insertComment(token, m_stack.front().element);
        return;
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    // ↪ A start tag whose tag name is "html": as "in body".
    case Type::StartTag:
        if (token.name == "html")
            return inBody(token);
        break;
    // ↪ An end tag whose tag name is "html"
    case Type::EndTag:
        if (token.name == "html") {
            if (!m_context)
                m_mode = Mode::AfterAfterBody;
            return;
        }
        break;
    // ↪ An end-of-file token: stop parsing.
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
    // ↪ Anything else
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

// HTML standard, parsing.html#parsing-main-inframeset
void HtmlTreeBuilder::inFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: inserted; other
    //   characters are ignored.
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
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
        // ↪ A start tag whose tag name is "frameset"
        if (tag == HtmlTag::Frameset) {
            insertElement(token);
            return;
        }
        // ↪ A start tag whose tag name is "frame"
        if (tag == HtmlTag::Frame) {
            insertElement(token);
            pop();
            return;
        }
        // ↪ A start tag whose tag name is "noframes": as "in head"; anything else: ignored.
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        // ↪ An end tag whose tag name is "frameset"
        if (tag == HtmlTag::Frameset) {
            if (m_stack.size() <= 1)
                return;
            pop();
            if (!m_context && !currentIs(HtmlTag::Frameset))
                m_mode = Mode::AfterFrameset;
        }
        return;
    // ↪ An end-of-file token: stop parsing.
    case Type::EndOfFile:
        m_stopped = true;
        return;
    }
}

// HTML standard, parsing.html#parsing-main-afterframeset
void HtmlTreeBuilder::afterFrameset(HtmlToken &token)
{
    const HtmlTag tag = htmlTagOf(token.name);
    switch (token.type) {
    // ↪ A character token that is one of U+0009 CHARACTER TABULATION, U+000A LINE FEED (LF),
    //   U+000C FORM FEED (FF), U+000D CARRIAGE RETURN (CR), or U+0020 SPACE: inserted; other
    //   characters are ignored.
    case Type::Characters:
        insertCharacters(onlyWhitespace(token.data, m_arena));
        return;
    // ↪ A comment token
    case Type::Comment:
        insertComment(token);
        return;
    case Type::StartTag:
        // ↪ A start tag whose tag name is "html": as "in body".
        if (tag == HtmlTag::Html)
            return inBody(token);
        // ↪ A start tag whose tag name is "noframes": as "in head"; anything else: ignored.
        if (tag == HtmlTag::Noframes)
            return inHead(token);
        return;
    case Type::EndTag:
        // ↪ An end tag whose tag name is "html"
        if (tag == HtmlTag::Html)
            m_mode = Mode::AfterAfterFrameset;
        return;
    // ↪ An end-of-file token: stop parsing.
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}

// HTML standard, parsing.html#the-after-after-body-insertion-mode
void HtmlTreeBuilder::afterAfterBody(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A comment token: appended to the document.
    case Type::Comment:
        insertComment(token, m_document);
        return;
    // ↪ A DOCTYPE token, a character token that is white space, a start tag whose tag
    //   name is "html": as "in body".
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
    // ↪ An end-of-file token: stop parsing.
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        break;
    }
    // ↪ Anything else
    m_mode = Mode::InBody;
    reprocess(token);
}

// HTML standard, parsing.html#the-after-after-frameset-insertion-mode
void HtmlTreeBuilder::afterAfterFrameset(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A comment token: appended to the document.
    case Type::Comment:
        insertComment(token, m_document);
        return;
    // ↪ A DOCTYPE token, a character token that is white space, a start tag whose tag
    //   name is "html": as "in body"; other characters are ignored.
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
        // ↪ A start tag whose tag name is "noframes": as "in head"; anything else: ignored.
        if (token.name == "noframes")
            return inHead(token);
        return;
    // ↪ An end-of-file token: stop parsing.
    case Type::EndOfFile:
        m_stopped = true;
        return;
    default:
        return;
    }
}
