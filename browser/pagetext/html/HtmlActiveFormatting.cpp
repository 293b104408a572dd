// The list of active formatting elements.
#include "HtmlTreeBuilder.h"

#include "WorkCounter.h"

namespace {

// The list of active formatting elements keeps at most this many entries after its last
// marker (besides the limit of three equal ones), which bounds the work of every search of
// the list and the clones of every reconstruction. Far more than a page's nesting of
// formatting needs: without it, each formatting tag would search a list as long as the page.
constexpr std::size_t kMaximumFormattingEntries = 256;

// Attribute lists this long are compared in their order only, which keeps the comparison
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

void HtmlTreeBuilder::pushFormatting(HtmlElement *element)
{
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
    if (equal >= 3)
        eraseFormatting(earliestEqual);
    else if (entries >= kMaximumFormattingEntries)
        eraseFormatting(i);
    insertFormatting(m_formatting.size(), element);
}

void HtmlTreeBuilder::clearFormattingToMarker()
{
    while (!m_formatting.empty()) {
        WorkCounter::add();
        HtmlElement *entry = m_formatting.back();
        m_formatting.pop_back();
        if (!entry)
            return;
        entry->formattingListed = false;
    }
}

void HtmlTreeBuilder::reconstructFormatting()
{
    if (m_formatting.empty())
        return;
    const auto onStackOrMarker = [](const HtmlElement *entry) {
        return !entry || entry->openIndex >= 0;
    };
    if (onStackOrMarker(m_formatting.back()))
        return;
    std::size_t index = m_formatting.size() - 1;
    while (index > 0 && !onStackOrMarker(m_formatting[index - 1])) {
        WorkCounter::add();
        --index;
    }
    // Reopened elements take from a budget of two per input byte, so that a page that makes
    // every short block reopen dozens of elements loses its formatting there, not its text
    // (the node budget would end the page).
    if (m_formatting.size() - index > m_reopenBudget)
        return;
    m_reopenBudget -= m_formatting.size() - index;
    for (; index < m_formatting.size(); ++index) {
        WorkCounter::add();
        HtmlElement *clone = cloneElement(m_formatting[index]);
        insertAt(appropriatePlace(), clone, true);
        push(clone, clone->name);
        replaceFormatting(index, clone);
    }
}
