// The current disc project as the disc host sees it: the program-wide disc project record
// (project/MovieDiscLink.h) marked as a disc project by the binding, the component's disc handle
// in it, the host fields of the records handed to the component, and keeping the component's
// view of the open arrangements current.
#pragma once

#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"

#include "discwright.h"

#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"

#include <cstdint>
#include <string>

// Calls f for every shown arrangement, in list order.
template <typename F> void ForEachShownArrangement(F f) {
    if (!SampleBase)
        return;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
         p = modelwalk::NextProjekt(p))
        if (IsVisibleArrangement(p))
            f(p);
}

// True for a project record the binding marked as the disc project (kind 4).
bool IsDiscProjectInfo(const ProjektInfo* record);
uint32_t GetDiscProjectHandle(const DiscProjectInfo* disc);       // 0 for an invalid record
int SetDiscProjectHandle(DiscProjectInfo* disc, uint32_t handle); // 0 for an invalid record
// The host fields of a disc record: the option word and the TV area of the last shown arrangement.
void FillDiscHostRecord(DiscHostRecord* record);
// A zeroed record with its size and the host fields filled.
DiscHostRecord MakeDiscHostRecord();
// Deletes the component's disc (DeleteVideoDisc) and releases what it left in the record; false
// without the export or a handle.
bool DeleteComponentDisc(uint32_t handle);
// Every shown arrangement marked changed goes to the component's CallFunction (1).
void FlushMarkedArrangements();
// Removes and adds every shown arrangement again when the program asked for it.
void ReAddArrangementsToDisc();
// Asks the program to re-add the arrangements at the next showing of the edit tab.
void RequestReAddArrangements();
// The chapter preparation of every open arrangement before the burn screen: 1 when all are ready.
int PrepareChaptersOfAllArrangements(bool flag);

// Puts an arrangement on the component's disc: AddMovieToDisc, then (when that took it)
// AddDvdaToDisc. The component's code: the first refusal, else the last call's; 0 when neither
// export exists, 3 (bad argument) for a null arrangement or disc.
int32_t AddArrangementToDisc(uint32_t disc, ProjektInfo* arrangement);
// The disc project counts as changed, then the arrangement goes on its disc as above.
int32_t AddArrangementToCurrentDisc(ProjektInfo* arrangement);
// Takes an arrangement off the disc project's disc: RemoveMovieFromDisc, then (when that let it
// go) RemoveDvdaFromDisc, each that exists marking the disc project changed first. The first
// refusal, else the last call's code; 0 without the component or disc project.
int32_t RemoveArrangementFromDisc(ProjektInfo* arrangement);
// The disc host's entries of the new-project services: the disc project's name and folder, its
// renaming, new movies put on the disc, the arrangement's disc mark.
void ConnectDiscToNewProjects(bool connect);

// The bound disc project's full path (folder and file name), empty without one.
std::string GetDiscProjectPath();
// The disc project when its path equals this one (letter case aside), else null.
DiscProjectInfo* FindDiscProjectByPath(const char* path);
// A new, empty disc in place of the current one, under a new default name.
bool StartNewDiscProject();
// The disk clean-up spares the open disc project's file and may start a new one in its place.
void ConnectDiscToCleaner(bool connect);

// Asks whether to save a changed disc project: 1 go on (saved or not wanted), 0 cancelled or the
// save failed. The movie file (".MFI") goes beside the project under its name, asked for when
// the project was never saved; savedPath (MAX_PATH, may be null) receives the file written,
// empty when nothing was saved. The path is the project's as the caller shows it.
int AskSaveDiscProject(DiscProjectInfo* disc, const char* path, char* savedPath = nullptr);
// Closes the disc project: the save question, every arrangement, the disc type and encoder
// settings kept, the component's disc deleted. 1 closed (or nothing to close), 0 not.
int CloseDiscProject(char* pathBuffer);
