/*
 * Turns the key messages of a movie or a dialog into cursor steps, playback and one-frame
 * previews. RouteArrangerKey and RouteKeyToArrangement filter a message, then offer a key-down to
 * the wizard hook, the arrow handler and the playback handler in that order until one takes it. A
 * first arrow press steps once; a repeating one starts a thread timer whose ticks step on through
 * StepCursor. File-level state joins press and release: playback stopped by a step is resumed, and
 * a preview gives back the range end it borrowed.
 */
#include "views/ArrangerKeys.h"

#include "audio/Playback.h"
#include "core/ServiceSeams.h"
#include "audio/samples/PlaybackState.h"
#include "model/ArrangerMouse.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/VipTime.h"
#include "model/records/ProjektInfo.h"
#include "views/ArrangerInput.h"
#include "views/DocCommands.h"

#include <afxwin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace views {

namespace {

constexpr uint32_t kLeft = VK_LEFT, kRight = VK_RIGHT;

// Playback stopped for a step goes on when the arrow goes up.
bool g_resumeAfterStep = false; // GUI thread only
// The arrangement of the running frame preview and the end of its range before the preview.
ProjektInfo* g_previewed = nullptr; // GUI thread only
int32_t g_previewedRangeEnd = 0;    // GUI thread only

// One held arrow's repeat. `runs` is true only while `timer` holds a live id, and ArrowRepeat{} is
// the idle state; assigning it over a live timer would lose the id needed to kill it.
struct ArrowRepeat {
    bool runs = false;
    ProjektInfo* arrangement = nullptr;
    // The current arrangement, measured on when the stepped one is not shown.
    ProjektInfo* other = nullptr;
    // Tick-clock time of the previous tick; -1 until the first tick has run.
    int64_t last = -1;
    UINT_PTR timer = 0;
};
ArrowRepeat g_repeat; // GUI thread only

// GetKeyState sets the top bit of its signed 16-bit result while the key is down, so held means
// negative; the toggle bit at the bottom has no effect on the sign.
bool Held(int vk) {
    return GetKeyState(vk) < 0;
}

bool Playing() {
    return IsPlayingFlagSet();
}

// The cursor is the START marker; a movie without one gets it where its cursor stands.
void StepCursor(ProjektInfo* a, uint32_t key, int32_t repeat, uint32_t keyFlags, int32_t speed, ProjektInfo* other) {
    if (!GetRangeStartMarker(a))
        SetCursorToPosition(a, a->RangeInfo.ri_Left);
    // The speed is -1 for a single press and 10 for a timer tick; `other` is null unless a repeat
    // steps an arrangement that is not visible.
    HandleMarkerKey(a, key, repeat, keyFlags, speed, other);
}

// Called when the thread that set the timer dispatches its messages, so g_repeat needs no lock.
// The arrows are read afresh on each tick, which ends the repeat even when the key-up was never
// routed here.
void CALLBACK RepeatTimer(HWND, UINT, UINT_PTR, DWORD) {
    ArrowKeyRepeatTick(static_cast<int64_t>(GetTickCount64()), Held(VK_LEFT), Held(VK_RIGHT));
}

// The buffer takes 15 characters and the terminator. A longer class name is cut off, which is
// harmless to the comparison, as a cut name can never equal the four letters tested.
bool IsEditControl(HWND window) {
    char name[16] = {};
    return window && GetClassNameA(window, name, sizeof name) > 0 && _stricmp(name, "Edit") == 0;
}

} // namespace

bool HandleArrowKeyDown(uint32_t key, int32_t repeat, uint32_t keyFlags, ProjektInfo* a) {
    if (!a)
        a = GetCurrentArrangement();
    const uint32_t arrow = ArrowKeyFor(key, Held(VK_LEFT), Held(VK_RIGHT));
    if (!a || !arrow)
        return false;
    // The key counts as taken even while a repeat already runs: StartArrowKeyRepeat then returns
    // at once, so the keyboard's own repeat messages add no steps to those of the timer.
    if (keyFlags & ARRANGER_KEY_REPEATING) {
        StartArrowKeyRepeat(arrow, repeat, keyFlags, a);
        return true;
    }
    // Read before the stop below, which would change the answer.
    g_resumeAfterStep = Playing();
    if (g_resumeAfterStep)
        StopPlaybackAndSetMarker(a, 1);
    StepCursor(a, arrow, repeat, keyFlags, -1, nullptr);
    return true;
}

bool HandlePlaybackKeyDown(uint32_t key, int32_t, uint32_t keyFlags, ProjektInfo* a) {
    if (!a)
        a = GetCurrentArrangement();
    if (!a)
        return false;
    PlaybackKeyState s;
    s.repeating = (keyFlags & ARRANGER_KEY_REPEATING) != 0;
    s.modifiers = Held(VK_SHIFT) || Held(VK_CONTROL) || Held(VK_MENU);
    s.extended = (keyFlags & ARRANGER_KEY_EXTENDED) != 0;
    s.playing = Playing();
    s.framePreviewRuns = IsScrubbing();
    // PlaybackKeyDown decides from plain values and this switch carries the decision out. Handled
    // does nothing but still returns true, so that the key goes no further.
    switch (PlaybackKeyDown(key, s)) {
    case PlaybackKey::NotHandled:
        return false;
    case PlaybackKey::Handled:
        return true;
    case PlaybackKey::TogglePlayback:
        TogglePlayback(a, 0);
        return true;
    case PlaybackKey::StopAndSetMarker:
        StopPlaybackAndSetMarker(a, 1);
        return true;
    case PlaybackKey::StartFramePreview: {
        // One frame from the cursor.
        const double rate = a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
        // At 25 frames a second one frame lasts 1000 / 25 = 40 ms, which is 1920 samples at 48000
        // a second. The floor of 1 matters because StartFramePreview refuses a length of 0.
        const int32_t frame = std::max(static_cast<int32_t>(VipMsToSamples(a, 1000.0 / rate)), 1);
        StartFramePreview(a, frame, a->RangeInfo.ri_Left);
        return true;
    }
    }
    return false;
}

bool HandlePlaybackKeyUp(uint32_t key, ProjektInfo* a) {
    if (!a)
        a = GetCurrentArrangement();
    // The && keeps EndFramePreview from running for any key but the down arrow; releasing a pad
    // key does not end its preview here.
    const bool ended = key == VK_DOWN && EndFramePreview(a);
    if (!g_resumeAfterStep || (key != kLeft && key != kRight))
        return ended;
    // Cleared before the toggle, and also when there is no arrangement, so one stop leads to one
    // restart at most.
    g_resumeAfterStep = false;
    if (a)
        TogglePlayback(a, 0);
    return a != nullptr;
}

void StartFramePreview(ProjektInfo* a, int32_t length, int32_t position) {
    if (!a || length <= 0)
        return;
    if (IsScrubbing()) {
        if (Playing())
            return;
        EndFramePreview(a);
    }
    // Must stand between ending the earlier preview and StartScrub. Sooner, it would save the
    // range end borrowed by the old preview; later, the one borrowed by the new.
    g_previewedRangeEnd = a->RangeInfo.ri_Right;
    StartScrub(a, length, position);
    // Whether the scrub began is read back from IsScrubbing. Only then is the arrangement noted,
    // as EndFramePreview writes the saved range end into the one noted here.
    if (!IsScrubbing())
        return;
    g_previewed = a;
    PlayRequestedScrub(a);
}

bool PlayRequestedScrub(ProjektInfo* a) {
    // Taking the requests comes last in the condition, so they stay pending when there is no
    // arrangement or no scrub to play them.
    if (!a || !IsScrubbing() || TakeScrubPlayRequests() <= 0)
        return false;
    TogglePlayback(a, 0);
    return true;
}

bool EndFramePreview(ProjektInfo*) {
    // The parameter is ignored: the gesture knows which arrangement is scrubbed, and that need not
    // be the current one by now. A scrub not begun by StartFramePreview is ended too, but without
    // writing back a range end.
    ProjektInfo* previewed = GetArrangerGesture().ag_ScrubArrangement;
    if (!previewed)
        return false;
    EndScrub(previewed);
    // The marked range the preview borrowed comes back with the cursor.
    if (previewed == g_previewed && IsOpenArrangement(previewed))
        previewed->RangeInfo.ri_Right = g_previewedRangeEnd;
    g_previewed = nullptr;
    return true;
}

namespace {
ArrangerWizardKeyHook g_wizardKeys = nullptr; // set at start-up, by the wizards
} // namespace

void SetArrangerWizardKeyHook(ArrangerWizardKeyHook hook) {
    NoteServiceSeam("SetArrangerWizardKeyHook", hook != nullptr);
    g_wizardKeys = hook;
}

bool RouteArrangerKey(const MSG& msg, ProjektInfo* a) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)
        return false;
    const uint32_t key = static_cast<uint32_t>(msg.wParam);
    const bool ownKey = key == VK_SPACE || key == VK_LEFT || key == VK_RIGHT || key == VK_NUMPAD0;
    if (ownKey && IsEditControl(msg.hwnd))
        return false;
    if (!a || !IsOpenArrangement(a))
        return false;
    // The upper word moves lParam bit 30 (key was down before) to bit 14, 0x4000, and bit 24
    // (extended key) to bit 8, 0x100, the values of the ARRANGER_KEY flags.
    const uint32_t flags = HIWORD(msg.lParam);
    const int32_t repeat = LOWORD(msg.lParam);
    if (msg.message == WM_KEYUP) {
        HandlePlaybackKeyUp(key, a);
        return false; // the release goes on to the window
    }
    // Asked before the arrangement's handlers, so that a wizard can claim a key they would also
    // take.
    if (g_wizardKeys && g_wizardKeys(key, msg.wParam, msg.lParam))
        return true;
    return HandleArrowKeyDown(key, repeat, flags, a) || HandlePlaybackKeyDown(key, repeat, flags, a);
}

namespace {

// The dialog's parent as the keys see it: its owner, else its parent window, else its frame.
CWnd* KeyParentOf(CWnd* dialog) {
    // FromHandlePermanent finds only windows with a lasting C++ object. A temporary wrapper would
    // be a plain CWnd without the window's own PreTranslateMessage, so a window lacking such an
    // object is passed over for the next candidate.
    const HWND h = dialog->GetSafeHwnd();
    if (HWND owner = h ? ::GetWindow(h, GW_OWNER) : nullptr)
        if (CWnd* w = CWnd::FromHandlePermanent(owner))
            return w;
    if (HWND parent = h ? ::GetParent(h) : nullptr)
        if (CWnd* w = CWnd::FromHandlePermanent(parent))
            return w;
    return dialog->GetParentFrame();
}

} // namespace

int RouteKeyToArrangement(CWnd* dialog, MSG* msg, ProjektInfo* a, bool passToFrames) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_KEYUP))
        return 0;
    const uint32_t key = static_cast<uint32_t>(msg->wParam);
    const bool ownKey = key == VK_SPACE || key == VK_LEFT || key == VK_RIGHT || key == VK_NUMPAD0;
    if (ownKey && (msg->message == WM_KEYUP || IsEditControl(msg->hwnd)))
        return 0;
    if (!a)
        a = GetCurrentArrangement();
    if (a && IsOpenArrangement(a)) {
        const uint32_t flags = HIWORD(msg->lParam);
        const int32_t repeat = LOWORD(msg->lParam);
        if (msg->message == WM_KEYDOWN) {
            if ((g_wizardKeys && g_wizardKeys(key, msg->wParam, msg->lParam)) ||
                HandleArrowKeyDown(key, repeat, flags, a) || HandlePlaybackKeyDown(key, repeat, flags, a) ||
                HandlePlaybackKeyUp(key, a))
                return 1;
        } else if (HandlePlaybackKeyUp(key, a)) {
            return 1;
        }
    }
    if (!passToFrames || !dialog || !dialog->GetSafeHwnd())
        return 0;
    if (CFrameWnd* top = dialog->GetTopLevelFrame(); top && top->InModalState())
        return 0;
    CWnd* parent = KeyParentOf(dialog);
    // Offering the message to the dialog itself again could lead straight back into this function.
    if (!parent || parent == dialog)
        return 0;
    if (parent->PreTranslateMessage(msg))
        return 1;
    // The frame is asked only if it differs from the parent, which has already declined the
    // message.
    CFrameWnd* frame = parent->GetParentFrame();
    return frame && frame != parent && frame->PreTranslateMessage(msg) ? 1 : 0;
}

void StartArrowKeyRepeat(uint32_t key, int32_t repeat, uint32_t keyFlags, ProjektInfo* a) {
    if (g_repeat.runs)
        return;
    g_repeat = ArrowRepeat{};
    g_repeat.arrangement = a;
    g_repeat.other = a && !IsVisibleArrangement(a) ? GetCurrentArrangement() : nullptr;
    if (a)
        StepCursor(a, key, repeat, keyFlags, -1, g_repeat.other);
    // With a null window the timer belongs to the thread and Windows chooses its id, so the
    // returned value must be kept for KillTimer.
    g_repeat.timer = SetTimer(nullptr, 0, static_cast<UINT>(GetKeyRepeatInterval()), &RepeatTimer);
    // Without a timer each press still steps once.
    g_repeat.runs = g_repeat.timer != 0;
}

int32_t ArrowKeyRepeatTick(int64_t now, bool leftHeld, bool rightHeld) {
    if (!g_repeat.runs)
        return 0;
    ProjektInfo* a = g_repeat.arrangement;
    // The arrangement may be closed while the arrow stays down, so it is checked on every tick
    // before the pointer is used.
    if ((!leftHeld && !rightHeld) || !a || !IsOpenArrangement(a)) {
        EndArrowKeyRepeat();
        return 0;
    }
    // The direction follows the arrow held now, not the one that began the repeat; left wins when
    // both are down.
    const uint32_t key = leftHeld ? kLeft : kRight;
    const int32_t interval = GetKeyRepeatInterval();
    // A late tick catches up: with an interval of 35 ms and 110 ms since the last tick, 110 / 35
    // gives 3 whole intervals and so 3 steps.
    const int32_t steps = RepeatStepCount(now, g_repeat.last, interval);
    char line[96];
    std::snprintf(line, sizeof line, "Speed = %ld, CurentTime-s_dwPrevTime = %ld\n", static_cast<long>(interval),
                  static_cast<long>(g_repeat.last < 0 ? 0 : now - g_repeat.last));
    OutputDebugStringA(line);
    ProjektInfo* other = g_repeat.other && IsOpenArrangement(g_repeat.other) ? g_repeat.other : nullptr;
    for (int32_t i = 0; i < steps; ++i)
        StepCursor(a, key, 1, ARRANGER_KEY_REPEATING, 10, other);
    g_repeat.last = now;
    return steps;
}

bool ArrowKeyRepeatRuns() {
    return g_repeat.runs;
}

void EndArrowKeyRepeat() {
    // Killed before the reset below wipes the id. Calling this with no repeat running is harmless,
    // as the id is then 0.
    if (g_repeat.timer)
        KillTimer(nullptr, g_repeat.timer);
    g_repeat = ArrowRepeat{};
}

int32_t GetKeyRepeatInterval(bool reread) {
    static int32_t interval = -1;
    if (interval >= 0 && !reread)
        return interval;
    char text[32] = {};
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Keyboard", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // One byte less than the zeroed buffer is offered, because registry text may be stored
        // without its terminator; the last byte stays 0 whatever is read.
        DWORD type = 0, size = sizeof text - 1;
        if (RegQueryValueExA(key, "KeyboardSpeed", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            text[0] = 0;
        RegCloseKey(key);
    }
    // Kept in the static, whose -1 means not read yet, so later calls skip the registry unless
    // `reread` is set.
    interval = KeyRepeatInterval(text);
    return interval;
}

} // namespace views
