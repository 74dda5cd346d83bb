// The skinned button: made by the factory, its look by state, mouse and check handling with
// its events, and the hover animation on a clock the test steps.
#include "WOXControlFactory.h"
#include "WOXDIB.h"
#include "WOXGUIAnimationEffects.h"
#include "WOXUniButton.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The time the animation sees while Now is installed as the time source. It moves when the test
// adds to it, so the blend level at each step is exact and does not depend on the machine's speed.
DWORD g_now = 0;
DWORD Now() {
    return g_now;
}

// A real parent window for the buttons, which records the WM_COMMAND messages they send it.
class Parent : public CWnd {
public:
    bool Make() {
        return CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr) != FALSE;
    }
    ~Parent() override {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    // May stay null, and then nothing is recorded. The mouse test gives the parent and the
    // listener the same vector, so commands and button events end up in one list in the order they
    // happened.
    std::vector<std::string>* log = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The low word is the button's id and the high word the notification code, so a click on
        // button 43 is logged as "command 43 0". The message still goes on to CWnd.
        if (message == WM_COMMAND && log)
            log->push_back("command " + std::to_string(LOWORD(wParam)) + " " +
                           std::to_string(HIWORD(wParam)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Writes each event as one line such as "down 43 5,6": kind, sender's id and position. The log
// pointer is used unchecked, so it must be set before the first event.
struct Events : CWOX_UniButtonListener {
    std::vector<std::string>* log = nullptr;
    void OnLButtonDown(const CWOX_Sender& s, UINT, CPoint p) override { Add("down", s, p); }
    void OnLButtonUp(const CWOX_Sender& s, UINT, CPoint p) override { Add("up", s, p); }
    void OnRButtonDown(const CWOX_Sender& s, UINT, CPoint p) override { Add("right", s, p); }
    void OnCheckChanged(const CWOX_Sender&, BOOL checked) override {
        log->push_back(checked ? "checked" : "unchecked");
    }
    void Add(const char* what, const CWOX_Sender& s, CPoint p) {
        log->push_back(std::string(what) + " " + std::to_string(s.GetId()) + " " + std::to_string(p.x) + "," +
                       std::to_string(p.y));
    }
};

// Makes a 24-bit bitmap of one flat colour, so that a single pixel read from the surface tells
// which bitmap was drawn.
WOXDIBPtr Solid(int w, int h, COLORREF colour) {
    WOXDIBPtr dib(new CWOX_DIB());
    dib->CreateBlank(w, h, 24, 0);
    dib->Fill(colour);
    return dib;
}

// Redraws first, then lets GDI finish its batched drawing before the memory is read directly. The
// mask drops the top byte, and the rest reads as 0xRRGGBB: RGB(200, 0, 0) comes back as 0xC80000.
uint32_t SurfacePixel(CWOX_UniButton& button, int x, int y) {
    button.RedrawSurface();
    GdiFlush();
    CWOXControlRC& rc = button.GetControlRC();
    return reinterpret_cast<const uint32_t*>(rc.GetBits())[y * rc.GetWidth() + x] & 0xFFFFFFu;
}

LPARAM At(int x, int y) {
    return MAKELPARAM(x, y);
}

} // namespace

TEST(UniButton, TheFactoryMakesTheSkinnedButton) {
    // The lookup by class name finds the button only after the factories have been registered.
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_UniButton", &ops));
    CWnd* made = ops.create();
    // The cast gives null both for a missing object and for one of another class, so one check
    // covers both.
    ASSERT_NE(dynamic_cast<CWOX_UniButton*>(made), nullptr);
    // What the factory's create made is given back through destroy of the same entry.
    ops.destroy(made);
}

TEST(UniButton, PainterIsRegisteredBothWays) {
    CWOX_UniButton button;
    CWOX_UniButtonGUIBase* painter = button.GetPainter();
    ASSERT_NE(painter, nullptr);
    // The class name in the call picks one of the listener lists the button inherits. The link
    // runs in both directions: the painter hears about the control's properties, and the button
    // hears about the painter's events.
    EXPECT_TRUE(button.CWOX_ControlBase::HasListener(static_cast<CWOXPropertyChangedListener*>(painter)));
    EXPECT_TRUE(painter->HasListener(static_cast<CWOX_UniButtonGUIBaseListener*>(&button)));
    // A change of the state word reaches the painter.
    Parent parent;
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(button.CreateButton("OK", WS_VISIBLE, RECT{10, 10, 70, 34}, &parent, 41));
    // Drawing makes the painter's cache valid. Without this the check after SetFlags would prove
    // nothing, as a painter that has not drawn yet is invalid anyway.
    button.RedrawSurface();
    ASSERT_TRUE(painter->IsValid());
    button.SetFlags(button.GetFlags() | WOXCTRL_FLG_MOUSEOVER);
    EXPECT_FALSE(painter->IsValid());
}

TEST(UniButton, LookFollowsTheStateWord) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("", WS_VISIBLE, RECT{0, 0, 20, 10}, &parent, 42));
    CWOX_UniButtonGUIBase& p = *button.GetPainter();
    // Four different colours, so the pixel shows which bitmap was really used, independently of
    // the number ChooseLook returns.
    p.StandardBitmap = Solid(20, 10, RGB(200, 0, 0));
    p.PressedBitmap = Solid(20, 10, RGB(0, 200, 0));
    p.MouseOverBitmap = Solid(20, 10, RGB(0, 0, 200));
    p.DisabledBitmap = Solid(20, 10, RGB(90, 90, 90));
    // Looks are 0 standard, 1 disabled, 2 mouse-over and 3 pressed. The rows show the precedence:
    // without the enabled bit the look is 1 whatever else is set; otherwise pushed or checked
    // gives 3; then the mouse, or the focus with its style, gives 2. The extended style defaults
    // to 0 where a row leaves it out.
    const struct {
        DWORD flags;
        int look;
        uint32_t pixel;
        DWORD extended = 0;
    } cases[] = {
        {WOXCTRL_FLG_ENABLED, 0, 0xC80000},
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_MOUSEOVER, 2, 0x0000C8},
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_PUSHED | WOXCTRL_FLG_MOUSEOVER, 3, 0x00C800},
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_CHECKED, 3, 0x00C800},
        {WOXCTRL_FLG_CHECKED | WOXCTRL_FLG_MOUSEOVER, 1, 0x5A5A5A},
        // The keyboard focus shows the mouse-over look only with the focus-look style.
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_FOCUS, 0, 0xC80000},
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_FOCUS, 2, 0x0000C8, WOXB_XFLG_MOUSEOVERFOCUS},
        {WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_FOCUS | WOXCTRL_FLG_PUSHED, 3, 0x00C800, WOXB_XFLG_MOUSEOVERFOCUS},
        {WOXCTRL_FLG_FOCUS, 1, 0x5A5A5A, WOXB_XFLG_MOUSEOVERFOCUS},
    };
    // Each row sets the whole flag word and the whole extended style, so nothing carries over from
    // the row before.
    for (const auto& c : cases) {
        button.SetExtendedStyle(c.extended);
        button.SetFlags(c.flags);
        EXPECT_EQ(button.ChooseLook(), c.look) << c.flags;
        EXPECT_EQ(SurfacePixel(button, 5, 5), c.pixel) << c.flags;
    }
    // Without a mouse-over bitmap the mouse over the button shows the normal look.
    p.MouseOverBitmap = WOXDIBPtr();
    button.SetExtendedStyle(0);
    button.SetFlags(WOXCTRL_FLG_ENABLED | WOXCTRL_FLG_MOUSEOVER);
    EXPECT_EQ(button.ChooseLook(), 0);
}

TEST(UniButton, MouseEventsAndCheckToggling) {
    std::vector<std::string> log;
    Parent parent;
    // One vector for both observers makes the order between button events and parent commands part
    // of what is checked.
    parent.log = &log;
    ASSERT_TRUE(parent.Make());
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("Option", WS_VISIBLE, RECT{10, 10, 70, 34}, &parent, 43));
    // With this style a completed click flips the check state, which the rest of the test relies
    // on.
    button.SetStyle(WOXB_STATUS);
    Events events;
    events.log = &log;
    button.GetButtonListeners().AddListenerWithMask(&events, 0);

    button.SendMessage(WM_MOUSEMOVE, 0, At(5, 5));
    EXPECT_TRUE(button.HasFlag(WOXCTRL_FLG_MOUSEOVER));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6));
    EXPECT_TRUE(button.HasFlag(WOXCTRL_FLG_PUSHED));
    EXPECT_EQ(button.ChooseLook(), 3);
    // This release is still on the button, so it counts as a click: the check flips, then the
    // release is reported, then the parent gets its command.
    button.SendMessage(WM_LBUTTONUP, 0, At(6, 6));
    EXPECT_TRUE(button.GetCheck());
    EXPECT_FALSE(button.HasFlag(WOXCTRL_FLG_PUSHED));
    // A release outside the button changes nothing and sends no command.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6));
    // The button is 60 x 24, so x = 90 is outside. Dragging off takes the pushed look away
    // although the mouse button is still down.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(90, 6));
    EXPECT_FALSE(button.HasFlag(WOXCTRL_FLG_PUSHED));
    // The listener is still told of this release, with its outside position, but the check state
    // stays and no command follows.
    button.SendMessage(WM_LBUTTONUP, 0, At(90, 6));
    EXPECT_TRUE(button.GetCheck());
    // A right press is reported to the listener and leads to neither a check change nor a command.
    button.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(3, 4));
    button.SimulateClick(); // flags 0 at the centre
    EXPECT_FALSE(button.GetCheck());
    // The whole sequence: a click that ticks, a press released outside, the right press, and the
    // simulated click at the centre (30, 12) that unticks. The check notice comes between "down"
    // and "up", and the command comes last.
    const std::vector<std::string> want = {"down 43 5,6", "checked",     "up 43 6,6",    "command 43 0",
                                           "down 43 5,6", "up 43 90,6",  "right 43 3,4", "down 43 30,12",
                                           "unchecked",   "up 43 30,12", "command 43 0"};
    EXPECT_EQ(log, want);
    // A disabled button takes no press.
    log.clear();
    // Disabling the window also clears the enabled bit in the state word, the bit ChooseLook
    // depends on.
    button.EnableWindow(FALSE);
    EXPECT_FALSE(button.HasFlag(WOXCTRL_FLG_ENABLED));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(5, 6));
    button.SendMessage(WM_LBUTTONUP, 0, At(5, 6));
    EXPECT_TRUE(log.empty());
    // The listener is declared after the button and so is destroyed before it. Taking it off the
    // list keeps the button from holding a pointer to a dead object.
    button.GetButtonListeners().RemoveListener(&events);

    // A button that has no window yet does not take a check state: SetCheck leaves it unchecked.
    CWOX_UniButton windowless;
    windowless.SetCheck(TRUE);
    EXPECT_FALSE(windowless.GetCheck());
}

TEST(UniButton, HoverAnimationBlendsTheShownBitmapAndRestoresIt) {
    g_now = 50000;
    // The previous clock is kept and put back at the end; otherwise later tests would run on a
    // time that stands still.
    const win32::TimeSource previous = win32::SetTimeGetTimeSource(&Now);
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("", WS_VISIBLE, RECT{0, 0, 12, 6}, &parent, 44));
    button.SetStyle(WOXB_ANIMATION_CTRL);
    // A 12 x 6 bitmap with 3 bytes per pixel has 36 bytes in a row. The values follow 7x + 31y,
    // cut to a byte, so neighbouring bytes differ and a swapped channel or row would show.
    WOXDIBPtr standard(new CWOX_DIB());
    standard->CreateBlank(12, 6, 24, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 36; ++x)
            standard->GetRowPointer(y)[x] = uint8_t(7 * x + 31 * y);
    // A copy of the pixels before the animation touches them. It serves as the source for the
    // expected blend and as the picture that must be back at the end.
    const std::vector<uint8_t> original(standard->GetBits(), standard->GetBits() + standard->GetStride() * 6);
    button.GetPainter()->StandardBitmap = standard;
    // 500 is the length of the fade in milliseconds, as the halfway check at 250 ms confirms.
    button.SetAnimation(1, 500, 0, 0);
    button.RedrawSurface();

    // The first mouse move over the button starts the fade; the clock has not moved yet.
    button.SendMessage(WM_MOUSEMOVE, 0, At(3, 3));
    ASSERT_TRUE(button.IsAnimating());
    // Half of the 500 ms: 255 * 250 / 500 = 127.5, cut to 127.
    g_now += 250; // level 127
    ASSERT_TRUE(button.StepAnimation());
    ASSERT_EQ(button.GetAnimation()->GetLevel(), 127);
    const int level = 127;
    // The animation writes its blend into the standard bitmap itself, so the result is read from
    // there. The rows are stored bottom up: the first byte belongs to column 0 of the lowest
    // surface row, row 5.
    const uint8_t* bits = standard->GetBits();
    // Goes through the rows by the bitmap's stride and through each row in steps of one 3-byte
    // pixel, comparing every colour byte with the formula.
    for (size_t row = 0; row < 6; ++row)
        for (size_t i = 0; i < 36; i += 3) {
            const uint8_t* snap = original.data() + row * standard->GetStride() + i;
            // The effect colour is the original pixel with its three channels moved round by one
            // place: bytes 0, 7, 14 become 14, 0, 7.
            const uint8_t effect[3] = {snap[2], snap[0], snap[1]};
            // Each part is shifted on its own, so each is rounded down separately. For the first
            // pixel of row 0 (0, 7, 14) the blend is 6 + 0 = 6, then 0 + 3 = 3, then 3 + 7 = 10.
            // Shifting the sum once could give a value one higher.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(bits[row * standard->GetStride() + i + c],
                          (effect[c] * level >> 8) + (snap[c] * (255 - level) >> 8))
                    << row << " " << i;
        }
    // The surface shows the blend.
    EXPECT_EQ(SurfacePixel(button, 0, 5) & 0xFF, bits[0]);
    // Leaving fades out; once it ends the bitmap is the original again.
    button.SendMessage(WM_MOUSELEAVE, 0, 0);
    // Long enough for the fade-out from level 127 to finish, so StepAnimation reports that nothing
    // is left to do.
    g_now += 400;
    EXPECT_FALSE(button.StepAnimation());
    EXPECT_FALSE(button.IsAnimating());
    // Compares whole rows byte for byte. The bitmap must come back exactly, since a blend left
    // behind would become the source of the next fade.
    EXPECT_EQ(std::vector<uint8_t>(standard->GetBits(), standard->GetBits() + original.size()), original);
    win32::SetTimeGetTimeSource(previous);
}

TEST(UniButton, TellsItsDropDownOpenerListenersOfPressesAndMoves) {
    struct Opener : IWOX_DropDownContainerOpenerListener {
        std::vector<std::string> log;
        // Only the sender's id is noted, so each notice becomes one short line with the kind of
        // event and the button it came from.
        void OnOpenerPressed(CWOX_Sender* s, int32_t) override {
            log.push_back("pressed " + std::to_string(s->GetId()));
        }
        void OnOpenerMouseMove(CWOX_Sender* s, int32_t) override {
            log.push_back("move " + std::to_string(s->GetId()));
        }
    } opener;
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("Menu", WS_VISIBLE, RECT{0, 0, 40, 20}, &parent, 45));
    // The qualified name selects the list for drop-down openers, which is separate from the list
    // behind GetButtonListeners.
    button.CWOX_DropDownContainerOpener::AddListenerWithMask(&opener, 0);
    button.SendMessage(WM_MOUSEMOVE, 0, At(4, 4));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(4, 4));
    button.SendMessage(WM_LBUTTONUP, 0, At(4, 4));
    button.EnableWindow(FALSE);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(4, 4)); // refused: no notice
    // One notice for the move and one for the accepted press. The release gives none, and neither
    // does the press after the button was disabled.
    EXPECT_EQ(opener.log, (std::vector<std::string>{"move 45", "pressed 45"}));
    button.CWOX_DropDownContainerOpener::RemoveListener(&opener);
}

TEST(UniButton, ShapedButtonPaintsAndTakesTheMouseOnlyOnItsMask) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_UniButton button;
    ASSERT_TRUE(button.CreateButton("", WS_VISIBLE, RECT{0, 0, 20, 10}, &parent, 46));
    // A magenta face with a red block of 8 x 6 pixels, columns 6 to 13 and rows 2 to 7. The block
    // lies evenly in the 10 rows, so the test does not depend on whether rows are stored top down
    // or bottom up.
    WOXDIBPtr face = Solid(20, 10, RGB(255, 0, 255));
    for (int y = 2; y < 8; ++y)
        for (int x = 6; x < 14; ++x) {
            // Three bytes per pixel in the order blue, green, red, so the last one makes the block
            // RGB(200, 0, 0).
            uint8_t* p = face->GetRowPointer(y) + 3 * x;
            p[0] = 0, p[1] = 0, p[2] = 200;
        }
    button.GetPainter()->StandardBitmap = face;
    // The mask is built from the same bitmap that is drawn, so the area that shows and the area
    // that takes the mouse agree. The point lies inside the red block.
    ASSERT_TRUE(button.BuildMask(face.Get(), POINT{10, 5}));
    std::vector<std::string> log;
    Events events;
    events.log = &log;
    button.GetButtonListeners().AddListenerWithMask(&events, 0);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1)); // off the shape
    button.SendMessage(WM_LBUTTONUP, 0, At(1, 1));
    EXPECT_TRUE(log.empty());
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 5));
    button.SendMessage(WM_LBUTTONUP, 0, At(10, 5));
    EXPECT_EQ(log, (std::vector<std::string>{"down 46 10,5", "up 46 10,5"}));
    button.GetButtonListeners().RemoveListener(&events);
    // A paint leaves the pixels off the shape fully transparent.
    button.SendMessage(WM_PAINT, 0, 0);
    GdiFlush();
    CWOXControlRC& rc = button.GetControlRC();
    ASSERT_NE(rc.GetBits(), nullptr);
    const auto* pixels = reinterpret_cast<const uint32_t*>(rc.GetBits());
    // Pixel (1, 1) is off the block. All 32 bits are compared here, because the alpha byte must be
    // zero too.
    EXPECT_EQ(pixels[1 * 20 + 1], 0u);
    // Inside the block the colour is what counts, so the top byte is masked away.
    EXPECT_EQ(pixels[5 * 20 + 10] & 0xFFFFFFu, 0xC80000u);
    // The mask follows the button's size.
    button.SetWindowPos(nullptr, 0, 0, 40, 20, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(button.GetMask()->GetWidth(), 40u);
    // Doubling the button from 20 x 10 to 40 x 20 doubles the shape as well: the block now covers
    // columns 12 to 27 and rows 4 to 15, so (20, 10) is on it and (2, 2) is not.
    EXPECT_TRUE(button.IsOnButton(CPoint(20, 10)));
    EXPECT_FALSE(button.IsOnButton(CPoint(2, 2)));
}

// Every look of the button (copied state bitmaps, the grey copies, the checked look, the dotted
// and solid focus marks) captured and judged by the outside script against the painter's rules.
TEST(UniButton, CapturedLooksFollowThePaintersRules) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || !testsupport::HaveTool("compare") || !testsupport::HaveTool("convert"))
        GTEST_SKIP() << "python3 with numpy and PIL, and ImageMagick, judge the pixels";
    testsupport::ScopedTempDir dir;
    // Three 60 x 30 panels from ImageMagick: standard, pressed and mouse-over, each with bands.
    const std::string skinFile = dir.file("skin.bmp");
    // "+append" puts the panels side by side into one 180 x 30 picture. Panel n then starts at x =
    // 60n, which the source rectangles further down rely on.
    ASSERT_EQ(testsupport::RunCommand(
                  "convert \\( -size 60x30 xc:'#C83C14' -fill '#1E78B4' -draw 'rectangle 0,10 59,19' "
                  "-fill '#52A030' -draw 'rectangle 20,0 39,29' \\) "
                  "\\( -size 60x30 xc:'#3C8C50' -fill '#F0DC0B' -draw 'rectangle 0,0 59,4' \\) "
                  "\\( -size 60x30 xc:'#6E1E82' -fill '#FFFFFE' -draw 'rectangle 30,0 59,29' \\) "
                  "+append -type TrueColor BMP3:'" +
                  skinFile + "'"),
              0);
    CWOX_DIB skin;
    ASSERT_TRUE(skin.LoadFile(skinFile.c_str()));
    ASSERT_EQ(skin.GetWidth(), 180);

    CWnd parent;
    // Room for all the cases: columns start at 0, 70, 140 and 210, rows at 0 and 40, and each
    // button is 60 x 30, so the last one ends at 270 and 70.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "buttons", WS_POPUP | WS_VISIBLE, 0, 0, 300, 80, nullptr, nullptr));
    enum Mark { None, Dotted, Bars };
    // One button to draw and what the script should find there: "look" says whether the panel
    // appears as a copy or in grey, "panel" which third of the skin it comes from.
    struct Case {
        const char* name;
        const char* text;
        int x, y;
        DWORD style;
        DWORD set, clear; // state bits
        bool checked;
        const char* look;
        int panel;
        Mark mark;
        uint16_t border;
    } cases[] = {
        {"normal", "OK", 0, 0, 0, 0, 0, false, "copy", 0, None, 0},
        {"disabled", "", 70, 0, 0, 0, WOXCTRL_FLG_ENABLED, false, "grey", 0, None, 0},
        {"disabled-hover", "", 140, 0, 0, WOXCTRL_FLG_MOUSEOVER, WOXCTRL_FLG_ENABLED, false, "grey", 2, None, 0},
        {"checked", "Oui", 210, 0, WOXB_STATUS, 0, 0, true, "copy", 1, None, 0},
        {"dotted", "", 0, 40, 0, WOXCTRL_FLG_FOCUS, 0, false, "copy", 0, Dotted, WOXB_BST_DOTTED},
        {"default", "", 70, 40, 0, WOXCTRL_FLG_FOCUS, 0, false, "copy", 0, Bars, WOXB_BST_DEFAULT},
        {"complete", "", 140, 40, 0, WOXCTRL_FLG_FOCUS, 0, false, "copy", 0, Bars,
         WOXB_BST_DEFAULT | WOXB_BST_COMPLETE},
    };
    // The buttons are held by pointer so that their addresses stay the same while the vector
    // grows; their windows and painters refer to them.
    std::vector<std::unique_ptr<CWOX_UniButton>> buttons;
    std::ofstream out(dir.file("cases.txt"));
    UINT id = 60;
    for (const Case& c : cases) {
        buttons.push_back(std::make_unique<CWOX_UniButton>());
        CWOX_UniButton& b = *buttons.back();
        ASSERT_TRUE(b.CreateButton(c.text, WS_VISIBLE, RECT{c.x, c.y, c.x + 60, c.y + 30}, &parent, id++));
        b.SetStyle(c.style);
        CWOX_UniButtonGUIBase& p = *b.GetPainter();
        // Every button gets all three state bitmaps, whatever look its case expects, so the choice
        // among them is left to the button.
        for (const auto& [index, panel] : {std::pair{WOXB_DIB_STANDARD, 0}, std::pair{WOXB_DIB_PRESSED, 1},
                                           std::pair{WOXB_DIB_MOUSEOVER, 2}}) {
            const RECT source{panel * 60, 0, panel * 60 + 60, 30};
            ASSERT_TRUE(p.SetStateBitmapFromSkin(index, &skin, &source, &b));
        }
        if (c.mark != None) {
            // Starts from the painter's current border and changes just the flags and the colour;
            // thickness and corner sizes keep their defaults.
            tagsWOXBBorderStyle border = p.GetBorderStyle();
            border.styleFlags = c.border;
            border.penColour = RGB(255, 255, 0); // the mark's colour (entry 6)
            p.BorderStyle = border;
        }
        if (c.checked)
            b.SetCheck(TRUE);
        if (c.clear & WOXCTRL_FLG_ENABLED)
            b.EnableWindow(FALSE);
        // The bits to clear are taken out after the others are set, so clearing wins. For
        // "disabled-hover" this leaves the mouse-over bit on and the enabled bit off.
        b.SetFlags((b.GetFlags() | c.set) & ~c.clear);
        b.Invalidate();
        // The text's extent in the font of its look.
        SIZE extent{0, 0};
        // The script needs to know how much room the text takes. It is measured in the font the
        // look uses: the pushed font for a checked button, the normal one otherwise.
        if (*c.text) {
            const auto logFont = c.checked ? p.GetPushedFont() : p.GetNormalFont();
            ASSERT_TRUE(logFont);
            HDC dc = CreateCompatibleDC(nullptr);
            HFONT font = CreateFontIndirect(logFont.Get());
            HGDIOBJ old = SelectObject(dc, font);
            GetTextExtentPoint32(dc, c.text, int(strlen(c.text)), &extent);
            SelectObject(dc, old);
            DeleteObject(font);
            DeleteDC(dc);
        }
        // Read back from the painter, so the file holds the values the drawing really uses,
        // defaults included.
        const tagsWOXBBorderStyle border = p.GetBorderStyle();
        // One line per button, separated by spaces: name, rectangle, look, panel, mark, border
        // values, mark colour, text extent. The order is a contract with the script that reads it.
        out << c.name << ' ' << c.x << ' ' << c.y << " 60 30 " << c.look << ' ' << c.panel << ' '
            << (c.mark == None ? "none" : "mark") << ' ' << border.styleFlags << ' ' << border.thickness << ' '
            << border.cornerX << ' ' << border.cornerY << " 255 255 0 " << extent.cx << ' ' << extent.cy << '\n';
    }
    // Closing flushes the stream, so the script finds the last line complete.
    out.close();
    // Has the pending painting done now, before the window is captured.
    parent.UpdateWindow();
    const std::string capture = dir.file("capture.png");
    ASSERT_TRUE(win32::CaptureWindow(parent.GetSafeHwnd(), capture));
    const std::string script = std::string(MOVANTO_SOURCE_DIR) +
                               "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_button_pixels.py";
    std::string said;
    const int status = testsupport::RunCommand(python + " '" + script + "' '" + capture + "' '" + skinFile +
                                                   "' '" + dir.file("cases.txt") + "' '" + dir.str() + "' 2>&1",
                                               &said);
    // The exit code and the text are both checked, and the script's own words are shown when it
    // objects.
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, "ok\n");
    // The buttons go while their parent window still exists.
    buttons.clear();
    parent.DestroyWindow();
}
