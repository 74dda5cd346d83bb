// The effect preset folder ("fx-preset", one sub-folder per effect kind) and the names shown
// for preset files, which a "translation.ini" beside the presets may replace.
#pragma once

#include <afx.h>
#include <windows.h>

// Appends a separator unless the path is empty or ends with one. 0.
int AppendPathBackslash(char* path);
// Appends "fx-preset/", makes sure of a final separator, then the sub-folder (without one
// leading separator; no separator added after it). The buffer must have room.
void AppendPresetSubfolder(char* path, const char* subfolder);
// The shared content folder's "fx-preset/<subfolder>/" into a buffer of MAX_PATH. 0.
int GetPresetFolder(char* out, const char* subfolder);
// The "name" of the preset's section in the translation file, or the default name. The section
// is the preset's file name with the section flag, else the default name.
CString GetTranslatedPresetName(const char* presetPath, const char* defaultName, BOOL sectionFromFile);
// The text to show for a preset file: its translated name or file name; without a file "None"
// (none flag) or the text "User".
CString GetPresetDisplayName(const char* presetPath, const char* subfolder, BOOL none, BOOL defaultFolder);
