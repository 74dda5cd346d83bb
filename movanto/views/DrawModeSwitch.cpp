/*
 * Chooses the draw mode an arrangement changes to and shows the window that belongs to it. The
 * choice works on a DrawModeTable, a copy of the mode properties, so DrawModeSwitchTarget depends
 * on its arguments alone. A caller takes the table, asks for the target, stores it in pi_DrawMode
 * and only then calls ShowArrangementDrawMode.
 */
#include "views/DrawModeSwitch.h"

#include "model/records/ProjektInfo.h"
#include "views/ArrangerView.h"
#include "views/DocumentInterface.h"
#include "views/DrawModeWindows.h"


namespace views {

int32_t DrawModeTable::FirstWith(uint64_t bits) const {
    // One shared bit is enough for a match; the lowest such mode wins.
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        if (modes[m] & bits)
            return m;
    return -1;
}

bool DrawModeTable::IsArrangerVariant(int32_t mode) const {
    // The test for 0 is needed because FirstWith gives -1 for a missing flag, which a mode of -1
    // would otherwise equal.
    return mode >= 0 && (mode == FirstWith(DRAWMODE_ARRANGER) || mode == FirstWith(DRAWMODE_DEFAULT));
}

DrawModeTable CurrentDrawModeTable() {
    DrawModeTable t;
    for (int32_t m = 0; m < DRAWMODE_COUNT; ++m)
        t.modes[m] = GetDrawModeProperties(m);
    return t;
}

bool IsStoryboardDrawMode(const ProjektInfo* p) {
    return p && p->pi_DrawMode >= 0 && p->pi_DrawMode < DRAWMODE_COUNT &&
           (GetDrawModeProperties(p->pi_DrawMode) & DRAWMODE_STORYBOARD);
}

int32_t DrawModeSwitchTarget(const DrawModeTable& t, int32_t old, int32_t requested, bool secondVariant,
                             int32_t layoutKind) {
    const int32_t from = old >= 0 && old < DRAWMODE_COUNT ? old : 0;
    int32_t candidate = (from + 1) % DRAWMODE_COUNT;
    // Skipped modes are stepped over, but the walk stops at mode 0 even if that one is marked to
    // be skipped.
    for (int32_t guard = 0; candidate != 0 && (t.Of(candidate) & DRAWMODE_SKIP) && guard < DRAWMODE_COUNT; ++guard)
        candidate = (candidate + 1) % DRAWMODE_COUNT;
    // The candidate can still carry the skip flag only when the walk ended at mode 0; a storyboard
    // then goes to the chosen arranger variant.
    if ((t.Of(old) & DRAWMODE_STORYBOARD) && (t.Of(candidate) & DRAWMODE_SKIP)) {
        const int32_t variant = t.FirstWith(secondVariant ? DRAWMODE_DEFAULT : DRAWMODE_ARRANGER);
        if (variant >= 0)
            candidate = variant;
    }
    // A valid request overrides the walk, even for a mode marked to be skipped.
    if (requested >= 0 && requested < DRAWMODE_COUNT)
        candidate = requested;
    if (layoutKind != 0)
        return candidate;
    // The default track layout keeps its mode except for a step up to the other variant.
    if (t.Of(old) & DRAWMODE_ARRANGER) {
        const int32_t other = t.FirstWith(DRAWMODE_DEFAULT);
        // With the variants at modes 0 and 3, 0 goes to 3 while 3 stays. A missing variant is -1
        // and never greater than a valid old mode.
        return other > old ? other : old;
    }
    if (t.Of(old) & DRAWMODE_DEFAULT) {
        const int32_t other = t.FirstWith(DRAWMODE_ARRANGER);
        return other > old ? other : old;
    }
    return old;
}

bool DrawModeSwitchAppliesToAll(const DrawModeTable& t, int32_t old, int32_t target) {
    return t.IsArrangerVariant(old) && t.IsArrangerVariant(target);
}

void ApplyGlobalDrawMode() {
    if (IsSimpleInterface())
        SwitchToSimpleInterface();
    else
        SwitchToAdvancedInterface();
}

bool DrawModeCommandEnabled(uint32_t id, bool storyboard) {
    if (!storyboard)
        return true;
    // In a storyboard the ids 33011, 33021, 33512 to 33515 and 34653 to 34660 are disabled. Ids
    // above 33515 are settled here, so the next test needs no upper bound.
    if (id > 33515)
        return id < 34653 || id > 34660;
    if (id >= 33512 || id == 33011 || id == 33021)
        return false;
    return true;
}

} // namespace views

namespace views {

void ShowArrangementDrawMode(ProjektInfo* p, HWND view) {
    if (!p || !view || !::IsWindow(view))
        return;
    // The window is activated first, so that the lookup below can find it for the new mode.
    ActivateDrawModeWindow(view, p, p->pi_DrawMode, true);
    if (HWND shown = GetDrawModeWindowWnd(view, p->pi_DrawMode))
        ::InvalidateRect(shown, nullptr, FALSE);
    if (HWND track = ArrangerWindowOf(p))
        ::InvalidateRect(track, nullptr, FALSE);
}

} // namespace views
