/*
 * Exercises the fill records, their marker pool, the specific-data records that travel with them,
 * channel buffer sets and the slider helpers. The marker tests share one process-wide pool and one
 * allocation counter, so they compare against a baseline taken after reserving instead of against
 * fixed totals. A record goes through InitFillRecord, then PrepareFillRecord or AddFillMarker,
 * then ReleaseFillRecord or ClearFillMarkers, which hands its items back to the pool. Ownership is
 * the recurring question: who frees a copy, a worker or a channel buffer, and what a second
 * release finds.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/EffectMemory.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/FillRecords.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// The data must point at an int, because the function counts its calls by incrementing it. On a
// cloned record it changes the clone's bytes, not the source's.
void Release(void* data) {
    ++*static_cast<int*>(data);
}

TEST(FillRecords, OwnerRecordsAreCopiedAndFreedOnlyWhenOwned) {
    modeltest::TraceLogCapture log;
    int counter = 0;
    // Size 0 with a valid data pointer: the clone is refused because of the size alone, and the
    // refusal is logged.
    TAEISpecificData source{5, &counter, 0, 0, nullptr};
    EXPECT_EQ(AEICloneSpecificData(&source), nullptr);
    EXPECT_TRUE(
        log.Has("AEICloneSpecificData warning: this data can not be cloned because of invalid size\n"));
    // The source has owned = 0, so FreeSpecificData must answer false and leave the pointer as it
    // was.
    TAEISpecificData* plain = &source;
    EXPECT_FALSE(FreeSpecificData(plain));
    EXPECT_EQ(plain, &source);
    int value = 41;
    TAEISpecificData withRelease{4, &value, sizeof value, 0, nullptr};
    TAEISpecificData* copy = AEICloneSpecificData(&withRelease);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, &value);
    EXPECT_EQ(*static_cast<int*>(copy->data), 41);
    // Set only after cloning. The data is the copied int by then, which is what the cast in
    // Release needs.
    copy->releaseFunction = Release;
    EXPECT_TRUE(FreeSpecificData(copy));
    EXPECT_EQ(copy, nullptr);
}

// An owner copy kept in the effect's slot is the effect's own storage: equal to the owner, not
// owned (FreeSpecificData leaves it) and made without memory; an owner too large for the slot or
// with a release function is cloned onto the heap, owned, as before.
TEST(FillRecords, OwnerCopiesFitTheSlotOrAreCloned) {
    // Filled with 1 to 200, so no byte is zero and a copy that was never written into the zeroed
    // slot cannot compare equal.
    uint8_t bytes[200];
    for (size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    // The sizes come from the slot itself: exactly its capacity still fits, one byte more goes to
    // the heap. The last case is small enough to fit, and only its release function keeps it out.
    struct Case {
        const char* what;
        int32_t size;
        void (*release)(void*);
        bool inSlot;
    } cases[] = {
        {"small", 16, nullptr, true},
        {"the whole slot", static_cast<int32_t>(sizeof TOwnerCopySlot{}.data), nullptr, true},
        {"larger than the slot", static_cast<int32_t>(sizeof TOwnerCopySlot{}.data) + 1, nullptr, false},
        {"with a release function", 16, Release, false}};
    for (const Case& c : cases) {
        TOwnerCopySlot slot{};
        TAEISpecificData source{4, bytes, c.size, 0, c.release};
        // Taken anew for each case, so only the copy itself is counted: no allocation in the slot,
        // two for a heap clone.
        const int64_t before = EffectAllocationCount();
        TAEISpecificData* copy = CopySpecificDataInto(&slot, &source);
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_EQ(EffectAllocationCount() - before, c.inSlot ? 0 : 2) << c.what;
        EXPECT_EQ(copy == &slot.record, c.inSlot) << c.what;
        EXPECT_EQ(copy->owned, c.inSlot ? 0 : 1) << c.what;
        EXPECT_EQ(copy->kind, 4) << c.what;
        EXPECT_EQ(copy->size, c.size) << c.what;
        EXPECT_NE(copy->data, static_cast<void*>(bytes)) << c.what;
        EXPECT_EQ(std::memcmp(copy->data, bytes, static_cast<size_t>(c.size)), 0) << c.what;
        // FreeSpecificData clears the pointer it is given. Its result tells whether there was a
        // release function, not whether memory was freed: the oversized copy answers false, yet
        // its pointer becomes null.
        TAEISpecificData* kept = copy;
        EXPECT_EQ(FreeSpecificData(kept), c.release != nullptr) << c.what;
        EXPECT_EQ(kept == nullptr, !c.inSlot) << c.what;
    }
    // A source without bytes and a missing source both give null, even though a slot is available.
    TOwnerCopySlot slot{};
    TAEISpecificData empty{5, bytes, 0, 0, nullptr};
    EXPECT_EQ(CopySpecificDataInto(&slot, &empty), nullptr);
    EXPECT_EQ(CopySpecificDataInto(&slot, nullptr), nullptr);
}

// Marker items go back to a pool and come out of it again; a reserve made beforehand serves the
// first markers without memory.
TEST(FillRecords, MarkerItemsComeFromThePool) {
    ReserveFillMarkers(3);
    // At least 3, not exactly 3: the pool outlives a single test and may already hold items.
    EXPECT_GE(SpareFillMarkers(), 3);
    TAsynchFillRecord r;
    InitFillRecord(&r);
    // Read after the reserve, so that the reserve's own allocations do not count against the
    // markers.
    const int64_t before = EffectAllocationCount();
    for (int64_t i = 0; i < 3; ++i) {
        TAEMarker m{};
        m.position = 10 * i;
        ASSERT_TRUE(AddFillMarker(&r, m));
    }
    EXPECT_EQ(EffectAllocationCount(), before);
    EXPECT_EQ(r.itemCount, 3);
    int64_t expected = 0;
    // Walks the items in the order they were added, expecting 0, 10, 20. The cast relies on the
    // list node lying at the start of TFillMarkerItem.
    for (TListNode* n = ListFirst(&r.items); n; n = ListNext(n), expected += 10)
        EXPECT_EQ(reinterpret_cast<TFillMarkerItem*>(n)->marker.position, expected);
    const int32_t spare = SpareFillMarkers();
    ClearFillMarkers(&r);
    EXPECT_EQ(r.itemCount, 0);
    EXPECT_EQ(SpareFillMarkers(), spare + 3);
    // The recycled items last held 0, 10 and 20; the new marker's 0 has to replace whatever was
    // there.
    TAEMarker fresh{};
    ASSERT_TRUE(AddFillMarker(&r, fresh));
    EXPECT_EQ(reinterpret_cast<TFillMarkerItem*>(ListFirst(&r.items))->marker.position, 0); // nothing stale
    EXPECT_EQ(EffectAllocationCount(), before);
    ReleaseFillRecord(&r);
}

// Threads taking and giving back marker items at once (the audio thread and the GUI) lose none
// and never hand one item to two records.
TEST(FillRecords, MarkerItemsTakenOnSeveralThreadsAreNeverShared) {
    // At most 4 x 8 = 32 items are out at once, because each thread clears its record before the
    // next round. The reserve of 32 therefore covers the peak and no thread has to allocate.
    constexpr int kThreads = 4, kItems = 8, kRounds = 20000;
    ReserveFillMarkers(kThreads * kItems);
    const int32_t spare = SpareFillMarkers();
    const int64_t before = EffectAllocationCount();
    std::vector<std::thread> threads;
    // One char per thread, not vector<bool>, whose packed bits would make threads write to the
    // same memory. Read only after the joins.
    std::vector<char> shared(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &shared] {
            TAsynchFillRecord r;
            InitFillRecord(&r);
            for (int round = 0; round < kRounds && !shared[t]; ++round) {
                for (int i = 0; i < kItems; ++i) {
                    TAEMarker m{};
                    // The position names thread and index, such as 2003 for thread 2, item 3. An
                    // item also held by another thread's record would show a foreign number.
                    m.position = t * 1000 + i;
                    AddFillMarker(&r, m);
                }
                int i = 0;
                for (TListNode* n = ListFirst(&r.items); n; n = ListNext(n), ++i)
                    if (reinterpret_cast<TFillMarkerItem*>(n)->marker.position != t * 1000 + i)
                        shared[t] = 1;
                ClearFillMarkers(&r);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_FALSE(shared[t]) << t;
    EXPECT_EQ(EffectAllocationCount(), before);
    // An equal count shows that nothing was lost, but an item listed twice could hide a missing
    // one; the set below settles that.
    EXPECT_EQ(SpareFillMarkers(), spare);
    // Every item is in the pool once.
    TAsynchFillRecord all;
    InitFillRecord(&all);
    // Drains the counted spares into one record. If the pool handed out the same node twice, the
    // set would hold fewer entries than were drawn.
    for (int32_t n = spare; n > 0; --n)
        ASSERT_TRUE(AddFillMarker(&all, TAEMarker{}));
    std::set<TListNode*> items;
    for (TListNode* n = ListFirst(&all.items); n; n = ListNext(n))
        items.insert(n);
    EXPECT_EQ(static_cast<int32_t>(items.size()), spare);
    ClearFillMarkers(&all);
}

TEST(FillRecords, AFreshRecordAndItsExchangeBuffer) {
    TAsynchFillRecord r;
    InitFillRecord(&r);
    EXPECT_EQ(r.version, 1000);
    EXPECT_EQ(r.recordSize, static_cast<int32_t>(sizeof(TAsynchFillRecord)));
    EXPECT_TRUE(IsFillRecord(&r));
    r.bufferMode = 1;
    ASSERT_EQ(PrepareFillRecord(&r), 1);
    // 4 x 65536 = 262144 bytes for buffer mode 1, with exchangeEnd one past the last byte.
    EXPECT_EQ(r.exchangeBytes, 4 * 65536);
    EXPECT_EQ(r.exchangeEnd, r.exchangeBuffer + r.exchangeBytes);
    TAEMarker m{};
    EXPECT_TRUE(AddFillMarker(&r, m));
    EXPECT_EQ(r.itemCount, 1);
    r.releaseValue2 = 1.0;
    ReleaseFillRecord(&r);
    EXPECT_EQ(r.exchangeBuffer, nullptr);
    EXPECT_EQ(r.itemCount, 0);
    EXPECT_EQ(r.bufferMode, 0);
    r.recordSize = 408; // a 32-bit sender's record is refused here
    EXPECT_FALSE(IsFillRecord(&r));

    EngineOptionWord = 0x20;
    EngineSecondBlockLength = 1024;
    // Twice the second block length: 2 x 1024 = 2048. While rendering, the answer is 65536
    // instead.
    EXPECT_EQ(DefaultFillBufferFrames(), 2048);
    RenderingInProgress = true;
    EXPECT_EQ(DefaultFillBufferFrames(), 65536);
    // Both are globals, cleared again so that later tests in the same process do not run as if
    // rendering or with the option set.
    RenderingInProgress = false;
    EngineOptionWord = 0;
}

TEST(FillRecords, TheWorkerIsClosedOnPreparingAndFreedOnRelease) {
    // Kept outside the worker, since the counts are read after the worker has been deleted.
    struct Counts {
        int closes = 0, deletes = 0;
    };
    class CountingWorker : public CFillWorker {
    public:
        explicit CountingWorker(Counts* c) : counts(c) {}
        ~CountingWorker() override { ++counts->deletes; }
        void Close() override { ++counts->closes; }
        Counts* counts;
    };
    // Preparing closes the worker once in each of these modes. Releasing closes it again only in
    // mode 2, making two closes in all, while the delete happens once whatever the mode.
    struct Case {
        int32_t bufferMode;
        int closesAtRelease;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}};
    for (const Case& c : cases) {
        Counts counts;
        TAsynchFillRecord r;
        InitFillRecord(&r);
        r.bufferMode = c.bufferMode;
        // The record takes ownership here; ReleaseFillRecord deletes the worker, so the test must
        // not.
        r.worker = new CountingWorker(&counts);
        ASSERT_EQ(PrepareFillRecord(&r), 1);
        EXPECT_EQ(counts.closes, 1) << c.bufferMode;
        ReleaseFillRecord(&r);
        EXPECT_EQ(counts.closes, 1 + c.closesAtRelease) << c.bufferMode;
        EXPECT_EQ(counts.deletes, 1) << c.bufferMode;
        EXPECT_EQ(r.worker, nullptr);
        ReleaseFillRecord(&r); // a second release finds nothing to free
        EXPECT_EQ(counts.deletes, 1);
    }
}

TEST(FillRecords, ChannelSetsShareOneLength) {
    TChannelBufferSet set;
    InitChannelBufferSet(&set);
    char caller[200];
    // The first channel fixes the length at 200 bytes for the whole set, which is why 100 is
    // refused for channel 3 next.
    EXPECT_TRUE(SetChannel(&set, 0, caller, 200));
    EXPECT_FALSE(SetChannel(&set, 3, caller, 100));
    // A null buffer is accepted if the length agrees, and the channel then has a buffer that is
    // not the caller's.
    EXPECT_TRUE(SetChannel(&set, 3, nullptr, 200));
    // Valid channel numbers run from 0 to 31; 32 and -1 are the first ones outside.
    EXPECT_FALSE(SetChannel(&set, 32, caller, 200));
    EXPECT_FALSE(SetChannel(&set, -1, caller, 200));
    EXPECT_EQ(CountChannels(&set, 0), 2);
    // Asking for more bytes than the set's length gives null, so a reader cannot run past the
    // buffer: 201 fails, 200 succeeds.
    EXPECT_EQ(GetChannel(&set, 3, 201), nullptr);
    EXPECT_NE(GetChannel(&set, 3, 200), nullptr);
    // Clearing hands back the buffer that was set. Once the last channel is gone the shared length
    // falls to 0.
    EXPECT_EQ(ClearChannel(&set, 0), caller);
    EXPECT_NE(ClearChannel(&set, 3), nullptr);
    EXPECT_EQ(set.channelBytes, 0);
    EXPECT_TRUE(SetChannel(&set, 1, caller, 50)); // the next channel defines the length anew
    EXPECT_EQ(set.channelBytes, 50);
    // The remaining channel is a stack array, so only buffers the set made itself may be freed
    // here.
    FreeOwnedBuffers(&set);
}

TEST(FillRecords, SliderPositionsAndStretchModes) {
    aetest::CGainEffect e;
    EXPECT_EQ(DefaultToSliderPosition(&e, aetest::GAIN_DB), 120);
    // 30 lies above the top of the range: the slider stops at 240 and the parameter reads 24
    // afterwards.
    e.SetParameterValueById(aetest::GAIN_DB, 30.0f, false, false);
    EXPECT_EQ(ValueToSliderPosition(&e, aetest::GAIN_DB, nullptr), 240);
    EXPECT_FLOAT_EQ(e.GetParameterValueById(aetest::GAIN_DB), 24.0f);
    // The slider spans 240 steps over 48 dB from -24, so 60 gives -24 + 60 x 0.2 = -12 and the
    // default 120 is 0 dB.
    SliderPositionToValue(&e, aetest::GAIN_DB, 60, false, true);
    EXPECT_FLOAT_EQ(e.GetParameterValueById(aetest::GAIN_DB), -12.0f);
    EXPECT_EQ(DefaultToSliderPosition(nullptr, 0), -1);
    // Stored numbers and algorithm numbers differ, so neither may be used for the other: 1 and 2
    // are swapped, 7 becomes 8. Outside 1 to 8 the answer is -1.
    const int32_t table[][2] = {{1, 2}, {2, 1}, {3, 5}, {4, 4},  {5, 3},
                                {6, 6}, {7, 8}, {8, 9}, {9, -1}, {0, -1}};
    for (auto& row : table)
        EXPECT_EQ(StoredStretchModeToAlgorithm(row[0]), row[1]);
}

} // namespace
