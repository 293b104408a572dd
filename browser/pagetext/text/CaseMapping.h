#pragma once

#include <QString>

#include <cstdint>

// Upper and lower case for text-transform, as Chromium maps them: Unicode's full case mapping
// with its contexts, and the rules of the few languages that have their own
// (https://www.unicode.org/Public/UCD/latest/ucd/SpecialCasing.txt).
enum class CaseLanguage : std::uint8_t
{
    Other,
    Turkic,     // Turkish, Azerbaijani: i and İ, ı and I
    Greek,      // upper case drops the accents
    Lithuanian, // an i keeps its dot under an accent
};

// The language whose rules apply to a lang attribute's value ("tr", "el-GR"...).
CaseLanguage caseLanguageOf(QByteArrayView language);

QString toUpperCase(const QString &text, CaseLanguage language);
QString toLowerCase(const QString &text, CaseLanguage language);
