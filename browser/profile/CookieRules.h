#pragma once

class QNetworkCookie;
class QUrl;

// What a browser refuses of a Set-Cookie beyond Qt's own check (which stays: the domain must
// not be a public suffix), in the words of RFC 6265bis. Judged on the cookie as parsed, before
// Qt fills in its domain and path from the address.
enum class CookieRefusal
{
    None,
    TooLarge,        // name and value over 4 KiB together
    DomainEndsInDot, // "Domain=com.cn." would match every host under com.cn.
    AddressMismatch, // the host or the domain is an IP address, and they differ
    SecureOverHttp,  // a Secure cookie from an address that is not https
    SecurePrefix,    // "__Secure-" without Secure, or not from https
    HostPrefix,      // "__Host-" without Secure, from http, with a domain or a path other than /
};

CookieRefusal cookieRefusal(const QNetworkCookie &cookie, const QUrl &from);

// What RFC 6265bis calls a secure protocol: https.
bool isSecureAddress(const QUrl &url);

// Whether `cookie`, set from an address that is not https, would overwrite `secure`, a Secure
// cookie already kept, which a browser refuses (RFC 6265bis 5.7, the step on secure-only
// cookies): the same name, a domain that domain-matches the other's either way, and a path that
// path-matches the Secure cookie's. Judged on both as kept, their domain and path filled in.
bool overwritesSecureCookie(const QNetworkCookie &cookie, const QNetworkCookie &secure);
