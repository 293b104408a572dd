// Matching CssSelector against elements.
#include "CssSelector.h"

#include "CssText.h"
#include "HtmlNodes.h"

#include <algorithm>
#include <string>

namespace {

const HtmlNode *siblingElement(const HtmlNode *element, int step)
{
    for (const HtmlNode *sibling = step < 0 ? element->previousSibling : element->nextSibling;
         sibling; sibling = step < 0 ? sibling->previousSibling : sibling->nextSibling) {
        if (isElement(sibling))
            return sibling;
    }
    return nullptr;
}

bool nthMatches(int a, int b, int position)
{
    if (a == 0)
        return position == b;
    const int offset = position - b;
    return offset % a == 0 && offset / a >= 0;
}

bool equalsCase(std::string_view a, std::string_view b, bool ignoreCase)
{
    return ignoreCase ? equalsIgnoringAsciiCase(QByteArrayView(a.data(), qsizetype(a.size())),
                                                QByteArrayView(b.data(), qsizetype(b.size())))
                      : a == b;
}

bool containsWord(std::string_view list, std::string_view word, bool ignoreCase)
{
    if (word.empty())
        return false;
    return anyCssWord(
        list, [&](std::string_view candidate) { return equalsCase(candidate, word, ignoreCase); });
}

bool attributeMatches(const CssAttributeCondition &condition, const HtmlNode *element)
{
    using Operator = CssAttributeCondition::Operator;
    const auto found = attributeValue(element, condition.name);
    if (!found)
        return false;
    const std::string_view value = *found;
    const std::string_view wanted(condition.value);
    const bool ignoreCase = condition.ignoreCase;
    switch (condition.op) {
    case Operator::Exists:
        return true;
    case Operator::Equals:
        return equalsCase(value, wanted, ignoreCase);
    case Operator::Includes:
        return containsWord(value, wanted, ignoreCase);
    case Operator::DashMatch:
        return equalsCase(value, wanted, ignoreCase) ||
               (value.size() > wanted.size() && value[wanted.size()] == '-' &&
                equalsCase(value.substr(0, wanted.size()), wanted, ignoreCase));
    case Operator::Prefix:
        return !wanted.empty() && value.size() >= wanted.size() &&
               equalsCase(value.substr(0, wanted.size()), wanted, ignoreCase);
    case Operator::Suffix:
        return !wanted.empty() && value.size() >= wanted.size() &&
               equalsCase(value.substr(value.size() - wanted.size()), wanted, ignoreCase);
    case Operator::Substring:
        if (wanted.empty() || value.size() < wanted.size())
            return false;
        for (size_t at = 0; at + wanted.size() <= value.size(); ++at) {
            if (equalsCase(value.substr(at, wanted.size()), wanted, ignoreCase))
                return true;
        }
        return false;
    }
    return false;
}

bool compoundMatches(const CssCompound &compound, const HtmlNode *element,
                     CssMatchContext &context);

bool pseudoClassMatches(const CssPseudoClass &pseudo, const HtmlNode *element,
                        CssMatchContext &context)
{
    using Kind = CssPseudoClass::Kind;
    switch (pseudo.kind) {
    case Kind::Root:
        return !parentElement(element);
    case Kind::Empty: {
        for (const HtmlNode *child = element->firstChild; child; child = child->nextSibling) {
            if (isElement(child) || (isTextNode(child) && !textOf(child).empty()))
                return false;
        }
        return true;
    }
    case Kind::FirstChild:
        return !siblingElement(element, -1);
    case Kind::LastChild:
        return !siblingElement(element, 1);
    case Kind::OnlyChild:
        return !siblingElement(element, -1) && !siblingElement(element, 1);
    case Kind::FirstOfType:
        return context.positionOf(element).indexOfType == 1;
    case Kind::LastOfType: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return position.indexOfType == position.countOfType;
    }
    case Kind::NthChild:
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).index);
    case Kind::NthLastChild: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.count - position.index + 1);
    }
    case Kind::NthOfType:
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).indexOfType);
    case Kind::NthLastOfType: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.countOfType - position.indexOfType + 1);
    }
    case Kind::Link:
        return (isHtmlElement(element, HtmlTag::A) || isHtmlElement(element, HtmlTag::Area)) &&
               attributeValue(element, "href").has_value();
    case Kind::Not:
        return std::none_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                            [&](const CssCompound &argument) {
                                return compoundMatches(argument, element, context);
                            });
    case Kind::Is:
        return std::any_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                           [&](const CssCompound &argument) {
                               return compoundMatches(argument, element, context);
                           });
    }
    return false;
}

bool compoundMatches(const CssCompound &compound, const HtmlNode *element, CssMatchContext &context)
{
    if (!context.spend())
        return false;
    const bool quirks = context.quirksMode();
    if (!compound.tag.empty()) {
        const HtmlTag tag = tagOf(element);
        if (compound.tagId != HtmlTag::Unknown
                ? tag != compound.tagId
                : tag != HtmlTag::Unknown || elementName(element) != compound.tag)
            return false;
    }
    if (!compound.ids.empty()) {
        const auto value = attributeValue(element, "id");
        if (!value)
            return false;
        for (const std::string &id : compound.ids) {
            if (!equalsCase(*value, id, quirks))
                return false;
        }
    }
    if (!compound.classes.empty()) {
        const auto value = attributeValue(element, "class");
        if (!value)
            return false;
        for (const std::string &name : compound.classes) {
            if (!containsWord(*value, name, quirks))
                return false;
        }
    }
    for (const CssAttributeCondition &condition : compound.attributes) {
        if (!attributeMatches(condition, element))
            return false;
    }
    for (const CssPseudoClass &pseudo : compound.pseudoClasses) {
        if (!pseudoClassMatches(pseudo, element, context))
            return false;
    }
    return true;
}

// Pruning as browsers do it: a failure can rule out the element's other candidates too.
enum class Match
{
    Matches,
    FailsLocally,
    FailsAllSiblings,
    FailsCompletely
};

Match matchFrom(const CssSelector &selector, size_t index, const HtmlNode *element,
                CssMatchContext &context)
{
    if (!compoundMatches(selector.compounds[index], element, context))
        return Match::FailsLocally;
    if (index == 0)
        return Match::Matches;
    switch (selector.combinators[index - 1]) {
    case CssCombinator::Descendant:
        for (const HtmlNode *ancestor = parentElement(element); ancestor;
             ancestor = parentElement(ancestor)) {
            const Match match = matchFrom(selector, index - 1, ancestor, context);
            if (match == Match::Matches || match == Match::FailsCompletely)
                return match;
        }
        return Match::FailsCompletely;
    case CssCombinator::Child: {
        const HtmlNode *parent = parentElement(element);
        if (!parent)
            return Match::FailsCompletely;
        const Match match = matchFrom(selector, index - 1, parent, context);
        return match == Match::Matches || match == Match::FailsCompletely ? match
                                                                          : Match::FailsAllSiblings;
    }
    case CssCombinator::NextSibling: {
        const HtmlNode *sibling = siblingElement(element, -1);
        if (!sibling)
            return Match::FailsAllSiblings;
        return matchFrom(selector, index - 1, sibling, context);
    }
    case CssCombinator::SubsequentSibling:
        for (const HtmlNode *sibling = siblingElement(element, -1); sibling;
             sibling = siblingElement(sibling, -1)) {
            const Match match = matchFrom(selector, index - 1, sibling, context);
            if (match != Match::FailsLocally)
                return match;
        }
        return Match::FailsAllSiblings;
    }
    return Match::FailsCompletely;
}

} // namespace

const CssMatchContext::Position &CssMatchContext::positionOf(const HtmlNode *element)
{
    if (const auto found = m_positions.find(element); found != m_positions.end())
        return found->second;
    // Count the whole family once.
    if (!element->parent)
        return m_positions[element] = Position{1, 1, 1, 1};
    std::unordered_map<std::string, int> typeCounts;
    const auto typeKey = [](const HtmlNode *node) {
        return std::to_string(int(namespaceOf(node))) + ':' + std::string(elementName(node));
    };
    int count = 0;
    for (const HtmlNode *sibling = element->parent->firstChild; sibling;
         sibling = sibling->nextSibling) {
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.index = ++count;
        position.indexOfType = ++typeCounts[typeKey(sibling)];
    }
    for (const HtmlNode *sibling = element->parent->firstChild; sibling;
         sibling = sibling->nextSibling) {
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.count = count;
        position.countOfType = typeCounts[typeKey(sibling)];
    }
    return m_positions[element];
}

bool cssSelectorMatches(const CssSelector &selector, const HtmlNode *element,
                        CssMatchContext &context)
{
    return matchFrom(selector, selector.compounds.size() - 1, element, context) == Match::Matches;
}
