// The wave view of the BPM tools' project with the beat overlay: the waveform of the visible
// range in the wizard's colours, the project's DSP bar and beat markers as dots in the header
// strip, the beat grid of the chosen tempo, phase and bar start as lines labelled " bar:beat ",
// the play cursor and the taps. GUI thread.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>

namespace bpm {

struct BpmView {
    RECT rect{};              // where the view is drawn
    int32_t visibleStart = 0; // project samples
    int32_t visibleEnd = 0;
};

// x of the position in the view, clamped to it.
int32_t PositionToViewX(const BpmView& view, int32_t position);
// The label height of the grid (the text "888:8" in the dc's font).
int32_t GridLabelHeight(HDC dc);
// Draws the view (the header strip is the view's top 8 pixels).
void DrawBpmOverlay(HDC dc, ProjektInfo* project, const BpmView& view);
// The visible range follows the cursor: a cursor past the range shows the next window from it.
void FollowPreviewCursor(BpmView* view, int32_t windowLength);

} // namespace bpm
