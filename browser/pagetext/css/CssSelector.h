#pragma once

#include <QByteArrayView>

#include "HtmlNodes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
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
    };
    Kind kind;
    int a = 0; // An+B for the nth kinds
    int b = 0;
    std::vector<CssCompound> arguments;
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

enum class CssCombinator : std::uint8_t
{
    Descendant,
    Child,
    NextSibling,
    SubsequentSibling
};

struct CssSelector
{
    std::vector<CssCompound> compounds;     // left to right
    std::vector<CssCombinator> combinators; // combinators[i] joins compounds[i] and [i + 1]
    std::uint32_t specificity = 0;          // ids << 20 | classes << 10 | types
};

// Parses a selector list ("h1, .menu > li a"). Selectors this parser cannot read, and those
// that can never match a page without script or pointer (":hover", "::before"), are left
// out; the others stand.
std::vector<CssSelector> parseCssSelectorList(QByteArrayView text);

// What matching keeps from element to element of one page: the quirks-mode case rule, the
// positions of siblings (counted once per parent, for :nth-child and the like), and a budget
// of work. Once the budget is spent nothing matches any more: a style sheet built to make
// matching slow costs its page the rest of its rules, not unbounded time.
class CssMatchContext
{
public:
    explicit CssMatchContext(bool quirksMode, std::int64_t budget = 20'000'000)
        : m_quirksMode(quirksMode), m_budget(budget)
    {}

    bool quirksMode() const { return m_quirksMode; }
    // Takes one step of work from the budget; false once it is spent.
    bool spend() { return m_budget-- > 0; }
    bool exhausted() const { return m_budget <= 0; }

    struct Position
    {
        int index = 0;       // 1-based, among the element siblings
        int count = 0;       // element siblings, the element included
        int indexOfType = 0; // the same among siblings of its type
        int countOfType = 0;
    };
    const Position &positionOf(const HtmlNode *element);

private:
    bool m_quirksMode;
    std::int64_t m_budget;
    std::unordered_map<const HtmlNode *, Position> m_positions;
};

// Whether the element matches. Class and id names compare case-insensitively in quirks mode.
bool cssSelectorMatches(const CssSelector &selector, const HtmlNode *element,
                        CssMatchContext &context);
