// The questions the video engine asks before it renders an object at a position: which stages
// (geometry, filters, distortions, blending) it needs, the opacity level it multiplies into the
// object and the fade of a transition overlap. All of them are pure reads; every test is false
// for an effect-library object.
//
// Common arguments: the arrangement may be null; mode is the query mode of the effect point list
// (SFX_MODE_BYPASS: honour bypassing); render flags are SFX_RENDER_... (EffectPointsGroups.h).
#pragma once

#include "model/records/EffFlags.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>

// ple_FXBypassGroups masks.
#define FX_BYPASS_GROUP_CORRECTION 0x10u
#define FX_BYPASS_GROUP_OPACITY 0x10000000u
#define FX_BYPASS_GROUP_PICTURE 0x20000000u

bool HasActiveCurveInSet(const PlayListEntry* object, const ProjektInfo* arrangement, const CEffFlags& set,
                         uint32_t mode);
bool HasActiveEffectOrCurveInSet(const PlayListEntry* object, const ProjektInfo* arrangement,
                                 const CEffFlags& set, uint32_t mode);
bool IsEffectOrCurveActive(const PlayListEntry* object, const ProjektInfo* arrangement, EffectParamId id,
                           uint32_t mode);
bool IsCurveActiveForRender(const PlayListEntry* object, const ProjektInfo* arrangement, EffectParamId id,
                            uint32_t mode);
bool IsRotationActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool IsRotationXYActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool IsPerspectiveActive(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool HasActiveSizeCurve(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
// One of the size curves (on or not) is a spline.
bool HasSplineSizeCurve(const PlayListEntry* object);
bool HasMovingGeometry(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool HasMovingFrame(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool HasActiveDistortEffects(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
// Bypassing is not honoured here.
bool HasActivePixelFilters(const PlayListEntry* object, const ProjektInfo* arrangement);

// In [start, start + fade-in) or in (temp end - fade-out, temp end).
bool IsInTransitionFade(const PlayListEntry* object, int32_t position);
bool IsTransitionFadeActive(const PlayListEntry* object, int32_t position, uint32_t renderFlags);
bool CanBlendObject(const PlayListEntry* object, uint32_t renderFlags);
bool NeedsOpacity(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                  uint32_t renderFlags, uint32_t mode);
bool NeedsBlend(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                uint32_t renderFlags, uint32_t mode);
bool NeedsAnimatedBlend(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                        uint32_t renderFlags, uint32_t mode);
bool NeedsFilterPass(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                     const CEffFlags& applied, uint32_t renderFlags, uint32_t mode);
bool NeedsAnimatedFilterPass(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                             const CEffFlags& applied, uint32_t renderFlags, uint32_t mode);
// Bit 0x40000000 of ple_PictureFlags2.
bool HasVideoFlag30(const PlayListEntry* object);
// The output rectangle of the media (rotation applied, crop flag left out) is wider than high.
bool IsObjectOutputWide(const PlayListEntry* object);

// The fade factor 0..1 of a transition overlap at the position; *fadeIn (may be null) is 1 in the
// fade-in span and outside, 0 in the fade-out span.
double GetTransitionFadeFactor(const PlayListEntry* object, int32_t position, uint32_t renderFlags,
                               int32_t* fadeIn);
int32_t GetTransitionFadeLevel256(const PlayListEntry* object, int32_t position, uint32_t renderFlags,
                                  int32_t* fadeIn);
// round(factor * 256), half away from zero, limited to 0..256.
int32_t FactorToLevel256(double factor);
// The opacity level 0..256 of the object at the position.
int32_t GetObjectOpacityLevel256(const PlayListEntry* object, const ProjektInfo* arrangement,
                                 int32_t position, uint32_t renderFlags, uint32_t mode, int32_t* fadeIn);

// Whether a change of the bypass set touches a cached stage (false unless mode has
// SFX_MODE_BYPASS and the object exists).
bool IsBypassAffectingCorrection(const PlayListEntry* object, const CEffFlags& applied, uint32_t objectFlags,
                                 uint32_t mode);
bool IsBypassAffectingFrame(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool IsBypassAffectingFilters(const PlayListEntry* object, const ProjektInfo* arrangement, uint32_t mode);
bool IsBypassAffectingOpacity(const PlayListEntry* object, const ProjektInfo* arrangement, int32_t position,
                              uint32_t renderFlags, uint32_t mode);
