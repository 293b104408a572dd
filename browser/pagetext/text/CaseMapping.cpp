#include "CaseMapping.h"

#include "HtmlNodes.h"

#include <QList>

#include <algorithm>

namespace {

// The text with QString::toUpper() or toLower() applied a piece at a time. Qt 6.4 moves the
// rest of the string along at each character that maps to more than one (ß to SS), so a run of
// them costs the square of its length: 200,000 ß took longer than the render deadline under
// AddressSanitizer. Both map each character on its own, so the pieces give the same text.
QString mapCasePiecewise(const QString &text, QString (QString::*map)() const &)
{
    constexpr qsizetype PieceUnits = 256;
    if (text.size() <= PieceUnits)
        return (text.*map)();
    QString mapped;
    mapped.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = std::min(at + PieceUnits, text.size());
        if (end < text.size() && text.at(end - 1).isHighSurrogate())
            --end; // a pair stays in one piece
        mapped += (text.mid(at, end - at).*map)();
        at = end;
    }
    return mapped;
}

// Unicode's Final_Sigma casing context (the Unicode Standard, section 3.13 "Default Case
// Algorithms", table 3-17; https://www.unicode.org/Public/UCD/latest/ucd/SpecialCasing.txt):
// a capital sigma lowers to the final form when a cased letter comes before it and none after,
// case-ignorable characters between left out. QString::toLower() has no context, so it always
// gives the medial form. Cased: a letter of upper, lower or title case, or one that has a case
// mapping (the Other_Lowercase and Other_Uppercase letters, which Qt does not tell apart).
bool isCased(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
        return true;
    default:
        return QChar::toLower(c) != c || QChar::toUpper(c) != c;
    }
}

// Case_Ignorable: marks, format characters, modifier letters and symbols, and the characters
// that word breaking keeps inside a word (apostrophes, the period, the colon and the like).
bool isCaseIgnorable(char32_t c)
{
    switch (c) {
    case '\'':
    case '.':
    case ':':
    case 0x00B7:
    case 0x0387:
    case 0x055F:
    case 0x05F4:
    case 0x2018:
    case 0x2019:
    case 0x2024:
    case 0x2027:
    case 0xFE13:
    case 0xFE52:
    case 0xFE55:
    case 0xFF07:
    case 0xFF0E:
    case 0xFF1A:
        return true;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return false;
    }
}

bool isFinalSigma(const QList<uint> &codePoints, qsizetype at)
{
    qsizetype before = at - 1;
    while (before >= 0 && isCaseIgnorable(codePoints[before]))
        --before;
    if (before < 0 || !isCased(codePoints[before]))
        return false;
    qsizetype after = at + 1;
    while (after < codePoints.size() && isCaseIgnorable(codePoints[after]))
        ++after;
    return after == codePoints.size() || !isCased(codePoints[after]);
}

// Lower case, a piece at a time, with each capital sigma in the form its context asks for.
QString toLowerWithFinalSigma(const QString &text)
{
    constexpr char16_t kCapitalSigma = 0x03A3;
    if (!text.contains(QChar(kCapitalSigma)))
        return mapCasePiecewise(text, &QString::toLower);
    const QList<uint> codePoints = text.toUcs4();
    QString lowered;
    lowered.reserve(text.size());
    qsizetype from = 0;  // in `text`
    qsizetype index = 0; // the code point at `unit`
    for (qsizetype unit = 0; unit < text.size(); ++unit, ++index) {
        if (text.at(unit).isHighSurrogate() && unit + 1 < text.size() &&
            text.at(unit + 1).isLowSurrogate())
            ++unit;
        else if (text.at(unit) == QChar(kCapitalSigma)) {
            lowered += mapCasePiecewise(text.mid(from, unit - from), &QString::toLower);
            lowered += QChar(isFinalSigma(codePoints, index) ? 0x03C2 : 0x03C3);
            from = unit + 1;
        }
    }
    lowered += mapCasePiecewise(text.mid(from), &QString::toLower);
    return lowered;
}

bool isGreekDiacritic(char32_t c)
{
    switch (c) {
    case 0x0300: // varia
    case 0x0301: // tonos, oxia
    case 0x0302:
    case 0x0303:
    case 0x0311:
    case 0x0342: // perispomeni
    case 0x0313: // psili
    case 0x0314: // dasia
    case 0x0343: // koronis
    case 0x0308: // dialytika
    case 0x0344: // dialytika and tonos
    case 0x0345: // ypogegrammeni
        return true;
    default:
        return false;
    }
}

bool isGreekAccent(char32_t c)
{
    return c == 0x0300 || c == 0x0301 || c == 0x0302 || c == 0x0303 || c == 0x0311 || c == 0x0342 ||
           c == 0x0344;
}

bool isGreekVowel(char32_t upper)
{
    switch (upper) {
    case 0x0391:
    case 0x0395:
    case 0x0397:
    case 0x0399:
    case 0x039F:
    case 0x03A5:
    case 0x03A9:
        return true;
    default:
        return false;
    }
}

void appendCodePoint(QString &out, char32_t c)
{
    out.append(QChar::fromUcs4(c));
}

bool isFollowedByCased(const QList<uint> &codePoints, qsizetype after)
{
    while (after < codePoints.size() && isCaseIgnorable(codePoints[after]))
        ++after;
    return after < codePoints.size() && isCased(codePoints[after]);
}

// Upper case in Greek, the rules of ICU's Greek transform that Chromium applies for lang="el"
// (https://unicode-org.github.io/icu/userguide/transforms/casemappings.html#greek-upper-case):
// a Greek letter loses its accents and breathings, keeps a dialytika, and gains one on an
// iota or upsilon after a vowel that lost an accent (άι: ΑΪ); an iota subscript becomes a
// capital iota; an eta alone between words keeps its accent (ή, "or": Ή).
QString toUpperGreek(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    QString out;
    out.reserve(text.size());
    bool afterCased = false;
    bool afterVowelWithAccent = false;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        const QString decomposed =
            QStringView(QChar::fromUcs4(c)).toString().normalized(QString::NormalizationForm_D);
        const QList<uint> parts = decomposed.toUcs4();
        const char32_t base = parts.value(0);
        if (QChar::script(base) != QChar::Script_Greek || !QChar::isLetter(base)) {
            out += mapCasePiecewise(QStringView(QChar::fromUcs4(c)).toString(), &QString::toUpper);
            if (!isCaseIgnorable(c))
                afterCased = isCased(c);
            afterVowelWithAccent = false;
            continue;
        }
        bool accent = false;
        bool dialytika = false;
        int subscripts = 0;
        const auto take = [&](char32_t mark) {
            accent = accent || isGreekAccent(mark);
            dialytika = dialytika || mark == 0x0308 || mark == 0x0344;
            subscripts += mark == 0x0345 ? 1 : 0;
        };
        for (qsizetype p = 1; p < parts.size(); ++p)
            take(parts[p]);
        while (i + 1 < codePoints.size() && isGreekDiacritic(codePoints[i + 1]))
            take(codePoints[++i]);
        char32_t upper = QChar::toUpper(base);
        const bool vowel = isGreekVowel(upper);
        if (vowel && afterVowelWithAccent && !accent && (upper == 0x0399 || upper == 0x03A5))
            dialytika = true;
        bool keepTonos = false;
        if (upper == 0x0397 && accent && !dialytika && subscripts == 0 && !afterCased &&
            !isFollowedByCased(codePoints, i + 1))
            keepTonos = true;
        if (dialytika && upper == 0x0399) {
            upper = 0x03AA;
            dialytika = false;
        } else if (dialytika && upper == 0x03A5) {
            upper = 0x03AB;
            dialytika = false;
        }
        appendCodePoint(out, keepTonos ? 0x0389 : upper);
        if (dialytika)
            appendCodePoint(out, 0x0308);
        for (int n = 0; n < subscripts; ++n)
            appendCodePoint(out, 0x0399);
        afterCased = true;
        afterVowelWithAccent = vowel && accent && !keepTonos;
    }
    return out;
}

// Soft_Dotted letters that Lithuanian text writes with an explicit dot under an accent.
bool isSoftDotted(char32_t c)
{
    return c == 'i' || c == 'j' || c == 0x012F || c == 0x0268 || c == 0x0456 || c == 0x0458 ||
           c == 0x1E2D || c == 0x1ECB;
}

// A combining mark of class 230 (above) follows, with no mark of class 0 or 230 between.
bool isMoreAbove(const QList<uint> &codePoints, qsizetype after)
{
    for (; after < codePoints.size(); ++after) {
        const int combining = QChar::combiningClass(codePoints[after]);
        if (combining == 230)
            return true;
        if (combining == 0)
            return false;
    }
    return false;
}

// Lithuanian (SpecialCasing.txt's "lt" rules): lower case keeps the dot of an i under an accent
// (Ì: i̇̀), upper case drops the dot above after an i (i̇: I).
QString toLowerLithuanian(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        switch (c) {
        case 0x00CC:
            out += QStringView(u"i\u0307\u0300");
            continue;
        case 0x00CD:
            out += QStringView(u"i\u0307\u0301");
            continue;
        case 0x0128:
            out += QStringView(u"i\u0307\u0303");
            continue;
        case 'I':
        case 'J':
        case 0x012E:
            if (isMoreAbove(codePoints, i + 1)) {
                appendCodePoint(out, QChar::toLower(c));
                appendCodePoint(out, 0x0307);
                continue;
            }
            break;
        default:
            break;
        }
        appendCodePoint(out, c);
        // The rest of the mapping is the default one, a character at a time below.
    }
    return toLowerWithFinalSigma(out);
}

QString toUpperLithuanian(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    QString kept;
    kept.reserve(text.size());
    bool afterSoftDotted = false;
    for (const uint c : codePoints) {
        if (c == 0x0307 && afterSoftDotted)
            continue;
        appendCodePoint(kept, c);
        const int combining = QChar::combiningClass(c);
        if (combining == 0)
            afterSoftDotted = isSoftDotted(c);
        else if (combining == 230)
            afterSoftDotted = false;
    }
    return mapCasePiecewise(kept, &QString::toUpper);
}

} // namespace

CaseLanguage caseLanguageOf(QByteArrayView language)
{
    const qsizetype dash = language.indexOf('-');
    const QByteArrayView primary = dash < 0 ? language : language.first(dash);
    if (equalsIgnoringAsciiCase(primary, "tr") || equalsIgnoringAsciiCase(primary, "az"))
        return CaseLanguage::Turkic;
    if (equalsIgnoringAsciiCase(primary, "el"))
        return CaseLanguage::Greek;
    if (equalsIgnoringAsciiCase(primary, "lt"))
        return CaseLanguage::Lithuanian;
    return CaseLanguage::Other;
}

QString toUpperCase(const QString &text, CaseLanguage language)
{
    switch (language) {
    case CaseLanguage::Turkic:
        return mapCasePiecewise(QString(text).replace(QLatin1Char('i'), QChar(0x130)),
                                &QString::toUpper);
    case CaseLanguage::Greek:
        return toUpperGreek(text);
    case CaseLanguage::Lithuanian:
        return toUpperLithuanian(text);
    case CaseLanguage::Other:
        break;
    }
    return mapCasePiecewise(text, &QString::toUpper);
}

QString toLowerCase(const QString &text, CaseLanguage language)
{
    switch (language) {
    case CaseLanguage::Turkic:
        return toLowerWithFinalSigma(QString(text)
                                         .replace(QLatin1Char('I'), QChar(0x131))
                                         .replace(QChar(0x130), QLatin1Char('i')));
    case CaseLanguage::Lithuanian:
        return toLowerLithuanian(text);
    case CaseLanguage::Greek:
    case CaseLanguage::Other:
        break;
    }
    return toLowerWithFinalSigma(text);
}
