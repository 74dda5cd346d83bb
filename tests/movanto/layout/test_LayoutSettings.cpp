// The layout sections: name tables, section names, header and window sections read from the
// surface description and the settings file and written back, checked with python's configparser.
#include "layout/LayoutHelpers.h"
#include "layout/LayoutSettings.h"

#include "LayoutFixture.h"

#include <cstring>
#include <sys/stat.h>

using namespace layouttest;

namespace {

TEST(LayoutNames, ParseAndFormatFollowTheTables) {
    struct Case {
        const char* text;
        const LayoutNameRow* table;
        int rows;
        bool single;
        uint32_t expected;
    } cases[] = {
        {"LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO", g_layoutWindowNames, 16, false, 0x3},
        {" layout_window_visible_bin | nonsense ", g_layoutWindowNames, 16, false, 0x8000},
        {"0", g_layoutWindowNames, 16, false, 0},
        {"LAYOUT_NUM_EDIT|LAYOUT_NUM_BURN", g_layoutNumberNames, 9, true, 2},
        {"unknown", g_layoutNumberNames, 9, true, 0xFFFFFFFFu}, // the default of the caller
        {"LAYOUT_CENTERX", g_layoutAlignmentNames, 13, false, 0x200},
        {"LAYOUT_OPT_INVISBLE|LAYOUT_OPT_DOCKING", g_layoutOptionNames, 10, false, 0x2800},
        {"LAYOUT_WND_FLAG_DEFAULT_ON_SECONDARY_MONITOR", g_layoutWindowFlagNames, 15, false, 0x40000},
        {"POS_VALUE_MIN_SIZE_IS_WINDOW", g_layoutPositionFlagNames, 5, false, 0x10},
    };
    // The default goes in with each call: 0xFFFFFFFF for a single-value table, so a text without
    // any known name can't be mistaken for a real number, and 0 for a bit mask. Names in a mask
    // are ORed together, while in a single-value table the last known name wins:
    // "LAYOUT_NUM_EDIT|LAYOUT_NUM_BURN" gives 2, not 1 | 2 = 3. Case and surrounding blanks don't
    // matter, and unknown names in a mask add no bits.
    for (const Case& c : cases)
        EXPECT_EQ(ParseLayoutNames(c.text, c.table, c.rows, c.single, c.single ? 0xFFFFFFFFu : 0), c.expected) << c.text;

    // Two rows of the alignment table share bit 0x200, so formatting lists both names. Parsing
    // them back ORs the same bit twice and still gives 0x200.
    EXPECT_EQ(FormatLayoutNames(0x200, g_layoutAlignmentNames, 13, false), "LAYOUT_CENTERX|WOXGUI_CENTERX");
    EXPECT_EQ(ParseLayoutNames("LAYOUT_CENTERX|WOXGUI_CENTERX", g_layoutAlignmentNames, 13, false, 0), 0x200u);
    EXPECT_EQ(FormatLayoutNames(0, g_layoutWindowNames, 16, false), "0");
    // 0x10000 lies outside the bits the window table names, so it formats like an empty mask and
    // doesn't survive a round trip through text.
    EXPECT_EQ(FormatLayoutNames(0x10000, g_layoutWindowNames, 16, false), "0");
    // A single-value table is matched on the whole number, not bit by bit: -16 as unsigned is
    // 0xFFFFFFF0, which has many bits set but yields one name.
    EXPECT_EQ(FormatLayoutNames(static_cast<uint32_t>(-16), g_layoutNumberNames, 9, true), "LAYOUT_NUM_DEFAULT");
    char small[8];
    // The full text is far longer than 8 bytes, so it is cut to 7 characters and the terminator.
    FormatLayoutNames(0x3, small, sizeof small, g_layoutWindowNames, 16, false);
    EXPECT_EQ(std::strlen(small), 7u) << "never past the buffer";
}

TEST(LayoutNames, SectionNamesAreUpperCasedPrefixes) {
    char buffer[LAYOUT_SECTION_MAX];
    struct Case {
        const char* name;
        DWORD mode;
        const char* expected;
    } cases[] = {{"Edit", 0, "LAYOUT"},
                 {"Edit", 2, "LAYOUT:GLOBAL"},
                 {"Edit", 6, "LAYOUT:GLOBAL"},
                 {"Edit Free", 4, "LAYOUT:EDIT FREE"},
                 {"Edit", 5, "LAYOUT:EDIT"}};
    // Bit 2 of the mode picks the shared section and beats bit 4, so mode 6 (4 + 2) ignores the
    // name just as mode 2 does. Bit 1 doesn't change the section name: modes 4 and 5 both use the
    // given name, upper-cased with its blanks kept. With none of these bits set the result is the
    // bare prefix.
    for (const Case& c : cases) {
        ASSERT_TRUE(LayoutSectionName(c.name, buffer, sizeof buffer, c.mode));
        EXPECT_STREQ(buffer, c.expected);
    }
    // A section name that doesn't fit makes the call fail, whereas FormatLayoutNames shortens its
    // text: a cut name would address a different section.
    EXPECT_FALSE(LayoutSectionName("Edit", buffer, 8, 4)) << "LAYOUT:EDIT needs 12 characters";
    EXPECT_FALSE(LayoutSectionName(std::string(260, 'a').c_str(), buffer, sizeof buffer, 4));
    // 259 characters is the longest name accepted here; with the 7 characters of "LAYOUT:" and the
    // terminator it takes 267 bytes.
    EXPECT_TRUE(LayoutSectionName(std::string(259, 'a').c_str(), buffer, sizeof buffer, 4));
}

TEST(LayoutNames, TextHelpers) {
    char text[] = "a, b ,c";
    // Both helpers edit the text in place, so they need writable arrays rather than literals. A
    // comma together with the blanks around it shrinks to one blank.
    NormalizeListSeparators(text);
    EXPECT_STREQ(text, "a b c");
    char other[] = "x|y|z";
    RemoveCharacter(other, '|');
    EXPECT_STREQ(other, "xyz");
    // Bit 0x80 plays no part in the comparison: 0x81 without it is 0x1.
    EXPECT_TRUE(SameLayoutKind(0x81, 0x1));
    EXPECT_FALSE(SameLayoutKind(0x1, 0x2));
}

TEST(LayoutRules, RuleTextReadsBackAndRunsTogetherWithoutCommas) {
    _tAlignmentRule rule{};
    // The masks combine several names on purpose: 0x1001 is 0x1 + 0x1000, and 0x280 is 0x80 +
    // 0x200, where 0x200 again comes out under two names. The text has twelve fields in a fixed
    // order, and a zero mask is written as "0" so that later fields keep their places.
    rule.referenceWindows = 0x1001;
    rule.leftAlign = 0x1;
    rule.rightAlign = 0x2;
    rule.ruleFlags = 0x280;
    rule.leftDistance = -5;
    rule.bottomDistance = 7;
    rule.screenWidth = 1920;
    const std::string text = FormatAlignmentRule(rule);
    EXPECT_EQ(text, "LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_MDICLIENT, WOXGUI_LEFT, 0, "
                    "WOXGUI_RIGHT, 0, WOXGUI_SIZEX|LAYOUT_CENTERX|WOXGUI_CENTERX, -5, 0, 0, 7, 1920, 0");
    _tAlignmentRule back{};
    ASSERT_TRUE(ParseAlignmentRule(text.c_str(), &back));
    // Comparing the whole record also catches a value parsed into a field that the rule left at
    // zero.
    EXPECT_EQ(std::memcmp(&back, &rule, sizeof rule), 0);
    _tAlignmentRule joined{};
    // Blanks are dropped before the number is read, so " 1 2" becomes 12. The text stops after
    // eight of the twelve fields, and the distances it does hold are still stored.
    ParseAlignmentRule("0,0,0,0,0,0, 1 2, 3", &joined);
    EXPECT_EQ(joined.leftDistance, 12) << "numbers separated only by a blank run together";
    EXPECT_EQ(joined.topDistance, 3);
}

// LAYOUT_LOCATION_PRESET reads what WriteSurface put down, and LAYOUT_LOCATION_USER writes to the
// file at SettingsPath().
class LayoutSectionsTest : public LayoutTest {};

TEST_F(LayoutSectionsTest, HeaderKeysReadTheirFieldsAndWriteInOrder) {
    WriteSurface("[LAYOUT:EDIT]\n"
                 "number = LAYOUT_NUM_EDIT\n"
                 "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO\n"
                 "options=LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES\n"
                 "wasCalculated=3\nfallbackCalculator=spare\nallowedWindows=LAYOUT_WINDOW_VISIBLE_BIN\n"
                 "defaultFocus=LAYOUT_WINDOW_VISIBLE_PROJECT\nOriginalPreset=Orig\n"
                 "[LAYOUT:NONUMBER]\nflags=LAYOUT_WINDOW_VISIBLE_MAINFRAME\n"
                 "[LAYOUT:DVDAUDIO]\nnumber=LAYOUT_NUM_BURN_DVDAUDIO\n"
                 "[LAYOUT:STRANGE]\nnumber=LAYOUT_NUM_NOTHING\n");
    _tLayoutDescription d{};
    // The name must be set before the read, because it selects the section: "Edit" leads to
    // [LAYOUT:EDIT].
    d.name = "Edit";
    ASSERT_TRUE(ReadLayoutDescription(LAYOUT_LOCATION_PRESET, &d, LAYOUT_MODE_NAMED));
    EXPECT_EQ(d.number, 1);
    EXPECT_EQ(d.visibleWindows, 0x3u);
    EXPECT_EQ(d.options, 0x21u);
    EXPECT_EQ(d.wasCalculated, 3);
    EXPECT_STREQ(d.fallbackCalculator, "spare");
    EXPECT_EQ(d.allowedWindows, 0x8000u);
    EXPECT_EQ(d.defaultFocus, 0x8u);
    EXPECT_STREQ(d.originalPreset, "Orig");
    // The section has no version key, so the read reports 1. The write further down stores 2 all
    // the same, so the value doesn't simply pass through from the section read.
    EXPECT_EQ(d.version, 1);

    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"NoNumber", true}, {"DvdAudio", false}, {"Strange", false}, {"Missing", true}};
    for (const Case& c : cases) {
        _tLayoutDescription x{};
        x.name = c.name;
        // A missing number key, or a missing section, is no error and yields LAYOUT_NUM_IMPORT. A
        // number key whose value isn't accepted fails the read.
        EXPECT_EQ(ReadLayoutDescription(LAYOUT_LOCATION_PRESET, &x, LAYOUT_MODE_NAMED), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(x.number, LAYOUT_NUM_IMPORT);
        }
    }

    d.name = "Edit";
    ASSERT_TRUE(WriteLayoutDescription(LAYOUT_LOCATION_USER, &d, LAYOUT_MODE_NAMED));
    const std::string py = testsupport::SystemPython();
    ASSERT_FALSE(py.empty());
    std::string out;
    // optionxform=str keeps the case of the keys, which configparser would otherwise lower.
    // items() returns them in file order, so the comparison checks the order of writing too.
    ASSERT_EQ(testsupport::RunCommand(py + " -c \"import configparser,sys; c=configparser.RawConfigParser(); "
                                           "c.optionxform=str; c.read(sys.argv[1]); "
                                           "print(list(c['LAYOUT:EDIT'].items()))\" '" +
                                          SettingsPath() + "'",
                                      &out),
              0);
    // The order is the writer's own: number stands first in the surface text but fifth here.
    EXPECT_EQ(out, "[('flags', 'LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO'), ('options', "
                   "'LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES'), ('wasCalculated', '3'), "
                   "('fallbackCalculator', 'spare'), ('number', 'LAYOUT_NUM_EDIT'), ('allowedWindows', "
                   "'LAYOUT_WINDOW_VISIBLE_BIN'), ('defaultFocus', 'LAYOUT_WINDOW_VISIBLE_PROJECT'), "
                   "('OriginalPreset', 'Orig'), ('version', '2')]\n");
}

TEST_F(LayoutSectionsTest, WindowSectionReadsListsFlagsAndDefaults) {
    WriteSurface("[LAYOUT:GLOBAL:LAYOUT_WINDOW_VISIBLE_VIDEO]\n"
                 "flags=LAYOUT_WND_FLAG_LINK_SIZE_SAME_TYPE\n"
                 "minSize=100, 80\n"
                 "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_VIDEO]\n"
                 "flags=LAYOUT_WND_FLAG_DONT_SAVE_POS\n"
                 "align000=LAYOUT_WINDOW_VISIBLE_MAINFRAME, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, 1, 2, 0, 0, 0, 0\n"
                 "align002=0, WOXGUI_RIGHT, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0\n"
                 "align004=0, WOXGUI_RIGHT, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0\n"
                 "maxSize=1 2, 3\n"
                 "defaultPosition=10 20 30 40\n"
                 "position=1,2,3\n"
                 "defaultPosForRes001=0,0,640,480,1280,1024\n"
                 "aspectRatio=16:9\n"
                 "insertAfter=LAYOUT_WINDOW_VISIBLE_EXPLORER\n"
                 "positionFlags=POS_VALUE_MAX_SIZE_IS_WINDOW\n"
                 "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_EXPLORER]\n"
                 "aspectRatio=garbage\n"
                 "flags=0\n"
                 "[LAYOUT:EDIT:LAYOUT_WINDOW_VISIBLE_PROJECT_FREE]\n"
                 "isMaximized=1\n");
    tLayoutWindowInfoMap map;
    // The shared section is read first (mode 6) and the screen's own is merged over it (mode 5).
    // The flags are ORed, one bit from each section, and minSize, which only the shared section
    // gives, survives the second read.
    ASSERT_TRUE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x2, map, 6));
    ASSERT_TRUE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x2, map, 5));
    const _tLayoutWindowInfo& v = map.at(0x2);
    EXPECT_EQ(v.flags, 0x10020u) << "merged over the shared rules";
    EXPECT_EQ(v.minCx, 100);
    EXPECT_EQ(v.minCy, 80);
    EXPECT_EQ(v.maxCx, 12);
    EXPECT_EQ(v.maxCy, 3);
    // The keys are align000, align002 and align004, yet two rules are read: the search passes the
    // gap at 001 but doesn't reach 004 beyond the second gap at 003. Each rule keeps the number of
    // its key, so rules[1] is number 2.
    ASSERT_EQ(v.ruleCount, 2);
    EXPECT_EQ(v.rules[0].number, 0);
    EXPECT_EQ(v.rules[1].number, 2);
    EXPECT_EQ(v.rules[1].leftDistance, 3);
    EXPECT_EQ(v.rules[0].referenceWindows, 0x1u);
    EXPECT_EQ(RectText(v.defaultPosition), "10,20,30,40") << "blanks separate a rectangle";
    EXPECT_TRUE(IsRectEmpty(&v.position)) << "three numbers leave the rectangle untouched";
    ASSERT_EQ(v.defaultPosForResCount, 1) << "gaps close up";
    // The six numbers of defaultPosForRes are a rectangle followed by the screen size it is meant
    // for, here 1280 x 1024.
    EXPECT_EQ(v.defaultPosForRes[0].resWidth, 1280);
    EXPECT_NEAR(v.aspectRatio, 16.0 / 9.0, 1e-12);
    EXPECT_EQ(v.insertAfter, 0x4u);
    EXPECT_EQ(v.positionFlags, 0x8u);
    EXPECT_EQ(v.userFlags, 0u);

    tLayoutWindowInfoMap other;
    other[0x4].windowId = 0x4;
    other[0x4].flags = 0x40;
    // The same section is read twice into one record, which starts with 0x40. Bit 1 of the mode
    // makes the difference: mode 5 computes 0x40 | 0, mode 4 stores the 0.
    ASSERT_TRUE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x4, other, 5));
    EXPECT_EQ(other[0x4].flags, 0x40u) << "0 changes nothing when merged";
    ASSERT_TRUE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x4, other, 4));
    EXPECT_EQ(other[0x4].flags, 0u) << "and clears the flags when replacing";
    EXPECT_EQ(other[0x4].aspectRatio, 0.0) << "an unreadable ratio is none";

    ASSERT_TRUE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x2000, map, 4));
    // isMaximized is the one key in this section, and reading it leaves userFlags at 1; the video
    // window above has no such key and stays at 0.
    EXPECT_EQ(map.at(0x2000).userFlags, 1u);
    EXPECT_EQ(map.at(0x2000).isMaximized, 1);
    EXPECT_FALSE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x8, map, 4)) << "no section, no record";
    EXPECT_FALSE(ReadLayoutWindowInfo(LAYOUT_LOCATION_PRESET, "Edit", 0x3, map, 4)) << "not a window id";
    // A failed read must not leave an empty entry behind, since a lookup would then take it for a
    // record.
    EXPECT_EQ(map.count(0x8), 0u);
}

TEST_F(LayoutSectionsTest, WindowSectionWritesOnlyUserState) {
    // The preset map is what the writer compares with: a position equal to the preset's default,
    // or flags equal to the preset's, are left out of the settings file.
    tLayoutWindowInfoMap preset, map;
    preset[0x2] = _tLayoutWindowInfo{};
    preset[0x2].windowId = 0x2;
    preset[0x2].defaultPosition = RECT{0, 0, 100, 100};
    preset[0x2].flags = 0x20;
    struct Case {
        tLayoutWndID id;
        RECT position;
        uint32_t flags;
        bool writesPosition;
        bool writesFlags;
    } cases[] = {
        {0x2, {0, 0, 100, 100}, 0x20, false, false},     // equal to the preset's default, flags as preset
        {0x2, {5, 5, 100, 100}, 0x10020, false, true},   // never with LAYOUT_WND_FLAG_DONT_SAVE_POS
        {0x4, {5, 6, 70, 80}, 0x2, true, true},          // no preset record
    };
    for (const Case& c : cases) {
        map.clear();
        map[c.id] = _tLayoutWindowInfo{};
        map[c.id].windowId = c.id;
        map[c.id].position = c.position;
        map[c.id].flags = c.flags;
        // insertAfter belongs to the user's state and is written. The aspect ratio and rule count
        // are set to show that they are not.
        map[c.id].insertAfter = 0x8;
        map[c.id].aspectRatio = 1.5;
        map[c.id].ruleCount = 1;
        // The first two cases write the same section without clearing the file between them. flags
        // still comes out ahead of isMaximized in the second, so it isn't just added behind the
        // keys already there.
        ASSERT_TRUE(WriteLayoutWindowInfo(LAYOUT_LOCATION_USER, "Edit", c.id, map, preset, 4));
        const std::string section = std::string("LAYOUT:EDIT:") + LayoutWindowName(c.id);
        const std::string py = testsupport::SystemPython();
        // RunCommand appends to its output string, so each case needs a fresh one.
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(py + " -c \"import configparser,sys; c=configparser.RawConfigParser(); "
                                               "c.optionxform=str; c.read(sys.argv[1]); "
                                               "print(','.join(c[sys.argv[2]].keys()))\" '" +
                                              SettingsPath() + "' '" + section + "'",
                                          &out),
                  0);
        std::string expected = std::string(c.writesPosition ? "position," : "") + (c.writesFlags ? "flags," : "") +
                               "isMaximized,isFirstCalculated,userFlags,insertAfter\n";
        EXPECT_EQ(out, expected) << section;
    }
    EXPECT_NE(ReadSettings().find("insertAfter=LAYOUT_WINDOW_VISIBLE_PROJECT"), std::string::npos);
    EXPECT_NE(ReadSettings().find("position=5, 6, 70, 80"), std::string::npos);

    // Saving switched off: nothing is touched, and success is reported.
    const std::string before = ReadSettings() + "[SaveLayout]\nSaveLayout=0\n";
    WriteSettings(before);
    // The position changes first, so that a write that went through would show in the file.
    map[0x4].position = RECT{1, 1, 2, 2};
    EXPECT_TRUE(WriteLayoutWindowInfo(LAYOUT_LOCATION_USER, "Edit", 0x4, map, preset, 4));
    EXPECT_EQ(ReadSettings(), before);
}

} // namespace

namespace {

// The writes of a save, gathered: the settings file ends exactly as the writes one by one leave
// it (python's configparser reads the values back), and it is replaced once, not once a key.
TEST_F(LayoutSectionsTest, GatheredWritesLeaveTheFileAsSingleWritesDoReplacingItOnce) {
    const std::string start = "[Kept]\r\nname=Movanto\r\n\r\n[LAYOUT:OLD]\r\nflags=1\r\n\r\n[LAYOUT]\r\ncount=9\r\n"
                              "stale=1\r\n";
    auto writeAll = [] {
        // A null key removes the whole section; a null value, as for "stale" below, removes that
        // one key.
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT:OLD", nullptr, nullptr);
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT", "0", "Edit");
        // Section and key are matched without regard to case: this replaces count=9 in [LAYOUT]
        // and keeps the key's spelling, rather than adding a second section or key.
        WriteLayoutInt(LAYOUT_LOCATION_USER, "layout", "COUNT", 1);
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT", "stale", nullptr);
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT:EDIT", "flags", "LAYOUT_WINDOW_VISIBLE_VIDEO");
        // The second write to the same key has to win, so gathered writes must be applied in the
        // order they were made.
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT:EDIT", "flags", "LAYOUT_WINDOW_VISIBLE_MAINFRAME");
        WriteLayoutText(LAYOUT_LOCATION_USER, "LAYOUT:EDIT", "version", "2");
    };
    WriteSettings(start);
    writeAll();
    const std::string oneByOne = ReadSettings();

    WriteSettings(start);
    struct stat before {};
    ASSERT_EQ(stat(SettingsPath().c_str(), &before), 0);
    {
        // The batch lives in its own block because its end is what writes the file; the checks on
        // the result must come after the closing brace.
        LayoutWriteBatch batch;
        writeAll();
        EXPECT_EQ(ReadSettings(), start) << "nothing is written before the batch ends";
    }
    struct stat after {};
    ASSERT_EQ(stat(SettingsPath().c_str(), &after), 0);
    // Writing into the existing file would keep its inode number.
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole, as a new file";
    EXPECT_EQ(ReadSettings(), oneByOne);

    const std::string py = testsupport::SystemPython();
    ASSERT_FALSE(py.empty());
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(py + " -c \"import configparser,sys; c=configparser.RawConfigParser(); "
                                           "c.optionxform=str; c.read(sys.argv[1]); "
                                           "print(sorted(c.sections()), dict(c['LAYOUT']), dict(c['LAYOUT:EDIT']))\" '" +
                                          SettingsPath() + "'",
                                      &out),
              0);
    EXPECT_EQ(out, "['Kept', 'LAYOUT', 'LAYOUT:EDIT'] {'count': '1', '0': 'Edit'} "
                   "{'flags': 'LAYOUT_WINDOW_VISIBLE_MAINFRAME', 'version': '2'}\n");
}

} // namespace
