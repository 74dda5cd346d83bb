// The keyframe timeline control as a window over an object's curve: markers at their place, the
// 100 ms before a pressed marker follows the mouse, the next and previous walk, deleting, the keys
// and what the control does without a range.
#include "EasyFxFixture.h"
#include "StripCapture.h"

#include "easyfx/TimeLineCtrl.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/VipTime.h"

#include <gtest/gtest.h>

#include <thread>

using easyfxtest::EasyFxTest;
using easyfxtest::Near;
using easyfxtest::StripCapture;

namespace {

// Counts the calls and drops their arguments, so a test can tell whether an event was reported and
// how often, but not for which row or position.
struct Heard : CTimeLineCtrlListener {
    int moved = 0, dragging = 0, deleted = 0, cursorSet = 0, reset = 0;
    void OnMarkersMoved() override { ++moved; }
    void OnMarkersDragging(int32_t, int32_t) override { ++dragging; }
    void OnKeyframesDeleted(int32_t) override { ++deleted; }
    void OnCursorSet(int32_t) override { ++cursorSet; }
    void OnResetAll() override { ++reset; }
};

class TimeLineCtrlTest : public EasyFxTest {
protected:
    // The base fixture comes first because the later steps work on its arrangement. The control
    // then needs a parent window, and the row and the range need the object and its curve.
    void SetUp() override {
        EasyFxTest::SetUp();
        ASSERT_TRUE(
            parent.CreateEx(0, nullptr, "timeline", WS_POPUP | WS_VISIBLE, 0, 0, 600, 200, nullptr, nullptr));
        MarkerDescriptor d{0, 0, 0x7FFF, -0x8000, nullptr};
        // The arrangement gets a cursor entry here because the tests read and set the cursor
        // position throughout.
        ASSERT_NE(NewCursorEntry(arrangement, MT_START, &d, nullptr), nullptr);
        object = Add(0, 0, 10, SI_VIDEO);
        item = SimpleFxItem::Make(object, RFX_CONTRAST);
        // The object spans 480000 samples for its 10 seconds, so the three points lie at 2, 5 and
        // 8 seconds, well apart and away from both ends.
        for (int32_t at : {96000, 240000, 384000})
            item->SetValue(at, 1000, true);
        control = std::make_unique<CTimeLineCtrl>();
        control->SetStyle(0x7);
        ASSERT_TRUE(control->Create(IDD_TIMELINE_CTRL, &parent));
        control->SetControlsHidden(false);
        ASSERT_TRUE(control->AddRow(item->GetMarkerData(), 0));
        control->SetRangeObject(std::make_unique<PLERangeObject>(object, arrangement));
        // The listener is a member of the fixture and declared after the control, so it would be
        // destroyed first; TearDown therefore resets the control by hand while the listener still
        // exists.
        control->AddListener(&heard);
        ASSERT_NE(control->Strip().GetSafeHwnd(), nullptr) << "the skin placed the strip";
    }
    // Teardown runs against the order of creation: the child window goes before its parent, and
    // the curve item is released before the base fixture ends.
    void TearDown() override {
        control->DestroyWindow();
        control.reset();
        item.Reset();
        parent.DestroyWindow();
        EasyFxTest::TearDown();
    }
    // The x of a curve point in the strip.
    int X(int32_t position) { return control->Strip().RowGeometry(0).PositionToX(position); }
    // Three pixels below the row's top edge keeps the mouse inside the row wherever the layout
    // puts it.
    int Y() { return control->Strip().RowGeometry(0).top + 3; }
    // Posted and dispatched as the mouse's messages come, stamped with the time they were queued.
    void Mouse(UINT message, int x) {
        ::PostMessageA(control->Strip().m_hWnd, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                       MAKELPARAM(x, Y()));
        MSG msg;
        // The queue is emptied before returning, so the control has handled the message when the
        // test makes its next check.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    // Reads the positions back through the marker interface, as the strip would, and returns an
    // empty list when the curve has no point.
    std::vector<int32_t> Points() {
        std::vector<int32_t> out;
        CountedRef<ITimeLineMarkerData> keys = item->GetMarkerData();
        TimeLineMarker m, last;
        if (!keys->GetFirstMarker(&m) || !keys->GetLastMarker(&last))
            return out;
        // The walk ends by comparing with the last marker's position and does not ask for a marker
        // beyond it: after 384000 is stored the first condition is false and GetNextMarker is not
        // called.
        for (out.push_back(m.position); m.position < last.position && keys->GetNextMarker(&m);)
            out.push_back(m.position);
        return out;
    }

    CWnd parent;
    PlayListEntry* object = nullptr;
    EffectItemRef item;
    std::unique_ptr<CTimeLineCtrl> control;
    Heard heard;
};

} // namespace

// Runs the same 40 pixel movement twice, first at once and then after a wait, so that elapsed time
// is the only difference between a plain click and a drag.
TEST_F(TimeLineCtrlTest, APressedMarkerFollowsTheMouseOnlyAfterAHundredMilliseconds) {
    const int x = X(240000);
    Mouse(WM_LBUTTONDOWN, x);
    EXPECT_EQ(GetCursorPosition(arrangement), 240000) << "pressing a marker moves the cursor to it";
    Mouse(WM_MOUSEMOVE, x + 40);
    Mouse(WM_LBUTTONUP, x + 40);
    EXPECT_EQ(Points(), (std::vector<int32_t>{96000, 240000, 384000})) << "released too soon";
    EXPECT_EQ(heard.moved, 0);
    EXPECT_EQ(heard.dragging, 0);

    Mouse(WM_LBUTTONDOWN, x);
    // 150 ms is clearly more than the 100 ms limit. The time counts from the press, so the wait
    // must stand between the press and the move.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Mouse(WM_MOUSEMOVE, x + 40);
    Mouse(WM_LBUTTONUP, x + 40);
    const std::vector<int32_t> after = Points();
    ASSERT_EQ(after.size(), 3u);
    // The position is turned back into a pixel for the comparison, since the mouse can only choose
    // whole pixels.
    EXPECT_NEAR(X(after[1]), x + 40, 1) << "the point went with the mouse";
    EXPECT_EQ(heard.moved, 1);
    // The number of dragging calls depends on how many steps are reported, so just a minimum is
    // asked for; the finished move above must be reported exactly once.
    EXPECT_GE(heard.dragging, 1);

    // A click beside the markers puts the cursor there.
    const int beside = X(440000);
    Mouse(WM_LBUTTONDOWN, beside);
    Mouse(WM_LBUTTONUP, beside);
    // The tolerance is one pixel in samples plus one for rounding, because a pixel covers 480000 /
    // width samples.
    EXPECT_NEAR(GetCursorPosition(arrangement), 440000, 480000 / control->Strip().RowGeometry(0).width + 1);
}

TEST_F(TimeLineCtrlTest, StepsWalkTheKeyframesAndDeleteRemovesTheSelectedOne) {
    SetCursorPosition(arrangement, 0, 0);
    control->Strip().RowData(0)->SetCursorNavigation(true);
    // Sends the notification a clicked button gives its parent. SendMessage returns after the
    // handler has run, so the cursor can be checked on the next line.
    const auto click = [&](UINT id) { control->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    click(CTimeLineCtrl::IDC_NEXT_KEYFRAME);
    EXPECT_EQ(GetCursorPosition(arrangement), 96000);
    click(CTimeLineCtrl::IDC_NEXT_KEYFRAME);
    EXPECT_EQ(GetCursorPosition(arrangement), 240000);
    click(CTimeLineCtrl::IDC_PREVIOUS_KEYFRAME);
    EXPECT_EQ(GetCursorPosition(arrangement), 96000);
    // The step back to 96000 has made that point the current one, and this is the point the delete
    // button removes.
    ASSERT_TRUE(control->Strip().HasCurrentKeyframe());
    click(CTimeLineCtrl::IDC_DELETE_KEYFRAME);
    EXPECT_EQ(Points(), (std::vector<int32_t>{240000, 384000}));
    EXPECT_EQ(heard.deleted, 1);
    click(CTimeLineCtrl::IDC_RESET_ALL);
    EXPECT_EQ(heard.reset, 1);
    std::string tip;
    ASSERT_TRUE(control->GetToolTipText(tip, CTimeLineCtrl::IDC_RESET_ALL));
    EXPECT_EQ(tip, "Supprime tous les points du parcours.");
    ASSERT_TRUE(control->GetToolTipText(tip, CTimeLineCtrl::IDC_SET_KEYFRAME));
    // Only the presence of a line break is checked, so the wording of this text may change as long
    // as it stays long enough to wrap.
    EXPECT_NE(tip.find('\n'), std::string::npos) << "wrapped after 40 characters";
    EXPECT_EQ(Points().size(), 2u) << "the reset only tells the listeners";
}

// OnKey returns whether the control used the key; the letter at the end must come back as false,
// so that a caller can pass it on.
TEST_F(TimeLineCtrlTest, KeysMoveTheCursorByFramesAndToTheEnds) {
    const int32_t frame = int32_t(VipFramesToSamples(arrangement, 1.0));
    ASSERT_GT(frame, 0);
    SetCursorPosition(arrangement, 240000, 0);
    EXPECT_TRUE(control->OnKey(VK_RIGHT));
    // Right and left are inverse steps of one frame, so the pair returns to 240000 exactly and no
    // rounding builds up.
    EXPECT_EQ(GetCursorPosition(arrangement), 240000 + frame);
    EXPECT_TRUE(control->OnKey(VK_LEFT));
    EXPECT_EQ(GetCursorPosition(arrangement), 240000);
    EXPECT_TRUE(control->OnKey(VK_END));
    // With a frame of 1920 samples this would be 480000 - 3840 = 476160.
    EXPECT_EQ(GetCursorPosition(arrangement), 480000 - 2 * frame) << "two frames before the object's end";
    EXPECT_TRUE(control->OnKey(VK_HOME));
    EXPECT_EQ(GetCursorPosition(arrangement), 0);
    EXPECT_FALSE(control->OnKey('A'));
}

TEST_F(TimeLineCtrlTest, WithoutARangeTheButtonsAreOffAndTheMouseDoesNothing) {
    control->SetRangeObject(nullptr);
    EXPECT_FALSE(control->GetDlgItem(CTimeLineCtrl::IDC_SET_KEYFRAME)->IsWindowEnabled());
    // The cursor is set to 1000, a place that neither the marker under the mouse nor the Home key
    // would lead to, so a move by either would show.
    SetCursorPosition(arrangement, 1000, 0);
    Mouse(WM_LBUTTONDOWN, X(240000));
    Mouse(WM_LBUTTONUP, X(240000));
    EXPECT_EQ(GetCursorPosition(arrangement), 1000);
    EXPECT_FALSE(control->OnKey(VK_HOME));
    // Sending the command directly goes past the disabled button, so this checks that the handler
    // itself refuses without a range.
    control->SendMessage(WM_COMMAND, MAKEWPARAM(CTimeLineCtrl::IDC_RESET_ALL, BN_CLICKED), 0);
    EXPECT_EQ(heard.reset, 0);
}

// Paints the strip four times, with pictures and then without, each time both with the positioner
// and without it, and compares single pixels.
TEST_F(TimeLineCtrlTest, TheStripPaintsTheSkinsPicturesAndItsColoursWithoutThem) {
    CTimeLineMarkerCtrl& strip = control->Strip();
    ASSERT_NE(strip.GetPicture(CTimeLineMarkerCtrl::kMarkerPicture), nullptr)
        << "the skin's template file gives the keyframe picture";
    ASSERT_NE(strip.GetPicture(CTimeLineMarkerCtrl::kRowPicture), nullptr);
    // A width of 9 leaves four pixels on either side of the centre, so the probes at marker - 3
    // fall inside the picture.
    EXPECT_EQ(strip.GetPicture(CTimeLineMarkerCtrl::kMarkerPicture)->GetWidth(), 9);
    const TimeLineRowGeometry& g = strip.RowGeometry(0);
    // The second probe column, 170000, lies between the points at 96000 and 240000, where just the
    // row's background is drawn.
    const int marker = X(240000), between = X(170000), middle = g.top + g.height / 2;
    {
        StripCapture shot(strip);
        // The keyframe picture: a line with a diamond across the row's middle, its transparent
        // part letting the row picture show beside the line above and below the diamond.
        EXPECT_TRUE(Near(shot.At(marker, g.top + 1), 200, 210, 220));
        EXPECT_TRUE(Near(shot.At(marker - 3, middle), 200, 210, 220));
        // Three pixels from the centre the diamond covers the middle of the row, but near the top
        // only the thin line is drawn; the same column therefore shows both an opaque and a
        // transparent part.
        const COLORREF besideLine = shot.At(marker - 3, g.top + 2);
        EXPECT_FALSE(Near(besideLine, 200, 210, 220)) << "the picture's transparent part is not drawn";
        // The row picture's well (a gradient between its edges), not the row colour.
        const COLORREF row = shot.At(between, middle);
        EXPECT_TRUE(Near(row, 46, 53, 68, 5)) << std::hex << row;
        EXPECT_EQ(shot.At(between, g.top), RGB(70, 80, 98)) << "the well's edge";
        EXPECT_TRUE(Near(besideLine, GetRValue(shot.At(between, g.top + 2)),
                         GetGValue(shot.At(between, g.top + 2)), GetBValue(shot.At(between, g.top + 2)), 2));
    }
    // With the positioner: its band over the top, the cursor's handle on it and its line down
    // the rows, the handle keeping its height (the picture's top 12 rows) while the line stretches.
    SetCursorPosition(arrangement, 240000, 0);
    strip.SetFlags(strip.GetFlags() | easyfx::TLS_POSITIONER);
    // The same checks serve both skins. The narrowing point belongs to the picture, so that check
    // is left out when a plain colour fills the handle.
    const auto positioned = [&](COLORREF band, bool picture) {
        StripCapture shot(strip);
        const TimeLineRowGeometry& row = strip.RowGeometry(0);
        EXPECT_EQ(row.top, 12) << "the rows start below the positioner";
        const int cursor = strip.StripGeometry().PositionToX(240000), rowMiddle = row.top + row.height / 2;
        EXPECT_EQ(shot.At(X(100000), 0), band) << "the positioner's top edge";
        EXPECT_EQ(shot.At(cursor - 4, 3), RGB(255, 255, 255)) << "the handle's full width";
        EXPECT_EQ(shot.At(cursor, rowMiddle), RGB(255, 255, 255)) << "the cursor's line over the rows";
        if (picture)
            EXPECT_NE(shot.At(cursor - 4, 10), RGB(255, 255, 255)) << "the handle's point narrows";
    };
    positioned(RGB(110, 124, 146), true);
    // A skin whose templates are not found: every picture falls back to its entry's colour.
    strip.ApplySkin(control->GetDesigner().GetDescriptionReader());
    EXPECT_EQ(strip.GetPicture(CTimeLineMarkerCtrl::kMarkerPicture), nullptr);
    positioned(RGB(90, 100, 120), false);
    // The marker's column and the row's middle were measured without the positioner, which pushes
    // the rows down by 12 pixels, so the flag is cleared before they are used again.
    strip.SetFlags(strip.GetFlags() & ~easyfx::TLS_POSITIONER);
    StripCapture shot(strip);
    EXPECT_EQ(shot.At(marker - 3, g.top + 2), RGB(200, 210, 220)) << "the whole marker is its colour";
    EXPECT_EQ(shot.At(between, middle), RGB(58, 66, 80)) << "generic.color";
}
