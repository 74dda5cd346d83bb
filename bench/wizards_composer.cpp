// The soundtrack composer's renders on the program's own path beside sox writing the same files.
//
// A style of 40 loops made by sox (ten 8-beat patterns at 120 beats per minute, each a loop on
// four tracks, 48 kHz stereo), between the emotion markers of one emotion, and a user arrangement
// of ten minutes with an emotion every 90 seconds.
//
// 1. BM_TenMinuteComposition: the engine's whole composition through the bridge (the patterns
//    chosen, each rendered into its "PatternNr" file through the export engine, the patterns of
//    each emotion rendered into its emotion file, the music laid on the fifth track). Beside it
//    sox mixing the same four loops into each of the same number of pattern files and
//    concatenating them into the same emotion files (the pattern files deleted after each
//    emotion, as the composer does). Goal: within 1.3 times.
// 2. BM_OnePatternRender: one pattern (its four loops copied into a pattern arrangement) rendered
//    through the export engine into a WAV file, beside `sox -m` writing the same mix. Goal: within
//    1.3 times.
//
// Ours and sox take turns at going first; medians of the rounds.
// Counters: ours_ms, peer_ms, ratio.
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/ArrangementLength.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectsFromWaveProjekt.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "objects/ObjectCopies.h"
#include "project/ProjectLoader.h"
#include "wizards/composer/ComposerBridge.h"
#include "wizards/composer/ComposerEngine.h"
#include "wizards/composer/ComposerHelpers.h"
#include "wizards/composer/ComposerRecords.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;
constexpr double kTempo = 120.0;
constexpr int kPatterns = 10;
constexpr int kTracks = 4;
constexpr int32_t kPatternSamples = 8 * kRate / 2; // 8 beats
constexpr int32_t kMinutes = 10;
constexpr int32_t kEmotionStep = 90 * kRate;

void Run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

std::string LoopName(int pattern, int track) {
    return "loop" + std::to_string(pattern) + "_" + std::to_string(track) + ".wav";
}

// The loops (sox), the work folder of the composer's files and the peer's folder.
struct Fixture {
    std::string folder, loops, work, peer;
    Fixture() {
        char name[] = "/tmp/bench_composer.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        folder = name;
        loops = folder + "/loops/";
        work = folder + "/work/";
        peer = folder + "/peer/";
        for (const std::string& f : {loops, work, peer})
            std::filesystem::create_directories(f);
        const double seconds = kPatternSamples / double(kRate);
        for (int g = 0; g < kPatterns; ++g)
            for (int t = 0; t < kTracks; ++t)
                Run("sox -n -b 16 -r " + std::to_string(kRate) + " -c 2 " + loops + LoopName(g, t) +
                    " synth " + std::to_string(seconds) + " sine " + std::to_string(200 + 50 * g + 300 * t) +
                    " vol 0.2");
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Fixture& Files() {
    static Fixture fx;
    return fx;
}

ProjektInfo* NewArrangement(const char* fileName, int32_t tracks, int32_t length) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = tracks;
    d.pd_Sample.sd_Length = length;
    d.pd_SampleRate = kRate;
    d.pd_FileName = fileName;
    d.pd_Folder = Files().folder.c_str();
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
    if (!p)
        std::abort();
    p->pi_Size = length;
    p->pi_FrameRate = 25.0;
    p->pi_BPM = kTempo;
    p->pi_MasterFX.mf_GainLeft = p->pi_MasterFX.mf_GainRight = 1.0f;
    return p;
}

// A loop file as an object of the arrangement at the position, in the group.
void Place(ProjektInfo* arrangement, const std::string& wav, int track, int32_t position, int group) {
    CProjectLoader loader(wav.c_str(), nullptr, nullptr, nullptr, nullptr);
    ProjektInfo* w = nullptr;
    if (loader.Load(&w, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !w)
        std::abort();
    SampleBase->sb_HandOverWaveProjekt = w;
    PlayListEntry* o = InsertObjectForProjekt(arrangement, position, track, CREATE_DEFAULT_COLOUR, 0, 0, 0,
                                              w->pi_FileName, wav.c_str(), CREATE_UPDATE_LENGTH);
    SampleBase->sb_HandOverWaveProjekt = nullptr;
    if (!o)
        std::abort();
    o->ple_Group = group;
}

void Mark(ProjektInfo* p, const char* name, int32_t position) {
    const MarkerDescriptor d{position, position, 0x7FFF, -0x8000, name};
    NewCursorEntry(p, MT_EMOTION, &d, nullptr);
}

// The program's state both benchmarks start from: the sample base, the loader, the work folder.
void StartProgram() {
    static bool started = false;
    if (started)
        return;
    started = true;
    if (!InitSampleBase())
        std::abort();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, Files().work.c_str(), 0);
}

// The style arrangement: ten patterns of four loops between the markers of the one emotion. The
// engine closes it (and the loops' sound) when it goes, so each composition gets a new one.
ProjektInfo* StyleArrangement() {
    ProjektInfo* style = NewArrangement("calme.vip", kTracks, kPatterns * kPatternSamples);
    std::strcpy(style->pi_FileName, "calme.vip");
    const char* names[kTracks] = {"SO_Piano", "SO_Bass", "SO_Pad", "D_Drums"};
    SampleInfo* t = modelwalk::FirstTrack(style);
    for (int i = 0; i < kTracks && t; ++i, t = modelwalk::NextTrack(t))
        std::strcpy(t->si_Name, names[i]);
    Mark(style, "e{Calme,4,4000}", 0);
    for (int g = 1; g < kPatterns; ++g)
        Mark(style, ("b" + std::to_string(g)).c_str(), g * kPatternSamples);
    Mark(style, "e{Calme}", kPatterns * kPatternSamples);
    for (int g = 0; g < kPatterns; ++g)
        for (int track = 0; track < kTracks; ++track)
            Place(style, Files().loops + LoopName(g, track), track, g * kPatternSamples, g + 1);
    style->pi_Size = kPatterns * kPatternSamples;
    return style;
}

// The music the last composition laid: the length of each piece, in samples.
std::vector<int32_t> MusicLengths(ProjektInfo* user) {
    std::vector<int32_t> out;
    SampleInfo* t = modelwalk::FirstTrack(user);
    for (int i = 0; t && i < 4; ++i)
        t = modelwalk::NextTrack(t);
    for (PlayListEntry* o = t ? modelwalk::FirstObject(t) : nullptr; o; o = modelwalk::NextObject(o))
        out.push_back(o->ple_EndZeit - o->ple_StartZeit);
    return out;
}

void BM_TenMinuteComposition(benchmark::State& state) {
    StartProgram();
    const std::string stylePath = Files().folder + "/calme.vip";
    ProjektInfo* user = NewArrangement("Souvenir.OVQ", 5, kMinutes * 60 * kRate);
    SetCurrentArrangement(user);
    SeedComposerRandom(4711);
    std::vector<double> ours, peer;
    std::vector<int32_t> lengths;
    size_t patternFiles = 0;
    auto runOurs = [&] {
        StyleArrangement();
        auto* bridge = new CECAWrapper(user);
        CECAEngine* engine = GetComposerEngine();
        engine->AttachBridge(bridge, bridge);
        SECAStyle record;
        record.tempo = static_cast<float>(kTempo);
        CopyField(record.name, "Calme");
        auto* e = new SECAEmotion;
        CopyField(e->name, "Calme");
        CopyField(e->caption, "Calme");
        record.emotions.AddTail(e);
        engine->SelectStyle(&record, stylePath.c_str());
        for (int32_t p = 0; p < user->pi_Size; p += kEmotionStep)
            bridge->AddEmotionMarker(engine->Style().emotions.GetHead(), 0, user->pi_Size, p);
        bridge->ClearComposerTrack();
        const auto t0 = Clock::now();
        const bool composed = engine->Compose();
        ours.push_back(Seconds(t0, Clock::now()));
        lengths = MusicLengths(user);
        if (!composed || lengths.empty()) {
            std::fprintf(stderr, "the composer made no music (composed %d, %zu pieces)\n", composed,
                         lengths.size());
            std::exit(1);
        }
        bridge->RevertComposition(false);
        DestroyComposerEngine();
        delete bridge; // the emotion files go with it
    };
    // sox: per emotion, its patterns (the four loops of one pattern mixed at their own levels),
    // then the patterns one after the other into the emotion's file.
    auto runPeer = [&] {
        const auto t0 = Clock::now();
        const std::string& f = Files().peer;
        int pattern = 0;
        patternFiles = 0;
        for (size_t emotion = 0; emotion < lengths.size(); ++emotion) {
            const int32_t n = (lengths[emotion] + kPatternSamples / 2) / kPatternSamples;
            std::string concat = "sox";
            for (int32_t k = 0; k < n; ++k, ++pattern) {
                const std::string out = f + "PatternNr" + std::to_string(k) + ".wav";
                std::string mix = "sox -m";
                for (int t = 0; t < kTracks; ++t)
                    mix += " -v 1 " + Files().loops + LoopName(pattern % kPatterns, t);
                Run(mix + " -b 16 " + out);
                concat += " " + out;
                ++patternFiles;
            }
            Run(concat + " '" + f + "Emotion Calme " + std::to_string(emotion) + ".wav'");
            for (int32_t k = 0; k < n; ++k)
                std::filesystem::remove(f + "PatternNr" + std::to_string(k) + ".wav");
        }
        peer.push_back(Seconds(t0, Clock::now()));
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(f, ec))
            std::filesystem::remove(entry.path(), ec);
    };
    runOurs(); // the loops' sound is read once, as a second composition finds it
    ours.clear();
    AlternateRounds(state, runOurs, runPeer);
    const SideMedians m = MediansIntoCounters(state, ours, peer);
    const double o = m.ours, p = m.peer;
    std::printf(
        "ten-minute composition (%zu emotions, %zu patterns of 4 loops) / sox mixing and concatenating: "
        "%.2fx (goal 1.3x), ours %.0f ms, peer %.0f ms\n",
        lengths.size(), patternFiles, m.ratio, o * 1000, p * 1000);
    DeleteProjekt(user);
}

void BM_OnePatternRender(benchmark::State& state) {
    StartProgram();
    ProjektInfo* style = StyleArrangement();
    // The pattern's loops copied into an arrangement shaped like the style's, as the bridge does.
    ProjektInfo* pattern = NewProjektLike("PatternNr1.wav", style);
    if (!pattern)
        std::abort();
    pattern->pi_Flags &= ~0x4000000u;
    int index = 0;
    for (SampleInfo *s = modelwalk::FirstTrack(style), *d = modelwalk::FirstTrack(pattern); s && d;
         s = modelwalk::NextTrack(s), d = modelwalk::NextTrack(d), ++index)
        if (PlayListEntry* first = modelwalk::FirstObject(s))
            InsertObjectCopySorted(pattern, d, first, 0);
    UpdateArrangementLength(pattern, 1, 0, 0);
    pattern->pi_Size = kPatternSamples;
    const std::string ourFile = Files().work + "PatternNr1.wav";
    const std::string peerFile = Files().peer + "PatternNr1.wav";
    std::string mix = "sox -m";
    for (int t = 0; t < kTracks; ++t)
        mix += " -v 1 " + Files().loops + LoopName(0, t);
    mix += " -b 16 " + peerFile;
    std::vector<double> ours, peer;
    auto runOurs = [&] {
        const auto t0 = Clock::now();
        if (!ExportComposerWav(pattern, ourFile.c_str(), kRate)) {
            std::fprintf(stderr, "the pattern was not rendered\n");
            std::exit(1);
        }
        ours.push_back(Seconds(t0, Clock::now()));
    };
    auto runPeer = [&] {
        const auto t0 = Clock::now();
        Run(mix);
        peer.push_back(Seconds(t0, Clock::now()));
    };
    runOurs();
    ours.clear();
    AlternateRounds(state, runOurs, runPeer);
    const SideMedians m = MediansIntoCounters(state, ours, peer);
    const double o = m.ours, p = m.peer;
    std::printf("one pattern of 4 loops (%.1f s) through the export engine / sox -m: %.2fx (goal 1.3x), "
                "ours %.1f ms, peer %.1f ms\n",
                kPatternSamples / double(kRate), m.ratio, o * 1000, p * 1000);
    CloseProjekt(pattern);
}

} // namespace

BENCHMARK(BM_OnePatternRender)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_TenMinuteComposition)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
