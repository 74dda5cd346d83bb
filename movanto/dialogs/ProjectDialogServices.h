// What the new-project and project property dialogs ask of the layers above them (the main
// window, the document views, the arrangement selectors, the video monitor, the recent files).
// Those layers register their entries; an entry left empty records the call, so what the dialogs
// asked for is never lost and can be read back. Also the frame-rate texts of the property pages.
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IWOXVideoFrame;
struct PictureDescription;
struct ProjektInfo;

struct TProjectDialogHooks {
    // The recently used files, in their list order.
    void (*recentFiles)(std::vector<std::string>& out);
    // Main window: its title refreshed, a command posted to it, the main screen on its first tab
    // (or no main window).
    void (*refreshTitle)();
    void (*postMainCommand)(UINT command);
    bool (*onFirstTabOrNoMainWindow)();
    // Arrangement selectors show the project anew; the document views of an arrangement are
    // refreshed; the project listeners hear an event.
    void (*refreshArrangementSelectors)(ProjektInfo* project);
    void (*updateProjektViews)(ProjektInfo* project);
    void (*projectEvent)(ProjektInfo* project, int event);
    // Opens a movie or project file as a document (null: not opened).
    ProjektInfo* (*openArrangementDocument)(const char* path);
    // The video monitor: its size (false: there is none), whether it shows full screen, adapting
    // it to an arrangement (mode 7), a new source size for every arrangement, the output format.
    bool (*videoMonitorSize)(int* width, int* height);
    bool (*videoMonitorFullScreen)();
    void (*adaptVideoMonitor)(ProjektInfo* arrangement, int mode);
    void (*setVideoSourceSize)(int width, int height);
    void (*refreshDisplayOutputFormat)();
    // A value of the installation data at a location code (false: none).
    bool (*installValue)(unsigned location, const char* section, const char* key, char* out, int size);
    // The usage counters: one use of a feature.
    void (*countUsage)(const char* section, const char* name);
    // The movie's thumbnail for a picture source as a new frame (one reference for the caller),
    // or null.
    IWOXVideoFrame* (*thumbnailFrame)(ProjektInfo* movie, PictureDescription* source);
    // The production wizards: the names of the video styles of the program's style folder, in
    // order (collected for the movie), and applying a named style to the movie's range.
    void (*videoStyleNames)(ProjektInfo* movie, std::vector<std::string>& out);
    bool (*applyVideoStyle)(ProjektInfo* movie, const char* style, int32_t start, int32_t end);
};
void SetProjectDialogHooks(const TProjectDialogHooks* hooks);
const TProjectDialogHooks& ProjectDialogHooks();

// Calls made while no entry was registered, as "name" or "name:argument", oldest first.
const std::vector<std::string>& RecordedProjectDialogCalls();
void ClearRecordedProjectDialogCalls();

// Callers of the hooks: the entry when registered, else the call is recorded.
void DlgRefreshMainTitle();
void DlgPostMainCommand(UINT command);
bool DlgOnFirstTabOrNoMainWindow();
void DlgRefreshArrangementSelectors(ProjektInfo* project);
void DlgUpdateProjektViews(ProjektInfo* project);
void DlgProjectEvent(ProjektInfo* project, int event);
void DlgAdaptVideoMonitor(ProjektInfo* arrangement, int mode);
void DlgSetVideoSourceSize(int width, int height);
void DlgRefreshDisplayOutputFormat();
void DlgCountUsage(const char* section, const char* name);
// Null without the entry: no frame is made then.
IWOXVideoFrame* DlgThumbnailFrame(ProjektInfo* movie, PictureDescription* source);
void DlgRecentFiles(std::vector<std::string>& out);
// None without the entry: the program knows no video styles then.
void DlgVideoStyleNames(ProjektInfo* movie, std::vector<std::string>& out);
// False (recorded) without the entry.
bool DlgApplyVideoStyle(ProjektInfo* movie, const char* style, int32_t start, int32_t end);
ProjektInfo* DlgOpenArrangementDocument(const char* path);
// Empty without installation data.
std::string DlgInstallValue(unsigned location, const char* section, const char* key);

// Frame rates: digits, blanks, '+', '-', 'E', 'e' and at most one '.' or ',' (read as a point),
// at most 30 characters; -1 for an empty or any other text.
double ParseFrameRateText(const char* text);
// Decimal text with 2 to 7 decimals by magnitude ("%.2f" from 0.0099 up).
void FormatFrameRateText(double frameRate, CString& out);
// Outside 0.00001 .. 100, and for an aspect outside 0.1 .. 10.
bool IsInvalidFrameRate(double value);
bool IsInvalidAspect(double value);
