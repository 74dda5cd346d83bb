// The sound-pool catalogue, the file lengths and the smart preview's click, each beside an outside
// peer in the same run (interleaved rounds, medians of the per-round ratios):
//
// - a scan of 16 pools x 32 instruments x 60 files (pools, instrument folders and every folder's
//   loop tables) beside a std::filesystem walk of the same tree (goal: within 3x);
// - GetFileLengthSamples of 1,000 WAVE files (the cache emptied each round) beside libsndfile's
//   sf_open of each for its frame count (goal: within 1.5x);
// - the click: PreparePreview + StartPreview of a 4-bar loop into a playing arrangement beside
//   libsndfile reading its first 4096 frames and libsamplerate converting them from 44.1 to 48 kHz
//   (goal: within 1.5x; the engine's first block to the device is not in the measure).
//
// One line per goal: "<what>: <ratio>x (goal <g>x)".
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "model/ListEntries.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLoader.h"
#include "wizards/FileInfo.h"
#include "wizards/SmartPreview.h"
#include "wizards/SmartPreviewFunctions.h"
#include "wizards/SoundPoolInfo.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the callable once and gives its wall time in fractional milliseconds; the steady clock
// keeps clock adjustments out of the measure.
double Ms(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Takes its own copy, so sorting leaves the caller's round order alone. An even count would give
// the upper of the two middle values; the 7 and 9 rounds used here have a true middle. Empty input
// gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Rounds of ours and the peer taking turns at going first; the median of the per-round ratios.
double Ratio(const std::function<void()>& ours, const std::function<void()>& peer, int rounds, double* oursMs,
             double* peerMs) {
    std::vector<double> ratios, o, p;
    for (int r = 0; r < rounds; ++r) {
        double a, b;
        // Round 0 and the other even rounds run the peer first, so neither side always profits
        // from what the other left warm.
        if (r % 2) {
            a = Ms(ours);
            b = Ms(peer);
        } else {
            b = Ms(peer);
            a = Ms(ours);
        }
        o.push_back(a);
        p.push_back(b);
        // The floor of 1e-6 ms keeps a peer time of zero from dividing by zero.
        ratios.push_back(a / std::max(b, 1e-6));
    }
    *oursMs = Median(o);
    *peerMs = Median(p);
    // This is not the quotient of the two medians handed back through the pointers, so a printed
    // ratio can differ slightly from ours divided by peer.
    return Median(ratios);
}

void WriteWave(const fs::path& path, int frames, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<short> data(size_t(frames) * size_t(channels));
    // A repeatable ramp between -10000 and 9999, counted over interleaved samples: sample 0 is
    // -10000, sample 1 is -9963.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = short((i * 37) % 20000 - 10000);
    // The count here is in frames, while the buffer holds frames times channels.
    sf_writef_short(f, data.data(), frames);
    sf_close(f);
}

void Line(const char* what, double ratio, double goal, double oursMs, double peerMs) {
    std::printf("%s: %.2fx (goal %.1fx)%s  [ours %.3f ms, peer %.3f ms]\n", what, ratio, goal,
                ratio <= goal ? "" : "  MISSED", oursMs, peerMs);
}

// Stands at namespace scope because the probe lambda that reads it captures nothing.
bool g_playing = true;

} // namespace

// Runs the three comparisons in turn, each building its input under one temporary folder named
// after the process id, so that simultaneous runs stay apart. Each missed goal adds one to the
// count, and any miss makes the exit code 1. The checks on loops, lengths and placement only print
// to stderr; they leave the exit code as it is.
int main() {
    const fs::path root = fs::temp_directory_path() / ("wizards_bench_" + std::to_string(getpid()));
    fs::create_directories(root);
    int missed = 0;
    RegisterProjectLoaderServices();

    // ---- the scan ----
    const fs::path pools = root / "user" / "Pools";
    for (int p = 0; p < 16; ++p)
        for (int i = 0; i < 32; ++i) {
            const fs::path folder = pools / ("Pool" + std::to_string(p)) / ("Instrument" + std::to_string(i));
            fs::create_directories(folder);
            for (int f = 0; f < 60; ++f) {
                // Seven files share each number and differ in the last digit: file 0 is
                // loop01.wav, file 59 is loop84.wav. The 60 files thus form 9 groups, the last
                // with only 4 files.
                const std::string name = "loop" + std::to_string(f / 7) + char('1' + f % 7) + ".wav";
                // The files stay empty, since neither side of this comparison needs sound in them.
                std::FILE* out = std::fopen((folder / name).c_str(), "wb");
                if (out)
                    std::fclose(out);
            }
        }
    // The folder handed over is the parent of "Pools", not "Pools" itself; the click section does
    // the same.
    SetSoundPoolHDDirectory((root / "user").c_str());
    {
        CGlobalCDSoundPoolInfo catalogue;
        size_t loops = 0, walked = 0;
        auto ours = [&] {
            catalogue.ScanSources(true);
            // Reset each round, so the check afterwards sees one scan's total and not the sum of
            // seven.
            loops = 0;
            for (int p = 0; p < catalogue.GetPoolCount(); ++p)
                for (int i = 0; i < catalogue.GetInstrumentCount(p); ++i)
                    loops += size_t(catalogue.GetLoopCount(p, i));
        };
        auto peer = [&] {
            walked = 0;
            for (const auto& e : fs::recursive_directory_iterator(pools))
                walked += e.is_regular_file() && e.path().extension() == ".wav";
        };
        double o, pMs;
        const double r = Ratio(ours, peer, 7, &o, &pMs);
        // Expected are 9 loops per instrument folder, one for each group of names, 4608 in all,
        // against 30720 files walked.
        if (loops != 16u * 32u * 9u || walked != 16u * 32u * 60u)
            std::fprintf(stderr, "scan: %zu loops, %zu files walked\n", loops, walked);
        Line("scan of 16 pools x 32 instruments x 60 files beside a std::filesystem walk", r, 3.0, o, pMs);
        missed += r > 3.0;
    }
    SetSoundPoolHDDirectory(nullptr);

    // ---- the file lengths ----
    std::vector<std::string> waves;
    for (int i = 0; i < 1000; ++i) {
        const fs::path w = root / "waves" / ("w" + std::to_string(i) + ".wav");
        fs::create_directories(w.parent_path());
        // Lengths run from 100 to 1099 frames, with mono and stereo alternating. File 1 has 101
        // frames but 202 samples over both channels, so the later comparison of sums also shows
        // whether lengths are counted per channel.
        WriteWave(w, 100 + i, 48000, 1 + i % 2);
        waves.push_back(w.string());
    }
    {
        long long ours = 0, peer = 0;
        auto a = [&] {
            // Lies inside the timed part, so emptying the cache counts towards our time.
            ClearFileInfoCache();
            ours = 0;
            for (const std::string& w : waves)
                ours += GetFileLengthSamples(w.c_str());
        };
        auto b = [&] {
            peer = 0;
            for (const std::string& w : waves) {
                // libsndfile wants the format field zero when it opens a file for reading, hence a
                // fresh zeroed struct for each file.
                SF_INFO info{};
                if (SNDFILE* f = sf_open(w.c_str(), SFM_READ, &info)) {
                    peer += info.frames;
                    sf_close(f);
                }
            }
        };
        double o, pMs;
        const double r = Ratio(a, b, 7, &o, &pMs);
        if (ours != peer)
            std::fprintf(stderr, "lengths differ: %lld beside %lld\n", ours, peer);
        Line("GetFileLengthSamples of 1,000 WAVE files beside sf_open", r, 1.5, o, pMs);
        missed += r > 1.5;
    }

    // ---- the click ----
    InitSampleBase();
    const std::string hd = (root / "hd").string() + "/";
    fs::create_directories(hd);
    SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0);
    const fs::path loop = root / "click" / "Pools" / "House" / "Bass" / "bass2.wav";
    fs::create_directories(loop.parent_path());
    // One bar of four beats lasts 2 s, or 88200 frames at 44.1 kHz, so the loop is 8 s long. Its
    // rate differs from the arrangement's 48 kHz on purpose of the comparison: the peer converts
    // between the same two rates.
    WriteWave(loop, 4 * 88200, 44100, 2); // 4 bars at 120 BPM
    SetSoundPoolHDDirectory((root / "click").c_str());
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 4;
    d.pd_FileName = "Bench.OVQ";
    d.pd_Folder = hd.c_str();
    ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER);
    a->pi_Periods = 48000;
    a->pi_BPM = 120.0;
    a->pi_Size = 48000 * 60;
    SetCurrentArrangement(a);
    SetArrangementPreviewSwitch(true);
    // Nothing here starts playback; the probes report a playing arrangement and a fixed value of
    // 1000, so every round starts from the same answers.
    SetSmartPreviewPlayingProbeForTesting([](ProjektInfo*) { return g_playing; },
                                          [](ProjektInfo*) { return 1000; });
    CSmartPreviewObject* preview = CreateSmartPreview();
    {
        bool placed = false;
        auto ours = [&] {
            // Ends the preview of the round before, so that each round places the loop anew; its
            // cost is part of our time.
            StopSmartPreview();
            preview->PreparePreview(nullptr, loop.c_str(), true, true);
            placed = preview->StartPreview(true, true, 0) != nullptr;
        };
        // At 48000/44100, 4096 frames become about 4458, so room for 8192 stereo frames is ample.
        std::vector<float> in(4096 * 2), out(4096 * 2 * 2);
        auto peer = [&] {
            SF_INFO info{};
            SNDFILE* f = sf_open(loop.c_str(), SFM_READ, &info);
            // A file that does not open gives 0 frames, and the conversion then has no input.
            const sf_count_t n = f ? sf_readf_float(f, in.data(), 4096) : 0;
            if (f)
                sf_close(f);
            SRC_DATA src{};
            src.data_in = in.data();
            src.input_frames = long(n);
            src.data_out = out.data();
            src.output_frames = 4096 * 2;
            src.src_ratio = 48000.0 / 44100.0;
            src_simple(&src, SRC_SINC_FASTEST, 2);
        };
        double o, pMs;
        const double r = Ratio(ours, peer, 9, &o, &pMs);
        // Tells of the last round only, as each round overwrites the flag.
        if (!placed)
            std::fprintf(stderr, "click: the preview placed nothing\n");
        Line("click to first block (PreparePreview + StartPreview of a 4-bar loop) beside sndfile + "
             "samplerate",
             r, 1.5, o, pMs);
        missed += r > 1.5;
    }
    // The preview is stopped and deleted while the switch and the probes are still in force; only
    // then are they reset.
    StopSmartPreview();
    DeleteSmartPreview();
    SetArrangementPreviewSwitch(false);
    SetSmartPreviewPlayingProbeForTesting(nullptr, nullptr);
    SetSoundPoolHDDirectory(nullptr);
    ClearFileInfoCache();
    std::error_code ec;
    // With an error code the removal does not throw on a file system error, so leftovers cannot
    // change the result.
    fs::remove_all(root, ec);
    return missed ? 1 : 0;
}
