// The rules for parsing tokens in foreign content (MathML and SVG).
#include "HtmlTreeBuilder.h"

#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <cstring>

using namespace treebuilder;
using Type = HtmlToken::Type;

bool HtmlTreeBuilder::usesForeignRules(const HtmlToken &token) const
{
    const HtmlElement *node = adjustedCurrentNode();
    if (!node || node->space == ElementNamespace::Html || token.type == Type::EndOfFile)
        return false;
    const bool start = isStart(token);
    const bool characters = token.type == Type::Characters;
    if (isMathTextIntegrationPoint(node)) {
        if (characters || (start && token.name != "mglyph" && token.name != "malignmark"))
            return false;
    }
    if (node->space == ElementNamespace::MathMl && node->tag == HtmlTag::AnnotationXml && start &&
        token.name == "svg")
        return false;
    if ((start || characters) && isHtmlIntegrationPoint(node))
        return false;
    return true;
}

void HtmlTreeBuilder::popUntilHtmlOrIntegrationPoint()
{
    while (m_stack.size() > 1) {
        const HtmlElement *current = currentNode();
        if (current->space == ElementNamespace::Html || isMathTextIntegrationPoint(current) ||
            isHtmlIntegrationPoint(current))
            break;
        pop();
    }
}

void HtmlTreeBuilder::processForeign(HtmlToken &token)
{
    switch (token.type) {
    case Type::Characters: {
        std::string_view text = token.data;
        WorkCounter::add(text.size());
        if (text.find('\0') != std::string_view::npos) {
            std::string replaced;
            for (const char c : text) {
                if (c == '\0')
                    replaced += "\xEF\xBF\xBD";
                else
                    replaced += c;
            }
            char *copy = static_cast<char *>(m_arena.allocate(replaced.size()));
            std::memcpy(copy, replaced.data(), replaced.size());
            text = std::string_view(copy, replaced.size());
        }
        insertCharacters(text);
        for (const char c : token.data) {
            if (!isWhitespace(c) && c != '\0') {
                m_framesetOk = false;
                break;
            }
        }
        return;
    }
    case Type::Comment:
        insertComment(token);
        return;
    case Type::Doctype:
        return;
    case Type::StartTag: {
        const HtmlTag tag = htmlTagOf(token.name);
        const bool breaksOut =
            tagIn(tag, {HtmlTag::B,       HtmlTag::Big,    HtmlTag::Blockquote, HtmlTag::Body,
                        HtmlTag::Br,      HtmlTag::Center, HtmlTag::Code,       HtmlTag::Dd,
                        HtmlTag::Div,     HtmlTag::Dl,     HtmlTag::Dt,         HtmlTag::Em,
                        HtmlTag::Embed,   HtmlTag::H1,     HtmlTag::H2,         HtmlTag::H3,
                        HtmlTag::H4,      HtmlTag::H5,     HtmlTag::H6,         HtmlTag::Head,
                        HtmlTag::Hr,      HtmlTag::I,      HtmlTag::Img,        HtmlTag::Li,
                        HtmlTag::Listing, HtmlTag::Menu,   HtmlTag::Meta,       HtmlTag::Nobr,
                        HtmlTag::Ol,      HtmlTag::P,      HtmlTag::Pre,        HtmlTag::Ruby,
                        HtmlTag::S,       HtmlTag::Small,  HtmlTag::Span,       HtmlTag::Strong,
                        HtmlTag::Strike,  HtmlTag::Sub,    HtmlTag::Sup,        HtmlTag::Table,
                        HtmlTag::Tt,      HtmlTag::U,      HtmlTag::Ul,         HtmlTag::Var}) ||
            (tag == HtmlTag::Font && (hasAttribute(token, "color") || hasAttribute(token, "face") ||
                                      hasAttribute(token, "size")));
        if (breaksOut) {
            popUntilHtmlOrIntegrationPoint();
            processIn(m_mode, token);
            return;
        }
        insertForeignElement(token, adjustedCurrentNode()->space);
        return;
    }
    case Type::EndTag: {
        if (token.name == "br" || token.name == "p") {
            popUntilHtmlOrIntegrationPoint();
            processIn(m_mode, token);
            return;
        }
        if (m_stack.size() <= 1)
            return;
        const std::int32_t match = topmostForeignByName(token.name);
        if (match > 0 && match > m_stack.back().html) {
            popUntilIndex(match);
            return;
        }
        processIn(m_mode, token);
        return;
    }
    case Type::EndOfFile:
        processIn(m_mode, token);
        return;
    }
}
