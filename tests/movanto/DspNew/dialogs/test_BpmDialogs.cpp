// The stacked page frame with pages that record what they are told (navigation, the order of
// the notifications, Enter and Escape inside a page, the clean-up), and the status strip painted
// into a surface: a repaint that adds columns equals a complete one pixel for pixel.
#include "DspNew/BpmTools.h"
#include "DspNew/dialogs/BpmOverlay.h"
#include "DspNew/dialogs/StackedDialog.h"
#include "DspNew/dialogs/WR_Status.h"

#include "../../../support/DibSurface.h"

#include <win32/dialog.h>

#include "audio/samples/SbGlobals.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Frame and page templates are registered under made-up ids; kPlaceholder is the id of the static
// item in the frame, and FakeFrame hands the same id to its base class.
constexpr UINT kFrameTemplate = 39001;
constexpr UINT kPlaceholder = 2224;

// One list shared by the pages, the frame and the tests. It outlives each test, so SetUp clears
// it, and tests clear it again just before the steps they want to record.
std::vector<std::string>& Log() {
    static std::vector<std::string> log; // test thread only
    return log;
}

// The page templates carry WS_CHILD without WS_VISIBLE, so a page is created hidden and becomes
// visible only when the frame shows it. The tests that count visible pages depend on this.
void RegisterTemplates() {
    win32::DialogTemplate frame;
    frame.style = WS_POPUP | WS_CAPTION;
    frame.cx = 300;
    frame.cy = 200;
    frame.AddItem("Static", "", 0, kPlaceholder, 20, 30, 10, 10);
    win32::RegisterDialogTemplate(kFrameTemplate, frame);
    for (UINT id : {39011u, 39012u, 39013u}) {
        win32::DialogTemplate page;
        page.style = WS_CHILD;
        page.cx = 100;
        page.cy = 80;
        page.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP, 100, 4, 4, 60, 12);
        win32::RegisterDialogTemplate(id, page);
    }
}

// Each notification is logged with the page's template id, so one shared log shows which page was
// told what, and in which order relative to the frame's own entries.
class FakePage : public TStackedPageBeauty {
public:
    FakePage(UINT id, CWnd* parent) : TStackedPageBeauty(id, parent) {}
    void OnActivatePage() override { Log().push_back("activate " + std::to_string(TemplateId())); }
    void OnDeactivatePage() override { Log().push_back("deactivate " + std::to_string(TemplateId())); }
    void OnPageDestroying() override { Log().push_back("destroying " + std::to_string(TemplateId())); }
    // Calls the two handlers directly, so no focus or keyboard message is needed. A page whose
    // handlers ended the dialog would lose its window, which the test checks afterwards.
    void PressEnterAndEscape() {
        OnOK();
        OnCancel();
    }
};

class FakeFrame : public TStackedDialogBeauty {
public:
    FakeFrame() : TStackedDialogBeauty(kPlaceholder, kFrameTemplate, nullptr) {}
    // The new page is not deleted by the tests: the frame's page record holds it in a smart
    // pointer, as the page.get() call below shows.
    TStackedPageBeauty* CreatePage(UINT id) override { return new FakePage(id, this); }
    void OnPageChanged(UINT id, bool shown) override {
        Log().push_back(std::to_string(id) + (shown ? " shown" : " hidden"));
    }
};

class StackedFrame : public ::testing::Test {
protected:
    // The templates must be registered before Create and AddPage look them up by id. The order of
    // the AddPage calls fixes the page numbers: 39011 is 1, 39012 is 2, 39013 is 3.
    void SetUp() override {
        RegisterTemplates();
        Log().clear();
        ASSERT_TRUE(frame.Create(kFrameTemplate, nullptr));
        for (UINT id : {39011u, 39012u, 39013u})
            ASSERT_TRUE(frame.AddPage(id)->created);
    }
    // One test destroys the frame itself, so the handle is tested before DestroyWindow is called
    // here.
    void TearDown() override {
        if (frame.GetSafeHwnd())
            frame.DestroyWindow();
    }
    FakeFrame frame;
};

TEST_F(StackedFrame, NavigationWalksThePagesInOrder) {
    // Page numbers count from 1, and 0 means that no page is active, which is the state straight
    // after the pages were added.
    EXPECT_EQ(frame.GetActivePageNumber(), 0);
    EXPECT_EQ(frame.GetNextPage()->id, 39013u) << "no page active: next is the last";
    EXPECT_EQ(frame.GetPreviousPage()->id, 39011u) << "no page active: previous is the first";
    // (step, active page number afterwards)
    const struct {
        const char* step;
        int number;
    } steps[] = {{"first", 1},    {"next", 2},     {"next", 3},       {"next", 3},  {"previous", 2},
                 {"previous", 1}, {"previous", 1}, {"show 39013", 3}, {"show 1", 0}};
    for (const auto& s : steps) {
        const std::string step = s.step;
        if (step == "first")
            frame.ShowFirstPage();
        else if (step == "next")
            frame.ShowNextPage();
        else if (step == "previous")
            frame.ShowPreviousPage();
        else if (step == "show 39013")
            frame.ShowPage(39013);
        else
            frame.ShowPage(1);
        EXPECT_EQ(frame.GetActivePageNumber(), s.number) << step;
        // The style bit belongs to the page alone, whereas IsWindowVisible would also require the
        // parent frame to be visible. One page is expected while a page is active, none after the
        // unknown id.
        int visible = 0;
        for (UINT id : {39011u, 39012u, 39013u})
            visible +=
                (::GetWindowLongA(frame.FindPage(id)->page->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) ? 1 : 0;
        EXPECT_EQ(visible, s.number ? 1 : 0) << step;
    }
}

TEST_F(StackedFrame, TheOldPageIsHiddenBeforeTheNewOneShows) {
    frame.ShowFirstPage();
    // Drops the entries of the first ShowFirstPage, so that the comparison covers just the two
    // moves that follow.
    Log().clear();
    frame.ShowPreviousPage(); // on the first page: hidden, then shown again
    frame.ShowNextPage();
    // Four entries for each move: the old page is told, then hidden, then the new page is told,
    // then shown. Swapping any two of them fails the comparison.
    EXPECT_EQ(Log(), (std::vector<std::string>{"deactivate 39011", "39011 hidden", "activate 39011",
                                               "39011 shown", "deactivate 39011", "39011 hidden",
                                               "activate 39012", "39012 shown"}));
}

TEST_F(StackedFrame, EnterAndEscapeInsideAPageKeepItAndTheEndReachesEveryPage) {
    frame.ShowFirstPage();
    // The cast holds because FakeFrame::CreatePage makes nothing but FakePage objects.
    auto* page = static_cast<FakePage*>(frame.GetActivePage()->page.get());
    page->PressEnterAndEscape();
    EXPECT_TRUE(::IsWindow(page->GetSafeHwnd()));
    EXPECT_EQ(frame.GetActivePageNumber(), 1);
    // From here on the log holds only what the destruction of the frame causes.
    Log().clear();
    frame.DestroyWindow();
    int destroying = 0;
    // rfind with position 0 can match only at the start of the entry, so this is a prefix test;
    // the bool adds 0 or 1. Entries such as "deactivate 39011" do not count.
    for (const std::string& l : Log())
        destroying += l.rfind("destroying ", 0) == 0;
    EXPECT_EQ(destroying, 3) << "pages never shown are told too";
    EXPECT_EQ(frame.GetPageCount(), 0);
}

// ---- the status strip ----

constexpr int kW = 200, kH = 16;

// GDI may batch its drawing calls, so GdiFlush has to come before the bits are read. The result is
// a copy, which stays valid when the surface is painted again.
std::vector<uint32_t> Paint(WR_Status& s, testsupport::DibSurface& d, const std::string& text) {
    const RECT r{0, 0, kW, kH};
    s.PaintInto(d.dc, r, text);
    ::GdiFlush();
    return std::vector<uint32_t>(d.bits, d.bits + kW * kH);
}

TEST(StatusStrip, AnIncrementalRepaintEqualsACompleteOne) {
    // Position sequences; the last state is painted once more on a fresh strip.
    const std::vector<std::vector<int32_t>> sequences = {
        {10, 20, 55, 100}, {0, 1, 2, 3}, {40, 80, 30}, {-5, 50, 500}, {99, 99, 100}};
    for (const auto& seq : sequences) {
        // Strip a keeps its state and its surface through the whole sequence, while b sees only
        // the last position. Each strip needs its own surface, or the pixels of one would hide
        // what the other left out.
        WR_Status a, b;
        a.SetRange(0, 100);
        b.SetRange(0, 100);
        testsupport::DibSurface sa(kW, kH), sb(kW, kH);
        for (int32_t p : seq) {
            a.SetPos(p, -1);
            Paint(a, sa, "Analysing...");
        }
        b.SetPos(seq.back(), -1);
        EXPECT_EQ(Paint(a, sa, "Analysing..."), Paint(b, sb, "Analysing...")) << seq.back();
    }
}

TEST(StatusStrip, TheBarCoversItsColumns) {
    const RECT r{0, 0, kW, kH};
    // 200 columns for a range of 100 make two columns per unit: position 50 covers 0 to 99, and
    // 150 is limited to 199. With a mark, the bar lies between the two: 20 and 40 give 40 to 79.
    // Equal values leave one column, 60 for 30, and 199 at the end, where 200 would be outside. A
    // negative mark counts as none, and an empty range draws nothing.
    const struct {
        int32_t min, max, position, mark;
        int from, to; // inverted columns, from > to for none
    } cases[] = {{0, 100, 50, -1, 0, 99},  {0, 100, 150, -1, 0, 199}, {10, 10, 10, -1, 1, 0},
                 {0, 100, 20, 40, 40, 79}, {0, 100, 30, 30, 60, 60},  {0, 100, 100, 100, 199, 199},
                 {0, 100, 30, -2, 0, 59}};
    for (const auto& c : cases) {
        WR_Status s;
        s.SetRange(c.min, c.max);
        s.SetPos(c.position, c.mark);
        testsupport::DibSurface d(kW, kH);
        s.PaintInto(d.dc, r, "");
        ::GdiFlush();
        const uint32_t back = 0xE0E0E0;
        for (int x = 0; x < kW; ++x) {
            // Looks at the middle row, 8, with an empty text so that no letters disturb the
            // colours. The mask drops the unused top byte of the 32-bit pixel.
            const bool inverted = (d.bits[kH / 2 * kW + x] & 0xFFFFFF) != back;
            EXPECT_EQ(inverted, x >= c.from && x <= c.to)
                << "column " << x << " at " << c.position << "/" << c.mark;
        }
    }
}

// ---- the beat overlay ----

// The grid of 120 BPM from a phase of 0.25 s over 4 s of a silent project, bar start on the
// second beat, drawn into 400 x 80 pixels: a red line (bar, emphasis on) or a green one at every
// beat, the label " bar:beat " on its colour a text height lower for each beat of the bar, the
// cursor's blue line.
TEST(BeatOverlay, TheGridAndItsLabelsStandWhereTheBeatsAre) {
    ASSERT_EQ(InitSampleBase(), 1);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_FileName = "overlay.RAP";
    d.pd_Folder = "/tmp";
    d.pd_Sample.sd_Length = 44100 * 4;
    d.pd_Sample.sd_Flags = SI_KIND_MEMORY;
    ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
    ASSERT_TRUE(p);
    p->pi_Periods = 44100;
    p->pi_Size = 44100 * 4;
    // The analysis state behind Bpm() is shared between tests, so it is reset first and the values
    // this test needs are set afterwards.
    bpm::ResetBpmWrapper();
    bpm::ClearAnalysisResult();
    bpm::Bpm().backgroundColour = RGB(192, 192, 192);
    bpm::Bpm().result.tempo = 120.0f;
    bpm::Bpm().result.phase = 11025;
    bpm::SetBarStartBeat(1, 4);
    bpm::SetBarEmphasis(true);
    // 176400 samples on 400 columns are 441 per column. The beats fall near columns 25, 75, 125
    // and so on, and the cursor near 300, between the beats at 275 and 325, so its colour cannot
    // be mistaken for a beat line's.
    bpm::Bpm().cursor = 44100 * 3 + 100;
    bpm::BpmView view;
    view.rect = RECT{0, 0, 400, 80};
    view.visibleStart = 0;
    view.visibleEnd = 44100 * 4;
    testsupport::DibSurface surface(400, 80);
    bpm::DrawBpmOverlay(surface.dc, p, view);
    const int32_t label = bpm::GridLabelHeight(surface.dc);
    ::GdiFlush();
    auto at = [&](int x, int y) { return surface.bits[y * 400 + x] & 0xFFFFFF; };
    // Pixels of a 32-bit DIB read as 0xRRGGBB, the reverse of a COLORREF, where RGB(255, 0, 0) is
    // 0x0000FF.
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    int beats = 0;
    for (int k = 0; k < 8; ++k) {
        const int x = bpm::PositionToViewX(view, 11025 + 22050 * k);
        // Beats 1 and 5 start a bar. For beat 0 the remainder is -1 in C++, not 0, so it is
        // correctly taken as an ordinary beat.
        const bool bar = (k - 1) % 4 == 0;
        EXPECT_EQ(at(x, 70), bar ? red : green) << "beat " << k;
        if (k >= 1) {
            // The label's background, a text height lower per beat of the bar.
            const int beat = (k - 1) % 4;
            EXPECT_EQ(at(x + 3, 8 + beat * label + 3), bar ? red : green) << "label of beat " << k;
        } else {
            EXPECT_NE(at(x + 3, 8 + 3), green) << "no label before the first bar";
        }
        ++beats;
    }
    EXPECT_EQ(beats, 8);
    EXPECT_EQ(at(bpm::PositionToViewX(view, 44100 * 3 + 100), 75), blue) << "the cursor";
    // Column 5 lies left of the first beat line at about column 25, so only the background set
    // above can show there.
    EXPECT_EQ(at(5, 40), 0xC0C0C0u) << "the background between the lines";
    DeleteProjekt(p);
}

} // namespace
