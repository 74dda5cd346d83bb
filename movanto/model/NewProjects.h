// New projects and movies: the hand-over of a new-project description to the application's
// document machinery (the arrangement comes with its document, frame and view), the default
// description of a new movie, the first state of a new arrangement, and the naming rules of
// movies and disc projects (a two-digit counter behind " - " keeps names unique).
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>

// The description the next new document builds its project from, and what it built. Both are
// set for one hand-over only; the creator clears them afterwards.
extern ProjektDescription* GlobalNewProjekt;
extern ProjektInfo* GlobalNewProjektResult;

// The application's new-window command.
#define ID_NELK_WINDOW_NEW 57648u

// The application registers the handler of its commands (null: none). Without one a command
// makes nothing.
typedef void (*AppCommandHandler)(UINT command);
void SetAppCommandHandler(AppCommandHandler handler);
// False when nobody handles commands.
bool SendAppCommand(UINT command);

// Hands the description over: sets GlobalNewProjekt, sends the new-window command, takes the
// result and clears both pointers. The new arrangement, or null.
ProjektInfo* HandOverNewProjekt(ProjektDescription* description);

// The draw mode of the last current arrangement, taken by the next new one (1 at start).
int32_t GetRememberedDrawMode();
void SetRememberedDrawMode(int32_t drawMode);

// The tracks of a new movie, and the most a movie has: the reader refuses a file of more, so that
// every movie the program makes opens again.
#define ARRANGEMENT_TRACK_LIMIT 16

// The preset index of a new movie from the setting "TrackNumber" and the program mode, and the
// default track count of a preset index (0 outside 0..15, never more than the limit).
int32_t GetDefaultPresetIndex();
int32_t GetDefaultTrackCount(int32_t presetIndex);

// Flags of CreateNewArrangement and FinishNewArrangement.
#define NEWARR_NO_MARKERS 0x1u  // no START and END markers
#define NEWARR_ADD_TO_DISC 0x4u // the new arrangement becomes a movie of the disc project

// The first track's mark (and every track's, for the presets that want it).
#define SI_PRESET_MARKED_TRACK 0x100u

ProjektInfo* CreateNewArrangement(ProjektInfo* folderProject, uint32_t flags,
                                  const ProjektDescription* description);
// Folder and name point into buffers kept for the last default description (GUI thread only).
bool FillDefaultNewProjektDescription(ProjektDescription* description, ProjektInfo* folderProject);
bool DescribeProjekt(ProjektDescription* description, ProjektInfo* project);
void CopyVideoFormat(ProjektInfo* project, const ProjektInfo* from);
void ApplyNewProjectOptions(ProjektInfo* arrangement);
void MarkTracksForPresetType(ProjektInfo* arrangement);
HRESULT FinishNewArrangement(ProjektInfo* arrangement, uint32_t flags);

// The option word of the new-project dialog (set by the dialog).
uint32_t GetNewProjectOptionWord();
void SetNewProjectOptionWord(uint32_t word);

// Names. A counter is " - " and exactly two digits at the end of the name.
int32_t ParseNameCounter(const char* name);
CString MakeCountedName(const char* name, int32_t n, bool always);
bool IsProjectNameInUse(const char* name, bool includeHidden);
CString MakeUniqueFileName(const char* name, bool renameFolder, CString* folder, const char* extension);
CString MakeUniqueMovieName(const char* name, bool checkOpen, bool includeHidden, CString* folder);
CString MakeUniqueDiscProjectName(const char* name, CString* folder);
CString MakeDefaultDiscName(const char* text, CString* folder);
void MakeUniqueArrangementFileName(const char* folder, char* name, int32_t nameSize,
                                   const ProjektInfo* except);
CString MakeMovieNameFromDisc(const ProjektInfo* except);
void MakeDefaultProjectName(ProjektDescription* description, char* buffer, int32_t size);
void SetDiscProjectNameFromArrangement(ProjektInfo* discProject, ProjektInfo* arrangement);
void MakeMovieFileNameForDisc(ProjektInfo* arrangement, char* name, int32_t nameSize, char* folder,
                              int32_t folderSize);

// What new arrangements ask of the views, the screen layout, the disc host, the mixer, the
// settings dialogs and the master cleaning picture, registered by their owners. Empty entries
// do nothing; the disc host's empty entries answer "no disc project".
struct TNewProjectServices {
    // Disc host: the current disc project's file name (false: no disc project), its folder, its
    // own project (null: none yet), renaming it, adding a movie to it and taking one off, the
    // arrangement's mark.
    bool (*discProjectFileName)(char* buffer, int32_t size);
    bool (*discProjectFolder)(char* buffer, int32_t size);
    ProjektInfo* (*discProjectOwnProject)();
    void (*setDiscProjectFileName)(const char* name);
    void (*addToDiscProject)(ProjektInfo* arrangement);
    // A movie whose document closes leaves the disc project.
    void (*removeFromDiscProject)(ProjektInfo* arrangement);
    void (*setHasDiscProject)(ProjektInfo* arrangement, int flag);
    bool (*hasDiscProject)(const ProjektInfo* arrangement);
    // Views: tiling the MDI windows, the new view's first update, the main frame's menu.
    void (*tileWindows)();
    void (*initialViewUpdate)(ProjektInfo* arrangement);
    void (*removeMainMenu)();
    // Screen layout, mixer, settings.
    void (*refreshLayout)();
    void (*mixerTakeMaster)(ProjektInfo* arrangement);
    void (*setTimeFormat)(ProjektInfo* arrangement, int32_t format);
    // The master cleaning picture put into a new arrangement.
    HRESULT (*ensureMasterCleaningObject)(ProjektInfo* arrangement);
    // Arranger views: the current view of the tracks and the rows reset.
    void (*resetArrangementViews)(ProjektInfo* arrangement);
};
void SetNewProjectServices(const TNewProjectServices* services);
const TNewProjectServices& NewProjectServices();

// The master cleaning object of a finished arrangement: the registered owner's, else the model's
// own (model/MasterCleaning.h); S_FALSE when there is no cleaning picture.
HRESULT PutMasterCleaningObject(ProjektInfo* arrangement);

#define IDS_DISC_WORD 7322   // "Disque"
#define IDS_DATE_FORMAT 7291 // "%Y-%m-%d"
