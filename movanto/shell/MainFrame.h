// The program's main window: an MDI frame holding the movies' windows, with the menu-bar buttons
// above them and the status line below, its skinned caption, the timers of playback, file preview
// and shuttle, the messages other threads and subsystems send it, and the shut-down. It is the
// screen layout's window "MainFrame" (id 1).
#pragma once

#include "dialogs/CaptionPainter.h"
#include "layout/LayoutWnd.h"
#include "legacy/MainMenuButtonBar.h"

#include <WOXToolTip.h>
#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>
#include <string>
#include <typeinfo>

// The frame's child windows.
constexpr UINT IDC_MAINFRAME_STATUS = 0xE801; // the status line
constexpr UINT IDC_MAINFRAME_PROGRESS = 979;  // the progress bar in it

// Timers of the frame.
constexpr UINT_PTR kMainFramePlayTimer = 1;    // 20 ms: the play step
constexpr UINT_PTR kMainFramePreviewTimer = 2; // 10 ms: the file preview
constexpr UINT_PTR kMainFrameRecorderTimer = 3; // 300 ms: the recorder step
constexpr UINT kMainFramePlayMillis = 20;
constexpr UINT kMainFramePreviewMillis = 10;
constexpr UINT kMainFrameRecorderMillis = 300;

// Messages the frame answers (besides the wave-out and wave-in buffer returns).
constexpr UINT WM_MAINFRAME_OFFLINE_PROGRESS = WM_USER + 3; // 1027, wParam the push counter
constexpr UINT WM_MAINFRAME_DISC_SPACE = WM_USER + 17;      // 0x411
constexpr UINT WM_MAINFRAME_PROJECT_BACKUP = WM_USER + 19;  // 0x413
constexpr UINT WM_MAINFRAME_HELPER_0418 = WM_USER + 24;     // 0x418
constexpr UINT WM_MAINFRAME_PLUGIN_REFUSED = WM_USER + 25;  // 0x419
constexpr UINT WM_MAINFRAME_OPEN_PATH = 1042;               // lParam: the path
constexpr UINT WM_MAINFRAME_PREVIEW_STATE = 0x493;          // the preview state changed
constexpr UINT WM_MAINFRAME_CACHE_BEEP = 1200;              // a cache fault: beep (1000, 100)
constexpr UINT WM_MAINFRAME_CAPTION_PAINT = WM_USER + 300;  // from the caption painter

// The main window's tool bar, made by the views for the frame and its screen (0 import, 1 editing,
// 2 disc); null when there is none. The frame docks it below the menu-bar buttons.
struct TMainFrameToolBarHooks {
    CWnd* (*create)(CFrameWnd* frame, int screenMode);
    void (*setScreenMode)(CWnd* bar, int screenMode);
    void (*destroy)(CWnd* bar);
};
void SetMainFrameToolBarHooks(const TMainFrameToolBarHooks* hooks);
// Message 1048 (wParam a progress connector, lParam its notice flags) is handed to this hook on the
// GUI thread; the export registers its DeliverToConnector. Without it the message is dropped.
using MainFrameConnectorHook = HRESULT (*)(void* connector, uint32_t flags);
// The recorder step (every 300 ms) ends with this hook, called with two zero arguments: the
// capture engine's restart of the active recorder's status timers. Without it the step does nothing.
using MainFrameRecorderStepHook = void (*)(uintptr_t, uintptr_t);
void SetMainFrameRecorderStepHook(MainFrameRecorderStepHook hook);
// The recorder step first asks this hook whether a timer recording is due (false); when it is,
// the step's timer stops, the hook opens the recorder screen for it (true) and the timer is armed
// again. The television side registers it; without it no timer recording opens anything.
using MainFrameDueRecordingHook = bool (*)(bool open);
void SetMainFrameDueRecordingHook(MainFrameDueRecordingHook hook);
void SetMainFrameConnectorHook(MainFrameConnectorHook hook);
// Message 1049 with wParam 1 carries a video-effect plug-in's error code (lParam), which this
// hook shows the user on the GUI thread; the plug-in host registers it. Without it the message is
// dropped.
using MainFramePluginErrorHook = void (*)(int32_t code);
void SetMainFramePluginErrorHook(MainFramePluginErrorHook hook);
// The disc host's part of message 1042 (opening a path: true when it opened it) and of the end of
// the session (saving the changed disc project). Without hooks the frame opens the path as a
// project and asks the documents alone.
struct TMainFrameDiscHooks {
    bool (*openPath)(const char* path);
    void (*sessionEnds)();
    // Message WM_USER + 19 (wParam the target path, lParam the zip switch): 0 when the project
    // backup was made, 1 otherwise (also without the hook).
    LRESULT (*projectBackup)(WPARAM targetPath, LPARAM zip);
    // Message WM_USER + 17 (wParam the disc kind, lParam the capacity in MiB): the movie spread
    // over several discs when it does not fit on one. Answered 0.
    LRESULT (*discSpaceNotice)(WPARAM kind, LPARAM capacityMiB);
};
void SetMainFrameDiscHooks(const TMainFrameDiscHooks* hooks); // null: none
// The caption's text after the program's name (the current movie's file name without a hook; an
// empty text leaves the program's name alone).
using TMainFrameTitleHook = std::string (*)();
void SetMainFrameTitleHook(TMainFrameTitleHook hook); // null: none
// The media explorer's part of the frame: device changes (WM_DEVICECHANGE) go to its current
// configuration, and its window goes when the frame is destroyed. Without hooks nothing.
struct TMainFrameExplorerHooks {
    void (*deviceChange)(UINT event, DWORD_PTR data);
    void (*destroyWindow)();
};
void SetMainFrameExplorerHooks(const TMainFrameExplorerHooks* hooks); // null: none
// The companion programs' registered messages ("CmOpenMessage", "CmCloseMessage",
// "CmSyncMessage"): true, with the answer, for one of them. Without the hook they are answered 0.
using TMainFrameHelperMessageHook = bool (*)(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SetMainFrameHelperMessageHook(TMainFrameHelperMessageHook hook); // null: none
// The news button's notifications (message 2068, WM_USER + 1044): wParam the code, lParam its
// value; the hook's answer is the message's. Without the hook they are answered 0.
using TMainFrameNewsFeedHook = LRESULT (*)(WPARAM code, LPARAM value);
void SetMainFrameNewsFeedHook(TMainFrameNewsFeedHook hook); // null: none
// Message 2255 (wParam and lParam 0, a companion's request): the updater program is run through
// the restart helper. Answered 0, also without the hook.
using TMainFrameUpdaterHook = void (*)();
void SetMainFrameUpdaterHook(TMainFrameUpdaterHook hook); // null: none
// MM_WIM_DATA (wParam the wave-in handle, lParam the returned buffer's header) goes to the audio
// recorder's unit, which registers it; without it the buffer is not taken.
using TMainFrameWaveInHook = LRESULT (*)(WPARAM wave, LPARAM header);
void SetWaveInDataHook(TMainFrameWaveInHook hook); // null: none
// The shut-down, once nothing plays, before the question to save the modified movies: the tool
// windows that hold unfinished work in a movie (the soundtrack composer) put it back as it was,
// so that what is saved is the movie's own state. Without the hook nothing.
using TMainFrameShutDownHook = void (*)();
void SetMainFrameShutDownHook(TMainFrameShutDownHook hook); // null: none

// The frame's MDI client as the screen layout's window "MDIClient" (id 0x1000): while the active
// layout shows it, the layout places it; no layout keeps a size of it.
class CMDIClientLayoutWnd : public CLayoutWndTmpl<CWnd, CLayoutWnd> {
public:
    void OnWindowInfoChanging(_tLayoutWindowInfo* info) override;
    BOOL MoveToRect(const RECT* rect) override;
};

class CMainFrame : public CLayoutWndTmpl<CMDIFrameWnd, CLayoutWnd> {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    // Makes the hidden frame at the rectangle: MDI client, menu-bar buttons, status line, caption,
    // timers; it becomes the program's main frame and the layout's "MainFrame" window.
    BOOL CreateMainFrame(const RECT& rect);

    // The info line: an unchanged text is ignored, null clears; while locked only the locker's
    // texts (force) are shown.
    void SetInfoText(const char* text, bool force = false);
    CString GetInfoText() const;
    void LockInfoText(bool lock);
    bool IsInfoTextLocked() const { return m_infoLocked; }

    // The status line's progress bar as the status progress reports it.
    void ShowProgress(bool running, int barPixels, const char* text);
    bool IsProgressShown() const;
    int GetProgressRedraws() const { return m_progressRedraws; }

    // The caption's skin picture; false when none could be loaded (the caption is plain).
    bool HasSkinBitmap() const { return m_skin.m_hObject != nullptr; }
    // Loads the skin's background again (after the active skin changed).
    void ReloadSkin();

    // The shut-down of the frame: refused while something plays or a close runs already; asks
    // for each modified movie; then closes the tool windows, writes the last open projects,
    // closes every movie and destroys the frame. False when it did not close.
    bool CloseMainFrame();
    // The start-up has ended: a close asked during it now runs (once).
    void StartUpDone();
    bool IsStartUpDone() const { return m_startUpDone; }
    bool IsClosing() const { return m_closing; }

    // The screen shown: 0 import and recording, 1 editing, 2 disc.
    int GetScreenMode() const { return m_screenMode; }
    // Shows the screen's tool bar with its tab pressed (the layout is switched by the caller).
    void SetScreenMode(int mode);
    // The screen's tool bar (null when the frame has none).
    CWnd* GetToolBar() const { return m_toolBar; }

    // The command of the caption button at a screen point (close, maximise or restore, minimise),
    // 0 elsewhere.
    int CaptionButtonAt(CPoint screen);

    // Opens the menu of a menu-bar button below it; FALSE when the button has no menu.
    BOOL OpenMainMenuPullDown(UINT buttonId);
    // The menu-bar button of an id, null for others.
    CWnd* GetMenuButton(UINT buttonId);
    // The menu-bar buttons' navigation (keys, mouse, keyboard mode).
    CMainMenuButtonBar& GetMenuButtonBar() { return m_menuBar; }

    // Where commands go: the active movie (view, document), the frame, the application, then the
    // frame's command table.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The companion programs' registered messages go to the helper message hook.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HACCEL GetDefaultAccelerator() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Places the menu bar, the tool bars and the status line, then the MDI client: the active
    // layout's place for it when the layout shows it, else the room the bars leave.
    void RecalcLayout(BOOL bNotify = TRUE) override;
    // Whether the active screen layout places the MDI client.
    bool LayoutPlacesClient() const;
    // What the menu bar, the tool bars and the status line leave of the client area, on the screen
    // (empty before the first placement).
    RECT LayoutRoomOnScreen() const;

    // The frame's place and maximised state are its own (restored at the start, then the user's):
    // the screen layout arranges the windows in and beside the frame from where it is, and never
    // moves it. Its rectangle in a layout is where it is; maximising and restoring are the frame's.
    BOOL MoveToRect(const RECT* rect) override;
    BOOL OverrideLayoutRect(RECT* rect, DWORD flags) override;
    BOOL SetMaximized(BOOL maximize, BOOL force) override;
    void OnSized(WPARAM wParam, LPARAM lParam) override;
    void OnLayoutApplied(DWORD applyFlags, BOOL maximized) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // What the timers and messages did, for the program's checks.
    int GetPlaySteps() const { return m_playSteps; }
    int GetPreviewSteps() const { return m_previewSteps; }
    int GetShuttleSteps() const { return m_shuttleSteps; }
    int GetPreviewStateMessages() const { return m_previewStates; }

    // The frame's tool tip, which the windows inside it show their tips in.
    CWOX_ToolTip m_toolTip;

    // How the start-up shows the frame (the placement may ask for it maximised).
    int m_nCmdShowPending = SW_SHOWNORMAL;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnEnterIdle(UINT why, CWnd* who);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnQueryEndSession();
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    afx_msg void OnNewMovieWindow();
    // Cascading and tiling the movie windows: greyed while the screen layout places them.
    afx_msg void OnUpdateArrangeMovieWindows(CCmdUI* ui);
    afx_msg LRESULT OnWaveOutDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWaveInData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPlayEnded(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOfflineProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPreviewState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCacheBeep(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRequesterFlex(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRequesterWox(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenPath(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnProjectBackup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOwnerAbsent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunUpdater(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDiscSpace(WPARAM kind, LPARAM capacityMiB);
    afx_msg LRESULT OnConnectorNotice(WPARAM connector, LPARAM flags);
    afx_msg LRESULT OnNewsFeedNotice(WPARAM code, LPARAM value);
    afx_msg LRESULT OnPluginError(WPARAM kind, LPARAM code);
    afx_msg LRESULT OnCaptionPaint(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CreateMenuButtons();
    void MarkScreenTabs();
    void CloseToolWindows();
    void WriteLastOpenProjects();
    // The frame's window procedure without the caption painter, which WindowProc hands its
    // messages to (CaptionRest: the painter's default handling).
    LRESULT FrameWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CaptionRest(void* frame, UINT message, WPARAM wParam, LPARAM lParam);

    // Where a menu or key command goes while no movie window and no view is active: the frame's
    // own entries of the id, then the application's (its entries, or its OnCmdMsg when it has one
    // of its own), then the command table. Kept per id: the maps never change, the application
    // is checked on every use.
    struct ResolvedCommand {
        UINT id = 0;
        CWinApp* app = nullptr;
        const std::type_info* appType = nullptr;
        bool appMapsOnly = false;
        bool tableOnly = false; // neither the frame's maps nor the application's hold the id
        AFX_CMDENTRIES own{nullptr, nullptr};
        AFX_CMDENTRIES appEntries{nullptr, nullptr};
    };
    const ResolvedCommand& ResolveCommand(UINT id);
    // The same with a movie window in front, kept per id and the classes of the movie's window,
    // view, document and document template (null where there is none). Planned: the frame's, the
    // application's and the movie targets' maps that are asked hold nothing of the id, so that
    // the route asks only the first movie target with a routing of its own (chainCall, the link
    // of MovieLink; -1 none), the application (appCalls times, when it has one of its own) and the
    // table. Table only: planned, and nothing of the movie or the application is asked. A target
    // whose class declares the ids its own routing answers, without this one among them, counts
    // as routing by its maps (kept with the number of those declarations).
    struct ResolvedMovieCommand {
        UINT id = 0;
        CWinApp* app = nullptr;
        const std::type_info* appType = nullptr;
        const std::type_info* types[4] = {};
        unsigned declarations = 0;
        bool planned = false;
        bool tableOnly = false;
        int8_t chainCall = -1;
        uint8_t appCalls = 0;
    };
    const ResolvedMovieCommand& ResolveMovieCommand(UINT id, CMDIChildWnd* child);
    const ResolvedMovieCommand& FillResolvedMovieCommand(UINT id, CMDIChildWnd* child);
    // The planned way of the id through the active movie window, for exactly a CMainFrame without
    // an active view of its own; null when there is none.
    const ResolvedMovieCommand* MoviePlan(UINT id, CMDIChildWnd* child);
    ResolvedMovieCommand m_resolvedMovieCommands[32];
    // The way a menu or key command of an id took last, when it was the table's or a planned way
    // through the movie window: kept while nothing a way depends on has changed since (the
    // framework's command route generation), so that the next command of the id goes straight to
    // the table or to the plan's targets.
    struct KeptRoute {
        uint64_t generation = 0; // 0: nothing kept
        UINT id = 0;
        bool table = false;          // the table alone; else the plan below
        bool tableEntry = false;     // the table's own command (not an owner's or a recent file)
        uint8_t appCalls = 0;        // how often the application with a routing of its own is asked
        CCmdTarget* asked = nullptr; // the movie's target with a routing of its own, or null
        CWinApp* app = nullptr;
        void (*run)() = nullptr;     // the table entry's handler and condition
        bool (*enabled)() = nullptr;
    };
    KeptRoute m_keptRoutes[32];
    // WM_COMMAND: OnCommand's ways, the kept one first; each of the three ends the message.
    LRESULT CommandProc(WPARAM wParam, LPARAM lParam);
    LRESULT KeptTableCommandProc(WPARAM wParam);
    LRESULT KeptPlanCommandProc(WPARAM wParam, const KeptRoute& kept);
    LRESULT UnkeptCommandProc(WPARAM wParam, LPARAM lParam);
    // The way without a kept one: it is resolved, and kept when it is the table's or planned.
    BOOL RouteUnkeptCommand(WPARAM wParam, LPARAM lParam);
    // Whether a WM_COMMAND takes the short way of an id only the command table holds, with
    // nothing in front of the frame; RouteTableCommand is that way.
    // plannedChild (when not null) is set to the movie window when the id has a planned way
    // through it that asks more than the table; RoutePlannedMovieCommand is that way.
    bool TakesTableRoute(WPARAM wParam, LPARAM lParam, CMDIChildWnd** plannedChild);
    BOOL RouteTableCommand(WPARAM wParam, const KeptRoute* kept = nullptr);
    // A kept way's table entry (table, when not null) stands for the table's look-up.
    static BOOL RoutePlannedMovieCommand(WPARAM wParam, CCmdTarget* asked, CWinApp* app, int appCalls,
                                         const KeptRoute* table = nullptr);
    static BOOL RouteByMoviePlan(UINT id, CCmdTarget* asked, CWinApp* app, int appCalls,
                                 const KeptRoute* table = nullptr);
    // OnCommand's whole way: the menu-bar buttons, the route through the movie window, the
    // frame's own entries and the application's, and the framework's handling.
    BOOL RouteCommand(WPARAM wParam, LPARAM lParam);
    // The first look for an id (or after the application changed), kept apart from the way
    // through the kept answer.
    void FillResolvedCommand(ResolvedCommand& kept, UINT id, CWinApp* app, const std::type_info* appType) const;
    static BOOL RouteResolvedCommand(CMainFrame* frame, const ResolvedCommand& resolved, UINT nID, int nCode,
                                     void* pExtra);
    ResolvedCommand m_resolvedCommands[64];

    CMDIClientLayoutWnd m_mdiClient;
    CRect m_room{0, 0, 0, 0}; // LayoutRoomOnScreen in client coordinates
    CCaptionPainter m_caption;
    CBitmap m_skin;
    // The skin stretched to the caption's and the menu bar's sizes, made again when a size or the
    // skin changes: a paint copies them.
    struct StretchedSkin {
        CBitmap picture;
        int width = 0, height = 0, sourceHeight = 0;
    };
    StretchedSkin m_captionSkin, m_barSkin;
    void DrawStretchedSkin(CDC* dc, StretchedSkin& cache, int width, int height, int sourceHeight);
    // WM_NCPAINT: the sizing border drawn by the frame itself (the caption painter draws the
    // caption); false where the default drawing is needed.
    bool PaintBorder();
    struct BorderPicture {
        CBitmap picture;
        CSize size{0, 0};
        CRect client{0, 0, 0, 0};
        COLORREF colours[6] = {};
    };
    BorderPicture m_borderPicture;
    CStatusBarCtrl m_status;
    CProgressCtrl m_progress;
    CButton m_buttons[8];
    CMainMenuButtonBar m_menuBar;
    CWnd* m_toolBar = nullptr;
    CString m_infoText;
    bool m_infoLocked = false;
    bool m_closing = false;
    bool m_startUpDone = false;
    bool m_closeAsked = false;
    int m_screenMode = 1;
    int m_playSteps = 0;
    int m_previewSteps = 0;
    int m_shuttleSteps = 0;
    int m_previewStates = 0;
    int m_progressRedraws = 0;
    int m_progressPixels = -1;
    bool m_progressShown = false;
    int m_idleTask = 0;
    int m_idleBlocker = 0;
};

// The frame object of the running program, null before it is made and after it is gone.
CMainFrame* GetMainFrameWindow();

// Every screen layout takes the frame's maximised state, so that no screen switch maximises or
// restores the frame by a state of its own.
void MarkMainFrameMaximized(bool maximized);
