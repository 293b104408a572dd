#include "BodyDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>

namespace {

// zlib's input and output counts are unsigned int; larger inputs go in slices.
constexpr qsizetype SliceBytes = 1 << 20;
constexpr int OutputBytes = 64 * 1024;
// The largest zstd window a server may make us keep: 8 MiB, the limit the zstd content coding
// sets for HTTP. The library's own default would let one frame claim 128 MiB.
constexpr int ZstdWindowLogMax = 23;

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

struct BodyDecoder::BrotliStream
{
    BrotliStream() : state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliStream() { BrotliDecoderDestroyInstance(state); }

    BrotliDecoderState *state;
    bool ended = false;
};

struct BodyDecoder::ZstdStream
{
    ZstdStream() : context(ZSTD_createDCtx())
    {
        ok = context &&
             !ZSTD_isError(ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, ZstdWindowLogMax));
    }
    ~ZstdStream() { ZSTD_freeDCtx(context); }

    ZSTD_DCtx *context;
    bool ok = false;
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
    if (coding == "br")
        return Coding::Brotli;
    if (coding == "zstd")
        return Coding::Zstd;
    return std::nullopt;
}

BodyDecoder::BodyDecoder(Coding coding, qint64 maxBytes) : m_coding(coding), m_maxBytes(maxBytes)
{
    switch (m_coding) {
    case Coding::Gzip:
        m_inflater = std::make_unique<Inflater>(16 + MAX_WBITS);
        break;
    case Coding::Brotli:
        m_brotli = std::make_unique<BrotliStream>();
        break;
    case Coding::Zstd:
        m_zstd = std::make_unique<ZstdStream>();
        break;
    case Coding::Identity:
    case Coding::Deflate:
        break;
    }
}

BodyDecoder::~BodyDecoder() = default;

BodyDecoder::Status BodyDecoder::feed(QByteArrayView data)
{
    if (m_status != Status::Ok || data.isEmpty())
        return m_status;
    if (m_coding == Coding::Identity)
        return append(data.data(), data.size());
    if (m_brotli)
        return unbrotliSome(data);
    if (m_zstd)
        return unzstdSome(data);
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

BodyDecoder::Status BodyDecoder::unbrotliSome(QByteArrayView data)
{
    BrotliStream &brotli = *m_brotli;
    if (!brotli.state)
        return m_status = Status::Corrupt;
    auto next = reinterpret_cast<const uint8_t *>(data.data());
    size_t available = size_t(data.size());
    uint8_t output[OutputBytes];
    while (!brotli.ended) {
        uint8_t *out = output;
        size_t room = OutputBytes;
        const BrotliDecoderResult result =
            BrotliDecoderDecompressStream(brotli.state, &available, &next, &room, &out, nullptr);
        if (result == BROTLI_DECODER_RESULT_ERROR)
            return m_status = Status::Corrupt;
        if (append(reinterpret_cast<const char *>(output), OutputBytes - room) != Status::Ok)
            return m_status;
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            brotli.ended = true; // bytes after the end are ignored, as with gzip
        else if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
            break;
    }
    return m_status;
}

BodyDecoder::Status BodyDecoder::unzstdSome(QByteArrayView data)
{
    ZstdStream &zstd = *m_zstd;
    if (!zstd.ok)
        return m_status = Status::Corrupt;
    ZSTD_inBuffer input{data.data(), size_t(data.size()), 0};
    char output[OutputBytes];
    // Frames may follow one another; the loop ends when the input is used up and the decoder
    // has nothing more to give for it.
    for (;;) {
        ZSTD_outBuffer out{output, size_t(OutputBytes), 0};
        const size_t result = ZSTD_decompressStream(zstd.context, &out, &input);
        if (ZSTD_isError(result))
            return m_status = Status::Corrupt;
        if (append(output, qint64(out.pos)) != Status::Ok)
            return m_status;
        if (input.pos == input.size && out.pos < out.size)
            return m_status;
    }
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
