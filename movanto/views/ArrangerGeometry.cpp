// Object rectangles, hit regions and grid lines of the arranger rows.
#include "views/ArrangerGeometry.h"
#include "views/StoryboardSlots.h"

#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/TrackViews.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>

namespace views {

namespace {

// The switch spans x0 + 10 to x0 + 20, so an object must be wider than 20 pixels to hold it. Both
// limits are tested with >, so a row of exactly 32 pixels gets no switch.
constexpr int32_t kEffectSwitchOffset = 10;
constexpr int32_t kEffectSwitchMinHeight = 32;
constexpr int32_t kEffectSwitchMinWidth = 20;
// Two corner squares side by side. Only a greater width passes: at 25 pixels the squares cover
// 0..12 and 13..25, while at 24 they would share pixel 12, because the hit test counts both ends.
constexpr int32_t kSquaresMinWidth = 24;

// Saturates instead of wrapping, so an edge far outside the screen stays on its own side when it
// is narrowed to a RECT.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The sums are formed in 64 bits before narrowing, so a far left edge plus a width cannot
// overflow.
RECT Rect(int64_t left, int64_t top, int64_t width, int64_t height) {
    return RECT{Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height)};
}

// The guard for every division by the row's width or span below; a null row fails it too.
bool Usable(const TrackViewState* row) {
    return row && row->tvs_Width > 0 && row->tvs_Height > 0 && row->tvs_End > row->tvs_Start;
}

// Both ends count as inside, so an object that ends exactly where the view begins still passes.
bool InSpan(const TrackViewState& row, int64_t position) {
    return position >= row.tvs_Start && position <= row.tvs_End;
}

// The rectangle lies within the row's data area horizontally.
bool InView(const TrackViewState& row, const RECT& r) {
    // The right edge may coincide with the row's right edge. The sum is made in 64 bits, and the
    // vertical position is not looked at.
    return r.left >= row.tvs_X && static_cast<int64_t>(r.right) <= int64_t{row.tvs_X} + row.tvs_Width;
}

// Rectangle and valid bit are written together; the region's enum value is both the array index
// and the bit number. A rectangle whose bit is clear carries no meaning.
void Put(ObjectHitRegions* regions, TObjectRegion region, const RECT& r) {
    regions->ohr_Rects[region] = r;
    regions->ohr_Valid |= 1u << region;
}

bool HasEffectSwitch(const PlayListEntry* o) {
    if (modelwalk::IsTransition(o) || modelwalk::IsKind(o, SI_EFFECTLIB))
        return true;
    // Pictures placed like transitions lie on a track's transition lane.
    return modelwalk::IsKind(o, SI_PICTURE) && (o->ple_Flags2 & PLE2_TRANSITION);
}

bool IsStoryboard(const ProjektInfo* a) {
    return a && (GetDrawModeProperties(a->pi_DrawMode) & DRAWMODE_STORYBOARD);
}

// The pixels an object takes in the row: a storyboard clip its slide, anything else its span.
void ObjectXSpan(const TrackViewState& row, const PlayListEntry* object, int64_t start, int64_t end,
                 int64_t* x0, int64_t* x1) {
    // The row decides here, not the arrangement's draw mode that IsStoryboard asks. If there is no
    // storyboard track, or StoryboardSlide declines the object, the span is mapped through
    // PositionX instead.
    if (SampleInfo* track = StoryboardTrackOfRow(&row); track && StoryboardSlide(row, track, object, x0, x1))
        return;
    *x0 = PositionX(row, start);
    *x1 = PositionX(row, end);
}

} // namespace

// A storyboard row answers first; only when it declines does the linear mapping apply. Floor of
// the value plus 0.5 rounds to the nearest pixel on both sides of the row's left edge. With tvs_X
// 100, width 200 and a span of 0..1000, position 503 gives 100.6 and so x 201, and position -3
// gives -0.6 and so x 99.
int64_t PositionX(const TrackViewState& row, int64_t position) {
    if (int64_t x = 0; StoryboardPositionToX(&row, static_cast<double>(position), &x))
        return x;
    if (row.tvs_End == row.tvs_Start || row.tvs_Width <= 0)
        return row.tvs_X;
    const double span = static_cast<double>(row.tvs_End) - row.tvs_Start;
    return row.tvs_X + static_cast<int64_t>(std::floor(
                           static_cast<double>(position - row.tvs_Start) * row.tvs_Width / span + 0.5));
}

// Volumes outside 0..65535 are pulled to the nearer end. The product is 64-bit and the division
// truncates: with top 50 and height 100, volume 32768 gives 32767 * 100 / 65535 = 49, so y 99.
int32_t VolumeY(const TrackViewState& row, int32_t volume) {
    const int64_t v = std::clamp(volume, 0, 65535);
    return Clamp32(row.tvs_Y + (65535 - v) * row.tvs_Height / 65535);
}

// Either output may be null. A null object yields the empty span 0..0, and neither the row nor the
// arrangement influences the result.
void GetObjectDisplaySpan(const PlayListEntry* object, const TrackViewState* row,
                          const ProjektInfo* arrangement, int32_t* start, int32_t* end) {
    (void)row;
    (void)arrangement;
    if (start)
        *start = object ? object->ple_StartZeit : 0;
    if (end)
        *end = object ? object->ple_EndZeit : 0;
}

void CalcTempObjectBounds(ProjektInfo* arrangement, SampleInfo* track) {
    (void)arrangement;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o))
        o->ple_TempEndZeit = o->ple_EndZeit;
}

// The global edit tool word takes part, so the same object can change its answer when the tool
// changes. CalcObjectHitRects asks here to choose the shape and place of the OR_VOLUME region.
bool ShowsPitchLine(const PlayListEntry* object) {
    if (!object || !(GetEditToolWord() & EDIT_TOOL_STRETCH))
        return false;
    return !modelwalk::IsKind(object, SI_VIDEO | SI_PICTURE | SI_TITLE | SI_EFFECTLIB);
}

int32_t PositionToViewX(int32_t position, const TrackViewState* row, const ProjektInfo* arrangement) {
    (void)arrangement;
    return row ? PositionToViewXClamped(row, position) : 0;
}

// Without an arrangement the plain position under the pixel is returned, with no snapping.
int32_t ViewXToSnappedPosition(int32_t x, const TrackViewState* row, ProjektInfo* arrangement) {
    const int32_t p = ViewXToPosition(row, x);
    return arrangement ? SnapPositionClamped(arrangement, row, p, 0.5) : p;
}

// On a 0 return the layout is left untouched. The rectangle takes the row's full height and is not
// cut to the row's left and right edges, so an object that is partly scrolled out keeps its true
// width. The stage is only stored.
int32_t CalcTrackViewLayout(TrackViewLayout* layout, const TrackViewState* row, const PlayListEntry* object,
                            SampleInfo* track, ProjektInfo* arrangement, int32_t stage, int32_t rowIndex,
                            uint32_t flags) {
    (void)track;
    (void)rowIndex;
    (void)flags;
    if (!layout || !object || !Usable(row))
        return 0;
    int32_t start = 0, end = 0;
    GetObjectDisplaySpan(object, row, arrangement, &start, &end);
    layout->tvl_Start = start;
    layout->tvl_End = end;
    layout->tvl_Stage = stage;
    int64_t x0 = 0, x1 = 0;
    ObjectXSpan(*row, object, start, end, &x0, &x1);
    layout->tvl_Rect = Rect(x0, row->tvs_Y, x1 - x0, row->tvs_Height);
    return 1;
}

bool IsObjectVisibleInView(const TrackViewLayout* layout, const PlayListEntry* object, SampleInfo* track,
                           ProjektInfo* arrangement) {
    (void)object;
    (void)track;
    (void)arrangement;
    // Tests for a drawn width only: an object whose two ends round to the same pixel is not
    // visible. Where the rectangle lies relative to the row plays no part.
    return layout && layout->tvl_Rect.right > layout->tvl_Rect.left;
}

int32_t CalcObjectHitRects(ObjectHitRegions* regions, const PlayListEntry* object, const TrackViewState* row,
                           SampleInfo* track, ProjektInfo* arrangement) {
    // The regions are cleared before any other test, so each later return of 0 leaves a valid mask
    // of 0 and no leftovers from an earlier object. The return value is the number of regions set.
    if (!regions)
        return 0;
    *regions = ObjectHitRegions{};
    if (!object || !Usable(row))
        return 0;
    (void)track;
    int32_t start = 0, end = 0;
    GetObjectDisplaySpan(object, row, arrangement, &start, &end);
    int64_t x0 = 0, x1 = 0;
    ObjectXSpan(*row, object, start, end, &x0, &x1);
    const int64_t width = x1 - x0;
    if (width < HIT_MIN_OBJECT_WIDTH)
        return 0;
    const int64_t top = row->tvs_Y, height = row->tvs_Height, bottom = top + height;
    // A region that sticks out of the row is dropped whole, never clipped. The start and end
    // strips bypass this and go by their time position instead.
    auto putInView = [&](TObjectRegion region, const RECT& r) {
        if (InView(*row, r))
            Put(regions, region, r);
    };
    // Each round clears the lowest set bit, so the loop runs once per valid region: 1011 becomes
    // 1010, 1000, 0 and counts three.
    auto count = [&] {
        int32_t n = 0;
        for (uint32_t bits = regions->ohr_Valid; bits; bits &= bits - 1)
            ++n;
        return n;
    };
    // This branch returns on its own, so a storyboard clip gets no strips, fade handles, volume
    // handle or crossfade regions.
    if (IsStoryboard(arrangement)) {
        // A storyboard clip: the transition buttons at its edges halfway down, then along its
        // bottom the picture-edit, length and title buttons from the left and the menu button
        // at the right.
        const int64_t middle = top + height / 2 - HIT_SQUARE_SIZE / 2;
        putInView(OR_SB_TRANSITION_LEFT, Rect(x0, middle, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
        putInView(OR_SB_TRANSITION_RIGHT,
                  Rect(x1 - HIT_SQUARE_SIZE, middle, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
        // The limit is 24 + 20 + 24 = 68 pixels. The three squares and the menu button need 56, so
        // from 69 pixels on a gap of at least 13 stays between them.
        if (width > kSquaresMinWidth + HIT_MENU_BUTTON_WIDTH + 2 * HIT_SQUARE_SIZE) {
            const int64_t buttonTop = bottom - HIT_SQUARE_SIZE;
            putInView(OR_SB_PICTURE_EDIT, Rect(x0, buttonTop, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
            putInView(OR_SB_CURSOR, Rect(x0 + HIT_SQUARE_SIZE, buttonTop, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
            putInView(OR_SB_TITLE,
                      Rect(x0 + 2 * HIT_SQUARE_SIZE, buttonTop, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
            putInView(OR_SB_MENU, Rect(x1 - HIT_MENU_BUTTON_WIDTH, bottom - HIT_MENU_BUTTON_HEIGHT,
                                       HIT_MENU_BUTTON_WIDTH, HIT_MENU_BUTTON_HEIGHT));
        }
        return count();
    }
    // An edge outside the visible span gets no strip. The strip is not tested against the row's
    // edges, so one for an object ending exactly at the view's start lies wholly left of the data
    // area.
    if (InSpan(*row, start))
        Put(regions, OR_START_STRIP, Rect(x0, top, HIT_STRIP_WIDTH, height));
    if (InSpan(*row, end))
        Put(regions, OR_END_STRIP, Rect(x1 - HIT_STRIP_WIDTH, top, HIT_STRIP_WIDTH, height));
    if (width > kSquaresMinWidth) {
        const int64_t squareTop = bottom - HIT_SQUARE_SIZE;
        putInView(OR_START_SQUARE, Rect(x0, squareTop, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
        putInView(OR_END_SQUARE, Rect(x1 - HIT_SQUARE_SIZE, squareTop, HIT_SQUARE_SIZE, HIT_SQUARE_SIZE));
        const int64_t middle = x0 + width / 2 - HIT_HANDLE_WIDTH / 2;
        // In a row lower than two handles the handle would take the clip's middle over the whole
        // height, where a person grabs the clip to move it: the body keeps the press there.
        if (height >= 2 * HIT_HANDLE_WIDTH) {
            if (views::ShowsPitchLine(object)) {
                // No pitch shifter exists yet, so every pitch is 0: the middle of the row.
                const int64_t y = top + height / 2 - HIT_PITCH_HANDLE_HEIGHT / 2;
                putInView(OR_VOLUME, Rect(middle, y, HIT_HANDLE_WIDTH, HIT_PITCH_HANDLE_HEIGHT));
            } else {
                // The handle is centred on the volume line but kept inside the row. With top 50
                // and bottom 150, full volume gives 44, raised to 50, and volume 0 gives 144,
                // lowered to 138. The max keeps the upper bound from falling below the lower one,
                // which std::clamp requires.
                const int64_t y =
                    std::clamp<int64_t>(VolumeY(*row, object->ple_Volume) - HIT_HANDLE_WIDTH / 2, top,
                                        std::max<int64_t>(top, bottom - HIT_HANDLE_WIDTH));
                putInView(OR_VOLUME, Rect(middle, y, HIT_HANDLE_WIDTH, HIT_HANDLE_WIDTH));
            }
        }
        // Fade handles stand at the top of the row, never lower than 12 pixels above its bottom.
        const int64_t fadeTop = std::min<int64_t>(top, bottom - HIT_SQUARE_SIZE - HIT_FADE_HANDLE_HEIGHT);
        // The cast only serves the two fade helpers; nothing is written to the object here.
        PlayListEntry* o = const_cast<PlayListEntry*>(object);
        const int64_t fadeIn = PositionX(*row, GetFadeInEnd(o));
        const int64_t fadeOut = PositionX(*row, GetFadeOutStart(o));
        putInView(OR_FADE_IN,
                  Rect(fadeIn - HIT_HANDLE_WIDTH / 2, fadeTop, HIT_HANDLE_WIDTH, HIT_FADE_HANDLE_HEIGHT));
        putInView(OR_FADE_OUT,
                  Rect(fadeOut - HIT_HANDLE_WIDTH / 2, fadeTop, HIT_HANDLE_WIDTH, HIT_FADE_HANDLE_HEIGHT));
        // Sits directly left of the end square, from x1 - 32 to x1 - 12.
        putInView(OR_MENU_BUTTON,
                  Rect(x1 - HIT_SQUARE_SIZE - HIT_MENU_BUTTON_WIDTH, bottom - HIT_MENU_BUTTON_HEIGHT,
                       HIT_MENU_BUTTON_WIDTH, HIT_MENU_BUTTON_HEIGHT));
    }
    // The crossfades with the neighbours, as the last update established them.
    const int64_t fadeHeight = height - HIT_SQUARE_SIZE;
    // Crossfade regions stop 12 pixels above the bottom, at the height where the corner squares
    // begin. A row of 12 pixels or less has no room for them.
    if (fadeHeight > 0) {
        if (object->ple_StartXFadeLen > 0) {
            const int64_t left = x0 + HIT_STRIP_WIDTH;
            // The region begins behind the start strip and ends at the latest before the end
            // strip. With x0 at 100 and the crossfade ending at x 150 it covers 106..150; a
            // crossfade of 6 pixels or less leaves nothing.
            const int64_t right =
                std::min(PositionX(*row, int64_t{start} + object->ple_StartXFadeLen), x1 - HIT_STRIP_WIDTH);
            if (right > left)
                putInView(OR_CROSSFADE_START, Rect(left, top, right - left, fadeHeight));
        }
        if (object->ple_EndXFadeLen > 0) {
            const int64_t left =
                std::max(PositionX(*row, int64_t{end} - object->ple_EndXFadeLen), x0 + HIT_STRIP_WIDTH);
            const int64_t right = x1 - HIT_STRIP_WIDTH;
            if (right > left)
                putInView(OR_CROSSFADE_END, Rect(left, top, right - left, fadeHeight));
        }
    }
    if (HasEffectSwitch(object) && height > kEffectSwitchMinHeight && width > kEffectSwitchMinWidth)
        putInView(OR_EFFECT_SWITCH,
                  Rect(x0 + kEffectSwitchOffset, top + height / 2 - HIT_EFFECT_SWITCH_WIDTH / 2,
                       HIT_EFFECT_SWITCH_WIDTH, HIT_EFFECT_SWITCH_WIDTH));
    return count();
}

// Each output pointer may be null. The early returns leave the outputs unwritten, whereas a view
// lying between two lines writes them with a count of 0 and also returns false.
bool GetGridLines(HDC dc, ProjektInfo* arrangement, const TrackViewState* row, int32_t reserved,
                  int32_t* firstPosition, int32_t* step, int32_t* count) {
    (void)dc;
    (void)reserved;
    if (!arrangement || !Usable(row))
        return false;
    double s = arrangement->pi_GridStep;
    // Written as a negated comparison so that NaN fails as well. The fallback divides a bar by the
    // raster division, which is raised to at least 1 to avoid dividing by zero.
    if (!(s >= 1.0) || !std::isfinite(s)) {
        const int32_t division = std::max(arrangement->pi_RasterDivision, 1);
        s = SamplesPerBar(arrangement) / division;
    }
    if (!(s >= 1.0) || !std::isfinite(s))
        return false;
    const double samplesPerPixel =
        (static_cast<double>(row->tvs_End) - row->tvs_Start) / static_cast<double>(row->tvs_Width);
    // At 100 samples per pixel a step of 100 is doubled to 200 and then 400, which is 4 pixels and
    // ends the loop. The 1e12 bound ends it for extreme zooms, and the INT32_MAX test below then
    // rejects the step.
    while (s / samplesPerPixel < GRID_MIN_PIXELS && s < 1e12)
        s *= 2.0;
    const int64_t gridStep = static_cast<int64_t>(std::llround(s));
    if (gridStep <= 0 || gridStep > INT32_MAX)
        return false;
    // Rounds the view's start up to a multiple of the step, and a start already on a line stays.
    // For 1000..5000 with step 400 the first line is 1200 and (5000 - 1200) / 400 + 1 gives 10
    // lines, the last at 4800.
    const int64_t first = (row->tvs_Start + gridStep - 1) / gridStep * gridStep;
    const int64_t lines = first > row->tvs_End ? 0 : (row->tvs_End - first) / gridStep + 1;
    if (firstPosition)
        *firstPosition = Clamp32(first);
    if (step)
        *step = Clamp32(gridStep);
    if (count)
        *count = Clamp32(lines);
    return lines > 0;
}

// Where objects overlap, the earlier one in the track wins unless `accept` refuses it. `accept`
// must hold a callable, since calling an empty std::function throws.
PlayListEntry*
FindObjectUnderPoint(ProjektInfo* a, SampleInfo* track, TrackViewState* row, int32_t x, int32_t y,
                     const std::function<bool(PlayListEntry*, const ObjectHitRegions&)>& accept) {
    if (!a || !track || !row)
        return nullptr;
    for (PlayListEntry* o = modelwalk::FirstObject(track); o; o = modelwalk::NextObject(o)) {
        TrackViewLayout layout{};
        if (!views::CalcTrackViewLayout(&layout, row, o, track, a, 4, 0, 0) ||
            !RectHolds(layout.tvl_Rect, x, y))
            continue;
        ObjectHitRegions regions{};
        // The count is ignored on purpose: an object narrower than 12 pixels has no regions but is
        // still offered, so `accept` can take a press on its body.
        views::CalcObjectHitRects(&regions, o, row, track, a);
        if (accept(o, regions))
            return o;
    }
    return nullptr;
}

} // namespace views
