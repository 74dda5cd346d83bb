// The rules of the title editor that need no window: the display name of a title, the seconds the
// length spin shows, the movement choices, the background switch after a colour choice, the
// place beside the video monitor and the length a template asks for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace ttl {

// Movement byte values of a title object (ple_TitleMotion).
inline constexpr uint32_t kMoveNone = 0x00;
inline constexpr uint32_t kMoveRollUp = 0x20;     // bottom to top
inline constexpr uint32_t kMoveRollDown = 0xA0;   // top to bottom
inline constexpr uint32_t kMoveTickerLeft = 0x10; // right to left
inline constexpr uint32_t kMoveTickerRight = 0x50;
inline constexpr uint32_t kMoveHorizontalBit = 0x10;
inline constexpr uint32_t kMoveVerticalBit = 0x20;
inline constexpr uint32_t kMoveKindBits = 0x30;

// One row of the movement table: the byte, its radio control, its choice index and its clip.
struct MovementRow {
    uint32_t byte;
    int control;
    int choice;
    int animation; // 0: none
};
// Rows in choice order (0..4).
const MovementRow* MovementRows();
inline constexpr int kMovementRowCount = 5;
// The choice a movement byte shows (any unknown byte: 0); the byte of a choice (out of range: 0).
int MovementChoice(uint32_t byte);
uint32_t MovementByte(int choice);
// The row of a radio control, or null.
const MovementRow* MovementRowOfControl(int control);
// True when going from one byte to the other changes the kind (none, vertical, horizontal).
bool MovementKindChanges(uint32_t from, uint32_t to);

// The first line that is not blank once control characters became blanks, trimmed, at most 30
// characters (trimmed again after the cut).
std::string DisplayName(const std::string& text);

// The whole seconds the spin shows for a length in samples: 0 for none, else rounded up.
int32_t LengthSeconds(int64_t length, int32_t sampleRate);

// The editing background after a text colour was chosen: 0 black, 1 white. A dark colour
// (brightness at most 20) on black turns it white, a light one (above 234) on white black.
int BackgroundAfterColour(COLORREF colour, int background);

// The dialog's rectangle beside the video monitor. w, h: the dialog's size; frame, caption: its
// frame and caption heights (0 when the style has none); monitor, main: the two windows'
// rectangles; screenWidth: the virtual screen's width; workBottom: the work area's bottom.
RECT PlaceBesideMonitor(int w, int h, int frame, int caption, const RECT& monitor, const RECT& main,
                        int screenWidth, int workBottom);

// What applying a template does to the length. minSeconds: the template's minimum (-1 none);
// baseLength: the title's length before any template stretched it; extended: a template
// stretched it before.
enum class PresetLength {
    Keep,    // nothing to do
    Ask,     // too short: the length question; on yes the object grows by `change`
    Restore, // a stretch is undone: back to the base length
};
struct PresetLengthDecision {
    PresetLength action;
    int64_t change; // samples the object grows by (Ask), or the length to go back to (Restore)
};
PresetLengthDecision DecidePresetLength(int32_t minSeconds, int64_t baseLength, int32_t sampleRate, bool extended);

} // namespace ttl
