// The arrangement page: the video-mode combo against the page's texts, the sample rate with its
// edit, presets and scroll bar, the loop switch, the grid settings and the redraw of flagged
// objects.
#include "dialogs/ArrangementPageServices.h"

#include "dialogs/NewSystemPropertyDialog.h"

#include "WOXUniButton.h"

#include "../model/ArrangementFixture.h"
#include "RequesterTestSupport.h"
#include "ShownMessages.h"

#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/SearchServices.h"
#include "model/VideoModes.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <afxwin.h>
#include "VideoStandardForTests.h"

#include <gtest/gtest.h>

#include <win32/dialog.h>
#include <win32/messagebox.h>

#include <functional>
#include <string>

namespace {

using namespace arrangementpage;

// Base for the page tests. SetUp makes a real owner window, because the pages are created as
// windows on it, and the static helpers read the page back through its control ids. A page must be
// destroyed, or leave scope, before TearDown destroys the owner.
class ArrangementPageTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // Read before a test can change it. The default standard outlives a single test, so
        // TearDown hands this value back through UseVideoStandardForTest.
        savedStandard = GetDefaultVideoStandard();
        // A fatal failure here skips the test body, but gtest still runs TearDown.
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 700, 600, nullptr, nullptr));
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the window first, then the standard, then the base
        // fixture with its arrangements.
        owner.DestroyWindow();
        UseVideoStandardForTest(savedStandard);
        ArrangementTest::TearDown();
    }
    static std::string Text(CWnd& page, int id) {
        // Zeroed, so a missing control reads as "" just like an empty edit; tests that depend on
        // the difference check for the control first. Text longer than 127 characters is cut.
        char text[128] = {};
        ::GetDlgItemTextA(page.GetSafeHwnd(), id, text, sizeof text);
        return text;
    }
    // The skin may put a CWOX_UniButton in place of a plain button, so the state is asked for in
    // the way that fits the control found.
    static bool Checked(CWnd& page, int id) {
        CWnd* w = page.GetDlgItem(id);
        // A missing control gives null here; the cast then fails too, and the null test in the
        // last return makes the answer false.
        if (auto* skinned = dynamic_cast<CWOX_UniButton*>(w))
            return skinned->GetCheck() != FALSE;
        return w && page.IsDlgButtonChecked(id) == BST_CHECKED;
    }
    static std::string Selected(CArrangementProperties& page) {
        // The qualified call takes the list index from CComboBox itself, whatever the combo's own
        // class declares under that name. No selection is CB_ERR (-1), which becomes "" below.
        const int at = page.VideoModes().CComboBox::GetCurSel();
        if (at < 0)
            return "";
        CString text;
        page.VideoModes().GetLBText(at, text);
        return text.GetString();
    }
    int32_t savedStandard = 0;
    CWnd owner;
};

TEST(VideoModeTable, KnownFormatsAndTheLargestSize) {
    // This test has no fixture, so it fills the table itself before anything reads it.
    InitVideoModeTable();
    ASSERT_EQ(GetVideoModeCount(), 16);
    // Named variables because the cases need addresses: IsKnownVideoFormat takes aspect and rate
    // by pointer, and null leaves that criterion out.
    const double k4x3 = 4.0 / 3.0, k16x9 = 16.0 / 9.0, pal = 25.0, ntsc = 29.97, film = 24.0;
    struct Case {
        int32_t w, h;
        const double* aspect;
        const double* rate;
        // Narrows the match to rows with these flags. 720x576 at 4:3 is a row of the table, yet
        // asking for it with VIDEO_MODE_HD fails; 0 asks for no flag.
        uint32_t mask;
        bool known;
    } cases[] = {
        {1024, 576, &k4x3, nullptr, 0, true},   // as the table stores it
        {1024, 576, &k16x9, nullptr, 0, false},
        {720, 480, &k16x9, &ntsc, 0, true},
        {720, 480, &k16x9, &pal, 0, false},
        {1920, 1080, &k16x9, &pal, VIDEO_MODE_HD, true},
        {720, 576, &k4x3, nullptr, VIDEO_MODE_HD, false},
        {1440, 1080, nullptr, &ntsc, 0, true}, // no aspect asked
        {1280, 720, &k16x9, &film, 0, false},
        {704, 576, nullptr, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        const int32_t size[2] = {c.w, c.h};
        EXPECT_EQ(IsKnownVideoFormat(size, c.aspect, c.rate, c.mask), c.known) << c.w << "x" << c.h;
    }
    // Without a size or aspect, one HD row at 29.97 is enough for a match.
    EXPECT_TRUE(IsKnownVideoFormat(nullptr, nullptr, &ntsc, VIDEO_MODE_HD));
    int32_t largest[2] = {};
    EXPECT_TRUE(GetMaxVideoSize(largest));
    EXPECT_EQ(largest[0], 1920);
    EXPECT_EQ(largest[1], 1080);
    // The rows without a string id are not offered; the SD rows show their built-in names.
    EXPECT_EQ(OfferedVideoModeRecord(10), -1);
    EXPECT_STREQ(VideoModeText(*GetVideoMode(0)), "PAL   4:3 (720x576; 25fps)");
    EXPECT_STREQ(VideoModeText(*GetVideoMode(4)), "HDV1 720p PAL 16:9 (1280x720 ; 25 fps)");
}

TEST(ArrangementPageTables, RatesAndGridChoices) {
    // The result of ClampTypedRate tells whether the edit has to be rewritten, and the rate comes
    // back through the pointer. "5000" is raised to 6000 and reported; "32000Hz" yields its
    // leading number and is left as typed; an empty text counts as below the range and becomes
    // 6000.
    struct Typed {
        const char* text;
        long rate;
        bool rewrite;
    } typed[] = {{"5000", 6000, true}, {"50000", 48000, true}, {"44100", 44100, false},
                 {"32000Hz", 32000, false}, {"", 6000, true}};
    for (const Typed& t : typed) {
        long rate = 0;
        EXPECT_EQ(ClampTypedRate(t.text, &rate), t.rewrite) << t.text;
        EXPECT_EQ(rate, t.rate) << t.text;
    }
    // The scroll bar: 0 is 48000 Hz at the top, 21000 is 6000 Hz at the bottom; a step from the
    // present position of 44100 Hz.
    EXPECT_EQ(ScrollPositionOfRate(48000), 0);
    EXPECT_EQ(ScrollPositionOfRate(6000), 21000);
    // One position is worth 2 Hz, counted down from 48000: 44100 lies at (48000 - 44100) / 2 =
    // 1950, and 48000 - 2 * 1950 leads back to 44100.
    EXPECT_EQ(RateOfScrollPosition(ScrollPositionOfRate(44100)), 44100);
    // A line is 100 Hz and a page 1000 Hz, relative to the present rate. The thumb codes ignore
    // that rate and take the thumb's position instead: 1000 gives 48000 - 2000 = 46000.
    struct Scroll {
        UINT code;
        int thumb;
        int rate;
    } scrolls[] = {{SB_LINEUP, 0, 44200},      {SB_LINEDOWN, 0, 44000},     {SB_PAGEUP, 0, 45100},
                   {SB_PAGEDOWN, 0, 43100},    {SB_THUMBTRACK, 1000, 46000}, {SB_THUMBPOSITION, 21000, 6000},
                   {SB_TOP, 0, 48000},         {SB_BOTTOM, 0, 44000}};
    // Each case starts again from 44100, so the steps do not add up from one to the next.
    for (const Scroll& s : scrolls)
        EXPECT_EQ(SampleRateAfterScroll(static_cast<int>(RateOfScrollPosition(ScrollPositionOfRate(44100))), s.code,
                                        s.thumb),
                  s.rate)
            << s.code;
    struct Snap {
        int32_t mode;
        int choice;
    } snaps[] = {{5, 0}, {4, 1}, {6, 2}, {2, 4}, {7, 1}};
    for (const Snap& s : snaps)
        EXPECT_EQ(SnapChoiceOfMode(s.mode), s.choice) << s.mode;
    // The round trip starts from the choice because modes 4 and 7 share choice 1, so going from
    // mode to choice and back could not return both.
    for (int choice : {0, 1, 2, 4})
        EXPECT_EQ(SnapChoiceOfMode(SnapModeOfChoice(choice)), choice);
    // Choice 3 has no snap mode, which is why the loop above leaves it out.
    EXPECT_EQ(SnapModeOfChoice(3), -1);
    struct Format {
        int32_t format;
        int choice;
    } formats[] = {{1, 0}, {2, 1}, {3, 2}, {12, 2}, {16, 2}, {9, 3}, {6, 4}, {0, 4}, {7, 5}, {10, 6}, {11, 7}};
    for (const Format& f : formats)
        EXPECT_EQ(FormatChoiceOfTimeFormat(f.format), f.choice) << f.format;
    // Several formats fall on one choice (3, 12 and 16 all give 2), so this direction is the one
    // that can be reversed for all eight choices.
    for (int choice = 0; choice < 8; ++choice)
        EXPECT_EQ(FormatChoiceOfTimeFormat(TimeFormatOfChoice(choice)), choice);
}

TEST_F(ArrangementPageTest, TheComboFollowsTheTextsOrTheDefaultStandard) {
    // Texts that are filled in win over the default standard: the first row selects an NTSC entry
    // although standard 0 is PAL. A size that fits no entry selects nothing and stays as written.
    // Empty texts take the entry of the default standard, which then fills them.
    struct Case {
        const char *width, *height, *aspect, *rate;
        int32_t standard;
        const char* selected; // "" for none
        const char *wantWidth, *wantHeight, *wantAspect, *wantRate;
    } cases[] = {
        {"1440", "1080", "16:9", "29.97", 0, "HDV2 1080i NTSC 16:9 (1440x1080 ; 29,97 fps)", "1440", "1080", "16:9",
         "29.97"},
        {"704", "576", "4:3", "25", 0, "", "704", "576", "4:3", "25"},
        {"", "", "", "", 0, "PAL   4:3 (720x576; 25fps)", "720", "576", "4:3", "25"},
        {"", "", "", "", 1, "NTSC  4:3 (720x480; 29.97fps)", "720", "480", "4:3", "29.97"},
    };
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    for (const Case& c : cases) {
        // Set before the page is created, since creation is when empty texts are replaced from the
        // default standard.
        UseVideoStandardForTest(c.standard);
        CArrangementProperties page("Film", a->pi_DirName);
        page.SetArrangement(a);
        // The members are filled before the window exists; creating the page carries them into the
        // edits and picks the combo's entry from them.
        page.m_strWidth = c.width;
        page.m_strHeight = c.height;
        page.m_strAspect = c.aspect;
        page.m_strFrameRate = c.rate;
        ASSERT_TRUE(page.CreatePage(&owner));
        ASSERT_TRUE(page.VideoModes().GetSafeHwnd()) << "the description dressed the combo";
        // Ten of the table's 16 rows are offered, as entries 0 to 9, which agrees with
        // OfferedVideoModeRecord(10) being -1.
        EXPECT_EQ(page.VideoModes().GetCount(), 10);
        EXPECT_EQ(Selected(page), c.selected) << c.width;
        EXPECT_EQ(Text(page, IDC_ARR_WIDTH), c.wantWidth);
        EXPECT_EQ(Text(page, IDC_ARR_HEIGHT), c.wantHeight);
        EXPECT_EQ(Text(page, IDC_ARR_ASPECT), c.wantAspect);
        EXPECT_EQ(Text(page, IDC_ARR_FRAME_RATE), c.wantRate);
        page.DestroyWindow();
    }
    // Confirming an entry fills the texts from its record.
    CArrangementProperties page("Film", a->pi_DirName);
    page.SetArrangement(a);
    ASSERT_TRUE(page.CreatePage(&owner));
    page.VideoModes().SetCurSel(6); // HDTV 1080i PAL
    // SetCurSel notifies nobody, so the message that a user's choice would cause is sent by hand;
    // the texts are filled in response to it.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ARR_VIDEO_MODES, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(page.VideoModes().GetSafeHwnd()));
    EXPECT_EQ(Text(page, IDC_ARR_WIDTH), "1920");
    EXPECT_EQ(Text(page, IDC_ARR_HEIGHT), "1080");
    EXPECT_EQ(Text(page, IDC_ARR_ASPECT), "16:9");
    EXPECT_EQ(Text(page, IDC_ARR_FRAME_RATE), "25");
    page.DestroyWindow();
}

TEST_F(ArrangementPageTest, TheSampleRateAndTheLoopSwitchReachTheArrangement) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    a->pi_Periods = 44100;
    // The check box shows this flag inverted: with the flag set the box starts unchecked, and
    // saving with the box checked clears the flag.
    a->pi_ViewFlags |= PI_VIEW_NO_PLAYLOOP;
    CArrangementProperties page("Film", a->pi_DirName);
    page.SetArrangement(a);
    ASSERT_TRUE(page.CreatePage(&owner));
    ASSERT_TRUE(page.GetDlgItem(IDC_ARR_SAMPLE_RATE)) << "the description made the rate edit";
    EXPECT_EQ(Text(page, IDC_ARR_SAMPLE_RATE), "44100");
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_ARR_NO_LOOP), BST_UNCHECKED);
    // A typed rate outside the range is clamped when the edit loses the focus.
    for (const auto& [typed, shown] : {std::pair{"5000", "6000"}, std::pair{"50000", "48000"}}) {
        ::SetDlgItemTextA(page.GetSafeHwnd(), IDC_ARR_SAMPLE_RATE, typed);
        // Changing the text moves no focus, so the notification is sent by hand. The limits are
        // those of ClampTypedRate.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ARR_SAMPLE_RATE, EN_KILLFOCUS),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_ARR_SAMPLE_RATE)->GetSafeHwnd()));
        EXPECT_EQ(Text(page, IDC_ARR_SAMPLE_RATE), shown);
    }
    // A preset writes its rate; the update pass marks it and moves the scroll bar.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ARR_RATE_PRESET_FIRST + 2, BN_CLICKED), 0);
    EXPECT_EQ(Text(page, IDC_ARR_SAMPLE_RATE), "32000");
    // No message loop runs here to update the controls when idle, so the pass is run explicitly
    // before the marks and the scroll position are read.
    RunChildCommandUpdates(&page);
    EXPECT_TRUE(Checked(page, IDC_ARR_RATE_PRESET_FIRST + 2));
    EXPECT_FALSE(Checked(page, IDC_ARR_RATE_PRESET_FIRST));
    HWND bar = ::GetDlgItem(page.GetSafeHwnd(), IDC_ARR_RATE_SCROLL);
    ASSERT_NE(bar, nullptr) << "the description made the rate's scroll bar";
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), ScrollPositionOfRate(32000));
    // A line up on the bar: 100 Hz more, the bar following.
    page.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(bar));
    // Up is towards position 0, the highest rate: from 32000 Hz at position 8000 the bar goes to
    // 7950, which is 32100 Hz.
    EXPECT_EQ(Text(page, IDC_ARR_SAMPLE_RATE), "32100");
    EXPECT_EQ(::GetScrollPos(bar, SB_CTL), ScrollPositionOfRate(32100));
    // Back to a preset rate that differs from the 44100 the arrangement started with, so the save
    // below visibly changes pi_Periods.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ARR_RATE_PRESET_FIRST + 2, BN_CLICKED), 0);
    // Saving stores the rate and the loop switch and counts the change.
    page.CheckDlgButton(IDC_ARR_NO_LOOP, BST_CHECKED);
    const int32_t before = a->pi_ChangeCount;
    // UpdateData(TRUE) is the save itself: the data exchange writes the controls' values into the
    // arrangement.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(a->pi_Periods, 32000);
    EXPECT_EQ(a->pi_ViewFlags & PI_VIEW_NO_PLAYLOOP, 0u);
    EXPECT_GT(a->pi_ChangeCount, before);
    // A rate outside the range is refused on saving.
    ::SetDlgItemTextA(page.GetSafeHwnd(), IDC_ARR_SAMPLE_RATE, "5000");
    testsupport::ShownMessages shown;
    // Saving does not clamp as losing the focus does. The edit got no EN_KILLFOCUS this time, so
    // it still holds 5000; the save fails, names the lower limit and leaves the stored rate alone.
    EXPECT_FALSE(page.UpdateData(TRUE));
    EXPECT_EQ(a->pi_Periods, 32000);
    EXPECT_TRUE(shown.Contains("6000"));
    page.DestroyWindow();
}

TEST_F(ArrangementPageTest, TheGridSettingsPresetAndApply) {
    ProjektInfo* a = NewArrangement(4);
    ASSERT_NE(a, nullptr);
    a->pi_RasterOn = 1;
    a->pi_TimeFormat = 9;
    SetGlobalSnapMode(4);
    CArrangementProperties page("Film", a->pi_DirName);
    page.SetArrangement(a);
    std::vector<std::string> kinds;
    // Plays the user while RunGridSettings has its modal dialog open: the hook checks the preset
    // buttons, changes them and answers OK. Other questions get their default answer.
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        kinds.push_back(q.kind);
        if (q.kind != "Dialog:Grille")
            return q.defaultAnswer;
        HWND h = FindWindowA(nullptr, "Grille");
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_GRID_ON), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_GRID_SNAP_FIRST + 1), BST_CHECKED);   // snap mode 4
        EXPECT_EQ(IsDlgButtonChecked(h, IDC_GRID_FORMAT_FIRST + 3), BST_CHECKED); // format 9
        // CheckDlgButton does not clear the other buttons of a radio group, so each old choice is
        // unchecked by hand before the new one is checked. Snap choice 4 stands for mode 2, format
        // choice 6 for time format 10.
        CheckDlgButton(h, IDC_GRID_ON, BST_UNCHECKED);
        CheckDlgButton(h, IDC_GRID_SNAP_FIRST + 1, BST_UNCHECKED);
        CheckDlgButton(h, IDC_GRID_SNAP_FIRST + 4, BST_CHECKED);
        CheckDlgButton(h, IDC_GRID_FORMAT_FIRST + 3, BST_UNCHECKED);
        CheckDlgButton(h, IDC_GRID_FORMAT_FIRST + 6, BST_CHECKED);
        return IDOK;
    });
    const int32_t before = a->pi_ChangeCount;
    int32_t counts[VR_COUNT] = {};
    // Takes the requests already waiting, so that the counts taken after the dialog come from
    // applying its settings.
    TakeViewRequests(a, counts);
    EXPECT_EQ(page.RunGridSettings(), IDOK);
    // Put back at once, since the hook refers to this function's local variables.
    win32::SetAnswerHook(previous);
    EXPECT_EQ(a->pi_RasterOn, 0);
    EXPECT_EQ(GetGlobalSnapMode(), 2);
    EXPECT_EQ(a->pi_TimeFormat, 10);
    EXPECT_GT(a->pi_ChangeCount, before);
    TakeViewRequests(a, counts);
    EXPECT_GE(counts[VR_UPDATE_VIEWS], 1);
    EXPECT_GE(counts[VR_REDRAW_ARRANGEMENT], 1);
    // The snap mode belongs to no arrangement and the fixture does not reset it, so later tests
    // would otherwise inherit the 2 chosen here.
    SetGlobalSnapMode(6);
}

TEST_F(ArrangementPageTest, ObjectsOfFlaggedSamplesAreMarkedForRedraw) {
    ProjektInfo* a = NewArrangement(2);
    ASSERT_NE(a, nullptr);
    // Zero-initialised, so the two samples differ in flag 0x20 alone.
    SampleInfo flagged{}, plain{};
    flagged.si_Flags = 0x20u;
    PlayListEntry* objects[2] = {};
    SampleInfo* samples[2] = {&flagged, &plain};
    SampleInfo* track = modelwalk::FirstTrack(a);
    for (int i = 0; i < 2; ++i) {
        objects[i] = CreatePlayListEntry("test", __LINE__, 0);
        ASSERT_NE(objects[i], nullptr);
        objects[i]->ple_Sample = samples[i];
        // Cleared so that a PLE_CHANGED found below can come from the redraw call alone.
        objects[i]->ple_Flags = 0;
        objects[i]->ple_StartZeit = i * 1000;
        objects[i]->ple_EndZeit = i * 1000 + 500;
        // The redraw call takes no argument and has to reach the objects through the arrangement,
        // so they must hang in a track's list.
        ListAddTail(&track->si_PlayListEntryList.list, &objects[i]->ple_Node, &track->si_PlayListEntryList.count, 0);
    }
    RedrawObjectsWithSampleFlag20InAll();
    EXPECT_NE(objects[0]->ple_Flags & PLE_CHANGED, 0u);
    EXPECT_EQ(objects[1]->ple_Flags & PLE_CHANGED, 0u);
    // The objects stay in the track's list until the fixture cleans up, after the samples have
    // gone out of scope.
    for (PlayListEntry* o : objects)
        o->ple_Sample = nullptr; // the stack samples are no model's
}

} // namespace
