// The fixed effect groups other code uses to classify effects (built once, on first use).
#pragma once

#include "model/records/EffFlags.h"
#include "model/EffectParams.h"

#include <cstdint>

const CEffFlags& GetRedEyeEffects();
const CEffFlags& GetSizeEffects();     // 8, 9, 10, 82, 83, 84
const CEffFlags& GetGeometryEffects(); // 6, 7, 80, 81 and the size group
const CEffFlags& GetFrameEffects();    // 11, 84, 86, 101-107 and the geometry group
const CEffFlags& GetFilterEffects();   // 51 ids
const CEffFlags& GetDistortEffects();
const CEffFlags& GetPixelFilterEffects(); // filter without distort and without 77

// The size group in the order the render tests walk it: 9, 10, 8, 82, 83, 84.
extern const EffectParamId kSizeEffectOrder[6];

// The id's own bit in the group (no leader mapping).
bool IsRedEyeEffect(EffectParamId id);
bool IsFrameEffect(EffectParamId id);
bool IsFilterEffect(EffectParamId id);

// Render flags read by the filter selection.
#define SFX_RENDER_NO_BLEND 0x1u
#define SFX_RENDER_NO_FADE 0x2u
#define SFX_RENDER_NO_ANTIFLIMMER 0x4u

// The filter group minus the applied set, minus 77 with SFX_RENDER_NO_ANTIFLIMMER or outside an
// export.
CEffFlags GetPendingFilterEffects(const CEffFlags& applied, uint32_t flags);
