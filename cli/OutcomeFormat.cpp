#include "OutcomeFormat.h"

#include "LookupOutcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

QByteArray TextLine(const LookupOutcome &outcome)
{
    if (!outcome.ok())
        return {};
    // One line per city, whatever blocks the snippet spans on the page.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    QString line = outcome.resultLine;
    line.replace(lineBreaks, QStringLiteral(" "));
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
