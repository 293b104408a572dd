#pragma once

#include <QString>

// Whole-text wildcard match: '*' is any run of code units (empty included), '?' exactly one.
// There is no escape, and a NUL code unit ends either operand. A star only matches an
// exhausted text when it is the last pattern character, so "a" does not match "a**".
bool MatchWildcard(const QString &text, const QString &pattern);
