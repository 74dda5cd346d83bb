// Refilling one play buffer of a 16-track arrangement (an object of 16-bit stereo audio on every
// track) with MixNextArrangementBuffer, beside memcpy of the same samples into a track buffer plus
// a plain loop summing them into the same 32-bit sum and clamping to the play buffer. Goal: within
// 3x, allocating nothing.
//
// Counters: ours_ms, peer_ms, ratio = ours / peer, frames (of the play buffer), allocations: the
// calls of malloc, calloc and realloc while our refills were timed (counted by wrapping them) and
// first_call_allocations: those of the untimed first refill.
// The position and meter stamps of one refill are returned to their pool before the next, outside
// the timed part: the engine's queue is emptied as it is played, and the pool then hands back
// the same records.
#include "BenchArrangement.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "AllocationCounter.h"

namespace {

constexpr int kTracks = 16;
constexpr int32_t kClipFrames = 1 << 20; // longer than any play buffer

struct Arrangement : BenchArrangement {
    ProjektInfo* clip = nullptr;
    Arrangement() : BenchArrangement(kTracks) {
        if (!project)
            return;
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_FileName = "clip.RAP";
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = kClipFrames;
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY | SI_STEREO;
        clip = NewProjekt(&d, NP_NO_SUBSAMPLES);
        SampleInfo* source = clip ? CountedListFirst<SampleInfo>(clip->pi_SampleInfoList) : nullptr;
        if (!source)
            return;
        // Noise at a quarter of full scale, so that sixteen tracks rarely clip.
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> value(-8192, 8191);
        for (auto* b = CountedListFirst<BlockEntry>(source->si_Blocks); b; b = CountedListNext(b))
            if (b->be_Memory)
                for (int32_t i = 0; i < b->be_ByteSize / 2; ++i)
                    static_cast<int16_t*>(b->be_Memory)[i] = static_cast<int16_t>(value(rng));
        int t = 0;
        for (SampleInfo* track = modelwalk::FirstTrack(project); track;
             track = modelwalk::NextTrack(track), ++t) {
            PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
            if (!o)
                return;
            // Each track starts its object elsewhere in the clip, so no two tracks read alike.
            const int32_t offset = t * 1009;
            o->ple_StartZeit = 0;
            o->ple_EndZeit = o->ple_TempEndZeit = kClipFrames - offset;
            o->ple_PI = clip;
            o->ple_Sample = LockSample(source);
            o->ple_StartSample = o->ple_OrigStartSample = offset;
            o->ple_EndSample = o->ple_OrigEndSample = kClipFrames;
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count,
                        0);
        }
        project->pi_Size = kClipFrames - kTracks * 1009;
        project->pi_Periods = 48000;
    }
    ~Arrangement() {
        if (project)
            DeleteProjekt(project);
        project = nullptr;
        if (clip && IsOpenSampleProjekt(clip))
            DeleteProjekt(clip);
    }
};

double Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ArrangementRefill(benchmark::State& state) {
    Arrangement a;
    SampleInfo* source = a.clip ? CountedListFirst<SampleInfo>(a.clip->pi_SampleInfoList) : nullptr;
    if (!a.project || !source) {
        state.SkipWithError("no arrangement");
        return;
    }
    SaveSampleBase.ssb_MixSampleFormat = 1; // the 16-bit mix
    SetPlayModeWord(a.project, 0);
    a.project->RangeInfo.ri_Left = 0;
    a.project->RangeInfo.ri_Right = a.project->pi_Size;
    PlayUnit& u = PlayUnits[0];
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    if (PreparePlayUnit(&u, a.project, -1, nullptr) != 1 || !CheckPlaySpan(&u)) {
        state.SkipWithError("the play unit was not prepared");
        return;
    }
    u.pu_SlotIndex = 0;
    const int32_t frames = u.pu_SamplesPerBuffer;
    const size_t values = static_cast<size_t>(frames) * 2;
    auto* out = reinterpret_cast<int16_t*>(u.pu_PlayBuffers[0]);

    // The peer reads the same samples at the same places of the clip, block by block as the
    // sample memory holds them.
    struct Piece {
        const int16_t* data;
        size_t values;
    };
    std::vector<std::vector<Piece>> reads(kTracks);
    for (int t = 0; t < kTracks; ++t) {
        int64_t at = static_cast<int64_t>(t) * 1009 * 2;
        size_t left = values;
        for (BlockEntry* b = FindBlockEntry(source, at); b && left > 0; b = CountedListNext(b)) {
            if (!b->be_Memory || at < b->be_FirstSample || at >= b->be_EndSample)
                break;
            const size_t n = std::min(left, static_cast<size_t>(b->be_EndSample - at));
            reads[static_cast<size_t>(t)].push_back(
                {static_cast<const int16_t*>(b->be_Memory) + (at - b->be_FirstSample), n});
            left -= n;
            at += static_cast<int64_t>(n);
        }
        if (left > 0) {
            state.SkipWithError("the clip's blocks do not hold one play buffer");
            ReleasePlayUnit(&u);
            return;
        }
    }
    std::vector<int16_t> track(values);
    std::vector<int32_t> sum(values);
    auto peer = [&] {
        std::memset(sum.data(), 0, values * sizeof(int32_t));
        for (int t = 0; t < kTracks; ++t) {
            int16_t* to = track.data();
            for (const Piece& piece : reads[static_cast<size_t>(t)]) {
                std::memcpy(to, piece.data, piece.values * sizeof(int16_t));
                to += piece.values;
            }
            for (size_t i = 0; i < values; ++i)
                sum[i] += track[i];
        }
        for (size_t i = 0; i < values; ++i)
            out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
    };
    auto ours = [&] {
        u.pu_MixPosition = 0;
        return MixNextArrangementBuffer(&u, 0);
    };
    // Once each untimed: the pools and buffers are filled as in a running playback. This first
    // refill's allocations are counted too, to show the counter counts.
    g_counting = true;
    const int32_t first = ours();
    g_counting = false;
    const long firstAllocations = g_allocations.exchange(0);
    if (first != 1) {
        state.SkipWithError("MixNextArrangementBuffer failed");
        ReleasePlayUnit(&u);
        return;
    }
    ClearPositionQueues();
    peer();

    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, peerTime{};
    g_allocations = 0;
    for (auto _ : state) {
        g_counting = true;
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        g_counting = false;
        benchmark::ClobberMemory();
        peer();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
        ClearPositionQueues();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = Millis(oursTime) / n;
    state.counters["peer_ms"] = Millis(peerTime) / n;
    state.counters["ratio"] = Millis(oursTime) / Millis(peerTime);
    state.counters["frames"] = frames;
    state.counters["allocations"] = static_cast<double>(g_allocations.load());
    state.counters["first_call_allocations"] = static_cast<double>(firstAllocations);
    ReleasePlayUnit(&u);
}

} // namespace

BENCHMARK(BM_ArrangementRefill)->Name("MixNextArrangementBuffer_16Tracks")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
