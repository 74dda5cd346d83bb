// movanto-style: places a video file as the one clip of a new movie (48 kHz, 25 frames a second)
// and runs a video style over it as the movie properties' "Appliquer le style vidéo :" does,
// printing the clips of the first track afterwards:
//   piece START END        in timeline samples
// The styles come from the style folder given (its sub-folders with a "style.ini").
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"
#include "wizards/StyleApply.h"
#include "wizards/StyleList.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 48000;

void Usage() {
    std::fprintf(stderr, "usage: movanto-style --styles FOLDER [--music FOLDER] STYLE VIDEO\n"
                         "       movanto-style --styles FOLDER --list\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string styles, music, style, video;
    bool list = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--styles" && i + 1 < argc)
            styles = argv[++i];
        else if (a == "--music" && i + 1 < argc)
            music = argv[++i];
        else if (a == "--list")
            list = true;
        else if (a.size() > 1 && a[0] == '-') {
            Usage();
            return 2;
        } else if (style.empty())
            style = a;
        else if (video.empty())
            video = a;
        else {
            Usage();
            return 2;
        }
    }
    if (styles.empty() || (!list && video.empty())) {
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
    OverrideStyleFolders(styles, styles, music.empty() ? styles : music);
    std::vector<std::string> names;
    CollectVideoStyleNames(nullptr, names);
    if (list) {
        for (const std::string& n : names)
            std::printf("style %s\n", n.c_str());
        return 0;
    }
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
