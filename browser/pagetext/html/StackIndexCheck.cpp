// A check, compiled into the sanitizer, fuzzer and debug builds, that the indexes the stack
// of open elements keeps for every entry agree with a fresh walk of the stack, so that a
// slip in their upkeep fails loudly where it happens instead of as a wrong tree much later.
#ifdef BRISVANE_CHECK_PARSER_INDEXES

#include "HtmlTreeBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

// Stacks, lists and name maps up to this size are checked after every token; larger ones
// once for every so many tokens, which keeps the check's cost within the parse's own.
constexpr std::size_t kAlwaysChecked = 4096;

void expect(bool agrees, const char *what, std::size_t index)
{
    if (agrees)
        return;
    std::fprintf(stderr, "tree builder: %s of stack entry %zu disagrees with a fresh walk\n", what,
                 index);
    std::abort();
}

} // namespace

void HtmlTreeBuilder::checkStackIndexes()
{
    const std::size_t cost =
        m_stack.size() + m_formatting.size() + m_topmostUnknown.size() + m_topmostForeign.size();
    if (cost > kAlwaysChecked && ++m_tokensSinceCheck < cost)
        return;
    m_tokensSinceCheck = 0;

    std::array<std::int32_t, kScopes> boundary;
    boundary.fill(-1);
    std::int32_t special = -1;
    std::int32_t listItemStop = -1;
    std::int32_t html = -1;
    std::int32_t modeDecider = -1;
    std::array<std::int32_t, std::size_t(HtmlTag::Count)> topmost;
    topmost.fill(-1);
    std::unordered_map<std::string_view, std::int32_t> unknown;
    std::unordered_map<std::string_view, std::int32_t> foreign;
    const std::unordered_set<const HtmlElement *> listed(m_formatting.begin(), m_formatting.end());

    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        const OpenElement &entry = m_stack[i];
        const HtmlElement *element = entry.element;
        expect(element != nullptr, "the element", i);
        const auto here = std::int32_t(i);
        for (int scope = 0; scope < kScopes; ++scope) {
            if (isScopeBoundary(element, Scope(scope)))
                boundary[std::size_t(scope)] = here;
            expect(entry.boundary[std::size_t(scope)] == boundary[std::size_t(scope)],
                   "the nearest scope boundary", i);
        }
        special = isSpecial(element) ? here : special;
        expect(entry.special == special, "the nearest special element", i);
        listItemStop = stopsListItemSearch(element) ? here : listItemStop;
        expect(entry.listItemStop == listItemStop, "where the list item search stops", i);
        html = element->space == ElementNamespace::Html ? here : html;
        expect(entry.html == html, "the nearest HTML element", i);
        modeDecider = decidesInsertionMode(element) ? here : modeDecider;
        expect(entry.modeDecider == modeDecider, "the nearest mode-deciding element", i);

        std::int32_t *slot;
        if (element->space != ElementNamespace::Html)
            slot = &foreign.try_emplace(entry.lowerName, -1).first->second;
        else if (element->tag == HtmlTag::Unknown)
            slot = &unknown.try_emplace(entry.lowerName, -1).first->second;
        else
            slot = &topmost[std::size_t(element->tag)];
        expect(entry.previousSameName == *slot, "the previous entry of the same name", i);
        *slot = here;
        expect(element->openIndex == here, "the element's own position", i);
        expect(element->formattingListed == (listed.count(element) > 0),
               "the element's mark of being in the list of active formatting elements", i);
    }

    const std::size_t top = m_stack.size();
    for (std::size_t tag = 0; tag < topmost.size(); ++tag)
        expect(m_topmost[tag] == topmost[tag], "the topmost entry of a tag", top);
    const auto agree = [top](const std::unordered_map<std::string_view, std::int32_t> &kept,
                             const std::unordered_map<std::string_view, std::int32_t> &fresh) {
        for (const auto &[name, index] : kept) {
            const auto found = fresh.find(name);
            expect(index == (found == fresh.end() ? -1 : found->second),
                   "the topmost entry of a name", top);
        }
        for (const auto &[name, index] : fresh)
            expect(kept.count(name) > 0, "the topmost entry of a name", top);
    };
    agree(m_topmostUnknown, unknown);
    agree(m_topmostForeign, foreign);
    for (const HtmlElement *entry : m_formatting)
        expect(!entry || entry->formattingListed, "a listed formatting element's mark", top);
}

#endif
