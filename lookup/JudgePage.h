#pragma once

#include <QString>

// A finished page load as the lookup sees it, in plain values.
struct FinishedPage
{
    bool loadFailed = false;
    QString failureReason;          // one line, when the load failed
    bool verificationAsked = false; // the search service answered with its check page
    QString verificationReason;     // which form the check took, in one line, when known
    QString finalAddress;           // after redirects and refreshes
    QString text;                   // the visible text of the page's body
};

// What a finished page gives one city's lookup.
struct PageJudgement
{
    enum class Outcome
    {
        Line,            // a result line for the list
        LoadFailed,      // the page did not load
        Verification,    // the search service asked for a check instead of answering
        NoSnippet,       // the page has no air-quality snippet
        OverlongSnippet, // the snippet is longer than any real one: a broken or hostile page
    };

    Outcome outcome = Outcome::NoSnippet;
    QString snippet; // ExtractResult of the page text, for Line
    QString line;    // the city followed by the snippet, for Line
    QString reason;  // one readable line, for every other outcome
};

// Far beyond any real air-quality snippet (tens of characters), and short enough for the
// window's list to lay out at once.
inline constexpr qsizetype MaxSnippetLength = 100000;

// Judges a finished load for a city; both front ends turn a page into their outcome with it.
PageJudgement JudgePage(const FinishedPage &page, const QString &city);
