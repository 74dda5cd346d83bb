// Saving and loading an arrangement of 16 tracks x 2,000 objects, each with a volume curve,
// beside writing and reading the same number of bytes with plain write() and read() (the peer, in
// the same run). The peer writes the way the save does: a new file, synced, renamed over the old.
//
// Counters: ours_ms and plain_ms per save (or load), ratio = ours / plain (goal within 3), bytes.
#include "RuViCore/CoreFile.h"
#include "audio/SbGlobals.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/ProjektInfo.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/SampleInfo.h"
#include "model/Tracks.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 2000;
constexpr int32_t kMediumFrames = 48000;

// The fixture's temporary folder, removed at exit (after a failure too).
std::string g_folder;

void RemoveFolder() {
    std::error_code ignored;
    if (!g_folder.empty())
        std::filesystem::remove_all(g_folder, ignored);
}

double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A mono 16-bit WAVE file of silence.
bool WriteWave(const std::string& path) {
    const uint32_t data = kMediumFrames * 2;
    std::vector<uint8_t> b(44 + data, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::copy_n("RIFF", 4, b.begin());
    put32(4, 36 + data);
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    put32(16, 16);
    put32(20, 1 | (1u << 16));
    put32(24, 48000);
    put32(28, 96000);
    put32(32, 2 | (16u << 16));
    std::copy_n("data", 4, b.begin() + 36);
    put32(40, data);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

struct Fixture {
    std::string folder, path, peerPath;
    ProjektInfo* medium = nullptr;
    ProjektInfo* arrangement = nullptr;

    Fixture() {
        setenv("MOVANTO_HEADLESS", "1", 0);
        InitSampleBase();
        char pattern[] = "/tmp/movanto_bench_projectXXXXXX";
        if (const char* dir = mkdtemp(pattern)) {
            folder = g_folder = dir;
            std::atexit(RemoveFolder); // after the fixture itself is gone
        }
        path = folder + "/Film.OVQ";
        peerPath = folder + "/plain.bin";
        const std::string wave = folder + "/son.wav";
        if (!WriteWave(wave))
            Fail("cannot write the medium");
        CProjectLoader loader(wave.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (loader.Load(&medium, 5, nullptr, 0, 0, -1, 120.0f) != S_OK || !medium)
            Fail("cannot open the medium");
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = kTracks;
        d.pd_Sample.sd_Length = kObjectsPerTrack * 1000;
        d.pd_FileName = "Film.OVQ";
        d.pd_Folder = folder.c_str();
        arrangement = NewProjekt(&d, 0);
        if (!arrangement)
            Fail("cannot make the arrangement");
        SampleInfo* source = CountedListFirst<SampleInfo>(medium->pi_SampleInfoList);
        CObjectNumberBatch numbering; // the fixture's own objects, numbered without a walk each
        int track = 0;
        for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
             t = CountedListNext(t), ++track)
            for (int k = 0; k < kObjectsPerTrack; ++k) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    Fail("no object");
                o->ple_StartZeit = 1000 * k + track;
                o->ple_EndZeit = o->ple_StartZeit + 800;
                o->ple_TempEndZeit = o->ple_EndZeit;
                o->ple_PI = medium;
                o->ple_Sample = LockSample(source);
                o->ple_EndSample = 800;
                o->ple_OrigEndSample = 800;
                RubberCurve* c = FindRubberCurve(o, 3, 1);
                SetRubberCurveActive(o, 3);
                AppendRubberPoint(c, 0, 100, 0, 0.0);
                AppendRubberPoint(c, 400, -200, 0, 0.5);
                AppendRubberPoint(c, 800, 0, 0, 1.0);
                ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
            }
    }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "project_save_load: %s\n", what);
        std::exit(1);
    }

    void Save() const {
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        if (!f || WriteArrangementFile(arrangement, path.c_str(), f, 0) != 1 || save.Commit() != 1)
            Fail("save failed");
    }

    void Load() const {
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ | MMIO_ALLOCBUF, 1);
        ProjektInfo* p = f ? LoadRiffProjectFromFile(path.c_str(), f, 0, nullptr, 0, 0, 1,
                                                     PRF_DIRECT_CREATE | PRF_NO_TRACK_CHECK)
                           : nullptr;
        if (f)
            CoreFileClose(f);
        if (!p)
            Fail("load failed");
        DeleteProjekt(p);
    }

    size_t FileSize() const {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }

    // The peer: the same bytes through write() into a new file, synced and renamed over the old.
    void PlainWrite(const std::vector<char>& bytes) const {
        const std::string temp = peerPath + ".new";
        const int fd = ::open(temp.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        if (fd < 0)
            Fail("peer open failed");
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                Fail("peer write failed");
            done += static_cast<size_t>(n);
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), peerPath.c_str()) != 0)
            Fail("peer sync failed");
    }

    void PlainRead(std::vector<char>& bytes) const {
        const int fd = ::open(peerPath.c_str(), O_RDONLY);
        if (fd < 0)
            Fail("peer open failed");
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                Fail("peer read failed");
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Report(benchmark::State& state, const char* name, double oursMs, double plainMs, size_t bytes) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = plainMs > 0 ? oursMs / plainMs : 0.0;
    state.counters["bytes"] = static_cast<double>(bytes);
    std::printf("%s: ours %.2f ms, plain %.2f ms, ratio %.2f (goal within 3), %zu bytes\n", name, oursMs / n,
                plainMs / n, plainMs > 0 ? oursMs / plainMs : 0.0, bytes);
}

void SaveArrangement(benchmark::State& state) {
    Fixture& f = Shared();
    f.Save();
    std::vector<char> bytes(f.FileSize(), 'x');
    double ours = 0, plain = 0;
    for (auto _ : state) {
        ours += Millis([&] { f.Save(); });
        plain += Millis([&] { f.PlainWrite(bytes); });
    }
    Report(state, "save", ours, plain, bytes.size());
}

void LoadArrangement(benchmark::State& state) {
    Fixture& f = Shared();
    f.Save();
    std::vector<char> bytes(f.FileSize(), 'x');
    f.PlainWrite(bytes);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        ours += Millis([&] { f.Load(); });
        plain += Millis([&] { f.PlainRead(bytes); });
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, "load", ours, plain, bytes.size());
}

} // namespace

BENCHMARK(SaveArrangement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadArrangement)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
