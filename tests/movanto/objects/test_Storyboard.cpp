// The multi-line storyboard: which objects get slides, the zoom steps as slide sizes, the panel's
// layout in its placeholder, the slide records kept in line with the model before a paint, the
// reorder by a drop with its undo step, the storyboard clipboard, the END marker following the
// storyboard's end, and the draw-mode window the view makes by class id.
#include "WOXGuiLibraries/woxgui/Source/WOXFader.h"
#include "ObjectsFixture.h"

#include "model/ArrangementEditing.h"
#include "model/CursorStepping.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "RuViCore/NumericHelpers.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "frames/VideoFrame.h"
#include "frames/bm_lpbi.h"
#include "layout/RuviToolTip.h"
#include "model/PlaceholderDescription.h"
#include "model/TemplatePlaceholders.h"
#include "objects/StoryboardDrawModeWindow.h"
#include "objects/StoryboardItems.h"
#include "objects/StoryboardPanel.h"
#include "objects/StoryboardThumbnails.h"
#include "views/DocObjectServices.h"
#include "views/DrawModeWindows.h"
#include "views/StoryboardShare.h"
#include "model/TimelineColors.h"
#include "video/ChangedFiles.h"
#include "video/PhotoProjects.h"

#include <afxwin.h>
#include <objbase.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace objectstest;
using modelwalk::IsSelected;

// Value-initialised first, so fields other than the two set here are zero or null. A test that
// needs a source project sets ple_PI on the clip itself.
SampleInfo MakeSample(uint32_t flags) {
    SampleInfo s{};
    s.si_Flags = flags;
    s.si_Users = 1000; // never freed through its users
    return s;
}

// The clips hold pointers to these four globals, so the tests share them. Change a clip's
// ple_Sample to point at another of them; writing through the pointer would alter what every other
// clip, and every later test, sees.
SampleInfo g_video = MakeSample(SI_VIDEO);
SampleInfo g_picture = MakeSample(SI_PICTURE);
SampleInfo g_audio = MakeSample(0x1u);
SampleInfo g_effect = MakeSample(SI_VIDEO | SI_EFFECTLIB);

// Base fixture for the storyboard tests. The model helpers put clips on track 0 at known times,
// and Order() turns the whole track into one string, so a single comparison covers order, names,
// gaps and lengths.
class StoryboardTest : public ObjectsTest {
protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        RegisterWOXTLCModule();
    }
    // A storyboard window of the class object in a shown 600x400 view on the four clips; null
    // when one of them cannot be made.
    CMultiLineSBDrawModeWindow* OpenStoryboardWindow(CWnd& view, IDrawModeWindow** w) {
        *w = nullptr;
        // The conditions run left to right: the view has to exist before Create can take its
        // handle as parent. The reference stays in *w, and the caller releases it before
        // destroying the view.
        if (views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, w) != S_OK || !*w ||
            !view.CreateEx(0, nullptr, "A", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr) ||
            (*w)->Create(FourClips(), view.m_hWnd, 1) != S_OK)
            return nullptr;
        // FromHandlePermanent finds only a CWnd already attached to the handle. FromHandle could
        // hand back a temporary CWnd, on which the dynamic_cast gives null.
        return dynamic_cast<CMultiLineSBDrawModeWindow*>(CWnd::FromHandlePermanent((*w)->GetHwnd()));
    }
    void TearDown() override {
        // The clipboard belongs to no arrangement, as HasStoryboardClipboard takes none, so it
        // would outlive the test. Clips left in it would break the "empty clipboard" expectation
        // of a later test.
        ClearStoryboardClipboard();
        ObjectsTest::TearDown();
    }

    // Takes a length, while AddObject takes an end: start 100 and length 200 give an object from
    // 100 to 300. The flag words stay as AddObject leaves them, and longer names are cut to the
    // size of ple_Name.
    static PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, int32_t length, SampleInfo* sample,
                               const char* name) {
        PlayListEntry* o = AddObject(a, track, start, start + length);
        o->ple_Sample = sample;
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        return o;
    }
    // "name start-end" of the first track's objects, in list order.
    static std::string Order(ProjektInfo* a) {
        // The separating blank comes before each clip but the first, so two clips read "A 0-100 B
        // 100-300" with nothing trailing. A track without objects gives an empty string.
        std::string s;
        for (PlayListEntry* o = modelwalk::FirstObject(Track(a, 0)); o; o = modelwalk::NextObject(o))
            s += std::string(s.empty() ? "" : " ") + o->ple_Name + " " + std::to_string(o->ple_StartZeit) + "-" +
                 std::to_string(o->ple_EndZeit);
        return s;
    }
    // Four clips of 100, 200, 300 and 400 back to back on track 0.
    ProjektInfo* FourClips() {
        // The second track stays empty, which lets a test put a clip there and check that it gets
        // no slide.
        ProjektInfo* a = NewArrangement(2);
        Clip(a, 0, 0, 100, &g_video, "A");
        Clip(a, 0, 100, 200, &g_picture, "B");
        Clip(a, 0, 300, 300, &g_video, "C");
        Clip(a, 0, 600, 400, &g_video, "D");
        // The start marker stands at 50 rather than 0, so a test can see an operation move it to
        // 0, as the drop test does. The end marker matches the end of D: 100 + 200 + 300 + 400 =
        // 1000.
        SetCursorEntry(a, nullptr, MT_START, 50, 0);
        SetCursorEntry(a, nullptr, MT_END, 1000, 0);
        return a;
    }
    // Counts from zero in list order and gives null past the last object. An index names a place,
    // not a clip: after a reorder or a deletion the same index can mean another clip, so it has to
    // be looked up again.
    static PlayListEntry* Nth(ProjektInfo* a, int n) {
        PlayListEntry* o = modelwalk::FirstObject(Track(a, 0));
        // The null test comes first, so a short list ends the walk before the next step. Nth(a, 2)
        // steps twice, from A over B to C.
        while (o && n-- > 0)
            o = modelwalk::NextObject(o);
        return o;
    }
};

TEST_F(StoryboardTest, SlidesAreVideosAndPicturesOfTheFirstTrackOnly) {
    ProjektInfo* a = NewArrangement(1);
    // Each later row differs from an accepted one by a single property. The effect sample carries
    // SI_VIDEO too, so the video flag alone does not earn a slide, and a clip without a sample has
    // to be refused without reading through the null pointer.
    struct Case {
        SampleInfo* sample;
        uint32_t flags2, word2;
        bool shown;
    } cases[] = {
        {&g_video, 0, 0, true},
        {&g_picture, 0, 0, true},
        {&g_audio, 0, 0, false},
        {&g_effect, 0, 0, false},
        {&g_video, PLE2_TRANSITION, 0, false},
        {&g_video, 0, PLE_STORYBOARD_EXCLUDED, false},
        {nullptr, 0, 0, false},
    };
    int i = 0;
    for (const Case& c : cases) {
        PlayListEntry* o = Clip(a, 0, 0, 10, c.sample, "x");
        o->ple_Flags2 = c.flags2;
        o->ple_Word2 = c.word2;
        EXPECT_EQ(IsStoryboardObject(o), c.shown) << "case " << i++;
    }
    EXPECT_FALSE(IsStoryboardObject(nullptr));
}

TEST_F(StoryboardTest, RecordCopiesTheNameTruncatedAndComparesEveryField) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = Clip(a, 0, 5, 10, &g_video, "");
    // Fills the name to its capacity and keeps the last byte for the terminator, which is the
    // longest name an object can hold. The record keeps 29 characters of it.
    std::memset(o->ple_Name, 'n', sizeof o->ple_Name - 1);
    o->ple_Name[sizeof o->ple_Name - 1] = '\0';
    tOverviewItem r, again;
    FillOverviewItem(&r, o);
    EXPECT_EQ(std::strlen(r.name), 29u);
    FillOverviewItem(&again, o);
    EXPECT_TRUE(SameOverviewItem(r, again));
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // lambdas have five different types and the braced list has no common element type to loop
    // over.
    for (auto change : {+[](PlayListEntry* p) { p->ple_StartZeit += 1; }, +[](PlayListEntry* p) { p->ple_EndZeit += 1; },
                        +[](PlayListEntry* p) { p->ple_StartSample += 1; }, +[](PlayListEntry* p) { p->ple_Name[0] = 'm'; },
                        +[](PlayListEntry* p) { p->ple_Sample = &g_picture; }}) {
        change(o);
        FillOverviewItem(&again, o);
        EXPECT_FALSE(SameOverviewItem(r, again));
        // The reference record is refilled after each change, so the next comparison sees one
        // difference only. Otherwise the first change would hide a field that the comparison
        // leaves out.
        FillOverviewItem(&r, o);
    }
}

TEST(StoryboardSizes, ZoomStepsGiveSlideHeightsFromNinetyToOneHundredEightyPercent) {
    struct Case {
        int32_t step, height;
    } cases[] = {{1, 90}, {2, 100}, {3, 111}, {5, 134}, {9, 180}};
    for (const Case& c : cases) {
        StoryboardZoom z{c.step, 9, 2, 90, 180, 100, 100};
        // The row width of -1 means there is no row to fill, so the height depends on the step
        // alone. The expected values lie on a line from the default step 2 at 100 % to step 9 at
        // 180 %: 80 / 7 is about 11.43 per step, so step 3 gives 111 and step 5 gives 100 + 34.3,
        // or 134.
        EXPECT_EQ(CalcItemSize(z, 4.0 / 3.0, RECT{}, -1).cy, c.height) << "step " << c.step;
    }
    StoryboardZoom z{2, 9, 2, 90, 180, 100, 100};
    // The last value, 2, lies inside the range but is the step already set. A step that would
    // change nothing is refused like one outside 1 to 9.
    for (int32_t refused : {0, -1, 10, 2})
        EXPECT_FALSE(IsZoomStepAccepted(z, refused)) << refused;
    for (int32_t accepted : {1, 3, 9})
        EXPECT_TRUE(IsZoomStepAccepted(z, accepted)) << accepted;
    // No room for a percentage: 100 % either side.
    EXPECT_EQ(ZoomPercent(StoryboardZoom{1, 9, 1, 90, 180, 100, 100}), 100.0);
    // Here the upper limit is itself 100 %, so even the last step cannot enlarge. In the case
    // above, the default step is also the first, which leaves no step below it to shrink to.
    EXPECT_EQ(ZoomPercent(StoryboardZoom{9, 9, 2, 90, 100, 100, 100}), 100.0);
}

TEST(StoryboardSizes, WholeColumnsFillTheRowAndThumbBordersStayUnscaled) {
    // The expected widths follow (row - 1) / columns - 2: 399 / 3 - 2 = 131 for the row of 400,
    // and 49 / 1 - 2 = 47 for the row of 50.
    StoryboardZoom z{2, 9, 2, 90, 180, 100, 100};
    // 133 wide: three columns of 131 (+1 each) fill 399 + 1.
    EXPECT_EQ(CalcItemSize(z, 4.0 / 3.0, RECT{}, 400).cx, 131);
    // Fitting the columns changes the width only; the height stays what the zoom step gave.
    EXPECT_EQ(CalcItemSize(z, 4.0 / 3.0, RECT{}, 400).cy, 100);
    // Narrower than one slide: one column.
    EXPECT_EQ(CalcItemSize(z, 4.0 / 3.0, RECT{}, 50).cx, 47);
    const RECT borders{5, 4, 5, 20};
    const double aspect = ThumbAreaAspect(true, 130, 110, borders); // 120 / 86
    EXPECT_NEAR(aspect, 120.0 / 86.0, 1e-12);
    // The borders come off before scaling and go back on after it: 100 - 4 - 20 leaves a thumbnail
    // height of 76, times 120 / 86 is 106, plus 5 + 5 makes 116.
    EXPECT_EQ(MakeItemSize(100, aspect, borders).cx, 116);
    // A width of 10 is used up by the two borders of 5, so no thumbnail area is left and -1
    // reports it. Without a slide bitmap, as in the next line, the aspect falls back to 4:3.
    EXPECT_EQ(ThumbAreaAspect(true, 10, 110, borders), -1.0);
    EXPECT_EQ(ThumbAreaAspect(false, 0, 0, borders), 4.0 / 3.0);
}

TEST(StoryboardSizes, BaseSlideSizeFromTheListHeight) {
    struct Case {
        int32_t list;
        bool bitmap;
        int32_t w, h;
        SIZE base;
    } cases[] = {
        {303, false, 0, 0, {99, 99}},   // three rows of 100
        {100, false, 0, 0, {98, 98}},   // at least one row
        {241, true, 160, -120, {158, 119}}, // two rows, 4:3 from the bitmap, bottom-up height
        {241, true, 0, 120, {-119, 119}},  // no width: aspect -1
    };
    for (const Case& c : cases) {
        // The expected heights follow (list - 1) / rows - 1, with one row per full 100 pixels and
        // at least one: 302 / 3 - 1 = 99, and 240 / 2 - 1 = 119. The width is that height times
        // the bitmap's aspect, 119 * 160 / 120 = 158, or the height itself without a bitmap.
        const SIZE s = ComputeBaseItemSize(c.list, c.bitmap, c.w, c.h);
        EXPECT_EQ(s.cx, c.base.cx) << c.list;
        EXPECT_EQ(s.cy, c.base.cy) << c.list;
    }
}

TEST(StoryboardSizes, ContentGrowsWithThePlaceholderScrollBarAtTheRightEdge) {
    // The faders keep their 25-pixel height and the column its place at the right edge, while the
    // scroll bar between them takes the growth. For the placeholder 197 higher than the skin, the
    // bar grows from 53 to 250 pixels, from 45 to 295. The item area ends where the column starts.
    const StoryboardSkinRects skin;
    const SIZE bitmap{120, 103};
    struct Case {
        RECT placeholder;
        RECT control, scrollBar, faderUp, faderDown, itemArea;
    } cases[] = {
        // The skin's own size: everything where the skin has it, moved to the placeholder.
        {{10, 20, 130, 123}, {10, 20, 130, 123}, {115, 45, 129, 98}, {115, 20, 129, 45}, {115, 98, 129, 123},
         {10, 20, 115, 123}},
        // 280 wider, 197 higher.
        {{10, 20, 410, 320}, {10, 20, 410, 320}, {395, 45, 409, 295}, {395, 20, 409, 45}, {395, 295, 409, 320},
         {10, 20, 395, 320}},
        // Narrower than the borders: 5 more than them.
        {{0, 31, 40, 50}, {0, 31, 80, 99}, {65, 56, 79, 74}, {65, 31, 79, 56}, {65, 74, 79, 99}, {0, 31, 65, 99}},
    };
    // The right edge differs in each case, so it serves as the label that tells which one failed.
    for (const Case& c : cases) {
        const StoryboardContentLayout l = LayoutStoryboardContent(c.placeholder, skin, bitmap);
        EXPECT_TRUE(EqualRect(&l.control, &c.control)) << c.placeholder.right;
        EXPECT_TRUE(EqualRect(&l.scrollBar, &c.scrollBar)) << c.placeholder.right;
        EXPECT_TRUE(EqualRect(&l.faderUp, &c.faderUp)) << c.placeholder.right;
        EXPECT_TRUE(EqualRect(&l.faderDown, &c.faderDown)) << c.placeholder.right;
        EXPECT_TRUE(EqualRect(&l.itemArea, &c.itemArea)) << c.placeholder.right;
    }
}

TEST(StoryboardSizes, SlideRectanglesNestInsideTheCell) {
    // Worked from the cell inwards: the frame starts at 2, so the left border of 4 puts the
    // thumbnail area at 6, and 120 - 24 gives its bottom at 96. The text strip starts under that,
    // 96 + 1 = 97. At 16:9 the width of 150 allows a height of 84, and the 6 spare rows split into
    // 3 above and 3 below.
    const SlideRects r = ComputeSlideRects(RECT{0, 0, 161, 121}, RECT{4, 4, 4, 24}, RECT{2, 1, 2, 1}, 16.0 / 9.0);
    const RECT slide{1, 1, 160, 120}, frame{2, 2, 160, 120}, area{6, 6, 156, 96}, text{4, 97, 158, 119};
    EXPECT_TRUE(EqualRect(&r.slide, &slide));
    EXPECT_TRUE(EqualRect(&r.frame, &frame));
    EXPECT_TRUE(EqualRect(&r.thumbArea, &area));
    EXPECT_TRUE(EqualRect(&r.text, &text));
    // 150 x 84 of 16:9, centred in the 150 x 90 area.
    const RECT thumb{6, 9, 156, 93};
    EXPECT_TRUE(EqualRect(&r.thumb, &thumb));
}

TEST_F(StoryboardTest, ClipboardCutAndPasteReorderWithOneUndoStep) {
    ProjektInfo* a = FourClips();
    // One step is pushed for the cut and the paste together. If the paste pushed another, the
    // single undo at the end would stop at the order after the cut, A B D.
    PushUndoProjekt(a);
    Nth(a, 2)->ple_Flags |= PLE_SELECTED; // C
    ASSERT_TRUE(CutStoryboardSelection(a, false, false));
    EXPECT_TRUE(HasStoryboardClipboard());
    // The gap closes at once: D moves from 600-1000 to 300-700, keeping its length of 400.
    EXPECT_EQ(Order(a), "A 0-100 B 100-300 D 300-700");
    EXPECT_TRUE(IsSelected(Nth(a, 2))) << "the next clip takes the selection";
    Nth(a, 2)->ple_Flags &= ~PLE_SELECTED;
    // The selected clip marks the place of the paste, and the pasted clip goes in front of it. The
    // selection is therefore moved from D to A first; left on D, the paste would restore the old
    // order.
    Nth(a, 0)->ple_Flags |= PLE_SELECTED;
    ASSERT_TRUE(PasteStoryboardClipboard(a, false));
    EXPECT_EQ(Order(a), "C 0-300 A 300-400 B 400-600 D 600-1000");
    EXPECT_TRUE(IsSelected(Nth(a, 0)));
    // The pasted clip takes the selection over from A, the clip that marked the place.
    EXPECT_FALSE(IsSelected(Nth(a, 1)));
    UndoProjekt(a);
    EXPECT_EQ(Order(a), "A 0-100 B 100-300 C 300-600 D 600-1000");
}

TEST_F(StoryboardTest, PasteWithoutSelectionAppendsAndDeleteClosesUp) {
    ProjektInfo* a = FourClips();
    // This relies on TearDown having emptied the clipboard after the test before. The refused copy
    // leaves it empty, which the refused paste in the next line shows.
    EXPECT_FALSE(CopyStoryboardSelection(a)) << "nothing selected";
    EXPECT_FALSE(PasteStoryboardClipboard(a, false)) << "empty clipboard";
    Nth(a, 0)->ple_Flags |= PLE_SELECTED;
    Nth(a, 1)->ple_Flags |= PLE_SELECTED;
    ASSERT_TRUE(CopyStoryboardSelection(a));
    // With a clip still selected, the paste would go in front of it. Clearing the four flags is
    // what makes the paste append.
    for (int i = 0; i < 4; ++i)
        Nth(a, i)->ple_Flags &= ~PLE_SELECTED;
    ASSERT_TRUE(PasteStoryboardClipboard(a, false));
    EXPECT_EQ(Order(a), "A 0-100 B 100-300 C 300-600 D 600-1000 A 1000-1100 B 1100-1300");
    EXPECT_NE(Nth(a, 4)->ple_Number, Nth(a, 0)->ple_Number) << "pasted copies get their own numbers";
    // Covers the two pasted clips as well, since a paste selects what it inserts. A flag left on
    // one of them would add it to the deletion below.
    for (int i = 0; i < 6; ++i)
        Nth(a, i)->ple_Flags &= ~PLE_SELECTED;
    Nth(a, 1)->ple_Flags |= PLE_SELECTED;
    Nth(a, 3)->ple_Flags |= PLE_SELECTED;
    ASSERT_TRUE(DeleteStoryboardSelection(a));
    // B and D go, though they are not neighbours, and both gaps close: C moves to 100, the pasted
    // A follows at 400 and the pasted B at 500. Each clip keeps its length.
    EXPECT_EQ(Order(a), "A 0-100 C 100-400 A 400-500 B 500-700");
    EXPECT_TRUE(IsSelected(Nth(a, 1))) << "the clip after the first deleted one";
    // The entry points answer a null arrangement with false instead of reading through it.
    EXPECT_FALSE(DeleteStoryboardSelection(nullptr));
    EXPECT_FALSE(CutStoryboardSelection(nullptr, true, true));
    // Without a shown storyboard window a dropped file goes behind the last clip.
    EXPECT_EQ(GetStoryboardDropPlace(a, nullptr, POINT{0, 0}), 4);
    // The place is a count of clips before the drop: 4 after the deletion left four clips, and 0
    // when there is no arrangement.
    EXPECT_EQ(GetStoryboardDropPlace(nullptr, nullptr, POINT{0, 0}), 0);
    // The document's storyboard entries are these.
    const DocObjectServices& services = GetDocObjectServices();
    // The table holds function pointers, and each one is tested for null. One missing entry fails
    // the whole expression.
    EXPECT_TRUE(services.cutStoryboardSelection && services.copyStoryboardSelection &&
                services.pasteStoryboardClipboard && services.hasStoryboardClipboard &&
                services.deleteStoryboardSelection);
    // The clipboard still holds the copy made near the start, as neither the paste nor the
    // deletion empties it.
    EXPECT_TRUE(services.hasStoryboardClipboard());
}

TEST_F(StoryboardTest, EndMarkerFollowsTheStoryboardEndOnlyInTheMultiLineMode) {
    // Mode 3 is the multi-line storyboard and 0 another draw mode. Each pass builds its own
    // arrangement, so the values moved in the first pass cannot reach the second.
    for (int32_t mode : {3, 0}) {
        ProjektInfo* a = FourClips();
        a->pi_DrawMode = mode;
        a->pi_Size = 5000;
        MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
        MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr);
        ASSERT_TRUE(start && end);
        // Both markers and the length of 5000 lie behind the last clip's end at 1000. In mode 3
        // each of the three has to move; in the other mode the length and the end marker have to
        // stay.
        end->mle_StartSample = 4000;
        start->mle_StartSample = 3000;
        FollowStoryboardEnd(a);
        if (mode == 3) {
            EXPECT_EQ(a->pi_Size, 1000);
            EXPECT_EQ(start->mle_StartSample, 0);
            EXPECT_EQ(end->mle_StartSample, 1000);
        } else {
            EXPECT_EQ(a->pi_Size, 5000);
            EXPECT_EQ(end->mle_StartSample, 4000);
        }
    }
}

// Adds a parent window and one panel to the model helpers. A test fills the arrangement, calls
// Open, and from then on changes the model and asks the panel to follow.
class StoryboardPanelTest : public StoryboardTest {
protected:
    void SetUp() override {
        StoryboardTest::SetUp();
        // The dialog template has to be known before Open creates the panel from
        // IDD_FOTO_OVERVIEW.
        CMultiLineStoryBoard::RegisterTemplate();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed or the test never opened a panel, hence the null
        // test. The panel's window goes before its object and before the parent, because
        // destroying a parent or owner window takes its children and owned windows with it.
        if (panel) {
            panel->DestroyWindow();
            delete panel;
        }
        parent.DestroyWindow();
        StoryboardTest::TearDown();
    }
    // To be called once per test: a second call would overwrite the pointer through which TearDown
    // destroys and deletes the panel. The check inside is an EXPECT because a fatal assertion
    // needs a function that returns void.
    CMultiLineStoryBoard* Open(ProjektInfo* a) {
        panel = new CMultiLineStoryBoard(IDD_FOTO_OVERVIEW, &parent, a);
        EXPECT_TRUE(panel->CreateModeless(IDD_FOTO_OVERVIEW, &parent));
        return panel;
    }
    // Whether the list took the panel's width (the default skin lays it out; without the skin
    // beside the tests the control keeps no useful size).
    bool ListFillsPanel(int width) {
        RECT control{};
        if (!panel->GetControl())
            return false;
        // The rectangle is in screen coordinates, which does no harm here because only its width
        // is used.
        panel->GetControl()->GetWindowRect(&control);
        return control.right - control.left == width;
    }
    // Reads the list from the control rather than from the model, so a test can compare the two.
    // An item with an object gives the object's name; one without, such as the hint, gives the
    // text it shows.
    std::vector<std::string> Items() {
        std::vector<std::string> out;
        CWOXTreeListBaseV1_16* c = panel->GetControl();
        for (TreeElement* e = c->GetChildItem(TLI_ROOT); e; e = c->GetNextSiblingItem(e)) {
            std::string text;
            c->GetItemText(&text, e);
            PlayListEntry* o = panel->GetItemObject(e);
            out.push_back(o ? std::string(o->ple_Name) : text);
        }
        return out;
    }
    CWnd parent;
    CMultiLineStoryBoard* panel = nullptr;
};

TEST_F(StoryboardPanelTest, EmptyArrangementShowsOneHintItemThatTheFirstObjectReplaces) {
    ProjektInfo* a = NewArrangement(1);
    Open(a);
    ASSERT_NE(panel->GetControl(), nullptr);
    EXPECT_EQ(Items(), std::vector<std::string>{FOV_EMPTY_HINT_TEXT});
    EXPECT_TRUE(panel->IsEmptyHintItem(panel->GetControl()->GetChildItem(TLI_ROOT)));
    // The hint stands for no object, so it has no slide record. Code that walks the items has to
    // expect null here.
    EXPECT_EQ(panel->GetItemRecord(panel->GetControl()->GetChildItem(TLI_ROOT)), nullptr);
    EXPECT_EQ(CMultiLineStoryBoard::HintColour(), RGB(255, 250, 250));
    Clip(a, 0, 0, 100, &g_video, "A");
    // Adding a clip changes the model only. The list follows at the rebuild, which also has to
    // take the hint away, or two entries would remain.
    panel->RebuildList();
    EXPECT_EQ(Items(), std::vector<std::string>{"A"});
}

TEST_F(StoryboardPanelTest, RebuildFollowsTheModelKeepingItemsAndDroppingLeftovers) {
    ProjektInfo* a = FourClips();
    // Neither of these two may get a slide: the first is on the right track but is sound, the
    // second is a video on the wrong track.
    Clip(a, 0, 1000, 50, &g_audio, "sound");
    Clip(a, 1, 0, 50, &g_video, "other track");
    Open(a);
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "C", "D"}));
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    // The item's address is kept to show that the rebuild refills the item instead of making a new
    // one.
    TreeElement* first = c->GetChildItem(TLI_ROOT);
    // Changed fields refill the record of the same item; the selection comes from the objects.
    Nth(a, 0)->ple_EndZeit = 90;
    Nth(a, 0)->ple_Flags |= PLE_SELECTED;
    panel->RebuildList();
    EXPECT_EQ(c->GetChildItem(TLI_ROOT), first);
    EXPECT_EQ(panel->GetItemRecord(first)->timelineEnd, 90);
    EXPECT_TRUE(c->GetItemState(first) & FOV_ITEM_SELECTED);
    // Two objects gone: their items go too.
    DeleteObjectFromTrack(Track(a, 0), Nth(a, 3));
    DeleteObjectFromTrack(Track(a, 0), Nth(a, 1));
    panel->RebuildList();
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "C"}));
    // Zoom steps outside 1 .. 9 change nothing.
    EXPECT_FALSE(panel->SetZoomStep(10, false));
    EXPECT_FALSE(panel->SetZoomStep(0, false));
    EXPECT_TRUE(panel->SetZoomStep(9, false));
    // The two refused steps left the zoom alone, and the accepted one is stored. The slides named
    // below are the same as before, because a zoom resizes them without rebuilding the choice of
    // objects.
    EXPECT_EQ(panel->GetZoom().step, 9);
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(StoryboardPanelTest, TheListFillsThePanelAndStepNineGivesSlidesOf180Percent) {
    ProjektInfo* a = FourClips();
    Open(a);
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    ASSERT_NE(c, nullptr);
    panel->MoveWindow(0, 0, 600, 400);
    RECT control{};
    // GetWindowRect gives screen coordinates. The mapping that follows treats the rectangle as two
    // points and turns both corners into the panel's coordinates.
    c->GetWindowRect(&control);
    ::MapWindowPoints(nullptr, panel->m_hWnd, reinterpret_cast<POINT*>(&control), 2);
    if (control.right - control.left != 600)
        GTEST_SKIP() << "the default skin is not staged beside the tests";
    EXPECT_EQ(control.bottom - control.top, 400);
    // The item area keeps the skin's 15-pixel scroll-bar column at the right edge.
    RECT item{};
    ASSERT_TRUE(c->GetPartRect(3, &item));
    EXPECT_EQ(item.right - item.left, 600 - 15);
    // The cell size before any zoom, at the default step, is the 100 % against which steps 9 and 1
    // are measured.
    SIZE base{};
    c->GetCellSize(&base);
    ASSERT_TRUE(panel->SetZoomStep(9, false));
    SIZE big{};
    c->GetCellSize(&big);
    // A cell is one pixel larger than its slide in height, so the pixel comes off before scaling
    // and both sides compare slide heights. A base cell of 101, for example, gives slides of 100
    // and at step 9 a cell of 181.
    EXPECT_EQ(big.cy - 1, RoundToInt(1.8 * (base.cy - 1), 0.5));
    // Whole columns fill the item area's width.
    const int columns = (item.right - item.left - 1) / big.cx;
    // What the columns leave free is at most one cell wide, so no further whole column is wasted
    // at the right edge.
    EXPECT_LE(item.right - item.left - columns * big.cx, big.cx);
    ASSERT_TRUE(panel->SetZoomStep(1, false));
    SIZE small{};
    c->GetCellSize(&small);
    EXPECT_EQ(small.cy - 1, RoundToInt(0.9 * (base.cy - 1), 0.5));
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "C", "D"})) << "a zoom keeps the slides";
}

TEST_F(StoryboardPanelTest, DroppingSlideThreeBeforeSlideOneReordersAndUndoRestores) {
    ProjektInfo* a = FourClips();
    // The state before the drop goes on the undo stack here, and the single undo further down
    // returns to it.
    PushUndoProjekt(a);
    Open(a);
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    TreeElement* third = c->GetChildItem(TLI_ROOT);
    // Two steps from the first slide, A, lead over B to C.
    third = c->GetNextSiblingItem(c->GetNextSiblingItem(third));
    c->SelectItem(third);
    // What the control reports after moving one slide: the slide and its new predecessor.
    TreeElement* items[2] = {third, TLI_FIRST};
    tagsTLCNItemsData record;
    // The array holds pairs of a moved slide and the item it now follows, so one moved slide
    // counts as 2. TLI_FIRST in the second place means that nothing precedes it.
    record.count = 2;
    record.items = items;
    // SendMessage returns only after the panel has handled the notification, so the model can be
    // checked in the next line.
    panel->SendMessage(WM_FOV_LIST_NOTIFY, TLCN_ITEMSMOVED, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(Order(a), "C 0-300 A 300-400 B 400-600 D 600-1000");
    EXPECT_EQ(Items(), (std::vector<std::string>{"C", "A", "B", "D"}));
    EXPECT_TRUE(IsSelected(Nth(a, 0)));
    // The marker stood at 50 before the drop, so 0 shows that the drop moved it to the
    // storyboard's start.
    EXPECT_EQ(FindCursorEntry(a, MT_START, nullptr)->mle_StartSample, 0);
    UndoProjekt(a);
    EXPECT_EQ(Order(a), "A 0-100 B 100-300 C 300-600 D 600-1000");
    // The undo works on the arrangement, not on the panel. The rebuild brings the slides back in
    // line with it.
    panel->RebuildList();
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// A frame that arrives redraws the slide of its object wherever that slide sits in the grid (the
// control's own visible walk runs from the top row's last cell and reached no other slide), and
// the visible range runs from the first slide to the last.
TEST_F(StoryboardPanelTest, ArrivedFrameRedrawsItsSlideInAnyCellAndTheRangeCoversAllShownSlides) {
    ProjektInfo* a = FourClips();
    Open(a);
    panel->MoveWindow(0, 0, 600, 400);
    panel->ShowWindow(SW_SHOW); // a hidden window gathers no region to repaint
    if (!ListFillsPanel(600))
        GTEST_SKIP() << "the default skin is not staged beside the tests";
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    ASSERT_TRUE(c && c->m_hWnd && ::IsWindowVisible(c->m_hWnd));
    for (int n = 0; n < 4; ++n) {
        PlayListEntry* o = Nth(a, n);
        SlideRects r;
        ASSERT_TRUE(panel->GetItemRects(panel->FindObjectItem(o), &r));
        ::ValidateRect(c->m_hWnd, nullptr);
        // The control was validated just before, so its update region holds only what this call
        // adds. No message is handled in between that could paint the region away.
        panel->RedrawObjectItem(o);
        RECT update{};
        EXPECT_TRUE(::GetUpdateRect(c->m_hWnd, &update, FALSE)) << o->ple_Name << " is not redrawn";
        // Equality, not mere overlap: a redraw of the whole list would pass the check above but
        // fail here.
        EXPECT_TRUE(::EqualRect(&update, &r.slide)) << o->ple_Name << ": " << update.left << "," << update.top
                                                     << " .. " << update.right << "," << update.bottom;
    }
    int32_t start = -1, end = -1;
    panel->GetVisibleRange(&start, &end);
    // The range is in timeline positions, not slide numbers: from the start of A to the end of D.
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 1000);
}

// A paint of 60 slides whose frames are in the cache draws every thumbnail from there and reads
// no frame (a missed lookup, as a position in the wrong unit gives, reads on the painting thread
// when the reader threads are off).
TEST_F(StoryboardPanelTest, PaintOfSixtyCachedSlidesDrawsEachFrameAndReadsNone) {
    // An object with static lifetime that keeps no reference count: AddRef and Release return
    // fixed numbers, so no sequence of calls can delete it.
    struct StandInReader : IUnknown {
        STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return 2; }
        STDMETHODIMP_(ULONG) Release() override { return 1; }
    };
    static StandInReader reader;
    // Static, so that the lambda below can count without capturing. A lambda with a capture would
    // not convert to the plain function pointer the service table holds.
    static int reads = 0;
    // The frame number handed back is the position itself, so a position converted to the wrong
    // unit leads to a frame that is not in the cache.
    static const SourceReaderServices sources{
        [](ProjektInfo*) -> IUnknown* { return &reader; },
        [](ProjektInfo*, int64_t position, int64_t* frame) { return *frame = position, true; },
        [](const ProjektInfo*) -> uint32_t { return SI_VIDEO; }, nullptr};
    // Every attempt to read a frame is counted and gives no frame, so a cache miss shows both in
    // the count and as a missing picture.
    static const CacheReadServices reading{
        [](IUnknown*, int64_t, const char*, int) -> IWOXVideoFrame* { return ++reads, nullptr; }, nullptr, nullptr,
        nullptr};
    SetSourceReaderServices(&sources);
    SetCacheReadServices(&reading);
    constexpr int kSlides = 60;
    ProjektInfo* a = NewArrangement(1, 48000 * kSlides);
    ProjektInfo* source = MemoryWave(48000 * kSlides, 1);
    ASSERT_NE(source, nullptr);
    // The pointer shows the source as having a reader, but no real video stream is behind it. It
    // is set back to null at the end of the test, before the fixture cleans up.
    source->pi_VideoReader = reinterpret_cast<IWOXVideoStream*>(&reader);
    SetCurrentArrangement(a);
    // Red rises by 4 per slide, so all sixty colours differ and a slide that shows another slide's
    // frame is noticed. The largest value is 4 * 59 = 236, and green falls no lower than 14, so
    // both stay within a byte.
    auto colour = [](int i) { return RGB(4 * i, 250 - 4 * i, (40 * i) & 0xFF); };
    for (int i = 0; i < kSlides; ++i) {
        PlayListEntry* o = Clip(a, 0, 48000 * i, 48000, &g_video, "");
        o->ple_PI = source;
        o->ple_StartSample = 48000 * i; // i seconds into the source: its frame is kept at i * 1000 ms
        BITMAPINFOHEADER* frame = AllocFilledDIB(96, 72, 24, 52, colour(i));
        ASSERT_NE(frame, nullptr);
        // The call hands back a reference that the test does not need, so it is given up at once.
        // The cache entries themselves go with DropThreadResults at the end.
        if (IWOXVideoFrame* stored = AddThreadResult(source, frame, 1000 * i, 0, true))
            stored->Release();
        FreeDIB(frame, 52);
    }
    Open(a);
    // Large enough to show all sixty slides whole; the count after the loop checks it, since
    // slides that are cut off are passed over.
    panel->MoveWindow(0, 0, 1500, 760);
    panel->ShowWindow(SW_SHOW);
    if (!ListFillsPanel(1500))
        GTEST_SKIP() << "the default skin is not staged beside the tests";
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    ASSERT_TRUE(c && c->m_hWnd);
    // The counter runs on across paints and tests, so only the difference from this value is
    // compared.
    const long requests = StoryboardFrameRequestCount();
    c->Invalidate(FALSE);
    // UpdateWindow paints before it returns, so the number of reads is final in the next line.
    c->UpdateWindow();
    EXPECT_EQ(reads, 0) << "frames read while painting";
    int shown = 0;
    HDC dc = ::GetDC(c->m_hWnd);
    for (int i = 0; i < kSlides; ++i) {
        SlideRects r;
        ASSERT_TRUE(panel->GetItemRects(panel->FindObjectItem(Nth(a, i)), &r));
        RECT client{}, inside{};
        c->GetClientRect(&client);
        // The intersection equals the thumbnail only when the thumbnail lies wholly inside the
        // client area. For one partly outside, the pixel at its middle could not be relied on.
        if (!::IntersectRect(&inside, &r.thumb, &client) || !::EqualRect(&inside, &r.thumb))
            continue;
        ++shown;
        EXPECT_EQ(::GetPixel(dc, (r.thumb.left + r.thumb.right) / 2, (r.thumb.top + r.thumb.bottom) / 2), colour(i))
            << "slide " << i;
    }
    ::ReleaseDC(c->m_hWnd, dc);
    EXPECT_EQ(shown, kSlides) << "the panel shows every slide";
    // One request per slide: each thumbnail asked the cache, and none asked twice in the same
    // paint.
    EXPECT_EQ(StoryboardFrameRequestCount() - requests, kSlides);
    // The cached frames go first, then the reader pointer, then the two service tables, so that no
    // later test finds the services of this one.
    DropThreadResults(source, 0);
    source->pi_VideoReader = nullptr;
    SetCacheReadServices(nullptr);
    SetSourceReaderServices(nullptr);
}

// The pointer over a slide: an unfilled template placeholder asks for the recordings in the
// panel's tip at once; a filled one and an ordinary clip show none.
TEST_F(StoryboardPanelTest, DropHintAsksForRecordingsOverAnUnfilledPlaceholderOnly) {
    ProjektInfo* a = FourClips();
    PlaceholderInfo* open = NewPlaceholderInfo();
    PlaceholderInfo* filled = NewPlaceholderInfo();
    ASSERT_TRUE(open && filled);
    filled->ph_Flags |= PH_FLAG_FILLED;
    SetObjectPlaceholder(Nth(a, 0), open);
    SetObjectPlaceholder(Nth(a, 2), filled);
    // The test gives up its own references once the objects have been handed the placeholders;
    // what the tips show below rests on the objects.
    ReleasePlaceholderRef(open);
    ReleasePlaceholderRef(filled);
    Open(a);
    panel->MoveWindow(0, 0, 600, 400);
    panel->ShowWindow(SW_SHOW);
    if (!ListFillsPanel(600))
        GTEST_SKIP() << "the default skin is not staged beside the tests";
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    ASSERT_TRUE(c && c->m_hWnd);
    // Gives the middle of a slide in screen coordinates, since the slide's rectangle is relative
    // to the list while the notification carries a screen position.
    auto centre = [&](int n) {
        SlideRects r;
        panel->GetItemRects(panel->FindObjectItem(Nth(a, n)), &r);
        POINT p{(r.slide.left + r.slide.right) / 2, (r.slide.top + r.slide.bottom) / 2};
        ::ClientToScreen(c->m_hWnd, &p);
        return p;
    };
    const struct {
        int slide;
        bool tip;
    } cases[] = {{0, true}, {1, false}, {0, true}, {2, false}, {3, false}};
    // The order of the cases matters: the pointer goes from a slide with a tip to one without,
    // twice, so the tip has to disappear as well as appear. The second visit to slide 0 shows that
    // it comes back.
    for (const auto& k : cases) {
        // What the list reports for the pointer moving over the slide.
        tagsTLCNItemsData record;
        record.x = centre(k.slide).x;
        record.y = centre(k.slide).y;
        EXPECT_EQ(panel->SendMessage(WM_FOV_LIST_NOTIFY, TLCN_QUERYCURSOR, reinterpret_cast<LPARAM>(&record)), 0)
            << "the list keeps its cursor";
        CWOXRuvi_ToolTip* tip = panel->GetDropHintTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->IsTipShown(), k.tip) << "slide " << k.slide;
        if (k.tip)
            EXPECT_STREQ(tip->GetShownText(), "Veuillez insérer vos enregistrements ici.");
    }
    // Without an object there is nothing to ask for, so the text is empty.
    EXPECT_EQ(CMultiLineStoryBoard::DropHintText(nullptr), "");
}

TEST_F(StoryboardPanelTest, DropsThatMoveNothingChangeNothing) {
    ProjektInfo* a = FourClips();
    Open(a);
    CWOXTreeListBaseV1_16* c = panel->GetControl();
    TreeElement* first = c->GetChildItem(TLI_ROOT);
    TreeElement* second = c->GetNextSiblingItem(first);
    c->SelectItem(second);
    // The second slide dropped right behind the first: its own place.
    EXPECT_FALSE(panel->MoveSelectionBehind(first, &second, 1));
    // An empty set of slides is refused too. The return value tells whether anything moved, and
    // the unchanged order below confirms both refusals.
    EXPECT_FALSE(panel->MoveSelectionBehind(first, nullptr, 0));
    EXPECT_EQ(Order(a), "A 0-100 B 100-300 C 300-600 D 600-1000");
    // Behind the last slide (no target): the end of the track.
    EXPECT_TRUE(panel->MoveSelectionBehind(nullptr, &second, 1));
    // With B taken out, C closes up to 100 and D to 400, and B follows at 800 with its length of
    // 200.
    EXPECT_EQ(Order(a), "A 0-100 C 100-400 D 400-800 B 800-1000");
}

TEST_F(StoryboardTest, DrawModeWindowComesFromTheRegisteredClassAndKeepsSettingsPerParent) {
    IDrawModeWindow* w = nullptr;
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w), S_OK);
    ASSERT_NE(w, nullptr);
    // Each successful query adds a reference, which is released in the same pass. One left over
    // would keep the object, and with it the window, alive after the last Release of the test.
    for (REFIID iid : {IID_IDrawModeWindow, IID_IDrawModeWindowHandler, IID_IDrawModeWindowNotification,
                       IID_IDrawModeWindowMouseHandler, IID_IDrawModeWindowStatic}) {
        IUnknown* other = nullptr;
        EXPECT_EQ(w->QueryInterface(iid, reinterpret_cast<void**>(&other)), S_OK);
        if (other)
            other->Release();
    }
    IUnknown* none = nullptr;
    // An interface the class lacks and a missing out pointer are told apart by their error codes.
    EXPECT_EQ(w->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
    EXPECT_EQ(w->QueryInterface(IID_IDrawModeWindow, nullptr), E_POINTER);

    ProjektInfo* a = FourClips();
    CWnd viewA, viewB;
    ASSERT_TRUE(viewA.CreateEx(0, nullptr, "A", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
    ASSERT_TRUE(viewB.CreateEx(0, nullptr, "B", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
    // A refused Create leaves the object usable: the next line creates the window with the same
    // object.
    EXPECT_EQ(w->Create(nullptr, viewA.m_hWnd, 3), E_FAIL);
    ASSERT_EQ(w->Create(a, viewA.m_hWnd, 3), S_OK);
    EXPECT_EQ(w->GetKey(), 3);
    EXPECT_TRUE(w->ContainsWindow(w->GetHwnd()));
    EXPECT_FALSE(w->ContainsWindow(viewB.m_hWnd));
    auto* window = dynamic_cast<CMultiLineSBDrawModeWindow*>(CWnd::FromHandlePermanent(w->GetHwnd()));
    ASSERT_NE(window, nullptr);
    // Two more interfaces of the same object, each with its own reference. Both are released
    // before w, so that the Release of w is the last one.
    IDrawModeWindowHandler* handler = nullptr;
    IDrawModeWindowStatic* statics = nullptr;
    ASSERT_EQ(w->QueryInterface(IID_IDrawModeWindowHandler, reinterpret_cast<void**>(&handler)), S_OK);
    ASSERT_EQ(w->QueryInterface(IID_IDrawModeWindowStatic, reinterpret_cast<void**>(&statics)), S_OK);

    // A's zoom step travels with A.
    ASSERT_EQ(handler->ZoomIn(), S_OK);
    EXPECT_EQ(window->GetZoom().step, 3);
    // Old and new parent are the same window, so there is nothing to store and the number of kept
    // settings stays 0.
    EXPECT_EQ(statics->OnParentChanged(viewA.m_hWnd, viewA.m_hWnd), S_OK);
    EXPECT_EQ(window->SettingsCount(), 0u);
    // A's step 3 is stored as the window moves to B. B has no settings yet, so the window keeps
    // its present step, and two zooms from 3 give 5.
    statics->OnParentChanged(viewA.m_hWnd, viewB.m_hWnd);
    handler->ZoomIn();
    handler->ZoomIn();
    EXPECT_EQ(window->GetZoom().step, 5);
    // The move back stores B's 5 and brings A's 3 back; the next move does the reverse.
    statics->OnParentChanged(viewB.m_hWnd, viewA.m_hWnd);
    EXPECT_EQ(window->GetZoom().step, 3);
    statics->OnParentChanged(viewA.m_hWnd, viewB.m_hWnd);
    EXPECT_EQ(window->GetZoom().step, 5);
    // The destroyed view's settings are dropped, and the one entry left is B's.
    statics->OnViewDestroyed(viewA.m_hWnd);
    EXPECT_EQ(window->SettingsCount(), 1u);

    // The list's rectangle answers track 0, its edges included.
    RECT rects[1];
    ASSERT_EQ(handler->GetViewRects(nullptr, rects, 1), S_OK);
    // The start value 7 is neither a valid answer here nor the failure value, so a call that left
    // the variable alone would be noticed.
    int track = 7;
    // The right and bottom edges count as inside, unlike with PtInRect, which leaves them out. One
    // pixel further right is refused, and the track is then set to -1.
    EXPECT_EQ(handler->TrackAtPoint(POINT{rects[0].right, rects[0].bottom}, w->GetHwnd(), 0, &track), S_OK);
    EXPECT_EQ(track, 0);
    EXPECT_EQ(handler->TrackAtPoint(POINT{rects[0].right + 1, 0}, w->GetHwnd(), 0, &track), E_FAIL);
    EXPECT_EQ(track, -1);
    // The point alone would fit; it is the window that is wrong. A point is answered only for the
    // window it was given in.
    EXPECT_EQ(handler->TrackAtPoint(POINT{0, 0}, viewB.m_hWnd, 0, &track), E_FAIL);
    EXPECT_EQ(handler->TrackAtPoint(POINT{0, 0}, w->GetHwnd(), 0, nullptr), E_POINTER);
    EXPECT_EQ(handler->ShowPosition(nullptr, 0, 0), E_POINTER);
    handler->Release();
    statics->Release();
    w->Release(); // the last reference takes the window with it
    viewA.DestroyWindow();
    viewB.DestroyWindow();
}

// The window's own zoom fader below the slides runs over the zoom steps: moved to its end the
// slides are 180 % of the base height; the window's zoom commands move it along.
TEST_F(StoryboardTest, TheDrawModeWindowsZoomFaderSetsTheSlideSize) {
    IDrawModeWindow* w = nullptr;
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w), S_OK);
    ProjektInfo* a = FourClips();
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "A", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr));
    ASSERT_EQ(w->Create(a, view.m_hWnd, 1), S_OK);
    w->Move(nullptr);
    auto* window = dynamic_cast<CMultiLineSBDrawModeWindow*>(CWnd::FromHandlePermanent(w->GetHwnd()));
    ASSERT_NE(window, nullptr);
    CWOX_Fader* fader = window->ZoomFader();
    ASSERT_NE(fader, nullptr);
    EXPECT_EQ(fader->GetDlgCtrlID(), IDC_FOV_ZOOM_FADER);
    // The fader's range is the zoom range itself, so its position can serve as the step without
    // conversion. It starts at 2, the step for 100 %.
    EXPECT_EQ(fader->GetRangeMin(), 1);
    EXPECT_EQ(fader->GetRangeMax(), 9);
    EXPECT_EQ(fader->GetPos(), 2);
    // Below the slides' placeholder.
    RECT content{}, knob{};
    ::GetWindowRect(::GetDlgItem(w->GetHwnd(), IDC_FOV_CONTENT), &content);
    // Both rectangles are in screen coordinates, so their edges can be compared directly.
    fader->GetWindowRect(&knob);
    EXPECT_LE(content.bottom, knob.top);
    // Measured at the default step, this height is the 100 % for the ratio below. The check that
    // follows keeps the division from a zero height.
    const LONG base = window->CalcItemSize().cy;
    ASSERT_GT(base, 0);
    // The second argument decides whether the listener hears of the move. With true the window
    // takes over the step; the next test moves the fader with false and the step stays.
    fader->SetPosEx(9, true, false);
    EXPECT_EQ(window->GetZoom().step, 9);
    // Slide heights are whole pixels, so the ratio can miss 1.8 by a rounding step; the tolerance
    // allows for that.
    EXPECT_NEAR(double(window->CalcItemSize().cy) / base, 1.8, 0.02);
    IDrawModeWindowHandler* handler = nullptr;
    ASSERT_EQ(w->QueryInterface(IID_IDrawModeWindowHandler, reinterpret_cast<void**>(&handler)), S_OK);
    handler->ZoomOut();
    // The command works in the other direction as well: it changes the step and takes the fader
    // with it, so the two stay equal.
    EXPECT_EQ(fader->GetPos(), 8);
    EXPECT_EQ(window->GetZoom().step, 8);
    handler->Release();
    w->Release();
    view.DestroyWindow();
}

// The zoom step is set once per move: the listened fader through its listener only (its scroll
// messages change nothing), while another control of the fader's id that only sends scroll
// messages sets the position it carries.
TEST_F(StoryboardTest, TheDrawModeWindowHearsEachZoomFaderOnOneRoad) {
    IDrawModeWindow* w = nullptr;
    CWnd view;
    CMultiLineSBDrawModeWindow* window = OpenStoryboardWindow(view, &w);
    ASSERT_NE(window, nullptr);
    CWOX_Fader* fader = window->ZoomFader();
    ASSERT_NE(fader, nullptr);
    // Builds the message as a scrolling control sends it to its parent: code in the low word,
    // position in the high word, and the control's handle in lParam, by which the window can tell
    // the senders apart.
    const auto scroll = [&](HWND from, UINT code, UINT position) {
        ::SendMessageA(w->GetHwnd(), WM_HSCROLL, MAKEWPARAM(code, position), LPARAM(from));
    };
    // The listened fader also sending scroll messages: its quiet move and its scroll message
    // leave the step where its listener put it.
    fader->SetPosEx(9, true, false);
    EXPECT_EQ(window->GetZoom().step, 9);
    // A move the listener does not hear of. The fader now stands at 4 while the step is still 9,
    // so a window that acted on the scroll messages below would visibly change to 4.
    fader->SetPosEx(4, false, true);
    scroll(fader->m_hWnd, SB_THUMBPOSITION, 4);
    scroll(fader->m_hWnd, SB_ENDSCROLL, 0);
    EXPECT_EQ(window->GetZoom().step, 9);

    CWnd scrollOnly;
    // This control has the same id as the fader but a handle of its own, so the id alone cannot
    // decide how its messages are treated.
    ASSERT_TRUE(scrollOnly.CreateEx(0, nullptr, "", WS_CHILD, 0, 0, 80, 12, w->GetHwnd(),
                                    reinterpret_cast<HMENU>(uintptr_t(IDC_FOV_ZOOM_FADER))));
    scroll(scrollOnly.m_hWnd, SB_THUMBTRACK, 6);
    EXPECT_EQ(window->GetZoom().step, 6);
    scroll(scrollOnly.m_hWnd, SB_THUMBPOSITION, 7);
    // The end-of-scroll message carries position 0, which is no step. The window has to keep the 7
    // set by the message before it.
    scroll(scrollOnly.m_hWnd, SB_ENDSCROLL, 0);
    EXPECT_EQ(window->GetZoom().step, 7);
    // Beyond the steps: refused.
    scroll(scrollOnly.m_hWnd, SB_THUMBPOSITION, 12);
    EXPECT_EQ(window->GetZoom().step, 7);
    // The extra child is destroyed here, while its parent window still exists; the Release below
    // takes that window away.
    scrollOnly.DestroyWindow();
    w->Release();
    view.DestroyWindow();
}

// The storyboard's window reads its description with the main screen's names, as the other
// main-screen windows do: the designer knows the table's controls, and no others.
TEST_F(StoryboardTest, TheDrawModeWindowsDescriptionKnowsTheMainScreenNames) {
    IDrawModeWindow* w = nullptr;
    CWnd view;
    CMultiLineSBDrawModeWindow* window = OpenStoryboardWindow(view, &w);
    ASSERT_NE(window, nullptr);
    // Comparing the number of names as well as each entry shows that the window adds none of its
    // own.
    EXPECT_EQ(window->GetNameCount(), GetMainScreenNameCount());
    size_t count = 0;
    const TMainScreenName* names = CMainScreenNameTable::GetNames(&count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(window->GetDesigner().GetControlId(names[i].name), int(names[i].id)) << names[i].name;
    // An unknown name gives zero or a negative value, so it cannot be mistaken for a control's id.
    EXPECT_LE(window->GetDesigner().GetControlId("IDC_NOT_A_MAIN_SCREEN_NAME"), 0);
    w->Release();
    view.DestroyWindow();
}

// The pixels of a binary PPM file, RGB.
std::vector<uint8_t> ReadPPM(const std::string& path, int* width, int* height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> *width >> *height >> max;
    // Exactly one whitespace character separates the header from the pixels. Formatted reading
    // leaves it in the stream, and without this call every byte would be shifted by one.
    in.get();
    std::vector<uint8_t> rgb(size_t(*width) * size_t(*height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // The stream's state is part of the test: a file that ends too early sets it to failed. The
    // caller then gets an empty vector and stops at its size check instead of comparing partial
    // data.
    return magic == "P6" && max == 255 && in ? rgb : std::vector<uint8_t>{};
}

TEST_F(StoryboardTest, PictureSlideMatchesImageMagicksScaledPictureWithoutAFrameRequest) {
    const std::string picture = dir.file("pic.png"), reference = dir.file("ref.ppm");
    ASSERT_EQ(testsupport::RunCommand("convert -size 160x120 gradient:red-blue -fill yellow -draw 'circle 80,60 80,20' -depth 8 '" +
                                      picture + "'"),
              0);
    // The exclamation mark makes ImageMagick take the size exactly as given, so the reference has
    // 80 x 60 pixels, three bytes each.
    ASSERT_EQ(testsupport::RunCommand("convert '" + picture + "' -resize 80x60! -depth 8 '" + reference + "'"), 0);
    int rw = 0, rh = 0;
    const std::vector<uint8_t> want = ReadPPM(reference, &rw, &rh);
    ASSERT_EQ(want.size(), 80u * 60u * 3u);

    ProjektInfo* a = FourClips();
    PlayListEntry* o = Clip(a, 0, 1000, 100, &g_picture, "pic");
    o->ple_PI = a;
    std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", picture.c_str());
    // The panel is built without a window, since the thumbnail is drawn into the memory bitmap
    // below.
    CMultiLineStoryBoard panel(IDD_FOTO_OVERVIEW, nullptr, a);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 100;
    // A negative height makes the bitmap top-down, so row 0 is the top row, as in the PPM file.
    // With 32 bits per pixel the rows need no padding, and a pixel lies at (y * 100 + x) * 4.
    info.bmiHeader.biHeight = -80;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dc && bitmap && bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const long requests = StoryboardFrameRequestCount();
    // The thumbnail area is 80 x 60 at (10, 10): the 4:3 picture fills it.
    EXPECT_TRUE(DrawItemThumbnail(&panel, dc, RECT{20, 20, 40, 40}, RECT{10, 10, 90, 70}, o));
    EXPECT_EQ(StoryboardFrameRequestCount(), requests) << "a picture asks the frame cache nothing";
    // GDI may hold drawing calls back in a batch. They have to be finished before the bitmap's
    // memory is read directly.
    GdiFlush();
    double error = 0;
    const auto* pixels = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            // Shifted by the area's corner at (10, 10): the first pixel compared lies at (10 * 100
            // + 10) * 4 = 4040. The reference has no margin and takes 3 bytes per pixel.
            const uint8_t* p = pixels + (size_t(y + 10) * 100 + size_t(x + 10)) * 4; // BGRA
            const uint8_t* q = &want[(size_t(y) * 80 + size_t(x)) * 3];
            for (int c = 0; c < 3; ++c)
                error += std::pow(double(p[2 - c]) - double(q[c]), 2);
        }
    const double mse = error / (80.0 * 60.0 * 3.0);
    // Identical pictures have an error of 0, which would divide by zero, so they get a fixed high
    // value instead.
    const double psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    // The two scalers may round and filter differently, so the pictures need not be identical. 28
    // dB allows a mean square error of about 103, roughly 10 levels out of 255 per channel.
    EXPECT_GE(psnr, 28.0);
    // A video object whose source has no reader draws nothing and asks nothing.
    PlayListEntry* video = Nth(a, 0);
    // The arrangement serves as the clip's source here, and it has no video reader. That clip is
    // refused before any request for a frame.
    video->ple_PI = a;
    EXPECT_FALSE(DrawItemThumbnail(&panel, dc, RECT{20, 20, 40, 40}, RECT{10, 10, 90, 70}, video));
    // Left and right are both 20, so the target has no width. The same object was drawn
    // successfully above, so the target is the only reason for the refusal.
    EXPECT_FALSE(DrawItemThumbnail(&panel, dc, RECT{20, 20, 20, 40}, RECT{10, 10, 90, 70}, o)) << "empty target";
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back in first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ClearStoryboardPictureCache();
}

TEST_F(StoryboardTest, CachedVideoFrameIsDrawnInTheSamePaint) {
    static const SourceReaderServices services{
        nullptr, [](ProjektInfo*, int64_t position, int64_t* frame) { return *frame = position, true; },
        [](const ProjektInfo*) -> uint32_t { return SI_VIDEO; }, nullptr};
    SetSourceReaderServices(&services);
    ProjektInfo* a = FourClips();
    ProjektInfo* source = MemoryWave(48000, 1); // the film's wave project, 48 kHz
    ASSERT_NE(source, nullptr);
    SetCurrentArrangement(a);
    int readerStandIn = 0; // only its presence counts before a frame is read
    // The address only has to be non-null, since the frame comes from the cache. It is taken out
    // again at the end, because it points to a local variable.
    source->pi_VideoReader = reinterpret_cast<IWOXVideoStream*>(&readerStandIn);
    PlayListEntry* o = Nth(a, 0);
    o->ple_PI = source;
    // The frame cache keeps its frames by the source's millisecond: 24000 samples are 500 ms.
    o->ple_StartSample = 24000;
    BITMAPINFOHEADER* frame = AllocFilledDIB(64, 48, 24, 52, RGB(20, 200, 90));
    ASSERT_NE(frame, nullptr);
    IWOXVideoFrame* stored = AddThreadResult(source, frame, 500, 0, true);
    ASSERT_NE(stored, nullptr);
    // The test keeps no reference of its own; the paint below finds the frame through the cache.
    stored->Release();
    CMultiLineStoryBoard panel(IDD_FOTO_OVERVIEW, nullptr, a);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 100;
    info.bmiHeader.biHeight = -80;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const long before = StoryboardFrameRequestCount();
    // The target is 64 x 48, the frame's own size, so no scaling can blend the colour.
    EXPECT_TRUE(DrawItemThumbnail(&panel, dc, RECT{10, 10, 74, 58}, RECT{0, 0, 100, 80}, o));
    // Exactly one request, and true as its answer: the frame was there at once and no later
    // repaint was needed.
    EXPECT_EQ(StoryboardFrameRequestCount(), before + 1);
    EXPECT_EQ(GetPixel(dc, 40, 30), RGB(20, 200, 90));
    EXPECT_NE(GetPixel(dc, 5, 5), RGB(20, 200, 90)) << "only the target rectangle is painted";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    FreeDIB(frame, 52);
    DropThreadResults(source, 0);
    source->pi_VideoReader = nullptr;
    SetSourceReaderServices(nullptr);
}

TEST_F(StoryboardTest, LateFramesAreIgnored) {
    ProjektInfo* a = FourClips();
    ProjektInfo* b = NewArrangement(1);
    // The callback is made for a while b is current, as when the user changes to another movie
    // before the frame arrives.
    SetCurrentArrangement(b);
    // The new callback starts with one reference, which the Release at the end gives up.
    auto* callback = new CThreadeGetFrameDrawItemCB(a, nullptr);
    IUnknown* reader = callback; // any object: the arrangement test comes first
    // The missing reader is reported first, with its own code, before the arrangement is looked
    // at.
    EXPECT_EQ(callback->OnFrameReady(nullptr, nullptr, 0, 0), E_POINTER);
    EXPECT_EQ(callback->OnFrameReady(nullptr, reader, 0, 0), E_INVALIDARG) << "another arrangement is current";
    SetCurrentArrangement(a);
    EXPECT_EQ(callback->OnFrameReady(nullptr, reader, 0, 0), E_INVALIDARG) << "no panel";
    callback->Release();
}

} // namespace

// Keys pressed in the storyboard window reach the current movie first: the right arrow steps
// its cursor one grid step.
TEST_F(StoryboardTest, TheMoviesKeysPressedInTheStoryboardWindowReachTheCurrentMovie) {
    ProjektInfo* a = FourClips();
    ASSERT_NE(a, nullptr);
    // The row set up below is entry 0 of the track's views, which matches the current view chosen
    // here.
    a->pi_CurrentView = 0;
    a->pi_RasterOn = 1;
    // With the grid on and a step of 100, one press of the arrow has to move the cursor by exactly
    // 100.
    a->pi_GridStep = 100.0;
    TrackViewState& row = Track(a, 0)->si_TrackViews[0];
    row.tvs_Width = 500;
    row.tvs_End = 1000;
    SetCurrentArrangement(a);
    // Clears all keys for this thread, so that a Shift or Ctrl held down while the tests run does
    // not change what the arrow does.
    BYTE none[256] = {};
    SetKeyboardState(none);
    CWnd view;
    ASSERT_TRUE(view.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
    IDrawModeWindow* w = nullptr;
    ASSERT_EQ(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &w), S_OK);
    ASSERT_EQ(w->Create(a, view.m_hWnd, 1), S_OK);
    const int32_t before = GetCursorPosition(a);
    MSG key{};
    key.hwnd = w->GetHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_RIGHT;
    key.lParam = 1;
    // Called directly because the test runs no message loop. A true result means the key has been
    // used up and is not dispatched to the window as well.
    EXPECT_TRUE(CWnd::FromHandlePermanent(w->GetHwnd())->PreTranslateMessage(&key));
    EXPECT_EQ(GetCursorPosition(a), before + 100);
    w->Destroy();
    w->Release();
    view.DestroyWindow();
}

namespace {

// The colour of the first pixel of the picture the media's cache holds (the pictures here are one
// colour), as 0xRRGGBB; 0xFFFFFFFF without one.
uint32_t CachedColour(ProjektInfo* media) {
    BMPObject* cache = GetBMPObject(media);
    // The search hands out a reference, so a frame that was found has to be released, also when it
    // has no bits.
    IWOXVideoFrame* frame = cache ? cache->FindSourceFrame() : nullptr;
    if (!frame)
        return 0xFFFFFFFFu;
    const BYTE* p = frame->GetBits();
    // The bytes lie in the order blue, green, red: yellow is 00 FF FF in memory and 0xFFFF00 here.
    // The failure value has its top byte set, so it differs from any colour, white included.
    const uint32_t colour = p ? uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0] : 0xFFFFFFFFu;
    frame->Release();
    return colour;
}

SIZE MediaSize(PlayListEntry* o) {
    // Starts at zero, so a query that fills in nothing reads as 0 x 0.
    SIZE s{};
    GetPLEBitmapSize(&s, o);
    return s;
}

// The slide's thumbnail as the panel draws it: the colour at the middle of the area.
uint32_t SlideColour(CFotoOverViewBase* panel, PlayListEntry* o) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawItemThumbnail(panel, dc, RECT{0, 0, 40, 30}, RECT{0, 0, 40, 30}, o);
    GdiFlush();
    // The pixel at column 20 of row 15, the middle of the 40 x 30 area: (15 * 40 + 20) * 4 = 2480
    // bytes from the start, counted from the top because the height is negative.
    const BYTE* p = static_cast<const BYTE*>(bits) + (15 * 40 + 20) * 4;
    const uint32_t colour = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return colour;
}

} // namespace

// Three pictures ImageMagick made: one rewritten with a later time and a new size, one left
// alone, one deleted. Only activating the panel reads the rewritten one again, and then its
// object, its frames and its slide show the new picture; the others keep what they had.
TEST_F(StoryboardPanelTest, ActivationReadsPicturesWrittenSinceAndLeavesTheOthers) {
    struct Picture {
        const char* name;
        const char* colour;
        ProjektInfo* media = nullptr;
        PlayListEntry* object = nullptr;
    } pictures[] = {{"changed.png", "red"}, {"same.png", "lime"}, {"gone.png", "blue"}};
    ProjektInfo* a = NewArrangement(1);
    int32_t position = 0;
    for (Picture& p : pictures) {
        const std::string path = dir.file(p.name);
        ASSERT_EQ(
            testsupport::RunCommand(std::string("convert -size 40x30 xc:") + p.colour + " '" + path + "'"),
            0);
        p.media = CreateBMPProject(path.c_str(), a, 0);
        ASSERT_NE(p.media, nullptr);
        // The project is handed to the insertion through this shared field. It is cleared right
        // after the call, so that a later insertion does not pick up the same project.
        SampleBase->sb_HandOverWaveProjekt = p.media;
        p.object = InsertObjectForProjekt(a, position, 0, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                          p.media->pi_FileName, path.c_str(), CREATE_UPDATE_LENGTH);
        SampleBase->sb_HandOverWaveProjekt = nullptr;
        ASSERT_NE(p.object, nullptr);
        // Each picture starts where the one before it ends, so the three lie back to back.
        position = p.object->ple_EndZeit;
    }
    Open(a);
    Picture &changed = pictures[0], &same = pictures[1], &gone = pictures[2];
    EXPECT_EQ(SlideColour(panel, changed.object), 0xFF0000u); // the slide keeps the red picture
    // The reference is held across the activation. As long as it is, no new frame can get the same
    // address, so comparing the pointers later proves that the frame was not replaced.
    IWOXVideoFrame* sameFrame = GetBMPObject(same.media)->FindSourceFrame();
    ASSERT_NE(sameFrame, nullptr);

    const std::filesystem::path changedPath = dir.file("changed.png");
    const auto readAt = std::filesystem::last_write_time(changedPath);
    ASSERT_EQ(testsupport::RunCommand("convert -size 64x48 xc:yellow '" + changedPath.string() + "'"), 0);
    // The time is set by hand because the rewriting can fall within the same tick of the file
    // system's clock, and the file would then not count as newer.
    std::filesystem::last_write_time(changedPath, readAt + std::chrono::seconds(5));
    std::filesystem::remove(dir.file("gone.png"));

    // Losing the activation reads nothing.
    panel->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    // The file already holds 64 x 48 yellow at this point, so the old values show that nothing was
    // read.
    EXPECT_EQ(MediaSize(changed.object).cx, 40);
    EXPECT_EQ(CachedColour(changed.media), 0xFF0000u);
    EXPECT_EQ(SlideColour(panel, changed.object), 0xFF0000u);

    panel->SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(MediaSize(changed.object).cx, 64);
    EXPECT_EQ(MediaSize(changed.object).cy, 48);
    // The media project's own resolution has to follow as well, not only the size reported through
    // the object.
    EXPECT_EQ(changed.media->pi_Res[0], 64);
    EXPECT_EQ(CachedColour(changed.media), 0xFFFF00u);
    // The slide was drawn in red before, so yellow shows that its kept picture was renewed along
    // with the frame.
    EXPECT_EQ(SlideColour(panel, changed.object), 0xFFFF00u);
    // The unchanged picture keeps its very frame; the deleted one keeps its picture.
    IWOXVideoFrame* sameAfter = GetBMPObject(same.media)->FindSourceFrame();
    EXPECT_EQ(sameAfter, sameFrame);
    sameFrame->Release();
    sameAfter->Release();
    EXPECT_EQ(MediaSize(gone.object).cx, 40);
    EXPECT_EQ(CachedColour(gone.media), 0x0000FFu);
    // Read once: the next activation finds nothing newer.
    EXPECT_EQ(ReloadChangedObjectFiles(), 0);

    // A file rewritten with garbage and a later time keeps the picture read before, and is read
    // once it holds a picture again.
    const auto yellowAt = std::filesystem::last_write_time(changedPath);
    { std::ofstream(changedPath, std::ios::binary | std::ios::trunc) << "not a picture"; }
    // The stream is closed by now, so no late write can replace the time set here.
    std::filesystem::last_write_time(changedPath, yellowAt + std::chrono::seconds(5));
    // The count covers pictures actually taken over; a file that could not be read as one adds
    // nothing to it.
    EXPECT_EQ(ReloadChangedObjectFiles(), 0);
    EXPECT_EQ(CachedColour(changed.media), 0xFFFF00u);
    ASSERT_EQ(testsupport::RunCommand("convert -size 20x10 xc:blue '" + changedPath.string() + "'"), 0);
    // Later than the time of the garbage, not only later than that of the yellow picture, so the
    // file counts as changed again after the failed attempt.
    std::filesystem::last_write_time(changedPath, yellowAt + std::chrono::seconds(10));
    EXPECT_EQ(ReloadChangedObjectFiles(), 1);
    EXPECT_EQ(MediaSize(changed.object).cx, 20);
    ClearStoryboardPictureCache();
}

// Docked into the program's windows the panel gets no activation of its own: the activation of
// its top-level window reads the rewritten picture again; a window it is not inside reads nothing.
TEST_F(StoryboardPanelTest, ActivatingTheWindowAPanelIsDockedInReadsRewrittenPictures) {
    ProjektInfo* a = NewArrangement(1);
    const std::string path = dir.file("docked.png");
    ASSERT_EQ(testsupport::RunCommand("convert -size 40x30 xc:red '" + path + "'"), 0);
    ProjektInfo* media = CreateBMPProject(path.c_str(), a, 0);
    ASSERT_NE(media, nullptr);
    // The same hand-over as in the test above: the field is set for the one insertion and cleared
    // straight after it.
    SampleBase->sb_HandOverWaveProjekt = media;
    PlayListEntry* object = InsertObjectForProjekt(a, 0, 0, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                                   media->pi_FileName, path.c_str(), CREATE_UPDATE_LENGTH);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    ASSERT_NE(object, nullptr);
    Open(a);
    // Docked as the arranger's draw-mode window docks it.
    const LONG style = ::GetWindowLongA(panel->m_hWnd, GWL_STYLE);
    ::SetWindowLongA(panel->m_hWnd, GWL_STYLE, (style & ~LONG(WS_POPUP)) | LONG(WS_CHILD));
    ::SetParent(panel->m_hWnd, parent.m_hWnd);
    // Confirms that the docking worked. GA_ROOT follows the chain of parents, so for a window that
    // is still a popup it would give the panel itself.
    ASSERT_EQ(::GetAncestor(panel->m_hWnd, GA_ROOT), parent.m_hWnd);

    const std::filesystem::path file = path;
    const auto readAt = std::filesystem::last_write_time(file);
    ASSERT_EQ(testsupport::RunCommand("convert -size 64x48 xc:yellow '" + path + "'"), 0);
    std::filesystem::last_write_time(file, readAt + std::chrono::seconds(5));
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // The file is already newer here, so the unchanged width shows that the activation of an
    // unrelated window is passed over.
    other.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(MediaSize(object).cx, 40);
    // The right window, but losing the activation, which does not trigger a reading either.
    parent.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(MediaSize(object).cx, 40);
    // The panel receives no message itself; the reading follows from the activation of the window
    // it lies in.
    parent.SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(MediaSize(object).cx, 64);
    EXPECT_EQ(SlideColour(panel, object), 0xFFFF00u);
    other.DestroyWindow();
    ClearStoryboardPictureCache();
}

// The list's insertion mark takes the skin's destination-marker colour.
TEST_F(StoryboardPanelTest, TheInsertionMarkHasTheDestinationMarkerColour) {
    static const SkinValueReader reader{nullptr,
                                        [](const char* section, const char* key, RECT* r) {
                                            // Any other key is answered with false, so this reader
                                            // supplies nothing but the marker colour.
                                            if (std::strcmp(section, "ARRANGER") ||
                                                std::strcmp(key, "DESTINATION_MARKER_COLOR"))
                                                return false;
                                            *r = RECT{0x12, 0x34, 0x56, 0};
                                            // The colour travels in a rectangle: left, top and
                                            // right hold red, green and blue. The three values
                                            // differ, so swapped channels would be noticed.
                                            return true;
                                        },
                                        nullptr};
    // Set before the panel is opened, so that the colour is there when the list is made.
    SetSkinValueReader(&reader);
    Open(NewArrangement(1));
    ASSERT_NE(panel->GetControl(), nullptr);
    tagsTLCOptions options;
    // The mask names the option to be fetched, here the colour of the drop marker.
    options.mask = 0x40;
    ASSERT_TRUE(panel->GetControl()->GetOptions(&options));
    EXPECT_EQ(options.dropMarkerColor, RGB(0x12, 0x34, 0x56));
    // Taken out again so that later tests do not read their skin values from this one.
    SetSkinValueReader(nullptr);
}
