// The marker data of an effect parameter's curve.
#include "easyfx/TimeLineMarkerData.h"

#include "model/RubberCurves.h"
#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/ArrangerMouse.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/ObjectSearch.h"
#include "model/ViewServices.h"
#include "model/VipTime.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Feeds timeline rows with markers in source positions and turns selection and mouse drags into
// edits of the model. Keyframe rows look their curve up whenever they need it and move its points
// while the drag runs; the decoration range keeps its own pair of markers and writes fractions to
// its store when the drag ends. In both, BeginDrag has to come before Drag, since it records the
// mouse position or the drag mode. The object range converts between source and timeline
// positions, the row geometry between positions and pixels.
CTimeLineKeyframesFX::CTimeLineKeyframesFX(EffectParamId number, const GUID* plugin, const GUID* param)
    : m_number(number), m_hasIds(plugin != nullptr || param != nullptr) {
    if (plugin)
        m_plugin = *plugin;
    if (param)
        m_param = *param;
}

// Looked up on each use and not kept, so no stale pointer remains here after DeleteMarker has
// removed the curve. Null also stands for a row without object or with an invalid parameter
// number, so callers have to check the result.
RubberCurve* CTimeLineKeyframesFX::Curve() const {
    if (!m_object || !IsValidEffectParamId(m_number))
        return nullptr;
    return FindRubberCurveChecked(m_object, m_number, GetPluginId(), GetParameterId(), 0);
}

namespace {

// The point must belong to a curve of this object, because its position is converted through the
// object. Every field of the marker is overwritten, so one passed in and out carries nothing over.
void Deliver(const PlayListEntry* object, const RubberPoint* p, TimeLineMarker* out) {
    out->position = GetPointSourcePos(p, object);
    out->kind = 1;
    out->selected = (p->rp_Flags & RP_SELECTED) != 0;
    out->value = p->rp_Value;
    out->flags = p->rp_Flags;
}

} // namespace

bool CTimeLineKeyframesFX::GetFirstMarker(TimeLineMarker* out) {
    RubberCurve* curve = Curve();
    auto* p = curve ? CountedListFirst<RubberPoint>(curve->rc_Points) : nullptr;
    if (!p || !out)
        return false;
    Deliver(m_object, p, out);
    return true;
}

bool CTimeLineKeyframesFX::GetLastMarker(TimeLineMarker* out) {
    RubberCurve* curve = Curve();
    auto* last = curve ? CountedListLast<RubberPoint>(curve->rc_Points) : nullptr;
    if (!last || !out)
        return false;
    Deliver(m_object, last, out);
    return true;
}

// Searches by position, so points sharing one source position are passed in a single step. At the
// end it still answers true: with points at 100 and 200, asking from 200 delivers 200 again. A
// loop must therefore stop once the position no longer grows.
bool CTimeLineKeyframesFX::GetNextMarker(TimeLineMarker* inOut) {
    RubberCurve* curve = Curve();
    if (!curve || !inOut)
        return false;
    RubberPoint* last = nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        if (GetPointSourcePos(p, m_object) > inOut->position) {
            Deliver(m_object, p, inOut);
            return true;
        }
        last = p;
    }
    if (!last)
        return false;
    Deliver(m_object, last, inOut);
    return true;
}

// Follows the list links directly; going through GetNextMarker would search from the first point
// again for each marker. The visitor must not delete the point it is shown, because the link to
// the next one is read after it returns.
void CTimeLineKeyframesFX::VisitMarkers(MarkerVisitor visit, void* context) {
    RubberCurve* curve = Curve();
    for (auto* p = curve ? CountedListFirst<RubberPoint>(curve->rc_Points) : nullptr; p; p = CountedListNext(p)) {
        TimeLineMarker m;
        Deliver(m_object, p, &m);
        if (!visit(context, m))
            return;
    }
}

void ITimeLineMarkerData::VisitMarkers(MarkerVisitor visit, void* context) {
    TimeLineMarker m, last;
    if (!GetFirstMarker(&m) || !GetLastMarker(&last))
        return;
    for (;;) {
        // Stops at the last position before asking for another marker, since a row may answer true
        // there and repeat its last one.
        if (!visit(context, m) || m.position >= last.position)
            return;
        TimeLineMarker next = m;
        // A next marker that does not advance ends the walk; without this test a repeated marker
        // would loop forever.
        if (!GetNextMarker(&next) || next.position <= m.position)
            return;
        m = next;
    }
}

namespace {

// Points within this many curve units of a position are the marker at it.
constexpr int32_t kSelectUnits = 50;
// The program event of a deleted point, with the parameter number.
constexpr int kPointsDeletedEvent = 34;

// In pixels; 6 applies while there is no SampleBase to read the handle size from.
int32_t HitTolerance() {
    return SampleBase ? SampleBase->sb_CurveHandleSize[0][0] : 6;
}

// Selects the point and delivers it; false without one.
bool SelectPointInto(RubberPoint* p, const PlayListEntry* object, TimeLineMarker* out) {
    if (!p)
        return false;
    // Selection comes first because Deliver copies the point's flags, and the marker should show
    // the new state.
    SelectPoint(p, 1);
    if (out)
        Deliver(object, p, out);
    return true;
}

// Takes the first match in list order, with the limit included: a distance of 50 matches, 51 does
// not. DeleteMarker and SelectAt both find their point this way, so a marker's position need not
// be exact.
RubberPoint* PointNear(RubberCurve* curve, const PlayListEntry* object, int32_t sourcePosition) {
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (std::abs(GetPointSourcePos(p, object) - sourcePosition) <= kSelectUnits)
            return p;
    return nullptr;
}

} // namespace

// Only the horizontal distance decides between points; vertically the mouse just has to be inside
// the row. HitTest and BeginDrag share this search, so the marker shown under the mouse is the one
// a press selects.
RubberPoint* CTimeLineKeyframesFX::Nearest(POINT mouse, const TimeLineRowGeometry& row) const {
    RubberCurve* curve = Curve();
    if (!curve || !row.ContainsY(mouse.y))
        return nullptr;
    RubberPoint* best = nullptr;
    double bestDistance = 0;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p)) {
        const int32_t at = GetPointSourcePos(p, m_object);
        // Points outside the visible range have no place in the row and must not catch the mouse.
        if (at < row.visibleStart || at > row.visibleEnd)
            continue;
        const double span = double(row.visibleEnd) - row.visibleStart;
        const double x = span > 0 ? row.left + (at - row.visibleStart) * row.width / span : row.left;
        const double d = std::fabs(x - mouse.x);
        // The strict comparison keeps the earlier point when two are equally far away.
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best && std::ceil(bestDistance) <= HitTolerance() ? best : nullptr;
}

bool CTimeLineKeyframesFX::HitTest(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    RubberPoint* p = Nearest(mouse, row);
    if (p && out)
        Deliver(m_object, p, out);
    return p != nullptr;
}

bool CTimeLineKeyframesFX::BeginDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    // Recorded even when no point is hit, so that the next Drag measures its step from this press.
    m_lastMouse = mouse;
    return SelectPointInto(Nearest(mouse, row), m_object, out);
}

// Nothing is left to store, as Drag has already moved the points; false says that no marker is
// delivered.
bool CTimeLineKeyframesFX::EndDrag(TimeLineMarker*, POINT mouse, const TimeLineRowGeometry&) {
    m_lastMouse = mouse;
    return false;
}

bool CTimeLineKeyframesFX::Drag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    RubberCurve* curve = Curve();
    const POINT last = m_lastMouse;
    // Updated before the early returns, so the next call measures only its own step even if this
    // one moved nothing.
    m_lastMouse = mouse;
    if (!curve)
        return false;
    const int32_t here = row.XToPosition(mouse.x);
    const int32_t delta = here - row.XToPosition(last.x);
    bool moved = false;
    if (delta == 0)
        return false;
    RubberPoint* previous = nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; previous = p, p = CountedListNext(p)) {
        if (!(p->rp_Flags & RP_SELECTED))
            continue;
        const int32_t at = GetPointSourcePos(p, m_object);
        if (at + delta < row.visibleStart || here > row.visibleEnd)
            continue;
        int32_t to = at + delta;
        // Stays at least one unit before the next point so that the order holds: from 100 with a
        // step of 30 and a neighbour at 120, the point stops at 119.
        if (delta > 0)
            if (auto* next = CountedListNext(p))
                to = std::min(to, GetPointSourcePos(next, m_object) - 1);
        // The previous point was already handled in this walk, so selected neighbours can shift
        // left together: 100 and 110 with a step of -30 aim for 70 and 80.
        if (delta < 0 && previous)
            to = std::max(to, GetPointSourcePos(previous, m_object) + 1);
        if (to == at)
            continue;
        // The point's present value is passed along, so a drag changes its position only.
        MovePointClamped(m_object, curve, p, SourcePosToPointPos(m_object, to), LoadPointValue(p));
        moved = true;
        // With several points selected, out ends up holding the last one moved.
        if (out)
            Deliver(m_object, p, out);
    }
    return moved;
}

void CTimeLineKeyframesFX::DeleteMarker(const TimeLineMarker& marker) {
    RubberCurve* curve = Curve();
    RubberPoint* p = curve ? PointNear(curve, m_object, marker.position) : nullptr;
    if (!p)
        return;
    DeleteCurvePoint(p, curve);
    // An emptied curve is removed as a whole. After that the curve pointer must not be used, which
    // is why both calls name the curve by object, number and identifiers.
    if (curve->rc_Points.count == 0) {
        DeleteRubberCurve(m_object, m_number, GetPluginId(), GetParameterId());
        SetRubberCurvePassive(m_object, m_number, GetPluginId(), GetParameterId());
    }
    // Sent after the model has changed, for a deleted point and a deleted curve alike, so
    // listeners find the final state. A marker without a matching point sends nothing.
    NotifyObjectListenersEx(FindArrangementOfObject(m_object), m_object, TProgramEvent(kPointsDeletedEvent),
                            m_number);
}

// Asking from beyond the last point selects the last point again, so the answer is false only
// without a curve or points.
bool CTimeLineKeyframesFX::SelectNext(TimeLineMarker* out, int32_t position) {
    RubberCurve* curve = Curve();
    if (!curve)
        return false;
    RubberPoint* found = nullptr;
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p && !found; p = CountedListNext(p))
        if (GetPointSourcePos(p, m_object) > position)
            found = p;
    return SelectPointInto(found ? found : CountedListLast<RubberPoint>(curve->rc_Points), m_object, out);
}

bool CTimeLineKeyframesFX::SelectPrevious(TimeLineMarker* out, int32_t position) {
    RubberCurve* curve = Curve();
    if (!curve)
        return false;
    RubberPoint* found = nullptr;
    // Runs on after a match because the last point before the position is wanted: with points at
    // 10, 20 and 30, position 25 ends on 20.
    for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
        if (GetPointSourcePos(p, m_object) < position)
            found = p;
    return SelectPointInto(found ? found : CountedListFirst<RubberPoint>(curve->rc_Points), m_object, out);
}

void CTimeLineKeyframesFX::DeselectAll() {
    if (RubberCurve* curve = Curve())
        for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
            SelectPoint(p, 0);
}

bool CTimeLineKeyframesFX::SelectFirst(TimeLineMarker* out) {
    RubberCurve* curve = Curve();
    return SelectPointInto(curve ? CountedListFirst<RubberPoint>(curve->rc_Points) : nullptr, m_object, out);
}

bool CTimeLineKeyframesFX::SelectLast(TimeLineMarker* out) {
    RubberCurve* curve = Curve();
    return SelectPointInto(curve ? CountedListLast<RubberPoint>(curve->rc_Points) : nullptr, m_object, out);
}

// The position passed in is replaced by the point's own: asking at 1030 with the only point at
// 1000 returns 1000. On failure the marker is left as it was.
bool CTimeLineKeyframesFX::SelectAt(TimeLineMarker* inOut) {
    RubberCurve* curve = Curve();
    return SelectPointInto(curve && inOut ? PointNear(curve, m_object, inOut->position) : nullptr, m_object, inOut);
}

// ---- The object's range ------------------------------------------------------------------------

PLERangeObject::PLERangeObject(PlayListEntry* object, ProjektInfo* arrangement)
    : m_object(object), m_track(object && arrangement ? FindTrackOfObjectIn(arrangement, object) : nullptr),
      m_arrangement(arrangement) {}

// One frame in samples, with the fraction cut off. Callers test Bound first, since the arrangement
// is needed for the conversion.
int32_t PLERangeObject::Frame() const {
    return int32_t(VipFramesToSamples(m_arrangement, 1.0));
}

int32_t PLERangeObject::GetSourceStart() const {
    return Bound() ? m_object->ple_StartSample : 0;
}

int32_t PLERangeObject::GetSourceEnd() const {
    return Bound() ? m_object->ple_EndSample - Frame() : 0;
}

int32_t PLERangeObject::GetTimelineStart() const {
    return Bound() ? m_object->ple_StartZeit : 0;
}

int32_t PLERangeObject::GetTimelineEnd() const {
    return Bound() ? m_object->ple_EndZeit - Frame() : 0;
}

// A plain shift without clamping, which TimelineToSource exactly reverses. With the object at 5000
// on the timeline and its source start at 200, source position 300 becomes 5100.
int32_t PLERangeObject::SourceToTimeline(int32_t p) const {
    return Bound() ? m_object->ple_StartZeit + p - m_object->ple_StartSample : p;
}

int32_t PLERangeObject::TimelineToSource(int32_t p) const {
    return Bound() ? m_object->ple_StartSample + p - m_object->ple_StartZeit : p;
}

int32_t PLERangeObject::GetMarkerStart() const {
    return Bound() ? TimelineToSource(GetPLEStartPosition(m_object)) : 0;
}

int32_t PLERangeObject::GetMarkerEnd() const {
    if (!Bound())
        return 0;
    const int32_t end = TimelineToSource(m_object->ple_EndZeit);
    // The frame is taken off only when the object's timeline end falls exactly on its source end;
    // any other end is returned as converted.
    return end == m_object->ple_EndSample ? end - Frame() : end;
}

void PLERangeObject::SetCursor(int32_t position, bool flag) {
    if (!Bound())
        return;
    MoveRangeStartMarker(m_arrangement, position, -1, flag ? 0u : 16u);
    // Fetched after the move, so listeners receive the marker at its new place.
    if (MarkerListEntry* cursor = GetRangeStartMarker(m_arrangement))
        NotifyMarkerListeners(m_arrangement, cursor, TProgramEvent(3));
}

int32_t PLERangeObject::GetCursor() const {
    return Bound() ? GetCursorPosition(m_arrangement) : 0;
}

void PLERangeObject::ShowCursorFrame() {
    if (Bound())
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

// ---- Row geometry -------------------------------------------------------------------------------

int32_t TimeLineRowGeometry::PositionToX(int32_t position) const {
    // Computed in 64 bits because offset times width outgrows 32 bits: 10,000,000 samples at 800
    // pixels is 8,000,000,000.
    const int64_t span = int64_t(visibleEnd) - visibleStart;
    if (span <= 0 || width <= 0)
        return left;
    const int64_t p = std::clamp<int64_t>(position, visibleStart, visibleEnd);
    return left + int32_t((p - visibleStart) * width / span);
}

// Not clamped, unlike PositionToX: with left 10, width 200 and a visible range of 0 to 1000, x 60
// gives 250 and x 0 gives -50. Callers limit the result themselves.
int32_t TimeLineRowGeometry::XToPosition(int32_t x) const {
    if (width <= 0)
        return visibleStart;
    const int64_t span = int64_t(visibleEnd) - visibleStart;
    return int32_t(visibleStart + (int64_t(x) - left) * span / width);
}

// ---- Decoration range ---------------------------------------------------------------------------

namespace {

// Hit compares with a strict less-than, so 4 pixels is the farthest distance that still grabs a
// marker.
constexpr int32_t kGrabPixels = 5;

} // namespace

// Takes over the store but not the object. The frame is at least 1, so the length check in Drag
// also rejects empty and reversed ranges.
CTimeLineDecoObjectRangeData::CTimeLineDecoObjectRangeData(PlayListEntry* object, int32_t frame,
                                                           std::unique_ptr<IDecorationRangeStore> store)
    : m_object(object), m_frame(frame > 0 ? frame : 1), m_store(std::move(store)) {
    Refresh();
}

bool CTimeLineDecoObjectRangeData::Usable() const {
    return m_object && m_store && m_start.position >= 0 && m_end.position >= 0;
}

void CTimeLineDecoObjectRangeData::Refresh() {
    // During a drag the markers hold positions that are not stored yet; reading the store now
    // would discard them.
    if (m_dragging)
        return;
    double from = 0, to = 0;
    if (!m_object || !m_store || !m_store->GetFractions(&from, &to)) {
        m_start.position = m_end.position = -1;
        return;
    }
    // Fractions refer to the object's length less one frame, and EndDrag must divide by the same
    // length for a range to survive the round trip. For a length of 1000 and a frame of 40,
    // fraction 0.5 lies 480 after the source start.
    const double length = double(m_object->ple_EndZeit) - m_frame - m_object->ple_StartZeit;
    m_start.position = int32_t(from * length + m_object->ple_StartSample);
    m_end.position = int32_t(to * length + m_object->ple_StartSample);
}

bool CTimeLineDecoObjectRangeData::GetFirstMarker(TimeLineMarker* out) {
    if (!Usable() || !out)
        return false;
    *out = m_start;
    return true;
}

bool CTimeLineDecoObjectRangeData::GetLastMarker(TimeLineMarker* out) {
    if (!Usable() || !out)
        return false;
    *out = m_end;
    return true;
}

// Steps by kind, not by position: only the start marker has a successor, and asking from the end
// marker gives false.
bool CTimeLineDecoObjectRangeData::GetNextMarker(TimeLineMarker* inOut) {
    if (!Usable() || !inOut || inOut->kind != m_start.kind)
        return false;
    *inOut = m_end;
    return true;
}

CTimeLineDecoObjectRangeData::Mode CTimeLineDecoObjectRangeData::Hit(POINT mouse,
                                                                    const TimeLineRowGeometry& row) const {
    if (!Usable() || !row.ContainsY(mouse.y))
        return Mode::None;
    if (std::abs(mouse.x - row.PositionToX(m_start.position)) < kGrabPixels)
        return Mode::Start;
    if (std::abs(mouse.x - row.PositionToX(m_end.position)) < kGrabPixels)
        return Mode::End;
    return Mode::None;
}

bool CTimeLineDecoObjectRangeData::HitTest(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    const Mode mode = Hit(mouse, row);
    if (mode == Mode::None)
        return false;
    if (out)
        *out = mode == Mode::Start ? m_start : m_end;
    return true;
}

bool CTimeLineDecoObjectRangeData::BeginDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    if (!Usable() || !row.ContainsY(mouse.y))
        return false;
    Mode mode = Hit(mouse, row);
    const int32_t startX = row.PositionToX(m_start.position), endX = row.PositionToX(m_end.position);
    // Well inside the range a press takes hold of both markers: with handles at x 100 and 200 that
    // is x 106 to 194.
    if (mode == Mode::None && mouse.x > startX + kGrabPixels && mouse.x < endX - kGrabPixels) {
        mode = Mode::Both;
        // The length is kept in positions so that pixel rounding cannot change it while moving;
        // the grab distance in pixels keeps the start from jumping to the mouse.
        m_length = m_end.position - m_start.position;
        m_grab = mouse.x - startX;
    }
    if (mode == Mode::None)
        return false;
    m_mode = mode;
    // The pair from before the drag tells EndDrag whether anything changed; the valid pair is what
    // Drag falls back to.
    m_beforeStart = m_validStart = m_start.position;
    m_beforeEnd = m_validEnd = m_end.position;
    m_dragging = true;
    if (out)
        *out = mode == Mode::End ? m_end : m_start;
    return true;
}

bool CTimeLineDecoObjectRangeData::Drag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) {
    if (!m_dragging || !Usable())
        return false;
    int32_t start = m_start.position, end = m_end.position;
    switch (m_mode) {
    case Mode::Both:
        // The start follows the mouse less the grab distance; with a row width of 0 it stays where
        // it is, which avoids a division by zero.
        if (row.width > 0)
            start = int32_t(row.visibleStart + (int64_t(mouse.x) - m_grab - row.left) *
                                                   (int64_t(row.visibleEnd) - row.visibleStart) / row.width);
        end = start + m_length;
        break;
    case Mode::Start:
        start = row.XToPosition(mouse.x);
        break;
    case Mode::End:
        end = row.XToPosition(mouse.x);
        break;
    case Mode::None:
        return false;
    }
    const int32_t first = m_object->ple_StartSample, last = m_object->ple_EndSample;
    if (start < first)
        start = first;
    else if (start > last)
        start = last - m_frame;
    if (end > last)
        end = last - m_frame;
    else if (end < first)
        end = first;
    // Also catches a start dragged past the end, where the difference is negative. With a frame of
    // 40, the pair 500 and 530 is dropped for the last valid one.
    if (end - start < m_frame) {
        start = m_validStart;
        end = m_validEnd;
    } else {
        m_validStart = start;
        m_validEnd = end;
    }
    m_start.position = start;
    m_end.position = end;
    if (out)
        *out = m_mode == Mode::End ? m_end : m_start;
    return true;
}

bool CTimeLineDecoObjectRangeData::EndDrag(TimeLineMarker*, POINT, const TimeLineRowGeometry&) {
    if (!m_dragging)
        return false;
    // A press without movement writes nothing, so rounding to whole positions does not creep into
    // the stored fractions.
    if ((m_start.position != m_beforeStart || m_end.position != m_beforeEnd) && Usable()) {
        const double length = double(m_object->ple_EndZeit) - m_frame - m_object->ple_StartZeit;
        if (length > 0)
            m_store->SetFractions((m_start.position - m_object->ple_StartSample) / length,
                                  (m_end.position - m_object->ple_StartSample) / length);
    }
    // Must be cleared before Refresh, which does nothing during a drag. Refresh then reads the
    // store again, so a range the store refused gives way to the stored one.
    m_dragging = false;
    m_mode = Mode::None;
    Refresh();
    return false;
}
