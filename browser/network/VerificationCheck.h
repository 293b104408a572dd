#pragma once

#include "LoadFailure.h"

class QString;
class QUrl;

// The forms in which the search service asks for a person instead of answering. Each check
// gives a failure of kind Verification naming the form, or kind None.

// A redirect to the captcha host, or to any address whose path mentions a captcha: known from
// the redirect alone, whether or not that page would load.
LoadFailure verificationByRedirect(const QUrl &target);
// 403 or 429 from the host that the navigation started at.
LoadFailure verificationByStatus(int status, const QUrl &url, const QUrl &startUrl);
// A loaded page: the verification page by its title (the whole of it), or the tiny page whose only
// content is a script that reloads the address, with a <noscript> refresh to the site's home page.
// The latter is known before the refresh is followed; `refreshUrl` is where it leads (empty for
// none).
LoadFailure verificationByPage(const QString &title, const QString &text, const QUrl &url,
                               const QUrl &refreshUrl);
