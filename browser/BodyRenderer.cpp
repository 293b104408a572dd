#include "BodyRenderer.h"

#include "PageRenderer.h"

RenderedBody renderBody(QList<QByteArray> pieces, BodyDecoder::Coding coding,
                        const QByteArray &charset, qint64 maxBytes)
{
    RenderedBody rendered;
    BodyDecoder decoder(coding, maxBytes);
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
