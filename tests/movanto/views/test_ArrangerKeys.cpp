// The movie's keys: arrows step the cursor (held: by the repeat rule), the playback keys are
// taken, others and typing into edits are not; the zoom fader's drag and the strip's buttons.
#include "views/ArrangerKeys.h"
#include "views/ArrangerToolStrip.h"
#include "views/ArrangerView.h"

#include "../model/ArrangementFixture.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "model/ArrangerMouse.h"
#include "model/ArrangerRows.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/TrackQueries.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"

#include <afxwin.h>
#include <win32/commctrl.h>
#include <windows.h>

#include <cstring>

namespace {

using arrangementtest::ArrangementTest;

// The tests share one arrangement whose cursor is its START marker. The key handlers move that
// marker, and the tests read it back as the cursor position.
class ArrangerKeysTest : public ArrangementTest {
protected:
    // With the raster on and a grid step of 1000, an arrow moves the cursor by exactly 1000: from
    // 20000 to 21000 or 19000. The view's range and width are fixed, and no key starts out held.
    void SetUp() override {
        ArrangementTest::SetUp();
        a = NewArrangement(2, 1000000);
        ASSERT_NE(a, nullptr);
        a->pi_CurrentView = 0;
        a->pi_RasterOn = 1;
        a->pi_GridStep = 1000.0;
        for (int t = 0; t < 2; ++t) {
            TrackViewState& tvs = Track(a, t)->si_TrackViews[0];
            tvs.tvs_Width = 500;
            tvs.tvs_Start = 0;
            tvs.tvs_End = 100000;
        }
        MarkerDescriptor d{20000, 20000, 0x7FFF, -0x8000, nullptr};
        ASSERT_NE(NewCursorEntry(a, MT_START, &d, nullptr), nullptr);
        Keys({});
    }
    // The key repeat is kept outside the fixture and would run on into the next test. It ends, and
    // the held keys are cleared, before the base class tears down.
    void TearDown() override {
        views::EndArrowKeyRepeat();
        Keys({});
        ArrangementTest::TearDown();
    }
    // SetKeyboardState replaces the whole table of 256 keys for this thread, so a key not listed
    // counts as released. The high bit, 0x80, marks a key as down.
    static void Keys(std::initializer_list<int> held) {
        BYTE state[256] = {};
        for (int vk : held)
            state[vk] = 0x80;
        SetKeyboardState(state);
    }
    // As in a real key message, the low word of lParam is the repeat count, here 1. The flags go
    // to the high word, where Windows puts the extended and the repeat bit.
    static MSG Key(UINT message, WPARAM key, uint32_t flags = 0, HWND hwnd = nullptr) {
        MSG m{};
        m.hwnd = hwnd;
        m.message = message;
        m.wParam = key;
        m.lParam = static_cast<LPARAM>((flags << 16) | 1);
        return m;
    }
    ProjektInfo* a = nullptr;
};

TEST_F(ArrangerKeysTest, ArrowsStepTheCursorOthersAreNotTheirs) {
    // A modifier counts as an arrow only while that arrow is held, which is why each case names
    // its held keys. A key that is not taken must leave the cursor at 20000.
    struct Case {
        const char* what;
        UINT key;
        std::initializer_list<int> held;
        bool taken;
        int32_t to;
    } cases[] = {
        {"right", VK_RIGHT, {}, true, 21000},
        {"left", VK_LEFT, {}, true, 19000},
        {"Ctrl with the right arrow held counts as right", VK_CONTROL, {VK_RIGHT}, true, 21000},
        {"Shift alone is nothing", VK_SHIFT, {}, false, 20000},
        {"a letter", 'A', {}, false, 20000},
    };
    for (const Case& c : cases) {
        // The cursor goes back to 20000 before each case, so no case depends on the one before.
        MoveRangeStartMarker(a, 20000, -1, 0);
        Keys(c.held);
        EXPECT_EQ(views::HandleArrowKeyDown(c.key, 1, 0, a), c.taken) << c.what;
        EXPECT_EQ(GetCursorPosition(a), c.to) << c.what;
    }
    Keys({});
    EXPECT_FALSE(views::HandleArrowKeyDown(VK_RIGHT, 1, 0, nullptr)) << "without any arrangement";
}

TEST_F(ArrangerKeysTest, AHeldArrowStepsOnceAtOnceThenByTheElapsedIntervals) {
    // The interval comes from the machine's keyboard setting, so the expected steps are worked out
    // from it. At 33 ms, 100 ms make three steps and the cursor goes from 22000 to 25000; at 35 ms
    // they make two.
    const int32_t interval = views::GetKeyRepeatInterval();
    // Only the repeating flag starts the repeat here; the first step is made by the start itself
    // and not by a tick.
    views::StartArrowKeyRepeat(VK_RIGHT, 1, ARRANGER_KEY_REPEATING, a);
    ASSERT_TRUE(views::ArrowKeyRepeatRuns());
    EXPECT_EQ(GetCursorPosition(a), 21000) << "one step at once";
    // A second repeating press while it runs is no further step.
    views::StartArrowKeyRepeat(VK_RIGHT, 1, ARRANGER_KEY_REPEATING, a);
    EXPECT_EQ(GetCursorPosition(a), 21000);
    // A tick takes the time and whether the left and the right arrow are held. The time is passed
    // in, so the test needs no waiting.
    EXPECT_EQ(views::ArrowKeyRepeatTick(1000, false, true), 1) << "the first tick has no last time";
    EXPECT_EQ(GetCursorPosition(a), 22000);
    const int32_t steps = views::ArrowKeyRepeatTick(1000 + 100, false, true);
    EXPECT_EQ(steps, 100 / interval);
    EXPECT_EQ(GetCursorPosition(a), 22000 + 1000 * steps);
    // Now the left arrow is held, so the cursor steps back by 1000 although the repeat was started
    // with the right one: each tick takes its direction from the keys held at that moment.
    EXPECT_EQ(views::ArrowKeyRepeatTick(1100 + interval / 2, true, false), 1) << "under one interval: one step";
    EXPECT_EQ(GetCursorPosition(a), 21000 + 1000 * steps);
    // A tick that finds neither arrow held makes no step and ends the repeat, so no separate call
    // is needed on release.
    EXPECT_EQ(views::ArrowKeyRepeatTick(1300, false, false), 0) << "released";
    EXPECT_FALSE(views::ArrowKeyRepeatRuns());
}

TEST_F(ArrangerKeysTest, TheRepeatIntervalComesFromTheKeyboardSpeed) {
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key if it is there and creates it if not.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Keyboard", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    for (const auto& [text, want] : {std::pair{"31", 33}, {"0", 500}, {"40", 35}, {"fast", 35}}) {
        // The size of a REG_SZ value includes the closing null, hence the + 1.
        RegSetValueExA(key, "KeyboardSpeed", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
        // With true the registry is read again. Each pass writes another text and expects its own
        // interval, which a value kept from an earlier call could not give.
        EXPECT_EQ(views::GetKeyRepeatInterval(true), want) << text;
    }
    RegDeleteValueA(key, "KeyboardSpeed");
    EXPECT_EQ(views::GetKeyRepeatInterval(true), 35) << "no value";
    RegCloseKey(key);
}

TEST_F(ArrangerKeysTest, TheFrameTakesArrowsAndPlaybackKeysButNotTypingIntoEdits) {
    // A real edit control is created because the router judges the window the message is for. The
    // same right arrow without a window, further down, does step the cursor.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    MoveRangeStartMarker(a, 20000, -1, 0);
    MSG typed = Key(WM_KEYDOWN, VK_RIGHT, 0, edit);
    EXPECT_FALSE(views::RouteArrangerKey(typed, a));
    EXPECT_EQ(GetCursorPosition(a), 20000);
    EXPECT_TRUE(views::RouteArrangerKey(Key(WM_KEYDOWN, VK_RIGHT), a));
    EXPECT_EQ(GetCursorPosition(a), 21000);
    // A held down arrow previews a frame until it goes up.
    EXPECT_TRUE(views::RouteArrangerKey(Key(WM_KEYDOWN, VK_DOWN, ARRANGER_KEY_REPEATING), a));
    // The release ends the preview but is reported as not taken, so the caller still passes it on.
    // The result of a release therefore does not tell whether something ended.
    EXPECT_FALSE(views::RouteArrangerKey(Key(WM_KEYUP, VK_DOWN), a));
    EXPECT_FALSE(IsScrubbing());
    EXPECT_TRUE(views::RouteArrangerKey(Key(WM_KEYDOWN, VK_SPACE, ARRANGER_KEY_REPEATING), a))
        << "a repeating space is taken without toggling";
    // The pad's 0 and the insert key beside the arrows can send the same key code; the extended
    // flag tells them apart.
    EXPECT_FALSE(views::RouteArrangerKey(Key(WM_KEYDOWN, VK_INSERT, ARRANGER_KEY_EXTENDED), a))
        << "the insert key beside the arrows is not the pad's";
    EXPECT_FALSE(views::RouteArrangerKey(Key(WM_KEYUP, VK_RIGHT), a)) << "releases go on to the window";
    EXPECT_FALSE(views::RouteArrangerKey(Key(WM_CHAR, 'x'), a));
    EXPECT_FALSE(views::RouteArrangerKey(Key(WM_KEYDOWN, VK_RIGHT), nullptr));
    DestroyWindow(edit);
}

// The down arrow shows the frame at the cursor and plays one frame's span, once; held, it starts
// no second preview; its release puts the cursor and the range back.
TEST_F(ArrangerKeysTest, TheDownArrowPreviewsOneFrameUntilItGoesUp) {
    MoveRangeStartMarker(a, 20000, -1, 0);
    // The range's end is kept because the preview moves it to the cursor plus one frame. The
    // release has to restore this value.
    const int32_t end = a->RangeInfo.ri_Right;
    // Without a frame rate in the arrangement 25 is assumed. A frame then lasts 1000 / 25 = 40 ms,
    // which is converted to samples for the expected range.
    const double rate = a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
    const int32_t frame = static_cast<int32_t>(VipMsToSamples(a, 1000.0 / rate));
    ASSERT_GT(frame, 0);
    EXPECT_TRUE(views::HandlePlaybackKeyDown(VK_DOWN, 1, 0, a));
    ASSERT_TRUE(IsScrubbing());
    EXPECT_EQ(a->RangeInfo.ri_Left, 20000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 20000 + frame);
    EXPECT_FALSE(a->pi_ViewFlags & 0x8u) << "no loop while the frame plays";
    EXPECT_TRUE(views::HandlePlaybackKeyDown(VK_DOWN, 1, ARRANGER_KEY_REPEATING, a));
    EXPECT_TRUE(IsScrubbing());
    EXPECT_TRUE(views::HandlePlaybackKeyUp(VK_DOWN, a));
    EXPECT_FALSE(IsScrubbing());
    EXPECT_EQ(a->RangeInfo.ri_Left, 20000);
    EXPECT_EQ(a->RangeInfo.ri_Right, end);
    // The first release ended the preview, so a second one finds nothing to do and says so.
    EXPECT_FALSE(views::HandlePlaybackKeyUp(VK_DOWN, a)) << "nothing left to end";
}

// A window that takes the letter keys offered to it.
class LetterTaker : public CWnd {
public:
    // Every message offered is counted, taken or not. The count thus shows that a key reached the
    // parent, and the return value whether the parent wanted it.
    BOOL PreTranslateMessage(MSG* msg) override {
        ++offered;
        return msg->message == WM_KEYDOWN && msg->wParam >= 'A' && msg->wParam <= 'Z';
    }
    int offered = 0;
};

TEST_F(ArrangerKeysTest, DialogsHandTheMoviesKeysOnAndTheRestToTheirParent) {
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    struct Case {
        const char* what;
        UINT message;
        WPARAM key;
        HWND window;
        int taken;
        int32_t to;
    } cases[] = {
        {"the right arrow steps", WM_KEYDOWN, VK_RIGHT, nullptr, 1, 21000},
        {"typed into an edit it stays there", WM_KEYDOWN, VK_RIGHT, edit, 0, 20000},
        {"its release is left alone", WM_KEYUP, VK_RIGHT, nullptr, 0, 20000},
        {"space plays (a repeat toggles nothing)", WM_KEYDOWN, VK_SPACE, nullptr, 1, 20000},
        {"a letter is no key of the movie", WM_KEYDOWN, 'A', nullptr, 0, 20000},
        {"nor a character", WM_CHAR, 'a', nullptr, 0, 20000},
    };
    for (const Case& c : cases) {
        MoveRangeStartMarker(a, 20000, -1, 0);
        // Space is sent as a repeat, which is taken without starting playback, so the later cases
        // run with the arrangement at rest.
        MSG m = Key(c.message, c.key, c.key == VK_SPACE ? ARRANGER_KEY_REPEATING : 0, c.window);
        // The last argument asks for keys that are not taken to go to the parent. With no dialog
        // given there is no parent, and the answer stays 0.
        EXPECT_EQ(views::RouteKeyToArrangement(nullptr, &m, a, true), c.taken) << c.what;
        EXPECT_EQ(GetCursorPosition(a), c.to) << c.what;
    }
    // Without an arrangement given the current one is meant.
    SetCurrentArrangement(a);
    MoveRangeStartMarker(a, 20000, -1, 0);
    MSG right = Key(WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(views::RouteKeyToArrangement(nullptr, &right, nullptr, false), 1);
    EXPECT_EQ(GetCursorPosition(a), 21000);
    // The current arrangement is program-wide, so it is reset once the check is done.
    SetCurrentArrangement(nullptr);

    // Not taken, a key goes to the dialog's parent when asked.
    LetterTaker parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 100, 40, nullptr, nullptr));
    CWnd dialog;
    // The dialog is created as a child window of the other one, which makes that one the parent
    // its keys go to.
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "dialog", WS_CHILD, 0, 0, 50, 20, parent.GetSafeHwnd(), nullptr));
    MSG letter = Key(WM_KEYDOWN, 'A');
    EXPECT_EQ(views::RouteKeyToArrangement(&dialog, &letter, a, false), 0) << "not passed on";
    EXPECT_EQ(parent.offered, 0);
    EXPECT_EQ(views::RouteKeyToArrangement(&dialog, &letter, a, true), 1);
    EXPECT_EQ(parent.offered, 1);
    MSG digit = Key(WM_KEYDOWN, '1');
    EXPECT_EQ(views::RouteKeyToArrangement(&dialog, &digit, a, true), 0) << "the parent declines";
    MSG typedRight = Key(WM_KEYDOWN, VK_RIGHT, 0, edit);
    EXPECT_EQ(views::RouteKeyToArrangement(&dialog, &typedRight, a, true), 0)
        << "typing into an edit reaches no parent either";
    // Of the four keys, the letter with passing on and the digit were offered. The letter without
    // passing on and the arrow typed into the edit were not.
    EXPECT_EQ(parent.offered, 2);
    dialog.DestroyWindow();
    parent.DestroyWindow();
    DestroyWindow(edit);
}

TEST_F(ArrangerKeysTest, TheFaderGivesSixteenTimesTheSpanAtItsLeftStopAndASixteenthAtItsRight) {
    TrackViewState& tvs = Track(a, 0)->si_TrackViews[0];
    // The span at the start is 20000. The left stop makes it 320000, and centred on the cursor at
    // 20000 it would begin at -140000, so it is moved to 0 to 320000. The right stop gives 1250,
    // that is 625 on either side: 19375 to 20625.
    struct Case {
        const char* what;
        int32_t position;
        int64_t start, end;
    } cases[] = {
        {"left stop: 16 x 20000 around the cursor", 0, 0, 320000},
        {"centre: the start span", ZOOM_FADER_RANGE / 2, 10000, 30000},
        {"right stop: 20000 / 16 around the cursor", ZOOM_FADER_RANGE, 19375, 20625},
    };
    for (const Case& c : cases) {
        tvs.tvs_Start = 10000;
        tvs.tvs_End = 30000;
        MoveRangeStartMarker(a, 20000, -1, 0);
        // The drag takes its stops from the span shown when it begins, so range and cursor must be
        // set first. Each case begins a new drag; otherwise the stops of the case before would
        // apply.
        views::BeginZoomFaderDrag(a);
        ASSERT_TRUE(views::ZoomFaderDragRuns());
        views::MoveZoomFader(a, c.position);
        EXPECT_EQ(tvs.tvs_Start, c.start) << c.what;
        EXPECT_EQ(tvs.tvs_End, c.end) << c.what;
        views::EndZoomFaderDrag(nullptr);
    }
    // Past the arrangement's end the left stop grows it.
    a->pi_Size = 100000;
    tvs.tvs_Start = 10000;
    tvs.tvs_End = 30000;
    views::BeginZoomFaderDrag(a);
    // The new range ends at 320000, beyond the size of 100000, so the arrangement is enlarged to
    // 320000 as well.
    EXPECT_TRUE(views::MoveZoomFader(a, 0));
    EXPECT_EQ(tvs.tvs_End, 320000);
    EXPECT_EQ(a->pi_Size, 320000);
    views::EndZoomFaderDrag(nullptr);
    tvs.tvs_Start = 10000;
    tvs.tvs_End = 30000;
    // A position means nothing without the spans taken at the beginning of a drag, so the move is
    // refused and the range stays.
    EXPECT_FALSE(views::MoveZoomFader(a, 0)) << "a move without a drag";
    EXPECT_EQ(tvs.tvs_End, 30000);
}


TEST_F(ArrangerKeysTest, TheStripsFaderZoomsAndSpringsBackAndItsButtonsSetTheMouseMode) {
    // The views are registered before the window is created. At the end the order is reversed: the
    // window is destroyed first, then the registration and the records of the arrangement go.
    views::RegisterArrangerViews();
    a->pi_ViewCount = 1;
    a->pi_CurrentView = 1; // as a file may name it: the fader would zoom a view nobody sees
    HWND w = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, 900, 300});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(a->pi_CurrentView, 0);
    ASSERT_TRUE(views::AddArrangerToolStrip(w));
    RECT client{};
    GetClientRect(w, &client);
    // The strip takes its height from the bottom of the client area, and the views get what is
    // left above it.
    EXPECT_EQ(views::ArrangerViewsArea(w).bottom, client.bottom - ARRANGER_STRIP_HEIGHT);
    HWND fader = GetDlgItem(w, IDC_ZOOM_ARRANGEMENT);
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(SendMessageA(fader, TBM_GETPOS, 0, 0), ZOOM_FADER_RANGE / 2);
    TrackViewState& tvs = Track(a, 0)->si_TrackViews[0];
    tvs.tvs_Start = 10000;
    tvs.tvs_End = 30000;
    MoveRangeStartMarker(a, 20000, -1, 0);
    // Setting a trackbar's position by message does not notify its parent. The test therefore
    // sends the WM_HSCROLL itself, with the fader's handle in lParam as the control would.
    SendMessageA(fader, TBM_SETPOS, TRUE, 0);
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 0), reinterpret_cast<LPARAM>(fader));
    EXPECT_EQ(tvs.tvs_End - tvs.tvs_Start, 320000) << "the left stop";
    // The end of tracking closes the drag and puts the fader back in the centre without another
    // zoom. The next drag thus starts from 320000 as its centre span.
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(fader));
    EXPECT_FALSE(views::ZoomFaderDragRuns());
    EXPECT_EQ(SendMessageA(fader, TBM_GETPOS, 0, 0), ZOOM_FADER_RANGE / 2) << "sprung back";
    EXPECT_EQ(tvs.tvs_End - tvs.tvs_Start, 320000) << "the span stays";

    const uint32_t mode = GetEditToolWord();
    HWND rubber = GetDlgItem(w, 484);
    ASSERT_NE(rubber, nullptr);
    // The click is sent to the window as the button's notification. The handler must set the mouse
    // mode and also the check marks, as no real click reached the button.
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(484, BN_CLICKED), reinterpret_cast<LPARAM>(rubber));
    EXPECT_EQ(GetEditToolWord(), MouseModeBitsOfCommand(484));
    EXPECT_EQ(SendMessageA(rubber, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(GetDlgItem(w, 482), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The mouse mode is program-wide, so the one found at the start is put back.
    SetEditToolWord(mode);
    DestroyWindow(w);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    views::ForgetArrangerRecords(a);
}

} // namespace
