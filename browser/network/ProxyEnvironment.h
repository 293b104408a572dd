#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

// The proxy that the environment's variables choose for one address.
//
// Qt 6.4 on Linux reads them through libproxy 0.4 (Debian's Qt is built with it), which takes
// http_proxy and https_proxy in either case, https falling back to http_proxy, and never sends
// loopback addresses to a proxy; but it ignores all_proxy and ALL_PROXY, takes no_proxy's
// "example.com" for that host alone and ".example.com" for its subdomains alone, compares case,
// ignores "*", and drops a proxy written without "http://" or gives it port 0 without a port.
// Here the variables are read as curl reads them wherever curl has a rule, and as libproxy
// does where it has none:
// - the proxy: https_proxy for https, then all_proxy, then http_proxy (libproxy's fallback);
//   http_proxy for http, then all_proxy; each in lower case first, then upper case;
// - no_proxy (then NO_PROXY): "*" for every host; a name for itself and its subdomains,
//   leading "." or "*." and case ignored; "name:port" for that port only; an IP address or
//   a subnet in CIDR form;
// - loopback (localhost, 127.0.0.0/8, ::1) never goes through a proxy, as with libproxy.
struct EnvironmentProxy
{
    enum class Kind
    {
        Unset,    // no variable speaks for the address: the desktop's settings decide
        Direct,   // no_proxy names the address, or it is loopback
        Address,  // through `address`
        Unusable, // the variable that applies holds no usable proxy address
    };

    Kind kind = Kind::Unset;
    QUrl address;     // for Address
    QString variable; // the variable that chose, for Address and Unusable
    QString problem;  // for Unusable; never holds the password
};

EnvironmentProxy proxyFromEnvironment(const QHash<QString, QString> &environment,
                                      const QUrl &target);

// The proxy variables of this process where they are the platform's configuration (Unix but
// macOS); empty elsewhere, where the system's settings alone decide.
QHash<QString, QString> systemProxyVariables();
