// The effect entries the effect pages work with, and the program-wide set of registered pages.
//
// An effect item names one effect parameter of one object; the pages read it as a slider value
// and write slider values back, as a keyframe at a position or as the static value. Items are
// handed around as counted references. GUI thread only.
#pragma once

#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>
#include <set>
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

class IEffectItem {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // The same object and the same effect parameter.
    virtual bool IsSameEffect(const IEffectItem& other) const = 0;
    // The effect's descriptor marks it as taking a continuous value.
    virtual bool IsDescriptorFlagSet() const = 0;
    // Deletes the keyframe curve, switches curve and effect off and sets the default value.
    virtual void Reset() = 0;
    virtual void SetObject(PlayListEntry* object) = 0;
    virtual PlayListEntry* GetObject() const = 0;
    // The value at the position on a slider of 0..range.
    virtual double GetSliderValue(int32_t position, double range) const = 0;
    // Writes a slider value back: a keyframe at the position, or the static value.
    virtual void SetSliderValue(int32_t position, double sliderValue, double range, bool keyframe) = 0;
    virtual double GetDefaultSliderValue(double range) const = 0;
    // Takes on/off state, value and keyframe curve of the effect from another object.
    virtual void CopyFrom(PlayListEntry* other) = 0;
    virtual EffectParamId GetEffectId() const = 0;

protected:
    virtual ~IEffectItem() = default;
};
using EffectItemRef = CountedRef<IEffectItem>;

// The mapping of an effect value onto a slider of 0..range and back (rounded half away from
// zero, clamped to the parameter's range).
double EffectValueToSlider(EffectParamId id, int32_t value, double range);
int32_t SliderToEffectValue(EffectParamId id, double sliderValue, double range);

// The question asked before a typed value replaces a keyframe curve: true deletes the curve.
// The program asks the user (string 9243 with the buttons 9244 and 9245); tests put an answer in.
using ReplaceCurveQuestion = bool (*)();
void SetReplaceCurveQuestion(ReplaceCurveQuestion ask); // null: the program's requester

// One effect parameter of an object.
class SimpleFxItem final : public IEffectItem {
public:
    SimpleFxItem(PlayListEntry* object, EffectParamId id) : m_object(object), m_id(id) {}
    static EffectItemRef Make(PlayListEntry* object, EffectParamId id) {
        return EffectItemRef(new SimpleFxItem(object, id));
    }

    void AddRef() override { ++m_refs; }
    void Release() override {
        if (--m_refs == 0)
            delete this;
    }
    bool IsSameEffect(const IEffectItem& other) const override {
        return other.GetObject() == m_object && other.GetEffectId() == m_id;
    }
    bool IsDescriptorFlagSet() const override;
    void Reset() override;
    void SetObject(PlayListEntry* object) override { m_object = object; }
    PlayListEntry* GetObject() const override { return m_object; }
    double GetSliderValue(int32_t position, double range) const override;
    void SetSliderValue(int32_t position, double sliderValue, double range, bool keyframe) override;
    double GetDefaultSliderValue(double range) const override;
    void CopyFrom(PlayListEntry* other) override;
    EffectParamId GetEffectId() const override { return m_id; }

    // The curve's value at the position while the object has a curve of the effect, else the
    // stored value.
    int32_t GetValueAt(int32_t position) const;
    // The effect or its keyframe curve is on.
    bool IsEffectOn() const;
    bool HasCurve() const;
    // The curve when there is one, else the effect itself.
    void SwitchEffect(bool on);
    // Stores a value (see the header's comment); false when refused (re-entry, no object, the
    // user kept the curve).
    bool SetValueAt(int32_t position, int32_t value, bool keyframe);

private:
    ~SimpleFxItem() override = default;
    PlayListEntry* m_object;
    EffectParamId m_id;
    int m_refs = 1;
    bool m_inSet = false;
};

class IEffectPage;

// The keyframe timeline the pages may attach; none exists yet.
class IEffectTimeline {
public:
    virtual ~IEffectTimeline() = default;
    virtual void ShowEffectOverview() = 0;
    virtual void ShowItem(const EffectItemRef& item) = 0;
};

// The registered effect pages, ordered by pointer.
class EffectPageMessagingCenter {
public:
    static EffectPageMessagingCenter& Get();
    void Register(IEffectPage* page) { m_pages.insert(page); }
    void Unregister(IEffectPage* page) { m_pages.erase(page); }
    bool IsRegistered(IEffectPage* page) const { return m_pages.count(page) != 0; }
    IEffectPage* FirstRegisteredPage() const { return m_pages.empty() ? nullptr : *m_pages.begin(); }
    IEffectPage* NextRegisteredPage(IEffectPage* page) const {
        auto it = m_pages.upper_bound(page);
        return it == m_pages.end() ? nullptr : *it;
    }
    IEffectTimeline* GetTimeline() const { return m_timeline; }
    void AttachTimeline(IEffectTimeline* timeline) { m_timeline = timeline; }

private:
    std::set<IEffectPage*> m_pages;
    IEffectTimeline* m_timeline = nullptr;
};

// The size-and-position keyframe track of the keyframe timeline: nothing until that timeline
// exists.
class CTimeLineKeyframesSizePos {};
