/*
 * Builds the answers a fixture server gives, as a list of steps, along with the bytes that go into
 * them. The chained calls only record steps in order; nothing is sent or waited for here. The
 * functions in Fixture return plain bytes, so a compressed or chunked body can be made first and
 * then handed to http() or send(). The generators of zeros feed their encoders one MiB at a time
 * or repeat finished output, so a huge body never has to be held uncompressed.
 */
#include "FixtureResponse.h"

#include <brotli/encode.h>
#include <zlib.h>
#include <zstd.h>

#include <memory>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    // The status line still gets a phrase for a code not listed here.
    default:
        return "Status";
    }
}

// One deflate run over `data`; windowBits picks gzip (31), zlib (15) or raw (-15).
QByteArray compress(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound() depends on the settings made by deflateInit2(), so it comes after it. It
    // gives the largest possible output for one call with Z_FINISH, which is why a single
    // deflate() is enough; the array is cut to the real size afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const by default, though deflate() only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Compresses `input` into `stream` with the given flush, returning what came out.
QByteArray deflateStep(z_stream &stream, QByteArray input, int flush)
{
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef *>(input.data());
    stream.avail_in = uInt(input.size());
    // A completely filled buffer may mean that more output is waiting, so the same flush is
    // repeated until some room is left over.
    do {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        deflate(&stream, flush);
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
    return out;
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    // Lowest byte first, as the gzip trailer needs: 0x00200000 is written as 00 00 20 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

FixtureResponse FixtureResponse::http(int status, const QByteArray &body,
                                      const QList<QByteArray> &headers)
{
    // send() returns a reference to the temporary, which is copied into the result before the
    // temporary ends.
    return FixtureResponse().send(Fixture::response(status, body, headers));
}

FixtureResponse FixtureResponse::page(const QByteArray &html, const QByteArray &contentType)
{
    return http(200, html, {"Content-Type: " + contentType});
}

FixtureResponse FixtureResponse::redirect(int status, const QByteArray &location)
{
    return http(status, "moved", {"Location: " + location, "Content-Type: text/plain"});
}

FixtureResponse &FixtureResponse::send(const QByteArray &bytes)
{
    // The last two values are the repeat count and the milliseconds; a step that uses neither has
    // 1 and 0.
    m_steps.append({Step::Kind::Send, bytes, 1, 0});
    return *this;
}

FixtureResponse &FixtureResponse::pause(int ms)
{
    m_steps.append({Step::Kind::Pause, {}, 1, ms});
    return *this;
}

// The bytes are stored once with a count, so a very long stream takes no more memory here than one
// piece of it.
FixtureResponse &FixtureResponse::repeat(const QByteArray &bytes, qint64 times, int intervalMs)
{
    m_steps.append({Step::Kind::Repeat, bytes, times, intervalMs});
    return *this;
}

FixtureResponse &FixtureResponse::reset()
{
    m_steps.append({Step::Kind::Reset, {}, 1, 0});
    return *this;
}

FixtureResponse &FixtureResponse::hang()
{
    m_steps.append({Step::Kind::Hang, {}, 1, 0});
    return *this;
}

namespace Fixture {

QByteArray head(int status, const QList<QByteArray> &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const QByteArray &header : headers)
        out += header + "\r\n";
    return out + "\r\n";
}

// The length is that of the body as passed, so for compressed data it is the compressed size. Both
// framing headers are added to whatever the caller gives; a body with other framing, such as
// chunked(), has to be put together with head() and send().
QByteArray response(int status, const QByteArray &body, const QList<QByteArray> &headers)
{
    QList<QByteArray> all = headers;
    all << "Content-Length: " + QByteArray::number(body.size()) << "Connection: close";
    return head(status, all) + body;
}

QByteArray chunked(const QList<QByteArray> &chunks)
{
    QByteArray out;
    // Sizes are in hexadecimal: a chunk of 26 bytes starts with "1a". An empty chunk would be
    // written as the zero size that ends the body, so it may not appear among the chunks.
    for (const QByteArray &chunk : chunks)
        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    return out + "0\r\n\r\n";
}

QByteArray gzip(const QByteArray &data)
{
    return compress(data, 16 + MAX_WBITS);
}

QByteArray zlibDeflate(const QByteArray &data)
{
    return compress(data, MAX_WBITS);
}

QByteArray rawDeflate(const QByteArray &data)
{
    // A negative value makes zlib leave out both header and checksum.
    return compress(data, -MAX_WBITS);
}

QByteArray gzipZeros(qint64 mebibytes)
{
    // After a full flush the compressor starts afresh on a byte boundary, so every further
    // MiB of zeros compresses to the same bytes: compress two, repeat the second.
    const QByteArray mebibyte(1 << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // This piece also holds the gzip header, so it can't be the one repeated; the second has only
    // compressed data.
    QByteArray out = deflateStep(stream, mebibyte, Z_FULL_FLUSH);
    const QByteArray unit = deflateStep(stream, mebibyte, Z_FULL_FLUSH);
    QByteArray end = deflateStep(stream, {}, Z_FINISH);
    deflateEnd(&stream);
    end.chop(8); // zlib's trailer covers two MiB; write the real one
    // Counts from 1 because the first MiB is already in `out`: for 3 MiB the second piece is added
    // twice. `mebibytes` must therefore be at least 1.
    for (qint64 i = 1; i < mebibytes; ++i)
        out += unit;
    out += end;

    const uLong crcMebibyte =
        crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(mebibyte.constData()),
              uInt(mebibyte.size()));
    uLong crc = crcMebibyte;
    // crc32_combine() works out the checksum of two joined parts from their checksums and the
    // second one's length, so the zeros are not read again for each MiB.
    for (qint64 i = 1; i < mebibytes; ++i)
        crc = crc32_combine(crc, crcMebibyte, mebibyte.size());
    appendLittleEndian32(out, quint32(crc));
    // gzip stores the length modulo 2^32, which the cast gives: 3 MiB is 3145728, and 4096 MiB
    // wraps to 0.
    appendLittleEndian32(out, quint32(quint64(mebibytes) << 20));
    return out;
}

namespace {

// Streams `mebibytes` MiB of zeros, or `data` when that is 0, through a brotli encoder.
QByteArray brotliStream(const QByteArray &data, qint64 mebibytes)
{
    std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
    // Well below the encoder's default of 11, which is much slower on large input.
    BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, 5);
    const QByteArray zeros(mebibytes > 0 ? 1 << 20 : 0, '\0');
    QByteArray out;
    // The encoder moves `next` and `available` forward itself and lowers `room` by what it wrote.
    // It may hold input back without output, so the loop goes on while input or output remains
    // and, when finishing, until the stream is closed. The body runs at least once, which the
    // empty finishing call needs.
    auto run = [&](const QByteArray &input, BrotliEncoderOperation operation) {
        size_t available = size_t(input.size());
        auto next = reinterpret_cast<const uint8_t *>(input.constData());
        do {
            uint8_t buffer[65536];
            size_t room = sizeof buffer;
            uint8_t *at = buffer;
            BrotliEncoderCompressStream(encoder.get(), operation, &available, &next, &room, &at,
                                        nullptr);
            out.append(reinterpret_cast<const char *>(buffer), qsizetype(sizeof buffer - room));
        } while (available > 0 || BrotliEncoderHasMoreOutput(encoder.get()) ||
                 (operation == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(encoder.get())));
    };
    if (mebibytes > 0) {
        for (qint64 i = 0; i < mebibytes; ++i)
            run(zeros, BROTLI_OPERATION_PROCESS);
    } else {
        run(data, BROTLI_OPERATION_PROCESS);
    }
    run({}, BROTLI_OPERATION_FINISH);
    return out;
}

QByteArray zstdStream(const QByteArray &data, qint64 mebibytes, int windowLog)
{
    std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    // Has to be set before compression starts. The value is a power of two, so 23 asks for a
    // window of 8 MiB; 0 leaves the library's own choice.
    if (windowLog > 0)
        ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, windowLog);
    const QByteArray zeros(mebibytes > 0 ? 1 << 20 : 0, '\0');
    QByteArray out;
    auto run = [&](const QByteArray &input, ZSTD_EndDirective directive) {
        ZSTD_inBuffer in{input.constData(), size_t(input.size()), 0};
        size_t remaining = 0;
        do {
            char buffer[65536];
            ZSTD_outBuffer o{buffer, sizeof buffer, 0};
            // The result matters only for ZSTD_e_end, where 0 means that the frame is fully
            // written. While continuing it is just a hint, so there the loop stops once the input
            // is used up.
            remaining = ZSTD_compressStream2(context.get(), &o, &in, directive);
            out.append(buffer, qsizetype(o.pos));
        } while (in.pos < in.size || (directive == ZSTD_e_end && remaining > 0));
    };
    if (mebibytes > 0) {
        for (qint64 i = 0; i < mebibytes; ++i)
            run(zeros, ZSTD_e_continue);
    } else {
        run(data, ZSTD_e_continue);
    }
    run({}, ZSTD_e_end);
    return out;
}

} // namespace

QByteArray brotli(const QByteArray &data)
{
    return brotliStream(data, 0);
}

QByteArray zstd(const QByteArray &data, int windowLog)
{
    return zstdStream(data, 0, windowLog);
}

QByteArray brotliZeros(qint64 mebibytes)
{
    // 0 would select the `data` branch of brotliStream() and give an empty body, so at least one
    // MiB is produced; zstdZeros() does the same.
    return brotliStream({}, std::max<qint64>(1, mebibytes));
}

QByteArray zstdZeros(qint64 mebibytes)
{
    return zstdStream({}, std::max<qint64>(1, mebibytes), 0);
}

} // namespace Fixture
