// The target file of an export dialog: whether its folder can take the file, its extension, making
// room for it with the user's consent, browsing for it, and the two-step guidance of an edit that
// holds a wrong target (the first OK selects the text, the second mends the target).
#pragma once

#include <windows.h>

#include <cstdint>

class CExportFileDlgHelper {
public:
    // Loads the icon resource into the slot (destroying the one there) and puts it on the button.
    static HICON SetButtonIcon(HWND dialog, UINT iconId, HICON* slot, int buttonId);
    // Outside low..high the value becomes the nearer end; nothing when high < low.
    static void ClampToRange(int32_t* value, int32_t low, int32_t high);
    // True when the folder of the path can take an export file: it exists (or the user had it
    // made), is no CD-ROM and can be written to. The check changes nothing on the disk.
    static bool CheckPath(const char* path);
    static bool HasExtension(const char* path, const char* extension);
    // path holds MAX_PATH characters.
    static void ReplaceExtension(char* path, const char* extension);
    // Folder B (when preferred and usable) or folder A (when usable), the file name of nameSource
    // and the extension; out (MAX_PATH) has an empty folder when neither folder is usable.
    static void ComposeTargetPath(const char* folderA, const char* nameSource, const char* extension,
                                  const char* folderB, char* out, bool preferB);
    // True when nothing is at the path or the file was removed (after the user agreed unless silent).
    static bool DeleteFile(const char* path, bool silent);
    // 0 when the target is acceptable, 1 when the user must look again (the first time the edit's
    // text is selected, the second time the target is mended), E_POINTER without the edit.
    static HRESULT CheckPathAndSetFocusIfWrong(HWND edit, const char* exportFolder, const char* projectPath,
                                               const char* extension, char* target);
    // True with a usable chosen path (MAX_PATH); the path is empty after a cancel.
    static bool BrowseTargetFile(char* path, const char* extension, const char* filter, UINT titleId,
                                 DWORD flags, bool silent);
    // The filter BrowseTargetFile builds for an extension ("*.pru" -> "(*.pru)|*.pru||").
    static void DefaultFilter(const char* extension, char* extensionOut, size_t extensionSize, char* filterOut,
                              size_t filterSize);
    // Forgets the edit of the last guidance (and its pending step).
    static void ResetGuidance();
};
