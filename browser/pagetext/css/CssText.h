#pragma once

#include "AsciiText.h"
#include "WorkCounter.h"

#include <QByteArray>
#include <QByteArrayView>

#include <string_view>
#include <vector>

// Lexical helpers shared by the style sheet, selector and declaration parsers.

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

// The parts of `text` between the `separator`s that stand outside quoted strings and outside
// the brackets `nesting` lists as open-close pairs, such as "()[]". A last part that a quote
// or bracket leaves open is dropped.
std::vector<QByteArrayView> splitCssTopLevel(QByteArrayView text, char separator,
                                             std::string_view nesting);

// The text with its /* comments */ removed (a comment becomes a space, as CSS reads it);
// quoted strings are left alone.
QByteArray withoutCssComments(QByteArrayView text);
