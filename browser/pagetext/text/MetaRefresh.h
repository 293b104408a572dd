#pragma once

#include <QString>
#include <QStringView>

#include <optional>

struct MetaRefresh
{
    int delaySeconds = 0;
    QString url; // empty: the page itself
};

// Reads the content of <meta http-equiv="refresh"> as browsers do: "5", "0; url=next.html",
// "3;URL='x'", "1, next.html". Returns nothing when the value is not a refresh at all.
// The address comes back as written, stripped of the spaces and controls around it.
std::optional<MetaRefresh> parseMetaRefresh(QStringView content);
