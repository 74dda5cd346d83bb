// The document's editing commands on objects, ranges and tracks belong to the object editing,
// which sits above the views and registers them here, together with the storyboard's clipboard
// and selection; until it does, no such command runs. An operation the registered table does
// not carry out answers as absent: its items are disabled and a try is logged once.
#pragma once

#include "model/Forward.h"

#include <windows.h>

// The operation that deletes the selected objects (not a command of the menus).
#define DOC_OBJECT_DELETE_SELECTED 0x7f00u

struct DocObjectServices {
    // Runs the operation (a command id of the object editing's) on the arrangement (or wave
    // project); false when it is not one of the object editing's.
    bool (*runCommand)(ProjektInfo* project, UINT command);
    // The storyboard's selection and its own clipboard.
    bool (*cutStoryboardSelection)(ProjektInfo* arrangement);
    bool (*copyStoryboardSelection)(ProjektInfo* arrangement);
    bool (*pasteStoryboardClipboard)(ProjektInfo* arrangement);
    bool (*hasStoryboardClipboard)();
    bool (*deleteStoryboardSelection)(ProjektInfo* arrangement);
    // The first (which 0) or second (1) colour of every selected object.
    void (*setObjectColour)(ProjektInfo* arrangement, int which, COLORREF colour);
    // The sample processing of the selected objects: the command with its value (a factor, or the
    // semitones of a MIDI transposition); the number of objects changed, -1 outside an
    // arrangement.
    int32_t (*processSelectedObjects)(ProjektInfo* arrangement, UINT command, double value);
    // What an operation's item shows for the arrangement: 1 (checked, or possible), 0, or -1 for
    // an operation it does not know.
    int (*commandState)(ProjektInfo* arrangement, UINT command);
};
void SetDocObjectServices(const DocObjectServices* services); // null: none
const DocObjectServices& GetDocObjectServices();
// False without registered services, and for an operation they do not carry out (logged once).
bool RunDocObjectCommand(ProjektInfo* project, UINT command);
// Whether the operation can run: services registered and the operation not refused before.
bool HasDocObjectCommand(UINT command);
