// Folders of the program: special folders by a small id of our own, folders inside the
// configuration manager's trees, folders next to the program, the program-wide folder buffers,
// and the installation profile functions that read and write settings by location code.
#pragma once

#include "core/Forward.h"

#include <windows.h>
#include <afx.h>

// ---- Special folders ----------------------------------------------------------------------------

#define SPECIAL_FOLDER_CREATE 0x8000u
#define SPECIAL_FOLDER_DOCUMENTS 1
#define SPECIAL_FOLDER_PICTURES 2
#define SPECIAL_FOLDER_MUSIC 3
#define SPECIAL_FOLDER_VIDEOS 4
#define SPECIAL_FOLDER_SENDTO 5
#define SPECIAL_FOLDER_DOWNLOADS 6
#define SPECIAL_FOLDER_COMMON_PROGRAMS 7
#define SPECIAL_FOLDER_COMMON_FILES 8
#define SPECIAL_FOLDER_COMMON_APPDATA 9
#define SPECIAL_FOLDER_PROFILE 16
#define SPECIAL_FOLDER_MY_COMPUTER 32

// The CSIDL of a folder id (the create flag masked off) and the string id of its fallback name
// (0 when it has none). Unknown ids are logged and give the desktop.
int GetSpecialWindowsFolderCsidl(DWORD folderId, UINT* fallbackStringId);
// The folder's path (no trailing separator) into a buffer of at least 260 characters. 1 on
// success; 0 with the last error set when no folder was found or the fallback could not be made.
int GetSpecialWindowsFolder(char* buffer, DWORD folderId);
// The shell folder of a CSIDL with a trailing separator; my computer (17) gives "/" when empty.
void GetShellFolderPath(CString& out, int csidl);
// The browser download folder of the current user ("" when none is known); 1 when one was found.
int GetIEDownloadDirectory(char* buffer);

// ---- Folders of the configuration manager -------------------------------------------------------

// Kinds: 1 a folder, 2 a file whose folder must exist, 3 an existing file (else as 2), other:
// no preparation. Empty results before the settings file is known or without a name.
#define RESOLVE_FOLDER 1
#define RESOLVE_FILE 2
#define RESOLVE_EXISTING_FILE 3
void ResolveContentPath(CString& out, const char* name, int kind);
void ResolveProgramContentPath(CString& out, const char* name, int kind);
void ResolveUserDataPath(CString& out, const char* name, int kind);
void ResolveUserDirectoriesPath(CString& out, const char* name, int kind);
// Into a buffer, cut to fit and terminated; nothing for a null buffer.
void ResolveUserDirectoriesPathInto(const char* name, char* buffer, int size, int kind);
void ResolveProgramContentPathInto(const char* name, char* buffer, int size, int kind);

// The folder setting of section/key (via the application's settings) into a 260-character buffer,
// with the default resolved in the named tree and a trailing separator; prepared when asked.
void ReadFolderSettingUserContent(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                                  const char* relativeDefault, const char* section, const char* key,
                                  bool prepare);
void ReadFolderSettingUserData(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                               const char* relativeDefault, const char* section, const char* key,
                               bool prepare);
void ReadFolderSettingUserDirectories(CConfigurationManager* manager, CNelk4App* app, char* buffer,
                                      const char* relativeDefault, const char* section, const char* key,
                                      bool prepare);
// The configured working folders by kind (ConfiguredDirectories.h).
#include "core/ConfiguredDirectories.h"

// ---- Folders next to the program ----------------------------------------------------------------

// The program folder with a trailing separator: the configuration manager's, else
// win32::ProgramDataFolder() (skins and the program's other data).
CString GetProgramFolder();

// The folder chosen by name (content, user directories or program folder) plus the file name;
// with create the folder is prepared and made. 0 for a null buffer or without create.
int GetProgramFolderPath(char* buffer, const char* folderName, const char* fileName, bool create);
// Program folder plus the name when it fits: the length copied with its terminator, else size.
int GetProgramFilePath(char* buffer, const char* name, int size);
// "VideoEffects/standard/" of the content folder, or the explorer's video-effects folder.
void GetVideoEffectsFolder(char* buffer, int size);
// "Tarpo Song Templates" in the user-data folder (a static buffer).
const char* GetSongTemplatesFolder();

// ---- Program-wide folder buffers (259 characters and a terminator each) --------------------------

const char* GetOwnVideosFolder(); // "ContentPath" "VideoPath"
void SetOwnVideosFolder(const char* path);
const char* GetOwnMusicFolder(); // "ContentPath" "AudioPath"
void SetOwnMusicFolder(const char* path);
const char* GetFramesFolder();
void SetFramesFolder(const char* path);
const char* GetVideoEffectsButtonFolder();
void SetVideoEffectsFolder(const char* path);
const char* GetVisualsFolder();
void SetVisualsFolder(const char* path);
const char* GetDownloadDirectory(); // "Paths" "DownloadDirectory"
void SetDownloadDirectory(const char* path);
const char* GetLastDownloadDirectory(); // "OCL" "LastDownloadDirectory"
// Only names shorter than 260 characters; the stored folder ends with a separator.
void SetLastDownloadDirectory(const char* path);
const char* GetAlternateImportDirectory(); // "Paths" "AlternateImportDirectory"
void SetAlternateImportDirectory(const char* path);
const char* GetAltHDDirectory(); // "Paths" "AltHDDirectory"
void SetAltHDDirectory(const char* path);

// ---- Installation profile files by location code ------------------------------------------------

// Bits 0-1: bit 0 the primary file is read, bit 1 the secondary file is read and written (1 means no
// secondary file); bits 2-3 equal to 4: the secondary file is the main settings file; bits 16-23:
// the category that picks folder and file names.
#define PROFILE_READ_PRIMARY 0x1u
#define PROFILE_USE_SECONDARY 0x2u
#define PROFILE_SECONDARY_SETTINGS 0x4u
#define PROFILE_CATEGORY(code) (((code) >> 16) & 0xFFu)

CString ProfileLocationFolder(DWORD code);
// The path as it exists, each missing part looked for without regard to case in its folder
// ("bitmaps/default" and "Bitmaps/Default"); unchanged when nothing matches.
CString FindPathNoCase(const CString& path);
CString ProfilePrimaryFile(DWORD code);
// Empty when there is none; "" + the settings file path for bits 2-3 equal to 4.
CString ProfileSecondaryFile(DWORD code);
CString ProfileReadString(DWORD code, const char* section, const char* key, const char* defaultValue);
int ProfileReadInt(DWORD code, const char* section, const char* key, int defaultValue);
int ProfileReadText(char* buffer, int size, DWORD code, const char* section, const char* key,
                    const char* defaultValue);
bool ProfileWriteString(DWORD code, const char* section, const char* key, const char* value);
// Binary values as Base64 text in the secondary file; 0 on success (as ReadProfileBinary).
int ProfileReadBinary(DWORD code, const char* section, const char* key, void* data, DWORD* size);
bool ProfileWriteBinary(DWORD code, const char* section, const char* key, const void* data, DWORD size);
