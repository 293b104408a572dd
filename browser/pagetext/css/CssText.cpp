/*
 * Both functions walk the bytes once with a small quote state, so that comment marks, separators
 * and brackets inside a string count as plain text.
 */
#include "CssText.h"

#include "WorkCounter.h"

QByteArray withoutCssComments(QByteArrayView text)
{
    WorkCounter::add(text.size());
    if (!text.contains("/*"))
        return text.toByteArray();
    QByteArray out;
    out.reserve(text.size());
    char quote = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        WorkCounter::add();
        const char c = text[i];
        if (quote) {
            out += c;
            // The escaped byte is copied along with its backslash, so \" does not end the string;
            // a bare newline does, so an unclosed quote hides comments only to the end of its
            // line.
            if (c == '\\' && i + 1 < text.size())
                out += text[++i];
            else if (c == quote || c == '\n')
                quote = 0;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const qsizetype close = text.sliced(i + 2).indexOf("*/");
            // An unclosed comment swallows the rest of the text.
            if (close < 0)
                break;
            WorkCounter::add(close);
            i += 2 + close + 1;
            out += ' ';
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        out += c;
    }
    return out;
}

std::vector<QByteArrayView> splitCssTopLevel(QByteArrayView text, char separator,
                                             std::string_view nesting)
{
    std::vector<QByteArrayView> parts;
    qsizetype start = 0;
    int depth = 0;
    char quote = 0;
    WorkCounter::add(text.size() + 1);
    AsciiSet special(nesting);
    special.add('"');
    special.add('\'');
    special.add(separator);
    // One step past the end reads as a separator, which emits the last part; empty text gives one
    // empty part.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : separator;
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (!special.contains(c))
            continue;
        const size_t bracket = nesting.find(c);
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (bracket != std::string_view::npos) {
            // Even positions in nesting open and odd ones close; all pairs share one depth, and a
            // stray closer at depth 0 is ignored.
            if (bracket % 2 == 0)
                ++depth;
            else if (depth > 0)
                --depth;
        } else if (c == separator && depth == 0) {
            parts.push_back(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}
