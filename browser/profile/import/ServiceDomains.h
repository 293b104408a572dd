#pragma once

#include <QStringList>

// The host keys under which a browser keeps cookies that a request to `host` carries: the host
// itself, host-only or as a domain (".host"), and each parent domain short of the top-level one
// (".baidu.com" and "baidu.com" for www.baidu.com, never ".com"). An IP address is its own only.
// A parent that is a public suffix (com.cn) may be listed; the profile's jar refuses cookies for
// it, as it refuses them from a server.
QStringList serviceCookieHosts(const QString &host);
