// Saving and opening a disc project of 20 movies, each with 10 chapter markers: the movie file
// with the disc-maker component's disc ("DPIN"), the encoder settings' texts and every chapter
// marker's "mcin" beside the same movie file written and read without the disc host (no disc
// chunks, the markers alone). Both sides are the program's own movie writer and reader; the
// ratio is what the disc project adds. The component is the stand-in of the build.
#include "SideBySide.h"

#include "audio/samples/SbGlobals.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscTypes.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectReader.h"

#include "win32/messagebox.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The movie count is part of the check as well as of the load: SaveAndOpen succeeds with exactly
// kMovies new projects after reading. With 20 movies of 10 chapters, one file carries 200 chapter
// markers.
constexpr int kMovies = 20;
constexpr int kChapters = 10;

// Holds the component, the movies in memory and the scratch folder for the whole process. A
// constructor that returns early leaves a complete object with `bound` false, so the destructor
// still runs over whatever was set up.
struct Project {
    fs::path dir;
    std::vector<ProjektInfo*> movies;
    // The movies get this int's address so that pi_View is not null, which makes them count as
    // shown; nothing in this bench reads through it.
    int view = 0;
    bool bound = false;
    bool settings = false;

    Project() {
        // The process id keeps two runs at the same time in separate folders.
        dir = fs::temp_directory_path() / ("bench_disc_project_" + std::to_string(::getpid()));
        fs::create_directories(dir / "components");
        fs::create_symlink(DISCWRIGHT_PATH, dir / "components" / "discwright.dll");
        fs::create_directory_symlink(REGMODULE_DIR, dir / "components" / "RegModule");
        setenv("MOVANTO_COMPONENT_DIR", (dir / "components").c_str(), 1);
        // Questions are answered with their default, so no message box holds up an unattended run.
        win32::SetAnswerHook([](const win32::Question& q) { return q.defaultAnswer; });
        if (InitSampleBase() != 1 || LoadDiscMakerComponent(nullptr) != 1)
            return;
        bound = true;
        const std::string folder = dir.string() + "/";
        for (int m = 0; m < kMovies; ++m) {
            char name[32];
            std::snprintf(name, sizeof name, "Movie%02d.OVQ", m);
            ProjektDescription d;
            InitNewProjektDescription(&d);
            d.pd_TrackCount = 4;
            d.pd_FileName = name;
            d.pd_Folder = folder.c_str();
            ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
            if (!p) {
                bound = false;
                return;
            }
            p->pi_Periods = 48000;
            p->pi_View = &view;
            for (int c = 0; c < kChapters; ++c) {
                // The first marker lies at 1 * 48000 * 30 = 1440000 and the tenth at 14400000,
                // well inside int32_t.
                const int32_t at = (c + 1) * 48000 * 30;
                MarkerDescriptor md{at, at, 0x7FFF, -0x8000, "Chapitre"};
                NewCursorEntry(p, CHAPTER_MARKER_TYPE, &md, nullptr);
            }
            movies.push_back(p);
        }
        // Connected before the disc type is applied and the chapters are prepared, so both steps
        // run with the disc host attached.
        Connect(true);
        // The MPEG module of the build for the DVD type: its settings go into the file as well.
        settings = ApplyDiscType(0, 1, 0) == S_OK && GetDiscEncoderModule() != nullptr;
        for (ProjektInfo* p : movies)
            PrepareArrangementChapters(p);
        SetDiscProjectFolder(folder.c_str());
        SetDiscProjectFileName("Disc");
        GetDiscProjectInfo()->dpi_HasDiscProject = true;
    }
    ~Project() {
        Connect(false);
        // The view pointers lead into this object, so they are cleared before the projects are
        // deleted.
        for (ProjektInfo* p : movies)
            p->pi_View = nullptr;
        // The head of the list is fetched anew in each round, so the loop relies on DeleteProjekt
        // taking the project out of the list. Going by SampleBase also covers a constructor that
        // stopped halfway through the movies.
        if (SampleBase)
            while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
                DeleteProjekt(p);
        ReleaseDiscEncoderModule();
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        FreeSampleBase();
        win32::SetAnswerHook({});
        std::error_code ec;
        // The error-code form does not throw for a file it can't remove, which would end the
        // program from a destructor. The symbolic links are removed themselves; the component and
        // the module folder they point to stay.
        fs::remove_all(dir, ec);
    }
    static void Connect(bool on) {
        ConnectDiscToChapters(on);
        ConnectDiscToProjectFiles(on);
    }
    // Saves the shown movies into the file and reads it back; the movies read are closed again.
    bool SaveAndOpen(const std::string& path) {
        if (!SaveVIPWithDiscProject(GetDiscProjectInfo(), path.c_str(), 0))
            return false;
        for (ProjektInfo* p : movies)
            p->pi_View = nullptr; // the read movies alone are new
        // The projects open before the read are noted, so that the new ones can be told apart by
        // address afterwards.
        std::vector<ProjektInfo*> before;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
            before.push_back(p);
        const bool read = LoadProjektFileByType(path.c_str(), 0, 0, 0) != nullptr;
        // Collected first and deleted in a second loop, because deleting during the walk would
        // leave CountedListNext with a project that is gone.
        std::vector<ProjektInfo*> loaded;
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p; p = CountedListNext(p))
            if (std::find(before.begin(), before.end(), p) == before.end())
                loaded.push_back(p);
        for (ProjektInfo* p : loaded)
            DeleteProjekt(p);
        // Shown again, or the next save would find no shown movies.
        for (ProjektInfo* p : movies)
            p->pi_View = &view;
        // A non-null result is not enough: a read that yields 19 of the 20 movies fails here.
        return read && static_cast<int>(loaded.size()) == kMovies;
    }
};

Project& Fixture() {
    static Project p;
    return p;
}

void BM_DiscProjectBesideMovieFile(benchmark::State& state) {
    Project& p = Fixture();
    if (!p.bound) {
        state.SkipWithError("the disc-maker component or the movies could not be made");
        return;
    }
    const std::string withDisc = (p.dir / "Disc.MFI").string();
    const std::string plain = (p.dir / "Plain.MFI").string();
    bool ok = true;
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            // The two sides take turns, so each sets the connection it needs instead of relying on
            // the state the other left.
            Project::Connect(true);
            // The call stands left of the &&, so it still runs, and is timed, after an earlier
            // round has failed.
            ok = p.SaveAndOpen(withDisc) && ok;
        },
        [&] {
            Project::Connect(false);
            ok = p.SaveAndOpen(plain) && ok;
        },
        1);
    Project::Connect(true);
    // This check has to come before the summary, since fs::file_size throws for a file that was
    // not written.
    if (!ok) {
        state.SkipWithError("a movie file was not written or read back whole");
        return;
    }
    const double ratio = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    state.counters["disc_ms"] = t.oursMs;
    state.counters["plain_ms"] = t.peerMs;
    state.counters["ratio"] = ratio;
    std::printf("save and open of %d movies with %d chapters each%s: disc project %.2f ms (%ju bytes), plain "
                "movie file %.2f ms (%ju bytes), ratio %.2f (goal 1.1)\n",
                kMovies, kChapters, p.settings ? " and the encoder's settings" : " (no encoder module)", t.oursMs, static_cast<uintmax_t>(fs::file_size(withDisc)), t.peerMs,
                static_cast<uintmax_t>(fs::file_size(plain)), ratio);
}
BENCHMARK(BM_DiscProjectBesideMovieFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
