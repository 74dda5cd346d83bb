// The in-place label editor driven by injected input: typing, then Return, Escape or a click
// elsewhere closes it with one notification that carries the typed text and the cancel bit.
#include "WOXLabelDlg.h"

#include <win32/userinject.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens a label editor over a host window, ends the editing in several ways and compares what its
// listener was told. CloseLog copies item, text and state out of the sender during the callback,
// so the tests can check them when the editor is gone. The fixture owns the host and a sibling
// edit that serves as the place to click. Open makes the editor on the heap, and the tests do not
// delete it after a close. Between injecting input and checking the log a test has to run Pump.
struct Closed {
    void* item;
    std::string text;
    UINT32 state;
};

struct CloseLog : CWOX_LabelDlgListener {
    void OnLabelDlgClosed(const CWOX_Sender& sender) override {
        // The cast has no run-time check, so this listener may be added to a CWOX_LabelDlg and to
        // no other sender.
        auto* dlg = static_cast<CWOX_LabelDlg*>(sender.GetOwner());
        EXPECT_EQ(sender.GetId(), 0u);
        closed.push_back({dlg->GetEditedItem(), dlg->GetText(), dlg->GetState()});
    }
    std::vector<Closed> closed;
};

// The message loop of the program: pre-translation through the window tree first.
void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // With null as the stop window the walk goes from the message's window up through its
        // parents. A message consumed on the way must not be dispatched as well, or it would be
        // handled twice.
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

class LabelDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys and focus left from one test would change the next, so the input state is reset
        // before and after.
        win32::ResetInputState();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 60, 200, 80}, &parent, 7));
        ::SetActiveWindow(parent.m_hWnd);
        // Drains what creation and activation have queued, so the test body starts from a settled
        // host.
        Pump();
    }
    void TearDown() override {
        // The child goes first, since destroying the host would take it along.
        other.DestroyWindow();
        parent.DestroyWindow();
        win32::ResetInputState();
    }
    // The listener is attached before Create. With the default mask 0 it is told of the close, as
    // it would be with 0x2 but not with 0x1.
    CWOX_LabelDlg* Open(const char* text, CWOX_Listener* listener, DWORD mask = 0) {
        auto* dlg = new CWOX_LabelDlg;
        dlg->AddListenerWithMask(listener, mask);
        // The address of item serves as an identity to compare with later; its value plays no
        // part.
        EXPECT_TRUE(dlg->Create(&item, text, RECT{10, 10, 150, 30}, &parent));
        Pump();
        return dlg;
    }
    int item = 0;
    CWnd parent;
    CEdit other;
};

TEST_F(LabelDlgTest, OpensOverTheItemWithTheWholeTextSelectedAndFocused) {
    CloseLog log;
    CWOX_LabelDlg* dlg = Open("Clip 1", &log);
    HWND edit = ::GetDlgItem(dlg->m_hWnd, CWOX_LabelDlg::kEditId);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(::GetFocus(), edit);
    EXPECT_EQ(::GetDlgCtrlID(dlg->m_hWnd), 0xFFFF);
    // Masking with the value compared against checks that these bits are set and allows further
    // style bits.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrA(edit, GWL_STYLE)) & 0x50801084u, 0x50801084u);
    DWORD start = 0, end = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The selection ends at 6, the length of "Clip 1", so the first typed character replaces the
    // whole text.
    EXPECT_EQ(end, 6u);
    RECT rc{};
    ::GetWindowRect(dlg->m_hWnd, &rc);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 150);
    // Resizing the editor resizes the edit.
    dlg->SetWindowPos(nullptr, 0, 0, 90, 24, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(edit, &rc);
    // Both rectangles are in screen coordinates, so the size is taken as a difference. The edit
    // must fill the full 90 by 24 of the editor.
    EXPECT_EQ(rc.right - rc.left, 90);
    EXPECT_EQ(rc.bottom - rc.top, 24);
    // The editor is closed within the test because its listener, log, is a local variable.
    win32::InjectKey(VK_ESCAPE, true);
    win32::InjectKey(VK_ESCAPE, false);
    Pump();
    EXPECT_EQ(log.closed.size(), 1u);
}

// How the editing ends, and what the one notification carries.
struct EndCase {
    const char* name;
    int how; // 0 Return, 1 Escape, 2 click elsewhere, 3 OnOK, 4 OnCancel, 5 parent destroyed
    // Escape and OnCancel are the two ways that set the bit. A click elsewhere and the loss of the
    // parent leave it clear, like Return.
    bool cancelled;
};

TEST_F(LabelDlgTest, EveryWayOfEndingGivesOneNotificationWithTheTypedText) {
    const EndCase cases[] = {{"return", 0, false}, {"escape", 1, true}, {"click", 2, false},
                             {"ok", 3, false},     {"cancel", 4, true}, {"parent", 5, false}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CloseLog log;
        CWOX_LabelDlg* dlg = Open("Old", &log);
        // Typing replaces the selected text.
        win32::InjectText("Neu 2");
        Pump();
        switch (c.how) {
        case 0:
        case 1: {
            UINT vk = c.how == 0 ? VK_RETURN : VK_ESCAPE;
            win32::InjectKey(vk, true);
            win32::InjectKey(vk, false);
            break;
        }
        case 2:
            // The click lands in the sibling edit; the editor is not addressed at all and has to
            // end by itself.
            win32::InjectClick(other.m_hWnd, 5, 5);
            break;
        case 3:
            dlg->OnOK();
            break;
        case 4:
            dlg->OnCancel();
            break;
        case 5:
            parent.DestroyWindow();
            break;
        }
        Pump();
        // A fatal check, because the lines below read element 0.
        ASSERT_EQ(log.closed.size(), 1u);
        EXPECT_EQ(log.closed[0].item, &item);
        EXPECT_EQ(log.closed[0].text, "Neu 2");
        EXPECT_EQ((log.closed[0].state & CWOX_LabelDlg::kStateCancelled) != 0, c.cancelled);
        EXPECT_NE(log.closed[0].state & CWOX_LabelDlg::kStateDestroyed, 0u);
        if (c.how == 5) {
            ASSERT_TRUE(
                parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr));
        }
        // In case 5 the edit went down with the host, which has just been made again. In case 2
        // the click used the edit, and a fresh one takes its place. DestroyWindow comes first
        // because Create needs an object without a window.
        if (c.how == 2 || c.how == 5) {
            other.DestroyWindow();
            ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 60, 200, 80}, &parent, 7));
        }
    }
}

TEST_F(LabelDlgTest, ListenersWithoutTheCloseBitAreNotToldAndLaterClosesAreIgnored) {
    CloseLog deaf, all, closeOnly;
    auto* dlg = new CWOX_LabelDlg;
    dlg->AddListenerWithMask(&deaf, 0x1);
    dlg->AddListenerWithMask(&all, 0);
    dlg->AddListenerWithMask(&closeOnly, 0x2);
    ASSERT_TRUE(dlg->Create(nullptr, nullptr, RECT{0, 0, 80, 20}, &parent));
    Pump();
    // The first argument sets bits and the second clears them: 0 becomes 0x10, then 0 again.
    dlg->SetState(0x10, 0);
    EXPECT_EQ(dlg->GetState(), 0x10u);
    dlg->SetState(0, 0x10);
    EXPECT_EQ(dlg->GetState(), 0u);
    // Return, then the focus loss that the destruction causes: still one notification.
    win32::InjectKey(VK_RETURN, true);
    win32::InjectKey(VK_RETURN, false);
    Pump();
    EXPECT_TRUE(deaf.closed.empty());
    ASSERT_EQ(all.closed.size(), 1u);
    // A null text given to Create reads back as an empty string, and a null item stays null.
    EXPECT_EQ(all.closed[0].text, "");
    EXPECT_EQ(all.closed[0].item, nullptr);
    EXPECT_EQ(closeOnly.closed.size(), 1u);
}

TEST_F(LabelDlgTest, AFailedCreateLeavesTheObjectToItsCaller) {
    CloseLog log;
    // This object lives on the stack, so nothing but the end of the test may destroy it, in
    // contrast to the editors made with new.
    CWOX_LabelDlg dlg;
    dlg.AddListener(&log);
    // A child window needs a parent that exists.
    CWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, nullptr, "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND stale = gone.m_hWnd;
    gone.DestroyWindow();
    // Gives Create a parent pointer that is not null but whose window no longer exists.
    CWnd* stalePtr = CWnd::FromHandle(stale);
    EXPECT_FALSE(dlg.Create(nullptr, "x", RECT{0, 0, 10, 10}, stalePtr));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // The text is kept although no window was made, and the listener hears of no close.
    EXPECT_EQ(dlg.GetText(), "x");
    EXPECT_TRUE(log.closed.empty());
}

} // namespace
