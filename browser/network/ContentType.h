#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The charset parameter of a Content-Type value, unquoted; empty when there is none.
QByteArray charsetParameter(QByteArrayView contentType);
