// The document's editing commands on objects, ranges and tracks belong to the object editing,
// which sits above the views and registers them here; until it does, no such command runs.
#pragma once

#include "model/Forward.h"

#include <windows.h>

struct DocObjectServices {
    // Runs the command on the arrangement (or wave project); false when the command is not one of
    // the object editing's.
    bool (*runCommand)(ProjektInfo* project, UINT command);
};
void SetDocObjectServices(const DocObjectServices* services); // null: none
// False without registered services.
bool RunDocObjectCommand(ProjektInfo* project, UINT command);
