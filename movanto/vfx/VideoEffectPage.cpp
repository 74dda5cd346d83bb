/*
 * Reads and edits the placement and crop of one video object, converting between media pixels,
 * frame pixels, whole percents and the preview's view rectangle. CSizePos binds an object, its
 * arrangement, its track and a position, and holds the current crop, destination rectangle and
 * locked aspect as working copies. An edit is converted to frame or media pixels, fitted to the
 * aspect, written to the object and usually read back, so the working copy follows what the object
 * stores. During a drag a held reading, a held default placement and a deferred crop save repeated
 * work, and writes outside them must invalidate them. Keyframe calls go through one merged group
 * built over twelve curves.
 */
#include "vfx/VideoEffectPage.h"

#include "core/AspectFit.h"
#include "core/Logger.h"
#include "frames/PreviewGeometry.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurveGroup.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/RotationValues.h"
#include "video/VideoEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr const char* kUnit = "VideoEffectPage";
// The ids whose keyframes are merged into one list. The count 12 is repeated in
// GetSizePosCurveCount and RebuildKeyframes, so the three have to change together.
// ApplyDstRectAtKey sets the first four back to their defaults for an object at its default
// placement.
constexpr int32_t kCurveIds[12] = {6, 7, 9, 10, 8, 11, 101, 102, 103, 104, 105, 106};
constexpr RECT kZero{0, 0, 0, 0};

// NaN and infinities become 0, and larger values are clamped to the 32-bit range before the
// conversion, because lround has no defined result for a value its return type cannot hold.
LONG Round(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::lround(std::clamp(v, -2147483648.0, 2147483647.0)));
}

LONG W(const RECT& r) {
    return r.right - r.left;
}
LONG H(const RECT& r) {
    return r.bottom - r.top;
}
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT MapRect(const RECT& r, const RECT& from, const RECT& to) {
    RECT out;
    MapRectBetweenRects(&out, r, from, to);
    return out;
}

// Only the low two bits of turn count. To undo a turn, callers pass the already turned size
// together with (4 - rotation) % 4, since the rectangle then lies in the swapped dimensions.
RECT RotateInSize(const RECT& r, SIZE size, int turn) {
    if (size.cx <= 0 || size.cy <= 0)
        return kZero;
    RECT out;
    RotateRectInSizeQuarterTurns(&out, r, size, uint32_t(turn & 3));
    return out;
}

// Rectangles that do not overlap give the zero rectangle instead of an inverted one, so the result
// has either a positive size in both directions or no position at all.
RECT IntersectOrZero(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return Empty(r) ? kZero : r;
}

Quadrangle QuadFromD(const QuadrangleD& q) {
    Quadrangle out{};
    for (int i = 0; i < 4; ++i)
        out.pt[i] = POINT{Round(q.p[i].x), Round(q.p[i].y)};
    return out;
}

} // namespace

const int32_t* GetSizePosCurveIds() {
    return kCurveIds;
}

int32_t GetSizePosCurveCount() {
    return 12;
}

// In a 1920x1080 frame {480, 270, 1440, 810} becomes {25, 25, 75, 75}. Whole percents are coarser
// than pixels, so the way back needs the rectangle the percents came from; see PercentToFrameRect.
RECT FrameToPercentRect(const RECT& r, SIZE size) {
    if (size.cx <= 0 || size.cy <= 0)
        return kZero;
    return MapRect(r, RECT{0, 0, size.cx, size.cy}, RECT{0, 0, 100, 100});
}

// Converts only the percents that differ from those of cur and keeps the exact pixels of the rest.
// Without this, writing back unchanged percents would shift the rectangle by rounding.
RECT PercentToFrameRect(const RECT& p, SIZE size, const RECT& cur) {
    const RECT c = FrameToPercentRect(cur, size);
    RECT out = cur;
    if (size.cx <= 0 || size.cy <= 0)
        return out;
    if (p.left != c.left)
        out.left = Round(p.left * 0.01 * size.cx);
    if (p.top != c.top)
        out.top = Round(p.top * 0.01 * size.cy);
    if (p.right != c.right)
        out.right = Round((p.right - p.left) * 0.01 * size.cx) + out.left;
    if (p.bottom != c.bottom)
        out.bottom = Round((p.bottom - p.top) * 0.01 * size.cy) + out.top;
    // An unchanged percent size is a pure move and keeps the pixel size. With a 1920 wide frame,
    // cur from 100 to 1065 shows as 5 to 55 percent; moved to 10 to 60, left becomes 192 and right
    // 1065 + 192 - 100 = 1157. The width stays 965, where 50 percent would have made it 960.
    if (W(p) == W(c))
        out.right = cur.right + out.left - cur.left;
    if (H(p) == H(c))
        out.bottom = cur.bottom + out.top - cur.top;
    return out;
}

namespace {

// The new left edge comes from the old right one, so the width stays positive: in a 1920 wide
// frame 100 to 500 becomes 1420 to 1820. Applying it twice gives the first rectangle back, which
// lets the same call serve for reading from the object and for writing to it.
RECT MirrorRect(const RECT& r, SIZE frame, bool horizontal, bool vertical) {
    RECT out = r;
    if (horizontal) {
        out.left = frame.cx - r.right;
        out.right = frame.cx - r.left;
    }
    if (vertical) {
        out.top = frame.cy - r.bottom;
        out.bottom = frame.cy - r.top;
    }
    return out;
}

} // namespace

// Without an object the rectangle comes back unchanged.
RECT MirrorRectForObject(const PlayListEntry* object, const RECT& r, SIZE frame) {
    return MirrorRect(r, frame, object && IsObjectEffectActive(object, FX_MIRROR_HORIZ, 0),
                      object && IsObjectEffectActive(object, FX_MIRROR_VERT, 0));
}

QuadrangleD MirrorQuadForObject(const PlayListEntry* object, const QuadrangleD& q, SIZE frame) {
    QuadrangleD out = q;
    const bool mx = object && IsObjectEffectActive(object, FX_MIRROR_HORIZ, 0);
    const bool my = object && IsObjectEffectActive(object, FX_MIRROR_VERT, 0);
    if (!mx && !my)
        return out;
    // Mirrored corners keep their roles: a mirror on x swaps left and right corners.
    for (int i = 0; i < 4; ++i) {
        // Corners run clockwise from top left: 0 and 1 on top, 2 and 3 at the bottom. i ^ 1 swaps
        // left and right, 3 - sx swaps top and bottom. With both mirrors on, corner 0 goes over 1
        // to 2, so the new top left is the flipped bottom right.
        const int sx = mx ? (i ^ 1) : i;
        const int s = my ? (3 - sx) : sx;
        out.p[i] = q.p[s];
        if (mx)
            out.p[i].x = frame.cx - q.p[s].x;
        if (my)
            out.p[i].y = frame.cy - q.p[s].y;
    }
    return out;
}

namespace {

// The object's unrounded rectangle in whole pixels, not yet mirrored.
RECT PixelRectFromPosRect(const DRECT& d) {
    RECT r;
    RoundRectToPixels(d.left, d.top, d.right - d.left, d.bottom - d.top, &r, 0.5);
    return r;
}

// The destination rectangle in whole pixels from the object's unrounded one.
RECT DstRectFromPosRect(const PlayListEntry* object, const DRECT& d, SIZE frame) {
    return MirrorRectForObject(object, PixelRectFromPosRect(d), frame);
}

} // namespace

RECT CalcObjectDstRect(PlayListEntry* object, SampleInfo* /*track*/, int32_t position, SIZE frame,
                       double pictureAspect) {
    if (!object || frame.cx <= 0 || frame.cy <= 0)
        return kZero;
    DRECT d;
    // The arrangement is looked up from the object here, so the result does not depend on which
    // arrangement a caller has bound.
    GetPLEPosRectD(&d, object, FindArrangementOfObject(object), position, frame, pictureAspect);
    return DstRectFromPosRect(object, d, frame);
}

QuadrangleD CalcObjectDstQuadD(PlayListEntry* object, SampleInfo* track, int32_t position, SIZE frame,
                               double pictureAspect) {
    QuadrangleD q{};
    if (!object || frame.cx <= 0 || frame.cy <= 0)
        return q;
    CalcObjectQuadAtPos(&q, object, track, position, frame, pictureAspect);
    return MirrorQuadForObject(object, q, frame);
}

// The bottom edge runs from corner 3 to 2 and the left edge from 0 to 3. Two quadrangles with
// equal vectors differ only by a shift, and that is how ConvertToDstQuad and CalcDstQuadD
// recognise a move.
Quadrangle QuadrangleEdgeVectors(const Quadrangle& q) {
    Quadrangle v{};
    v.pt[0] = POINT{q.pt[1].x - q.pt[0].x, q.pt[1].y - q.pt[0].y};
    v.pt[1] = POINT{q.pt[2].x - q.pt[1].x, q.pt[2].y - q.pt[1].y};
    v.pt[2] = POINT{q.pt[2].x - q.pt[3].x, q.pt[2].y - q.pt[3].y};
    v.pt[3] = POINT{q.pt[3].x - q.pt[0].x, q.pt[3].y - q.pt[0].y};
    return v;
}

// Handles 0 to 3 are the corners and 4 to 7 the edges, and each group turns within itself: with
// one quarter turn, corner 3 becomes 0 and edge 7 becomes 4. Handle 8, the move, and values out of
// range pass through unchanged.
int RotateHandleCode(int handle, int rotation) {
    if (handle < 0 || handle > 7 || (rotation & 3) == 0)
        return handle;
    const int r = rotation & 3;
    return handle < 4 ? (handle + r) % 4 : 4 + (handle - 4 + r) % 4;
}

// p is the new rectangle and q the one before the drag. Each corner has one fixed value; an edge
// handle also sets the lowest bit when the rectangle grew along the dragged direction. Handle 8
// and unknown handles give 0.
uint32_t GetAspectFitFlagsForHandle(const RECT& p, const RECT& q, int handle) {
    switch (handle) {
    case 0:
        return 0xA0;
    case 1:
        return 0x90;
    case 2:
        return 0x50;
    case 3:
        return 0x60;
    case 4:
        return H(q) >= H(p) ? 0x80 : 0x81;
    case 5:
        return W(q) >= W(p) ? 0x10 : 0x11;
    case 6:
        return H(q) >= H(p) ? 0x40 : 0x41;
    case 7:
        return W(q) >= W(p) ? 0x20 : 0x21;
    default:
        return 0;
    }
}

// ---- CSizePos ----

CSizePos::CSizePos() = default;

CSizePos::~CSizePos() {
    FreeKeyframes();
}

bool CSizePos::Bound() const {
    return m_object && m_arrangement;
}

SIZE CSizePos::MediaSize() const {
    // Asked again and again in a step: a run taken up again keeps the size it found first (the
    // run writes nothing it is made of).
    return m_kept.media.Get(m_resumed, [this] {
        SIZE s{0, 0};
        if (m_object)
            GetPLEMediaSize(&s, m_object);
        return s;
    });
}

// Counts quarter turns of the source picture. This is separate from the z rotation in degrees that
// FollowSrcRectChange reads at a position.
int CSizePos::Rotation() const {
    return m_object ? int(m_object->ple_FXFlags & PLE_FX_ROTATION_MASK) : 0;
}

double CSizePos::PictureAspect() const {
    // A run taken up again was found at this aspect, which nothing in the run writes.
    if (m_resumed)
        return m_kept.aspect;
    // Falls back from the arrangement's own ratio to width by height of the frame and at last to
    // 4:3, so the result stays positive and can be divided by.
    const double a = m_arrangement ? GetSampleAspectRatio(m_arrangement) : 0.0;
    if (a > 0.0)
        return a;
    const SIZE f = GetFrameSize();
    return f.cx > 0 && f.cy > 0 ? double(f.cx) / f.cy : 4.0 / 3.0;
}

// Links the two kinds of aspect in this class: m_aspect is a display aspect, and dividing it by
// this value gives the width by height ratio in frame pixels that FitRectToAspect is called with.
double CSizePos::PixelAspect() const {
    return m_kept.pixelAspect.Get(m_resumed, [this] { return CalcPixelAspect(GetFrameSize(), PictureAspect()); });
}

void CSizePos::SetObject(PlayListEntry* object, ProjektInfo* arrangement, SampleInfo* track,
                         int32_t position) {
    // A deferred crop belongs to the object bound until now, so it has to be written before
    // m_object changes.
    FlushSrcRect();
    m_object = object;
    m_arrangement = arrangement ? arrangement : (object ? FindArrangementOfObject(object) : nullptr);
    m_track =
        track ? track : (m_arrangement && object ? FindTrackOfObjectIn(m_arrangement, object) : nullptr);
    // A position of zero or less stands for the start of the object, and without an object the
    // position is -1.
    m_position = position > 0 ? position : (object ? object->ple_StartZeit : -1);
    m_placementKnown = false;
    ForgetReading();
    m_kept.image.Clear();
    m_kept.reading.reset();
    m_kept.displayAspect.known = m_kept.cropOff.known = m_kept.selectedKnown = m_kept.media.known =
        m_kept.mirror.known = m_kept.pixelAspect.known = false;
    if (!Bound())
        return;
    GetPLECropRectClipped(&m_srcRect, object);
    m_dstRect = ReadDstRect();
    // The display aspect set next is only a first assumption. The stale mark makes
    // GetKeepAspectRatio check it against the destination rectangle before it is used as a lock.
    m_aspectStale = true;
    m_aspect = GetPLEDisplayAspect(object);
    RebuildKeyframes();
}

// The cheap form of SetObject for the steps of a drag on the same object. It refreshes position,
// crop and aspect but leaves m_dstRect and the merged keyframe list as they are. The two flags are
// the caller's word that nothing the placement or the reading depends on was written since.
void CSizePos::RebindAt(PlayListEntry* object, ProjektInfo* arrangement, int32_t position, bool placementStands,
                        bool readingStands) {
    const SIZE f = GetFrameSize();
    // Anything that does not fit the present binding takes the full way through SetObject. The
    // track is looked up again because the object may have been moved to another one, and the
    // keyframe group is tied to its track.
    if (!object || object != m_object || !arrangement || arrangement != m_arrangement || f.cx <= 0 ||
        f.cy <= 0 || !m_keyframes || m_keyframes->object != object ||
        m_keyframes->track != FindTrackOfObjectIn(arrangement, object)) {
        SetObject(object, arrangement, nullptr, position);
        return;
    }
    m_position = position > 0 ? position : m_object->ple_StartZeit;
    // The default placement is the same at every position of the object: a held one stays when
    // the caller says nothing it reads was written.
    if (!m_placementHeld || !placementStands)
        m_placementKnown = false;
    if (!readingStands || !m_placementHeld)
        ForgetReading();
    m_aspectStale = true;
    // While a crop is deferred the object still has its crop switched off, so reading it from
    // there would lose the pending rectangle.
    if (m_cropHeld) {
        m_srcRect = m_heldCrop;
        m_aspect = m_heldCropAspect;
        return;
    }
    m_srcRect = ClippedCrop();
    m_aspect = GetPLEDisplayAspect(m_object);
}

// Switching the hold on or off starts with nothing known. The placement survives only a call that
// continues a hold, and the reading also needs the caller's word that it still stands.
void CSizePos::HoldDefaultPlacement(bool hold, bool readingStands) {
    if (!hold || !m_placementHeld)
        m_placementKnown = false;
    const bool keep = hold && m_placementHeld && readingStands;
    m_placementHeld = hold;
    if (!keep)
        ForgetReading();
}

bool CSizePos::PlacementFollowsCrop() const {
    // Only a title's default placement is its cropped size; every other object's is the frame
    // fitted to its media's aspect.
    return m_object && m_object->ple_Sample && (m_object->ple_Sample->si_Flags & SI_TITLE);
}

CPosRectReading* CSizePos::HeldReading() const {
    if (!m_placementHeld)
        return nullptr;
    // The arrangement the object lies in, as the unheld read finds it (in a run taken up again the
    // one its reading was found in: nothing in the run moves the object).
    ProjektInfo* arrangement =
        m_resumed && m_reading ? m_reading->Arrangement() : FindArrangementOfObject(m_object);
    const SIZE f = GetFrameSize();
    const double aspect = PictureAspect();
    // A reading is valid for exactly one object, arrangement, position, frame size and aspect.
    // When one of them changed a new reading replaces it, and the rectangle kept from the last key
    // write no longer counts as current. The pointer returned aims into m_reading, so it must not
    // be used after the reading is replaced or dropped.
    if (!m_reading || !m_reading->IsFor(m_object, arrangement, m_position, f, aspect)) {
        m_reading.emplace(m_object, arrangement, m_position, f, aspect);
        m_asKept = false;
    }
    return &*m_reading;
}

// Takes up the state KeepHeldReading saved after the last key write, so that a new drag step need
// not read the object again. It succeeds only while the hold is on, no crop is pending, frame and
// aspect are the same and the saved image still matches the object and arrangement. On false the
// caller works without the saved state.
bool CSizePos::ResumeHeldRun() {
    // Has to be cleared before the comparison below: with m_resumed set, PictureAspect returns the
    // kept aspect, which would then be compared with itself.
    m_resumed = m_asKept = false;
    const SIZE f = GetFrameSize();
    if (!m_placementHeld || m_cropHeld || !m_kept.reading || !Bound() || PlacementFollowsCrop() ||
        m_kept.frame.cx != f.cx || m_kept.frame.cy != f.cy || m_kept.aspect != PictureAspect() ||
        !m_kept.image.Matches(m_object, m_arrangement))
        return false;
    m_reading = m_kept.reading;
    if (m_kept.placementKnown) {
        m_heldPlacement = m_kept.placement;
        m_placementKnown = true;
    }
    m_resumed = m_asKept = true;
    // Both are the baseline for this run. KeepHeldReading compares against them to learn whether
    // something beyond the size and position values was written or a point was linked.
    m_kept.elsewhere = false;
    m_kept.links = RubberPointLinkChanges();
    return true;
}

// Outside a resumed run the mirror switches are asked from the object on each call; inside one
// they are asked once and remembered in m_kept.
RECT CSizePos::Mirrored(const RECT& r, SIZE frame) const {
    if (!m_resumed)
        return MirrorRectForObject(m_object, r, frame);
    // The mirror switches, as a run taken up again found them first (nothing in the run sets them).
    const MirrorSwitches m = m_kept.mirror.Get(true, [this] {
        return MirrorSwitches{m_object && IsObjectEffectActive(m_object, FX_MIRROR_HORIZ, 0),
                              m_object && IsObjectEffectActive(m_object, FX_MIRROR_VERT, 0)};
    });
    return MirrorRect(r, frame, m.horizontal, m.vertical);
}

double CSizePos::ObjectDisplayAspect() const {
    return m_kept.displayAspect.Get(m_resumed, [this] { return GetPLEDisplayAspect(m_object); });
}

// Closes a key write: saves the reading, default placement, destination rectangle, position, frame
// and aspect, with an image of the object by which ResumeHeldRun later tells whether it was
// changed in between.
void CSizePos::KeepHeldReading() {
    // A display aspect worked out in a run that went on unbroken until here is the object's now.
    if (!m_resumed)
        m_kept.displayAspect.known = m_kept.cropOff.known = false;
    // A run taken up again that wrote nothing but the size and position values and their points
    // (linking none) changed the object only there and in its record.
    const bool refresh = m_resumed && !m_kept.elsewhere && m_kept.links == RubberPointLinkChanges();
    if (!refresh)
        m_kept.selectedKnown = m_kept.media.known = m_kept.mirror.known = m_kept.pixelAspect.known = false;
    // Dropped first, so that each early return below leaves nothing to resume; ResumeHeldRun
    // refuses without a kept reading.
    m_kept.reading.reset();
    // A title's size is its picture's, which the image does not hold.
    if (!m_placementHeld || !m_reading || m_cropHeld || m_reading->Arrangement() != m_arrangement ||
        PlacementFollowsCrop()) {
        m_kept.image.Clear();
        return;
    }
    m_kept.reading = m_reading;
    m_kept.placementKnown = m_placementKnown;
    m_kept.placement = m_heldPlacement;
    m_kept.dstRect = m_dstRect;
    m_kept.position = m_position;
    m_kept.frame = GetFrameSize();
    m_kept.aspect = PictureAspect();
    // One bit for each effect id, naming the five values a plain size and position write can
    // change.
    static constexpr uint64_t kValues = 1ull << RFX_X_POSITION | 1ull << RFX_Y_POSITION | 1ull << RFX_Z_POSITION |
                                        1ull << RFX_WIDTH | 1ull << RFX_HEIGHT;
    // After a run that wrote nothing else, a refresh limited to these values is tried. In the
    // other cases, or when the refresh reports failure, the whole image is taken anew.
    if (!refresh || !m_kept.image.Refresh(m_object, m_arrangement, kValues))
        m_kept.image.Take(m_object, m_arrangement);
}

// If the preview keeps the picture aspect, the view is the largest rectangle of that aspect inside
// the given one. A fit that comes out empty leaves the given rectangle in place.
void CSizePos::SetViewRect(const RECT& rect) {
    m_viewRect = rect;
    if (GetPreviewKeepsPictureAspect()) {
        RECT fitted;
        FitRectToAspect(&fitted, rect, PictureAspect(), FIT_INSIDE);
        if (!Empty(fitted))
            m_viewRect = fitted;
    }
}

SIZE CSizePos::GetFrameSize() const {
    // A zero size is the sign for "no frame" that the other methods check for before they divide
    // by the width or height.
    if (!m_arrangement)
        return SIZE{0, 0};
    // The preview renders at the arrangement's size here: no output mode renders smaller.
    return SIZE{m_arrangement->pi_Res[0], m_arrangement->pi_Res[1]};
}

RECT CSizePos::FrameToViewRect(const RECT& r) const {
    const SIZE f = GetFrameSize();
    if (Empty(m_viewRect) || f.cx <= 0 || f.cy <= 0)
        return m_viewRect;
    return MapRect(r, RECT{0, 0, f.cx, f.cy}, m_viewRect);
}

// Converts a rectangle drawn in the preview, taking the current destination rectangle as reference
// so that edges the user did not move keep their exact frame pixels.
RECT CSizePos::ViewToFrameRect(const RECT& r) const {
    const SIZE f = GetFrameSize();
    const RECT& s = m_dstRect;
    if (Empty(m_viewRect) || f.cx <= 0 || f.cy <= 0)
        return s;
    const RECT c = FrameToViewRect(s);
    const double sx = double(f.cx) / W(m_viewRect), sy = double(f.cy) / H(m_viewRect);
    // With a frame of 1920 in a view of 640 pixels the scale is 3. A left edge at frame pixel 100
    // is drawn at 33, and 33 * 3 would give 99; since the view value is unchanged, the stored 100
    // is returned instead.
    auto x = [&](LONG v, LONG cv, LONG sv) { return v == cv ? sv : Round((v - m_viewRect.left) * sx); };
    auto y = [&](LONG v, LONG cv, LONG sv) { return v == cv ? sv : Round((v - m_viewRect.top) * sy); };
    RECT out{x(r.left, c.left, s.left), y(r.top, c.top, s.top), x(r.right, c.right, s.right),
             y(r.bottom, c.bottom, s.bottom)};
    // An unchanged view size means a pure move, so the frame size is carried over. Continuing the
    // example, a move to view pixel 43 sets left to 129, and right moves by the same 29 pixels.
    if (W(r) == W(c))
        out.right = s.right + (out.left - s.left);
    if (H(r) == H(c))
        out.bottom = s.bottom + (out.top - s.top);
    return out;
}

// ---- Destination rectangle ----

RECT CSizePos::ReadDstRect() const {
    // The crop can decide the placement, so a deferred one must be in the object before the
    // rectangle is read. This is why reading the destination ends a deferral.
    FlushSrcRect();
    const SIZE f = GetFrameSize();
    if (!Bound() || f.cx <= 0 || f.cy <= 0)
        return kZero;
    // Taken up again and written by nobody since: what the last key write read, at its position.
    if (m_asKept && m_position == m_kept.position)
        return m_kept.dstRect;
    // Under a hold the values come through the shared reading instead of a full calculation. Both
    // ways round to whole pixels first and mirror afterwards, and that order has to stay the same
    // in both for the results to agree.
    if (CPosRectReading* reading = HeldReading())
        return Mirrored(PixelRectFromPosRect(reading->Read(0)), f);
    return CalcObjectDstRect(m_object, m_track, m_position, f, PictureAspect());
}

// Position and size may be asked in different units: left and top come from the first conversion,
// and right and bottom are left and top plus the size of the second. For {100, 50, 740, 410} in a
// 1280x720 frame, position in frame pixels with size in percent gives {100, 50, 150, 100}.
RECT CSizePos::GetDstRect(int positionUnits, int sizeUnits) const {
    const SIZE f = GetFrameSize();
    RECT out{};
    auto convert = [&](int units) {
        switch (units) {
        case SIZEPOS_UNITS_FRAME:
            return m_dstRect;
        case SIZEPOS_UNITS_PERCENT:
            return FrameToPercentRect(m_dstRect, f);
        default:
            return FrameToViewRect(m_dstRect);
        }
    };
    // Units outside 0 to 2 are marked by INT_MAX for the position and by a zero size below, and
    // convert is not called for them.
    if (positionUnits < 0 || positionUnits > 2) {
        out.left = out.top = INT_MAX;
    } else {
        const RECT p = convert(positionUnits);
        out.left = p.left;
        out.top = p.top;
    }
    if (sizeUnits < 0 || sizeUnits > 2) {
        out.right = out.bottom = 0;
    } else {
        const RECT s = convert(sizeUnits);
        // Added in 64 bits and clamped, because left may be the INT_MAX mark from above and adding
        // a width to that would overflow.
        out.right = LONG(std::clamp<int64_t>(int64_t(out.left) + W(s), INT_MIN, INT_MAX));
        out.bottom = LONG(std::clamp<int64_t>(int64_t(out.top) + H(s), INT_MIN, INT_MAX));
    }
    return out;
}

// Turns an edit in mixed units into a frame rectangle without writing it to the object. The
// current rectangle is the reference for percent and view input, so coordinates that did not
// change are not rounded again.
RECT CSizePos::CalcDstRect(const RECT& r, int positionUnits, int sizeUnits, uint32_t fitFlags) {
    const SIZE f = GetFrameSize();
    const RECT& s = m_dstRect;
    const bool percent = positionUnits == SIZEPOS_UNITS_PERCENT || sizeUnits == SIZEPOS_UNITS_PERCENT;
    const RECT p = percent ? PercentToFrameRect(r, f, s) : RECT{};
    const RECT d = (positionUnits == 2 || sizeUnits == 2) ? ViewToFrameRect(r) : s;
    RECT out = d;
    if (positionUnits == SIZEPOS_UNITS_FRAME)
        out.left = r.left, out.top = r.top;
    else if (positionUnits == SIZEPOS_UNITS_PERCENT)
        out.left = p.left, out.top = p.top;
    if (sizeUnits == SIZEPOS_UNITS_FRAME)
        out.right = out.left + W(r), out.bottom = out.top + H(r);
    else if (sizeUnits == SIZEPOS_UNITS_PERCENT)
        out.right = out.left + W(p), out.bottom = out.top + H(p);
    else
        out.right = d.right, out.bottom = d.bottom;
    // The lock acts only when the size changed; a pure move is not fitted again, which could alter
    // its size by a pixel. An empty fit keeps the unfitted rectangle.
    if (m_keepAspect && (W(out) != W(s) || H(out) != H(s))) {
        RECT fitted;
        FitRectToAspect(&fitted, out, GetKeepAspectRatio() / PixelAspect(), fitFlags);
        if (!Empty(fitted))
            out = fitted;
    } else if (!m_keepAspect && !m_aspectStale) {
        // With the lock off, a new shape only marks the aspect as stale. The ratio is worked out
        // when GetKeepAspectRatio is next asked, so switching the lock on later takes the shape
        // the user left.
        m_aspectStale = !SameAspect(W(out), H(out), W(s), H(s));
    }
    return out;
}

void CSizePos::SetDstRect(const RECT& r, int positionUnits, int sizeUnits, uint32_t fitFlags) {
    m_dstRect = CalcDstRect(r, positionUnits, sizeUnits, fitFlags);
    ApplyDstRect();
}

void CSizePos::ApplyDstRect() {
    const SIZE f = GetFrameSize();
    if (!Bound() || f.cx <= 0 || f.cy <= 0)
        return;
    // m_dstRect is what is seen on the screen, while the object stores its position without the
    // mirror effects, so the rectangle is mirrored back before writing.
    const RECT m = MirrorRectForObject(m_object, m_dstRect, f);
    // Writes only a rectangle of positive size that differs from what the object already gives, so
    // an edit without effect leaves the object untouched.
    if (W(m) > 0 && H(m) > 0 && !Same(m_dstRect, ReadDstRect())) {
        SetPLEPosRect(m_object, m_arrangement, m_position, f, PictureAspect(), m.left, m.top, W(m), H(m));
        ForgetReading();
    }
    // Read back in either case: after a write the object may have stored a slightly different
    // rectangle, and after a refused one m_dstRect returns to the object's real state.
    m_dstRect = ReadDstRect();
}

RECT CSizePos::RoundedDefaultPlacement() const {
    // The held placement may be returned without writing a pending crop first. CropIsOff refuses
    // to defer the crop of an object whose placement follows it, so a pending crop cannot change
    // this rectangle.
    if (m_placementHeld && m_placementKnown)
        return m_heldPlacement;
    FlushSrcRect();
    const SIZE f = GetFrameSize();
    DRECT d;
    GetPLEPosRectD(&d, m_object, m_arrangement, m_position, f, PictureAspect(), nullptr,
                   POSRECT_PLACEMENT_ONLY);
    RECT r;
    RoundRectToPixels(d.left, d.top, d.right - d.left, d.bottom - d.top, &r, 0.5);
    if (m_placementHeld) {
        m_heldPlacement = r;
        m_placementKnown = true;
    }
    return r;
}

// Writes the rectangle as keys at m_position and not as fixed values. Size and position go to
// their curves, the four values from FX_3D_VIDEO_LEFT get default keys, and the merged keyframe
// list is rebuilt only if these writes could have changed it.
void CSizePos::ApplyDstRectAtKey(const RECT& rect) {
    const SIZE f = GetFrameSize();
    if (!Bound() || f.cx <= 0 || f.cy <= 0)
        return;
    const RECT m = Mirrored(rect, f);
    CPosRectReading* reading = HeldReading();
    if (reading && !reading->IsFor(m_object, m_arrangement, m_position, f, PictureAspect())) {
        ForgetReading(); // the object lies in another arrangement than the bound one
        reading = nullptr;
    }
    m_asKept = false;
    // Taken up again at the last write's position, the writes land on the points that write left
    // there: unless one links a point (or makes a curve) the keyframe list stays as it is.
    const bool cornersStand = m_resumed && m_position == m_kept.position;
    // Link counter and curve count are taken before the first write. If both are the same
    // afterwards, the writes only changed values of points already there.
    const uint64_t links = RubberPointLinkChanges();
    const int32_t curves = m_object->ple_CurveList.count;
    // A rectangle equal to the default placement is stored as the default values of its four
    // curves, not as numbers worked back from rounded pixels, so the key means exactly "default".
    if (Same(m, RoundedDefaultPlacement())) {
        for (int32_t id : {6, 7, 9, 10}) {
            SetRubberPoint(m_object, id, m_position, GetSFXDefaultValue(EffectParamId(id), 0));
            // The held reading has its own view of the values and must be told of each id that is
            // written past it.
            if (reading)
                reading->Changed(id);
        }
    } else if (W(m) > 0 && H(m) > 0) {
        const DRECT d{double(m.left), double(m.top), double(m.right), double(m.bottom)};
        if (reading)
            SetPLEPosRectAt(*reading, d);
        else
            SetPLEPosRectAt(m_object, m_arrangement, m_position, f, PictureAspect(), d);
    }
    // Default corner keys switch no curve on, so the quadrangle's use and with it the frame and the
    // default placement stay as the reading has them. A key already there (the step before of a
    // drag) is left as it is; a run resumed at the last write's position has them in place.
    for (int32_t id = FX_3D_VIDEO_LEFT; id <= FX_3D_VIDEO_LEFT + 3 && !cornersStand; ++id) {
        const int32_t value = GetSFXDefaultValue(EffectParamId(id), 0);
        if (!RubberPointHolds(m_object, id, m_position, value)) {
            SetRubberPoint(m_object, id, m_position, value);
            // These keys lie outside the five values KeepHeldReading can refresh, so the flag
            // makes it take a full image of the object.
            m_kept.elsewhere = true;
        }
    }
    // In a resumed step at the same position the list normally stays. It is rebuilt when a point
    // was linked, a curve was added, or the group is missing or belongs to another object or
    // track.
    if (!cornersStand || RubberPointLinkChanges() != links || m_object->ple_CurveList.count != curves ||
        !m_keyframes || m_keyframes->object != m_object || m_keyframes->track != m_track)
        RebuildKeyframes();
}

void CSizePos::SetDstRectAtKey(const RECT& r, int32_t position, int positionUnits, int sizeUnits,
                               uint32_t fitFlags, uint32_t curveBits) {
    m_position = position;
    const RECT d = CalcDstRect(r, positionUnits, sizeUnits, fitFlags);
    const SIZE f = GetFrameSize();
    // Repeats the condition on which ApplyDstRectAtKey returns early, so the code below knows
    // whether keys were really written.
    const bool written = Bound() && f.cx > 0 && f.cy > 0;
    ApplyDstRectAtKey(d);
    m_dstRect = ReadDstRect();
    // Called after ReadDstRect, because it saves m_dstRect as the answer for this position and
    // that must be the rectangle the object now gives.
    if (written)
        KeepHeldReading();
    // A written key has rebuilt the merged keyframe list already.
    if (!written)
        UpdateKeyframeTimes();
    // No bits only make the missing curves: none is missing when the rebuild just now found all.
    if (curveBits == 0 && written && m_keyframes && m_keyframes->allCurves)
        ForgetReading();
    else
        SetKeyframeCurveFlags(curveBits);
}

// Finds where the whole media has to lie so that its part src fills the default placement, fitted
// to the shape of src. For 1920x1080 media and frame with square pixels and src {480, 270, 1440,
// 810}, the part is enlarged twice and the whole media lies at {-960, -540, 2880, 1620}.
RECT CSizePos::CalcDstRectForSrcRect(const RECT& src) const {
    if (!Bound() || Empty(src))
        return kZero;
    const SIZE media = MediaSize();
    const SIZE rotated = SwapSizeForRotation(media, uint32_t(Rotation()));
    const RECT whole{0, 0, rotated.cx, rotated.cy};
    const RECT rs = RotateInSize(src, media, Rotation());
    RECT target = RoundedDefaultPlacement();
    // If the media has no size, the turned rectangle is zero, so the height is raised to 1 for the
    // division.
    const double aspect =
        double(W(rs)) / std::max<LONG>(H(rs), 1) * CalcPixelAspect(media, ObjectDisplayAspect());
    RECT fitted;
    FitRectToAspect(&fitted, target, aspect / PixelAspect(), FIT_INSIDE);
    if (!Empty(fitted))
        target = fitted;
    return MapRect(whole, rs, target);
}

// The opposite question: which part of the media would cover the whole frame if the current crop
// were shown at dst. With the full 1920x1080 media shown at {0, 0, 960, 540} in a frame of that
// size, the answer is {0, 0, 3840, 2160}. It may reach beyond the media and is not clamped here.
RECT CSizePos::CalcSrcRectForFrame(const RECT& dst) const {
    if (!Bound() || Empty(dst))
        return kZero;
    const SIZE f = GetFrameSize();
    const SIZE media = MediaSize();
    const SIZE rotated = SwapSizeForRotation(media, uint32_t(Rotation()));
    const RECT cs = RotateInSize(m_srcRect, media, Rotation());
    const RECT m = MapRect(RECT{0, 0, f.cx, f.cy}, dst, cs);
    return RotateInSize(m, rotated, (4 - Rotation()) % 4);
}

PlayListEntry* CSizePos::ObjectAt(POINT point, int32_t position, int units) const {
    if (!m_arrangement || (units != SIZEPOS_UNITS_FRAME && units != SIZEPOS_UNITS_VIEW))
        return nullptr;
    if (units == SIZEPOS_UNITS_VIEW) {
        // A point goes through the rectangle conversion as one pixel, of which only the left and
        // top edges are used.
        const RECT f = ViewToFrameRect(RECT{point.x, point.y, point.x + 1, point.y + 1});
        point = POINT{f.left, f.top};
    }
    return ObjectAtPoint(m_arrangement, position, point, GetFrameSize(), PictureAspect());
}

// ---- Destination quadrangle ----

QuadrangleD CSizePos::GetDstQuadD() const {
    if (!Bound())
        return QuadrangleD{};
    return CalcObjectDstQuadD(m_object, m_track, m_position, GetFrameSize(), PictureAspect());
}

Quadrangle CSizePos::GetDstQuad(int units) const {
    return ConvertFromDstQuad(units, QuadFromD(GetDstQuadD()));
}

Quadrangle CSizePos::ConvertToDstQuad(const Quadrangle& q, int units, const Quadrangle& cur) const {
    const SIZE f = GetFrameSize();
    switch (units) {
    case SIZEPOS_UNITS_FRAME:
        return q;
    case SIZEPOS_UNITS_PERCENT: {
        // The two diagonals, each as a rectangle against the current one.
        const RECT a = PercentToFrameRect(RECT{q.pt[0].x, q.pt[0].y, q.pt[2].x, q.pt[2].y}, f,
                                          RECT{cur.pt[0].x, cur.pt[0].y, cur.pt[2].x, cur.pt[2].y});
        const RECT b = PercentToFrameRect(RECT{q.pt[3].x, q.pt[1].y, q.pt[1].x, q.pt[3].y}, f,
                                          RECT{cur.pt[3].x, cur.pt[1].y, cur.pt[1].x, cur.pt[3].y});
        Quadrangle out{};
        // a carries corners 0 and 2. b carries corner 1 as its right and top and corner 3 as its
        // left and bottom, so all eight coordinates return to their corners.
        SetQuadrangle8(&out, a.left, a.top, b.right, b.top, a.right, a.bottom, b.left, b.bottom);
        return out;
    }
    case SIZEPOS_UNITS_VIEW: {
        Quadrangle now = QuadFromD(GetDstQuadD());
        if (Empty(m_viewRect) || f.cx <= 0 || f.cy <= 0)
            return now;
        const double sx = double(f.cx) / W(m_viewRect), sy = double(f.cy) / H(m_viewRect);
        const Quadrangle cd = ConvertFromDstQuad(SIZEPOS_UNITS_VIEW, now);
        // For a pure move one rounded offset is applied to every corner. Converting the corners
        // one by one could round them differently and bend the shape.
        if (QuadrangleEdgeVectors(q) == QuadrangleEdgeVectors(cd)) {
            OffsetQuadrangle(&now, Round((q.pt[0].x - cd.pt[0].x) * sx),
                             Round((q.pt[0].y - cd.pt[0].y) * sy));
            return now;
        }
        // Index i counts x and y in turn, even for x and odd for y. A coordinate equal to its
        // current view value is skipped, so it keeps the frame value already in now.
        for (int i = 0; i < 8; ++i) {
            if (QuadCoord(q, i) == QuadCoord(cd, i))
                continue;
            QuadCoord(now, i) = (i & 1) ? Round((QuadCoord(q, i) - m_viewRect.top) * sy)
                                        : Round((QuadCoord(q, i) - m_viewRect.left) * sx);
        }
        return now;
    }
    default:
        TraceLog("%s(%ld) CSizePos::ConvertToDstQuad ERROR: units unsupported\n", kUnit, __LINE__);
        return q;
    }
}

Quadrangle CSizePos::ConvertFromDstQuad(int units, const Quadrangle& q) const {
    const SIZE f = GetFrameSize();
    switch (units) {
    case SIZEPOS_UNITS_FRAME:
        return q;
    case SIZEPOS_UNITS_PERCENT: {
        const RECT a = FrameToPercentRect(RECT{q.pt[0].x, q.pt[0].y, q.pt[2].x, q.pt[2].y}, f);
        const RECT b = FrameToPercentRect(RECT{q.pt[3].x, q.pt[1].y, q.pt[1].x, q.pt[3].y}, f);
        Quadrangle out{};
        SetQuadrangle8(&out, a.left, a.top, b.right, b.top, a.right, a.bottom, b.left, b.bottom);
        return out;
    }
    case SIZEPOS_UNITS_VIEW: {
        if (Empty(m_viewRect) || f.cx <= 0 || f.cy <= 0)
            return q;
        Quadrangle out{};
        for (int i = 0; i < 8; ++i)
            QuadCoord(out, i) = (i & 1)
                                    ? Round(double(QuadCoord(q, i)) * H(m_viewRect) / f.cy) + m_viewRect.top
                                    : Round(double(QuadCoord(q, i)) * W(m_viewRect) / f.cx) + m_viewRect.left;
        return out;
    }
    default:
        TraceLog("%s(%ld) CSizePos::ConvertFromDstQuad ERROR: units unsupported\n", kUnit, __LINE__);
        return q;
    }
}

QuadrangleD CSizePos::CalcDstQuadD(const Quadrangle& q, int units, uint32_t* mode) const {
    QuadrangleD qd = GetDstQuadD();
    const Quadrangle cur = QuadFromD(qd);
    const Quadrangle n = ConvertToDstQuad(q, units, cur);
    uint32_t m = mode ? *mode : 0;
    // A move takes its distance from corner 0 alone and adds it to the unrounded corners, so 100.4
    // moved from 100 to 110 becomes 110.4.
    if ((m & SIZEPOS_MODE_CODE) == SIZEPOS_MODE_MOVE ||
        QuadrangleEdgeVectors(n) == QuadrangleEdgeVectors(cur)) {
        const double dx = n.pt[0].x - cur.pt[0].x, dy = n.pt[0].y - cur.pt[0].y;
        for (DPOINT& p : qd.p) {
            p.x += dx;
            p.y += dy;
        }
        // Only the handle code is replaced; the other mode bits, such as the aspect lock, are kept
        // for the write.
        m = (m & ~SIZEPOS_MODE_CODE) | SIZEPOS_MODE_MOVE;
    } else {
        for (int i = 0; i < 4; ++i) {
            if (n.pt[i].x != cur.pt[i].x)
                qd.p[i].x = n.pt[i].x;
            if (n.pt[i].y != cur.pt[i].y)
                qd.p[i].y = n.pt[i].y;
        }
    }
    if (mode)
        *mode = m;
    return qd;
}

void CSizePos::ApplyDstQuadD(const QuadrangleD& q, uint32_t mode) {
    ApplyQuad(q, mode, false);
}

// The shared end of both quadrangle writes. atKey decides between the curves and the fixed values,
// and with keys the merged list is rebuilt because points may have been added.
void CSizePos::ApplyQuad(const QuadrangleD& q, uint32_t mode, bool atKey) {
    const SIZE f = GetFrameSize();
    if (!Bound() || f.cx <= 0 || f.cy <= 0)
        return;
    const QuadrangleD m = MirrorQuadForObject(m_object, q, f);
    // The write below goes past the held reading, so the reading is dropped first and ReadDstRect
    // starts from the object.
    ForgetReading();
    if (atKey)
        ApplyQuadDragCurve(m_object, m_track, m_position, f, PictureAspect(), m, m_aspect, mode);
    else
        ApplyQuadDrag(m_object, m_track, m_position, f, PictureAspect(), m, m_aspect, mode);
    const RECT r = ReadDstRect();
    // The aspect follows the new shape unless an aspect-locked drag made it.
    if (!(mode & SIZEPOS_MODE_ASPECT_RECT) && H(r) > 0 &&
        !AspectFitsSize(W(r), H(r), m_aspect / PixelAspect()))
        m_aspect = double(W(r)) / H(r) * PixelAspect();
    m_dstRect = r;
    if (atKey)
        RebuildKeyframes();
}

void CSizePos::SetDstQuad(const Quadrangle& q, int units, uint32_t mode) {
    const QuadrangleD qd = CalcDstQuadD(q, units, &mode);
    ApplyDstQuadD(qd, mode);
}

void CSizePos::ApplyDstQuadDAtKey(const QuadrangleD& q, uint32_t mode) {
    ApplyQuad(q, mode, true);
}

void CSizePos::SetDstQuadAtKey(const Quadrangle& q, int32_t position, int units, uint32_t mode,
                               uint32_t curveBits) {
    m_position = position;
    // Must come before the reset below, since it measures the edit against the quadrangle the
    // object has now, not against the default one.
    const QuadrangleD qd = CalcDstQuadD(q, units, &mode);
    if (m_object) {
        // Fixed size, position and corner offsets are cleared so that the geometry comes from the
        // keys written next and is not added to older values.
        ResetPLEPosSize(m_object);
        ResetCornerOffsets(m_object);
        ForgetReading();
    }
    m_dstRect = ReadDstRect();
    ApplyDstQuadDAtKey(qd, mode);
    m_dstRect = ReadDstRect();
    UpdateKeyframeTimes();
    SetKeyframeCurveFlags(curveBits);
}

uint32_t CSizePos::GetTrackerHandleCode(int handle, bool noModeBits) const {
    // The codes are not simply handle + 1: handles 4, 5 and 6 give 6, 7 and 8, and handle 7 gives
    // 5. A handle out of range gives 0.
    static constexpr uint32_t kCodes[9] = {1, 2, 3, 4, 6, 7, 8, 5, 9};
    const uint32_t code = handle >= 0 && handle <= 8 ? kCodes[handle] : 0;
    if (noModeBits)
        return code;
    return code | (m_keepAspect ? SIZEPOS_MODE_ASPECT_RECT : SIZEPOS_MODE_FREE_RECT);
}

// ---- Source rectangle ----

RECT CSizePos::GetSrcRect(int units) const {
    switch (units) {
    case SIZEPOS_UNITS_FRAME:
        return m_srcRect;
    case SIZEPOS_UNITS_PERCENT:
        // Percents of the crop refer to the media size, unlike those of the destination, which
        // refer to the frame.
        return FrameToPercentRect(m_srcRect, MediaSize());
    case SIZEPOS_UNITS_VIEW:
        return SrcToViewRect(m_srcRect);
    default:
        return kZero;
    }
}

RECT CSizePos::SrcRectFromUnits(const RECT& r, int units) const {
    switch (units) {
    case SIZEPOS_UNITS_FRAME:
        return r;
    case SIZEPOS_UNITS_PERCENT:
        return PercentToFrameRect(r, MediaSize(), m_srcRect);
    case SIZEPOS_UNITS_VIEW:
        return ViewToSrcRect(r);
    default:
        return kZero;
    }
}

void CSizePos::ClampSrcRectToMedia(RECT* r) const {
    if (!r)
        return;
    const SIZE m = MediaSize();
    *r = IntersectOrZero(*r, RECT{0, 0, m.cx, m.cy});
    // The intersection gives a real rectangle or zero, so a rectangle wholly outside the media,
    // say 720x576, arrives here as zero and becomes {0, 0, 1, 1}. A crop therefore does not end up
    // without size.
    if (r->left >= r->right) {
        if (r->left < m.cx)
            r->right = r->left + 1;
        else
            r->left = m.cx - 1, r->right = m.cx;
    }
    if (r->top >= r->bottom) {
        if (r->top < m.cy)
            r->bottom = r->top + 1;
        else
            r->top = m.cy - 1, r->bottom = m.cy;
    }
}

// Undoes whatever the dragged handle must not change: p is the new rectangle, q the one before.
// Corners 0 to 3 keep the opposite corner, edges 4 to 7 keep the other three sides, and 8 moves
// the rectangle at its old size.
void CSizePos::ConstrainSrcRectToHandle(RECT* p, const RECT& q, int handle) const {
    if (!p)
        return;
    const SIZE m = MediaSize();
    switch (handle) {
    case 0:
        // A corner dragged out of the media goes back as a whole, not one coordinate at a time:
        // with q {100, 100, 500, 400}, a new corner at (-5, 120) gives q again. The edge handles
        // below stop at the border instead.
        if (p->left < 0 || p->top < 0)
            p->left = q.left, p->top = q.top;
        p->right = q.right, p->bottom = q.bottom;
        break;
    case 1:
        if (p->right > m.cx || p->top < 0)
            p->right = q.right, p->top = q.top;
        p->left = q.left, p->bottom = q.bottom;
        break;
    case 2:
        if (p->right > m.cx || p->bottom > m.cy)
            p->right = q.right, p->bottom = q.bottom;
        p->left = q.left, p->top = q.top;
        break;
    case 3:
        if (p->left < 0 || p->bottom > m.cy)
            p->left = q.left, p->bottom = q.bottom;
        p->right = q.right, p->top = q.top;
        break;
    case 4:
        p->left = q.left, p->right = q.right, p->bottom = q.bottom;
        p->top = std::max<LONG>(p->top, 0);
        break;
    case 5:
        p->left = q.left, p->top = q.top, p->bottom = q.bottom;
        p->right = std::min<LONG>(p->right, m.cx);
        break;
    case 6:
        p->left = q.left, p->top = q.top, p->right = q.right;
        p->bottom = std::min<LONG>(p->bottom, m.cy);
        break;
    case 7:
        p->top = q.top, p->right = q.right, p->bottom = q.bottom;
        p->left = std::max<LONG>(p->left, 0);
        break;
    case 8:
        // For a move only the new left and top count; the size is taken from q. Keeping it inside
        // the media is left to FitSrcRectToSrcImage.
        p->right = q.right + (p->left - q.left);
        p->bottom = p->top + (q.bottom - q.top);
        break;
    default:
        break;
    }
}

// The last step before a crop is applied. Corners and handle -1 are simply cut to the image, edge
// handles are limited to the largest allowed size and then pushed inside, and a move is only
// shifted.
void CSizePos::FitSrcRectToSrcImage(RECT* r, double aspect, int handle) const {
    if (!r)
        return;
    const SIZE m = MediaSize();
    const RECT image{0, 0, m.cx, m.cy};
    // The largest rectangle of the aspect inside the image bounds the edge handles only.
    LONG maxW = m.cx, maxH = m.cy;
    bool tooLarge = false;
    // An aspect outside 0.1 to 10, which includes 0 for no lock, sets no shape, and the whole
    // image is the limit.
    if (handle >= 4 && handle <= 7) {
        RECT largest = image;
        if (aspect >= 0.1 && aspect <= 10.0) {
            FitRectToAspect(&largest, image, aspect, FIT_INSIDE);
            if (Empty(largest))
                largest = image;
        }
        maxW = W(largest), maxH = H(largest);
        tooLarge = W(*r) > maxW || H(*r) > maxH;
    }
    switch (handle) {
    case -1:
    case 0:
    case 1:
    case 2:
    case 3:
        *r = IntersectOrZero(*r, image);
        return;
    case 4:
        // The edge opposite the dragged one stays in place. In a 1920x1080 image with aspect 1 the
        // limit is 1080x1080; with bottom at 900 this gives {0, -180, 1080, 900}, and the push at
        // the end moves it to {0, 0, 1080, 1080}.
        if (tooLarge)
            *r = RECT{0, r->bottom - maxH, maxW, r->bottom};
        break;
    case 5:
        if (tooLarge)
            *r = RECT{r->left, 0, r->left + maxW, maxH};
        break;
    case 6:
        if (tooLarge)
            *r = RECT{0, r->top, maxW, r->top + maxH};
        break;
    case 7:
        if (tooLarge)
            *r = RECT{r->right - maxW, 0, r->right, maxH};
        break;
    case 8: {
        if (W(*r) > m.cx || H(*r) > m.cy) {
            TraceLog(
                "%s(%ld) CSizePos::FitSrcRectToSrcImage - ERROR: rect gotten bigger instead of just moving\n",
                kUnit, __LINE__);
            *r = IntersectOrZero(*r, image);
            return;
        }
        // The size was checked just above, so at most one side per direction sticks out and a
        // single shift is enough.
        const LONG dx = r->left < 0 ? -r->left : (r->right > m.cx ? m.cx - r->right : 0);
        const LONG dy = r->top < 0 ? -r->top : (r->bottom > m.cy ? m.cy - r->bottom : 0);
        OffsetRect(r, dx, dy);
        return;
    }
    default:
        return;
    }
    // Edge handles: pushed into the image at their size.
    if (r->right > m.cx)
        OffsetRect(r, m.cx - r->right, 0);
    if (r->left < 0)
        OffsetRect(r, -r->left, 0);
    if (r->bottom > m.cy)
        OffsetRect(r, 0, m.cy - r->bottom);
    if (r->top < 0)
        OffsetRect(r, 0, -r->top);
}

// The order of steps matters: convert from view to media, hold the sides the handle must not move,
// fit to the aspect, then bring the result into the image, because the aspect fit can push it out
// again.
RECT CSizePos::CalcSrcRectForHandle(const RECT& d, double aspect, int handle, const RECT& old) const {
    RECT r = SrcRectFromUnits(d, SIZEPOS_UNITS_VIEW);
    if (m_object) {
        const int turn = (4 - Rotation()) % 4;
        // The handle is named as seen on the screen, while the rectangle now lies in the unturned
        // media. With one quarter turn, turn is 3 and the top left handle 0 drags corner 3 of the
        // media.
        handle = RotateHandleCode(handle, turn);
        if (aspect > 0.0)
            aspect = AspectForRotation(aspect, uint32_t(turn));
    }
    // Without a previous rectangle the new one takes its place.
    const RECT before = Empty(old) ? r : old;
    ConstrainSrcRectToHandle(&r, before, handle);
    if (aspect > 0.0 && m_object) {
        // The wanted aspect is one of display, so it is divided by the media's pixel aspect to
        // become a ratio of media pixels.
        aspect /= CalcPixelAspect(MediaSize(), ObjectDisplayAspect());
        RECT fitted;
        FitRectToAspect(&fitted, r, aspect, GetAspectFitFlagsForHandle(r, before, handle));
        if (!Empty(fitted))
            r = fitted;
    }
    FitSrcRectToSrcImage(&r, aspect, handle);
    return r;
}

RECT CSizePos::SetSrcRectForHandle(const RECT& r, double aspect, int handle, const RECT& oldRect,
                                   uint32_t applyFlags) {
    return ApplySrcRect(CalcSrcRectForHandle(r, aspect, handle, oldRect), applyFlags);
}

void CSizePos::SetSrcRect(const RECT& rect, double aspect, int units, uint32_t applyFlags,
                          uint32_t fitFlags) {
    RECT r = SrcRectFromUnits(rect, units);
    if (aspect > 0.0 && m_object) {
        aspect = AspectForRotation(aspect, uint32_t((4 - Rotation()) % 4));
        aspect /= CalcPixelAspect(MediaSize(), ObjectDisplayAspect());
        RECT fitted;
        FitRectToAspect(&fitted, r, aspect, fitFlags);
        if (!Empty(fitted))
            r = fitted;
    }
    // Handle -1 means that no handle was dragged, so the rectangle is cut to the image.
    FitSrcRectToSrcImage(&r, aspect, -1);
    ApplySrcRect(r, applyFlags);
}

// The one place where a new crop enters the object. It either defers the crop or writes it, then
// lets the destination follow if asked. It returns the destination rectangle, not the crop; with
// SIZEPOS_SRC_NO_READ and no follow, that is the one known before.
RECT CSizePos::ApplySrcRect(const RECT& rect, uint32_t flags) {
    RECT r = rect;
    const SIZE m = MediaSize();
    // Shifts the rectangle inside without changing its size. The left and top edges are tested
    // first, so they win if it is larger than the media.
    if (flags & SIZEPOS_SRC_SHIFT_INSIDE) {
        if (r.left < 0)
            OffsetRect(&r, -r.left, 0);
        else if (r.right > m.cx)
            OffsetRect(&r, m.cx - r.right, 0);
        if (r.top < 0)
            OffsetRect(&r, 0, -r.top);
        else if (r.bottom > m.cy)
            OffsetRect(&r, 0, m.cy - r.bottom);
    }
    m_srcRect = r;
    if (!m_object)
        return m_dstRect;
    if (PlacementFollowsCrop())
        m_placementKnown = false;
    RECT old;
    // With a crop pending, that crop is the old state to compare with. It need not be written
    // first, since the new one replaces it.
    const bool held = m_cropHeld;
    if (held) {
        // The object's crop is off: what is written is what differs from it.
        old = m_heldCrop;
        m_cropHeld = false;
    } else {
        old = ClippedCrop();
    }
    RECT stored;
    // Only the first crop of a run is deferred; if one is already pending, the next goes into the
    // object directly.
    if (!held && CanDeferCrop(flags)) {
        // Written, the crop would be on at the clipped rectangle, or off (as it is).
        // With the crop off, as a run taken up again found it, the object's crop in its media is
        // the whole media.
        const bool on = KeptCropOff() ? CropRectToStore(&stored, m, RECT{0, 0, m.cx, m.cy}, r)
                                      : GetPLECropRectToStore(&stored, m_object, r);
        if (on) {
            m_cropHeld = true;
            m_heldCrop = stored;
            // The object does not have this crop yet, so the display aspect is worked out as if it
            // had; RebindAt reads it from here.
            m_heldCropAspect = GetPLEDisplayAspectWithCrop(m_object, stored);
            m_srcRect = stored;
        } else {
            m_srcRect = RECT{0, 0, m.cx, m.cy};
        }
    } else {
        // While a crop was held, the object's own was still the whole media, so only a rectangle
        // that differs from the whole media needs writing. Otherwise the object's present crop is
        // the measure.
        if (held ? !Same(r, RECT{0, 0, m.cx, m.cy}) : !Same(old, r)) {
            SetPLECropRect(m_object, r);
            // The crop is read into the frame and default placement, not into the values.
            if (m_reading)
                m_reading->PlacementChanged();
            m_asKept = m_kept.displayAspect.known = m_kept.cropOff.known = false;
            m_kept.elsewhere = true;
        }
        // Read back because the object may have clipped the rectangle.
        m_srcRect = ClippedCrop();
    }
    if (!Same(m_srcRect, old)) {
        // A crop of another shape changes the picture's aspect, a shifted one does not.
        m_aspectStale = !SameAspect(W(old), H(old), W(m_srcRect), H(m_srcRect));
        if (flags & SIZEPOS_SRC_FOLLOW)
            FollowSrcRectChange(m_srcRect, old);
    }
    // Following changes the destination, so SIZEPOS_SRC_NO_READ has no effect together with it.
    if (!(flags & SIZEPOS_SRC_NO_READ) || (flags & SIZEPOS_SRC_FOLLOW))
        m_dstRect = ReadDstRect();
    return m_dstRect;
}

// Deferring needs both the permission and the promise not to read the destination, and no
// following, because reading the destination writes the pending crop at once and nothing would be
// saved.
bool CSizePos::CanDeferCrop(uint32_t flags) const {
    if (!(flags & SIZEPOS_SRC_DEFER) || !(flags & SIZEPOS_SRC_NO_READ) || (flags & SIZEPOS_SRC_FOLLOW) || !m_object)
        return false;
    // The rest asks the object's crop alone: as the display aspect.
    return m_kept.cropOff.Get(m_resumed, [this] { return CropIsOff(); });
}

RECT CSizePos::ClippedCrop() const {
    // Off, the crop is the whole media (its effect is off).
    if (KeptCropOff()) {
        const SIZE m = MediaSize();
        return RECT{0, 0, m.cx, m.cy};
    }
    RECT r;
    GetPLECropRectClipped(&r, m_object);
    return r;
}

// True only when the object's crop cannot have any effect now, neither by the effect itself, nor
// by its curve, nor by stored edges. Deferral relies on this: until the crop is written, the
// object has to look exactly like one showing its whole media.
bool CSizePos::CropIsOff() const {
    if (PlacementFollowsCrop() || IsObjectEffectActive(m_object, FX_CROP, 0) ||
        IsRubberCurveActive(m_object, FX_CROP, 0) || EffectOnChangesFlags(m_object))
        return false;
    // Off as writing the whole media leaves it: the default edges, the whole media its crop.
    for (EffectParamId id = FX_CROP; id <= FX_CROP_BOTTOM; ++id)
        if (LoadEffectValue(m_object, id) != GetSFXDefaultValue(id, 0))
            return false;
    const SIZE m = MediaSize();
    // Without a usable size, or with one beyond this range, the crop does not count as off and is
    // written directly.
    if (m.cx <= 0 || m.cy <= 0 || m.cx > 65535 || m.cy > 65535)
        return false;
    RECT whole;
    GetPLECropRectInMedia(&whole, m_object);
    return Same(whole, RECT{0, 0, m.cx, m.cy});
}

// Writes a pending crop and does nothing without one. It is const so that reading methods can call
// it, yet it does change the object. SetObject, ReadDstRect and RoundedDefaultPlacement call it
// before they depend on the object's crop.
void CSizePos::FlushSrcRect() const {
    if (!m_cropHeld)
        return;
    m_cropHeld = false;
    SetPLECropRect(m_object, m_heldCrop);
    if (m_reading)
        m_reading->PlacementChanged();
    m_asKept = m_kept.displayAspect.known = m_kept.cropOff.known = false;
    // The crop is not among the values KeepHeldReading refreshes, so the next image of the object
    // has to be a full one.
    m_kept.elsewhere = true;
}

// Moves the destination edges along with the crop edges, so the visible picture keeps its scale
// and place and only its border changes. n is the new crop and o the old one, both in media
// pixels.
void CSizePos::FollowSrcRectChange(const RECT& n, const RECT& o) {
    if (Empty(o) || Same(n, o) || !m_object)
        return;
    const SIZE media = MediaSize();
    const RECT nr = RotateInSize(n, media, Rotation()), orr = RotateInSize(o, media, Rotation());
    if (Empty(orr))
        return;
    RECT d = GetDstRect(0, 0);
    // Frame pixels for each media pixel of the old crop. If a crop 1000 wide is shown 500 wide, sx
    // is 0.5, and cutting 100 from its left moves the destination's left edge by 50.
    const double sx = double(W(d)) / W(orr), sy = double(H(d)) / H(orr);
    d.left += Round((nr.left - orr.left) * sx);
    d.top += Round((nr.top - orr.top) * sy);
    d.right += Round((nr.right - orr.right) * sx);
    d.bottom += Round((nr.bottom - orr.bottom) * sy);
    // The picture stays where it was on the screen while the object is turned.
    const LONG cx = (m_dstRect.left + m_dstRect.right) / 2, cy = (m_dstRect.top + m_dstRect.bottom) / 2;
    const double degrees = GetRotationZDeg(m_object, m_track, m_position);
    // The nearest quarter turn, brought into 0 to 3: -90 degrees rounds to -1 and becomes 3.
    const int k = ((int(std::lround(degrees / 90.0)) % 4) + 4) % 4;
    if (k) {
        RECT turned;
        RotateRectQuarterTurnsAbout(&turned, d, uint32_t(k), cx, cy);
        RotateRectQuarterTurnsAbout(&d, turned, uint32_t((4 - k) % 4), INT32_MAX, INT32_MAX);
    }
    // ApplyDstRect writes m_dstRect, so the result has to be stored there first; it is then
    // replaced by what the object reads back.
    m_dstRect = d;
    ApplyDstRect();
}

RECT CSizePos::SrcToViewRect(const RECT& s) const {
    // Outside the source view the crop is not drawn inside the media; the visible part is the
    // destination rectangle itself, whatever s is.
    if (!(m_modeFlags & SIZEPOS_SOURCE_VIEW))
        return GetDstRect(SIZEPOS_UNITS_VIEW, SIZEPOS_UNITS_VIEW);
    const SIZE f = GetFrameSize();
    if (!Bound() || Empty(m_viewRect))
        return kZero;
    if (f.cx <= 0 || f.cy <= 0)
        return m_viewRect;
    const SIZE media = MediaSize();
    const SIZE rotated = SwapSizeForRotation(media, uint32_t(Rotation()));
    const RECT rs = RotateInSize(s, media, Rotation());
    // In the source view the whole media is drawn at the default placement, so the crop goes from
    // turned media to frame and from there to the view.
    const RECT framed = MapRect(rs, RECT{0, 0, rotated.cx, rotated.cy}, RoundedDefaultPlacement());
    return MapRect(framed, RECT{0, 0, f.cx, f.cy}, m_viewRect);
}

RECT CSizePos::ViewToSrcRect(const RECT& d) const {
    const SIZE f = GetFrameSize();
    const SIZE media = MediaSize();
    const SIZE rotated = SwapSizeForRotation(media, uint32_t(Rotation()));
    if (m_modeFlags & SIZEPOS_SOURCE_VIEW) {
        if (!Bound() || Empty(m_viewRect))
            return kZero;
        if (f.cx <= 0 || f.cy <= 0)
            return m_viewRect;
        // The same steps as in SrcToViewRect backwards: view to frame, frame to turned media, then
        // the turn undone. This way is not clamped to the media.
        const RECT framed = MapRect(d, m_viewRect, RECT{0, 0, f.cx, f.cy});
        const RECT rs = MapRect(framed, RoundedDefaultPlacement(), RECT{0, 0, rotated.cx, rotated.cy});
        return RotateInSize(rs, rotated, (4 - Rotation()) % 4);
    }
    // In the normal view the destination rectangle shows exactly the current crop, so one is
    // mapped onto the other. If 0 to 960 in the frame shows media 0 to 1920, a frame edge at 480
    // lies at media pixel 960.
    const RECT cd = GetDstRect(0, 0);
    const RECT fr = ViewToFrameRect(d);
    const RECT cs = RotateInSize(m_srcRect, media, Rotation());
    if (Empty(cd) || Empty(cs))
        return m_srcRect;
    RECT r = RotateInSize(MapRect(fr, cd, cs), rotated, (4 - Rotation()) % 4);
    ClampSrcRectToMedia(&r);
    return r;
}

// ---- Aspect ----

double CSizePos::GetKeepAspectRatio() {
    // A destination without height has no ratio, so the last aspect is returned and the stale mark
    // stays for a later call.
    if (!m_aspectStale || H(m_dstRect) <= 0)
        return m_aspect;
    const double pa = PixelAspect();
    // The old aspect is kept if the pixel size still fits it, because a ratio taken from rounded
    // pixels is less exact and would drift with every edit. Otherwise it is taken anew: 800x400
    // with pixel aspect 1 gives 2.
    if (!AspectFitsSize(W(m_dstRect), H(m_dstRect), m_aspect / pa))
        m_aspect = double(W(m_dstRect)) / H(m_dstRect) * pa;
    m_aspectStale = false;
    return m_aspect;
}

// ---- Keyframes ----

// The group is kept while the object and track stay the same: its merged list is rebuilt in place,
// so re-reading the object step by step during a drag allocates nothing.
void CSizePos::RebuildKeyframes() {
    // The list under the remembered selection is about to change, so that answer is dropped before
    // either way of rebuilding.
    m_kept.selectedKnown = false;
    if (m_keyframes && m_object && m_keyframes->object == m_object && m_keyframes->track == m_track) {
        BuildMergedKeyframeList(m_keyframes);
        return;
    }
    FreeKeyframes();
    m_keyframes = NewRubberCurveGroup(m_object, m_track, kCurveIds, 12);
}

void CSizePos::FreeKeyframes() {
    m_kept.selectedKnown = false;
    FreeRubberCurveGroup(&m_keyframes);
}

// This and the following queries answer from the merged list, which holds times of its own. After
// the object or its points have changed, the list has to be rebuilt before the answers count.
int32_t CSizePos::NextKeyframe(int32_t position, uint32_t* flags) const {
    return GroupNextKeyframe(m_keyframes, position, flags);
}

int32_t CSizePos::PrevKeyframe(int32_t position, uint32_t* flags) const {
    return GroupPrevKeyframe(m_keyframes, position, flags);
}

int32_t CSizePos::FirstKeyframe(uint32_t* flags) const {
    return GroupFirstKeyframe(m_keyframes, flags);
}

int32_t CSizePos::LastKeyframe(uint32_t* flags) const {
    return GroupLastKeyframe(m_keyframes, flags);
}

int32_t CSizePos::KeyframeAt(const TrackViewState* view, int32_t x, uint32_t* flags) const {
    return GroupKeyframeAt(m_keyframes, view, x, flags);
}

int32_t CSizePos::GetKeyframeCount() const {
    return GroupKeyframeCount(m_keyframes);
}

// Changed curve flags can change what the object gives at a position, so the remembered selection
// and the held reading are dropped first. The calls below that clear flags, switch curves, move or
// delete keys do the same.
int32_t CSizePos::SetKeyframeCurveFlags(uint32_t bits) {
    m_kept.selectedKnown = false;
    ForgetReading();
    return GroupSetCurveFlags(m_keyframes, bits);
}

uint32_t CSizePos::GetKeyframeCurveFlags() const {
    return GroupGetCurveFlags(m_keyframes);
}

void CSizePos::ClearKeyframeCurveFlags(uint32_t bits) {
    m_kept.selectedKnown = false;
    ForgetReading();
    GroupClearCurveFlags(m_keyframes, bits);
}

void CSizePos::SetKeyframeCurvesActive(bool on) {
    m_kept.selectedKnown = false;
    ForgetReading();
    GroupSetCurvesActive(m_keyframes, on);
}

bool CSizePos::MoveKeyframe(int32_t from, int32_t to) {
    m_kept.selectedKnown = false;
    ForgetReading();
    if (!GroupMoveKeyframe(m_keyframes, from, to))
        return false;
    // Only a successful move needs the merged list rebuilt; after a failed one it is left as it
    // was.
    UpdateKeyframeTimes();
    return true;
}

void CSizePos::DeleteKeyframe(int32_t position) {
    m_kept.selectedKnown = false;
    ForgetReading();
    GroupDeleteKeyframe(m_keyframes, position);
}

void CSizePos::DeleteAllKeyframes() {
    m_kept.selectedKnown = false;
    ForgetReading();
    GroupDeleteAllKeyframes(m_keyframes);
}

void CSizePos::UpdateKeyframeTimes() {
    m_kept.selectedKnown = false;
    // The curves keep their points in the object's source time and every reader converts them with
    // the object's stretch factor of the moment: only the merged list holds times of its own.
    if (m_keyframes)
        BuildMergedKeyframeList(m_keyframes);
}

void CSizePos::RefreshKeyframeCurves() {
    UpdateKeyframeTimes();
}

// Selecting changes no value, so only the remembered selection is dropped and the held reading
// stays.
int32_t CSizePos::SelectKeyframe(int32_t position) {
    m_kept.selectedKnown = false;
    return GroupSelectKeyframe(m_keyframes, position);
}

bool CSizePos::FirstSelectedKeyframe(int32_t* position) const {
    // In a run taken up again the answer stands while no point is linked: the run's writes move
    // no point and select none.
    const uint64_t links = RubberPointLinkChanges();
    if (m_resumed && m_kept.selectedKnown && m_kept.selectedLinks == links) {
        if (position && m_kept.selected)
            *position = m_kept.selectedAt;
        return m_kept.selected;
    }
    // Stays -1 when nothing is selected; the caller's position is written only on success.
    int32_t at = -1;
    const bool found = GroupFirstSelectedKeyframe(m_keyframes, &at);
    // Remembered only within a resumed run, together with the link counter by which the next call
    // tells whether it still holds.
    if (m_resumed) {
        m_kept.selectedKnown = true;
        m_kept.selected = found;
        m_kept.selectedAt = at;
        m_kept.selectedLinks = links;
    }
    if (position && found)
        *position = at;
    return found;
}

bool CSizePos::NextSelectedKeyframe(int32_t after, int32_t* position) const {
    return GroupNextSelectedKeyframe(m_keyframes, after, position);
}
