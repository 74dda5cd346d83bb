/*
 * Hosts the mixer's windows: a registry of window entries, the window procedure they share, and
 * the geometry and state stored with the project. NSMWindowProc looks up the surface and the entry
 * of a window and routes messages to the helpers for painting, mouse and timer or to the entry's
 * callbacks; a window lacking either goes to DefWindowProc. Mouse forwards a press to the controls
 * and may start a timer, whose ticks Timer feeds back to the same control as if they were mouse
 * messages. The registry, the repeat and the press times are shared without a lock, so everything
 * must run on the GUI thread.
 */
#include "NewStyleMixer/nsm_window.h"

#include "NewStyleMixer/nsm_edit.h"
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_skin.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"
#include "NewStyleMixer/nsm_vocab.h"
#include "model/records/ProjektInfo.h"

#include <WOXToolTip.h>
#include <mmsystem.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char kClassName[] = "New Style Mixer Window Class";
const char kZoomClassName[] = "New Style Mixer Window Class Zoom";

// The registry and the host's program-wide state; GUI thread only.
TListHeader g_entries;
int32_t g_entryCount = 0;
bool g_registryReady = false;
HWND g_mixerWindow = nullptr;
// A null control means nothing repeats, and steps 0 means the first delay is still running. x and
// y hold the press without the zoom: pixel 150 at zoom 1.5 is kept as 100.
struct RepeatState {
    SCtrl* control = nullptr;
    UINT_PTR timer = 0;
    int32_t steps = 0;
    int32_t x = 0, y = 0;
};
// The auto-repeat: the repeating control, its timer, the steps done, the press; GUI thread only.
RepeatState g_repeat;
// The times of the last left and right presses; GUI thread only.
DWORD g_lastLeft = 0;
// GUI thread only.
DWORD g_lastRight = 0;

void StopRepeat(HWND window) {
    if (g_repeat.timer && window)
        ::KillTimer(window, g_repeat.timer);
    g_repeat = RepeatState{};
}

bool IsFaderFamily(const SCtrl* c) {
    return c && (c->kind == SCTRL_VFADER || c->kind == SCTRL_HSLIDER || c->kind == SCTRL_KNOB);
}

void PutWords(uint8_t* at, const int32_t* words, int n) {
    std::memcpy(at, words, static_cast<size_t>(n) * 4);
}

void Paint(HWND window, SCtrlSurface* s, NSMWindowEntry* e) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    s->dc = dc;
    s->originalPen = s->originalFont = nullptr;
    NSMProgramState& st = NSMState();
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, st.faderMaxWidth, st.faderMaxHeight);
    HGDIOBJ oldBitmap = memory && bitmap ? ::SelectObject(memory, bitmap) : nullptr;
    s->memoryDC = memory;
    // The zoom is program-wide, so this window's zoom is set only while it paints and the old one
    // is put back at the end.
    const double zx = st.zoomX, zy = st.zoomY;
    double fy = 1.0;
    if (s->zoomMode == 3) {
        fy = s->zoomY < 0.01 ? 1.0 : s->zoomY;
        NSMSetZoom(s->zoomX < 0.01 ? 1.0 : s->zoomX, fy);
    } else {
        NSMSetZoom(1.0, 1.0);
    }
    if (static_cast<int32_t>(fy * 1000.0 + 0.5) != st.fontZoom)
        NSMBuildFonts(fy);
    RECT client;
    ::GetClientRect(window, &client);
    const int w = static_cast<int>(s->width * NSMZoomX()), h = static_cast<int>(s->height * NSMZoomY());
    // Grey covers what the window has beyond the panel, to the right and below. An excess of one
    // or two pixels is left alone.
    if (client.right - 2 > w || client.bottom - 2 > h) {
        HBRUSH grey = ::CreateSolidBrush(0x969696);
        RECT right{w, 0, client.right, client.bottom}, below{0, h, client.right, client.bottom};
        ::FillRect(dc, &right, grey);
        ::FillRect(dc, &below, grey);
        ::DeleteObject(grey);
    }
    s->controlsNeedRepaint = s->backgroundNeedsRepaint = 1;
    ::SetBkMode(dc, TRANSPARENT);
    SCtrlPaint(s);
    if (e && e->afterPaint)
        e->afterPaint(e);
    if (memory) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // in before the DC and the bitmap are deleted.
        if (oldBitmap)
            ::SelectObject(memory, oldBitmap);
        ::DeleteDC(memory);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
    s->memoryDC = nullptr;
    NSMSetZoom(zx, zy);
    s->dc = nullptr;
    ::EndPaint(window, &ps);
}

void Mouse(HWND window, SCtrlSurface* s, NSMWindowEntry* e, UINT message, WPARAM wParam, LPARAM lParam) {
    // Any button message ends a running repeat. A plain move does not; Timer itself stops when the
    // mouse is no longer on the control.
    if (message != WM_MOUSEMOVE)
        StopRepeat(window);
    const DWORD now = timeGetTime();
    // NSMTrackTip needs the raw press, since the next line may turn it into a double click, which
    // the tip code does not test for.
    const UINT pressed = message;
    message = NSMClickMessage(message, now);
    // The cast to short keeps the sign: with the mouse captured, a position left of the window
    // arrives as 0xFFFB and must become -5.
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    SCtrlMouse(s, x, y, message, static_cast<UINT>(wParam));
    NSMTrackTip(window, e, pressed);
    NSMProgramState& st = NSMState();
    const int32_t code = st.repeatCode;
    st.repeatCode = 0;
    if ((code == NSM_TICK_PAGE_DOWN || code == NSM_TICK_PAGE_UP || code == NSM_TICK_BUTTON) && s->hover) {
        g_repeat.control = s->hover;
        UINT delay = 400;
        if (code == NSM_TICK_BUTTON)
            delay = static_cast<UINT>(e->firstRepeatDelay);
        else if (code == NSM_TICK_PAGE_DOWN && IsFaderFamily(s->hover) && (s->interaction & 0x40))
            delay = 800;
        // The tick code doubles as the timer id, which lets Timer pass the id straight on as the
        // message.
        g_repeat.timer = ::SetTimer(window, static_cast<UINT_PTR>(code), delay, nullptr);
        g_repeat.steps = 0;
        g_repeat.x = static_cast<int32_t>(x / NSMZoomX());
        g_repeat.y = static_cast<int32_t>(y / NSMZoomY());
    }
}

void Timer(HWND window, SCtrlSurface* s, NSMWindowEntry* e, UINT_PTR id) {
    if (!g_repeat.control || g_repeat.control != s->hover) {
        StopRepeat(window);
        return;
    }
    // The first tick swaps the first delay for the repeat interval. An interval of 0 starts no new
    // timer, so the button gets this one step and no more.
    if (g_repeat.steps == 0) {
        ::KillTimer(window, id);
        UINT next = 100;
        if (id == static_cast<UINT_PTR>(NSM_TICK_BUTTON))
            next = static_cast<UINT>(e->repeatInterval);
        g_repeat.timer = next ? ::SetTimer(window, id, next, nullptr) : 0;
    }
    ++g_repeat.steps;
    SCtrlMouse(g_repeat.control, g_repeat.x, g_repeat.y, static_cast<UINT>(id), 0);
}

// Pulls back a window that NSMCheckOnScreen finds out of reach. The value 1 resets the left edge
// and 2 the top edge to 0; width and height are taken beforehand so that the window keeps its
// size.
void KeepOnDesktop(HWND window, bool* moved) {
    RECT r;
    ::GetWindowRect(window, &r);
    const int off = NSMCheckOnScreen(&r);
    *moved = off != 0;
    if (!off)
        return;
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    ::GetWindowPlacement(window, &p);
    RECT& n = p.rcNormalPosition;
    const int w = n.right - n.left, h = n.bottom - n.top;
    if (off & 1)
        n.left = 0;
    if (off & 2)
        n.top = 0;
    n.right = n.left + w;
    n.bottom = n.top + h;
    ::SetWindowPlacement(window, &p);
}

} // namespace

// Unpacks six words, the zoom as a float at byte 24, and the 44 bytes of a WINDOWPLACEMENT at byte
// 28. The seventh word read is the bit pattern of that float, hence the second copy. With valid
// pointers out is filled even when the result is false, so a caller must check the result before
// using a record.
bool NSMReadStateRecord(const ProjektInfo* project, NSMStateRecord* out) {
    if (!project || !out)
        return false;
    const uint8_t* at = project->pi_MasterFX.mf_MixerArea;
    int32_t words[7];
    std::memcpy(words, at, sizeof words);
    out->flags = words[0];
    out->firstVisible = words[1];
    out->visiblePlusOne = words[2];
    out->secondCountPlusOne = words[3];
    out->collapsed = words[4];
    out->mixerHeight = words[5];
    std::memcpy(&out->zoomY, at + 24, 4);
    int32_t p[11];
    std::memcpy(p, at + 28, sizeof p);
    WINDOWPLACEMENT& w = out->placement;
    w.length = static_cast<UINT>(p[0]);
    w.flags = static_cast<UINT>(p[1]);
    w.showCmd = static_cast<UINT>(p[2]);
    w.ptMinPosition = {p[3], p[4]};
    w.ptMaxPosition = {p[5], p[6]};
    w.rcNormalPosition = {p[7], p[8], p[9], p[10]};
    // A record of another size is no record of ours.
    return (out->flags & 1) && (w.length == 0 || w.length == kNSMPlacementBytes);
}

// The layout must match NSMReadStateRecord byte for byte. Members are written one by one, so the
// order and padding of the structs have no effect on the stored bytes.
void NSMWriteStateRecord(ProjektInfo* project, const NSMStateRecord& r) {
    if (!project)
        return;
    uint8_t* at = project->pi_MasterFX.mf_MixerArea;
    static_assert(sizeof project->pi_MasterFX.mf_MixerArea >= kNSMStateRecordBytes);
    const int32_t words[6] = {r.flags,     r.firstVisible, r.visiblePlusOne, r.secondCountPlusOne,
                              r.collapsed, r.mixerHeight};
    PutWords(at, words, 6);
    std::memcpy(at + 24, &r.zoomY, 4);
    const WINDOWPLACEMENT& w = r.placement;
    const int32_t p[11] = {static_cast<int32_t>(w.length),
                           static_cast<int32_t>(w.flags),
                           static_cast<int32_t>(w.showCmd),
                           w.ptMinPosition.x,
                           w.ptMinPosition.y,
                           w.ptMaxPosition.x,
                           w.ptMaxPosition.y,
                           w.rcNormalPosition.left,
                           w.rcNormalPosition.top,
                           w.rcNormalPosition.right,
                           w.rcNormalPosition.bottom};
    PutWords(at + 28, p, 11);
}

void NSMInitWindowRegistry() {
    ListInit(&g_entries, &g_entryCount);
    g_registryReady = true;
}

void NSMRegisterWindowClass(int zoom) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = NSMWindowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hIcon = ::LoadIconA(wc.hInstance, MAKEINTRESOURCEA(101));
    wc.hIconSm = wc.hIcon;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = zoom ? kZoomClassName : kClassName;
    // CS_DBLCLKS is left out, so Windows sends the second press as an ordinary one and
    // NSMClickMessage forms the double clicks. The zoom class asks for a full repaint on a size
    // change.
    wc.style = zoom ? (CS_HREDRAW | CS_VREDRAW) : 0;
    ::RegisterClassExA(&wc);
}

HWND NSMCreateMixerWindow(SCtrlSurface* s, const char* caption, HWND parent) {
    if (!s)
        return nullptr;
    if (!parent && GetMixerServices().mainFrameWindow)
        parent = GetMixerServices().mainFrameWindow();
    DWORD style = 0, exStyle = 0;
    // SCW_CHILD wins over SCW_CAPTION, and a surface with neither becomes a bare popup. None of
    // the styles includes WS_VISIBLE, so the window starts hidden.
    if (s->windowFlags & SCW_CHILD)
        style = WS_CHILD;
    else if (s->windowFlags & SCW_CAPTION) {
        exStyle = WS_EX_TOOLWINDOW;
        style = WS_CAPTION | WS_SYSMENU;
    } else
        style = WS_POPUP;
    const int w = static_cast<int>(s->width * s->zoomX), h = static_cast<int>(s->height * s->zoomY);
    NSMPanel* panel = NSMPanelOf(static_cast<ProjektInfo*>(s->owner));
    const int x = panel ? panel->windowX : 10, y = panel ? panel->windowY : 10;
    return ::CreateWindowExA(exStyle, kClassName, caption ? caption : "", style, x, y, w, h, parent, nullptr,
                             ::GetModuleHandleA(nullptr), nullptr);
}

void NSMUnregisterWindowKind(int32_t kind) {
    if (!g_registryReady)
        return;
    TListNode* n = ListFirst(&g_entries);
    while (n) {
        // The successor is fetched before ListRemove unlinks the node. The casts from node to
        // entry need the node to be the entry's first member.
        TListNode* next = ListNext(n);
        if (reinterpret_cast<NSMWindowEntry*>(n)->kind == kind) {
            ListRemove(n, &g_entryCount, 0);
        }
        n = next;
    }
}

void NSMRegisterWindow(NSMWindowEntry* e, int32_t kind, SCtrlSurface* surface) {
    if (!e)
        return;
    if (!g_registryReady)
        NSMInitWindowRegistry();
    // This must precede the memset: if e itself is already listed, clearing its node first would
    // leave its neighbours linked to a wiped entry. It also keeps one entry per kind, which
    // NSMFindWindowEntryByKind relies on.
    NSMUnregisterWindowKind(kind);
    // The window member becomes null as well, so NSMFindWindowEntry finds the entry only once that
    // member is filled. The caller's entry itself is linked into the list and must stay at its
    // address until it is unregistered.
    std::memset(static_cast<void*>(e), 0, sizeof *e);
    e->kind = kind;
    e->firstRepeatDelay = 400;
    e->repeatInterval = 100;
    e->surface = surface;
    char folder[MAX_PATH];
    NSMGetBitmapFolder(folder, sizeof folder);
    NSMInitBitmapCache(&e->bitmaps, folder);
    ListAddTail(&g_entries, &e->node, &g_entryCount, 0);
}

NSMWindowEntry* NSMFindWindowEntry(HWND window) {
    // A null window is refused, since it would otherwise match an entry whose window is not filled
    // yet.
    if (!g_registryReady || !window)
        return nullptr;
    for (TListNode* n = ListFirst(&g_entries); n; n = ListNext(n))
        if (reinterpret_cast<NSMWindowEntry*>(n)->window == window)
            return reinterpret_cast<NSMWindowEntry*>(n);
    return nullptr;
}

NSMWindowEntry* NSMFindWindowEntryByKind(int32_t kind) {
    if (!g_registryReady)
        return nullptr;
    for (TListNode* n = ListFirst(&g_entries); n; n = ListNext(n))
        if (reinterpret_cast<NSMWindowEntry*>(n)->kind == kind)
            return reinterpret_cast<NSMWindowEntry*>(n);
    return nullptr;
}

int32_t NSMGetWindowKind(HWND window) {
    NSMWindowEntry* e = NSMFindWindowEntry(window);
    return e ? e->kind : 0;
}

SCtrlSurface* NSMSurfaceFromWindow(HWND window) {
    if (!window)
        return nullptr;
    // Kind 1 is looked up through the current mixer project and not through its entry, which is
    // why the loop below skips that kind. The handle of the surface's editor leads to the surface
    // too.
    if (SCtrlSurface* s = NSMGetPanel(GetMixerProject(), 1))
        if (s->window == window || s->editor == window)
            return s;
    if (!g_registryReady)
        return nullptr;
    for (TListNode* n = ListFirst(&g_entries); n; n = ListNext(n)) {
        auto* e = reinterpret_cast<NSMWindowEntry*>(n);
        if (e->kind != 1 && e->surface && (e->window == window || e->surface->editor == window))
            return e->surface;
    }
    return nullptr;
}

UINT NSMClickMessage(UINT message, DWORD time) {
    DWORD* last = message == WM_LBUTTONDOWN   ? &g_lastLeft
                  : message == WM_RBUTTONDOWN ? &g_lastRight
                                              : nullptr;
    if (!last)
        return message;
    // Presses at 1000 and 1300 ms with a double-click time of 500 give a double click. Clearing
    // the stored time then makes a third quick press a new single one. Left and right keep their
    // own times, so mixed buttons do not pair up.
    if (*last && time > *last && time - *last <= ::GetDoubleClickTime()) {
        *last = 0;
        return message == WM_LBUTTONDOWN ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK;
    }
    *last = time;
    return message;
}

uint32_t NSMWheelCode(int delta, bool shift, bool ctrl, bool stepping) {
    // Shift takes precedence over Ctrl, and only the sign of delta counts, not its size. A turn
    // down with Shift gives 0x20613; a turn up with Ctrl and stepping gives 0x21913.
    uint32_t code = delta > 0 ? 0x20113u : 0x20213u;
    if (shift)
        code += 0x400;
    else if (ctrl)
        code += 0x800;
    if (stepping)
        code += 0x1000;
    return code;
}

void NSMResetHostState() {
    g_repeat = RepeatState{};
    g_lastLeft = g_lastRight = 0;
}

LRESULT CALLBACK NSMWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SCtrlSurface* s = NSMSurfaceFromWindow(window);
    NSMWindowEntry* e = NSMFindWindowEntry(window);
    // A closing surface is cut off here, so its controls and the entry's callbacks get no more
    // messages from this procedure.
    if (!s || (s->windowFlags & SCW_CLOSING) || !e)
        return ::DefWindowProcA(window, message, wParam, lParam);
    s->window = window;
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        if (e->onDestroy)
            e->onDestroy(window, message, wParam, lParam);
        StopRepeat(window);
        if (GetMixerServices().mainFrameWindow)
            if (HWND frame = GetMixerServices().mainFrameWindow())
                ::SetActiveWindow(frame);
        return 1;
    case WM_MOVE:
        if (e->kind == 1)
            NSMSaveMixerState(GetMixerProject(), 0);
        if (NSMPanel* panel = NSMPanelOf(static_cast<ProjektInfo*>(s->owner))) {
            panel->windowX = static_cast<short>(LOWORD(lParam));
            panel->windowY = static_cast<short>(HIWORD(lParam));
        }
        return 0;
    case WM_SIZE:
        if (e->onSize)
            e->onSize(window, message, wParam, lParam);
        return 0;
    case WM_ACTIVATE:
        s->controlsNeedRepaint = 1;
        return 0;
    case WM_ERASEBKGND:
        s->backgroundNeedsRepaint = 1;
        return 1;
    case WM_GETMINMAXINFO:
        return 0;
    case WM_WINDOWPOSCHANGED: {
        bool moved = false;
        KeepOnDesktop(window, &moved);
        // DefWindowProc derives WM_MOVE and WM_SIZE from this message. After a pull-back it is
        // skipped, because SetWindowPlacement causes a newer message when it moves the window.
        return moved ? 0 : ::DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_HELP:
        if (GetMixerServices().winHelp)
            GetMixerServices().winHelp(98705);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        NSMWindowHandler h = message == WM_KEYDOWN ? e->onKey : e->onKeyUp;
        if (h && h(window, message, wParam, lParam))
            return 0;
        if (s->windowFlags & SCW_CAPTION)
            if (HWND frame =
                    GetMixerServices().mainFrameWindow ? GetMixerServices().mainFrameWindow() : nullptr)
                return ::PostMessageA(frame, message, wParam, lParam);
        return 1;
    }
    case WM_CHAR:
        // Characters use the same onKey callback as WM_KEYDOWN, so a handler must look at the
        // message to tell them apart.
        if (e->onKey && e->onKey(window, message, wParam, lParam))
            return 0;
        return ::DefWindowProcA(window, message, wParam, lParam);
    case WM_COMMAND:
        if (s->editor && reinterpret_cast<HWND>(lParam) == s->editor)
            return 0;
        if (lParam == 0) {
            if (e->onMenuCommand && e->onMenuCommand(window, message, wParam, lParam))
                return 0;
            if (HWND frame =
                    GetMixerServices().mainFrameWindow ? GetMixerServices().mainFrameWindow() : nullptr)
                return ::PostMessageA(frame, message, wParam, lParam);
            return 0;
        }
        if (e->onControlCommand) {
            e->onControlCommand(window, message, wParam, lParam);
            return 0;
        }
        return ::DefWindowProcA(window, message, wParam, lParam);
    case WM_TIMER:
        // The ids 528 to 530 belong to the auto-repeat, so a window's own timer needs an id
        // outside them to reach onTimer.
        if (wParam >= 528 && wParam <= 530)
            Timer(window, s, e, wParam);
        else if (e->onTimer)
            e->onTimer(window, message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        Mouse(window, s, e, message, wParam, lParam);
        return 0;
    case WM_RBUTTONUP:
        StopRepeat(window);
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel acts on the hovered control. Direction and keys travel in the code, and the
        // value is a fixed -1.0.
        if (s->hover) {
            const int delta = static_cast<short>(HIWORD(wParam));
            const uint32_t code =
                NSMWheelCode(delta, (LOWORD(wParam) & MK_SHIFT) != 0, (LOWORD(wParam) & MK_CONTROL) != 0,
                             (s->interaction & 0x40) != 0);
            SCtrlSetValue(s->hover, -1.0, code);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture is gone, perhaps to another window, so a release may not arrive and the
        // press is undone here. When the surface itself held the capture, the hovered control is
        // reset instead.
        if (SCtrl* c = s->captured) {
            if (c == s)
                c = s->hover;
            if (c) {
                c->state &= ~(0x10u | 0x10000u);
                if (c->state & 0x80000) {
                    c->state &= ~0x80000u;
                    SCtrlRedraw(c);
                }
            }
            s->captured = nullptr;
        }
        return 0;
    case WM_PAINT:
        Paint(window, s, e);
        return 0;
    default:
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

int NSMCallValueTipHook(void* info, HWND window, void* toolTip, int32_t kind, int32_t query) {
    NSMWindowEntry* e = NSMFindWindowEntryByKind(kind);
    return e && e->valueTip ? e->valueTip(info, toolTip, window, kind, query) : 0;
}

int NSMHoverTip(const NSMWindowEntry* e, RECT* rect, uint32_t* stringId) {
    const SCtrl* c = e && e->surface ? e->surface->hover : nullptr;
    if (!c || c->kind == SCTRL_METER || c->kind == SCTRL_DRAGBAR)
        return 0;
    // A strip's controls have their rows in the track table.
    const NSMControlDef* row = NSMFindRowById(e->masterTable, c->id);
    if (!row)
        row = NSMFindRowById(e->trackTable, c->id);
    // Help id 0 means no tip, as with TRACKINFO2_BUTTON; rect and stringId are then left
    // untouched.
    if (!row || !row->helpId)
        return 0;
    if (rect)
        *rect = RECT{c->left, c->top, c->left + c->width, c->top + c->height};
    if (stringId)
        *stringId = row->helpId;
    return 1;
}

void NSMTrackTip(HWND window, NSMWindowEntry* e, UINT message) {
    ProjektInfo* project = GetMixerProject();
    auto* tip = project ? static_cast<CWOX_ToolTip*>(project->pi_MixerToolTip) : nullptr;
    SCtrlSurface* s = e ? e->surface : nullptr;
    if (!tip || !tip->m_hWnd || !s)
        return;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN) {
        tip->Suspend();
        return;
    }
    if (message != WM_MOUSEMOVE)
        return;
    // While a fader is dragged, the value tip callback is asked and the help tip is left as it is.
    if (s->captured && SCtrlAsFader(s->captured)) {
        NSMCallValueTipHook(nullptr, window, tip, e->kind, 1);
        return;
    }
    RECT r{};
    uint32_t id = 0;
    const char* text = NSMHoverTip(e, &r, &id) ? NSMHelpText(id) : "";
    if (!text[0]) {
        tip->StopTimer();
        return;
    }
    // Skin coordinates into the window's client pixels.
    const double zx = NSMZoomX(), zy = NSMZoomY();
    const RECT client{static_cast<LONG>(r.left * zx), static_cast<LONG>(r.top * zy),
                      static_cast<LONG>(r.right * zx), static_cast<LONG>(r.bottom * zy)};
    tip->UpdateToolText(text, kNSMTipTool, client);
    tip->Activate();
    tip->TrackMouse();
}

void NSMSaveMixerState(ProjektInfo* project, int slot) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    NSMPanel* panel = NSMPanelOf(project);
    if (!s || !panel || slot != 0)
        return;
    NSMStateRecord r{};
    // The old record is read first so that the stored placement survives when there is no live
    // window. The result is not needed, as the flag is set right below.
    NSMReadStateRecord(project, &r);
    r.flags |= 1;
    r.firstVisible = s->firstStrip;
    r.visiblePlusOne = s->visibleStrips + 1;
    r.secondCountPlusOne = 1;
    r.collapsed = static_cast<int32_t>(panel->collapsed);
    r.mixerHeight = NSMGetLayout(1)->mixerHeight;
    r.zoomY = static_cast<float>(s->zoomY);
    if (s->window && ::IsWindow(s->window)) {
        r.placement.length = sizeof(WINDOWPLACEMENT);
        ::GetWindowPlacement(s->window, &r.placement);
        // GetWindowPlacement needs the real structure size, while NSMReadStateRecord accepts just
        // 0 or this constant.
        r.placement.length = kNSMPlacementBytes;
    }
    NSMWriteStateRecord(project, r);
}

BOOL NSMFitWindow(ProjektInfo* project, int width, int height, int keepCorner, int) {
    SCtrlSurface* s = NSMGetPanel(project, 1);
    if (!s || !s->window)
        return FALSE;
    if (width == -1)
        width = static_cast<int>(s->width * s->zoomX);
    if (height == -1)
        height = static_cast<int>(s->height * s->zoomY);
    RECT window, client;
    ::GetWindowRect(s->window, &window);
    ::GetClientRect(s->window, &client);
    // width and height are client sizes, so the frame is added: an outer width of 816 around a
    // client width of 800 turns 600 into 616.
    const int w = width + (window.right - window.left) - client.right;
    const int h = height + (window.bottom - window.top) - client.bottom;
    int x = window.left, y = window.top;
    const NSMLayout* l = NSMGetLayout(1);
    // Holds the bottom right corner: with the right edge at 900 and an outer width of 600, the
    // left edge moves to 300. This needs a 15 pixel high strip at the new top to touch the screen,
    // so that the window can still be grabbed; otherwise the top left corner stays.
    if (keepCorner && !(l->flagsA & NSMA_HIDEFX_BUTTON)) {
        const int nx = window.right - w, ny = window.bottom - h;
        RECT test{nx, ny, nx + w + 20, ny + 15}, screen, hit;
        NSMVirtualScreenRect(&screen);
        if (::IntersectRect(&hit, &test, &screen)) {
            x = nx;
            y = ny;
        }
    }
    return ::MoveWindow(s->window, x, y, w, h, TRUE);
}

void NSMPrimaryScreenRect(RECT* out) {
    if (out)
        *out = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

void NSMVirtualScreenRect(RECT* out) {
    if (!out)
        return;
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    *out = {x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    if (out->right == 0 || out->bottom == 0)
        NSMPrimaryScreenRect(out);
}

void NSMUsableDesktop(RECT* out) {
    if (!out)
        return;
    RECT primary, work{};
    NSMVirtualScreenRect(out);
    NSMPrimaryScreenRect(&primary);
    if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = primary;
    // The work area is that of the primary monitor, so it applies only where that monitor forms
    // the outer edge. With two monitors of 1920 by 1080 side by side and a 40 pixel taskbar below,
    // bottom becomes 1040 and right stays 3840.
    if (out->right == primary.right)
        out->right = work.right;
    if (out->bottom == primary.bottom)
        out->bottom = work.bottom;
}

// Returns what KeepOnDesktop has to correct: 1 the horizontal position, 2 the vertical one, 3
// both, 0 nothing.
int NSMCheckOnScreen(const RECT* rect) {
    if (!rect)
        return 0;
    RECT d;
    NSMUsableDesktop(&d);
    if (d.right > d.left + 15)
        d.right -= 15;
    if (d.bottom > d.top + 15)
        d.bottom -= 15;
    RECT hit;
    if (::IntersectRect(&hit, rect, &d)) {
        // At least 10 pixels must show in both directions. With a desktop bottom of 1040, trimmed
        // to 1025 above, a top edge at 1020 shows 5 pixels and gives 2. Height is tested first and
        // decides when both are short.
        if (hit.bottom - hit.top < 10)
            return 2;
        if (hit.right - hit.left < 10)
            return 1;
        return 0;
    }
    // Nothing overlaps, but a side edge lies within the desktop's width, so only the vertical
    // position is wrong.
    if ((rect->left > d.left && rect->left < d.right) || (rect->right > d.left && rect->right < d.right))
        return 2;
    return 3;
}

int NSMIsMixerOpen() {
    // IsWindow catches a handle whose window has been destroyed since it was set.
    return g_mixerWindow && ::IsWindow(g_mixerWindow) ? 1 : 0;
}

HWND NSMGetMixerWindow(ProjektInfo* project) {
    if (!project)
        return g_mixerWindow;
    SCtrlSurface* s = NSMGetPanel(project, 1);
    return s ? s->window : nullptr;
}

void NSMSetMixerWindow(HWND window) {
    g_mixerWindow = window;
}

// Text beyond 128 characters is cut off. The arguments must fit the format as for printf.
void NSMWarning(const char* format, ...) {
    char text[129];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    ::MessageBoxA(nullptr, text, nullptr, MB_ICONWARNING);
}
