// The skin controls: records and their lookup, values and links, the drag rules and the clicks of
// every kind (tables of cases), and freeing inside callbacks.
#include "MixerTestFiles.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include "ShownMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::ShownMessages;

namespace {

// What the Shift probe reports. SCtrlSetValue takes no mouse key flags, so a test of Shift with
// linked controls sets this instead of passing MK_SHIFT. SetUp puts it back to false.
bool g_shift = false;
bool NoAlt() {
    return false;
}
bool Shift() {
    return g_shift;
}

// What the callbacks received, in call order. The values are floats because the callbacks take a
// float, so exact comparisons need a value such as 0.25 that a float holds exactly. The control
// that made a call is not recorded.
struct Calls {
    std::vector<float> changes, releases, presses;
};
// The callbacks are plain functions with no access to the fixture, so they reach its recorder
// through this pointer. It is null outside a running test, so the three recording callbacks may
// run only between SetUp and TearDown.
Calls* g_calls = nullptr;

int OnChange(SCtrl*, void*, int32_t, int32_t, float v) {
    g_calls->changes.push_back(v);
    return 0;
}
int OnRelease(SCtrl*, void*, int32_t, int32_t, float v) {
    g_calls->releases.push_back(v);
    return 0;
}
int OnPress(SCtrl*, void*, int32_t, int32_t, float v) {
    g_calls->presses.push_back(v);
    return 0;
}

// Builds a 400 x 300 root with one group at (10, 10) for each test. Controls are placed relative
// to the group, but mouse points are in window coordinates, so a control at (0, 0) is hit from
// (10, 10) on.
class SCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls;
        g_shift = false;
        // With fixed probes the result does not depend on keys held on the machine that runs the
        // tests.
        SCtrlSetKeyProbe(NoAlt, Shift);
        // The root has no parent, so it is allocated and initialised in two steps; SCtrlCreate,
        // used for the group and the controls, takes a parent.
        root = static_cast<SCtrlSurface*>(SCtrlAlloc(SCTRL_ROOT));
        SCtrlInit(root, SCTRL_ROOT, 0, 0, 400, 300);
        // Bitmap names given to SCtrlSetBitmap are looked up in the scratch folder, so a test
        // writes its file there first.
        NSMInitBitmapCache(&root->cache, scratch.dir.c_str());
        group = SCtrlCreate(root, SCTRL_GROUP, 10, 10, 200, 250);
        // This state is shared by the whole process. Without the reset, a knob warp flag or a
        // repeat code left by one test would be seen by the next.
        NSMState().mixerFlags = 0;
        NSMState().repeatCode = 0;
    }
    void TearDown() override {
        // Freed while g_calls still points at the recorder, so a callback run during the free
        // would have somewhere to write. Tests leave their controls in the tree and do not free
        // them one by one.
        SCtrlFree(root);
        SCtrlSetKeyProbe(nullptr, nullptr);
        g_calls = nullptr;
    }
    // Also used for sliders and knobs, which share the fader record. The three recorders are
    // attached here; a test that needs another callback overwrites it afterwards.
    SCtrlFader* Fader(int kind, int x, int y, int w, int h) {
        auto* f = SCtrlAsFader(SCtrlCreate(group, kind, x, y, w, h));
        f->onChange = OnChange;
        f->onRelease = OnRelease;
        f->onPress = OnPress;
        return f;
    }
    // A press at (x, y), moves through the points, a release at the last.
    void Drag(int x, int y, const std::vector<POINT>& moves, UINT keys = 0) {
        SCtrlMouse(root, x, y, SCM_LDOWN, keys);
        for (POINT p : moves)
            SCtrlMouse(root, p.x, p.y, SCM_MOVE, keys);
        // Without moves the release is at the press point, so back() is never called on an empty
        // vector.
        const POINT end = moves.empty() ? POINT{x, y} : moves.back();
        SCtrlMouse(root, end.x, end.y, SCM_LUP, keys);
    }
    mixertest::Scratch scratch;
    Calls calls;
    SCtrlSurface* root = nullptr;
    SCtrl* group = nullptr;
};

} // namespace

TEST_F(SCtrlTest, KindsGetTheirDefaults) {
    // A number that is no control kind yields null, not a record of some default kind.
    EXPECT_EQ(SCtrlAlloc(1000), nullptr);
    EXPECT_EQ(SCtrlAlloc(103), nullptr);
    EXPECT_EQ(SCtrlAlloc(7), nullptr);
    SCtrlFader* v = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    SCtrlFader* h = Fader(SCTRL_HSLIDER, 0, 0, 30, 10);
    SCtrlFader* k = Fader(SCTRL_KNOB, 0, 0, 30, 30);
    auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 5, 6, 20, 10));
    EXPECT_EQ(v->value, 1.0);
    EXPECT_EQ(h->value, 0.5);
    EXPECT_EQ(k->value, 0.0);
    // A thumb of 39 in a fader 100 high leaves 61 pixels of travel, the divisor in the vertical
    // drag tests.
    EXPECT_EQ(v->geometry[kVThumbLength], 39);
    EXPECT_EQ(k->faderFlags & SCFF_ANGLE, SCFF_ANGLE);
    EXPECT_EQ(v->style & SCS_SMALLFONT, SCS_SMALLFONT);
    EXPECT_EQ(b->mode, SCB_PUSH);
    EXPECT_EQ(b->style & SCS_REPAINTBKG, SCS_REPAINTBKG);
    // The group's left edge at 10 plus the relative 5 gives 15; the width of 20 puts right at 35,
    // one past the last column. relX keeps the 5.
    EXPECT_EQ(b->left, 15) << "placed inside the parent";
    EXPECT_EQ(b->right, 35);
    EXPECT_EQ(b->relX, 5);
    EXPECT_EQ(b->index, 0xFFFF);
    EXPECT_STREQ(b->valueFormat, "%.2f");
    EXPECT_EQ(b->surface, root);
    // The three faders and the button are the group's children.
    EXPECT_EQ(static_cast<SCtrlContainer*>(group)->count, 4);
}

TEST_F(SCtrlTest, FindWalksTheTreeAndRefusesAClosingSurface) {
    SCtrl* a = SCtrlCreate(group, SCTRL_BUTTON, 0, 0, 10, 10);
    SCtrl* b = SCtrlCreate(group, SCTRL_VFADER, 20, 0, 10, 100);
    SCtrl* plain = SCtrlCreate(group, SCTRL_PLAIN, 40, 0, 10, 10);
    SCtrlSetIds(a, 301, 2, 0);
    SCtrlSetIds(b, 200, 2, 1);
    // Has the same three numbers as b but was created later, so the lookups for id 200 show that
    // the first match wins.
    SCtrlSetIds(plain, 200, 2, 1);
    SCtrlSetIds(group, 77, 0, 0);
    // A -1 matches anything in its field. Three of them give a, not the group around it, although
    // the group can be found by its own id 77. Id 301 with index 2 and extra 5 fails because a has
    // extra 0: the given fields must match together. No control here still has the default index
    // 0xFFFF.
    const struct {
        int32_t id, index, extra;
        SCtrl* want;
    } finds[] = {{-1, -1, -1, a},      {200, -1, -1, b},  {200, 2, 1, b},           {200, 3, -1, nullptr},
                 {301, 2, 5, nullptr}, {77, 0, 0, group}, {-1, 0xFFFF, -1, nullptr}};
    for (const auto& f : finds)
        EXPECT_EQ(SCtrlFind(root, f.id, f.index, f.extra), f.want)
            << f.id << " " << f.index << " " << f.extra;
    // A closing surface finds nothing, even for the search that matches any control. The flag is
    // taken off again before TearDown frees the tree.
    root->windowFlags |= SCW_CLOSING;
    EXPECT_EQ(SCtrlFind(root, -1, -1, -1), nullptr);
    root->windowFlags &= ~SCW_CLOSING;
}

TEST_F(SCtrlTest, KnobBecomesAFaderKeepingItsValueAndBitmaps) {
    mixertest::WriteBmp24(scratch.dir / "knob.bmp", 4, 4, [](int, int) { return 0x00FF0000u; });
    SCtrlFader* k = Fader(SCTRL_KNOB, 0, 0, 30, 30);
    SCtrlSetBitmap(k, 1, "knob.bmp");
    ASSERT_NE(k->bitmaps[1], nullptr);
    // Differs from both defaults, 0.0 for a knob and 1.0 for a vertical fader, so a value reset by
    // the change of kind would show.
    k->value = 0.3;
    k->faderFlags |= SCFF_VALUEBOX;
    // The record is changed in place, so k stays valid. Value, bitmaps, callbacks, size and the
    // value box flag survive; the geometry takes the new kind's defaults and the angle flag goes,
    // as it belongs to knobs.
    SCtrlChangeFaderKind(k, SCTRL_VFADER);
    EXPECT_EQ(k->kind, SCTRL_VFADER);
    EXPECT_EQ(k->value, 0.3);
    EXPECT_NE(k->bitmaps[1], nullptr);
    EXPECT_EQ(k->geometry[kVThumbLength], 39);
    EXPECT_EQ(k->faderFlags & SCFF_ANGLE, 0u);
    EXPECT_EQ(k->faderFlags & SCFF_VALUEBOX, SCFF_VALUEBOX);
    EXPECT_EQ(k->state & SCF_KINDCHANGED, SCF_KINDCHANGED);
    EXPECT_EQ(k->onChange, &OnChange);
    EXPECT_EQ(k->width, 30);
}

TEST_F(SCtrlTest, OnlyTheFirstMissingBitmapIsReported) {
    ShownMessages shown;
    // Asks for the report through the shared state, which SetUp clears again for the next test.
    NSMState().mixerFlags |= NSM_FLAG_REPORT_MISSING;
    SCtrl* c = SCtrlCreate(group, SCTRL_STATIC, 0, 0, 10, 10);
    SCtrlSetBitmap(c, 0, "nowhere.bmp");
    SCtrlSetBitmap(c, 1, "neither.bmp");
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "Could not open nowhere.bmp!");
    EXPECT_EQ(c->bitmaps[0], nullptr);
}

TEST_F(SCtrlTest, TextsAreCutAndAnEqualTextChangesNothing) {
    SCtrl* c = SCtrlCreate(group, SCTRL_STATIC, 0, 0, 10, 10);
    const std::string longText(80, 'x');
    EXPECT_EQ(SCtrlSetText(c, longText.c_str(), -1), 1);
    // A control's text holds at most 49 characters; longer text is cut without failing. A length
    // of -1 takes the whole string.
    EXPECT_EQ(std::string(c->text), std::string(49, 'x'));
    // Cleared after the first change, so a repaint request seen below could come only from the
    // second call.
    root->backgroundNeedsRepaint = 0;
    c->style |= SCS_REPAINTBKG;
    // The 80 characters differ from the 49 stored, yet the call returns 0: the text is compared as
    // it would be stored, after the cut. The count of 200, beyond the end of the string, does no
    // harm.
    EXPECT_EQ(SCtrlSetText(c, longText.c_str(), 200), 0);
    EXPECT_EQ(root->backgroundNeedsRepaint, 0) << "no invalidation";
    EXPECT_EQ(SCtrlSetText(c, "abcdef", 3), 1);
    EXPECT_STREQ(c->text, "abc");
    SCtrlSetLabel(c, longText.c_str(), -1, 4);
    EXPECT_EQ(std::strlen(c->text), 49u);
    EXPECT_EQ(c->textOffset[1], 4);
}

TEST_F(SCtrlTest, SetValueOfButtonsAndFaders) {
    auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 0, 0, 10, 10));
    // From 1 up the fraction is dropped (2.7 gives 2, 1.6 gives 1), while below 1 the value is
    // rounded (0.6 gives 1, 0.4 gives 0). A -1 without flags flips the state: 0 to 1 and 1 to 0.
    // The same -1 with flags 2 leaves 0 at 0.
    const struct {
        double value;
        uint32_t flags;
        int before, after;
    } buttons[] = {{2.7, 0, 0, 2}, {0.6, 0, 0, 1}, {0.4, 0, 1, 0}, {-1, 0, 0, 1},
                   {-1, 0, 1, 0},  {-1, 2, 0, 0},  {1.6, 0, 0, 1}};
    for (const auto& c : buttons) {
        b->buttonState = c.before;
        SCtrlSetValue(b, c.value, c.flags);
        EXPECT_EQ(b->buttonState, c.after) << c.value << " from " << c.before;
    }
    SCtrlFader* f = Fader(SCTRL_VFADER, 20, 0, 30, 100);
    // Without flags, -1 and NaN leave a fader alone, unlike the flip of a button, and 1.7 is
    // limited to 1.0. With a step flag the value argument is not used: a step is 0.01, or 0.001
    // when fine, and 0.995 plus 0.01 stops at 1.0.
    const struct {
        double start, value;
        uint32_t flags;
        double want;
    } faders[] = {{0.5, -1, 0, 0.5},       {0.5, std::nan(""), 0, 0.5}, {0.5, 1.7, 0, 1.0},
                  {0.995, 0, SCV_UP, 1.0}, {0.3, 0, SCV_DOWN, 0.29},    {0.3, 0, SCV_UP | SCV_FINE, 0.301}};
    for (const auto& c : faders) {
        f->value = c.start;
        SCtrlSetValue(f, c.value, c.flags);
        EXPECT_NEAR(f->value, c.want, 1e-9) << c.start << " " << c.value << " " << c.flags;
    }
    calls.changes.clear();
    // SCV_CALLBACK and SCV_FINAL together give exactly one change and one release, both with the
    // new value.
    SCtrlSetValue(f, 0.25, SCV_CALLBACK | SCV_FINAL);
    EXPECT_EQ(calls.changes, std::vector<float>{0.25f});
    EXPECT_EQ(calls.releases, std::vector<float>{0.25f});
}

TEST_F(SCtrlTest, FormatValue) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    f->value = 0.5;
    SCtrlFormatValue(f);
    EXPECT_STREQ(f->valueText, "0.50");
    // A value above 1.0 is not formatted; the text of the last good value stays.
    f->value = 1.2;
    SCtrlFormatValue(f);
    EXPECT_STREQ(f->valueText, "0.50");
}

TEST_F(SCtrlTest, LinkedFadersMoveRelativelyAndInverted) {
    SCtrlFader* a = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    SCtrlFader* b = Fader(SCTRL_VFADER, 40, 0, 30, 100);
    SCtrlFader* c = Fader(SCTRL_VFADER, 80, 0, 30, 100);
    // The values are set before the links are made, because joining a group keeps the current
    // value as the reference that later moves are measured from.
    a->value = 0.4;
    b->value = 0.7;
    c->value = 0.2;
    SCtrlSetLinkGroup(a, 5, 0);
    SCtrlSetLinkGroup(b, 5, SCL_INVERTED);
    SCtrlSetLinkGroup(c, 5, 0);
    // The move of a from 0.4 to 0.6 is +0.2. c follows from 0.2 to 0.4, and the inverted b goes
    // from 0.7 to 0.5.
    SCtrlSetValue(a, 0.6, SCV_CALLBACK | SCV_PROPAGATE);
    EXPECT_NEAR(b->value, 0.5, 1e-9) << "inverted: down by 0.2 from its reference";
    EXPECT_NEAR(c->value, 0.4, 1e-9);
    EXPECT_NEAR(b->reference, 0.7, 1e-9) << "a broadcast keeps the references";
    // A linked button: Shift changes only the button clicked.
    auto* x = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 0, 120, 10, 10));
    auto* y = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 20, 120, 10, 10));
    SCtrlSetLinkGroup(x, 9, 0);
    SCtrlSetLinkGroup(y, 9, 0);
    SCtrlSetValue(x, 1, SCV_CALLBACK | SCV_PROPAGATE);
    EXPECT_EQ(y->buttonState, 1);
    // Read through the probe during SCtrlSetValue: x goes to 0 while y keeps the 1 it got from the
    // first broadcast.
    g_shift = true;
    SCtrlSetValue(x, 0, SCV_CALLBACK | SCV_PROPAGATE);
    EXPECT_EQ(x->buttonState, 0);
    EXPECT_EQ(y->buttonState, 1);
}

// The drag rules of a vertical fader 100 high (thumb 39, travel 61).
TEST_F(SCtrlTest, VerticalFaderDragRules) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100); // at (10, 10) in the window
    // cx is inside the fader's columns 10 to 39. cy is only a nominal press height: the tables
    // give moves relative to it, and the loop shifts them to the real thumb. Distances beside the
    // fader count from edge.
    const int cx = 25, cy = 60, edge = 10 + 30 - 1;     // the fader's last column
    // Up to 30 pixels beside the fader a drag runs at full speed; beyond that it is slowed by 30 /
    // distance. The cases at 40 and 31 pixels first move sideways only, then 20 pixels up: at 40
    // that adds 20/61 * 30/40, about 0.246. In the fine case the first 10 pixels count fully and
    // the next 20 as 2, so 0.5 becomes about 0.697.
    const struct {
        const char* what;
        double start;
        std::vector<POINT> moves;
        UINT keys;
        double want;
        bool absolute = false; // moves in window coordinates, not relative to the press
    } cases[] = {
        {"61 px over the whole travel", 0.0, {{cx, cy - 30}, {cx, cy - 61}}, 0, 1.0},
        {"30 px down", 1.0, {{cx, cy + 30}}, 0, 1.0 - 30.0 / 61},
        {"fine: the first move at full speed, then a tenth",
         0.5,
         {{cx, cy - 10}, {cx, cy - 30}},
         MK_SHIFT,
         0.5 + 10.0 / 61 + 0.1 * 20 / 61},
        {"40 px beside: 30/40 as fast",
         0.5,
         {{edge + 40, cy}, {edge + 40, cy - 20}},
         0,
         0.5 + 20.0 / 61 * 30 / 40},
        {"30 px beside is still on the fader", 0.5, {{edge + 30, cy - 20}}, 0, 0.5 + 20.0 / 61},
        {"31 px beside uses the precision rule",
         0.5,
         {{edge + 31, cy}, {edge + 31, cy - 20}},
         0,
         0.5 + 20.0 / 61 * 30 / 31},
        {"past the top and back: the reversal takes effect at once",
         0.9,
         {{cx, 0}, {cx, 10 + 19 + 10}},
         0,
         1.0 - 10.0 / 61,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f->value = c.start;
        // Press on the thumb (not in a page zone).
        const int thumbY = 10 + SCtrlThumbTop(f) + 19;
        // Relative moves are shifted by the gap between cy and the real press. At 0.5 the thumb's
        // top is 30, the press at 59, and the shift -1. The absolute case must not be shifted: at
        // value 1.0 the thumb's middle is at 10 + 0 + 19 = 29, so coming back to y = 39 is 10
        // pixels down, although the cursor has travelled 39 from y = 0.
        std::vector<POINT> moves;
        for (POINT p : c.moves)
            moves.push_back(c.absolute ? p : POINT{p.x, p.y - cy + thumbY});
        Drag(cx, thumbY, moves, c.keys);
        EXPECT_NEAR(f->value, std::clamp(c.want, 0.0, 1.0), 1e-9);
        EXPECT_EQ(f->state & SCF_DRAGGING, 0u);
        // A release ends the capture; otherwise the next case's press would start with a drag
        // still open.
        EXPECT_EQ(root->captured, nullptr);
    }
    ASSERT_FALSE(calls.releases.empty());
    // The release callback gets the final value, narrowed to float. This checks the last case of
    // the table.
    EXPECT_FLOAT_EQ(calls.releases.back(), float(f->value));
}

TEST_F(SCtrlTest, DoubleClickResetsAndASecondRestores) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    f->value = 0.3;
    const auto doubleClick = [&] {
        // Worked out anew for each double click, because the first one moves the thumb to the top.
        // A press on the old spot would land in a page zone and step the value.
        const int y = 10 + SCtrlThumbTop(f) + 19; // on the thumb
        // The order in which Windows reports a double click: the second press arrives as a
        // double-click message in place of a button-down.
        SCtrlMouse(root, 25, y, SCM_LDOWN, 0);
        SCtrlMouse(root, 25, y, SCM_LUP, 0);
        SCtrlMouse(root, 25, y, SCM_LDBL, 0);
        SCtrlMouse(root, 25, y, SCM_LUP, 0);
    };
    doubleClick();
    EXPECT_EQ(f->value, 1.0);
    doubleClick();
    // Exact equality: the old value is stored and put back, not calculated again.
    EXPECT_EQ(f->value, 0.3);
}

TEST_F(SCtrlTest, PageZonesStepAndSetTheRepeat) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    f->value = 0.5; // thumb from 30 to 69 inside the fader
    // Inside the fader, 90 is below the thumb and 5 above it, so the presses step by 0.01 down and
    // up, and by 0.001 with Shift. The press also stores the tick code that repeats the step while
    // the button is held.
    const struct {
        int y;
        UINT keys;
        double want;
        int32_t repeat;
    } zones[] = {{10 + 90, 0, 0.49, NSM_TICK_PAGE_DOWN},
                 {10 + 5, 0, 0.51, NSM_TICK_PAGE_UP},
                 {10 + 5, MK_SHIFT, 0.501, NSM_TICK_PAGE_UP}};
    for (const auto& z : zones) {
        // Reset for each zone, since a step moves the thumb and so the zones; the repeat code is
        // cleared so that an old one cannot pass the check.
        f->value = 0.5;
        NSMState().repeatCode = 0;
        SCtrlMouse(root, 25, z.y, SCM_LDOWN, z.keys);
        EXPECT_NEAR(f->value, z.want, 1e-9) << z.y;
        EXPECT_EQ(NSMState().repeatCode, z.repeat);
        SCtrlMouse(root, 25, z.y, SCM_LUP, z.keys);
    }
}

TEST_F(SCtrlTest, KnobInAngleModeStaysAtItsEndAcrossTheGap) {
    SCtrlFader* k = Fader(SCTRL_KNOB, 0, 0, 30, 32); // centre (25, 26) in the window
    k->value = 0.9;
    SCtrlMouse(root, 25, 26, SCM_LDOWN, 0);
    EXPECT_EQ(NSMState().mixerFlags & NSM_FLAG_KNOB_WARP, NSM_FLAG_KNOB_WARP);
    SCtrlMouse(root, 25, 26, SCM_MOVE, 0); // the move the warp makes is left out
    EXPECT_EQ(k->value, 0.9);
    // Clockwise round the right: 90 degrees right of the top is 0.8, then down through the gap.
    const POINT path[] = {{45, 26}, {40, 40}, {27, 46}, {25, 46}, {20, 45}, {10, 40}};
    for (POINT p : path)
        SCtrlMouse(root, p.x, p.y, SCM_MOVE, 0);
    EXPECT_EQ(k->value, 1.0) << "no jump to the other end";
    SCtrlMouse(root, 10, 40, SCM_LUP, 0);
    EXPECT_NEAR(SCtrlKnobValueFromPoint(0, 0, false), 0.5, 1e-12) << "the centre has angle 0";
    // These results fit 0.5 + degrees / 300, clockwise from the top: 90 degrees right is 0.5 +
    // 0.3. That leaves a gap of 60 degrees at the bottom. With the last argument true the full
    // circle counts: 90 degrees left is 0.5 - 90/360 = 0.25.
    EXPECT_NEAR(SCtrlKnobValueFromPoint(10, 0, false), 0.8, 1e-12);
    EXPECT_NEAR(SCtrlKnobValueFromPoint(-10, 0, true), 0.25, 1e-12);
}

TEST_F(SCtrlTest, PushButtonReleasedOutsideGoesBack) {
    auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 0, 0, 20, 20));
    b->onChange = OnChange;
    // The cases run on one button and build on each other: a click turns it on, a press released
    // outside leaves it at 1, and a last click turns it off.
    const struct {
        POINT release;
        int want;
    } cases[] = {{{15, 15}, 1}, {{100, 100}, 1}, {{15, 15}, 0}};
    for (const auto& c : cases) {
        SCtrlMouse(root, 15, 15, SCM_LDOWN, 0);
        SCtrlMouse(root, c.release.x, c.release.y, SCM_MOVE, 0);
        SCtrlMouse(root, c.release.x, c.release.y, SCM_LUP, 0);
        EXPECT_EQ(b->buttonState, c.want) << c.release.x;
    }
}

TEST_F(SCtrlTest, ShiftClickSelectsTheRangeOfTheSameId) {
    std::vector<SCtrlFader*> faders;
    for (int i = 0; i < 5; ++i) {
        faders.push_back(Fader(SCTRL_VFADER, i * 35, 0, 30, 100));
        SCtrlSetIds(faders.back(), 200, i, 0);
    }
    // Its index 2 is inside the range 1 to 3 but its id differs, so it must stay unselected.
    SCtrl* other = SCtrlCreate(group, SCTRL_VFADER, 0, 120, 30, 100);
    SCtrlSetIds(other, 201, 2, 0);
    // A plain click on fader 1 sets the start of the range; the Shift click on fader 3 then
    // selects 1, 2 and 3 and moves the focus to the last one clicked.
    SCtrlMouse(root, 10 + 35 + 5, 20, SCM_LDOWN, 0);
    SCtrlMouse(root, 10 + 35 + 5, 20, SCM_LUP, 0);
    SCtrlMouse(root, 10 + 3 * 35 + 5, 20, SCM_LDOWN, MK_SHIFT);
    SCtrlMouse(root, 10 + 3 * 35 + 5, 20, SCM_LUP, MK_SHIFT);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ((faders[size_t(i)]->style & SCS_SELECTED) != 0, i >= 1 && i <= 3) << i;
    EXPECT_EQ(other->style & SCS_SELECTED, 0u);
    EXPECT_EQ(root->selectedCount, 3);
    EXPECT_EQ(root->focused, faders[3]);
    // A click on nothing clears focus and selection.
    SCtrlMouse(root, 390, 290, SCM_LDOWN, 0);
    EXPECT_EQ(root->focused, nullptr);
    EXPECT_EQ(root->selectedCount, 0);
}

TEST_F(SCtrlTest, ValueBoxClickStepsDownOnce) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    SCtrlSetValueBox(f, 0, 102, 30, -1);
    f->value = 0.5;
    // The box starts at 102 in the group, 112 in the window, so y = 115 hits the box and not the
    // fader, which ends at 110.
    SCtrlMouse(root, 15, 10 + 105, SCM_LDOWN, 0);
    EXPECT_EQ(NSMState().repeatCode, NSM_TICK_PAGE_DOWN);
    SCtrlMouse(root, 15, 10 + 105, SCM_LUP, 0);
    EXPECT_NEAR(f->value, 0.49, 1e-9);
    // Held: the ticks step, and the release adds no step of its own.
    SCtrlMouse(root, 15, 10 + 105, SCM_LDOWN, 0);
    // Repeat ticks arrive through the same entry as mouse messages. Two of them take 0.49 to 0.47,
    // where one more step at the release would give 0.46.
    SCtrlMouse(root, 15, 10 + 105, NSM_TICK_PAGE_DOWN, 0);
    SCtrlMouse(root, 15, 10 + 105, NSM_TICK_PAGE_DOWN, 0);
    SCtrlMouse(root, 15, 10 + 105, SCM_LUP, 0);
    EXPECT_NEAR(f->value, 0.47, 1e-9);
}

namespace {

SCtrlSurface* g_root = nullptr;
// Returns the same 0 as the recording callbacks, so the caller cannot learn from the result that
// the control is gone and has to find out by other means before touching it.
int FreeItself(SCtrl* c, void*, int32_t, int32_t, float) {
    SCtrlFree(c);
    return 0;
}

} // namespace

// A callback may free its control: nothing of it is read afterwards (checked by the sanitizer
// builds; here the tree stays whole).
TEST_F(SCtrlTest, ACallbackThatFreesItsControl) {
    g_root = root;
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    f->onChange = FreeItself;
    f->linkGroup = 3;
    SCtrlFader* partner = Fader(SCTRL_VFADER, 40, 0, 30, 100);
    SCtrlSetLinkGroup(partner, 3, 0);
    const double before = partner->value;
    // The change callback frees f while propagation and the final release are still to come, so
    // both must be dropped. The partner keeps its value.
    SCtrlSetValue(f, 0.2, SCV_CALLBACK | SCV_PROPAGATE | SCV_FINAL);
    EXPECT_EQ(partner->value, before) << "the freed control propagated nothing";
    EXPECT_EQ(SCtrlFind(root, -1, -1, -1), partner);
    auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 100, 150, 20, 20));
    b->onPress = FreeItself;
    SCtrlMouse(root, 115, 165, SCM_LDOWN, 0);
    // A captured pointer left here would refer to the freed button, and the next mouse message
    // would go to it.
    EXPECT_EQ(root->captured, nullptr);
    EXPECT_EQ(static_cast<SCtrlContainer*>(group)->count, 1);
    // A toggle button and a push button whose change frees them, on press and on release.
    auto* toggle = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 100, 150, 20, 20));
    // In mode 0 the state changes on the press, so the control is freed in the middle of the press
    // handling.
    toggle->mode = 0;
    toggle->onChange = FreeItself;
    SCtrlMouse(root, 115, 165, SCM_LDOWN, 0);
    EXPECT_EQ(root->captured, nullptr);
    auto* push = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, 100, 150, 20, 20));
    push->onChange = FreeItself;
    SCtrlMouse(root, 115, 165, SCM_LDOWN, 0);
    // A push button changes on release: the press captures it as usual, and the callback frees it
    // while the release is being handled.
    EXPECT_EQ(root->captured, push);
    SCtrlMouse(root, 115, 165, SCM_LUP, 0);
    EXPECT_EQ(root->captured, nullptr);
    // Just the partner fader is left; the freed fader and the three freed buttons have all left
    // the group's count.
    EXPECT_EQ(static_cast<SCtrlContainer*>(group)->count, 1);
}

namespace {

// User units of ten per value: 0.37 is 3.7.
double TenTimes(SCtrl*, void*, int32_t, int32_t, double v) {
    // toUser and fromUser must be inverses of each other, because a step in user units converts
    // the value, adds the step and converts back.
    return v * 10;
}
double Tenth(SCtrl*, void*, int32_t, int32_t, double v) {
    return v / 10;
}

} // namespace

// The step codes: plain, fine, in user units (fine, coarse), from the kept user value; and the
// scroll bar's page codes.
TEST_F(SCtrlTest, StepCodes) {
    SCtrlFader* f = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    // In user units a step is 0.1, fine 0.01 and coarse 1. So 0.5 is 5.0 units and a coarse step
    // up gives 6.0, or 0.6. With SCV_USERVALUE the step starts from the stored user value: 7.0 +
    // 0.1 is 7.1, or 0.71, whatever the fader's value is.
    const struct {
        uint32_t flags;
        bool units;
        double want;
    } steps[] = {
        {SCV_UP, false, 0.51},
        {SCV_DOWN, false, 0.49},
        {SCV_DOWN | SCV_FINE, false, 0.499},
        {SCV_UP | SCV_USERUNITS, false, 0.51}, // without the unit callbacks: the plain step
        {SCV_UP | SCV_USERUNITS, true, 0.51},  // 5.0 + 0.1 user units
        {SCV_DOWN | SCV_USERUNITS | SCV_FINE, true, 0.499},
        {SCV_UP | SCV_USERUNITS | SCV_COARSE, true, 0.6},
        {SCV_UP | SCV_USERUNITS | SCV_USERVALUE, true, 0.71}, // from the kept 7.0
    };
    for (const auto& s : steps) {
        f->value = 0.5;
        // Differs on purpose from the 5.0 that TenTimes gives for 0.5, so the result shows which
        // of the two the step started from.
        f->userValue = 7.0;
        f->toUser = s.units ? TenTimes : nullptr;
        f->fromUser = s.units ? Tenth : nullptr;
        EXPECT_NEAR(SCtrlStepValue(f, s.flags), s.want, 1e-6) << std::hex << s.flags << " " << s.units;
    }
    // A button has no step value, so the result is 0.0.
    EXPECT_EQ(SCtrlStepValue(SCtrlCreate(group, SCTRL_BUTTON, 0, 0, 5, 5), SCV_UP), 0.0);

    auto* bar = SCtrlAsScrollBar(SCtrlCreate(group, SCTRL_SCROLLBAR, 0, 200, 200, 10));
    bar->onChange = OnChange;
    // A scroll bar reports a code through its change callback in place of a value: one per
    // direction, with separate ones for fine. Without a direction, or without SCV_CALLBACK,
    // nothing is reported.
    const struct {
        uint32_t flags;
        std::vector<float> reported;
    } pages[] = {{SCV_CALLBACK | SCV_DOWN, {16}},
                 {SCV_CALLBACK | SCV_UP, {17}},
                 {SCV_CALLBACK | SCV_DOWN | SCV_FINE, {18}},
                 {SCV_CALLBACK | SCV_UP | SCV_FINE, {19}},
                 {SCV_CALLBACK, {}},
                 {SCV_DOWN, {}}};
    for (const auto& p : pages) {
        calls.changes.clear();
        SCtrlSetValue(bar, 0, p.flags);
        EXPECT_EQ(calls.changes, p.reported) << std::hex << p.flags;
    }
}

// A horizontal slider 100 wide (thumb 3, travel 97) and a knob without angle mode.
TEST_F(SCtrlTest, SliderAndLinearKnobDragRules) {
    SCtrlFader* s = Fader(SCTRL_HSLIDER, 0, 0, 100, 10); // x 10..109, y 10..19
    const struct {
        const char* what;
        std::vector<POINT> moves;
        UINT keys;
        double want;
    } slider[] = {
        {"20 px right", {{70, 15}}, 0, 0.5 + 20.0 / 97},
        {"fine", {{60, 15}, {80, 15}}, MK_SHIFT, 0.5 + 10.0 / 97 + 0.1 * 20 / 97},
        {"40 px below: 30/40", {{50, 19 + 40}, {70, 19 + 40}}, 0, 0.5 + 20.0 / 97 * 30 / 40},
        {"past the right end and back", {{300, 15}, {109 - 1 - 10, 15}}, 0, 1.0 - 11.0 / 97},
    };
    for (const auto& c : slider) {
        SCOPED_TRACE(c.what);
        // At 0.5 the thumb starts near x = 58, so the press at 50 is beside it, yet the wanted
        // values hold no page step: this slider drags from where it is pressed. In the last case x
        // = 98 is 11 pixels left of the last column 109, hence 1.0 - 11/97.
        s->value = 0.5;
        Drag(50, 15, c.moves, c.keys);
        EXPECT_NEAR(s->value, c.want, 1e-9);
    }
    SCtrlFader* k = Fader(SCTRL_KNOB, 150, 0, 30, 32);
    k->faderFlags &= ~SCFF_ANGLE;
    // Movement right and up both raise the value by 0.005 a pixel: 10 right and then 10 up give
    // 0.3 + 0.1. Shift makes it a tenth of that and Ctrl ten times as much.
    const struct {
        std::vector<POINT> moves;
        UINT keys;
        double want;
    } knob[] = {{{{185, 26}, {185, 16}}, 0, 0.3 + 0.005 * 20},
                {{{185, 26}}, MK_SHIFT, 0.3 + 0.0005 * 10},
                {{{185, 26}}, MK_CONTROL, 0.3 + 0.05 * 10}};
    for (const auto& c : knob) {
        k->value = 0.3;
        // The press is taken in the knob's middle, away from its page corners.
        SCtrlMouse(root, 175, 26, SCM_LDOWN, c.keys & ~MK_CONTROL);
        // The press sets this flag, and the first move after it would be left out as the warp's
        // own. No such move is sent here, so the flag is cleared to make the first point count.
        NSMState().mixerFlags &= ~NSM_FLAG_KNOB_WARP;
        for (POINT p : c.moves)
            SCtrlMouse(root, p.x, p.y, SCM_MOVE, c.keys);
        SCtrlMouse(root, c.moves.back().x, c.moves.back().y, SCM_LUP, c.keys);
        EXPECT_NEAR(k->value, c.want, 1e-9) << c.keys;
    }
}

// With slide-over, a press moves along buttons with the same id: the first is released, the one
// under the cursor pressed.
TEST_F(SCtrlTest, PressSlidesOverButtonsOfTheSameId) {
    root->interaction |= SCI_SLIDEOVER;
    std::vector<SCtrlButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* b = SCtrlAsButton(SCtrlCreate(group, SCTRL_BUTTON, i * 20, 0, 20, 20));
        SCtrlSetIds(b, i < 2 ? 301 : 302, i, 0);
        b->mode = SCB_MOMENTARY; // toggle mode, back to 0 at release
        b->onRelease = OnRelease;
        buttons.push_back(b);
    }
    SCtrlMouse(root, 15, 15, SCM_LDOWN, 0);
    EXPECT_EQ(buttons[0]->buttonState, 1);
    SCtrlMouse(root, 35, 15, SCM_MOVE, 0);
    EXPECT_EQ(buttons[0]->buttonState, 0);
    EXPECT_EQ(buttons[1]->buttonState, 1);
    // The capture moves with the press, so the final release goes to the second button although
    // the cursor is then over the third.
    EXPECT_EQ(root->captured, buttons[1]);
    SCtrlMouse(root, 55, 15, SCM_MOVE, 0);
    EXPECT_EQ(root->captured, buttons[1]) << "another id: no slide";
    EXPECT_EQ(buttons[2]->buttonState, 0);
    SCtrlMouse(root, 55, 15, SCM_LUP, 0);
    EXPECT_EQ(root->captured, nullptr);
    // One release came from the slide off the first button, the other from letting go of the
    // second.
    EXPECT_EQ(calls.releases.size(), 2u);
}

// Ctrl-clicks extend the selection within a family, take a selected control out of it, and a
// control of another family starts a new selection; links select their whole group.
TEST_F(SCtrlTest, CtrlClicksAndLinkGroupsSelect) {
    SCtrlFader* a = Fader(SCTRL_VFADER, 0, 0, 30, 100);
    SCtrlFader* b = Fader(SCTRL_VFADER, 40, 0, 30, 100);
    SCtrlFader* c = Fader(SCTRL_VFADER, 80, 0, 30, 100);
    SCtrl* button = SCtrlCreate(group, SCTRL_BUTTON, 120, 0, 20, 20);
    // Goes straight to the focus routine, so no drag, step or button change mixes with the
    // selection being tested.
    const auto click = [&](SCtrl* target, UINT keys) { SCtrlFocus(root, target, keys); };
    const auto selected = [&] {
        return std::vector<bool>{(a->style & SCS_SELECTED) != 0, (b->style & SCS_SELECTED) != 0,
                                 (c->style & SCS_SELECTED) != 0, (button->style & SCS_SELECTED) != 0};
    };
    click(a, 0);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false, false}));
    click(b, MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(root->focused, b);
    click(a, MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false, false}));
    click(button, MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, false, true})) << "another family";
    EXPECT_EQ(root->selectedCount, 1);
    // A control of a link group brings the whole group.
    SCtrlSetLinkGroup(a, 4, 0);
    SCtrlSetLinkGroup(c, 4, 0);
    click(nullptr, 0);
    EXPECT_EQ(root->selectedCount, 0);
    click(c, 0);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, true, false}));
    // Shift and Ctrl toggle the inverted link of the focused control.
    click(c, MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(c->linkOptions & SCL_INVERTED, SCL_INVERTED);
}
