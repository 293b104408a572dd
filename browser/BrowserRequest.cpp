/*
 * Builds the request for one page address, with the headers a desktop browser would send and Qt's
 * own redirects and caching turned off.
 */
#include "BrowserRequest.h"

#include <QUrl>

QNetworkRequest browserRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent",
                         "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                         "like Gecko) Chrome/124.0.0.0 Safari/537.36");
    request.setRawHeader("Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,"
                                   "image/avif,image/webp,*/*;q=0.8");
    request.setRawHeader("Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8");
    // Naming the encodings ourselves turns off Qt's own unbounded decompression.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
    request.setRawHeader("Upgrade-Insecure-Requests", "1");
    // Qt hands a redirect back as an ordinary reply, so the caller has to start the next hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    // Loads from the network even if a cache holds the page.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    return request;
}
