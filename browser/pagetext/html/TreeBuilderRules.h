/*
 * Answers yes-or-no questions about tokens and elements from their tag, namespace and attributes,
 * and measures leading white space. Nothing here changes what it is given. The functions that scan
 * a token's attributes or a text report the length to WorkCounter.
 */
#pragma once

// Small predicates the insertion modes share (tree construction only).

#include "HtmlNodes.h"
#include "HtmlToken.h"
#include "WorkCounter.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace treebuilder {

inline bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The tag alone does not settle it: an SVG title carries HtmlTag::Title as well, so the namespace
// must match too.
inline bool isHtml(const HtmlElement *element, HtmlTag tag)
{
    return element->tag == tag && element->space == ElementNamespace::Html;
}

inline bool isStart(const HtmlToken &token)
{
    return token.type == HtmlToken::Type::StartTag;
}

inline bool isEnd(const HtmlToken &token)
{
    return token.type == HtmlToken::Type::EndTag;
}

inline bool tagIn(HtmlTag tag, std::initializer_list<HtmlTag> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

inline bool isHeading(HtmlTag tag)
{
    return tagIn(tag,
                 {HtmlTag::H1, HtmlTag::H2, HtmlTag::H3, HtmlTag::H4, HtmlTag::H5, HtmlTag::H6});
}

inline bool isMathTextIntegrationPoint(const HtmlElement *element)
{
    return element->space == ElementNamespace::MathMl &&
           tagIn(element->tag,
                 {HtmlTag::Mi, HtmlTag::Mo, HtmlTag::Mn, HtmlTag::Ms, HtmlTag::Mtext});
}

inline bool isHtmlIntegrationPoint(const HtmlElement *element)
{
    if (element->space == ElementNamespace::Svg)
        return tagIn(element->tag, {HtmlTag::ForeignObject, HtmlTag::Desc, HtmlTag::Title});
    // Outside SVG the mark kept on the element decides, whatever its tag.
    return element->htmlAnnotation;
}

// Gives 0 for empty text and the full size when all of it is white space; for " \na" it gives 2.
inline std::size_t whitespacePrefix(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size() && isWhitespace(text[length]))
        ++length;
    WorkCounter::add(length);
    return length;
}

inline bool hasAttribute(const HtmlToken &token, std::string_view name)
{
    // Adds the full attribute count up front, even when the search stops at an early match.
    WorkCounter::add(token.attributeCount);
    for (std::size_t i = 0; i < token.attributeCount; ++i) {
        if (token.attributes[i].name == name)
            return true;
    }
    return false;
}

// The name must match exactly, but the value in any ASCII case, so "HIDDEN" counts. The first type
// attribute decides, and a token without one is not hidden.
inline bool typeIsHidden(const HtmlToken &token)
{
    WorkCounter::add(token.attributeCount);
    for (std::size_t i = 0; i < token.attributeCount; ++i) {
        if (token.attributes[i].name == "type") {
            const std::string_view value = token.attributes[i].value;
            return equalsIgnoringAsciiCase(QByteArrayView(value.data(), qsizetype(value.size())),
                                           "hidden");
        }
    }
    return false;
}

} // namespace treebuilder
