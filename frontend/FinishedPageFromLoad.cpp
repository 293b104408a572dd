#include "FinishedPageFromLoad.h"

#include "LoadFailure.h"

#include <QUrl>

FinishedPage FinishedPageFromLoad(const LoadFailure &failure, const QUrl &finalUrl,
                                  const QString &text)
{
    FinishedPage page;
    // The engine tells every form of the service's check apart from a failed load.
    page.verificationAsked = failure.kind == LoadFailure::Kind::Verification;
    page.loadFailed = failure.failed() && !page.verificationAsked;
    (page.verificationAsked ? page.verificationReason : page.failureReason) = failure.message;
    page.finalAddress = finalUrl.toDisplayString();
    page.text = text;
    return page;
}
