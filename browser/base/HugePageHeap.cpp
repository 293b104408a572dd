#include "HugePageHeap.h"

#include "HugePages.h"

#include <cstdlib> // names the C library, for the test below

#if defined(__linux__) && defined(__GLIBC__)
#include <cstdint>
#include <malloc.h>
#include <unistd.h>

namespace {

// Enough for a page of several megabytes and its copies before the heap grows again; only what
// is touched is ever resident.
constexpr int HeapStepBytes = 16 * 1024 * 1024;

} // namespace

void BackHeapWithHugePages()
{
    // One arena: a thread's own arena would be a fresh mapping the advice below misses.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of a page's size come from the heap, not from mappings of their own.
    mallopt(M_MMAP_THRESHOLD, 2 * HeapStepBytes);
    mallopt(M_TRIM_THRESHOLD, 4 * HeapStepBytes);
    mallopt(M_TOP_PAD, HeapStepBytes);
    const auto begin = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Grows the heap by a step now, so the advice has a range to cover. volatile: a compiler
    // may drop a malloc() whose block is only freed.
    void *volatile grown = std::malloc(HeapStepBytes);
    std::free(grown);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // From the old break on, whole pages: the kernel uses a huge page wherever an aligned one
    // lies wholly inside.
    if (end >= begin + 2 * kHugePageBytes) {
        // Without it the heap stays on small pages, as it always has.
        adviseHugePages(reinterpret_cast<void *>(begin), end - begin);
    }
}
#else
void BackHeapWithHugePages() {}
#endif
