// Shown movies for the disc host's tests: the new-window command of the document machinery made
// into a shown movie, movies of back-to-back objects without media, and every project deleted.
#pragma once

#include "audio/samples/SbGlobals.h"
#include "model/ListEntries.h"
#include "model/NewProjects.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "views/DocCommands.h"

#include <string>

namespace shownmovies {

inline int g_view = 0; // what a shown movie's view pointer points at

// What the document machinery does on the new-window command: a shown movie.
inline void DocumentStandIn(UINT command) {
    if (command != ID_NELK_WINDOW_NEW || !GlobalNewProjekt || GlobalNewProjektResult)
        return;
    GlobalNewProjektResult = NewProjekt(GlobalNewProjekt, NP_NO_MASTER);
    if (GlobalNewProjektResult)
        GlobalNewProjektResult->pi_View = &g_view;
}

// A shown, current movie of two tracks with `count` objects of `length` samples back to back on
// its first.
inline ProjektInfo* Movie(const std::string& folder, const char* name, int count, int32_t length = 4800) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_FileName = name;
    d.pd_Folder = folder.c_str();
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER);
    if (!p)
        return nullptr;
    p->pi_View = &g_view;
    SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    for (int i = 0; i < count; ++i) {
        PlayListEntry* o = CreatePlayListEntry("test", __LINE__, 0);
        o->ple_StartZeit = i * length;
        o->ple_EndZeit = o->ple_TempEndZeit = (i + 1) * length;
        ListAddTail(&t->si_PlayListEntryList.list, &o->ple_Node, &t->si_PlayListEntryList.count, 0);
    }
    SetCurrentArrangement(p);
    return p;
}

// No current movie, every arrangement and project deleted.
inline void DeleteAll() {
    SetCurrentArrangement(nullptr);
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList)) {
        p->pi_View = nullptr;
        DeleteProjekt(p);
    }
    while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
        DeleteProjekt(p);
}

} // namespace shownmovies
