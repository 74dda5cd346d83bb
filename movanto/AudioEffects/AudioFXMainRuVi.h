// The master chain set of every arrangement and the object chain set of every object with audio:
// two chains each, built from the default configuration tables, kept in the prescribed effect
// order, copied, reset and freed; and the tempo, pitch and resample settings that objects and the
// master keep in the effects of their chain 0.
#pragma once

#include "AudioEffects/IAudioEffect.h"
#include "model/Forward.h"

#include <cstdint>

// Configuration indexes: the object set, the track set (no chains) and the master set.
enum : int32_t { CHAIN_CONFIG_OBJECT = 0, CHAIN_CONFIG_TRACK = 3, CHAIN_CONFIG_MASTER = 6 };
#define CHAIN_SET_SIZE 2
#define CHAIN_CONFIG_MAX 12

// The default table of a chain of a set (0 or 1), ended by 0; null for other indexes.
const int32_t* GetDefaultChainTable(int32_t configurationIndex, int32_t chain);
int32_t DefaultChainTableCount(const int32_t* table);

// The settings record a chain of the set is created with.
void FillMasterEffectFormat(TAudioEffectSettings* settings, const ProjektInfo* project);
void FillEffectSettingsForPlay(TAudioEffectSettings* settings, const ProjektInfo* project);

// --- creation and freeing ---
void InitMasterAudioFX(ProjektInfo* arrangement);
void FreeMasterAudioFX(ProjektInfo* arrangement);
// entryCount -1: the default tables; 0: two empty chains; otherwise the caller's table for both.
void InitObjectAudioFX(ProjektInfo* arrangement, PlayListEntry* object, const int32_t* table,
                       int32_t entryCount);
int32_t FreeObjectAudioFX(PlayListEntry* object);
int32_t FreeChainArray(IAudioEffect** chains, int32_t count);
IAudioEffect** CloneChainArray(IAudioEffect* const* chains, int32_t count, uint32_t cloneFlags);
bool MakeObjectChainsPrivate(PlayListEntry* object);

// --- configuration ---
bool UpdateMasterChainConfiguration(ProjektInfo* arrangement);
bool UpdateObjectChainConfiguration(PlayListEntry* object, ProjektInfo* arrangement);
int32_t CheckMasterChainConfiguration(ProjektInfo* arrangement);
int32_t CheckObjectChainConfiguration(PlayListEntry* object);
int32_t CompactObjectChains(PlayListEntry* object);
int32_t GetObjectEffectCount(PlayListEntry* object);
int32_t EffectTypeGroup(int32_t type);
bool IsTypeInDefaultConfiguration(int32_t type, int32_t configurationIndex);
IAudioEffect* AddEffectAtDefaultPosition(IAudioEffect* chain, int32_t type, int32_t configurationIndex,
                                         IAudioEffect* replaced);
void ActivateCompoundSubEffect(IAudioEffect* chain, int32_t type);
IAudioEffect* GetObjectChainEffect(PlayListEntry* object, int32_t type, bool create,
                                   IAudioEffect*** chainsOut, ProjektInfo* arrangement);
bool UpgradeChainEffects(IAudioEffect* chain, int32_t configurationIndex);
bool UpgradeAllChainEffects(ProjektInfo* arrangement, PlayListEntry* object);

// --- use by other subsystems ---
bool ObjectHasAudio(const PlayListEntry* object);
IAudioEffect** GetObjectChains(const PlayListEntry* object);
int32_t GetObjectChainCount(const PlayListEntry* object);
IAudioEffect* GetObjectChain(const PlayListEntry* object, int32_t index);
void MarkObjectChainChanged(PlayListEntry* object);
int32_t MarkSelectedObjectChainsChanged(ProjektInfo* arrangement);
bool StopChangedChain(IAudioEffect* chain);
int32_t GetObjectChainFormats(PlayListEntry* object, int32_t* inputFormat, int32_t* outputFormat);
// true when the object-editing command was handed the object to render.
bool ApplyObjectAudioFX(ProjektInfo* arrangement, PlayListEntry* object, bool removeAfterwards);
void ResetObjectAudioFX(PlayListEntry* object, ProjektInfo* arrangement, bool useUserFactor, bool noRedraw);
void SwitchEffectOff(IAudioEffect* effect);
bool IsAnyEffectOfGroupActive(IAudioEffect* chain);
bool ExchangeEffectInPlace(IAudioEffect** slot, IAudioEffect* replacement, bool releaseOld);
IAudioEffect* BackupChainSlot(IAudioEffect** slot);
IAudioEffect* RestoreChainSlot(IAudioEffect** slot);
bool RemoveEffectBackup(IAudioEffect* effect);
IAudioEffect* BackupEffectInChain(IAudioEffect* chain, IAudioEffect* effect);

// Hands the command with the arrangement to the object-editing command entry (set by the object
// editors; without one the command is traced and nothing is rendered).
typedef void (*ObjectEditCommandEntry)(int32_t command, ProjektInfo* arrangement);
void SetObjectEditCommandEntry(ObjectEditCommandEntry entry);
// Whether the object's chain 0 holds an active "short to float converter".
bool HasActiveShortToFloatConverter(const PlayListEntry* object);

// --- tempo, pitch and resample settings ---
enum : uint32_t {
    TSPS_RES_FLAG_SWITCH_EFFECT = 0x001,
    TSPS_RES_FLAG_KEEP_TEMPO = 0x002,
    TSPS_RES_FLAG_KEEP_PITCH = 0x004,
    TSPS_RES_FLAG_RESAMPLE = 0x008,
    TSPS_RES_FLAG_TEMPO_PITCH = 0x030,
    TSPS_RES_FLAG_IGNORE_BYPASS = 0x040,
    TSPS_RES_FLAG_TOTAL_FACTORS = 0x100,
    TSPS_RES_FLAG_USER_DEFINED_EFFECT = 0x200,
    TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION = 0x400,
};

bool GetPlayListEntryPitchFactor(IAudioEffect* chain, double* tempo, double* pitch, uint32_t flags);
bool SetAFXChainTSPSResParams(IAudioEffect** slot, double tempo, double pitch, uint32_t flags);
int32_t GetAFXChainTSPSResAlgorithm(IAudioEffect* chain, uint32_t flags);
bool SetAFXChainTSPSResAlgorithm(IAudioEffect** slot, int32_t code, uint32_t flags);

bool GetPlayListEntryTSPSResParams(const PlayListEntry* object, double* tempo, double* pitch, uint32_t flags,
                                   ProjektInfo* arrangement);
double GetPLETSPSFactorOf(const PlayListEntry* object, uint32_t flags, ProjektInfo* arrangement);
double GetPLETSPSPitch(const PlayListEntry* object, uint32_t flags);
bool SetPlayListEntryTSPSResParamsOf(PlayListEntry* object, double tempo, double pitch, uint32_t flags,
                                     ProjektInfo* arrangement);
bool SetPLETSPSFactor(PlayListEntry* object, double tempo, uint32_t flags, ProjektInfo* arrangement);
int32_t GetPLETSPSResAlgorithm(PlayListEntry* object, uint32_t flags);
bool SetPLETSPSResAlgorithm(PlayListEntry* object, int32_t code, uint32_t flags);
bool ChooseTempoPitchAlgorithm(IAudioEffect** slot, PlayListEntry* object, int32_t mode);
double GetReferenceTempo(const ProjektInfo* arrangement);
double GetSourceTempoRatio(const PlayListEntry* object);
double GetArrangementTempoRatio(const ProjektInfo* arrangement, const PlayListEntry* object);
double GetObjectTempoSyncFactor(const PlayListEntry* object, ProjektInfo* arrangement);
bool AdaptObjectToSampleRate(PlayListEntry* object, int32_t arrangementRate, double storedTotalFactor);

bool GetMasterTSPSResParams(ProjektInfo* arrangement, double* tempo, double* pitch, uint32_t flags);
double GetMasterTempoFactor(ProjektInfo* arrangement, uint32_t flags);
double GetMasterPitch(ProjektInfo* arrangement, uint32_t flags);
bool SetMasterTempoAndPitch(ProjektInfo* arrangement, double tempo, double pitch, uint32_t flags);
int32_t GetMasterTSPSResAlgorithm(ProjektInfo* arrangement, uint32_t flags);

// Registers the chain sets with the model: object copies and frees, the curves' 3D effect and the
// freeing of arrangements (done when the effects are linked in).
void RegisterChainSetParts();
// The chain sets and, beside them, the object tempo services: the model's tempo of an audio object
// is read from and written into its chain 0 from then on. The start-up registers them once the
// project files keep the chain sets; until then an audio object's tempo read from a file is its
// ple_TimeFactor alone.
void RegisterAudioFXMainServices();
// Whether the object tempo services are registered (and not taken back since).
bool AudioFXMainServicesRegistered();
// Takes the object tempo services back from the model (the chain parts stay).
void UnregisterAudioFXMainServices();
