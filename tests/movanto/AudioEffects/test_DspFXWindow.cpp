// The frame of effect dialogs, driven through the audio host's effect window operations: the
// effect dialog inside it gets closing, moving and keys first; modal runs answer a result block;
// the skinned frame renders like the reviewed picture (ImageMagick compares the capture).
#include "AudioEffects/DspFXWindow.h"

#include "AudioEffects/AudioHost.h"
#include "TestSupport.h"
#include "core/AppServices.h"

#include "win32/present.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The effect's dialog inside the frame: handles WM_CLOSE itself, counts moves and keys.
class CEffectDialog : public CWnd {
public:
    int closes = 0, moves = 0, keys = 0;
    LPARAM lastMove = 0;
    BOOL PreTranslateMessage(MSG* msg) override {
        // Returning TRUE marks the key press as consumed, so a TRUE from the frame's own
        // PreTranslateMessage shows that the dialog was asked. Other messages return FALSE and
        // stay open to normal handling.
        if (msg->message == WM_KEYDOWN) {
            ++keys;
            return TRUE;
        }
        return FALSE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_CLOSE stops here and never reaches CWnd, whose default handling would destroy the
        // window. WM_MOVE below is only counted and then passed on.
        if (message == WM_CLOSE) {
            ++closes;
            return 0;
        }
        if (message == WM_MOVE) {
            ++moves;
            lastMove = lParam;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class DspFXWindowTest : public ::testing::Test {
protected:
    // The service table and the GUI thread id are process-wide, so both are saved before they are
    // changed. The current thread becomes the GUI thread because the test itself creates the
    // frames and sends them messages.
    void SetUp() override {
        saved = GetAudioHostServices();
        savedGui = GetGuiThreadId();
        SetGuiThreadId(GetCurrentThreadId());
        RegisterEffectWindowServices();
    }
    void TearDown() override {
        SetAudioHostServices(saved);
        SetGuiThreadId(savedGui);
        // The lock and unlock pair with TRUE discards the temporary CWnd objects made for handles
        // during the test, so none is left in the map for a handle that a later test may get
        // again.
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    // Kinds as these tests use them: 0 creates a frame, 1 places and shows it, 2 destroys it, 3
    // attaches the effect's dialog; 4 makes a modal object, 5 asks for its window, 6 runs it, 7
    // and 8 set its callback and the callback's value.
    intptr_t Control(int32_t kind, intptr_t window, intptr_t value, int32_t on) {
        return host.EffectWindowControl(kind, window, value, 0, on);
    }
    TAudioHostServices saved{};
    DWORD savedGui = 0;
    CAudioHost host;
};

TEST_F(DspFXWindowTest, ChildrenGetCloseMoveAndKeysFirst) {
    HWND frame = reinterpret_cast<HWND>(Control(0, 0, 0, 1));
    ASSERT_NE(frame, nullptr);
    auto* window = dynamic_cast<CDspFXWindow*>(CWnd::FromHandlePermanent(frame));
    ASSERT_NE(window, nullptr);
    // The rectangle sets the client area, not the outer size: 330 - 30 = 300 wide and 240 - 40 =
    // 200 high, whatever borders the frame adds.
    const RECT area{30, 40, 330, 240};
    EXPECT_EQ(Control(1, reinterpret_cast<intptr_t>(frame), reinterpret_cast<intptr_t>(&area), 1),
              reinterpret_cast<intptr_t>(frame));
    EXPECT_TRUE(::IsWindowVisible(frame));
    RECT client{};
    ::GetClientRect(frame, &client);
    EXPECT_EQ(client.right - client.left, 300);
    EXPECT_EQ(client.bottom - client.top, 200);

    CEffectDialog effect;
    ASSERT_TRUE(effect.Create(nullptr, "effect", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), window, 100));
    Control(3, reinterpret_cast<intptr_t>(frame), reinterpret_cast<intptr_t>(effect.GetSafeHwnd()), 0);
    EXPECT_EQ(window->GetAttachedWindow(), effect.GetSafeHwnd());

    // The effect's dialog keeps itself open, and without a callback the frame stays too.
    ::SendMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(effect.closes, 1);
    EXPECT_TRUE(::IsWindow(frame));

    effect.moves = 0; // its own creation moved it once
    ::SendMessageA(frame, WM_MOVE, 0, MAKELPARAM(12, 34));
    EXPECT_EQ(effect.moves, 1);
    EXPECT_EQ(effect.lastMove, MAKELPARAM(12, 34));

    // No message loop runs here, so the frame's pre-translation is called by hand with a message
    // addressed to the frame, not to the dialog.
    MSG key{frame, WM_KEYDOWN, VK_SPACE, 0, 0, {}};
    EXPECT_TRUE(window->PreTranslateMessage(&key));
    EXPECT_EQ(effect.keys, 1);
    MSG up{frame, WM_KEYUP, VK_SPACE, 0, 0, {}};
    window->PreTranslateMessage(&up);
    EXPECT_EQ(effect.keys, 1);

    // The child window goes first, while its C++ object on the stack is still alive and the frame
    // still exists.
    effect.DestroyWindow();
    Control(2, reinterpret_cast<intptr_t>(frame), 0, 0);
    EXPECT_FALSE(::IsWindow(frame));
    // The main frame's handle for a frame not asked for; nothing for an unknown kind.
    EXPECT_EQ(Control(0, 0, 0, 0), reinterpret_cast<intptr_t>(GetMainFrameHwnd()));
    EXPECT_EQ(Control(9, 0, 0, 0), 0);
    EXPECT_EQ(Control(5, 0, 0, 0), 0);
    EXPECT_EQ(Control(6, 0, 0, 0), 0);
}

// The callback travels as a bare address without a context of its own, so it shares this global
// with the test: result is its input, value and window are what it saw.
struct InitSeen {
    intptr_t value = 0;
    HWND window = nullptr;
    int result = 0;
};
InitSeen g_seen;

// Ending the dialog from within the callback lets the modal run return without a user. A handle
// without a permanent CDialog object makes the cast null, and nothing is ended.
void EndAtOnce(intptr_t value, HWND window) {
    g_seen.value = value;
    g_seen.window = window;
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window)))
        dialog->EndDialog(g_seen.result);
}

TEST_F(DspFXWindowTest, ModalRunsAnswerWhetherTheResultWasNonZero) {
    for (int result : {0, 1, 7}) {
        SCOPED_TRACE(result);
        // Cleared on each pass, so the value and window checked below cannot come from the
        // previous run.
        g_seen = InitSeen{};
        g_seen.result = result;
        intptr_t object = Control(4, 0, 0, 0);
        ASSERT_NE(object, 0);
        EXPECT_EQ(Control(5, object, 0, 0), 0); // no window yet
        // Callback and value must be in place before kind 6, which returns only when the dialog
        // has ended.
        Control(7, object, reinterpret_cast<intptr_t>(&EndAtOnce), 0);
        Control(8, object, 4242, 0);
        void* block = reinterpret_cast<void*>(Control(6, object, 0, 0));
        ASSERT_NE(block, nullptr);
        // The block holds a flag, not the dialog's result: 7 is answered as 1.
        EXPECT_EQ(*static_cast<int32_t*>(block), result != 0 ? 1 : 0);
        EXPECT_EQ(g_seen.value, 4242);
        EXPECT_NE(g_seen.window, nullptr);
        // The caller owns the result block and gives it back through the host, which also clears
        // the pointer.
        host.FreeHostMemory(&block);
        EXPECT_EQ(block, nullptr);
    }
}

TEST_F(DspFXWindowTest, SkinnedFrameLooksLikeTheReviewedPicture) {
    testsupport::ScopedTempDir out;
    HWND frame = reinterpret_cast<HWND>(Control(0, 0, 0, 1));
    ASSERT_NE(frame, nullptr);
    auto* window = dynamic_cast<CDspFXWindow*>(CWnd::FromHandlePermanent(frame));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetDialogTemplate(), nullptr) << "the frame took the skin's dialog template";
    const RECT area{0, 0, 320, 200};
    Control(1, reinterpret_cast<intptr_t>(frame), reinterpret_cast<intptr_t>(&area), 1);
    const std::string shot = out.file("dspfx.png");
    ASSERT_TRUE(win32::CaptureWindow(frame, shot));
    const std::string reference = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/AudioEffects/dspfx_window.png";
    std::string diff;
    // The AE metric counts differing pixels and compare prints it on stderr, hence the redirection
    // into diff; null: drops the difference image. Exit status 0 means the pictures match.
    const int status =
        testsupport::RunCommand("compare -metric AE '" + shot + "' '" + reference + "' null: 2>&1", &diff);
    EXPECT_EQ(status, 0) << "pixels differing: " << diff << " (capture kept as " << shot << ")";
    EXPECT_EQ(diff, "0");
    Control(2, reinterpret_cast<intptr_t>(frame), 0, 0);
}

} // namespace
