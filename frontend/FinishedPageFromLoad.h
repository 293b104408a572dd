#pragma once

#include "JudgePage.h"

class QUrl;
struct LoadFailure;

// A finished load, from the parts of its PageLoad, as the lookup judges it. The window passes
// what it reads through its document, the command line what the engine kept. A verification
// page is kept apart from a failed load, each with the engine's reason.
FinishedPage FinishedPageFromLoad(const LoadFailure &failure, const QUrl &finalUrl,
                                  const QString &text);
