// A renderer that misbehaves as the page it is sent tells it to, so that tests can play every
// way a real renderer can fail. The page's bytes are the command:
//   "reply:TEXT"  answers with a page whose body text is TEXT, then waits for the next page
//   "hang"        never answers
//   "abort"       aborts
//   "exit"        ends without answering
//   "truncated"   writes half an answer and ends
//   "garbage"     answers with bytes that are not a page
//   "extra"       answers, then writes more
//   "longest..."  answers with the longest text the engine takes for a page of this size
//   "over..."     answers with one code unit more than that
//   "cut"         answers with a page whose text it says was cut to fit the reply
//   "claim"       starts a reply longer than the engine takes for this page, then waits
//   "greedy"      caps its memory as the real renderer does, then touches ever more of it;
//                 ends as the real one does when the cap stops it, with status 0
//                 should the cap let 2 GiB through
//   "ceiling"     caps its memory as the real renderer does, then answers with the cap the
//                 operating system reports it is held to, in bytes (0 for none)
#include "MemoryCeiling.h"
#include "RenderProtocol.h"

#include <QThread>
#include <QtEndian>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

bool readFrame(QByteArray &payload)
{
    char head[RenderProtocol::LengthBytes];
    if (std::fread(head, 1, sizeof(head), stdin) != sizeof(head))
        return false;
    payload = QByteArray(qsizetype(qFromLittleEndian<quint64>(head)), Qt::Uninitialized);
    return std::fread(payload.data(), 1, size_t(payload.size()), stdin) == size_t(payload.size());
}

void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

constexpr qint64 Ceiling = qint64(256) << 20;

// The memory cap this process is held to, read back from the operating system: the Job
// object's process memory limit on Windows (a job Wine keeps, though it does not enforce it),
// the address space limit on Unix.
qint64 capInPlace()
{
#if defined(Q_OS_WIN)
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits), nullptr) ||
        !(limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_PROCESS_MEMORY))
        return 0;
    return qint64(limits.ProcessMemoryLimit);
#elif defined(Q_OS_UNIX)
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return qint64(limit.rlim_cur);
#else
    return 0;
#endif
}

int eatMemory()
{
    constexpr size_t Block = size_t(64) << 20;
    if (!limitOwnMemory(Ceiling))
        return 4;
    std::vector<std::unique_ptr<char[]>> blocks;
    volatile char sink = 0; // keeps the compiler from leaving the memory untouched
    try {
        for (int i = 0; i < 32; ++i) {
            blocks.emplace_back(new char[Block]);
            std::memset(blocks.back().get(), i, Block);
            sink = sink + blocks.back()[size_t(i) * 4096];
        }
    } catch (const std::bad_alloc &) {
        return RenderProtocol::OutOfMemoryStatus;
    }
    return 0;
}

QByteArray replyWithText(const QString &text, bool textCut = false)
{
    RenderedPage page;
    page.hasBody = true;
    page.bodyText = text;
    page.textCut = textCut;
    return RenderProtocol::encodeReply(page);
}

} // namespace

int main()
{
    QByteArray charset;
    QByteArray command;
    while (readFrame(charset) && readFrame(command)) {
        if (command.startsWith("reply:")) {
            write(replyWithText(QString::fromUtf8(command.mid(6))));
        } else if (command == "hang") {
            for (;;)
                QThread::sleep(60);
        } else if (command == "abort") {
            std::abort();
        } else if (command == "exit") {
            return 0;
        } else if (command == "truncated") {
            const QByteArray reply = replyWithText(QStringLiteral("half"));
            write(reply.left(reply.size() / 2));
            return 0;
        } else if (command == "garbage") {
            write(QByteArray("\x05\0\0\0\0\0\0\0hello", 13).repeated(3));
        } else if (command == "extra") {
            write(replyWithText(QStringLiteral("page")) + "and more");
        } else if (command.startsWith("longest") || command.startsWith("over")) {
            const qint64 units =
                RenderProtocol::maxTextUnits(command.size()) + (command.startsWith("over") ? 1 : 0);
            write(replyWithText(QString(qsizetype(units), u'x')));
        } else if (command == "cut") {
            write(replyWithText(QStringLiteral("空气质量指数：85 良 数据来源：X"), true));
        } else if (command == "greedy") {
            return eatMemory();
        } else if (command == "ceiling") {
            const qint64 cap = limitOwnMemory(Ceiling) ? capInPlace() : -1;
            write(replyWithText(QString::number(cap)));
        } else if (command == "claim") {
            write(RenderProtocol::frameHead(RenderProtocol::maxReplyBytes(command.size()) + 2));
            for (;;)
                QThread::sleep(60);
        }
    }
    return 0;
}
