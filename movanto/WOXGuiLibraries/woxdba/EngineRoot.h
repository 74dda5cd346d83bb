// The embedded engine's root folder in the user's data folder: its own firebird.conf (the
// program's processes share a database file, external functions only from the engine's UDF
// folder), copies of the character-set library and its table, links to the rest of the
// installed engine. The client finds it through FIREBIRD.
#pragma once

#include <string>

namespace woxdba {

// <user data folder>/ORVEL/Common/Firebird
std::string EngineRootFolder();
// The installed engine's root: "DefaultInstance" when set and trusted, else the system's.
std::string InstalledEngineRoot();
// Makes or refreshes the root and points FIREBIRD at it; false with a reason when it cannot.
bool PrepareEngineRoot(std::string& error);

} // namespace woxdba
