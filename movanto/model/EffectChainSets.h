// The effect sets of the video engine's built-in chain and the tests that decide whether an
// object has work for it. They read objects only; the video engine runs the chain.
//
// mode: the query mode of the effect point list (SFX_MODE_BYPASS honours bypassing); run flags
// are SFX_RENDER_... (EffectPointsGroups.h). Every test is false for a null object and for an
// object of the video-effect library.
#pragma once

#include "model/records/EffFlags.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>

// Every effect the built-in chain computes.
const CEffFlags& GetBuiltInFXSet();
// The effects that move or distort pixels (run before the key is cut when the key waits).
const CEffFlags& GetGeometricFXSet();

// Switched on or with its curve switched on, under the mode.
bool IsChainEffectInUse(const PlayListEntry* object, EffectParamId id, uint32_t mode);
// An effect of the set, not in the skip set, in use; FX_ANTIFLIMMER only during an export and
// not with SFX_RENDER_NO_ANTIFLIMMER.
bool ObjectUsesChainEffectOf(const PlayListEntry* object, const CEffFlags& set, const CEffFlags& skip,
                             uint32_t runFlags, uint32_t mode);

// An effect of the chain other than RFX_BLEND remains to be computed.
bool ObjectNeedsBuiltInFX(const PlayListEntry* object, const SampleInfo* track, int32_t position,
                          const CEffFlags& skip, uint32_t runFlags, uint32_t mode);
bool ObjectHasGeometricFX(const PlayListEntry* object, const SampleInfo* track, uint32_t mode);
// The chain's effects without the geometric ones and FX_ANTIFLIMMER.
bool ObjectHasOtherFX(const PlayListEntry* object, const SampleInfo* track, uint32_t mode);
// FX_ANTIFLIMMER only while an export runs; every other id switched on (mode 0).
bool IsEffectActiveForExport(const PlayListEntry* object, EffectParamId id);
