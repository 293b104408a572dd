/*
 * Turns one finished page load into a result line for a city or a reason why there is none. The
 * cases are tried in a fixed order, and the first that applies decides, so the text is searched
 * only when the page loaded and no verification was asked.
 */
#include "JudgePage.h"

#include "ExtractResult.h"

namespace {

// Leaves snippet and line empty; only Outcome::Line fills them.
PageJudgement withoutLine(PageJudgement::Outcome outcome, QString reason)
{
    PageJudgement judgement;
    judgement.outcome = outcome;
    judgement.reason = std::move(reason);
    return judgement;
}

} // namespace

PageJudgement JudgePage(const FinishedPage &page, const QString &city)
{
    using Outcome = PageJudgement::Outcome;
    if (page.loadFailed)
        return withoutLine(Outcome::LoadFailed,
                           QStringLiteral("load failed: %1").arg(page.failureReason));
    // A specific reason wins; the general sentence with the address is used only when it is empty.
    if (page.verificationAsked)
        return withoutLine(Outcome::Verification,
                           !page.verificationReason.isEmpty()
                               ? page.verificationReason
                               : QStringLiteral("the search service answered with its "
                                                "verification page (百度安全验证) instead of "
                                                "results: %1")
                                     .arg(page.finalAddress));
    const QString snippet = ExtractResult(page.text);
    if (snippet.isEmpty())
        return withoutLine(Outcome::NoSnippet,
                           QStringLiteral("the page has no air-quality snippet "
                                          "(\"空气质量指数：\" ... \"数据来源：\"): %1")
                               .arg(page.finalAddress));
    // A snippet of exactly 100000 code units still passes; 100001 is refused.
    if (snippet.size() > MaxSnippetLength)
        return withoutLine(Outcome::OverlongSnippet,
                           QStringLiteral("the air-quality snippet is %1 characters long, more "
                                          "than %2, which no real result is: %3")
                               .arg(snippet.size())
                               .arg(MaxSnippetLength)
                               .arg(page.finalAddress));
    PageJudgement judgement;
    judgement.outcome = Outcome::Line;
    judgement.snippet = snippet;
    // Nothing is put between the two: 北京 and 空气质量指数：85 give 北京空气质量指数：85.
    judgement.line = city + snippet;
    return judgement;
}
