#include "BrowserRequest.h"

#include <QHostAddress>
#include <QStringList>

#include <array>

namespace {

const QByteArray UserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                             "(KHTML, like Gecko) Chrome/" +
                             QByteArray::number(BrowserMajorVersion) + ".0.0.0 Safari/537.36";

bool isLoopbackHost(const QString &host)
{
    if (host == u"localhost" || host.endsWith(u".localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The registrable part of a host name. Without the public suffix list, a name under a
// two-letter country code with a generic second level (com.cn, gov.cn, co.uk ...) keeps three
// labels and any other name two; an address is its own site.
QString registrableDomain(const QString &host)
{
    if (!QHostAddress(host).isNull())
        return host;
    const QStringList labels = host.split(QLatin1Char('.'));
    static const QStringList genericSecondLevels = {
        QStringLiteral("com"), QStringLiteral("net"), QStringLiteral("org"), QStringLiteral("gov"),
        QStringLiteral("edu"), QStringLiteral("ac"),  QStringLiteral("co")};
    qsizetype keep = 2;
    if (labels.size() >= 3 && labels.constLast().size() == 2 &&
        genericSecondLevels.contains(labels.at(labels.size() - 2)))
        keep = 3;
    return labels.mid(std::max<qsizetype>(0, labels.size() - keep)).join(QLatin1Char('.'));
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

bool sameSite(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && registrableDomain(a.host()) == registrableDomain(b.host());
}

} // namespace

bool isPotentiallyTrustworthy(const QUrl &url)
{
    return url.scheme() == u"https" || isLoopbackHost(url.host());
}

QByteArray fetchSite(const NavigationRequest &navigation)
{
    if (navigation.initiator.isEmpty())
        return "none";
    QByteArray site = "same-origin";
    for (const QUrl &url : navigation.urls) {
        if (!sameSite(navigation.initiator, url))
            return "cross-site";
        if (!sameOrigin(navigation.initiator, url))
            site = "same-site";
    }
    return site;
}

QByteArray refererFor(const QUrl &initiator, const QUrl &target)
{
    if (initiator.isEmpty() || (initiator.scheme() == u"https" && target.scheme() != u"https"))
        return {};
    if (sameOrigin(initiator, target))
        return initiator.adjusted(QUrl::RemoveFragment | QUrl::RemoveUserInfo).toEncoded();
    return initiator
               .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                         QUrl::RemoveUserInfo)
               .toEncoded() +
           '/';
}

QByteArray clientHintBrands(int majorVersion)
{
    // The grease brand's characters and version, and the order of the three brands, all turn
    // on the major version, so that servers cannot come to expect one fixed list.
    static constexpr std::array<char, 11> greaseCharacters = {' ', '(', ':', '-', '.', '/',
                                                              ')', ';', '=', '?', '_'};
    static constexpr std::array<const char *, 3> greaseVersions = {"8", "99", "24"};
    static constexpr std::array<std::array<int, 3>, 6> orders = {
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    const auto seed = size_t(majorVersion);
    const QByteArray version = QByteArray::number(majorVersion);
    const QByteArray grease = QByteArray("Not") + greaseCharacters[seed % 11] + 'A' +
                              greaseCharacters[(seed + 1) % 11] + "Brand";
    std::array<QByteArray, 3> brands;
    const std::array<int, 3> &order = orders[seed % orders.size()];
    brands[order[0]] = '"' + grease + "\";v=\"" + greaseVersions[seed % 3] + '"';
    brands[order[1]] = "\"Chromium\";v=\"" + version + '"';
    brands[order[2]] = "\"Google Chrome\";v=\"" + version + '"';
    return brands[0] + ", " + brands[1] + ", " + brands[2];
}

QNetworkRequest browserRequest(const NavigationRequest &navigation)
{
    const QUrl &url = navigation.urls.constLast();
    const bool trustworthy = isPotentiallyTrustworthy(url);
    QNetworkRequest request(url);
    if (trustworthy) {
        request.setRawHeader("sec-ch-ua", clientHintBrands(BrowserMajorVersion));
        request.setRawHeader("sec-ch-ua-mobile", "?0");
        request.setRawHeader("sec-ch-ua-platform", "\"Windows\"");
    }
    request.setRawHeader("Upgrade-Insecure-Requests", "1");
    request.setRawHeader("User-Agent", UserAgent);
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,"
                                   "image/avif,image/webp,image/apng,*/*;q=0.8,"
                                   "application/signed-exchange;v=b3;q=0.7");
    if (trustworthy) {
        request.setRawHeader("Sec-Fetch-Site", fetchSite(navigation));
        request.setRawHeader("Sec-Fetch-Mode", "navigate");
        if (navigation.userActivated)
            request.setRawHeader("Sec-Fetch-User", "?1");
        request.setRawHeader("Sec-Fetch-Dest", "document");
    }
    // The referrer stays the initiator's across redirects, trimmed for each new address.
    const QByteArray referer = refererFor(navigation.initiator, url);
    if (!referer.isEmpty())
        request.setRawHeader("Referer", referer);
    // Naming the encodings ourselves turns off Qt's own unbounded decompression. That browser
    // offers br and zstd only where it sends the client hints.
    request.setRawHeader("Accept-Encoding",
                         trustworthy ? "gzip, deflate, br, zstd" : "gzip, deflate");
    request.setRawHeader("Accept-Language", "zh-CN,zh;q=0.9");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return request;
}
