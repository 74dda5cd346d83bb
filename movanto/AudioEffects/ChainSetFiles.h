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
class CAudioObject;
// Two chains from the next two "FXST" chunks below `chunk`: the first `count` replace the owner's
// chains, a further one is merged into chain 0. With an audio object a third "FXST" chunk, when
// there is one, gives slot 5's parameters (entry 0) and the pan gains (entry 1). The owner's chains
// change only when both chains and the third chunk read.
bool ImportLegacyEffectStates(HMMIO file, MMCKINFO* chunk, IAudioEffect** chains, int32_t count,
                              CAudioObject* audioObject);
// The older effect states into the master's or an object's set (made for the import when missing
// and freed again when the import fails).
bool ImportMasterLegacyEffects(HMMIO file, MMCKINFO* chunk, ProjektInfo* arrangement);
bool ImportObjectLegacyEffects(HMMIO file, MMCKINFO* chunk, PlayListEntry* object, ProjektInfo* arrangement);

// --- effect files ---
// The master effects file ("KVOR" with "MAFX" and the master's set), an older one (form "AUFX"
// with "FXST" chunks) or an object effects file ("KVOR" with "SAFX": its object chains go into the
// master set).
bool SaveMasterEffectsFile(const char* fileName, ProjektInfo* arrangement);
bool LoadMasterEffectsFile(const char* fileName, ProjektInfo* arrangement);
// Every LIST "AUFX" directly below `parent` into the master set; the result of the last one.
bool LoadMasterChainsFromList(HMMIO file, MMCKINFO* parent, ProjektInfo* arrangement);
bool SaveObjectEffectsFile(const char* fileName, PlayListEntry* object);
bool LoadObjectEffectsFile(const char* fileName, PlayListEntry* object, int32_t mode);

// The project files' writers and readers these entry points use; the project layer registers
// them. Without them saving and loading effect files fails with a trace line.
struct ChainSetFileServices {
    // The master effects file: a "KVOR" form with "MAFX" and the master's set.
    bool (*saveMasterEffectsIntoFile)(ProjektInfo* arrangement, const char* fileName);
    // The object written as an object file under "SAFX".
    bool (*saveObjectEffectsFile)(ProjektInfo* arrangement, PlayListEntry* object, const char* fileName);
    // The object's effects from an open effect or object file.
    bool (*loadObjectEffectsFromFile)(const char* fileName, HMMIO file, PlayListEntry* object, int32_t mode);
};
void SetChainSetFileServices(const ChainSetFileServices* services); // null: none
// The audio objects' file services (save and load of their effects) set to the entry points above.
void RegisterEffectFileEntryPoints();

// --- the object's time factor and its chain 0 ---
// While the object tempo lives in the chains (RegisterAudioFXMainServices), an audio object's
// ple_TimeFactor is only its stored form: after an object was read a factor the chains do not carry
// goes into chain 0, and before it is written ple_TimeFactor takes chain 0's factor. Otherwise
// both do nothing.
void CarryTimeFactorIntoChains(PlayListEntry* object, ProjektInfo* arrangement);
void StoreChainTempoInTimeFactor(PlayListEntry* object, ProjektInfo* arrangement);

// --- chain sets as the payload of a kept LIST "AUFX" (its list type first) ---
// The payload of the set's LIST "AUFX"; false when nothing is to be written or writing failed.
bool ChainSetToPayload(IAudioEffect* const* chains, int32_t count, std::vector<uint8_t>* payload);
// The object's or the master's chains from such a payload; false (chains as they were) when it
// does not read.
bool LoadObjectChainsFromPayload(PlayListEntry* object, const void* payload, uint32_t size);
// The same for chains applied to an object from an effect file: its tempo is kept as
// LoadObjectChainsFromChunk with the adjust flag keeps it.
bool ApplyObjectChainsFromPayload(PlayListEntry* object, const void* payload, uint32_t size,
                                  ProjektInfo* arrangement);
bool LoadMasterChainsFromPayload(ProjektInfo* arrangement, const void* payload, uint32_t size);
