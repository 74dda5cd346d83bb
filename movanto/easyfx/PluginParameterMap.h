// The plug-in parameters that have built-in equivalents: the three tonal ranges (shadows,
// mid-tones, lights) of the colour correction plug-in, each with angle, power and luma.
#pragma once

#include "com/guid.h"
#include "model/EffectParams.h"

// 110..118 for the nine known parameter identifiers, -1 for any other.
EffectParamId PluginParameterCompatibilityMap(REFGUID parameter);
// The identifier of a built-in number 110..118; GUID_NULL for any other number.
GUID PluginParameterOfBuiltIn(EffectParamId number);
