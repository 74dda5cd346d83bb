// The strip below the views of a movie's arranger window: the mouse-mode buttons (commands
// 482-488, the pressed one the program-wide mode), the zoom-level button (1015, its menu) and
// the zoom fader (5701: range 0-3500, resting at 1750; held and moved, the span follows its sine
// curve around the play cursor, released it springs back). GUI thread only.
#pragma once

#include "model/Forward.h"
#include "views/ArrangerInput.h"

#include <windows.h>

#include <cstdint>

#define IDC_ZOOM_ARRANGEMENT 5701
#define ZOOM_FADER_RANGE 3500
#define ARRANGER_STRIP_HEIGHT 24
#define MOUSEMODE_BUTTON_FIRST 482
#define MOUSEMODE_BUTTON_LAST 488

namespace views {

// Adds the strip's controls to an arranger window (once); false when they cannot be made.
bool AddArrangerToolStrip(HWND arrangerWindow);
bool HasArrangerToolStrip(HWND window);
// The window goes (its destruction): a fader drag in it ends.
void ForgetArrangerToolStrip(HWND window);
// The client area less the strip: where the views are laid out.
RECT ArrangerViewsArea(HWND window);
// The same; false (and no area) when the window is gone.
bool GetArrangerViewsArea(HWND window, RECT* area);
// Places the strip's controls along the client's bottom edge.
void PlaceArrangerToolStrip(HWND window);
// The mode buttons show the program-wide mouse mode.
void UpdateArrangerToolStrip(HWND window);

// The zoom fader: the drag takes the spans from the current view at the press; each move sets
// the span; the release ends it. A move without a drag or arrangement does nothing.
void BeginZoomFaderDrag(ProjektInfo* arrangement);
bool ZoomFaderDragRuns();
// The span of the fader position (of 0..range) around the play cursor: false when nothing changed.
bool ZoomByFader(ProjektInfo* arrangement, int32_t position, int32_t range, const FaderSpans& spans);
bool MoveZoomFader(ProjektInfo* arrangement, int32_t position);
// Ends the drag; the fader (when given) goes back to its centre.
void EndZoomFaderDrag(HWND fader);
void CenterZoomFader(HWND fader);

} // namespace views
