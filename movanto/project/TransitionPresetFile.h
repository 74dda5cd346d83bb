// The transition preset file (".TRP", form "KVOR"): the arrangement header "trns", the
// transition record "trni" and, for kinds 5 and 7 with a following object, that object's
// video-effect data "vfx ".
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct TransitionPresetInfo;

inline constexpr FOURCC CKID_trns = mmioFOURCC('t', 'r', 'n', 's');
inline constexpr FOURCC CKID_trni = mmioFOURCC('t', 'r', 'n', 'i');

#define FILE_TRANSITION_INFO_SIZE 304
// Offsets of "trni".
#define TRNI_KIND 0
#define TRNI_DURATION 8
#define TRNI_SECOND_DURATION 16
#define TRNI_FILE_NAME 24
#define TRNI_FOLLOWER_MODE 284
#define TRNI_OVERLAP 288
#define TRNI_OVERLAP2 296

// The record both ways ("values before reading": kind 9, the doubles not given, no name).
void BuildTransitionInfoRecord(const TransitionPresetInfo& info, CFileRecord& record);
void ReadTransitionInfoRecord(const CFileRecord& record, TransitionPresetInfo& info);
// The stored form of the object's transition in the arrangement (durations in milliseconds at
// its sample rate, the follower's mode for kinds 5 to 7).
TransitionPresetInfo MakeTransitionPresetInfo(const ProjektInfo* arrangement, const PlayListEntry* object);

// Written beside the target and renamed over it when complete (a failed write keeps the old
// file): 1, or 0 for a missing arrangement or object or a failed write.
int WriteTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const char* path);
// Applies the file's transition to the object: 1, or 0 when the file cannot be read or the
// transition cannot be given. A following title takes the preset path as its source.
int ReadTransitionPresetFile(ProjektInfo* arrangement, PlayListEntry* object, const char* path);

// The transitions that read a preset's record onto the objects and describe an object's transition
// as a record. Each empty entry: the record is kept with the object as it is stored.
struct TransitionPresetHooks {
    // The record applied to the object: true when the model took it.
    bool (*apply)(ProjektInfo* arrangement, PlayListEntry* object, const TransitionPresetInfo& info,
                  const std::vector<uint8_t>* followerVfx, int32_t headerRate);
    // The object's transition as a record: true when it was filled.
    bool (*describe)(ProjektInfo* arrangement, PlayListEntry* object, TransitionPresetInfo* info);
};
void SetTransitionPresetHooks(const TransitionPresetHooks* hooks); // null: none
