#pragma once

#include "AsciiText.h"
#include "WorkCounter.h"

#include <string_view>

// Word lists in attributes and keyword tables, split as HTML splits them on ASCII white space.

// Calls visit(word) for each white-space separated word of a list such as a class attribute;
// stops early, returning true, when visit returns true.
template <typename Visit> bool anyCssWord(std::string_view list, Visit visit)
{
    WorkCounter::add(list.size());
    size_t start = 0;
    while (start < list.size()) {
        while (start < list.size() && isAsciiWhitespace(list[start]))
            ++start;
        size_t end = start;
        while (end < list.size() && !isAsciiWhitespace(list[end]))
            ++end;
        if (end > start && visit(list.substr(start, end - start)))
            return true;
        start = end;
    }
    return false;
}
