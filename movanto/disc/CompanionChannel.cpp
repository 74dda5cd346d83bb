/*
 * Keeps a table of peer windows in other running programs and exchanges registered window messages
 * with them: open, close and a sync message whose code says what is meant. RegisterHelperMessages
 * must run first, since it obtains the message numbers and announces this window; until then the
 * sends do nothing and no incoming message is recognised. Incoming messages enter through
 * HandleHelperMessage, which changes the peer table or calls the hooks. Outgoing positions, texts
 * and commands go out under the sync message's number. All of this shares one Channel, reached
 * through C().
 */
#include "disc/CompanionChannel.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "core/ServiceSeams.h"
#include "disc/DiscBurner.h"
#include "disc/RestartHelper.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "model/VipTime.h"
#include "shell/ApplicationLifeCycle.h"
#include "shell/MainFrame.h"
#include "shell/ProgramSettings.h"

#include "win32/desktopmsg.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace companion {
namespace {

// How long a send waits for a peer that does not answer; it is skipped then.
constexpr UINT kSendTimeoutMs = 5000;

// The whole state of the channel. The first count entries of peers are in use and stay without
// gaps; a message number of 0 means not registered.
struct Channel {
    UINT openMessage = 0, closeMessage = 0, syncMessage = 0;
    uint16_t sendNumber = 0; // the sync message's number, as commands are sent with it
    HWND peers[kMaxPeers] = {};
    uint16_t count = 0;
    bool syncReceived = false;
    // The handle sent with the open broadcast, kept so that the close broadcast names the same
    // window and peers can find their entry.
    HWND announced = nullptr;
    ATOM textAtom = 0;
    double divisor = 1.0;
    Hooks hooks;
};

Channel& C() {
    static Channel channel;
    return channel;
}

// Peers are served one after another and the caller waits for each, so three peers that don't
// answer can hold it for about 15 seconds.
void SendToPeers(WPARAM code, LPARAM value) {
    Channel& c = C();
    // A copy: a peer's answer during the send may add or withdraw peers.
    HWND peers[kMaxPeers];
    const int count = c.count;
    std::copy(c.peers, c.peers + count, peers);
    const UINT message = c.sendNumber;
    if (!message)
        return;
    for (int i = 0; i < count; ++i) {
        if (!peers[i])
            continue;
        DWORD_PTR answer = 0;
        ::SendMessageTimeoutA(peers[i], message, code, value, SMTO_NORMAL, kSendTimeoutMs, &answer);
    }
}

// The held text atom replaced by the text's; the new atom (0 when it could not be made).
ATOM HoldText(const char* text) {
    // A global atom is what another process can turn back into text. It is held until the next
    // text replaces it, so a peer can still read it after the send has returned. Null text only
    // releases the held atom.
    Channel& c = C();
    if (c.textAtom) {
        ::GlobalDeleteAtom(c.textAtom);
        c.textAtom = 0;
    }
    c.textAtom = text ? ::GlobalAddAtomA(text) : 0;
    return c.textAtom;
}

// The atom is made and returned even when there is no peer to send it to.
ATOM SendText(WPARAM code, const char* text) {
    const ATOM atom = HoldText(text);
    if (atom && C().count)
        SendToPeers(code, static_cast<LPARAM>(atom));
    return atom;
}

int PeerIndex(HWND w) {
    const Channel& c = C();
    for (int i = 0; i < c.count; ++i)
        if (c.peers[i] == w)
            return i;
    return -1;
}

} // namespace

void RegisterHelperMessages() {
    Channel& c = C();
    const TSaveSampleBase* settings = GetAppSettingsRecord();
    c.divisor = settings ? settings->ssb_SyncFX : 1.0;
    // The divisor scales every position sent, so zero, infinite or NaN settings fall back to 1.
    if (c.divisor == 0 || !std::isfinite(c.divisor))
        c.divisor = 1.0;
    c.openMessage = ::RegisterWindowMessageA("CmOpenMessage");
    c.closeMessage = ::RegisterWindowMessageA("CmCloseMessage");
    c.syncMessage = ::RegisterWindowMessageA("CmSyncMessage");
    // The other programs of the desktop know the window by its desktop handle.
    HWND frame = GetMainFrameHwnd();
    c.announced = frame && ::IsWindow(frame) ? win32::DesktopWindowHandle(frame) : nullptr;
    if (c.openMessage)
        ::PostMessageA(HWND_BROADCAST, c.openMessage, 0, reinterpret_cast<LPARAM>(c.announced));
    // Registered message numbers lie in 0xC000 to 0xFFFF, so the 16 bits lose nothing; a failed
    // registration leaves 0, which blocks all sends.
    c.sendNumber = static_cast<uint16_t>(c.syncMessage & 0xFFFF);
}

void BroadcastHelperClose() {
    const Channel& c = C();
    if (c.closeMessage)
        ::PostMessageA(HWND_BROADCAST, c.closeMessage, 0, reinterpret_cast<LPARAM>(c.announced));
}

void SendPeerPosition(double milliseconds) {
    Channel& c = C();
    double p = milliseconds;
    if (c.divisor != 0)
        p /= c.divisor;
    // With a divisor of 2, 1235 ms becomes 617.5 and is sent as 617. The limits are applied while
    // the value is still a double, because converting one outside the 32-bit range is undefined.
    p = std::isfinite(p) ? std::trunc(p) : 0;
    p = std::clamp(p, static_cast<double>(std::numeric_limits<int32_t>::min()),
                   static_cast<double>(std::numeric_limits<int32_t>::max()));
    // Any sync message received since the last call suppresses this one position; the flag is then
    // cleared, so the next position goes out again. This keeps programs that follow each other
    // from answering every move with another.
    if (!c.syncReceived && c.count)
        SendToPeers(kSyncPosition, static_cast<LPARAM>(static_cast<int32_t>(p)));
    c.syncReceived = false;
}

void SendArrangementPosition(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    const MarkerListEntry* start = GetRangeStartMarker(arrangement);
    // Without a start marker the peers get the position of sample 0.
    const double samples = start ? start->mle_StartSample : 0;
    SendPeerPosition(VipSamplesToMs(arrangement, samples));
}

void SendPeerFileText(const char* text) {
    SendText(kSyncOpenFile, text);
}

ATOM SendPeerText(const char* text) {
    return SendText(kSyncBurnerText, text);
}

void SendPeerJobQuery() {
    if (C().count)
        SendToPeers(kSyncJobQuery, 0);
}

int GetPeerCount() {
    return C().count;
}

// True means the window handled the message within the timeout; what it answered is dropped.
bool SendCommandTo(HWND window, WPARAM code, LPARAM value) {
    const UINT message = C().sendNumber;
    DWORD_PTR answer = 0;
    return window && message &&
           ::SendMessageTimeoutA(window, message, code, value, SMTO_NORMAL, kSendTimeoutMs, &answer) != 0;
}

// Returns once the message is queued, so true doesn't mean that it was handled.
bool PostCommandTo(HWND window, WPARAM code, LPARAM value) {
    const UINT message = C().sendNumber;
    return window && message && ::PostMessageA(window, message, code, value) != FALSE;
}

HWND AnnouncedWindow() {
    return C().announced;
}

void FocusFirstPeer() {
    const Channel& c = C();
    if (!c.count || !c.peers[0])
        return;
    HWND peer = c.peers[0];
    if (win32::IsOtherProcessWindow(peer)) {
        win32::FocusDesktopWindow(peer);
        return;
    }
    // The thread is 0 when the window no longer exists, as for a peer that ended without its close
    // message.
    const DWORD theirs = ::GetWindowThreadProcessId(peer, nullptr);
    if (!theirs)
        return;
    // The peer's window gets the keyboard focus through its own thread when it is another one.
    if (theirs != ::GetCurrentThreadId())
        ::SetForegroundWindow(peer);
    else
        ::SetFocus(peer);
}

LRESULT OnHelperOpen(WPARAM, LPARAM lParam) {
    Channel& c = C();
    HWND w = reinterpret_cast<HWND>(lParam);
    if (!w)
        return 1;
    HWND own = GetMainFrameHwnd();
    // The broadcast also reaches this program's own window, which must not become its own peer.
    if (win32::LocalWindowHandle(w) != own) {
        if (PeerIndex(w) >= 0)
            return 1; // both sides know each other: the exchange ends here
        // An eleventh program is not taken: the table stays sound.
        if (c.count >= kMaxPeers)
            return 1;
        // Entered before answering: the peer replies to the answer with an open message of its
        // own, which may arrive during the send below and must find the entry.
        c.peers[c.count++] = w;
        c.sendNumber = static_cast<uint16_t>(c.syncMessage & 0xFFFF);
        // The answer, so that a peer that started later learns of this program.
        if (c.openMessage) {
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutA(w, c.openMessage, 0, reinterpret_cast<LPARAM>(win32::DesktopWindowHandle(own)),
                                  SMTO_NORMAL, kSendTimeoutMs, &answer);
        }
    }
    // Reached for a newly added peer and for the program's own announcement, but not for a known
    // peer or a full table.
    if (c.hooks.notifyPeerOfRestart)
        c.hooks.notifyPeerOfRestart(w);
    return 1;
}

LRESULT OnHelperClose(WPARAM, LPARAM lParam) {
    Channel& c = C();
    const int at = PeerIndex(reinterpret_cast<HWND>(lParam));
    if (at >= 0) {
        // Closes the gap: with A, B, C and B leaving, C moves to slot 1, slot 2 is cleared and
        // count becomes 2. A window not in the table changes nothing.
        std::copy(c.peers + at + 1, c.peers + c.count, c.peers + at);
        c.peers[--c.count] = nullptr;
    }
    return 1;
}

LRESULT OnHelperSync(WPARAM wParam, LPARAM lParam) {
    Channel& c = C();
    c.syncReceived = true;
    switch (wParam) {
    case kSyncJobAccepted:
        SetBurnerJobAccepted();
        break;
    case kSyncRestartWanted:
        if (c.hooks.handOverToRestartProgram)
            c.hooks.handOverToRestartProgram(reinterpret_cast<HWND>(lParam));
        break;
    case kSyncRunUpdater:
        if (HWND own = GetMainFrameHwnd())
            ::SendMessageA(own, kRunUpdaterMessage, 0, 0);
        break;
    default:
        break;
    }
    return 1;
}

bool HandleHelperMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const Channel& c = C();
    LRESULT answer = 0;
    // Unregistered numbers are 0, so message 0 would otherwise match them.
    if (message == 0)
        return false;
    if (message == c.openMessage)
        answer = OnHelperOpen(wParam, lParam);
    else if (message == c.closeMessage)
        answer = OnHelperClose(wParam, lParam);
    else if (message == c.syncMessage)
        answer = OnHelperSync(wParam, lParam);
    else
        return false;
    if (result)
        *result = answer;
    return true;
}

void SetCompanionHooks(const Hooks& hooks) {
    NoteServiceSeam("SetCompanionHooks", hooks.notifyPeerOfRestart || hooks.handOverToRestartProgram);
    C().hooks = hooks;
    NoteServiceTable("SetCompanionHooks", &C().hooks);
}

// Returns the full peer count even when fewer were copied: 3 peers with capacity 2 copy 2 and
// return 3. A negative capacity copies none.
int CopyPeers(HWND* out, int capacity) {
    const Channel& c = C();
    const int n = std::min<int>(c.count, std::max(capacity, 0));
    std::copy(c.peers, c.peers + n, out);
    return c.count;
}

ATOM HeldTextAtom() {
    return C().textAtom;
}

bool SyncReceived() {
    return C().syncReceived;
}

void ConnectCompanionChannel(bool on) {
    using Step = CApplicationLifeCycle::StepFunction;
    // Only installed here; the broadcast goes out when the life cycle runs the step.
    const Step announce = [](CApplicationLifeCycle&) {
        RegisterHelperMessages();
        return LIFECYCLE_DONE;
    };
    const Step withdraw = [](CApplicationLifeCycle&) {
        BroadcastHelperClose();
        return LIFECYCLE_DONE;
    };
    CApplicationLifeCycle::SetStepFunction("CmOpenMessage broadcast", on ? announce : nullptr);
    CApplicationLifeCycle::SetStepFunction("CmCloseMessage broadcast", on ? withdraw : nullptr);
    SetMainFrameHelperMessageHook(on ? &HandleHelperMessage : nullptr);
    restart::ConnectRestartHelper(on);
    // The peers follow the range as the user moves it (the GUI thread's moves only).
    void (*const follow)(ProjektInfo*) = [](ProjektInfo* arrangement) {
        if (IsGuiThread())
            SendArrangementPosition(arrangement);
    };
    SetRangeStartMovedHook(on ? follow : nullptr);
}

// Back to the unregistered state with no peers; only the hooks survive, so RegisterHelperMessages
// has to run again before messages are sent or recognised.
void ResetCompanionChannel() {
    Channel& c = C();
    const Hooks hooks = c.hooks;
    c = Channel();
    c.hooks = hooks;
}

} // namespace companion
