// The "in body" insertion mode: most of a page's content goes through it.
#include "HtmlTreeBuilder.h"

#include "TreeBuilderRules.h"
#include "WorkCounter.h"

using namespace treebuilder;
using Type = HtmlToken::Type;

// ↪ A character token (in body, and table text that is not all white space).
void HtmlTreeBuilder::insertBodyCharacters(std::string_view text)
{
    bool reconstructed = false;
    // ↪ A character token that is U+0000 NULL: ignored (the loop skips each one).
    // ↪ Any other character token: reconstruct the active formatting elements, insert the
    //   character, and set the frameset-ok flag to "not ok" unless it is white space.
    while (!text.empty()) {
        WorkCounter::add();
        const std::size_t nul = text.find('\0');
        const std::string_view piece = text.substr(0, nul);
        if (!piece.empty()) {
            if (!reconstructed) {
                reconstructFormatting();
                reconstructed = true;
            }
            insertCharacters(piece);
            if (m_framesetOk && whitespacePrefix(piece) != piece.size())
                m_framesetOk = false;
        }
        if (nul == std::string_view::npos)
            return;
        text.remove_prefix(nul + 1);
    }
}

// HTML standard, parsing.html#parsing-main-inbody
void HtmlTreeBuilder::inBody(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token
    case Type::Characters:
        insertBodyCharacters(token.data);
        return;
    // ↪ A comment token
    case Type::Comment:
        insertComment(token);
        return;
    // ↪ A DOCTYPE token: ignored.
    case Type::Doctype:
        return;
    case Type::StartTag:
        return inBodyStartTag(token, htmlTagOf(token.name));
    case Type::EndTag:
        return inBodyEndTag(token, htmlTagOf(token.name));
    // ↪ An end-of-file token: with a template open, as "in template"; otherwise stop
    //   parsing.
    case Type::EndOfFile:
        if (!m_templateModes.empty())
            return inTemplate(token);
        m_stopped = true;
        return;
    }
}

// The start tags of "in body":
// HTML standard, parsing.html#parsing-main-inbody
void HtmlTreeBuilder::inBodyStartTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    // ↪ A start tag whose tag name is "html"
    case HtmlTag::Html:
        if (topmost(HtmlTag::Template) < 0 && !m_stack.empty())
            addMissingAttributes(m_stack.front().element, token);
        return;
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
    // ↪ A start tag whose tag name is "body"
    case HtmlTag::Body:
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) ||
            topmost(HtmlTag::Template) >= 0)
            return;
        m_framesetOk = false;
        addMissingAttributes(m_stack[1].element, token);
        return;
    // ↪ A start tag whose tag name is "frameset"
    case HtmlTag::Frameset:
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) ||
            !m_framesetOk)
            return;
        detach(m_stack[1].element);
        popUntilIndex(1);
        insertElement(token);
        m_mode = Mode::InFrameset;
        return;
    // ↪ A start tag whose tag name is one of: "address", "article", "aside",
    //   "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
    //   "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
    //   "search", "section", "summary", "ul"
    case HtmlTag::Address:
    case HtmlTag::Article:
    case HtmlTag::Aside:
    case HtmlTag::Blockquote:
    case HtmlTag::Center:
    case HtmlTag::Details:
    case HtmlTag::Dialog:
    case HtmlTag::Dir:
    case HtmlTag::Div:
    case HtmlTag::Dl:
    case HtmlTag::Fieldset:
    case HtmlTag::Figcaption:
    case HtmlTag::Figure:
    case HtmlTag::Footer:
    case HtmlTag::Header:
    case HtmlTag::Hgroup:
    case HtmlTag::Main:
    case HtmlTag::Menu:
    case HtmlTag::Nav:
    case HtmlTag::Ol:
    case HtmlTag::P:
    case HtmlTag::Search:
    case HtmlTag::Section:
    case HtmlTag::Summary:
    case HtmlTag::Ul:
        closePIfInButtonScope();
        insertElement(token);
        return;
    // ↪ A start tag whose tag name is one of: "h1", "h2", "h3", "h4", "h5", "h6"
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6:
        closePIfInButtonScope();
        if (currentNode()->space == ElementNamespace::Html && isHeading(currentNode()->tag))
            pop();
        insertElement(token);
        return;
    // ↪ A start tag whose tag name is one of: "pre", "listing" (m_skipNewline drops
    //   a newline that comes next)
    case HtmlTag::Pre:
    case HtmlTag::Listing:
        closePIfInButtonScope();
        insertElement(token);
        m_skipNewline = true;
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is "form"
    case HtmlTag::Form: {
        const bool inTemplate = topmost(HtmlTag::Template) >= 0;
        if (m_formElement && !inTemplate)
            return;
        closePIfInButtonScope();
        HtmlElement *form = insertElement(token);
        if (!inTemplate)
            m_formElement = form;
        return;
    }
    // ↪ A start tag whose tag name is "li"
    // ↪ A start tag whose tag name is one of: "dd", "dt"
    case HtmlTag::Li:
    case HtmlTag::Dd:
    case HtmlTag::Dt: {
        // 1. Set the frameset-ok flag to "not ok".
        m_framesetOk = false;
        // 2.-5. The loop down the stack to the first list item of the token's kind, or to a
        // special element other than address, div and p, is one read of the top entry's
        // listItemStop, checked against a fresh walk in StackIndexCheck.cpp.
        const std::int32_t stop = m_stack.empty() ? -1 : m_stack.back().listItemStop;
        if (stop >= 0) {
            const HtmlElement *node = m_stack[std::size_t(stop)].element;
            const bool matches =
                node->space == ElementNamespace::Html &&
                (tag == HtmlTag::Li ? node->tag == HtmlTag::Li
                                    : node->tag == HtmlTag::Dd || node->tag == HtmlTag::Dt);
            if (matches) {
                generateImpliedEndTags(node->tag);
                popUntilIndex(stop);
            }
        }
        // 6. Done: if the stack of open elements has a p element in button scope, close a p
        // element.
        closePIfInButtonScope();
        // 7. Insert an HTML element for the token.
        insertElement(token);
        return;
    }
    // ↪ A start tag whose tag name is "plaintext"
    case HtmlTag::Plaintext:
        closePIfInButtonScope();
        insertElement(token);
        m_tokenizer.setState(HtmlTokenizer::State::PlainText);
        return;
    // ↪ A start tag whose tag name is "button"
    case HtmlTag::Button:
        if (inScope(HtmlTag::Button, DefaultScope)) {
            generateImpliedEndTags();
            popUntil(HtmlTag::Button);
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is "a"
    case HtmlTag::A: {
        const std::int32_t index = lastFormattingNamed("a");
        if (index >= 0) {
            HtmlElement *anchor = m_formatting[std::size_t(index)];
            adoptionAgency("a");
            const std::int32_t stillListed = formattingIndexOf(anchor);
            if (stillListed >= 0)
                eraseFormatting(std::size_t(stillListed));
            if (anchor->openIndex >= 0)
                removeFromStack(anchor->openIndex);
        }
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    }
    // ↪ A start tag whose tag name is one of: "b", "big", "code", "em", "font", "i", "s",
    //   "small", "strike", "strong", "tt", "u"
    case HtmlTag::B:
    case HtmlTag::Big:
    case HtmlTag::Code:
    case HtmlTag::Em:
    case HtmlTag::Font:
    case HtmlTag::I:
    case HtmlTag::S:
    case HtmlTag::Small:
    case HtmlTag::Strike:
    case HtmlTag::Strong:
    case HtmlTag::Tt:
    case HtmlTag::U:
        reconstructFormatting();
        pushFormatting(insertElement(token));
        return;
    // ↪ A start tag whose tag name is "nobr"
    case HtmlTag::Nobr:
        reconstructFormatting();
        if (inScope(HtmlTag::Nobr, DefaultScope)) {
            adoptionAgency("nobr");
            reconstructFormatting();
        }
        pushFormatting(insertElement(token));
        return;
    // ↪ A start tag whose tag name is one of: "applet", "marquee", "object"
    case HtmlTag::Applet:
    case HtmlTag::Marquee:
    case HtmlTag::Object:
        reconstructFormatting();
        insertElement(token);
        pushMarker();
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is "table"
    case HtmlTag::Table:
        if (m_document->quirksMode != QuirksMode::Quirks)
            closePIfInButtonScope();
        insertElement(token);
        m_framesetOk = false;
        m_mode = Mode::InTable;
        return;
    // ↪ A start tag whose tag name is one of: "area", "br", "embed", "img", "keygen",
    //   "wbr"
    case HtmlTag::Area:
    case HtmlTag::Br:
    case HtmlTag::Embed:
    case HtmlTag::Img:
    case HtmlTag::Keygen:
    case HtmlTag::Wbr:
        reconstructFormatting();
        insertElement(token);
        pop();
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is "input"
    case HtmlTag::Input:
        if (m_context && isHtmlElement(m_context, HtmlTag::Select))
            return;
        if (inScope(HtmlTag::Select, DefaultScope))
            popUntil(HtmlTag::Select);
        reconstructFormatting();
        insertElement(token);
        pop();
        if (!typeIsHidden(token))
            m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is one of: "param", "source", "track"
    case HtmlTag::Param:
    case HtmlTag::Source:
    case HtmlTag::Track:
        insertElement(token);
        pop();
        return;
    // ↪ A start tag whose tag name is "hr"
    case HtmlTag::Hr:
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags();
        closePIfInButtonScope();
        insertElement(token);
        pop();
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is "image": as "img".
    case HtmlTag::Image:
        token.name = "img";
        return inBodyStartTag(token, HtmlTag::Img);
    // ↪ A start tag whose tag name is "textarea"
    case HtmlTag::Textarea:
        insertElement(token);
        m_skipNewline = true;
        m_tokenizer.setState(HtmlTokenizer::State::RcData);
        m_originalMode = m_mode;
        m_framesetOk = false;
        m_mode = Mode::Text;
        return;
    // ↪ A start tag whose tag name is "xmp"
    case HtmlTag::Xmp:
        closePIfInButtonScope();
        reconstructFormatting();
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    // ↪ A start tag whose tag name is "iframe"
    case HtmlTag::Iframe:
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    // ↪ A start tag whose tag name is "noembed" ("noscript" too when scripting is on;
    //   it is off here, so "noscript" is any other start tag)
    case HtmlTag::Noembed:
        return insertRawText(token, HtmlTokenizer::State::RawText);
    // ↪ A start tag whose tag name is "select"
    case HtmlTag::Select:
        if (m_context && isHtmlElement(m_context, HtmlTag::Select))
            return;
        if (inScope(HtmlTag::Select, DefaultScope)) {
            popUntil(HtmlTag::Select);
            return;
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
    // ↪ A start tag whose tag name is one of: "optgroup", "option"
    case HtmlTag::Option:
    case HtmlTag::Optgroup:
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags(tag == HtmlTag::Option ? HtmlTag::Optgroup : HtmlTag::Unknown);
        else if (currentIs(HtmlTag::Option))
            pop();
        reconstructFormatting();
        insertElement(token);
        return;
    // ↪ A start tag whose tag name is one of: "rb", "rtc"
    case HtmlTag::Rb:
    case HtmlTag::Rtc:
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags();
        insertElement(token);
        return;
    // ↪ A start tag whose tag name is one of: "rp", "rt"
    case HtmlTag::Rp:
    case HtmlTag::Rt:
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags(HtmlTag::Rtc);
        insertElement(token);
        return;
    // ↪ A start tag whose tag name is "math"
    case HtmlTag::Math:
        reconstructFormatting();
        return insertForeignElement(token, ElementNamespace::MathMl);
    // ↪ A start tag whose tag name is "svg"
    case HtmlTag::Svg:
        reconstructFormatting();
        return insertForeignElement(token, ElementNamespace::Svg);
    // ↪ A start tag whose tag name is one of: "caption", "col", "colgroup", "frame",
    //   "head", "tbody", "td", "tfoot", "th", "thead", "tr": ignored.
    case HtmlTag::Caption:
    case HtmlTag::Col:
    case HtmlTag::Colgroup:
    case HtmlTag::Frame:
    case HtmlTag::Head:
    case HtmlTag::Tbody:
    case HtmlTag::Td:
    case HtmlTag::Tfoot:
    case HtmlTag::Th:
    case HtmlTag::Thead:
    case HtmlTag::Tr:
        return;
    // ↪ Any other start tag
    default:
        reconstructFormatting();
        insertElement(token);
        return;
    }
}

// The end tags of "in body":
// HTML standard, parsing.html#parsing-main-inbody
void HtmlTreeBuilder::inBodyEndTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    // ↪ An end tag whose tag name is "template": as "in head".
    case HtmlTag::Template:
        return inHead(token);
    // ↪ An end tag whose tag name is "body"
    case HtmlTag::Body:
        if (inScope(HtmlTag::Body, DefaultScope))
            m_mode = Mode::AfterBody;
        return;
    // ↪ An end tag whose tag name is "html"
    case HtmlTag::Html:
        if (inScope(HtmlTag::Body, DefaultScope)) {
            m_mode = Mode::AfterBody;
            reprocess(token);
        }
        return;
    // ↪ An end tag whose tag name is one of: "address", "article", "aside", "blockquote",
    //   "button", "center", "details", "dialog", "dir", "div", "dl", "fieldset", "figcaption",
    //   "figure", "footer", "header", "hgroup", "listing", "main", "menu", "nav", "ol", "pre",
    //   "search", "section", "select", "summary", "ul"
    case HtmlTag::Address:
    case HtmlTag::Article:
    case HtmlTag::Aside:
    case HtmlTag::Blockquote:
    case HtmlTag::Button:
    case HtmlTag::Center:
    case HtmlTag::Details:
    case HtmlTag::Dialog:
    case HtmlTag::Dir:
    case HtmlTag::Div:
    case HtmlTag::Dl:
    case HtmlTag::Fieldset:
    case HtmlTag::Figcaption:
    case HtmlTag::Figure:
    case HtmlTag::Footer:
    case HtmlTag::Header:
    case HtmlTag::Hgroup:
    case HtmlTag::Listing:
    case HtmlTag::Main:
    case HtmlTag::Menu:
    case HtmlTag::Nav:
    case HtmlTag::Ol:
    case HtmlTag::Pre:
    case HtmlTag::Search:
    case HtmlTag::Section:
    case HtmlTag::Select:
    case HtmlTag::Summary:
    case HtmlTag::Ul:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        return;
    // ↪ An end tag whose tag name is "form"
    case HtmlTag::Form:
        if (topmost(HtmlTag::Template) < 0) {
            HtmlElement *form = m_formElement;
            m_formElement = nullptr;
            if (!form || !indexInScope(form->openIndex, DefaultScope))
                return;
            generateImpliedEndTags();
            removeFromStack(form->openIndex);
            return;
        }
        if (!inScope(HtmlTag::Form, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(HtmlTag::Form);
        return;
    // ↪ An end tag whose tag name is "p"
    case HtmlTag::P:
        if (!inScope(HtmlTag::P, ButtonScope))
            insertHtmlElement(HtmlTag::P);
        closePElement();
        return;
    // ↪ An end tag whose tag name is "li"
    case HtmlTag::Li:
        if (!inScope(HtmlTag::Li, ListItemScope))
            return;
        generateImpliedEndTags(HtmlTag::Li);
        popUntil(HtmlTag::Li);
        return;
    // ↪ An end tag whose tag name is one of: "dd", "dt"
    case HtmlTag::Dd:
    case HtmlTag::Dt:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    // ↪ An end tag whose tag name is one of: "h1", "h2", "h3", "h4", "h5", "h6"
    case HtmlTag::H1:
    case HtmlTag::H2:
    case HtmlTag::H3:
    case HtmlTag::H4:
    case HtmlTag::H5:
    case HtmlTag::H6: {
        const std::int32_t heading = topmostHeading();
        if (!indexInScope(heading, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntilIndex(heading);
        return;
    }
    // ↪ An end tag whose tag name is one of: "a", "b", "big", "code", "em", "font", "i",
    //   "nobr", "s", "small", "strike", "strong", "tt", "u": the adoption agency
    case HtmlTag::A:
    case HtmlTag::B:
    case HtmlTag::Big:
    case HtmlTag::Code:
    case HtmlTag::Em:
    case HtmlTag::Font:
    case HtmlTag::I:
    case HtmlTag::Nobr:
    case HtmlTag::S:
    case HtmlTag::Small:
    case HtmlTag::Strike:
    case HtmlTag::Strong:
    case HtmlTag::Tt:
    case HtmlTag::U:
        if (!adoptionAgency(token.name))
            inBodyOtherEndTag(token);
        return;
    // ↪ An end tag whose tag name is one of: "applet", "marquee", "object"
    case HtmlTag::Applet:
    case HtmlTag::Marquee:
    case HtmlTag::Object:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    // ↪ An end tag whose tag name is "br": as a start tag "br".
    case HtmlTag::Br: {
        HtmlToken start;
        start.type = Type::StartTag;
        start.name = "br";
        return inBodyStartTag(start, HtmlTag::Br);
    }
    // ↪ Any other end tag
    default:
        return inBodyOtherEndTag(token);
    }
}

// ↪ Any other end tag (HTML standard, parsing.html#parsing-main-inbody).
// Steps 1 to 4's loop down the stack, which stops at the first element of the token's name
// or at a special element, are two index reads: the topmost entry of that name
// (topmostHtmlByName) and the nearest special entry (special), checked against a fresh walk
// in StackIndexCheck.cpp.
void HtmlTreeBuilder::inBodyOtherEndTag(const HtmlToken &token)
{
    const std::int32_t match = topmostHtmlByName(token.name);
    if (match < 0 || m_stack.empty() || m_stack.back().special > match)
        return;
    generateImpliedEndTags(m_stack[std::size_t(match)].element->tag);
    popUntilIndex(match);
}
