// The transport strip: skin values with their forms and cache, the layout read back from the
// window tree against a python model of the formula, creation from broken skins, and
// screenshots of the default strip and its variants against reviewed references.
#include "TransportWindowFixture.h"

#include "TransportTestMainFrame.h"
#include "audio/TransportCommands.h"
#include "model/AddFileToArrangement.h"

#include <win32/png.h>

#include <cstdlib>

namespace {

using namespace transporttest;
using testsupport::RunCommand;
using testsupport::SystemPython;
using testsupport::WriteFileText;

// The four numbers of a rectangle are x, y, width minus one and height minus one, and the RECT
// that comes back has exclusive right and bottom edges: "10,20,99,29" gives right 10 + 99 + 1 =
// 110 and bottom 20 + 29 + 1 = 50.
TEST(TransportSkinForms, RectanglesIntegersAndColours) {
    // No parsed row yields -1 in every field, so getting this value back shows that the caller's
    // default was returned and not a zeroed or half-filled rectangle.
    const RECT none{-1, -1, -1, -1};
    struct RectCase {
        const char* text;
        RECT want;
    } rects[] = {
        {"10,20,99,29", {10, 20, 110, 50}},
        {" 0,0,799,79", {0, 0, 800, 80}},
        {"1,2,3,4", {1, 2, 5, 7}},
        {"1,2,3", none},  // under 7 characters
        {"1,2,30", none}, // 6 characters
        {"a,b,c,d,e", none},
        {"", none},
    };
    for (const auto& c : rects) {
        const RECT r = ParseZavirRect(c.text, none);
        EXPECT_TRUE(EqualRect(&r, &c.want))
            << c.text << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // Reading starts at the first character and stops at the first one that is not a digit. So
    // "12ab" keeps 12, "0x20" ends at the x with 0, and a minus sign gives 0. A number too large
    // for an int is held at 0x7FFFFFFF and does not wrap.
    struct IntCase {
        const char* text;
        int want;
    } ints[] = {
        {"12", 12}, {"12ab", 12}, {"-5", 0}, {"x7", 0}, {"", 0}, {"0x20", 0}, {"99999999999", 0x7FFFFFFF}};
    for (const auto& c : ints)
        EXPECT_EQ(ParseSkinInt(c.text), c.want) << c.text;
    // Each component is clamped to 0..255 by itself, so 300 becomes 255 and -4 becomes 0 while 20
    // stays as written.
    EXPECT_EQ(ParseSkinColor("300,-4,20", RGB(1, 2, 3)), RGB(255, 0, 20));
    EXPECT_EQ(ParseSkinColor("84,220,176", 0), RGB(84, 220, 176));
    // Two components are not a colour: the default comes back whole, not mixed with the parts that
    // could be read.
    EXPECT_EQ(ParseSkinColor("84,220", RGB(1, 2, 3)), RGB(1, 2, 3));
}

// The table ends at an entry with an empty name, and every walk over it in these tests depends on
// that terminator. Adding a control changes the count here, and adding it at either end changes
// the names checked as well.
TEST(TransportSkinForms, TheControlTableHoldsItsEntriesInOrder) {
    int count = 0;
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e)
        ++count;
    EXPECT_EQ(count, 38);
    EXPECT_STREQ(g_ZavirControls[0].name, "ctrl_scroll");
    EXPECT_STREQ(g_ZavirControls[count - 1].name, "ctrl_playall");
    // The lookup is overloaded: by name here, by control id below. Both give a pointer to the
    // entry, or null for an unknown id, so callers have to test the result before using it.
    const ZavirControlEntry* jog = FindZavirControl("ctrl_jog");
    ASSERT_NE(jog, nullptr);
    EXPECT_EQ(jog->id, 52419u);
    EXPECT_EQ(jog->kind, ZAVIR_KIND_JOG);
    EXPECT_EQ(jog->flags, 0x9u);
    EXPECT_EQ(FindZavirControl(52436u)->second, 33398u);
    EXPECT_EQ(FindZavirControl(52431u)->command, 34563u);
    EXPECT_EQ(FindZavirControl(99999u), nullptr);
}

// Positions are counted in samples. At 48000 samples a second and 25 frames a second one frame is
// 1920 samples, and a part of a frame is cut off: 61 s plus 1919 samples still shows frame 00, and
// 47999 / 1920 = 24.99 shows frame 24. A negative position gives an empty text.
TEST(TransportTimeDisplay, PositionsAreWrittenInHoursMinutesSecondsAndFrames) {
    ProjektInfo project{};
    project.pi_Periods = 48000;
    project.pi_FrameRate = 25.0;
    struct Case {
        int32_t position;
        const char* text;
    } cases[] = {{0, "00:00:00:00"},
                 {1920, "00:00:00:01"},
                 {48000 * 61 + 1919, "00:01:01:00"},
                 {48000 * 3600 + 47999, "01:00:00:24"},
                 {-1, ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(FormatTransportPosition(&project, c.position), c.text) << c.position;
    project.pi_FrameRate = 0; // no video: 25 frames
    EXPECT_STREQ(FormatTransportPosition(&project, 3840), "00:00:00:02");
    // Without a sample rate, or without a project, no time can be worked out, and the display text
    // is empty instead of zeros.
    project.pi_Periods = 0;
    EXPECT_STREQ(FormatTransportPosition(&project, 3840), "");
    EXPECT_STREQ(FormatTransportPosition(nullptr, 3840), "");
}

// Fixes the search order for a key. An active skin's own section is asked first and the plain
// section after it; screen class 1 tries the "800." prefix and class 2 the "1280." prefix before
// the bare key; the caller's default comes last.
TEST_F(TransportWindowTest, SkinValuesFollowSkinSectionScreenClassAndCache) {
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH_skin03 ctrl_play 1,1,5,5");
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH 1280.ctrl_stop 2,2,6,6");
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH 800.ctrl_stop 3,3,7,7");
    // The value is quoted for the shell so that its outer blanks reach the file; the row for
    // ctrl_spaced then shows that they are removed on reading while the inner blank stays.
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_spaced '  padded value  '");
    struct Case {
        int skin, screen;
        const char* key;
        const char* want;
    } cases[] = {
        {0, 0, "ctrl_play", "104,26,27,27"},   {3, 0, "ctrl_play", "1,1,5,5"}, // the skin's section first
        {3, 0, "ctrl_stop", "72,26,27,27"},    // falls back to the plain section
        {2, 0, "ctrl_play", "104,26,27,27"},   // no section for skin 2
        {0, 2, "ctrl_stop", "2,2,6,6"},        // 1280 class
        {0, 1, "ctrl_stop", "3,3,7,7"},        // 800 class
        {0, 2, "ctrl_play", "104,26,27,27"},   // no 1280 key: the plain one
        {0, 0, "ctrl_spaced", "padded value"}, // trimmed
        {0, 0, "no_such_key", "fallback"},
    };
    // Skin number and screen class are set before the window is built, and every row builds a new
    // window, so no row depends on a living window noticing a change of either.
    for (const auto& c : cases) {
        SkinNumber() = c.skin;
        SampleBase->sb_ScreenScaling = c.screen;
        TestMonitorWindow window(ini_, 800, 80);
        EXPECT_STREQ(window.GetSkinValue(c.key, "fallback"), c.want)
            << c.key << " skin " << c.skin << " class " << c.screen;
    }
    SkinNumber() = 0;
    SampleBase->sb_ScreenScaling = 0;
    // The cache answers until it is told the file changed; a missing key is cached too.
    TestMonitorWindow window(ini_, 800, 80);
    // These first reads fill the cache: 16 comes from the skin file, and 7 is the caller's default
    // because ctrl_play.hideshow is not in the file yet.
    EXPECT_EQ(window.GetSkinInt("ctrl_overview.hideshow", 0), 16);
    EXPECT_EQ(window.GetSkinInt("ctrl_play.hideshow", 7), 7);
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_overview.hideshow 32");
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_play.hideshow 1");
    // The file now says 32 and 1, but the old answers must stand. The second check covers the
    // remembered miss: a key added later is not seen until the cache is dropped.
    EXPECT_EQ(window.GetSkinInt("ctrl_overview.hideshow", 0), 16);
    EXPECT_EQ(window.GetSkinInt("ctrl_play.hideshow", 7), 7);
    window.ForgetSkinCache();
    EXPECT_EQ(window.GetSkinInt("ctrl_overview.hideshow", 0), 32);
    EXPECT_EQ(window.GetSkinInt("ctrl_play.hideshow", 7), 1);
    // Colours take the skin's own key while a skin is active, without falling back.
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_takebutton.normcolor_SKIN04 1,2,3");
    SkinNumber() = 4;
    // The active skin number is written with two digits in the key's suffix, so skin 4 reads
    // "ctrl_takebutton.normcolor_SKIN04".
    TestMonitorWindow skinned(ini_, 800, 80);
    EXPECT_EQ(skinned.GetSkinColor("ctrl_takebutton.normcolor", 0), RGB(1, 2, 3));
    // This control has no key with the skin's suffix, so the caller's 9,9,9 comes back.
    EXPECT_EQ(skinned.GetSkinColor("ctrl_smptestatic.textcolor", RGB(9, 9, 9)), RGB(9, 9, 9));
    // The skin number is not part of the window and outlives it, so it is put back to the plain
    // skin.
    SkinNumber() = 0;
}

// One row of the layout sweep: edits to the skin file, then the state that selects keys and
// visible controls, then the size of the host window. For screen, 0 reads the bare keys, 1 the
// "800." keys and 2 the "1280." keys.
struct LayoutCase {
    const char* name;
    std::vector<std::string> edits; // crudini arguments after the file
    int skin, screen;
    bool extended;
    int mainMode, width, height;
};
// By name: printed byte for byte, the padding would be read uninitialised.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class TransportLayoutTest : public TransportWindowTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TransportLayoutTest, ControlRectanglesEqualThePythonModel) {
    const LayoutCase& c = GetParam();
    // The path of the skin file is inserted after the first word, turning "--set SECTION key
    // value" into "--set FILE SECTION key value". The second part keeps its leading blank. An edit
    // must contain a blank, since substr throws when find returns npos.
    for (const auto& edit : c.edits)
        Crudini(edit.substr(0, edit.find(' ')) + " " + ini_ + edit.substr(edit.find(' ')));
    SkinNumber() = c.skin;
    SampleBase->sb_ScreenScaling = c.screen;
    // Being static, the variable can be read by the lambda without a capture, and it still exists
    // should the hook be called after this body has ended. It is assigned separately because a
    // static's initialiser runs once, not once per row.
    static int mainMode;
    mainMode = c.mainMode;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    // Extended mode, skin number, screen class and main screen mode are all in place before the
    // window is built, so creation and layout see the same state that is passed to the model
    // below.
    SetZavirExtendedMode(c.extended);
    TestMonitorWindow window(ini_, c.width, c.height);
    ASSERT_TRUE(window.CreateControls());
    window.Resize(c.width, c.height);
    const std::string report = ReportControls(window);
    // An empty report would leave the script no rectangles to compare, so the test stops here.
    ASSERT_FALSE(report.empty());
    const std::string rects = dir_.file("rects.txt");
    WriteFileText(rects, report);
    std::string out;
    // The script reads the same edited skin file and takes its arguments by position: file,
    // section, skin, screen class, extended as 1 or 0, main screen mode, width, height, report.
    // The order has to change on both sides together. Its error output is merged into out so that
    // a failed check shows it.
    const std::string command = SystemPython() + " " TRANSPORT_CHECKS_DIR "/transport_layout_check.py '" +
                                ini_ + "' NEWTRAKO:CGRAPH " + std::to_string(c.skin) + " " +
                                std::to_string(c.screen) + " " + (c.extended ? "1" : "0") + " " +
                                std::to_string(c.mainMode) + " " + std::to_string(c.width) + " " +
                                std::to_string(c.height) + " " + rects + " 2>&1";
    // An exit code of 0 means the script accepted the rectangles; otherwise its output and the raw
    // report are printed together.
    EXPECT_EQ(RunCommand(command, &out), 0) << out << report;
    EXPECT_TRUE(messages_.empty());
}

// Each row varies one part of the formula. In class1280 the prefixed zavir_rect 0,0,899,79 makes
// the design size 900 by 80, which a 1200 by 90 window then has to be laid out against. The
// generator at the end puts the row's name into the test's name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Variants, TransportLayoutTest,
    ::testing::Values(LayoutCase{"design", {}, 0, 0, false, 1, 800, 80},
                      LayoutCase{"wide", {}, 0, 0, false, 1, 1600, 80},
                      LayoutCase{"narrow", {}, 0, 0, false, 1, 520, 60},
                      LayoutCase{"extended", {}, 0, 0, true, 1, 1000, 110},
                      LayoutCase{"extended_main0", {}, 0, 0, true, 0, 1000, 80},
                      LayoutCase{"class1280",
                                 {"--set NEWTRAKO:CGRAPH 1280.ctrl_play 110,30,40,20",
                                  "--set NEWTRAKO:CGRAPH 1280.zavir_rect 0,0,899,79"},
                                 0,
                                 2,
                                 false,
                                 1,
                                 1200,
                                 90},
                      LayoutCase{"skin03",
                                 {"--set NEWTRAKO:CGRAPH_skin03 ctrl_stop 60,20,30,30",
                                  "--set NEWTRAKO:CGRAPH_skin03 ctrl_stop.align_left 1"},
                                 3,
                                 0,
                                 false,
                                 1,
                                 1100,
                                 80},
                      LayoutCase{"align_right",
                                 {"--set NEWTRAKO:CGRAPH ctrl_record.align_right 1",
                                  "--set NEWTRAKO:CGRAPH ctrl_mute.align_right 0"},
                                 0,
                                 0,
                                 false,
                                 1,
                                 1600,
                                 80},
                      LayoutCase{"fullhoriz",
                                 {"--set NEWTRAKO:CGRAPH ctrl_jog.fullhoriz 300,200",
                                  "--set NEWTRAKO:CGRAPH ctrl_shuttle.fullhoriz.import 20,40"},
                                 0,
                                 0,
                                 false,
                                 0,
                                 1300,
                                 80},
                      LayoutCase{"fullhoriz_narrow",
                                 {"--set NEWTRAKO:CGRAPH ctrl_jog.fullhoriz 300,200"},
                                 0,
                                 0,
                                 false,
                                 1,
                                 600,
                                 80},
                      LayoutCase{"offset",
                                 {"--set NEWTRAKO:CGRAPH ctrl_play.offset 7,-3",
                                  "--set NEWTRAKO:CGRAPH ctrl_smptestatic.offset -20,2"},
                                 0,
                                 0,
                                 false,
                                 1,
                                 900,
                                 100}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// A skin without the design rectangle counts as a strip with no controls, not as an error:
// creation reports success, the host stays without children and no message appears. A picture that
// cannot be loaded is treated differently, as the next test shows.
TEST_F(TransportWindowTest, WithoutZavirRectNoControlIsMade) {
    Crudini("--del " + ini_ + " NEWTRAKO:CGRAPH zavir_rect");
    TestMonitorWindow window(ini_, 800, 80);
    EXPECT_TRUE(window.CreateControls());
    // GW_CHILD returns the first child in the Z order, so null proves that there is none at all.
    EXPECT_EQ(::GetWindow(window.Host(), GW_CHILD), nullptr);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TransportWindowTest, APictureThatCannotBeLoadedEndsCreationWithOneMessage) {
    // Two pictures are broken in turn, so that failure is checked at more than one point of the
    // loading.
    for (const char* broken : {"zavir_down.bmp", "zavir_highlighted.bmp"}) {
        // The messages pile up over the rounds; without clearing, the second round would count
        // two.
        messages_.clear();
        fs::path picture = strip_ / broken;
        fs::path aside = strip_ / "aside.bmp";
        fs::rename(picture, aside);
        TestMonitorWindow window(ini_, 800, 80);
        // The checks in this loop are EXPECT and not ASSERT, so that the picture is renamed back
        // even after a failure; the next round needs it in place to fail on its own picture alone.
        EXPECT_FALSE(window.CreateControls()) << broken;
        // A failed creation must not leave a half-built strip behind.
        EXPECT_EQ(::GetWindow(window.Host(), GW_CHILD), nullptr) << broken;
        EXPECT_EQ(messages_.size(), 1u) << broken;
        fs::rename(aside, picture);
    }
    // A picture key that names nothing fails the same way.
    messages_.clear();
    // The quotes pass an empty argument through the shell, so the key exists with an empty value.
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH filename_disabled ''");
    TestMonitorWindow window(ini_, 800, 80);
    EXPECT_FALSE(window.CreateControls());
    EXPECT_EQ(::GetWindow(window.Host(), GW_CHILD), nullptr);
    EXPECT_EQ(messages_.size(), 1u);
}

// Faults confined to one control do not end creation. A control without a usable rectangle is left
// out, a missing detail takes its default, and no message is shown, while the other controls are
// still made.
TEST_F(TransportWindowTest, MissingKeysAndShortRectanglesTakeTheirDefaults) {
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_play 1,2,3"); // too short: not placed
    Crudini("--del " + ini_ + " NEWTRAKO:CGRAPH ctrl_stop");       // missing: not placed
    Crudini("--del " + ini_ + " NEWTRAKO:CGRAPH ctrl_smptestatic.textheight");
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_jog.inner 1,2"); // no frame
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    // GetControlWindow gives null for a control that was not placed, so callers must expect that
    // for ids that are in the table.
    EXPECT_EQ(window.GetControlWindow(52409), nullptr);
    EXPECT_EQ(window.GetControlWindow(52408), nullptr);
    // The time display is still made without its text height.
    EXPECT_NE(window.GetControlWindow(52422), nullptr);
    HWND jog = window.GetControlWindow(52419);
    ASSERT_NE(jog, nullptr);
    // FromHandlePermanent finds just the C++ object attached to the handle. FromHandle could
    // return a temporary plain CWnd, on which the cast would fail for the wrong reason.
    auto* band = dynamic_cast<CShuttleControl_CButton*>(CWnd::FromHandlePermanent(jog));
    ASSERT_NE(band, nullptr);
    // The short inner rectangle costs the jog band its frame picture alone; the band picture is
    // still there.
    EXPECT_FALSE(band->HasFramePicture());
    EXPECT_TRUE(band->HasBandPicture());
    EXPECT_EQ(band->GetWheelStyle(), BAND_STYLE_CYLINDER);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(TransportWindowTest, ExtendedOnlyControlsHideOutsideExtendedMode) {
    static int mainMode = 1;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    TestMonitorWindow window(ini_, 800, 110);
    ASSERT_TRUE(window.CreateControls());
    // The style bit is read directly because IsWindowVisible also asks whether every parent is
    // visible, which would mix the host's state into the answer.
    auto visible = [&](uint32_t id) {
        return (::GetWindowLongA(window.GetControlWindow(id), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    // The status buttons, the bands and the insert buttons belong to extended mode.
    for (uint32_t id : {52418u, 52420u, 52419u, 52421u, 52427u, 52433u})
        EXPECT_FALSE(visible(id)) << id;
    EXPECT_TRUE(visible(52409u));
    // The toggle shows the controls by itself; no Relayout is called before the checks.
    window.ToggleExtended();
    EXPECT_TRUE(IsExtended());
    for (uint32_t id : {52418u, 52420u, 52419u, 52421u, 52427u, 52433u})
        EXPECT_TRUE(visible(id)) << id;
    mainMode = 0; // extended mode shows only outside main screen 0
    // Changing the variable tells the window nothing, so the layout is run again to make it ask
    // for the main screen mode.
    window.Relayout();
    EXPECT_FALSE(visible(52418));
    // The static is initialised once per process, so without this a repeated run of the test would
    // start in main screen 0.
    mainMode = 1;
}

// A control's id is translated to the command of its table entry before it goes to the main frame,
// while a menu item is passed on under its own id. Ids that lead to no command are reported as
// unhandled and must not reach the frame.
TEST_F(TransportWindowTest, CommandsGoToTheMainFrameAndTheTakeButtonRepeatsTheMenu) {
    RegisterTransportMenus();
    CTransportTestMainFrame frame;
    ASSERT_TRUE(frame.Create(false));
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    struct Case {
        int id;
        BOOL handled;
        UINT routed; // 0: nothing reaches the frame
    } cases[] = {
        {52408, TRUE, 52374}, // ctrl_stop
        {52436, TRUE, 52380}, // ctrl_gotoinpoint: the first command, not the second
        {33396, TRUE, 33396}, // a monitor menu item
        {12345, FALSE, 0},    // unknown to the window
        {52403, FALSE, 0},    // a control without a command
    };
    for (const auto& c : cases) {
        frame.routedCommands.clear();
        // The id is passed by pointer, so every row works on its own copy. The -1 in result shows
        // that a handled command really writes TRUE there.
        int id = c.id, result = -1;
        EXPECT_EQ(window.OnCmdMsg(&id, CN_COMMAND, nullptr, nullptr, &result), c.handled) << c.id;
        if (c.routed) {
            ASSERT_EQ(frame.routedCommands.size(), 1u) << c.id;
            EXPECT_EQ(frame.routedCommands[0], c.routed);
            EXPECT_EQ(result, TRUE);
        } else {
            EXPECT_TRUE(frame.routedCommands.empty()) << c.id;
        }
    }
    // "Enregistrer la prise" chosen from the take menu: the take button runs it next time.
    int save = 33401, result = 0;
    // Choosing an item of the take menu both runs it and stores it; OnTakeButton later sends the
    // stored command, here 33401, to the frame again.
    window.OnCmdMsg(&save, CN_COMMAND, nullptr, nullptr, &result);
    EXPECT_EQ(GetLastTakeCommand(), 33401);
    frame.routedCommands.clear();
    window.OnTakeButton();
    ASSERT_EQ(frame.routedCommands.size(), 1u);
    EXPECT_EQ(frame.routedCommands[0], 33401u);
    // Update requests do not change the take command; an entry with 0x10 keeps its own.
    CCmdUI update;
    update.m_nID = 33396;
    int id = 33396;
    // The same function also carries update requests, which arrive for display purposes without
    // the user choosing anything. Storing the command there would change what the take button
    // does.
    window.OnCmdMsg(&id, CN_UPDATE_COMMAND_UI, &update, nullptr, &result);
    EXPECT_EQ(GetLastTakeCommand(), 33401);
    update.m_nID = 52405;
    id = 52405;
    frame.routedCommands.clear();
    EXPECT_FALSE(window.OnCmdMsg(&id, CN_UPDATE_COMMAND_UI, &update, nullptr, &result));
    // The stored take command outlives the window, so it is cleared for the tests that follow.
    SetLastTakeCommand(0);
}

// Each control gets a single bit, so every column of the table below stands for one rule. The bits
// are applied when the window handles an update request for the control.
TEST_F(TransportWindowTest, HideShowBitsRuleTheControlsOnUpdate) {
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_stop.hideshow 32");    // not in main screen 0
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_play.hideshow 16");    // not on 800 screens
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_record.hideshow 4");   // only with layout bit 2
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_windpos1.hideshow 1"); // only while nothing plays
    Crudini("--set " + ini_ + " NEWTRAKO:CGRAPH ctrl_mute.hideshow 2");     // only while playing
    static int mainMode;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    // In row {0, 1} main screen 0 hides stop (bit 32) and the 800 class hides play (bit 16). The
    // last three columns stay the same in every row because neither the layout bit nor playback is
    // switched on here.
    struct Case {
        int mainMode, screen;
        bool stop, play, record, windpos, mute;
    } cases[] = {{1, 0, true, true, false, true, false},
                 {0, 0, false, true, false, true, false},
                 {1, 1, true, false, false, true, false},
                 {0, 1, false, false, false, true, false}};
    for (const auto& c : cases) {
        mainMode = c.mainMode;
        SampleBase->sb_ScreenScaling = c.screen;
        TestMonitorWindow window(ini_, 800, 80);
        ASSERT_TRUE(window.CreateControls());
        // Sends one update request for a control, with the control itself in m_pOther, and then
        // reads the visible bit from its style. The return value of OnCmdMsg is left aside, since
        // the effect on the window is what counts.
        auto updateAndShown = [&](int id) {
            CCmdUI update;
            update.m_nID = UINT(id);
            // FromHandle may create a temporary object, so it is fetched anew for every request
            // and not kept.
            update.m_pOther = CWnd::FromHandle(window.GetControlWindow(uint32_t(id)));
            int requested = id, result = 0;
            window.OnCmdMsg(&requested, CN_UPDATE_COMMAND_UI, &update, nullptr, &result);
            return (::GetWindowLongA(window.GetControlWindow(uint32_t(id)), GWL_STYLE) & WS_VISIBLE) != 0;
        };
        EXPECT_EQ(updateAndShown(52408), c.stop) << c.mainMode << "/" << c.screen;
        EXPECT_EQ(updateAndShown(52409), c.play) << c.mainMode << "/" << c.screen;
        EXPECT_EQ(updateAndShown(52411), c.record) << c.mainMode << "/" << c.screen;
        EXPECT_EQ(updateAndShown(52406), c.windpos) << c.mainMode << "/" << c.screen;
        EXPECT_EQ(updateAndShown(34962), c.mute) << c.mainMode << "/" << c.screen;
    }
}

// Six commands, 34559 to 34564, each have a button, and the update handler shows the one whose
// mode is the current insert mode. The test takes that mode as it finds it and compares against
// it, so it does not depend on a certain default.
TEST_F(TransportWindowTest, OnlyTheInsertButtonOfTheInsertModeShows) {
    static int mainMode = 1;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    SetZavirExtendedMode(true);
    TestMonitorWindow window(ini_, 800, 110);
    ASSERT_TRUE(window.CreateControls());
    const int mode = GetInsertMode();
    for (uint32_t command = 34559; command <= 34564; ++command) {
        const ZavirControlEntry* entry = nullptr;
        // FindZavirControl searches by name or by id, so the entry for a command has to be found
        // by walking the table.
        for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e)
            if (e->command == command)
                entry = e;
        ASSERT_NE(entry, nullptr);
        CCmdUI update;
        update.m_nID = entry->id;
        // The handler is called directly, which leaves the routing through OnCmdMsg out of this
        // test.
        window.OnUpdateFileToArrangementButtons(&update);
        const bool shown =
            (::GetWindowLongA(window.GetControlWindow(entry->id), GWL_STYLE) & WS_VISIBLE) != 0;
        EXPECT_EQ(shown, InsertCommandToMode(command) == mode) << command;
    }
    // Outside extended mode none of them.
    SetZavirExtendedMode(false);
    CCmdUI update;
    update.m_nID = 52427;
    window.OnUpdateFileToArrangementButtons(&update);
    EXPECT_FALSE(::GetWindowLongA(window.GetControlWindow(52427), GWL_STYLE) & WS_VISIBLE);
}

// The slider's travel is mapped onto the time range: with a range of 0 to 96000, slider value
// 16000 stands for position 48000, half of each, so the full travel is 32000. A drag is the
// sequence pressed, moved, released.
TEST_F(TransportWindowTest, SliderFollowsTheTimeRange) {
    ProjektInfo* arrangement = model_.AddArrangement(1, 96000);
    static ProjektInfo* target;
    target = arrangement;
    TransportNeighbours().getVideoMonitorVIP = [] { return target; };
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    // The -1 values make sure that both results are really written, since the expected start is 0.
    double start = -1, end = -1;
    window.GetTimeRange(&start, &end);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 96000.0); // no objects: the project's length
    window.OnSliderPressed();
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_SLIDER);
    window.OnSliderMoved(16000);
    EXPECT_NEAR(GetTransportShuttle().GetCurrentPosition(), 48000.0, 1e-6);
    // Reading the slider back from the position must give the value that was set, or the thumb
    // would jump under the mouse.
    EXPECT_EQ(window.SliderValueOfPosition(), 16000);
    window.OnSliderReleased();
    // Releasing ends the slider action and leaves the shuttle inactive, so dragging does not start
    // a movement that goes on afterwards.
    EXPECT_EQ(GetTransportShuttle().GetAction(), SHUTTLE_ACTION_NONE);
    EXPECT_FALSE(GetTransportShuttle().IsActive());
}

// The time display and the take button shrink with the strip while the skin gives one text
// height: in the strip of a monitor beside the explorer (less than half the design width) and at
// the design width, the drawn text keeps a free column at both ends of its control and still
// spans most of it: no digit is cut, none is drawn needlessly small.
TEST_F(TransportWindowTest, TheTimeAndTakeTextsShrinkToTheirControlsInsteadOfBeingCut) {
    struct Case {
        int width, height;
        UINT control;
        const char* text;
        COLORREF colour; // the skin's text colour of the control
    };
    // The narrow rows are 375 wide, below half of the design width of 800; the 800 row checks that
    // the text also fits at full size.
    const Case cases[] = {{375, 40, 52422, "00:00:08:00", RGB(84, 220, 176)},
                          {800, 80, 52422, "00:00:08:00", RGB(84, 220, 176)},
                          {375, 40, 52415, "Prise 12", RGB(232, 236, 240)}};
    static int mainMode = 1;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.text);
        TestMonitorWindow window(ini_, c.width, c.height);
        ASSERT_TRUE(window.CreateControls());
        window.Resize(c.width, c.height);
        HWND control = window.GetControlWindow(c.control);
        ASSERT_NE(control, nullptr);
        ::ShowWindow(control, SW_SHOW);
        ::EnableWindow(control, TRUE);
        ::SetWindowTextA(control, c.text);
        // GetWindowRect gives screen coordinates. They are mapped to the host's client area
        // because the loop below uses them as pixel positions in the capture; the count of 2 maps
        // both corners.
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, window.Host(), reinterpret_cast<POINT*>(&r), 2);
        ::UpdateWindow(window.Host());
        const std::string shot = dir_.file("time.png");
        ASSERT_TRUE(win32::CaptureWindow(window.Host(), shot));
        win32::SurfacePtr picture = win32::LoadPng(shot);
        ASSERT_TRUE(picture);
        // The text's pixels: those of its colour (GDI draws the text without antialiasing).
        int first = INT32_MAX, last = -1;
        // The control's rectangle is cut to the picture, so a control reaching past the host's
        // edge does not lead to reads outside the image.
        for (int y = std::max(0, int(r.top)); y < std::min(int(r.bottom), picture->height()); ++y)
            for (int x = std::max(0, int(r.left)); x < std::min(int(r.right), picture->width()); ++x) {
                const uint32_t p = picture->pixel(x, y);
                // The picture's pixel holds red in bits 16 to 23, while a COLORREF holds it in the
                // lowest byte, so the channels are compared one by one and not as whole numbers.
                const int distance = std::abs(int((p >> 16) & 0xFF) - GetRValue(c.colour)) +
                                     std::abs(int((p >> 8) & 0xFF) - GetGValue(c.colour)) +
                                     std::abs(int(p & 0xFF) - GetBValue(c.colour));
                // The three differences are added up: (88,224,180) against (84,220,176) gives 12
                // and still counts as text.
                if (distance <= 12) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        // If no pixel matched, last is still -1 and first is INT32_MAX, and the checks below would
        // mean nothing.
        ASSERT_GE(last, 0) << "no text drawn in the control " << r.left << "," << r.top << "," << r.right
                           << "," << r.bottom;
        EXPECT_GT(first, r.left) << "the text runs into the control's left end";
        // The right edge is exclusive, so the control's last column is right - 1, and the text has
        // to end before it to leave that column free.
        EXPECT_LT(last, r.right - 1) << "the text runs into the control's right end";
        // Guards the other direction: in a control 100 pixels wide the text must span at least 50,
        // so shrinking it far too much does not pass.
        EXPECT_GE(last - first + 1, (r.right - r.left) / 2) << "the text was made smaller than its room asks";
    }
}

// Screenshots of the strip against the reviewed references (ImageMagick's compare, no pixel
// may differ). MOVANTO_UPDATE_TRANSPORT_REFERENCES=<folder> writes the captures there instead.
struct ShotCase {
    // The name serves three times: as part of the test's name, as the file name of the capture and
    // as that of the reference picture. Renaming a row means renaming its reference.
    const char* name;
    std::vector<std::string> edits;
    int screen;
    bool extended;
    int width, height;
};
// By name: printed byte for byte, the padding would be read uninitialised.
void PrintTo(const ShotCase& c, std::ostream* out) {
    *out << c.name;
}

class TransportScreenshotTest : public TransportWindowTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(TransportScreenshotTest, StripMatchesTheReviewedReference) {
    if (!testsupport::HaveTool("compare"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const ShotCase& c = GetParam();
    for (const auto& edit : c.edits)
        Crudini(edit.substr(0, edit.find(' ')) + " " + ini_ + edit.substr(edit.find(' ')));
    SampleBase->sb_ScreenScaling = c.screen;
    static int mainMode = 1;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    SetZavirExtendedMode(c.extended);
    TestMonitorWindow window(ini_, c.width, c.height);
    ASSERT_TRUE(window.CreateControls());
    window.Resize(c.width, c.height);
    ::UpdateWindow(window.Host());
    const std::string shot = dir_.file(std::string(c.name) + ".png");
    ASSERT_TRUE(win32::CaptureWindow(window.Host(), shot));
    const std::string reference = std::string(TRANSPORT_REFERENCE_DIR "/") + c.name + ".png";
    // This comes before the check that the reference exists, so a new row can produce its first
    // picture. The run then returns without comparing anything. The target folder must exist,
    // since copy_file does not create it.
    if (const char* update = std::getenv("MOVANTO_UPDATE_TRANSPORT_REFERENCES")) {
        fs::copy_file(shot, fs::path(update) / (std::string(c.name) + ".png"),
                      fs::copy_options::overwrite_existing);
        return;
    }
    ASSERT_TRUE(fs::exists(reference)) << reference;
    std::string out;
    // The AE metric is the number of differing pixels. ImageMagick writes it to the error output,
    // hence the redirection, and null: discards the difference image. The exit code is 0 for equal
    // pictures and nonzero for a difference or an error, so a failed comparison cannot pass.
    const int rc = RunCommand("compare -metric AE '" + shot + "' '" + reference + "' null: 2>&1", &out);
    EXPECT_EQ(rc, 0) << c.name << ": " << out << " pixels differ (capture " << shot << ")";
    EXPECT_TRUE(messages_.empty());
}

// In variant_keys class 2 makes the "1280." rectangle of ctrl_record count, 28 by 28 pixels at
// 190,26. The row no_zavir_rect pictures a strip without controls, which is a successful creation.
INSTANTIATE_TEST_SUITE_P(
    Strip, TransportScreenshotTest,
    ::testing::Values(ShotCase{"normal", {}, 0, false, 800, 80},
                      ShotCase{"normal_1280", {}, 2, false, 1280, 100},
                      ShotCase{"extended", {}, 0, true, 800, 110},
                      ShotCase{"extended_1280", {}, 2, true, 1280, 140},
                      ShotCase{"variant_keys",
                               {"--set NEWTRAKO:CGRAPH 1280.ctrl_record 190,26,27,27",
                                "--set NEWTRAKO:CGRAPH ctrl_playall.align_right 1",
                                "--set NEWTRAKO:CGRAPH ctrl_scissors.offset 0,20",
                                "--set NEWTRAKO:CGRAPH ctrl_shuttle.fullhoriz 548,132"},
                               2,
                               false,
                               1280,
                               80},
                      ShotCase{"no_zavir_rect", {"--del NEWTRAKO:CGRAPH zavir_rect"}, 0, false, 800, 80}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Each button of the strip at the design width shows its element of the standard sheet pixel for
// pixel: the capture's part at the button equals ImageMagick's crop of the sheet at the rectangle
// the skin gives (".dibrect", else the design rectangle).
TEST_F(TransportWindowTest, EachButtonShowsItsElementOfTheSheet) {
    if (!testsupport::HaveTool("convert") || !testsupport::HaveTool("compare"))
        GTEST_SKIP() << "ImageMagick is not installed";
    static int mainMode = 1;
    TransportNeighbours().getMainScreenMode = [] { return mainMode; };
    TestMonitorWindow window(ini_, 800, 80);
    ASSERT_TRUE(window.CreateControls());
    window.Resize(800, 80);
    ::UpdateWindow(window.Host());
    const std::string shot = dir_.file("strip.png");
    ASSERT_TRUE(win32::CaptureWindow(window.Host(), shot));
    const std::string sheet = (strip_ / "zavir_standard.bmp").string();
    // Counts the buttons really compared, because the loop below passes over many entries.
    int compared = 0;
    for (const ZavirControlEntry* e = g_ZavirControls; e->name[0]; ++e) {
        if (e->kind != ZAVIR_KIND_BUTTON || (e->flags & ZAVIR_FLAG_TEXT))
            continue;
        HWND control = window.GetControlWindow(e->id);
        // Hidden buttons are not in the capture, and the skin names a separate picture for the
        // disabled state, so a disabled button is not measured against the standard sheet.
        if (!control || !(::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) || !::IsWindowEnabled(control))
            continue;
        const RECT r = window.ControlRect(control);
        const RECT design = window.GetZavirSkinRect(e->name, RECT{0, 0, 0, 0});
        // The design rectangle is the default for the missing ".dibrect" key. For ctrl_play,
        // 104,26,27,27 becomes 104,26 to 132,54, which is the crop 28x28+104+26 of the sheet.
        const RECT source = window.GetZavirSkinRect((std::string(e->name) + ".dibrect").c_str(), design);
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w != source.right - source.left || h != source.bottom - source.top)
            continue; // scaled to another size: not a 1:1 element
        // Writes ImageMagick's crop geometry, WIDTHxHEIGHT+X+Y.
        auto geometry = [](int gw, int gh, int x, int y) {
            return std::to_string(gw) + "x" + std::to_string(gh) + "+" + std::to_string(x) + "+" + std::to_string(y);
        };
        const std::string mine = dir_.file(std::string(e->name) + "_shown.png");
        const std::string theirs = dir_.file(std::string(e->name) + "_sheet.png");
        // A crop remembers its offset in the larger picture. Since the two crops come from
        // different places, +repage drops that offset, and the alpha channel is switched off so
        // that colours alone are compared.
        ASSERT_EQ(testsupport::RunCommand("convert '" + shot + "' -crop " + geometry(w, h, r.left, r.top) +
                                          " +repage -alpha off '" + mine + "'"),
                  0);
        ASSERT_EQ(testsupport::RunCommand("convert '" + sheet + "' -crop " +
                                          geometry(w, h, source.left, source.top) + " +repage -alpha off '" +
                                          theirs + "'"),
                  0);
        std::string out;
        const int rc = testsupport::RunCommand("compare -metric AE '" + mine + "' '" + theirs + "' null: 2>&1", &out);
        EXPECT_EQ(rc, 0) << e->name << ": " << out << " pixels differ";
        ++compared;
    }
    // Without this floor the test would pass if every button were skipped, for example after a
    // change of layout that scales them all.
    EXPECT_GE(compared, 5) << "the strip's buttons at their design size";
}

} // namespace
