/*
 * Runs the television recorder's window, from its opening in place of the video monitor to the
 * monitor's return. Commands from the menu, bar, remote control and timers end in a few core
 * steps: SetRecordMode changes the mode, StartPreviewMode opens the device, and StartCapture and
 * StopCapture frame a recording. One 300 ms timer drives both the timer recordings and the limits
 * of a running capture. The mode lives in SampleBase and the window's flags and placement in
 * ProgramValues, so both outlast the recorder object. Device work takes the recursive m_Lock, and
 * closing goes through the message queue because it destroys the object. RegisterVideoRecorder
 * hooks the whole into the rest of the program.
 */
#include "television/VideoRecorder.h"

#include "audio/samples/SbGlobals.h"
#include "capture/DSCaptureCtrl.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ProgramPaths.h"
#include "core/ServiceSeams.h"
#include "ExplorerV3/ExplorerRecorder.h"
#include "dialogs/FlexReq.h"
#include "dialogs/RequesterHost.h"
#include "dialogs/SkinnedRequesters.h"
#include "frames/DisplayGeometry.h"
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"
#include "preview/DockedMonitor.h"
#include "core/TextHelpers.h"
#include "model/SearchServices.h"
#include "project/ProjectFileHelpers.h"
#include "RuViCore/CoreFile.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameCommands.h"
#include "shell/ProgramSettings.h"
#include "television/ChannelListDlg.h"
#include "television/ChannelStoreRegistration.h"
#include "television/ChannelStore.h"
#include "television/DvbCaptureController.h"
#include "television/RecorderBottomBar.h"
#include "television/RecorderControlsContainer.h"
#include "television/RecorderGeometry.h"
#include "television/RecorderMenu.h"
#include "television/RecorderResourceModule.h"
#include "television/TelevisionRecorderServices.h"
#include "television/TimerRecordings.h"

#include <afxwin.h>
#include <win32/mmsystem.h>
#include <win32/wallclock.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

IMPLEMENT_DYNAMIC(CRecorder, CGraphics)

namespace {

bool g_startMode = false; // "-rec"/"-mc": the program runs as recorder; GUI thread only

constexpr DWORD kRecorderPreviewMode = 193; // the capture engine's preview graph
constexpr UINT kDiskFullText = 3302, kDeviceLostText = 3330, kNoDeviceQuestion = 4282, kCloseQuestion = 2776;

// An empty resource string counts as missing, so a message built from the result has text as long
// as the fallback has some.
const char* Text(UINT id, const char* fallback) {
    const char* t = LoadResStringDefault(id, fallback);
    return t && *t ? t : fallback;
}

int64_t Now() {
    return win32::WallClockUnix();
}

// The wall clock in milliseconds since 1970: the supervision's ticks fall between seconds.
int64_t NowMs() {
    // A FILETIME counts 100 ns steps since 1601. The constant subtracted is 1970 on that scale,
    // and 10000 steps make a millisecond: 116444736010000000 gives 1000, one second after the
    // start of 1970.
    const FILETIME ft = win32::WallClockFileTime();
    const int64_t t = (int64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (t - 116444736000000000LL) / 10000;
}

uint32_t VidRecFlags() {
    return static_cast<uint32_t>(ProgramValues.pv_VidRecFlags);
}

// A null or empty path, a missing file and an empty file all give 0. HasEnoughRecordedData relies
// on this and counts each of them as nothing recorded.
int64_t FileBytes(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Writes the shared mode without the side effects of SetRecordMode: no minutes are counted and no
// preview starts. Without SampleBase the write is dropped, and RecordMode then answers
// kRecorderOff.
void SetRecorderState(int32_t mode) {
    if (SampleBase)
        SampleBase->sb_nVideoRecorderState = mode;
}

// The DVB channel of a timer entry's key (service id in the low 24 bits): its place in the
// controller's channel order, -1 when the controller has no such channel.
int FindDvbChannel(CDVBCaptureController* dvb, int32_t key) {
    // Both sides are masked to 24 bits, so key 0x01000123 finds the programme with service id
    // 0x123. When several programmes share the low 24 bits, the first in the channel order wins.
    // The result is an index for SetTunerChannel, not a service id.
    if (!dvb)
        return -1;
    const DvbChannelData& d = dvb->Channels();
    for (size_t i = 0; i < d.order.size(); ++i) {
        DVB_PROGRAM* p = nullptr;
        if (dvb->GetProgramAt(&p, static_cast<int>(i)) && p && (p->serviceId & 0xFFFFFF) == (key & 0xFFFFFF))
            return static_cast<int>(i);
    }
    return -1;
}

// The current channel's place in the channel order, -1 when none is current.
int CurrentDvbChannel(CDVBCaptureController* dvb) {
    // The current channel is held as a transponder and programme pair, while SetTunerChannel takes
    // a place in the order, hence the search. Callers that need a channel in any case turn -1 into
    // 0, the first of the order.
    const DvbChannelData& d = dvb->Channels();
    for (size_t i = 0; i < d.order.size(); ++i)
        if (d.order[i].transponder == d.currentTransponder && d.order[i].program == d.currentProgram)
            return static_cast<int>(i);
    return -1;
}

} // namespace

// ---- The object ----

CRecorder::CRecorder() : m_SavedSettings(GetDefaultVideoStandard()) {
    // The start of the first mode's time: CountMinutesOfMode measures from here at the first
    // change of mode.
    m_ModeStartTime = Now();
    SetCurrentFileName("");
}

CRecorder::~CRecorder() {
    // The container's bar goes with it; the status bar's window went with the container's.
    m_container.reset();
    m_bottomBar = nullptr;
    FreeTimerTake();
}

// The template stays registered for the process, so a second opening of the recorder returns at
// once. The positions here are dialog units and serve until LayoutRecorderControls places the
// controls in pixels.
void CRecorder::RegisterRecorderTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VIDEO_RECORDER)))
        return;
    constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    t.caption = "Magnétoscope";
    t.cx = 372;
    t.cy = 290;
    t.AddItem("WoxVideoMonitorArea", "", WS_VISIBLE, IDC_VIDEO_MONITOR_AREA, 4, 2, 364, 230);
    // The window buttons above the picture.
    t.AddItem("Static", "Magnétoscope", WS_VISIBLE, IDC_RECORDER_TITLE, 4, 6, 120, 10);
    t.AddItem("Button", "Plein écran", kPush, IDC_RECORDER_FULL_SCREEN, 200, 4, 50, 12);
    t.AddItem("Button", "?", kPush, IDC_RECORDER_HELP, 254, 4, 14, 12);
    t.AddItem("Button", "_", kPush, IDC_RECORDER_MINIMISE, 270, 4, 14, 12);
    t.AddItem("Button", "[ ]", kPush, IDC_RECORDER_MAXIMISE, 286, 4, 14, 12);
    // Shares the rectangle of the maximise button and starts without WS_VISIBLE.
    // UpdateCaptionButtons shows one of the two, so they must keep the same place.
    t.AddItem("Button", "[=]", WS_TABSTOP | BS_PUSHBUTTON, IDC_RECORDER_RESTORE, 286, 4, 14, 12);
    t.AddItem("Button", "X", kPush, IDC_RECORDER_CLOSE, 302, 4, 14, 12);
    // The bar's area: the recorder's controls stand in it, below the picture.
    t.AddItem("Static", "", 0, IDC_RECORDER_BAR_AREA, 0, 230, 372, 60);
    win32::RegisterDialogTemplate(IDD_VIDEO_RECORDER, t);
}

// Either sign is enough: an open DVB controller, or a tuner reported by HasTuner. The answer can
// change when a device is opened or closed, so it is asked anew at each use and not kept.
bool CRecorder::IsDigitalSource() {
    return dynamic_cast<CDVBCaptureController*>(Controller()) != nullptr || HasTuner() != FALSE;
}

int32_t CRecorder::RecordMode() const {
    return SampleBase ? SampleBase->sb_nVideoRecorderState : kRecorderOff;
}

void CRecorder::UpdateCaption() {
    if (GetSafeHwnd())
        ::SetWindowTextA(m_hWnd, "ORVEL Magnétoscope");
}

// The order matters. The container comes before the status bar, which becomes its child, and the
// windows exist before ApplyWindowPlacement lays them out. The preview starts after that, because
// StartPreviewMode reads the size of the preview window, and the timer recordings are prepared
// last.
BOOL CRecorder::OnInitDialog() {
    CRemoteControlDialog<CGraphics>::OnInitDialog();
    // The frame around the picture leaves the recorder's bar below it.
    const RecorderInsets insets;
    SetBorders(MonitorBorders{insets.left, insets.top, insets.right, insets.bottom});
    SetNormalBorders(MonitorBorders{insets.left, insets.top, insets.right, insets.bottom});
    // The controls container below the picture, the status bar in its place there.
    auto container = std::make_unique<CVCRControlsContainer>();
    if (container->Create(this))
        m_container = std::move(container);
    else
        GlobalLogPrintf(3, "recorder: no controls container");
    // A failed container or status bar does not stop the dialog: the pointer stays null and the
    // code that uses it tests for that. Without the container the recorder itself is the parent,
    // and LayoutRecorderControls makes the same distinction, since child positions count from the
    // parent.
    auto bar = std::make_unique<CVCRStatusBarCtrl>();
    if (bar->Create(m_container ? static_cast<CWnd*>(m_container.get()) : this))
        m_statusBar = std::move(bar);
    else
        GlobalLogPrintf(3, "recorder: no status bar");
    ApplyWindowPlacement();
    // Opens the device by way of StartPreviewMode, provided the shared mode differs from live
    // analogue. For a digital source the stored mode ends up as kRecorderLiveDigital.
    SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    ShowPage(kPageTv);
    PrepareNextTimerRecording();
    RefreshControls();
    return TRUE;
}

void CRecorder::PostNcDestroy() {
    CGraphics::PostNcDestroy();
}

void CRecorder::ShowStatus(const char* text) {
    m_statusText = text ? text : "";
    if (m_statusBar && m_statusBar->GetSafeHwnd())
        m_statusBar->SetText(static_cast<const char*>(m_statusText), kStatusMain, kStatusLasting);
}

// A rate of 0 leaves the text empty and so clears the field. Others are rounded to whole numbers
// at least two characters wide, so 2.0 shows as " 2 X". Returns 0 when there is no status bar to
// write to.
int CRecorder::ShowPlaybackRate(double rate) {
    if (!m_statusBar || !m_statusBar->GetSafeHwnd())
        return 0;
    char text[32] = "";
    if (rate != 0)
        std::snprintf(text, sizeof text, "%2.0f X", rate);
    m_statusBar->SetText(text, kStatusRight, 0);
    return 1;
}

void CRecorder::RefreshControls() {
    if (!GetSafeHwnd() || !m_bottomBar)
        return;
    m_bottomBar->SetChannelName(CurrentChannelName());
    m_bottomBar->UpdateControls();
}

// The name comes from the controller's current transponder and programme. The dots stand for both
// cases without a name to give: a source that is not DVB, and a DVB source with no valid current
// programme.
CString CRecorder::CurrentChannelName() {
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller())) {
        const DvbChannelData& d = dvb->Channels();
        if (DVB_PROGRAM* p = nullptr; dvb->GetProgramByIndex(&p, d.currentTransponder, d.currentProgram) && p)
            return p->name;
    }
    return "...";
}

// ---- Geometry ----

int CRecorder::BarAreaHeight() const {
    // The height is read from the placeholder control and not from the insets, so it is right only
    // once LayoutRecorderControls has placed that control. Without a window or the control it is
    // 0.
    HWND bar = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_RECORDER_BAR_AREA) : nullptr;
    RECT r{};
    if (!bar || !::GetWindowRect(bar, &r))
        return 0;
    return r.bottom - r.top;
}

// With rect the result is worked out for that client area instead of the present one, which lets a
// caller ask about a size before it is set. Neither a null output nor a missing window is an
// error; the latter computes from an empty client area.
void CRecorder::GetVideoRect(RECT* out, const RECT* rect) const {
    if (!out)
        return;
    RECT client{};
    if (rect)
        client = *rect;
    else if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    RECT v = RecorderVideoRect(client, BarAreaHeight(), IsFullScreen());
    // A client area smaller than its margins would give a turned-round rectangle. The clamp makes
    // it empty instead: left 10 and right 4 become 10 and 10, a width of 0.
    v.right = std::max(v.right, v.left);
    v.bottom = std::max(v.bottom, v.top);
    *out = v;
}

namespace {

RecorderFrame WindowFrame(HWND hwnd) {
    // GetWindowRect answers in screen coordinates and GetClientRect in client ones. Mapping both
    // corners of the client area to the screen puts the two on one scale before FrameOf compares
    // them.
    RECT window{}, client{};
    ::GetWindowRect(hwnd, &window);
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return FrameOf(window, client);
}

} // namespace

// Converts in place and is the counterpart of VideoRectToWindowRect. The rectangle is left as it
// was when there is no window or no bar area, so a caller cannot tell from the result that nothing
// was converted.
void CRecorder::WindowRectToVideoRect(RECT* rect) const {
    if (!rect || !m_hWnd || !::GetDlgItem(m_hWnd, IDC_RECORDER_BAR_AREA))
        return;
    *rect = RecorderWindowToVideo(*rect, WindowFrame(m_hWnd), BarAreaHeight(), IsFullScreen());
}

void CRecorder::VideoRectToWindowRect(RECT* rect) const {
    if (!rect || !m_hWnd || !::GetDlgItem(m_hWnd, IDC_RECORDER_BAR_AREA))
        return;
    *rect = RecorderVideoToWindow(*rect, WindowFrame(m_hWnd), BarAreaHeight(), IsFullScreen());
}

// The size is that of the picture, not of the window: frame and bar are added around it from the
// present geometry. SetWindowPos then sends WM_SIZE, and that handler moves the controls.
BOOL CRecorder::ResizeToVideoSize(SIZE size) {
    if (!m_hWnd)
        return FALSE;
    // A size of the user's choice leaves the maximised state.
    ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() & ~kVidRecMaximised);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const RECT r =
        RecorderResizeToVideo(window, WindowFrame(m_hWnd), BarAreaHeight(), IsFullScreen(), size.cx, size.cy);
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

// Both WM_GETMINMAXINFO and ApplyWindowPlacement use this, so a size dragged by the user and a
// size restored from the settings obey the same lower bound. It follows the default video
// standard, so it is worked out at each call.
SIZE CRecorder::MinimumTrackSize() const {
    RecorderMinimumParts parts;
    parts.video = RecorderVideoSize(GetDefaultVideoStandard());
    parts.frameWidth = ::GetSystemMetrics(SM_CXSIZEFRAME);
    parts.borderWidth = ::GetSystemMetrics(SM_CXBORDER);
    parts.captionHeight = ::GetSystemMetrics(SM_CYCAPTION);
    const RecorderInsets insets;
    parts.marginsX = insets.left + insets.right;
    parts.marginsY = insets.top + insets.bottom;
    return RecorderMinimumSize(parts);
}

void CRecorder::ApplyWindowPlacement() {
    if (!m_hWnd)
        return;
    // The style change and SetWindowPos below send WM_SIZE and WM_MOVE, whose handlers call
    // RememberPlacement. With tracking off these passing positions are not stored; the final one
    // is stored explicitly at the end.
    m_bTrackPlacement = false;
    // The frame is the recorder's own: no caption, a sizing border.
    ModifyStyle(WS_CAPTION, WS_THICKFRAME);
    // When the monitors cannot be listed the vector stays empty, and RecorderPlacement is called
    // all the same.
    std::vector<RECT> monitors;
    MonitorList list{};
    if (EnumerateMonitors(&list) == 0)
        for (int i = 0; i < list.count; ++i)
            monitors.push_back(list.workRect[i]);
    // Four values of -1 mean that no placement is remembered. RunMenuCommand writes them for the
    // standard size and then calls Restore, which comes here.
    const RecorderRememberedPlacement remembered{
        ProgramValues.pv_VidRecVideoMonitorXPos, ProgramValues.pv_VidRecVideoMonitorYPos,
        ProgramValues.pv_VidRecVideoMonitorWidth, ProgramValues.pv_VidRecVideoMonitorHeight};
    const RECT r = RecorderPlacement(remembered, MinimumTrackSize(), monitors);
    ::SetWindowPos(m_hWnd, (VidRecFlags() & kVidRecTopmost) ? HWND_TOPMOST : HWND_TOP, r.left, r.top,
                   r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    LayoutRecorderControls();
    m_bTrackPlacement = true;
    RememberPlacement();
}

// Stores the normal window placement alone. Full screen is excluded, a minimised window reports a
// position that is not its real one, and Maximise switches tracking off, so Restore still finds
// the place the window had before.
void CRecorder::RememberPlacement() {
    if (!m_hWnd || !m_bTrackPlacement || IsFullScreen() || ::IsIconic(m_hWnd))
        return;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    ProgramValues.pv_VidRecVideoMonitorXPos = r.left;
    ProgramValues.pv_VidRecVideoMonitorYPos = r.top;
    ProgramValues.pv_VidRecVideoMonitorWidth = r.right - r.left;
    ProgramValues.pv_VidRecVideoMonitorHeight = r.bottom - r.top;
}

// The bar's area fills the band below the picture; the recorder's controls stand in it.
void CRecorder::LayoutRecorderControls() {
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RecorderInsets insets;
    const int top = client.bottom - insets.bottom;
    auto place = [this](int id, int x, int y, int w, int h) {
        if (HWND c = ::GetDlgItem(m_hWnd, id))
            ::MoveWindow(c, x, y, w, h, TRUE);
    };
    // The bar area has to be placed first: GetVideoRect further down reads this control's height
    // through BarAreaHeight, and would use the old height if the order were reversed.
    place(IDC_RECORDER_BAR_AREA, client.left, top, client.right - client.left, insets.bottom);
    if (m_container && m_container->GetSafeHwnd())
        ::SetWindowPos(m_container->m_hWnd, HWND_TOP, client.left, top, client.right - client.left,
                       insets.bottom, SWP_NOACTIVATE);
    // The window buttons from the right edge of the band above the picture.
    int right = client.right - insets.right;
    // Works from right to left with a gap of 4 pixels. From a right edge R, close starts at R-26,
    // maximise at R-62, minimise at R-92, help at R-122 and full screen at R-222. The order of
    // this list is therefore the order on screen.
    for (const auto& [id, width] : {std::pair{IDC_RECORDER_CLOSE, 26}, std::pair{IDC_RECORDER_MAXIMISE, 32},
                                    std::pair{IDC_RECORDER_MINIMISE, 26}, std::pair{IDC_RECORDER_HELP, 26},
                                    std::pair{IDC_RECORDER_FULL_SCREEN, 96}}) {
        right -= width;
        place(id, right, 8, width, 24);
        if (id == IDC_RECORDER_MAXIMISE)
            place(IDC_RECORDER_RESTORE, right, 8, width, 24);
        right -= 4;
    }
    place(IDC_RECORDER_TITLE, insets.left + 4, 12, 300, 18);
    if (m_statusBar && m_statusBar->GetSafeHwnd()) {
        // As a child of the container the status bar takes the container's own coordinates. As a
        // child of the recorder it needs the top of the bar added, and the side insets taken off
        // its width.
        if (m_container && m_container->GetSafeHwnd()) {
            const RECT area = m_container->StatusArea();
            ::MoveWindow(m_statusBar->m_hWnd, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, TRUE);
        } else {
            ::MoveWindow(m_statusBar->m_hWnd, insets.left, top + CVCRControlsContainer::kStatusTop,
                         client.right - client.left - insets.left - insets.right,
                         CVCRControlsContainer::kStatusHeight, TRUE);
        }
    }
    RECT video{};
    GetVideoRect(&video, nullptr);
    // Full screen, the picture covers the window.
    if (IsFullScreen())
        video = client;
    if (HWND area = ::GetDlgItem(m_hWnd, IDC_VIDEO_MONITOR_AREA))
        ::MoveWindow(area, video.left, video.top, video.right - video.left, video.bottom - video.top, TRUE);
    // The preview is a window of its own and does not follow the monitor area by itself. It gets
    // the same rectangle, and is skipped while no preview window exists.
    if (CGraphicsPreviewMonitor* preview = GetPreviewMonitor(); preview && preview->GetSafeHwnd())
        ::MoveWindow(preview->m_hWnd, video.left, video.top, video.right - video.left,
                     video.bottom - video.top, TRUE);
}

bool CRecorder::IsMaximised() const {
    return (VidRecFlags() & kVidRecMaximised) != 0;
}

// The window buttons and the controls below the picture show outside full screen; of maximise
// and restore the one that applies.
void CRecorder::UpdateCaptionButtons(bool show) {
    // The argument says whether the window is outside full screen; the maximised state is read
    // here from the flags. Callers that change kVidRecMaximised must therefore do so before the
    // call, as Maximise and Restore do.
    if (!m_hWnd)
        return;
    const int state = show ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_RECORDER_CLOSE, IDC_RECORDER_MINIMISE, IDC_RECORDER_HELP, IDC_RECORDER_FULL_SCREEN,
                   IDC_RECORDER_TITLE})
        if (HWND c = ::GetDlgItem(m_hWnd, id))
            ::ShowWindow(c, state);
    if (HWND c = ::GetDlgItem(m_hWnd, IDC_RECORDER_MAXIMISE))
        ::ShowWindow(c, show && !IsMaximised() ? SW_SHOW : SW_HIDE);
    if (HWND c = ::GetDlgItem(m_hWnd, IDC_RECORDER_RESTORE))
        ::ShowWindow(c, show && IsMaximised() ? SW_SHOW : SW_HIDE);
    if (m_container && m_container->GetSafeHwnd())
        m_container->ShowWindow(state);
    // The status bar needs two conditions, controls visible and the user's info bar flag set.
    // ToggleInfoBar tests the same pair, so leaving full screen does not bring back a bar the user
    // has hidden.
    if (m_statusBar && m_statusBar->GetSafeHwnd())
        m_statusBar->ShowWindow(show && IsInfoBarShown() ? SW_SHOW : SW_HIDE);
}

void CRecorder::SetFullScreen(bool on) {
    if (!m_hWnd || on == IsFullScreen())
        return;
    // Tracking stops before the window changes size; otherwise the full screen rectangle could be
    // stored as the normal placement during the switch.
    m_bTrackPlacement = false;
    UpdateCaptionButtons(!on);
    CRemoteControlDialog<CGraphics>::SetFullScreen(on);
    if (on) {
        ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() | kVidRecFullScreen);
        LayoutRecorderControls();
    } else {
        ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() & ~kVidRecFullScreen);
        // Back to the maximised or the remembered placement.
        if (IsMaximised())
            Maximise();
        else
            Restore();
    }
    // Tracking resumes only in the normal window state. A maximised window keeps it off, so that
    // its rectangle does not replace the placement Restore goes back to.
    m_bTrackPlacement = !on && !IsMaximised();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Maximised is a state of the recorder's own: a flag, and a window sized to the work area of the
// nearest monitor. The system's maximised state is not used, so code here must ask IsMaximised and
// not the window.
void CRecorder::Maximise() {
    if (!m_hWnd)
        return;
    ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() | kVidRecMaximised);
    m_bTrackPlacement = false;
    ModifyStyle(WS_CAPTION, WS_THICKFRAME);
    RECT window{}, area{};
    ::GetWindowRect(m_hWnd, &window);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoA(::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &info))
        return;
    area = info.rcWork;
    ::SetWindowPos(m_hWnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_FRAMECHANGED | SWP_NOACTIVATE);
    UpdateCaptionButtons(!IsFullScreen());
}

// The flag is cleared first because UpdateCaptionButtons reads it to choose between the maximise
// and restore buttons. ApplyWindowPlacement turns tracking back on.
void CRecorder::Restore() {
    ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() & ~kVidRecMaximised);
    ApplyWindowPlacement();
    UpdateCaptionButtons(!IsFullScreen());
}

void CRecorder::ShowContextMenu(POINT client) {
    RecorderMenuState state;
    state.fullScreen = IsFullScreen();
    state.ntsc = GetDefaultVideoStandard() == kRecorderStandardNtsc;
    state.hasTuner = IsDigitalSource();
    state.capturing = IsCaptureRunning();
    const std::vector<RecorderMenuItem> items = PruneRecorderMenu(RecorderMenuItems(), state);
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    // An item with id 0 is a separator, so 0 cannot serve as a command. It is also what
    // TrackPopupMenu returns when the menu is dismissed, and nothing runs then.
    for (const RecorderMenuItem& item : items) {
        if (!item.id) {
            ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        UINT flags = MF_STRING;
        // What the recorder cannot do yet stays greyed.
        if (item.id == ID_RECORDER_CURRENT_PROGRAMME || item.id == ID_RECORDER_SHOW_CONTROLS ||
            item.id == ID_RECORDER_WIDESCREEN || item.id == ID_RECORDER_EDGE_FILTER ||
            item.id == ID_RECORDER_RECORD_SIZE)
            flags |= MF_GRAYED;
        if (item.id == ID_RECORDER_FULL_SCREEN && IsFullScreen())
            flags |= MF_CHECKED;
        ::AppendMenuA(menu, flags, item.id, item.text.c_str());
    }
    // The click is in client coordinates and the menu wants screen ones. The 10 pixels added put
    // the menu's corner beside the pointer and not under it.
    POINT at{client.x + 10, client.y + 10};
    ::ClientToScreen(m_hWnd, &at);
    // With TPM_RETURNCMD the choice comes back as the return value and no WM_COMMAND is sent,
    // which is why RunMenuCommand is called directly afterwards.
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (command)
        RunMenuCommand(command);
}

// Serves the context menu and the commands OnCommand passes on. False means the command was only
// logged.
bool CRecorder::RunMenuCommand(UINT id) {
    switch (id) {
    case ID_RECORDER_FULL_SCREEN:
        SetFullScreen(!IsFullScreen());
        return true;
    case ID_RECORDER_STANDARD_SIZE:
        // The placement forgotten: the window fills its monitor again.
        ProgramValues.pv_VidRecVideoMonitorXPos = ProgramValues.pv_VidRecVideoMonitorYPos = -1;
        ProgramValues.pv_VidRecVideoMonitorWidth = ProgramValues.pv_VidRecVideoMonitorHeight = -1;
        Restore();
        return true;
    case ID_RECORDER_SIZE_NTSC:
    case ID_RECORDER_SIZE_PAL:
        ResizeToVideoSize(
            RecorderVideoSize(id == ID_RECORDER_SIZE_NTSC ? kRecorderStandardNtsc : kRecorderStandardPal));
        return true;
    case ID_RECORDER_CLOSE_TOGGLE:
        PostCloseRequest();
        return true;
    default:
        GlobalLogPrintfOwnLevel("recorder: command %u is not available yet", id);
        return false;
    }
}

// The bands between window and client rectangle in dark grey inside a one-pixel lighter line.
void CRecorder::PaintRecorderFrame() {
    HDC dc = ::GetWindowDC(m_hWnd);
    if (!dc)
        return;
    // A window DC counts from the window's own corner, so both rectangles are shifted by the
    // window's position. The client one goes first, because shifting the window rectangle sets the
    // left and top used for the shift to 0. Cutting the client area out of the clip keeps the fill
    // off the picture and the controls.
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    ::OffsetRect(&client, -window.left, -window.top);
    ::OffsetRect(&window, -window.left, -window.top);
    ::ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    HBRUSH band = ::CreateSolidBrush(RGB(20, 20, 20));
    ::FillRect(dc, &window, band);
    ::DeleteObject(band);
    HBRUSH line = ::CreateSolidBrush(RGB(120, 120, 120));
    ::FrameRect(dc, &window, line);
    ::DeleteObject(line);
    ::ReleaseDC(m_hWnd, dc);
}

// ---- Record modes ----

void CRecorder::CountMinutesOfMode(int32_t oldMode, int32_t newMode) {
    // Runs before the new mode is stored and charges the time since the last change to the mode
    // being left. The minutes are added to a running total in the settings section named after the
    // video driver, provided a device is open.
    const int64_t now = Now();
    const ModeMinutes m = CountModeMinutes(oldMode, newMode, now - m_ModeStartTime, IsDigitalSource());
    if (m.minutes > 0) {
        GlobalLogPrintf(1, "recorder: %d minutes under %s", m.minutes, m.usageKey);
        if (Controller() && *m.deviceKey) {
            const char* section = CaptureSettings().videoDriver;
            CAppServices::WriteSettingInt(section, m.deviceKey,
                                          CAppServices::ReadSettingInt(section, m.deviceKey, 0) + m.minutes);
        }
    }
    // The clock restarts even when nothing was counted, so time too short to count is not carried
    // into the next mode.
    m_ModeStartTime = now;
}

void CRecorder::SetRecordMode(int32_t mode, int32_t keepPreview, int32_t rebuildNavigation,
                              int32_t /*refresh*/) {
    const int32_t current = RecordMode();
    // A repeated mode or one outside the range changes nothing, but the navigation map and the
    // controls are still refreshed. A caller who needs the preview restarted in the same mode has
    // to call StartPreviewMode itself or pass through another mode.
    if (mode != current && mode >= kRecorderOff && mode <= kRecorderMediaCentre) {
        CountMinutesOfMode(current, mode);
        // The mode is stored before the switch because StartPreviewMode takes no mode and reads
        // RecordMode to decide what to do.
        SetRecorderState(mode);
        switch (mode) {
        case kRecorderLiveAnalog:
        case kRecorderLiveDigital:
        case kRecorderPlayback:
            StartPreviewMode(keepPreview);
            break;
        case kRecorderRecordAnalog:
        case kRecorderRecordDigital:
            // Callers ask for a recording without knowing the source. The stored mode is settled
            // here from the requested one and IsDigitalSource.
            SetRecorderState(StoredRecorderMode(mode, IsDigitalSource()));
            break;
        default:
            break;
        }
    }
    if (rebuildNavigation)
        RebuildNavigationMap();
    RefreshControls();
}

void CRecorder::StartPreviewMode(int32_t keepRunning) {
    // The lock must be recursive: StopCapture holds it while it calls SetRecordMode, which comes
    // back here and takes it a second time on the same thread.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    const int32_t mode = RecordMode();
    if (IsLiveRecorderMode(mode) || mode == kRecorderRecordAnalog) {
        if (keepRunning && Controller())
            return;
        // Closing first is what forces a fresh device, since EnsureDevice is content with any
        // controller that is still there. The video window is then set before the device opens.
        // With keepRunning and an open device none of this happens.
        CloseCaptureDevice();
        HWND area = GetPreviewMonitor() ? GetPreviewMonitor()->GetSafeHwnd() : nullptr;
        RECT r{};
        if (area)
            ::GetClientRect(area, &r);
        SetVideoWindow(area, r);
        if (!EnsureDevice())
            return;
        // Whether the source is digital can be told from the controller once the device is open,
        // so the mode is corrected at this point. SetRecorderState is used because SetRecordMode
        // would see a new change and start the preview again.
        if (IsDigitalSource())
            SetRecorderState(kRecorderLiveDigital);
        CCaptureEngine::StartPreview(kRecorderPreviewMode);
        // The device's current channel; without one the first of its channel order.
        if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
            if (!dvb->Channels().order.empty())
                dvb->SetTunerChannel(std::max(0, CurrentDvbChannel(dvb)));
    } else if (mode == kRecorderPlayback) {
        CloseCaptureDevice();
    }
}

// Success takes both a good result from OpenDevice and a controller to work with. An open device
// is kept as it is, even if the settings now name another one.
bool CRecorder::EnsureDevice() {
    if (Controller())
        return true;
    return SUCCEEDED(OpenDevice(FALSE)) && Controller();
}

// ---- Capture start and stop ----

int CRecorder::HasEnoughRecordedData() {
    // A DVB controller answers for itself. For any other device the output file decides, and one
    // byte is enough.
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
        return dvb->HasRecordedData();
    return Controller() ? (FileBytes(Controller()->GetOutputFileName()) > 0 ? 1 : 0) : 0;
}

void CRecorder::StartCapture(int32_t timeshift) {
    HRESULT started = E_FAIL;
    {
        // The block limits the lock to the start itself; the status text, the timer and the
        // controls below are handled after its release.
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        m_dwStopRequestTick = 0;
        m_bStartFailed = m_bTimeshiftStopPending = m_bTimeshiftFailed = false;
        m_bDiskNoticeShown = false;
        m_bTakeWasTimer = m_timerTake != nullptr;
        // The file of a prepared take comes first, then the name already set, and last a default
        // name in the capture folder. A take without a file name falls through to the other two.
        if (m_timerTake && !m_timerTake->file.IsEmpty())
            SetCurrentFileName(m_timerTake->file);
        else if (CurrentFileName().IsEmpty())
            SetCurrentFileName(GetCaptureFolderPath("") + "Enregistrement.MPG");
        const uint32_t flags = CaptureStartFlags(
            timeshift != 0, CAppServices::ReadSettingInt("Special", "DontShowVideoPreviewVCR", 0),
            CaptureSettings().flags);
        char clock[64];
        const std::time_t now = static_cast<std::time_t>(Now());
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(clock, sizeof clock, "%A-%B-%d-%Y", &local);
        GlobalLogPrintf(1, "****************************** Capture Start (%s)\n", clock);
        started = StartRecording(flags & 0xFF);
        if (SUCCEEDED(started)) {
            m_dwCaptureStartTick = timeGetTime();
            // The mode changes after StartRecording has succeeded, so a failed start leaves the
            // preview's mode in place. A normal recording is asked for as analogue, and
            // SetRecordMode stores the mode that fits the source.
            SetRecordMode(timeshift ? kRecorderTimeshift : kRecorderRecordAnalog, 0, 1, 1);
            if (!timeshift) {
                int32_t kind = 0;
                if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller()))
                    dvb->GetTunerKind(&kind);
                const char* key = RecordUsageKey(IsDigitalSource(), kind, false, 0);
                if (*key)
                    GlobalLogPrintf(1, "recorder: usage %s", key);
            }
        }
    }
    if (FAILED(started)) {
        // The mode stays; a prepared timer take stays for the next try.
        GlobalLogPrintf(3, "recorder: the capture did not start (%08X)", static_cast<unsigned>(started));
        m_bStartFailed = true;
        ShowStatus(Text(kDeviceLostText,
                        "Aucun dispositif d'enregistrement disponible.\nVeuillez vérifier la connexion !"));
    }
    // The timer also starts after a failure. If a timer take is prepared, the next tick of
    // SupervisionTick can try it again; if not, the tick finds no take and no running capture and
    // does nothing.
    SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    RefreshControls();
}

int CRecorder::StopCapture(int32_t /*immediate*/) {
    // A second call is harmless: with no capture running and no timeshift stop pending there is
    // nothing to do. RecordingProgress and SupervisionTick can therefore both ask for a stop in
    // the same tick. The result is 0 in either case.
    if (!IsCaptureRunning() && !m_bTimeshiftStopPending)
        return 0;
    {
        std::lock_guard<std::recursive_mutex> hold(m_Lock);
        KillTimer(kRecorderSupervisionTimer);
        CString file;
        // The file name is taken from the controller before the stop, because the change of mode
        // below closes the device. FinishCapture shows the name afterwards.
        if (Controller())
            file = Controller()->GetOutputFileName();
        StopRecordingEx(FALSE);
        if (!file.IsEmpty())
            m_lastRecordingFile = file;
        char clock[64];
        const std::time_t now = static_cast<std::time_t>(Now());
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(clock, sizeof clock, "%H:%M:%S - %A-%B-%d-%Y", &local);
        GlobalLogPrintf(1, "****************************** Capture Stop (%s)\n", clock);
        // Returning to live mode closes the device and opens it again for the preview, by way of
        // StartPreviewMode with keepRunning 0.
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    }
    FinishCapture();
    return 0;
}

void CRecorder::FinishCapture() {
    m_dwStopRequestTick = 0;
    m_bTimeshiftStopPending = m_bTimeshiftFailed = false;
    CString done;
    done.Format("Enregistré: %s", static_cast<const char*>(m_lastRecordingFile));
    ShowStatus(done);
    // StopCapture has killed the supervision timer. For a timer recording,
    // RemoveCurrentTimerRecording prepares the next entry and sets the timer again. Otherwise it
    // is set here if a take is still waiting, since that take would not start without it.
    if (m_bTakeWasTimer && m_timerTake)
        RemoveCurrentTimerRecording();
    else if (m_timerTake)
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    m_bTakeWasTimer = false;
    m_bStartFailed = false;
    RefreshControls();
}

// ---- Timer recordings ----

void CRecorder::FreeTimerTake() {
    m_timerTake.reset();
}

int CRecorder::PrepareNextTimerRecording() {
    // The timer stops while the take is exchanged and is set again at the end, so its 300 ms begin
    // anew with the new take.
    if (GetSafeHwnd())
        KillTimer(kRecorderSupervisionTimer);
    CTimerRecordList* list = TimerRecordings();
    struct_ExtendedRecordList* entry = list ? list->GetFirstEntry() : nullptr;
    // An entry that ends before it starts is never recorded.
    while (entry && entry->startTime && entry->endTime &&
           entry->endTime->GetTime() <= entry->startTime->GetTime()) {
        GlobalLogPrintf(2, "recorder: timer entry \"%s\" ends before it starts, dropped",
                        static_cast<const char*>(entry->title));
        // The first entry is fetched again after each removal, so several bad entries in a row are
        // all dropped. An entry whose end equals its start goes too, while one that lacks a start
        // or an end is kept.
        list->RemoveEntry(entry);
        entry = list->GetFirstEntry();
    }
    // While a recording runs the existing take is kept, because RecordingSeconds and
    // RemoveCurrentTimerRecording still need its times. Without a take, or with no capture
    // running, the first entry of the list is copied into a new one.
    if (entry && (!m_timerTake || !IsCaptureRunning() || m_bTimeshiftStopPending)) {
        auto take = std::make_unique<PreparedTake>();
        take->file = entry->recordFile;
        if (entry->startTime) {
            take->times.hasStart = true;
            // List times are in seconds and take times in milliseconds, to be compared with NowMs.
            // The widening comes before the multiplication: 1700000000 * 1000 does not fit in 32
            // bits.
            take->times.start = int64_t(entry->startTime->GetTime()) * 1000;
        }
        if (entry->endTime) {
            take->times.hasEnd = true;
            take->times.end = int64_t(entry->endTime->GetTime()) * 1000;
        }
        take->channelKey = entry->channelKey;
        if (entry->videoDevice)
            take->videoDriver = *entry->videoDevice;
        if (entry->audioDevice)
            take->audioDriver = *entry->audioDevice;
        take->timeshift = (entry->recordFlags & 1) != 0;
        m_timerTake = std::move(take);
        char clock[32];
        const std::time_t start = static_cast<std::time_t>(m_timerTake->times.start / 1000);
        std::tm local{};
        localtime_r(&start, &local);
        std::strftime(clock, sizeof clock, "%H %M %S", &local);
        GlobalLogPrintf(1, "****************************** Next Record - %s\n", clock);
    } else if (!entry && m_timerTake && !IsCaptureRunning()) {
        // The list is empty, so the waiting take has lost its entry. The early return leaves the
        // supervision timer stopped.
        FreeTimerTake();
        return 1;
    }
    if (GetSafeHwnd())
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
    return 1;
}

void CRecorder::RemoveCurrentTimerRecording() {
    if (m_timerTake && m_timerTake->times.hasEnd)
        if (CTimerRecordList* list = TimerRecordings())
            for (int i = 0; i < list->Count(); ++i) {
                struct_ExtendedRecordList* e = list->At(i);
                // The take holds copies and no pointer to its entry, so the entry is found again
                // by its start and end. The comparison can be exact because both sides come from
                // whole seconds times 1000. The search ends at the first match, since
                // OnRecordingDone may change the list.
                if (e && e->startTime && e->endTime &&
                    int64_t(e->startTime->GetTime()) * 1000 == m_timerTake->times.start &&
                    int64_t(e->endTime->GetTime()) * 1000 == m_timerTake->times.end) {
                    list->OnRecordingDone(e->startTime.get(), e->endTime.get());
                    break;
                }
            }
    // The take must go before the next is prepared: PrepareNextTimerRecording does not replace an
    // existing take while a capture runs.
    FreeTimerTake();
    m_nFastRecordMinutes = 0;
    PrepareNextTimerRecording();
}

void CRecorder::StartTimerCapture() {
    if (!m_timerTake)
        return;
    // Another device for this entry: the recorder opens it first.
    if (!m_timerTake->videoDriver.IsEmpty() && m_timerTake->videoDriver != CaptureSettings().videoDriver) {
        CAppServices::WriteSettingString(Section(), "VideoDriver", m_timerTake->videoDriver);
        if (!m_timerTake->audioDriver.IsEmpty())
            CAppServices::WriteSettingString(Section(), "AudioDriver", m_timerTake->audioDriver);
        // The device is closed after the new driver names are stored. The step through
        // kRecorderOff makes the second call a real change of mode, and that is what leads
        // SetRecordMode to StartPreviewMode and a newly opened device.
        CloseCaptureDevice();
        SetRecordMode(kRecorderOff, 0, 0, 0);
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
    }
    StartCapture(m_timerTake->timeshift ? 1 : 0);
}

void CRecorder::SupervisionTick() {
    if (!m_timerTake)
        return;
    const int64_t now = NowMs();
    const bool runs = IsCaptureRunning();
    // The decision is taken from times and flags alone, and the rest of the method carries it out.
    // Stop goes before prepare, so a take whose time has passed does not tune the device any more.
    const SupervisionStep step = DecideSupervision(m_timerTake->times, now, runs, m_bTimeshiftStopPending,
                                                   m_nFastRecordMinutes, IsDigitalSource());
    if (step.stop) {
        if (runs) {
            StopCapture(0);
        } else {
            // The take's time passed without a recording: the entry goes, the next is prepared.
            GlobalLogPrintf(2, "recorder: timer recording passed without a capture");
            m_bTakeWasTimer = true;
            RemoveCurrentTimerRecording();
        }
        return;
    }
    if (!step.prepare)
        return;
    // The steps below can show a modal question, whose message loop would deliver further timer
    // ticks and enter this method again. The timer therefore stays off until they are finished.
    KillTimer(kRecorderSupervisionTimer);
    if (m_bTimeshiftStopPending)
        return;
    if (!EnsureDevice()) {
        SetRecordMode(kRecorderLiveAnalog, 0, 1, 1);
        if (!Controller()) {
            CFlexReq question(this, 2);
            question.SetTextID(kNoDeviceQuestion);
            question.SetButtonText(0, "Réessayer");
            question.SetButtonText(1, "Fermer");
            // The first button sets the timer again, so the next tick makes a new attempt with the
            // same take. The other answers drop the entry and close the recorder; the close is
            // posted, as this method is still running.
            if (question.DoModal() == 0) {
                SetTimer(kRecorderSupervisionTimer, 300, nullptr);
            } else {
                m_bTakeWasTimer = true;
                RemoveCurrentTimerRecording();
                ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
            }
            return;
        }
    }
    // A channelKey of -1 means the entry names no channel, and the present one is recorded.
    // Sources other than DVB skip the channel step altogether.
    if (auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller());
        dvb && m_timerTake->channelKey != -1) {
        const int index = FindDvbChannel(dvb, m_timerTake->channelKey);
        if (index < 0) {
            // A channel the device does not know: the user is told, the entry goes, the next one
            // is prepared.
            GlobalLogPrintf(3, "recorder: the channel %X of a timer recording is not in the channel list",
                            static_cast<unsigned>(m_timerTake->channelKey));
            ShowMessageByID(4282, MB_OK | MB_ICONEXCLAMATION);
            m_bTakeWasTimer = true;
            RemoveCurrentTimerRecording();
            return;
        }
        // A channel that is already current is not tuned again, so the picture is not interrupted
        // for nothing.
        if (CurrentDvbChannel(dvb) != index)
            dvb->SetTunerChannel(index);
    }
    if (step.start)
        StartTimerCapture();
    // Sets the timer killed above, as long as there is still a take to watch over.
    if (GetSafeHwnd() && m_timerTake)
        SetTimer(kRecorderSupervisionTimer, 300, nullptr);
}

// ---- The timer loop ----

bool CRecorder::CaptureOnSystemDrive() const {
    // The system drive is the file system that holds the program.
    struct stat capture {
    }, program{};
    const CString folder =
        GetCaptureFolderPath(CurrentFileName().IsEmpty() ? "" : static_cast<const char*>(CurrentFileName()));
    char programFolder[MAX_PATH] = "";
    GetProgramFilePath(programFolder, "", sizeof programFolder);
    // Two paths are on one file system when their device numbers agree. If either folder cannot be
    // read the answer is false, the same as for different drives.
    return ::stat(folder, &capture) == 0 && ::stat(programFolder, &program) == 0 &&
           capture.st_dev == program.st_dev;
}

int64_t CRecorder::RecordingSeconds() {
    if (!IsCaptureRunning())
        return 0;
    // The tick counter wraps after about 49.7 days. The subtraction is done in unsigned 32 bits
    // and widened afterwards, so it stays right across the wrap: start 0xFFFFFF00 and now 0x100
    // give 512 ms. The factor 10000 turns milliseconds into 100 ns units.
    const int64_t duration = int64_t(timeGetTime() - m_dwCaptureStartTick) * 10000;
    TimerTakeTimes take;
    if (m_bTakeWasTimer && m_timerTake) {
        // Now counts seconds while the take counts milliseconds, so a copy of the times is scaled
        // down. For other recordings the times stay at their defaults.
        take = m_timerTake->times;
        take.start /= 1000;
        take.end /= 1000;
    }
    return RecordedSeconds(take, Now(), IsDigitalSource(), duration);
}

void CRecorder::RecordingProgress() {
    if (!IsCaptureRunning() || !Controller())
        return;
    RecordingProgressInput in;
    RecordItem* item = CurrentRecordItem();
    RecordItemBaseInfo* info = nullptr;
    if (item)
        item->GetBaseInfoPtr(&info);
    const CString file = Controller()->GetOutputFileName();
    in.freeAtStart = info ? static_cast<int64_t>(info->freeBytes) : 0;
    in.written = FileBytes(file);
    in.onSystemDrive = CaptureOnSystemDrive();
    in.recordedSeconds = RecordingSeconds();
    // The -1 says that the free space has not been measured. The first pass decides from the space
    // at the start and the bytes written; the disk is asked only when that answer calls for a
    // measurement, and not at each 300 ms tick.
    RecordingProgressOutcome out = DecideRecordingProgress(in, -1);
    if (out.measureAgain) {
        char folder[MAX_PATH] = "";
        std::snprintf(folder, sizeof folder, "%s", static_cast<const char*>(file));
        // Cuts the name off behind the last slash: "/media/a.mpg" becomes "/media/". Without a
        // slash the text stays as it is.
        if (char* slash = std::strrchr(folder, '/'))
            slash[1] = 0;
        out = DecideRecordingProgress(in, GetDiskFreeBytes(folder));
    }
    if (out.stopForDisk) {
        // The capture stops before the message appears, so that it does not go on writing while
        // the box waits for the user. The notice is shown once per capture, as StartCapture resets
        // its flag.
        StopCapture(0);
        if (!(VidRecFlags() & kVidRecDirectToDisc) && !m_bDiskNoticeShown) {
            m_bDiskNoticeShown = true;
            GlobalLogPrintf(2, "recorder: the disk is full, the recording stopped");
            ShowMessageByID(kDiskFullText, MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    // A fast recording ends after its minutes.
    if (m_nFastRecordMinutes > 0 && !m_bTakeWasTimer &&
        in.recordedSeconds >= int64_t(m_nFastRecordMinutes) * 60) {
        GlobalLogPrintf(1, "recorder: the fast recording of %d minutes ends", m_nFastRecordMinutes);
        // The limit is cleared first so that it does not carry over to the next recording. 60
        // minutes end it once 3600 recorded seconds are reached; a timer recording is exempt,
        // because its own end time rules.
        m_nFastRecordMinutes = 0;
        StopCapture(0);
        return;
    }
    if (out.stopForLength) {
        // Six hours: the recording stops and the user is told why.
        GlobalLogPrintf(2, "recorder: the recording reached six hours and stopped");
        StopCapture(0);
        ShowStatus("Enregistrement arrêté après 6 heures.");
        return;
    }
    // 3725 seconds show as 1h 2min 5sec, and 5242880 bytes as 5 Mo. The hours are taken modulo 24.
    const int64_t s = in.recordedSeconds;
    CString text;
    text.Format("Enregistré: %lldh %lldmin %lldsec (%lldMo)", static_cast<long long>(s / 3600 % 24),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                static_cast<long long>(in.written / 1048576));
    ShowStatus(text);
}

// The tuner wait and timeshift stop timers are killed on arrival and so fire once. The supervision
// timer repeats. Its first step may end the capture, and RecordingProgress tests for a running one
// itself, so the order is free of harm.
void CRecorder::OnRecorderTimer(UINT id) {
    switch (id) {
    case kRecorderTunerWaitTimer:
        KillTimer(id);
        return;
    case kRecorderTimeshiftStopTimer:
        KillTimer(id);
        StopCapture(0);
        return;
    case kRecorderSupervisionTimer:
        SupervisionTick();
        RecordingProgress();
        if (m_bottomBar)
            m_bottomBar->UpdateLevelMeter();
        return;
    default:
        return;
    }
}

LRESULT CRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCPAINT:
        if (IsFullScreen())
            break;
        PaintRecorderFrame();
        return 0;
    case WM_NCHITTEST: {
        // The band above the picture moves the window.
        const LRESULT hit = CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
        // The base class decides first, so the sizing borders keep their hit codes. Only a client
        // hit above the picture becomes a caption hit, which lets the system move the window
        // although it has no caption.
        if (hit == HTCLIENT && !IsFullScreen()) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(m_hWnd, &p);
            if (p.y < RecorderInsets{}.top)
                return HTCAPTION;
        }
        return hit;
    }
    case WM_RBUTTONDOWN:
        ShowContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_GETMINMAXINFO: {
        const LRESULT r = CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
        if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
            // The default handling fills the structure first; the minimum size alone is replaced,
            // and the other limits stay as they were.
            const SIZE least = MinimumTrackSize();
            info->ptMinTrackSize.x = least.cx;
            info->ptMinTrackSize.y = least.cy;
        }
        return r;
    }
    case WM_SIZE: {
        const LRESULT r = CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
        LayoutRecorderControls();
        RememberPlacement();
        return r;
    }
    case WM_MOVE: {
        const LRESULT r = CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
        RememberPlacement();
        return r;
    }
    case WM_TIMER:
        OnRecorderTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_RECORDER_GRAPH_EVENT:
        // The device went: the recording made so far is kept, the preview starts again.
        if (Controller() && Controller()->HandleGraphEvents() == 1) {
            ShowMessageByID(kDeviceLostText, MB_OK | MB_ICONEXCLAMATION);
            // The stop does nothing when no recording was running. The preview is therefore
            // restarted separately, with keepRunning 0 so that the lost device is closed and
            // opened anew.
            StopCapture(1);
            StartPreviewMode(0);
        }
        return 0;
    case WM_CLOSE:
        // Alt+F4 and the caption's close arrive inside the dialog's own system-command handling:
        // the recorder is deleted when it closes, so the close runs from the queue.
        PostCloseRequest();
        return 0;
    case WM_RECORDER_SHOW_PAGE:
        ShowPage(static_cast<int>(wParam));
        return 0;
    case WM_RECORDER_CLOSE_REQUEST:
        // Cleared before the close for two reasons: the object may not exist afterwards, and a
        // close the user refuses in Shutdown must leave the way open for a later request.
        m_bClosePosted = false;
        RequestClose(); // the recorder may be gone now
        return 0;
    default:
        break;
    }
    return CRemoteControlDialog<CGraphics>::WindowProc(message, wParam, lParam);
}

void CRecorder::OnRemoteControlCommand(int32_t command, int32_t phase) {
    // The bar gets each remote key first, and what it does not use goes on to the base class.
    if (m_bottomBar && m_bottomBar->OnRemoteKey(command, phase))
        return;
    CRemoteControlDialog<CGraphics>::OnRemoteControlCommand(command, phase);
}

BOOL CRecorder::PreTranslateMessage(MSG* msg) {
    // Keys to the recorder itself, its own controls and its container (the bar has seen its own
    // already); a window it holds, as the channel list with its search field, keeps its keys.
    auto ownKey = [this](HWND target) {
        if (!target ||
            (m_bottomBar && (target == m_bottomBar->m_hWnd || ::IsChild(m_bottomBar->m_hWnd, target))))
            return false;
        if (target == m_hWnd || (m_container && m_container->GetSafeHwnd() &&
                                 (target == m_container->m_hWnd || ::IsChild(m_container->m_hWnd, target))))
            return true;
        // Applies to the remaining windows. Only direct children of the recorder count; edit
        // fields, combo boxes and children that hold controls of their own are left out, so typing
        // in them does not trigger the bar.
        char cls[16] = "";
        ::GetClassNameA(target, cls, sizeof cls);
        return ::GetParent(target) == m_hWnd && _stricmp(cls, "Edit") != 0 &&
               _stricmp(cls, "ComboBox") != 0 &&
               !(::GetWindowLongA(target, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    };
    if (msg && msg->message == WM_KEYDOWN && m_bottomBar && m_bottomBar->GetSafeHwnd() && ownKey(msg->hwnd)) {
        // BarKeyDown merely tells whether the key means anything in the present mode; HandleBarKey
        // carries it out. A key that fails either step follows the normal dialog handling.
        const BarKeyAction a = BarKeyDown(static_cast<UINT>(msg->wParam), RecordMode(), false, false);
        if ((a.command || a.mainCommand || a.mute || a.goToStart) &&
            m_bottomBar->HandleBarKey(msg->message, static_cast<UINT>(msg->wParam)))
            return TRUE;
    }
    return CRemoteControlDialog<CGraphics>::PreTranslateMessage(msg);
}

BOOL CRecorder::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case 34382:
    case 34383:
    case 34384:
    case 34385:
    case 34386:
    case 34387:
    case 34388:
        SetFastRecord(LOWORD(wParam));
        return TRUE;
    case IDCANCEL:
        // Escape leaves full screen first.
        if (IsFullScreen())
            SetFullScreen(false);
        else
            PostCloseRequest();
        return TRUE;
    case IDC_RECORDER_CLOSE:
        PostCloseRequest();
        return TRUE;
    case IDC_RECORDER_MINIMISE:
        ShowWindow(SW_MINIMIZE);
        return TRUE;
    case IDC_RECORDER_MAXIMISE:
        Maximise();
        return TRUE;
    case IDC_RECORDER_RESTORE:
        Restore();
        return TRUE;
    case IDC_RECORDER_FULL_SCREEN:
        SetFullScreen(true);
        return TRUE;
    case IDC_RECORDER_HELP:
        GlobalLogPrintfOwnLevel("recorder: its help topic is not available");
        return TRUE;
    case ID_RECORDER_FULL_SCREEN:
    case ID_RECORDER_STANDARD_SIZE:
    case ID_RECORDER_SIZE_NTSC:
    case ID_RECORDER_SIZE_PAL:
        RunMenuCommand(LOWORD(wParam));
        return TRUE;
    default:
        break;
    }
    return CRemoteControlDialog<CGraphics>::OnCommand(wParam, lParam);
}

// ---- The bottom bar ----

void CRecorder::RebuildNavigationMap() {
    if (!m_bottomBar || !m_bottomBar->GetSafeHwnd() || !m_hWnd) {
        CRemoteControlDialog<CGraphics>::RebuildNavigationMap();
        return;
    }
    // The rows depend on whether control 7489 is visible and on full screen, which is why a change
    // of mode can ask for a rebuild. A missing control counts as hidden.
    HWND stop = ::GetDlgItem(m_hWnd, 7489);
    m_navigation = BuildFixedNavigationMap(
        TvPageNavigationRows(stop && ::IsWindowVisible(stop), IsFullScreen()), m_hWnd, m_bottomBar->m_hWnd);
}

void CRecorder::SetBottomBar(CVideoRecorderBottomBar* bar) {
    // The recorder keeps a plain pointer and does not own the bar. Null detaches it, and the
    // methods that use the bar test for that.
    m_bottomBar = bar;
    if (!bar)
        return;
    bar->SetRecorder(this);
    RefreshControls();
    bar->UpdateVolumeControls();
}

void CRecorder::ShowPage(int page) {
    if (page < kPageTv || page > kPageOnline) {
        // Not a page: the start page is forgotten.
        CAppServices::WriteSettingInt("Video Settings", "VidRecMCStartMode", 0);
        return;
    }
    if (m_container && m_container->GetSafeHwnd())
        m_container->OnPageCommand(page);
    LayoutRecorderControls();
}

BottomBarState CRecorder::BottomBarStateNow() {
    BottomBarState s;
    s.mode = RecordMode();
    s.recording = IsCaptureRunning();
    s.volumeAvailable = IsVolumeControlAvailable();
    s.muted = MuteState() != 0;
    s.playing = false; // the recorder plays nothing back yet
    s.hasTuner = HasTuner() != FALSE;
    s.radioChannel = IsRadioChannelCurrent();
    s.timeshiftPossible = IsTimeshiftPossible();
    s.vidRecFlags = VidRecFlags();
    // The recorder plays no recordings back yet: in timeshift the transport has nothing to move.
    s.transportAvailable = false;
    return s;
}

bool CRecorder::IsTimeshiftPossible() {
    return Controller() != nullptr && !IsRadioChannelCurrent();
}

bool CRecorder::IsRadioChannelCurrent() {
    auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller());
    if (!dvb)
        return false;
    const DvbChannelData& d = dvb->Channels();
    DVB_PROGRAM* p = nullptr;
    // A programme without a video PID counts as radio. Sources other than DVB and a missing
    // current programme count as not radio, so timeshift is not refused on their account.
    return dvb->GetProgramByIndex(&p, d.currentTransponder, d.currentProgram) && p && p->videoPid == 0;
}

bool CRecorder::RunsAsRecorder() const {
    return g_startMode;
}

bool CRecorder::IsDirectToDisc() const {
    return (VidRecFlags() & kVidRecDirectToDisc) != 0;
}

void CRecorder::SetDirectToDisc(bool on) {
    // The flag also silences the disk-full message in RecordingProgress and enters the decision in
    // CloseRecorder whether the program ends.
    ProgramValues.pv_VidRecFlags =
        static_cast<int32_t>(on ? VidRecFlags() | kVidRecDirectToDisc : VidRecFlags() & ~kVidRecDirectToDisc);
    RefreshControls();
}

bool CRecorder::IsInfoBarShown() const {
    return (VidRecFlags() & kVidRecStatusBar) != 0;
}

void CRecorder::ToggleInfoBar() {
    ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() ^ kVidRecStatusBar);
    if (m_statusBar && m_statusBar->GetSafeHwnd())
        m_statusBar->ShowWindow(IsInfoBarShown() && !IsFullScreen() ? SW_SHOW : SW_HIDE);
    RefreshControls();
}

void CRecorder::ShowBarStatusText(const char* text, int zone, int flags) {
    if (m_statusBar && m_statusBar->GetSafeHwnd())
        m_statusBar->SetText(text ? text : "", zone, flags);
}

void CRecorder::BarRecord(bool timeshift) {
    if (timeshift) {
        // Timeshift comes back to the page it starts from.
        ShowPage(CAppServices::ReadSettingInt("Video Settings", "VidRecMCStartMode", 0) == 1 ? kPageVcr
                                                                                             : kPageTv);
        // A radio channel has no picture for timeshift. The page has been shown by then, but no
        // recording starts.
        if (IsRadioChannelCurrent())
            return;
    }
    ToggleRecording(timeshift);
    RefreshControls();
}

void CRecorder::ToggleRecording(bool timeshift) {
    if (IsCaptureRunning()) {
        StopCapture(1);
        return;
    }
    // A timer recording about to begin is asked about first.
    if (CTimerRecordList* list = TimerRecordings())
        if (struct_ExtendedRecordList* next = list->GetFirstEntry(); next && next->startTime) {
            const int64_t start = int64_t(next->startTime->GetTime()) * 1000, now = NowMs();
            // Asks only about a start that lies ahead by less than five minutes: four minutes away
            // asks, exactly five does not, and neither does a start already past. Any answer other
            // than the first button leaves everything as it was.
            if (start > now && start - now < 5 * 60 * 1000) {
                CFlexReq question(this, 2);
                question.SetTextID(186);
                question.SetButtonText(0, "Oui");
                question.SetButtonText(1, "Non");
                if (question.DoModal() != 0) {
                    RefreshControls();
                    return;
                }
            }
        }
    StartCapture(timeshift ? 1 : 0);
}

bool CRecorder::IsFastRecordChecked(UINT command) const {
    // Commands stand 30 minutes apart: 34382 is 30 minutes and 34387 is 180. 34388 would come to
    // 210, but SetFastRecord stores 0 minutes for it, so it does not show as checked.
    return m_nFastRecordMinutes != 0 && int32_t(command - 34381) * 30 == m_nFastRecordMinutes;
}

void CRecorder::SetFastRecord(UINT command) {
    if (command < 34382 || command > 34388)
        return;
    if (IsFastRecordChecked(command)) {
        // A second click switches it off.
        m_nFastRecordMinutes = 0;
        m_bRecordCurrentProgram = false;
        RefreshControls();
        return;
    }
    m_bRecordCurrentProgram = command == 34388;
    m_nFastRecordMinutes = m_bRecordCurrentProgram ? 0 : int32_t(command - 34381) * 30;
    // During a recording the choice just sets the limit, which RecordingProgress compares with the
    // recorded seconds. A limit already exceeded ends the recording at the next tick. Otherwise
    // the choice starts a recording itself.
    if (IsCaptureRunning() || !m_bottomBar)
        return;
    if (m_bRecordCurrentProgram) {
        // The programme on air comes with the guide's current event (not read yet).
        GlobalLogPrintfOwnLevel("recorder: the current programme is not known, nothing recorded");
        m_bRecordCurrentProgram = false;
        return;
    }
    ToggleRecording(false);
}

void CRecorder::StepChannel(bool next) {
    auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller());
    if (!dvb || IsCaptureRunning())
        return;
    const int count = static_cast<int>(dvb->Channels().order.size());
    if (count == 0) {
        OpenChannelList();
        return;
    }
    const int current = std::max(0, CurrentDvbChannel(dvb));
    // Going back is done by adding count - 1, which avoids a negative remainder. With 5 channels,
    // back from 0 gives 4 and on from 4 gives 0. Without a current channel the step counts from
    // the first one.
    dvb->SetTunerChannel((current + (next ? 1 : count - 1)) % count);
    if (auto* store = StoreOfChannels(ChannelStore()))
        ShowCurrentInChannelListDialog(store);
    RefreshControls();
}

void CRecorder::SelectChannelNumber(int n) {
    auto* dvb = dynamic_cast<CDVBCaptureController*>(Controller());
    // The user's numbers start at 1 and the channel order at 0. Numbers outside the list are
    // ignored, and during a recording the channel stays.
    if (!dvb || IsCaptureRunning() || n < 1)
        return;
    if (n <= static_cast<int>(dvb->Channels().order.size())) {
        dvb->SetTunerChannel(n - 1);
        RefreshControls();
    }
}

void CRecorder::OpenChannelList() {
    if (auto* store = StoreOfChannels(ChannelStore()))
        ShowChannelListDialog(store, 1, this);
}

void CRecorder::OpenTimerList() {
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        ::PostMessageA(main->m_hWnd, WM_COMMAND, MAKEWPARAM(34379, 0), 0);
}

// ---- Closing ----

int CRecorder::Shutdown() {
    // Returns 0 when the user keeps the recorder open and 1 when everything is shut down. By then
    // a running capture has already been stopped, so a refusal does not bring it back.
    if (IsCaptureRunning())
        StopCapture(1);
    // A timer recording about to start keeps the recorder open unless the user drops it.
    if (m_timerTake && m_timerTake->times.hasStart && !IsCaptureRunning() &&
        m_timerTake->times.start > NowMs() && m_timerTake->times.start < NowMs() + 60000) {
        CFlexReq question(this, 2);
        question.SetTextID(kCloseQuestion);
        question.SetButtonText(0, "Ne pas fermer");
        question.SetButtonText(1, "Supprimer l'enregistrement");
        // Only the second button drops the recording; dismissing the question in another way keeps
        // the recorder open. The question covers a take that starts within the next 60 seconds.
        if (question.DoModal() != 1)
            return 0;
        m_bTakeWasTimer = true;
        RemoveCurrentTimerRecording();
        FreeTimerTake();
    }
    // The lock is taken after the question, so that it is not held while a dialog waits for the
    // user.
    std::lock_guard<std::recursive_mutex> hold(m_Lock);
    if (GetSafeHwnd()) {
        KillTimer(kRecorderSupervisionTimer);
        KillTimer(kRecorderTimeshiftStopTimer);
    }
    SetRecordMode(kRecorderOff, 0, 0, 0);
    SetCurrentFileName("");
    CloseCaptureDevice();
    return 1;
}

void CRecorder::PostCloseRequest() {
    if (m_bClosing || m_bClosePosted || !GetSafeHwnd())
        return;
    // One request at a time is queued, however often close is pressed. If posting fails the flag
    // stays false, and the next attempt can post again.
    m_bClosePosted = ::PostMessageA(m_hWnd, WM_RECORDER_CLOSE_REQUEST, 0, 0) != FALSE;
}

void CRecorder::RequestClose() {
    if (m_bClosing)
        return;
    CloseRecorder(g_startMode ? 1 : 0);
}

// ---- Program-wide ----

CRecorder* GetActiveRecorderObject() {
    // The recorder is the program's graphics window, and no second pointer to it is kept. The
    // result is null when there is no such window or when it is the ordinary video monitor.
    return dynamic_cast<CRecorder*>(GetGraphicsWindow());
}

bool IsRecorderObjectActive() {
    return GetActiveRecorderObject() != nullptr;
}

namespace {

UINT_PTR g_startOpenTimer = 0; // GUI thread only

// The start switches' opening waits until the start has ended: the layout has made the video
// monitor then, and the recorder takes its place instead of standing beside it.
void CALLBACK OpenRecorderOnceStarted(HWND, UINT, UINT_PTR id, DWORD) {
    CMainFrame* frame = GetMainFrameWindow();
    // Returning without killing the timer tries again 50 ms later. Once the start has ended the
    // timer is killed before the recorder opens, so no further tick arrives during the opening. A
    // frame that is missing or closing opens nothing.
    if (frame && !frame->IsStartUpDone() && !frame->IsClosing())
        return;
    ::KillTimer(nullptr, id);
    g_startOpenTimer = 0;
    if (frame && !frame->IsClosing() && g_startMode)
        OpenRecorder();
}

} // namespace

void SetRecorderStartMode(bool on) {
    g_startMode = on;
    // A second call does not set a second timer. Switching off leaves a waiting timer in place,
    // and the callback then finds g_startMode false and opens nothing.
    if (on && !g_startOpenTimer)
        g_startOpenTimer = ::SetTimer(nullptr, 0, 50, &OpenRecorderOnceStarted);
}

void OpenRecorder() {
    if (GetActiveRecorderObject())
        return;
    // There is one graphics window at a time, so the video monitor has to go first. If it is still
    // there after the request, the recorder is not opened.
    CloseGraphicsWindow();
    if (GetGraphicsWindow())
        return;
    auto* recorder = new (std::nothrow) CRecorder;
    if (!recorder)
        return;
    CRecorder::RegisterRecorderTemplate();
    if (!recorder->CreateModeless(IDD_VIDEO_RECORDER, nullptr) || !recorder->GetSafeHwnd()) {
        GlobalLogPrintf(3, "recorder: its window could not be made");
        delete recorder;
        return;
    }
    recorder->ModifyStyle(0, WS_CLIPCHILDREN);
    recorder->ShowWindow(SW_SHOW);
    recorder->SetFocus();
    // The first opening asks the tutorial question once; without its video nothing is asked.
    if (!(VidRecFlags() & kVidRecTutorialAsked))
        ProgramValues.pv_VidRecFlags = static_cast<int32_t>(VidRecFlags() | kVidRecTutorialAsked);
}

void CloseRecorder(int closeProgram) {
    CRecorder* recorder = GetActiveRecorderObject();
    if (!recorder)
        return;
    const bool endsProgram = RecorderCloseEndsProgram(
        closeProgram != 0, g_startMode, CAppServices::ReadSettingInt("VideoCapture", "CaptureOptionFlags", 5),
        (VidRecFlags() & kVidRecDirectToDisc) != 0);
    // Shutdown may ask the user. On a refusal nothing has been torn down here, and the recorder's
    // window stays.
    if (!recorder->Shutdown())
        return;
    recorder->MarkClosing();
    // The recorder is destroyed with its window, so the pointer must not be used below this call.
    // The resource module is freed after the window has gone.
    CloseGraphicsWindow();
    FreeResourceModule();
    // The video monitor comes back in the recorder's place.
    if (!endsProgram && AfxGetMainWnd() && CTheNewZavirGraphics::OpenGraphics(true) &&
        GetScreenLayoutManager())
        // The layout docks the new monitor where the old one stood.
        ApplyLayoutState(GetActiveLayoutWindows(), GetActiveLayoutOptions(), LAYOUT_APPLY_FORCE, 0, 0);
    if (endsProgram)
        if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
            ::PostMessageA(main->m_hWnd, WM_CLOSE, 0, 0);
}

// ---- Connections ----

namespace {

void RunRecorderToggle(UINT) {
    if (IsRecorderObjectActive())
        CloseRecorder(0);
    else
        OpenRecorder();
}

const TMainFrameOwnerCommands kRecorderToggle{ID_VIDEO_RECORDER_TOGGLE, ID_VIDEO_RECORDER_TOGGLE,
                                              &RunRecorderToggle, nullptr, nullptr};

CWnd* ActiveRecorderWindow() {
    return GetActiveRecorderObject();
}

bool RecorderIsActive() {
    return IsRecorderObjectActive();
}

void OpenRecorderForTimer(const struct_ExtendedRecordList*) {
    // The entry is not needed: a recorder being opened reads the timer list itself through
    // PrepareNextTimerRecording in OnInitDialog.
    OpenRecorder();
}

} // namespace

bool ShowRecorderStatusText(const char* text) {
    CRecorder* r = GetActiveRecorderObject();
    // False tells the caller that the text was not shown, either because no recorder is open or
    // because its info bar is hidden.
    if (!r || !r->IsInfoBarShown())
        return false;
    r->ShowBarStatusText(text ? text : "", kStatusMain, kStatusTemporary);
    return true;
}

namespace {

// What the recorder screen's explorer asks of the open recorder; without one the answers of a
// program without recorder.
CVideoRecorderBottomBar* ActiveBar() {
    CRecorder* r = GetActiveRecorderObject();
    return r ? r->BottomBar() : nullptr;
}

// The functions are matched to the fields of TRecorderServices by position, so their order must
// follow that type. Each looks up the recorder when it is called, and the table stays valid while
// recorders open and close.
const TRecorderServices kExplorerServices = {
    []() -> HWND {
        CRecorder* r = GetActiveRecorderObject();
        return r ? r->GetSafeHwnd() : nullptr;
    },
    []() {
        CRecorder* r = GetActiveRecorderObject();
        return r && r->IsInfoBarShown();
    },
    [](const MSG* message) {
        // The bar's own keys (record, timeshift, mute, the current programme) go to it.
        CVideoRecorderBottomBar* bar = ActiveBar();
        CRecorder* r = GetActiveRecorderObject();
        if (!bar || !r || !message || message->message != WM_KEYDOWN)
            return false;
        // Unlike PreTranslateMessage, this does not claim the go-to-start key for the bar. The key
        // is posted, so the bar handles it after the caller is done with the message.
        const BarKeyAction a = BarKeyDown(static_cast<UINT>(message->wParam), r->RecordMode(), false, false);
        if (!a.command && !a.mainCommand && !a.mute)
            return false;
        ::PostMessageA(bar->GetSafeHwnd(), WM_KEYDOWN, message->wParam, message->lParam);
        return true;
    },
    []() {
        CRecorder* r = GetActiveRecorderObject();
        // Page id 0 is turned into -1, the same answer as for no recorder or no container.
        return r && r->ControlsContainer() && r->ControlsContainer()->CurrentPageId()
                   ? r->ControlsContainer()->CurrentPageId()
                   : -1;
    },
    [](UINT message, UINT key) {
        CVideoRecorderBottomBar* bar = ActiveBar();
        return bar && bar->HandleBarKey(message, key);
    },
    [](UINT command) {
        CVideoRecorderBottomBar* bar = ActiveBar();
        return bar && ::PostMessageA(bar->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(command, 0), 0) != FALSE;
    },
    [](const char* text) {
        if (CRecorder* r = GetActiveRecorderObject())
            r->ShowBarStatusText(text, kStatusMain, kStatusPath | kStatusLasting);
    },
    [](const char* text, int mode, int flags) {
        if (CRecorder* r = GetActiveRecorderObject())
            r->ShowBarStatusText(text, mode, flags);
    },
    [](bool use) { return GetActiveRecorderObject() && UseResourceModule(use ? TRUE : FALSE) != FALSE; },
    // The recorder plays no recordings back yet: nothing is played.
    []() { return 0; },
};

} // namespace

void RegisterVideoRecorder() {
    SetRecorderServices(&kExplorerServices);
    AddMainFrameOwnerCommands(&kRecorderToggle);
    SetActiveRecorderQuery(&ActiveRecorderWindow);
    SetRecorderActiveQuery(&RecorderIsActive);
    SetTimerRecorderOpener(&OpenRecorderForTimer);
    // Static because its address is handed over below and has to stay valid after this function
    // returns.
    static TelevisionRecorderServices services;
    // Starts from the services already set, so that entries not assigned here are kept. The
    // assignments below then replace the recorder's own.
    services = TelevisionRecorder();
    services.captureEngine = []() -> CCaptureEngine* { return GetActiveRecorderObject(); };
    services.setRecorderMode = [](int mode, int) {
        if (CRecorder* r = GetActiveRecorderObject())
            r->SetRecordMode(mode, 0, 1, 1);
    };
    // The channel list opens over the recorder's window.
    services.recorderWindow = []() -> CWnd* { return GetActiveRecorderObject(); };
    // The bar shows the channel tuned and follows the receiver's graph.
    services.setBottomBarChannelName = [](const char* name) {
        if (CVideoRecorderBottomBar* bar = ActiveBar())
            bar->SetChannelName(name);
    };
    services.refreshVideoBottomBar = [] {
        if (CVideoRecorderBottomBar* bar = ActiveBar())
            bar->UpdateControls();
    };
    services.notifyRecorderTuning = [] {
        // Both the name and the button states depend on the tuned channel: a radio channel, for
        // example, makes timeshift impossible.
        if (CRecorder* r = GetActiveRecorderObject(); r && r->BottomBar()) {
            r->BottomBar()->SetChannelName(r->CurrentChannelName());
            r->BottomBar()->UpdateControls();
        }
    };
    services.notifyRecorderGraphStopped = [](int) {
        if (CVideoRecorderBottomBar* bar = ActiveBar()) {
            bar->ResetLevelMeter();
            bar->UpdateControls();
        }
    };
    SetTelevisionRecorderServices(&services);
}
