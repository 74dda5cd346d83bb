// GetVideoFrameFromVIP on an arrangement of three 720 x 576 MJPEG clips (made by ffmpeg from its
// test patterns) lying under a full-frame opaque top clip, beside a plain FFmpeg loop that
// demultiplexes, decodes and scales the top clip's frames to bottom-up BGR24 (the only work the
// frames need when the covered clips are dropped), in the same run, taking turns at going first.
// Goal: ours within 1.3 times the plain loop (ratio <= 1.3), as the AVI reader's own goal.
// Beside them, two forms of our own code with no goal: the same arrangement against the top clip
// alone (what the covered clips still cost).
//
// Counters: covered_ms, ffmpeg_ms and alone_ms per 25 frames, ratio = covered / ffmpeg,
// covered_alone = covered / alone. The run fails when a covered clip's reader was asked for
// anything: then the top clip does not hide them.
#include "video/VideoEngine.h"

#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/Video1.h"

#include <dshow.h>

#include <benchmark/benchmark.h>

#include "AvDecodePeer.h"
#include "SideBySide.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 25;

std::string MakeClip(const char* name, const char* source) {
    static const std::string folder = [] {
        char f[] = "/tmp/bench_video_three_clips.XXXXXX";
        if (!mkdtemp(f))
            std::abort();
        return std::string(f);
    }();
    const std::string file = folder + "/" + name;
    const std::string cmd = std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i ") + source +
                            "=size=720x576:rate=25 -frames:v " + std::to_string(kFrames + 1) +
                            " -c:v mjpeg -q:v 3 " + file;
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    return file;
}

std::map<const ProjektInfo*, IWOXVideoStream*> g_readers;
std::map<const ProjektInfo*, int> g_asked;

IUnknown* Lookup(const ProjektInfo* source) {
    ++g_asked[source];
    auto it = g_readers.find(source);
    if (it == g_readers.end())
        return nullptr;
    it->second->AddRef();
    return it->second;
}

struct Arrangement {
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    std::deque<SampleInfo> tracks, media;
    std::deque<ProjektInfo> sources;
    std::deque<PlayListEntry> objects;

    Arrangement() {
        CountedListInit(&arrangement->pi_SampleInfoList);
        arrangement->pi_Periods = 48000;
        arrangement->pi_VideoLevel = ARRANGEMENT_VIDEO_LEVEL_FULL;
    }
    void Clip(const std::string& path) {
        SampleInfo& t = tracks.emplace_back();
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&arrangement->pi_SampleInfoList.list, &t.si_Node, &arrangement->pi_SampleInfoList.count, 0);
        SampleInfo& m = media.emplace_back();
        m.si_Flags = SI_VIDEO;
        ProjektInfo& source = sources.emplace_back();
        source.pi_Periods = 48000;
        PlayListEntry& o = objects.emplace_back();
        o.ple_Sample = &m;
        o.ple_PI = &source;
        o.ple_StartZeit = 0;
        o.ple_EndZeit = o.ple_TempEndZeit = 48000;
        o.ple_PictureFlags = GRAPHIC_SOLID;
        o.ple_Volume = PLE_DEFAULT_VOLUME; // full opacity: the top clip covers what lies below
        ListAddTail(&t.si_PlayListEntryList.list, &o.ple_Node, &t.si_PlayListEntryList.count, 0);
        IWOXVideoImportPlugIn* plugIn = CreateReaderWrapper(&CreateAviVideoReader);
        IWOXVideoStream* stream = nullptr;
        if (!plugIn || FAILED(plugIn->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) ||
            stream->InitVideoStream(path.c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK)
            std::abort();
        plugIn->Release();
        g_readers[&source] = stream;
    }
};

int64_t Play(Arrangement& arr) {
    VideoFrameRequest request;
    InitVideoFrameRequest(&request, MEDIASUBTYPE_RGB24, SIZE{720, 576}, -1.0, 0);
    int64_t sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        IWOXVideoFrame* frame =
            GetVideoFrameFromVIP(arr.arrangement.get(), n * 1920 + 960, &request, 0, nullptr, nullptr);
        if (!frame)
            std::abort();
        sum += frame->GetBits()[n];
        frame->Release();
    }
    return sum;
}

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ThreeClipsUnderOpaqueTop(benchmark::State& state) {
    RegisterVideoFrameRequestServices();
    SetVideoSourceReaderLookup(&Lookup);
    const std::string top = MakeClip("top.avi", "testsrc");
    Arrangement covered, alone;
    covered.Clip(MakeClip("one.avi", "smptebars"));
    covered.Clip(MakeClip("two.avi", "rgbtestsrc"));
    covered.Clip(MakeClip("three.avi", "testsrc2"));
    covered.Clip(top);
    alone.Clip(top);
    std::vector<uint8_t> picture;
    auto decodeTop = [&] { return benchsupport::DecodeToBottomUpBgr24(top, {.frames = kFrames}, picture); };
    double ours = 0, peer = 0, own = 0;
    // The top clip alone, our own second form, goes beside the peer.
    AlternateRounds(
        state, [&] { ours += TimeMs([&] { return Play(covered); }); },
        [&] {
            peer += TimeMs(decodeTop);
            own += TimeMs([&] { return Play(alone); });
        });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["covered_ms"] = ours / rounds;
    state.counters["ffmpeg_ms"] = peer / rounds;
    state.counters["alone_ms"] = own / rounds;
    state.counters["ratio"] = ours / peer;
    state.counters["covered_alone"] = ours / own;
    std::printf("three clips under an opaque top clip / FFmpeg decoding the top clip = %.3f (goal <= 1.3); "
                "two forms of our own code, no goal: / the top clip alone = %.3f\n",
                ours / peer, ours / own);
    int coveredAsked = 0;
    for (size_t i = 0; i + 1 < covered.sources.size(); ++i)
        coveredAsked += g_asked[&covered.sources[i]];
    if (coveredAsked)
        state.SkipWithError(
            ("the covered clips' readers were asked " + std::to_string(coveredAsked) + " times").c_str());
    for (auto& [source, stream] : g_readers)
        stream->Release();
    g_readers.clear();
    g_asked.clear();
}

BENCHMARK(BM_ThreeClipsUnderOpaqueTop)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
