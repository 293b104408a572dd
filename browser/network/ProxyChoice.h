#pragma once

#include <QString>
#include <QUrl>

class QNetworkProxy;

// Which proxy the engine's requests go through.
struct ProxyChoice
{
    enum class Kind
    {
        // The platform's own configuration, chosen for each request's address: on Linux the
        // proxy variables (ProxyEnvironment.h), else the desktop's settings as libproxy reads
        // them; on Windows Internet Options; on macOS the network settings.
        System,
        Direct,  // no proxy at all
        Address, // the proxy at `address`, for every request
    };

    Kind kind = Kind::System;
    QUrl address; // for Address: a usable proxy address (parseProxyAddress)
};

// A proxy address as curl takes one: [scheme://][user[:password]@]host[:port]. Without a
// scheme it is an http proxy; without a port, port 1080 as with curl.
struct ProxyAddress
{
    QUrl url;        // set when problem is empty
    QString problem; // why the text is no usable proxy address; never holds the password
};

ProxyAddress parseProxyAddress(const QString &text);

// The proxy as it may be shown to the user: without user and password.
QString shownProxy(const QUrl &address);

// The proxy for Qt: an HttpProxy for http (which tunnels https with CONNECT), a Socks5Proxy for
// socks5 and socks5h (host names resolved by the proxy). An http proxy's user and password are
// left out: Qt would try them on its own before asking, and the engine gives them once when
// asked (QNetworkAccessManager::proxyAuthenticationRequired). A SOCKS proxy is never asked
// for them, so it carries them.
QNetworkProxy networkProxy(const QUrl &address);
