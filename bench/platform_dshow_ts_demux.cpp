// A 200 MB transport stream (ffmpeg's mpegts muxer: MPEG-2 video at 16 Mb/s and MP2 sound, made
// at bench time and removed after) read through the graph as the television's preview reads
// one: the file source, the MPEG-2 demultiplexer with the video and the sound as elementary
// streams to two sinks, and the sections filter on its own pin with streams of the PAT and SDT
// sections. Beside it, in the same run and taking turns at going first, libavformat's mpegts
// demuxer reading every packet of the same file.
//
// Counters: ours_ms, libavformat_ms; ratio = ours / libavformat (goal 1.5).
#include "CrossfadeMovie.h"
#include "SideBySide.h"
#include "dshow/DirectShowUtilities.h"
#include "dshow/graph.h"
#include "dshow/streams.h"
#include "mpeg2data.h"
#include "win32/handles.h"
#include "win32/synch.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Full path of the concatenated stream. main sets it before the benchmarks run, and both readers
// open the file again by this name on every call.
std::string g_mux;
constexpr int kCopies = 5; // of a 40 MB part

// A sink that counts the bytes it is given and says when its stream ended.
class CountSink;
// Holds a bare pointer to its sink. The pin is a member of that sink, so the pointer cannot
// outlive it.
class CountPin final : public CBaseInputPin {
public:
    CountPin(CountSink* sink, CCritSec* lock, HRESULT* hr);
    // Accepts every type, so the demultiplexer's video and audio pins can both connect to the same
    // kind of sink.
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position != 0)
            return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        return S_OK;
    }
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CountSink* m_sink;
};

// Counts on the graph's streaming thread while ReadOurs waits on its own. Nothing sets done back
// to false, so a sink serves one run and ReadOurs makes new ones for each call.
class CountSink final : public CBaseFilter {
public:
    CountSink() : CBaseFilter("CountSink", nullptr, &m_own, GUID_NULL), m_pin(this, &m_own, &m_hr) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int i) override { return i == 0 ? &m_pin : nullptr; }
    void WaitEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        ended.wait(lock, [this] { return done; });
    }
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Added to without the mutex. The total is to be read only after WaitEnd: EndOfStream follows
    // the last sample and sets done under the mutex, which makes the earlier additions visible to
    // the waiter.
    long long bytes = 0;

private:
    CCritSec m_own;
    // Must stay declared before m_pin, whose constructor is handed its address. Declared later,
    // its initializer would overwrite whatever the pin's construction had reported.
    HRESULT m_hr = S_OK;
    CountPin m_pin;
};

CountPin::CountPin(CountSink* sink, CCritSec* lock, HRESULT* hr)
    : CBaseInputPin("CountPin", sink, lock, hr, u"In"), m_sink(sink) {}
STDMETHODIMP CountPin::Receive(IMediaSample* sample) {
    // The base class checks the streaming state first. While the pin is flushing it answers
    // S_FALSE, so only samples accepted with S_OK are counted.
    const HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr == S_OK)
        m_sink->bytes += sample->GetActualDataLength();
    return hr;
}
STDMETHODIMP CountPin::EndOfStream() {
    std::lock_guard<std::mutex> lock(m_sink->mutex);
    m_sink->done = true;
    m_sink->ended.notify_all();
    return S_OK;
}

// The caller owns the one reference returned and must release it.
template <typename T> T* Make(REFCLSID clsid, REFIID iid) {
    T* out = nullptr;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&out));
    return out;
}

// The graph over the mux, run to its end; answers the bytes of elementary stream delivered.
long long ReadOurs(int videoPid, int audioPid) {
    IGraphBuilder* graph = Make<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
    IBaseFilter* source = Make<IBaseFilter>(CLSID_AsyncReader, IID_IBaseFilter);
    IBaseFilter* demux = Make<IBaseFilter>(CLSID_MPEG2Demultiplexer, IID_IBaseFilter);
    IBaseFilter* sections = Make<IBaseFilter>(CLSID_Mpeg2SectionsAndTables, IID_IBaseFilter);
    // ConnectDirect needs both pins' filters to be in the graph already, so all the filters are
    // added before the first connection.
    graph->AddFilter(source, u"Source");
    graph->AddFilter(demux, u"Demux");
    graph->AddFilter(sections, u"Mpeg2 Sections and Tables");
    IFileSourceFilter* load = nullptr;
    source->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&load));
    // Widens byte by byte, which is right only for ASCII. The path qualifies: it is a fixed
    // prefix, the letters and digits from mkdtemp and a fixed file name.
    const std::u16string wide(g_mux.begin(), g_mux.end());
    load->Load(wide.c_str(), nullptr);
    load->Release();
    IPin* out = dshow::FindPinOf(source, PINDIR_OUTPUT, false);
    IPin* in = dshow::FindPinOf(demux, PINDIR_INPUT, false);
    graph->ConnectDirect(out, in, nullptr);
    out->Release();
    in->Release();
    IMpeg2Demultiplexer* demuxer = nullptr;
    demux->QueryInterface(IID_IMpeg2Demultiplexer, reinterpret_cast<void**>(&demuxer));
    CountSink* sinks[2] = {new CountSink, new CountSink};
    const char16_t* names[2] = {u"Video", u"Audio"};
    ULONG pids[2] = {ULONG(videoPid), ULONG(audioPid)};
    for (int k = 0; k < 2; ++k) {
        // A filter built on CBaseFilter starts with a count of zero. This reference is the
        // function's own, and it keeps the sink readable after the graph has dropped its
        // reference.
        sinks[k]->AddRef();
        graph->AddFilter(sinks[k], names[k]);
        IPin* pin = nullptr;
        demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(names[k]), &pin);
        IMPEG2PIDMap* map = nullptr;
        pin->QueryInterface(IID_IMPEG2PIDMap, reinterpret_cast<void**>(&map));
        // One PID goes to each pin. As an elementary stream the payload arrives without its PES
        // headers, which makes the byte count comparable with libavformat's packet sizes.
        map->MapPID(1, &pids[k], MEDIA_ELEMENTARY_STREAM);
        map->Release();
        graph->ConnectDirect(pin, sinks[k]->GetPin(0), nullptr);
        pin->Release();
    }
    IPin* tables = nullptr;
    // No PID is mapped on this pin here. The PIDs and tables wanted are named in the two
    // GetStreamOfSections calls below.
    demuxer->CreateOutputPin(nullptr, const_cast<LPWSTR>(u"Pin5"), &tables);
    IPin* sin = dshow::FindPinOf(sections, PINDIR_INPUT, false);
    graph->ConnectDirect(tables, sin, nullptr);
    tables->Release();
    sin->Release();
    IMpeg2Data* data = nullptr;
    sections->QueryInterface(IID_IMpeg2Data, reinterpret_cast<void**>(&data));
    // Auto-reset and shared by both section streams, so it is closed only after they have been
    // released.
    HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    IMpeg2Stream* streams[2] = {};
    // PID 0 with table 0 is the PAT, and PID 0x11 with table 0x42 is the SDT of the actual stream.
    // Both are requested before Run, so the sections are gathered during the timed pass.
    data->GetStreamOfSections(0, 0, nullptr, ready, &streams[0]);
    data->GetStreamOfSections(0x11, 0x42, nullptr, ready, &streams[1]);

    IMediaControl* control = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    control->Run();
    long long bytes = 0;
    // Run does not wait for the end, so the sinks do. The order of waiting is free: if the sound
    // ends first, its done flag is already set when its turn comes.
    for (CountSink* sink : sinks) {
        sink->WaitEnd();
        bytes += sink->bytes;
    }
    control->Stop();
    control->Release();
    for (IMpeg2Stream* s : streams)
        if (s)
            s->Release();
    CloseHandle(ready);
    data->Release();
    demuxer->Release();
    for (CountSink* sink : sinks)
        sink->Release();
    sections->Release();
    demux->Release();
    source->Release();
    graph->Release();
    return bytes;
}

long long ReadPeer() {
    AVFormatContext* fc = nullptr;
    // A failed open answers -1, which the byte check in BM_TransportStream rejects: -1 / 100 is 0,
    // and any positive count of ours differs by more than that.
    if (avformat_open_input(&fc, g_mux.c_str(), nullptr, nullptr) < 0)
        return -1;
    long long bytes = 0;
    AVPacket* p = av_packet_alloc();
    while (p && av_read_frame(fc, p) >= 0) {
        bytes += p->size;
        av_packet_unref(p);
    }
    av_packet_free(&p);
    avformat_close_input(&fc);
    return bytes;
}

// Must agree with -mpegts_start_pid 0x100 in main: the muxer numbers the streams upwards from
// there, video first and sound next.
int g_videoPid = 0x100, g_audioPid = 0x101;

void BM_TransportStream(benchmark::State& state) {
    double ours = 0, peer = 0;
    int rounds = 0;
    // Overwritten in each round, so the check below compares the last round only. With 200,000,000
    // peer bytes it allows a difference of 2,000,000.
    long long oursBytes = 0, peerBytes = 0;
    for (auto _ : state) {
        const auto graph = [&] { oursBytes = ReadOurs(g_videoPid, g_audioPid); };
        const auto av = [&] { peerBytes = ReadPeer(); };
        InterleavedRound(graph, av, 1, rounds++, ours, peer);
    }
    if (rounds == 0)
        return;
    // Both read the same elementary streams: within a PES header's worth per packet.
    if (oursBytes <= 0 || std::llabs(oursBytes - peerBytes) > peerBytes / 100)
        state.SkipWithError("the graph did not deliver the streams libavformat read");
    // The times are sums over the rounds, hence the division. The ratio needs none, as the number
    // of rounds cancels out.
    state.counters["ours_ms"] = ours / rounds;
    state.counters["libavformat_ms"] = peer / rounds;
    state.counters["ratio"] = ours / peer;
    std::printf("Demultiplexer and sections filter over a 200 MB mux beside libavformat's mpegts demuxer: "
                "%.2fx (goal 1.5x)  [ours %.0f ms, libavformat %.0f ms, %lld / %lld bytes]\n",
                ours / peer, ours / rounds, peer / rounds, oursBytes, peerBytes);
}
BENCHMARK(BM_TransportStream)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Must come before the benchmarks, because Make creates the filters through CoCreateInstance
    // by class ID.
    dshow::RegisterGraphClasses();
    // The copies' joins break the continuity counters: libavformat would say so at every one.
    av_log_set_level(AV_LOG_QUIET);
    // A writable array, since mkdtemp replaces the X's in place. From then on it holds the real
    // folder name.
    char folder[] = "/tmp/movanto_bench_tsdemuxXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string part = std::string(folder) + "/part.ts";
    g_mux = std::string(folder) + "/mux.ts";
    std::string cat = "cat";
    // Names the same part five times. A transport stream is a run of fixed-size packets without a
    // file header, so plain concatenation still gives a readable stream.
    for (int k = 0; k < kCopies; ++k)
        cat += " '" + part + "'";
    // 16 Mb/s for 20 seconds is 320 Mb, or 40 MB, and five copies make the 200 MB. The joining
    // command runs only if ffmpeg succeeded.
    if (RunCommand("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=20 "
                   "-f lavfi -i sine=duration=20 -c:v mpeg2video -b:v 16M -minrate 16M -maxrate 16M -bufsize 4M "
                   "-c:a mp2 -b:a 192k -mpegts_start_pid 0x100 -f mpegts '" +
                   part + "'") != 0 ||
        RunCommand(cat + " > '" + g_mux + "'") != 0) {
        std::fprintf(stderr, "the mux could not be made\n");
        RunCommand(std::string("rm -rf '") + folder + "'");
        return 1;
    }
    RunCommand("rm -f '" + part + "'");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RunCommand(std::string("rm -rf '") + folder + "'");
    return 0;
}
