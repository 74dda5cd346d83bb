// The nine plug-in parameter identifiers and their built-in numbers.
#include "easyfx/PluginParameterMap.h"

#include <map>

namespace {

// FX_SHADOW_ANGLE .. FX_LIGHTS_LUMA in order; only the last byte differs.
constexpr GUID ParameterId(BYTE n) {
    return GUID{0x5C0F7A10u, 0x3B2E, 0x4D61, {0x9A, 0x47, 0x21, 0xE8, 0x6C, 0x0B, 0x73, n}};
}
constexpr EffectParamId kFirst = FX_SHADOW_ANGLE, kLast = FX_LIGHTS_LUMA;

const std::map<GUID, EffectParamId, com::GuidLess>& Map() {
    // Filled on the first call with the same ParameterId formula that the reverse lookup uses, so
    // the two directions agree: 110 gives last byte 1, and 118 gives last byte 9.
    static const std::map<GUID, EffectParamId, com::GuidLess> map = [] {
        std::map<GUID, EffectParamId, com::GuidLess> m;
        for (EffectParamId n = kFirst; n <= kLast; ++n)
            m.emplace(ParameterId(static_cast<BYTE>(n - kFirst + 1)), n);
        return m;
    }();
    return map;
}

} // namespace

EffectParamId PluginParameterCompatibilityMap(REFGUID parameter) {
    const auto it = Map().find(parameter);
    return it == Map().end() ? -1 : it->second;
}

GUID PluginParameterOfBuiltIn(EffectParamId number) {
    // Keeps the last byte within 1 to 9. Without the test 119 would yield byte 10, an identifier
    // that the map does not hold.
    if (number < kFirst || number > kLast)
        return GUID_NULL;
    return ParameterId(static_cast<BYTE>(number - kFirst + 1));
}
