// What an object remembers of the effect presets applied to it: two slots (clip effects, image
// effects), each with the preset's path, its effects as applied and the object's effects before,
// so that a second application can give the old effects back first. Stored with the object as
// "LIST"/"cfxu" and "LIST"/"ifxu". The slots live in the object's second project-file block,
// beside the reference range an applied preset leaves and the object's transition record.
#pragma once

#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>

#define PRESET_SLOT_CLIP 0
#define PRESET_SLOT_IMAGE 1
#define PRESET_SLOT_COUNT 2

// "cfxs"/"ifxs": version 1, then the preset path in 260 bytes.
#define FILE_FX_USE_SIZE 264
#define FILE_FX_USE_VERSION 1
#define FILE_FX_USE_PATH_SIZE 260

struct AppliedEffectPreset {
    std::string presetPath;
    CVideoEffects* appliedEffects = nullptr;
    CVideoEffects* previousEffects = nullptr;
};

// The slot becomes a new record: the path, a copy of the set as applied and a copy of the
// object's current effects as the previous set. False when memory is out (the slot stays empty).
bool RememberAppliedPreset(PlayListEntry* object, const CVideoEffects& applied, const char* path, int slot);
// The effects that still equal the applied set go back to the previous set; the slot is freed.
void RevertAppliedPreset(PlayListEntry* object, int slot);
// Reverts and frees the clip slot, then deletes the other objects of the object's link.
void ClearClipEffectPreset(PlayListEntry* object);
void ClearImageEffectPreset(PlayListEntry* object);
// The source's slot copied into the target's (replacing what was there): TRUE when copied.
BOOL CopyAppliedPreset(PlayListEntry* target, const PlayListEntry* source, int slot);
// Frees the slot without reverting.
void FreeAppliedPresetSlot(PlayListEntry* object, int slot);
// The slot, or the static empty record (empty path, no sets).
const AppliedEffectPreset* GetClipEffectPreset(const PlayListEntry* object);
const AppliedEffectPreset* GetImageEffectPreset(const PlayListEntry* object);
bool HasAppliedPreset(const PlayListEntry* object, int slot);
// TRUE when the extension is ".cfx" (any case).
BOOL HasCfxExtension(const char* path);

// The reference range a preset placed its objects against, kept until the next placement: false
// when the object keeps none. Start -1 clears it.
bool GetSavedPresetRange(const PlayListEntry* object, int32_t* start, int32_t* end);
void SetSavedPresetRange(PlayListEntry* object, int32_t start, int32_t end);

// ---- Stored form ----------------------------------------------------------------------------

// The slot's LIST ("cfxu" for slot 0, "ifxu" for 1), its path chunk and the two "vdfx" lists;
// nothing for an empty slot. 1, or 0 on a chunk error.
int WriteObjectFxUseChunks(const PlayListEntry* object, const char* fileName, HMMIO file, int slot);
// The payload of one "LIST"/"cfxu" or "ifxu" as read with the object (list type first): "cfxs"
// makes the clip slot, "ifxs" the image slot, the first "vdfx" the applied and the second the
// previous set of the slot chosen by `slot`; a slot left without a set gets an empty one. 1, or
// 0 for a chunk that runs past the list or a short record (what was read stays).
int ReadVideoFxDescriptions(PlayListEntry* object, const uint8_t* payload, uint32_t size, int slot);
// The same for one "LIST"/"vdfx" payload (list type first) into a set.
int ReadVideoEffectsFromBytes(CVideoEffects& effects, const uint8_t* payload, uint32_t size);

// ---- The object's block ---------------------------------------------------------------------

// Called by the free and copy services of the object's project-file blocks.
void FreeObjectPresetBlock(PlayListEntry* object);
void CopyObjectPresetBlock(PlayListEntry* target, const PlayListEntry* source);

// The object's transition record (see TransitionInfo.h), made on request; null without one.
struct TransitionFields;
TransitionFields* GetObjectTransitionFields(PlayListEntry* object, bool create);
const TransitionFields* FindObjectTransitionFields(const PlayListEntry* object);
void ClearObjectTransitionFields(PlayListEntry* object);
