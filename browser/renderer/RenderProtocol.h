#pragma once

#include "RenderedPage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>

// What the engine and its renderer process say to each other over the renderer's stdin and
// stdout. Every message is a frame: its length as 8 bytes little-endian, then that many bytes.
//   request (engine -> renderer): a frame with the Content-Type charset, then a frame with
//                                 the unpacked body
//   reply   (renderer -> engine): one frame with the page: a flags byte (1: has a body,
//                                 2: has a refresh, 4: the texts were cut to fit the
//                                 reply), the refresh delay as 4 bytes, then
//                                 title, body text, refresh address and base href, each a
//                                 length and its UTF-16 code units
// A renderer answers each request with one reply and then waits for the next request.
namespace RenderProtocol {

constexpr int LengthBytes = 8;
// The renderer's exit status when a page needs more memory than its ceiling allows. Not 3:
// abort() ends a Windows program with 3.
constexpr int OutOfMemoryStatus = 12;
// A charset label is a few dozen bytes; a longer one is not a request.
constexpr qint64 MaxCharsetBytes = 1024;

// The most UTF-16 code units the four texts of a reply may hold, for a page of that many
// bytes. Ordinary pages give at most one per byte (plain ASCII text, a byte a line in <pre>,
// invalid bytes that each become U+FFFD; the dev corpus at most 0.82, character references and
// tags less: bench/renderer/reply_ratio), and half as much again is the margin. Only contrived
// pages give more: text-transform's full case mapping turns the one windows-1253 byte of
// U+0390 into three code points, and a <title> shown in the body counts twice. Their text is
// cut at the bound, so that the engine never holds more than three bytes of text per byte of
// page, and the reply says so: a cut text is not the page's, and no reader may take it for
// the whole.
qint64 maxTextUnits(qint64 pageBytes);
// The longest reply frame's payload for a page of that many bytes.
qint64 maxReplyBytes(qint64 pageBytes);

QByteArray frameHead(qint64 payloadBytes);
// Cuts the page's texts to maxTextUnits(pageBytes) in all: the refresh and the base first,
// then the title, and the body text gets what is left. Sets page.textCut when anything went.
void fitToReply(RenderedPage &page, qint64 pageBytes);
// What the user is told of a page whose texts were cut.
inline constexpr char TextCutReason[] =
    "the page's text was longer than a page of its size can show, and was cut";
QByteArray encodeReply(const RenderedPage &page);

// Reads one reply from the renderer's stdout as it arrives, for a page of a given size.
// Texts are copied straight into the page's strings, which grow with what has come rather
// than with what the renderer claims. Anything that cannot be a reply (a frame or a text
// longer than the bound allows, bytes after it, fields that do not parse) is Garbage, and
// stays so.
class ReplyReader
{
public:
    enum class State
    {
        Incomplete,
        Complete,
        Garbage
    };

    explicit ReplyReader(qint64 pageBytes);

    State feed(QByteArrayView bytes);
    State state() const { return m_state; }
    // The page, once Complete.
    RenderedPage takePage() { return std::exchange(m_page, {}); }
    // The memory held for the texts so far.
    qint64 heldBytes() const;

private:
    enum class Field
    {
        FrameLength,
        FlagsAndDelay,
        TextLength,
        TextUnits
    };

    State readFields(QByteArrayView &bytes);
    bool fieldRead(QByteArrayView &bytes, int size);
    bool acceptField();
    void readText(QByteArrayView &bytes);
    QString &currentText();

    qint64 m_maxReplyBytes;
    State m_state = State::Incomplete;
    Field m_field = Field::FrameLength;
    std::array<char, LengthBytes> m_fieldBytes{};
    int m_fieldFill = 0;
    quint64 m_frameLeft = 0; // payload bytes still to come
    int m_textIndex = 0;     // of the four texts
    qint64 m_textBytes = 0;  // the current text's length, as claimed
    qint64 m_textFill = 0;   // and what of it has come
    RenderedPage m_page;
};

} // namespace RenderProtocol
