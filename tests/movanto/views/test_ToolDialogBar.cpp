// The main window's tool bars: the skinned top dialog from the default skin's description, its
// buttons' commands reaching the frame, the work display over the sliced skin bitmap (checked in a
// capture by an outside reader), a missing description, and the slicing itself.
#include "views/ToolDialogBar.h"

#include "TestSupport.h"
#include "views/ToolDialog.h"
#include "views/ToolDialogNames.h"

#include "core/AppServices.h"
#include "shell/MainFrameApp.h"

#include "WOXUniButton.h"

#include "win32/present.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <afxext.h>
#include <afxpriv.h>
#include <afxwin.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A frame that notes the commands sent to it and carries none of them out. OnCommand returns TRUE
// without calling CFrameWnd, so MFC's own routing does not run and ids without a handler are noted
// like the rest. The tests compare this list with the ids they expect.
class CToolFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }

protected:
    // Undo has a handler here; the other buttons' commands have none.
    afx_msg void OnUndo() {}
    DECLARE_MESSAGE_MAP()
};
// MFC's idle update enables a control when its command has a handler in the routing and disables
// it otherwise. This one ON_COMMAND entry is therefore what makes 33070 come out enabled and 33120
// disabled, although OnUndo itself is not called.
BEGIN_MESSAGE_MAP(CToolFrame, CFrameWnd)
ON_COMMAND(33070, &CToolFrame::OnUndo)
END_MESSAGE_MAP()

void Pump() {
    // Removes whatever is queued for this thread, for all its windows, and returns once the queue
    // is empty instead of waiting as GetMessage would. Commands that were posted rather than sent
    // reach CToolFrame during this loop.
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A frame with a view pane and the bar under test. The frame is on the heap because CFrameWnd
// deletes itself once its window is gone, so nothing else may delete it; the pane and the bar are
// members, so their windows have to go before the frame's. A failed CreateBar does not stop the
// construction: made holds the result for the test to read.
struct FrameWithBar {
    CToolFrame* frame = new CToolFrame;
    CWnd pane;
    CWOXGUIToolBar bar;
    BOOL made = FALSE;
    explicit FrameWithBar(const char* description, UINT style = WS_VISIBLE | CBRS_TOP) {
        // The main frame's first size, which every screen's bar fits.
        const CRect first(kMainFrameFirstRect);
        frame->Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      CRect(0, 0, first.Width(), 400));
        // RecalcLayout gives the child with the id AFX_IDW_PANE_FIRST the room that the control
        // bars leave. The 10 x 10 size is just a start, and the pane's later place shows how much
        // the bar took.
        pane.Create(nullptr, "pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, AFX_IDW_PANE_FIRST);
        made = bar.CreateBar(frame, style, description);
        frame->RecalcLayout();
    }
    ~FrameWithBar() {
        if (bar.GetSafeHwnd())
            bar.DestroyWindow();
        pane.DestroyWindow();
        frame->DestroyWindow();
    }
    // Gives a window's rectangle in the frame's client coordinates, so that it can be compared
    // with GetClientRect whatever the frame's place on the screen.
    CRect Place(CWnd& w) const {
        CRect r;
        w.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }
};

std::string SkinFile(const char* name) {
    return CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + name;
}

} // namespace

TEST(ToolDialogBar, TopBarCarriesTheDescribedButtonsAndSendsTheirCommandsToTheFrame) {
    FrameWithBar f(GetToolDialogDescription(1));
    ASSERT_TRUE(f.made);
    EXPECT_EQ(f.bar.GetDlgCtrlID(), static_cast<int>(kToolBarControlId));
    CToolDialogBase* dialog = f.bar.GetToolDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CToolDialogTop)));
    EXPECT_TRUE(dialog->GetStyle() & WS_VISIBLE);
    // Docked at the top with the description's height; the view below it.
    CRect client;
    f.frame->GetClientRect(&client);
    EXPECT_EQ(f.Place(f.bar), CRect(0, 0, client.right, 48));
    EXPECT_EQ(f.Place(f.pane).top, 48);
    // Every button the description names, by the main screen's names or its own id.
    struct {
        const char* name;
        UINT id;
    } buttons[] = {{"ID_EDIT2_UNDO", 33070},        {"ID_EDIT2_REDO", 33071},         {"ID_TOOLS_CUT_OBJECT", 33485},
                   {"ID_TOOLS_COPY_OBJECT", 33486}, {"ID_TOOLS_PASTE_OBJECT", 33487}, {"ID_DELETE_OBJECTS", 33120},
                   {"ID_OBJECTS_BUILDGROUP", 32983}, {"ID_DRAWMODE_ARRANGER", 34736}, {"ID_DRAWMODE_STORYBOARD", 34735},
                   {"ID_DRAWMODE_MLSTORYBOARD", 34734}, {"play", 52373},           {"ID_VIEW_HOR_ZOOM_OUT", 34597},
                   {"ID_VIEW_HOR_ZOOM_IN", 34596}};
    for (const auto& b : buttons) {
        CWnd* button = dialog->GetDlgItem(static_cast<int>(b.id));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(IsMainScreenButton(button->m_hWnd), FindMainScreenNameId(b.name) != 0) << b.name;
        // A click of the button: its command goes on to the frame.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(b.id, BN_CLICKED), reinterpret_cast<LPARAM>(button->m_hWnd));
    }
    Pump();
    // The whole lists are compared, so a command that is missing, doubled, out of order or extra
    // fails the test.
    std::vector<UINT> expected;
    for (const auto& b : buttons)
        expected.push_back(b.id);
    EXPECT_EQ(f.frame->commands, expected);
    // The play button's tip is its command's text; its first line goes to the info line.
    static std::string info;
    // The lambda captures nothing and can still write to info because info is static. A null text
    // is kept as an empty string.
    SetMainFrameInfoTextHandler([](const char* text) { info = text ? text : ""; });
    const HWND mainBefore = GetMainFrameHwnd();
    SetMainFrameHwnd(f.frame->m_hWnd);
    SetGuiThreadId(GetCurrentThreadId());
    std::string tip;
    ASSERT_TRUE(dialog->GetToolTipText(dialog->GetDlgItem(52373)->m_hWnd, &tip));
    EXPECT_EQ(tip.rfind("Lecture", 0), 0u) << tip;
    EXPECT_EQ(info, "Lance la lecture à la position actuelle");
    SetMainFrameInfoTextHandler(nullptr);
    SetMainFrameHwnd(mainBefore);
    // The idle update disables the buttons whose commands have no handler.
    dialog->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(dialog->GetDlgItem(33070)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(33120)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(52373)->IsWindowEnabled());
}

// At the main frame's first size every button of every screen's bar stands whole inside the bar,
// none covering another: the editing screen's news button, the bar's last, included.
TEST(ToolDialogBar, EveryScreensButtonsStandWholeInsideTheFirstFrameSize) {
    const struct {
        int mode;
        UINT last; // the bar's right-most button
    } screens[] = {{0, 52373}, {1, 7055}, {2, 34596}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(GetToolDialogDescription(screen.mode));
        FrameWithBar f(GetToolDialogDescription(screen.mode));
        ASSERT_TRUE(f.made);
        CToolDialogBase* dialog = f.bar.GetToolDialog();
        CRect bar, frame;
        dialog->GetClientRect(&bar);
        f.frame->GetClientRect(&frame);
        EXPECT_EQ(bar.Width(), frame.Width());
        std::vector<std::pair<UINT, CRect>> buttons;
        for (HWND child = ::GetWindow(dialog->m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // FromHandlePermanent gives null for a window without a lasting CWnd object, and
            // dynamic_cast passes null on, so plain controls are skipped. The child's own style
            // bit is read because IsWindowVisible also asks the parents, and this frame is not
            // shown: it would leave no button at all.
            if (!dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(child)) ||
                !(::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE))
                continue;
            CRect r;
            ::GetWindowRect(child, &r);
            dialog->ScreenToClient(&r);
            buttons.emplace_back(static_cast<UINT>(::GetDlgCtrlID(child)), r);
        }
        // Keeps the iterator from max_element from being read on an empty list, and the loops
        // below from passing with nothing to check.
        ASSERT_GE(buttons.size(), 7u);
        const auto last = std::max_element(buttons.begin(), buttons.end(), [](const auto& a, const auto& b) {
            return a.second.right < b.second.right;
        });
        EXPECT_EQ(last->first, screen.last);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const CRect& r = buttons[i].second;
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= bar.right && r.bottom <= bar.bottom)
                << "button " << buttons[i].first << " at " << r.left << "," << r.top << "," << r.right << ","
                << r.bottom << " leaves the bar of " << bar.Width() << "x" << bar.Height();
            // Starting at i + 1 compares a pair once and no button with itself. IntersectRect
            // returns zero for an empty result, so buttons that merely touch are accepted.
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                CRect both;
                EXPECT_FALSE(both.IntersectRect(r, buttons[j].second))
                    << "buttons " << buttons[i].first << " and " << buttons[j].first << " cover each other";
            }
        }
    }
}

TEST(ToolDialogBar, CaptureShowsTheSkinBitmapsCornerBandsAndTheWorkText) {
    FrameWithBar f(GetToolDialogDescription(1));
    ASSERT_TRUE(f.made);
    ASSERT_NE(f.bar.GetWorkBitmap(), nullptr) << "the skin's tool bar bitmap was not loaded";
    const TSkinBands bands = f.bar.GetBands();
    EXPECT_EQ(f.bar.GetWorkFlags() & 3u, 3u);
    f.frame->ShowWindow(SW_SHOW);
    f.frame->UpdateWindow();
    f.bar.SetWorkText("Rendu du film : 42 %", true);
    Pump();
    const CRect text = f.bar.GetTextRect();
    CRect client;
    f.bar.GetClientRect(&client);
    EXPECT_EQ(text.left, 640);
    EXPECT_EQ(text.right, client.right - 4);
    testsupport::ScopedTempDir dir;
    const std::string png = dir.file("toolbar.png");
    ASSERT_TRUE(win32::CaptureWindow(f.bar.m_hWnd, png));
    // The script takes its numbers by position: the bar's rectangle from 0, 0, then the bands as
    // top, bottom, left and right, then the text rectangle. The casts make the coordinates fit %ld
    // whatever the width of LONG.
    char args[256];
    std::snprintf(args, sizeof args, " 0 0 %d %d %d %d %d %d %ld %ld %ld %ld", client.Width(), client.Height(),
                  bands.top, bands.bottom, bands.left, bands.right, static_cast<long>(text.left),
                  static_cast<long>(text.top), static_cast<long>(text.right), static_cast<long>(text.bottom));
    std::string out;
    const std::string command = "/usr/bin/python3 '" + std::string(MOVANTO_SOURCE_DIR) +
                                "/tests/movanto/views/toolbar_capture_check.py' '" + png + "' '" +
                                SkinFile("mainscreen/toolbar_background.bmp") + "'" + args + " 2>&1";
    EXPECT_EQ(testsupport::RunCommand(command, &out), 0) << out;
}

TEST(ToolDialogBar, MissingDescriptionGivesNoBarAndTheFrameKeepsItsView) {
    FrameWithBar f("NoSuchToolbar.ini");
    EXPECT_FALSE(f.made);
    EXPECT_EQ(f.bar.GetSafeHwnd(), nullptr);
    EXPECT_EQ(f.bar.GetToolDialog(), nullptr);
    CRect client;
    f.frame->GetClientRect(&client);
    // With no bar the pane fills the client area; a bar window left behind by the failed creation
    // would take a strip from it.
    EXPECT_EQ(f.Place(f.pane), client);
    // A style that is neither a top nor a bottom bar makes none either.
    CWOXGUIToolBar left;
    EXPECT_FALSE(left.CreateBar(f.frame, WS_VISIBLE | CBRS_LEFT, GetToolDialogDescription(1)));
}

TEST(ToolDialogBar, DescriptionsFollowTheScreenAndTheSameNameReloadsNothing) {
    EXPECT_STREQ(GetToolDialogDescription(0), "TopToolbarImport.ini");
    EXPECT_STREQ(GetToolDialogDescription(2), "TopToolbarBurn.ini");
    EXPECT_STREQ(GetToolDialogDescription(1), "TopToolbar.ini");
    EXPECT_STREQ(GetToolDialogDescription(7), "TopToolbar.ini");
    FrameWithBar f(GetToolDialogDescription(1), WS_VISIBLE | CBRS_BOTTOM);
    ASSERT_TRUE(f.made);
    CToolDialogBase* dialog = f.bar.GetToolDialog();
    EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CToolDialogBottom)));
    CRect client;
    f.frame->GetClientRect(&client);
    EXPECT_EQ(f.Place(f.bar), CRect(0, client.bottom - 48, client.right, client.bottom));
    const int loads = dialog->GetReloadCount();
    // The name is compared without regard to case: toptoolbar.INI counts as the TopToolbar.ini
    // already shown, so the call succeeds and the reload count stays.
    EXPECT_TRUE(f.bar.SetDisplayMode("toptoolbar.INI"));
    EXPECT_EQ(dialog->GetReloadCount(), loads);
    // The burn screen's bar has no cut button.
    ASSERT_NE(dialog->GetDlgItem(33485), nullptr);
    EXPECT_TRUE(f.bar.SetDisplayMode(GetToolDialogDescription(2)));
    EXPECT_EQ(dialog->GetReloadCount(), loads + 1);
    EXPECT_EQ(dialog->GetDlgItem(33485), nullptr);
    EXPECT_NE(dialog->GetDlgItem(33070), nullptr);
    EXPECT_TRUE(dialog->GetStyle() & WS_VISIBLE);
    // A description that is not there keeps the bar as it was.
    EXPECT_FALSE(f.bar.SetDisplayMode("NoSuchToolbar.ini"));
    EXPECT_STREQ(dialog->GetDescriptionName(), GetToolDialogDescription(2));
    EXPECT_NE(dialog->GetDlgItem(33070), nullptr);
}

TEST(ToolDialogBar, TopDialogDragsTheMainWindowOnlyWhenNotMaximised) {
    FrameWithBar f(GetToolDialogDescription(1));
    ASSERT_TRUE(f.made);
    // The cast is unchecked. It holds because FrameWithBar's default style has CBRS_TOP, for which
    // the bar makes a CToolDialogTop; with CBRS_BOTTOM it makes a CToolDialogBottom.
    auto* top = static_cast<CToolDialogTop*>(f.bar.GetToolDialog());
    f.frame->ShowWindow(SW_SHOW);
    CRect before;
    f.frame->GetWindowRect(&before);
    // Below the drag limit: no drag.
    top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(700, top->GetDragLimit() + 1));
    EXPECT_FALSE(top->IsDragging());
    top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(700, 4));
    EXPECT_TRUE(top->IsDragging());
    top->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(730, 14));
    top->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(730, 14));
    EXPECT_FALSE(top->IsDragging());
    CRect after;
    f.frame->GetWindowRect(&after);
    // The window moves by what the mouse moved from the press: 730 - 700 = 30 across and 14 - 4 =
    // 10 down.
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 10));
    // Maximised: a press does not drag, and a double click restores.
    f.frame->ShowWindow(SW_MAXIMIZE);
    ASSERT_TRUE(f.frame->IsZoomed());
    top->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(700, 4));
    EXPECT_FALSE(top->IsDragging());
    top->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(700, 4));
    Pump();
    ASSERT_FALSE(f.frame->commands.empty());
    EXPECT_EQ(f.frame->commands.back(), ID_TOOLDIALOG_RESTORE);
    // CToolFrame just notes the restore command and does not act on it, so the test changes the
    // frame's state itself. The same double click then has to ask for the opposite.
    f.frame->ShowWindow(SW_RESTORE);
    top->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(700, 4));
    Pump();
    EXPECT_EQ(f.frame->commands.back(), ID_TOOLDIALOG_MAXIMIZE);
}

// A press on the top dialog held through a drag: the main window follows the mouse until the
// release and stays where it is whatever the mouse does afterwards.
TEST(ToolDialogBar, TopDialogDragEndsAtTheRelease) {
    FrameWithBar f(GetToolDialogDescription(1));
    ASSERT_TRUE(f.made);
    auto* top = static_cast<CToolDialogTop*>(f.bar.GetToolDialog());
    f.frame->ShowWindow(SW_SHOW);
    Pump();
    CPoint at(700, 4);
    top->ClientToScreen(&at);
    // Injected input goes to whatever window lies under the point, unlike the messages sent
    // straight to the dialog in the test above. A button at this place would take the press and no
    // drag would start.
    ASSERT_EQ(::WindowFromPoint(at), top->GetSafeHwnd()) << "a control stands where the drag starts";
    CRect before;
    f.frame->GetWindowRect(&before);
    using win32::MouseButton;
    win32::InjectMouseMove(at.x, at.y);
    win32::InjectMouseButton(MouseButton::Left, true, at.x, at.y);
    win32::InjectMouseMove(at.x + 15, at.y + 5);
    // Further along the same drag, again given from the press point. A drag that added both
    // offsets to the start would end at 45, 15 and not at the expected 30, 10.
    win32::InjectMouseMove(at.x + 30, at.y + 10);
    win32::InjectMouseButton(MouseButton::Left, false, at.x + 30, at.y + 10);
    win32::PumpPendingMessages();
    CRect after;
    f.frame->GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 10));
    EXPECT_FALSE(top->IsDragging());
    EXPECT_EQ(::GetCapture(), nullptr);
    win32::InjectMouseMove(at.x + 90, at.y + 60);
    win32::InjectMouseMove(at.x + 120, at.y + 80);
    win32::PumpPendingMessages();
    f.frame->GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 10));
}

namespace {

// A 40 x 20 bitmap whose every pixel differs, drawn into an area and read back.
struct SliceCase {
    const char* name;
    DWORD flags;
    TSkinBands bands;
    bool cornersKept; // the 4 x 3 corners equal the bitmap's
    bool plainStretch; // the whole equals one halftone stretch of the bitmap
};

// Returns the painted area row by row, so the pixel at x, y is at y * w + x. With plain set it
// makes the reference picture, one stretch with no bands, and ignores flags and bands.
std::vector<COLORREF> Paint(DWORD flags, const TSkinBands& bands, int w, int h, bool plain) {
    HDC screen = ::GetDC(nullptr);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a 1 x 1 monochrome bitmap, and a bitmap
    // compatible with it would have no colours.
    HBITMAP sb = CreateCompatibleBitmap(screen, 40, 20), db = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ so = SelectObject(src, sb), dso = SelectObject(dst, db);
    // Red follows the column and green the row, so no two pixels are alike. Both fit a byte, with
    // 39 * 6 = 234 and 19 * 12 = 228 at most; blue can reach 39 * 7 + 19 * 3 = 330 and is masked,
    // which gives 74.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            SetPixel(src, x, y, RGB(x * 6, y * 12, (x * 7 + y * 3) & 0xFF));
    RECT area{0, 0, w, h};
    if (plain) {
        SetStretchBltMode(dst, HALFTONE);
        StretchBlt(dst, 0, 0, w, h, src, 0, 0, 40, 20, SRCCOPY);
    } else {
        PaintSkinBackground(dst, area, src, 40, 20, flags, bands);
    }
    std::vector<COLORREF> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(GetPixel(dst, x, y));
    // The old bitmaps go back first, since a bitmap must not be deleted while it is selected into
    // a DC.
    SelectObject(src, so);
    SelectObject(dst, dso);
    DeleteObject(sb);
    DeleteObject(db);
    DeleteDC(src);
    DeleteDC(dst);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

} // namespace

TEST(ToolDialogBar, SlicingKeepsTheBandsAndSkipsBandsAsWideAsTheBitmap) {
    // In the last two cases the bands use up the bitmap: 20 + 20 = 40 across and 12 + 8 = 20 down.
    // No middle is left to stretch, so that slicing is dropped and the result equals the plain
    // stretch.
    const SliceCase cases[] = {
        {"both slicings", WORKBKG_SLICE_VERTICAL | WORKBKG_SLICE_HORIZONTAL, {3, 3, 4, 4}, true, false},
        {"no slicing", 0, {3, 3, 4, 4}, false, true},
        {"left and right as wide as the bitmap", WORKBKG_SLICE_HORIZONTAL, {0, 0, 20, 20}, false, true},
        {"top and bottom as high as the bitmap", WORKBKG_SLICE_VERTICAL, {12, 8, 0, 0}, false, true},
    };
    const int w = 100, h = 30;
    const std::vector<COLORREF> plain = Paint(0, {}, w, h, true);
    for (const SliceCase& c : cases) {
        const std::vector<COLORREF> p = Paint(c.flags, c.bands, w, h, false);
        if (c.plainStretch)
            EXPECT_EQ(p, plain) << c.name;
        if (c.cornersKept) {
            int differing = 0;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const COLORREF tl = RGB(x * 6, y * 12, (x * 7 + y * 3) & 0xFF);
                    // The bitmap's bottom right corner starts at 40 - 4 = 36 and 20 - 3 = 17. In
                    // the 100 x 30 area it has to turn up, unscaled, from column 96 and row 27.
                    const int bx = 36 + x, by = 17 + y;
                    const COLORREF br = RGB(bx * 6, by * 12, (bx * 7 + by * 3) & 0xFF);
                    differing += p[y * w + x] != tl;
                    differing += p[(h - 3 + y) * w + (w - 4 + x)] != br;
                }
            EXPECT_EQ(differing, 0) << c.name;
            EXPECT_NE(p, plain) << c.name;
        }
    }
    // Tiling repeats the bitmap unscaled.
    const std::vector<COLORREF> tiled = Paint(WORKBKG_TILE, {}, w, h, false);
    // Column 40 begins the second copy. The next line compares 3, 5 with 43, 25, one copy further
    // both across and down.
    EXPECT_EQ(tiled[0], tiled[40]);
    EXPECT_EQ(tiled[5 * w + 3], tiled[(5 + 20) * w + 43]);
}

namespace {

struct StatusOnly : COldWorkDisplay {
    HWND WorkWindow() const override { return nullptr; }
};

} // namespace

TEST(ToolDialogBar, StatusRectangleScalesOutsideTheBandsAndFollowsTheScreenSize) {
    testsupport::ScopedTempDir dir;
    const std::string ini = dir.file("skin.ini");
    // The expected results tie screen 0 to the plain section, 1 to 800x600 and 2 to 1280x1024. The
    // last holds no rectangle, so reading it fails and the scaled rectangle is empty; it does not
    // fall back to the plain section.
    testsupport::WriteFileText(ini, "[MAINFRAME]\nSTATUSBAR=5,2,95,18\n[MAINFRAME_800x600]\nSTATUSBAR=50,10,60,12\n"
                                    "[MAINFRAME_1280x1024]\nSTATUSBAR=x\n");
    struct Case {
        int screen;
        BOOL found;
        CRect scaled;
    } cases[] = {
        // Inside the bands a coordinate stays; the right and bottom bands move with the edges.
        {0, TRUE, CRect(5, 2, 195, 38)},
        // Between the bands: (100 x 2 - 20) / (100 - 20) across, (20 x 2 - 8) / (20 - 8) down.
        {1, TRUE, CRect(100, 20, 123, 25)},
        {2, FALSE, CRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        StatusOnly display;
        HDC screen = ::GetDC(nullptr);
        // The bitmap of 100 x 20 is shown at 200 x 40, with bands of 4 above and below and 10 at
        // the sides. For screen 0, left 5 and top 2 lie in bands and stay; right 95 is 5 from the
        // edge and becomes 200 - 5 = 195, bottom 18 becomes 40 - 2 = 38.
        display.SetWorkBackground(CreateCompatibleBitmap(screen, 100, 20), nullptr,
                                  WORKBKG_SLICE_HORIZONTAL | WORKBKG_SLICE_VERTICAL, {4, 4, 10, 10}, 2.0f, 2.0f);
        ::ReleaseDC(nullptr, screen);
        EXPECT_EQ(display.ReadStatusRect(ini.c_str(), c.screen), c.found) << c.screen;
        // Screen 1 lies between the bands, where the factors are 180 / 80 = 2.25 and 32 / 12: left
        // is 10 + 40 * 2.25 = 100 and top 4 + 6 * 32 / 12 = 20. Right is 122.5 and bottom 25.33,
        // which round to 123 and 25.
        EXPECT_EQ(display.GetScaledStatusRect(), c.scaled) << c.screen;
        // The text takes left, top and bottom from the status rectangle but its right edge from
        // the width passed in: 400 - 4 = 396, whatever the rectangle's own right side.
        display.PlaceTextArea(400);
        if (c.found)
            EXPECT_EQ(display.GetTextRect(), CRect(c.scaled.left, c.scaled.top, 396, c.scaled.bottom)) << c.screen;
    }
}

TEST(ToolDialogBar, OlderBarAnswersTipsOfControlsThatAskById) {
    RegisterToolBarTemplate();
    auto* frame = new CToolFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Movanto", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 300)));
    CToolDialogBar bar;
    ASSERT_TRUE(bar.CreateBar(frame, kToolBarTemplateId, WS_VISIBLE | CBRS_TOP));
    EXPECT_EQ(bar.GetDlgCtrlID(), static_cast<int>(kToolBarControlId));
    // TTF_IDISHWND says that idFrom holds a window handle and not a control id. The same 52373 is
    // then no id to look up and must not bring the command's text.
    struct Case {
        UINT id;
        UINT flags;
        bool answered;
    } cases[] = {{52373, 0, true}, {33070, 0, false}, {52373, TTF_IDISHWND, false}};
    for (const Case& c : cases) {
        // Zeroed, so lpszText stays null if the bar does not answer, and the check below reads
        // that as an empty tip.
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = bar.m_hWnd;
        info.hdr.idFrom = c.id;
        info.hdr.code = TTN_NEEDTEXT;
        info.uFlags = c.flags;
        bar.SendMessage(WM_NOTIFY, c.id, reinterpret_cast<LPARAM>(&info));
        const std::string tip = info.lpszText ? info.lpszText : "";
        EXPECT_EQ(tip.rfind("Lecture", 0) == 0, c.answered) << c.id << " " << tip;
    }
    bar.DestroyWindow();
    frame->DestroyWindow();
}

TEST(ToolDialogBar, PlaceControlBesideScalesTheReferencesRightEdgeByTheScreenSize) {
    FrameWithBar f(GetToolDialogDescription(1));
    ASSERT_TRUE(f.made);
    CToolDialogBase* dialog = f.bar.GetToolDialog();
    auto left = [&](int id) {
        CRect r;
        dialog->GetDlgItem(id)->GetWindowRect(&r);
        dialog->ScreenToClient(&r);
        return r;
    };
    const CRect undo = left(33070);
    // With a factor of 1.0 the scale is 800 / 1024 = 0.78125 for screen 1 and 1280 / 1024 = 1.25
    // for screen 2; for screen 0 it equals the factor. In the last case the control's left edge
    // meets the reference's right edge exactly.
    struct Case {
        int screen;
        double factor, scale;
    } cases[] = {{1, 1.0, 0.78125}, {2, 1.0, 1.25}, {0, 1.5, 1.5}, {0, 1.0, 1.0}};
    for (const Case& c : cases) {
        dialog->PlaceControlBeside(33071, 33070, c.screen, c.factor);
        const CRect redo = left(33071);
        // Worked out from undo, which does not move, so the cases do not build on one another. The
        // product is rounded to the nearest pixel, not cut off.
        EXPECT_EQ(redo.left, static_cast<int>(std::lround(undo.right * c.scale))) << c.screen << " " << c.factor;
        EXPECT_EQ(redo.top, undo.top);
    }
    // A control or reference that is not there moves nothing.
    const CRect before = left(33071);
    dialog->PlaceControlBeside(33071, 4711, 1);
    dialog->PlaceControlBeside(4711, 33070, 1);
    EXPECT_EQ(left(33071), before);
}
