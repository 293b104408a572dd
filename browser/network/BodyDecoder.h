#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>
#include <utility>

// Undoes a response's Content-Encoding as the bytes arrive, never holding more than the
// limit: a gzip, brotli or zstd bomb fails after at most `maxBytes` of output, however much it
// would unpack. Qt would decompress by itself only when it chose Accept-Encoding, so the engine
// does it here.
class BodyDecoder
{
public:
    enum class Coding
    {
        Identity,
        Gzip,
        Deflate,
        Brotli,
        Zstd
    };
    enum class Status
    {
        Ok,
        TooLarge,
        Corrupt
    };

    // nullopt for an encoding we never ask for (compress, several codings ...).
    static std::optional<Coding> codingFor(QByteArrayView contentEncoding);

    BodyDecoder(Coding coding, qint64 maxBytes);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder &) = delete;
    BodyDecoder &operator=(const BodyDecoder &) = delete;

    // Once a call returns something other than Ok, the decoder stays in that state.
    Status feed(QByteArrayView data);
    // Call at the end of the body: a stream too short to start decoding is decoded now.
    Status finish();

    QByteArray takeOutput() { return std::exchange(m_output, {}); }
    qint64 outputSize() const { return m_output.size(); }

private:
    struct Inflater;
    struct BrotliStream;
    struct ZstdStream;

    Status inflateSome(QByteArrayView data);
    Status unbrotliSome(QByteArrayView data);
    Status unzstdSome(QByteArrayView data);
    Status append(const char *data, qint64 size);

    Coding m_coding;
    qint64 m_maxBytes;
    Status m_status = Status::Ok;
    QByteArray m_output;
    QByteArray m_head; // the first bytes of a deflate body, until the wrapper is known
    std::unique_ptr<Inflater> m_inflater;
    std::unique_ptr<BrotliStream> m_brotli;
    std::unique_ptr<ZstdStream> m_zstd;
};
