/*
 * Answers requests as a stateful search site. answer() sorts them by path, then puts a search
 * through three gates in order: browser version, visitor cookie and burst history; only one that
 * passes all three gets a result. homePage() issues the cookie that the second gate asks for and
 * the third uses as its key, so a client has to visit "/" and send the cookie back before it can
 * search.
 */
#include "RiskControlModel.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

QByteArray cookieValue(const FixtureRequest &request, const QByteArray &name)
{
    for (const QByteArray &pair : request.header("Cookie").split(';')) {
        const QByteArray trimmed = pair.trimmed();
        if (trimmed.startsWith(name + '='))
            return trimmed.mid(name.size() + 1);
    }
    return {};
}

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

} // namespace

RiskControlModel::RiskControlModel(const Rules &rules) : m_rules(rules)
{
    m_clock.start();
}

void RiskControlModel::install(FixtureServer &server)
{
    // The handler holds `this`, so the model must outlive the server's use of it.
    server.setHandler([this](const FixtureRequest &request) { return answer(request); });
}

FixtureResponse RiskControlModel::answer(const FixtureRequest &request)
{
    const QUrl captcha = QUrl::fromEncoded(m_rules.captchaAddress);
    const qsizetype queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    // A captcha address without a host matches on its path alone, for any host.
    if (path.startsWith(captcha.path().toUtf8()) &&
        (captcha.host().isEmpty() || request.host == captcha.host().toUtf8()))
        return FixtureResponse::page(page("登录百度账号", "<div>请登录</div>"));
    if (path == "/")
        return homePage();
    if (path != "/s")
        return FixtureResponse::http(404, page("404", "not here"), {"Content-Type: text/html"});

    // Counted before the gates, so refused searches and reloads are included.
    ++m_searches;
    if (!knownClient(request))
        return FixtureResponse::page("<html><head><script>location.replace(location.href)"
                                     "</script></head><body><noscript><meta http-equiv=\"refresh\" "
                                     "content=\"0; url=/\"></noscript></body></html>");
    const QByteArray visitor = cookieValue(request, "BAIDUID");
    if (visitor.isEmpty())
        return FixtureResponse::redirect(302, m_rules.captchaAddress + "?action=verify");
    if (inBurst(visitor))
        return FixtureResponse::page(page("百度安全验证", "<div>网络不给力，请稍后重试</div>"));
    const QUrlQuery query(QString::fromUtf8(request.target.mid(request.target.indexOf('?') + 1)));
    QString city = query.queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded);
    city.remove(QStringLiteral("空气质量指数"));
    return FixtureResponse::page(
        page(city.toUtf8() + "_百度搜索", "<div>空气质量指数：" + city.toUtf8() +
                                              " 良</div><div>数据来源：中国环境监测总站</div>"));
}

FixtureResponse RiskControlModel::homePage()
{
    // The first visitor gets BAIDUID "1F00D:FG=1" and BIDUPSID "1F00D", the part before the colon.
    const QByteArray id = QByteArray::number(++m_visitors) + "F00D:FG=1";
    const QByteArray attributes =
        "; expires=Thu, 31-Dec-2037 23:55:55 GMT; max-age=31536000; path=/" +
        (m_rules.cookieDomain.isEmpty() ? QByteArray() : "; domain=" + m_rules.cookieDomain);
    return FixtureResponse::http(
        200, page("百度一下，你就知道", "<form action=\"/s\"><input name=\"wd\"></form>"),
        {"Content-Type: text/html; charset=utf-8", "Set-Cookie: BAIDUID=" + id + attributes,
         "Set-Cookie: BIDUPSID=" + id.left(id.indexOf(':')) + attributes,
         "Set-Cookie: PSTM=1765000000" + attributes});
}

bool RiskControlModel::knownClient(const FixtureRequest &request) const
{
    static const QRegularExpression chrome(QStringLiteral("Chrome/(\\d+)"));
    const QRegularExpressionMatch match =
        chrome.match(QString::fromLatin1(request.header("User-Agent")));
    return match.hasMatch() && match.captured(1).toInt() >= m_rules.minimumChromeVersion;
}

bool RiskControlModel::inBurst(const QByteArray &visitor)
{
    const qint64 now = m_clock.elapsed();
    // An unknown visitor defaults to -1, which is never ahead of the clock. Searches during the
    // cool-down are not recorded and do not prolong it.
    if (now < m_verifyUntil.value(visitor, -1))
        return true;
    QList<qint64> &times = m_searchTimes[visitor];
    // A sliding window: with the default rules, searches at 0, 400 and 900 ms make three, more
    // than the two permitted, so the visitor is held until 60900 ms.
    times.removeIf([&](qint64 at) { return now - at > m_rules.burstWindowMs; });
    times.append(now);
    if (times.size() <= m_rules.burstSearches)
        return false;
    m_verifyUntil.insert(visitor, now + m_rules.coolDownMs);
    return true;
}
