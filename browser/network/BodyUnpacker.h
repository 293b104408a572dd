#pragma once

#include "BodyDecoder.h"

#include <QByteArray>
#include <QList>

// A fetched body with its Content-Encoding undone within the size limit, on a worker thread:
// a gzip bomb takes a good part of a second to reach the limit. Pure and thread-safe.
struct UnpackedBody
{
    BodyDecoder::Status status = BodyDecoder::Status::Ok; // TooLarge or Corrupt: no body
    QByteArray body;
};

// `pieces` is the body as it came off the network, packed as `coding` says.
UnpackedBody unpackBody(QList<QByteArray> pieces, BodyDecoder::Coding coding, qint64 maxBytes);
