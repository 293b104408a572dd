#pragma once

#include <string>
#include <string_view>
#include <vector>

// The string tests of selector matching. Each reads every byte of its arguments a bounded
// number of times (a logarithmic factor for the word list's sort), whatever the page or the
// style sheet holds, and adds what it read to the step counter.

bool equalsCase(std::string_view a, std::string_view b, bool ignoreCase);

// Whether `pattern` occurs in `text`; an empty pattern never does. Knuth-Morris-Pratt, so a
// text of "aaa…" against a pattern of "aa…ab" costs their lengths, not their product.
bool containsSubstring(std::string_view text, std::string_view pattern, bool ignoreCase);

// A white-space separated list such as a class attribute, split once so that each lookup
// costs the length of the word sought (times the log of the list's size), however long the
// list is and however often a word repeats in it.
class CssWordList
{
public:
    // The words are views into `list`, which must outlive this object's use of them.
    void assign(std::string_view list, bool ignoreCase);
    bool contains(std::string_view word) const;
    // Each distinct word once (ignoring case when asked to), in no particular order.
    const std::vector<std::string_view> &words() const { return m_words; }

private:
    std::vector<std::string_view> m_words; // sorted
    bool m_ignoreCase = false;
};
