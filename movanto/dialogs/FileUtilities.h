// Small file tools shared by project loading, capture, export and the explorer: title-set names
// of DVD video files, file tags, comparing and shortening paths, deleting a media file with its
// side files, extensions, display names of "translation.ini" and the export configurator's key.
#pragma once

#include "model/Forward.h"

#include <afx.h>
#include <afxcoll.h>
#include <windows.h>

// A string that can live in the class library's object lists.
class CObjectString : public CObject, public CString {
public:
    using CString::CString;
    CObjectString() = default;
    CObjectString(const CString& text) : CString(text) {}
};

// 1 for a name "vts_NN_N" (case ignored) with no third number; the numbers go to the outputs.
int IsDvdTitleSetName(const char* path, int32_t* titleSet, int32_t* part);
// "_%04X%04X": low 16 bits of the file's birth time (its modification time where the file system
// keeps none) and bits 8 to 23 of its size; "" for a file that cannot be read.
void FormatFileTag(char* out, const char* path);
CString GetProjectPathString(const ProjektInfo* project);
// Equal ignoring case, or equal after the first character when both lie on optical drives.
bool SameFileName(const char* name, const char* other);
// The file and then its ".WAV", ".AVD", ".HDP" and ".H0" side files; a ".WAV" only when the
// ".HDP" beside it records this media file. True when the file itself was there and deleted.
bool DeleteMediaFileAndCompanions(const char* path);
// One trailing separator; an empty string stays empty.
void AppendBackslash(CString& path);
// "clip.avi" with "wav" becomes "clip.avi.wav" when the buffer has room, else "clip.wav"; E_FAIL
// for a missing path or extension, an extension over 256 characters, or no room at all.
HRESULT ChangeExtensionKeepOld(char* path, int bufferSize, const char* extension);
// The display name of an existing file or folder from "translation.ini" beside it.
CString GetTranslatedName(const char* path);
bool GetExportConfiguratorKey(CString& key);
void ReadExportLastFile(CString& path);
bool WriteExportLastFile(const char* path);
// Replaces middle folders by "..." until the path and the margin fit the width.
void ShortenPathToWidth(HDC dc, HFONT font, int width, CString& path, int margin);
// ShortenPathToWidth with the window's client width and font.
void ShortenPathForWindow(HWND window, CString& path, int margin);
// The same on a text buffer of MAX_PATH characters.
void ShortenPathForWindowText(HWND window, char* path, int margin);

// The file that receives a video's original soundtrack: path (MAX_PATH) holds the proposal and
// gets the folder and name chosen (a title-set name, or forceTag, gets the source's file tag; a
// proposal without folder goes to the large-media folder). With ask the user may choose
// "Automatique" or name the file in the file box. 1 with the path set, 0 when the user cancelled
// (path unchanged).
int ChooseOriginalSoundtrackPath(char* path, const char* sourceVideo, BOOL ask, BOOL forceTag);
// The hard-disk copy of a DVD video file: 1 at once when the path's name is no title-set name;
// otherwise the file box with a proposal named after the disc ("Name" of section "DISK" of
// "Content.plv" in the disc's folder, else the volume label; both cleaned to a plain file name),
// and the chosen path with ".VOB" written back. 0 when cancelled (path unchanged).
int ChooseVideoCopyPath(char* path, const char* source);
// 1 when one of the first count wave projects of the program's list is used by the arrangement
// and has the wave project's file name and folder (case ignored); 0 without a wave project, for
// a project that is no wave project, or for a count not below the number of wave projects.
int IsWaveProjectFileInUse(const ProjektInfo* arrangement, const ProjektInfo* waveProject, int32_t count);
// Creates or repairs the shortcuts, in the user-data folder, to the shared content folder's
// sub-folders whose names begin with "_" (run while the settings are loaded).
void UpdateContentShortcuts();
