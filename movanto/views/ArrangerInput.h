// The input decisions of the arranger view: what the wheel, the arrow and playback keys, the
// key repeat and the zoom fader do, and the new ranges of a zoom, as plain arithmetic.
#pragma once

#include <cstdint>

namespace views {

#define VIEW_POSITION_LIMIT (1ll << 30) // positions and spans stay at or below this

enum class WheelAction { None, ZoomIn, ZoomOut, ScrollBack, ScrollOn };
// Ctrl (key flag 8) zooms: away from the user in, towards out; else the view scrolls half a span.
WheelAction WheelActionFor(int32_t delta, uint32_t keyFlags);
int32_t WheelScrollPercent(WheelAction action); // -50, +50, else 0

// The arrow a key stands for: Shift or Ctrl count as the arrow held; 0 when not an arrow.
uint32_t ArrowKeyFor(uint32_t key, bool leftHeld, bool rightHeld);

enum class PlaybackKey { NotHandled, Handled, TogglePlayback, StopAndSetMarker, StartFramePreview };
struct PlaybackKeyState {
    bool repeating = false;  // key flag 0x4000
    bool modifiers = false;  // Shift, Ctrl or Alt held
    bool extended = false;   // an extended key (for insert: not the numeric pad)
    bool playing = false;
    bool spaceStopsAtCursor = false;
    bool framePreviewRuns = false;
};
PlaybackKey PlaybackKeyDown(uint32_t key, const PlaybackKeyState& s);

// The interval of the key repeat from the keyboard speed text; 35 ms without a speed from 0 to 31.
int32_t KeyRepeatInterval(const char* keyboardSpeed);
// Steps of one repeat tick: 1, or the whole intervals elapsed since the last tick (last < 0: none).
int32_t RepeatStepCount(int64_t now, int64_t last, int32_t interval);

struct ViewRange {
    int64_t start = 0;
    int64_t end = 0;
};
// Zooming in around the play cursor and the end marker; false when the span stays.
bool ZoomInRange(ViewRange& r, int32_t widthPixels, int64_t cursor, int64_t endMarker, int64_t size);
enum class ZoomOut { Refused, Done, Grows };
// Zooming out by half a span on each side; Refused past the limit, Grows when the arrangement
// must grow to the new end (a wave project is clamped to its size instead).
ZoomOut ZoomOutRange(ViewRange& r, int64_t size, bool waveProject);

enum class ScrollResult { Done, Grows, Refused };
// Puts the position at the left edge (alignment 0), the centre (1), the right edge (2) or an
// eighth of the span from the left (3), keeping the span. Past the end an arrangement may grow
// (`mayGrow`) up to the limit; a wave project, or a scroll that may not grow, is pulled back.
ScrollResult ScrollRangeTo(ViewRange& r, int64_t position, int32_t alignment, int64_t size, bool mayGrow,
                           bool waveProject);

struct FaderSpans {
    int64_t maximum = 0;
    int64_t minimum = 0;
    int64_t start = 0;
};
// The spans the zoom fader moves between from the view's span at the press (0 without tracks).
FaderSpans FaderSpansFor(int64_t startSpan, bool hasTracks);
// The span at a fader position of the range 0..range (its centre keeps the start span).
int64_t FaderSpan(int32_t position, int32_t range, const FaderSpans& spans);

} // namespace views
