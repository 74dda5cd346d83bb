/*
 * Drags files with win32::DragFilesOut onto a Python XDND window, with xdotool playing mouse and
 * keyboard on a private Xvfb display. The call returns only when the drag is over, so the fixture
 * tests run it through std::async and move, press and release from the test's own thread. The
 * target writes what it sees to out.txt, which StartTarget renews and TargetSaw polls. One test
 * gives the dragging thread a window and a timer of its own and counts their callbacks in two
 * atomics; the last needs no server and checks calls refused before a drag starts.
 */
#include "TestSupport.h"

#include <windows.h>
#include <win32/filedrop.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

namespace {

// Files dragged out of the program onto another program's XDND window (python3-xlib's
// xdnd_target.py), the button held and moved by xdotool while DragFilesOut runs.
class XdndSource : public ::testing::Test {
protected:
    void SetUp() override {
        // The probe uses /usr/bin/python3, the same interpreter StartTarget runs, so it looks for
        // Xlib where the target will.
        if (!testsupport::HaveTool("Xvfb") || !testsupport::HaveTool("xdotool") ||
            testsupport::RunCommand("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0)
            GTEST_SKIP() << "Xvfb, xdotool or python3-xlib is missing";
        xvfb = std::make_unique<testsupport::ScopedXvfb>(dir, "800x600x24");
        ASSERT_FALSE(xvfb->Display().empty()) << xvfb->Log();
        const char* headless = std::getenv("MOVANTO_HEADLESS");
        savedHeadless = headless ? headless : "";
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        unsetenv("MOVANTO_HEADLESS");
    }
    void TearDown() override {
        // Null after a skip, when no variable has been changed yet.
        if (!xvfb)
            return;
        if (!savedHeadless.empty())
            setenv("MOVANTO_HEADLESS", savedHeadless.c_str(), 1);
        unsetenv("DISPLAY");
    }
    // The target window at 400,100 of 200 x 200; what it printed comes to out.txt.
    void StartTarget() {
        // The shell truncates the file only inside the background job, perhaps after the first
        // read below, so an old "ready" left here could end the wait too early.
        std::remove(dir.file("out.txt").c_str());
        // The closing & makes the shell return at once: 0 says that the job was launched, and the
        // loop waits up to five seconds for the window.
        ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + xvfb->Display() +
                                          " /usr/bin/python3 " MOVANTO_TEST_TOOLS
                                          "/xdnd_target.py 400 100 200 200 15 >'" +
                                          dir.file("out.txt") + "' 2>&1 &"),
                  0);
        for (int i = 0;
             i < 100 && testsupport::ReadFileText(dir.path() / "out.txt").find("ready") == std::string::npos;
             ++i)
            Sleep(50);
    }
    // Presses the button at 100,100, runs the drag while xdotool moves to (x, y), then keys (if
    // any) and the release; the drag's answer and effect.
    HRESULT DragTo(const std::vector<std::string>& paths, int x, int y, const char* keys, DWORD* effect) {
        xvfb->Xdotool("mousemove 100 100 mousedown 1");
        // The lambda holds references to the arguments, which is sound because get() below waits
        // for the thread before DragTo returns. The effect may be read only after that.
        auto drag = std::async(std::launch::async,
                               [&] { return win32::DragFilesOut(paths, DROPEFFECT_COPY, effect); });
        Sleep(200);
        // Ten steps along a straight line, so the drag sees motion and not one jump: towards
        // 500,200 the first stop is 140,110 and the last 500,200.
        for (int i = 1; i <= 10; ++i) {
            xvfb->Xdotool("mousemove " + std::to_string(100 + (x - 100) * i / 10) + " " +
                          std::to_string(100 + (y - 100) * i / 10));
            Sleep(40);
        }
        Sleep(300);
        // Keys go out while the button is still down, so Escape meets a drag in progress. The
        // release follows in either case and leaves the button up for the next drag.
        if (keys)
            xvfb->Xdotool(std::string("key ") + keys);
        Sleep(200);
        xvfb->Xdotool("mouseup 1");
        return drag.get();
    }
    // The target's lines, once it finished or after five seconds.
    std::string TargetSaw() {
        std::string out;
        // When time runs out the text read so far is returned, so a failing check can print it.
        for (int i = 0; i < 100; ++i) {
            out = testsupport::ReadFileText(dir.path() / "out.txt");
            if (out.find("finished") != std::string::npos)
                break;
            Sleep(50);
        }
        return out;
    }
    testsupport::ScopedTempDir dir;
    std::unique_ptr<testsupport::ScopedXvfb> xvfb;
    std::string savedHeadless;
};

TEST_F(XdndSource, TheTargetUnderTheReleaseGetsTheListAndEscapeOrNoTargetDropsNothing) {
    const std::vector<std::string> paths = {dir.file("clip été.avi"), dir.file("b.wav")};
    StartTarget();
    // 99 is none of the expected effects, so the check below shows that the call wrote its answer.
    DWORD effect = 99;
    // 500,200 lies inside the target, which covers 400 to 599 across and 100 to 299 down.
    const HRESULT dropped = DragTo(paths, 500, 200, nullptr, &effect);
    const std::string saw = TargetSaw();
    EXPECT_EQ(dropped, DRAGDROP_S_DROP) << saw;
    EXPECT_EQ(effect, DROPEFFECT_COPY) << saw;
    EXPECT_NE(saw.find("enter 5 text/uri-list"), std::string::npos) << saw;
    // The paths, with their space and accents, must come back decoded, in order and with nothing
    // between the last one and "finished".
    EXPECT_NE(saw.find("file " + paths[0] + "\nfile " + paths[1] + "\nfinished"), std::string::npos) << saw;

    StartTarget();
    effect = 99;
    EXPECT_EQ(DragTo(paths, 500, 200, "Escape", &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    Sleep(300);
    // Read after a fixed pause instead of through TargetSaw, which would wait for "finished"; this
    // round expects a leave and no drop.
    const std::string escaped = testsupport::ReadFileText(dir.path() / "out.txt");
    EXPECT_NE(escaped.find("leave"), std::string::npos) << escaped;
    EXPECT_EQ(escaped.find("drop"), std::string::npos) << escaped;

    // Released beside the target: over no window that takes drops.
    effect = 99;
    // The ten stops run from 160,140 to 700,500 and pass 400,300, one row below the target, so
    // none of them is over it.
    EXPECT_EQ(DragTo(paths, 700, 500, nullptr, &effect), DRAGDROP_S_CANCEL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
}

// Both counters are raised on the drag's thread and read on the test's thread, hence atomic.
std::atomic<int> g_ticks{0};
std::atomic<int> g_paints{0};

// A timer procedure runs when its thread dispatches WM_TIMER, so during the drag it counts only if
// DragFilesOut keeps pumping messages.
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

LRESULT CALLBACK CountPaint(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // BeginPaint validates the window. Without it WM_PAINT would keep coming back and the
        // count would say nothing.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        ++g_paints;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The drag's thread keeps its windows painted and its timers firing while the button is held.
TEST_F(XdndSource, WhileTheButtonIsHeldTheThreadsTimersAndPaintingGoOn) {
    StartTarget();
    xvfb->Xdotool("mousemove 100 100 mousedown 1");
    g_ticks = 0;
    g_paints = 0;
    auto drag = std::async(std::launch::async, [&] {
        // Window and timer are made on the dragging thread because their messages go to the thread
        // that created them.
        WNDCLASSA wc{};
        wc.lpfnWndProc = CountPaint;
        wc.lpszClassName = "XdndSourcePaintCount";
        RegisterClassA(&wc);
        HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
        MSG m;
        // Drains the messages of the window's creation, its first paint included, before the count
        // restarts. The paint asked for by InvalidateRect is then left for the loop inside
        // DragFilesOut.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        g_paints = 0;
        // With no window the id passed in is ignored, and KillTimer needs the one returned here.
        const UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
        InvalidateRect(w, nullptr, FALSE);
        DWORD effect = 0;
        const HRESULT answer = win32::DragFilesOut({dir.file("a.wav")}, DROPEFFECT_COPY, &effect);
        KillTimer(nullptr, timer);
        DestroyWindow(w);
        return answer;
    });
    Sleep(300);
    xvfb->Xdotool("mousemove 500 200");
    Sleep(700);
    xvfb->Xdotool("mouseup 1");
    // get() comes first, so the thread has ended and the counters are final when they are read.
    EXPECT_EQ(drag.get(), DRAGDROP_S_DROP) << TargetSaw();
    EXPECT_GE(g_paints.load(), 1);
    // One second at 20 ms allows about 50 ticks; asking for 10 leaves room for a slow machine.
    EXPECT_GE(g_ticks.load(), 10); // a tick each 20 ms of the second the button was held
}

TEST(XdndSourceArguments, NothingToDragOrNoDisplayAnswersAtOnce) {
    DWORD effect = 99;
    // Both E_INVALIDARG answers are expected whatever DISPLAY holds, so the arguments are judged
    // before the display is looked for.
    EXPECT_EQ(win32::DragFilesOut({}, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // 0x80 contains none of the copy, move and link bits.
    EXPECT_EQ(win32::DragFilesOut({"/tmp/a.wav"}, 0x80, &effect), E_INVALIDARG);
    const char* display = std::getenv("DISPLAY");
    // Saved as a string before unsetenv, so that the variable can be put back for later tests in
    // the same process.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(win32::DragFilesOut({"/tmp/a.wav"}, DROPEFFECT_COPY, &effect), E_FAIL);
    if (!saved.empty())
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
