// The storyboard's editing share of the document: its own object clipboard, cutting, copying,
// pasting and deleting the selected slides of the clip track (the arrangement's first track,
// whose clips follow one another without gaps), the END marker pulled back to the storyboard's
// end after such edits, and the insert place of a dropped file. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct DocObjectServices;

// Copies the selected clips into the storyboard clipboard (replacing it) and takes them out of
// the track, the later clips closing up; the next unselected clip after the first selected one
// (else the one before) becomes selected. False without arrangement, track or selection.
bool CutStoryboardSelection(ProjektInfo* arrangement, bool undo, bool redraw);
// Replaces the clipboard with copies of the selected clips. False without selection.
bool CopyStoryboardSelection(ProjektInfo* arrangement);
// Inserts copies of the clipboard's clips in front of the first selected clip (at the end of the
// clip track when none is selected); the pasted clips become the selection; one undo step.
bool PasteStoryboardClipboard(ProjektInfo* arrangement, bool redraw);
// Deletes the selected clips (a placeholder is emptied instead), the later ones closing up; one
// undo step. False without selection.
bool DeleteStoryboardSelection(ProjektInfo* arrangement);
bool HasStoryboardClipboard();
// Frees the clipboard's copies.
void ClearStoryboardClipboard();

// In a multi-line storyboard mode the arrangement ends with its last object: the size follows,
// and the START and END markers behind that end come back to 0 and to the end.
void FollowStoryboardEnd(ProjektInfo* arrangement);

// The clip index a file dropped at the screen point goes to: the index of the slide under it in
// the shown multi-line storyboard window of the view, else the clip track's object count.
int32_t GetStoryboardDropPlace(ProjektInfo* arrangement, HWND view, POINT screenPoint);

// The storyboard entries of the document's object services.
void FillStoryboardServices(DocObjectServices* services);
