#include "VerificationCheck.h"

#include <QUrl>

namespace {

const QString CaptchaHost = QStringLiteral("wappass.baidu.com");
const QString VerificationTitle = QStringLiteral("百度安全验证");

LoadFailure verification(const QString &form, const QUrl &url)
{
    return {LoadFailure::Kind::Verification,
            QStringLiteral("the search service asked for verification (%1): %2")
                .arg(form, url.toDisplayString())};
}

bool isHomePage(const QUrl &url)
{
    return url.path().isEmpty() || url.path() == u"/";
}

} // namespace

LoadFailure verificationByRedirect(const QUrl &target)
{
    const QString host = target.host().toLower();
    if (host == CaptchaHost || host.endsWith(u'.' + CaptchaHost))
        return verification(QStringLiteral("a redirect to %1").arg(CaptchaHost), target);
    if (target.path().contains(QLatin1String("captcha"), Qt::CaseInsensitive))
        return verification(QStringLiteral("a redirect to a captcha page"), target);
    return {};
}

LoadFailure verificationByStatus(int status, const QUrl &url, const QUrl &startUrl)
{
    if ((status == 403 || status == 429) &&
        url.host().compare(startUrl.host(), Qt::CaseInsensitive) == 0)
        return verification(QStringLiteral("HTTP %1").arg(status), url);
    return {};
}

LoadFailure verificationByPage(const QString &title, const QString &text, const QUrl &url,
                               const QUrl &refreshUrl)
{
    // The page's whole title: a result page may carry the words too, for a city or a search
    // named so.
    if (title.trimmed() == VerificationTitle)
        return verification(QStringLiteral("the page titled \"%1\"").arg(VerificationTitle), url);
    // Nothing to read, nothing in the title, and a refresh from an inner page to the home
    // page of the same site: what a script-less client sees of the script-only reload page.
    const bool refreshesHome = !refreshUrl.isEmpty() && isHomePage(refreshUrl) &&
                               refreshUrl.host() == url.host() && !isHomePage(url);
    if (refreshesHome && title.isEmpty() && text.trimmed().isEmpty())
        return verification(QStringLiteral("a script-only reload page"), url);
    return {};
}
