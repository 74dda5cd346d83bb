// A command of the arrangement's document run through its command map, as a menu or key gives
// it.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdio>
#include <string>

// number answers the command's number requester (empty: the requester is cancelled); messages
// take their default button. False when the document has no command of the id.
bool RunDocumentCommand(ProjektInfo* project, UINT id, const std::string& number);

// The document's object properties command (33072) for the current object: the information
// page's texts written to out, one "field ID "TEXT"" line each; a name given is typed into the
// name edit and the dialog confirmed, else it is cancelled. False when no dialog was shown.
bool RunObjectPropertiesCommand(ProjektInfo* project, const std::string& name, FILE* out);
