// Which draw mode an arrangement switches to, and which commands a storyboard-type mode
// disables, decided from the draw-mode table.
#pragma once

#include "model/Forward.h"
#include "model/ViewServices.h"

#include <windows.h>

#include <cstdint>

namespace views {

struct DrawModeTable {
    uint64_t modes[DRAWMODE_COUNT] = {};
    // The first mode with any of the bits, -1 when none has.
    int32_t FirstWith(uint64_t bits) const;
    uint64_t Of(int32_t mode) const { return mode >= 0 && mode < DRAWMODE_COUNT ? modes[mode] : 0; }
    bool IsArrangerVariant(int32_t mode) const;
};
// The program's table as it stands.
DrawModeTable CurrentDrawModeTable();

// The arrangement's draw mode carries the storyboard flag.
bool IsStoryboardDrawMode(const ProjektInfo* project);

// The mode a switch goes to from `old`: the next mode not passed over (-1 asked) or the asked
// one; leaving a storyboard onto a passed-over mode 0 lands on the chosen arranger variant; the
// default track layout (kind 0) only moves between the arranger variants, upwards.
int32_t DrawModeSwitchTarget(const DrawModeTable& table, int32_t old, int32_t requested, bool secondVariantChosen,
                             int32_t layoutKind);
// A switch between the two arranger variants is made on every shown arrangement.
bool DrawModeSwitchAppliesToAll(const DrawModeTable& table, int32_t old, int32_t target);

// The program-wide choice applied again to every shown arrangement: the simple interface puts
// them in the single-line storyboard, the advanced one in the timeline.
void ApplyGlobalDrawMode();

// Whether a command of the draw-mode update entries stays enabled.
bool DrawModeCommandEnabled(uint32_t id, bool storyboard);

} // namespace views

namespace views {

// The view shows the window of the movie's draw mode from the shared draw-mode windows
// (views/DrawModeWindows.h): the multi-line storyboard's while the mode carries the multi-line
// bit, the single-line storyboard's, which then holds the track area, while it carries the
// single-line bit, the arranger's otherwise. A mode without a window leaves the shown one.
// GUI thread only.
void ShowArrangementDrawMode(ProjektInfo* arrangement, HWND view);

} // namespace views
