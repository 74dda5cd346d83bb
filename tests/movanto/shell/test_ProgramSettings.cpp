/*
 * Runs the settings loader and writer against a temporary settings file and the program's global
 * records. LoadProgramSettings fills SaveSampleBase, ProgramValues, the configured folders, the
 * video engine words and the display mode map; the tests change some of these, and
 * SaveProgramSettings writes the changes back. The records outlive a test, so a test that expects
 * a load to succeed first builds a LoadedSettings, then writes the file text and only then loads.
 * The dialog test takes a longer way: it edits a copy, stores that to the file and then publishes
 * it to the records.
 */
#include "shell/ProgramSettings.h"

#include "audio/RemoteControl.h"
#include "core/ConfiguredDirectories.h"

#include "ShellTestFixture.h"
#include "core/SettingsFileCache.h"
#include "dialogs/VideoModeServices.h"
#include "model/ObjectListServices.h"
#include "core/ProgramOptionBits.h"
#include "frames/bm_lpbi_scale.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/VideoEngineFlags.h"

#include <gtest/gtest.h>

#include <map>

#include <cstring>
#include <filesystem>
#include <string>

using shelltest::SettingsFile;

namespace {

// Gives a test its own settings file and fresh start values. The destructor sets ProgramSettings
// back to null, so that a later test cannot go on reading through the pointer this one left; it
// has to load first.
struct LoadedSettings : SettingsFile {
    LoadedSettings() { SetSaveSampleBaseDefaults(); }
    ~LoadedSettings() { ProgramSettings = nullptr; }
};

} // namespace

TEST(ProgramSettingsLoader, DefaultsOwnDefaultsAndCorrections) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[Video Settings]\n"
                                       "AntiCroppingPercentTop=0\n"
                                       "AntiCroppingPercentLeft=7\n"
                                       "VEFlags=-1\n"
                                       "ExportVEFlags=85\n"
                                       "Realtime Precision=4\n"
                                       "VideoRenderStretchThreshold=11\n"
                                       "[Special]\n"
                                       "PlayDevice=3\n"
                                       "[Factors]\n"
                                       "Flags3=-1\n");
    // The argument is the number of playback devices: with 3 of them the highest index that exists
    // is 2.
    ASSERT_TRUE(LoadProgramSettings(3));
    ASSERT_EQ(GetAppSettingsRecord(), &SaveSampleBase);
    const TSaveSampleBase& s = *ProgramSettings;
    // The loader's own default wins over the start value; others keep the start value.
    EXPECT_EQ(s.ssb_PlayBufferNumber, 6);
    EXPECT_EQ(s.ssb_TestBuffer2, 4096);
    EXPECT_EQ(s.ssb_StudioBuffer, 32768);
    EXPECT_EQ(ProgramValues.pv_MouseMode, 1026);
    EXPECT_EQ(ProgramValues.pv_EPGRepresentingFlags, 3);
    EXPECT_DOUBLE_EQ(ProgramValues.pv_CommercialThreshold, 35.0);
    // A crop of 0 (stored or start value) becomes 10; others stay.
    EXPECT_EQ(s.ssb_AntiCroppingPercent[0], 10);
    // Index 1 has no key in the file, so its start value of 0 is corrected just like the stored 0
    // of the top edge. The left edge is index 2 and keeps its 7.
    EXPECT_EQ(s.ssb_AntiCroppingPercent[1], 10);
    EXPECT_EQ(s.ssb_AntiCroppingPercent[2], 7);
    // Only bits 28-31 of the stored video-effect flags are taken.
    // The export word is read whole; the engine's integers are the stored ones.
    EXPECT_EQ(VideoEngineFlags.load(), 0xF0000007u);
    // None of the bits of 85 lies in 28 to 31, so the rule for VEFlags would have lost the value;
    // the export word has no such rule.
    EXPECT_EQ(ExportVideoEngineFlags.load(), 85u);
    EXPECT_EQ(GetPreviewReduction(), 4);
    EXPECT_EQ(GetVideoRenderStretchThreshold(), 11);
    // The file holds -1, all bits set, so the result shows exactly which bits the loader lets
    // through.
    EXPECT_EQ(ProgramValues.pv_Flags3, FLAGS3_STORED_BITS_MASK);
    // Device 3 of 3 devices does not exist.
    EXPECT_EQ(ProgramValues.pv_PlayDevice, 0);
    // Neither key is in the file: these are the values that apply when nothing is stored.
    EXPECT_EQ(ProgramValues.pv_InsertMode, 1);
    EXPECT_DOUBLE_EQ(s.ssb_SyncFX, 1.0);
}

TEST(ProgramSettingsLoader, ReadsTheFileOnceAndSeesOutsideChanges) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path,
                               "[Special]\nPlayDevice=2\n[Project]\nTrackNumber=5\n[Sync]\nSyncFX=0.25\n");
    // The counter runs on from whatever was read before, so only the difference from this value
    // means anything.
    const uint64_t reads = settingsfile::ReadCount();
    ASSERT_TRUE(LoadProgramSettings(3));
    EXPECT_EQ(settingsfile::ReadCount() - reads, 1u);
    EXPECT_EQ(ProgramSettings->ssb_TrackNumber, 5);
    // Another program changes the file (same size); the next load sees it.
    testsupport::WriteFileText(f.path,
                               "[Special]\nPlayDevice=1\n[Project]\nTrackNumber=4\n[Sync]\nSyncFX=0.25\n");
    ASSERT_TRUE(LoadProgramSettings(3));
    // One more read for the second load, 2 in total. As both texts are equally long, comparing
    // file sizes alone could not have revealed the change.
    EXPECT_EQ(settingsfile::ReadCount() - reads, 2u);
    EXPECT_EQ(ProgramValues.pv_PlayDevice, 1);
    EXPECT_EQ(ProgramSettings->ssb_TrackNumber, 4);
}

// Index 2 is the last one that exists with 3 devices, so this is the other side of the limit at
// which a stored 3 falls back to 0.
TEST(ProgramSettingsLoader, PlayDeviceKeptWhenItExists) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[Special]\nPlayDevice=2\n[Sync]\nSyncFX=0.25\n");
    ASSERT_TRUE(LoadProgramSettings(3));
    EXPECT_EQ(ProgramValues.pv_PlayDevice, 2);
    EXPECT_DOUBLE_EQ(SaveSampleBase.ssb_SyncFX, 0.25);
}

// The writer compares a field with its value at loading, not with the file. TrackNumber is loaded
// as 4 and the file then gets 9 from elsewhere; the record still holds 4, and writing it would
// undo the other change.
TEST(ProgramSettingsWriter, WritesOnlyWhatChangedSinceLoading) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[Project]\nTrackNumber=4\n");
    ASSERT_TRUE(LoadProgramSettings(1));
    // Someone else changes the file meanwhile: an unchanged field must not overwrite it.
    ASSERT_TRUE(CNelk4App::WriteSettingString("Project", "TrackNumber", "9"));
    SaveSampleBase.ssb_Volume = -6;
    SaveSampleBase.ssb_FrameRate = 30000.0 / 1001.0;
    ProgramValues.pv_Flags3 = 0xFFFFFFFFu;
    ASSERT_TRUE(SaveProgramSettings());

    EXPECT_EQ(CNelk4App::ReadSettingInt("Project", "TrackNumber", 0), 9);
    EXPECT_EQ(CNelk4App::ReadSettingInt("Project", "Volume", 0), -6);
    // 30000/1001 has no finite decimal form. The text must carry at least these 18 significant
    // digits; 17 are enough to get the same double back when it is read.
    EXPECT_NE(f.Text().find("FrameRate=29.9700299700299695"), std::string::npos) << f.Text();
    // The record holds all 32 bits, but only those in the mask reach the file, so the mask applies
    // on writing as well as on loading.
    EXPECT_EQ(CNelk4App::ReadSettingInt("Factors", "Flags3", 0), static_cast<int>(FLAGS3_STORED_BITS_MASK));
    // Unchanged values, also those the loader corrected, are not written.
    EXPECT_STREQ(CNelk4App::ReadSettingString("Project", "SampleRate", "absent"), "absent");
    // The crop went from 0 to 10 during loading. That correction must not count as a change, or a
    // value the user never chose would land in the file.
    EXPECT_STREQ(CNelk4App::ReadSettingString("Video Settings", "AntiCroppingPercentTop", "absent"),
                 "absent");
    // After a completed save the last run counts as ended normally. MarkProgramRunning withdraws
    // this, so a run that stops before it can save is recognised at the next start.
    EXPECT_TRUE(LastRunEndedNormally());
    ASSERT_TRUE(MarkProgramRunning());
    EXPECT_FALSE(LastRunEndedNormally());
}

TEST(ProgramSettingsLoader, FoldersEndWithASeparatorAndAreMade) {
    LoadedSettings f;
    const std::string films = f.dir.file("Films");
    // One slash and 300 letters make 301 characters, more than the loader accepts for a folder.
    const std::string longFolder = "/" + std::string(300, 'x');
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, "/start/audio/", 0), S_OK);
    testsupport::WriteFileText(f.path,
                               "[Paths]\nExportDirectory=" + films + "\nHDDirectory=" + longFolder + "\n");
    ASSERT_TRUE(LoadProgramSettings(1));
    EXPECT_EQ(std::string(ConfiguredDirectoryBuffer(CONFIGURED_DIR_EXPORT)), films + "/");
    EXPECT_TRUE(std::filesystem::is_directory(films));
    EXPECT_STREQ(GetHDDirectory(), "/start/audio/"); // refused, never cut
    // Unchanged folders are not written back; a changed one is.
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_CAPTURE, nullptr, "/srv/capture/", 0), S_OK);
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_STREQ(CNelk4App::ReadSettingString("VideoCapture", "CaptureDirectory", ""), "/srv/capture/");
    // The stored text still lacks the separator. Neither the slash added on loading nor the
    // refusal of the long folder counts as a change, so both keys keep what the user had written.
    EXPECT_EQ(std::string(CNelk4App::ReadSettingString("Paths", "ExportDirectory", "")), films);
    EXPECT_EQ(std::string(CNelk4App::ReadSettingString("Paths", "HDDirectory", "")), longFolder);
}

TEST(ProgramSettingsLoader, AllEightWorkingFoldersAreReadAndOnlyChangedOnesWritten) {
    LoadedSettings f;
    size_t count = 0;
    const TConfiguredDirectoryKey* keys = GetConfiguredDirectoryKeys(&count);
    ASSERT_EQ(count, 8u);
    // Lines are collected by section first, because several folders share one, such as Paths; this
    // way each section header appears once in the file.
    std::map<std::string, std::string> sections;
    for (size_t i = 0; i < count; ++i) {
        // All folders start from the same known value, so one that the loader failed to read would
        // show up as /default/ in the comparison below.
        ASSERT_EQ(SetConfiguredDirectory(keys[i].kind, nullptr, "/default/", 0), S_OK);
        std::string& ini = sections[keys[i].section];
        // The capture folder was never chosen: it keeps its default.
        const std::string value = keys[i].kind == CONFIGURED_DIR_CAPTURE
                                      ? std::string("NotYetInitialized")
                                      : f.dir.file("k" + std::to_string(keys[i].kind));
        ini += std::string(keys[i].key) + "=" + value + "\n";
    }
    std::string ini;
    for (const auto& [name, lines] : sections)
        ini += "[" + name + "]\n" + lines;
    testsupport::WriteFileText(f.path, ini);
    ASSERT_TRUE(LoadProgramSettings(1));
    for (size_t i = 0; i < count; ++i) {
        const std::string expected = keys[i].kind == CONFIGURED_DIR_CAPTURE
                                         ? std::string("/default/")
                                         : f.dir.file("k" + std::to_string(keys[i].kind)) + "/";
        EXPECT_EQ(std::string(ConfiguredDirectoryBuffer(keys[i].kind)), expected) << keys[i].key;
    }
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_PICTURES, nullptr, "/pictures/", 0), S_OK);
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_STREQ(CNelk4App::ReadSettingString("ContentPath", "PicturePath", ""), "/pictures/");
    // The placeholder stays in the file: using the default folder in its place is not a change to
    // be saved.
    EXPECT_STREQ(CNelk4App::ReadSettingString("VideoCapture", "CaptureDirectory", ""), "NotYetInitialized");
    // The folder names were made from the kind numbers, and TempDirectory has kind 5. The text is
    // unchanged, without the separator the loader added in memory.
    EXPECT_EQ(std::string(CNelk4App::ReadSettingString("Paths", "TempDirectory", "")), f.dir.file("k5"));
}

TEST(ProgramSettingsRecord, DialogCopyIsAnsweredWhileItExists) {
    LoadedSettings f;
    ASSERT_TRUE(LoadProgramSettings(1));
    TSaveSampleBase* copy = new TSaveSampleBase(SaveSampleBase);
    SetSettingsDialogRecord(copy);
    EXPECT_EQ(GetAppSettingsRecord(), copy);
    // Null must be set before the copy is deleted; GetAppSettingsRecord would otherwise go on
    // handing out a pointer to freed memory.
    SetSettingsDialogRecord(nullptr);
    EXPECT_EQ(GetAppSettingsRecord(), &SaveSampleBase);
    delete copy;
}

// Uses no LoadedSettings, since that would supply a settings file. Without one, both loading and
// saving report failure instead of passing off the start values as loaded settings.
TEST(ProgramSettingsLoader, FailsWithoutSettingsFile) {
    CNelk4App::SetSettingsFile(nullptr);
    EXPECT_FALSE(LoadProgramSettings(1));
    EXPECT_FALSE(SaveProgramSettings());
}

TEST(ProgramSettingsLoader, RemoteControlPresetIsKeptUpTo255Characters) {
    const std::string longName(300, 'x');
    const struct {
        std::string stored;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"[VCR]\nRemoteControlPreset=02_Receiver.ini\n", "02_Receiver.ini"},
        {"[VCR]\nRemoteControlPreset=" + longName + "\n", longName.substr(0, 255)},
        {"[TV]\nRemoteControlPreset=elsewhere.ini\n", ""},
    };
    for (const auto& c : cases) {
        LoadedSettings f;
        testsupport::WriteFileText(f.path, c.stored + "[Special]\nMidiPlayDevice=-2\n");
        // A value from before the load gives the cases without a VCR preset their meaning: the
        // loader has to clear it, not merely leave it alone, also when the key stands under
        // another section.
        SetRemoteControlPreset("left over");
        ASSERT_TRUE(LoadProgramSettings(3));
        EXPECT_EQ(std::string(GetRemoteControlPreset()), c.kept) << c.stored;
        // A negative MIDI device is kept as stored.
        EXPECT_EQ(ProgramValues.pv_MidiPlayDevice, -2);
    }
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[Special]\nPlayDevice=0\n");
    ASSERT_TRUE(LoadProgramSettings(3));
    // With no key stored the result is 0, although the last case above left -2 in ProgramValues:
    // the loader sets the default itself.
    EXPECT_EQ(ProgramValues.pv_MidiPlayDevice, 0);
}

// The low 7 is in each result whatever the file says; bits 28 to 31 come from the file. 85 is 0x55
// and has none of them, which gives 0x00000007. 268435456 is 0x10000000, which gives 0x10000007,
// the same as with no stored value. The export word is not masked: -1 becomes 0xFFFFFFFF, and a
// missing key gives 0.
TEST(ProgramSettingsLoader, VideoEngineWordsAtStartUp) {
    struct {
        const char* stored;
        uint32_t flags, exportFlags;
    } cases[] = {{"VEFlags=85\n", 0x00000007u, 0u},
                 {"VEFlags=268435456\n", 0x10000007u, 0u},
                 {"", 0x10000007u, 0u},
                 {"ExportVEFlags=-1\n", 0x10000007u, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        LoadedSettings f;
        testsupport::WriteFileText(f.path, std::string("[Video Settings]\n") + c.stored);
        ASSERT_TRUE(LoadProgramSettings(3));
        EXPECT_EQ(VideoEngineFlags.load(), c.flags) << c.stored;
        EXPECT_EQ(ExportVideoEngineFlags.load(), c.exportFlags) << c.stored;
    }
    // Once registered, the scalers read the engine's word itself, not a copy.
    RegisterVideoEngineGeometry();
    VideoEngineFlags.store(0x3u);
    EXPECT_EQ(GetVideoEngineFlags(), 0x3u);
    // Now the other direction: a write through the scalers' setter must land in the engine's word.
    SetVideoEngineFlags(0x10000007u);
    EXPECT_EQ(VideoEngineFlags.load(), 0x10000007u);
    UseVideoEngineFlagsWord(nullptr);
}

// The settings dialog's record comes from the loaded records (not the file) and names its copy
// while open; OK's values reach the loaded records; one key table serves the loader, the writer and
// the dialog: what the dialog stores crudini reads under the loader's key.
TEST(ProgramSettingsRecord, SettingsDialogWorksOnCopiesOfTheLoadedRecords) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[Factors]\nStudioBuffer=4096\nFlags=2\n[Project]\nTrackNumber=5\n");
    ASSERT_TRUE(LoadProgramSettings(1));
    // Changed since loading: the dialog sees the program's values, not the file's.
    SaveSampleBase.ssb_StudioBuffer = 8192;
    ProgramValues.pv_Flags = 6;
    TSystemSettings* program = GetProgramSystemSettings();
    EXPECT_EQ(program->StudioBuffer(), 8192);
    EXPECT_EQ(program->Flags(), 6);
    EXPECT_EQ(program->TrackNumber(), 5);
    // A copy by value, so that the edits below stay out of the program's records until they are
    // published.
    TSystemSettings copy = *program;
    AnnounceSettingsDialogRecord(&copy.ssb);
    EXPECT_EQ(GetAppSettingsRecord(), &copy.ssb);
    copy.StudioBuffer() = 16384;
    copy.TrackNumber() = 9;
    copy.Flags() = 7;
    // Taken while the program still has its old values: StoreSystemSettings receives it next to
    // the edited record as the state before the change.
    const TSystemSettings before = *program;
    ASSERT_TRUE(StoreSystemSettings(copy, &before));
    // Storing puts the values in the file, publishing puts them in SaveSampleBase and
    // ProgramValues. With only one of the two steps, file and memory would disagree.
    PublishSystemSettings(copy);
    EXPECT_EQ(SaveSampleBase.ssb_StudioBuffer, 16384);
    EXPECT_EQ(SaveSampleBase.ssb_TrackNumber, 9);
    EXPECT_EQ(ProgramValues.pv_Flags, 7u);
    AnnounceSettingsDialogRecord(nullptr);
    EXPECT_EQ(GetAppSettingsRecord(), &SaveSampleBase);
    const std::map<std::string, std::string> stored = {
        {"Factors StudioBuffer", "16384"}, {"Project TrackNumber", "9"}, {"Factors Flags", "7"}};
    for (const auto& [where, value] : stored) {
        // Each map key is split at its first blank: "Factors StudioBuffer" gives section Factors
        // and key StudioBuffer.
        const std::string section = where.substr(0, where.find(' ')), key = where.substr(where.find(' ') + 1);
        std::string out;
        // crudini is a separate program and reads the file itself, so the answer cannot come from
        // this process's cached settings. It has to be installed for the test to pass.
        ASSERT_EQ(testsupport::RunCommand("crudini --get '" + f.path + "' '" + section + "' '" + key + "'", &out), 0)
            << where;
        EXPECT_EQ(out.substr(0, out.find('\n')), value) << where;
    }
    // The writer at exit finds nothing the dialog did not already store, and reads back the same.
    ASSERT_TRUE(SaveProgramSettings());
    ASSERT_TRUE(LoadProgramSettings(1));
    EXPECT_EQ(SaveSampleBase.ssb_StudioBuffer, 16384);
    EXPECT_EQ(ProgramValues.pv_Flags, 7u);
}

TEST(ProgramSettingsLoader, DisplayModeSectionIsLoadedAtStartAndWrittenAtExit) {
    LoadedSettings f;
    testsupport::WriteFileText(f.path, "[VideoOptiMode]\nVfW_Caps=28\nCapture_DeinterlaceFlags=7\nBare\n");
    ASSERT_TRUE(LoadProgramSettings(1));
    EXPECT_EQ(VideoOptiModeMap()["VfW_Caps"], "28");
    EXPECT_EQ(VideoOptiModeMap()["Capture_DeinterlaceFlags"], "7"); // the file over the default
    // A line with a name but no equals sign becomes an entry with an empty value.
    EXPECT_EQ(VideoOptiModeMap()["Bare"], "");
    VideoOptiModeMap()["D3dDraw_Caps"] = "4";
    ASSERT_TRUE(SaveProgramSettings());
    // This entry was added after loading, so the writer must go by the map as it stands at exit,
    // not by the keys it found in the file.
    EXPECT_EQ(CNelk4App::ReadSettingInt("VideoOptiMode", "D3dDraw_Caps", 0), 4);
    EXPECT_EQ(CNelk4App::ReadSettingInt("VideoOptiMode", "Capture_DeinterlaceFlags", 0), 7);
    // Neither the file nor the test set this entry. It comes from the map's defaults, which are
    // written too.
    EXPECT_STREQ(CNelk4App::ReadSettingString("VideoOptiMode", "DShowVMR9_Capture_DeinterlaceMode", ""),
                 "{7249B9CE-2B21-4757-ABD7-02F1947C13F8}");
    // The map outlives the test, so the entries made here must not stay for later tests.
    ResetVideoModesForTesting();
}

// The arranger's mouse mode: the stored one (the smart mode 1026 when none is) is the mode at
// start; the one the user left is written at exit.
TEST(ProgramSettingsLoader, TheMouseModeIsTakenAtStartAndKeptAtExit) {
    LoadedSettings f;
    ASSERT_TRUE(LoadProgramSettings(1));
    EXPECT_EQ(GetEditToolWord(), 1026u);
    testsupport::WriteFileText(f.path, "[DrawModeOptions]\nMouseMode=16386\n");
    ASSERT_TRUE(LoadProgramSettings(1));
    EXPECT_EQ(GetEditToolWord(), 16386u);
    // Sets only the live word, so the save has to fetch the mode from there.
    SetEditToolWord(4);
    ASSERT_TRUE(SaveProgramSettings());
    EXPECT_EQ(CNelk4App::ReadSettingInt("DrawModeOptions", "MouseMode", 0), 4);
    // The word is global; without this, the 4 would carry over into later tests.
    SetEditToolWord(2);
}
