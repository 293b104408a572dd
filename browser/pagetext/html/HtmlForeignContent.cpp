// The rules for parsing tokens in foreign content (MathML and SVG).
#include "HtmlTreeBuilder.h"

#include "ParseArena.h"
#include "TreeBuilderRules.h"
#include "WorkCounter.h"

#include <cstring>

using namespace treebuilder;
using Type = HtmlToken::Type;

// HTML standard, parsing.html#tree-construction-dispatcher
// Whether the token goes to the rules for foreign content rather than the insertion mode.
bool HtmlTreeBuilder::usesForeignRules(const HtmlToken &token) const
{
    const HtmlElement *node = adjustedCurrentNode();
    // ↪ The stack of open elements is empty; the adjusted current node is an element in the HTML
    //   namespace; the token is an end-of-file token: the insertion mode.
    if (!node || node->space == ElementNamespace::Html || token.type == Type::EndOfFile)
        return false;
    const bool start = isStart(token);
    const bool characters = token.type == Type::Characters;
    // ↪ The adjusted current node is a MathML text integration point and the token is a start
    //   tag whose tag name is neither "mglyph" nor "malignmark", or a character token.
    if (isMathTextIntegrationPoint(node)) {
        if (characters || (start && token.name != "mglyph" && token.name != "malignmark"))
            return false;
    }
    // ↪ The adjusted current node is a MathML annotation-xml element and the token is a start
    //   tag whose tag name is "svg".
    if (node->space == ElementNamespace::MathMl && node->tag == HtmlTag::AnnotationXml && start &&
        token.name == "svg")
        return false;
    // ↪ The adjusted current node is an HTML integration point and the token is a start tag or
    //   a character token.
    if ((start || characters) && isHtmlIntegrationPoint(node))
        return false;
    // ↪ Otherwise: the rules for parsing tokens in foreign content.
    return true;
}

// "While the current node is not a MathML text integration point, an HTML integration point,
// or an element in the HTML namespace, pop elements from the stack of open elements."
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

// HTML standard, parsing.html#parsing-main-inforeign
void HtmlTreeBuilder::processForeign(HtmlToken &token)
{
    switch (token.type) {
    // ↪ A character token that is U+0000 NULL: a U+FFFD REPLACEMENT CHARACTER is inserted.
    // ↪ A character token that is white space: inserted.
    // ↪ Any other character token: inserted; the frameset-ok flag is set to "not ok".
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
    // ↪ A comment token
    case Type::Comment:
        insertComment(token);
        return;
    // ↪ A DOCTYPE token: ignored.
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
        // ↪ A start tag whose tag name is one of: "b", "big", "blockquote", "body", "br", "center",
        //   "code", "dd", "div", "dl", "dt", "em", "embed", "h1", "h2", "h3", "h4", "h5", "h6",
        //   "head", "hr", "i", "img", "li", "listing", "menu", "meta", "nobr", "ol", "p", "pre",
        //   "ruby", "s", "small", "span", "strong", "strike", "sub", "sup", "table", "tt", "u",
        //   "ul", "var"
        // ↪ A start tag whose tag name is "font", if the token has any attributes named "color",
        //   "face", or "size"
        //   Pop to an HTML element or an integration point; reprocess in the insertion mode.
        if (breaksOut) {
            popUntilHtmlOrIntegrationPoint();
            processIn(m_mode, token);
            return;
        }
        // ↪ Any other start tag: inserted as a foreign element in the adjusted current node's
        //   namespace (createElement() adjusts the names and attributes).
        insertForeignElement(token, adjustedCurrentNode()->space);
        return;
    }
    case Type::EndTag: {
        // ↪ An end tag whose tag name is "br", "p": as the start tags above.
        if (token.name == "br" || token.name == "p") {
            popUntilHtmlOrIntegrationPoint();
            processIn(m_mode, token);
            return;
        }
        // ↪ An end tag whose tag name is "script", if the current node is an SVG script element
        //   (the current node matches below and is popped)
        // ↪ Any other end tag
        // 3. If node is the topmost element in the stack of open elements, then return (fragment
        //    case).
        if (m_stack.size() <= 1)
            return;
        // 1.-6. The loop up the stack for an element whose lower-case name is the token's, which
        //       ends at the first element in the HTML namespace, is two index reads: the topmost
        //       foreign entry of that name (topmostForeignByName) and the top entry's nearest HTML
        //       element (html), checked against a fresh walk in StackIndexCheck.cpp.
        const std::int32_t match = topmostForeignByName(token.name);
        if (match > 0 && match > m_stack.back().html) {
            // 4. Pop elements from the stack of open elements until node has been popped.
            popUntilIndex(match);
            return;
        }
        // 7. Otherwise, process the token according to the rules given in the section
        //    corresponding to the current insertion mode in HTML content.
        processIn(m_mode, token);
        return;
    }
    // NOTE: an end-of-file token never takes these rules (usesForeignRules()).
    case Type::EndOfFile:
        processIn(m_mode, token);
        return;
    }
}
