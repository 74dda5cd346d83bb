// The model's side of saving a project (name, extension, the question when an open movie has
// that name, the change counter), copying and renaming a movie, setting a project's tempo and the
// raster index the raster controls show. The files themselves are written by the project files.
#pragma once

#include <windows.h>

#include <cstdint>

#include "model/Forward.h"

#define IDS_SAVE_MOVIE_AS 1538 // "Enregistrer le film sous..."
#define IDS_FILTER_HDP 1515
#define IDS_FILTER_RAP 1516
#define IDS_FILTER_OVQ 1517
#define IDS_FILTER_MIDI 440
#define IDS_MOVIE_ALREADY_OPEN 7740 // the movie "%s" is open and cannot be overwritten
#define IDS_BUTTON_NEW_NAME 2597
#define IDS_SAVE_COPY_AS 8378
#define IDS_RENAME_MOVIE 8426 // "Renommer le film"
#define IDS_MOVIE_NAME_EXISTS 8428

// pi_Flags2 0x20000 (PI2_MENU_ARRANGEMENT) and 0x40000 (PI2_MENU_PENDING) are the disc menu's
// marks: a menu arrangement leaves its name free to the user's movies and is replaceable, and
// while a menu is pending its change count is kept and the mark is never stored.
#define IRP_REPLACEABLE 0x20001

// Writes the project (a wave project's header file, an arrangement's movie file); on success the
// change counter becomes 0 unless a menu is pending. 0/1.
int SaveProjekt(ProjektInfo* project, uint32_t flags);
// Wave projects only (0 otherwise): a hard-disk wave project writes its header (0 on failure)
// and gets change count 0. 1.
int SaveHdpHeaderIfNeeded(ProjektInfo* project);
// SaveProjekt when the project has a file, else SaveProjektAs.
int SaveProjektOrAsk(ProjektInfo* project, uint32_t flags);
// Asks for the name and saves: 0 when cancelled, the target cannot be written, or the save
// failed. *changed (when given) is set when the dialog did not answer with a plain
// confirmation.
int SaveProjektAs(ProjektInfo* project, uint32_t flags, const char* name, int* changed, int32_t extra);
// Writes a copy of a visible arrangement under another name; its own name, folder, change count
// and file mark stay as they were.
void SaveCopyAs(ProjektInfo* arrangement);
// Asks for a new movie name that no movie file carries; change count 1 and the file mark.
void RenameArrangement(ProjektInfo* arrangement);
// IRP_REPLACEABLE for a disc menu arrangement, else 0.
int32_t IsReplaceableProjekt(const ProjektInfo* project);
// Sends WM_MDIACTIVATE for the project's frame window to its MDI client.
void ActivateProjektWindow(ProjektInfo* project);
// Sets the tempo (above 0): 0 when refuse is set and objects carry a tempo. 1.
int SetProjektTempo(ProjektInfo* project, double tempo, int refuseWithTempoObjects, int redraw);
// The raster index 0..11 and the raster name index 0..8 (-1 for a division without one).
int32_t GetGridTypeIndex(const ProjektInfo* project);
int32_t GetRasterNameIndex(const ProjektInfo* project);
void RefreshGridName(ProjektInfo* project);
// Builds the waveform overview of every selected audio object's sample that has none (also while
// the option that skips overviews is set), then marks every audio object of those sources changed
// and redraws their tracks.
void RecalcSelectedAudioPeaks(ProjektInfo* arrangement);
// The captions of the project's windows follow its file name (the views take the request when
// they draw; until the views exist nothing else keeps a window list to walk).
void UpdateProjektWindowTitles(ProjektInfo* project);
