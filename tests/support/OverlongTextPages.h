#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Pages whose text is longer than the renderer's reply may carry for their size: in a
// single-byte encoding, text-transform's full case mapping makes two or three UTF-16 code
// units of one byte, past the bound of 1.5 a byte (RenderProtocol::maxTextUnits).
namespace OverlongTextPages {

struct Page
{
    QByteArray name;
    QByteArray charset; // of the Content-Type; the page declares none itself
    QByteArray html;
};

// The text as character references, so that a page in any encoding shows it.
QByteArray referenced(const QString &text);

// An air-quality result as the command line finds it, in character references.
QByteArray resultMarkup();

// 200,000 bytes of 0xDF in windows-1252 (ß, "SS" upper-cased) and 60,000 of 0xC0 in
// windows-1253 (ΐ, three code points upper-cased), each under text-transform: uppercase, with
// `before` and `after` around them.
QList<Page> pages(const QByteArray &before, const QByteArray &after);

} // namespace OverlongTextPages
