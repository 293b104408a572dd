#include "RenderProtocol.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>

namespace RenderProtocol {

namespace {

enum Flag : quint8
{
    HasBody = 1,
    HasRefresh = 2,
    TextCut = 4,
};

constexpr int FlagsAndDelayBytes = 1 + 4;
constexpr int TextCount = 4;
// A tiny page may still say a little: its text is never cut for want of a few units.
constexpr qint64 SmallPageUnits = 1024;

void appendNumber(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void appendText(QByteArray &out, const QString &text)
{
    const qint64 bytes = text.size() * qint64(sizeof(char16_t));
    appendNumber(out, quint64(bytes), LengthBytes);
    out.append(reinterpret_cast<const char *>(text.utf16()), bytes);
}

// At most `units` code units of the text, never half a surrogate pair. Whether any went.
bool cut(QString &text, qint64 units)
{
    if (text.size() <= units)
        return false;
    if (units > 0 && text.at(units - 1).isHighSurrogate())
        --units;
    text.truncate(units);
    return true;
}

} // namespace

qint64 maxTextUnits(qint64 pageBytes)
{
    return pageBytes + pageBytes / 2 + SmallPageUnits;
}

qint64 maxReplyBytes(qint64 pageBytes)
{
    return FlagsAndDelayBytes + TextCount * LengthBytes +
           qint64(sizeof(char16_t)) * maxTextUnits(pageBytes);
}

QByteArray frameHead(qint64 payloadBytes)
{
    QByteArray head;
    appendNumber(head, quint64(payloadBytes), LengthBytes);
    return head;
}

void fitToReply(RenderedPage &page, qint64 pageBytes)
{
    qint64 left = maxTextUnits(pageBytes);
    for (QString *text : {&page.refreshUrl, &page.baseHref, &page.title, &page.bodyText}) {
        if (cut(*text, left))
            page.textCut = true;
        left -= text->size();
    }
}

QByteArray encodeReply(const RenderedPage &page)
{
    QByteArray reply;
    reply.reserve(LengthBytes + FlagsAndDelayBytes + TextCount * LengthBytes +
                  2 * (page.title.size() + page.bodyText.size() + page.refreshUrl.size() +
                       page.baseHref.size()));
    reply.append(LengthBytes, '\0'); // the frame's length, once known
    reply.append(char((page.hasBody ? HasBody : 0) | (page.hasRefresh ? HasRefresh : 0) |
                      (page.textCut ? TextCut : 0)));
    appendNumber(reply, quint32(page.refreshDelaySeconds), 4);
    appendText(reply, page.title);
    appendText(reply, page.bodyText);
    appendText(reply, page.refreshUrl);
    appendText(reply, page.baseHref);
    qToLittleEndian<quint64>(quint64(reply.size() - LengthBytes), reply.data());
    return reply;
}

ReplyReader::ReplyReader(qint64 pageBytes) : m_maxReplyBytes(maxReplyBytes(pageBytes)) {}

qint64 ReplyReader::heldBytes() const
{
    qint64 held = 0;
    for (const QString *text :
         {&m_page.title, &m_page.bodyText, &m_page.refreshUrl, &m_page.baseHref})
        held += text->capacity() * qint64(sizeof(char16_t));
    return held;
}

ReplyReader::State ReplyReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Incomplete)
        return m_state = bytes.isEmpty() ? m_state : State::Garbage;
    return m_state = readFields(bytes);
}

ReplyReader::State ReplyReader::readFields(QByteArrayView &bytes)
{
    while (!bytes.isEmpty()) {
        if (m_field == Field::TextUnits) {
            readText(bytes);
        } else {
            const int size = m_field == Field::FlagsAndDelay ? FlagsAndDelayBytes : LengthBytes;
            if (m_field != Field::FrameLength && quint64(size) > m_frameLeft)
                return State::Garbage; // the frame ends inside the field
            if (!fieldRead(bytes, size))
                return State::Incomplete;
            if (!acceptField())
                return State::Garbage;
        }
        if (m_textIndex == TextCount) // nothing may follow the reply before the next request
            return m_frameLeft == 0 && bytes.isEmpty() ? State::Complete : State::Garbage;
        if (m_frameLeft == 0)
            return State::Garbage; // the frame ended before the reply did
    }
    return State::Incomplete;
}

// Gathers a field of `size` bytes, which may come in pieces.
bool ReplyReader::fieldRead(QByteArrayView &bytes, int size)
{
    const int take = int(std::min<qsizetype>(size - m_fieldFill, bytes.size()));
    memcpy(m_fieldBytes.data() + m_fieldFill, bytes.data(), size_t(take));
    m_fieldFill += take;
    bytes = bytes.sliced(take);
    if (m_fieldFill < size)
        return false;
    m_fieldFill = 0;
    if (m_field != Field::FrameLength)
        m_frameLeft -= quint64(size);
    return true;
}

bool ReplyReader::acceptField()
{
    const char *field = m_fieldBytes.data();
    switch (m_field) {
    case Field::FrameLength:
        m_frameLeft = qFromLittleEndian<quint64>(field);
        if (m_frameLeft > quint64(m_maxReplyBytes))
            return false;
        m_field = Field::FlagsAndDelay;
        return true;
    case Field::FlagsAndDelay: {
        const quint8 flags = quint8(field[0]);
        const quint32 delay = qFromLittleEndian<quint32>(field + 1);
        if ((flags & ~(HasBody | HasRefresh | TextCut)) || delay > quint32(INT_MAX))
            return false;
        m_page.hasBody = flags & HasBody;
        m_page.hasRefresh = flags & HasRefresh;
        m_page.textCut = flags & TextCut;
        m_page.refreshDelaySeconds = int(delay);
        m_field = Field::TextLength;
        return true;
    }
    case Field::TextLength: {
        const quint64 bytes = qFromLittleEndian<quint64>(field);
        if (bytes % 2 != 0 || bytes > m_frameLeft)
            return false;
        m_textBytes = qint64(bytes);
        m_textFill = 0;
        m_field = Field::TextUnits;
        if (bytes == 0) {
            ++m_textIndex;
            m_field = Field::TextLength;
        }
        return true;
    }
    case Field::TextUnits:
        break;
    }
    return false;
}

QString &ReplyReader::currentText()
{
    switch (m_textIndex) {
    case 0:
        return m_page.title;
    case 1:
        return m_page.bodyText;
    case 2:
        return m_page.refreshUrl;
    default:
        return m_page.baseHref;
    }
}

// Copies what has come of the current text into its string. The string grows by doubling up
// to the length claimed, so a renderer that claims much and sends little costs what it sent.
void ReplyReader::readText(QByteArrayView &bytes)
{
    QString &text = currentText();
    const qint64 take = std::min<qint64>(m_textBytes - m_textFill, bytes.size());
    const qint64 units = (m_textFill + take + 1) / 2;
    if (units > text.capacity())
        text.reserve(qsizetype(std::min(m_textBytes / 2, std::max(units, 2 * text.capacity()))));
    text.resize(qsizetype(units));
    memcpy(reinterpret_cast<char *>(text.data()) + m_textFill, bytes.data(), size_t(take));
    m_textFill += take;
    m_frameLeft -= quint64(take);
    bytes = bytes.sliced(qsizetype(take));
    if (m_textFill == m_textBytes) {
        ++m_textIndex;
        m_field = Field::TextLength;
    }
}

} // namespace RenderProtocol
