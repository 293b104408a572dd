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

} // namespace

QString ExtractResult(const QString &pageText)
{
    QString withoutSuffix = pageText; // shares the data unless the suffix is found
    withoutSuffix.remove(QStringLiteral("_PM2.5监测网"), Qt::CaseSensitive);

    QStringView text = withoutSuffix;
    const qsizetype start = text.indexOf(QStringLiteral("空气质量指数："));
    if (start >= 0)
        text = text.mid(start);
    text = trimControl(text);

    const qsizetype end = text.indexOf(QStringLiteral("数据来源："));
    if (end < 0)
        return {};
    const QString result = trimControl(text.left(end)).toString();

    if (result.isEmpty() || !MatchWildcard(result, QStringLiteral("*空气质量指数*")))
        return {};
    return result;
}
