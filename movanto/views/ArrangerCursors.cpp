// The cursor choice of the track area.
#include "views/ArrangerCursors.h"

#include "model/ArrangerMouse.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/RubberCurves.h"
#include "model/Ruler.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/MarkerListEntry.h"
#include "model/records/SampleInfo.h"
#include "views/ArrangerGeometry.h"
#include "views/ArrangerView.h"
#include "views/DrawModeSwitch.h"

#include <algorithm>
#include <cstdlib>

namespace views {

namespace {

// Numbers of the system's standard cursors. LoadArrangerCursor tells them from the program's own
// ids by their size.
constexpr int32_t kArrow = 32512, kSizeNWSE = 32642, kSizeNESW = 32643, kSizeWE = 32644, kSizeNS = 32645;
constexpr uint32_t kMediaSpecial = 0x4000u; // effect-library media
constexpr uint32_t kObjectSpecial = 0x40000000u;
// In pixels to either side, so a grid line answers over a band 11 pixels wide.
constexpr int32_t kGridDistance = 5;

// Our hit regions as the parts of the object's hit record.
CursorArea AreaOfRegion(int32_t region) {
    // Regions without a case of their own become Other, where the mouse mode alone decides the
    // shape.
    switch (region) {
    case OR_START_SQUARE:
        return CursorArea::FirstDiagonal;
    case OR_END_SQUARE:
        return CursorArea::SecondDiagonal;
    case OR_VOLUME:
        return CursorArea::Vertical;
    case OR_START_STRIP:
    case OR_END_STRIP:
    case OR_FADE_IN:
    case OR_FADE_OUT:
        return CursorArea::Horizontal;
    case OR_EFFECT_SWITCH:
    case OR_MENU_BUTTON:
        return CursorArea::Body;
    case OR_CROSSFADE_START:
    case OR_CROSSFADE_END:
        return CursorArea::Crossfade;
    default:
        return CursorArea::Other;
    }
}

} // namespace

// The four mode bits tested first override the part under the pointer, and the earliest test wins
// when several are set. Bit 0x200 is weaker: it counts only once the area has left the choice
// open.
int32_t ObjectCursor(const ObjectCursorInput& in) {
    const uint32_t m = in.mouseMode;
    const bool intelligent = (m & MOUSEMODE_INTELLI_BIT) != 0;
    if (m & 0x1000u)
        return IDC_ARRANGER_MODE_1000;
    if (m & 0x800u)
        return IDC_ARRANGER_MODE_800;
    if (m & 0x2000u)
        return IDC_ARRANGER_MODE_2000;
    if (m & 0x8000u)
        return IDC_ARRANGER_MODE_8000;
    const bool specialMedia = (in.mediaFlags & kMediaSpecial) != 0;
    switch (in.area) {
    case CursorArea::Special:
        return specialMedia || (in.objectFlags & kObjectSpecial) ? IDC_ARRANGER_SPECIAL : CURSOR_KEEP;
    case CursorArea::Crossfade:
        return IDC_ARRANGER_CROSS;
    case CursorArea::Stop:
        return kArrow;
    case CursorArea::FirstDiagonal:
    case CursorArea::SecondDiagonal:
        // In intelligent mode the handles give no shape of their own. On a start square, mode 0x2
        // gives the diagonal arrow 32642, while 0x402 leaves the switch and ends at
        // CURSOR_NEXT_OBJECT.
        if (intelligent)
            break;
        if (specialMedia)
            return CURSOR_NEXT_OBJECT;
        return in.area == CursorArea::FirstDiagonal ? kSizeNWSE : kSizeNESW;
    case CursorArea::Vertical:
        if (intelligent)
            break;
        // Special media get the vertical arrow only when the object is stretched and its media
        // carries an audio flag; otherwise the present cursor stays.
        if (specialMedia && (!in.stretched || !(in.mediaFlags & SI_AUDIO_MASK)))
            return CURSOR_KEEP;
        return kSizeNS;
    case CursorArea::Horizontal:
        if (intelligent)
            break;
        return kSizeWE;
    case CursorArea::Body:
        return kArrow;
    case CursorArea::Other:
        break;
    }
    if (m & 0x200u)
        return IDC_ARRANGER_MODE_200;
    if (intelligent)
        return CURSOR_NEXT_OBJECT;
    return in.leftButton ? IDC_ARRANGER_MOVE : IDC_ARRANGER_DEFAULT;
}

// Each edge takes one pixel outside the range and six inside besides its own. For left 100 and
// right 200, x from 99 to 106 and from 194 to 201 hit.
bool NearRangeEdge(int32_t x, int32_t left, int32_t right) {
    return (x >= left - 1 && x < left + 7) || (x > right - 7 && x <= right + 1);
}

namespace {

// Whether an object of the track has its curve being edited.
bool TrackEditsCurve(SampleInfo* track) {
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        if (FindEditCurve(o))
            return true;
    return false;
}

} // namespace

// Taking the bit out turns the intelligent mode 0x402 into the plain object mode 0x2, so the
// handles show their own shapes again.
uint32_t ArrangerMouseMode(const ProjektInfo* a) {
    uint32_t mode = GetEditToolWord();
    if (!IsEditToolBit(MOUSEMODE_INTELLI_BIT, a))
        mode &= ~MOUSEMODE_INTELLI_BIT;
    return mode;
}

// The tests run from the strongest claim to the weakest: a marker drag, the range edges in the
// header, a curve being edited, the object under the point, the grid lines, and last the empty
// row.
int32_t ArrangerCursorAt(ProjektInfo* a, int32_t x, int32_t y, bool leftButton) {
    if (!a)
        return kArrow;
    // A marker being dragged.
    if (GetRulerGestureRow() && a->pi_CurrentCursor)
        return kSizeWE;
    // The header and the ruler: the range's edges drawn in the view under the point.
    TrackViewState* top = nullptr;
    if (HitTestViewArea(a, x, y, &top) >= VIEW_AREA_HEADER && top) {
        if (IsStoryboardDrawMode(a))
            return CURSOR_KEEP;
        if (GetRulerGestureRow())
            return kSizeWE;
        // The range may have been marked from right to left, so its ends are sorted before
        // NearRangeEdge, which expects left before right.
        const int32_t left = PositionToViewXClamped(top, std::min(a->RangeInfo.ri_Left, a->RangeInfo.ri_Right));
        const int32_t right = PositionToViewXClamped(top, std::max(a->RangeInfo.ri_Left, a->RangeInfo.ri_Right));
        // An empty range has no edges to pull. A point in the header that hits none goes on to the
        // row search below.
        if (a->RangeInfo.ri_Left != a->RangeInfo.ri_Right && NearRangeEdge(x, left, right))
            return kSizeWE;
    }
    TrackViewState* row = nullptr;
    SampleInfo* track = nullptr;
    if (FindTrackIndexAtPoint(a, x, y, &row, &track) < 0 || !row || !track)
        return kArrow;
    const uint32_t mode = ArrangerMouseMode(a);
    if ((mode & MOUSEMODE_RUBBER) && TrackEditsCurve(track))
        return IDC_ARRANGER_CROSS;
    // Once a drag has moved, the object's parts no longer choose the shape.
    const bool objectMode = (mode & MOUSEMODE_OBJECT) && !GetArrangerGesture().ag_Dragged;
    int32_t cursor = CURSOR_NEXT_OBJECT;
    FindObjectUnderPoint(a, track, row, x, y, [&](PlayListEntry* o, const ObjectHitRegions& regions) {
        // Outside object mode the first hit ends the search with the cursor still undecided, so
        // the grid lines are tried next.
        if (!objectMode)
            return true;
        ObjectCursorInput in;
        in.mouseMode = mode;
        in.leftButton = leftButton;
        in.mediaFlags = o->ple_Sample ? o->ple_Sample->si_Flags : 0;
        in.objectFlags = o->ple_Flags;
        in.stretched = o->ple_TimeFactor != 1.0f;
        // Regions may overlap; the one with the lowest number that holds the point decides.
        for (int32_t r = 0; r < OR_COUNT; ++r)
            if (HasRegion(regions, static_cast<TObjectRegion>(r)) && RectHolds(regions.ohr_Rects[r], x, y)) {
                in.area = AreaOfRegion(r);
                break;
            }
        cursor = ObjectCursor(in);
        // An undecided answer lets the search go on to the next object under the point.
        return cursor != CURSOR_NEXT_OBJECT;
    });
    if (cursor != CURSOR_NEXT_OBJECT)
        return cursor;
    if (!IsStoryboardDrawMode(a)) {
        int32_t firstLine = 0, step = 0, lines = 0;
        // At most 30 lines are compared, since this runs on each cursor request.
        if (views::GetGridLines(nullptr, a, row, 0, &firstLine, &step, &lines))
            for (int32_t i = 0; i < std::min(lines, 30); ++i)
                if (std::abs(PositionToViewXClamped(row, firstLine + i * step) - x) <= kGridDistance)
                    return IDC_ARRANGER_GRID;
    }
    return objectMode ? IDC_ARRANGER_CROSS : kArrow;
}

HCURSOR LoadArrangerCursor(int32_t id) {
    if (id <= 0)
        return nullptr;
    // System cursors are loaded with a null module, the program's own from the executable.
    // LoadCursor returns shared cursors, so the caller must not destroy them.
    return LoadCursorA(id >= 32512 ? nullptr : GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
}

void RegisterArrangerCursors() {
    struct Shape {
        UINT id, standard;
    };
    // Each of the program's ids is paired with a standard system shape, and several ids share one:
    // 32649 is the hand, 32515 the cross.
    constexpr Shape kShapes[] = {
        {IDC_ARRANGER_DEFAULT, 32512},  {IDC_ARRANGER_MOVE, 32646},      {IDC_ARRANGER_MODE_1000, 32649},
        {IDC_ARRANGER_MODE_800, 32649}, {IDC_ARRANGER_MODE_2000, 32649}, {IDC_ARRANGER_MODE_8000, 32644},
        {IDC_ARRANGER_MODE_200, 32515}, {IDC_ARRANGER_CROSS, 32515},     {IDC_ARRANGER_GRID, 32644},
        {IDC_ARRANGER_SPECIAL, 32649},
    };
    for (const Shape& s : kShapes)
        win32::RegisterCursorResource(s.id, s.standard);
}

} // namespace views
