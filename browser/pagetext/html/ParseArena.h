#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The memory of one parse: small blocks are carved out of large chunks (heap chunks first,
// huge-page pieces once the parse is large) and kept on free lists by size for reuse, large
// ones come from malloc; everything goes back at once when the arena goes. The parser
// allocates and frees millions of small blocks per large page, which this makes cheap, and
// the tree can be dropped without visiting its nodes.
// Not thread-safe: one arena serves one parse.
class ParseArena
{
public:
    ParseArena() = default;
    ~ParseArena();
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;

    // Throws std::bad_alloc when the memory is not there.
    void *allocate(std::size_t size);
    void release(void *pointer);

private:
    // Small blocks come in size classes 1 to this one (ParseArena.cpp tells their sizes).
    static constexpr unsigned kLargestClass = 38;

    struct FreeBlock
    {
        FreeBlock *next;
    };
    struct LargeBlock
    {
        LargeBlock *previous;
        LargeBlock *next;
    };
    // Where a large block's links end and its header starts.
    static const std::size_t kLinkSpace;

    void *allocateSmall(unsigned sizeClass);
    void *allocateLarge(std::size_t size);
    void addChunk();

    std::vector<char *> m_chunks;
    std::vector<char *> m_hugeChunks;
    char *m_chunkCursor = nullptr;
    char *m_chunkEnd = nullptr;
    std::array<FreeBlock *, kLargestClass + 1> m_freeLists{}; // by size class
    LargeBlock m_large{&m_large, &m_large};
};
