// The "in body" insertion mode: most of a page's content goes through it.
#include "HtmlTreeBuilder.h"

#include "TreeBuilderRules.h"
#include "WorkCounter.h"

using namespace treebuilder;
using Type = HtmlToken::Type;

void HtmlTreeBuilder::insertBodyCharacters(std::string_view text)
{
    bool reconstructed = false;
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

void HtmlTreeBuilder::inBody(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters:
        insertBodyCharacters(token.data);
        return;
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag:
        return inBodyStartTag(token, htmlTagOf(token.name));
    case Type::EndTag:
        return inBodyEndTag(token, htmlTagOf(token.name));
    case Type::EndOfFile:
        if (!m_templateModes.empty())
            return inTemplate(token);
        m_stopped = true;
        return;
    }
}

void HtmlTreeBuilder::inBodyStartTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    case HtmlTag::Html:
        if (topmost(HtmlTag::Template) < 0 && !m_stack.empty())
            addMissingAttributes(m_stack.front().element, token);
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
    case HtmlTag::Title:
        return inHead(token);
    case HtmlTag::Body:
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) ||
            topmost(HtmlTag::Template) >= 0)
            return;
        m_framesetOk = false;
        addMissingAttributes(m_stack[1].element, token);
        return;
    case HtmlTag::Frameset:
        if (m_stack.size() < 2 || !isHtmlElement(m_stack[1].element, HtmlTag::Body) ||
            !m_framesetOk)
            return;
        detach(m_stack[1].element);
        popUntilIndex(1);
        insertElement(token);
        m_mode = Mode::InFrameset;
        return;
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
    case HtmlTag::Pre:
    case HtmlTag::Listing:
        closePIfInButtonScope();
        insertElement(token);
        m_skipNewline = true;
        m_framesetOk = false;
        return;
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
    case HtmlTag::Li:
    case HtmlTag::Dd:
    case HtmlTag::Dt: {
        m_framesetOk = false;
        // The walk down the stack ends at the first list item or special element that is not
        // address, div or p; the top entry knows where that is.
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
        closePIfInButtonScope();
        insertElement(token);
        return;
    }
    case HtmlTag::Plaintext:
        closePIfInButtonScope();
        insertElement(token);
        m_tokenizer.setState(HtmlTokenizer::State::PlainText);
        return;
    case HtmlTag::Button:
        if (inScope(HtmlTag::Button, DefaultScope)) {
            generateImpliedEndTags();
            popUntil(HtmlTag::Button);
        }
        reconstructFormatting();
        insertElement(token);
        m_framesetOk = false;
        return;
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
    case HtmlTag::Nobr:
        reconstructFormatting();
        if (inScope(HtmlTag::Nobr, DefaultScope)) {
            adoptionAgency("nobr");
            reconstructFormatting();
        }
        pushFormatting(insertElement(token));
        return;
    case HtmlTag::Applet:
    case HtmlTag::Marquee:
    case HtmlTag::Object:
        reconstructFormatting();
        insertElement(token);
        pushMarker();
        m_framesetOk = false;
        return;
    case HtmlTag::Table:
        if (m_document->quirksMode != QuirksMode::Quirks)
            closePIfInButtonScope();
        insertElement(token);
        m_framesetOk = false;
        m_mode = Mode::InTable;
        return;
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
    case HtmlTag::Param:
    case HtmlTag::Source:
    case HtmlTag::Track:
        insertElement(token);
        pop();
        return;
    case HtmlTag::Hr:
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags();
        closePIfInButtonScope();
        insertElement(token);
        pop();
        m_framesetOk = false;
        return;
    case HtmlTag::Image:
        token.name = "img";
        return inBodyStartTag(token, HtmlTag::Img);
    case HtmlTag::Textarea:
        insertElement(token);
        m_skipNewline = true;
        m_tokenizer.setState(HtmlTokenizer::State::RcData);
        m_originalMode = m_mode;
        m_framesetOk = false;
        m_mode = Mode::Text;
        return;
    case HtmlTag::Xmp:
        closePIfInButtonScope();
        reconstructFormatting();
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    case HtmlTag::Iframe:
        m_framesetOk = false;
        return insertRawText(token, HtmlTokenizer::State::RawText);
    case HtmlTag::Noembed:
        return insertRawText(token, HtmlTokenizer::State::RawText);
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
    case HtmlTag::Option:
    case HtmlTag::Optgroup:
        if (inScope(HtmlTag::Select, DefaultScope))
            generateImpliedEndTags(tag == HtmlTag::Option ? HtmlTag::Optgroup : HtmlTag::Unknown);
        else if (currentIs(HtmlTag::Option))
            pop();
        reconstructFormatting();
        insertElement(token);
        return;
    case HtmlTag::Rb:
    case HtmlTag::Rtc:
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags();
        insertElement(token);
        return;
    case HtmlTag::Rp:
    case HtmlTag::Rt:
        if (inScope(HtmlTag::Ruby, DefaultScope))
            generateImpliedEndTags(HtmlTag::Rtc);
        insertElement(token);
        return;
    case HtmlTag::Math:
        reconstructFormatting();
        return insertForeignElement(token, ElementNamespace::MathMl);
    case HtmlTag::Svg:
        reconstructFormatting();
        return insertForeignElement(token, ElementNamespace::Svg);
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
    default:
        reconstructFormatting();
        insertElement(token);
        return;
    }
}

void HtmlTreeBuilder::inBodyEndTag(HtmlToken &token, HtmlTag tag)
{
    switch (tag) {
    case HtmlTag::Template:
        return inHead(token);
    case HtmlTag::Body:
        if (inScope(HtmlTag::Body, DefaultScope))
            m_mode = Mode::AfterBody;
        return;
    case HtmlTag::Html:
        if (inScope(HtmlTag::Body, DefaultScope)) {
            m_mode = Mode::AfterBody;
            reprocess(token);
        }
        return;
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
    case HtmlTag::P:
        if (!inScope(HtmlTag::P, ButtonScope))
            insertHtmlElement(HtmlTag::P);
        closePElement();
        return;
    case HtmlTag::Li:
        if (!inScope(HtmlTag::Li, ListItemScope))
            return;
        generateImpliedEndTags(HtmlTag::Li);
        popUntil(HtmlTag::Li);
        return;
    case HtmlTag::Dd:
    case HtmlTag::Dt:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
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
    case HtmlTag::Applet:
    case HtmlTag::Marquee:
    case HtmlTag::Object:
        if (!inScope(tag, DefaultScope))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    case HtmlTag::Br: {
        HtmlToken start;
        start.type = Type::StartTag;
        start.name = "br";
        return inBodyStartTag(start, HtmlTag::Br);
    }
    default:
        return inBodyOtherEndTag(token);
    }
}

void HtmlTreeBuilder::inBodyOtherEndTag(const HtmlToken &token)
{
    const std::int32_t match = topmostHtmlByName(token.name);
    if (match < 0 || m_stack.empty() || m_stack.back().special > match)
        return;
    generateImpliedEndTags(m_stack[std::size_t(match)].element->tag);
    popUntilIndex(match);
}
