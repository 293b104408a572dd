#include "BodyUnpacker.h"

UnpackedBody unpackBody(QList<QByteArray> pieces, BodyDecoder::Coding coding, qint64 maxBytes)
{
    UnpackedBody unpacked;
    BodyDecoder decoder(coding, maxBytes);
    for (QByteArray &piece : pieces) {
        unpacked.status = decoder.feed(piece);
        piece = {}; // each packed piece can go as soon as it is unpacked
        if (unpacked.status != BodyDecoder::Status::Ok)
            return unpacked;
    }
    unpacked.status = decoder.finish();
    if (unpacked.status == BodyDecoder::Status::Ok)
        unpacked.body = decoder.takeOutput();
    return unpacked;
}
