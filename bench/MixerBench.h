// What the mixer window's benchmarks share: the window registry, resources and bitmap cache as
// start-up makes them from the source tree's skin folder, and an empty movie shown in the mixer.
#pragma once

#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/nsm_window.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <filesystem>
#include <string>

// The skin folder the mixer was set up from.
inline std::string InitBenchMixer() {
    const std::string folder = std::string(MOVANTO_SOURCE_DIR) + "/resources/Bitmaps/";
    NSMInitWindowRegistry();
    NSMInitResources(folder.c_str(), 1);
    NSMRegisterArrangementMixer();
    NSMInitBitmapCache(&NSMFindWindowEntryByKind(1)->bitmaps, folder.c_str());
    return folder;
}

// The engine reaches the strips and paints the panel's background as after start-up.
inline void ConnectBenchMixerEngine() {
    NSMEngineServices services = NSMServices();
    services.mixerTracks = NSMPanelTracks;
    services.drawPanelBackground = NSMDrawPanelBackground;
    SetNSMEngineServices(services);
}

// The temp folder's folder of that name, where a benchmark's movie is kept.
inline std::filesystem::path BenchMixerFolder(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

// A new empty movie of one second and the given tracks, in a folder of that name in the temp
// folder, shown in the mixer (the sample base made first).
inline ProjektInfo* NewBenchMixerMovie(const char* folderName, int tracks) {
    static std::string dir; // the movie's folder as the description names it
    const std::filesystem::path where = BenchMixerFolder(folderName);
    std::filesystem::create_directories(where);
    dir = where.string();
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = tracks;
    d.pd_Sample.sd_Length = 48000;
    d.pd_FileName = "Bench.OVQ";
    d.pd_Folder = dir.c_str();
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
    if (p)
        NSMShowProject(p);
    return p;
}
