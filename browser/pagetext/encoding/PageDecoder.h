#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct DecodedPage
{
    QByteArray utf8;
    QByteArray encoding; // canonical name of the encoding the bytes were read in
};

// Reads a page's bytes in the encoding a browser would pick: a byte order mark first, then
// the Content-Type header's charset, then the page's own <meta> declaration in its first
// 1024 bytes, and GBK, what a zh-CN browser assumes, when nothing says otherwise.
DecodedPage decodePage(const QByteArray &bytes, QByteArrayView contentTypeCharset);
