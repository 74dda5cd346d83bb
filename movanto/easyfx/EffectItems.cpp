// Effect items and the registered effect pages.
#include "easyfx/EffectItems.h"

#include "RuViCore/NumericHelpers.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "easyfx/PluginParameterMap.h"
#include "model/CurveEditing.h"
#include "model/ObjectSearch.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/RubberCurveFiles.h"
#include "video/ObjectSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr UINT IDS_REPLACE_CURVE_QUESTION = 9243;
constexpr UINT IDS_REPLACE_CURVE_DELETE = 9244;
constexpr UINT IDS_REPLACE_CURVE_KEEP = 9245;

ReplaceCurveQuestion g_askReplaceCurve = nullptr; // GUI thread only

constexpr UINT IDS_SOURCE_TOO_LARGE = 7466;

// |minimum| + |maximum| of the parameter (the neutral -32768..32767 for an invalid number).
double ValueSpan(EffectParamId id) {
    return std::fabs(double(GetSFXMinValue(id))) + std::fabs(double(GetSFXMaxValue(id)));
}

// The re-entry guards of SetFromFader and SetValue, program-wide: the question may be open.
bool g_inSetFromFader = false; // GUI thread only
bool g_inSetValue = false;     // GUI thread only

class Guard {
public:
    explicit Guard(bool& flag) : m_flag(flag), m_taken(!flag) { m_flag = true; }
    ~Guard() {
        if (m_taken)
            m_flag = false;
    }
    bool Taken() const { return m_taken; }

private:
    bool& m_flag;
    bool m_taken;
};

constexpr uint32_t kCurveFlagBit = 0x1u;

} // namespace

void SetReplaceCurveQuestion(ReplaceCurveQuestion ask) {
    g_askReplaceCurve = ask;
}

bool AskReplaceAnimation() {
    if (g_askReplaceCurve)
        return g_askReplaceCurve();
    return AskQuestionByID(IDS_REPLACE_CURVE_QUESTION, IDS_REPLACE_CURVE_DELETE, IDS_REPLACE_CURVE_KEEP);
}

double EffectValueToFader(EffectParamId id, double value, float range) {
    const double span = ValueSpan(id);
    return value * double(range) / span + double(range) * 0.5;
}

int32_t FaderToEffectValue(EffectParamId id, double faderPosition, float range) {
    if (range == 0.0f)
        return 0;
    return RoundToInt(ValueSpan(id) / double(range) * faderPosition, 0.5) + GetSFXMinValue(id);
}

bool CheckSourceSizeForRotation(PlayListEntry* object) {
    if (!object)
        return true;
    SIZE media{0, 0};
    GetPLEMediaSize(&media, object);
    if (media.cx <= kMaxRotationSourceSize && media.cy <= kMaxRotationSourceSize)
        return true;
    char text[1024];
    std::snprintf(text, sizeof text, LoadResStringDefault(IDS_SOURCE_TOO_LARGE, "%d"), int(kMaxRotationSourceSize));
    RequesterMessage(text);
    return false;
}

void IEffectItem::SetObject(PlayListEntry* object) {
    m_object = object;
}

// ---- SimpleFxItem -------------------------------------------------------------------------------

SimpleFxItem::SimpleFxItem(PlayListEntry* object, EffectParamId number)
    : SimpleFxItem(object, number, nullptr, nullptr) {}

SimpleFxItem::SimpleFxItem(PlayListEntry* object, EffectParamId number, const GUID* plugin, const GUID* param)
    : IEffectItem(object, new CTimeLineKeyframesFX(number, plugin, param)), m_number(number),
      m_name(GetSFXDisplayName(number)) {
    SetObject(object);
}

void SimpleFxItem::SetObject(PlayListEntry* object) {
    IEffectItem::SetObject(object);
    static_cast<CTimeLineKeyframesFX*>(m_markers.Get())->SetObject(object);
}

RubberCurve* SimpleFxItem::Curve() const {
    return Valid() ? FindRubberCurve(m_object, m_number, 0) : nullptr;
}

bool SimpleFxItem::IsSameItem(const IEffectItem& other) const {
    const auto* simple = dynamic_cast<const SimpleFxItem*>(&other);
    return simple && simple->m_object == m_object && simple->m_number == m_number;
}

bool SimpleFxItem::HasCurve() const {
    return Curve() != nullptr;
}

bool SimpleFxItem::IsEffectOn() const {
    return Valid() && (IsObjectEffectActive(m_object, m_number, 0) || IsRubberCurveActive(m_object, m_number, 0));
}

bool SimpleFxItem::IsChanged() const {
    if (HasCurve())
        return true;
    if (!Valid())
        return false;
    if (m_number == FX_COLOR_RED_AUTO_EXPOSURE) {
        // Automatic exposure counts as unchanged while automatic colours govern the picture.
        const EffectParamId colours = FX_COLOR_GREEN_AUTO_COLOR;
        if (IsObjectEffectActive(m_object, colours, 0) ||
            m_object->ple_FXValues[colours] != GetSFXDefaultValue(colours, 0))
            return false;
    }
    return m_object->ple_FXValues[m_number] != GetSFXDefaultValue(m_number, 0);
}

uint8_t SimpleFxItem::GetParameterFlag() const {
    return GetSFXContinuousFlag(m_number);
}

COLORREF SimpleFxItem::GetCurveColour() const {
    return GetSFXCurveColour(m_number);
}

uint32_t SimpleFxItem::GetSampleKindMask() const {
    return GetSFXObjectKinds(m_number);
}

void SimpleFxItem::SetEffectOn(bool on) {
    if (!Valid())
        return;
    if (HasCurve()) {
        if (on)
            SetRubberCurveActive(m_object, m_number, PluginId(), ParameterId());
        else
            SetRubberCurvePassive(m_object, m_number, PluginId(), ParameterId());
    } else if (on) {
        SFXSetActive(m_object, m_number);
    } else {
        SFXSetPassive(m_object, m_number);
    }
}

bool SimpleFxItem::Refresh() {
    if (!m_object)
        return false;
    RedrawObject(m_object, FindArrangementOfObject(m_object));
    return true;
}

void SimpleFxItem::SetCurveColour(COLORREF colour) {
    SetSFXCurveColour(m_number, colour);
    Refresh();
}

void SimpleFxItem::ResetToDefault() {
    if (!Valid())
        return;
    DeleteRubberCurve(m_object, m_number);
    SetRubberCurvePassive(m_object, m_number);
    SFXSetValue(m_object, m_number, GetSFXDefaultValue(m_number, 0), 0);
    SFXSetPassive(m_object, m_number);
}

void SimpleFxItem::RemoveCurveKeepEffect() {
    if (!HasCurve())
        return;
    SFXSetActive(m_object, m_number);
    DeleteRubberCurve(m_object, m_number, PluginId(), ParameterId());
}

bool SimpleFxItem::SaveCurvePreset(const char* path) const {
    const RubberCurve* curve = Curve();
    if (!curve)
        return false;
    if (!path || !*path)
        return true;
    return WriteRubberPresetFile(curve, path) != 0;
}

void SimpleFxItem::LoadCurvePreset(const char* path, uint32_t /*flags*/) {
    if (!Valid() || !path || !*path)
        return;
    if (ApplyRubberPresetFile(m_object, path, true, m_number))
        ClearCurveFlags(m_object, m_number, kCurveFlagBit, PluginId(), ParameterId());
}

void SimpleFxItem::SetCurveFlag(bool on) {
    if (!Valid())
        return;
    if (on)
        SetCurveFlags(m_object, m_number, kCurveFlagBit, PluginId(), ParameterId());
    else if (HasCurve())
        ClearCurveFlags(m_object, m_number, kCurveFlagBit, PluginId(), ParameterId());
}

bool SimpleFxItem::GetCurveFlag() const {
    return HasCurve() && (GetCurveFlags(m_object, m_number, PluginId(), ParameterId()) & kCurveFlagBit) != 0;
}

double SimpleFxItem::GetValueAt(int32_t position) const {
    if (!Valid())
        return 0.0;
    if (HasCurve())
        return GetRubberValueAt(m_object, position, m_number);
    return SFXGetValue(m_object, m_number, nullptr);
}

double SimpleFxItem::GetFaderPosition(int32_t position, float range) const {
    if (!Valid())
        return 0.0;
    // Both item kinds read the value in parameter units here.
    const double v = HasCurve() ? GetRubberValueAt(m_object, position, m_number, PluginId(), ParameterId())
                                : SFXGetValue(m_object, m_number, nullptr);
    return EffectValueToFader(m_number, v, range);
}

double SimpleFxItem::GetDefaultFaderPosition(float range) const {
    if (range == 0.0f)
        return 0.0;
    return (GetSFXDefaultValue(m_number, 0) + 32768.0) / (65535.0 / double(range));
}

void SimpleFxItem::Store(int32_t position, int32_t value, bool keyframe, bool hasRange) {
    // A static value replaces an animation only when the user says so.
    if (HasCurve() && !keyframe) {
        if (!AskReplaceAnimation())
            return;
        DeleteRubberCurve(m_object, m_number);
        SetRubberCurvePassive(m_object, m_number);
    }
    const int32_t neutral = GetSFXDefaultValue(m_number, 0);
    if (keyframe) {
        if (IsObjectEffectActive(m_object, m_number, 0)) {
            SFXSetValue(m_object, m_number, neutral, 0);
            SFXSetPassive(m_object, m_number);
        }
        if (hasRange)
            SetRubberPoint(m_object, m_number, position, value);
        if (IsEnabled())
            Refresh();
        return;
    }
    if (value == neutral)
        SFXSetPassive(m_object, m_number);
    else if (!IsObjectEffectActive(m_object, m_number, 0))
        SFXSetActive(m_object, m_number);
    SFXSetValue(m_object, m_number, value, 0);
}

void SimpleFxItem::SetFromFader(int32_t position, double faderPosition, float range, bool keyframe) {
    Guard guard(g_inSetFromFader);
    if (!guard.Taken() || !Valid())
        return;
    Store(position, FaderToEffectValue(m_number, faderPosition, range), keyframe, range != 0.0f);
}

void SimpleFxItem::SetValue(int32_t position, double value, bool keyframe) {
    Guard guard(g_inSetValue);
    if (!guard.Taken() || !Valid())
        return;
    Store(position, static_cast<int32_t>(std::trunc(value)), keyframe, true);
}

void SimpleFxItem::CopyFrom(PlayListEntry* source) {
    if (!source || !Valid() || source == m_object)
        return;
    if (RubberCurve* curve = FindRubberCurve(source, m_number, 0)) {
        CopyCurveToObject(m_object, curve);
        if (IsRubberCurveActive(source, m_number, 0))
            SetRubberCurveActive(m_object, m_number);
        else
            SetRubberCurvePassive(m_object, m_number);
    }
    SFXSetValue(m_object, m_number, source->ple_FXValues[m_number], 0);
    if (IsObjectEffectActive(source, m_number, 0))
        SFXSetActive(m_object, m_number);
    else
        SFXSetPassive(m_object, m_number);
}

// ---- PluginFxItem -------------------------------------------------------------------------------

namespace easyfx {
namespace {

// The marker data follows the final number; the class identifier is stored as zero.
const GUID kZeroClass = GUID_NULL;

} // namespace

PluginFxItem::PluginFxItem(PlayListEntry* object, REFGUID /*plugin*/, REFGUID param)
    : SimpleFxItem(object, PluginParameterCompatibilityMap(param), &kZeroClass, &param), m_param(param) {}

RubberCurve* PluginFxItem::Curve() const {
    return Valid() ? FindRubberCurveChecked(m_object, m_number, &m_plugin, &m_param, 0) : nullptr;
}

bool PluginFxItem::IsSameItem(const IEffectItem& other) const {
    const auto* plugin = dynamic_cast<const PluginFxItem*>(&other);
    return plugin && plugin->m_object == m_object && plugin->m_plugin == m_plugin && plugin->m_param == m_param;
}

bool PluginFxItem::HasCurve() const {
    return Curve() != nullptr;
}

bool PluginFxItem::IsEffectOn() const {
    if (!HasCurve())
        return true;
    return IsRubberCurveActive(m_object, m_number, 0, &m_plugin, &m_param) != 0;
}

bool PluginFxItem::IsChanged() const {
    return m_object && HasCurve();
}

void PluginFxItem::SetEffectOn(bool on) {
    if (!HasCurve())
        return;
    if (on)
        SetRubberCurveActive(m_object, m_number, &m_plugin, &m_param);
    else
        SetRubberCurvePassive(m_object, m_number, &m_plugin, &m_param);
}

void PluginFxItem::ResetToDefault() {
    if (!Valid())
        return;
    DeleteRubberCurve(m_object, m_number, &m_plugin, &m_param);
    SetRubberCurvePassive(m_object, m_number, &m_plugin, &m_param);
}

double PluginFxItem::GetValueAt(int32_t position) const {
    if (!HasCurve())
        return 0.0;
    return SFXValueToDisplay(m_number, GetRubberValueAt(m_object, position, m_number, &m_plugin, &m_param),
                             m_plugin, m_param);
}

void PluginFxItem::SetValue(int32_t position, double value, bool keyframe) {
    if (!Valid() || (!HasCurve() && !keyframe))
        return;
    if (IsObjectEffectActive(m_object, m_number, 0)) {
        SFXSetValue(m_object, m_number, GetSFXDefaultValue(m_number, 0), 0);
        SFXSetPassive(m_object, m_number);
    }
    SetRubberPoint(m_object, m_number, position, SFXDisplayToValue(m_number, value, m_plugin, m_param));
    if (IsEnabled())
        Refresh();
}

} // namespace easyfx

EffectPageMessagingCenter& EffectPageMessagingCenter::Get() {
    if (SampleBase && SampleBase->sb_EffectPageMessaging)
        return *SampleBase->sb_EffectPageMessaging;
    static EffectPageMessagingCenter ownCentre;
    return ownCentre;
}
