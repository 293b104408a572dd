#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The charset a page declares in its first bytes, found the way browsers look before they
// parse: <meta charset=...> or <meta http-equiv="Content-Type" content="...charset=...">
// within the first 1024 bytes, skipping comments and other tags. Returns the canonical
// encoding name, or an empty array when the page declares none that browsers know. A
// declared UTF-16 means UTF-8 here (the bytes were readable as ASCII after all).
QByteArray prescanForEncoding(QByteArrayView bytes);

// The encoding named by "charset=" in a Content-Type value such as "text/html; charset=gbk",
// or an empty array.
QByteArray encodingFromMetaContent(QByteArrayView content);
