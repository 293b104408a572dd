#pragma once

#include "RenderedPage.h"

#include <QByteArray>

// Decodes a page's bytes (BOM, then the Content-Type charset, then a <meta> prescan, then
// GBK), parses them and computes title, body innerText and refresh. Pure and thread-safe: it
// may run on any thread, in time and stack that stay bounded for any input.
RenderedPage renderPage(const QByteArray &bytes, const QByteArray &contentTypeCharset = {});
