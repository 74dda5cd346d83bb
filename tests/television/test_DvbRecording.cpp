// A DVB recording: the tuner over the transport-stream files plays a multiplex on the tick count
// set by hand, the demultiplexer hands one programme's video and audio PES payload to the
// multiplex writer of "MuxWriter.ax", which gives the elementary streams to the program-stream
// exporter; 60 seconds of the clock make a ".MPG" that ffprobe reads as 60 seconds of MPEG-2
// video and MPEG audio, and the radio programme an ".MPA" of MPEG audio alone.
#include "Formate/MPEGMuxExport.h"
#include "muxwriter/MuxWriter.h"

#include "TestSupport.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/DvbMuxFolder.h"
#include "dshow/graph.h"
#include "win32/timeapi.h"

#include <mpeg2demux.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct ManualClock {
    ManualClock() { win32::SetManualTickCount(true, 5000000); }
    ~ManualClock() { win32::SetManualTickCount(false); }
};

template <class Condition> bool WaitFor(Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The packets the tuner owes after ms of play from the start of its multiplex.
long long PacketsDue(const dshow::MuxTimeline& t, long long ms) {
    const long long passes = ms / t.durationMs;
    const long long rest = ms % t.durationMs;
    long long due = passes * static_cast<long long>(t.timeMs.size());
    for (long long time : t.timeMs)
        due += time <= rest ? 1 : 0;
    return due;
}

struct Released {
    template <typename T> void operator()(T* p) const {
        if (p)
            p->Release();
    }
};

// Records the programme whose PIDs are given (video 0 for a radio programme) for seconds of
// the clock into path.
void Record(const std::string& folder, const std::string& path, ULONG videoPid, ULONG audioPid, int seconds) {
    ManualClock clock;
    IBaseFilter* tuner = nullptr;
    ASSERT_EQ(dshow::MakeDvbMuxTunerFilter({dshow::DvbDelivery::Terrestrial, "Tuner", folder}, &tuner), S_OK);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IBaseFilter* demux = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_MPEG2Demultiplexer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&demux)),
              S_OK);
    graph->AddFilter(tuner, u"Tuner");
    graph->AddFilter(demux, u"Demux");
    IBaseFilter* writer = nullptr;
    IWOXInviteVideoExport* invite = nullptr;
    ASSERT_EQ(dshow::AddFilterFromModule(graph, MUXWRITER_MODULE, CLSID_MuxWriterFilter, &writer,
                                         u"DSCapture", IID_IWOXInviteVideoExport,
                                         reinterpret_cast<void**>(&invite)),
              S_OK);
    IPin* out = dshow::FindPinOf(tuner, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
    ASSERT_EQ(graph->ConnectDirect(out, in, nullptr), S_OK);
    out->Release();
    in->Release();
    IMpeg2Demultiplexer* demuxer = nullptr;
    ASSERT_EQ(demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer)), S_OK);
    // Writer input 1 takes the video, input 2 the audio.
    struct Stream {
        const char16_t* name;
        ULONG pid;
        int input;
    } streams[] = {{u"Video", videoPid, 0}, {u"Audio", audioPid, 1}};
    for (const Stream& s : streams) {
        if (s.pid == 0)
            continue;
        IPin* pin = nullptr;
        AM_MEDIA_TYPE type{};
        type.majortype = s.input == 0 ? MEDIATYPE_Video : MEDIATYPE_Audio;
        ASSERT_EQ(demuxer->CreateOutputPin(&type, const_cast<LPWSTR>(s.name), &pin), S_OK);
        IMPEG2PIDMap* map = nullptr;
        ASSERT_EQ(pin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map)), S_OK);
        ULONG pid = s.pid;
        ASSERT_EQ(map->MapPID(1, &pid, MEDIA_TRANSPORT_PAYLOAD), S_OK);
        map->Release();
        IEnumPins* pins = nullptr;
        writer->EnumPins(&pins);
        IPin* input = nullptr;
        ULONG got = 0;
        for (int i = 0; i <= s.input; ++i) {
            if (input)
                input->Release();
            ASSERT_EQ(pins->Next(1, &input, &got), S_OK);
        }
        pins->Release();
        ASSERT_EQ(graph->ConnectDirect(pin, input, nullptr), S_OK);
        input->Release();
        pin->Release();
    }
    CMPEGMuxExport* mux = CreateMPEGMuxExport();
    ASSERT_TRUE(mux->ModuleLoaded());
    ASSERT_EQ(mux->PrepareSettings(nullptr, 0, 0, 0, nullptr), S_OK);
    ASSERT_EQ(
        mux->InitWriter(path.c_str(), nullptr, 0, nullptr,
                        MUX_FLAG_ELEMENTARY | MUX_FLAG_NO_RING_BUFFER | (videoPid ? 0 : MUX_FLAG_AUDIO_ONLY)),
        S_OK);
    ASSERT_EQ(invite->Operation1(reinterpret_cast<uintptr_t>(static_cast<IWOXVideoExport*>(mux))), S_OK);

    dshow::IDvbMuxTuning* tuning = nullptr;
    ASSERT_EQ(tuner->QueryInterface(dshow::IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning)), S_OK);
    const dshow::DvbTuneRequest request{dshow::DvbDelivery::Terrestrial, 522000, 0, 0};
    ASSERT_EQ(tuning->Tune(&request), S_OK);
    const dshow::MuxTimeline timeline = dshow::ReadMuxTimeline(folder + "/T-522000.ts");
    ASSERT_GT(timeline.durationMs, 0);
    IMediaControl* control = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    // The running writer keeps its exporter.
    EXPECT_EQ(invite->Operation1(0), VFW_E_NOT_STOPPED);
    for (int ms = 0; ms <= seconds * 1000; ms += 40) {
        const long long due = PacketsDue(timeline, ms);
        ASSERT_TRUE(WaitFor([&] { return tuning->PacketsDelivered() >= due; })) << ms;
        win32::AdvanceTickCount(40);
    }
    control->Stop();
    ASSERT_EQ(mux->Finish(), S_OK);
    invite->Operation1(0);
    for (IUnknown* u :
         std::initializer_list<IUnknown*>{control, tuning, invite, demuxer, writer, demux, tuner, graph})
        u->Release();
    mux->Release();
}

std::string Probe(const std::string& args) {
    std::string out;
    testsupport::RunCommand("ffprobe -v error " + args, &out);
    return out;
}

} // namespace

TEST(DvbRecording, SixtySecondsOfAProgrammeAreAProgramStreamOfSixtySeconds) {
    testsupport::ScopedTempDir dir;
    const std::string folder = dir.file("muxes");
    ASSERT_EQ(testsupport::RunCommand(testsupport::SystemPython() + " " + TELEVISION_TESTS +
                                      "/dvb_folder.py make '" + folder + "'"),
              0);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(dshow::RegisterGraphClasses()));

    const std::string mpg = dir.file("Aufnahme.MPG");
    Record(folder, mpg, 256, 257, 60);
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpg + "'"), "mpeg\n");
    // Beside the DVD navigation packets of the multiplexer.
    EXPECT_EQ(Probe("-select_streams v -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mpeg2video,\n");
    EXPECT_EQ(Probe("-select_streams a -show_entries stream=codec_name -of csv=p=0 '" + mpg + "' | head -n1"),
              "mp2\n");
    const double seconds =
        std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpg + "'").c_str());
    EXPECT_NEAR(seconds, 60.0, 0.5);
    std::string errors;
    testsupport::RunCommand("ffmpeg -nostdin -v error -i '" + mpg + "' -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");

    const std::string mpa = dir.file("Radio.MPA");
    Record(folder, mpa, 0, 258, 10);
    EXPECT_EQ(Probe("-show_entries stream=codec_name -of csv=p=0 '" + mpa + "'"), "mp2\n");
    EXPECT_EQ(Probe("-show_entries format=format_name -of csv=p=0 '" + mpa + "'"), "mp3\n");
    const double radio = std::atof(Probe("-show_entries format=duration -of csv=p=0 '" + mpa + "'").c_str());
    EXPECT_NEAR(radio, 10.0, 0.5);
}
