// The arithmetic of the screen recording panel that needs no window: fitting the selection to an
// aspect ratio and into an area, the size the picture is recorded at, bringing the selection onto
// the virtual screen, and the option word the panel's check boxes make.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Option word of the panel (kept by its owner, handed back through ApplyOptionFlags).
enum ScreenCaptureOption : int32_t {
    kScreenOptionMousePointer = 0x1,    // 7598
    kScreenOptionShowSelection = 0x2,   // 7741
    kScreenOptionShowPanel = 0x4,       // 7742
    kScreenOptionKeepAspect = 0x10,     // 7744
    kScreenOptionAutoAdjust = 0x20,     // 7743
    kScreenOptionStandardMode = 0x40,   // 8208
    kScreenOptionResolutionMode = 0x100 // 8207
};

// Panel flags given at construction.
constexpr int32_t kScreenPanelShowWhileRecording = 0x20;
constexpr int32_t kScreenPanelEmbedded = 0x40;

// "a %d,%d-%d,%d" style text of a rectangle for the panel's log lines.
std::string ScreenRectText(const RECT& r);

// The rectangle's right set from its height and the ratio (its left is not added: the rectangle
// starts at the origin), then right and bottom lowered until both sides are multiples of 4.
// Nothing when the height is 0 or the ratio already holds within 0.001.
void FitAspect(double aspect, RECT* r);
// Into the area's height: a taller rectangle gets the area's height less 3 and the width of the
// ratio; a lower one is centred vertically.
void CheckHeight(double aspect, const RECT& area, RECT* r);
// Into the area's width: a wider rectangle gets the area's width less 3 and the height of the
// ratio, centred vertically; a narrower one is centred horizontally.
void CheckWitdh(double aspect, const RECT& area, RECT* r);
// Right and bottom lowered until width and height are multiples of 4.
RECT LowerToMultiplesOf4(const RECT& r);

// The recorded picture's size by adjust mode: 0 the selection's height at the ratio (halves away
// from zero; an MPEG-2 target 352 wide below 576 lines, else 720), 1 the selection lowered to
// multiples of 4 (written back), 2 the destination as it is.
struct ScreenDestination {
    int32_t x, y, width, height;
};
ScreenDestination ScreenDestinationFor(int adjustMode, double ratio, bool mpeg2Target, RECT* selection,
                                       const ScreenDestination& current);

// What a screen take tells its exporter when it starts: the destination's size (settings kind 272)
// in adjust modes 0 and 1, and with it the destination's own aspect (kind 1040) in mode 1 without
// kept aspect and with a height; aspect 0 sends none.
struct ScreenTakeExportSize {
    bool size;
    double aspect;
};
ScreenTakeExportSize ScreenTakeExportSizeFor(int adjustMode, bool keepAspect, const ScreenDestination& d);

// The selection brought onto the virtual screen (x0, y0, cx, cy of the system metrics): a side a
// few pixels out moves the selection in whole, one further out is cut at the edge; then the
// selection moves by a negative origin.
RECT ClampSelectionToVirtualScreen(RECT selection, int x0, int y0, int cx, int cy);
