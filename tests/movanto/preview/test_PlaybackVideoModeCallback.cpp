/*
 * Checks a repaint callback that owns a message-only window: its reference counting, when a
 * repaint request runs at once, when it waits in the message queue and when it is dropped. A test
 * subclass counts the repaints and chooses between sending and posting, and a posted request shows
 * its effect after the test has drained the queue by hand. Callbacks come from new and end with
 * their last Release, which also takes the window away. The playing state reaches the callback
 * through process-wide hooks, so the test that installs them removes them again.
 */
#include "preview/PlaybackVideoModeCallback.h"

#include "audio/samples/PlaybackState.h"
#include "video/VideoModeInterfaces.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Answers null, so a base repaint gets no project from it; the count shows whether the repaint
// reached the monitor at all.
struct CountingMonitor final : IVideoMonitorArrangement {
    ProjektInfo* GetVIP() override {
        ++asked;
        return nullptr;
    }
    int asked = 0;
};

// A callback whose repaint is counted and whose post-or-send choice the test makes.
class TestCallback final : public CWoxPlaybackVideoModeCallback {
public:
    using CWoxPlaybackVideoModeCallback::CWoxPlaybackVideoModeCallback;
    int repaints = 0;
    bool post = false;
    bool forwardToBase = false;

protected:
    void RepaintTarget() override {
        ++repaints;
        // The count rises before the base runs, so a repaint is counted even when the base finds
        // no monitor.
        if (forwardToBase)
            CWoxPlaybackVideoModeCallback::RepaintTarget();
    }
    bool PostsRepaint() override { return post; }
};

// Takes messages until the queue is empty and never waits for one. It sees the calling thread's
// messages alone, so it must run on the thread that created the callback.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool g_playing = false;
const TPlaybackHooks kPlayingHooks{[](ProjektInfo*, uint32_t) { return g_playing; }, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr};

TEST(PlaybackVideoModeCallback, InterfacesAndMessageOnlyWindow) {
    auto* callback = new CWoxPlaybackVideoModeCallback(nullptr);
    ASSERT_NE(callback->MessageWindow(), nullptr);
    char cls[64] = {};
    GetClassNameA(callback->MessageWindow(), cls, sizeof cls);
    EXPECT_STREQ(cls, "CWoxPlaybackVideoModeCallbackMsgWindow");
    EXPECT_EQ(GetParent(callback->MessageWindow()), nullptr);

    void* out = nullptr;
    EXPECT_EQ(callback->QueryInterface(IID_IWoxPlaybackVideoModeCallback, &out), S_OK);
    EXPECT_EQ(out, static_cast<IWoxPlaybackVideoModeCallback*>(callback));
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, &out), S_OK);
    // out still holds the pointer from the query before, so the null check after this proves that
    // a refused query clears it.
    EXPECT_EQ(callback->QueryInterface(IID_IWoxVideoMode, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // The count started at 1; two interfaces handed out make 3.
    EXPECT_EQ(callback->Release(), 2u);
    EXPECT_EQ(callback->Release(), 1u);
    // The handle is read first because the last Release frees the callback.
    const HWND window = callback->MessageWindow();
    EXPECT_EQ(callback->Release(), 0u);
    EXPECT_FALSE(IsWindow(window));
}

TEST(PlaybackVideoModeCallback, SentAtOncePostedLaterIgnoredWhilePlaying) {
    auto* callback = new TestCallback(nullptr);
    callback->OnModeNeedsRepaint(0);
    EXPECT_EQ(callback->repaints, 1); // sent: done before the call returns

    callback->post = true;
    callback->OnModeNeedsRepaint(0);
    EXPECT_EQ(callback->repaints, 1);
    PumpMessages();
    EXPECT_EQ(callback->repaints, 2);

    SetPlaybackHooks(&kPlayingHooks);
    g_playing = true;
    callback->post = false;
    callback->OnModeNeedsRepaint(0);
    callback->post = true;
    callback->OnModeNeedsRepaint(0);
    PumpMessages();
    EXPECT_EQ(callback->repaints, 2);
    g_playing = false;
    SetPlaybackHooks(nullptr);
    callback->Release();
}

TEST(PlaybackVideoModeCallback, RequestsFromAnotherThreadAreAnsweredOnTheWindowThreadOnceEachWhileQueued) {
    auto* callback = new TestCallback(nullptr);
    callback->post = false; // the thread alone makes it posted
    std::thread mode([callback] {
        for (int i = 0; i < 50; ++i)
            callback->OnModeNeedsRepaint(0);
    });
    mode.join();
    // All fifty calls have returned, yet nothing is painted until this thread pumps. A blocking
    // send would hang here, since join handles no messages.
    EXPECT_EQ(callback->repaints, 0);
    PumpMessages();
    EXPECT_EQ(callback->repaints, 1); // fifty requests while one waited: one paint
    std::thread again([callback] { callback->OnModeNeedsRepaint(0); });
    again.join();
    PumpMessages();
    EXPECT_EQ(callback->repaints, 2); // answered requests leave room for the next
    callback->Release();
}

TEST(PlaybackVideoModeCallback, PostedRequestOutlivingTheCallbackIsDropped) {
    auto* callback = new TestCallback(nullptr);
    callback->post = true;
    callback->OnModeNeedsRepaint(0);
    callback->Release();
    PumpMessages(); // the window went with the callback: nothing runs on a freed object
    SUCCEED();
}

TEST(PlaybackVideoModeCallback, DetachForgetsTheMonitor) {
    CountingMonitor monitor;
    auto* callback = new TestCallback(&monitor);
    callback->forwardToBase = true;
    EXPECT_EQ(callback->Monitor(), &monitor);
    callback->OnModeNeedsRepaint(0);
    EXPECT_EQ(monitor.asked, 1);
    EXPECT_EQ(callback->Detach(), S_OK);
    EXPECT_EQ(callback->Monitor(), nullptr);
    // The repaint itself still runs after Detach, so repaints reaches 2 while asked stays at 1.
    callback->OnModeNeedsRepaint(0);
    EXPECT_EQ(monitor.asked, 1);
    EXPECT_EQ(callback->repaints, 2);
    callback->Release();
}

} // namespace
