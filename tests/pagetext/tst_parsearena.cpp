// The parse arena: blocks never overlap, stay aligned and keep their bytes, from the first
// heap chunks through the large-parse pieces, and freed blocks are reused only when free.
#include "ParseArena.h"

#include <QtTest>

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

struct Block
{
    unsigned char *data;
    std::size_t size;
    unsigned char fill;
};

Block allocateFilled(ParseArena &arena, std::size_t size, unsigned char fill)
{
    auto *data = static_cast<unsigned char *>(arena.allocate(size));
    std::memset(data, fill, size);
    return {data, size, fill};
}

bool intact(const Block &block)
{
    for (std::size_t i = 0; i < block.size; ++i)
        if (block.data[i] != block.fill)
            return false;
    return true;
}

} // namespace

class TestParseArena : public QObject
{
    Q_OBJECT

private slots:
    void blocksStayApart_data();
    void blocksStayApart();
    void freedBlocksAreReused();
    void impossibleBlockIsOutOfMemory_data();
    void impossibleBlockIsOutOfMemory();
};

void TestParseArena::blocksStayApart_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("smallest");
    QTest::addColumn<int>("largest");
    QTest::newRow("a small parse") << 200 << 1 << 64;
    // Tens of megabytes in all: far past the first heap chunks.
    QTest::newRow("a large parse, node-sized blocks") << 300000 << 8 << 120;
    QTest::newRow("every size class and beyond") << 4000 << 0 << 70000;
}

void TestParseArena::blocksStayApart()
{
    QFETCH(int, count);
    QFETCH(int, smallest);
    QFETCH(int, largest);
    ParseArena arena;
    std::vector<Block> blocks;
    std::uint32_t random = 12345;
    for (int i = 0; i < count; ++i) {
        random = random * 1664525u + 1013904223u;
        const std::size_t size = smallest + (random >> 8) % std::uint32_t(largest - smallest + 1);
        blocks.push_back(allocateFilled(arena, size, static_cast<unsigned char>(i * 7 + 1)));
        QVERIFY(reinterpret_cast<std::uintptr_t>(blocks.back().data) % alignof(std::max_align_t) ==
                0);
    }
    for (const Block &block : blocks)
        QVERIFY(intact(block));
}

void TestParseArena::freedBlocksAreReused()
{
    ParseArena arena;
    std::vector<Block> kept;
    std::vector<Block> freed;
    for (int i = 0; i < 100000; ++i) {
        const std::size_t size = 16 + i % 200;
        (i % 2 ? kept : freed)
            .push_back(allocateFilled(arena, size, static_cast<unsigned char>(i)));
    }
    for (const Block &block : freed)
        arena.release(block.data);
    // The same sizes again fit the freed blocks, and none of them lands on a kept one.
    std::vector<Block> again;
    for (std::size_t i = 0; i < freed.size(); ++i)
        again.push_back(allocateFilled(arena, freed[i].size, 0xEE));
    for (const Block &block : kept)
        QVERIFY(intact(block));
    for (const Block &block : again)
        QVERIFY(intact(block));
    std::unordered_set<const unsigned char *> freedAt;
    for (const Block &block : freed)
        freedAt.insert(block.data);
    for (const Block &block : again)
        QVERIFY(freedAt.count(block.data) == 1);
}

void TestParseArena::impossibleBlockIsOutOfMemory_data()
{
    QTest::addColumn<std::size_t>("size");
    QTest::newRow("the largest size") << SIZE_MAX;
    // With the block's header added, these would wrap round to a small allocation.
    QTest::newRow("a header short of the largest") << SIZE_MAX - 16;
    QTest::newRow("the largest object size") << std::size_t(PTRDIFF_MAX);
}

// Reported as operator new reports it, which the renderer turns into its out-of-memory exit,
// and the arena stays usable.
void TestParseArena::impossibleBlockIsOutOfMemory()
{
    QFETCH(std::size_t, size);
    ParseArena arena;
    const Block before = allocateFilled(arena, 100, 0x5A);
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, arena.allocate(size));
    const Block after = allocateFilled(arena, 100000, 0xA5);
    QVERIFY(intact(before));
    QVERIFY(intact(after));
}

QTEST_APPLESS_MAIN(TestParseArena)
#include "tst_parsearena.moc"
