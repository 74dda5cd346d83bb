// Special folders (CSIDL) mapped onto the XDG folders, and the program's own folders.
// Results carry no trailing separator, like Windows.
//   APPDATA $XDG_CONFIG_HOME, LOCAL_APPDATA $XDG_DATA_HOME, INTERNET_CACHE $XDG_CACHE_HOME,
//   PROFILE $HOME, PERSONAL/MYVIDEO/MYMUSIC/MYPICTURES/DESKTOP(DIRECTORY)/TEMPLATES the folders of
//   user-dirs.dirs (else ~/Documents, ~/Videos, ...), PROGRAMS $XDG_DATA_HOME/applications;
//   COMMON_APPDATA the machine-wide store (SharedFolder()), COMMON_DOCUMENTS/VIDEO/MUSIC/PICTURES
//   its "Public/Documents", ... folders, PROGRAM_FILES_COMMON its "Common Files";
//   PROGRAM_FILES the folder that holds the program folder, COMMON_PROGRAMS /usr/share/applications,
//   WINDOWS /usr, SYSTEM /usr/lib, FONTS /usr/share/fonts. DRIVES and SENDTO have no place here.
#pragma once

#include "win32/types.h"

#include <string>

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_SENDTO 0x0009
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_COMMON_MUSIC 0x0035
#define CSIDL_COMMON_PICTURES 0x0036
#define CSIDL_COMMON_VIDEO 0x0037

#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// S_OK with the path (at least MAX_PATH bytes); S_FALSE with an empty path when the folder does
// not exist and CSIDL_FLAG_CREATE was not given; E_FAIL for a folder that has no place in the
// file system here (my computer, send-to); E_INVALIDARG for an unknown CSIDL.
HRESULT SHGetFolderPathA(HWND owner, int csidl, HANDLE token, DWORD flags, LPSTR path);
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);
// The folder joined with the sub-folder; with CSIDL_FLAG_CREATE both are created.
HRESULT SHGetFolderPathAndSubDirA(HWND owner, int csidl, HANDLE token, DWORD flags, LPCSTR subDir,
                                  LPSTR path);
// Creates a folder and every missing parent. ERROR_SUCCESS, ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS,
// ERROR_BAD_PATHNAME (relative path), ERROR_FILENAME_EXCED_RANGE or the system's error.
int SHCreateDirectoryExA(HWND owner, LPCSTR path, const SECURITY_ATTRIBUTES* security);

// What SHGetFileInfoA tells of a file; only the icon location is answered here.
#define SHGFI_ICONLOCATION 0x000001000u
struct SHFILEINFOA {
    void* hIcon;
    int iIcon;
    DWORD dwAttributes;
    char szDisplayName[MAX_PATH];
    char szTypeName[80];
};
// With SHGFI_ICONLOCATION alone: the icon of an existing file or folder as a name of the
// freedesktop icon theme ("folder", "text-x-generic"), which a desktop entry's Icon key takes, in
// szDisplayName, and the index 0 in iIcon; nonzero. 0 for a missing path, a null record or any
// other flag.
DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size, UINT flags);

#define SHGetFolderPath SHGetFolderPathA
#define SHGetSpecialFolderPath SHGetSpecialFolderPathA
#define SHGetFolderPathAndSubDir SHGetFolderPathAndSubDirA
#define SHCreateDirectoryEx SHCreateDirectoryExA
#define SHGetFileInfo SHGetFileInfoA
#define SHFILEINFO SHFILEINFOA

namespace win32 {

// The program's prefix is the parent of the executable's folder when that holds share/movanto
// (an installation's bin/, or the build tree, which stages the installed layout at its root),
// else the configured install prefix.
// The program folder (skins and the other data): $MOVANTO_PROGRAM_DIR when set, else
// <prefix>/share/movanto. No trailing separator.
std::string ProgramDataFolder();
// The folder of the modules the program loads at run time: $MOVANTO_COMPONENT_DIR when set, else
// <prefix>/lib/movanto.
std::string ProgramComponentFolder();
// The per-user configuration folder $XDG_CONFIG_HOME/movanto (~/.config/movanto).
std::string ConfigFolder();
// The machine-wide store: $MOVANTO_SHARED_DIR when set; a build-tree run keeps it in "shared" of
// the build tree; else the program folder.
std::string SharedFolder();
// True when $MOVANTO_SHARED_DIR names the machine-wide store; the stores an installation or a build
// tree keep by default are not meant for the accounts' own data.
bool SharedFolderIsNamed();
// True when the running program lives in a build tree.
bool RunningFromBuildTree();

// $HOME (or the account's home folder) and the XDG base folders with their defaults
// (~/.config, ~/.local/share, ~/.cache); relative values are ignored, as XDG asks.
std::string HomeFolder();
std::string XdgConfigHome();
std::string XdgDataHome();
std::string XdgCacheHome();
// A folder of $XDG_CONFIG_HOME/user-dirs.dirs by its name ("DOCUMENTS", "MUSIC", ...), else
// $HOME/<fallback>.
std::string XdgUserDir(const char* name, const char* fallback);

} // namespace win32
