// Title presets (".tfx") and clip effect files (".cfx") applied to titles: the save and load
// commands, the application that keeps effect 84 of the object, and the decoration of a range of
// an object with a title preset.
//
// Without the title code's hooks (project/ObjectKeptChunks.h) a title keeps its record and text
// as the bytes read ("titl", "ttxt"), a preset replaces that pair, and what the title code would
// render is recorded as a request for it.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDS_TITLE_PRESET_SAVE_TITLE 144
#define IDS_TITLE_PRESET_LOAD_TITLE 145

// The file dialog with a "Description :" field: the chosen path as RunFileDialogID gives it; the
// description (in/out, 260 characters with its terminator, may be null) is offered in a second
// question ("DescriptionField", answered with the edited text). 0 when cancelled.
int RunFileDialogWithDescription(char* outPath, UINT titleId, char* folder, char* name, UINT filterId,
                                 char* description);
// The box with the description row of the dialogs layer, registered when it starts (null removes
// it); until then the two questions above stand in for it.
using TRunFileDialogWithDescription = int (*)(char* outPath, UINT titleId, char* folder, char* name, UINT filterId,
                                              char* description);
void SetDescriptionFileDialogService(TRunFileDialogWithDescription run);

// A title whose text the title code has to render (recorded only while the title code's hooks
// are not set): the object and the preset file it came from.
struct TitleRenderRequest {
    PlayListEntry* object = nullptr;
    std::string presetPath;
};
// The requests recorded since the last call, in order; the list is emptied.
std::vector<TitleRenderRequest> TakeTitleRenderRequests();
// Drops the requests of an object that goes away.
void ForgetTitleRenderRequests(const PlayListEntry* object);

// The standard "title.tfx" of the title folder read as a title object onto the track at the
// position; null when it is missing or no title.
PlayListEntry* InsertStandardTitleObject(ProjektInfo* arrangement, int32_t track, int32_t position);
// The same for any title file.
PlayListEntry* InsertTitleFileObject(ProjektInfo* arrangement, const char* path, int32_t track, int32_t position);
// Saves the title object as a ".tfx" (form "STFX") without its link: 1 when written, 0 when
// cancelled or the object is no title. description: offered in the dialog and given back edited.
int SaveTitlePresetCommand(ProjektInfo* arrangement, PlayListEntry* title, char* description, HWND owner);
// Loads a ".tfx" into the title object: the result of the load, 0 when cancelled or no title.
int LoadTitlePresetCommand(PlayListEntry* title);

// Applies a ".tfx", ".cfx" or other effect file to the object under the audio engine lock;
// effect 84 keeps its value, the path becomes the object's source path, a title with a text gets
// a render request. The load's result; 0 for an object without media or a file that cannot be
// opened.
int LoadTitleOrClipPreset(PlayListEntry* object, const char* path, int reportErrors, int redraw,
                          uint32_t option);

// The easy effects' decoration: a title preset over [start, end) of the object (a title made
// from the standard "title.tfx" in the title folder, fitted to the range and moved to the
// preset's tracks), any other title file loaded onto the object's track at its start. 1 when
// placed; 0 (nothing changed) for a range outside the object, a file that is no title file, or a
// standard title that cannot be made.
int ApplyDecorationToRange(ProjektInfo* arrangement, PlayListEntry* object, const char* path, int32_t start,
                           int32_t end, int reportErrors, int redraw);
