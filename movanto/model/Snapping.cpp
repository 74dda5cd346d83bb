// Snapping of positions to the cursor, object edges, the grid and the frame raster, and the
// frame, field and bar rasters.
#include "model/Snapping.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"

#include <cmath>
#include <mutex>

namespace {

const char kUnit[] = "RANGVIEW";

constexpr double kMaxPosition = 2147483647.0;
constexpr int32_t kLargestDelta = 2147483647;
// The frame test of SnapPosition asks whether one frame spans fewer pixels than this many samples.
constexpr double kFrameTestSamples = 10.0;
// SNAP_FRAMES is left out on purpose: SnapPosition removes this whole set when only the frame
// raster may still act.
constexpr uint32_t kPixelTargets =
    SNAP_CURSOR | SNAP_RESERVED | SNAP_ALL_OBJECTS | SNAP_EDGES | SNAP_GRID_NEAR | SNAP_GRID_ALWAYS;

constexpr double kDefaultTempo = 120.0;
constexpr int32_t kDefaultBarRate = 44100;
constexpr int32_t kBeatsPerBar = 4;
constexpr double kDefaultFieldRate = 44100.0;
constexpr double kNtscFrameRate = 30000.0 / 1001.0;
constexpr double kPalFrameRate = 25.0;
// 44100 samples per second at 25 frames per second: 44100 / 25 = 1764.
constexpr int32_t kFrameLengthWithoutArrangement = 1764;

// Under either unit the frame raster takes the place of the grid. The arrangement is read without
// a test, so callers check for null first.
bool FollowsFrames(const ProjektInfo* arrangement) {
    return arrangement->pi_RasterUnit == 3 || arrangement->pi_RasterUnit == 20;
}

bool IsStoryboardMode(const ProjektInfo* arrangement) {
    return (GetDrawModeProperties(arrangement->pi_DrawMode) & DRAWMODE_STORYBOARD) != 0;
}

// The frame raster in double form: q on the raster of rate / fps, kept within 32 bits; with
// rounding up a position just after a boundary stays on it.
double FrameRaster(double rate, double position, double fps, double rounding) {
    // Written as negated comparisons so that NaN is caught too. Without a usable rate the position
    // comes back unrounded.
    if (!(rate > 0.0) || !(fps > 0.0))
        return position;
    const double f = rate / fps;
    // Callers that want whole samples round a boundary up, so the first one at 44100 Hz and
    // 30000/1001 fps, 1471.47, is stored as 1472. Taking one off gives 1471, which still rounds up
    // to 1471.47; without it the stored boundary would move on by a whole frame.
    if (rounding == SNAP_ROUND_UP && position > 0.0)
        position -= 1.0;
    double q = RoundToInt(position / f, rounding) * f;
    // Falls back to the last boundary that fits into 32 bits, not to the limit itself, so the
    // result stays on the raster. With 1764 samples a frame that is 2147483016.
    if (q > kMaxPosition)
        q = RoundToInt(kMaxPosition / f, SNAP_ROUND_DOWN) * f;
    return q;
}

// A given arrangement supplies its own pi_Periods with no default, so a rate of 0 leaves the
// position as it is. Only a null arrangement uses the current rates.
double ProjektFrameRaster(ProjektInfo* arrangement, double position, double rounding) {
    double fps, rate;
    if (arrangement) {
        fps = GetSampleFrameRate(arrangement);
        rate = arrangement->pi_Periods;
    } else {
        fps = GetCurrentFrameRate();
        rate = GetCurrentSampleRate();
    }
    return FrameRaster(rate, position, fps, rounding);
}

// Offset to add to the position. With a track only that track is searched, otherwise the
// arrangement. How near is near enough is decided by the pixel test in SnapPosition, not here.
int32_t EdgeDelta(ProjektInfo* arrangement, SampleInfo* track, int32_t position, uint32_t excluded) {
    if (track)
        return SnapDeltaToTrackEdges(arrangement, track, position, kLargestDelta, excluded);
    return SnapDeltaToEdges(arrangement, position, excluded);
}

double TempoOrDefault(double tempo) {
    return tempo > 0.0 ? tempo : kDefaultTempo;
}

} // namespace

// Returns the grid bits of the mask when a line caught the position, else 0 with *position
// untouched.
uint32_t SnapToGrid(double* position, ProjektInfo* arrangement, const TrackViewState* tvs, double rounding,
                    uint32_t mask) {
    if (!position || !arrangement)
        return 0;
    const int32_t kind = arrangement->pi_RasterKind;
    if (kind == 1)
        return 0;
    if (kind < 1 || kind > 4) {
        TraceLog("%s(%ld) SnapToGrid ERROR - unknown RasterTyp: %ld\n", kUnit, __LINE__, kind);
        return 0;
    }
    const double step = arrangement->pi_GridStep;
    if (!(step > 0.0))
        return 0; // a grid without a step has no lines
    const double origin = arrangement->pi_GridOrigin;
    const double k = RoundToInt((*position - origin) / step, rounding);
    const double g = RoundToInt(k * step + origin, SNAP_ROUND_NEAREST);
    // SNAP_GRID_ALWAYS takes the line at any distance; SNAP_GRID_NEAR alone needs it close on
    // screen in this view.
    if (!(mask & SNAP_GRID_ALWAYS) && !IsNearInPixels(*position, g, tvs))
        return 0;
    *position = g;
    return mask & (SNAP_GRID_NEAR | SNAP_GRID_ALWAYS);
}

// First narrows the mask by raster unit, settings and draw mode, then tries cursor, object edges
// and grid in that order; the first to catch wins. The frame raster comes last and works on
// whatever position that left. With the raster off the position is returned unchanged and *hit is
// 0.
double SnapPosition(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs, double position,
                    double rounding, uint32_t mask, uint32_t* hit) {
    if (hit)
        *hit = 0;
    if (!arrangement || !arrangement->pi_RasterOn)
        return position;
    const uint32_t gridFlags = GetGridFlags();
    if (FollowsFrames(arrangement) && GetAlwaysSnapToFrames())
        mask |= SNAP_FRAMES;
    // Grid and frames exclude each other. The raster unit decides, even against the bits the
    // caller passed in.
    if (FollowsFrames(arrangement))
        mask &= ~(SNAP_GRID_NEAR | SNAP_GRID_ALWAYS);
    else
        mask &= ~SNAP_FRAMES;
    if (gridFlags & GRIDFLAG_NO_CURSOR)
        mask &= ~SNAP_CURSOR;
    if (gridFlags & GRIDFLAG_NO_RESERVED)
        mask &= ~SNAP_RESERVED;
    if (gridFlags & GRIDFLAG_NO_EDGES)
        mask &= ~(SNAP_ALL_OBJECTS | SNAP_EDGES);
    if (IsStoryboardMode(arrangement))
        mask &= ~kPixelTargets;
    // Ten samples rounded up to the frame raster give the end of the first frame, for example
    // 1764, so this measures one frame on screen from position 0.
    if ((mask & SNAP_FRAMES) &&
        !IsNearInPixels(0.0, ProjektFrameRaster(arrangement, kFrameTestSamples, SNAP_ROUND_UP), tvs))
        mask &= ~kPixelTargets; // a frame spans 10 pixels or more: only the frame raster is left
    if (mask == 0)
        return position;

    // Doubles as the result for *hit and as the sign that later targets must be skipped.
    uint32_t caught = 0;
    if ((mask & SNAP_CURSOR) && IsNearInPixels(position, arrangement->RangeInfo.ri_Left, tvs)) {
        position = arrangement->RangeInfo.ri_Left;
        caught = SNAP_CURSOR;
    }
    if (!caught && (mask & (SNAP_ALL_OBJECTS | SNAP_EDGES))) {
        // Without SNAP_ALL_OBJECTS selected objects are left out, so a selection being moved does
        // not catch on its own edges.
        const uint32_t excluded = (mask & SNAP_ALL_OBJECTS) ? 0u : PLE_SELECTED;
        const int32_t at = RoundToInt(position, SNAP_ROUND_NEAREST);
        // Added in double, because position plus a very large delta would overflow 32 bits. The
        // distance test then uses the unrounded position.
        const double target = static_cast<double>(at) + EdgeDelta(arrangement, track, at, excluded);
        if (IsNearInPixels(position, target, tvs)) {
            position = target;
            caught = mask & (SNAP_ALL_OBJECTS | SNAP_EDGES);
        }
    }
    if (!caught && (mask & (SNAP_GRID_NEAR | SNAP_GRID_ALWAYS)))
        caught = SnapToGrid(&position, arrangement, tvs, rounding, mask);
    // Runs even after a catch, so an edge between two boundaries still ends on the raster. A
    // caught cursor is rounded down to the start of its frame: cursor 2000 with 1764 samples a
    // frame gives 1764, whatever rounding was asked for.
    if (mask & SNAP_FRAMES) {
        position =
            ProjektFrameRaster(arrangement, position, (caught & SNAP_CURSOR) ? SNAP_ROUND_DOWN : rounding);
        caught |= SNAP_FRAMES;
    }
    if (hit)
        *hit = caught;
    return position;
}

// A fractional frame boundary becomes the next whole sample, the form that FrameRaster recognises
// again when it rounds up.
int32_t SnapPositionInt(ProjektInfo* arrangement, SampleInfo* track, const TrackViewState* tvs,
                        int32_t position, double rounding, uint32_t mask, uint32_t* hit) {
    return RoundToInt(SnapPosition(arrangement, track, tvs, position, rounding, mask, hit), SNAP_ROUND_UP);
}

int32_t SnapPositionMask(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                         double rounding, uint32_t mask) {
    return SnapPositionInt(arrangement, nullptr, tvs, position, rounding, mask, nullptr);
}

// Bits 0x02, 0x20 and 0x04 switch targets off: cursor, reserved and edges. The settings are merged
// in with OR, so they can forbid a target but never allow one the request has forbidden.
uint32_t SnapMaskFromRequest(const ProjektInfo* arrangement, uint32_t request) {
    if (!arrangement)
        return 0;
    const uint32_t combined = request | GetGridFlags();
    uint32_t base;
    if (FollowsFrames(arrangement)) {
        base = GetAlwaysSnapToFrames() ? SNAP_FRAMES : 0u;
    } else {
        base = SNAP_GRID_NEAR;
        // All three bits together force the grid at any distance and end the choice here. Under a
        // frame unit the combination has no such meaning.
        if ((combined & (0x02u | 0x04u | 0x10u)) == (0x02u | 0x04u | 0x10u))
            return SNAP_GRID_NEAR | SNAP_GRID_ALWAYS;
    }
    if (combined == SNAP_REQ_GRID_OR_FRAMES)
        return base;
    uint32_t mask = base;
    if (!(combined & 0x02u))
        mask |= SNAP_CURSOR;
    if (!(combined & 0x20u))
        mask |= SNAP_RESERVED;
    // Bits 0x01 and 0x20 widen the edge search to selected objects, but only while edges are
    // allowed. Past the test above, 0x20 alone under a grid unit gives grid, cursor, edges and all
    // objects, without reserved.
    if (!(combined & 0x04u)) {
        mask |= SNAP_EDGES;
        if (combined & (0x01u | 0x20u))
            mask |= SNAP_ALL_OBJECTS;
    }
    return mask;
}

// Passes no track, so edges are searched in the whole arrangement.
double SnapPositionReq(ProjektInfo* arrangement, const TrackViewState* tvs, double position, double rounding,
                       uint32_t request) {
    return SnapPosition(arrangement, nullptr, tvs, position, rounding,
                        SnapMaskFromRequest(arrangement, request), nullptr);
}

int32_t SnapPositionInView(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                           double rounding, uint32_t request) {
    if (!arrangement || !arrangement->pi_RasterOn)
        return position;
    double p = position;
    if (arrangement->pi_RasterUnit == 3 && rounding == SNAP_ROUND_UP && position > 0 &&
        arrangement->pi_RasterKind != 1)
        p -= 1.0; // a position one sample after a frame boundary stays on it
    return RoundToInt(SnapPositionReq(arrangement, tvs, p, rounding, request), SNAP_ROUND_UP);
}

int32_t SnapPositionToGrid(ProjektInfo* arrangement, int32_t position, double rounding, uint32_t request) {
    return SnapPositionInView(arrangement, GetCurrentTrackView(arrangement), position, rounding, request);
}

// Returns -1 without an arrangement, which no clamped position can be confused with before
// snapping.
int32_t SnapPositionClamped(ProjektInfo* arrangement, const TrackViewState* tvs, int32_t position,
                            double rounding) {
    if (!arrangement)
        return -1;
    const int32_t size = arrangement->pi_Size;
    if (position > size)
        position = size;
    if (position < 0)
        position = 0;
    // At the end the rounding is forced down so that the raster does not lead past it: with size
    // 100000 and frames of 1764 samples, 120000 becomes 100000 and then 98784.
    return SnapPositionInView(arrangement, tvs, position, position >= size ? SNAP_ROUND_DOWN : rounding,
                              SNAP_REQ_GRID_OR_FRAMES);
}

int32_t SnapSamplePosToFrame(int32_t sampleRate, double position, double framesPerSecond, double rounding) {
    return RoundToInt(FrameRaster(sampleRate, position, framesPerSecond, rounding), SNAP_ROUND_UP);
}

// Goes straight to the frame raster, whatever pi_RasterOn, the raster unit and the settings say.
int32_t SnapProjektPosToFrame(ProjektInfo* arrangement, double position, double rounding) {
    return RoundToInt(ProjektFrameRaster(arrangement, position, rounding), SNAP_ROUND_UP);
}

int32_t NextFrameBoundary(ProjektInfo* arrangement, int32_t position) {
    const int32_t next = SnapProjektPosToFrame(arrangement, position, SNAP_ROUND_UP);
    if (next != position)
        return next;
    // The position is already a boundary and would round up to itself. FrameRaster takes one
    // sample off, so adding just one would not leave it; with three, 1764 is asked as 1767 and
    // gives 3528. The sum is made in double and cannot overflow.
    return SnapProjektPosToFrame(arrangement, static_cast<double>(position) + 3.0, SNAP_ROUND_UP);
}

// Takes pi_FrameRate as it is, without the 25.0 default of GetSampleFrameRate, so a rate of 0
// leaves the position alone. At 44100 Hz and 25 fps a field is 882 samples.
int32_t SnapToFieldRaster(ProjektInfo* arrangement, int32_t position, double rounding) {
    double rate, fps;
    if (arrangement) {
        rate = arrangement->pi_Periods;
        fps = arrangement->pi_FrameRate;
    } else {
        rate = kDefaultFieldRate;
        fps = GetDefaultVideoStandard() == 1 ? kNtscFrameRate : kPalFrameRate;
    }
    // Half a frame is a frame of twice the rate.
    return RoundToInt(FrameRaster(rate, position, fps * 2.0, rounding), SNAP_ROUND_UP);
}

// At 25 fps the raster is 40 ms. A rate of 0 gives 0.0, not the input.
double SnapMsToFrame(double milliseconds, double framesPerSecond, double rounding) {
    if (framesPerSecond == 0.0)
        return 0.0;
    return RoundToMultiple(milliseconds, 1000.0 / framesPerSecond, rounding);
}

int32_t GetFrameLength(ProjektInfo* arrangement) {
    if (!arrangement)
        return kFrameLengthWithoutArrangement;
    const int32_t unit = arrangement->pi_RasterUnit;
    // Borrows the snapping code by switching the arrangement to frames for one call. The old unit
    // must be put back on every way out. When the frame raster applies, position 100 rounds up to
    // the first boundary, which is the frame length.
    arrangement->pi_RasterUnit = 3;
    const double length = SnapPositionReq(arrangement, GetCurrentTrackView(arrangement), 100.0, SNAP_ROUND_UP,
                                          SNAP_REQ_GRID_OR_FRAMES);
    arrangement->pi_RasterUnit = unit;
    return RoundToInt(length, SNAP_ROUND_UP);
}

// The fixed result without an arrangement equals 44100 Hz at 120 BPM: 44100 * 60 / 120 * 4 =
// 88200.
double SamplesPerBar(ProjektInfo* arrangement) {
    const ProjektInfo* a = arrangement ? arrangement : GetCurrentArrangement();
    if (!a)
        return 88200.0;
    return a->pi_Periods * 60.0 / TempoOrDefault(a->pi_BPM) * kBeatsPerBar;
}

double SnapToBarAtTempo(double position, int32_t sampleRate, double tempo, int32_t beats, double rounding) {
    const double bar = sampleRate * 60.0 / tempo * beats;
    // A tempo of 0 makes the bar infinite or NaN and a negative one makes it negative; these are
    // all stopped here. For comparison, 48000 Hz at 100 BPM with 4 beats gives 115200.
    if (!(bar > 0.0) || !std::isfinite(bar))
        return position; // no bar raster without a tempo
    return RoundToMultiple(position, bar, rounding);
}

// The default tempo stands in only for a null arrangement. A pi_BPM of 0 is passed on and leaves
// the position off any raster.
int32_t SnapToBar(double position, ProjektInfo* arrangement, double rounding) {
    const double tempo = arrangement ? arrangement->pi_BPM : kDefaultTempo;
    const int32_t rate = arrangement ? arrangement->pi_Periods : kDefaultBarRate;
    return RoundToInt(SnapToBarAtTempo(position, rate, tempo, kBeatsPerBar, rounding), SNAP_ROUND_UP);
}

// Never returns less than 1, so the result can serve as a divisor or step. Division 16 at 44100 Hz
// and 120 BPM is 4 * 44100 * 60 / (16 * 120) = 5512.5, cut to 5512.
int32_t RasterUnitLength(ProjektInfo* arrangement, int32_t division) {
    if (!arrangement)
        return 1;
    int32_t n = division < 1 ? arrangement->pi_RasterDivision : division;
    // Wave projects keep their tempo in the beat information of the tempo tools; until those
    // exist it is the project's own tempo.
    const double tempo = arrangement->pi_BPM;
    if (tempo == 0.0 || n == 0)
        return 1;
    // Only divisions 1, 6 and 12 follow the arrangement's own bar; the others always divide four
    // beats.
    const int32_t beats = (n == 1 || n == 6 || n == 12) ? arrangement->pi_BarMeasures[0] : 4;
    const double length = static_cast<double>(beats) * arrangement->pi_Periods * 60.0 / (n * tempo);
    // Clamped before the cast, since converting a double outside the 32-bit range is undefined.
    const int32_t result = static_cast<int32_t>(std::clamp(std::trunc(length), -2147483648.0, 2147483647.0));
    return result < 1 ? 1 : result;
}

// Read once per run: the default of the first caller counts, and later arguments are ignored.
int32_t GridMarkerAreaOffset(int32_t defaultOffset) {
    static std::once_flag read;
    static int32_t offset = 0;
    std::call_once(read, [defaultOffset] {
        offset = ReadLayoutPoint("TIMELINE", "GridMarkerAreaOffset", POINT{defaultOffset, 0}).x;
    });
    return offset;
}
