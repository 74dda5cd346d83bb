// The rows of the keyframe timeline: the range object that tells a row the extent of its object,
// and the marker data that delivers and edits a row's markers. Marker data is shared through
// counted references between its owner (an effect item, a page) and the timeline's rows.
// GUI thread only.
#pragma once

#include "com/guid.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>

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

// One marker of a row: position -1 means none; kind 1 keyframe, 2 range start, 4 range end.
struct TimeLineMarker {
    int32_t position = -1;
    int32_t kind = 0;
    bool selected = false;
    int32_t value = 0;
    uint32_t flags = 0;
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

private:
    RubberCurve* Curve() const;
    PlayListEntry* m_object = nullptr;
    EffectParamId m_number;
    bool m_hasIds;
    GUID m_plugin{}, m_param{};
};
