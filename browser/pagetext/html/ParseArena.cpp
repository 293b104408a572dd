#include "ParseArena.h"

#include "HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// Every block starts with a header holding its size class, which keeps the block aligned as
// malloc's own would be.
constexpr std::size_t kHeader = alignof(std::max_align_t) > 16 ? alignof(std::max_align_t) : 16;
// Below malloc's threshold for mapping memory of its own, so that freed chunks stay in the
// heap and the next page's parse reuses them instead of faulting in fresh pages.
constexpr std::size_t kChunkSize = 64 * 1024 - 64;
// Past this many heap chunks the parse is a large one and further chunks are 2 MiB pieces
// that the kernel may back with huge pages. A 1 MB page otherwise touches thousands of fresh
// 4 KiB pages, and faulting each one in costs about a quarter of its time.
constexpr std::size_t kHeapChunksBeforeHuge = 4;
constexpr std::size_t kHugeChunkSize = kHugePageBytes;
// Sizes up to 512 bytes come in steps of 16 (classes 1 to 32), larger ones up to 32 KiB in
// powers of two (classes 33 to kLargestClass); above that, blocks are allocated one by one.
constexpr unsigned kSmallStepLimit = 512;
constexpr std::uint32_t kLargeClass = 0xFFFFFFFF;

unsigned classOf(std::size_t size)
{
    if (size <= kSmallStepLimit)
        return unsigned((size + 15) / 16) + (size == 0 ? 1 : 0);
    unsigned sizeClass = 33;
    for (std::size_t capacity = 1024; capacity < size; capacity *= 2)
        ++sizeClass;
    return sizeClass;
}

std::size_t capacityOf(unsigned sizeClass)
{
    return sizeClass <= 32 ? std::size_t(sizeClass) * 16 : std::size_t(1024) << (sizeClass - 33);
}

std::uint32_t &classField(void *pointer)
{
    return *reinterpret_cast<std::uint32_t *>(static_cast<char *>(pointer) - kHeader);
}

// As operator new fails: the renderer reports it as running out of memory, not as a crash.
[[noreturn]] void outOfMemory()
{
    throw std::bad_alloc();
}

} // namespace

// The links take whole headers, which keeps the block after them aligned.
const std::size_t ParseArena::kLinkSpace = (sizeof(LargeBlock) + kHeader - 1) / kHeader * kHeader;

ParseArena::~ParseArena()
{
    for (char *chunk : m_chunks)
        std::free(chunk);
    for (char *chunk : m_hugeChunks)
        unmapHugePages(chunk, kHugeChunkSize);
    for (LargeBlock *block = m_large.next; block != &m_large;) {
        LargeBlock *next = block->next;
        std::free(block);
        block = next;
    }
}

void *ParseArena::allocate(std::size_t size)
{
    // Sized first: classOf would count classes for ever past 2^63.
    if (size > capacityOf(kLargestClass))
        return allocateLarge(size);
    return allocateSmall(classOf(size));
}

void *ParseArena::allocateSmall(unsigned sizeClass)
{
    if (FreeBlock *block = m_freeLists[sizeClass]) {
        m_freeLists[sizeClass] = block->next;
        return block;
    }
    const std::size_t needed = kHeader + capacityOf(sizeClass);
    if (std::size_t(m_chunkEnd - m_chunkCursor) < needed)
        addChunk();
    char *block = m_chunkCursor + kHeader;
    m_chunkCursor += needed;
    classField(block) = sizeClass;
    return block;
}

void ParseArena::addChunk()
{
    if (m_chunks.size() >= kHeapChunksBeforeHuge) {
        if (char *chunk = mapHugePages(kHugeChunkSize)) {
            m_hugeChunks.push_back(chunk);
            m_chunkCursor = chunk;
            m_chunkEnd = chunk + kHugeChunkSize;
            return;
        }
    }
    char *chunk = static_cast<char *>(std::malloc(kChunkSize));
    if (!chunk)
        outOfMemory();
    m_chunks.push_back(chunk);
    m_chunkCursor = chunk;
    m_chunkEnd = chunk + kChunkSize;
}

void *ParseArena::allocateLarge(std::size_t size)
{
    if (size > PTRDIFF_MAX - kLinkSpace - kHeader)
        outOfMemory(); // no block that large can exist
    auto *large = static_cast<LargeBlock *>(std::malloc(kLinkSpace + kHeader + size));
    if (!large)
        outOfMemory();
    large->previous = &m_large;
    large->next = m_large.next;
    m_large.next->previous = large;
    m_large.next = large;
    char *block = reinterpret_cast<char *>(large) + kLinkSpace + kHeader;
    classField(block) = kLargeClass;
    return block;
}

void ParseArena::release(void *pointer)
{
    if (!pointer)
        return;
    const std::uint32_t sizeClass = classField(pointer);
    if (sizeClass != kLargeClass) {
        auto *block = static_cast<FreeBlock *>(pointer);
        block->next = m_freeLists[sizeClass];
        m_freeLists[sizeClass] = block;
        return;
    }
    auto *large =
        reinterpret_cast<LargeBlock *>(static_cast<char *>(pointer) - kHeader - kLinkSpace);
    large->previous->next = large->next;
    large->next->previous = large->previous;
    std::free(large);
}
