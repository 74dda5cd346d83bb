// The path box of an explorer's browse row: the texts it shows for locations, the recent
// locations it offers, and the places a person types into it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace explorerv3 {

// The list of drives ("fs::\") is shown as "Poste de travail": fromDisplay false turns the root
// into that text, fromDisplay true turns the text back into the root. A text without scheme is
// taken as a file-system path and gets "fs::" first; every other text comes back as it is.
std::string TranslateComputerRoot(const std::string& path, bool fromDisplay);
// What the path box shows for a location: the root's name, else the location as display makes
// it (the explorer's display text when none is given: file-system places without their prefix),
// without one trailing separator.
std::string PathBoxTextOf(const std::string& location, const std::function<BOOL(std::string*)>& display = {});
// Puts a location first among the program's recent locations (database places whole, others
// without their trailing separator). Album and disc places are not kept: their parts are
// separated by line feeds the list cannot keep apart from folders.
void AddRecentLocation(const std::string& location);
// The file-system location of a folder typed by a person: an absolute path, or one relative
// to the folder of the current location; "fs::" may lead. False (location untouched) for any
// other scheme, for a relative path without a current folder, and for anything that is not an
// existing folder that can be read.
bool TypedFolderLocation(const std::string& typed, const std::string& currentLocation, std::string* location);

} // namespace explorerv3
