// The folder operations of the program settings: the normalising of a folder or program path,
// the check that a folder lies on a drive that may hold recorded data, the page-aware exchange of
// a folder or program path with its checks, and the setters that change the recordings, TV,
// projects and disc-image folders together with the parts of the program that follow them.
#pragma once

#include <windows.h>
#include <afx.h>

struct TSystemSettings;
class COrvelPropertyDialog;
class CDataExchange;

// Trims, turns "none" into an empty file name, drops a folder's closing separator (not the
// root's), takes the full path name, appends a separator to a folder when asked; true when the
// path exists as asked for (an empty path: emptyExists). With complain, a missing file shows 2408
// and a missing folder asks 2407 ("Ignorer" makes the result true).
bool NormalizePath(CString& path, bool isFile, bool appendSeparator, bool emptyExists, bool complain);
// The path names the root of a drive: "/".
bool IsDriveRoot(const char* path);
// The path may hold recorded data: its drive is fixed or remote (always before Windows 2000), or
// it is empty and empty is allowed. Otherwise message 4979 and false.
bool CheckRecordingDrive(const char* path, bool emptyAllowed);

// Page-aware exchange of a folder: false (nothing done) when the control is on no page. Saving
// normalises with complaint, offers to create a missing folder, refuses a path that does not fit
// the buffer, and sets *changed when the text differs from the buffer.
bool ExchangeFolderPath(COrvelPropertyDialog* dialog, CDataExchange* dx, int id, char* buffer, int size,
                        bool appendSeparator, bool* changed);
// The same for a program file; an empty path is accepted when emptyExists.
bool ExchangeProgramPath(COrvelPropertyDialog* dialog, CDataExchange* dx, int id, char* buffer, int size,
                         bool emptyExists);

// Folder setters: store at most 259 characters (zero-filled) into the record (ignored when null)
// and tell the parts of the program that follow the folder.
void SetCaptureFolder(const char* folder, TSystemSettings* settings);
void SetMyTVFolder(const char* folder, TSystemSettings* settings);
void SetProjectsFolder(const char* folder, TSystemSettings* settings);
void SetDiscImagesFolder(const char* folder, TSystemSettings* settings);
// Only the notices of the setters above (the dialog stores first and tells after its checks).
void NotifyCaptureFolder(const char* folder);
void NotifyProjectsFolder(const char* folder);
void NotifyDiscImagesFolder(const char* folder);
// Makes the folder and "MyTV/" below it and sets both (the recordings folder), or the folder
// and "Disc Images/" below it (the projects folder). The text buffer (260 characters) receives
// the second folder.
void ApplyNewCaptureFolder(char* folder260, TSystemSettings* settings);
void ApplyNewProjectsFolder(char* folder260, TSystemSettings* settings);
