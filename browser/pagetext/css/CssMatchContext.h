#pragma once

#include "CssStringMatch.h"

#include "HtmlNodes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What selector matching keeps from element to element of one page: the quirks-mode case
// rule, the positions of siblings (counted once per parent, for :nth-child and the like), the
// split class lists, the outcomes of walks over ancestors and siblings, and a budget of work.
//
// The budget is charged by the steps matching takes: one per compound tried, plus every byte
// compared and every node passed; whoever styles the page adds to it as the page goes (see
// StyleResolver). While it is spent nothing matches: a style sheet built to make matching slow
// costs its page some of its rules, not unbounded time.
class CssMatchContext
{
public:
    explicit CssMatchContext(bool quirksMode, std::int64_t budget)
        : m_quirksMode(quirksMode), m_budget(budget)
    {}

    bool quirksMode() const { return m_quirksMode; }
    void allow(std::int64_t steps) { m_budget += steps; }
    // Takes `steps` (already taken) from the budget; false once it is spent. The step
    // counter is told by the loops themselves.
    bool spend(std::uint64_t steps);
    bool exhausted() const { return m_budget <= 0; }

    struct Position
    {
        int index = 0;       // 1-based, among the element siblings
        int count = 0;       // element siblings, the element included
        int indexOfType = 0; // the same among siblings of its type
        int countOfType = 0;
    };
    const Position &positionOf(const HtmlNode *element);

    // The element's language, lower case: the lang attribute of the element or of its nearest
    // ancestor that has one; empty when none has. Found once for each element on the way up.
    std::string_view languageOf(const HtmlNode *element);

    // The element's class attribute split into words (compared without case in quirks mode).
    // The element being styled keeps its list while matching visits its ancestors and siblings.
    const CssWordList &classesOf(const HtmlNode *element);
    void setSubject(const HtmlNode *element) { m_subject = element; }

    // The remembered outcome of the walk that step `step` of `selector` starts at `element`.
    std::optional<std::uint8_t> walkOutcome(const void *selector, std::size_t step,
                                            const HtmlNode *element) const;
    void rememberWalk(const void *selector, std::size_t step, const HtmlNode *element,
                      std::uint8_t outcome);

private:
    struct ClassSlot
    {
        const HtmlNode *element = nullptr;
        CssWordList words;
    };
    struct WalkKey
    {
        const void *selector;
        std::size_t step;
        const HtmlNode *element;
        bool operator==(const WalkKey &other) const
        {
            return selector == other.selector && step == other.step && element == other.element;
        }
    };
    struct WalkKeyHash
    {
        std::size_t operator()(const WalkKey &key) const;
    };

    bool m_quirksMode;
    std::int64_t m_budget;
    std::unordered_map<const HtmlNode *, Position> m_positions;
    // Each element asked about, and those above it, to its language in m_languages.
    std::unordered_map<const HtmlNode *, std::uint32_t> m_languageOf;
    std::vector<std::string> m_languages{std::string()};
    const HtmlNode *m_subject = nullptr;
    ClassSlot m_subjectClasses;
    ClassSlot m_otherClasses;
    std::unordered_map<WalkKey, std::uint8_t, WalkKeyHash> m_walks;
};
