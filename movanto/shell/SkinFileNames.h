// Skin variants of file names: "<name>_skin<nn>.<ext>" when skin n is active.
#pragma once

#include <afx.h>

// The active main-frame skin, 0 (none) to 20.
int GetActiveSkinNumber();
inline int GetCurrentSkinNumber() {
    return GetActiveSkinNumber();
}
// Out of range numbers are refused (false).
bool SetActiveSkinNumber(int n);

// The skin variant of the path for skin n ("%s_skin%02d" before the extension); n 0 gives the
// path unchanged.
CString MakeSkinVariantName(const char* path, int n);
// The active skin's variant of the path (relative to the program folder when asked). 1 when
// mustExist is clear or the resulting file exists.
int GetSkinnedFileName(CString& out, const char* path, bool relativeToProgram, bool mustExist);
CString GetSkinnedFileName(const char* path);
// Replaces the path by the active skin's variant when a skin other than the default is active
// and the variant exists; otherwise leaves it.
void ApplySkinToFileName(CString& path);
const char* ApplySkinToFileName(const char* path, char* out, int size);

// The explorer's image strip of the program's skin folder, "explorer/ImagesExplorerLarge.bmp"
// (large) or "explorer/ImagesExplorer.bmp", as the active skin's variant when that exists; the
// path in out, or null (out emptied) when the file does not exist.
const char* GetExplorerImagesFile(bool large, CString* out);

// The main window's background of skin n exists in the program's "Bitmaps" folder.
bool MainFrameSkinExists(int n);
// Skins 0..19 that exist, counted once and kept.
int CountMainFrameSkins();
void ForgetMainFrameSkinCount(); // for a changed installation

// The legacy skin ("surface.ini" and "Bitmaps/Default") as the arrangement model, the timeline
// colours and the legacy controls read it, with the shell's program folder, skin variants and
// font; `playWave` plays the buttons' hover sounds (null: none). Called once at start-up.
void ConnectLegacySkin(void (*playWave)(const char* path));
void DisconnectLegacySkin();
