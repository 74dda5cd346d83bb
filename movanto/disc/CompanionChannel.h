// The message channel to the companion programs running beside the program on the same desktop
// (the burner, the companion launcher's program, the restart program): three registered window
// messages. Each side announces its main window when it starts ("CmOpenMessage") and withdraws
// it when it ends ("CmCloseMessage"); between, commands with a code and a value go to every
// known peer ("CmSyncMessage"). Texts travel as global atoms, so only the 16-bit atom crosses.
// Everything here runs on the GUI thread of the main window.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProjektInfo;

namespace companion {

// Command codes of "CmSyncMessage".
constexpr WPARAM kSyncPosition = 100;
constexpr WPARAM kSyncOpenFile = 308;
constexpr WPARAM kSyncBurnerText = 502;
constexpr WPARAM kSyncJobQuery = 503;
constexpr WPARAM kSyncJobAccepted = 504;
constexpr WPARAM kSyncRestartPending = 613;
constexpr WPARAM kSyncRestartWanted = 616;
constexpr WPARAM kSyncRunUpdater = 620;

constexpr int kMaxPeers = 10;
// Sent to the program's own main window for code 620: run the updater program.
constexpr UINT kRunUpdaterMessage = 2255;

// Registers the three names, fixes the position divisor (the setting "SyncFX" of "Sync"; 0
// becomes 1) and posts "CmOpenMessage" with the main window to every top-level window. Once,
// during start-up.
void RegisterHelperMessages();
// Posts "CmCloseMessage" with the announced window to every top-level window. Once, at exit.
void BroadcastHelperClose();

// Code 100 with the position (ms divided by the divisor) to every peer, unless a command came
// in since the last position; that one is swallowed, so two programs that follow each other's
// position do not echo it back.
void SendPeerPosition(double milliseconds);
// SendPeerPosition of the arrangement's START marker; nothing for null.
void SendArrangementPosition(ProjektInfo* arrangement);
// Code 308 (open this file) with the text as a global atom to every peer.
void SendPeerFileText(const char* text);
// Code 502 (a text of a burner hand-over); the atom, 0 when the text could not become one.
ATOM SendPeerText(const char* text);
// Code 503 (a job query) with 0 to every peer; a peer that takes the job answers 504 during it.
void SendPeerJobQuery();
int GetPeerCount();
// One command to one window (sent, waiting at most as long as a send to the peers does; or
// posted); false before the names are registered or when it did not go.
bool SendCommandTo(HWND window, WPARAM code, LPARAM value);
bool PostCommandTo(HWND window, WPARAM code, LPARAM value);
// The main window as the channel announced it to the desktop (null before).
HWND AnnouncedWindow();
// The keyboard focus to the first peer's window.
void FocusFirstPeer();

// The main window's handlers of the three messages; each answers 1.
LRESULT OnHelperOpen(WPARAM wParam, LPARAM lParam);
LRESULT OnHelperClose(WPARAM wParam, LPARAM lParam);
LRESULT OnHelperSync(WPARAM wParam, LPARAM lParam);
// For the main window's procedure: true (with the handler's answer) when the message is one of
// the three.
bool HandleHelperMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The restart helper's part: a new peer told of a pending restart, the restart hand-over to
// the restart program's window. Null (no restart helper): nothing happens.
struct Hooks {
    void (*notifyPeerOfRestart)(HWND peer) = nullptr;
    void (*handOverToRestartProgram)(HWND restartWindow) = nullptr;
};
void SetCompanionHooks(const Hooks& hooks);

// The channel's state, for checks: the peers in order, the held text atom, the flag.
int CopyPeers(HWND* out, int capacity);
ATOM HeldTextAtom();
bool SyncReceived();
// Connects the channel to the program: the start-up step that registers and announces, the exit
// step that withdraws, the main window's handling of the three messages. Off: all three gone.
void ConnectCompanionChannel(bool on);

// Forgets peers, atom, flag and registration (tests, and a main window made anew).
void ResetCompanionChannel();

} // namespace companion
