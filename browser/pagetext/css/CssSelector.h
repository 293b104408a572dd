#pragma once

#include <QByteArrayView>

#include "CssMatchContext.h"
#include "CssTokenizer.h"

#include "HtmlNodes.h"

#include <cstdint>
#include <string>
#include <vector>

struct CssAttributeCondition
{
    enum class Operator : std::uint8_t
    {
        Exists,    // [a]
        Equals,    // [a=v]
        Includes,  // [a~=v]
        DashMatch, // [a|=v]
        Prefix,    // [a^=v]
        Suffix,    // [a$=v]
        Substring, // [a*=v]
    };
    std::string name;
    std::string value;
    Operator op = Operator::Exists;
    bool ignoreCase = false;
};

struct CssCompound;

enum class CssCombinator : std::uint8_t
{
    Descendant,
    Child,
    NextSibling,
    SubsequentSibling
};

struct CssPseudoClass
{
    enum class Kind : std::uint8_t
    {
        Root,
        Empty,
        FirstChild,
        LastChild,
        OnlyChild,
        FirstOfType,
        LastOfType,
        NthChild,
        NthLastChild,
        NthOfType,
        NthLastOfType,
        Link,
        Not, // any of `arguments` must fail
        Is,  // one of `arguments` must match (also :where)
        Has, // one of `arguments` must match an element related to this one
        OnlyOfType,
        Lang,  // the element's language is `language` or one of its kind
        Never, // a state no page here is in (:hover), or a pseudo-element without text
    };
    Kind kind;
    int a = 0; // An+B for the nth kinds
    int b = 0;
    std::vector<CssCompound> arguments;
    std::vector<CssCombinator> relations; // for :has, how each argument's element relates
    std::string language;                 // for :lang, lower case
};

// A compound selector such as div.note[hidden]:first-child.
struct CssCompound
{
    std::string tag;                  // lower case; empty for any element
    HtmlTag tagId = HtmlTag::Unknown; // the parser's tag for `tag`, when it has one
    std::vector<std::string> ids;
    std::vector<std::string> classes;
    std::vector<CssAttributeCondition> attributes;
    std::vector<CssPseudoClass> pseudoClasses;
};

// The box a rule styles: the element's own, or the one generated before or after its content.
enum class CssPseudoElement : std::uint8_t
{
    None,
    Before,
    After
};

struct CssSelector
{
    CssPseudoElement pseudoElement = CssPseudoElement::None;
    std::vector<CssCompound> compounds;     // left to right
    std::vector<CssCombinator> combinators; // combinators[i] joins compounds[i] and [i + 1]
    std::uint32_t specificity = 0;          // ids << 20 | classes << 10 | types
};

// Parses a selector list ("h1, .menu > li a", "p::after"). Selectors this parser cannot read,
// and those that can never match a page without script or pointer (":hover", "::selection"),
// are left out; the others stand.
std::vector<CssSelector> parseCssSelectorList(CssTokenRange tokens);

// Whether the element matches. Class and id names compare case-insensitively in quirks mode.
bool cssSelectorMatches(const CssSelector &selector, const HtmlNode *element,
                        CssMatchContext &context);
