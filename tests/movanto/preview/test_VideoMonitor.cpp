// The video monitor window, its preview child and the docked variant with the transport bar.
#include "preview/AsyncPreviewPlayer.h"
#include "preview/DockedMonitor.h"
#include "preview/PreviewMonitors.h"
#include "preview/VideoMonitor.h"
#include "frames/VideoSettings.h"

#include "audio/TransportServices.h"
#include "shell/AppObject.h"
#include "core/ProgramPaths.h"
#include "audio/TransportState.h"
#include "audio/samples/PlaybackState.h"
#include "dialogs/ProjectDialogServices.h"
#include "frames/PreviewGeometry.h"
#include "layout/LayoutAccess.h"
#include "model/records/ProjektInfo.h"
#include "layout/ScreenLayoutManager.h"
#include "preview/VideoModeFactory.h"
#include "preview/VideoModeOwner.h"
#include "shell/MainFrameCommands.h"
#include "preview/MonitorSize.h"
#include "preview/MonitorSizing.h"
#include "preview/VideoPreviewServices.h"
#include "video/VideoOutput.h"

#include "TestSupport.h"

#include <win32/menutemplate.h>

#include <afxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Types in the order they were asked for, including those the factory refused.
std::vector<int> g_tried;
// The types the factory can make. SetUp empties it, so a test that does not fill it runs with a
// monitor whose child has no mode.
std::set<int> g_makes;
int g_notifySinks = 0;
IUnknown* g_lastSink = nullptr;

// A playback mode that takes a notify sink.
class SinkMode final : public IWoxVideoMode, public IWoxPlaybackVideoModeNotify {
public:
    explicit SinkMode(int type) : m_type(type) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        // IUnknown shares the IWoxVideoMode pointer, while the notify interface is a second base
        // with an address of its own, hence the separate casts.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IWoxVideoMode)) {
            *object = static_cast<IWoxVideoMode*>(this);
        } else if (IsEqualGUID(riid, IID_IWoxPlaybackVideoModeNotify)) {
            *object = static_cast<IWoxPlaybackVideoModeNotify*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (left == 0) {
            // The mode holds a reference to its sink and gives it back with its own last one, so a
            // sink cannot vanish while a mode may still call it.
            if (m_sink)
                m_sink->Release();
            delete this;
        }
        return left;
    }
    STDMETHODIMP Create(VideoModeParams*, int, IWoxVideoModeLock*) override { return S_OK; }
    STDMETHODIMP Close(int) override { return S_OK; }
    STDMETHODIMP Notify(int) override { return S_OK; }
    STDMETHODIMP GetCapabilities(VideoModeCaps*) override { return E_NOTIMPL; }
    STDMETHODIMP GetParams(VideoModeParams* p) override {
        if (p->validMask & VMP_MODE_TYPE)
            p->ModeType = m_type;
        if (p->validMask & VMP_SETTINGS_KIND)
            p->SettingsKind = VM_SETTINGS_PLAYBACK;
        return S_OK;
    }
    STDMETHODIMP SetParams(VideoModeParams*) override { return S_OK; }
    STDMETHODIMP GetDeinterlaceModeName(const GUID*, char*, int) override { return E_NOTIMPL; }
    STDMETHODIMP SetNotifySink(const GUID*, IUnknown* sink) override {
        // The new sink is counted before the old one is released, so setting the same sink again
        // cannot destroy it in between. A null sink just drops the old one.
        if (sink)
            sink->AddRef();
        if (m_sink)
            m_sink->Release();
        m_sink = sink;
        ++g_notifySinks;
        // An uncounted pointer, meant for comparing addresses; it may dangle once the mode is
        // gone.
        g_lastSink = sink;
        return S_OK;
    }

private:
    ~SinkMode() = default;
    ULONG m_refs = 1;
    int m_type;
    IUnknown* m_sink = nullptr;
};

HRESULT Factory(VideoModeParams* params, const VideoModeGraphInfo*, IWoxVideoMode** holder, IWoxVideoModeLock*,
                int) {
    g_tried.push_back(params->ModeType);
    if (!g_makes.count(params->ModeType))
        return E_FAIL;
    *holder = new SinkMode(params->ModeType);
    return S_OK;
}

// Delivers what is waiting in the thread's queue and returns when it is empty. The tests have no
// message loop, so posted messages would otherwise stay undelivered.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The monitor's window made without caption, its client area of the size asked, at (x, y); the
// monitor itself when it was made, else null (and the object deleted).
template <class TMonitor> TMonitor* ShowBare(TMonitor* monitor, int x, int y, int clientWidth, int clientHeight) {
    if (!monitor->CreateModeless(IDD_VIDEO_MONITOR, nullptr)) {
        // No window was made that could own the object, so it is deleted here and the caller gets
        // null.
        delete monitor;
        return nullptr;
    }
    // Without caption and sizing frame the window and client sizes are equal, so asking for 400 x
    // 356 gives just that client area. SWP_FRAMECHANGED below makes Windows work out the frame
    // again after the change of style.
    monitor->ModifyStyle(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0);
    ::SetWindowPos(monitor->m_hWnd, nullptr, x, y, clientWidth, clientHeight,
                   SWP_NOZORDER | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    return monitor;
}

CGraphics* MakeMonitor(int clientWidth, int clientHeight) {
    return ShowBare(new CGraphics, 50, 40, clientWidth, clientHeight);
}

class VideoMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_tried.clear();
        g_makes.clear();
        g_notifySinks = 0;
        g_lastSink = nullptr;
        SetVideoModeFactoryForTesting(&Factory);
        SetDefaultVideoMode(VIDEO_MODE_D3D_DRAW);
        SetVideoMonitorSkinFile(nullptr);
        // The settings, like the hooks and the skin file, are global to the process; resetting
        // them keeps one test's changes out of the next.
        MonitorSettings() = VideoMonitorSettings{};
    }
    void TearDown() override {
        // The monitor is closed first, while the hooks and the factory it may still call are in
        // place. Pumping comes last, to deliver messages left over from the closing.
        CloseGraphicsWindow();
        SetMonitorMouseToolHooks(nullptr);
        SetVideoMonitorSkinFile(nullptr);
        SetVideoModeFactoryForTesting(nullptr);
        Pump();
    }
    testsupport::ScopedTempDir dir_;
};

TEST_F(VideoMonitorTest, WithoutMonitorEveryFunctionAnswersNothing) {
    ASSERT_EQ(GetGraphicsWindow(), nullptr);
    EXPECT_EQ(GetVideoMonitorWidth(), 0);
    EXPECT_EQ(GetVideoMonitorHeight(), 0);
    // Filled with other values first, so an empty result shows that the function wrote to it.
    RECT r{1, 2, 3, 4};
    GetVideoMonitorRect(&r, 2);
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_FALSE(IsVideoMonitorFullScreen());
    EXPECT_EQ(GetVideoMonitorFullScreenDisplay(), nullptr);
    EXPECT_EQ(GetMonitorTrackerOwner(), nullptr);
    EXPECT_EQ(GetVideoMonitorOutputWindow(), nullptr);
    // These three have nothing to return; the test is that they come back without a monitor to
    // work on.
    RedrawVideoMonitor();
    ShowVideoMonitor(true);
    CloseGraphicsWindow();
}

TEST_F(VideoMonitorTest, DefaultBordersLeaveTheVideoAreaAndTheChildOnIt) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(GetGraphicsWindow(), monitor);
    // The borders are 6 left, 5 right, 3 top and 65 bottom, so 400 - 11 = 389 and 356 - 68 = 288
    // remain.
    const SIZE area = monitor->GetVideoAreaSize();
    EXPECT_EQ(area.cx, 389);
    EXPECT_EQ(area.cy, 288);
    EXPECT_EQ(GetVideoMonitorWidth(), 389);
    EXPECT_EQ(GetVideoMonitorHeight(), 288);
    ASSERT_NE(monitor->GetPreviewMonitor(), nullptr);
    HWND child = GetVideoMonitorOutputWindow();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetParent(child), monitor->m_hWnd);
    RECT childRect{};
    ::GetWindowRect(child, &childRect);
    ::MapWindowPoints(nullptr, monitor->m_hWnd, reinterpret_cast<POINT*>(&childRect), 2);
    EXPECT_EQ(childRect.left, 6);
    EXPECT_EQ(childRect.top, 3);
    EXPECT_EQ(childRect.right, 395);
    EXPECT_EQ(childRect.bottom, 291);
    RECT r{};
    // The second argument picks the coordinates: 1 is relative to the video area itself, 0 to the
    // monitor's client area, and 2 to the screen.
    GetVideoMonitorRect(&r, 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 389);
    GetVideoMonitorRect(&r, 0);
    EXPECT_EQ(r.left, 6);
    GetVideoMonitorRect(&r, 2);
    POINT origin{0, 0};
    ::ClientToScreen(monitor->m_hWnd, &origin);
    EXPECT_EQ(r.left, origin.x + 6);
    // The caption names the area's size; the output rectangle and the dialogs see it.
    char caption[64] = {};
    ::GetWindowTextA(monitor->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, " (389 x 288)");
    int w = 0, h = 0;
    // The dialogs ask for the size through a hook that is empty until this call; it is taken out
    // again below so that later tests start without it.
    RegisterVideoMonitorAnswers();
    ASSERT_TRUE(ProjectDialogHooks().videoMonitorSize);
    EXPECT_TRUE(ProjectDialogHooks().videoMonitorSize(&w, &h));
    EXPECT_EQ(w, 389);
    EXPECT_TRUE(IsFullOutputRect(RECT{0, 0, 389, 288}));
    UnregisterVideoMonitorAnswers();
    // Frame and video rectangles convert both ways.
    RECT frame{};
    // Adds the borders back: 395 + 5 = 400 and 291 + 65 = 356.
    monitor->VideoRectToFrameRect(&frame, RECT{6, 3, 395, 291});
    EXPECT_EQ(frame.right, 400);
    EXPECT_EQ(frame.bottom, 356);
}

TEST_F(VideoMonitorTest, EnterAndEscapeNeverCloseIt) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    // An ordinary dialog ends on IDOK and IDCANCEL, which Enter and Escape produce. The test sends
    // both commands directly and then offers the keys themselves.
    HWND window = monitor->m_hWnd;
    ::SendMessageA(window, WM_COMMAND, IDOK, 0);
    ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    MSG key{window, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    // Called by hand, because it is MFC's message loop that normally calls it and none runs here.
    monitor->PreTranslateMessage(&key);
    key.wParam = VK_RETURN;
    monitor->PreTranslateMessage(&key);
    Pump();
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_TRUE(::IsWindowVisible(window));
}

TEST_F(VideoMonitorTest, DoubleClickInTheVideoAreaTogglesFullScreenOnItsDisplay) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    // Kept to show that leaving full screen puts the window back exactly where it was.
    RECT before{};
    ::GetWindowRect(monitor->m_hWnd, &before);
    // On the frame border: nothing.
    ::SendMessageA(monitor->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    // The point (2, 2) lies within the left border of 6 and the top border of 3.
    EXPECT_FALSE(monitor->IsFullScreen());
    // In the video area (through the child, which forwards it).
    ::SendMessageA(GetVideoMonitorOutputWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(100, 100));
    ASSERT_TRUE(monitor->IsFullScreen());
    EXPECT_TRUE(IsVideoMonitorFullScreen());
    EXPECT_NE(GetVideoMonitorFullScreenDisplay(), nullptr);
    RECT full{};
    ::GetWindowRect(monitor->m_hWnd, &full);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, win32::ScreenWidth());
    EXPECT_EQ(full.bottom, win32::ScreenHeight());
    // Controls shown: the normal borders stay round the video area, the child fills it.
    const SIZE area = monitor->GetVideoAreaSize();
    // The width loses both side borders, 6 + 5 = 11, but the height only the 3 at the top; the
    // bottom border's 65 are not subtracted here. A 1920 x 1080 screen gives 1909 x 1077.
    EXPECT_EQ(area.cx, win32::ScreenWidth() - 11);
    EXPECT_EQ(area.cy, win32::ScreenHeight() - 3);
    // The command of the popup menu restores it.
    ::SendMessageA(monitor->m_hWnd, WM_COMMAND, ID_MONITOR_FULL_SCREEN, 0);
    EXPECT_FALSE(monitor->IsFullScreen());
    RECT after{};
    ::GetWindowRect(monitor->m_hWnd, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(monitor->GetVideoAreaSize().cx, 389);
}

TEST_F(VideoMonitorTest, ResizingDuringPlaybackStopsItWithoutMovingTheMarker) {
    // Static because the hooks are plain function pointers: a lambda that captured locals would
    // not convert to one.
    static std::vector<int32_t> stops;
    static bool playing;
    stops.clear();
    playing = true;
    TPlaybackHooks hooks{};
    hooks.isPlaying = [](ProjektInfo*, uint32_t) { return playing; };
    hooks.stopAndSetMarker = [](ProjektInfo*, int32_t setMarker) {
        stops.push_back(setMarker);
        // From here on isPlaying answers false, as it would after a real stop.
        playing = false;
    };
    SetPlaybackHooks(&hooks);
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    // Creating and sizing the window may already have stopped playback, so the log and the flag
    // are reset to observe just the resize below.
    stops.clear();
    playing = true;
    ::SetWindowPos(monitor->m_hWnd, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_FALSE(stops.empty());
    // The 0 is the setMarker argument: playback stops, but the position marker stays where it was.
    EXPECT_EQ(stops[0], 0);
    SetPlaybackHooks(nullptr);
}

// A tutorial film of the file preview is shown again after the switch; another file is not.
TEST_F(VideoMonitorTest, SwitchingFullScreenShowsATutorialFilmAgain) {
    static int shown;
    shown = 0;
    ResetTransportNeighbours();
    // Every start of a file preview first ends an object preview.
    TransportNeighbours().stopObjectPreview = [] { ++shown; };
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetProgramFilePath(folder, "Tutorials/", sizeof folder), 0);
    struct Case {
        std::string file;
        bool again;
    } cases[] = {{(dir_.path() / "holiday.avi").string(), false}, {std::string(folder) + "first-steps.avi", true}};
    for (const Case& c : cases) {
        // Setting the file may itself count as a start, so the counter is cleared afterwards, and
        // again between the two switches.
        SetPreviewFile(c.file.c_str());
        shown = 0;
        monitor->SetFullScreen(true);
        ASSERT_TRUE(monitor->IsFullScreen());
        // Just whether a start happened is compared, since one start may call the hook more than
        // once.
        EXPECT_EQ(shown > 0, c.again) << c.file;
        shown = 0;
        monitor->SetFullScreen(false);
        EXPECT_EQ(shown > 0, c.again) << c.file;
    }
    SetPreviewFile(nullptr);
    ResetTransportNeighbours();
}

// Sends the command as a button of the monitor would. What is checked is that full screen has
// ended by the time the command returns.
TEST_F(VideoMonitorTest, LoadingAProjectFromTheMonitorEndsFullScreenFirst) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    monitor->SetFullScreen(true);
    ASSERT_TRUE(monitor->IsFullScreen());
    ::SendMessageA(monitor->m_hWnd, WM_COMMAND, 34174, 0);
    EXPECT_FALSE(monitor->IsFullScreen());
}

// The import button hands over to the disc host's import, and only then do the views take the
// program's draw mode again (the import may have made a new movie).
TEST_F(VideoMonitorTest, TheImportButtonRunsTheDiscHostsImportBeforeTheDrawModeIsAppliedAgain) {
    // Both hooks append to one string, so the comparison covers the order of the calls as well as
    // their number.
    static std::string calls;
    calls.clear();
    TMonitorViewHooks hooks{};
    hooks.importFiles = [] { calls += "import "; };
    hooks.applyGlobalDrawMode = [] { calls += "draw-mode "; };
    SetMonitorViewHooks(&hooks);
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    ::SendMessageA(monitor->m_hWnd, WM_COMMAND, 1094, 0);
    EXPECT_EQ(calls, "import draw-mode ");
    // Without hooks the button does nothing and ends nothing.
    SetMonitorViewHooks(nullptr);
    calls.clear();
    ::SendMessageA(monitor->m_hWnd, WM_COMMAND, 1094, 0);
    EXPECT_EQ(calls, "");
}

TEST_F(VideoMonitorTest, DraggingTheFrameMovesTheWindowButNotInFullScreen) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    // The drag starts at (200, 320), below the video area that ends at 291. It moves by +30 and
    // -10, and the window has to follow by the same amounts.
    RECT before{};
    ::GetWindowRect(monitor->m_hWnd, &before);
    // The bottom border, outside the video area.
    ::SendMessageA(monitor->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 320));
    ::SendMessageA(monitor->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(230, 310));
    ::SendMessageA(monitor->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(230, 310));
    RECT after{};
    ::GetWindowRect(monitor->m_hWnd, &after);
    EXPECT_EQ(after.left, before.left + 30);
    EXPECT_EQ(after.top, before.top - 10);
    // The button's release must give the mouse capture back, or other windows would get no mouse
    // input.
    EXPECT_EQ(::GetCapture(), nullptr);
    monitor->SetFullScreen(true);
    // The same gesture starting at (2, 2) must leave the screen-filling rectangle untouched.
    RECT full{};
    ::GetWindowRect(monitor->m_hWnd, &full);
    ::SendMessageA(monitor->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    ::SendMessageA(monitor->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 40));
    ::SendMessageA(monitor->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(40, 40));
    RECT still{};
    ::GetWindowRect(monitor->m_hWnd, &still);
    EXPECT_TRUE(EqualRect(&full, &still));
}

// A monitor that shows an arrangement of its own.
class ArrangementMonitor final : public CGraphics {
public:
    // The monitor takes the frame size to fit from the record returned here, so a test can choose
    // any size without loading a project.
    ProjektInfo* GetVIP() override { return arrangementRecord.get(); }
    // Must stay declared before the reference below: members are initialised in the order of
    // declaration, and the reference binds to the object held here.
    std::unique_ptr<ProjektInfo> arrangementRecord = std::make_unique<ProjektInfo>();
    ProjektInfo& arrangement = *arrangementRecord;
};

TEST_F(VideoMonitorTest, WithoutStretchTheFrameSizeIsFittedAndCentred) {
    MonitorSettings().stretchForMaximized = false;
    // With the controls hidden the whole screen is available, so the expected sizes need no
    // allowance for borders.
    MonitorSettings().showControlsForMaximized = false;
    // 321 x 241 fits and is rounded down to even numbers, 320 x 240. 4000 x 1000 is too wide: on a
    // screen 1920 wide it becomes 1920 x 480, which keeps the 4:1 proportion.
    struct Case {
        int width, height; // the arrangement's frame
        LONG areaW, areaH; // the video area in full screen
    } cases[] = {
        {321, 241, 320, 240},                                   // fits: its own (even) size
        {4000, 1000, win32::ScreenWidth(), win32::ScreenWidth() / 4}, // too wide: reduced at its aspect
    };
    for (const Case& c : cases) {
        auto* monitor = ShowBare(new ArrangementMonitor, 50, 40, 400, 356);
        ASSERT_NE(monitor, nullptr);
        // Set before the switch, because the video area is worked out when full screen is entered.
        monitor->arrangement.pi_Res[0] = c.width;
        monitor->arrangement.pi_Res[1] = c.height;
        monitor->SetFullScreen(true);
        const SIZE area = monitor->GetVideoAreaSize();
        EXPECT_EQ(area.cx, c.areaW) << c.width;
        EXPECT_EQ(area.cy, c.areaH) << c.width;
        const MonitorBorders b = monitor->GetBorders();
        // An odd remainder cannot be halved evenly. On a 1366 x 768 screen the wide frame is 341
        // high, and the remaining 427 split into 213 and 214.
        EXPECT_LE(std::abs(b.left - b.right), 1) << c.width; // centred
        EXPECT_LE(std::abs(b.top - b.bottom), 1) << c.width;
        // Each round makes its own monitor, so this one has to go before the next is created.
        CloseGraphicsWindow();
    }
}

TEST_F(VideoMonitorTest, FullScreenOnNoDisplayKeepsTheWindowsOwnRectangle) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    ::SetWindowPos(monitor->m_hWnd, nullptr, 9000, 9000, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT display{};
    // At (9000, 9000) the window is expected to lie outside every display, so there is no display
    // rectangle to fill.
    EXPECT_FALSE(monitor->GetDisplayRect(&display));
    monitor->SetFullScreen(true);
    // The state changes all the same; it is just the rectangle that stays the window's own.
    ASSERT_TRUE(monitor->IsFullScreen());
    RECT r{};
    ::GetWindowRect(monitor->m_hWnd, &r);
    EXPECT_EQ(r.left, 9000);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 356);
}

TEST_F(VideoMonitorTest, FullScreenWithoutControlsFillsTheScreen) {
    MonitorSettings().showControlsForMaximized = false;
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    monitor->SetFullScreen(true);
    const SIZE area = monitor->GetVideoAreaSize();
    EXPECT_EQ(area.cx, win32::ScreenWidth());
    EXPECT_EQ(area.cy, win32::ScreenHeight());
    EXPECT_FALSE(monitor->GetControlsShownInFullScreen());
    monitor->SetFullScreen(false);
    // Leaving full screen must also bring back the borders that were dropped for it.
    EXPECT_EQ(monitor->GetBorders().bottom, MONITOR_BORDER_BOTTOM);
}

TEST_F(VideoMonitorTest, ToolTipsOfTheLegacyControlsAndOfCommandsWithATipLine) {
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    auto tip = [&](int id, const char* prompt) {
        // The shell service is a plain function pointer and cannot capture the prompt, so the text
        // reaches it through a static.
        static std::string answer;
        answer = prompt;
        TTransportShellServices shell{};
        shell.shortcutText = [](UINT) { return CString(answer.c_str()); };
        SetTransportShellServices(&shell);
        // With TTF_IDISHWND the notification carries a window handle instead of an id. A real
        // control with the wanted id is therefore needed for the monitor to read the id from.
        HWND control = ::CreateWindowExA(0, "Button", "", WS_CHILD, 0, 0, 10, 10, monitor->m_hWnd,
                                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        NMTTDISPINFO info{};
        info.hdr.code = TTN_NEEDTEXT;
        info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control);
        info.uFlags = TTF_IDISHWND;
        const LRESULT shown = ::SendMessageA(monitor->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        ::DestroyWindow(control);
        SetTransportShellServices(nullptr);
        // A result of 0 means that the monitor offered no tip; szText is looked at just when there
        // is one.
        return shown ? std::string(info.szText) : std::string("(none)");
    };
    // The two legacy ids have fixed texts that appear even though the prompt is empty. For 4711
    // the tip is the part of the prompt after the line break, and without a break there is none.
    EXPECT_EQ(tip(507, ""), "Atteindre position de début (Origine)");
    EXPECT_EQ(tip(2906, ""), "Les boutons de lecture contrôlent l'aperçu du gestionnaire de fichiers.");
    EXPECT_EQ(tip(4711, "Nouveau film\nUn film vide"), "Un film vide");
    EXPECT_EQ(tip(4711, "Sans ligne"), "(none)");
    // The szText field holds 80 characters with its terminating zero, so 79 of the 200 remain.
    EXPECT_EQ(tip(4711, ("x\n" + std::string(200, 'y')).c_str()), std::string(79, 'y'));
}

TEST_F(VideoMonitorTest, PopupMenuOffersTransportAndFullScreen) {
    // The menu is registered by the program and not linked in as a resource, so it has to be
    // registered before LoadMenuA can find it.
    CGraphics::RegisterTemplate();
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(IDR_POPUP_VIDEODLG));
    ASSERT_NE(menu, nullptr);
    HMENU popup = ::GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(::GetMenuItemCount(popup), 2);
    EXPECT_EQ(::GetMenuItemID(popup, 0), static_cast<UINT>(ID_MONITOR_SHOW_TRANSPORT));
    EXPECT_EQ(::GetMenuItemID(popup, 1), static_cast<UINT>(ID_MONITOR_FULL_SCREEN));
    ::DestroyMenu(menu);
}

// The nine parts: corners at their size from the skin, the video area filled, a missing skin
// painting nothing.
TEST_F(VideoMonitorTest, FramePaintsTheSkinsCornersAndLeavesNothingWithoutSkin) {
    const fs::path skin = dir_.path() / "videomonitor.bmp";
    // A skin of 100 x 100 in one base colour, with a red block of 6 x 3 pixels at the top left and
    // a green one of 5 x 3 at the bottom right. These match the border sizes 6, 5 and 3, so each
    // corner of the frame can be told from the edges.
    ASSERT_EQ(testsupport::RunCommand("convert -size 100x100 xc:'rgb(10,20,30)' -fill 'rgb(200,0,0)' -draw "
                                      "'rectangle 0,0 5,2' -fill 'rgb(0,200,0)' -draw 'rectangle 95,97 99,99' "
                                      "-type TrueColor BMP3:'" +
                                      skin.string() + "'"),
              0);
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    HDC screen = ::GetDC(monitor->m_hWnd);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP target = ::CreateCompatibleBitmap(screen, 400, 356);
    ::ReleaseDC(monitor->m_hWnd, screen);
    // The former bitmap is kept to be selected back at the end, because GDI cannot delete a bitmap
    // that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(memory, target);
    RECT all{0, 0, 400, 356};
    // White occurs nowhere in the skin, so a pixel that is still white was not painted.
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(memory, &all, white);
    SetVideoMonitorSkinFile((dir_.path() / "missing.bmp").string().c_str());
    monitor->DrawBackground(CDC::FromHandle(memory));
    EXPECT_EQ(::GetPixel(memory, 0, 0), RGB(255, 255, 255));
    SetVideoMonitorSkinFile(skin.string().c_str());
    monitor->DrawFrame(reinterpret_cast<HBITMAP>(::LoadImageA(nullptr, skin.string().c_str(), IMAGE_BITMAP, 0, 0,
                                                         LR_LOADFROMFILE)),
                       CDC::FromHandle(memory), 100, 100, false, false);
    // The red corner is copied unscaled to (0, 0) up to (5, 2), so both of its outermost pixels
    // are checked.
    EXPECT_EQ(::GetPixel(memory, 0, 0), RGB(200, 0, 0));
    EXPECT_EQ(::GetPixel(memory, 5, 2), RGB(200, 0, 0));
    // The green corner keeps its 5 x 3 pixels and ends at the client's last pixel: it covers x
    // from 395 to 399 and y from 353 to 355.
    EXPECT_EQ(::GetPixel(memory, 399, 355), RGB(0, 200, 0));
    EXPECT_EQ(::GetPixel(memory, 395, 353), RGB(0, 200, 0));
    // One pixel above the green corner the right edge begins, in the skin's base colour.
    EXPECT_EQ(::GetPixel(memory, 395, 352), RGB(10, 20, 30));
    EXPECT_EQ(::GetPixel(memory, 200, 1), RGB(10, 20, 30)); // the top edge, stretched
    EXPECT_EQ(::GetPixel(memory, 200, 100), RGB(0, 0, 0));  // the video area
    ::SelectObject(memory, old);
    ::DeleteObject(target);
    ::DeleteObject(white);
    ::DeleteDC(memory);
}

TEST_F(VideoMonitorTest, WhileAPreviewPlayerExistsTheChildsRepaintsGoToThePlayer) {
    g_makes = {VIDEO_MODE_D3D_DRAW};
    HWND plain = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    HDC dc = ::GetDC(plain);
    {
        // The player has to exist before the monitor is made, because the preview child chooses
        // its sink when it sets up its mode.
        CVideo player(plain, dc, RECT{0, 0, 64, 48}, nullptr, nullptr, 0, 0);
        CGraphics* monitor = MakeMonitor(400, 356);
        ASSERT_NE(monitor, nullptr);
        CGraphicsPreviewMonitor* child = monitor->GetPreviewMonitor();
        ASSERT_NE(child, nullptr);
        // The static cast goes to the common callback class; the dynamic cast then tells whether
        // the object is really the video player's variant.
        auto* sink = dynamic_cast<CVideoWoxPlaybackVideoModeCallback*>(
            static_cast<CWoxPlaybackVideoModeCallback*>(child->GetNotifySink()));
        ASSERT_NE(sink, nullptr) << "the sink is the monitor's, not the player's";
        EXPECT_EQ(static_cast<IUnknown*>(child->GetNotifySink()), g_lastSink);
        // The monitor goes first, telling the player's callback to let go.
        CloseGraphicsWindow();
    }
    // Without a player the monitor's own callback again.
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    auto* sink = static_cast<CWoxPlaybackVideoModeCallback*>(monitor->GetPreviewMonitor()->GetNotifySink());
    ASSERT_NE(sink, nullptr);
    // Not the player's variant this time. The line below shows that it is tied to the new monitor.
    EXPECT_EQ(dynamic_cast<CVideoWoxPlaybackVideoModeCallback*>(sink), nullptr);
    EXPECT_EQ(sink->Monitor(), static_cast<IVideoMonitorArrangement*>(monitor));
    ::ReleaseDC(plain, dc);
    ::DestroyWindow(plain);
}

TEST_F(VideoMonitorTest, PreviewChildFallsBackAlongItsChainAndBindsTheRepaintCallback) {
    g_makes = {VIDEO_MODE_DSHOW_OVERLAY};
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    CGraphicsPreviewMonitor* child = monitor->GetPreviewMonitor();
    ASSERT_NE(child, nullptr);
    // Created at once when the window was attached: 6 failed, 4 was made.
    ASSERT_GE(g_tried.size(), 2u);
    // The first attempt is the default that SetUp chose; the second follows from the child's own
    // fallback chain.
    EXPECT_EQ(g_tried[0], VIDEO_MODE_D3D_DRAW);
    EXPECT_EQ(g_tried[1], VIDEO_MODE_DSHOW_OVERLAY);
    ASSERT_NE(child->GetVideoMode(), nullptr);
    // The refused type 6 never became a mode, so just one sink was set, on the mode that was made.
    EXPECT_EQ(g_notifySinks, 1);
    ASSERT_NE(child->GetNotifySink(), nullptr);
    EXPECT_EQ(static_cast<IUnknown*>(child->GetNotifySink()), g_lastSink);
    auto* sink = static_cast<CWoxPlaybackVideoModeCallback*>(child->GetNotifySink());
    EXPECT_EQ(sink->Monitor(), static_cast<IVideoMonitorArrangement*>(monitor));
    EXPECT_EQ(GetMonitorTrackerOwner(), static_cast<CTrackerOwnerBase*>(child));
    // The chain itself.
    struct Case {
        // The next type for each type, with -1 as the end. Types 3 and 5 lie outside the 6, 4, 0
        // chain and go directly to 0.
        int type, next;
    } chain[] = {{0, -1}, {6, 4}, {4, 0}, {3, 0}, {5, 0}};
    for (const Case& c : chain)
        EXPECT_EQ(child->GetFallbackMode(c.type), c.next) << c.type;
    // Filled with 7s so the check on flags below shows that the call cleared the structure instead
    // of leaving it alone.
    VideoModeGraphInfo extra{7, 7, nullptr};
    VideoModeParams params{};
    EXPECT_EQ(child->GetVideoModeParams(nullptr, &extra, -2), E_POINTER);
    EXPECT_EQ(child->GetVideoModeParams(&params, &extra, -2), S_OK);
    // The request for -2 comes back as the default type, not as -2 itself.
    EXPECT_EQ(params.ModeType, VIDEO_MODE_D3D_DRAW);
    EXPECT_EQ(params.ownerWindow, child->m_hWnd);
    EXPECT_EQ(params.windowRect.right, 389);
    EXPECT_EQ(extra.flags, 0u);
    // The mode keeps the movie's proportions while the setting asks for it; else the picture
    // fills the window and the window's proportions are the aspect.
    EXPECT_NE(params.displayFlags & VMP_FLAG_KEEP_ASPECT, 0u);
    // A global setting, turned off for one call and turned on again before the checks, so a
    // failing check cannot leave it changed.
    VideoSettings.vs_KeepAspRatioForVideoMonitor = 0;
    EXPECT_EQ(child->GetVideoModeParams(&params, &extra, -2), S_OK);
    VideoSettings.vs_KeepAspRatioForVideoMonitor = 1;
    EXPECT_EQ(params.displayFlags & VMP_FLAG_KEEP_ASPECT, 0u);
    // The window is 389 x 288, so the aspect ratio has to be about 1.351.
    EXPECT_NEAR(params.aspectRatio, double(params.windowRect.right) / params.windowRect.bottom, 1e-9);
    // Destroying the child tells the sink: it forgets the monitor.
    sink->AddRef();
    // The reference taken just above keeps the sink alive when the child drops its own; without it
    // the next line could read a deleted object.
    monitor->GetPreviewMonitor()->DestroyWindow();
    EXPECT_EQ(sink->Monitor(), nullptr);
    sink->Release();
}

TEST_F(VideoMonitorTest, TrackerRectangleReachesTheToolsOnlyAboveTheMinimumSize) {
    static std::vector<RECT> selections;
    selections.clear();
    TMonitorToolHooks hooks{};
    // Collects the rectangles that reach the tools, so an unwanted call shows up as an extra
    // entry.
    hooks.selectionFinished = [](const RECT& r) { selections.push_back(r); };
    SetMonitorMouseToolHooks(&hooks);
    CGraphics* monitor = MakeMonitor(400, 356);
    ASSERT_NE(monitor, nullptr);
    HWND child = GetVideoMonitorOutputWindow();
    ASSERT_NE(child, nullptr);
    // A band of three pixels: nothing.
    ::PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(23, 23));
    ::PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(23, 23));
    ::SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    // The move and the button release were posted before the press was sent, since the tracker
    // runs its own message loop inside the press and takes them from the queue. Without a release
    // waiting there, the press would not return.
    EXPECT_TRUE(selections.empty());
    EXPECT_FALSE(monitor->IsSelectionPending());
    ::PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 50));
    ::PostMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(120, 80));
    ::SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    // The second drag runs from (20, 20) to (120, 80), well above the minimum, and is reported
    // once.
    ASSERT_EQ(selections.size(), 1u);
    // The quadrangle comes back grown by a pixel on each side (the tracker holds it inwards).
    EXPECT_EQ(selections[0].left, 19);
    EXPECT_EQ(selections[0].top, 19);
    EXPECT_EQ(selections[0].right, 121);
    EXPECT_EQ(selections[0].bottom, 81);
    EXPECT_TRUE(monitor->IsSelectionPending());
    const RECT s = monitor->GetSelectionRect();
    // In this rectangle right holds the width and not a coordinate: 121 - 19 = 102.
    EXPECT_EQ(s.right, 102); // width
    EXPECT_EQ(monitor->SetTrackerAspectRatio(1.5), -1.0);
}

TEST_F(VideoMonitorTest, MovingAPreviewOverASiblingRepaintsWhatItUncovered) {
    HWND parent = ::CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                    nullptr, nullptr);
    HWND sibling = ::CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 150, 0, 100, 100, parent, nullptr,
                                     nullptr, nullptr);
    // On the stack, so its window is destroyed explicitly at the end, before the parent goes.
    CPreviewMonitor preview;
    preview.SetCreationPolicy(-1);
    ASSERT_TRUE(preview.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, parent, 0));
    ::ValidateRect(parent, nullptr);
    ::ValidateRect(sibling, nullptr);
    ::MoveWindow(preview.m_hWnd, 120, 10, 100, 80, FALSE);
    RECT parentUpdate{}, siblingUpdate{};
    // The move was made with repainting turned off and both windows were validated before it, so
    // an update region found now comes from the monitor's own handling of the move.
    EXPECT_TRUE(::GetUpdateRect(parent, &parentUpdate, FALSE));
    // The preview now covers x from 120 to 220 and the sibling from 150 to 250, so they overlap
    // and the sibling needs painting too.
    EXPECT_TRUE(::GetUpdateRect(sibling, &siblingUpdate, FALSE));
    EXPECT_LE(parentUpdate.left, 10); // the old place is drawn again
    preview.DestroyWindow();
    ::DestroyWindow(parent);
}

// ---- The docked monitor ----

class DockedMonitorTest : public VideoMonitorTest {
protected:
    void SetUp() override {
        // The base class goes first: it clears the settings and installs the factory that a docked
        // monitor needs as well.
        VideoMonitorTest::SetUp();
        ini_ = (dir_.path() / "newtrako.ini").string();
        // The last two numbers are inclusive, so 0,0,799,64 is a bar of 800 x 65 pixels and the
        // extended one is 95 high.
        std::ofstream(ini_) << "[NEWTRAKO:CGRAPH]\nzavir_rect=0,0,799,64\nzavir_rect_extended=0,0,799,94\n";
        // The extended mode is a global switch that a toggle in one test would carry into the
        // next, so it is put back both here and in TearDown.
        SetZavirExtendedMode(false);
        ResetTransportNeighbours();
        TransportNeighbours().getMainScreenMode = [] { return 1; };
    }
    void TearDown() override {
        SetZavirExtendedMode(false);
        ResetTransportNeighbours();
        VideoMonitorTest::TearDown();
    }
    void Set(const char* key, const char* value) {
        // crudini changes the one key and keeps the rest of the file. A failing call is reported
        // as a test failure here, but the calling test goes on.
        ASSERT_EQ(testsupport::RunCommand("crudini --set '" + ini_ + "' NEWTRAKO:CGRAPH " + key + " '" + value + "'"),
                  0);
    }
    // The bar's pictures are not needed for its geometry: its controls are left out.
    CTheNewZavirGraphics* MakeDocked(int width, int height, bool withControls = false) {
        auto* monitor = new CTheNewZavirGraphics;
        // The skin file has to be set before GetBarHeight reads the height from it, and the border
        // before the window is created, so the first layout already leaves room for the bar.
        monitor->SetSkinFile(ini_.c_str());
        monitor->SetCreateBarAtCreation(withControls);
        monitor->SetBottomBorder(monitor->GetBarHeight());
        return ShowBare(monitor, 0, 0, width, height);
    }
    std::string ini_;
};

TEST_F(DockedMonitorTest, BarHeightFromTheSkinKeys) {
    // Without height keys the bar's rectangle decides: 64 - 0 + 1 = 65. height_normal overrides it
    // and also serves the extended mode when height_extended is missing. height_offset is added in
    // both modes: 100 + 4 = 104 and 70 + 4 = 74.
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        bool extended;
        int height;
    } cases[] = {
        {{}, false, 65},
        {{{"height_normal", "70"}}, false, 70},
        {{{"height_normal", "70"}}, true, 70},
        {{{"height_normal", "70"}, {"height_extended", "100"}, {"height_offset", "4"}}, true, 104},
        {{{"height_normal", "70"}, {"height_offset", "4"}}, false, 74},
    };
    for (const Case& c : cases) {
        // Written anew for each row, so keys set for an earlier row are gone.
        std::ofstream(ini_) << "[NEWTRAKO:CGRAPH]\nzavir_rect=0,0,799,64\n";
        for (const auto& [key, value] : c.keys)
            Set(key, value);
        SetZavirExtendedMode(c.extended);
        CTheNewZavirGraphics monitor;
        monitor.SetSkinFile(ini_.c_str());
        EXPECT_EQ(monitor.GetBarHeight(), c.height) << c.keys.size() << (c.extended ? " extended" : "");
    }
}

TEST_F(DockedMonitorTest, ABarWithoutItsPicturesFailsTheWindow) {
    // The test skin names no pictures, so the bar cannot be built. Its failure has to stop the
    // creation of the whole window, and no half-made monitor may stay registered.
    EXPECT_EQ(MakeDocked(600, 400, true), nullptr);
    EXPECT_EQ(GetGraphicsWindow(), nullptr);
}

TEST_F(DockedMonitorTest, BarRectangleInTheBottomBorder) {
    CTheNewZavirGraphics* monitor = MakeDocked(600, 400);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->GetBorders().bottom, 65);
    RECT bar{}, client{};
    monitor->GetBarRect(&bar, &client);
    // The skin's 800 are wider than the client: inset by the side borders, at the bottom.
    EXPECT_EQ(bar.left, 6);
    EXPECT_EQ(bar.right, 595);
    // The bar's 65 pixels end at the client's bottom: 400 - 65 = 335. Horizontally it leaves 6 on
    // the left and 600 - 595 = 5 on the right.
    EXPECT_EQ(bar.top, 335);
    EXPECT_EQ(bar.bottom, 400);
    monitor->DestroyWindow();
    delete monitor;
    // Narrower than the client: centred at its width; a fixed rectangle is taken as it is.
    monitor = MakeDocked(1000, 400);
    monitor->GetBarRect(&bar, nullptr);
    // (1000 - 800) / 2 = 100 on each side.
    EXPECT_EQ(bar.left, 100);
    EXPECT_EQ(bar.right, 900);
    // Skin values are kept once read, so a key added to the file afterwards would not be seen
    // without this call.
    monitor->ForgetSkinCache();
    Set("zavir_fixed", "10,300,99,49");
    monitor->GetBarRect(&bar, nullptr);
    EXPECT_EQ(bar.left, 10);
    // In the fixed rectangle the last two numbers are extents, short by one like those of
    // zavir_rect: 300 + 49 + 1 = 350.
    EXPECT_EQ(bar.bottom, 350);
}

TEST_F(DockedMonitorTest, ExtendedModeKeepsTheVideoAreaUnlessTheBarIsFixed) {
    Set("height_extended", "95");
    CTheNewZavirGraphics* monitor = MakeDocked(600, 400);
    ASSERT_NE(monitor, nullptr);
    const SIZE before = monitor->GetVideoAreaSize();
    RECT window{};
    ::GetWindowRect(monitor->m_hWnd, &window);
    monitor->ToggleExtended();
    EXPECT_EQ(monitor->GetBorders().bottom, 95);
    const SIZE after = monitor->GetVideoAreaSize();
    EXPECT_EQ(after.cx, before.cx);
    EXPECT_EQ(after.cy, before.cy);
    RECT grown{};
    ::GetWindowRect(monitor->m_hWnd, &grown);
    // The window grows by the difference of the two bar heights, 95 - 65 = 30, which is why the
    // video area above it keeps its size.
    EXPECT_EQ(grown.bottom - grown.top, window.bottom - window.top + 30);
    monitor->ToggleExtended();
    EXPECT_EQ(monitor->GetBorders().bottom, 65);
    // The window is destroyed before the object is deleted, and both before the next monitor is
    // made.
    monitor->DestroyWindow();
    delete monitor;

    Set("zavir_rect_fixed", "1");
    monitor = MakeDocked(600, 400);
    const SIZE fixedBefore = monitor->GetVideoAreaSize();
    monitor->ToggleExtended();
    EXPECT_EQ(monitor->GetVideoAreaSize().cy, fixedBefore.cy);
    monitor->DestroyWindow();
    delete monitor;
}

TEST_F(DockedMonitorTest, OpenGraphicsMakesOneMonitorAndItsFullScreenCommand) {
    RegisterVideoMonitorWindow();
    // Answers 1 when it makes a monitor and 0 when one exists already, in which case the existing
    // one stays.
    EXPECT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1);
    CGraphics* monitor = GetGraphicsWindow();
    ASSERT_NE(monitor, nullptr);
    EXPECT_NE(dynamic_cast<CTheNewZavirGraphics*>(monitor), nullptr);
    EXPECT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 0);
    EXPECT_EQ(GetGraphicsWindow(), monitor);
    // The main frame's 34263 toggles full screen (no layout manager: the monitor's own switch).
    void (*toggle)() = GetMainFrameCommandHandler(34263);
    ASSERT_NE(toggle, nullptr);
    toggle();
    EXPECT_TRUE(IsVideoMonitorFullScreen());
    toggle();
    EXPECT_FALSE(IsVideoMonitorFullScreen());
    CloseGraphicsWindow();
    EXPECT_EQ(GetGraphicsWindow(), nullptr);
    // The command table is global and still holds the handler that the registration put in, so the
    // entry is cleared for later tests.
    SetMainFrameCommandHandler(34263, nullptr);
}

// The settings file's "Video" keys reach the monitor when the main screen opens it; a missing
// key keeps its default. The files are written by crudini.
TEST_F(DockedMonitorTest, OpeningReadsTheFullScreenSettingsOfTheSettingsFile) {
    // Each row gives the keys to write and the values to expect. Without keys both switches are on
    // and the full-screen mode is VIDEO_MODE_DSHOW_VMR9. A -1 is taken over as a real value, while
    // the text "x" is ignored and the default stays.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        bool controls, stretch;
        int fullScreenMode;
    } cases[] = {
        {"no keys", {}, true, true, VIDEO_MODE_DSHOW_VMR9},
        {"all off",
         {{"DDrawShowControlsForMaximized", "0"},
          {"DDrawStretchForMaximized", "0"},
          {"VideoOptimizationModeFullscreen", "4"}},
         false,
         false,
         VIDEO_MODE_DSHOW_OVERLAY},
        {"controls only off, no full-screen mode",
         {{"DDrawShowControlsForMaximized", "0"}, {"VideoOptimizationModeFullscreen", "-1"}},
         false,
         true,
         -1},
        {"not a number", {{"DDrawStretchForMaximized", "x"}}, true, true, VIDEO_MODE_DSHOW_VMR9},
    };
    RegisterVideoMonitorWindow();
    int n = 0;
    for (const Case& c : cases) {
        // A new file for each row, so no key is carried over and nothing remembered from an
        // earlier file can match.
        const std::string settings = (dir_.path() / ("settings" + std::to_string(n++) + ".ini")).string();
        std::ofstream(settings) << "[Video]\nMaxFrameCaches=4\n";
        for (const auto& [key, value] : c.keys)
            ASSERT_EQ(
                testsupport::RunCommand("crudini --set '" + settings + "' Video " + key + " '" + value + "'"),
                0);
        CNelk4App::SetSettingsFile(settings.c_str());
        // The opposite of what the row expects, so a switch that opening the monitor does not set
        // is noticed.
        MonitorSettings() = VideoMonitorSettings{!c.controls, !c.stretch};
        // A value that no row expects, for the same reason.
        SetFullScreenVideoModeSetting(VIDEO_MODE_NONE - 7);
        ASSERT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1) << c.name;
        EXPECT_EQ(MonitorSettings().showControlsForMaximized, c.controls) << c.name;
        EXPECT_EQ(MonitorSettings().stretchForMaximized, c.stretch) << c.name;
        EXPECT_EQ(GetFullScreenVideoModeSetting(), c.fullScreenMode) << c.name;
        // Without the controls full screen is the picture alone over the whole screen.
        CGraphics* monitor = GetGraphicsWindow();
        ASSERT_NE(monitor, nullptr);
        monitor->SetFullScreen(true);
        const SIZE area = monitor->GetVideoAreaSize();
        // The area fills the screen's height when the controls are off and is lower when they are
        // on. Rows without stretch are left out, because there the frame's own size decides.
        if (c.stretch)
            EXPECT_EQ(area.cy == win32::ScreenHeight(), !c.controls) << c.name << " " << area.cy;
        monitor->SetFullScreen(false);
        CloseGraphicsWindow();
    }
    // All three settings outlive the test, so they are put back to their defaults.
    CNelk4App::SetSettingsFile(nullptr);
    MonitorSettings() = VideoMonitorSettings{};
    SetFullScreenVideoModeSetting(VIDEO_MODE_DSHOW_VMR9);
}

// A screen layout manager, made the program's, whose editing screen shows the monitor.
std::unique_ptr<CScreenLayoutManager> MakeActiveLayout(uint32_t options, const char* name) {
    _tLayoutDescriptionBlock block{};
    block.count = 1;
    block.descriptions[0].visibleWindows = LAYOUT_WINDOW_VISIBLE_VIDEO;
    block.descriptions[0].options = options | LAYOUT_OPT_ACTUAL_SET;
    block.descriptions[0].number = LAYOUT_NUM_EDIT;
    block.descriptions[0].name = name;
    block.descriptions[0].allowedWindows = 0xFFFF;
    auto manager = std::make_unique<CScreenLayoutManager>();
    manager->Init(&block, LAYOUT_NUM_EDIT);
    // The program gets a plain pointer while the caller owns the manager. A test must therefore
    // set it back to null before its own pointer goes out of scope.
    SetScreenLayoutManager(manager.get());
    return manager;
}

// Through a screen layout: the layout manager maximises the monitor's layout window, which
// switches the monitor itself.
TEST_F(DockedMonitorTest, FullScreenCommandGoesThroughTheLayoutManager) {
    auto manager = MakeActiveLayout(LAYOUT_OPT_FREE, "monitor");
    RegisterVideoMonitorWindow();
    ASSERT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1);
    auto* monitor = dynamic_cast<CTheNewZavirGraphics*>(GetGraphicsWindow());
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(manager->IsRegistered(monitor));
    EXPECT_EQ(monitor->m_id, static_cast<tLayoutWndID>(GRAPHICS_LAYOUT_WINDOW_ID));
    // Switches saving on, so that the refusal in full screen can come from the full screen alone.
    monitor->m_positionSaving = 1;
    EXPECT_TRUE(monitor->CanSavePosition());
    GetMainFrameCommandHandler(34263)();
    EXPECT_TRUE(monitor->IsFullScreen());
    // The layout manager's maximised state and the monitor's full screen have to change together;
    // if just one did, the next toggle would go the wrong way.
    EXPECT_TRUE(monitor->IsMaximized());
    // The screen-filling rectangle is never stored as the monitor's place in the layout.
    EXPECT_FALSE(monitor->CanSavePosition());
    GetMainFrameCommandHandler(34263)();
    EXPECT_FALSE(monitor->IsFullScreen());
    EXPECT_TRUE(monitor->CanSavePosition());
    CloseGraphicsWindow();
    // Done after the monitor is closed, so that it can still sign off from the manager.
    SetScreenLayoutManager(nullptr);
    SetMainFrameCommandHandler(34263, nullptr);
}

// Fitting a movie's size into the layout runs the active layout's own trial calculation: a free
// layout takes the movie's size as it is.
TEST_F(DockedMonitorTest, FittingAMovieIntoAFreeLayoutKeepsItsSize) {
    auto manager = MakeActiveLayout(LAYOUT_OPT_FREE, "monitor");
    RegisterVideoPreviewServices();
    RegisterVideoMonitorWindow();
    ASSERT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1);
    ASSERT_TRUE(GetMonitorWindowHooks().checkLayout);
    // The trial calculation further down depends on this hook, which RegisterVideoPreviewServices
    // installed.
    EXPECT_NE(GetMonitorWindowHooks().checkLayout(), 2);
    ProjektInfo movie{};
    movie.pi_Type = PI_TYPE_ARRANGEMENT;
    movie.pi_Res[0] = 720;
    movie.pi_Res[1] = 576;
    movie.pi_AspectRatio = 4.0 / 3.0;
    SIZE size{};
    ASSERT_TRUE(MonitorSizeForVIP(&size, &movie, false, true));
    // The movie is 720 x 576 with an aspect ratio of 4:3, so its pixels are not square: the height
    // is kept and the width becomes 576 x 4 / 3 = 768.
    EXPECT_EQ(size.cx, 768);
    EXPECT_EQ(size.cy, 576);
    CloseGraphicsWindow();
    UnregisterVideoPreviewServices();
    SetScreenLayoutManager(nullptr);
    SetMainFrameCommandHandler(34263, nullptr);
}

// The sizes tried while fitting a movie into the layout stay in the active layout: a layout whose
// monitor size is linked to the active one keeps its own; the monitor's real new size reaches it.
TEST_F(DockedMonitorTest, SizesTriedInTheLayoutNeverReachTheLinkedLayouts) {
    _tLayoutDescriptionBlock block{};
    block.count = 2;
    const char* names[2] = {"monitor", "twin"};
    // The two layouts differ in kind but get the same number below, which is what the link flag
    // set later goes by.
    const uint32_t kinds[2] = {LAYOUT_OPT_FREE | LAYOUT_OPT_ACTUAL_SET, LAYOUT_OPT_EMBEDDED};
    for (int i = 0; i < 2; ++i) {
        block.descriptions[i].visibleWindows = LAYOUT_WINDOW_VISIBLE_VIDEO;
        block.descriptions[i].options = kinds[i];
        block.descriptions[i].number = LAYOUT_NUM_EDIT;
        block.descriptions[i].name = names[i];
        block.descriptions[i].allowedWindows = 0xFFFF;
    }
    auto manager = std::make_unique<CScreenLayoutManager>();
    manager->Init(&block, LAYOUT_NUM_EDIT);
    SetScreenLayoutManager(manager.get());
    RegisterVideoPreviewServices();
    RegisterVideoMonitorWindow();
    ASSERT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1);
    CLayout* active = manager->GetActiveLayout();
    CLayout* twin = nullptr;
    // The order of the list is not relied on: the twin is whichever layout is not the active one.
    for (CLayout* l : manager->GetLayouts())
        if (l != active)
            twin = l;
    ASSERT_TRUE(active && twin);
    ASSERT_STREQ(active->GetName(), "monitor");
    _tLayoutWindowInfo info{};
    ASSERT_TRUE(active->GetWindowInfo(GRAPHICS_LAYOUT_WINDOW_ID, &info));
    // Links the monitor's size in this layout to layouts of the same number. The information is a
    // copy, so it has to be written back to take effect.
    info.flags |= LAYOUT_WND_FLAG_LINK_SIZE_SAME_NUMBER;
    active->SetWindowInfo(GRAPHICS_LAYOUT_WINDOW_ID, info);
    // 400 x 350, a size that neither the trial nor the later resize produces, so any change to the
    // twin is visible.
    const RECT own{40, 50, 440, 400};
    twin->SetWindowRect(GRAPHICS_LAYOUT_WINDOW_ID, own, LAYOUT_RECT_ALWAYS | LAYOUT_RECT_NO_ADJUST);
    auto twinRect = [&] {
        RECT r{};
        EXPECT_TRUE(twin->GetWindowRect(GRAPHICS_LAYOUT_WINDOW_ID, &r, 0));
        return r;
    };
    ProjektInfo movie{};
    movie.pi_Type = PI_TYPE_ARRANGEMENT;
    movie.pi_Res[0] = 720;
    movie.pi_Res[1] = 576;
    movie.pi_AspectRatio = 4.0 / 3.0;
    SIZE size{};
    ASSERT_TRUE(MonitorSizeForVIP(&size, &movie, false, true));
    EXPECT_EQ(size.cx, 768);
    const RECT afterTrial = twinRect();
    // The trial has put 768 x 576 through the active layout by now, yet the twin's four
    // coordinates must be unchanged.
    EXPECT_EQ(std::memcmp(&afterTrial, &own, sizeof own), 0)
        << afterTrial.left << "," << afterTrial.top << "," << afterTrial.right << "," << afterTrial.bottom;

    // A real change of size, in contrast to the trial above, and this one has to reach the twin.
    SetVideoMonitorVideoSize(384, 288);
    const RECT afterResize = twinRect();
    // Just the size is linked, so the twin keeps its own left edge at 40 while its width moves
    // away from 400.
    EXPECT_EQ(afterResize.left, own.left);
    EXPECT_NE(afterResize.right - afterResize.left, own.right - own.left) << "the real size is linked";
    CloseGraphicsWindow();
    UnregisterVideoPreviewServices();
    SetScreenLayoutManager(nullptr);
    SetMainFrameCommandHandler(34263, nullptr);
}

// MFC finds the main window through the application object, so the embedded case needs one.
class MonitorTestApp : public CWinApp {
public:
    MonitorTestApp() : CWinApp("Movanto") {}
};

// Embedded: full screen makes the monitor a top-level window, leaving it a child of the main
// frame again.
TEST_F(DockedMonitorTest, EmbeddedMonitorHasNoParentWhileFullScreen) {
    MonitorTestApp app;
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), "Main", WS_POPUP | WS_VISIBLE, 100, 50, 900, 700, nullptr,
                              nullptr));
    // The monitor looks for its parent here when it leaves full screen, so it is set before the
    // monitor opens.
    app.m_pMainWnd = &main;
    auto manager = MakeActiveLayout(LAYOUT_OPT_EMBEDDED, "embedded");
    ASSERT_EQ(CTheNewZavirGraphics::OpenGraphics(true), 1);
    CGraphics* monitor = GetGraphicsWindow();
    ASSERT_NE(monitor, nullptr);
    ::SetParent(monitor->m_hWnd, main.m_hWnd);
    // SetParent does not change the style bits, so WS_POPUP has to be exchanged for WS_CHILD
    // separately.
    monitor->ModifyStyle(WS_POPUP, WS_CHILD);
    ::SetWindowPos(monitor->m_hWnd, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT docked{};
    ::GetWindowRect(monitor->m_hWnd, &docked);
    // The main window is a popup without borders at x = 100, and the child sits at 20 within it,
    // which makes 120 on the screen.
    EXPECT_EQ(docked.left, 120);
    monitor->SetFullScreen(true);
    ASSERT_TRUE(monitor->IsFullScreen());
    EXPECT_EQ(::GetParent(monitor->m_hWnd), nullptr);
    // Parent and style are checked separately, because Windows lets one change without the other.
    EXPECT_FALSE(::GetWindowLongA(monitor->m_hWnd, GWL_STYLE) & WS_CHILD);
    monitor->SetFullScreen(false);
    EXPECT_FALSE(monitor->IsFullScreen());
    EXPECT_EQ(::GetParent(monitor->m_hWnd), main.m_hWnd);
    EXPECT_TRUE(::GetWindowLongA(monitor->m_hWnd, GWL_STYLE) & WS_CHILD);
    RECT again{};
    ::GetWindowRect(monitor->m_hWnd, &again);
    // Compared in screen coordinates, so a child put back with an offset from its parent would be
    // noticed.
    EXPECT_TRUE(EqualRect(&docked, &again)) << again.left << "," << again.top;
    // The monitor goes first, while the manager and the main window still exist. The application's
    // pointer is cleared before the main window is destroyed, so it does not point to a dead
    // window.
    CloseGraphicsWindow();
    SetScreenLayoutManager(nullptr);
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

} // namespace
