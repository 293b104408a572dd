// The list of active formatting elements.
// HTML standard, parsing.html#the-list-of-active-formatting-elements
#include "HtmlTreeBuilder.h"

#include "WorkCounter.h"

namespace {

// NOTE: the list of active formatting elements keeps at most this many entries after its last
// marker (besides the limit of three equal ones), which bounds the work of every search of
// the list and the clones of every reconstruction. Far more than a page's nesting of
// formatting needs: without it, each formatting tag would search a list as long as the page.
constexpr std::size_t kMaximumFormattingEntries = 256;

// NOTE: attribute lists this long are compared in their order only, which keeps the comparison
// linear; a page only differs from the standard there by keeping a fourth equal element.
constexpr std::uint32_t kUnorderedAttributeComparison = 16;

bool sameAttributes(const HtmlElement *a, const HtmlElement *b)
{
    if (a->attributeCount != b->attributeCount)
        return false;
    if (a->attributeCount > kUnorderedAttributeComparison) {
        WorkCounter::add(a->attributeCount);
        for (std::uint32_t i = 0; i < a->attributeCount; ++i) {
            const ElementAttribute &x = a->attributes[i];
            const ElementAttribute &y = b->attributes[i];
            if (x.name != y.name || x.space != y.space || x.value != y.value)
                return false;
        }
        return true;
    }
    WorkCounter::add(std::uint64_t(a->attributeCount) * b->attributeCount);
    for (std::uint32_t i = 0; i < a->attributeCount; ++i) {
        const ElementAttribute &wanted = a->attributes[i];
        bool found = false;
        for (std::uint32_t j = 0; j < b->attributeCount && !found; ++j) {
            const ElementAttribute &other = b->attributes[j];
            found = other.name == wanted.name && other.space == wanted.space &&
                    other.value == wanted.value;
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace

void HtmlTreeBuilder::insertFormatting(std::size_t index, HtmlElement *element)
{
    if (element)
        element->formattingListed = true;
    m_formatting.insert(m_formatting.begin() + std::ptrdiff_t(index), element);
}

void HtmlTreeBuilder::replaceFormatting(std::size_t index, HtmlElement *element)
{
    m_formatting[index]->formattingListed = false;
    element->formattingListed = true;
    m_formatting[index] = element;
}

void HtmlTreeBuilder::eraseFormatting(std::size_t index)
{
    WorkCounter::add(m_formatting.size() - index);
    if (m_formatting[index])
        m_formatting[index]->formattingListed = false;
    m_formatting.erase(m_formatting.begin() + std::ptrdiff_t(index));
}

void HtmlTreeBuilder::pushMarker()
{
    m_formatting.push_back(nullptr);
}

// Where an element is in the list, after the last marker; -1 if it is not there.
std::int32_t HtmlTreeBuilder::formattingIndexOf(const HtmlElement *element) const
{
    // Most elements the adoption agency asks about are not listed; those that are leave the
    // list soon after, so the searches cost no more than the entries ever listed.
    if (!element->formattingListed)
        return -1;
    for (std::size_t i = m_formatting.size(); i > 0; --i) {
        WorkCounter::add();
        if (m_formatting[i - 1] == element)
            return std::int32_t(i - 1);
        if (!m_formatting[i - 1])
            return -1;
    }
    return -1;
}

// The last element of the name between the end of the list and the last marker; -1 if none.
std::int32_t HtmlTreeBuilder::lastFormattingNamed(std::string_view name) const
{
    for (std::size_t i = m_formatting.size(); i > 0; --i) {
        WorkCounter::add();
        const HtmlElement *entry = m_formatting[i - 1];
        if (!entry)
            return -1;
        if (entry->name == name)
            return std::int32_t(i - 1);
    }
    return -1;
}

// HTML standard, parsing.html#push-onto-the-list-of-active-formatting-elements
void HtmlTreeBuilder::pushFormatting(HtmlElement *element)
{
    // 1. If there are already three elements in the list of active formatting elements after the
    //    last marker, if any, or anywhere in the list if there are no markers, that have the same
    //    tag name, namespace, and attributes as element, then remove the earliest such element
    //    from the list of active formatting elements (the Noah's Ark clause).
    std::size_t equal = 0;
    std::size_t earliestEqual = 0;
    std::size_t entries = 0;
    std::size_t i = m_formatting.size();
    for (; i > 0 && m_formatting[i - 1]; --i) {
        WorkCounter::add();
        ++entries;
        const HtmlElement *entry = m_formatting[i - 1];
        if (entry->tag == element->tag && entry->name == element->name &&
            entry->space == element->space && sameAttributes(entry, element)) {
            ++equal;
            earliestEqual = i - 1;
        }
    }
    // NOTE: otherwise, at kMaximumFormattingEntries entries after the last marker, the earliest
    // of them goes.
    if (equal >= 3)
        eraseFormatting(earliestEqual);
    else if (entries >= kMaximumFormattingEntries)
        eraseFormatting(i);
    // 2. Add element to the list of active formatting elements.
    insertFormatting(m_formatting.size(), element);
}

// HTML standard, parsing.html#clear-the-list-of-active-formatting-elements-up-to-the-last-marker
void HtmlTreeBuilder::clearFormattingToMarker()
{
    // 1.-4. Remove the last entry until it was a marker.
    while (!m_formatting.empty()) {
        WorkCounter::add();
        HtmlElement *entry = m_formatting.back();
        m_formatting.pop_back();
        if (!entry)
            return;
        entry->formattingListed = false;
    }
}

// HTML standard, parsing.html#reconstruct-the-active-formatting-elements
// "Is in the stack of open elements" is the element's openIndex, kept by push() and pop() and
// checked against a fresh walk in StackIndexCheck.cpp.
void HtmlTreeBuilder::reconstructFormatting()
{
    // 1. If there are no entries in the list of active formatting elements, then there is
    //    nothing to reconstruct; stop this algorithm.
    if (m_formatting.empty())
        return;
    const auto onStackOrMarker = [](const HtmlElement *entry) {
        return !entry || entry->openIndex >= 0;
    };
    // 2. If the last (most recently added) entry in the list of active formatting elements is
    //    a marker, or if it is an element that is in the stack of open elements, then there is
    //    nothing to reconstruct; stop this algorithm.
    if (onStackOrMarker(m_formatting.back()))
        return;
    // 3.-6. Let entry be the last entry; rewind while the entry before it is neither a marker
    //       nor an element in the stack of open elements.
    std::size_t index = m_formatting.size() - 1;
    while (index > 0 && !onStackOrMarker(m_formatting[index - 1])) {
        WorkCounter::add();
        --index;
    }
    // NOTE: reopened elements take from a budget of two per input byte, so that a page that makes
    // every short block reopen dozens of elements loses its formatting there, not its text
    // (the node budget would end the page).
    if (m_formatting.size() - index > m_reopenBudget)
        return;
    m_reopenBudget -= m_formatting.size() - index;
    // 7.-10. Advance: create an element for each entry from there on, insert it, and replace
    //        the entry with it.
    for (; index < m_formatting.size(); ++index) {
        WorkCounter::add();
        HtmlElement *clone = cloneElement(m_formatting[index]);
        insertAt(appropriatePlace(), clone, true);
        push(clone, clone->name);
        replaceFormatting(index, clone);
    }
}
