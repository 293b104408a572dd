#pragma once

#include "RenderedPage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// What the engine and its renderer process say to each other over the renderer's stdin and
// stdout. Every message is a frame: its length as 8 bytes little-endian, then that many bytes.
//   request (engine -> renderer): a frame with the Content-Type charset, then a frame with
//                                 the unpacked body
//   reply   (renderer -> engine): one frame with the page: a flags byte (1: has a body,
//                                 2: has a refresh), the refresh delay as 4 bytes, then
//                                 title, body text, refresh address and base href, each a
//                                 length and its UTF-16 code units
// A renderer answers each request with one reply and then waits for the next request.
namespace RenderProtocol {

constexpr int LengthBytes = 8;
// A charset label is a few dozen bytes; a longer one is not a request.
constexpr qint64 MaxCharsetBytes = 1024;

QByteArray frameHead(qint64 payloadBytes);
QByteArray encodeReply(const RenderedPage &page);

// Reads one reply from the renderer's stdout as it arrives, within a size limit. Anything
// that cannot be a reply (a frame too long, bytes after it, a payload that does not parse) is
// Garbage, and stays so.
class ReplyReader
{
public:
    enum class State
    {
        Incomplete,
        Complete,
        Garbage
    };

    explicit ReplyReader(qint64 maxReplyBytes);

    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // The page, once Complete.
    const RenderedPage &page() const { return m_page; }

private:
    State parse();

    qint64 m_maxReplyBytes;
    QByteArray m_buffer;
    State m_state = State::Incomplete;
    RenderedPage m_page;
};

// Decodes one reply payload (the frame without its length); nullopt for anything malformed.
std::optional<RenderedPage> decodeReply(QByteArrayView payload);

} // namespace RenderProtocol
