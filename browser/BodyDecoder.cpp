#include "BodyDecoder.h"

#include <zlib.h>

#include <algorithm>

namespace {

// zlib's input and output counts are unsigned int; larger inputs go in slices.
constexpr qsizetype SliceBytes = 1 << 20;
constexpr int OutputBytes = 64 * 1024;

// "deflate" should mean a zlib stream, yet many servers send raw deflate; browsers accept
// both, telling them apart by the zlib header's check bits.
bool hasZlibHeader(const QByteArray &head)
{
    const auto cmf = uchar(head.at(0));
    const auto flg = uchar(head.at(1));
    return (cmf & 0x0f) == Z_DEFLATED && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0;
}

} // namespace

struct BodyDecoder::Inflater
{
    explicit Inflater(int windowBits) { ok = inflateInit2(&stream, windowBits) == Z_OK; }
    ~Inflater() { inflateEnd(&stream); }

    z_stream stream{};
    bool ok = false;
    bool ended = false; // bytes after the end of the stream are ignored, as browsers do
};

std::optional<BodyDecoder::Coding> BodyDecoder::codingFor(QByteArrayView contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed().toByteArray().toLower();
    if (coding.isEmpty() || coding == "identity")
        return Coding::Identity;
    if (coding == "gzip" || coding == "x-gzip")
        return Coding::Gzip;
    if (coding == "deflate")
        return Coding::Deflate;
    return std::nullopt;
}

BodyDecoder::BodyDecoder(Coding coding, qint64 maxBytes) : m_coding(coding), m_maxBytes(maxBytes)
{
    if (m_coding == Coding::Gzip)
        m_inflater = std::make_unique<Inflater>(16 + MAX_WBITS);
}

BodyDecoder::~BodyDecoder() = default;

BodyDecoder::Status BodyDecoder::feed(QByteArrayView data)
{
    if (m_status != Status::Ok || data.isEmpty())
        return m_status;
    if (m_coding == Coding::Identity)
        return append(data.data(), data.size());
    if (!m_inflater) {
        m_head.append(data.data(), data.size());
        if (m_head.size() < 2)
            return m_status;
        m_inflater = std::make_unique<Inflater>(hasZlibHeader(m_head) ? MAX_WBITS : -MAX_WBITS);
        const QByteArray head = std::exchange(m_head, {});
        return inflateSome(head);
    }
    return inflateSome(data);
}

BodyDecoder::Status BodyDecoder::finish()
{
    if (m_status != Status::Ok || m_head.isEmpty())
        return m_status;
    // One byte cannot carry a zlib header; read it as raw deflate.
    m_inflater = std::make_unique<Inflater>(-MAX_WBITS);
    const QByteArray head = std::exchange(m_head, {});
    return inflateSome(head);
}

BodyDecoder::Status BodyDecoder::inflateSome(QByteArrayView data)
{
    Inflater &inflater = *m_inflater;
    if (!inflater.ok)
        return m_status = Status::Corrupt;
    char output[OutputBytes];
    while (!data.isEmpty() && !inflater.ended) {
        const qsizetype slice = std::min(data.size(), SliceBytes);
        inflater.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
        inflater.stream.avail_in = uInt(slice);
        do {
            inflater.stream.next_out = reinterpret_cast<Bytef *>(output);
            inflater.stream.avail_out = OutputBytes;
            const int result = inflate(&inflater.stream, Z_NO_FLUSH);
            if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR ||
                result == Z_STREAM_ERROR)
                return m_status = Status::Corrupt;
            if (append(output, OutputBytes - inflater.stream.avail_out) != Status::Ok)
                return m_status;
            if (result == Z_STREAM_END) {
                inflater.ended = true;
                break;
            }
            if (result == Z_BUF_ERROR)
                break; // needs more input than this slice holds
        } while (inflater.stream.avail_out == 0 || inflater.stream.avail_in > 0);
        data = data.sliced(slice);
    }
    return m_status;
}

BodyDecoder::Status BodyDecoder::append(const char *data, qint64 size)
{
    if (size > m_maxBytes - m_output.size())
        return m_status = Status::TooLarge;
    // Grow by doubling, but never past the limit: a body that reaches it holds no spare half.
    if (m_output.capacity() - m_output.size() < size)
        m_output.reserve(
            std::min(m_maxBytes, std::max(2 * m_output.capacity(), m_output.size() + size)));
    m_output.append(data, size);
    return m_status;
}
