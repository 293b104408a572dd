#include "HugePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>

namespace {

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

} // namespace
#endif

char *mapHugePages(std::size_t bytes)
{
#ifdef __linux__
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageBytes)
        return nullptr;
    const std::size_t size = roundedUp(bytes);
    // Reserve a huge page more and trim both ends, which leaves an aligned piece.
    void *reserved = mmap(nullptr, size + kHugePageBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        return nullptr;
    char *start = static_cast<char *>(reserved);
    const std::size_t lead =
        (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) %
        kHugePageBytes;
    char *piece = start + lead;
    if (lead != 0)
        munmap(start, lead);
    munmap(piece + size, kHugePageBytes - lead);
    adviseHugePages(piece, size);
    return piece;
#else
    (void)bytes;
    return nullptr;
#endif
}

void adviseHugePages(void *start, std::size_t bytes)
{
#ifdef __linux__
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

void unmapHugePages(char *piece, std::size_t bytes)
{
#ifdef __linux__
    munmap(piece, roundedUp(bytes));
#else
    (void)piece;
    (void)bytes;
#endif
}
