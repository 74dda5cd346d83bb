// The rows of the keyframe timeline: the range object that tells a row the extent of its object,
// and the marker data that delivers and edits a row's markers. Marker data is shared through
// counted references between its owner (an effect item, a page) and the timeline's rows.
// GUI thread only.
#pragma once

#include "com/guid.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <memory>

// The extent of the object a timeline shows and the arrangement's cursor.
class IRangeObject {
public:
    virtual ~IRangeObject() = default;
    virtual int32_t GetSourceStart() const = 0;
    virtual int32_t GetSourceEnd() const = 0;
    virtual int32_t GetMarkerStart() const = 0;
    virtual int32_t GetMarkerEnd() const = 0;
    virtual int32_t GetTimelineStart() const = 0;
    virtual int32_t GetTimelineEnd() const = 0;
    virtual int32_t SourceToTimeline(int32_t position) const = 0;
    virtual int32_t TimelineToSource(int32_t position) const = 0;
    virtual void SetCursor(int32_t position, bool flag) = 0;
    virtual int32_t GetCursor() const = 0;
    virtual void ShowCursorFrame() = 0;
    virtual ProjektInfo* GetArrangement() const = 0;
};

// The range of one object in one arrangement. Without object or arrangement every answer is 0
// (the conversions give their argument back) and the cursor stays.
class PLERangeObject final : public IRangeObject {
public:
    PLERangeObject(PlayListEntry* object, ProjektInfo* arrangement);
    PlayListEntry* GetObject() const { return m_object; }
    SampleInfo* GetTrack() const { return m_track; }

    int32_t GetSourceStart() const override;
    int32_t GetSourceEnd() const override; // one frame before the source end
    int32_t GetMarkerStart() const override;
    int32_t GetMarkerEnd() const override;
    int32_t GetTimelineStart() const override;
    int32_t GetTimelineEnd() const override; // one frame before the object's end
    int32_t SourceToTimeline(int32_t position) const override;
    int32_t TimelineToSource(int32_t position) const override;
    // flag: a plain move; without it the move of a drag's end.
    void SetCursor(int32_t position, bool flag) override;
    int32_t GetCursor() const override;
    void ShowCursorFrame() override;
    ProjektInfo* GetArrangement() const override { return m_arrangement; }

private:
    bool Bound() const { return m_object && m_arrangement; }
    int32_t Frame() const;
    PlayListEntry* m_object;
    SampleInfo* m_track;
    ProjektInfo* m_arrangement;
};

// One marker of a row: position -1 means none; kind 1 keyframe, 2 range start, 4 range end.
struct TimeLineMarker {
    int32_t position = -1;
    int32_t kind = 0;
    bool selected = false;
    int32_t value = 0;
    uint32_t flags = 0;
};

// Where a row lies in the timeline and which marker positions it shows: positions and x convert
// linearly between the visible start at the left edge and the visible end at left + width.
struct TimeLineRowGeometry {
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t valueMax = 32767, valueMin = -32768;
    int32_t visibleStart = 0, visibleEnd = 0;

    bool ContainsY(int32_t y) const { return y >= top && y < top + height; }
    // Clamped into the row.
    int32_t PositionToX(int32_t position) const;
    int32_t XToPosition(int32_t x) const;
};

// The markers of one row and the row's switches.
class ITimeLineMarkerData {
public:
    virtual ~ITimeLineMarkerData() = default;
    void AddRef() { ++m_refs; }
    void Release() {
        if (--m_refs == 0)
            delete this;
    }

    virtual void SetRangeObject(IRangeObject* range) { m_range = range; }
    virtual void Refresh() {}
    virtual bool GetFirstMarker(TimeLineMarker* out) = 0;
    virtual bool GetLastMarker(TimeLineMarker* out) = 0;
    virtual bool GetNextMarker(TimeLineMarker* inOut) = 0;
    // Every marker from the first to the last (through GetNextMarker unless a row walks its own
    // markers faster); the visitor answers false to stop.
    using MarkerVisitor = bool (*)(void* context, const TimeLineMarker& marker);
    virtual void VisitMarkers(MarkerVisitor visit, void* context);
    // Mouse work in the row: a press, a move with the button down, the release, and the marker
    // under the mouse without changing anything. True when a marker is delivered.
    virtual bool BeginDrag(TimeLineMarker*, POINT, const TimeLineRowGeometry&) { return false; }
    virtual bool Drag(TimeLineMarker*, POINT, const TimeLineRowGeometry&) { return false; }
    virtual bool EndDrag(TimeLineMarker*, POINT, const TimeLineRowGeometry&) { return false; }
    virtual bool HitTest(TimeLineMarker*, POINT, const TimeLineRowGeometry&) { return false; }
    virtual bool DoubleClick(TimeLineMarker*, POINT, const TimeLineRowGeometry&) { return false; }
    virtual void DeleteMarker(const TimeLineMarker&) {}
    // Selection: the first marker after (the last before) a position, or the last (first) one.
    virtual bool SelectNext(TimeLineMarker*, int32_t) { return false; }
    virtual bool SelectPrevious(TimeLineMarker*, int32_t) { return false; }
    virtual void DeselectAll() {}
    virtual bool SelectFirst(TimeLineMarker*) { return false; }
    virtual bool SelectLast(TimeLineMarker*) { return false; }
    // The marker at the position (its own tolerance).
    virtual bool SelectAt(TimeLineMarker*) { return false; }

    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    void SetGroupFlag1(bool on) { m_group1 = on; }
    bool IsGroupFlag1() const { return m_group1; }
    void SetGroupFlag2(bool on) { m_group2 = on; }
    bool IsGroupFlag2() const { return m_group2; }
    void SetCursorNavigation(bool on) { m_cursorNavigation = on; }
    bool IsCursorNavigation() const { return m_cursorNavigation; }
    virtual bool HasRangeBar() const { return true; }
    IRangeObject* GetRangeObject() const { return m_range; }

private:
    int m_refs = 1;
    IRangeObject* m_range = nullptr;
    bool m_enabled = true, m_group1 = false, m_group2 = false, m_cursorNavigation = false;
};

// The points of an object's curve of one effect parameter. The object is the one the row's
// effect item names; the identifiers matter for plug-in parameters only.
class CTimeLineKeyframesFX final : public ITimeLineMarkerData {
public:
    CTimeLineKeyframesFX(EffectParamId number, const GUID* plugin, const GUID* param);

    void SetObject(PlayListEntry* object) { m_object = object; }
    PlayListEntry* GetObject() const { return m_object; }
    EffectParamId GetEffectNumber() const { return m_number; }
    const GUID* GetPluginId() const { return m_hasIds ? &m_plugin : nullptr; }
    const GUID* GetParameterId() const { return m_hasIds ? &m_param : nullptr; }

    // Point positions delivered as source positions; false without object or curve.
    bool GetFirstMarker(TimeLineMarker* out) override;
    bool GetLastMarker(TimeLineMarker* out) override;
    // The point after the given position, or the last point when none follows.
    bool GetNextMarker(TimeLineMarker* inOut) override;
    // One walk along the curve's points.
    void VisitMarkers(MarkerVisitor visit, void* context) override;
    // A press selects the point nearest the mouse within the hit tolerance; a drag moves the
    // selected points by the mouse's step, each kept between its neighbours.
    bool BeginDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool Drag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool EndDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool HitTest(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    // Deleting the last point deletes the curve and switches it off.
    void DeleteMarker(const TimeLineMarker& marker) override;
    bool SelectNext(TimeLineMarker* out, int32_t position) override;
    bool SelectPrevious(TimeLineMarker* out, int32_t position) override;
    void DeselectAll() override;
    bool SelectFirst(TimeLineMarker* out) override;
    bool SelectLast(TimeLineMarker* out) override;
    bool SelectAt(TimeLineMarker* inOut) override;

private:
    RubberCurve* Curve() const;
    RubberPoint* Nearest(POINT mouse, const TimeLineRowGeometry& row) const;
    POINT m_lastMouse{0, 0};
    PlayListEntry* m_object = nullptr;
    EffectParamId m_number;
    bool m_hasIds;
    GUID m_plugin{}, m_param{};
};

// Where a decoration's active part lies within its object, as fractions of the object's length.
class IDecorationRangeStore {
public:
    virtual ~IDecorationRangeStore() = default;
    virtual bool GetFractions(double* start, double* end) = 0;
    // False when the decoration cannot take the range (nothing changed).
    virtual bool SetFractions(double start, double end) = 0;
};

// The start and the end of a decoration's active part: two markers (kinds 2 and 4) that the user
// drags one by one or together. A drag never leaves a range shorter than one frame: such a step
// returns to the last pair that was long enough, which at the start of a drag is the pair from
// before it.
class CTimeLineDecoObjectRangeData final : public ITimeLineMarkerData {
public:
    // frame: the sample count of one frame of the arrangement.
    CTimeLineDecoObjectRangeData(PlayListEntry* object, int32_t frame, std::unique_ptr<IDecorationRangeStore> store);

    void Refresh() override;
    bool GetFirstMarker(TimeLineMarker* out) override;
    bool GetLastMarker(TimeLineMarker* out) override;
    bool GetNextMarker(TimeLineMarker* inOut) override;
    bool BeginDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool Drag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool EndDrag(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;
    bool HitTest(TimeLineMarker* out, POINT mouse, const TimeLineRowGeometry& row) override;

    int32_t Start() const { return m_start.position; }
    int32_t End() const { return m_end.position; }
    bool IsDragging() const { return m_dragging; }

private:
    enum class Mode { None, Start, End, Both };
    bool Usable() const;
    // The marker within 5 pixels of the mouse: start first, then end.
    Mode Hit(POINT mouse, const TimeLineRowGeometry& row) const;

    PlayListEntry* m_object;
    int32_t m_frame;
    std::unique_ptr<IDecorationRangeStore> m_store;
    TimeLineMarker m_start{-1, 2}, m_end{-1, 4};
    int32_t m_beforeStart = 0, m_beforeEnd = 0;
    int32_t m_validStart = 0, m_validEnd = 0;
    Mode m_mode = Mode::None;
    int32_t m_grab = 0, m_length = 0;
    bool m_dragging = false;
};
