/*
 * Compares text with each line under one locale, stopping at the first match; an empty list gives
 * false.
 */
#include "ResultLines.h"

#include <QCollator>

#include <algorithm>

bool ContainsLineIgnoringCase(const QStringList &lines, const QString &text, const QLocale &locale)
{
    const QCollator collator(locale);
    const QString folded = locale.toLower(text);
    return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        return collator.compare(locale.toLower(line), folded) == 0;
    });
}
