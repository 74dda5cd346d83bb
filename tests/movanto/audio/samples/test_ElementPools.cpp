#include "audio/samples/ElementPools.h"

#include "RuViCore/CoreMemory.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records the texts of every box shown while it lives.
class ShownMessages {
public:
    ShownMessages() {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            m_texts.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    ~ShownMessages() { win32::SetAnswerHook(m_previous); }
    bool Contains(const std::string& part) const {
        for (const std::string& t : m_texts)
            if (t.find(part) != std::string::npos)
                return true;
        return false;
    }
    size_t Count() const { return m_texts.size(); }

private:
    win32::AnswerHook m_previous;
    std::vector<std::string> m_texts;
};

// Slots no record kind of the program uses, one per test, so that tests do not share state.
constexpr int32_t kSlotFirstUse = 40;
constexpr int32_t kSlotOrder = 41;
constexpr int32_t kSlotRealtime = 42;
constexpr int32_t kSlotSize = 43;
constexpr int32_t kSlotForeign = 44;
constexpr int32_t kSlotThreads = 45;
constexpr int32_t kSlotDestroy = 47;
constexpr int32_t kSlotGrowth = 48;

void* Alloc(int32_t slot, int32_t size, uint32_t flags = 0, int32_t perChunk = POOL_REFILL_COUNT) {
    return AllocElement(slot, size, "test", __LINE__, perChunk, flags);
}

TEST(ElementPoolsTest, FirstAllocationMakesAChunkAndReusesFreedRecordsZeroed) {
    const int64_t before = GetMemoryTypeBytes(kSlotFirstUse);
    auto* first = static_cast<char*>(Alloc(kSlotFirstUse, 40));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetPoolChunkCount(kSlotFirstUse), 1);
    EXPECT_EQ(GetPoolFreeCount(kSlotFirstUse), 499);
    // The chunk is accounted under the slot's own memory type.
    EXPECT_EQ(GetMemoryTypeBytes(kSlotFirstUse) - before, 500 * GetPoolElementSize(kSlotFirstUse));

    auto* second = static_cast<char*>(Alloc(kSlotFirstUse, 40));
    EXPECT_GT(second, first); // handed out in ascending address order

    std::memset(first, 0xAB, 40);
    FreeElement(first, kSlotFirstUse, 0);
    auto* again = static_cast<char*>(Alloc(kSlotFirstUse, 40));
    EXPECT_EQ(again, first);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(again[i], 0) << i;
    FreeElement(again, kSlotFirstUse, 0);
    FreeElement(second, kSlotFirstUse, 0);
    EXPECT_EQ(GetPoolFreeCount(kSlotFirstUse), 500);
}

TEST(ElementPoolsTest, RefillsWhenEmptyAndOrdersHeadAndTailReturns) {
    ASSERT_TRUE(CreateCommonPool(kSlotOrder, 32, 3, 0));
    void* a = Alloc(kSlotOrder, 32, 0, 3);
    void* b = Alloc(kSlotOrder, 32, 0, 3);
    void* c = Alloc(kSlotOrder, 32, 0, 3);
    EXPECT_EQ(GetPoolFreeCount(kSlotOrder), 0);
    void* d = Alloc(kSlotOrder, 32, 0, 3); // empty: a second chunk of 3
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetPoolChunkCount(kSlotOrder), 2);

    // A normal return goes first in line, a real-time return last.
    FreeElement(a, kSlotOrder, POOL_FLAG_REALTIME);
    FreeElement(b, kSlotOrder, 0);
    EXPECT_EQ(Alloc(kSlotOrder, 32), b);
    void* e = Alloc(kSlotOrder, 32);
    void* f = Alloc(kSlotOrder, 32);
    EXPECT_NE(e, a);
    EXPECT_NE(f, a);
    EXPECT_EQ(Alloc(kSlotOrder, 32), a);
    (void)c;
}

// Returns at both ends wrap around the free records; a refill keeps them in line ahead of the
// new chunk's, and a take of many hands them out in that order.
TEST(ElementPoolsTest, FreeRecordsKeepTheirOrderAcrossARefill) {
    ASSERT_TRUE(CreateCommonPool(kSlotGrowth, 24, 4, 0));
    void* r[4];
    for (void*& p : r)
        p = Alloc(kSlotGrowth, 24, 0, 4);
    FreeElement(r[1], kSlotGrowth, POOL_FLAG_REALTIME); // the free records: r1
    FreeElement(r[0], kSlotGrowth, 0);                  // r0 r1
    FreeElement(r[2], kSlotGrowth, POOL_FLAG_REALTIME); // r0 r1 r2
    FreeElement(r[3], kSlotGrowth, 0);                  // r3 r0 r1 r2
    void* first = Alloc(kSlotGrowth, 24, 0, 4);
    EXPECT_EQ(first, r[3]);
    FreeElement(first, kSlotGrowth, POOL_FLAG_REALTIME); // r0 r1 r2 r3
    void* out[7] = {};
    ASSERT_TRUE(TakeElements(kSlotGrowth, 24, "test", __LINE__, 4, out, 7)); // one refill of 4
    EXPECT_EQ(GetPoolChunkCount(kSlotGrowth), 2);
    EXPECT_EQ(out[0], r[0]);
    EXPECT_EQ(out[1], r[1]);
    EXPECT_EQ(out[2], r[2]);
    EXPECT_EQ(out[3], r[3]);
    for (int i = 4; i < 7; ++i)
        EXPECT_EQ(static_cast<char*>(out[i]),
                  static_cast<char*>(out[4]) + (i - 4) * GetPoolElementSize(kSlotGrowth));
    EXPECT_EQ(GetPoolFreeCount(kSlotGrowth), 1);
    for (void* p : out)
        FreeElement(p, kSlotGrowth, 0);
    EXPECT_EQ(GetPoolFreeCount(kSlotGrowth), 8);
    FreeElement(out[0], kSlotGrowth, 0); // every record is back already: not taken twice
    EXPECT_EQ(GetPoolFreeCount(kSlotGrowth), 8);
    // A third chunk: the ring of free addresses has more room than the slot has records, yet a
    // record given back twice is still refused.
    void* more[12] = {};
    ASSERT_TRUE(TakeElements(kSlotGrowth, 24, "test", __LINE__, 4, more, 12));
    EXPECT_EQ(GetPoolChunkCount(kSlotGrowth), 3);
    for (void* p : more)
        FreeElement(p, kSlotGrowth, 0);
    FreeElement(more[5], kSlotGrowth, POOL_FLAG_REALTIME);
    EXPECT_EQ(GetPoolFreeCount(kSlotGrowth), 12);
}

TEST(ElementPoolsTest, RealtimeAllocationKeepsTwoRecordsBack) {
    ASSERT_TRUE(CreateCommonPool(kSlotRealtime, 16, 3, 0));
    EXPECT_NE(Alloc(kSlotRealtime, 16, POOL_FLAG_REALTIME), nullptr);
    EXPECT_NE(Alloc(kSlotRealtime, 16, POOL_FLAG_REALTIME), nullptr);
    ShownMessages shown;
    EXPECT_EQ(Alloc(kSlotRealtime, 16, POOL_FLAG_REALTIME), nullptr);
    EXPECT_EQ(shown.Count(), 0u);
    EXPECT_EQ(GetPoolFreeCount(kSlotRealtime), 1);
    EXPECT_NE(Alloc(kSlotRealtime, 16), nullptr); // the locked path still takes the last one
}

TEST(ElementPoolsTest, RefusesBadSlotsCountsAndSizes) {
    EXPECT_FALSE(CreateCommonPool(-1, 16, 10, 0));
    EXPECT_FALSE(CreateCommonPool(POOL_SLOT_COUNT, 16, 10, 0));
    EXPECT_FALSE(CreateCommonPool(kSlotSize, 16, 0, 0));
    EXPECT_FALSE(CreateCommonPool(kSlotSize, 0, 10, 0));
    EXPECT_FALSE(CreateCommonPool(kSlotSize, 1 << 20, 1 << 12, 0)); // beyond the allocator's 2 GiB
    ASSERT_TRUE(CreateCommonPool(kSlotSize, 32, 4, POOL_FLAG_FIRST_CHUNK_ONLY));
    EXPECT_FALSE(CreateCommonPool(kSlotSize, 32, 4, POOL_FLAG_FIRST_CHUNK_ONLY));
    EXPECT_FALSE(CreateCommonPool(kSlotSize, 64, 4, 0)); // one record size per slot

    {
        ShownMessages shown;
        EXPECT_EQ(Alloc(POOL_SLOT_COUNT, 16), nullptr);
        EXPECT_TRUE(shown.Contains("Error in CreateCommonPool"));
    }
    {
        // A record larger than the slot's would overrun its neighbour.
        ShownMessages shown;
        EXPECT_EQ(Alloc(kSlotSize, 200), nullptr);
        EXPECT_TRUE(shown.Contains("List error in AllocElement"));
    }
    {
        // Empty slot that may not grow: no refill, silently, because it already has its chunk.
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(Alloc(kSlotSize, 32, POOL_FLAG_FIRST_CHUNK_ONLY), nullptr);
        ShownMessages shown;
        EXPECT_EQ(Alloc(kSlotSize, 32, POOL_FLAG_FIRST_CHUNK_ONLY), nullptr);
        EXPECT_EQ(shown.Count(), 0u);
    }
}

TEST(ElementPoolsTest, IgnoresRecordsThatAreNotTheSlots) {
    void* own = Alloc(kSlotForeign, 24);
    ASSERT_NE(own, nullptr);
    const int32_t free = GetPoolFreeCount(kSlotForeign);
    int onStack[8] = {};
    FreeElement(onStack, kSlotForeign, 0);
    FreeElement(static_cast<char*>(own) + 4, kSlotForeign, 0); // inside a record, not at its start
    FreeElement(own, kSlotFirstUse, 0);                        // another slot's
    FreeElement(nullptr, kSlotForeign, 0);
    FreeElement(own, POOL_SLOT_COUNT, 0);
    EXPECT_EQ(GetPoolFreeCount(kSlotForeign), free);
    FreeElement(own, kSlotForeign, 0);
    EXPECT_EQ(GetPoolFreeCount(kSlotForeign), free + 1);
}

TEST(ElementPoolsTest, ThreadsSharingASlotLoseNoRecord) {
    constexpr int kRounds = 20000;
    auto worker = [](uint32_t flags) {
        std::vector<void*> held;
        for (int i = 0; i < kRounds; ++i) {
            if (void* p = AllocElement(kSlotThreads, 48, "test", __LINE__, 100, flags))
                held.push_back(p);
            if (held.size() > 50 || (i % 3 == 0 && !held.empty())) {
                FreeElement(held.back(), kSlotThreads, flags);
                held.pop_back();
            }
        }
        for (void* p : held)
            FreeElement(p, kSlotThreads, flags);
    };
    std::thread a(worker, 0u), b(worker, POOL_FLAG_REALTIME), c(worker, 0u);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(GetPoolFreeCount(kSlotThreads), GetPoolChunkCount(kSlotThreads) * 100);
}

// Last in this file: it empties every slot of the process.
TEST(ElementPoolsTest, DestroyGivesEveryChunkBack) {
    ASSERT_NE(Alloc(kSlotDestroy, 64), nullptr);
    EXPECT_GT(GetMemoryTypeBytes(kSlotDestroy), 0);
    DestroyCommonPool();
    EXPECT_EQ(GetMemoryTypeBytes(kSlotDestroy), 0);
    EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_POOL_CHUNK), 0);
    EXPECT_EQ(GetPoolChunkCount(kSlotDestroy), 0);
    // The pool starts over on the next allocation.
    void* again = Alloc(kSlotDestroy, 64);
    EXPECT_NE(again, nullptr);
    FreeElement(again, kSlotDestroy, 0);
}

} // namespace
