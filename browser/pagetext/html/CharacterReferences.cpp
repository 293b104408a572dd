#include "CharacterReferences.h"

#include "NamedReferenceTable.h"
#include "WorkCounter.h"

#include <algorithm>

namespace {

// What numeric references to the C1 controls 0x80 to 0x9F give; 0 where the control stays.
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

} // namespace

// HTML standard, parsing.html#named-character-reference-state
// The most characters that spell a name in the table of named character references.
NamedReferenceMatch matchNamedReference(std::string_view text)
{
    // The table is sorted, so the names that begin with text's first k characters form one
    // range, and the one name exactly that long (if any) comes first in it.
    const NamedReference *first = kNamedReferences;
    const NamedReference *last = kNamedReferences + kNamedReferenceCount;
    NamedReferenceMatch best;
    for (std::size_t k = 0;; ++k) {
        if (first != last && first->name.size() == k) {
            best = {k, first->utf8};
            ++first;
        }
        if (first == last || k == text.size()) {
            WorkCounter::add(k + 1);
            return best;
        }
        const char c = text[k];
        first = std::lower_bound(first, last, c, [k](const NamedReference &entry, char value) {
            return entry.name[k] < value;
        });
        last = std::upper_bound(first, last, c, [k](char value, const NamedReference &entry) {
            return value < entry.name[k];
        });
    }
}

// HTML standard, parsing.html#numeric-character-reference-end-state
// The noncharacters and the other controls are parse errors only, which we do not report.
char32_t characterForNumericReference(std::uint32_t number)
{
    // ↪ 0x00, past 0x10FFFF, a surrogate: U+FFFD
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
        return 0xFFFD;
    // ↪ a number in the table of C1 controls: the character the table gives
    if (number >= 0x80 && number <= 0x9F && kC1Replacements[number - 0x80] != 0)
        return kC1Replacements[number - 0x80];
    return char32_t(number);
}

void appendUtf8(std::string &out, char32_t character)
{
    if (character < 0x80) {
        out += char(character);
    } else if (character < 0x800) {
        out += char(0xC0 | (character >> 6));
        out += char(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += char(0xE0 | (character >> 12));
        out += char(0x80 | ((character >> 6) & 0x3F));
        out += char(0x80 | (character & 0x3F));
    } else {
        out += char(0xF0 | (character >> 18));
        out += char(0x80 | ((character >> 12) & 0x3F));
        out += char(0x80 | ((character >> 6) & 0x3F));
        out += char(0x80 | (character & 0x3F));
    }
}
