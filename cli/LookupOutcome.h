#pragma once

#include <QString>

// How one city's lookup ended.
struct LookupOutcome
{
    QString city;
    QString address;                // the search page address that was loaded
    QString resultLine;             // city followed by the snippet; empty when there is none
    QString error;                  // why there is no result line; empty when there is one
    bool verificationAsked = false; // the search service wanted a person instead
    qint64 elapsedMs = 0;

    bool ok() const { return !resultLine.isEmpty(); }
};
