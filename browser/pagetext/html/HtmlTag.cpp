/*
 * Translates between element names and their HtmlTag numbers, in both directions. A tag's number
 * indexes the name array directly, while a name is hashed into a table that the first htmlTagOf()
 * call builds from that same array. Later calls just read the table.
 */
#include "HtmlTag.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<std::string_view, std::size_t(HtmlTag::Count)> kNames = {
    std::string_view(),
#define BRISVANE_TAG_NAME(id, name) std::string_view(name),
    BRISVANE_HTML_TAGS(BRISVANE_TAG_NAME)
#undef BRISVANE_TAG_NAME
};

// An open-addressed table from name to tag, filled once; names are short, so hashing the
// whole name is cheap.
class TagTable
{
public:
    TagTable()
    {
        for (std::size_t tag = 1; tag < kNames.size(); ++tag) {
            std::size_t slot = hash(kNames[tag]) & kMask;
            while (m_slots[slot] != HtmlTag::Unknown)
                slot = (slot + 1) & kMask;
            m_slots[slot] = HtmlTag(tag);
        }
    }

    HtmlTag find(std::string_view name) const
    {
        // 14 is the length of "annotation-xml", the longest listed name, so longer input is
        // rejected unhashed; adding a longer name means raising this.
        if (name.empty() || name.size() > 14)
            return HtmlTag::Unknown;
        // Ends at a match or a free slot; free slots remain because tags fit in 8 bits and there
        // are 512 slots.
        for (std::size_t slot = hash(name) & kMask;; slot = (slot + 1) & kMask) {
            const HtmlTag tag = m_slots[slot];
            if (tag == HtmlTag::Unknown || kNames[std::size_t(tag)] == name)
                return tag;
        }
    }

private:
    static constexpr std::size_t kSize = 512;
    static constexpr std::size_t kMask = kSize - 1;

    static std::size_t hash(std::string_view name)
    {
        std::size_t value = name.size() * 0x9E3779B1u;
        for (const char c : name)
            value = (value ^ static_cast<unsigned char>(c)) * 0x01000193u;
        return value ^ (value >> 13);
    }

    std::array<HtmlTag, kSize> m_slots{};
};

} // namespace

HtmlTag htmlTagOf(std::string_view lowerCaseName)
{
    static const TagTable table;
    return table.find(lowerCaseName);
}

std::string_view htmlTagName(HtmlTag tag)
{
    return kNames[std::size_t(tag)];
}
