/*
 * Drives the Win32 tooltip control purely through window messages, so no real mouse or waiting is
 * needed. The fixture swaps the parent's window procedure for one that records the code of every
 * WM_NOTIFY in g_codes and supplies text when the control asks for it. Tests register tools, relay
 * made-up mouse moves, and then compare visibility, window text and the recorded order of
 * notifications.
 */
#include "test_ctl_support.h"

#include <cstring>

namespace {

// Global because the captureless window procedure below has no other place to store what it hears;
// SetUp empties it before each test.
std::vector<UINT> g_codes;

class ToolTipTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_codes.clear();
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMHDR*>(l);
                                  g_codes.push_back(nm->code);
                                  // The reply is written into the buffer inside the notification
                                  // itself, so no string has to outlive the call.
                                  if (nm->code == TTN_GETDISPINFOA)
                                      std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(l)->szText, "Asked");
                                  return 0;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
    }
    void AddTool(UINT_PTR id, RECT r, LPSTR text) {
        TOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = parent;
        ti.uId = id;
        ti.rect = r;
        ti.lpszText = text;
        ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    }
    // The cursor itself does not move: the control judges by the relayed message, whose
    // coordinates are client coordinates of the parent, like the tool rectangles.
    void MoveTo(int x, int y) {
        MSG m{};
        m.hwnd = parent;
        m.message = WM_MOUSEMOVE;
        m.lParam = MAKELPARAM(x, y);
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    HWND tip = nullptr;
};

TEST_F(ToolTipTest, ShowsAfterTheDelayAndPopsWhenTheMouseLeaves) {
    char text[] = "Play";
    AddTool(1, RECT{0, 0, 50, 50}, text);
    AddTool(2, RECT{60, 0, 100, 50}, LPSTR_TEXTCALLBACKA);
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    MoveTo(10, 10);
    EXPECT_FALSE(IsWindowVisible(tip)); // only after the initial delay
    // Sending the timer message directly stands in for the elapsed delay.
    SendMessageA(tip, WM_TIMER, 1, 0);
    EXPECT_TRUE(IsWindowVisible(tip));
    char shown[16] = {};
    GetWindowTextA(tip, shown, sizeof shown);
    EXPECT_STREQ(shown, "Play");
    MoveTo(70, 10); // onto the other tool: the first tip pops
    EXPECT_FALSE(IsWindowVisible(tip));
    // TTM_POPUP shows the tip at once, without the delay. The second tool has callback text, so
    // the parent is asked and "Asked" appears.
    SendMessageA(tip, TTM_POPUP, 0, 0);
    GetWindowTextA(tip, shown, sizeof shown);
    EXPECT_STREQ(shown, "Asked");
    MoveTo(200, 200);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Only the second tool asks for text, and it does so before its TTN_SHOW; the first already
    // owns "Play".
    EXPECT_EQ(g_codes, (std::vector<UINT>{TTN_SHOW, TTN_POP, TTN_GETDISPINFOA, TTN_SHOW, TTN_POP}));
}

TEST_F(ToolTipTest, ToolTextsAndHitTesting) {
    char text[] = "Old";
    AddTool(7, RECT{0, 0, 20, 20}, text);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent;
    ti.uId = 7;
    char upd[] = "New text";
    ti.lpszText = upd;
    SendMessageA(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    // Four bytes hold three characters and the terminator, so "New text" comes back as "New" with
    // a count of 3.
    char buf[4] = {};
    ti.lpszText = buf;
    EXPECT_EQ(SendMessageA(tip, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti)), 3);
    EXPECT_STREQ(buf, "New");
    TTHITTESTINFOA ht{};
    ht.hwnd = parent;
    ht.pt = POINT{5, 5};
    ht.ti.cbSize = sizeof ht.ti;
    EXPECT_TRUE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&ht)));
    EXPECT_EQ(ht.ti.uId, 7u);
    ht.pt = POINT{30, 5};
    EXPECT_FALSE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&ht)));
    ti.cbSize = 2; // a bad size is refused
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    // With the size valid again, hwnd and uId 7 identify the tool to delete. A count of 0 also
    // shows that the refused add left nothing behind.
    ti.cbSize = sizeof ti;
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

} // namespace
