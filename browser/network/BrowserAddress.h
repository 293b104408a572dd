#pragma once

#include <QString>
#include <QUrl>

// What the engine makes of an address: it loads only http, https and about:blank.
enum class AddressKind
{
    Blank,
    Web,
    Refused,
    Invalid
};

// The address as a browser's address bar takes it: surrounding white space dropped, a bare
// host name taken as http, anything else (spaces, Chinese) left for QUrl to percent-encode.
QUrl urlFromAddress(const QString &address);

AddressKind addressKind(const QUrl &url);
