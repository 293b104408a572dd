// brisvane-renderer: turns the pages the engine sends it into their text, title, base and
// refresh, one page at a time, over stdin and stdout (RenderProtocol.h). It runs apart from
// the engine so that a page that crashes the parser, loops in it or eats memory takes only
// this process down: the engine sees a failed load and starts a fresh renderer.
// Exit status: 0 when stdin ends between requests, 2 for a request that is cut off or
// malformed, RenderProtocol::OutOfMemoryStatus when a page needs more memory than the
// ceiling allows.
#include "HugePages.h"
#include "MemoryCeiling.h"
#include "PageRenderer.h"
#include "RenderProtocol.h"

#include <QtEndian>

#include <cstdio>
#include <new>

#if defined(Q_OS_WIN)
#include <fcntl.h>
#include <io.h>
#elif defined(Q_OS_LINUX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Address space, not resident memory: the 30 MB page of the tests renders within 400 MiB of
// it, and the result page of 1 MB within 100 MiB.
constexpr qint64 MemoryCeilingBytes = qint64(1) << 30;
constexpr qint64 MaxBodyBytes = qint64(1) << 30;
// A page at least this large is read into huge pages: faulting in a megabyte a 4 KiB page at a
// time takes longer than the rest of reading it.
constexpr qint64 HugePageBodyBytes = 256 * 1024;
#ifdef Q_OS_LINUX
constexpr int PipeBytes = 1 << 20; // the most an unprivileged process may ask for by default
#endif

enum class Read
{
    Frame,
    End, // stdin ended before the frame started
    Bad
};

// Memory from mapHugePages() for one page's bytes, given back when it goes.
class HugePageBuffer
{
public:
    HugePageBuffer() = default;
    HugePageBuffer(const HugePageBuffer &) = delete;
    HugePageBuffer &operator=(const HugePageBuffer &) = delete;
    ~HugePageBuffer()
    {
        if (m_piece)
            unmapHugePages(m_piece, m_bytes);
    }

    // The buffer, or nullptr where there are no huge pages.
    char *map(std::size_t bytes)
    {
        m_piece = mapHugePages(bytes);
        m_bytes = bytes;
        return m_piece;
    }

private:
    char *m_piece = nullptr;
    std::size_t m_bytes = 0;
};

// With `buffer`, a large payload is read into it and `payload` only refers to it, so the
// buffer must outlive every copy of `payload`.
Read readFrame(QByteArray &payload, qint64 maxBytes, HugePageBuffer *buffer = nullptr)
{
    char head[RenderProtocol::LengthBytes];
    const size_t got = std::fread(head, 1, sizeof(head), stdin);
    if (got == 0 && std::feof(stdin))
        return Read::End;
    if (got != sizeof(head))
        return Read::Bad;
    const quint64 length = qFromLittleEndian<quint64>(head);
    if (length > quint64(maxBytes))
        return Read::Bad;
    char *data = nullptr;
    // One byte more, which stays zero: Qt's own arrays end in one, and a reader may rely on it.
    if (buffer && length >= quint64(HugePageBodyBytes) && (data = buffer->map(size_t(length) + 1)))
        payload = QByteArray::fromRawData(data, qsizetype(length));
    else
        payload = QByteArray(qsizetype(length), Qt::Uninitialized);
    if (!data)
        data = payload.data();
    return std::fread(data, 1, size_t(length), stdin) == length ? Read::Frame : Read::Bad;
}

int serve()
{
    for (;;) {
        QByteArray charset;
        switch (readFrame(charset, RenderProtocol::MaxCharsetBytes)) {
        case Read::End:
            return 0;
        case Read::Bad:
            return 2;
        case Read::Frame:
            break;
        }
        // Declared first, so that it goes after everything that refers to it.
        HugePageBuffer bodyBuffer;
        QByteArray body;
        if (readFrame(body, MaxBodyBytes, &bodyBuffer) != Read::Frame)
            return 2;
        const qint64 bodyBytes = body.size();
        RenderedPage page = renderPage(std::exchange(body, {}), charset);
        RenderProtocol::fitToReply(page, bodyBytes);
        const QByteArray reply = RenderProtocol::encodeReply(page);
        if (std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout) !=
                size_t(reply.size()) ||
            std::fflush(stdout) != 0)
            return 2;
    }
}

} // namespace

int main()
{
#if defined(Q_OS_WIN)
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#elif defined(Q_OS_LINUX)
    // The engine writes the page and reads the reply from its event loop, a pipe's worth at a
    // time: through a pipe of 64 KiB, a window busy painting holds up a page of a megabyte for
    // sixteen of its turns. A larger pipe takes it in one. Where the system refuses, the pipe
    // stays as it is.
    for (const int pipe : {STDIN_FILENO, STDOUT_FILENO})
        fcntl(pipe, F_SETPIPE_SZ, PipeBytes);
#endif
#ifndef BRISVANE_NO_MEMORY_CEILING
    limitOwnMemory(MemoryCeilingBytes);
#endif
    // Each reply is written whole and flushed: unbuffered, it goes out in one write instead of
    // the buffer's worth and a remainder, which would wake the engine twice.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try {
        return serve();
    } catch (const std::bad_alloc &) {
        return RenderProtocol::OutOfMemoryStatus;
    }
}
