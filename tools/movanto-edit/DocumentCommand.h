// A command of the arrangement's document run through its command map, as a menu or key gives
// it.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <string>

// number answers the command's number requester (empty: the requester is cancelled); messages
// take their default button. False when the document has no command of the id.
bool RunDocumentCommand(ProjektInfo* project, UINT id, const std::string& number);
