#include "BodyRenderer.h"

#include "PageRenderer.h"

namespace {

// An unpacked body as one buffer: a single piece as it is, several joined without regrowing.
// The fetch has already kept it within the size limit.
QByteArray joined(QList<QByteArray> pieces)
{
    if (pieces.size() == 1)
        return std::move(pieces.first());
    qsizetype bytes = 0;
    for (const QByteArray &piece : pieces)
        bytes += piece.size();
    QByteArray body;
    body.reserve(bytes);
    for (const QByteArray &piece : pieces)
        body += piece;
    return body;
}

} // namespace

RenderedBody renderBody(QList<QByteArray> pieces, BodyDecoder::Coding coding,
                        const QByteArray &charset, qint64 maxBytes)
{
    RenderedBody rendered;
    if (coding == BodyDecoder::Coding::Identity) {
        rendered.page = renderPage(joined(std::move(pieces)), charset);
        return rendered;
    }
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
