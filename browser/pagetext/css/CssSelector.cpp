// Matching CssSelector against elements.
#include "CssSelector.h"

#include "CssStringMatch.h"
#include "CssText.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Charges the budget for the node passed on the way.
const HtmlNode *siblingElement(const HtmlNode *element, int step, CssMatchContext &context)
{
    std::uint64_t passed = 0;
    const HtmlNode *found = nullptr;
    for (const HtmlNode *sibling = step < 0 ? element->previousSibling : element->nextSibling;
         sibling; sibling = step < 0 ? sibling->previousSibling : sibling->nextSibling) {
        ++passed;
        if (isElement(sibling)) {
            found = sibling;
            break;
        }
    }
    WorkCounter::add(passed);
    context.spend(passed);
    return found;
}

// An attribute's value; looking it up costs a step per attribute of the element.
std::optional<std::string_view> attribute(const HtmlNode *element, std::string_view name,
                                          CssMatchContext &context)
{
    const std::uint32_t count = asElement(element)->attributeCount;
    WorkCounter::add(count);
    context.spend(count);
    return attributeValue(element, name);
}

bool nthMatches(int a, int b, int position)
{
    if (a == 0)
        return position == b;
    const int offset = position - b;
    return offset % a == 0 && offset / a >= 0;
}

bool attributeMatches(const CssAttributeCondition &condition, const HtmlNode *element,
                      CssMatchContext &context)
{
    using Operator = CssAttributeCondition::Operator;
    const auto found = attribute(element, condition.name, context);
    if (!found)
        return false;
    const std::string_view value = *found;
    const std::string_view wanted(condition.value);
    const bool ignoreCase = condition.ignoreCase;
    // What each test reads: a word or substring search the whole value, the others no more
    // than the wanted text.
    const bool readsValue =
        condition.op == Operator::Includes || condition.op == Operator::Substring;
    context.spend((readsValue ? value.size() : 0) + wanted.size());
    switch (condition.op) {
    case Operator::Exists:
        return true;
    case Operator::Equals:
        return equalsCase(value, wanted, ignoreCase);
    case Operator::Includes:
        return !wanted.empty() && anyCssWord(value, [&](std::string_view word) {
            return equalsCase(word, wanted, ignoreCase);
        });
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
        return containsSubstring(value, wanted, ignoreCase);
    }
    return false;
}

bool compoundMatches(const CssCompound &compound, const HtmlNode *element,
                     CssMatchContext &context);

// Remembered answers of :has(), told apart from the walks' by their step.
constexpr std::size_t kBelowStep = std::size_t(-1);
constexpr std::size_t kAfterStep = std::size_t(-2);

// Whether an element below `element` matches `argument`. The answer is remembered for every
// element looked into, so the page costs one pass per argument, not one per element styled;
// a pass the budget ends keeps what it finished for the next to go on from.
bool descendantMatches(const CssCompound &argument, const HtmlNode *element,
                       CssMatchContext &context)
{
    if (const auto known = context.walkOutcome(&argument, kBelowStep, element))
        return *known != 0;
    struct Pending
    {
        const HtmlNode *node;
        const HtmlNode *nextChild;
        bool found;
    };
    std::vector<Pending> pending{{element, element->firstChild, false}};
    for (;;) {
        WorkCounter::add();
        if (!context.spend(1))
            return false;
        Pending &top = pending.back();
        if (top.found || !top.nextChild) {
            const Pending done = top;
            context.rememberWalk(&argument, kBelowStep, done.node, done.found);
            pending.pop_back();
            if (pending.empty())
                return done.found;
            pending.back().found = pending.back().found || done.found;
            continue;
        }
        const HtmlNode *child = top.nextChild;
        top.nextChild = child->nextSibling;
        if (!isElement(child))
            continue;
        if (compoundMatches(argument, child, context)) {
            top.found = true;
        } else if (const auto known = context.walkOutcome(&argument, kBelowStep, child)) {
            top.found = *known != 0;
        } else {
            pending.push_back({child, child->firstChild, false});
        }
    }
}

// Whether a later sibling of `element` matches `argument`, remembered for every sibling
// passed once the answer is known.
bool laterSiblingMatches(const CssCompound &argument, const HtmlNode *element,
                         CssMatchContext &context)
{
    std::vector<const HtmlNode *> passed;
    bool found = false;
    for (const HtmlNode *at = element; at;) {
        if (context.exhausted())
            return false;
        if (const auto known = context.walkOutcome(&argument, kAfterStep, at)) {
            found = *known != 0;
            break;
        }
        passed.push_back(at);
        at = siblingElement(at, 1, context);
        if (at && compoundMatches(argument, at, context)) {
            found = true;
            break;
        }
    }
    for (const HtmlNode *node : passed)
        context.rememberWalk(&argument, kAfterStep, node, found);
    return found;
}

bool relativeMatches(const CssCompound &argument, CssCombinator relation, const HtmlNode *element,
                     CssMatchContext &context)
{
    switch (relation) {
    case CssCombinator::Descendant:
        return descendantMatches(argument, element, context);
    case CssCombinator::Child:
        for (const HtmlNode *child = element->firstChild; child; child = child->nextSibling) {
            WorkCounter::add();
            context.spend(1);
            if (isElement(child) && compoundMatches(argument, child, context))
                return true;
        }
        return false;
    case CssCombinator::NextSibling: {
        const HtmlNode *next = siblingElement(element, 1, context);
        return next && compoundMatches(argument, next, context);
    }
    case CssCombinator::SubsequentSibling:
        return laterSiblingMatches(argument, element, context);
    }
    return false;
}

bool pseudoClassMatches(const CssPseudoClass &pseudo, const HtmlNode *element,
                        CssMatchContext &context)
{
    using Kind = CssPseudoClass::Kind;
    switch (pseudo.kind) {
    case Kind::Root:
        return !parentElement(element);
    case Kind::Empty: {
        std::uint64_t visited = 0;
        bool empty = true;
        for (const HtmlNode *child = element->firstChild; child; child = child->nextSibling) {
            ++visited;
            if (isElement(child) || (isTextNode(child) && !textOf(child).empty())) {
                empty = false;
                break;
            }
        }
        WorkCounter::add(visited);
        context.spend(visited);
        return empty;
    }
    case Kind::FirstChild:
        return !siblingElement(element, -1, context);
    case Kind::LastChild:
        return !siblingElement(element, 1, context);
    case Kind::OnlyChild:
        return !siblingElement(element, -1, context) && !siblingElement(element, 1, context);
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
               attribute(element, "href", context).has_value();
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
    case Kind::Has:
        for (std::size_t i = 0; i < pseudo.arguments.size(); ++i) {
            if (relativeMatches(pseudo.arguments[i], pseudo.relations[i], element, context))
                return true;
        }
        return false;
    }
    return false;
}

bool compoundMatches(const CssCompound &compound, const HtmlNode *element, CssMatchContext &context)
{
    WorkCounter::add();
    if (!context.spend(1))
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
        const auto value = attribute(element, "id", context);
        if (!value)
            return false;
        for (const std::string &id : compound.ids) {
            context.spend(id.size());
            if (!equalsCase(*value, id, quirks))
                return false;
        }
    }
    if (!compound.classes.empty()) {
        const CssWordList &classes = context.classesOf(element);
        for (const std::string &name : compound.classes) {
            context.spend(name.size());
            if (!classes.contains(name))
                return false;
        }
    }
    for (const CssAttributeCondition &condition : compound.attributes) {
        if (!attributeMatches(condition, element, context))
            return false;
    }
    for (const CssPseudoClass &pseudo : compound.pseudoClasses) {
        if (!pseudoClassMatches(pseudo, element, context))
            return false;
    }
    return true;
}

// Pruning as browsers do it: a failure can rule out the element's other candidates too.
enum class Match : std::uint8_t
{
    Matches,
    FailsLocally,
    FailsAllSiblings,
    FailsCompletely
};

Match matchFrom(const CssSelector &selector, size_t index, const HtmlNode *element,
                CssMatchContext &context);

// Tries step `index - 1` of the selector at `start` and the elements `next` leads to from
// there, until `settles` accepts an outcome; `runOut` when none does. The outcome is the
// same from every element passed, so it is remembered for each: a rule such as "p div" then
// walks each ancestor once for the whole page, not once per descendant.
template <typename Next, typename Settles>
Match walk(const CssSelector &selector, size_t index, const HtmlNode *start, Next next,
           Settles settles, Match runOut, CssMatchContext &context)
{
    std::vector<const HtmlNode *> passed;
    Match outcome = runOut;
    for (const HtmlNode *at = start; at; at = next(at)) {
        WorkCounter::add();
        if (const auto known = context.walkOutcome(&selector, index, at)) {
            outcome = Match(*known);
            break;
        }
        passed.push_back(at);
        const Match match = matchFrom(selector, index - 1, at, context);
        if (settles(match)) {
            outcome = match;
            break;
        }
    }
    for (const HtmlNode *node : passed)
        context.rememberWalk(&selector, index, node, std::uint8_t(outcome));
    return outcome;
}

Match matchFrom(const CssSelector &selector, size_t index, const HtmlNode *element,
                CssMatchContext &context)
{
    if (!compoundMatches(selector.compounds[index], element, context))
        return Match::FailsLocally;
    if (index == 0)
        return Match::Matches;
    switch (selector.combinators[index - 1]) {
    case CssCombinator::Descendant:
        return walk(
            selector, index, parentElement(element), parentElement,
            [](Match match) { return match == Match::Matches || match == Match::FailsCompletely; },
            Match::FailsCompletely, context);
    case CssCombinator::Child: {
        const HtmlNode *parent = parentElement(element);
        if (!parent)
            return Match::FailsCompletely;
        const Match match = matchFrom(selector, index - 1, parent, context);
        return match == Match::Matches || match == Match::FailsCompletely ? match
                                                                          : Match::FailsAllSiblings;
    }
    case CssCombinator::NextSibling: {
        const HtmlNode *sibling = siblingElement(element, -1, context);
        if (!sibling)
            return Match::FailsAllSiblings;
        return matchFrom(selector, index - 1, sibling, context);
    }
    case CssCombinator::SubsequentSibling:
        return walk(
            selector, index, siblingElement(element, -1, context),
            [&context](const HtmlNode *sibling) { return siblingElement(sibling, -1, context); },
            [](Match match) { return match != Match::FailsLocally; }, Match::FailsAllSiblings,
            context);
    }
    return Match::FailsCompletely;
}

} // namespace

bool cssSelectorMatches(const CssSelector &selector, const HtmlNode *element,
                        CssMatchContext &context)
{
    context.setSubject(element);
    return matchFrom(selector, selector.compounds.size() - 1, element, context) == Match::Matches;
}
