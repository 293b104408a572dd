#include "OutcomeFormat.h"

#include "LookupOutcome.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray TextLine(const LookupOutcome &outcome)
{
    if (!outcome.ok())
        return {};
    // One line per city, whatever blocks the snippet spans on the page: each line break (CR LF,
    // CR, LF, U+2028, U+2029) becomes a space. Done by hand, as a regular expression is compiled
    // at its first use, which costs more than the rest of writing the line.
    const QString &text = outcome.resultLine;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        const bool lineBreak = c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
        line += lineBreak ? QChar(u' ') : QChar(c);
    }
    return line.toUtf8() + '\n';
}

QByteArray JsonLine(const LookupOutcome &outcome)
{
    const QJsonObject object{
        {QStringLiteral("city"), outcome.city},
        {QStringLiteral("address"), outcome.address},
        {QStringLiteral("result"),
         outcome.ok() ? QJsonValue(outcome.resultLine) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("ok"), outcome.ok()},
        {QStringLiteral("error"),
         outcome.ok() ? QJsonValue(QJsonValue::Null) : QJsonValue(outcome.error)},
        {QStringLiteral("elapsed_ms"), outcome.elapsedMs},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray ReasonLine(const LookupOutcome &outcome)
{
    if (outcome.ok())
        return {};
    // Line breaks from a server's message would split the one line into several.
    QString error = outcome.error;
    error.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("brisvane-query: %1: %2\n").arg(outcome.city, error).toUtf8();
}
