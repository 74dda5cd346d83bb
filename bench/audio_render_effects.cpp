// Rendering an object's effects into its audio: RenderObjectEffects of 60 s of stereo float
// through a gain (chain 0, fill-driven) and an echo (chain 1) into the object's own memory
// sample, beside the same chains run over the same blocks (the fill from the source and DoEffect)
// without writing any sample (target: within 1.2x).
#include "../tests/movanto/AudioEffects/RenderTestEffects.h"
#include "../tests/movanto/audio/samples/AudioSampleFixture.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "AudioEffects/EngineValues.h"
#include "AudioEffects/RenderObjectEffects.h"
#include "model/PlayListEntry.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// 2646000 frames, or 5292000 floats in stereo.
constexpr int32_t kFrames = 60 * 44100;
// Timed receives one of these per benchmark, and main takes the medians once both have run.
std::vector<double> g_render, g_chains;

// A read position over a float array. Both count and next are in floats, not frames, and next may
// move past count.
struct Feed {
    const float* values;
    size_t count, next;
};

// The owner record's data points at a Feed pointer, not at the Feed, so the pointer itself is
// copied out first.
int32_t FeedFill(TAsynchFillRecord* record) {
    Feed* f = nullptr;
    std::memcpy(&f, record->ownerRecord->data, sizeof f);
    auto* out = static_cast<float*>(record->destination);
    const size_t n = static_cast<size_t>(record->byteCount / 4);
    // The inner min keeps the unsigned subtraction from wrapping once next has passed count. With
    // count 100, next 96 and a request for 8 floats, 4 are copied, 4 become zero and next ends at
    // 104.
    const size_t real = std::min(n, f->count - std::min(f->next, f->count));
    std::memcpy(out, f->values + f->next, real * 4);
    std::fill(out + real, out + n, 0.0f);
    f->next += n;
    return 1;
}

// The object on a 60 s stereo float memory sample of a soft noise.
struct Scene {
    Scene() {
        InitSampleBase();
        RegisterEffectChainClass();
        MixSampleFormat = 2;
        arrangement.pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement.pi_Periods = 44100;
        sample->Memory(2LL * kFrames, 32, 2);
        project->Add(*sample);
        project->pi.pi_Periods = 44100;
        VPointer* p = CreateVPointerOfSampleType(&sample->si, 0, VP_READ | VP_WRITE, __FILE__, __LINE__);
        uint32_t x = 1;
        source.resize(2 * static_cast<size_t>(kFrames));
        for (float& v : source) {
            // The unsigned product wraps, giving the same noise on every run. Read as signed and
            // scaled, it stays within -0.25 to 0.25: the first x is 1015568748, which becomes
            // about 0.118.
            x = x * 1664525u + 1013904223u;
            v = static_cast<float>(static_cast<int32_t>(x)) * (0.25f / 2147483648.0f);
            // The same value goes to the sample and to source, so the chain-only benchmark has its
            // own plain copy of the audio.
            WriteSampleFromFloat(p, v);
        }
        FreeVPointer(p, __FILE__, __LINE__);
        object.ple_PI = &project->pi;
        object.ple_Sample = &sample->si;
        object.ple_EndSample = kFrames;
        // The object's effect chains are set up here, before GetObjectChain is asked for them.
        InitObjectAudioFX(&arrangement, &object, nullptr, 0);
        GetObjectChain(&object, 0)->AddEffect(new rendertest::CTestGain(-0.5f));
        GetObjectChain(&object, 1)->AddEffect(new rendertest::CTestEcho(441, 0.3f));
    }
    ~Scene() {
        // The members are reset by hand because they would otherwise be destroyed after this body,
        // and so after FreeSampleBase. The effects go first, then the project that was given the
        // sample, then the sample.
        FreeObjectAudioFX(&object);
        project.reset();
        sample.reset();
        FreeSampleBase();
    }
    ProjektInfo arrangement{};
    std::unique_ptr<audiotest::TestSample> sample = std::make_unique<audiotest::TestSample>();
    std::unique_ptr<audiotest::TestProjekt> project = std::make_unique<audiotest::TestProjekt>();
    PlayListEntry object{};
    std::vector<float> source;
};

Scene& TheScene() {
    // Built on the first call and shared by both benchmarks. Each calls this before Timed, so
    // creating the minute of noise is not part of the measured work.
    static Scene scene;
    return scene;
}

void BM_RenderObjectEffects(benchmark::State& state) {
    Scene& s = TheScene();
    Timed(state, g_render, [&] {
        if (RenderObjectEffects(&s.project->pi, &s.object, false) != RENDER_DONE)
            state.SkipWithError("rendering failed");
    });
}

void BM_ChainsOverTheSameBlocks(benchmark::State& state) {
    Scene& s = TheScene();
    std::vector<float> block(2 * static_cast<size_t>(EngineBlockLength));
    const int32_t bytes = static_cast<int32_t>(block.size() * 4);
    Timed(state, g_chains, [&] {
        IAudioEffect* c0 = GetObjectChain(&s.object, 0);
        IAudioEffect* c1 = GetObjectChain(&s.object, 1);
        TAudioEffectSettings settings;
        // One settings record serves both chains. Chain 0 is started with it as filled; playScheme
        // is changed only afterwards, for chain 1, so the order of these calls matters.
        FillEffectSettingsForPlay(&settings, &s.project->pi);
        c0->GlobalPlayStart(&settings);
        settings.playScheme = SCHEME_SYNCH;
        c1->SetProperty(4, FORMAT_STEREOFLOAT);
        c1->SetProperty(5, FORMAT_STEREOFLOAT);
        c1->GlobalPlayStart(&settings);
        c1->LocalPlayStart(0);
        Feed feed{s.source.data(), s.source.size(), 0};
        // FeedFill expects the address of a pointer, hence this extra variable. It, feed and owner
        // must live until the loop ends; feed is made anew on each pass, so reading starts at 0
        // again.
        Feed* holder = &feed;
        TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
        // Every round asks for a full block. If the length is not a multiple of the block, the
        // last round runs past the source and FeedFill pads it with zeros.
        for (int64_t at = 0; at < kFrames; at += EngineBlockLength) {
            c0->FillAudioBufferAsynchron(block.data(), bytes, &owner, static_cast<uint32_t>(at), 0,
                                         FORMAT_STEREOFLOAT, FORMAT_STEREOFLOAT, FeedFill);
            // Chain 1 works in place on the block chain 0 has just filled.
            c1->DoEffect(block.data(), bytes, -1, nullptr, nullptr, 0);
            benchmark::DoNotOptimize(block.data());
        }
        for (IAudioEffect* c : {c0, c1}) {
            c->LocalPlayStop();
            c->GlobalPlayStop();
        }
    });
}

BENCHMARK(BM_ChainsOverTheSameBlocks)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_RenderObjectEffects)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The comparison needs the times of both benchmarks, so it comes after the run, and it is
    // printed only when both medians are positive.
    const double chains = Median(g_chains), render = Median(g_render);
    if (chains > 0.0 && render > 0.0)
        std::printf("RenderObjectEffects / chains over the same blocks: %.3fx (target: within 1.2x)\n",
                    render / chains);
    return 0;
}
