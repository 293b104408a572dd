// Wildcard matching on arbitrary text and pattern; short operands are checked against the
// recursive reference of the rules.
#include "Unit_Kovrel_StringSearch.h"
#include "WildcardReference.h"

#include <cstdint>
#include <cstdlib>

namespace {

// A few code units go a long way: wildcards, a NUL, CJK, a lone surrogate.
constexpr char16_t alphabet[] = {u'a', u'b', u'*', u'?', u'\0', u'空', u'A', 0xD800};

QString operand(const uint8_t *data, size_t size)
{
    QString s;
    s.reserve(qsizetype(size));
    for (size_t i = 0; i < size; ++i)
        s += QChar(alphabet[data[i] % std::size(alphabet)]);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t patternSize = std::min<size_t>(data[0], size - 1);
    const QString pattern = operand(data + 1, patternSize);
    const QString text = operand(data + 1 + patternSize, size - 1 - patternSize);

    const bool matched = MatchWildcard(text, pattern);
    if (text.size() <= 16 && pattern.size() <= 12 && pattern.count(u'*') <= 6
        && matched != referenceWildcardMatch(text, pattern))
        std::abort();
    return 0;
}
