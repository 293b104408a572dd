#pragma once

#include <QtGlobal>

// Ending another process from a test as the system would: killed outright, or aborted by
// itself (SIGKILL and SIGABRT on Linux; on Windows, TerminateProcess with the exit status a
// kill or abort() leaves).
namespace ProcessEnding {

enum class Way
{
    Killed,
    Aborted
};

// Whether the process could be told to end.
bool end(qint64 pid, Way way);
// Whether the process is gone and reaped (a zombie still counts as there).
bool gone(qint64 pid);

} // namespace ProcessEnding
