// The capture engine object: take names beside Python's strptime (two in one second apart at
// once), the section "VCR" read and written beside crudini, the record preset scan, and the
// engine on the test camera (inputs, channels, no sound device for "Aucun enregistrement").
#include "TestSupport.h"
#include "capture/CaptureEngine.h"
#include "capture/ChannelStore.h"
#include "capture/DSCaptureCtrl.h"
#include "core/AppServices.h"

#include <dshow/CaptureDevices.h>
#include <dshow/graph.h>
#include <win32/messagebox.h>
#include <win32/timeapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Command output ends in a line end, which would spoil a comparison with a bare value. Only
// trailing CR and LF go, so spaces stay, and a string of line ends alone becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

TEST(CaptureEngineNames, TakesAreNamedByTheTimeAndApartAtOnceWithinOneSecond) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.str() + "/";
    // The clock starts before the first name is asked for, so the limit of 900 ms further down
    // covers four names and the files written between them.
    const auto started = std::chrono::steady_clock::now();
    const std::string first = static_cast<const char*>(MakeCaptureFileName((folder + "old.WOXV").c_str(), true, true));
    // With a start position of 0, rfind tests only the beginning of the string, so this is a
    // prefix check. The same idiom serves the other prefix checks below.
    ASSERT_EQ(0u, first.rfind(folder, 0)) << first;
    ASSERT_GT(first.size(), folder.size() + 5);
    EXPECT_EQ(".WOXV", first.substr(first.size() - 5));
    // The length check above leaves at least one character between the folder and the five of
    // ".WOXV", so the count passed to substr cannot wrap below zero. Nothing of "old" may survive
    // here, since the next step parses the whole stamp as a time.
    const std::string stamp = first.substr(folder.size(), first.size() - folder.size() - 5);
    std::string parsed;
    // strptime raises on a mismatch and also on text left over, and Python then exits with a
    // nonzero status. Status 0 therefore means that the stamp is a time and nothing more: a first
    // name in an empty folder carries no counter.
    ASSERT_EQ(0, testsupport::RunCommand("/usr/bin/python3 -c 'import sys, datetime; "
                                         "print(datetime.datetime.strptime(sys.argv[1], \"%d-%m-%Y_%HHeure%M-%S\"))' '" +
                                             stamp + "'",
                                         &parsed))
        << stamp;
    // Files of the folder that begin with the name keep it from being taken again.
    std::ofstream(first).put('x');
    std::vector<std::string> names = {first};
    for (int i = 0; i < 3; ++i) {
        // Each name is turned into a file before the next one is asked for, because a name counts
        // as taken only once a file in the folder begins with it.
        names.push_back(static_cast<const char*>(MakeCaptureFileName((folder + "x.WOXV").c_str(), false, true)));
        std::ofstream(names.back()).put('x');
    }
    const auto took = std::chrono::steady_clock::now() - started;
    // The stamp resolves whole seconds, so keeping the names apart by waiting for the clock would
    // need well over this limit for four of them.
    EXPECT_LT(took, std::chrono::milliseconds(900)) << "no waiting for the next second";
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t k = i + 1; k < names.size(); ++k)
            EXPECT_NE(names[i], names[k]);
    // Within the same second the counter follows the stamp; names of another second stand alone.
    if (names[1].rfind(folder + stamp, 0) == 0)
        EXPECT_EQ(folder + stamp + " (2).WOXV", names[1]);
    const std::string alone = static_cast<const char*>(MakeCaptureFileName((folder + "a.mpg").c_str(), false, false, true));
    EXPECT_EQ(std::string::npos, alone.find('/')) << "nameOnly: no folder";
    EXPECT_EQ(".mpg", alone.substr(alone.size() - 4));
}

// Expected indexes follow from the order of the lists. Id 42 ends the scan: ids 40, 42, 43 give 1,
// and 43 is not reached. If the entry with 42 has another type, the scan ends without taking it,
// so the fifth case gives -1 although index 2 would fit. Id 45 is passed over: 40, 45 gives 0,
// while 40, 45, 43 gives 2. Empty lists give -1.
TEST(CaptureEngineNames, TheRecordPresetIsTheLastOfItsTypeUpToTheFirstDvdPreset) {
    struct Case {
        std::vector<uint32_t> types, ids;
        int preset;
    } cases[] = {
        {{1024, 1024, 1024}, {40, 41, 43}, 2},
        {{1024, 1024, 1024}, {40, 42, 43}, 1},
        {{1024, 1024, 1024}, {40, 45, 43}, 2},
        {{1024, 1024}, {40, 45}, 0},
        {{1024, 512, 1024}, {45, 42, 43}, -1},
        {{0xFFFFFFFFu, 1024}, {41, 44}, 1},
        {{}, {}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.preset, FindRecordPreset(c.types, c.ids));
}

// Gives each test its own settings file in a temporary folder. The settings file is a program-wide
// choice, so the former one is saved in SetUp and put back in TearDown, which runs before m_dir is
// destroyed.
class CaptureEngineSettings : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = CAppServices::GetSettingsFile();
        m_file = m_dir.file("settings.ini");
        CAppServices::SetSettingsFile(m_file.c_str());
    }
    void TearDown() override { CAppServices::SetSettingsFile(m_old); }
    // Reads one key of the section with an independent tool, so that a mistake shared by the
    // engine's reader and writer can't hide. The command's status is not looked at; a key that is
    // missing shows up as a failed comparison in the caller.
    std::string Crudini(const char* key) {
        std::string out;
        testsupport::RunCommand("crudini --get '" + m_file + "' VCR " + key, &out);
        return Trim(out);
    }
    testsupport::ScopedTempDir m_dir;
    std::string m_file;
    CString m_old;
};

TEST_F(CaptureEngineSettings, SectionVcrReadsItsDefaultsAndOddValuesAndIsWrittenAsRead) {
    {
        // The inner block closes the stream, which puts the text on disk before the engine reads
        // it.
        std::ofstream out(m_file);
        out << "[VCR]\nFLAGS=-65536\nPlayVolume=-1\n";
    }
    CCaptureEngine& engine = *new CCaptureEngine;
    engine.LoadSettings("");
    // The values are taken once, right after loading. Only the first two rows have a key in the
    // file, and there the odd numbers are answered as 4 and 255. The other five keys are absent,
    // so those rows pin the defaults.
    struct Read {
        const char* what;
        long value, expected;
    } read[] = {
        {"FLAGS -65536", CaptureSettings().flags, 4},
        {"PlayVolume -1", engine.PlayVolume(), 255},
        {"CurrentPreset", engine.CurrentPreset(), -1},
        {"VideoInput", engine.VideoInput(), 1},
        {"AudioInput", engine.AudioInput(), 4097},
        {"RecVolume", engine.RecordVolume(), 85},
        {"AntiInterLace", CaptureSettings().antiInterlace, 1},
    };
    for (const Read& r : read)
        EXPECT_EQ(r.expected, r.value) << r.what;
    EXPECT_STREQ("VCR", engine.Section());

    // CaptureSettings() is one record shared by the program, not a copy per engine, so what is
    // assigned here is what engine.SaveSettings writes.
    CaptureSettings().flags = 20;
    CaptureSettings().frameRate = 25.0;
    // The driver name lives in a fixed character array, so the copy is bounded by its size. The
    // accented letter checks that text outside ASCII survives the trip through the file.
    std::snprintf(CaptureSettings().videoDriver, sizeof CaptureSettings().videoDriver, "%s", "Caméra");
    engine.SaveSettings("");
    EXPECT_EQ("20", Crudini("FLAGS"));
    // PlayVolume() answers 255 for a stored -1, yet the file still gets -1. The replacement
    // happens when the value is asked for and must not be written back as a real volume.
    EXPECT_EQ("-1", Crudini("PlayVolume")) << "unset stays unset";
    EXPECT_EQ("-1", Crudini("CurrentPreset"));
    EXPECT_EQ("25.0000000000", Crudini("FRAMERATE"));
    EXPECT_EQ("Caméra", Crudini("VideoDriver"));
    // Read back by a new engine as written.
    CCaptureEngine& again = *new CCaptureEngine;
    // Both engines exist at this point and share the one settings record, so this load also
    // refills what the first engine works with.
    again.LoadSettings("");
    EXPECT_EQ(20, CaptureSettings().flags);
    EXPECT_DOUBLE_EQ(25.0, CaptureSettings().frameRate);
    EXPECT_STREQ("Caméra", CaptureSettings().videoDriver);
    again.Release();
    engine.Release();
}

TEST_F(CaptureEngineSettings, TheEngineOpensTheCameraRoutesItsInputsAndKeepsNoSoundWhenAskedNone) {
    // These variables are set before the engine is made and the device opened, and they hold for
    // the whole process, so the end of the test removes them again.
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    setenv("MOVANTO_TEST_TUNER", "1-3:1,2,3", 1);
    // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialized on this thread,
    // so several tests can make this call in one process.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    {
        // No LoadSettings call follows in this test; the engine picks the file up by itself, so it
        // has to be complete before the engine is created.
        std::ofstream out(m_file);
        out << "[VCR]\nVideoDriver=Movanto Test Pattern Camera\nAudioDriver=Aucun enregistrement\nVideoInput=1\n"
               "AudioInput=4096\n";
    }
    CCaptureEngine* engine = new CCaptureEngine;
    EXPECT_EQ(0, engine->CanRecord()) << "no device yet";
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    ASSERT_NE(nullptr, engine->Controller());
    EXPECT_EQ(1, engine->CountCompositeInputs());
    EXPECT_EQ(1, engine->CountSVideoInputs());
    EXPECT_STREQ("Aucun enregistrement", CaptureSettings().audioDriver);
    EXPECT_TRUE(engine->Controller()->AudioDeviceName().IsEmpty()) << "no sound device was set";
    // The channel store knows the device with its two inputs.
    ASSERT_NE(nullptr, engine->ChannelStore());
    EXPECT_NE(nullptr, engine->ChannelStore()->FindDeviceGroup(static_cast<IWOXTuner*>(engine->Controller())));
    // The two are the composite and the S-Video input counted above; the tuner's channels are not
    // among them.
    EXPECT_EQ(2, engine->Controller()->InputChannelCount());

    ASSERT_EQ(S_OK, engine->Controller()->SetTunerChannel(1));
    std::vector<std::string> seen;
    // The ring has five places, three channels and two inputs. Starting on channel 1, five steps
    // up pass 2, 3, composite and S-Video and end on channel 1 again, which covers the wrap as
    // well.
    for (int i = 0; i < 5; ++i) {
        engine->TunerChannelUp();
        seen.push_back(static_cast<const char*>(engine->GetInputDescription()));
    }
    EXPECT_EQ((std::vector<std::string>{"TV 2", "TV 3", "Comp", "S-Vidéo", "TV 1"}), seen);
    EXPECT_EQ(1, engine->GetTunerChannel());
    EXPECT_EQ(1, engine->SelectCompositeInput(0));
    // Away from the tuner the answer is negative, so a caller can't take it for a channel.
    // Composite has source type 2, as VideoInput() shows next, hence -2.
    EXPECT_EQ(-2, engine->GetTunerChannel()) << "minus the source type away from the tuner";
    EXPECT_EQ(2, engine->VideoInput());
    // The file began with VideoInput=1 and AudioInput=4096; after the walk and the selection they
    // read 2 and 4097.
    EXPECT_EQ(4097, engine->AudioInput());
    EXPECT_EQ(1, engine->SetMute(1));
    EXPECT_EQ(1, engine->MuteState());
    EXPECT_EQ(1, engine->SetMute(1));
    EXPECT_EQ(1, engine->MuteState()) << "the state asked, not a toggle";
    EXPECT_EQ(S_OK, engine->CloseCaptureDevice());
    EXPECT_EQ(nullptr, engine->Controller());
    // SaveSettings was not called here and the file began with 1, so the 2 was written by the time
    // closing returned.
    EXPECT_EQ("2", Crudini("VideoInput")) << "closing keeps the settings";
    engine->Release();
    unsetenv("MOVANTO_TEST_TUNER");
    unsetenv("MOVANTO_TEST_CAPTURE");
}

} // namespace


namespace {

// A take through the engine on the manual clock: its file is named by the time in the capture
// folder and the take list holds it.
TEST_F(CaptureEngineSettings, ARecordingBecomesATakeNamedByTheTime) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    {
        std::ofstream out(m_file);
        out << "[VCR]\nVideoDriver=Movanto Test Pattern Camera\nAudioDriver=Aucun enregistrement\nVideoInput=2\n";
    }
    // The tick count is fixed before the engine exists, so the whole recording runs on time that
    // moves only by AdvanceTickCount.
    win32::SetManualTickCount(true, 100000);
    CCaptureEngine* engine = new CCaptureEngine;
    // This name supplies the folder for the take. Its "take" part must not reach the result, which
    // is parsed below as a bare time.
    engine->SetCurrentFileName((m_dir.str() + "/take.avi").c_str());
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    // GTEST_SKIP leaves the test at once, so the engine and the clock are dealt with before it. A
    // tick count left on manual would stand still for the tests that follow.
    if (engine->RecordPreset() < 0) {
        engine->Release();
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "the platform's camera offers no record preset here";
    }
    const HRESULT started = engine->StartRecording(0x100);
    if (started != S_OK) {
        engine->Release();
        win32::SetManualTickCount(false);
        GTEST_SKIP() << "no record writer module";
    }
    EXPECT_TRUE(engine->IsRecording());
    // 25 steps of 40 ms move the clock by one second. The short sleep gives the graph's threads a
    // chance to work between steps.
    for (int i = 0; i < 25; ++i) {
        win32::AdvanceTickCount(40);
        Sleep(2);
    }
    EXPECT_EQ(S_OK, engine->StopRecordingEx(FALSE));
    EXPECT_FALSE(engine->IsRecording());
    ASSERT_EQ(1, engine->Count());
    RecordItem* take = nullptr;
    ASSERT_TRUE(engine->GetTake(0, &take));
    RecordItemBaseInfo* info = nullptr;
    take->GetBaseInfoPtr(&info);
    const std::string path = info->basePath;
    ASSERT_EQ(0u, path.rfind(m_dir.str() + "/", 0)) << path;
    const std::string file = path.substr(m_dir.str().size() + 1);
    // The extension is cut at the last dot instead of being assumed, since the stamp itself has no
    // dot. A counter such as " (2)" would stay in and fail the parse.
    const std::string stamp = file.substr(0, file.rfind('.'));
    std::string parsed;
    EXPECT_EQ(0, testsupport::RunCommand("/usr/bin/python3 -c 'import sys, datetime; "
                                         "datetime.datetime.strptime(sys.argv[1], \"%d-%m-%Y_%HHeure%M-%S\")' '" +
                                             stamp + "'",
                                         &parsed))
        << file;
    // The engine is closed and released while the clock is still manual, so it doesn't meet the
    // jump to the real tick count.
    engine->CloseCaptureDevice();
    engine->Release();
    win32::SetManualTickCount(false);
    unsetenv("MOVANTO_TEST_CAPTURE");
}

} // namespace

namespace {

// A snapshot of the preview on the real clock passes jpeginfo and becomes a take; a preview
// without the snapshot branch gives no picture and the message 3521.
TEST_F(CaptureEngineSettings, ASnapshotOfThePreviewIsAJpegTake) {
    setenv("MOVANTO_TEST_CAPTURE", "1", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    {
        std::ofstream out(m_file);
        out << "[VCR]\nVideoDriver=Movanto Test Pattern Camera\nAudioDriver=Aucun enregistrement\nVideoInput=2\n";
    }
    CCaptureEngine* engine = new CCaptureEngine;
    ASSERT_EQ(S_OK, engine->OpenDevice(FALSE));
    // The modes differ in a single bit: 193 is 0xC1, which is 0x81 with 0x40 added. Only the first
    // is expected to yield a picture.
    struct Case {
        DWORD mode;
        bool picture;
    } cases[] = {{0x81, true}, {193, false}};
    for (const Case& k : cases) {
        // Each case builds its own preview, so whatever the previous one left running is stopped
        // first. On the first pass nothing is running, and the result is not checked.
        engine->StopCapture();
        if (FAILED(engine->StartPreview(k.mode))) {
            engine->Release();
            GTEST_SKIP() << "no preview on this platform";
        }
        const int before = engine->Count();
        std::vector<std::string> asked;
        // The hook collects message texts and gives the default answer, so no message box waits
        // for a user. It refers to the local "asked" and is therefore removed right after the
        // call, before that vector goes out of scope.
        win32::SetAnswerHook([&](const win32::Question& q) {
            asked.push_back(q.text);
            return q.defaultAnswer;
        });
        const HRESULT hr = engine->TakeSnapshot((m_dir.str() + "/snap.jpg").c_str());
        win32::SetAnswerHook({});
        // A refused snapshot must fail, explain itself exactly once and leave the take list as
        // long as it was.
        if (!k.picture) {
            EXPECT_EQ(E_FAIL, hr);
            ASSERT_EQ(1u, asked.size());
            EXPECT_EQ(0u, asked[0].rfind("Impossible de créer un instantané.", 0)) << asked[0];
            EXPECT_EQ(before, engine->Count());
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(before + 1, engine->Count());
        RecordItem* take = nullptr;
        ASSERT_TRUE(engine->GetTake(0, &take));
        RecordItemBaseInfo* info = nullptr;
        take->GetBaseInfoPtr(&info);
        const std::string picture = info->basePath;
        EXPECT_EQ(".jpg", picture.substr(picture.size() - 4));
        // The path comes from the take itself, not from the name passed in. jpeginfo -c checks the
        // file's integrity and reports damage through its exit status, so an empty or cut-off
        // picture fails too.
        EXPECT_EQ(0, testsupport::RunCommand("jpeginfo -c '" + picture + "'")) << picture;
    }
    engine->CloseCaptureDevice();
    engine->Release();
    unsetenv("MOVANTO_TEST_CAPTURE");
}

} // namespace
