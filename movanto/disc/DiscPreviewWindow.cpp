/*
 * Runs the one monitor play of the disc component and the child window that shows its picture. A
 * request from either side fills g_record and g_active then points to it. From there the
 * play-state events arrive through OnPlayStateReaction, which passes them on as notifications and
 * chapter crossings until a stop leads to EndMonitorPlay. That step puts the movie's range markers
 * and play mode back, so the record must hold the old values before the play changes them. The
 * window is kept between plays and only hidden; it paints through a display mode, through GDI, or
 * plain black.
 */
#include "disc/DiscPreviewWindow.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/ProgramListeners.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscPreview.h"
#include "frames/VideoFrame.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "preview/VideoModeFactory.h"
#include "video/VideoModeInterfaces.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr char kWindowClass[] = "DiscMakerVideoWindow";
constexpr char kWindowTitle[] = "DiscMaker Video Window";
constexpr DWORD kWindowStyle = 0x54000000; // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS

// Owns the window and the display mode through its destructor. It is set only once the window
// exists, so messages sent during CreateWindowExA find no owner and paint black.
std::unique_ptr<CDiscMakerVideoModeOwner> g_owner; // GUI thread only
MonitorPlaybackRecord g_record{};                  // GUI thread only
// Either null or the address of g_record, so a null here means that no play is active whatever the
// record still contains.
MonitorPlaybackRecord* g_active = nullptr;         // GUI thread only
// -1 means there is no earlier block yet: the first position of a play only sets the starting
// point and reports no chapter.
int64_t g_lastPosition = -1; // the play position of the block before, for the crossings; GUI thread only
// The number of the registered reaction, which doubles as the connected flag: 0 means not
// connected.
int g_reaction = 0;          // GUI thread only

// Positions arrive as 64-bit samples but the markers take 32-bit ones. A value of -5 becomes 0 and
// 3000000000 becomes 2147483647, where a plain cast would wrap to a negative position.
int32_t ClampSamples(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

LRESULT CALLBACK PreviewWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Claiming the background as erased keeps Windows from clearing the window before each paint,
    // which would flicker between frames.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint must run even when nothing can be drawn: they validate the
        // update region, and without that Windows would keep sending WM_PAINT.
        HDC dc = BeginPaint(wnd, &ps);
        // The owner is used only for its own window. While it is being destroyed g_owner is
        // already null, so a late paint does not reach a half-destroyed object.
        CDiscMakerVideoModeOwner* owner = g_owner && g_owner->Window() == wnd ? g_owner.get() : nullptr;
        bool painted = false;
        if (owner && owner->Mode()) {
            uint8_t buffer[12] = {};
            painted = SUCCEEDED(owner->PaintRequest(owner->Mode(), buffer, VIDEO_MODE_DEFAULT));
        }
        // GDI is tried when there is no display mode or when PaintRequest failed, for example
        // because another owner holds the mode. Black is the last resort, since the background was
        // never erased.
        if (!painted && !(owner && owner->PaintWithGdi(dc))) {
            RECT client;
            GetClientRect(wnd, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(wnd, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(wnd, message, wParam, lParam);
}

// A failed registration leaves the flag false, so the next showing tries again; after a success
// the class is not registered twice.
bool RegisterPreviewClass() {
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSA wc{};
    // The frame is stretched to the client area, so any change of size has to repaint the whole
    // window and not just the uncovered strip.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = PreviewWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

// The preview's window and place are those of the request's device context.
bool SetupMonitorPlay(MonitorPlaybackRecord* record, const TMonitorPlayRequest* request, ProjektInfo* a) {
    if (!record || !request)
        return false;
    // WindowFromDC gives null for a context that belongs to no window, such as a memory context.
    // The play is then set up all the same, without a preview window.
    if (request->dc)
        if (HWND target = WindowFromDC(static_cast<HDC>(request->dc))) {
            RECT place{request->left, request->top, request->right, request->bottom};
            ShowDiscPreviewWindow(target, &place, a);
        }
    record->arrangement = a;
    record->rect = RECT{request->left, request->top, request->right, request->bottom};
    record->dc = static_cast<HDC>(request->dc);
    record->notify = request->notify;
    record->user = request->user;
    record->start = DiscTimeToSamples(request->start, a);
    record->end = DiscTimeToSamples(request->end, a);
    // Must be read before the caller changes the play mode, because EndMonitorPlay writes this
    // value back.
    record->playMode = a ? GetPlayModeWord(a) : 0;
    // The markers are saved only into a record where both are -1, so callers run ResetRecord
    // first. A record that is merely zeroed would look as if it already held a range from 0 to 0.
    if (record->savedStart == -1 && record->savedEnd == -1 && a) {
        record->savedStart = GetRangeStartPos(a);
        record->savedEnd = GetRangeEndPos(a);
    }
    return true;
}

// The callback's first argument is 1 in each notification; what says which kind it is, and value
// carries the chapter number or state. A request without a callback is silently passed over.
void Notify(const MonitorPlaybackRecord* record, int32_t what, int32_t value) {
    if (record && record->notify)
        record->notify(1, what, value, record->user);
}

// The play is over: the window hidden, the range markers of the movie played back where they
// were (the ones the play made removed), the record free again.
void EndMonitorPlay() {
    HideDiscPreviewWindow();
    ProjektInfo* a = g_active ? g_active->arrangement : nullptr;
    // The movie may have been closed during the play. Its markers and mode are touched only while
    // it is still in the list of open ones; the record is reset in either case.
    if (g_active && a && IsOpenArrangement(a)) {
        if (g_active->savedStart != -1 && g_active->savedEnd != -1)
            SetRangeMarkers(a, g_active->savedStart, g_active->savedEnd);
        // The old positions are written back first, then the markers that did not exist before the
        // play are deleted. Both flags stay false for a play begun by StartDiscMonitorPlay, which
        // makes no markers.
        if (g_active->madeEnd)
            if (MarkerListEntry* e = FindCursorEntry(a, MT_END, nullptr))
                DeleteCursorEntry(a, e);
        if (g_active->madeStart)
            if (MarkerListEntry* s = FindCursorEntry(a, MT_START, nullptr))
                DeleteCursorEntry(a, s);
        SetPlayModeWord(a, g_active->playMode);
    }
    g_record = MonitorPlaybackRecord{};
    g_record.savedStart = g_record.savedEnd = -1;
    g_active = nullptr;
    g_lastPosition = -1;
}

// The saved positions need -1 and not 0, because 0 is a valid marker position.
void ResetRecord() {
    g_record = MonitorPlaybackRecord{};
    g_record.savedStart = g_record.savedEnd = -1;
}

// The events of the movie played (or of no movie); the loop event comes from the mix and the
// component is not called there.
void OnPlayStateReaction(TProgramEvent event, ProjektInfo* project, void*, intptr_t value) {
    // An event without a movie is accepted for the active play; an event of another movie is
    // ignored.
    if (!g_active || (project && project != g_active->arrangement))
        return;
    switch (event) {
    case PE_PLAY_POSITION:
        if (project) {
            // The crossing is reported against the old position before it is replaced, so
            // consecutive blocks join without a gap.
            ReportPreviewChapterCrossing(project, value, g_lastPosition);
            g_lastPosition = value;
        }
        break;
    case PE_PLAY_ABOUT_TO_START:
    case PE_PLAY_STOPPED:
    case PE_PLAY_STARTED:
    case PE_PLAY_OUT_ENDED:
        OnDiscMonitorPlayState(project, static_cast<int32_t>(event));
        break;
    default:
        break;
    }
}

} // namespace

// ---- the owner of the preview window's display mode ---------------------------------------

CDiscMakerVideoModeOwner::CDiscMakerVideoModeOwner(ProjektInfo* arrangement) : m_arrangement(arrangement) {}

// The owner is unregistered first, while its window and mode still exist. The window goes next and
// the reference to the mode last.
CDiscMakerVideoModeOwner::~CDiscMakerVideoModeOwner() {
    UnregisterOwner(0);
    if (m_window) {
        DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_mode) {
        m_mode->Release();
        m_mode = nullptr;
    }
}

HRESULT CDiscMakerVideoModeOwner::GetVideoModeParams(VideoModeParams* params, VideoModeGraphInfo* extra,
                                                     int modeType) {
    if (!params)
        return E_POINTER;
    // The defaults filled in here stay in force for each value the arrangement cannot supply: a
    // resolution that is not positive, an aspect outside 0.1 to 10 or a frame rate outside 0 to
    // 1000. The call therefore succeeds without an arrangement or window too.
    InitVideoModeParams(params, false);
    params->ModeType = modeType == VIDEO_MODE_DEFAULT ? GetDefaultVideoMode() : modeType;
    params->OutputKind = VM_OUTPUT_PLAYBACK;
    params->SettingsKind = VM_SETTINGS_PLAYBACK;
    params->ownerWindow = m_window;
    RECT client{};
    if (m_window)
        GetClientRect(m_window, &client);
    params->windowRect = client;
    params->displayFlags |= VMP_FLAG_KEEP_ASPECT;
    if (const ProjektInfo* a = m_arrangement; a && IsValidProjekt(a)) {
        if (a->pi_Res[0] > 0 && a->pi_Res[1] > 0)
            params->frameRect = params->visibleRect = RECT{0, 0, a->pi_Res[0], a->pi_Res[1]};
        if (a->pi_AspectRatio >= 0.1 && a->pi_AspectRatio <= 10.0)
            params->aspectRatio = a->pi_AspectRatio;
        if (a->pi_FrameRate > 0.0 && a->pi_FrameRate <= 1000.0)
            params->frameRate = a->pi_FrameRate;
    }
    if (extra)
        *extra = VideoModeGraphInfo{};
    return S_OK;
}

IWoxVideoMode** CDiscMakerVideoModeOwner::GetVideoModeHolder() {
    // Hands out the address of the member, so the caller can store a mode in it. During release it
    // gives null, so no new mode can be put into an owner that is going away.
    return IsReleasing() ? nullptr : &m_mode;
}

ProjektInfo* CDiscMakerVideoModeOwner::ShownArrangement() {
    TPreviewQuery query{sizeof(TPreviewQuery), nullptr};
    // The component is asked first because it may be showing another movie than the one the window
    // was opened for. Its pointer is used only after it was found among the open arrangements, and
    // so is the stored one.
    if (auto call = DiscMakerExport<PFN_CallFunction>("CallFunction"))
        if (call(5, &query) == 0 && query.arrangement && IsOpenArrangement(query.arrangement))
            return static_cast<ProjektInfo*>(query.arrangement);
    if (m_arrangement && IsOpenArrangement(m_arrangement))
        return m_arrangement;
    return nullptr;
}

HRESULT CDiscMakerVideoModeOwner::PaintRequest(IWoxVideoMode* display, void* buffer, int) {
    if (!display)
        return E_POINTER;
    if (!m_window)
        return E_FAIL;
    ProjektInfo* a = ShownArrangement();
    // Falls back to the current arrangement when neither the component nor the owner names one;
    // PaintWithGdi has no such fallback and fails instead.
    if (!a)
        a = GetCurrentArrangement();
    if (!a)
        return E_FAIL;
    // The mode of the top owner takes the frame: this one while it holds it.
    if (FindActiveVideoModeOwner() != this)
        return E_FAIL;
    // The range start can be negative, and the frame is then taken from position 0.
    DrawRealTimeBMPandAvi(a, std::max(0, a->RangeInfo.ri_Left), 0);
    if (buffer)
        std::memset(buffer, 0, 12);
    return S_OK;
}

bool CDiscMakerVideoModeOwner::PaintWithGdi(HDC dc) {
    ProjektInfo* a = ShownArrangement();
    RECT client{};
    if (!a || !m_window || !GetClientRect(m_window, &client))
        return false;
    const int32_t w = client.right - client.left, h = client.bottom - client.top;
    const int32_t position = std::max<int32_t>(0, GetRangeStartPos(a));
    // The width is rounded up to a multiple of 4, as the renderer works with such widths: a client
    // 637 pixels wide gets a frame of 640, which StretchDIBits squeezes back to 637.
    IWOXVideoFrame* frame = RenderDiscFrame(a, position, (w + 3) & ~3, h);
    if (!frame)
        return false;
    bool drawn = false;
    BITMAPINFOHEADER* header = frame->GetBitmapInfo();
    const BYTE* bits = frame->GetBits();
    // The height in a bitmap header is negative for top-down rows, so its absolute value gives the
    // number of source lines.
    if (header && bits)
        drawn = StretchDIBits(dc, 0, 0, w, h, 0, 0, header->biWidth, std::abs(header->biHeight), bits,
                              reinterpret_cast<BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY) != 0;
    frame->Release();
    return drawn;
}

// ---- the window --------------------------------------------------------------------------

bool ShowDiscPreviewWindow(HWND parent, const RECT* rect, ProjektInfo* arrangement) {
    if (!parent || !rect)
        return false;
    // An existing window is moved and given the new arrangement, and its display mode is kept. The
    // rectangle is in the client coordinates of the parent, so the parent is changed before the
    // move.
    if (g_owner && g_owner->Window()) {
        HWND wnd = g_owner->Window();
        if (GetParent(wnd) != parent)
            SetParent(wnd, parent);
        g_owner->SetArrangement(arrangement);
        MoveWindow(wnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        ShowWindow(wnd, SW_SHOW);
        InvalidateRect(wnd, nullptr, FALSE);
        return true;
    }
    if (!RegisterPreviewClass())
        return false;
    auto owner = std::make_unique<CDiscMakerVideoModeOwner>(arrangement);
    HWND wnd = CreateWindowExA(0, kWindowClass, kWindowTitle, kWindowStyle, rect->left, rect->top,
                               rect->right - rect->left, rect->bottom - rect->top, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!wnd)
        return false;
    // The window must be known to the owner before registering, because GetVideoModeParams passes
    // it on as the mode's target window.
    owner->SetWindow(wnd);
    g_owner = std::move(owner);
    // Without a display mode the window paints the frame itself.
    if (SUCCEEDED(g_owner->RegisterOwner(0)))
        g_owner->CreateVideoModeWithFallback(VIDEO_MODE_DEFAULT, nullptr, true);
    InvalidateRect(wnd, nullptr, FALSE);
    return true;
}

void HideDiscPreviewWindow() {
    if (g_owner && g_owner->Window())
        ShowWindow(g_owner->Window(), SW_HIDE);
}

void DestroyDiscPreviewWindow() {
    // A play whose window goes ends with it; the owner going hands the display mode back to the
    // owner below it, the video monitor.
    if (g_active)
        CBStopPreview();
    g_owner.reset();
}

HWND GetDiscPreviewWindow() {
    return g_owner ? g_owner->Window() : nullptr;
}

CDiscMakerVideoModeOwner* GetDiscPreviewOwner() {
    return g_owner.get();
}

// ---- monitor play ------------------------------------------------------------------------

int32_t CBStartRangePreview(void* arrangement, TMonitorPlayRequest* request) {
    if (!IsOpenArrangement(arrangement))
        return 1;
    auto* a = static_cast<ProjektInfo*>(arrangement);
    if (!request)
        return 0;
    // A play still running is ended first, so that its markers and mode are restored before this
    // play saves them; otherwise the temporary range would be saved as the user's own.
    if (g_active)
        EndMonitorPlay();
    ResetRecord();
    if (!SetupMonitorPlay(&g_record, request, a))
        return 0;
    g_active = &g_record;
    g_lastPosition = -1;
    // A range past the movie's end plays up to the end.
    const int32_t start = ClampSamples(g_record.start),
                  end = ClampSamples(a->pi_Size > 0 ? std::min<int64_t>(g_record.end, a->pi_Size)
                                                    : g_record.end);
    a->pi_PreviewMarkIn = start;
    a->pi_PreviewMarkOut = end;
    SetPlayModeWord(a, PLAYMODE_STOP_AT_END);
    // Whether the markers exist must be found out before SetRangeMarkers, since afterwards both
    // would be found and none would be removed at the end.
    g_record.madeStart = !FindCursorEntry(a, MT_START, nullptr);
    g_record.madeEnd = !FindCursorEntry(a, MT_END, nullptr);
    SetRangeMarkers(a, start, end);
    StartPlayback(a, 0, 0, 0);
    return 1;
}

int32_t CBStopPreview() {
    if (!g_active)
        return 0;
    MonitorPlaybackRecord* record = g_active;
    g_active = nullptr; // the stop's own play-state event finds no play
    StopPlayback();
    // The notification needs the callback and user value in the record, so it goes out before
    // EndMonitorPlay clears them. The pointer is then set again because EndMonitorPlay restores
    // the movie only through g_active.
    Notify(record, MONITOR_NOTIFY_STOPPED, 0);
    g_active = record;
    EndMonitorPlay();
    return 0;
}

// Here the component fills the request and anything but 0 from it is a refusal. Only the record is
// made ready: playback, markers and play mode are left alone.
bool StartDiscMonitorPlay() {
    auto start = DiscMakerExport<PFN_StartMonitorPlay>("StartMonitorPlay");
    ProjektInfo* a = GetCurrentArrangement();
    if (!start || !a)
        return false;
    TMonitorPlayRequest request{};
    request.cbSize = sizeof request;
    if (start(1, &request) != 0)
        return false;
    ResetRecord();
    if (!SetupMonitorPlay(&g_record, &request, a))
        return false;
    g_active = &g_record;
    g_lastPosition = -1;
    return true;
}

int32_t OnDiscMonitorPlayState(ProjektInfo* project, int32_t event) {
    if (!g_active || !g_active->notify)
        return 0;
    if (event == PE_PLAY_ABOUT_TO_START)
        return 1;
    if (event != PE_PLAY_STOPPED) {
        Notify(g_active, MONITOR_NOTIFY_STATE, 1);
        return IsValidProjekt(project) ? 1 : 0;
    }
    LogDiscMaker("Notify Stop\n");
    // Sent before EndMonitorPlay, which wipes the callback from the record.
    Notify(g_active, MONITOR_NOTIFY_STOPPED, 0);
    EndMonitorPlay();
    return 0;
}

void ReportPreviewChapterCrossing(ProjektInfo* arrangement, int64_t position, int64_t previous) {
    if (!g_active || previous == -1 || !g_active->notify || !arrangement)
        return;
    const bool backwards = GetChapterStepMode() == 2;
    int32_t chapter = 0;
    for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(arrangement->pi_CursorList); m;
         m = CountedListNext(m)) {
        if (!IsChapterMarker(m))
            continue;
        const int64_t at = m->mle_StartSample;
        // The block's old position counts and its new one does not, so a marker on the seam is
        // told once. Playing forwards from 1000 to 2000, a marker at 1000 is passed and one at
        // 2000 waits for the next block; backwards from 2000 to 1000, the one at 2000 is passed.
        const bool passed = backwards ? previous >= at && position < at : at >= previous && at < position;
        if (passed) {
            LogDiscMaker(backwards ? "<- CH: %03ld\n" : "-> CH: %03ld\n", static_cast<long>(chapter));
            Notify(g_active, MONITOR_NOTIFY_CHAPTER, chapter);
        }
        // Each chapter marker counts, passed or not, and other marker types do not, so the number
        // is the zero-based place among the chapters. With chapters at 0, 48000 and 96000, a block
        // from 47000 to 49000 reports 1.
        ++chapter;
    }
}

// Points to the one static record, whose contents change when this play ends or another begins, so
// it should not be kept.
const MonitorPlaybackRecord* GetActiveMonitorPlay() {
    return g_active;
}

void ConnectDiscToMonitorPlay(bool on) {
    // Connecting twice or disconnecting twice does nothing. The reset gives the record its -1
    // markers before the first event can arrive.
    if (on && !g_reaction) {
        ResetRecord();
        g_reaction = AddProgramEventReaction(PEK_PLAY_STATE, OnPlayStateReaction);
    } else if (!on && g_reaction) {
        RemoveProgramEventReaction(g_reaction);
        g_reaction = 0;
        g_active = nullptr;
        ResetRecord();
        DestroyDiscPreviewWindow();
    }
}
