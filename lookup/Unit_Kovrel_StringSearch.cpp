#include "Unit_Kovrel_StringSearch.h"

#include <vector>

namespace {

QStringView upToNul(const QString &s)
{
    const qsizetype nul = s.indexOf(QChar(u'\0'));
    return nul < 0 ? QStringView(s) : QStringView(s).left(nul);
}

} // namespace

// Dynamic programming over match(t, p) = "text from t matches pattern from p", filled from the
// end of the text backwards, one pattern-sized row at a time: time O(|text|·|pattern|), memory
// O(|pattern|), no recursion.
bool MatchWildcard(const QString &textIn, const QString &patternIn)
{
    const QStringView text = upToNul(textIn);
    const QStringView pattern = upToNul(patternIn);
    const qsizetype n = text.size();
    const qsizetype m = pattern.size();
    const bool endsInLoneStar = m > 0 && pattern.at(m - 1) == u'*';

    // Row for the exhausted text: only an exhausted pattern or a final lone star match it.
    std::vector<char> next(m + 1, 0);
    next[m] = 1;
    if (endsInLoneStar)
        next[m - 1] = 1;

    std::vector<char> row(m + 1, 0);
    for (qsizetype t = n - 1; t >= 0; --t) {
        const QChar c = text.at(t);
        row[m] = 0; // pattern used up while text is not
        for (qsizetype p = m - 1; p >= 0; --p) {
            const QChar pc = pattern.at(p);
            if (pc == u'*')
                row[p] = row[p + 1] || next[p];
            else if (pc == u'?')
                row[p] = next[p + 1];
            else
                row[p] = pc == c && next[p + 1];
        }
        row.swap(next);
    }
    return next[0] != 0;
}
