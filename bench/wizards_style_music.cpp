// A headless run of the music style (a bar entry and cut transitions, a click track at 120 BPM as
// Ogg with its bars in its comments) over three 12 s clips made by ffmpeg (testsrc2, then solid red
// and blue, a 1 kHz tone), as the movie properties run it: the clips imported one after the other
// into a new movie, the style run over them (scene scan, music inserted and read, bar fitting,
// fade); the scene markers of the sources are removed before each round, so that every round scans
// (the clips' sound and the music's decoded WAVE, written by the first import, are found again as
// the program finds them). Beside it the outside road to the same cuts and music: ffmpeg's
// select='gt(scene,0.3)' over the same clips and sox fading the music to the movie's length. Taking turns at
// going first, five rounds, medians. Goal: within 1.5 times.
//
// Counters: ours_ms, peer_ms, ratio.
#include "DspNew/AudioFileKinds.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "wizards/StyleApply.h"
#include "wizards/StyleList.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;

void Run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", cmd.c_str());
        std::exit(1);
    }
}

struct Fixture {
    std::string folder, styles, music, ogg;
    std::vector<std::string> clips;
    Fixture() {
        char name[] = "/tmp/bench_style_music.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        folder = name;
        styles = folder + "/Styles";
        music = folder + "/Music";
        std::filesystem::create_directories(styles + "/Musique");
        std::filesystem::create_directories(music);
        for (int i = 1; i <= 3; ++i) {
            clips.push_back(folder + "/clip" + std::to_string(i) + ".avi");
            Run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi "
                "-i "
                "color=c=red:size=320x240:rate=25:duration=4 -f lavfi -i "
                "color=c=blue:size=320x240:rate=25:duration=4 "
                "-f lavfi -i sine=frequency=1000:sample_rate=48000:duration=12 -filter_complex "
                "'[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]' -map '[v]' -map 3:a -c:v mjpeg -q:v 3 -c:a "
                "pcm_s16le " +
                clips.back());
        }
        const std::string f = folder + "/";
        Run("sox -n -r 48000 -c 1 " + f + "hi.wav synth 0.03 sine 2000 fade 0 0.03 0.025 pad 0 0.47");
        Run("sox -n -r 48000 -c 1 " + f + "lo.wav synth 0.03 sine 1000 vol 0.5 fade 0 0.03 0.025 pad 0 0.47");
        Run("sox " + f + "hi.wav " + f + "lo.wav " + f + "lo.wav " + f + "lo.wav " + f + "bar.wav");
        Run("sox " + f + "bar.wav " + f + "clicks.wav repeat 24");
        ogg = music + "/clicks.ogg";
        Run("sox -V1 " + f + "clicks.wav -C 5 " + ogg);
        std::string tags = "-t _MarkerCount=99";
        for (int beat = 1; beat < 100; ++beat)
            tags += " -t 'Marker" + std::to_string(beat) + "=" + std::to_string(beat * kRate / 2) +
                    (beat % 4 == 0 ? " BAR'" : " QUARTER'");
        Run("vorbiscomment -w " + tags + " " + ogg);
        std::ofstream(styles + "/Musique/style.ini")
            << "[Style]\nname = Musique\n\n[Sound]\nfile = clicks.ogg\n\n"
               "[1]\nname = Barres\ntype = 13\nminlength = 1\n\n"
               "[2]\nname = Coupe\ntype = 4\nfile1 = cut\n";
    }
    ~Fixture() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

ProjektInfo* NewMovie() {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 5;
    d.pd_Sample.sd_Length = 1;
    d.pd_SampleRate = kRate;
    d.pd_FileName = "Film.OVQ";
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    if (a)
        a->pi_FrameRate = 25.0;
    return a;
}

void BM_StyleMusicRun(benchmark::State& state) {
    static Fixture fx;
    if (!InitSampleBase())
        std::abort();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    audiokinds::RegisterAudioReaderSelection();
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (fx.folder + "/").c_str(), 0);
    OverrideStyleFolders(fx.styles, fx.styles, fx.music);
    std::vector<std::string> names;
    CollectVideoStyleNames(nullptr, names);
    std::vector<double> ours, peer;
    int32_t movieEnd = 0;
    // Every round scans the clips anew: the scene markers a run left on the open sources go.
    auto forgetScenes = [&] {
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); p;
             p = modelwalk::NextProjekt(p))
            DeleteSceneMarkersInRange(p, 0, p->pi_Size, 0);
    };
    auto runOurs = [&] {
        forgetScenes();
        const auto t0 = Clock::now();
        ProjektInfo* movie = NewMovie();
        int32_t start = INT32_MAX, end = 0;
        for (const std::string& c : fx.clips)
            if (PlayListEntry* o = LoadFileIntoArrangement(c.c_str(), c.c_str(), 0, 0x7FFFFFFF, movie, 2, 1,
                                                           0, 0x1000u, -1)) {
                start = std::min(start, o->ple_StartZeit);
                end = std::max(end, o->ple_EndZeit);
            }
        if (!RunVideoStyleOverRange(movie, "Musique", start, end)) {
            std::fprintf(stderr, "the music style produced nothing\n");
            std::exit(1);
        }
        ours.push_back(Seconds(t0, Clock::now()));
        movieEnd = GetEndOfLastObject(movie, 0);
        DeleteProjekt(movie);
    };
    auto runPeer = [&] {
        const auto t0 = Clock::now();
        for (const std::string& c : fx.clips)
            Run("ffmpeg -nostdin -v error -i " + c + " -vf \"select='gt(scene,0.3)'\" -an -f null -");
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", movieEnd > 0 ? movieEnd / double(kRate) : 18.0);
        Run("sox " + fx.ogg + " " + fx.folder + "/peer.wav trim 0 " + length + " fade t 0 " + length + " 1");
        peer.push_back(Seconds(t0, Clock::now()));
    };
    runOurs(); // the clips' sound and descriptions are written once, as a second import finds them
    ours.clear();
    AlternateRounds(state, runOurs, runPeer);
    const SideMedians m = MediansIntoCounters(state, ours, peer);
    const double o = m.ours, p = m.peer;
    std::printf("headless music style over three clips / ffmpeg scene select + sox fade: %.2fx (goal 1.5x), "
                "ours %.0f ms, peer %.0f ms, movie %.1f s\n",
                m.ratio, o * 1000, p * 1000, movieEnd / double(kRate));
    FreeAllStyles();
}

} // namespace

BENCHMARK(BM_StyleMusicRun)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
