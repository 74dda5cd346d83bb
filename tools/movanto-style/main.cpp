// movanto-style: places a video file as the one clip of a new movie (48 kHz, 25 frames a second)
// and runs a video style over it as the movie properties' "Appliquer le style vidéo :" does,
// printing the clips of the first track afterwards:
//   piece START END        in timeline samples
// With several files (--import) they are imported one after the other into a new five-track movie
// as the movie properties' "Importer..." does, the style runs over them, and the music track and
// the movie's end are printed as well:
//   sound START END        (the original sound)
//   music START END
//   end POSITION
// --save FILE.OVQ writes the movie; the sound of the videos is written beside it (in the current
// folder without --save). The styles come from the style folder given (its sub-folders
// with a "style.ini"); --music names the style music folder.
#include "DspNew/AttackFinder.h"
#include "DspNew/AudioFileKinds.h"
#include "core/ConfiguredDirectories.h"
#include "audio/samples/SbGlobals.h"
#include "model/FileImport.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"
#include "project/ProjectWriter.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "wizards/StyleApply.h"
#include "wizards/StyleList.h"
#include "wizards/StyleProduction.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;

void Usage() {
    std::fprintf(stderr, "usage: movanto-style --styles FOLDER [--music FOLDER] STYLE VIDEO\n"
                         "       movanto-style --styles FOLDER [--music FOLDER] [--save FILE.OVQ] --import\n"
                         "                     STYLE FILE...\n"
                         "       movanto-style --styles FOLDER --list\n");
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

void PrintTrack(ProjektInfo* movie, int index, const char* word) {
    SampleInfo* t = modelwalk::FirstTrack(movie);
    for (int i = 0; t && i < index; ++i)
        t = modelwalk::NextTrack(t);
    for (PlayListEntry* p = modelwalk::FirstObject(t); p; p = modelwalk::NextObject(p))
        std::printf("%s %d %d\n", word, p->ple_StartZeit, p->ple_EndZeit);
}

// The files imported one after the other as the movie properties import them, the style run over
// what they made.
int ImportAndRun(const std::string& style, const std::vector<std::string>& files, const std::string& save) {
    ProjektInfo* movie = NewMovie();
    if (!movie) {
        std::fprintf(stderr, "movanto-style: the movie could not be made\n");
        return 1;
    }
    int32_t start = INT32_MAX, end = 0;
    for (const std::string& f : files) {
        PlayListEntry* o =
            LoadFileIntoArrangement(f.c_str(), f.c_str(), 0, 0x7FFFFFFF, movie, 2, 1, 0, 0x1000u, -1);
        if (!o) {
            std::fprintf(stderr, "movanto-style: %s could not be imported\n", f.c_str());
            return 1;
        }
        start = std::min(start, o->ple_StartZeit);
        end = std::max(end, o->ple_EndZeit);
    }
    if (!RunVideoStyleOverRange(movie, style.c_str(), start, end)) {
        std::fprintf(stderr, "movanto-style: the style \"%s\" produced nothing\n", style.c_str());
        return 1;
    }
    PrintTrack(movie, 0, "piece");
    PrintTrack(movie, 1, "sound");
    PrintTrack(movie, 4, "music");
    std::printf("end %d\n", GetEndOfLastObject(movie, 0));
    if (!save.empty() && SaveProjektFile(movie, save.c_str(), 1, 0) != 1) {
        std::fprintf(stderr, "movanto-style: %s could not be written\n", save.c_str());
        return 1;
    }
    FreeAllStyles();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string styles, music, style, video, save;
    std::vector<std::string> files;
    bool list = false, import = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--styles" && i + 1 < argc)
            styles = argv[++i];
        else if (a == "--music" && i + 1 < argc)
            music = argv[++i];
        else if (a == "--save" && i + 1 < argc)
            save = argv[++i];
        else if (a == "--import")
            import = true;
        else if (a == "--list")
            list = true;
        else if (a.size() > 1 && a[0] == '-') {
            Usage();
            return 2;
        } else if (style.empty())
            style = a;
        else if (import)
            files.push_back(a);
        else if (video.empty())
            video = a;
        else {
            Usage();
            return 2;
        }
    }
    if (styles.empty() || (!list && video.empty() && files.empty())) {
        Usage();
        return 2;
    }
    if (!InitSampleBase()) {
        std::fprintf(stderr, "movanto-style: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    audiokinds::RegisterAudioReaderSelection();
    SetStyleAttackFinders(&FindNextTransient, &FindPrevTransient);
    if (import) {
        // Video files are read through the import modules' readers, as the program imports them.
        StartFileImportController();
        RegisterImportServices();
        RegisterMediaProjectBuilders();
        std::string hd = save.empty() ? std::string(".") : save.substr(0, save.find_last_of('/') + 1);
        if (hd.empty())
            hd = ".";
        if (hd.back() != '/')
            hd += '/';
        SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, hd.c_str(), 0);
    }
    OverrideStyleFolders(styles, styles, music.empty() ? styles : music);
    std::vector<std::string> names;
    CollectVideoStyleNames(nullptr, names);
    if (list) {
        for (const std::string& n : names)
            std::printf("style %s\n", n.c_str());
        return 0;
    }
    if (import)
        return ImportAndRun(style, files, save);
    std::string why;
    ProjektInfo* movie = NewSceneMovie(kRate);
    PlayListEntry* o = movie ? PlaceVideoFile(movie, video.c_str(), false, &why) : nullptr;
    if (!o) {
        std::fprintf(stderr, "movanto-style: %s\n",
                     why.empty() ? "the movie could not be made" : why.c_str());
        return 1;
    }
    if (!RunVideoStyleOverRange(movie, style.c_str(), o->ple_StartZeit, o->ple_EndZeit)) {
        std::fprintf(stderr, "movanto-style: the style \"%s\" produced nothing\n", style.c_str());
        return 1;
    }
    for (PlayListEntry* p = modelwalk::FirstObject(modelwalk::FirstTrack(movie)); p;
         p = modelwalk::NextObject(p))
        std::printf("piece %d %d\n", p->ple_StartZeit, p->ple_EndZeit);
    FreeAllStyles();
    return 0;
}
