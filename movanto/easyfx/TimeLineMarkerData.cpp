// The marker data of an effect parameter's curve.
#include "easyfx/TimeLineMarkerData.h"

#include "model/RubberCurves.h"
#include "model/RubberRecords.h"

CTimeLineKeyframesFX::CTimeLineKeyframesFX(EffectParamId number, const GUID* plugin, const GUID* param)
    : m_number(number), m_hasIds(plugin != nullptr || param != nullptr) {
    if (plugin)
        m_plugin = *plugin;
    if (param)
        m_param = *param;
}

RubberCurve* CTimeLineKeyframesFX::Curve() const {
    if (!m_object || !IsValidEffectParamId(m_number))
        return nullptr;
    return FindRubberCurveChecked(m_object, m_number, GetPluginId(), GetParameterId(), 0);
}

namespace {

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
