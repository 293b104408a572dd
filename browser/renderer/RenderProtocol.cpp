#include "RenderProtocol.h"

#include <QString>
#include <QtEndian>

#include <climits>
#include <cstring>

namespace RenderProtocol {

namespace {

enum Flag : quint8
{
    HasBody = 1,
    HasRefresh = 2,
};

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

// Reads from the front of a payload, never past its end.
class PayloadCursor
{
public:
    explicit PayloadCursor(QByteArrayView payload) : m_rest(payload) {}

    std::optional<quint64> number(int bytes)
    {
        if (m_rest.size() < bytes)
            return std::nullopt;
        quint64 value = 0;
        for (int i = bytes; i-- > 0;)
            value = (value << 8) | uchar(m_rest.at(i));
        m_rest = m_rest.sliced(bytes);
        return value;
    }

    std::optional<QString> text()
    {
        const std::optional<quint64> bytes = number(LengthBytes);
        if (!bytes || *bytes % 2 != 0 || *bytes > quint64(m_rest.size()))
            return std::nullopt;
        QString text(qsizetype(*bytes / 2), Qt::Uninitialized);
        memcpy(text.data(), m_rest.data(), size_t(*bytes));
        m_rest = m_rest.sliced(qsizetype(*bytes));
        return text;
    }

    bool atEnd() const { return m_rest.isEmpty(); }

private:
    QByteArrayView m_rest;
};

} // namespace

QByteArray frameHead(qint64 payloadBytes)
{
    QByteArray head;
    appendNumber(head, quint64(payloadBytes), LengthBytes);
    return head;
}

QByteArray encodeReply(const RenderedPage &page)
{
    QByteArray payload;
    payload.reserve(64 + 2 * (page.title.size() + page.bodyText.size() + page.refreshUrl.size() +
                              page.baseHref.size()));
    payload.append(char((page.hasBody ? HasBody : 0) | (page.hasRefresh ? HasRefresh : 0)));
    appendNumber(payload, quint32(page.refreshDelaySeconds), 4);
    appendText(payload, page.title);
    appendText(payload, page.bodyText);
    appendText(payload, page.refreshUrl);
    appendText(payload, page.baseHref);
    return frameHead(payload.size()) + payload;
}

std::optional<RenderedPage> decodeReply(QByteArrayView payload)
{
    PayloadCursor cursor(payload);
    const std::optional<quint64> flags = cursor.number(1);
    const std::optional<quint64> delay = cursor.number(4);
    if (!flags || (*flags & ~quint64(HasBody | HasRefresh)) || !delay || *delay > INT_MAX)
        return std::nullopt;
    RenderedPage page;
    page.hasBody = *flags & HasBody;
    page.hasRefresh = *flags & HasRefresh;
    page.refreshDelaySeconds = int(*delay);
    for (QString *text : {&page.title, &page.bodyText, &page.refreshUrl, &page.baseHref}) {
        std::optional<QString> read = cursor.text();
        if (!read)
            return std::nullopt;
        *text = std::move(*read);
    }
    if (!cursor.atEnd())
        return std::nullopt;
    return page;
}

ReplyReader::ReplyReader(qint64 maxReplyBytes) : m_maxReplyBytes(maxReplyBytes) {}

ReplyReader::State ReplyReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Incomplete)
        return m_state = bytes.isEmpty() ? m_state : State::Garbage;
    m_buffer.append(bytes.data(), bytes.size());
    return m_state = parse();
}

ReplyReader::State ReplyReader::parse()
{
    if (m_buffer.size() < LengthBytes)
        return State::Incomplete;
    const quint64 length = qFromLittleEndian<quint64>(m_buffer.constData());
    if (length > quint64(m_maxReplyBytes))
        return State::Garbage;
    if (quint64(m_buffer.size()) < LengthBytes + length) {
        m_buffer.reserve(qsizetype(LengthBytes + length)); // one allocation for a long reply
        return State::Incomplete;
    }
    if (quint64(m_buffer.size()) > LengthBytes + length)
        return State::Garbage; // nothing may follow the reply before the next request
    std::optional<RenderedPage> page = decodeReply(QByteArrayView(m_buffer).sliced(LengthBytes));
    m_buffer = {};
    if (!page)
        return State::Garbage;
    m_page = std::move(*page);
    return State::Complete;
}

} // namespace RenderProtocol
