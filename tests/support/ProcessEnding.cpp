/*
 * Ends or polls a process by its id alone, with one pair of functions for Windows and one for
 * POSIX.
 */
#include "ProcessEnding.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace ProcessEnding {

#ifdef Q_OS_WIN

bool end(qint64 pid, Way way)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid));
    if (!process)
        return false;
    // abort() ends a Windows program with status 3; a kill by Task Manager with 1.
    const bool ended = TerminateProcess(process, way == Way::Aborted ? 3 : 1);
    CloseHandle(process);
    return ended;
}

bool gone(qint64 pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return true;
    // A zero timeout polls: the handle is signaled once the process has ended.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

#else

bool end(qint64 pid, Way way)
{
    return ::kill(pid_t(pid), way == Way::Aborted ? SIGABRT : SIGKILL) == 0;
}

bool gone(qint64 pid)
{
    // Signal 0 delivers nothing and only checks the process id, which stays valid until the parent
    // reaps it.
    return ::kill(pid_t(pid), 0) != 0;
}

#endif

} // namespace ProcessEnding
