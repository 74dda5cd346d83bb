// The cache reader threads (queue order, duplicates, superseded engine frames, the switches,
// the bounded cooperative stop, crashes) and the threaded frame requests with their results.
#include "PumpUntil.h"
#include "core/AppServices.h"
#include "frames/AviCache.h"
#include "frames/FrameCache.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "frames/TextBitmaps.h"
#include "frames/VideoSettings.h"
#include "frames/bm_lpbi.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A reader that counts its references and tells when the last one goes.
class FakeReader : public IUnknown {
public:
    // A manual-reset event: once the count has come back to one it stays set, so a wait that
    // begins later still succeeds.
    FakeReader() : m_gone(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~FakeReader() { CloseHandle(m_gone); }
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Deletes nothing when the count falls, since the object belongs to the test or its fixture.
    // The count is atomic because the worker and the test's thread both change it.
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 1) // only the test's own reference is left
            SetEvent(m_gone);
        return left;
    }
    // Bounded, so that a reference that is not given back fails the test instead of hanging it.
    bool WaitGone() { return WaitForSingleObject(m_gone, 30000) == WAIT_OBJECT_0; }
    std::atomic<ULONG> m_refs{1};
    HANDLE m_gone;
};

// What the reads of the worker leave behind and how a test steers them. The lock guards the
// positions; the two events are created before the first request is queued and closed after the
// workers are gone, so they are read without it.
struct ReadLog {
    std::mutex lock;
    std::vector<int64_t> positions;
    HANDLE hold = nullptr;    // a read waits for it when set
    HANDLE started = nullptr; // set when a read begins
};
ReadLog* g_log = nullptr;
ProjektInfo* g_source = nullptr;
FakeReader* g_reader = nullptr;

// The caller owns the returned reference. The fill colour 0x336699 lies in memory as 99 66 33,
// which MarkedPixels relies on.
IWOXVideoFrame* MakeFrame(LONG width, LONG height) {
    BITMAPINFOHEADER* dib = AllocDIB(width, height, 24, 18);
    FillBitmapRGB(dib, GetDIBBits(dib), 0x336699, nullptr);
    return NewVideoFrame(dib, nullptr, -1.0, 0, true, 18);
}

const CacheReadServices kReadServices = {
    [](IUnknown*, int64_t position, const char*, int) -> IWOXVideoFrame* {
        if (g_log->started)
            SetEvent(g_log->started);
        if (g_log->hold)
            WaitForSingleObject(g_log->hold, INFINITE);
        // Taken after the wait: a read that held the lock while it hangs would block a test that
        // looks at the positions meanwhile.
        std::lock_guard<std::mutex> g(g_log->lock);
        g_log->positions.push_back(position);
        return position < 0 ? nullptr : MakeFrame(64, 36);
    },
    nullptr,
    nullptr,
    nullptr,
};

// Gives out the fixture's reader for the fixture's source only; other sources get none.
const SourceReaderServices kSources = {
    [](ProjektInfo* source) -> IUnknown* {
        if (source != g_source)
            return nullptr;
        // The receiver gets a reference of its own, so the count shows how many requests still
        // hold the reader.
        g_reader->AddRef();
        return g_reader;
    },
    [](ProjektInfo*, int64_t position, int64_t* frame) {
        *frame = position; // one position per frame
        return true;
    },
    nullptr,
    [](IUnknown* reader) { return reader == g_reader ? g_source : nullptr; },
};

// A caller's callback that counts its calls.
class CountingCallback : public IThreadedGetFrameCallback {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Doesn't delete at zero: the tests keep the callback on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP OnFrameReady(IWOXVideoFrame* frame, IUnknown*, DWORD low, DWORD) override {
        // Only the low half of the position is kept, which is enough for the small positions used
        // here.
        positions.push_back(low);
        hadFrame = frame != nullptr;
        return S_OK;
    }
    std::atomic<ULONG> m_refs{1};
    std::vector<DWORD> positions;
    bool hadFrame = false;
};

using testsupport::PumpUntil;

class CacheThreadTest : public ::testing::Test {
protected:
    // Sets up one video source and points the globals at members of the fixture, which the
    // captureless service lambdas can't reach by themselves. No worker is started here.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SetSaveSampleBaseDefaults();
        m_source = std::make_unique<ProjektInfo>();
        // The directory and file name set below are joined to the path of the request keys,
        // /media/clip.avi.
        std::memset(m_source.get(), 0, sizeof(ProjektInfo));
        m_source->pi_Type = PI_TYPE_WAVE;
        m_source->pi_SampleFlags = SI_VIDEO;
        std::strcpy(m_source->pi_DirName, "/media/");
        std::strcpy(m_source->pi_FileName, "clip.avi");
        g_source = m_source.get();
        g_reader = &m_reader;
        g_log = &m_log;
        SetCacheReadServices(&kReadServices);
        SetSourceReaderServices(&kSources);
    }
    void TearDown() override {
        // The workers are stopped first, as a running read still uses the services, the log and
        // its events. Stored results follow while the sample base exists, and the events are
        // closed last.
        DestroyCacheReaderThreads();
        DropThreadResults(nullptr, 0);
        DropThreadResults(nullptr, 1);
        SetCacheReadServices(nullptr);
        SetSourceReaderServices(nullptr);
        SetWorkerCrashHandler(nullptr);
        SaveSampleBase = *m_saved;
        FreeSampleBase();
        for (HANDLE h : {m_log.hold, m_log.started})
            if (h)
                CloseHandle(h);
    }
    // Queues with the source as the owner as well, which is what the cancelling tests name.
    // Members not set stay zero, so the request has no engine and no picture holder.
    HRESULT Queue(int32_t kind, int64_t position, IThreadedGetFrameCallback* callback = nullptr) {
        ThreadedFrameRequest r{};
        r.tfr_Source = g_source;
        r.tfr_Position = position;
        r.tfr_Kind = kind;
        r.tfr_Callback = callback;
        r.tfr_Owner = g_source;
        return QueueFrameRequest(&r);
    }
    // Allocated with the memory type of the video cache; a test that keeps the bitmap must free it
    // with the same type.
    BITMAPINFOHEADER* Thumb() { return AllocDIB(16, 9, 24, MEMTYPE_VIDEO_CACHE); }

    std::unique_ptr<ProjektInfo> m_source;
    std::unique_ptr<TSaveSampleBase> m_saved;
    FakeReader m_reader;
    ReadLog m_log;
};

TEST_F(CacheThreadTest, EngineFramesGoFirstDuplicatesAreRefusedAndNewerEngineFramesSupersede) {
    ASSERT_NE(GetCacheReaderThread(0, true), nullptr);
    // The pause keeps the worker from taking requests, so the queue can be filled and counted
    // without a race.
    PauseThreadedRequests(1, 0);
    EXPECT_EQ(Queue(0, 10), S_REQUEST_QUEUED);
    EXPECT_EQ(Queue(0, 10), S_REQUEST_ALREADY_QUEUED);
    EXPECT_EQ(Queue(0, 11), S_REQUEST_QUEUED);
    // Kind 1 is the engine frame. Each newer one replaces the one still waiting, so of 20, 21 and
    // 22 only the last is left beside the thumbnails 10 and 11.
    EXPECT_EQ(Queue(1, 20), S_REQUEST_QUEUED);
    EXPECT_EQ(Queue(1, 21), S_REQUEST_QUEUED);
    EXPECT_EQ(Queue(1, 22), S_REQUEST_QUEUED);
    EXPECT_EQ(GetQueuedRequestCount(0), 3) << "two thumbnails and the last engine frame";
    PauseThreadedRequests(0, 0);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> g(m_log.lock);
        return m_log.positions.size() == 3;
    }));
    // 22 was queued last and is read first; the thumbnails keep the order in which they were
    // queued.
    EXPECT_EQ(m_log.positions, (std::vector<int64_t>{22, 10, 11}));
}

TEST_F(CacheThreadTest, PicturesGoToTheSecondWorker) {
    FrameRequestKey picture, thumb;
    // The last argument is the request's kind: 2 for a picture, 0 for a thumbnail. The kind
    // decides which worker gets the request.
    MakeFrameRequestKey(&picture, g_source, 5, 2);
    MakeFrameRequestKey(&thumb, g_source, 5, 0);
    EXPECT_TRUE(IsPictureRequestKey(picture));
    EXPECT_FALSE(IsPictureRequestKey(thumb));
    EXPECT_STREQ(picture.frk_Path, "/media/clip.avi");
    CountingCallback cb;
    FakeReader holder, engine;
    ThreadedFrameRequest r{};
    r.tfr_Source = g_source;
    r.tfr_Kind = 2;
    r.tfr_Position = 5;
    r.tfr_Callback = &cb;
    r.tfr_Engine = &engine;
    r.tfr_PictureHolder = &holder;
    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    // The second worker is paused so that the request is still waiting when it is counted, looked
    // up by key and cancelled.
    PauseThreadedRequests(1, 1);
    EXPECT_EQ(QueueFrameRequest(&r), S_REQUEST_QUEUED);
    EXPECT_EQ(GetQueuedRequestCount(1), 1);
    EXPECT_EQ(GetQueuedRequestCount(0), 0);
    EXPECT_TRUE(IsFrameRequestQueued(picture));
    CancelAllThreadedRequests(1);
    EXPECT_EQ(GetQueuedRequestCount(1), 0);
    // Checked without pumping messages: a cancel on the test's own thread has given back the
    // references by the time it returns.
    EXPECT_EQ(holder.m_refs.load(), 1u) << "a cancelled request lets go of what it held";
    EXPECT_EQ(engine.m_refs.load(), 1u);
}

TEST_F(CacheThreadTest, SwitchesOfTheThreadingFlags) {
    struct Case {
        int32_t flags;
        uint32_t mask;
        bool on;
    };
    // The pairs fix which flag values switch a kind on: 0x10 turns on pictures but not thumbnails,
    // and 0x04 alone isn't enough for thumbnails.
    const Case cases[] = {
        {0x1F, THREADING_THUMBNAILS, true}, {0x10, THREADING_PICTURES, true}, {0x10, THREADING_THUMBNAILS, false},
        {0x04, THREADING_THUMBNAILS, false}, {0x03, THREADING_CURSOR, true},  {0x00, THREADING_PICTURES, false},
    };
    for (const Case& c : cases) {
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = c.flags;
        EXPECT_EQ(IsThreadingEnabled(c.mask), c.on) << c.flags << " " << c.mask;
    }
    // A copy of the table with one member replaced, so that the shared constant stays as it is for
    // the other tests.
    CacheReadServices recorder = kReadServices;
    recorder.isRecorderActive = [] { return true; };
    SetCacheReadServices(&recorder);
    // These flags include 0x10, which enabled pictures above, so only the active recorder can make
    // the answer false.
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0x1F;
    EXPECT_FALSE(IsThreadingEnabled(THREADING_PICTURES)) << "nothing is threaded while the recorder plays";
}

TEST_F(CacheThreadTest, AStopWaitsBoundedAndTheRunningReadEndsWithItsReferences) {
    m_log.hold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_log.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Queueing starts the worker by itself; no test code creates it here. Request 3 becomes the
    // running read, request 4 waits behind it.
    ASSERT_EQ(Queue(0, 3), S_REQUEST_QUEUED);
    ASSERT_EQ(Queue(0, 4), S_REQUEST_QUEUED);
    // Without this wait the stop could come before the read of 3 has begun, and both requests
    // would be dropped unread.
    ASSERT_EQ(WaitForSingleObject(m_log.started, 30000), WAIT_OBJECT_0);
    DestroyCacheReaderThreads(); // the read hangs: the stop gives up waiting, kills nothing
    // The worker no longer counts as running, although its read still hangs on the event.
    EXPECT_FALSE(IsCacheReaderThreadRunning(0));
    // Lets the abandoned read finish. The event is manual-reset, so a later read would pass too
    // and show up in the log.
    SetEvent(m_log.hold);
    EXPECT_TRUE(m_reader.WaitGone()) << "the finished read and the dropped request released the reader";
    // The log is read under its lock, since the worker was outside the test's control until a
    // moment ago.
    std::lock_guard<std::mutex> g(m_log.lock);
    EXPECT_EQ(m_log.positions, std::vector<int64_t>{3}) << "no read after the stop";
}

// Dropping an owner's requests while the worker reads one of them: the queued one goes unread and
// the call comes back only once the running read has ended. Another owner's read is not waited for.
TEST_F(CacheThreadTest, DroppingAnOwnersRequestsWaitsForItsRunningRead) {
    m_log.hold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_log.started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(Queue(0, 3), S_REQUEST_QUEUED);
    ASSERT_EQ(Queue(0, 4), S_REQUEST_QUEUED);
    ASSERT_EQ(WaitForSingleObject(m_log.started, 30000), WAIT_OBJECT_0);
    // Its address serves as an owner that no request has.
    int other = 0;
    CancelThreadedRequestsOfAndWait({&other}, 0); // not this owner's: back at once
    {
        std::lock_guard<std::mutex> g(m_log.lock);
        // The read logs its position only after the hold, so an empty log shows that the call
        // returned while the read was still hanging.
        EXPECT_TRUE(m_log.positions.empty());
    }
    // The cancel below blocks the test's thread, so another thread has to let the read go. The 50
    // ms give the call time to begin waiting first.
    std::thread release([&] {
        Sleep(50);
        SetEvent(m_log.hold);
    });
    CancelThreadedRequestsOfAndWait({g_source}, 0);
    {
        std::lock_guard<std::mutex> g(m_log.lock);
        EXPECT_EQ(m_log.positions, std::vector<int64_t>{3}) << "the running read ended before the call came back";
    }
    release.join();
    EXPECT_EQ(GetQueuedRequestCount(0), 0);
    // The references may come back a little after the call returns, through messages, hence the
    // pumping.
    EXPECT_TRUE(PumpUntil([&] { return m_reader.m_refs.load() == 1; })) << "both requests let go of the reader";
    std::lock_guard<std::mutex> g(m_log.lock);
    EXPECT_EQ(m_log.positions, std::vector<int64_t>{3}) << "the queued request was dropped unread";
}

TEST_F(CacheThreadTest, AThreadedThumbnailIsStoredAndHandedOutAsAReference) {
    CountingCallback cb;
    IWOXVideoFrame* frame = nullptr;
    // With nothing stored the request is queued and the frame pointer stays null; the picture
    // arrives through the callback.
    EXPECT_EQ(RequestFrameForSample(&frame, g_source, 7, 0, &cb, TFR_QUEUE, 0, g_source), S_REQUEST_QUEUED);
    EXPECT_EQ(frame, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !cb.positions.empty(); }));
    EXPECT_TRUE(cb.hadFrame);
    EXPECT_EQ(GetThreadResultCount(), 1);
    // The same request again is answered from the stored result, at once and with a reference for
    // the caller.
    EXPECT_EQ(RequestFrameForSample(&frame, g_source, 7, 0, &cb, TFR_QUEUE, 0, g_source), S_OK);
    ASSERT_NE(frame, nullptr);
    // The fake read delivers 64 x 36, so the height of 72 shows that the worker scales before it
    // stores.
    EXPECT_EQ(frame->GetBitmapInfo()->biHeight, 72) << "stored at thumbnail size";
    DropThreadResults(g_source, 0);
    EXPECT_NE(frame->GetBits(), nullptr) << "the caller's reference outlives the stored result";
    frame->Release();
}

TEST_F(CacheThreadTest, RequestsWithoutThreadingOrQueueing) {
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0;
    IWOXVideoFrame* frame = nullptr;
    // Without TFR_QUEUE the request only looks for a stored result.
    EXPECT_EQ(RequestFrameForSample(&frame, g_source, 9, 0, nullptr, 0, 0, g_source), E_FAIL)
        << "flags 0 with nothing stored and nothing queued";
    EXPECT_EQ(GetQueuedRequestCount(0), 0);
    // The same flag as in the threaded case, but the answer is S_OK with a frame: the read took
    // place inside the call.
    EXPECT_EQ(RequestFrameForSample(&frame, g_source, 9, 0, nullptr, TFR_QUEUE, 0, g_source), S_OK)
        << "read at once when threading is off";
    ASSERT_NE(frame, nullptr);
    frame->Release();
    EXPECT_EQ(RequestFrameForSample(&frame, nullptr, 9, 0, nullptr, 0, 0, nullptr), E_POINTER);
    // A copy of the source that carries the wave flag and no video flag is refused as an argument.
    ProjektInfo audio = *g_source;
    audio.pi_SampleFlags = SI_WAVE;
    EXPECT_EQ(RequestFrameForSample(&frame, &audio, 9, 0, nullptr, TFR_QUEUE, 0, nullptr), E_INVALIDARG);
}

TEST_F(CacheThreadTest, TheNearestResultWithinTheDistanceAndTheFirstOfEqualOnes) {
    // The returned reference is the caller's and is given back at once; the list keeps the result
    // alive.
    for (int64_t p : {10, 14})
        AddThreadResult(g_source, Thumb(), p, 0, false)->Release();
    struct Case {
        int64_t frame, distance;
        int found; // 0 none, else the position of the result
    };
    // Results lie at 10 and 14. Frame 12 is 2 away from both and takes 10, the one added first.
    // Frame 20 is 6 away from 14, so a distance of 5 finds nothing and 6 finds it: the limit is
    // inclusive.
    const Case cases[] = {{10, 0, 10}, {11, 0, 0}, {12, 2, 10}, {13, 1, 14}, {20, 5, 0}, {20, 6, 14}};
    for (const Case& c : cases) {
        IWOXVideoFrame* f = FindThreadResult(g_source, c.frame, c.distance, 0);
        int found = 0;
        // A frame doesn't know its position, so the list is searched for the result that holds it.
        // With no frame found the loop ends at once and found stays 0.
        for (auto* r = CountedListFirst<ThreadResult>(SampleBase->sb_ThreadResultList); f && r; r = CountedListNext(r))
            if (r->tr_Frame == f)
                found = r->tr_Position;
        EXPECT_EQ(found, c.found) << c.frame << " " << c.distance;
        if (f)
            f->Release();
    }
}

TEST_F(CacheThreadTest, OneEngineFrameALimitOfThousandAndNoCompressedThumbnails) {
    // A copy at another address and so a different source, which shows that the single engine
    // frame is counted over all sources.
    ProjektInfo second = *g_source;
    AddThreadResult(g_source, Thumb(), 1, 1, false)->Release();
    AddThreadResult(&second, Thumb(), 2, 1, false)->Release();
    EXPECT_EQ(GetThreadResultCount(), 1) << "a second engine frame replaces the first";
    // Clears the engine frame, so that only thumbnails of the fixture's source are counted from
    // here on.
    DropThreadResults(nullptr, 1);
    for (int i = 0; i < THREAD_RESULTS_LIMIT; ++i)
        AddThreadResult(g_source, Thumb(), i, 0, false)->Release();
    AddThreadResult(g_source, Thumb(), 5000, 0, false)->Release();
    // The limit is tested before the insertion, so the list holds one more than
    // THREAD_RESULTS_LIMIT; from then on each addition pushes one out.
    EXPECT_EQ(GetThreadResultCount(), THREAD_RESULTS_LIMIT + 1);
    AddThreadResult(g_source, Thumb(), 5001, 0, false)->Release();
    EXPECT_EQ(GetThreadResultCount(), THREAD_RESULTS_LIMIT + 1) << "the least recently used one left";
    BITMAPINFOHEADER* yuv = Thumb();
    yuv->biCompression = 0x32595559; // YUY2
    // A refused bitmap stays the caller's, which is why the test frees it itself.
    EXPECT_EQ(AddThreadResult(g_source, yuv, 6000, 0, false), nullptr);
    // Put back so that the bitmap is freed with the header it was allocated with.
    yuv->biCompression = BI_RGB;
    FreeDIB(yuv, MEMTYPE_VIDEO_CACHE);
    DropCachedFramesOfSample(g_source);
    EXPECT_EQ(GetThreadResultCount(), 0) << "a deleted project's results go";
}

TEST_F(CacheThreadTest, AnExceptionEscapingAWorkerGoesToTheCrashHandler) {
    // Static, because the handler is a captureless lambda and can only reach objects of static
    // lifetime.
    static std::atomic<DWORD> code{0};
    SetWorkerCrashHandler([](DWORD c, void*) { code = c; });
    // The guard runs the function on the calling thread here, so the handler has been called by
    // the time the result is compared. The return type is spelled out because the body only
    // throws.
    const DWORD result = RunGuardedWorker([](void*) -> DWORD { throw std::runtime_error("read failed"); }, nullptr);
    EXPECT_EQ(result, static_cast<DWORD>(-1));
    EXPECT_EQ(code.load(), WORKER_EXCEPTION_CODE);
}

} // namespace

namespace {

// Notes the thread that lets go of its last reference besides the test's own.
class ThreadNotingUnknown : public IUnknown {
public:
    // Offers no other interface; the object serves purely as something for a request to hold.
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 1)
            m_releasedOn = GetCurrentThreadId();
        return left;
    }
    std::atomic<ULONG> m_refs{1};
    std::atomic<DWORD> m_releasedOn{0};
};

} // namespace

// A read that fails delivers nothing, and what its request held is let go on the GUI thread.
TEST_F(CacheThreadTest, AFailedReadEndsOnTheGuiThreadWithoutDelivery) {
    CountingCallback cb;
    ThreadNotingUnknown holder, engine;
    ThreadedFrameRequest r{};
    r.tfr_Source = g_source;
    // The service table of the fixture has no preparation function, so the second worker has
    // nothing to run for this kind.
    r.tfr_Kind = 2; // no picture preparation is registered here: the read fails
    r.tfr_Position = 5;
    r.tfr_Callback = &cb;
    r.tfr_Engine = &engine;
    r.tfr_PictureHolder = &holder;
    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    ASSERT_EQ(QueueFrameRequest(&r), S_REQUEST_QUEUED);
    // The worker hands the finished request back to this thread, which must pump messages before
    // the references can go.
    ASSERT_TRUE(PumpUntil([&] { return holder.m_refs.load() == 1 && engine.m_refs.load() == 1; }));
    // A release on the worker would have noted the worker's thread id. The test's own thread plays
    // the GUI thread.
    EXPECT_EQ(holder.m_releasedOn.load(), GetCurrentThreadId());
    EXPECT_EQ(engine.m_releasedOn.load(), GetCurrentThreadId());
    EXPECT_TRUE(cb.positions.empty());
}

namespace {

// The picture that kPreparing hands out. The test keeps a reference of its own and so can look at
// the pixels after delivery.
IWOXVideoFrame* g_prepared = nullptr;

class MarkTestApp : public CWinApp {
public:
    MarkTestApp() : CWinApp("Movanto") {}
};

// The main window the text glyphs are made for.
struct MainWindow {
    // Declared before the window, so the application object is constructed first and destroyed
    // last.
    MarkTestApp app;
    CWnd window;
    MainWindow() {
        window.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
        SetMainFrameHwnd(window.GetSafeHwnd());
    }
    ~MainWindow() {
        // The glyphs are freed while the main window still exists, and the global handle is
        // cleared before its window is destroyed.
        FreeGlyphs();
        SetMainFrameHwnd(nullptr);
        window.DestroyWindow();
    }
};

// Only the preparation is supplied; the tests that use this table request pictures and no frame
// reads.
const CacheReadServices kPreparing = {
    nullptr,
    [](IUnknown*, IUnknown*, IWOXVideoFrame** frame) -> HRESULT {
        // One reference for the receiver, beside the one the test holds.
        g_prepared->AddRef();
        *frame = g_prepared;
        return S_OK;
    },
    nullptr, nullptr};

// Pixels of the frame that are not its fill.
int MarkedPixels(IWOXVideoFrame* frame) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    // Rows are padded to multiples of four bytes: a width of 320 gives 960, a width of 5 gives 15
    // rounded up to 16.
    const int stride = (3 * h->biWidth + 3) & ~3;
    int n = 0;
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) {
            const BYTE* p = bits + y * stride + 3 * x;
            // Compares in the order blue, green, red, the memory order of the fill 0x336699. A
            // pixel counts as soon as one channel differs.
            n += !(p[0] == 0x99 && p[1] == 0x66 && p[2] == 0x33);
        }
    return n;
}

} // namespace

// With "Mark Bitmaps loaded by separate thread" the prepared picture says so; without it, it is
// left as prepared.
TEST_F(CacheThreadTest, PicturesPreparedOnTheWorkerAreMarkedWhenAsked) {
    MainWindow main;
    // The glyphs come from the main window, on the GUI thread: made here at the mark's height.
    IWOXVideoFrame* scratch = MakeFrame(320, 240);
    DrawTextToBitmap(scratch->GetBitmapInfo(), 0, 0, 14, "", 255, 0, 1);
    scratch->Release();
    ASSERT_TRUE(AreTextGlyphsReady());
    // The fixture saves the sample settings but not these, so the test restores them at its end.
    const TVideoSettings video = VideoSettings;
    SetCacheReadServices(&kPreparing);
    for (int32_t marks : {0, 0x20}) {
        SCOPED_TRACE(marks);
        VideoSettings.vs_DebugMarkFrames = marks;
        g_prepared = MakeFrame(320, 240);
        CountingCallback cb;
        ThreadNotingUnknown holder, engine;
        ThreadedFrameRequest r{};
        r.tfr_Source = g_source;
        r.tfr_Kind = 2;
        // The position differs between the two passes, 0 and 32, so the second request isn't the
        // same as the first.
        r.tfr_Position = marks;
        r.tfr_Callback = &cb;
        r.tfr_Engine = &engine;
        r.tfr_PictureHolder = &holder;
        ASSERT_EQ(QueueFrameRequest(&r), S_REQUEST_QUEUED);
        // Waits for the delivery and for the holder's release, so that the request is over before
        // its objects on the stack go out of scope.
        ASSERT_TRUE(PumpUntil([&] { return !cb.positions.empty() && holder.m_refs.load() == 1; }));
        // Counted on the prepared frame itself: the mark is drawn into the picture that was handed
        // over, not into a copy.
        const int marked = MarkedPixels(g_prepared);
        if (marks)
            EXPECT_GT(marked, 100);
        else
            EXPECT_EQ(marked, 0);
        g_prepared->Release();
    }
    VideoSettings = video;
}

// A cancel from another thread (a render on the threaded renderer) lets go of what the removed
// requests held on the GUI thread.
TEST_F(CacheThreadTest, ACancelFromAnotherThreadEndsTheRequestsOnTheGuiThread) {
    CountingCallback cb;
    ThreadNotingUnknown holder, engine;
    ThreadedFrameRequest r{};
    r.tfr_Source = g_source;
    r.tfr_Kind = 2;
    r.tfr_Position = 5;
    r.tfr_Callback = &cb;
    // The owner is only a key for the cancel below.
    r.tfr_Owner = &holder;
    r.tfr_Engine = &engine;
    r.tfr_PictureHolder = &holder;
    ASSERT_NE(GetCacheReaderThread(1, true), nullptr);
    // Paused, the worker can't take the request, so it is certain that the cancel is what removes
    // it.
    PauseThreadedRequests(1, 1);
    ASSERT_EQ(QueueFrameRequest(&r), S_REQUEST_QUEUED);
    std::thread([&] { CancelThreadedRequestsOf(&holder, 1); }).join();
    // The queue is already empty when the cancelling thread has ended, but the references are
    // still to be released by a message to this thread.
    EXPECT_EQ(GetQueuedRequestCount(1), 0);
    ASSERT_TRUE(PumpUntil([&] { return holder.m_refs.load() == 1 && engine.m_refs.load() == 1; }));
    EXPECT_EQ(holder.m_releasedOn.load(), GetCurrentThreadId());
    EXPECT_EQ(engine.m_releasedOn.load(), GetCurrentThreadId());
    EXPECT_TRUE(cb.positions.empty());
    // Lifts the pause again, so that the second worker isn't left standing.
    PauseThreadedRequests(0, 1);
}

// The background-work display is the worker's progress sink: it sees the worker start over the
// range 0 to 1000, move and end.
TEST_F(CacheThreadTest, TheBackgroundWorkDisplaySeesTheWorkersProgress) {
    CAnimatedBkgWorkDisplay* display = GetAnimatedBkgWorkDisplay();
    // The display is shared by the whole process and may have recorded the progress of earlier
    // tests.
    display->Forget();
    CountingCallback cb;
    IWOXVideoFrame* frame = nullptr;
    ASSERT_EQ(RequestFrameForSample(&frame, g_source, 7, 0, &cb, TFR_QUEUE, 0, g_source), S_REQUEST_QUEUED);
    // Waits for the end mark as well as the delivery, since the callback alone doesn't tell that
    // the worker has reported its end.
    ASSERT_TRUE(PumpUntil([&] { return !cb.positions.empty() && display->Recorded().ends > 0; }));
    const CAnimatedBkgWorkDisplay::Progress& p = display->Recorded();
    // A lower bound only, as the worker may report more than one start; the position likewise is
    // checked against the range and not against a value.
    EXPECT_GE(p.starts, 1);
    EXPECT_EQ(p.minimum, 0);
    EXPECT_EQ(p.low, 0);
    EXPECT_EQ(p.high, 1000);
    EXPECT_GE(p.position, 0);
    EXPECT_LE(p.position, 1000);
    EXPECT_FALSE(p.running);
    display->Forget();
}
