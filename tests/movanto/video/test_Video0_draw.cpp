// The threaded renderer: the newest request wins, the synchronous road, closed and deleted
// arrangements, readiness that cannot be lost, and the bounded stop.
#include "video/Video0_draw.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Lets a test stop a paint halfway. `hold` is a manual-reset event: while reset it blocks each
// paint, once set it lets all through. `started` resets itself, so one wait uses up one signal.
struct PaintLog {
    std::mutex lock;
    std::vector<int32_t> positions;
    HANDLE hold = CreateEventA(nullptr, TRUE, TRUE, nullptr); // open: paints run through
    HANDLE started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ~PaintLog() {
        CloseHandle(hold);
        CloseHandle(started);
    }
};
// The paint callback has no argument for a context, so it finds the current test's log here.
PaintLog* g_log = nullptr;

// Signals first, then waits, and records the position only after being let go, so the list holds
// paints that got past the hold. The mutex is taken after the wait; held during it, Painted()
// would block together with the paint.
void RecordingPaint(ProjektInfo*, int32_t position, uint32_t) {
    SetEvent(g_log->started);
    WaitForSingleObject(g_log->hold, INFINITE);
    std::lock_guard<std::mutex> g(g_log->lock);
    g_log->positions.push_back(position);
}

class ThreadedRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The global settings are copied before the defaults overwrite them, and TearDown writes
        // the copy back.
        m_saved = std::make_unique<TSaveSampleBase>(SaveSampleBase);
        SetSaveSampleBaseDefaults();
        m_arrangement = std::make_unique<ProjektInfo>();
        std::memset(m_arrangement.get(), 0, sizeof(ProjektInfo));
        m_arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        // Only an arrangement on this list counts as open, and the renderer paints no other.
        ListAddTail(&SampleBase->sb_PLProjektList.list, reinterpret_cast<TListNode*>(m_arrangement.get()),
                    &SampleBase->sb_PLProjektList.count, 0);
        // Has to be set before the callback is installed, because the callback uses it unchecked.
        g_log = &m_log;
        SetThreadedRenderPaint(RecordingPaint);
    }
    // The order matters: a paint still waiting at `hold` is let go first, then both renderers end,
    // and only then do the callback, the arrangement and the sample base go, all of which a
    // running paint could still use.
    void TearDown() override {
        SetEvent(m_log.hold);
        m_renderer.reset();
        GetThreadedRenderer().Stop();
        SetThreadedRenderPaint(nullptr);
        ListRemove(reinterpret_cast<TListNode*>(m_arrangement.get()), &SampleBase->sb_PLProjektList.count, 0);
        SaveSampleBase = *m_saved;
        FreeSampleBase();
    }
    // Returns a copy made under the lock, as the render thread may append at any moment.
    std::vector<int32_t> Painted() {
        std::lock_guard<std::mutex> g(m_log.lock);
        return m_log.positions;
    }
    ProjektInfo* A() { return m_arrangement.get(); }

    PaintLog m_log;
    std::unique_ptr<ProjektInfo> m_arrangement;
    std::unique_ptr<TSaveSampleBase> m_saved;
    std::unique_ptr<CThreadedDRBAA> m_renderer = std::make_unique<CThreadedDRBAA>();
};

TEST_F(ThreadedRendererTest, RequestsDuringAPaintLeadToOnePaintOfTheNewest) {
    ResetEvent(m_log.hold);
    ASSERT_TRUE(m_renderer->Request(A(), 0, 0, THREAD_PRIORITY_NORMAL, nullptr));
    // Position 0 must really be painting before the others are sent. Otherwise a newer request
    // could replace it, and the list would be {1000} instead of {0, 1000}.
    ASSERT_EQ(WaitForSingleObject(m_log.started, 30000), WAIT_OBJECT_0);
    for (int32_t i = 1; i <= 10; ++i)
        m_renderer->Request(A(), i * 100, 0, THREAD_PRIORITY_NORMAL, nullptr);
    EXPECT_TRUE(m_renderer->IsBusy());
    SetEvent(m_log.hold);
    ASSERT_TRUE(m_renderer->WaitForReady(30000));
    EXPECT_EQ(Painted(), (std::vector<int32_t>{0, 1000}));
    EXPECT_TRUE(m_renderer->WaitForReady(0)) << "readiness is a state a later wait still sees";
}

TEST_F(ThreadedRendererTest, WithoutCursorThreadingThePaintIsSynchronous) {
    // 0x1D is 0x1F without bit 0x02, and 0x02 is that bit alone. Both stay synchronous, so the bit
    // is needed but not enough by itself.
    const int32_t flags[] = {0x1D, 0x02, 0x00};
    int32_t position = 1;
    for (int32_t f : flags) {
        SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = f;
        DrawRealTimeBMPandAviThreaded(A(), position, 0);
        // Checked without a wait: the paint has to be finished when the call returns. The position
        // changes each round, so an older entry cannot satisfy the check.
        EXPECT_EQ(Painted().back(), position) << f;
        EXPECT_FALSE(GetThreadedRenderer().IsRunning()) << f;
        ++position;
    }
    SaveSampleBase.ssb_ThreadedArrangerHandlingFlags = 0x1F;
    DrawRealTimeBMPandAviThreaded(A(), 50, 0);
    ASSERT_TRUE(GetThreadedRenderer().WaitForReady(30000));
    EXPECT_EQ(Painted().back(), 50);
    EXPECT_TRUE(GetThreadedRenderer().IsRunning());
}

TEST_F(ThreadedRendererTest, ClosedAndDeletedArrangementsAreNotPainted) {
    // Never put on the list. The request is still accepted and readiness still comes; only the
    // paint is left out.
    ProjektInfo closed{};
    ASSERT_TRUE(m_renderer->Request(&closed, 7, 0, THREAD_PRIORITY_NORMAL, nullptr));
    ASSERT_TRUE(m_renderer->WaitForReady(30000));
    EXPECT_TRUE(Painted().empty()) << "not an open arrangement";

    ResetEvent(m_log.hold);
    ASSERT_TRUE(m_renderer->Request(A(), 1, 0, THREAD_PRIORITY_NORMAL, nullptr));
    ASSERT_EQ(WaitForSingleObject(m_log.started, 30000), WAIT_OBJECT_0);
    m_renderer->Request(A(), 2, 0, THREAD_PRIORITY_NORMAL, nullptr);
    // The deletion drops the pending request and waits for the paint that runs. The paint is
    // let go only once the deletion has begun, so the pending request cannot slip in before it.
    std::atomic<bool> forgetting{false};
    // A second thread is needed because ForgetArrangement blocks this one until the paint has
    // ended, and the paint waits for `hold`.
    std::thread release([&] {
        while (!forgetting.load())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        SetEvent(m_log.hold);
    });
    forgetting = true;
    m_renderer->ForgetArrangement(A());
    release.join();
    EXPECT_FALSE(m_renderer->IsBusy());
    ASSERT_TRUE(m_renderer->WaitForReady(30000));
    // Position 2 was pending when the arrangement was forgotten and must not appear.
    EXPECT_EQ(Painted(), std::vector<int32_t>{1});
}

TEST_F(ThreadedRendererTest, AStopDuringALongPaintIsBoundedAndTheThreadEndsAfterIt) {
    ResetEvent(m_log.hold);
    ASSERT_TRUE(m_renderer->Request(A(), 3, 0, THREAD_PRIORITY_BELOW_NORMAL, nullptr));
    ASSERT_EQ(WaitForSingleObject(m_log.started, 30000), WAIT_OBJECT_0);
    // The paint is still held, so this call returns only because its wait has a limit; the thread
    // is then still alive.
    m_renderer->Stop(); // gives up waiting; nothing is killed
    EXPECT_TRUE(m_renderer->IsRunning());
    SetEvent(m_log.hold);
    ASSERT_TRUE(m_renderer->WaitForReady(30000));
    EXPECT_EQ(Painted(), std::vector<int32_t>{3}) << "the paint in progress finished";
    // An earlier Stop does not bar the renderer from further use.
    EXPECT_TRUE(m_renderer->Request(A(), 4, 0, THREAD_PRIORITY_NORMAL, nullptr)) << "a new request starts again";
    ASSERT_TRUE(m_renderer->WaitForReady(30000));
    EXPECT_EQ(Painted().back(), 4);
}

} // namespace
