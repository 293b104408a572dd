#pragma once

#include <QtGlobal>

// Caps this process's memory at `bytes`, so that a page that would need more makes the
// renderer fail instead of the machine swap: address space on Unix (setrlimit RLIMIT_AS), a
// Job object's process memory limit on Windows. Returns whether the cap is in place.
bool limitOwnMemory(qint64 bytes);
