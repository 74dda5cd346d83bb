// The BDA receiver's controller over the tuner of MOVANTO_DVB_MUXES: made by the capture
// engine's factory for the enumerator's BDA tuner, it finds the tuner's network type, builds the
// graph, searches the two multiplexes through its own sections filter, switches channels and
// records them through the multiplex writer; ffprobe reads the recordings.
#include "television/BdaCaptureCtrl.h"

#include "capture/DSCaptureCtrl.h"
#include "capture/ControllerFactory.h"
#include "capture/DeviceIdentification.h"
#include "core/AppServices.h"
#include "television/ServiceScan.h"

#include "DvbRecordGraph.h"
#include "TestSupport.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"

#include <devenum.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

namespace {

std::string Probe(const std::string& args) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error " + args, &out);
    return out;
}

IMoniker* FirstBdaTuner() {
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devices))))
        return nullptr;
    IEnumMoniker* monikers = nullptr;
    IMoniker* moniker = nullptr;
    ULONG got = 0;
    if (devices->CreateClassEnumerator(KSCATEGORY_BDA_NETWORK_TUNER, &monikers, 0) == S_OK) {
        monikers->Next(1, &moniker, &got);
        monikers->Release();
    }
    devices->Release();
    return moniker;
}

// Plays the running graph for seconds of the hand-set clock, as fast as the tuner plays: the
// receiver tuned once its graph ran, at the clock's time now, and the tuner plays from its lock.
void Play(CBDACaptureCtrl* c, long khz, const std::string& folder, int seconds) {
    dshow::IDvbMuxTuning* tuning = nullptr;
    ASSERT_EQ(c->TunerFilter()->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)),
              S_OK);
    const dshow::MuxTimeline timeline = dshow::ReadMuxTimeline(
        folder + "/" + dshow::DvbMuxFileName({dshow::DvbDelivery::Terrestrial, khz, 0, 0}));
    ASSERT_GT(timeline.durationMs, 0);
    for (int ms = 0; ms <= seconds * 1000; ms += 40) {
        const long long due =
            ms < dshow::kDvbMuxLockMs ? 0 : dvbrecord::PacketsDue(timeline, ms - dshow::kDvbMuxLockMs);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (tuning->PacketsPlayed() < due) {
            ASSERT_LT(std::chrono::steady_clock::now(), until)
                << "the tuner stopped playing at " << ms << " ms";
            std::this_thread::yield();
        }
        EXPECT_EQ(tuning->PacketsPlayed(), due) << ms;
        win32::AdvanceTickCount(40);
    }
    tuning->Release();
}

int OrderIndexOf(CDVBCaptureController* c, int frequency, bool tv) {
    const DvbChannelData& d = c->Channels();
    for (size_t i = 0; i < d.order.size(); ++i) {
        const DVB_SIMPLE_LIST& e = d.order[i];
        DVB_PROGRAM* p = nullptr;
        if (c->GetProgramByIndex(&p, e.transponder, e.program) && !p->scrambled &&
            d.transponders[static_cast<size_t>(e.transponder)]->tuning.value[DVB_TUNING_PARAMS::Frequency] ==
                frequency &&
            (CDVBCaptureController::CountVideoStreams(p) > 0) == tv &&
            CDVBCaptureController::CountAudioStreams(p))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TEST(BdaCaptureCtrl, TheReceiverSearchesSwitchesAndRecordsTheMuxesAsFfprobeReadsThem) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + TELEVISION_TESTS +
                                      "/dvb_folder.py make '" + folder + "'"),
              0);
    CAppServices::SetSettingsFile(dir.file("settings.ini").c_str());
    CAppServices::WriteSettingInt("Video Settings", "VidRecFlags", 0x4A0);
    setenv("MOVANTO_DVB_MUXES", folder.c_str(), 1);
    // The channel archive lies in the program's satellite-files folder.
    setenv("MOVANTO_PROGRAM_DIR", dir.str().c_str(), 1);
    std::filesystem::create_directories(dir.file("Bitmaps/Default/SatFiles"));
    const std::string archive = dir.file("Bitmaps/Default/SatFiles/DVBT_ChannelList.dat");
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    // The search runs on the real clock, the plays on a clock set by hand.
    std::optional<dvbrecord::ManualClock> clock;

    // The capture engine's factory makes the receiver's controller for the BDA tuner.
    IMoniker* moniker = FirstBdaTuner();
    ASSERT_NE(moniker, nullptr);
    const CaptureControllerHooks before = CaptureHooks();
    RegisterBdaCaptureController();
    IWOXCaptureController* made = CreateCaptureController(moniker, 0);
    SetCaptureControllerHooks(&before);
    auto* c = dynamic_cast<CBDACaptureCtrl*>(made);
    ASSERT_NE(c, nullptr);
    WOXDeviceOpenRecord open{};
    open.size = sizeof open;
    open.moniker = moniker;
    ASSERT_EQ(c->OpenVideoDevice(&open), S_OK);
    EXPECT_EQ(std::string(c->VideoDeviceName()), "Tuner DVB-T (fichiers TS)");
    EXPECT_EQ(c->NetworkType(), kDvbNetNone);

    // Without a channel the preview builds the graph alone; cable and satellite do not connect.
    ASSERT_EQ(c->SetupPreview(0x2000), S_OK);
    EXPECT_EQ(c->NetworkType(), kDvbNetTerrestrial);
    EXPECT_EQ(std::string(c->ArchivePath()), archive);
    EXPECT_TRUE(c->IsBuilt());
    c->RunGraph();
    EXPECT_TRUE(c->IsRunning());

    // The search over both multiplexes through the graph's own sections filter.
    IMpeg2Data* data = c->SectionsData();
    ASSERT_NE(data, nullptr);
    for (int khz : {506000, 522000, 538000}) {
        DVB_TUNING_PARAMS tuning;
        c->GetTuningParams(&tuning);
        tuning.value[DVB_TUNING_PARAMS::Frequency] = khz;
        c->SetTuningParams(&tuning, 0);
        ASSERT_EQ(c->PutTuneRequest(), S_OK);
        EXPECT_EQ(c->GetSignalQuality(), khz == 538000 ? 0 : 90) << khz;
        EXPECT_EQ(c->GetSignalStrength(), khz == 538000 ? 0 : 80) << khz;
        if (khz == 538000)
            continue;
        c->GetTuningParams(&tuning);
        int count = 0;
        EXPECT_EQ(ScanCurrentTransponder(data, tuning, &c->Channels(), &count, nullptr), S_OK) << khz;
        EXPECT_GT(count, 0) << khz;
    }
    data->Release();
    DvbChannelData& d = c->Channels();
    for (size_t t = 0; t < d.transponders.size(); ++t)
        for (size_t p = 0; p < d.transponders[t]->programs.size(); ++p)
            d.order.push_back({static_cast<int32_t>(t), static_cast<int32_t>(p)});
    ASSERT_EQ(c->TearDownPreview(), S_OK);
    EXPECT_FALSE(c->IsBuilt());
    clock.emplace();

    // A TV channel of the second multiplex: the graph is built for TV with its PIDs mapped.
    const int tv = OrderIndexOf(c, 522000, true);
    const int radio = OrderIndexOf(c, 522000, false);
    ASSERT_GE(tv, 0);
    ASSERT_GE(radio, 0);
    DVB_PROGRAM* tvProgram = nullptr;
    DVB_PROGRAM* radioProgram = nullptr;
    ASSERT_TRUE(c->GetProgramAt(&tvProgram, tv));
    ASSERT_TRUE(c->GetProgramAt(&radioProgram, radio));
    c->SetTunerChannel(tv);
    EXPECT_EQ(c->GraphMode(), 1);
    EXPECT_TRUE(c->IsRunning());
    EXPECT_EQ(c->VideoPidInUse(), tvProgram->videoPid);
    EXPECT_EQ(c->AudioPidInUse(), tvProgram->audioPid);
    // To the radio channel: rebuilt for radio, no video PID.
    c->SetTunerChannel(radio);
    EXPECT_EQ(c->GraphMode(), 2);
    EXPECT_EQ(c->VideoPidInUse(), -1);
    EXPECT_EQ(c->AudioPidInUse(), radioProgram->audioPid);
    Play(c, 522000, folder, 1);

    // Sixty seconds of the TV channel into ".MPG".
    c->SetTunerChannel(tv);
    ASSERT_EQ(c->StartRecordingTo(dir.file("Aufnahme.avi").c_str(), 1), S_OK);
    EXPECT_TRUE(c->IsRecordGraph());
    const std::string mpg = dir.file("Aufnahme.MPG");
    EXPECT_EQ(std::string(c->RecordFileName()), mpg);
    c->RunGraph();
    Play(c, 522000, folder, 60);
    EXPECT_EQ(c->HasRecordedData(), 1);
    ASSERT_EQ(c->TearDownRecordGraph(), S_OK);
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpg + "'"), "mpeg\n");
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mpeg2video,\n");
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mp2\n");
    EXPECT_NEAR(std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpg + "'").c_str()), 60.0,
                0.5);
    std::string errors;
    testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + mpg + "' -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");

    // The radio channel records ".MPA" of MPEG audio alone.
    c->SetTunerChannel(radio);
    ASSERT_EQ(c->StartRecordingTo(dir.file("Radio").c_str(), 1), S_OK);
    c->RunGraph();
    Play(c, 522000, folder, 10);
    ASSERT_EQ(c->TearDownRecordGraph(), S_OK);
    const std::string mpa = dir.file("Radio.MPA");
    EXPECT_EQ(Probe("-show_entries stream=codec_name -of csv=p=0 '" + mpa + "'"), "mp2\n");
    EXPECT_NEAR(std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpa + "'").c_str()), 10.0,
                0.5);

    // Closing saves the channels to the archive.
    EXPECT_EQ(c->CloseDevice(), S_OK);
    EXPECT_TRUE(IsChannelArchive(archive.c_str()));
    made->Release();
    moniker->Release();
    unsetenv("MOVANTO_DVB_MUXES");
    unsetenv("MOVANTO_PROGRAM_DIR");
}

// The tuner plays the air: a run plays its multiplex from its start at once, a tuning (again to
// the same multiplex, as the receiver tunes once its graph runs, or to another) from its start
// once locked, and what a graph refuses is gone all the same; however late the reader comes.
TEST(BdaCaptureCtrl, TheTunerPlaysItsMultiplexFromEachLockWhetherTheGraphTakesItOrNot) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + TELEVISION_TESTS +
                                      "/dvb_folder.py make '" + folder + "'"),
              0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));
    auto timelineOf = [&](long khz) {
        return dshow::ReadMuxTimeline(folder + "/" +
                                      dshow::DvbMuxFileName({dshow::DvbDelivery::Terrestrial, khz, 0, 0}));
    };
    const dshow::MuxTimeline second = timelineOf(522000), first = timelineOf(506000);
    ASSERT_GT(second.durationMs, 0);
    ASSERT_GT(first.durationMs, 0);
    const long long lock = dshow::kDvbMuxLockMs;
    ASSERT_EQ(lock % 40, 0);
    // A reader kept off the processor while the tuner plays.
    auto late = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    for (const bool connected : {true, false}) {
        dvbrecord::ManualClock clock;
        IBaseFilter* tuner = nullptr;
        ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Terrestrial, "Tuner", folder}, &tuner),
                  S_OK);
        IGraphBuilder* graph = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                   reinterpret_cast<void**>(&graph)),
                  S_OK);
        graph->AddFilter(tuner, u"Tuner");
        IBaseFilter* demux = nullptr;
        if (connected) {
            ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IBaseFilter, reinterpret_cast<void**>(&demux)),
                      S_OK);
            graph->AddFilter(demux, u"Demux");
            IPin* out = dshow::FindPinOf(tuner, PINDIR_OUTPUT, false);
            IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
            ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
            out->Release();
            in->Release();
        }
        dshow::IDvbMuxTuning* tuning = nullptr;
        ASSERT_EQ(tuner->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)), S_OK);
        const dshow::DvbTuneRequest request{dshow::DvbDelivery::Terrestrial, 522000, 0, 0};
        ASSERT_EQ(tuning->Tune(&request), S_OK);
        IMediaControl* control = nullptr;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        late();
        const long long opening = dvbrecord::PacketsDue(second, 0);
        ASSERT_GT(opening, 0);
        EXPECT_EQ(tuning->PacketsPlayed(), opening) << connected;
        // Tuned again: nothing until the lock, however long the reader waits.
        ASSERT_EQ(tuning->Tune(&request), S_OK);
        late();
        EXPECT_EQ(tuning->PacketsPlayed(), 0) << connected;
        EXPECT_EQ(tuning->PacketsDelivered(), connected ? opening : 0) << connected;
        // Then its times on the clock from the lock, over more than one pass.
        auto follow = [&](const dshow::MuxTimeline& t, long long toMs) {
            for (long long ms = 0; ms <= toMs; ms += 40) {
                const long long due = ms < lock ? 0 : dvbrecord::PacketsDue(t, ms - lock);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (tuning->PacketsPlayed() < due && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                ASSERT_EQ(tuning->PacketsPlayed(), due) << connected << " " << ms;
                win32::AdvanceTickCount(40);
            }
        };
        const long long passes = (2 * second.durationMs / 40 + 2) * 40;
        follow(second, passes);
        EXPECT_EQ(tuning->PacketsDelivered(),
                  connected ? opening + dvbrecord::PacketsDue(second, passes - lock) : 0)
            << connected;
        // Another multiplex from its start at its lock.
        const dshow::DvbTuneRequest other{dshow::DvbDelivery::Terrestrial, 506000, 0, 0};
        ASSERT_EQ(tuning->Tune(&other), S_OK);
        late();
        follow(first, 400);
        control->Stop();
        for (IUnknown* u : std::initializer_list<IUnknown*>{control, tuning, demux, tuner, graph})
            if (u)
                u->Release();
    }
}
