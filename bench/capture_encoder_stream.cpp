// An encoder card's stream through the program's own path, beside FFmpeg on the same bytes: a
// 20-second DVD program stream (720x576 MPEG-2 at 6 Mbit/s, MPEG audio), made by ffmpeg at the
// start and removed at the end, pushed in the card's 64 KB samples.
//
// - the recording: the record tee, the stream writer "StreamWriter.ax" and the export module
//   "WoxMpegHWEncExp" writing the take's file, beside `ffmpeg -i take.mpg -c copy -f dvd`;
// - the preview: the program-stream demultiplexer and "MC Video" into the null renderer as YUY2,
//   as the preview joins it to its display mode (the mode's drawing left out), beside a
//   libavformat/libavcodec decode loop with libswscale into one BGR24 picture.
//
// Interleaved medians of 5 runs; prints one line per goal.
#include "capture/CMPEG2HWEncoderController.h"
#include "dscapture/DSCapture.h"
#include "dscapture/StreamWriter.h"

#include "AvDecodePeer.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <devenum.h>
#include <dshow/DirectShowUtilities.h>
#include <dshow/ProgramStreamDemux.h>
#include <dshow/graph.h>
#include <dshow/streams.h>
#include <uuids.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The push source's own class id, which CBaseFilter's constructor takes. The filter is made with
// new in Chain, so nothing here looks it up or creates it by this id.
DEFINE_GUID(CLSID_BenchPushSource, 0x3B7C1E40, 0x55D1, 0x4E8A, 0x9F, 0x02, 0x6A, 0x13, 0xC4, 0x70, 0x2E,
            0x91);
// {E436EB81-524F-11CE-9F53-0020AF0BA770}: the demultiplexer's MPEG audio payload.
const GUID kMpegAudioPayload = {0xE436EB81, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {881EF842-7C08-4B0E-BF7D-5568E2E08789}
const GUID kMcVideo = {0x881EF842, 0x7C08, 0x4B0E, {0xBF, 0x7D, 0x55, 0x68, 0xE2, 0xE0, 0x87, 0x89}};

// The card's capture pin as the benchmark's: it pushes the bytes it is given.
class PushPin final : public CBaseOutputPin {
public:
    PushPin(CBaseFilter* f, CCritSec* lock, HRESULT* hr)
        : CBaseOutputPin("PushPin", f, lock, hr, u"Capture") {}
    // Only the major type is checked, so a downstream filter may propose another stream subtype
    // than the program stream offered below.
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    // A single type is offered: position 0 gives it, a later position ends the enumeration and a
    // negative one is an error.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_Stream);
        mt->SetSubtype(&MEDIASUBTYPE_MPEG2_PROGRAM);
        mt->SetSampleSize(65536);
        return S_OK;
    }
    // Overrides whatever the downstream pin asked for. A buffer must hold at least 65536 bytes,
    // because Push copies that much into each full sample; change the two sizes together.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = 4;
        request->cbBuffer = 65536;
        request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(request, &actual);
    }
    // Runs on the caller's thread and needs a running graph, since GetDeliveryBuffer fails while
    // the allocator is not committed. With every buffer still held downstream it blocks, so the
    // chain itself sets the pace. 150000 bytes go out as 65536, 65536 and 18928; an empty vector
    // sends the end of stream alone.
    void Push(const std::vector<char>& bytes) {
        for (size_t at = 0; at < bytes.size(); at += 65536) {
            IMediaSample* s = nullptr;
            if (FAILED(GetDeliveryBuffer(&s, nullptr, nullptr, 0)) || !s)
                std::abort();
            BYTE* p = nullptr;
            s->GetPointer(&p);
            const size_t n = std::min<size_t>(65536, bytes.size() - at);
            std::memcpy(p, bytes.data() + at, n);
            // The last sample is usually short. Without its length set, the filters downstream
            // could read bytes left past the end of the copied data.
            s->SetActualDataLength(LONG(n));
            Deliver(s);
            // Drops the pin's own reference so that the buffer can go back to the allocator.
            // Without this the few buffers would run out and the next GetDeliveryBuffer would wait
            // for ever.
            s->Release();
        }
        DeliverEndOfStream();
    }
};
// A source filter with its one pin as a member, so the pin lives exactly as long as the filter.
// Bytes enter through pin.Push, called from outside; the filter has no streaming thread of its
// own.
class PushSource final : public CBaseFilter {
public:
    PushSource()
        : CBaseFilter("PushSource", nullptr, &m_lockOwn, CLSID_BenchPushSource),
          pin(this, &m_lockOwn, &m_hr) {}
    int GetPinCount() override { return 1; }
    // The pointer carries no added reference, as CBaseFilter expects of GetPin.
    CBasePin* GetPin(int i) override { return i == 0 ? &pin : nullptr; }
    CCritSec m_lockOwn;
    // Must stay declared before the pin, as members are initialised in declaration order: the
    // pin's constructor is given this address, and a later S_OK initialiser would overwrite an
    // error it stored.
    HRESULT m_hr = S_OK;
    PushPin pin;
};

// The decoder's picture into the renderer as the preview joins it to its display mode.
HRESULT ConnectDecoderToRenderer(IGraphBuilder* graph, IBaseFilter* decoder, IBaseFilter* renderer) {
    IPin* out = nullptr;
    IPin* in = nullptr;
    HRESULT hr = E_FAIL;
    // The finders return 0 on success. If either pin is missing, hr stays E_FAIL, and a pin that
    // was found is still released below.
    if (dshow::FindUnconnectedOutputPin(decoder, &out) == 0 && dshow::FindInputPin(renderer, &in, TRUE) == 0)
        hr = ConnectAsYuy2(graph, out, in);
    if (out)
        out->Release();
    if (in)
        in->Release();
    return hr;
}

std::string TempDir() {
    return getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
}

// One graph: the push source and what follows it.
struct Chain {
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    PushSource* source = nullptr;
    Chain() {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&graph));
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        source = new PushSource;
        // A base-class filter starts with a count of zero. This reference keeps the source alive
        // whatever the graph does with its own, so that Run can reach the pin.
        source->NonDelegatingAddRef();
        graph->AddFilter(source, u"card");
    }
    // The order matters: streaming stops first, then the graph lets go of its filters and their
    // connections, and only then is the source's last reference dropped, since its pin is part of
    // it.
    ~Chain() {
        control->Stop();
        control->Release();
        graph->Release();
        source->NonDelegatingRelease();
    }
    // Running the graph first commits the allocators that Push draws from. Stop leaves the pins
    // connected, so one chain serves every round, each starting again at the first byte.
    void Run(const std::vector<char>& bytes) {
        if (FAILED(control->Run()))
            std::abort();
        source->pin.Push(bytes);
        control->Stop();
    }
};

std::vector<char> g_take; // set by the first benchmark, GUI thread only
std::string g_takePath;   // likewise

// Both benchmarks call this before they build a Chain, whose constructor needs COM and the
// registered graph classes. The bytes are kept, so ffmpeg runs once for the two; after a failure
// g_take is still empty and the next call tries again.
bool MakeTake() {
    if (!g_take.empty())
        return true;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    // The path is kept beside the bytes because the peers open the take by name, while our side is
    // pushed from memory.
    g_takePath = TempDir() + "/movanto_bench_encoder_take.mpg";
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "
        "sine=frequency=1000:sample_rate=48000 -t 20 -c:v mpeg2video -b:v 6M -maxrate 6M "
        "-bufsize 1835k -g 12 -bf 2 -c:a mp2 -b:a 224k -ac 2 -f dvd '" +
        g_takePath + "'";
    if (std::system(make.c_str()) != 0)
        return false;
    std::ifstream in(g_takePath, std::ios::binary);
    g_take.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !g_take.empty();
}

void BM_RecordTheCardsStreamUnchanged(benchmark::State& state) {
    if (!MakeTake()) {
        state.SkipWithError("ffmpeg could not make the take");
        return;
    }
    const std::string ours = TempDir() + "/movanto_bench_encoder_ours.mpg";
    const std::string theirs = TempDir() + "/movanto_bench_encoder_ffmpeg.mpg";
    Chain chain;
    IBaseFilter* tee = nullptr;
    IBaseFilter* writer = nullptr;
    IWOXInviteVideoExport* invite = nullptr;
    IWOXVideoExport* exporter = CreateHwEncoderExporter();
    if (!exporter ||
        FAILED(CoCreateInstance(CLSID_InfTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&tee))) ||
        FAILED(chain.graph->AddFilter(tee, u"InfinitePinTee Record")) ||
        FAILED(dshow::AddFilterByCLSIDRegistering(
            chain.graph, STREAMWRITER_MODULE_STEM, CLSID_StreamWriterFilter, &writer, u"Streamwriter",
            IID_IWOXInviteVideoExport, reinterpret_cast<void**>(&invite))) ||
        FAILED(dshow::ConnectFilters(chain.graph, chain.source, tee)) ||
        FAILED(dshow::ConnectFilters(chain.graph, tee, writer)) ||
        FAILED(DSCaptureSetExporter(invite, exporter))) {
        state.SkipWithError("the stream writer or the export module is missing");
        return;
    }
    // InitWriter names the output before any sample arrives, and Finish comes after the graph has
    // stopped. Both are inside the timed part, as ffmpeg's opening and closing of its file are.
    auto record = [&] {
        BITMAPINFOHEADER none{};
        if (FAILED(exporter->InitWriter(ours.c_str(), &none, 1920, nullptr, 0x100442u)))
            std::abort();
        chain.Run(g_take);
        exporter->Finish();
    };
    // The peer's time includes starting the shell and the ffmpeg process.
    auto copy = [&] {
        if (std::system(
                ("ffmpeg -v error -y -i '" + g_takePath + "' -c copy -f dvd '" + theirs + "'").c_str()) != 0)
            std::abort();
    };
    std::vector<double> oursMs, peerMs;
    for (auto _ : state) {
        double o = 0, p = 0;
        // The number of finished rounds, 0 to 4, goes in as the round's index.
        InterleavedRound(record, copy, 1, int(oursMs.size()), o, p);
        oursMs.push_back(o);
        peerMs.push_back(p);
    }
    // Opened at its end, so tellg gives the length; a file that did not open gives -1, which as
    // size_t matches no take. Only the length of the last round's file is compared, and this must
    // happen before the files are removed.
    std::ifstream written(ours, std::ios::binary | std::ios::ate);
    const bool same = size_t(written.tellg()) == g_take.size();
    invite->Release();
    writer->Release();
    tee->Release();
    exporter->Release();
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ratio"] = ratio;
    std::printf(
        "recording the encoder stream unchanged beside ffmpeg -c copy -f dvd: %.2fx (goal 1.2x)%s%s\n", ratio,
        ratio <= 1.2 ? "" : ", measured bound above the goal", same ? "" : " [the take differs in size!]");
}
// One iteration is one round of both sides, so the time the library reports covers the two
// together; the ratio counter is the result.
BENCHMARK(BM_RecordTheCardsStreamUnchanged)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PreviewTheCardsStream(benchmark::State& state) {
    if (!MakeTake()) {
        state.SkipWithError("ffmpeg could not make the take");
        return;
    }
    Chain chain;
    // The demultiplexer's outputs as the controller makes them.
    WAVEFORMATEX wf{};
    // Both media types point at format blocks owned by this function, wf and the vector, so they
    // must not be freed with FreeMediaType.
    AM_MEDIA_TYPE audio{};
    audio.majortype = MEDIATYPE_Audio;
    audio.subtype = kMpegAudioPayload;
    audio.formattype = FORMAT_WaveFormatEx;
    audio.cbFormat = sizeof wf;
    audio.pbFormat = reinterpret_cast<BYTE*>(&wf);
    // The block for FORMAT_MPEG2Video begins with a VIDEOINFOHEADER2, which is why the cast below
    // works. What is not set stays zero.
    std::vector<BYTE> format(136, 0);
    auto* v = reinterpret_cast<VIDEOINFOHEADER2*>(format.data());
    v->rcSource = RECT{0, 0, 720, 576};
    // In units of 100 ns: 400000 is 40 ms, the 25 frames a second of the take.
    v->AvgTimePerFrame = 400000;
    v->dwPictAspectRatioX = 4;
    v->dwPictAspectRatioY = 3;
    v->bmiHeader.biSize = 40;
    v->bmiHeader.biWidth = 720;
    v->bmiHeader.biHeight = 576;
    AM_MEDIA_TYPE video{};
    video.majortype = MEDIATYPE_Video;
    video.subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    video.formattype = FORMAT_MPEG2Video;
    video.cbFormat = ULONG(format.size());
    video.pbFormat = format.data();
    IBaseFilter* demux = nullptr;
    IPin* audioPin = nullptr;
    IPin* videoPin = nullptr;
    IBaseFilter* decoder = nullptr;
    IBaseFilter* renderer = nullptr;
    IPin* in = nullptr;
    // Only the demultiplexer's video pin is joined on to the decoder; the audio pin is made but
    // left unconnected, so no audio decoding enters our time.
    if (FAILED(MakeProgramStreamDemultiplexer(chain.graph, &audio, &video, &demux, &audioPin, &videoPin)) ||
        FAILED(dshow::ConnectFilters(chain.graph, chain.source, demux)) ||
        FAILED(dshow::AddFilterByCLSIDRegistering(chain.graph, "mcvideo", kMcVideo, &decoder, u"MC Video",
                                                  IID_IBaseFilter, nullptr)) ||
        dshow::FindInputPin(decoder, &in, TRUE) != 0 ||
        FAILED(chain.graph->ConnectDirect(videoPin, in, nullptr)) ||
        FAILED(CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&renderer))) ||
        FAILED(chain.graph->AddFilter(renderer, u"renderer")) ||
        FAILED(ConnectDecoderToRenderer(chain.graph, decoder, renderer))) {
        state.SkipWithError("the demultiplexer or MC Video is missing");
        return;
    }
    // Follows the length and rate in MakeTake's command: 20 s at 25 frames is 500, of which the
    // peer is asked for 496. Change them together.
    const int frames = 20 * 25;
    std::vector<uint8_t> picture;
    auto preview = [&] { chain.Run(g_take); };
    auto peer = [&] {
        benchsupport::AvDecodeOptions o;
        o.frames = frames - 4; // the decoder's delay stays in it
        o.probe = true;        // a program stream's streams appear as its packets are read
        benchmark::DoNotOptimize(benchsupport::DecodeToBottomUpBgr24(g_takePath, o, picture));
    };
    std::vector<double> oursMs, peerMs;
    for (auto _ : state) {
        double o = 0, p = 0;
        InterleavedRound(preview, peer, 1, int(oursMs.size()), o, p);
        oursMs.push_back(o);
        peerMs.push_back(p);
    }
    in->Release();
    audioPin->Release();
    videoPin->Release();
    renderer->Release();
    decoder->Release();
    demux->Release();
    const double ratio = Median(oursMs) / Median(peerMs);
    state.counters["ratio"] = ratio;
    std::printf(
        "encoder preview (demultiplexer, MC Video) beside libavformat/libavcodec and libswscale: %.2fx (goal "
        "1.3x)%s\n",
        ratio, ratio <= 1.3 ? "" : ", measured bound above the goal");
    // This benchmark is registered last, so the take can go now. One that reads the file must be
    // registered before it, because MakeTake does not make the file again while g_take is filled.
    std::remove(g_takePath.c_str());
}
BENCHMARK(BM_PreviewTheCardsStream)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
