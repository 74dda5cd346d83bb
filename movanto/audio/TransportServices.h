// What the transport uses of the application shell above it and of the subsystems that are not
// part of the audio engine: the shell registers its services here at start-up; the others are
// reached through the table of neighbours, whose entries answer as when the subsystem is absent
// (no video monitor, no smart preview, no CD playing, no capture, no TV recorder) until their
// owners replace them. GUI thread only.
#pragma once

#include "audio/Forward.h"

#include <afx.h>
#include <windows.h>

#include <cstdint>

class CWOX_ToolTip;

// --- Shell services ------------------------------------------------------------------------

struct TTransportShellServices {
    int (*activeSkinNumber)();                  // 0 when none
    void (*applySkinToFileName)(CString& path); // the active skin's variant when it exists
    const char* (*programFontName)();
    // CUsageCounters::Count(name, section, flags, value, count).
    void (*countUsage)(const char* name, const char* section, int flags, int value, int count);
    int32_t (*previewParameter)(int kind); // "preview_parameter[%ld]" of section "preview"
    uint32_t (*basicSettingFlags)();       // "BasicsettingFlags" of section "system"
    // The main frame's duties: a command's text for tool tips (its string cut at '(' plus its
    // accelerator key), a menu resource shown as the frame's skinned popup menu at a screen
    // rectangle, the frame's tool tip (null when none), its info line, and the program's option
    // that suppresses tool tips.
    CString (*shortcutText)(UINT command);
    BOOL (*showMainFramePopupMenu)(UINT menuId, const RECT& screen, int flags);
    CWOX_ToolTip* (*mainFrameToolTip)();
    void (*setMainFrameInfoText)(const char* text);
    bool (*toolTipsSuppressed)();
};
// Null entries keep the answers of a program without settings (skin 0, path unchanged, "Arial",
// nothing counted, parameters 3, 1, 1, flags 0) and without a main frame (no texts, no popup
// menu, no tool tip, the info line of the core services). Null takes the table away again.
void SetTransportShellServices(const TTransportShellServices* services);
const TTransportShellServices& TransportShell();

// --- Neighbours ----------------------------------------------------------------------------

// The smart preview of the sound pool (production wizards).
class ISmartPreview {
public:
    virtual ~ISmartPreview() = default;
    // Opens the file for the arrangement; declines files it does not handle (streams among them).
    virtual bool Open(const char* fileName, ProjektInfo* arrangement, int viewFlag, int mode) = 0;
    virtual void Start(bool play, bool continuePlay) = 0;
    virtual bool IsPlaying() = 0;      // first playing flag
    virtual bool IsPlayingTrack() = 0; // second playing flag
    // The CD track number of a name, -1 when it has none.
    virtual int CdTrackNumber(const char* name) = 0;
};

struct TTransportNeighbours {
    // Video monitor and display modes.
    ProjektInfo* (*getPreviewVIP)();
    ProjektInfo* (*getVideoMonitorVIP)();
    HWND (*getGraphicsWindow)();
    bool (*monitorPreviewFlag)();  // the monitor window's preview flag
    bool (*videoPreviewRunning)(); // the program-wide video-preview-running flag
    void (*stopMonitorFilePreview)();
    uint32_t (*previewStartTime)(); // ms, 0 when none
    uint32_t (*previewStopTime)();  // ms, 0 when none
    void (*setPreviewStopTime)(uint32_t ms);
    int32_t (*setPreviewInPosition)(ProjektInfo* project, int32_t position);
    int32_t (*setPreviewOutPosition)(ProjektInfo* project, int32_t position);
    int32_t (*getPreviewInPosition)(ProjektInfo* project);
    int32_t (*getPreviewOutPosition)(ProjektInfo* project);
    void (*setPreviewCurrentPosition)(ProjektInfo* project, int32_t position);
    int32_t (*getPreviewCurrentPosition)(ProjektInfo* project);
    bool (*drawPreviewFrame)(ProjektInfo* project, int32_t position, int option);
    bool (*isVideoMonitorFullScreen)();
    // Smart preview.
    ISmartPreview* (*getSmartPreview)();    // null when none exists
    ISmartPreview* (*createSmartPreview)(); // null when it cannot be made
    void (*showStyleWizardPosition)(int32_t position);
    void (*setComposerPosition)(ProjektInfo* arrangement, int32_t position);
    // Audio CD.
    void (*mciStop)();
    bool (*playCDTrackByName)(const char* name);
    bool (*playCDTrackDigital)(HWND owner, const char* name, int number);
    // Capture.
    void (*stopCapturePreview)();
    void (*stopFinishedCapturePreview)();
    // TV recorder.
    void* (*getActiveRecorder)();
    bool (*getRecorderRecordingLength)(int32_t* length);
    bool (*isRecorderLive)();
    void (*setRecorderProgress)(int32_t perMille);
    void (*setRecorderTimeText)(const char* text);
    // Media explorer.
    void (*getExplorerSelectedFile)(char* path, int size); // empty without explorer or item
    int (*getExplorerViewFlag)();
    // Recording dialogs.
    void (*showRecordChoiceDialog)();
    // Titles (object preview) and the video-effect plug-in folder test.
    void (*stopObjectPreview)();
    bool (*pluginsFolderHasVfxFiles)(const char* path);
    // Shell: the audio-file preview and the program-wide words.
    void (*playWave)(const char* fileName);
    void (*forgetPlayWaveName)();
    const char* (*pluginFolderPath)(); // the configured plug-in folder ("" when none)
    int (*getMainScreenMode)();
    // Views: the project's stop-position option is clear.
    bool (*stopReturnsCursor)(ProjektInfo* project);
    // Insert mode and the take writer (arranger and project files).
    int (*getInsertMode)();
    bool (*insertFileRange)(const char* path, int32_t start, int32_t end, uint32_t modifiers);
};

// The table in use; tests and the owners of the subsystems change its entries.
TTransportNeighbours& TransportNeighbours();
// Puts back the answers of absent subsystems.
void ResetTransportNeighbours();

// Program-wide words of the shell that the transport reads or sets.
extern uint32_t TutorialFlagWord;
extern uint32_t DisplayFlagWord;
extern uint8_t ProgramOptionByte;
