#include "FixtureResponse.h"

#include <zlib.h>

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
    default:
        return "Status";
    }
}

// One deflate run over `data`; windowBits picks gzip (31), zlib (15) or raw (-15).
QByteArray compress(const QByteArray &data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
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
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

FixtureResponse FixtureResponse::http(int status, const QByteArray &body,
                                      const QList<QByteArray> &headers)
{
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
    m_steps.append({Step::Kind::Send, bytes, 1, 0});
    return *this;
}

FixtureResponse &FixtureResponse::pause(int ms)
{
    m_steps.append({Step::Kind::Pause, {}, 1, ms});
    return *this;
}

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

QByteArray response(int status, const QByteArray &body, const QList<QByteArray> &headers)
{
    QList<QByteArray> all = headers;
    all << "Content-Length: " + QByteArray::number(body.size()) << "Connection: close";
    return head(status, all) + body;
}

QByteArray chunked(const QList<QByteArray> &chunks)
{
    QByteArray out;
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
    return compress(data, -MAX_WBITS);
}

QByteArray gzipZeros(qint64 mebibytes)
{
    // After a full flush the compressor starts afresh on a byte boundary, so every further
    // MiB of zeros compresses to the same bytes: compress two, repeat the second.
    const QByteArray mebibyte(1 << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out = deflateStep(stream, mebibyte, Z_FULL_FLUSH);
    const QByteArray unit = deflateStep(stream, mebibyte, Z_FULL_FLUSH);
    QByteArray end = deflateStep(stream, {}, Z_FINISH);
    deflateEnd(&stream);
    end.chop(8); // zlib's trailer covers two MiB; write the real one
    for (qint64 i = 1; i < mebibytes; ++i)
        out += unit;
    out += end;

    const uLong crcMebibyte =
        crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef *>(mebibyte.constData()),
              uInt(mebibyte.size()));
    uLong crc = crcMebibyte;
    for (qint64 i = 1; i < mebibytes; ++i)
        crc = crc32_combine(crc, crcMebibyte, mebibyte.size());
    appendLittleEndian32(out, quint32(crc));
    appendLittleEndian32(out, quint32(quint64(mebibytes) << 20));
    return out;
}

} // namespace Fixture
