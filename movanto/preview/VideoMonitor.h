// The video monitor: the one window in which every frame of preview and playback is shown. A
// skinned dialog (template 299) whose static 4946 is replaced by the child preview window that
// owns the display mode; around it the monitor paints the skin's frame. It switches to full
// screen on its display (a double click in the video area, or SetFullScreen), forwards the
// position sliders to the transport, opens its popup menu and hands the mouse tools' events to
// the tool hooks.
#pragma once

#include "preview/PlaybackVideoModeCallback.h"
#include "preview/PreviewMonitors.h"

#include "SOLEN/QV_Fader.h"
#include "SOLEN/QV_Static.h"
#include "SOLEN/QV_UniButton.h"
#include <win32/commctrl.h>
#include "WOXRuviBeautyDialog.h"

#include <string>

#define IDD_VIDEO_MONITOR 299
#define IDC_VIDEO_MONITOR_AREA 4946
#define IDR_POPUP_VIDEODLG 556
#define ID_MONITOR_SHOW_TRANSPORT 34267
#define ID_MONITOR_FULL_SCREEN 34263

// The normal borders around the video area.
#define MONITOR_BORDER_LEFT 6
#define MONITOR_BORDER_TOP 3
#define MONITOR_BORDER_RIGHT 5
#define MONITOR_BORDER_BOTTOM 65

struct MonitorBorders {
    int left, top, right, bottom;
};

// What the monitor asks of the document views (each empty entry does nothing or answers false).
struct TMonitorViewHooks {
    // The arrangement's key handling of a key message; true when taken.
    bool (*routeKeyToArrangement)(ProjektInfo* arrangement, const MSG* message);
    // The program-wide arranger or storyboard choice applied again to the views.
    void (*applyGlobalDrawMode)();
    void (*zoomArrangerToPoint)(ProjektInfo* arrangement, POINT videoPoint);
    void (*zoomArrangerToRect)(ProjektInfo* arrangement, const RECT& videoRect);
    // The draw mode of the active view (the draw-mode table's index), -1 without view.
    int (*activeDrawMode)();
    // The disc host's file import (the monitor's import button); nothing without a disc host.
    void (*importFiles)();
};
void SetMonitorViewHooks(const TMonitorViewHooks* hooks); // null: none

// The mouse tools on the monitor (each empty entry does nothing; a query answers 0 or false).
struct TMonitorToolHooks {
    int (*toolState)();                               // 0: no tool
    void (*endToolMode)();                            // a double click ends any tool mode
    void (*selectionFinished)(const RECT& selection); // a tracker rectangle, video-area coordinates
    void (*logoPoint)(POINT point);                   // a picked point, video-area coordinates
    bool (*filmOverviewClick)(POINT point);           // true when the film overview took the click
};
void SetMonitorMouseToolHooks(const TMonitorToolHooks* hooks); // null: none

class CGraphics : public CWOXRuvi_BeautyDialog, public IVideoMonitorArrangement {
    DECLARE_DYNAMIC(CGraphics)
public:
    CGraphics();
    ~CGraphics() override;

    // Template 299 registered as data (once).
    static void RegisterTemplate();

    virtual void DrawFrame(HBITMAP skin, CDC* dc, int skinWidth, int skinHeight, bool useNormalBorders,
                           bool useNormalBordersForFullScreen);
    virtual void SetFullScreen(bool on);
    virtual bool IsFullScreen() const { return m_fullScreen; }
    virtual void SetFullScreenState(bool fullScreen, bool controlsShown);
    virtual bool CreatePreviewMonitor(int flags);
    virtual bool CreateMonitorCompatibleDC(CDC& dc);
    virtual bool CreateMonitorCompatibleBitmap(CBitmap& bitmap, SIZE size);
    virtual CGraphicsPreviewMonitor* GetPreviewMonitor() const { return m_preview; }
    virtual void GetPreviewMonitorClientRect(RECT* out) const;
    virtual double SetTrackerAspectRatio(double ratio);
    virtual bool GetControlsShownInFullScreen() const { return m_controlsInFullScreen; }
    virtual void ApplyWindowGeometry(bool controlsShown);
    virtual void RefreshFullScreenLayout();
    virtual void GetVideoRect(RECT* out, const RECT* rect) const;
    virtual void VideoRectToFrameRect(RECT* out, const RECT& rect) const;
    virtual bool IsTrackerLocked() { return false; }
    virtual bool OnFrameMouseDrag(int /*x*/, int /*y*/) { return false; }
    virtual bool OnFrameMouseMove(int /*x*/, int /*y*/) { return false; }
    // The frame (the docked window also paints its bar); true.
    virtual bool PaintMonitorBackground(CDC* dc);
    // The skinned dialog's background is the monitor's frame.
    void PaintBackground(CDC* dc, const RECT& rect) override;
    virtual void RecorderHook() {}
    virtual void WindowRectToVideoRect(RECT* rect) const;
    virtual void VideoRectToWindowRect(RECT* rect) const;
    virtual bool OnVideoSizeRequest(SIZE /*size*/) { return false; }
    virtual void DrawBackground(CDC* dc);
    virtual void UpdateCaption();
    ProjektInfo* GetVIP() override;
    // The transport bar's height, 0 without a bar.
    virtual int GetTransportBarHeight() const { return 0; }
    virtual void ShowTransportBar(bool /*show*/) {}

    // Borders: the current set and the normal one (outside full screen).
    MonitorBorders GetBorders() const { return m_borders; }
    void SetBorders(const MonitorBorders& borders) { m_borders = borders; }
    MonitorBorders GetNormalBorders() const { return m_normalBorders; }
    void SetNormalBorders(const MonitorBorders& borders) { m_normalBorders = borders; }
    void SetBottomBorder(int bottom) {
        m_borders.bottom = bottom;
        m_normalBorders.bottom = bottom;
    }

    // The video area's size; the window grows or shrinks around it (full screen: nothing).
    SIZE GetVideoAreaSize() const;
    bool SetVideoAreaSize(int width, int height);
    bool IsFilePreviewShown() const { return m_filePreviewShown; }
    void SetFilePreviewShown(bool shown) { m_filePreviewShown = shown; }
    const std::string& GetCaptionText() const { return m_captionText; }
    void SetCaptionText(const char* text) { m_captionText = text ? text : ""; }
    // The last tool rectangle (left, top, width, height, video-area coordinates).
    RECT GetSelectionRect() const { return m_selection; }
    bool IsSelectionPending() const { return m_selectionPending; }
    // Repaints the current frame of the monitor's arrangement.
    void RepaintCurrentFrame();
    // The rectangle of the display that holds the window; false when it cannot be determined.
    bool GetDisplayRect(RECT* out) const;

    // The legacy controls, kept for derived windows; this class neither places nor uses them.
    QV_UniButton m_legacyButtons[6];
    QV_Fader m_legacyFader;
    QV_UniButton m_legacyButtons2[3];
    QV_Fader m_legacyFader2;
    QV_Static m_legacyStatics[3];

    // Keys go to the tracker, then to the arrangement, then to the dialog.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Message handlers (the docked window runs its own and then these).
    void OnMonitorSize();
    bool OnMonitorMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void OnContextMenu(POINT client);
    bool OnSliderMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The tool-tip text of a control window (the legacy controls' strings, else the command's
    // prompt: its first line to the info bar, the second the tip); false when there is no tip.
    bool OnMonitorToolTip(NMTTDISPINFO* info);
    // Moves the child onto the video area.
    void PlacePreviewMonitor();
    // The skin bitmap of the frame and its size; null without one.
    HBITMAP SkinBitmap(SIZE* size) const;

    MonitorBorders m_borders{MONITOR_BORDER_LEFT, MONITOR_BORDER_TOP, MONITOR_BORDER_RIGHT, MONITOR_BORDER_BOTTOM};
    MonitorBorders m_normalBorders{MONITOR_BORDER_LEFT, MONITOR_BORDER_TOP, MONITOR_BORDER_RIGHT,
                                   MONITOR_BORDER_BOTTOM};
    RECT m_selection{};
    POINT m_dragAnchor{};
    bool m_selectionPending = false;
    bool m_dragActive = false;
    bool m_filePreviewShown = false;
    int m_reserved[2] = {0, 0};
    DWORD m_savedFrameStyle = WS_CAPTION | WS_SYSMENU;
    bool m_sliderRestart = false;
    CGraphicsPreviewMonitor* m_preview = nullptr;
    DWORD m_creationTime = 0;
    bool m_fullScreen = false;
    bool m_controlsInFullScreen = true;
    bool m_geometryChange = false;
    bool m_leftButtonDown = false;
    std::string m_captionText;
    RECT m_restoreRect{};
    HMONITOR m_fullScreenDisplay = nullptr;
};

// ---- Program-wide functions ----
CGraphics* GetGraphicsWindow();
void CloseGraphicsWindow();
ProjektInfo* GetVideoMonitorVIP();
int GetVideoMonitorWidth();
int GetVideoMonitorHeight();
// Kind 1: origin 0,0; kind 2: screen coordinates; otherwise window client coordinates.
void GetVideoMonitorRect(RECT* out, int kind);
void GetVideoMonitorLayoutRect(RECT* out);
void GetVideoMonitorWindowRect(RECT* out);
void SetVideoMonitorWindowRect(const RECT& rect);
bool IsVideoMonitorFullScreen();
HMONITOR GetVideoMonitorFullScreenDisplay();
void ShowVideoMonitor(bool show);
void EnableVideoMonitorToolTips(bool enable);
void RedrawVideoMonitor();
void ActivatePreviewDevice(CPreviewMonitor* monitor);
void ExcludeVisibleChildren(HWND window, HDC dc);
int GetMainFrameBarsHeight();
// The skin bitmap the frame is painted from (Bitmaps/videomonitor.bmp of the skin folder);
// tests and the docked window may name another file ("" forgets it).
void SetVideoMonitorSkinFile(const char* path);
std::string GetVideoMonitorSkinFile();
// The settings of section "Video" the monitor reads.
struct VideoMonitorSettings {
    bool showControlsForMaximized = true; // "DDrawShowControlsForMaximized"
    bool stretchForMaximized = true;      // "DDrawStretchForMaximized"
};
VideoMonitorSettings& MonitorSettings();
// The monitor's settings of section "Video" read from the program's settings file (their defaults
// where a key is missing): the two above and the display mode of full screen
// ("VideoOptimizationModeFullscreen", 3 by default).
void LoadVideoMonitorSettings();

// The monitor's answers to the layers below: the monitor window of the render entry, the
// output rectangle, the project dialogs' monitor size and full-screen state, and the transport's
// monitor entries. Called from the display modes' registration.
void RegisterVideoMonitorAnswers();
// The window the render entry paints into without a display mode: the monitor's child.
HWND GetVideoMonitorOutputWindow();
// The transport's monitor entries (again after a reset of its table).
void ApplyVideoMonitorTransportEntries();
void UnregisterVideoMonitorAnswers();
