// The insert modes through their add-file objects and the virtual clip, each beside the step it
// stands on:
// - Insert (mode 2) of one wave file in the middle of a movie of 16 tracks x 2,000 objects beside
//   one undo push of that movie. The insert ends with such a push; goal: ratio at most 3.
// - Insert of 200 wave files at once at the same place of that movie beside one undo push, as
//   the insert command runs it for 200 files dropped together; goal: ratio at most 3.
// - Appending 200 loaded one-second wave projects one by one through the append mode's clip
//   (each project placed into the clip, the clip pasted behind the track's end, the clip closed)
//   beside placing the 200 wave projects straight with PlaceMediaProjectIntoArrangement: the
//   clip's round trip costs at most three times the placement (ratio at most 3). The files are
//   loaded once before, so the loader's own work stays out of both.
// No outside program inserts into these movies: each peer is the program's own step the mode
// stands on, so both sides of each ratio are our own code.
// Each case runs 21 times; counters and the printed lines give the medians of both sides in
// microseconds and the median of the per-run ratios mode / peer.
#include "BenchArrangement.h"
#include "core/ProgramPaths.h"
#include "model/AddFileToArrangement.h"
#include "model/ArrangementEditing.h"
#include "model/MediaPlacement.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/UndoHistory.h"
#include "project/ProjectLoader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 16;
constexpr int kObjectsPerTrack = 2000;
constexpr int kFiles = 200;
constexpr uint32_t kPlaceFlags =
    IMPORT_NO_REDRAW | IMPORT_NO_SCROLL | IMPORT_NO_RESOLUTION | IMPORT_KEEP_TRACK;

void Put16(FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void Put32(FILE* f, uint32_t v) {
    Put16(f, static_cast<uint16_t>(v));
    Put16(f, static_cast<uint16_t>(v >> 16));
}

// A silent 16-bit stereo PCM WAVE file of the given frames at 48 kHz.
bool WriteWave(const std::string& path, uint32_t frames) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t data = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);         // PCM
    Put16(f, 2);         // channels
    Put32(f, 48000);     // frames per second
    Put32(f, 48000 * 4); // bytes per second
    Put16(f, 4);         // block align
    Put16(f, 16);        // bits
    std::fwrite("data", 1, 4, f);
    Put32(f, data);
    const std::vector<char> silence(data, 0);
    const bool ok = std::fwrite(silence.data(), 1, silence.size(), f) == silence.size();
    return std::fclose(f) == 0 && ok;
}

struct Movie : BenchArrangement {
    std::vector<std::string> files;
    explicit Movie(int objectsPerTrack) : BenchArrangement(kTracks) {
        if (!project)
            return;
        RegisterProjectLoaderServices();
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (folder + "/").c_str(), 0);
        project->pi_View = this; // shown, as a movie being edited
        SetCurrentArrangement(project);
        int t = 0;
        for (SampleInfo* track = modelwalk::FirstTrack(project); track;
             track = modelwalk::NextTrack(track), ++t)
            for (int i = 0; i < objectsPerTrack; ++i) {
                PlayListEntry* o = CreatePlayListEntry("bench", __LINE__, 0);
                if (!o)
                    return;
                o->ple_StartZeit = i * 4800 + t * 7;
                o->ple_EndZeit = o->ple_StartZeit + 4000;
                o->ple_TempEndZeit = o->ple_EndZeit;
                o->ple_EndSample = 4000;
                ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node,
                            &track->si_PlayListEntryList.count, 0);
            }
        project->pi_Size = objectsPerTrack * 4800;
    }
    bool MakeFiles(int count, uint32_t frames) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/w%03d.wav", i);
            files.push_back(folder + name);
            if (!WriteWave(files.back(), frames))
                return false;
        }
        return true;
    }
    ~Movie() {
        ReleaseCurrentAddFileObject();
        SetCurrentArrangement(nullptr);
        if (project)
            project->pi_View = nullptr;
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        project = nullptr;
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        for (const std::string& f : files)
            std::remove(f.c_str());
    }
    void ClearTrack(int index) {
        SampleInfo* t = GetTrackByIndex(project, index);
        while (PlayListEntry* o = modelwalk::FirstObject(t))
            DeleteObjectFromTrack(t, o);
    }
};

using Clock = std::chrono::steady_clock;

// The figures of each case, printed once all have run.
std::string g_insertLine, g_insertFilesLine, g_appendLine;

template <typename... Args> std::string Line(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// The times of the mode and of its peer, one pair per run, in microseconds.
struct Runs {
    std::vector<double> ours, peer, ratio;
    void Add(Clock::duration o, Clock::duration p) {
        ours.push_back(std::chrono::duration<double, std::micro>(o).count());
        peer.push_back(std::chrono::duration<double, std::micro>(p).count());
        ratio.push_back(peer.back() > 0 ? ours.back() / peer.back() : 0.0);
    }
    // The counters and the printed line: the medians of both and of the per-run ratios.
    std::string Report(benchmark::State& state, const char* ourName, const char* peerName,
                       const std::string& what) {
        state.counters[ourName] = Median(ours);
        state.counters[peerName] = Median(peer);
        state.counters["ratio"] = Median(ratio);
        return Line(
            "%s: %.2fx (goal 3x; median of %zu runs: %.0f us beside %.0f us; both sides our own code)",
            what.c_str(), Median(ratio), ratio.size(), Median(ours), Median(peer));
    }
};

void BM_InsertBesideUndoPush(benchmark::State& state) {
    Movie movie(kObjectsPerTrack);
    ProjektInfo* a = movie.project;
    if (!a || !movie.MakeFiles(1, 48000)) {
        state.SkipWithError("no movie");
        return;
    }
    IAddFileToArrangement* insert = nullptr;
    if (FAILED(CreateAddFileObject(CLSID_InsertFileIntoArrangementVirtClip, &insert))) {
        state.SkipWithError("no insert object");
        return;
    }
    // The file's wave project stays loaded, as after the first drop of the file: the last track
    // keeps an object of it.
    if (FAILED(insert->Add(AddFileRange{movie.files[0], -1, -1}, a, a->pi_Size, kTracks - 1,
                           ADDF_NO_UNDO | ADDF_NO_REDRAW))) {
        insert->Release();
        state.SkipWithError("not loaded");
        return;
    }
    for (int i = 0; i < GetUndoLimit() + 2; ++i)
        PushUndoProjekt(a);
    const int32_t middle = kObjectsPerTrack / 2 * 4800 + 2000;
    Runs runs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const HRESULT hr = insert->Add(AddFileRange{movie.files[0], -1, -1}, a, middle, 3, ADDF_NO_REDRAW);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PushUndoProjekt(a));
        const auto t2 = Clock::now();
        runs.Add(t1 - t0, t2 - t1);
        if (FAILED(hr)) {
            state.SkipWithError("not inserted");
            break;
        }
        // Back to the movie before the insert (two steps: the insert's and the peer's).
        UndoProjekt(a);
        UndoProjekt(a);
    }
    g_insertLine = runs.Report(
        state, "insert_us", "undo_push_us",
        Line("insert of one file into %d tracks x %d objects / one undo push", kTracks, kObjectsPerTrack));
    insert->Release();
    DeleteAllUndoProjekts(a);
}
BENCHMARK(BM_InsertBesideUndoPush)->Unit(benchmark::kMicrosecond)->Iterations(21);

void BM_InsertFilesBesideUndoPush(benchmark::State& state) {
    Movie movie(kObjectsPerTrack);
    ProjektInfo* a = movie.project;
    if (!a || !movie.MakeFiles(kFiles, 48000)) {
        state.SkipWithError("no movie");
        return;
    }
    IAddFileToArrangement* insert = nullptr;
    if (FAILED(CreateAddFileObject(CLSID_InsertFileIntoArrangementVirtClip, &insert))) {
        state.SkipWithError("no insert object");
        return;
    }
    // The files' wave projects stay loaded, as after a first drop of them: the last track keeps
    // an object of each.
    if (FAILED(insert->Add(AddFileList(movie.files), a, a->pi_Size, kTracks - 1,
                           ADDF_NO_UNDO | ADDF_NO_REDRAW))) {
        insert->Release();
        state.SkipWithError("not loaded");
        return;
    }
    for (int i = 0; i < GetUndoLimit() + 2; ++i)
        PushUndoProjekt(a);
    const int32_t middle = kObjectsPerTrack / 2 * 4800 + 2000;
    Runs runs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const HRESULT hr = insert->Add(AddFileList(movie.files), a, middle, 3, ADDF_NO_REDRAW);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PushUndoProjekt(a));
        const auto t2 = Clock::now();
        runs.Add(t1 - t0, t2 - t1);
        if (FAILED(hr)) {
            state.SkipWithError("not inserted");
            break;
        }
        UndoProjekt(a);
        UndoProjekt(a);
    }
    g_insertFilesLine = runs.Report(state, "insert_us", "undo_push_us",
                                    Line("insert of %d files into %d tracks x %d objects / one undo push",
                                         kFiles, kTracks, kObjectsPerTrack));
    insert->Release();
    DeleteAllUndoProjekts(a);
}
BENCHMARK(BM_InsertFilesBesideUndoPush)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_AppendFilesBesidePlacement(benchmark::State& state) {
    Movie movie(0);
    ProjektInfo* a = movie.project;
    if (!a || !movie.MakeFiles(kFiles, 48000)) {
        state.SkipWithError("no movie");
        return;
    }
    IAddFileToArrangement* append = nullptr;
    if (FAILED(CreateAddFileObject(CLSID_AppendFileToArrangement, &append))) {
        state.SkipWithError("no append object");
        return;
    }
    // Every file loaded once; its object stays, so its wave project stays loaded, and the peer
    // places those wave projects.
    if (append->Add(AddFileList(movie.files), ADDF_NO_UNDO | ADDF_NO_REDRAW) != S_OK) {
        append->Release();
        state.SkipWithError("not loaded");
        return;
    }
    std::vector<ProjektInfo*> waves;
    std::vector<PlayListEntry*> kept;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            waves.push_back(o->ple_PI);
            kept.push_back(o);
        }
    if (static_cast<int>(waves.size()) != kFiles) {
        append->Release();
        state.SkipWithError("not every file loaded");
        return;
    }
    // Removes what a step added; the count removed.
    auto removeAdded = [&] {
        int32_t removed = 0;
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o;) {
                PlayListEntry* next = modelwalk::NextObject(o);
                if (std::find(kept.begin(), kept.end(), o) == kept.end()) {
                    DeleteObjectFromTrack(t, o);
                    ++removed;
                }
                o = next;
            }
        return removed;
    };
    Runs runs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        HRESULT hr = S_OK;
        for (ProjektInfo* w : waves)
            if (FAILED(append->Add(AddSourceRange{0, w->pi_Size, w, nullptr}, ADDF_NO_UNDO | ADDF_NO_REDRAW)))
                hr = E_FAIL;
        const auto t1 = Clock::now();
        state.PauseTiming();
        const int32_t appended = removeAdded();
        state.ResumeTiming();
        const auto t2 = Clock::now();
        for (ProjektInfo* w : waves)
            benchmark::DoNotOptimize(
                PlaceMediaProjectIntoArrangement(w, 0, 0x7FFFFFFF, a, 0, 0, kPlaceFlags));
        const auto t3 = Clock::now();
        runs.Add(t1 - t0, t3 - t2);
        state.PauseTiming();
        const int32_t placed = removeAdded();
        state.ResumeTiming();
        if (hr != S_OK || appended != kFiles || placed != kFiles) {
            state.SkipWithError("not appended");
            break;
        }
    }
    g_appendLine = runs.Report(state, "append_us", "place_us",
                               Line("append of %d loaded files through the clip / placing them", kFiles));
    append->Release();
}
BENCHMARK(BM_AppendFilesBesidePlacement)->Unit(benchmark::kMillisecond)->Iterations(21);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string* line : {&g_insertLine, &g_insertFilesLine, &g_appendLine})
        if (!line->empty())
            std::printf("%s\n", line->c_str());
    return 0;
}
