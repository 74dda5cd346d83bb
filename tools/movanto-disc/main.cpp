// movanto-disc: binds the disc-maker component as the program does, puts the movies on its disc
// and has it author the disc. A movie is a video file, or a movie file of the program (.OVQ) that
// the program's export engine encodes for the disc (--buffer: its stream pushed into the
// component instead of written to files). Blu-ray discs (--type 12) take every movie, video files
// too, through the export engine as transport streams.
//   movanto-disc author <movies...> --type N --out <folder> [--image] [--buffer] [--menu]
//                       [--chapters <movie>:<seconds>,<seconds>...]...
//                       [--generate <mode>[:<seconds or count>]]
//   movanto-disc chapters <mode> <movie seconds> [<interval seconds or count>]
//   movanto-disc save <project.DIP|project.MFI> <movies...> [--type N]
//   movanto-disc open <project.DIP|project.MFI>   (prints the disc type and movie files)
//   movanto-disc still <picture.bmp> <out> <duration> [--unit samples|ms|frames] [--ntsc] [--type N]
//                       (a photo page: the component has the program encode the picture as a
//                       still of the disc type; prints the file written)
//   movanto-disc slides <movie.OVQ> <out>   (the slide-show record, then the record of each
//                       slide and of each sound, written one after the other as the host fills them)
//   movanto-disc photo <movies.OVQ...> [--kind 2|3|4]
//                       (the movies put on the disc project and burnt by the burner program as a
//                       photo disc: slide shows of their pictures and sounds, with 4 the pictures
//                       as JPEG files)
// Exit code 0 done, 1 failed, 2 bad arguments or not available.
#include "audio/samples/SbGlobals.h"
#include "disc/DiscChapterGenerator.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "model/ListEntries.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscSlideShow.h"
#include "disc/DiscTypes.h"
#include "project/MovieDiscLink.h"
#include "project/MovieReader.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectFileName.h"
#include "RuViCore/CoreFile.h"
#include "Formate/ModuleHost.h"
#include "Formate/import/ImportModules.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "project/VideoEffectSetServices.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/Video1.h"
#include "model/ProjektConstruction.h"

#include <strings.h>

#include <filesystem>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns 2, the exit code for bad arguments, so that a command can end with `return Usage();` in
// one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: movanto-disc author <movies...> --type N --out <folder> [--image] [--buffer] [--menu]\n"
                 "                           [--template <menu template.OVQ>] [--menu-only]\n"
                 "                           [--chapters <movie>:<seconds>,<seconds>...]...\n"
                 "                           [--generate <mode>[:<seconds or count>]]\n"
                 "       movanto-disc chapters <mode> <movie seconds> [<interval seconds or count>]\n"
                 "       movanto-disc save <project.DIP|project.MFI> <movies...> [--type N]\n"
                 "       movanto-disc open <project.DIP|project.MFI>\n"
                 "       movanto-disc still <picture.bmp> <out> <duration> [--unit samples|ms|frames] [--ntsc] [--type N]\n"
                 "       movanto-disc menu-audio <sound file> <out.wma>\n"
                 "       movanto-disc slides <movie.OVQ> <out>\n"
                 "       movanto-disc photo <movies.OVQ...> [--kind 2|3|4]\n");
    return 2;
}

// The chapter starts (seconds) the generator places on a movie of that length: mode 1 at the
// start, 4 every value seconds, 5 value chapters. Empty for a mode without chapters.
std::vector<double> GeneratedChapters(int32_t mode, double seconds, int32_t value) {
    // The length is tested before InitSampleBase is called, so a movie without a length returns
    // here with nothing to release. Past this point the FreeSampleBase at the end has to run.
    std::vector<double> starts;
    if (seconds <= 0 || !InitSampleBase())
        return starts;
    // The generator works on a project, so a temporary one with a single track stands in for the
    // movie. Neither pictures nor sound are needed, just the length.
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 1;
    d.pd_FileName = "Movie";
    if (ProjektInfo* a = NewProjekt(&d, NP_NO_MASTER)) {
        // The project counts in samples, so the length goes from seconds to milliseconds to
        // samples: 90 seconds become 90000 ms and then the project's sample count for them.
        const int32_t length = static_cast<int32_t>(VipMsToSamples(a, seconds * 1000.0));
        a->pi_Size = length;
        if (PlayListEntry* o = CreatePlayListEntry("movanto-disc", __LINE__, 0)) {
            // One entry spans the whole track, from 0 to the length, so the project has content as
            // long as the movie. The temporary end is kept equal to the real end.
            o->ple_StartZeit = 0;
            o->ple_EndZeit = o->ple_TempEndZeit = length;
            SampleInfo* track = CountedListFirst<SampleInfo>(a->pi_SampleInfoList);
            ListAddTail(&track->si_PlayListEntryList.list, &o->ple_Node, &track->si_PlayListEntryList.count, 0);
        }
        // Value means something different in each mode, so it is put in the field its mode uses
        // and the other field gets a fixed number. Mode 4 with value 30 gives interval 30 and
        // count 1; mode 5 with value 8 gives interval 60 and count 8; mode 1 ignores value.
        ChapterMarkerSettings settings{};
        settings.mode = mode;
        settings.track = -1;
        settings.interval = mode == 4 ? value : 60;
        settings.count = mode == 5 ? value : 1;
        settings.naming = 1;
        // The chapters come back as markers in the project's cursor list, which can hold other
        // marker types, hence the type test. Positions are turned from samples back into seconds.
        // If the generator fails, the result stays empty.
        if (SUCCEEDED(RunChapterMarkerGenerator(a, settings, 1)))
            for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
                if (m->mle_Type == CHAPTER_MARKER_TYPE)
                    starts.push_back(VipSamplesToMs(a, m->mle_StartSample) / 1000.0);
        // The markers belong to the project, so it is deleted after their times have been copied
        // into starts, and before the sample memory is given back.
        DeleteProjekt(a);
    }
    FreeSampleBase();
    return starts;
}

// Prints one chapter start per line, in seconds with three decimals. It needs argv[2] and argv[3],
// which main ensures by its argument count.
int ChaptersCommand(int argc, char** argv) {
    char* end = nullptr;
    const long mode = std::strtol(argv[2], &end, 10);
    // A character left over after the number makes it invalid, so "4x" is refused. An empty
    // argument reads as 0, which is not one of the three modes.
    if (*end || (mode != 1 && mode != 4 && mode != 5))
        return Usage();
    const double seconds = std::strtod(argv[3], &end);
    if (*end || seconds <= 0)
        return Usage();
    // The default depends on the mode: 60 seconds between chapters for mode 4, 10 chapters for
    // mode 5. So `chapters 5 600` asks for 10 chapters on a ten-minute movie.
    long value = mode == 4 ? 60 : 10;
    if (argc > 4) {
        value = std::strtol(argv[4], &end, 10);
        if (*end || value <= 0)
            return Usage();
    }
    for (double s : GeneratedChapters(static_cast<int32_t>(mode), seconds, static_cast<int32_t>(value)))
        std::printf("%.3f\n", s);
    return 0;
}

// Shared by open and save, which work without the export engine; the other disc commands load the
// component themselves once the engine runs. On false the callers end with exit code 2. The link
// to the project files is made after the load has been confirmed.
bool BindComponent() {
    LoadDiscMakerComponent(nullptr);
    if (!IsDiscMakerLoaded()) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return false;
    }
    ConnectDiscToProjectFiles(true);
    return true;
}

// Prints the type twice because the component and the host each hold one, and they can differ:
// save may set the component's type alone when there is no encoder module. An export that is not
// found shows as -1.
void PrintDisc() {
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    auto type = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscType");
    auto count = DiscMakerExport<int32_t (*)(uint32_t)>("DwDiscMovieFileCount");
    int32_t hostType = 0;
    GetCurrentDiscType(&hostType);
    std::printf("disc type %d\nencoder type %d\nmovie files %d\n", type ? type(disc) : -1, hostType,
                count ? count(disc) : -1);
}

// Expects the component to be released by the caller, as main does after the call. The file is
// looked for first, so a wrong path gives exit code 1 even where the component is not available.
int OpenCommand(const char* path) {
    if (!CoreFileExists(path)) {
        std::fprintf(stderr, "movanto-disc: %s: no such file\n", path);
        return 1;
    }
    if (!BindComponent())
        return 2;
    // The name decides the reader: a disc project goes through the project loader, any other file
    // is read as a movie file from an open handle.
    if (CProjectFileName(path).IsDiscProjectFile()) {
        if (!OpenProjectOrDiscProject(false, path, 0)) {
            std::fprintf(stderr, "movanto-disc: %s: not opened\n", path);
            return 1;
        }
    } else {
        HMMIO file = CoreFileOpen(path, MMIO_READ, 1);
        // A file that cannot be opened counts as not read, so both failures end in the same
        // message. The handle is closed before the result is tested, which covers both outcomes.
        const int read = file ? ReadMovieFile(path, file, 0, 0) : 0;
        if (file)
            CoreFileClose(file);
        if (!read) {
            std::fprintf(stderr, "movanto-disc: %s: not a movie file\n", path);
            return 1;
        }
    }
    PrintDisc();
    return 0;
}

// A type below 0 means that none was given and the disc keeps the type it has. An empty movie list
// is accepted and adds nothing. Like open, this leaves releasing the component to main.
int SaveCommand(const std::string& path, const std::vector<std::string>& movies, long type) {
    const std::filesystem::path target = std::filesystem::absolute(path);
    // The binding names the disc project (and the component's disc) after the last given name.
    if (SampleBase)
        std::snprintf(SampleBase->sb_DefaultProjectName, sizeof SampleBase->sb_DefaultProjectName, "%s",
                      target.stem().string().c_str());
    if (!BindComponent())
        return 2;
    DiscProjectInfo* info = GetDiscProjectInfo();
    const uint32_t disc = GetDiscProjectHandle(info);
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    if (!disc || !addFile)
        return 2;
    if (type >= 0 && ApplyDiscType(static_cast<int32_t>(type), 1, 0) < 0) {
        // Without the disc encoder module the component alone keeps the type.
        std::fprintf(stderr, "movanto-disc: no disc encoder module for type %ld\n", type);
        if (auto setType = DiscMakerExport<PFN_SetDiscType>("SetDiscType"))
            setType(disc, static_cast<int32_t>(type));
    }
    // The first movie that is refused ends the command before anything is saved. Paths are made
    // absolute, so they do not depend on the working folder.
    for (const std::string& m : movies)
        if (addFile(disc, std::filesystem::absolute(m).string().c_str()) != 0) {
            std::fprintf(stderr, "movanto-disc: %s: cannot open the movie\n", m.c_str());
            return 1;
        }
    // Folder and file name are set separately, the folder with a closing slash: /work/trip.DIP
    // becomes "/work/" and "trip.DIP". This has to precede the save, as SaveDiscProject is given
    // no target path.
    SetDiscProjectFolder((target.parent_path().string() + "/").c_str());
    SetDiscProjectFileName(target.filename().string().c_str());
    info->dpi_HasDiscProject = true;
    char out[MAX_PATH] = {};
    // The name picks the format, by the same test as in open, so a file saved here is read back by
    // the matching branch there. The saver fills out with the path that is printed at the end.
    const bool saved = CProjectFileName(path.c_str()).IsDiscProjectFile()
                           ? SaveDiscProject(info, false, out)
                           : SaveDiscProjectAsMovieFile(info, false, out, target.string().c_str());
    if (!saved) {
        std::fprintf(stderr, "movanto-disc: %s: not saved\n", path.c_str());
        return 1;
    }
    std::printf("%s\n", out);
    return 0;
}

// Cleans up on every return of a command. It is declared before the engine is started and before
// the component is loaded, so each later early return is covered. Set engine to true only after
// StartExportEngine has succeeded, because the destructor takes the engine down on the strength of
// that flag.
struct TRelease {
    bool engine = false;
    ~TRelease() {
        // The component goes first, while the engine and the loaded movies it was given still
        // exist. The engine follows in turn: import controller, projects, sample memory, and the
        // module pool last.
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        if (engine) {
            StopFileImportController();
            // The movies the command loaded go with the sample memory.
            if (SampleBase) {
                DeleteAllProjekts();
                FreeSampleBase();
            }
            DllPoolShutdown();
        }
    }
};

// Compares the last four characters without regard to case, so "Trip.OVQ" matches. A name that is
// nothing but ".ovq" does not, as the length must exceed four. The author command uses this both
// to decide on the engine and to sort movies from video files.
bool IsMovieFile(const std::string& path) {
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".ovq") == 0;
}

// The export engine as the program has it: sample memory, the modules' host, the readers.
bool StartExportEngine() {
    // The sample memory comes first because the next step writes into SampleBase. On failure
    // nothing else has been registered, and the caller leaves with its engine flag still false.
    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-disc: the sample memory could not be set up\n");
        return false;
    }
    // Records the calling thread as the GUI thread, so call this from the thread that goes on to
    // run the command.
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    SetImportModuleHost(GetHostCommObject());
    RegisterProjectLoaderServices();
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    RegisterVideoFrameRequestServices();
    // A menu template's placeholders hand their video effects (frame position and size) on.
    RegisterVideoEffectSetServices();
    return true;
}

// The component hands the picture to the program's still encoder (slot 17) as for a photo page.
int StillCommand(int argc, char** argv) {
    // All arguments are checked before the engine is started or the component loaded, so a usage
    // error has nothing to undo.
    const std::string picture = argv[2];
    char out[MAX_PATH] = {};
    std::snprintf(out, sizeof out, "%s", std::filesystem::absolute(argv[3]).string().c_str());
    char* end = nullptr;
    const long long duration = std::strtoll(argv[4], &end, 10);
    if (!end || *end)
        return Usage();
    // The unit is handed on as a number: 0 samples, 1 milliseconds, 2 frames. Milliseconds are the
    // default, so a duration of 5000 without --unit means five seconds. An unknown word gives -1
    // and ends in the usage text.
    int32_t unit = 1, ntsc = 0;
    long type = 0;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--unit" && i + 1 < argc) {
            const std::string u = argv[++i];
            unit = u == "samples" ? 0 : u == "ms" ? 1 : u == "frames" ? 2 : -1;
            if (unit < 0)
                return Usage();
        } else if (a == "--ntsc") {
            ntsc = 1;
        } else if (a == "--type" && i + 1 < argc) {
            type = std::strtol(argv[++i], &end, 10);
            if (!end || *end || type < 0 || type > 3)
                return Usage();
        } else {
            return Usage();
        }
    }
    TRelease release;
    if (!StartExportEngine())
        return 1;
    release.engine = true;
    LoadDiscMakerComponent(nullptr);
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    auto setType = DiscMakerExport<PFN_SetDiscType>("SetDiscType");
    auto still = DiscMakerExport<int32_t (*)(uint32_t, const char*, char*, int32_t, int64_t, int32_t)>("DwEncodeStill");
    if (!IsDiscMakerLoaded() || !disc || !setType || !still) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return 2;
    }
    // Here the host's encoder module is required, since the component has the host encode the
    // picture. The author command, in contrast, goes on without it.
    if (!SelectDiscType(static_cast<int32_t>(type))) {
        std::fprintf(stderr, "movanto-disc: no disc encoder module for type %ld\n", type);
        return 2;
    }
    // Selecting the type in the host is followed by telling the component, so that both work with
    // the same disc type.
    setType(disc, static_cast<int32_t>(type));
    // The buffer out goes in with the requested absolute path and is printed after the call, so
    // the line shown is whatever path the component left in it.
    const int32_t r = still(disc, picture.c_str(), out, unit, duration, ntsc);
    if (r != 0) {
        std::fprintf(stderr, "movanto-disc: %s: %s (code %d)\n", picture.c_str(),
                     r == 3 ? "not a 24-bit BMP picture" : "the still was not encoded", r);
        // Code 2 is passed on as exit code 2, every other failure becomes 1. Code 3, a picture in
        // the wrong format, therefore exits with 1 but has its own message.
        return r == 2 ? 2 : 1;
    }
    std::printf("%s\n", out);
    return 0;
}

// A menu's sound converted by the program for the component (slot 44): the estimate, then the file.
int MenuAudioCommand(const char* source, const char* output) {
    // Declared ahead of the engine start, so each return below releases what has been set up by
    // then.
    TRelease release;
    if (!StartExportEngine())
        return 1;
    release.engine = true;
    LoadDiscMakerComponent(nullptr);
    auto convert = DiscMakerExport<int32_t (*)(const char*, const char*, int64_t*)>("DwConvertMenuAudio");
    auto lastError = DiscMakerExport<const char* (*)()>("DwAuthorError");
    if (!IsDiscMakerLoaded() || !convert) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return 2;
    }
    SelectDiscType(0);
    // Starts at -1, so an estimate the component did not fill in can be told from a real size in
    // the output.
    int64_t estimate = -1;
    const std::string in = std::filesystem::absolute(source).string(), out = std::filesystem::absolute(output).string();
    const int32_t r = convert(in.c_str(), out.c_str(), &estimate);
    if (r != 0) {
        // The component's own error text is preferred; the fixed text serves where that export is
        // not found.
        std::fprintf(stderr, "movanto-disc: %s\n", lastError ? lastError() : "the sound was not converted");
        return r == 2 ? 2 : 1;
    }
    std::printf("%s\nestimate %lld bytes\n", out.c_str(), static_cast<long long>(estimate));
    return 0;
}

// Renderings of pictures go to the program's temporary folder; without settings, the system's.
void SetTemporaryFolder() {
    // A folder that is already configured is left alone. The system's is set only when the lookup
    // fails or gives an empty path. Slides and photo call this before loading movies.
    char temp[MAX_PATH] = "";
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, temp, sizeof temp, 0)) || !temp[0]) {
        if (GetTempPathA(sizeof temp, temp) && temp[0])
            SetConfiguredDirectory(CONFIGURED_DIR_TEMP, nullptr, temp, 0);
    }
}

// Returns null after printing the reason, so callers need no message of their own. The project is
// not the caller's to delete: it stays loaded until TRelease deletes all projects. A file that
// loads as something other than an arrangement is refused as well.
ProjektInfo* LoadMovie(const std::string& path) {
    ProjektInfo* a = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT) {
        std::fprintf(stderr, "movanto-disc: %s: not a movie of the program that can be read\n", path.c_str());
        return nullptr;
    }
    return a;
}

// Collects all records in memory and writes them in one go at the end, so a slide or sound that
// cannot be read leaves the output file untouched. With 3 pictures and 2 sounds the file holds six
// records: the show, three slides, two sounds.
int SlidesCommand(const char* movie, const char* out) {
    TRelease release;
    if (!StartExportEngine())
        return 1;
    release.engine = true;
    SetTemporaryFolder();
    ProjektInfo* a = LoadMovie(std::filesystem::absolute(movie).string());
    if (!a)
        return 1;
    TSlideShowInfo show{};
    // Each record is zeroed and carries its own size before the host fills it. Keep this for the
    // slide and sound records below too.
    show.cbSize = sizeof show;
    if (!GetSlideShowInfo(a, &show)) {
        std::fprintf(stderr, "movanto-disc: %s: no slide show\n", movie);
        return 1;
    }
    std::string bytes(reinterpret_cast<const char*>(&show), sizeof show);
    for (uint32_t i = 0; i < show.pictures; ++i) {
        TSlideInfo slide{};
        slide.cbSize = sizeof slide;
        if (!GetSlideInfo(a, static_cast<int>(i), &slide)) {
            std::fprintf(stderr, "movanto-disc: slide %u cannot be read\n", i);
            return 1;
        }
        // Reading a slide can leave a copy of a file on disk, named in the record. It is deleted
        // here because only the record is wanted; the name stays in the bytes that are written.
        if (slide.companionCopy[0])
            CoreFileDelete(slide.companionCopy, 0);
        bytes.append(reinterpret_cast<const char*>(&slide), sizeof slide);
    }
    for (uint32_t i = 0; i < show.sounds; ++i) {
        TSlideAudioInfo sound{};
        sound.cbSize = sizeof sound;
        if (!GetSlideAudioInfo(a, static_cast<int>(i), &sound)) {
            std::fprintf(stderr, "movanto-disc: sound %u cannot be read\n", i);
            return 1;
        }
        bytes.append(reinterpret_cast<const char*>(&sound), sizeof sound);
    }
    FILE* f = std::fopen(out, "wb");
    // A file that could not be opened and a short write are both caught here: written is true only
    // if every byte was accepted.
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f)
        std::fclose(f);
    if (!written) {
        std::fprintf(stderr, "movanto-disc: %s: not written\n", out);
        return 1;
    }
    std::printf("%u slides, %u sounds\n", show.pictures, show.sounds);
    return 0;
}

// The component burns the movies of its disc as a photo disc through the host (slot 19).
int PhotoCommand(int argc, char** argv) {
    // Arguments are sorted out before anything is loaded. A --kind without a value fails the first
    // test, falls to the next branch because of its dash, and ends in the usage text.
    std::vector<std::string> movies;
    long kind = 2;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
            char* end = nullptr;
            kind = std::strtol(argv[++i], &end, 10);
            if (!end || *end || kind < 2 || kind > 4)
                return Usage();
        } else if (argv[i][0] == '-' || !IsMovieFile(argv[i])) {
            return Usage();
        } else {
            // Stored as absolute paths, which LoadMovie and the error messages then use.
            movies.push_back(std::filesystem::absolute(argv[i]).string());
        }
    }
    if (movies.empty())
        return Usage();
    TRelease release;
    if (!StartExportEngine())
        return 1;
    release.engine = true;
    SetTemporaryFolder();
    LoadDiscMakerComponent(nullptr);
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    auto burn = DiscMakerExport<int32_t (*)(uint32_t, int32_t)>("DwBurnPictureDisc");
    if (!IsDiscMakerLoaded() || !disc || !burn) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return 2;
    }
    for (const std::string& m : movies) {
        // LoadMovie has already reported a movie it could not read, so the message below is
        // printed only when the movie was loaded but the disc refused it. One bad movie ends the
        // command before the burn.
        ProjektInfo* a = LoadMovie(m);
        if (!a || AddArrangementToDisc(disc, a) != 0) {
            if (a)
                std::fprintf(stderr, "movanto-disc: %s: not put on the disc\n", m.c_str());
            return 1;
        }
    }
    const int32_t r = burn(disc, static_cast<int32_t>(kind));
    if (r != 0) {
        std::fprintf(stderr, "movanto-disc: the photo disc was not burnt (code %d)\n", r);
        return r == 2 ? 2 : 1;
    }
    std::printf("photo disc burnt\n");
    return 0;
}

} // namespace

// Picks the command by its name together with its argument count. A known name with the wrong
// count matches nothing, falls through to the author test and ends in the usage text.
int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "slides") == 0)
        return SlidesCommand(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "photo") == 0)
        return PhotoCommand(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "menu-audio") == 0)
        return MenuAudioCommand(argv[2], argv[3]);
    if (argc >= 5 && std::strcmp(argv[1], "still") == 0)
        return StillCommand(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
        // The result is kept until the component has been released, as open and save have no
        // TRelease to do it. A new return added between the two steps would skip the release.
        const int r = OpenCommand(std::filesystem::absolute(argv[2]).string().c_str());
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        return r;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "chapters") == 0)
        return ChaptersCommand(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "save") == 0) {
        std::vector<std::string> movies;
        // -1 stands for no --type, which SaveCommand takes as leave the type alone. A type that is
        // given has to lie between 0 and 14.
        long type = -1;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
                char* end = nullptr;
                type = std::strtol(argv[++i], &end, 10);
                if (!end || *end || type < 0 || type > 14)
                    return Usage();
            } else if (argv[i][0] == '-') {
                return Usage();
            } else {
                movies.push_back(argv[i]);
            }
        }
        const int r = SaveCommand(argv[2], movies, type);
        ExitDiscMakerComponent();
        UnloadDiscMakerComponent();
        return r;
    }
    if (argc < 2 || std::strcmp(argv[1], "author") != 0)
        return Usage();
    std::vector<std::string> movies;
    std::string out, menuTemplate;
    bool menuOnly = false;
    long type = -1;
    // Bits handed to the component when authoring: 1 for --image, 2 for --buffer, 4 for a menu.
    // The template and menu-only options set the menu bit too, and that bit also starts the export
    // engine below.
    uint32_t flags = 0;
    // Pairs of a movie's zero-based position on the command line and its chapter starts in
    // seconds. Entries are applied one by one in the order they were added, and a movie may occur
    // more than once.
    std::vector<std::pair<int32_t, std::vector<double>>> chapters;
    long generateMode = 0, generateValue = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--generate" && i + 1 < argc) {
            char* end = nullptr;
            generateMode = std::strtol(argv[++i], &end, 10);
            // The value after the colon is optional: "4:120" gives mode 4 and value 120, while "4"
            // leaves the value at 0, which is later replaced by the mode's default.
            if (*end == ':')
                generateValue = std::strtol(end + 1, &end, 10);
            if (*end || (generateMode != 1 && generateMode != 4 && generateMode != 5) || generateValue < 0)
                return Usage();
        } else if (a == "--chapters" && i + 1 < argc) {
            const std::string spec = argv[++i];
            const size_t colon = spec.find(':');
            if (colon == std::string::npos)
                return Usage();
            char* end = nullptr;
            const long movie = std::strtol(spec.c_str(), &end, 10);
            // The number has to end exactly at the colon, so "1x:30" is refused.
            if (end != spec.c_str() + colon || movie < 0)
                return Usage();
            std::vector<double> starts;
            const char* p = spec.c_str() + colon + 1;
            // Reads one start per round and steps over the comma. "0:0,60,120.5" gives movie 0 the
            // starts 0, 60 and 120.5. Text that is no number, a negative time or another separator
            // ends in the usage text.
            while (*p) {
                const double s = std::strtod(p, &end);
                if (end == p || s < 0)
                    return Usage();
                starts.push_back(s);
                p = *end == ',' ? end + 1 : end;
                if (*end && *end != ',')
                    return Usage();
            }
            chapters.emplace_back(static_cast<int32_t>(movie), starts);
        } else if (a == "--type" && i + 1 < argc) {
            char* end = nullptr;
            type = std::strtol(argv[++i], &end, 10);
            if (!end || *end)
                return Usage();
        } else if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--image") {
            flags |= 1;
        } else if (a == "--menu") {
            flags |= 4;
        } else if (a == "--menu-only") {
            menuOnly = true;
            flags |= 4;
        } else if (a == "--template" && i + 1 < argc) {
            // The main menu from a menu template (a movie file with its ini of placeholders).
            menuTemplate = std::filesystem::absolute(argv[++i]).string();
            flags |= 4;
        } else if (a == "--buffer") {
            flags |= 2;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            movies.push_back(a);
        }
    }
    // The type has no default here: left out, it is still -1 and refused along with an empty movie
    // list or output folder.
    if (movies.empty() || out.empty() || type < 0 || type > 14)
        return Usage();
    // A number within the range can still have no row in the disc type table, or a row without a
    // preset. Both are turned down before the engine or the component is started.
    if (!FindDiscTypeRow(static_cast<int32_t>(type)) ||
        FindDiscTypeRow(static_cast<int32_t>(type))->preset < 0) {
        std::fprintf(stderr, "movanto-disc: disc type %ld is not supported\n", type);
        return 2;
    }

    // One program movie among the inputs is enough to need the export engine. The flag is used
    // again at the end to decide whose bitrates are reported.
    bool arrangements = false;
    for (const std::string& m : movies)
        arrangements = arrangements || IsMovieFile(m);
    TRelease release;
    // HD discs take every movie through the program's encoder, video files too.
    const bool hd = type == 6 || type == 7 || type == 12;
    // The program makes the menus too (--menu).
    if (arrangements || hd || (flags & 4)) {
        if (!StartExportEngine())
            return 1;
        release.engine = true;
    }
    // The buffered conversion is offered to the component for --buffer.
    OfferBufferedConversion((flags & 2) ? 1 : 0);
    LoadDiscMakerComponent(nullptr);
    if (!IsDiscMakerLoaded()) {
        std::fprintf(stderr, "movanto-disc: the disc-maker component is not available\n");
        return 2;
    }
    const uint32_t disc = GetDiscProjectHandle(GetDiscProjectInfo());
    auto setType = DiscMakerExport<PFN_SetDiscType>("SetDiscType");
    auto addFile = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwAddMovieFile");
    auto author = DiscMakerExport<PFN_AuthorDisc>("DwAuthorDisc");
    auto lastError = DiscMakerExport<const char* (*)()>("DwAuthorError");
    if (!disc || !setType || !addFile || !author) {
        std::fprintf(stderr, "movanto-disc: the component cannot author discs\n");
        return 2;
    }
    // The host's type switch needs the disc encoder module; without it the component is told here.
    if (!SelectDiscType(static_cast<int32_t>(type)))
        std::fprintf(stderr, "movanto-disc: no disc encoder module for type %ld, the component converts\n",
                     type);
    // Done whether or not the host accepted the type, so the component has it in either case.
    setType(disc, static_cast<int32_t>(type));
    std::vector<ProjektInfo*> loaded;
    for (const std::string& m : movies) {
        if (IsMovieFile(m)) {
            const std::string path = std::filesystem::absolute(m).string();
            // The result is dropped on purpose: taking the list now clears names left from before,
            // so the list taken after the load belongs to this movie.
            TakeMediaFilesSkippedUnasked();
            ProjektInfo* a =
                LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
            // Nobody can be asked for a missing media file here: the movie without it goes on no disc.
            if (const std::vector<std::string> missing = TakeMediaFilesSkippedUnasked();
                a && !missing.empty()) {
                std::fprintf(stderr, "movanto-disc: %s\n", MissingMediaText(m, missing.front()).c_str());
                return 1;
            }
            if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT || AddArrangementToDisc(disc, a) != 0) {
                std::fprintf(stderr, "movanto-disc: %s: not a movie of the program that can be read\n", m.c_str());
                return 1;
            }
            // Each movie replaces the one before, so the last program movie loaded ends up as the
            // current arrangement.
            SetCurrentArrangement(a);
            // Keeps the program movies in command-line order, which the chapter assignment below
            // relies on. The pointers are not owned here; TRelease deletes the projects.
            loaded.push_back(a);
            continue;
        }
        if (addFile(disc, m.c_str()) != 0) {
            std::fprintf(stderr, "movanto-disc: %s\n", lastError ? lastError() : m.c_str());
            return 1;
        }
    }
    // Added behind the chapters from --chapters, so these are applied after them. A value of 0
    // becomes 60 seconds for mode 4 and 10 otherwise. If the component has no export for the
    // length, no chapters are generated.
    if (generateMode) {
        // The generator's chapters for each movie by its length.
        auto seconds = DiscMakerExport<double (*)(uint32_t, int32_t)>("DwMovieFileSeconds");
        for (size_t m = 0; seconds && m < movies.size(); ++m)
            chapters.emplace_back(static_cast<int32_t>(m),
                                  GeneratedChapters(static_cast<int32_t>(generateMode),
                                                    seconds(disc, static_cast<int32_t>(m)),
                                                    static_cast<int32_t>(generateValue ? generateValue
                                                                         : generateMode == 4 ? 60 : 10)));
    }
    auto setChapters = DiscMakerExport<int32_t (*)(uint32_t, int32_t, const double*, int32_t)>("DwSetMovieChapters");
    // A program movie's chapters are chapter markers in it, as the chapter dialog makes them; a
    // video file's go to the component by its number among the files.
    std::vector<ProjektInfo*> arrangementOf(movies.size(), nullptr);
    // For each position one of the two tables is filled: the project for a program movie, the
    // number among the video files for the others. With a.ovq, b.mpg, c.ovq, d.mpg the projects
    // are loaded[0] and loaded[1] at positions 0 and 2, and the file numbers are 0 and 1 at
    // positions 1 and 3.
    std::vector<int32_t> fileOf(movies.size(), -1);
    for (size_t m = 0, a = 0, f = 0; m < movies.size(); ++m) {
        if (IsMovieFile(movies[m]))
            arrangementOf[m] = a < loaded.size() ? loaded[a++] : nullptr;
        else
            fileOf[m] = static_cast<int32_t>(f++);
    }
    auto placeMarkers = [](ProjektInfo* a, const std::vector<double>& starts) {
        return PlaceChapterMarkers(a, starts.data(), starts.size());
    };
    // The position is checked against the movie count first, as the tables are indexed with it
    // right after. The setChapters export is required only when a video file gets chapters. Any
    // refusal ends the command before the disc is authored.
    for (const auto& [movie, starts] : chapters)
        if (static_cast<size_t>(movie) >= movies.size() ||
            (arrangementOf[static_cast<size_t>(movie)]
                 ? !placeMarkers(arrangementOf[static_cast<size_t>(movie)], starts)
                 : !setChapters || setChapters(disc, fileOf[static_cast<size_t>(movie)], starts.data(),
                                               static_cast<int32_t>(starts.size())) != 0)) {
            std::fprintf(stderr, "movanto-disc: chapters of movie %d refused\n", movie);
            return 2;
        }
    auto setTemplate = DiscMakerExport<int32_t (*)(uint32_t, const char*)>("DwSetMenuTemplate");
    // A missing export counts as a refusal, but only if a template was given. The template is set
    // before either the menu or the disc is made.
    if (!menuTemplate.empty() && (!setTemplate || setTemplate(disc, menuTemplate.c_str()) != 0)) {
        std::fprintf(stderr, "movanto-disc: %s: the menu template was refused\n", menuTemplate.c_str());
        return 2;
    }
    if (menuOnly) {
        // The main menu alone, as the program encodes it.
        auto makeMenu = DiscMakerExport<int32_t (*)(uint32_t, const char*, char*)>("DwMakeMainMenu");
        // Receives the path of the menu stream, which is printed instead of the disc folder. This
        // branch returns before authoring, so no disc is written.
        char stream[MAX_PATH] = {};
        const int32_t made = makeMenu ? makeMenu(disc, out.c_str(), stream) : 2;
        if (made != 0) {
            std::fprintf(stderr, "movanto-disc: %s\n", lastError ? lastError() : "no menu");
            return made == 2 ? 2 : 1;
        }
        std::printf("%s\n", stream);
        return 0;
    }
    // Everything the disc needs, its type, movies, chapters and template, has been handed over by
    // now. The flags collected from the options go along.
    const int32_t result = author(disc, out.c_str(), flags);
    if (result != 0) {
        std::fprintf(stderr, "movanto-disc: %s\n", lastError ? lastError() : "authoring failed");
        return result == 2 ? 2 : 1;
    }
    // With --image the printed path is the output folder's name plus ".iso", so "disc" gives
    // "disc.iso".
    std::printf("%s\n", (flags & 1) ? (out + ".iso").c_str() : out.c_str());
    // The bitrates are an extra after a finished disc: if neither source can supply them nothing
    // is printed, and the exit code is still 0.
    IWOXBitrateInfoAndControl* control = nullptr;
    if ((arrangements || hd) && GetDiscEncoderModule() &&
        SUCCEEDED(GetDiscEncoderModule()->QueryInterface(IID_IWOXBitrateInfoAndControl,
                                                          reinterpret_cast<void**>(&control))) &&
        control) {
        // The program's encoder with the bitrate fitted to the disc.
        uint32_t video = 0, audio = 0;
        // The last argument selects the stream, 2 for video and 1 for audio. The values start at
        // 0, which is printed if a call fails.
        control->GetBitrate(&video, nullptr, nullptr, nullptr, 2);
        control->GetBitrate(&audio, nullptr, nullptr, nullptr, 1);
        // QueryInterface handed out a reference of its own, which is given back here while the
        // encoder module is still loaded.
        control->Release();
        std::printf("video bitrate %u audio bitrate %u\n", video, audio);
    } else if (auto bitrates = DiscMakerExport<void (*)(int64_t*, int64_t*)>("DwLastBitrates")) {
        // Taken when no program movie or HD type was involved, or when the encoder module does not
        // offer the bitrate interface. The component then reports the rates itself, as 64-bit
        // numbers.
        int64_t video = 0, audio = 0;
        bitrates(&video, &audio);
        std::printf("video bitrate %lld audio bitrate %lld\n", static_cast<long long>(video),
                    static_cast<long long>(audio));
    }
    return 0;
}
