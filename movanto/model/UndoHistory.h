// The undo history of an arrangement (copies of its state in pi_UndoPIList, newest first) and
// the change counter that tells the program whether a project is modified.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Copies kept per arrangement.
#define UNDO_LIMIT_DEFAULT 10

// Resource texts.
#define IDS_NO_REDO 1534 // "Aucun rétablissement possible !"
#define IDS_NO_UNDO 1535 // "Aucune annulation possible !"

// The program value set at start-up (at least 1).
void SetUndoLimit(int32_t limit);
int32_t GetUndoLimit();

// Records the arrangement's current state as a new copy at index 0 (after dropping the redo
// branch and, at the limit, the oldest copy not in use). Null for null or when the copy's
// tracks cannot be made (the history keeps its older copies).
ProjektInfo* PushUndoProjekt(ProjektInfo* arrangement);
// Deletes the copies newer than pi_UndoIndex; the index becomes 0.
void DiscardRedoSteps(ProjektInfo* arrangement);
ProjektInfo* GetCurrentUndoProjekt(ProjektInfo* arrangement);
// GetCurrentUndoProjekt, marked in use (PI_STATE_UNDO_IN_USE).
ProjektInfo* MarkCurrentUndoProjekt(ProjektInfo* arrangement);
// Restores the arrangement from a copy of its history and makes that copy current. 0 when the
// copy is not in the history (traced).
int RestoreUndoProjekt(ProjektInfo* arrangement, ProjektInfo* copy);
// Makes the copy current without restoring, then records a new step and counts a change.
int CommitUndoProjekt(ProjektInfo* arrangement, ProjektInfo* copy);
// The restore itself (null: the current copy). 1 when the view count changed (the views must
// be rebuilt), else 0.
int RestoreFromUndoCopy(ProjektInfo* arrangement, ProjektInfo* copy);
// One step back / forward under the audio engine lock; 0 (with message 1535 / 1534) at the ends
// of the history, 0 without a message for wave projects.
int UndoProjekt(ProjektInfo* arrangement);
int RedoProjekt(ProjektInfo* arrangement);
// Frees one copy and unlinks it from the arrangement's history (null arrangement: the copy is
// only freed). A null copy shows "No ProjektInfo in DeleteUndoProjekt".
void DeleteUndoProjekt(ProjektInfo* copy, ProjektInfo* arrangement);
void DeleteAllUndoProjekts(ProjektInfo* arrangement);
// Number of copies in the history (0 for null).
int32_t GetUndoCount(const ProjektInfo* arrangement);

int32_t GetProjektChangeCount(const ProjektInfo* project); // 0 for null
void SetProjektChangeCount(ProjektInfo* project, int32_t value);
void IncProjektChangeCount(ProjektInfo* project);
void DecProjektChangeCount(ProjektInfo* project);

// The main frame's refresh flags (0x2: title and menus are redrawn on its next idle pass). The
// change counting sets them while the main frame window exists; the shell takes them.
#define MAINFRAME_REFRESH_TITLE 0x2u
uint32_t TakeMainFrameRefreshFlags();
