#pragma once

class QString;
class QUrl;

// Whether the search service answered with its "百度安全验证" check instead of results. The
// check page's visible text need not say so, but its title or its address (also after a
// redirect) does.
bool IsVerificationPage(const QString &title, const QUrl &finalAddress);
