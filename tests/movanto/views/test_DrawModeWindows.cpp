// The shared draw-mode windows: the class table, the interfaces the arranger and storyboard
// windows answer, and two views sharing, moving and releasing the windows through the map.
#include "views/DrawModeWindows.h"
#include "views/ArrangerDrawModeWindow.h"
#include "views/ArrangerView.h"
#include "views/DrawModeSwitch.h"

#include "../model/SearchTestModel.h"
#include "model/ArrangerRows.h"
#include "model/TrackQueries.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

using searchtest::TestModel;

namespace {

// Registers the class on the first call and finds it again on later ones. The popup has no border,
// so its client area is the full 640 by 360 that the size checks count on.
HWND MakeView(const char* name) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, "DrawModeTestView", &wc)) {
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DrawModeTestView";
        RegisterClassA(&wc);
    }
    return CreateWindowExA(0, "DrawModeTestView", name, WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(DrawModeWindowClasses, TheFactoryMakesTheTwoWindowsAndRefusesTheRest) {
    IDrawModeWindow* w = nullptr;
    EXPECT_EQ(views::CreateDrawModeWindow(CLSID_CArrangerDrawModeWindow, nullptr), E_POINTER);
    // Nothing registered the multi-line storyboard's class object; an unknown id is no class.
    EXPECT_EQ(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w), E_OUTOFMEMORY);
    // A failed call must leave the result pointer null, so a caller has nothing to release.
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(views::CreateDrawModeWindow(IID_IDrawModeWindow, &w), E_OUTOFMEMORY);
    for (const CLSID* id : {&CLSID_CArrangerDrawModeWindow, &CLSID_CStoryBoardDrawModeWindow}) {
        ASSERT_EQ(views::CreateDrawModeWindow(*id, &w), S_OK);
        // The key stays -1 until Create has given the window its mode.
        EXPECT_EQ(w->GetKey(), -1);
        EXPECT_EQ(w->Create(nullptr, nullptr, 0), E_FAIL); // no arrangement, no parent
        void* other = nullptr;
        EXPECT_EQ(w->QueryInterface(IID_IDrawModeWindowHandler, &other), E_NOINTERFACE);
        EXPECT_EQ(w->QueryInterface(IID_IDrawModeWindowNotification, &other), E_NOINTERFACE);
        IDrawModeWindowMouseHandler* mouse = nullptr;
        // A successful query adds a reference. The count is then 2, so releasing the mouse
        // interface returns 1 and releasing the window returns 0, which ends the object.
        ASSERT_EQ(w->QueryInterface(IID_IDrawModeWindowMouseHandler, reinterpret_cast<void**>(&mouse)), S_OK);
        EXPECT_EQ(mouse->AutoScroll(POINT{1, 1}, TRUE), E_FAIL);
        EXPECT_EQ(mouse->Operation2(), E_NOTIMPL);
        EXPECT_EQ(mouse->Operation3(), E_NOTIMPL);
        EXPECT_EQ(mouse->SetDragValue(7), S_OK);
        EXPECT_EQ(mouse->Release(), 1u);
        EXPECT_EQ(w->Release(), 0u);
    }
    // Windows are shared by key. Modes 0 and 2 both give 0 and so use one window, while 1 and 3
    // keep keys of their own.
    EXPECT_EQ(views::DrawModeWindowKey(0), 0);
    EXPECT_EQ(views::DrawModeWindowKey(2), 0);
    EXPECT_EQ(views::DrawModeWindowKey(1), 1);
    EXPECT_EQ(views::DrawModeWindowKey(3), 3);
}

// The shared windows are counted outside this fixture, so a test that attaches a view also
// releases it before it ends. Otherwise the next test would start with a count above zero.
class SharedDrawModeWindows : public ::testing::Test {
protected:
    void SetUp() override {
        views::RegisterArrangerViews();
        for (int m = 0; m < DRAWMODE_COUNT; ++m)
            SetDrawModeProperties(m, DefaultDrawModeProperties(m));
        viewA = MakeView("A");
        viewB = MakeView("B");
        ASSERT_TRUE(viewA && viewB);
    }
    void TearDown() override {
        DestroyWindow(viewA);
        DestroyWindow(viewB);
        views::UnregisterArrangerViews();
        // The arrangements belong to the model, a member that is destroyed only after TearDown, so
        // both pointers are still valid here.
        ForgetArrangerViewLayout(a);
        ForgetArrangerViewLayout(b);
    }
    // False both when the view holds no window for the mode and when that window is hidden.
    // IsWindowVisible also looks at the parents, which is why the test views are created visible.
    bool Shown(HWND view, int32_t mode) {
        HWND w = views::GetDrawModeWindowWnd(view, mode);
        return w && IsWindowVisible(w);
    }
    // Must stay declared before the two arrangements: members are initialised in order of
    // declaration, and their initialisers already call the model.
    TestModel model;
    ProjektInfo* a = model.AddArrangement(4, 1000000);
    ProjektInfo* b = model.AddArrangement(2, 500000);
    HWND viewA = nullptr, viewB = nullptr;
};

TEST_F(SharedDrawModeWindows, TwoViewsShareTheWindowsWhichMoveToTheActiveOne) {
    views::AttachDrawModeWindows(viewA, a);
    // The arranger's and the single-line storyboard's; the multi-line one has no class object.
    ASSERT_EQ(views::DrawModeWindowCount(), 2u);
    HWND arranger = views::GetDrawModeWindowWnd(viewA, 0);
    ASSERT_NE(arranger, nullptr);
    EXPECT_EQ(GetParent(arranger), viewA);
    EXPECT_EQ(views::GetDrawModeWindowWnd(viewA, 2), arranger); // modes 0 and 2 share it
    // The arranger's track area inside it shows the view's arrangement.
    const HWND track = views::DrawModeTrackWindow(arranger);
    // Checked before its parent is asked for, since later checks follow this same handle from view
    // to view.
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(GetParent(track), arranger);
    EXPECT_EQ(views::ArrangementOfWindow(track), a);

    // Modes 1 and 0 have different keys, so each activation must show one window and hide the
    // other.
    views::ActivateDrawModeWindow(viewA, a, 1, true);
    EXPECT_TRUE(Shown(viewA, 1));
    EXPECT_FALSE(Shown(viewA, 0));
    views::ActivateDrawModeWindow(viewA, a, 0, true);
    EXPECT_TRUE(Shown(viewA, 0));
    EXPECT_FALSE(Shown(viewA, 1));
    // Mode 3 has no window: nothing changes.
    IDrawModeWindow* none = nullptr;
    EXPECT_EQ(views::FindDrawModeWindow(viewA, 3, &none), E_FAIL);
    EXPECT_EQ(views::FindDrawModeWindow(viewA, 0, nullptr), E_POINTER);
    views::ActivateDrawModeWindow(viewA, a, 3, true);
    EXPECT_TRUE(Shown(viewA, 0));

    // The second view adopts the windows, and the arranger now shows its arrangement; a view
    // attaching twice or releasing what it never held changes no count.
    views::ReleaseDrawModeWindows(viewB);
    views::AttachDrawModeWindows(viewB, b);
    views::AttachDrawModeWindows(viewB, b);
    EXPECT_EQ(views::DrawModeWindowCount(), 2u);
    EXPECT_EQ(GetParent(arranger), viewB);
    EXPECT_EQ(views::ArrangementOfWindow(track), b);
    EXPECT_EQ(views::GetDrawModeWindowWnd(viewA, 0), nullptr); // it belongs to the other view now
    EXPECT_TRUE(views::IsOwnDrawModeWindow(viewB, arranger));

    // The first view goes first: the windows stay, in the second view.
    views::ReleaseDrawModeWindows(viewA);
    EXPECT_EQ(views::DrawModeWindowCount(), 2u);
    EXPECT_EQ(GetParent(arranger), viewB);
    // Back to the first view, then the second goes: the windows stay alive, hidden and detached.
    views::AttachDrawModeWindows(viewA, a);
    views::ReleaseDrawModeWindows(viewB);
    ASSERT_TRUE(IsWindow(arranger));
    EXPECT_EQ(GetParent(arranger), viewA);
    views::ReleaseDrawModeWindows(viewA);
    // With the last user gone the windows are really destroyed: the count is zero and the old
    // handle no longer names a window.
    EXPECT_EQ(views::DrawModeWindowCount(), 0u);
    EXPECT_FALSE(IsWindow(arranger));
}

TEST_F(SharedDrawModeWindows, TheWindowsFillThePlaceholderOrTheView) {
    views::AttachDrawModeWindows(viewA, a);
    HWND arranger = views::GetDrawModeWindowWnd(viewA, 0);
    ASSERT_NE(arranger, nullptr);
    // The view has no placeholder yet, so the windows take its whole client area.
    views::PlaceDrawModeWindows(viewA);
    RECT r{};
    GetWindowRect(arranger, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 360);
    // For a child window the menu argument is its control id. That id marks this window as the
    // placeholder, and the next placing takes over its position and size.
    HWND placeholder = CreateWindowExA(0, "DrawModeTestView", "", WS_CHILD, 20, 30, 300, 200, viewA,
                                       reinterpret_cast<HMENU>(IDC_PLACEHOLDER), nullptr, nullptr);
    ASSERT_NE(placeholder, nullptr);
    views::PlaceDrawModeWindows(viewA);
    GetWindowRect(arranger, &r);
    POINT origin{r.left, r.top};
    // GetWindowRect answers in screen coordinates, so the corner is converted before it is
    // compared with the placeholder's 20, 30. The width is a difference and needs no conversion.
    ScreenToClient(viewA, &origin);
    EXPECT_EQ(origin.x, 20);
    EXPECT_EQ(origin.y, 30);
    EXPECT_EQ(r.right - r.left, 300);
    views::ReleaseDrawModeWindows(viewA);
    EXPECT_EQ(views::DrawModeWindowCount(), 0u);
}

TEST(DrawModeSkinFile, TheSmallScreenFormIsTakenOnlyWhereTheSkinHasIt) {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the six
    // X characters.
    char pattern[] = "/tmp/drawmodeskinXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The closing slash is needed, since file names are appended to this folder directly.
    const std::string folder = std::string(pattern) + "/";
    std::filesystem::create_directories(folder + "mainscreen");
    const char* cls = "CArrangerDrawModeWindow";
    // Asked before the small file exists: a narrow screen alone is not enough to choose its name.
    EXPECT_EQ(views::GetDrawModeSkinFileName(cls, 800, folder), "CArrangerDrawModeWindow.ini") << "no small form";
    // The temporary stream is closed at the end of this statement, so the file is there for the
    // calls that follow.
    std::ofstream(folder + "CArrangerDrawModeWindow_800.ini") << "[dialog]\n";
    struct Case {
        // The small form is taken up to and including 800 and the ordinary one from 801. The row
        // with 640 shows that 800 is a limit and not the only width that matches.
        int width;
        const char* want;
    } cases[] = {{800, "CArrangerDrawModeWindow_800.ini"}, {640, "CArrangerDrawModeWindow_800.ini"},
                 {801, "CArrangerDrawModeWindow.ini"}, {1920, "CArrangerDrawModeWindow.ini"}};
    for (const Case& c : cases)
        EXPECT_EQ(views::GetDrawModeSkinFileName(cls, c.width, folder), c.want) << c.width;
    EXPECT_EQ(views::GetDrawModeSkinFileName(nullptr, 800, folder), "");
    std::filesystem::remove_all(pattern);
}

// A view that notes what reaches it.
struct SeenByView {
    UINT lastCommand = 0;
    UINT commands = 0;
    LPARAM lastMouse = 0;
};
// A window procedure is a plain function with no object to write to, so what it sees is kept here
// for the test to read.
SeenByView g_seen;

// Each message still goes on to DefWindowProcA, so apart from the notes the window behaves like an
// ordinary one.
LRESULT CALLBACK NotingViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        // The low word is the command id; the high word carries a notification code and is left
        // out.
        g_seen.lastCommand = LOWORD(wParam);
        ++g_seen.commands;
    } else if (msg == WM_MOUSEMOVE) {
        g_seen.lastMouse = lParam;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(SharedDrawModeWindows, TheArrangersWindowIsSkinnedHoldsTheTrackAreaAndHandsOnWhatIsTheViews) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, "DrawModeNotingView", &wc)) {
        wc.lpfnWndProc = NotingViewProc;
        wc.lpszClassName = "DrawModeNotingView";
        RegisterClassA(&wc);
    }
    HWND view = CreateWindowExA(0, "DrawModeNotingView", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 360, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    // Reset once the view exists, so nothing that arrived while it was being created is counted.
    g_seen = {};
    IDrawModeWindow* w = nullptr;
    // Made directly and not through the shared map, so the test owns the only reference and gives
    // it up at the end.
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CArrangerDrawModeWindow, &w), S_OK);
    ASSERT_EQ(w->Create(a, view, 0), S_OK);
    EXPECT_EQ(w->Create(a, view, 0), E_FAIL) << "made once";
    // The skin name and the track window are not part of the interface, so they are read through
    // the base class. The cast adds no reference and the pointer is good only as long as the
    // interface is held.
    auto* own = dynamic_cast<views::CArrOrSBDrawModeWndBase*>(w);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->LoadedSkinFile(), "CArrangerDrawModeWindow.ini");
    const HWND dialog = w->GetHwnd();
    EXPECT_EQ(GetParent(dialog), view);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CHILD);
    EXPECT_EQ(w->GetKey(), 0);

    // The track area fills the window wherever it goes.
    const RECT place{10, 20, 410, 320};
    w->Move(&place);
    RECT track{}, client{};
    GetWindowRect(own->TrackWindow(), &track);
    GetClientRect(dialog, &client);
    // The track area is measured against the client area, since that is the space a child window
    // can fill.
    EXPECT_EQ(track.right - track.left, client.right);
    EXPECT_EQ(track.bottom - track.top, client.bottom);
    EXPECT_EQ(views::ArrangementOfWindow(own->TrackWindow()), a);
    EXPECT_TRUE(w->ContainsWindow(own->TrackWindow()));
    EXPECT_FALSE(w->ContainsWindow(view));

    // The frame's size buttons go to the view, its close button nowhere.
    SendMessageA(dialog, WM_COMMAND, ID_MAIN_MAXIMIZE, 0);
    EXPECT_EQ(g_seen.lastCommand, static_cast<UINT>(ID_MAIN_MAXIMIZE));
    SendMessageA(dialog, WM_COMMAND, ID_MAIN_CLOSE, 0);
    // Two commands were sent and the count is still 1, so the close command was kept back and not
    // passed on.
    EXPECT_EQ(g_seen.commands, 1u);
    // The mouse over the window itself reaches the view in the view's coordinates.
    SendMessageA(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(5, 7));
    // The window lies at 10, 20 in the view, so the point 5, 7 in the window becomes 15, 27 in the
    // view.
    EXPECT_EQ(LOWORD(g_seen.lastMouse), 15);
    EXPECT_EQ(HIWORD(g_seen.lastMouse), 27);
    // The wheel that reaches the window itself (it had the keyboard) is the track area's: Ctrl
    // and a turn towards the user zoom out.
    const TrackViewState* row = GetCurrentTrackView(a);
    ASSERT_NE(row, nullptr);
    // The pointer leads to the live state, so the length shown is copied before the wheel turns
    // and compared with the same fields afterwards. Zooming out makes it longer.
    const int32_t span = row->tvs_End - row->tvs_Start;
    // The wheel distance is a signed number in the high word. The cast keeps the bits of the
    // negative value, so the receiver reads it as a turn towards the user.
    SendMessageA(dialog, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_GT(row->tvs_End - row->tvs_Start, span);
    // The arrows typed in the track area are left to the view's frame.
    MSG key{own->TrackWindow(), WM_KEYDOWN, VK_RIGHT, 1, 0, {}};
    // FromHandlePermanent returns only an object already attached to the handle, so this calls the
    // real window's override. A result of FALSE means the key was not used up and goes on its way.
    EXPECT_FALSE(CWnd::FromHandlePermanent(dialog)->PreTranslateMessage(&key));

    // The last reference takes the window with it, while its parent still exists. The view is
    // destroyed only after that.
    EXPECT_EQ(w->Release(), 0u);
    EXPECT_FALSE(IsWindow(dialog));
    DestroyWindow(view);
}

TEST_F(SharedDrawModeWindows, AWindowDrawnThroughTheMemorySurfaceDropsChildClipping) {
    IDrawModeWindow* w = nullptr;
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CArrangerDrawModeWindow, &w), S_OK);
    ASSERT_EQ(w->Create(a, viewA, 0), S_OK);
    auto* own = dynamic_cast<views::CArrOrSBDrawModeWndBase*>(w);
    ASSERT_NE(own, nullptr);
    const HWND dialog = w->GetHwnd();
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_CLIPCHILDREN) << "an ordinary window keeps it";
    own->ModifyDialogFlags(WOXBDLG_FLG_USE_CONTROL_BLITTING, TRUE);
    // Both clipping bits are requested, but while the flag is set the window drops WS_CLIPCHILDREN
    // from the new style. The sibling bit is set as well to show that nothing else is filtered
    // out.
    SetWindowLongA(dialog, GWL_STYLE, style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    EXPECT_FALSE(GetWindowLongA(dialog, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CLIPSIBLINGS);
    own->ModifyDialogFlags(WOXBDLG_FLG_USE_CONTROL_BLITTING, FALSE);
    // The same style as at the start now keeps its child clipping, so the removal depends on the
    // flag and is not permanent.
    SetWindowLongA(dialog, GWL_STYLE, style);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(w->Release(), 0u);
}

TEST_F(SharedDrawModeWindows, TheStoryboardsWindowIsSkinnedWithoutATrackArea) {
    IDrawModeWindow* w = nullptr;
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CStoryBoardDrawModeWindow, &w), S_OK);
    ASSERT_EQ(w->Create(a, viewA, 1), S_OK);
    auto* own = dynamic_cast<views::CArrOrSBDrawModeWndBase*>(w);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->LoadedSkinFile(), "CStoryBoardDrawModeWindow.ini");
    // A storyboard window made on its own has no track area. Within the shared set it borrows the
    // arranger's, as the next test shows.
    EXPECT_EQ(own->TrackWindow(), nullptr);
    EXPECT_EQ(views::DrawModeTrackWindow(w->GetHwnd()), nullptr);
    EXPECT_EQ(w->Release(), 0u);
}

TEST_F(SharedDrawModeWindows, TheSingleLineStoryboardsWindowHoldsTheTrackAreaWhileItsModeIsShown) {
    views::AttachDrawModeWindows(viewA, a);
    views::PlaceDrawModeWindows(viewA);
    const HWND arrangerWindow = views::GetDrawModeWindowWnd(viewA, 0);
    ASSERT_NE(arrangerWindow, nullptr);
    // There is a single track window for both draw-mode windows. Its handle is taken once, and
    // each step checks which of the two holds it.
    const HWND track = views::DrawModeTrackWindow(arrangerWindow);
    ASSERT_NE(track, nullptr);
    const int32_t single = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    ASSERT_GE(single, 0);
    const HWND storyboard = views::GetDrawModeWindowWnd(viewA, single);
    ASSERT_NE(storyboard, nullptr);
    auto* own = dynamic_cast<views::CArrOrSBDrawModeWndBase*>(CWnd::FromHandlePermanent(storyboard));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->LoadedSkinFile(), "CStoryBoardDrawModeWindow.ini");
    // Asked afresh at each use, because the parent is exactly what the steps change.
    auto holder = [&] { return GetParent(track); };

    // Each step in one view or the other: the track area lies in the window shown, which fills the
    // view, and shows that view's movie.
    const struct {
        HWND* view;
        ProjektInfo** movie;
        int32_t mode;
        // Whether the storyboard window must hold the track area. The step with mode 2 expects
        // false, since modes 0 and 2 share the arranger's window.
        bool storyboard;
    } steps[] = {{&viewA, &a, 0, false}, {&viewA, &a, single, true}, {&viewA, &a, 0, false},
                 {&viewA, &a, single, true}, {&viewB, &b, 2, false}, {&viewB, &b, single, true},
                 {&viewA, &a, 0, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << (*step.view == viewA ? "A " : "B ") << step.mode);
        (*step.movie)->pi_DrawMode = step.mode;
        // The first view was attached before the loop. The second attaches in each of its steps,
        // which is harmless because a repeated attach is counted once.
        if (*step.view == viewB)
            views::AttachDrawModeWindows(viewB, b);
        // The windows first move into the view, are then sized to it, and are shown last. None of
        // these calls takes a mode, so it must already be set on the movie.
        views::ReparentDrawModeWindows(*step.view, *step.movie, true);
        views::PlaceDrawModeWindows(*step.view);
        views::ShowArrangementDrawMode(*step.movie, *step.view);
        EXPECT_EQ(GetParent(storyboard), *step.view);
        EXPECT_EQ(holder(), step.storyboard ? storyboard : arrangerWindow);
        // The storyboard window reports the track area as its own only while it holds it, so the
        // pointer must go back to null when the area returns to the arranger.
        EXPECT_EQ(own->TrackWindow(), step.storyboard ? track : nullptr);
        EXPECT_EQ(IsWindowVisible(storyboard) != 0, step.storyboard);
        EXPECT_EQ(IsWindowVisible(arrangerWindow) != 0, !step.storyboard);
        EXPECT_TRUE(IsWindowVisible(track));
        EXPECT_EQ(views::ArrangementOfWindow(track), *step.movie);
        RECT held{}, client{}, view{};
        GetWindowRect(track, &held);
        GetClientRect(holder(), &client);
        GetClientRect(*step.view, &view);
        EXPECT_EQ(held.right - held.left, client.right);
        EXPECT_EQ(held.bottom - held.top, client.bottom);
        // The first comparison set the track area against its holder; this one sets the holder
        // against the view, so together they show that the view is filled.
        GetWindowRect(holder(), &held);
        EXPECT_EQ(held.right - held.left, view.right);
    }
    // The second view goes while the storyboard holds the track area in it: the windows are the
    // first view's again, the arranger's holding the track area for its timeline; the last view
    // takes them all away.
    b->pi_DrawMode = single;
    // The last step left everything in the first view with the arranger, so the storyboard is
    // brought back into the second view before that view is released.
    views::ReparentDrawModeWindows(viewB, b, true);
    ASSERT_EQ(holder(), storyboard);
    views::ReleaseDrawModeWindows(viewB);
    EXPECT_FALSE(IsWindowVisible(storyboard));
    a->pi_DrawMode = 0;
    // The movie's mode is 0 again by now, and this call follows it by moving the track area from
    // the storyboard back to the arranger's window.
    views::ReparentDrawModeWindows(viewA, a, true);
    EXPECT_EQ(holder(), arrangerWindow);
    EXPECT_EQ(views::ArrangementOfWindow(track), a);
    EXPECT_TRUE(IsWindowVisible(arrangerWindow));
    views::ReleaseDrawModeWindows(viewA);
    // The track area goes with the window that holds it, so all three handles must be dead once
    // the last view has let go.
    EXPECT_FALSE(IsWindow(track));
    EXPECT_FALSE(IsWindow(storyboard));
    EXPECT_FALSE(IsWindow(arrangerWindow));
}

} // namespace
