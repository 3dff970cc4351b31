// The small-object pool: size classes, chunk growth and reuse, the spare free chunk, the
// free-list images, Object's sized delete, bad releases and concurrent use.
#include <gtest/gtest.h>
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "tests/support/PoolBlocks.h"
#include "text/CQVLine.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <malloc.h>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// Allocates n blocks of one size and returns them in allocation order.
std::vector<void*> Take(CQVSmallObjectPool& pool, size_t size, size_t n)
{
    std::vector<void*> blocks;
    for (size_t i = 0; i < n; ++i)
        blocks.push_back(pool.Allocate(size));
    return blocks;
}

void Give(CQVSmallObjectPool& pool, size_t size, const std::vector<void*>& blocks, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        pool.Free(blocks[i], size);
}

TEST(SmallObjectPool, ZeroBytesGiveNullAndFreeingZeroBytesDoesNothing)
{
    CQVSmallObjectPool pool;
    EXPECT_EQ(pool.Allocate(0), nullptr);
    int local = 0;
    pool.Free(&local, 0);
    EXPECT_EQ(pool.GetSizeClass(1), nullptr);
    EXPECT_EQ(AllocPoolBlock(&pool, 0), nullptr);
}

// A chunk takes 8192 bytes when its blocks fill all but at most one block of that, so that
// classes next to each other share chunk memory; the classes that stop at 255 blocks far below
// it take only their blocks (the texts of empty and short lines would waste up to three quarters).
TEST(SmallObjectPool, BlocksPerChunkFollowTheSizeAndLargeBlocksUseTheHeap)
{
    const struct {
        size_t size;
        uint16_t blocks;
        size_t heapBytes;  // what the chunk takes from the heap (operator new is malloc here)
    } cases[] = {{1, 255, 255},   {3, 255, 765},   {4, 255, 1020},  {8, 255, 2040},  {24, 255, 6120},
                 {32, 255, 8192}, {33, 248, 8192}, {56, 146, 8192}, {64, 128, 8192}, {255, 32, 8192}};
    CQVSmallObjectPool pool;
    for (const auto& c : cases) {
        void* p = pool.Allocate(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        const CQVFixedAllocator* a = pool.GetSizeClass(c.size);
        ASSERT_NE(a, nullptr) << c.size;
        EXPECT_EQ(a->GetBlocksPerChunk(), c.blocks) << c.size;
        EXPECT_EQ(_msize(a->GetChunk(0).pMemory), c.heapBytes) << c.size;
        EXPECT_EQ(a->GetChunk(0).pMemory, p) << "first block of a new class is block 0, size " << c.size;
        pool.Free(p, c.size);
    }
    void* big = pool.Allocate(256);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0xAB, 256);  // the whole block is usable
    EXPECT_EQ(pool.GetSizeClass(256), nullptr);
    pool.Free(big, 256);
}

TEST(SmallObjectPool, ChunkArrayGrowsFromEightToThirtyTwoAtTheNinthChunk)
{
    CQVSmallObjectPool pool;
    const size_t size = 64;  // 128 blocks a chunk
    auto blocks = Take(pool, size, 8 * 128);
    const CQVFixedAllocator* a = pool.GetSizeClass(size);
    EXPECT_EQ(a->GetChunkCount(), 8);
    EXPECT_EQ(a->GetChunkCapacity(), 8);
    blocks.push_back(pool.Allocate(size));
    EXPECT_EQ(a->GetChunkCount(), 9);
    EXPECT_EQ(a->GetChunkCapacity(), 32);
    // Every block handed out once, all distinct and inside the class's chunks.
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    Give(pool, size, blocks, 0, blocks.size());
}

TEST(SmallObjectPool, AfterAllFreesOneWhollyFreeChunkRemainsAndIsReused)
{
    for (size_t size : {2u, 56u}) {  // byte links and 16-bit links
        CQVSmallObjectPool pool;
        const CQVFixedAllocator* a = nullptr;
        auto blocks = Take(pool, size, 1000);
        a = pool.GetSizeClass(size);
        ASSERT_GT(a->GetChunkCount(), 2);
        std::mt19937 rng(7);
        std::shuffle(blocks.begin(), blocks.end(), rng);
        Give(pool, size, blocks, 0, blocks.size());
        ASSERT_EQ(a->GetChunkCount(), 1) << size;
        EXPECT_EQ(a->GetChunk(0).nFreeCount, a->GetBlocksPerChunk()) << size;
        const size_t held = pool.GetChunkBytes();
        const uint8_t* memory = a->GetChunk(0).pMemory;
        void* p = pool.Allocate(size);
        EXPECT_GE(static_cast<uint8_t*>(p), memory);
        EXPECT_LT(static_cast<uint8_t*>(p), memory + a->GetChunkBytes());
        EXPECT_EQ(pool.GetChunkBytes(), held);
        pool.Free(p, size);
    }
}

TEST(SmallObjectPool, WhollyFreedMiddleChunkMovesToTheEndAndTheOlderSpareIsReleased)
{
    CQVSmallObjectPool pool;
    const size_t size = 255;  // 32 blocks a chunk
    auto blocks = Take(pool, size, 3 * 32);
    const CQVFixedAllocator* a = pool.GetSizeClass(size);
    ASSERT_EQ(a->GetChunkCount(), 3);
    const uint8_t* chunkA = a->GetChunk(0).pMemory;
    const uint8_t* chunkB = a->GetChunk(1).pMemory;
    const uint8_t* chunkC = a->GetChunk(2).pMemory;

    Give(pool, size, blocks, 32, 64);  // all of B while C is in use
    ASSERT_EQ(a->GetChunkCount(), 3);
    EXPECT_EQ(a->GetChunk(1).pMemory, chunkC);
    EXPECT_EQ(a->GetChunk(2).pMemory, chunkB);
    EXPECT_EQ(a->GetChunk(2).nFreeCount, 32);

    Give(pool, size, blocks, 0, 32);  // all of A: B is released, A becomes the spare
    ASSERT_EQ(a->GetChunkCount(), 2);
    EXPECT_EQ(a->GetChunk(0).pMemory, chunkC);
    EXPECT_EQ(a->GetChunk(1).pMemory, chunkA);
    EXPECT_EQ(a->GetChunk(1).nFreeCount, 32);
    EXPECT_EQ(a->GetChunk(0).nFreeCount, 0);

    // The spare is the first to be reused.
    void* p = pool.Allocate(size);
    EXPECT_GE(static_cast<uint8_t*>(p), chunkA);
    EXPECT_LT(static_cast<uint8_t*>(p), chunkA + a->GetChunkBytes());
    pool.Free(p, size);
    Give(pool, size, blocks, 64, 96);
    EXPECT_EQ(a->GetChunkCount(), 1);
}

TEST(SmallObjectPool, EveryChunkHandsOutItsBlocksInAddressOrder)
{
    // The second 16-bit chunk starts from the cached image of the first; byte-link chunks
    // build their own list. Both must give blocks 0, 1, 2, ... of the new chunk.
    for (size_t size : {1u, 3u, 4u, 7u, 200u}) {
        CQVSmallObjectPool pool;
        void* first = pool.Allocate(size);
        const CQVFixedAllocator* a = pool.GetSizeClass(size);
        const size_t n = a->GetBlocksPerChunk();
        std::vector<void*> blocks{first};
        for (size_t i = 1; i < 2 * n; ++i)
            blocks.push_back(pool.Allocate(size));
        ASSERT_EQ(a->GetChunkCount(), 2) << size;
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(blocks[c * n + i], a->GetChunk(c).pMemory + i * size) << size << " chunk " << c << " block " << i;
        EXPECT_EQ(pool.FindImage(uint8_t(size), uint16_t(n)) != nullptr, size >= 4) << size;
        Give(pool, size, blocks, 0, blocks.size());
    }
}

TEST(SmallObjectPool, ReleasedBlocksFindTheirChunkFromAnyStart)
{
    CQVSmallObjectPool pool;
    constexpr size_t size = 100;
    Give(pool, size, Take(pool, size, 1), 0, 1);
    const CQVFixedAllocator* a = pool.GetSizeClass(size);
    const size_t n = a->GetBlocksPerChunk();
    const auto blocks = Take(pool, size, 5 * n);  // chunk c holds blocks [c * n, c * n + n)
    ASSERT_EQ(a->GetChunkCount(), 5);
    // start: the chunk last freed into; target: where the released block lies, and which one.
    const struct {
        int32_t start, target;
        size_t block;
    } cases[] = {{0, 4, 0}, {4, 0, n - 1}, {2, 2, n / 2}, {1, 3, n - 1}, {3, 0, 0}, {2, 4, n - 1}, {4, 3, 0}};
    size_t spare = 10;  // blocks that only set the start chunk, distinct from every target
    for (const auto& c : cases) {
        pool.Free(blocks[size_t(c.start) * n + spare++], size);
        ASSERT_EQ(a->GetLastFreeChunk(), c.start);
        const uint16_t before = a->GetChunk(c.target).nFreeCount;
        pool.Free(blocks[size_t(c.target) * n + c.block], size);
        EXPECT_EQ(a->GetLastFreeChunk(), c.target) << c.start << " -> " << c.target;
        EXPECT_EQ(a->GetChunk(c.target).nFreeCount, before + 1) << c.start << " -> " << c.target;
    }
}

TEST(SmallObjectPool, ExplicitChunkSizesOfTheStartupClasses)
{
    CQVSmallObjectPool pool;
    CreateStartupSizeClasses(&pool);
    const struct {
        size_t size;
        uint16_t blocks;
    } cases[] = {{sizeof(CQVLine), 5120}, {QV_POOL_CANVAS_TEXT_SIZE, 5120}, {QV_POOL_OUTLINE_ITEM_SIZE, 1024}};
    for (const auto& c : cases) {
        const CQVFixedAllocator* a = pool.GetSizeClass(c.size);
        ASSERT_NE(a, nullptr) << c.size;
        EXPECT_EQ(a->GetBlocksPerChunk(), c.blocks) << c.size;
        EXPECT_EQ(a->GetRequestedBlocksPerChunk(), c.blocks) << c.size;
    }
    // The line record is the size the start-up class is made for.
    EXPECT_EQ(sizeof(CQVLine), QV_POOL_LINE_SIZE);
    auto blocks = Take(pool, sizeof(CQVLine), 5121);
    EXPECT_EQ(pool.GetSizeClass(sizeof(CQVLine))->GetChunkCount(), 2);
    Give(pool, sizeof(CQVLine), blocks, 0, blocks.size());
}

TEST(SmallObjectPool, BadReleasesAreIgnored)
{
    CQVSmallObjectPool pool;
    int local[16] = {};
    pool.Free(&local, 24);  // size class never created
    EXPECT_EQ(pool.GetSizeClass(24), nullptr);

    void* p = pool.Allocate(24);
    const CQVFixedAllocator* a = pool.GetSizeClass(24);
    const uint16_t freeBefore = a->GetChunk(0).nFreeCount;
    pool.Free(&local, 24);                            // in no chunk
    pool.Free(static_cast<uint8_t*>(p) + 1, 24);      // not on a block boundary
    pool.Free(nullptr, 24);
    EXPECT_EQ(a->GetChunk(0).nFreeCount, freeBefore);
    pool.Free(p, 24);
    EXPECT_EQ(a->GetChunk(0).nFreeCount, freeBefore + 1);
}

struct Base : Object {
    int32_t a = 1;
};
struct Derived : Base {
    char payload[100] = {};
};

TEST(SmallObjectPool, DeleteThroughObjectPointerReturnsTheBlockToTheDynamicClassSize)
{
    ASSERT_NE(g_pSmallObjectPool, nullptr);
    Object* keep = new Derived;  // makes sure the size class exists
    const CQVFixedAllocator* a = g_pSmallObjectPool->GetSizeClass(sizeof(Derived));
    ASSERT_NE(a, nullptr);
    const int before = FreeBlocks(a);
    Object* o = new Derived;
    EXPECT_EQ(FreeBlocks(a), before - 1);
    delete o;
    EXPECT_EQ(FreeBlocks(a), before);
    Base* b = new Derived;
    delete b;
    EXPECT_EQ(FreeBlocks(a), before);
    delete keep;
}

TEST(SmallObjectPool, ConcurrentThreadsNeverShareABlock)
{
    CQVSmallObjectPool pool;
    constexpr int kThreads = 6;
    constexpr int kRounds = 40000;
    constexpr size_t kSizes[] = {8, 24, 56, 56, 100, 255};
    std::atomic<int> faults{0};
    std::atomic<bool> go{false};
    std::vector<std::vector<std::pair<void*, size_t>>> survivors(kThreads);

    auto worker = [&](int id) {
        struct Live {
            uint32_t* p;
            size_t size;
            uint32_t tag;
        };
        std::vector<Live> live;
        std::mt19937 rng(id + 1);
        while (!go.load())
            std::this_thread::yield();
        for (int r = 0; r < kRounds; ++r) {
            if (live.empty() || rng() % 3 != 0) {
                const size_t size = kSizes[rng() % std::size(kSizes)];
                auto* p = static_cast<uint32_t*>(pool.Allocate(size));
                const uint32_t tag = uint32_t(id) << 24 | uint32_t(r);
                for (size_t w = 0; w < size / 4; ++w)
                    p[w] = tag;
                live.push_back({p, size, tag});
            } else {
                const size_t k = rng() % live.size();
                const Live l = live[k];
                for (size_t w = 0; w < l.size / 4; ++w)
                    if (l.p[w] != l.tag) {
                        ++faults;
                        break;
                    }
                pool.Free(l.p, l.size);
                live[k] = live.back();
                live.pop_back();
            }
        }
        for (const Live& l : live)
            survivors[id].push_back({l.p, l.size});
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(worker, i);
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(faults.load(), 0);
    std::set<void*> distinct;
    size_t total = 0;
    for (auto& s : survivors)
        for (auto& [p, size] : s) {
            distinct.insert(p);
            ++total;
        }
    EXPECT_EQ(distinct.size(), total);
    for (auto& s : survivors)
        for (auto& [p, size] : s)
            pool.Free(p, size);
    for (size_t size : kSizes)
        EXPECT_EQ(pool.GetSizeClass(size)->GetChunkCount(), 1) << size;
}

}  // namespace

TEST(SmallObjectPool, OwnerSearchStaysShortWhateverTheOrderOfFrees)
{
    // Lines of a reordered document come back in an order unrelated to their chunks; finding
    // each block's chunk must not walk the chunk list.
    CQVSmallObjectPool pool;
    constexpr size_t size = 8;  // 255 blocks a chunk
    auto blocks = Take(pool, size, 4000 * 255);
    const CQVFixedAllocator* a = pool.GetSizeClass(size);
    ASSERT_EQ(a->GetChunkCount(), 4000);
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(11));
    int32_t longest = 0;
    for (void* p : blocks) {
        pool.Free(p, size);
        longest = std::max(longest, a->GetLastSearchProbes());
    }
    EXPECT_LE(longest, 14);  // the remembered chunk, then a binary search of 4000 addresses
    EXPECT_EQ(a->GetChunkCount(), 1);
    EXPECT_EQ(a->GetChunk(0).nFreeCount, 255);
}

TEST(SmallObjectPool, AllocationTakesTheLastChunkWithRoomHoweverFreesAndAllocationsMix)
{
    // Frees and allocations in turn over many chunks (lines growing one after another): each
    // allocation must still come from the chunk last allocated from while it has room, else from
    // the last chunk in the array with a free block, else from a new chunk.
    CQVSmallObjectPool pool;
    constexpr size_t size = 8;  // 255 blocks a chunk
    std::vector<void*> live = Take(pool, size, 300 * 255);
    const CQVFixedAllocator* a = pool.GetSizeClass(size);
    std::mt19937 random(5);
    for (int step = 0; step < 200000; ++step) {
        if (!live.empty() && random() % 2) {
            const size_t i = random() % live.size();
            pool.Free(live[i], size);
            live[i] = live.back();
            live.pop_back();
            continue;
        }
        int32_t expected = a->GetChunkCount();
        if (a->GetChunk(a->GetLastAllocChunk()).nFreeCount > 0) {
            expected = a->GetLastAllocChunk();
        } else {
            for (int32_t k = a->GetChunkCount() - 1; k >= 0; --k)
                if (a->GetChunk(k).nFreeCount > 0) {
                    expected = k;
                    break;
                }
        }
        void* p = pool.Allocate(size);
        ASSERT_EQ(a->GetLastAllocChunk(), expected) << "step " << step;
        ASSERT_TRUE(a->GetChunk(expected).Contains(p, a->GetChunkBytes())) << "step " << step;
        live.push_back(p);
    }
    Give(pool, size, live, 0, live.size());
    EXPECT_EQ(a->GetChunkCount(), 1);
}
