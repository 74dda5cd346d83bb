// The effect entries the effect pages work with, and the program-wide set of registered pages.
//
// An effect item names one effect parameter of one object; the pages read it as a slider value
// and write slider values back, as a keyframe at a position or as the static value. Items are
// handed around as counted references. GUI thread only.
#pragma once

#include "audio/samples/EffectPageMessagingCenter.h"
#include "easyfx/TimeLineMarkerData.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

// The reference-counted owning pointer of effect items: T has AddRef and Release.
template <class T> class CountedRef {
public:
    CountedRef() = default;
    explicit CountedRef(T* p) : m_p(p) {} // takes the creator's reference
    CountedRef(const CountedRef& o) : m_p(o.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    CountedRef(CountedRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ~CountedRef() { Reset(); }
    CountedRef& operator=(CountedRef o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    void Reset() {
        if (m_p)
            std::exchange(m_p, nullptr)->Release();
    }
    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator<(const CountedRef& o) const { return m_p < o.m_p; }
    bool operator==(const CountedRef& o) const { return m_p == o.m_p; }

private:
    T* m_p = nullptr;
};

// One animatable effect parameter of one object. The item holds no value: every read and write
// goes to the object's effect data (static value, on/off state, keyframe curve).
class IEffectItem {
public:
    void AddRef() { ++m_refs; }
    void Release() {
        if (--m_refs == 0)
            delete this;
    }

    virtual bool IsSameItem(const IEffectItem& other) const = 0;
    virtual bool HasCurve() const = 0;
    // The static effect or the curve is on.
    virtual bool IsEffectOn() const = 0;
    // The object differs from the parameter's neutral state.
    virtual bool IsChanged() const = 0;
    virtual uint8_t GetParameterFlag() const = 0;
    virtual COLORREF GetCurveColour() const = 0;
    virtual std::string GetName() const = 0;
    virtual void SetEffectOn(bool on) = 0;
    // Redraws the object in its arrangement; false without object.
    virtual bool Refresh() = 0;
    // The colour is the parameter's, shared by all objects.
    virtual void SetCurveColour(COLORREF colour) = 0;
    // A further reference to the item's marker data.
    CountedRef<ITimeLineMarkerData> GetMarkerData() const { return m_markers; }
    void SetEnabled(bool on) {
        if (m_markers)
            m_markers->SetEnabled(on);
    }
    bool IsEnabled() const { return m_markers && m_markers->IsEnabled(); }
    // Deletes the curve, switches curve and effect off and sets the default value.
    virtual void ResetToDefault() = 0;
    // Deletes the curve and leaves the static effect on with its value.
    virtual void RemoveCurveKeepEffect() = 0;
    virtual uint32_t GetSampleKindMask() const = 0;
    // Writes the curve as a curve preset file: false without curve, true without file name.
    virtual bool SaveCurvePreset(const char* path) const = 0;
    virtual void LoadCurvePreset(const char* path, uint32_t flags) = 0;
    // Bit 0 of the curve's flag word; setting creates the curve.
    virtual void SetCurveFlag(bool on) = 0;
    virtual bool GetCurveFlag() const = 0;
    virtual void SetObject(PlayListEntry* object);
    PlayListEntry* GetObject() const { return m_object; }
    virtual double GetValueAt(int32_t position) const = 0;
    // The value at the position on a fader of 0..range.
    virtual double GetFaderPosition(int32_t position, float range) const = 0;
    // Writes a fader position: a keyframe at the position, or the static value.
    virtual void SetFromFader(int32_t position, double faderPosition, float range, bool keyframe) = 0;
    virtual void SetValue(int32_t position, double value, bool keyframe) = 0;
    virtual double GetDefaultFaderPosition(float range) const = 0;
    // Takes on/off state, value and curve of the parameter from another object.
    virtual void CopyFrom(PlayListEntry* source) = 0;

protected:
    IEffectItem(PlayListEntry* object, ITimeLineMarkerData* markers) : m_markers(markers), m_object(object) {}
    virtual ~IEffectItem() = default;
    CountedRef<ITimeLineMarkerData> m_markers;
    PlayListEntry* m_object;

private:
    int m_refs = 1;
};
using EffectItemRef = CountedRef<IEffectItem>;

// The mapping of an effect value onto a fader of 0..range and back.
double EffectValueToFader(EffectParamId id, double value, float range);
// span / range x fader, rounded half away from zero, plus the minimum; 0 for a range of 0.
int32_t FaderToEffectValue(EffectParamId id, double faderPosition, float range);

// The question asked before a static value replaces a keyframe curve: true deletes the curve.
// The program asks the user (string 9243 with the buttons 9244 and 9245); tests put an answer in.
using ReplaceCurveQuestion = bool (*)();
void SetReplaceCurveQuestion(ReplaceCurveQuestion ask); // null: the program's requester
// Asks it (the geometry pages ask it before they key an animated object).
bool AskReplaceAnimation();

// Rotation works on media of at most 10920 pixels each way; larger media shows message 7466
// and answers false. A null object passes.
bool CheckSourceSizeForRotation(PlayListEntry* object);
constexpr int32_t kMaxRotationSourceSize = 10920;

// One built-in effect parameter (0..118) of an object.
class SimpleFxItem : public IEffectItem {
public:
    SimpleFxItem(PlayListEntry* object, EffectParamId number);
    static EffectItemRef Make(PlayListEntry* object, EffectParamId number) {
        return EffectItemRef(new SimpleFxItem(object, number));
    }
    EffectParamId GetEffectNumber() const { return m_number; }

    bool IsSameItem(const IEffectItem& other) const override;
    bool HasCurve() const override;
    bool IsEffectOn() const override;
    bool IsChanged() const override;
    uint8_t GetParameterFlag() const override;
    COLORREF GetCurveColour() const override;
    std::string GetName() const override { return m_name; }
    void SetEffectOn(bool on) override;
    bool Refresh() override;
    void SetCurveColour(COLORREF colour) override;
    void ResetToDefault() override;
    void RemoveCurveKeepEffect() override;
    uint32_t GetSampleKindMask() const override;
    bool SaveCurvePreset(const char* path) const override;
    void LoadCurvePreset(const char* path, uint32_t flags) override;
    void SetCurveFlag(bool on) override;
    bool GetCurveFlag() const override;
    void SetObject(PlayListEntry* object) override;
    double GetValueAt(int32_t position) const override;
    double GetFaderPosition(int32_t position, float range) const override;
    void SetFromFader(int32_t position, double faderPosition, float range, bool keyframe) override;
    void SetValue(int32_t position, double value, bool keyframe) override;
    double GetDefaultFaderPosition(float range) const override;
    void CopyFrom(PlayListEntry* source) override;

protected:
    SimpleFxItem(PlayListEntry* object, EffectParamId number, const GUID* plugin, const GUID* param);
    ~SimpleFxItem() override = default;
    bool Valid() const { return m_object && IsValidEffectParamId(m_number); }
    // The curve of the parameter (for plug-in parameters found through their identifiers).
    virtual RubberCurve* Curve() const;
    virtual const GUID* PluginId() const { return nullptr; }
    virtual const GUID* ParameterId() const { return nullptr; }
    // Stores a whole value (the common part of SetFromFader and SetValue); the in-progress flag
    // is the caller's.
    void Store(int32_t position, int32_t value, bool keyframe, bool hasRange);

    EffectParamId m_number;
    std::string m_name;
};

// A parameter of a video-effect plug-in. Parameters with a built-in equivalent take its number;
// any other has number -1 and does nothing. (The plug-in host's own reader of animated plug-in
// parameters has the same class name outside this namespace.)
namespace easyfx {
class PluginFxItem final : public SimpleFxItem {
public:
    PluginFxItem(PlayListEntry* object, REFGUID plugin, REFGUID param);
    static EffectItemRef Make(PlayListEntry* object, REFGUID plugin, REFGUID param) {
        return EffectItemRef(new PluginFxItem(object, plugin, param));
    }
    const GUID& GetPluginClass() const { return m_plugin; }
    const GUID& GetParameter() const { return m_param; }

    bool IsSameItem(const IEffectItem& other) const override;
    bool HasCurve() const override;
    bool IsEffectOn() const override;
    bool IsChanged() const override;
    void SetEffectOn(bool on) override;
    void ResetToDefault() override;
    double GetValueAt(int32_t position) const override;
    void SetFromFader(int32_t, double, float, bool) override {}
    void SetValue(int32_t position, double value, bool keyframe) override;
    void CopyFrom(PlayListEntry*) override {}

private:
    ~PluginFxItem() override = default;
    RubberCurve* Curve() const override;
    const GUID* PluginId() const override { return &m_plugin; }
    const GUID* ParameterId() const override { return &m_param; }
    GUID m_plugin{}, m_param{};
};
} // namespace easyfx

class IEffectPage;

// The keyframe timeline the pages may attach; none exists yet.
class IEffectTimeline {
public:
    virtual ~IEffectTimeline() = default;
    virtual void ShowEffectOverview() = 0;
    virtual void ShowItem(const EffectItemRef& item) = 0;
};

// The size-and-position keyframe track of the keyframe timeline: nothing until that timeline
// exists.
class CTimeLineKeyframesSizePos {};
