#include "CssMatchContext.h"

#include "AsciiText.h"
#include "WorkCounter.h"

#include <functional>
#include <string>

namespace {

// The remembered walks are a cache: dropped when they grow past this many (about 5 MB),
// which costs repeated walks again, bounded by the budget, rather than memory in proportion
// to rules times elements.
constexpr std::size_t kMaxRememberedWalks = std::size_t(1) << 16;

} // namespace

bool CssMatchContext::spend(std::uint64_t steps)
{
    m_budget -= std::int64_t(steps);
    return m_budget > 0;
}

// HTML standard, dom.html#language: the nearest lang attribute up the
// tree (the document's default language is not looked for). The walk stops at the first
// element already known, so that every element is walked past once.
std::string_view CssMatchContext::languageOf(const HtmlNode *element)
{
    std::vector<const HtmlNode *> path;
    std::uint32_t language = 0;
    for (const HtmlNode *node = element; node && isElement(node); node = node->parent) {
        WorkCounter::add();
        if (const auto known = m_languageOf.find(node); known != m_languageOf.end()) {
            language = known->second;
            break;
        }
        path.push_back(node);
        if (const auto lang = attributeValue(node, "lang")) {
            std::string lowered(*lang);
            for (char &c : lowered)
                c = toLowerAscii(c);
            language = std::uint32_t(m_languages.size());
            m_languages.push_back(std::move(lowered));
            break;
        }
    }
    for (const HtmlNode *node : path)
        m_languageOf[node] = language;
    return m_languages[language];
}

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
        WorkCounter::add();
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.index = ++count;
        position.indexOfType = ++typeCounts[typeKey(sibling)];
    }
    for (const HtmlNode *sibling = element->parent->firstChild; sibling;
         sibling = sibling->nextSibling) {
        WorkCounter::add();
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.count = count;
        position.countOfType = typeCounts[typeKey(sibling)];
    }
    return m_positions[element];
}

const CssWordList &CssMatchContext::classesOf(const HtmlNode *element)
{
    ClassSlot &slot = element == m_subject ? m_subjectClasses : m_otherClasses;
    if (slot.element != element) {
        slot.element = element;
        const std::string_view list = attributeValue(element, "class").value_or("");
        spend(list.size() + 1);
        slot.words.assign(list, m_quirksMode);
    }
    return slot.words;
}

std::size_t CssMatchContext::WalkKeyHash::operator()(const WalkKey &key) const
{
    const std::size_t a = std::hash<const void *>()(key.selector);
    const std::size_t b = std::hash<const void *>()(key.element);
    return (a * 31 + key.step) * 1000003 ^ b;
}

std::optional<std::uint8_t> CssMatchContext::walkOutcome(const void *selector, std::size_t step,
                                                         const HtmlNode *element) const
{
    const auto found = m_walks.find({selector, step, element});
    if (found == m_walks.end())
        return std::nullopt;
    return found->second;
}

void CssMatchContext::rememberWalk(const void *selector, std::size_t step, const HtmlNode *element,
                                   std::uint8_t outcome)
{
    // Outcomes reached on a spent budget are not the page's.
    if (exhausted())
        return;
    if (m_walks.size() >= kMaxRememberedWalks)
        m_walks.clear();
    m_walks[{selector, step, element}] = outcome;
}
