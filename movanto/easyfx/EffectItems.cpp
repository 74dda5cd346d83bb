// Effect items and the registered effect pages.
#include "easyfx/EffectItems.h"

#include "RuViCore/NumericHelpers.h"
#include "core/AppServices.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr UINT IDS_REPLACE_CURVE_QUESTION = 9243;
constexpr UINT IDS_REPLACE_CURVE_DELETE = 9244;
constexpr UINT IDS_REPLACE_CURVE_KEEP = 9245;

ReplaceCurveQuestion g_askReplaceCurve = nullptr;

bool AskReplaceCurve() {
    if (g_askReplaceCurve)
        return g_askReplaceCurve();
    return AskQuestionByID(IDS_REPLACE_CURVE_QUESTION, IDS_REPLACE_CURVE_DELETE, IDS_REPLACE_CURVE_KEEP);
}

// |minimum| + |maximum| of the parameter; never 0.
double ValueSpan(EffectParamId id) {
    const double span = std::fabs(double(GetSFXMinValue(id))) + std::fabs(double(GetSFXMaxValue(id)));
    return span > 0 ? span : 1.0;
}

} // namespace

void SetReplaceCurveQuestion(ReplaceCurveQuestion ask) {
    g_askReplaceCurve = ask;
}

double EffectValueToSlider(EffectParamId id, int32_t value, double range) {
    return range / ValueSpan(id) * value + range / 2;
}

int32_t SliderToEffectValue(EffectParamId id, double sliderValue, double range) {
    if (range <= 0)
        return GetSFXDefaultValue(id, 0);
    // The inverse of EffectValueToSlider: the slider's middle is the value 0.
    const int32_t v = RoundToInt((sliderValue - range / 2) * ValueSpan(id) / range, 0.5);
    return std::clamp(v, GetSFXMinValue(id), GetSFXMaxValue(id));
}

bool SimpleFxItem::IsDescriptorFlagSet() const {
    return GetSFXContinuousFlag(m_id) != 0;
}

bool SimpleFxItem::HasCurve() const {
    return m_object && FindRubberCurve(m_object, m_id, 0) != nullptr;
}

int32_t SimpleFxItem::GetValueAt(int32_t position) const {
    if (!m_object)
        return GetSFXDefaultValue(m_id, 0);
    if (HasCurve())
        return GetRubberValueAt(m_object, position, m_id);
    return IsValidEffectParamId(m_id) ? m_object->ple_FXValues[m_id] : 0;
}

bool SimpleFxItem::IsEffectOn() const {
    return m_object && (IsObjectEffectActive(m_object, m_id, 0) || IsRubberCurveActive(m_object, m_id, 0));
}

void SimpleFxItem::SwitchEffect(bool on) {
    if (!m_object)
        return;
    if (HasCurve()) {
        if (on)
            SetRubberCurveActive(m_object, m_id);
        else
            SetRubberCurvePassive(m_object, m_id);
    } else if (on) {
        SFXSetActive(m_object, m_id);
    } else {
        SFXSetPassive(m_object, m_id);
    }
}

bool SimpleFxItem::SetValueAt(int32_t position, int32_t value, bool keyframe) {
    if (!m_object || m_inSet || !IsValidEffectParamId(m_id))
        return false;
    m_inSet = true;
    bool stored = false;
    if (HasCurve() && !keyframe) {
        if (!AskReplaceCurve()) {
            m_inSet = false;
            return false;
        }
        DeleteAndSwitchOffCurve(m_object, m_id);
    }
    if (keyframe) {
        FindRubberCurve(m_object, m_id, 1);
        stored = SetRubberPoint(m_object, m_id, position, value);
        if (stored)
            SetRubberCurveActive(m_object, m_id);
    } else {
        SFXSetValue(m_object, m_id, value, 0);
        if (value == GetSFXDefaultValue(m_id, 0))
            SFXSetPassive(m_object, m_id);
        else
            SFXSetActive(m_object, m_id);
        stored = true;
    }
    m_inSet = false;
    return stored;
}

void SimpleFxItem::Reset() {
    if (!m_object || !IsValidEffectParamId(m_id))
        return;
    DeleteAndSwitchOffCurve(m_object, m_id);
    SFXSetPassive(m_object, m_id);
    SFXSetValue(m_object, m_id, GetSFXDefaultValue(m_id, 0), 0);
}

double SimpleFxItem::GetSliderValue(int32_t position, double range) const {
    return EffectValueToSlider(m_id, GetValueAt(position), range);
}

void SimpleFxItem::SetSliderValue(int32_t position, double sliderValue, double range, bool keyframe) {
    SetValueAt(position, SliderToEffectValue(m_id, sliderValue, range), keyframe);
}

double SimpleFxItem::GetDefaultSliderValue(double range) const {
    return EffectValueToSlider(m_id, GetSFXDefaultValue(m_id, 0), range);
}

void SimpleFxItem::CopyFrom(PlayListEntry* other) {
    if (!m_object || !other || other == m_object || !IsValidEffectParamId(m_id))
        return;
    DeleteRubberCurve(m_object, m_id);
    if (RubberCurve* source = FindRubberCurve(other, m_id, 0)) {
        if (RubberCurve* target = FindRubberCurve(m_object, m_id, 1))
            CopyCurvePoints(target, source);
    }
    if (IsRubberCurveActive(other, m_id, 0))
        SetRubberCurveActive(m_object, m_id);
    else
        SetRubberCurvePassive(m_object, m_id);
    SFXSetValue(m_object, m_id, other->ple_FXValues[m_id], 0);
    if (IsObjectEffectActive(other, m_id, 0))
        SFXSetActive(m_object, m_id);
    else
        SFXSetPassive(m_object, m_id);
}

EffectPageMessagingCenter& EffectPageMessagingCenter::Get() {
    static EffectPageMessagingCenter centre;
    return centre;
}
