// The import and open commands while a disc project exists: an imported video becomes a movie of
// the disc, a project file may replace the only open movie, a movie file opens the disc project,
// and the main window's caption names the disc project.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "model/Forward.h"

// The document's "Importer fichiers" (34745) and the monitor's 1094.
constexpr UINT ID_DISC_IMPORT_FILES = 34745;

// What the commands ask the person and where they load; the program's own without services
// (tests set their own).
struct TDiscFileCommandServices {
    // The file the open box chose (title string, filter text, start folder); empty when cancelled.
    std::string (*browse)(UINT titleId, const char* filter, const char* folder);
    // The file's import type.
    int32_t (*importType)(const char* path);
    // A question with the buttons' strings: 1 first, 2 second, 5 third (0: two buttons).
    int (*ask)(const char* text, UINT first, UINT second, UINT third);
    // A project file (types 100 and 126) loaded as a movie; null when not loaded.
    ProjektInfo* (*loadProject)(const char* path);
};
void SetDiscFileCommandServices(const TDiscFileCommandServices* services); // null: the program's

// 34745: one file chosen and put where it belongs: a video at the end of the current movie or of
// a new one (named after it when the movie was new or empty), a project file in place of the only
// empty movie, a movie file as the disc project. True when something was loaded.
bool ImportFilesForDisc();
// The main frame's "Importer..." (36858): the same without the question and the naming; other
// files of a positive type go into the current movie.
bool ImportFileChoice();
// "Charger film..." while the burn screen is shown: the edit tab hidden around the open box.
ProjektInfo* OpenMovieOnDiscScreen(uint32_t kind);
// The component is loaded and its edit tab exists and is visible.
bool IsDiscEditTabVisible();
// Only while exactly one movie is shown: that one when it holds no objects, else null.
ProjektInfo* FindEmptyArrangement();
// Only while exactly one movie is shown: the first shown movie when it holds no objects or when
// not asked; asked, the first the person agrees to close ("Fermer"), else null.
ProjektInfo* FindArrangementToReplace(bool ask);
// The main window's caption: the disc project's ".MFI" name, "*" when something is unsaved, and
// the current movie's name in brackets when it differs or several movies are shown.
std::string GetDiscTitleText();

// Connects the commands to the document, the monitor and the main frame, and the caption.
void ConnectDiscFileCommands(bool connect);
