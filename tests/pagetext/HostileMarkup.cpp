/*
 * Builds markup by repeating small pieces, so that a count alone sets its depth or length.
 */
#include "HostileMarkup.h"

namespace HostileMarkup {

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth,
                  const QByteArray &inside)
{
    return open.repeated(depth) + inside + close.repeated(depth);
}

QByteArray misnestedAnchors(int blocks)
{
    return "<a>" + QByteArray("<div>").repeated(blocks) + QByteArray("</a>").repeated(blocks);
}

QByteArray paragraphsReopeningBold(int paragraphs)
{
    QByteArray out;
    // The id differs each time because HTML parsing keeps at most three identical formatting
    // elements to reopen.
    for (int i = 0; i < paragraphs; ++i)
        out += "<p><b id=" + QByteArray::number(i) + ">x";
    return out;
}

} // namespace HostileMarkup
