// Chain sets in project and effect files: LIST "AUFX" holding one container chain in the effect
// chunk form whose sub-effects are the chains of the set (a missing chain as a "no effect"), and
// the older effect-state chunks "FXST".
#pragma once

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/IAudioEffect.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

constexpr FOURCC FOURCC_AUFX = mmioFOURCC('A', 'U', 'F', 'X');
constexpr FOURCC FOURCC_FXST = mmioFOURCC('F', 'X', 'S', 'T');

// SaveChainSet flag: copies as for an effect file (group 140 switched off, empty chains dropped).
constexpr uint32_t CHAIN_SET_FOR_EFFECT_FILE = 0x1;

// --- writing ---
bool WriteChainSetChunk(HMMIO file, IAudioEffect* const* chains, int32_t count, int32_t mode);
bool SaveChainSet(HMMIO file, IAudioEffect* const* chains, int32_t count, uint32_t flags);
bool SaveObjectChains(HMMIO file, PlayListEntry* object, uint32_t flags);
bool SaveMasterChains(HMMIO file, ProjektInfo* arrangement, uint32_t flags);

// --- reading ---
// Reads the chains of the LIST "AUFX" `parent` (descended) into out[0..count-1], each with one
// reference; what out held before is released (under the audio engine lock) only on success.
bool ReadChainSet(HMMIO file, MMCKINFO* parent, IAudioEffect** out, int32_t count, void* format);
// Reads up to three chains and merges them into targets: a tempo/pitch effect in place of a chain
// goes into chain 0's container; a chain past the targets is merged into target 0.
bool LoadChainSetChunk(HMMIO file, MMCKINFO* chunk, IAudioEffect** targets, int32_t count, void* format);
bool MergeTempoEffectIntoChains(IAudioEffect* effect, IAudioEffect** chains, int32_t count);
// The object's chains from the chunk; a chunk that does not read leaves the object's chains as
// they were.
bool LoadObjectChainsFromChunk(HMMIO file, MMCKINFO* chunk, PlayListEntry* object, bool adjust,
                               ProjektInfo* arrangement, double storedTotalFactor);
bool LoadMasterChainsFromChunk(HMMIO file, MMCKINFO* chunk, ProjektInfo* arrangement);

// --- the older effect-state chunks ---
// Reads one "FXST" chunk at the file position into `set` (freed with FreeEffectSet); counts are
// bounded by the chunk size, and entries whose position is not below the count are dropped.
bool ReadEffectStateChunk(HMMIO file, MMCKINFO* parent, TEffectSet* set);
bool LoadLegacyChain(HMMIO file, MMCKINFO* parent, IAudioEffect* chain);

// --- chain sets as the payload of a kept LIST "AUFX" (its list type first) ---
// The payload of the set's LIST "AUFX"; false when nothing is to be written or writing failed.
bool ChainSetToPayload(IAudioEffect* const* chains, int32_t count, std::vector<uint8_t>* payload);
// The object's or the master's chains from such a payload; false (chains as they were) when it
// does not read.
bool LoadObjectChainsFromPayload(PlayListEntry* object, const void* payload, uint32_t size);
bool LoadMasterChainsFromPayload(ProjektInfo* arrangement, const void* payload, uint32_t size);
