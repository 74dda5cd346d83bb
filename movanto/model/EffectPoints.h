// The effect point list of an object: one value and one switch bit per effect parameter, and the
// bypass set that lets a caller leave chosen effects out of a query.
//
// The render code and the mixer read values and switches without a lock while the user edits:
// every change here is one 32-bit store or one atomic bit operation, so a reader sees the old or
// the new value. Changes notify the object listeners (events 30 to 32); no undo step is pushed.
#pragma once

#include "model/records/EffFlags.h"
#include "model/EffectParams.h"
#include "model/Forward.h"

#include <cstdint>

// Query mode bits.
#define SFX_MODE_BYPASS 0x1u // honour bypassing: a bypassed effect counts as switched off

// A new object's effect state: every value at its default, bypass set and groups empty.
// (ple_FXActive comes from the program-wide initial flag set, which the creator copies.)
void SetObjectEffectDefaults(PlayListEntry* object);
// The same for a zero-filled record that no other thread can see yet (a block copy).
void SetNewObjectEffectDefaults(PlayListEntry* object);

// Whether the switch bit of the id's leader is set (0 for a null object, an invalid id or, with
// SFX_MODE_BYPASS, a bypassed effect).
int32_t IsObjectEffectActive(const PlayListEntry* object, EffectParamId id, uint32_t mode);
// Mode 0; FX_ANTIFLIMMER only counts while an export runs.
int32_t IsObjectEffectActiveForRender(const PlayListEntry* object, EffectParamId id);
// The effect is off or holds its default value.
bool IsObjectEffectNeutral(const PlayListEntry* object, EffectParamId id, uint32_t mode);
// ple_FXActive, minus the bypass set with SFX_MODE_BYPASS, minus 77 unless an export runs.
CEffFlags GetEffectiveActiveEffects(const PlayListEntry* object, uint32_t mode);

void SFXSetActive(PlayListEntry* object, EffectParamId id);
// Switching an effect on would change the object's flags besides its switch (a flag it clears is set).
bool EffectOnChangesFlags(const PlayListEntry* object);
void SFXSetPassive(PlayListEntry* object, EffectParamId id);
// Stores the value (event 31 when it changed); with sync the switch follows the value.
void SFXSetValue(PlayListEntry* object, const EffectParamId& id, const int32_t& value, int32_t sync);
// A value measured on a render thread: stored at once (one atomic store, no event), and the
// event 31 and the cache release that SFXSetValue would have made, given later on the GUI thread.
void StoreEffectValueQuietly(PlayListEntry* object, EffectParamId id, int32_t value);
void NotifyEffectValueStored(PlayListEntry* object, EffectParamId id);
// The effective value: the stored one while the effect is on, else the default (0 for none).
// *differs (may be null) is 1 when the stored value is used and differs from a known default.
int32_t SFXGetValue(const PlayListEntry* object, const EffectParamId& id, int32_t* differs);
// Off when the stored value is the default, on otherwise; nothing for id 109.
void SFXSyncActiveWithValue(PlayListEntry* object, const EffectParamId& id);

// Removes the set from the effect and curve switches; no notification.
void ClearObjectEffects(PlayListEntry* object, const CEffFlags& set);
// Adds the set to ple_FXBypass, or removes it; no notification.
void SetBypassedEffects(PlayListEntry* object, const CEffFlags& set, bool add);
bool IsEffectBypassed(const PlayListEntry* object, EffectParamId id, uint32_t mode);
bool AreAllBypassed(const PlayListEntry* object, const CEffFlags& set, uint32_t mode);
bool IsBypassGroupSet(const PlayListEntry* object, uint32_t groupMask, uint32_t mode);

// Lock-free access to the fields the render code reads.
int32_t LoadEffectValue(const PlayListEntry* object, EffectParamId id); // 0 for null / invalid
CEffFlags LoadEffectFlags(const CEffFlags& flags);
