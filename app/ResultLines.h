#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// Whether one of the lines equals text, ignoring letter case by the rules of the given locale:
// both sides are lower-cased with that locale (so a Turkish "İ" folds to "i") and then
// compared by its collation, which treats canonically equivalent spellings as equal but keeps
// width and accents significant.
bool ContainsLineIgnoringCase(const QStringList &lines, const QString &text,
                              const QLocale &locale = QLocale());
