#pragma once

#include <cstddef>

// Memory the kernel may back with 2 MiB huge pages, for large buffers that are filled once. A
// buffer of a megabyte otherwise faults in hundreds of fresh 4 KiB pages, and on a virtual
// machine each fault costs far more than filling the page.
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;

// A piece of `bytes` rounded up to whole huge pages, aligned to one; nullptr where there are
// none (not Linux) or the memory is not there.
char *mapHugePages(std::size_t bytes);
// Gives back a piece from mapHugePages(), with the same `bytes`.
void unmapHugePages(char *piece, std::size_t bytes);
// Asks the kernel to back `bytes` from `start` with huge pages wherever an aligned one lies
// wholly inside; nothing where there are none (not Linux).
void adviseHugePages(void *start, std::size_t bytes);
