// The capture dialog's rules that need no window, as tables of cases, and its settings read back
// by crudini from the file the dialog writes.
#include "capture/CaptureDlg.h"
#include "capture/CaptureDlgRules.h"
#include "capture/CaptureOptions.h"
#include "capture/RecordDecisionDlg.h"
#include "core/AppServices.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <cstdlib>
#include <cstdio>
#include <set>
#include <vector>
#include <string>

namespace {

// The flags are settled first, and the title, skin and section are all looked up from the result.
// Flags of 0 take the template's default, 23 or 5, and other values stay as given. The section
// turns on bit 2: 23, 50, 3 and 2 contain it and lead to SCREENCAPTURE, 5 does not. Template 2660
// keeps its own title and skin even with that bit set.
TEST(CaptureDialogRules, OptionFlagsTitlesSkinsAndSectionsFollowTheTemplate) {
    struct Case {
        int templateId, flags, settled;
        UINT title;
        const char* skin;
        const char* section;
    } cases[] = {
        {2667, 0, 23, 7091, "CCaptureDlg.ini", "SCREENCAPTURE"}, // 23 holds the screen bit
        {2660, 0, 5, 7090, "CStopMotionCaptureDlg.ini", "ANALOGRECORDVIDEO"},
        {2667, 5, 5, 7091, "CCaptureDlg.ini", "ANALOGRECORDVIDEO"},
        {2667, 50, 50, 7981, "CCaptureDlgScreencap.ini", "SCREENCAPTURE"}, // screen, no devices
        {2667, 3, 3, 7091, "CCaptureDlg.ini", "SCREENCAPTURE"},            // both lists
        {2660, 2, 2, 7090, "CStopMotionCaptureDlg.ini", "SCREENCAPTURE"},  // single frames win
    };
    for (const Case& c : cases) {
        // Names the failing row by one number: template 2667 with flags 50 shows as 2667050.
        SCOPED_TRACE(c.templateId * 1000 + c.flags);
        const int flags = SettleCaptureOptionFlags(c.templateId, c.flags);
        EXPECT_EQ(c.settled, flags);
        EXPECT_EQ(c.title, CaptureDialogTitleId(c.templateId, flags));
        EXPECT_STREQ(c.skin, CaptureDialogSkinFile(c.templateId, flags));
        EXPECT_STREQ(c.section, CaptureSettingsSection(flags));
    }
}

// Option bits are translated, not copied. 0x22 is 0x20 with 0x02, giving 0x40000 and 0x200,
// together 0x40200. The bits 0x02 and 0x04 count only beside 0x20, so 0x06 gives 0, while 0x18
// needs no such partner and becomes 0x1800.
TEST(CaptureDialogRules, TakeFlagsComeFromThePreviewTheDeviceAndThePostRecordingOptions) {
    struct Case {
        bool video, audio, bound, screen;
        uint32_t options, flags;
    } cases[] = {
        {true, false, false, false, 0, 0x1},         {true, true, true, false, 0, 0x7},
        {false, true, false, true, 0, 0x0},          // a screen recording hears nothing
        {true, false, false, true, 0, 0x200001},     // silent screen recording
        {false, false, false, false, 0x20, 0x40000}, // scene detection
        {false, false, false, false, 0x22, 0x40200}, // ... saved as takes
        {false, false, false, false, 0x24, 0x40400}, // ... into the movie
        {false, false, false, false, 0x06, 0x0},     // scene options without detection
        {false, false, false, false, 0x18, 0x1800},  // commercials and chapters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(c.flags, CaptureTakeFlags(c.video, c.audio, c.bound, c.screen, c.options));
    }
}

// The maximum is the whole minutes that fit in 2 GiB at the given bytes per second: 2147483648 /
// (192000 * 60) is 186.4, so 186. A rate of 0 must give 0 instead of a division by zero. At
// 35791394 one minute takes 2147483640 bytes and just fits; one byte per second more passes the
// limit and gives 0. Without a known rate the maximum is 999.
TEST(CaptureDialogRules, TheTimeLimitsMaximumFollowsTheDataRate) {
    struct Case {
        bool have;
        uint32_t rate;
        int maximum;
    } cases[] = {
        {false, 192000, 999}, {true, 192000, 186}, // 2 GiB of 48 kHz stereo sound: 186.4 minutes
        {true, 0, 0},         {true, 1, 35791394}, {true, 35791394, 1}, {true, 35791395, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.maximum, CaptureTimeLimitMaximum(c.have, c.rate)) << c.rate;
    // Values outside 1 to 999 are sent as 999, so 0 and negative minutes mean the longest limit,
    // not an immediate stop.
    for (int minutes : {0, -3, 1000})
        EXPECT_EQ(999, CaptureLimitMinutesToSend(minutes));
    EXPECT_EQ(1, CaptureLimitMinutesToSend(1));
    EXPECT_EQ(999, CaptureLimitMinutesToSend(999));
}

// The system drive stops below 100 MiB and another drive below 25 MiB; exactly the threshold still
// records. The second figure is taken off the free space first: 30 MiB less 5 MiB and one byte
// falls one byte short of 25 MiB, so that recording stops.
TEST(CaptureDialogRules, ARecordingStopsAtTheDrivesThreshold) {
    const int64_t mb = 1024 * 1024;
    struct Case {
        int64_t free, table;
        bool system, stops;
    } cases[] = {
        {100 * mb, 0, true, false},    {100 * mb - 1, 0, true, true},      {25 * mb, 0, false, false},
        {25 * mb - 1, 0, false, true}, {30 * mb, 5 * mb + 1, false, true}, {99 * mb, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stops, CaptureMustStopForSpace(c.free, c.table, c.system)) << c.free << " " << c.system;
    // Both amounts come off the last measured figure: 600 - 40 - 60 = 500.
    EXPECT_EQ(500 * mb, CaptureFreeSpaceEstimate(600 * mb, 40 * mb, 60 * mb));
    // 120 less 21 leaves 99 MiB and asks for a new measurement; 120 less 20 leaves exactly 100 and
    // does not.
    EXPECT_TRUE(CaptureMustMeasureFreeSpace(120 * mb, 21 * mb));
    EXPECT_FALSE(CaptureMustMeasureFreeSpace(120 * mb, 20 * mb));
}

// Both limits are shares of the captured frames and must be exceeded: 1000 / 25 = 40 for skipped
// frames, 1000 / 100 = 10 for inserted ones. The skipped figure is first cut down to the inserted
// one, so 41 skipped with 11 inserted counts as 11 and stays quiet, while the 11 inserted frames
// do warn.
TEST(CaptureDialogRules, FrameWarningsAfterATake) {
    struct Case {
        int64_t skipped, inserted, captured;
        bool burn, skippedWarning, insertedWarning;
    } cases[] = {
        {40, 100, 1000, false, false, true}, // 40 = 1000 / 25: no skip warning
        {41, 100, 1000, false, true, true},
        {41, 0, 1000, false, false, false},  // no writer count: the skipped figure is limited to 0
        {41, 10, 1000, false, false, false}, // 10 = 1 %: not above
        {41, 11, 1000, false, false, true},
        {500, 500, 1000, true, false, false}, // burning after recording says nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skipped * 1000 + c.inserted);
        EXPECT_EQ(c.skippedWarning, CaptureWarnSkippedFrames(c.skipped, c.inserted, c.captured, c.burn));
        EXPECT_EQ(c.insertedWarning, CaptureWarnInsertedFrames(c.inserted, c.captured, c.burn));
    }
}

TEST(CaptureDialogRules, TheRecordFilesExtensionFollowsTheSubtype) {
    const GUID jpegFrames = {0xAFA28FD6, 0x006B, 0x49B9, {0xB6, 0x75, 0xE7, 0xE4, 0xAB, 0x39, 0xCB, 0xF9}};
    EXPECT_STREQ(".WOXV", CaptureRecordExtension(jpegFrames));
    EXPECT_STREQ(".MPG", CaptureRecordExtension(MEDIASUBTYPE_MPEG2_VIDEO));
    const GUID avi = {0xE436EB88, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
    EXPECT_STREQ(".AVI", CaptureRecordExtension(avi));
    // A subtype without a file type of its own gives an empty string, not a null pointer.
    EXPECT_STREQ("", CaptureRecordExtension(MEDIASUBTYPE_YUY2));
    EXPECT_TRUE(CaptureRecordsDigitalStream(MEDIASUBTYPE_MPEG2_VIDEO));
    EXPECT_FALSE(CaptureRecordsDigitalStream(jpegFrames));
}

// The timed start fires once, at the first tick at or after the armed moment, also when the
// timer's ticks skip that very second.
TEST(CaptureDialogRules, TheTimedStartFiresOnceAtTheFirstTickAtOrAfterItsMoment) {
    // A whole number of days, so a time of day can simply be added in seconds.
    const int64_t midnight = 20000 * 86400LL;
    CaptureTimedStart start;
    // Arm takes the present moment in full seconds but the start as seconds since midnight, here
    // 36030.
    start.Arm(midnight + 10 * 3600, 10 * 3600 + 30); // 10:00:00 armed for 10:00:30
    EXPECT_FALSE(start.Tick(midnight + 10 * 3600 + 29));
    EXPECT_TRUE(start.Tick(midnight + 10 * 3600 + 31)) << "the exact second was skipped";
    EXPECT_FALSE(start.Tick(midnight + 10 * 3600 + 32)) << "once only";
    // A moment already past today is tomorrow's.
    start.Arm(midnight + 10 * 3600, 9 * 3600);
    // 9:00 had passed when it was armed at 10:00, so even 23:00 of the same day is too early.
    // Arming again also makes a start that has fired ready once more.
    EXPECT_FALSE(start.Tick(midnight + 23 * 3600));
    EXPECT_TRUE(start.Tick(midnight + 86400 + 9 * 3600));
}

TEST(CaptureDialogRules, StatisticsTexts) {
    // 3665 seconds are 3600 + 60 + 5. Negative times are shown as zero.
    EXPECT_EQ("1hr: 1min: 5sec", CaptureElapsedText("%I64dhr: %I64dmin: %I64dsec", 3665));
    EXPECT_EQ("0hr: 0min: 0sec", CaptureElapsedText("%I64dhr: %I64dmin: %I64dsec", -2));
    // The groups are joined by a no-break space, two bytes in UTF-8. The literal is split after it
    // because a hex escape runs on through following digits and would swallow the 234.
    EXPECT_EQ("1\xC2\xA0"
              "234\xC2\xA0"
              "567",
              CaptureGroupedNumber(1234567));
    EXPECT_EQ("999", CaptureGroupedNumber(999));
    EXPECT_EQ("-1\xC2\xA0"
              "000",
              CaptureGroupedNumber(-1000));
    EXPECT_EQ(0, CaptureLevelDecibels(32768));
    // The sign of the sample does not matter: 16384 is half of full scale, and 20 * log10(0.5) is
    // about -6.
    EXPECT_EQ(-6, CaptureLevelDecibels(-16384));
    EXPECT_EQ("Enregistrement", CaptureDefaultName("Enregistrement..."));
}

// The settings the dialog writes, as crudini reads them, and read back into a fresh record.
TEST(CaptureOptionsRules, ChecksOpenFromTheWordAndOkWritesItBack) {
    // The mode decides which bit means scene detection: 0x20 for the capture dialog, 0x1 for the
    // other one. The same word 5 therefore opens with scenes unticked in the first and ticked in
    // the second.
    const int capture = CAPTURE_OPTIONS_FROM_CAPTURE, other = 0;
    struct Open {
        uint32_t word;
        int mode;
        CaptureOptionChecks checks; // scenes, scene takes, into movie, commercials, chapters
    } opens[] = {
        {5, capture, {false, false, true, false, false}}, // the default: bit 1 is not the capture's scene bit
        {5, other, {true, false, true, false, false}},
        {0x20 | 2, capture, {true, true, false, false, false}},
        {0x20, other, {false, false, false, false, false}},
        {8 | 0x10, capture, {false, false, false, true, true}},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(testing::Message() << "word " << o.word << " mode " << o.mode);
        EXPECT_EQ(CaptureOptionChecksOf(o.word, o.mode), o.checks);
    }
    // The new word is built on the old one, so bits that no check stands for survive: 0x108 with
    // just chapters ticked loses 0x8, gains 0x10 and keeps 0x100. With scenes unticked, 0x2 and
    // 0x4 are cleared even though their checks are still set.
    struct Ok {
        uint32_t before;
        int mode;
        CaptureOptionChecks checks;
        uint32_t after;
    } oks[] = {
        {0, capture, {true, false, false, false, false}, 0x20}, // the capture dialog's bit, not bit 1
        {0, other, {true, false, false, false, false}, 0x1},
        {0x1, capture, {true, true, true, false, false}, 0x1 | 0x20 | 2 | 4}, // bit 1 stays as it was
        {0x20 | 2 | 4, capture, {false, true, true, false, false}, 0},        // no scenes: no scene takes
        {0x100 | 0x8, other, {false, false, false, false, true}, 0x100 | 0x10},
        {0, capture, {false, false, false, true, false}, 0x8},
    };
    for (const Ok& o : oks) {
        SCOPED_TRACE(testing::Message() << "before " << o.before << " mode " << o.mode);
        EXPECT_EQ(CaptureOptionWordOf(o.before, o.checks, o.mode), o.after);
    }
}

// Ticking scenes opens its two sub-options, and ticking commercials opens the modes; either one
// closes chapters. Ticking chapters closes the others and opens its own settings. With nothing
// ticked, the three main checks are all open, so a person can start from any side.
TEST(CaptureOptionsRules, ChaptersExcludeScenesAndCommercials) {
    struct Case {
        CaptureOptionChecks checks;
        CaptureOptionEnables
            enables; // scenes, takes, into movie, commercials, modes, chapters, chapter settings
    } cases[] = {
        {{false, false, false, false, false}, {true, false, false, true, false, true, false}},
        {{true, false, false, false, false}, {true, true, true, true, false, false, false}},
        {{false, false, false, true, false}, {true, false, false, true, true, false, false}},
        {{true, true, false, true, false}, {true, true, true, true, true, false, false}},
        {{false, false, false, false, true}, {false, false, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.checks.scenes << c.checks.commercials << c.checks.chapters);
        EXPECT_EQ(CaptureOptionEnablesOf(c.checks), c.enables);
    }
    int count = 0;
    const CaptureBurnDiscType* types = CaptureBurnDiscTypes(&count);
    std::vector<std::pair<UINT, int32_t>> got;
    for (int i = 0; i < count; ++i)
        got.emplace_back(types[i].text, types[i].code);
    // Order matters as well as content. The codes do not follow the positions, the second entry
    // having code 3, so an index must be turned into a code through this table.
    EXPECT_EQ(got, (std::vector<std::pair<UINT, int32_t>>{{2884, 0}, {2887, 3}, {2885, 2}, {2886, 1}}));
}

TEST(CaptureOptionsRules, ATakeFolderIsNeverOneThatExists) {
    // Builds the set of names in use: the plain one and the numbered ones up to the given number.
    auto suffixed = [](int last) {
        std::set<std::string> taken = {"/t/Rec"};
        for (int n = 1; n <= last; ++n) {
            char name[32];
            // %03d sets a least width, not a limit, so 1000 simply takes four digits.
            std::snprintf(name, sizeof name, "/t/Rec%03d", n);
            taken.insert(name);
        }
        return taken;
    };
    // The plain name is tried before the numbers start at 001. A slash at the end of the parent is
    // not doubled, and an empty parent gives an empty result rather than a folder in the root.
    struct Case {
        std::set<std::string> taken;
        const char* parent;
        const char* chosen;
    } cases[] = {
        {{}, "/t", "/t/Rec"},
        {{"/t/Rec"}, "/t/", "/t/Rec001"},
        {suffixed(998), "/t", "/t/Rec999"},
        {suffixed(999), "/t", "/t/Rec1000"}, // past 999 the count goes on
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // Existence is asked through the callback, so the cases need no real folders.
        EXPECT_EQ(
            ChooseTakeFolder(c.parent, "Rec", [&](const std::string& p) { return c.taken.count(p) > 0; }),
            c.chosen);
    }
}

TEST(CaptureDialogSettingsFile, TheDialogsSettingsGoRoundTheFile) {
    if (testsupport::RunCommand("command -v crudini >/dev/null") != 0)
        GTEST_SKIP() << "crudini is needed";
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("movanto.ini");
    // The settings file is shared by the whole program, so the previous one is kept and put back
    // at the end.
    const CString before = CAppServices::GetSettingsFile();
    CAppServices::SetSettingsFile(file.c_str());
    CaptureDialogSettings s;
    s.videoDriver = "Movanto Test Pattern Camera";
    // Backslashes and a # sign are characters an INI writer or reader may treat specially; the
    // name has to return unchanged.
    s.deviceDescription = "@device:pnp:\\\\?\\test#camera";
    s.audioDriver = "";
    s.x = 720;
    s.y = 576;
    s.frameRate = 0.04;
    s.quality = 70;
    s.timeLimit = 3;
    s.flags = 5;
    s.videoInput = 3;
    s.audioInput = 0; // not written
    SaveCaptureDialogSettings("ANALOGRECORDVIDEO", s);
    // Reads one key with an independent parser, so an error shared by the program's own writer and
    // reader would still show. The line end that crudini prints is cut off before comparing.
    const auto read = [&](const char* key) {
        std::string out;
        testsupport::RunCommand("crudini --get '" + file + "' ANALOGRECORDVIDEO " + key, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    };
    EXPECT_EQ("Movanto Test Pattern Camera", read("VideoDriver"));
    EXPECT_EQ("720", read("X"));
    EXPECT_EQ("576", read("Y"));
    // The rate is stored as text with ten decimals.
    EXPECT_EQ("0.0400000000", read("FRAMERATE"));
    EXPECT_EQ("70", read("QUALITY"));
    EXPECT_EQ("5", read("FLAGS"));
    EXPECT_EQ("3", read("VideoInput"));
    // The 0 was left out of the file, so the tool prints nothing for this key.
    EXPECT_EQ("", read("AudioInput"));
    CaptureDialogSettings back;
    EXPECT_FALSE(back.Loaded()) << "a fresh record is not loaded";
    LoadCaptureDialogSettings("ANALOGRECORDVIDEO", &back);
    EXPECT_TRUE(back.Loaded());
    EXPECT_EQ(s.videoDriver, back.videoDriver);
    EXPECT_EQ(s.deviceDescription, back.deviceDescription);
    EXPECT_EQ(720, back.x);
    EXPECT_DOUBLE_EQ(0.04, back.frameRate);
    EXPECT_EQ(5u, back.flags);
    EXPECT_EQ(3, back.videoInput);
    // A stored 0 does not come back as 0: the missing key makes the loader use 4097.
    EXPECT_EQ(4097, back.audioInput) << "the default of a key not written";
    // Another section keeps its own values.
    CaptureDialogSettings screen;
    // Nothing was saved under this section, so the record stays unloaded although the file exists.
    LoadCaptureDialogSettings("SCREENCAPTURE", &screen);
    EXPECT_FALSE(screen.Loaded());
    // Reached even when a check above fails, since only EXPECTs follow the switch to the temporary
    // file.
    CAppServices::SetSettingsFile(before);
}

} // namespace

namespace {

// What each button of the source choice chooses and what the choice starts; the copy choices.
TEST(RecordingSourceChoice, ButtonsChoicesAndCommands) {
    // The previous choice matters for the digital button, which keeps an earlier 32 or 128 and
    // otherwise gives 2. The audio button replaces an earlier 32 with 8, and cancelling gives -1
    // whatever was chosen before.
    struct Case {
        int button;
        int32_t before;
        bool alternative;
        int32_t choice;
        UINT command;
    } cases[] = {
        {IDC_RECDEC_ANALOG, 0, false, 1, 33405},
        {IDC_RECDEC_ANALOG, 0, true, 256, 0}, // its command has no handler: nothing is sent
        {IDC_RECDEC_DIGITAL, 0, false, 2, 33311},
        {IDC_RECDEC_DIGITAL, 32, false, 32, 33419}, // "Enregistrer DV au format MPEG" kept
        {IDC_RECDEC_DIGITAL, 128, false, 128, 35093},
        {IDC_RECDEC_AUDIO, 32, false, 8, 33192},
        {IDC_RECDEC_CLOSE_AUDIO, 0, false, 16, 34175},
        {IDC_RECDEC_DV_MPEG, 0, false, 32, 33419},
        {IDC_RECDEC_PLAYOUT, 0, false, 64, 34377},
        {IDC_RECDEC_HDV, 0, false, 128, 35093},
        {IDC_RECDEC_SCREENCAP, 0, false, 512, 35298},
        {IDCANCEL, 8, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const int32_t choice = RecordChoiceOfButton(c.button, c.before, c.alternative);
        EXPECT_EQ(c.choice, choice);
        // The choice just returned is fed straight in, so each row checks the whole way from
        // button to command. A command of 0 means there is nothing to send, as for 256 and -1.
        EXPECT_EQ(c.command, RecordChoiceCommand(choice));
    }
    EXPECT_EQ(34179u, CopyChoiceCommand(1));
    EXPECT_EQ(34180u, CopyChoiceCommand(2));
    // The third copy choice leads to the same command as the analog source.
    EXPECT_EQ(33405u, CopyChoiceCommand(3));
}

} // namespace
