#pragma once

#include "BodyDecoder.h"
#include "RenderedPage.h"

#include <QByteArray>
#include <QList>

// A fetched body made into a page, on a worker thread: the Content-Encoding undone within the
// size limit, then the bytes decoded, parsed and their text taken. Pure and thread-safe.
struct RenderedBody
{
    BodyDecoder::Status status = BodyDecoder::Status::Ok; // TooLarge or Corrupt: no page
    RenderedPage page;
};

// `pieces` is the body as it came off the network, still packed if `coding` says so.
RenderedBody renderBody(QList<QByteArray> pieces, BodyDecoder::Coding coding,
                        const QByteArray &charset, qint64 maxBytes);
