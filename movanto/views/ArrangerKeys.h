// The keys of a movie: space and the up arrow play and stop, the left and right arrows step the
// play cursor (held, on a repeat timer of their own), the down arrow, numeric-pad 0 and the
// numeric-pad insert preview one frame or stop. The movie's frame hands its key messages here
// before the accelerators. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

class CWnd;

namespace views {

// The key flags of a key message (its lParam's upper word).
#define ARRANGER_KEY_REPEATING 0x4000u // the key was already down
#define ARRANGER_KEY_EXTENDED 0x100u

// Left or right (Shift and Ctrl count as the arrow held with them): a repeating key starts the
// repeat, else playback stops (to go on when the key goes up) and the cursor steps once. False
// for other keys or without arrangement.
bool HandleArrowKeyDown(uint32_t key, int32_t repeat, uint32_t keyFlags, ProjektInfo* arrangement);
// Space, up, down, numeric-pad 0 and insert; false for other keys or without arrangement.
bool HandlePlaybackKeyDown(uint32_t key, int32_t repeat, uint32_t keyFlags, ProjektInfo* arrangement);
// The down arrow's release ends a frame preview; playback stopped by a step goes on when the
// arrow goes up. True when either happened.
bool HandlePlaybackKeyUp(uint32_t key, ProjektInfo* arrangement);

// The frame preview of the down arrow and the pad keys, the model's scrub: the frame at the
// position shown and [position, position + length] played once, without the loop. Nothing while
// one plays; one whose playing ended makes way for the new one.
void StartFramePreview(ProjektInfo* arrangement, int32_t length, int32_t position);
// The scrub the model began (the frame preview, the mouse's scrub tool) asks for playback of its
// range: the transport starts it. True when it did.
bool PlayRequestedScrub(ProjektInfo* arrangement);
// Ends a running frame preview: playback stops, the play flags and the cursor come back. True
// when one ran.
bool EndFramePreview(ProjektInfo* arrangement);

// The production wizards' keys (the smart preview's keys and its range keys, Ctrl + keypad 1 to 9)
// are offered a key-down first; true when they took it. Null: no wizard takes keys.
using ArrangerWizardKeyHook = bool (*)(UINT key, WPARAM wParam, LPARAM lParam);
void SetArrangerWizardKeyHook(ArrangerWizardKeyHook hook);

// A key message of the movie's window: key-down to the arrow keys, then the playback keys;
// key-up to the playback keys. Keys typed into an edit control stay there. True when taken.
bool RouteArrangerKey(const MSG& msg, ProjektInfo* arrangement);

// For dialogs and pages that must not swallow the arrangement's keys: key-down goes in turn to the
// arrow keys, the playback keys and the playback key-up; key-up to the playback key-up (the
// arrangement given, else the current one). Space, the arrows and numeric-pad 0 are left alone
// when typed into an edit control, and on every key-up. Not taken and `passToFrames` set (and the
// dialog's top-level frame not modal), the message is offered to the dialog's parent (its owner,
// else its parent window, else its parent frame) and then to that window's parent frame.
// 1 when taken, else 0.
int RouteKeyToArrangement(CWnd* dialog, MSG* msg, ProjektInfo* arrangement, bool passToFrames);

// The held arrow's repeat: one step at once, then every tick as many steps as whole intervals
// passed since the last one. Ignored while a repeat runs.
void StartArrowKeyRepeat(uint32_t key, int32_t repeat, uint32_t keyFlags, ProjektInfo* arrangement);
// One tick at `now` (the tick clock's milliseconds) with the arrows held as given: the repeat
// ends when none is. The steps done (0 when it ended).
int32_t ArrowKeyRepeatTick(int64_t now, bool leftHeld, bool rightHeld);
bool ArrowKeyRepeatRuns();
void EndArrowKeyRepeat();
// The repeat interval from "Control Panel\Keyboard"/"KeyboardSpeed", read once per run (35 ms
// without a usable value); `reread` reads it again.
int32_t GetKeyRepeatInterval(bool reread = false);

} // namespace views
