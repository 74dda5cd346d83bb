// The TV recorder over the DVB-T tuner of MOVANTO_DVB_MUXES on the hand-set clock: it opens in the
// video monitor's place with the tuner of its settings, runs a timer recording of the guide's
// list from 20:00:00 to 20:00:40 on its 300 ms ticks (the capture starts 8 s early, stops at the
// first tick after the end, the entry leaves the list) and ffprobe reads the recording as the
// channel's MPEG-2 video and MP2 sound of 48 s. Closing it brings the settings back.
#include "television/VideoRecorder.h"

#include "capture/ControllerFactory.h"
#include "capture/DSCaptureCtrl.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "shell/ProgramSettings.h"
#include "television/BdaCaptureCtrl.h"
#include "television/TimerRecordings.h"

#include "DvbRecordGraph.h"
#include "TestSupport.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"
#include "win32/wallclock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string Probe(const std::string& args) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error " + args, &out);
    return out;
}

// Lets the running tuner deliver what it owes up to the hand-set clock's time (it has once its
// count of delivered packets stays still for some milliseconds), then moves the clock on; a
// graph being rebuilt or retuned simply goes on from where the clock is.
void Step(CRecorder& r, int stepMs) {
    auto* c = dynamic_cast<CBDACaptureCtrl*>(r.Controller());
    dshow::IDvbMuxTuning* tuning = nullptr;
    if (c && c->IsRunning() && c->TunerFilter() &&
        c->TunerFilter()->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)) ==
            S_OK) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        long long seen = tuning->PacketsDelivered();
        auto still = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < until &&
               std::chrono::steady_clock::now() - still < std::chrono::milliseconds(8)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const long long now = tuning->PacketsDelivered();
            if (now != seen) {
                seen = now;
                still = std::chrono::steady_clock::now();
            }
        }
        tuning->Release();
    }
    win32::AdvanceTickCount(stepMs);
}

} // namespace

TEST(VideoRecorder, ATimerRecordingStartsEightSecondsEarlyAndStopsAtTheFirstTickAfterItsEnd) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + TELEVISION_TESTS +
                                      "/dvb_folder.py make '" + folder + "'"),
              0);
    setenv("MOVANTO_DVB_MUXES", folder.c_str(), 1);
    setenv("MOVANTO_PROGRAM_DIR", dir.str().c_str(), 1);
    setenv("MOVANTO_SHARED_DIR", dir.file("shared").c_str(), 1);
    std::filesystem::create_directories(dir.file("Bitmaps/Default/SatFiles"));
    std::filesystem::create_directories(dir.file("shared"));
    ASSERT_EQ(testsupport::RunCommand(std::string(DVB_CHANNEL_ARCHIVE) + " '" +
                                      dir.file("Bitmaps/Default/SatFiles/DVBT_ChannelList.dat") +
                                      "' 506000 522000 > /dev/null"),
              0);
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    CAppServices::WriteSettingString("VCR", "VideoDriver", "Tuner DVB-T (fichiers TS)");
    ProgramValues.pv_VidRecFlags = 0x4A0;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    const CaptureControllerHooks before = CaptureHooks();
    RegisterBdaCaptureController();
    ToggleTimerRecordings();
    ASSERT_NE(TimerRecordings(), nullptr);

    // The recorder's mode lives in the program's global record.
    if (!SampleBase)
        ASSERT_TRUE(InitSampleBase());
    dvbrecord::ManualClock clock;
    const int64_t at20 = 1767297600; // 20:00:00 of the timer entry
    win32::SetManualWallClockUnix(at20 - 20);
    OpenRecorder();
    CRecorder* r = GetActiveRecorderObject();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetGraphicsWindow(), r) << "the recorder is the video monitor while it is open";
    auto* dvb = dynamic_cast<CBDACaptureCtrl*>(r->Controller());
    ASSERT_NE(dvb, nullptr) << "the recorder opened no DVB receiver";
    EXPECT_EQ(r->RecordMode(), kRecorderLiveDigital);
    EXPECT_EQ(ProgramValues.pv_VidRecFlags & 0x8, 0x8) << "the first opening is kept";

    // The channel of the second multiplex with a picture.
    int32_t key = -1;
    for (int i = 0; key < 0; ++i) {
        DVB_PROGRAM* p = nullptr;
        ASSERT_TRUE(dvb->GetProgramAt(&p, i)) << "no TV channel on 522000";
        if (p && CDVBCaptureController::CountVideoStreams(p) > 0 && std::string(p->name) == "Canal Onze")
            key = p->serviceId;
    }
    auto* entry = new struct_ExtendedRecordList;
    entry->startTime = std::make_unique<CTime>(static_cast<time_t>(at20));
    entry->endTime = std::make_unique<CTime>(static_cast<time_t>(at20 + 40));
    entry->channelKey = key;
    entry->title = "Journal";
    entry->recordFile = dir.file("Journal.MPG").c_str();
    TimerRecordings()->AddEntry(entry);
    ASSERT_EQ(r->PrepareNextTimerRecording(), 1);
    ASSERT_TRUE(r->HasTimerTake());

    int64_t started = 0, stopped = 0;
    for (int tick = 0; tick < 250 && !stopped; ++tick) {
        // The timer's ticks, 280 ms apart here: seven steps of the tuner's 40 ms.
        for (int i = 0; i < 7; ++i)
            Step(*r, 40);
        r->SupervisionTick();
        r->RecordingProgress();
        const bool runs = r->IsCaptureRunning();
        if (runs && !started)
            started = win32::WallClockUnix();
        if (!runs && started && !stopped)
            stopped = win32::WallClockUnix();
    }
    EXPECT_EQ(started, at20 - 8) << "the capture starts with the tuner's lead";
    EXPECT_EQ(stopped, at20 + 40) << "the capture stops at the first tick after the end (before 20:00:41)";
    EXPECT_EQ(TimerRecordings()->Count(), 0) << "the recorded entry leaves the list";
    EXPECT_FALSE(r->HasTimerTake());

    const std::string mpg = static_cast<const char*>(r->LastRecordingFile());
    ASSERT_FALSE(mpg.empty());
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpg + "'"), "mpeg\n");
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mpeg2video,\n");
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mp2\n");
    EXPECT_NEAR(std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpg + "'").c_str()), 48.0,
                0.7);

    CloseRecorder(0);
    EXPECT_EQ(GetActiveRecorderObject(), nullptr);
    EXPECT_EQ(ProgramValues.pv_RealtimePrecision, 0) << "the render precision comes back";
    ToggleTimerRecordings();
    SetCaptureControllerHooks(&before);
    unsetenv("MOVANTO_DVB_MUXES");
    unsetenv("MOVANTO_PROGRAM_DIR");
    unsetenv("MOVANTO_SHARED_DIR");
}
