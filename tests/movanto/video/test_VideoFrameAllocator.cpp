// Frame pools: reuse by layout, the limit of spare frames, the byte counters, handles that
// outlive their pool, refusals and failures, and the registry.
#include "video/VideoFrameAllocator.h"

#include "frames/bm_lpbi.h"
#include "video/Video1.h"
#include "core/TextHelpers.h"
#include "../frames/FramesTestSupport.h"
#include "../model/TraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A buffer width of 0 means the visible width, and an aspect of -1.0 leaves the aspect unset.
// Rgb(704, 576, 720) therefore shows 704 pixels of a row that is 720 wide.
VideoFrameRequest Rgb(LONG width, LONG height, LONG bufferWidth = 0, double aspect = -1.0) {
    VideoFrameRequest r;
    InitVideoFrameRequest(&r, MEDIASUBTYPE_RGB24, SIZE{width, height}, aspect, bufferWidth);
    return r;
}

// Gives a test its own pool, held by one reference in m_pool. A test that releases the pool itself
// must set m_pool to null, or TearDown would release it a second time.
class Pool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateVideoAllocator(&m_pool, "Test pool"), S_OK); }
    void TearDown() override {
        if (m_pool)
            m_pool->Release();
    }
    IWOXVideoFrame* Alloc(const VideoFrameRequest& r, DWORD flags) {
        IWOXVideoFrame* f = nullptr;
        EXPECT_EQ(m_pool->AllocVideoFrame(&f, &r, flags, __FILE__, __LINE__), S_OK);
        return f;
    }
    // The free and in-use counts are read from the implementation class, so the interface pointer
    // is cast down to it.
    CWOXVideoAllocator* Impl() { return static_cast<CWOXVideoAllocator*>(m_pool); }
    IWOXVideoAllocator* m_pool = nullptr;
};

} // namespace

TEST_F(Pool, AReusableFrameComesBackWithTheNewRecordAndTheCountersReturn) {
    // These counters cover the whole process, not one pool, so the tests compare with the values
    // found at their start instead of with zero.
    const int64_t total0 = GetVideoAllocatorTotalBytes(), allocated0 = GetVideoAllocatorAllocatedBytes();
    IWOXVideoFrame* first = Alloc(Rgb(720, 576), AVF_REUSABLE);
    BYTE* pixels = first->GetBits();
    const int64_t size = first->GetSize();
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0 + size);
    EXPECT_EQ(GetVideoAllocatorAllocatedBytes(), allocated0 + size);
    first->Release();
    // A released reusable frame is no longer allocated but stays in the pool, so only this counter
    // falls while the total keeps the frame's size.
    EXPECT_EQ(GetVideoAllocatorAllocatedBytes(), allocated0);
    // The memory statistics print both beside the "Video" counter.
    TMemoryStatisticsSources sources{};
    sources.videoFrameCounts = GetVideoAllocatorCounts;
    SetMemoryStatisticsSources(sources);
    int32_t length = 0;
    // The first call has no buffer and only yields the length; the second fills a string of that
    // size. The sources are process-wide and are reset afterwards, so that later code does not see
    // this test's setting.
    FormatMemoryStatistics(nullptr, &length, MEMSTAT_NAMES | MEMSTAT_VALUES);
    std::string text(static_cast<size_t>(length), '\0');
    FormatMemoryStatistics(text.data(), &length, MEMSTAT_NAMES | MEMSTAT_VALUES);
    SetMemoryStatisticsSources(TMemoryStatisticsSources{});
    int64_t total = 0, allocated = 0;
    GetVideoAllocatorCounts(&total, &allocated);
    EXPECT_EQ(total, total0 + size);
    char grouped[2][32];
    FormatGroupedNumber64(total, grouped[0]);
    FormatGroupedNumber64(allocated, grouped[1]);
    EXPECT_NE(text.find("(" + std::string(grouped[0]) + "/" + grouped[1] + ")"), std::string::npos) << text;
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0 + size);
    EXPECT_EQ(Impl()->BytesFree(), size);

    // Differs only in visible width, aspect and flags: same buffer width, height and subtype.
    VideoFrameRequest other = Rgb(704, 576, 720, 4.0 / 3.0);
    other.flags = VFF_READONLY | VFF_BORROWED;
    IWOXVideoFrame* second = Alloc(other, AVF_REUSABLE);
    // The same pixel address proves reuse. The total below stays at one frame's size for the same
    // reason, although the visible width went from 720 to 704.
    EXPECT_EQ(second->GetBits(), pixels);
    VideoFrameRequest format;
    second->GetFormat(&format);
    EXPECT_EQ(format.width, 704);
    EXPECT_EQ(format.aspectNumerator, 4u);
    EXPECT_EQ(format.flags, 0u); // a pool frame never starts read-only or borrowed
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0 + size);
    EXPECT_EQ(Impl()->BytesInUse(), size);
    second->Release();
}

TEST_F(Pool, AlphaMustMatchForReuse) {
    IWOXVideoFrame* plain = Alloc(Rgb(64, 64), AVF_REUSABLE);
    BYTE* pixels = plain->GetBits();
    plain->Release();
    IWOXVideoFrame* withAlpha = Alloc(Rgb(64, 64), AVF_ALPHA | AVF_REUSABLE);
    // The plain frame is free and has the right size, but it has no alpha, so a second frame is
    // made and the plain one stays in the pool for the last request.
    EXPECT_NE(withAlpha->GetBits(), pixels);
    ASSERT_NE(withAlpha->GetAlphaBitmapInfo(), nullptr);
    ASSERT_EQ(withAlpha->SetFlags(VFF_ALPHA_HIDDEN), S_OK);
    withAlpha->Release();
    // A hidden alpha still counts, and the new holder sees it again; black clears it, opaque fills.
    IWOXVideoFrame* again = Alloc(Rgb(64, 64), AVF_ALPHA_OPAQUE | AVF_BLACK);
    // Opaque and black alone ask for an alpha here, without AVF_ALPHA, and that is enough to match
    // the frame given back above.
    ASSERT_NE(again->GetAlphaBitmapInfo(), nullptr);
    EXPECT_EQ(again->GetAlphaBits()[100], 255);
    EXPECT_EQ(again->GetBits()[100], 0);
    again->Release();
    IWOXVideoFrame* black = Alloc(Rgb(64, 64), AVF_BLACK);
    EXPECT_EQ(black->GetBits(), pixels); // the plain frame is still free
    EXPECT_EQ(black->GetBits()[5], 0);
    black->Release();
}

TEST_F(Pool, AtMostFiveReusableFramesStayAndTheOldestGoFirst) {
    std::vector<IWOXVideoFrame*> frames;
    // Heights 16 to 22 give seven different layouts, so no request can be served by another one's
    // frame. Index i in `pixels` belongs to height 16 + i.
    for (int i = 0; i < 7; ++i)
        frames.push_back(Alloc(Rgb(32, 16 + i), AVF_REUSABLE));
    std::vector<BYTE*> pixels;
    for (IWOXVideoFrame* f : frames) {
        pixels.push_back(f->GetBits());
        f->Release();
    }
    // Releasing does not enforce the limit: seven frames may lie free until the next allocation
    // trims them.
    EXPECT_EQ(Impl()->FreeCount(), 7);
    // Takes the frame of height 22 (the newest) and evicts the two oldest (heights 16 and 17).
    IWOXVideoFrame* taken = Alloc(Rgb(32, 22), AVF_REUSABLE);
    EXPECT_EQ(taken->GetBits(), pixels[6]);
    // Reusable frames in use count towards the limit of five. Seven exist, one of them just taken,
    // so two of the six free ones go and four remain.
    EXPECT_EQ(Impl()->FreeCount(), 4);
    IWOXVideoFrame* oldest = Alloc(Rgb(32, 16), 0);
    EXPECT_EQ(Impl()->FreeCount(), 4); // made anew: the frame of height 16 was evicted
    // A request without AVF_REUSABLE may still take a free frame. Height 18 is index 2, the oldest
    // one that survived the trimming.
    IWOXVideoFrame* kept = Alloc(Rgb(32, 18), 0);
    EXPECT_EQ(kept->GetBits(), pixels[2]);
    for (IWOXVideoFrame* f : {taken, oldest, kept})
        f->Release();
}

TEST_F(Pool, TheLimitWarnsWhenTheExcessIsInUse) {
    std::vector<IWOXVideoFrame*> inUse;
    // All six share one layout but stay in use, so none can serve another request and the limit of
    // five is already exceeded.
    for (int i = 0; i < 6; ++i)
        inUse.push_back(Alloc(Rgb(16, 16), AVF_REUSABLE));
    Alloc(Rgb(8, 8), AVF_REUSABLE)->Release(); // one free frame of another layout
    // Capturing starts only now, so a warning from the setup above cannot satisfy the check below.
    modeltest::TraceLogCapture trace;
    IWOXVideoFrame* extra = Alloc(Rgb(16, 16), 0);
    // The 8 x 8 frame is evicted as the only free one, which brings seven reusable frames down to
    // six. Those are in use and cannot be dropped, hence the warning. `extra` was not requested as
    // reusable and is not counted.
    EXPECT_EQ(Impl()->FreeCount(), 0);
    EXPECT_TRUE(trace.Has("DoGarbageCollection WARNING: could not limit number of reuseable frames to 5. 6 "
                          "reusable frame allocated"));
    extra->Release();
    for (IWOXVideoFrame* f : inUse)
        f->Release();
}

TEST_F(Pool, AHandleInAGivenUpHandlesMemoryStartsAfresh) {
    // Taken while the fixture's pool exists, so the pool is part of this number and the final
    // comparison is about frames and handles alone.
    const LONG objects = CBaseObject::ObjectsActive();
    IWOXVideoFrame* first = Alloc(Rgb(64, 48), AVF_REUSABLE);
    first->AddRef(); // a second holder, given up again
    first->Release();
    // Kept only to compare addresses later; the handle is not used through it after its release.
    const void* memory = first;
    BYTE* pixels = first->GetBits();
    first->Release();
    ASSERT_EQ(Impl()->FreeCount(), 1);
    // Memory of a handle's size asked from the heap meanwhile does not get the given-up handle's.
    void* between = ::operator new(sizeof(CWOXVideoAllocator::CAllocatedVideoFrame));
    // The next handle takes the given-up memory (no trip to the heap) and the free frame, but
    // nothing of the old handle: one reference, and the new request's "not reusable".
    IWOXVideoFrame* second = Alloc(Rgb(64, 48), 0);
    ::operator delete(between);
    EXPECT_EQ(static_cast<const void*>(second), memory);
    EXPECT_EQ(second->GetBits(), pixels);
    EXPECT_EQ(Impl()->InUseCount(), 1);
    // The count goes 1, 2, 1, 0. Anything left over from the first handle's second holder would
    // show up here as a higher number.
    EXPECT_EQ(second->AddRef(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_EQ(second->Release(), 0u);
    // The frame was reusable under its first handle, but the second request's flags replaced that
    // mark, so the last Release frees it instead of returning it to the pool.
    EXPECT_EQ(Impl()->FreeCount(), 0); // left with its handle
    EXPECT_EQ(Impl()->InUseCount(), 0);
    EXPECT_EQ(CBaseObject::ObjectsActive(), objects);
}

TEST_F(Pool, HandlesOutliveTheirPool) {
    const int64_t total0 = GetVideoAllocatorTotalBytes(), allocated0 = GetVideoAllocatorAllocatedBytes();
    const LONG objects = CBaseObject::ObjectsActive();
    IWOXVideoFrame* reusable = Alloc(Rgb(40, 30), AVF_REUSABLE);
    IWOXVideoFrame* plain = Alloc(Rgb(40, 30), 0);
    Alloc(Rgb(40, 31), AVF_REUSABLE)->Release(); // one free frame
    m_pool->Release();
    // The fixture's reference is gone, and the null keeps TearDown from releasing it again.
    m_pool = nullptr;
    // The free frame goes with the pool, while the two frames still held stay counted. Both are 40
    // x 30, so twice the size of one is the expected rest.
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0 + 2 * reusable->GetSize());
    reusable->GetBits()[0] = 1; // still usable
    reusable->Release();
    plain->Release();
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0);
    EXPECT_EQ(GetVideoAllocatorAllocatedBytes(), allocated0);
    // The starting number included the pool, which the last handle's release has let go, hence one
    // less.
    EXPECT_EQ(CBaseObject::ObjectsActive(), objects - 1); // the pool itself is gone too
}

TEST_F(Pool, RefusalsAndFailuresLeaveNothing) {
    // A non-null start value shows that a refused call clears the output pointer rather than
    // leaving it alone.
    IWOXVideoFrame* f = reinterpret_cast<IWOXVideoFrame*>(1);
    VideoFrameRequest none = Rgb(16, 16);
    none.subtype = GUID_NULL_SUBTYPE;
    // A height of 0 is refused with the same code as a missing subtype, a null request or a null
    // output pointer.
    VideoFrameRequest flat = Rgb(16, 0);
    EXPECT_EQ(m_pool->AllocVideoFrame(&f, &none, 0, __FILE__, __LINE__), E_INVALIDARG);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(m_pool->AllocVideoFrame(&f, &flat, 0, __FILE__, __LINE__), E_INVALIDARG);
    EXPECT_EQ(m_pool->AllocVideoFrame(&f, nullptr, 0, __FILE__, __LINE__), E_INVALIDARG);
    EXPECT_EQ(m_pool->AllocVideoFrame(nullptr, &flat, 0, __FILE__, __LINE__), E_INVALIDARG);

    const int64_t total0 = GetVideoAllocatorTotalBytes();
    // The snapshot is taken before allocation starts to fail and compared after it works again, so
    // it covers whatever the failed request built up and had to undo.
    framestest::AllocationSnapshot before;
    {
        framestest::FailingCoreAlloc failing;
        VideoFrameRequest r = Rgb(64, 64);
        EXPECT_EQ(m_pool->AllocVideoFrame(&f, &r, AVF_REUSABLE, __FILE__, __LINE__), E_FAIL);
        EXPECT_EQ(f, nullptr);
    }
    EXPECT_TRUE(before.Unchanged());
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0);
    EXPECT_EQ(Impl()->InUseCount(), 0);
}

TEST_F(Pool, HandlesForwardAndLetHoldersReachTheFrame) {
    IWOXVideoFrame* f = Alloc(Rgb(20, 10), AVF_REUSABLE | AVF_BITMAP_CACHE);
    CWOXVideoFrame* inside = AsStandardVideoFrame(f);
    ASSERT_NE(inside, nullptr);
    // The handle and the frame behind it are separate objects that show the same pixels. A
    // rectangle set through the handle must therefore be readable from the inner frame.
    EXPECT_NE(static_cast<IWOXVideoFrame*>(inside), f);
    EXPECT_EQ(inside->MemoryType(), 17);
    EXPECT_EQ(f->GetBits(), inside->GetBits());
    RECT rect{1, 2, 3, 4};
    EXPECT_EQ(f->SetRect(&rect), S_OK);
    RECT back;
    inside->GetRect(&back);
    EXPECT_EQ(back.bottom, 4);
    void* out = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IWOXVideoFrame, &out), S_OK);
    // The query must return the handle, not the inner frame; otherwise a holder could bypass the
    // pool when releasing. It also adds a reference, which is why two Releases follow.
    EXPECT_EQ(out, f);
    f->Release();
    // Read after the extra reference is dropped but before the last one, while the frame is still
    // accounted under type 17. The rise in type 18 is then exactly the size of this one free
    // frame.
    const int64_t video = GetMemoryTypeBytes(18);
    f->Release(); // given back: accounted as "Video" from now on
    EXPECT_EQ(GetMemoryTypeBytes(18), video + Impl()->BytesFree());
    EXPECT_EQ(m_pool->QueryInterface(IID_IWOXVideoFrame, &out), E_NOINTERFACE);
}

TEST_F(Pool, ThreadsShareOnePool) {
    const int64_t total0 = GetVideoAllocatorTotalBytes(), allocated0 = GetVideoAllocatorAllocatedBytes();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                IWOXVideoFrame* f = nullptr;
                // Widths run from 48 to 50 and are shifted by the thread number, so four threads
                // compete for three layouts. Odd rounds return their frame to the pool, even
                // rounds do not.
                VideoFrameRequest r = Rgb(48 + (i + t) % 3, 27);
                if (SUCCEEDED(
                        m_pool->AllocVideoFrame(&f, &r, (i % 2) ? AVF_REUSABLE : 0, __FILE__, __LINE__))) {
                    f->GetBits()[0] = static_cast<BYTE>(i);
                    f->Release();
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(GetVideoAllocatorAllocatedBytes(), allocated0);
    // With no handle left, whatever the total still holds above its start must be lying free in
    // this pool.
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0 + Impl()->BytesFree());
    // Each thread holds one frame at a time, so at most four are in use and trimming can always
    // get down to five.
    EXPECT_LE(Impl()->FreeCount(), 5);
}

TEST_F(Pool, HandlesReleasedWhileThePoolDiesFreeEverything) {
    const int64_t total0 = GetVideoAllocatorTotalBytes(), allocated0 = GetVideoAllocatorAllocatedBytes();
    for (int round = 0; round < 20; ++round) {
        IWOXVideoAllocator* pool = nullptr;
        ASSERT_EQ(CreateVideoAllocator(&pool, "Dying"), S_OK);
        // Each thread releases only its own eight handles, half of them reusable. What the threads
        // share is the pool behind them.
        std::vector<std::vector<IWOXVideoFrame*>> held(4);
        for (int t = 0; t < 4; ++t)
            for (int i = 0; i < 8; ++i) {
                IWOXVideoFrame* f = nullptr;
                VideoFrameRequest r = Rgb(16, 8 + i);
                ASSERT_EQ(pool->AllocVideoFrame(&f, &r, (i % 2) ? AVF_REUSABLE : 0, __FILE__, __LINE__),
                          S_OK);
                held[t].push_back(f);
            }
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                // Four workers and the main thread each add one, and nobody goes on before the
                // count is 5. The releases then start as close together as possible, and twenty
                // rounds vary their order.
                while (ready.load() < 5) {
                }
                for (IWOXVideoFrame* f : held[t])
                    f->Release();
            });
        ++ready;
        while (ready.load() < 5) {
        }
        // This drops the test's own reference while handles are being released. Frames may come
        // back before or after it, and the counters must return to their start either way.
        pool->Release();
        // The threads use `held` and `ready` by reference, so they must end before the round's
        // locals go away.
        for (std::thread& th : threads)
            th.join();
    }
    EXPECT_EQ(GetVideoAllocatorTotalBytes(), total0);
    EXPECT_EQ(GetVideoAllocatorAllocatedBytes(), allocated0);
}

TEST(PoolRegistry, DefaultComesFirstAndIsMadeOnce) {
    IWOXVideoAllocator* other = nullptr;
    // Made before this test asks for the global pool, so the order checked below cannot simply
    // follow from the order of creation here.
    ASSERT_EQ(CreateVideoAllocator(&other, "Export"), S_OK);
    std::vector<IWOXVideoAllocator*> globals(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes to its own element, and the vector is not resized meanwhile, so the
    // references stay valid without a lock.
    for (IWOXVideoAllocator*& g : globals)
        threads.emplace_back([&g] { GetGlobalVideoAllocator(&g); });
    for (std::thread& th : threads)
        th.join();
    for (IWOXVideoAllocator* g : globals)
        EXPECT_EQ(g, globals[0]);
    std::vector<std::string> names;
    ForEachVideoAllocator([&](CWOXVideoAllocator*, const char* name) { names.push_back(name); });
    // Other pools may be alive as well, so only a lower bound, the first name and the last name
    // are checked.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.front(), "Default");
    EXPECT_EQ(std::count(names.begin(), names.end(), "Default"), 1);
    EXPECT_EQ(names.back(), "Export");
    // Each of the eight calls returned a reference of its own to the same pool, so eight Releases
    // are due.
    for (IWOXVideoAllocator* g : globals)
        g->Release();
    other->Release();
    names.clear();
    ForEachVideoAllocator([&](CWOXVideoAllocator*, const char* name) { names.push_back(name); });
    // The last Release also takes the pool out of the registry.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Export"), 0);
}

// Readers, display modes and plug-ins call frames and pools through their tables of operations:
// the slots keep their numbers.
TEST_F(Pool, OperationsSitInTheirSlots) {
    // The buffer is wider than the picture, 32 against 24, so slot 11 cannot pass by returning the
    // visible width.
    IWOXVideoFrame* f = Alloc(Rgb(24, 12, 32), AVF_ALPHA);
    // The first pointer in the object leads to its table. Slots 0 to 2 belong to IUnknown, so an
    // interface's own operations start at 3. The object is passed as an ordinary first argument,
    // as member functions take it on 64-bit Windows.
    auto slot = [](void* object, int index) { return (*reinterpret_cast<void***>(object))[index]; };
    using Flags = DWORD (*)(IWOXVideoFrame*);
    using BufferWidth = LONG (*)(IWOXVideoFrame*);
    using Header = BITMAPINFOHEADER* (*)(IWOXVideoFrame*);
    using SetFlags = HRESULT (*)(IWOXVideoFrame*, DWORD);
    // The handle and the inner frame implement the same interface in different classes, so both
    // tables are checked. The flags go back to 0 at the end because the handle forwards to that
    // inner frame.
    for (IWOXVideoFrame* frame : {f, static_cast<IWOXVideoFrame*>(AsStandardVideoFrame(f))}) {
        EXPECT_EQ(reinterpret_cast<Header>(slot(frame, 3))(frame), frame->GetBitmapInfo());
        EXPECT_EQ(reinterpret_cast<Header>(slot(frame, 5))(frame), frame->GetAlphaBitmapInfo());
        EXPECT_EQ(reinterpret_cast<BufferWidth>(slot(frame, 11))(frame), 32);
        EXPECT_EQ(reinterpret_cast<SetFlags>(slot(frame, 15))(frame, VFF_ALPHA_HIDDEN), S_OK);
        EXPECT_EQ(reinterpret_cast<Flags>(slot(frame, 13))(frame), VFF_ALPHA_HIDDEN);
        frame->SetFlags(0);
    }
    using Alloc =
        HRESULT (*)(IWOXVideoAllocator*, IWOXVideoFrame**, const VideoFrameRequest*, DWORD, const char*, int);
    IWOXVideoFrame* second = nullptr;
    VideoFrameRequest r = Rgb(8, 8);
    EXPECT_EQ(reinterpret_cast<Alloc>(slot(m_pool, 3))(m_pool, &second, &r, 0, __FILE__, __LINE__), S_OK);
    ASSERT_NE(second, nullptr);
    second->Release();
    f->Release();
}
