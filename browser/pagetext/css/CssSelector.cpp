// Matching CssSelector against elements:
// https://drafts.csswg.org/selectors-4/#match-against-element
// A complex selector is matched right to left: its last compound against the element, then each
// combinator leads to the elements the compound before it must match (matchFrom, walk). Simple
// selectors and pseudo-classes are tried in compoundMatches, :has() in relativeMatches.
#include "CssSelector.h"

#include "CssStringMatch.h"
#include "CssWords.h"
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

// https://drafts.csswg.org/css-syntax-3/#anb-microsyntax
// Whether the 1-based `position` is An+B for some n >= 0.
bool nthMatches(int a, int b, int position)
{
    if (a == 0)
        return position == b;
    // In 64 bits: B may be as far from the position as int goes.
    const std::int64_t offset = std::int64_t(position) - b;
    return offset % a == 0 && offset / a >= 0;
}

// The language is the range, or begins with it and a '-': "zh" matches "zh-CN". Both are
// lower case.
// NOTE: Chromium's rule, not the extended filtering the standard asks for (where "zh-CN"
// would match "zh-Hans-CN" too).
bool languageMatches(std::string_view range, std::string_view language)
{
    WorkCounter::add(range.size());
    return !language.empty() && language.substr(0, range.size()) == range &&
           (language.size() == range.size() || language[range.size()] == '-');
}

// https://drafts.csswg.org/selectors-4/#attribute-representation
// https://drafts.csswg.org/selectors-4/#attribute-substrings
// The `i` flag: https://drafts.csswg.org/selectors-4/#attribute-case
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

// https://drafts.csswg.org/selectors-4/#relational, with a descendant combinator
// Whether an element below `element` matches `argument`. The answer is remembered for every
// element looked into, so the page costs one pass per argument, not one per element styled;
// a pass the budget ends keeps what it finished for the next to go on from.
// The memo replaces the walk of each subtree again for every ancestor that asks (checked by
// tst_innertext's ":has() with each relation" rows).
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

// https://drafts.csswg.org/selectors-4/#relational, with a subsequent-sibling combinator
// Whether a later sibling of `element` matches `argument`, remembered for every sibling
// passed once the answer is known. The memo replaces the walk of the later siblings again for
// each earlier one (checked by tst_innertext's ":has() with each relation" rows).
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

// https://drafts.csswg.org/selectors-4/#relative
// A relative selector of :has() anchored at `element`: its combinator leads from the element to
// where its compound must match.
// NOTE: an argument is one compound after its combinator, not a complex selector: a selector
// with a longer one is left out when parsed (parseCompoundList in CssSelectorParser.cpp).
bool relativeMatches(const CssCompound &argument, CssCombinator relation, const HtmlNode *element,
                     CssMatchContext &context)
{
    switch (relation) {
    case CssCombinator::Descendant: // :has(X)
        return descendantMatches(argument, element, context);
    case CssCombinator::Child: // :has(> X)
        for (const HtmlNode *child = element->firstChild; child; child = child->nextSibling) {
            WorkCounter::add();
            context.spend(1);
            if (isElement(child) && compoundMatches(argument, child, context))
                return true;
        }
        return false;
    case CssCombinator::NextSibling: { // :has(+ X)
        const HtmlNode *next = siblingElement(element, 1, context);
        return next && compoundMatches(argument, next, context);
    }
    case CssCombinator::SubsequentSibling: // :has(~ X)
        return laterSiblingMatches(argument, element, context);
    }
    return false;
}

// The pseudo-classes a page without script or pointer can match, each by its section.
// The positions of :nth-child() and the like come from CssMatchContext::positionOf, which
// counts each parent's children once instead of walking the siblings for every element
// (checked by tst_innertext's "structural pseudo-classes and sibling combinators" row).
bool pseudoClassMatches(const CssPseudoClass &pseudo, const HtmlNode *element,
                        CssMatchContext &context)
{
    using Kind = CssPseudoClass::Kind;
    switch (pseudo.kind) {
    case Kind::Root: // https://drafts.csswg.org/selectors-4/#the-root-pseudo
        return !parentElement(element);
    case Kind::Empty: { // https://drafts.csswg.org/selectors-4/#the-empty-pseudo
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
    case Kind::FirstChild: // https://drafts.csswg.org/selectors-4/#the-first-child-pseudo
        return !siblingElement(element, -1, context);
    case Kind::LastChild: // https://drafts.csswg.org/selectors-4/#the-last-child-pseudo
        return !siblingElement(element, 1, context);
    case Kind::OnlyChild: // https://drafts.csswg.org/selectors-4/#the-only-child-pseudo
        return !siblingElement(element, -1, context) && !siblingElement(element, 1, context);
    case Kind::FirstOfType: // https://drafts.csswg.org/selectors-4/#the-first-of-type-pseudo
        return context.positionOf(element).indexOfType == 1;
    case Kind::LastOfType: { // https://drafts.csswg.org/selectors-4/#the-last-of-type-pseudo
        const CssMatchContext::Position &position = context.positionOf(element);
        return position.indexOfType == position.countOfType;
    }
    case Kind::OnlyOfType: { // https://drafts.csswg.org/selectors-4/#the-only-of-type-pseudo
        const CssMatchContext::Position &position = context.positionOf(element);
        return position.indexOfType == 1 && position.countOfType == 1;
    }
    case Kind::NthChild: // https://drafts.csswg.org/selectors-4/#the-nth-child-pseudo
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).index);
    case Kind::NthLastChild: { // https://drafts.csswg.org/selectors-4/#the-nth-last-child-pseudo
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.count - position.index + 1);
    }
    case Kind::NthOfType: // https://drafts.csswg.org/selectors-4/#the-nth-of-type-pseudo
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).indexOfType);
    case Kind::NthLastOfType: { // https://drafts.csswg.org/selectors-4/#the-nth-last-of-type-pseudo
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.countOfType - position.indexOfType + 1);
    }
    case Kind::Link: // https://drafts.csswg.org/selectors-4/#link: no link is ever visited here
        return (isHtmlElement(element, HtmlTag::A) || isHtmlElement(element, HtmlTag::Area)) &&
               attribute(element, "href", context).has_value();
    // NOTE: :not(), :is() and :where() take compounds only, as :has() does (relativeMatches).
    case Kind::Not: // https://drafts.csswg.org/selectors-4/#negation
        return std::none_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                            [&](const CssCompound &argument) {
                                return compoundMatches(argument, element, context);
                            });
    case Kind::Is: // https://drafts.csswg.org/selectors-4/#matches and #zero-matches (:where)
        return std::any_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                           [&](const CssCompound &argument) {
                               return compoundMatches(argument, element, context);
                           });
    case Kind::Lang: // https://drafts.csswg.org/selectors-4/#the-lang-pseudo
        return languageMatches(pseudo.language, context.languageOf(element));
    case Kind::Never:
        return false;
    case Kind::Has: // https://drafts.csswg.org/selectors-4/#relational
        for (std::size_t i = 0; i < pseudo.arguments.size(); ++i) {
            if (relativeMatches(pseudo.arguments[i], pseudo.relations[i], element, context))
                return true;
        }
        return false;
    }
    return false;
}

// https://drafts.csswg.org/selectors-4/#compound: every simple selector matches, the cheap
// ones first.
bool compoundMatches(const CssCompound &compound, const HtmlNode *element, CssMatchContext &context)
{
    WorkCounter::add();
    if (!context.spend(1))
        return false;
    const bool quirks = context.quirksMode();
    // https://drafts.csswg.org/selectors-4/#type-selectors
    if (!compound.tag.empty()) {
        const HtmlTag tag = tagOf(element);
        if (compound.tagId != HtmlTag::Unknown
                ? tag != compound.tagId
                : tag != HtmlTag::Unknown || elementName(element) != compound.tag)
            return false;
    }
    // https://drafts.csswg.org/selectors-4/#id-selectors, without case in quirks mode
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
    // https://drafts.csswg.org/selectors-4/#class-html, without case in quirks mode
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
// NOTE: not a step of Selectors; it follows the selector checkers of Chromium and WebKit, and
// gives the same answers as trying every candidate.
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
// The memo replaces the walk of the ancestors or earlier siblings again for each element that
// shares them (checked by tst_stylecost's "descendant combinator across subtrees", "sibling
// combinator across parents" and "chained combinators" rows).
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

// https://drafts.csswg.org/selectors-4/#match-against-element, from compound `index` leftwards.
Match matchFrom(const CssSelector &selector, size_t index, const HtmlNode *element,
                CssMatchContext &context)
{
    if (!compoundMatches(selector.compounds[index], element, context))
        return Match::FailsLocally;
    if (index == 0)
        return Match::Matches;
    switch (selector.combinators[index - 1]) {
    case CssCombinator::Descendant: // https://drafts.csswg.org/selectors-4/#descendant-combinators
        return walk(
            selector, index, parentElement(element), parentElement,
            [](Match match) { return match == Match::Matches || match == Match::FailsCompletely; },
            Match::FailsCompletely, context);
    case CssCombinator::Child: { // https://drafts.csswg.org/selectors-4/#child-combinators
        const HtmlNode *parent = parentElement(element);
        if (!parent)
            return Match::FailsCompletely;
        const Match match = matchFrom(selector, index - 1, parent, context);
        return match == Match::Matches || match == Match::FailsCompletely ? match
                                                                          : Match::FailsAllSiblings;
    }
    // https://drafts.csswg.org/selectors-4/#adjacent-sibling-combinators
    case CssCombinator::NextSibling: {
        const HtmlNode *sibling = siblingElement(element, -1, context);
        if (!sibling)
            return Match::FailsAllSiblings;
        return matchFrom(selector, index - 1, sibling, context);
    }
    // https://drafts.csswg.org/selectors-4/#general-sibling-combinators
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
