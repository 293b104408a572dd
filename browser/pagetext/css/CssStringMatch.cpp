/*
 * Compares, searches and looks up byte strings, folding ASCII case on request and reporting the
 * work to WorkCounter. One three-way comparison serves both equality and the word list, which is
 * sorted and stripped of duplicates on assignment so that lookups can search by halves. Lookups
 * rely on the order and case rule the last assignment left.
 */
#include "CssStringMatch.h"

#include "AsciiText.h"
#include "CssWords.h"
#include "WorkCounter.h"

#include <algorithm>

namespace {

// Bytes compare as unsigned, so those above 0x7F sort after ASCII even where char is signed. A
// proper prefix sorts first: "no" before "note".
int compareCase(std::string_view a, std::string_view b, bool ignoreCase)
{
    const size_t common = std::min(a.size(), b.size());
    WorkCounter::add(common + 1);
    for (size_t i = 0; i < common; ++i) {
        const char x = ignoreCase ? toLowerAscii(a[i]) : a[i];
        const char y = ignoreCase ? toLowerAscii(b[i]) : b[i];
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

} // namespace

bool equalsCase(std::string_view a, std::string_view b, bool ignoreCase)
{
    return a.size() == b.size() && compareCase(a, b, ignoreCase) == 0;
}

bool containsSubstring(std::string_view text, std::string_view pattern, bool ignoreCase)
{
    // An empty pattern matches nothing, and must leave here: the scan below reads pattern[0].
    if (pattern.empty() || text.size() < pattern.size())
        return false;
    WorkCounter::add(text.size() + pattern.size());
    const auto at = [ignoreCase](std::string_view s, size_t i) {
        return ignoreCase ? toLowerAscii(s[i]) : s[i];
    };
    // border[i]: the length of the longest proper border of pattern[0..i].
    std::vector<size_t> border(pattern.size(), 0);
    for (size_t i = 1, length = 0; i < pattern.size(); ++i) {
        while (length > 0 && at(pattern, i) != at(pattern, length))
            length = border[length - 1];
        if (at(pattern, i) == at(pattern, length))
            ++length;
        border[i] = length;
    }
    for (size_t i = 0, matched = 0; i < text.size(); ++i) {
        // A mismatch shortens the match to its next border and never steps back in the text. For
        // "aab" (borders 0, 1, 0) in "aaab", the third 'a' drops matched from 2 to 1, then raises
        // it to 2; 'b' completes it.
        while (matched > 0 && at(text, i) != at(pattern, matched))
            matched = border[matched - 1];
        if (at(text, i) == at(pattern, matched))
            ++matched;
        if (matched == pattern.size())
            return true;
    }
    return false;
}

void CssWordList::assign(std::string_view list, bool ignoreCase)
{
    m_ignoreCase = ignoreCase;
    m_words.clear();
    anyCssWord(list, [&](std::string_view word) {
        m_words.push_back(word);
        return false;
    });
    const auto less = [ignoreCase](std::string_view a, std::string_view b) {
        return compareCase(a, b, ignoreCase) < 0;
    };
    std::sort(m_words.begin(), m_words.end(), less);
    const auto equal = [ignoreCase](std::string_view a, std::string_view b) {
        return equalsCase(a, b, ignoreCase);
    };
    // std::unique drops only adjacent equals, so the sort must come first.
    m_words.erase(std::unique(m_words.begin(), m_words.end(), equal), m_words.end());
}

bool CssWordList::contains(std::string_view word) const
{
    const auto found = std::lower_bound(m_words.begin(), m_words.end(), word,
                                        [this](std::string_view a, std::string_view b) {
                                            return compareCase(a, b, m_ignoreCase) < 0;
                                        });
    // lower_bound gives the first word not below the one sought, which may be a different word or
    // the end.
    return found != m_words.end() && equalsCase(*found, word, m_ignoreCase);
}
