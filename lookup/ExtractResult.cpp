#include "ExtractResult.h"

#include "Unit_Kovrel_StringSearch.h"

namespace {

// Only control characters and the plain space count; U+3000 and U+00A0 stay.
QStringView trimControl(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Removes the site-name suffix so that none is left, also where removing one joins the text
// around it into another: each unit is appended and a suffix that forms at the end is dropped.
QString removeSiteSuffix(const QString &text)
{
    static const QString suffix = QStringLiteral("_PM2.5监测网");
    if (!text.contains(suffix))
        return text;
    QString out(text.size(), Qt::Uninitialized);
    QChar *const begin = out.data();
    QChar *end = begin;
    for (const QChar c : text) {
        *end++ = c;
        if (c == suffix.back() && QStringView(begin, end).endsWith(suffix))
            end -= suffix.size();
    }
    out.truncate(end - begin);
    return out;
}

} // namespace

QString ExtractResult(const QString &pageText)
{
    const QString withoutSuffix = removeSiteSuffix(pageText);

    QStringView text = withoutSuffix;
    const qsizetype start = text.indexOf(QStringLiteral("空气质量指数："));
    if (start >= 0)
        text = text.mid(start);
    text = trimControl(text);

    const qsizetype end = text.indexOf(QStringLiteral("数据来源："));
    if (end < 0)
        return {};
    const QString result = trimControl(text.left(end)).toString();

    // A snippet cut at the start marker begins with it, so only one without can fail the check,
    // which costs time in proportion to the snippet's length.
    if (start < 0 && (result.isEmpty() || !MatchWildcard(result, QStringLiteral("*空气质量指数*"))))
        return {};
    return result;
}
