// The legacy button against a recording parent: press, release and drag-out sequences, toggles,
// the click on press, check messages, the shortened text and the disabled look.
#include "QVTestSupport.h"
#include "SOLEN/QV_UniButton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using qvtest::At;

namespace {

constexpr int kId = 51;

// The notification codes of the recorded WM_COMMANDs, and the private messages between them.
std::vector<int> Trace(const qvtest::RecordingWindow& parent) {
    // Notification codes come from the high word of wParam and are never negative, while private
    // messages are stored negated. One list can thus hold both kinds in the order they arrived
    // without confusing them.
    std::vector<int> out;
    // The filter relies on the numeric order of the message constants: only private messages from
    // QVM_BUTTON_MOUSEDOWN to QVM_BUTTON_UP are kept, and other recorded messages are left out.
    for (const qvtest::Sent& s : parent.sent) {
        if (s.message == WM_COMMAND)
            out.push_back(HIWORD(s.wParam));
        else if (s.message >= QVM_BUTTON_MOUSEDOWN && s.message <= QVM_BUTTON_UP)
            out.push_back(-int(s.message));
    }
    return out;
}

// Each state has a sheet of its own colour, so one pixel tells which look the button shows. The
// button is a member and may be created several times in one test, provided its window is
// destroyed in between.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Make());
        qvtest::MakeSheet(normal, 100, 30, [](int, int) { return 0x3050A0u; });
        qvtest::MakeSheet(pressed, 100, 30, [](int, int) { return 0xA05030u; });
        qvtest::MakeSheet(disabled, 100, 30, [](int, int) { return 0x808080u; });
    }
    void TearDown() override {
        button.DestroyWindow();
        parent.DestroyWindow();
        qvtest::Pump();
    }
    // The window is 100 x 30, the same as the element cut from the sheets, so test points with x
    // from 0 to 99 and y from 0 to 29 are inside. The cursor is placed at 70, 35, which is the
    // button's middle in its parent's coordinates: 20 + 50 and 20 + 15.
    void Make(DWORD style, DWORD extra = 0, const char* text = "") {
        ASSERT_TRUE(
            button.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{20, 20, 120, 50}, &parent, kId));
        button.Init(kId, &normal, &pressed, text, style, &disabled, 0, 0, 100, 30, extra);
        button.UpdateWindow(); // the draw rectangle is the client's
        ::SetCursorPos(70, 35);
    }
    void Send(UINT message, WPARAM keys, int x, int y) { button.SendMessage(message, keys, At(x, y)); }

    qvtest::RecordingWindow parent;
    QV_UniButton button;
    CDIB normal, pressed, disabled;
};

TEST_F(ButtonTest, PressAndReleaseInsideReportPressedReleasedAndTheClick) {
    const struct {
        DWORD style, extra;
        std::vector<int> press, release;
    } cases[] = {
        {0, 0, {-QVM_BUTTON_MOUSEDOWN, QVBN_PRESSED}, {QVBN_RELEASED, QVBN_CLICKED}},
        {0, QVBX_CLICK_ON_PRESS, {-QVM_BUTTON_MOUSEDOWN, QVBN_PRESSED, QVBN_CLICKED}, {QVBN_RELEASED}},
        {QVB_MESSAGES,
         0,
         {-QVM_BUTTON_MOUSEDOWN, -QVM_BUTTON_DOWN, QVBN_PRESSED},
         // Releasing the capture ends the hover before the release is reported.
         {-QVM_BUTTON_HOVER, -QVM_BUTTON_UP, QVBN_RELEASED, QVBN_CLICKED}},
        {QVB_NO_CLICKS, 0, {-QVM_BUTTON_MOUSEDOWN}, {}},
    };
    // Press and release are traced separately, because the click on press option moves
    // QVBN_CLICKED from the second list to the first. With QVB_NO_CLICKS only the raw mouse-down
    // message remains, and the button does not even take the pressed look.
    for (const auto& c : cases) {
        Make(c.style, c.extra);
        // Whatever creation, Init and the first paint sent is dropped, so the trace starts at the
        // press.
        parent.sent.clear();
        Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
        EXPECT_EQ(Trace(parent), c.press) << "style " << std::hex << c.style << " extra " << c.extra;
        EXPECT_EQ(button.IsPressed(), !(c.style & QVB_NO_CLICKS));
        parent.sent.clear();
        Send(WM_LBUTTONUP, 0, 50, 15);
        EXPECT_EQ(Trace(parent), c.release) << "style " << std::hex << c.style;
        EXPECT_FALSE(button.IsPressed());
        button.DestroyWindow();
        qvtest::Pump();
    }
}

TEST_F(ButtonTest, DraggingOutClearsThePressedLookAndNoClickFollows) {
    Make(QVB_MESSAGES);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
    parent.sent.clear();
    // At x 150 the pointer is 50 pixels past the right edge, with the button still held.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 15);
    EXPECT_FALSE(button.IsPressed());
    EXPECT_EQ(::GetCapture(), nullptr) << "the capture goes with the pointer";
    EXPECT_EQ(parent.Of(QVM_BUTTON_DRAGOUT).size(), 1u);
    // The lParam tells the two drag messages apart as well: 0 for leaving, 1 for coming back.
    EXPECT_EQ(parent.Of(QVM_BUTTON_DRAGOUT)[0].lParam, 0);
    parent.sent.clear();
    Send(WM_LBUTTONUP, 0, 150, 15);
    EXPECT_TRUE(parent.Of(WM_COMMAND).empty()) << "no click after a drag out";

    // Back in with the button held before the release: pressed again, drag-in reported.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 150, 15);
    parent.sent.clear();
    // The capture was given up on leaving, so this move has to bring the pressed state back from
    // the held button in its key flags.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 60, 15);
    EXPECT_TRUE(button.IsPressed());
    ASSERT_EQ(parent.Of(QVM_BUTTON_DRAGIN).size(), 1u);
    EXPECT_EQ(parent.Of(QVM_BUTTON_DRAGIN)[0].lParam, 1);
    Send(WM_LBUTTONUP, 0, 60, 15);
    // After coming back in, the release counts as a normal click again.
    EXPECT_EQ(Trace(parent).back(), QVBN_CLICKED);
}

TEST_F(ButtonTest, ToggleFollowsItsCheckStateAndKeepsItWhenReleasedOutside) {
    Make(QVB_TOGGLE);
    // A full click inside switches the check on. The second press is released at x 500, outside,
    // so the check must stay at 1, where a release inside would have switched it.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
    Send(WM_LBUTTONUP, 0, 50, 15);
    EXPECT_EQ(button.GetCheck(), 1);
    EXPECT_TRUE(button.IsPressed()) << "the pressed look follows the check";
    // The state has to be the same through the standard button message as through the method.
    EXPECT_EQ(button.SendMessage(BM_GETCHECK), 1);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
    Send(WM_LBUTTONUP, 0, 500, 15);
    EXPECT_EQ(button.GetCheck(), 1) << "released outside: unchanged";
    EXPECT_TRUE(button.IsPressed());
    button.SendMessage(BM_SETCHECK, 2);
    EXPECT_EQ(button.GetCheck(), 1) << "2 is no state";
    button.SendMessage(BM_SETCHECK, 0);
    EXPECT_EQ(button.GetCheck(), 0);
    EXPECT_FALSE(button.IsPressed());
    button.DestroyWindow();

    // The same object is created again as a push button, where setting the check is ignored.
    Make(0);
    button.SendMessage(BM_SETCHECK, 1);
    EXPECT_EQ(button.GetCheck(), 0) << "a push button has no check state";
}

TEST_F(ButtonTest, DoubleAndRightClicksReportTheirCodes) {
    Make(0);
    // The double click arrives in place of a press, so QVBN_PRESSED is missing from the trace, but
    // the release that follows still reports released and clicked. The right button reports on
    // release and only if that happens inside: the second one ends at x 300 and adds nothing.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 50, 15);
    Send(WM_LBUTTONUP, 0, 50, 15);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 50, 15);
    Send(WM_RBUTTONUP, 0, 50, 15);
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 50, 15);
    Send(WM_RBUTTONUP, 0, 300, 15);
    EXPECT_EQ(Trace(parent),
              (std::vector<int>{QVBN_DOUBLECLICKED, QVBN_RELEASED, QVBN_CLICKED, QVBN_RIGHTCLICKED}));
}

TEST_F(ButtonTest, LongTextsEndInThreePointsWithinTheWidth) {
    Make(0, 0, "");
    HDC dc = ::GetDC(button.m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    // Texts may fill 95 % of the button's width, rounded to the nearest pixel: 100 x 0.95 + 0.5 =
    // 95.5, cut to 95.
    const int limit = int(100 * 0.95 + 0.5);
    const struct {
        const char* text;
        bool shortened;
    } cases[] = {{"Lecture", false},
                 {"Une très longue légende qui ne tient pas dans le bouton", true},
                 {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", true}};
    for (const auto& c : cases) {
        char text[300];
        std::snprintf(text, sizeof text, "%s", c.text);
        // The width is measured with the font selected in the context passed in, so the test
        // measures the result in that same context.
        button.ShortenText(dc, text);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
        if (!c.shortened) {
            EXPECT_STREQ(text, c.text);
            continue;
        }
        EXPECT_LE(size.cx, limit) << text;
        const std::string s = text;
        ASSERT_GE(s.size(), 3u);
        EXPECT_EQ(s.substr(s.size() - 3), "...") << s;
        // Everything before the three points must be an unchanged beginning of the original text.
        EXPECT_EQ(std::string(c.text).compare(0, s.size() - 3, s, 0, s.size() - 3), 0)
            << "a prefix of the text";
    }
    // However narrow the room, the shortening stops at one character and its three points, and
    // a text of two characters is left as it is.
    button.MoveWindow(20, 20, 4, 30);
    // The draw rectangle follows the new client size when the button paints, so the paint has to
    // come before the shortening.
    button.UpdateWindow();
    const struct {
        const char* text;
        const char* shortened;
    } narrow[] = {{"WWWWWW", "W..."}, {"WWW", "W..."}, {"WW", "WW"}};
    for (const auto& c : narrow) {
        // The buffer needs spare room, because shortening can make a text longer: "WWW" has three
        // characters and "W..." four.
        char tiny[16];
        std::snprintf(tiny, sizeof tiny, "%s", c.text);
        button.ShortenText(dc, tiny);
        EXPECT_STREQ(tiny, c.shortened) << c.text;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(button.m_hWnd, dc);
}

TEST_F(ButtonTest, TextsOver255CharactersAreCut) {
    const std::string longText(300, 'a');
    // Both ways of setting a text are checked, Init here and WM_SETTEXT below; each keeps 255 of
    // the 300 characters.
    Make(0, 0, longText.c_str());
    EXPECT_EQ(std::strlen(button.GetText()), 255u);
    button.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(longText.c_str()));
    EXPECT_EQ(std::strlen(button.GetText()), 255u);
}

TEST_F(ButtonTest, EachStateShowsItsElement) {
    Make(0);
    EXPECT_EQ(qvtest::ClientPixel(button.m_hWnd, 50, 15), 0x3050A0u);
    // The pressed look is expected straight after the call, without an UpdateWindow in the test.
    button.Press();
    EXPECT_EQ(qvtest::ClientPixel(button.m_hWnd, 50, 15), 0xA05030u);
    // The button is released first, so the last pixel shows the disabled look of a button that is
    // not pressed.
    button.Release();
    button.EnableWindow(FALSE);
    button.UpdateWindow();
    EXPECT_EQ(qvtest::ClientPixel(button.m_hWnd, 50, 15), 0x808080u);
}

TEST_F(ButtonTest, DestroyedWhileHoldingTheCaptureLetsItGo) {
    Make(QVB_AUTOREPEAT);
    // The press takes the capture and no release follows, so destroying the window is what has to
    // end it.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 50, 15);
    ASSERT_EQ(::GetCapture(), button.m_hWnd);
    button.DestroyWindow();
    EXPECT_EQ(::GetCapture(), nullptr);
    qvtest::Pump();
}

} // namespace
