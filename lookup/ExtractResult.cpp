#include "ExtractResult.h"

#include "Unit_Kovrel_StringSearch.h"

namespace {

// Only control characters and the plain space count; U+3000 and U+00A0 stay.
QString trimControl(const QString &text)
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
    QString text = pageText;
    text.remove(QStringLiteral("_PM2.5监测网"), Qt::CaseSensitive);

    const qsizetype start = text.indexOf(QStringLiteral("空气质量指数："));
    if (start > 0)
        text.remove(0, start);
    text = trimControl(text);

    const qsizetype end = text.indexOf(QStringLiteral("数据来源："));
    if (end < 0)
        return {};
    text = trimControl(text.left(end));

    if (text.isEmpty() || !MatchWildcard(text, QStringLiteral("*空气质量指数*")))
        return {};
    return text;
}
