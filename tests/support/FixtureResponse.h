#pragma once

#include <QByteArray>
#include <QList>

// A canned response: a script of raw bytes, pauses and endings that the fixture server plays
// to one client as written, whether or not it is good HTTP. Hostile servers are scripts too:
//   endless body    send(Fixture::head(200)).repeat(QByteArray(65536, 'x'), -1)
//   trickle         send(Fixture::head(200)).repeat("x", -1, 1000)
//   gzip bomb       send(Fixture::head(200, {"Content-Encoding: gzip"}) + Fixture::gzipZeros(4096))
//   1 MB headers    send("HTTP/1.1 200 OK\r\n").repeat("X-Pad: " + QByteArray(1000, 'p') + "\r\n",
//                   1000).send("\r\n")
//   bad status line send("HTXP/1.1 2OO\r\n\r\n")
//   reset mid-body  send(Fixture::head(200, {"Content-Length: 9999"}) + "abc").reset()
//   refresh to self page("<meta http-equiv=\"refresh\" content=\"0\">")
class FixtureResponse
{
public:
    struct Step
    {
        enum class Kind
        {
            Send,
            Pause,
            Repeat,
            Reset,
            Hang
        };
        Kind kind = Kind::Send;
        QByteArray bytes;
        qint64 times = 1; // Repeat: how often; negative is forever
        int ms = 0;       // Pause: how long; Repeat: the wait between sends
    };

    // A whole HTTP/1.1 response: the status line, the given header lines, Content-Length and
    // "Connection: close", then the body.
    static FixtureResponse http(int status, const QByteArray &body,
                                const QList<QByteArray> &headers = {});
    static FixtureResponse page(const QByteArray &html,
                                const QByteArray &contentType = "text/html; charset=utf-8");
    static FixtureResponse redirect(int status, const QByteArray &location);

    FixtureResponse &send(const QByteArray &bytes);
    FixtureResponse &pause(int ms);
    FixtureResponse &repeat(const QByteArray &bytes, qint64 times, int intervalMs = 0);
    FixtureResponse &reset(); // an abortive close (RST) once everything before it is sent
    FixtureResponse &hang();  // send nothing more and keep the connection open
    // Without reset() or hang() the connection is closed normally after the last step.

    const QList<Step> &steps() const { return m_steps; }

private:
    QList<Step> m_steps;
};

// Raw pieces for scripts.
namespace Fixture {

// "HTTP/1.1 <status> <reason>", the header lines and the empty line; nothing is added.
QByteArray head(int status, const QList<QByteArray> &headers = {});
// The bytes of FixtureResponse::http(), for scripts that add pauses or endings around them.
QByteArray response(int status, const QByteArray &body, const QList<QByteArray> &headers = {});
QByteArray chunked(const QList<QByteArray> &chunks); // chunked encoding with its last chunk
QByteArray gzip(const QByteArray &data);
QByteArray zlibDeflate(const QByteArray &data); // "deflate" as the standard means it
QByteArray rawDeflate(const QByteArray &data);  // "deflate" as many servers send it
// A gzip stream that unpacks to `mebibytes` (at least 1) MiB of zeros, about a thousandth of that
// on the wire, built without ever holding the zeros: a gzip bomb of any size.
QByteArray gzipZeros(qint64 mebibytes);
QByteArray brotli(const QByteArray &data);
// A zstd frame; windowLog above 0 sets the window the frame asks of its decoder.
QByteArray zstd(const QByteArray &data, int windowLog = 0);
// Bombs in the other codings, made by streaming zeros through the compressor a MiB at a time.
QByteArray brotliZeros(qint64 mebibytes);
QByteArray zstdZeros(qint64 mebibytes);

} // namespace Fixture
