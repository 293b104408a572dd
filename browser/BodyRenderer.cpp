#include "BodyRenderer.h"

#include "PageRenderer.h"

RenderedBody renderBody(QList<QByteArray> pieces, BodyDecoder::Coding coding,
                        const QByteArray &charset, qint64 maxBytes)
{
    RenderedBody rendered;
    BodyDecoder decoder(coding, maxBytes);
    if (coding == BodyDecoder::Coding::Identity) {
        // The body comes out as it went in: one buffer of its size, not a chain of doublings.
        qint64 bytes = 0;
        for (const QByteArray &piece : pieces)
            bytes += piece.size();
        decoder.reserve(bytes);
    }
    for (QByteArray &piece : pieces) {
        rendered.status = decoder.feed(piece);
        piece = {}; // each packed piece can go as soon as it is unpacked
        if (rendered.status != BodyDecoder::Status::Ok)
            return rendered;
    }
    rendered.status = decoder.finish();
    if (rendered.status == BodyDecoder::Status::Ok)
        rendered.page = renderPage(decoder.takeOutput(), charset);
    return rendered;
}
