// Effect presets, master-effect files and object files: "KVOR" forms whose first chunk names the
// kind ("SCFX" clip effects, "STFX" titles, "SIFX" image effects, "SAFX" audio effects, "S3FX" 3D
// effects, "MAFX" master effects), then an optional subject, for a linked set of objects the
// placement record "SCOI", the media list and one object list per object. The reader applies such
// a file to one object; a linked set is placed around it by the alignment rules below.
#pragma once

#include "project/FileRecord.h"
#include "project/Forward.h"

#include <windows.h>

#include <cstdint>
#include <vector>

// "SCOI": first track, track span, earliest start, latest end, link id (20 bytes).
#define FILE_SCOI_SIZE 20
#define SCOI_FIRST_TRACK 0
#define SCOI_TRACK_SPAN 4
#define SCOI_START 8
#define SCOI_END 12
#define SCOI_LINK_ID 16

// Alignment of the objects of a linked preset: the object's alignment byte (ple_Bytes[0]) or the
// keyword in its name.
#define PRESET_ALIGN_SINGLE 0x1u
#define PRESET_ALIGN_RIGHT 0x2u
#define PRESET_ALIGN_LOOP 0x4u
#define PRESET_ALIGN_RUBBER 0x8u
#define PRESET_ALIGN_KEEP_ASPECT 0x20u

// ple_Flags: the object was placed by a preset.
#define PLE_PRESET_OBJECT 0x80000u
// ple_PictureFlags3: a video object placed by a preset.
#define PLE3_PRESET_VIDEO 0x80000000u

// The object save flag every preset object is written with.
#define SOF_PRESET_OBJECT 0x2u

// Effect 84: the anti-cropping switch every preset leaves as it was.
#define EFFECT_ANTI_CROPPING 84

// The alignment bits of an object (byte and name keywords together).
uint32_t PresetAlignmentOf(const PlayListEntry* object);
// Not the master, and right-aligned, single or loop.
bool IsAlignedPresetObject(const PlayListEntry* object);

// ---- Writing (each file is written beside the target and renamed over it when complete) ----

// An empty "MAFX" chunk and the arrangement's master effect chains: 1, or 0 (the old file kept)
// when a chain cannot be written.
int SaveMasterEffectsIntoFile(ProjektInfo* arrangement, const char* path);
// One object (or, for a linked object and any kind but "SIFX", its whole linked set, which stays
// selected) under the header id: 1 or 0.
int WriteEffectPresetFile(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object,
                          const char* path, FOURCC headerId, uint32_t saveFlags, const char* subject);
// The selected objects of all tracks as a linked set with the active object as master: 1, or 0
// when none is selected or no link id is free.
int WriteSelectedObjectsFile(ProjektInfo* arrangement, const char* path, FOURCC headerId, uint32_t saveFlags,
                             const char* subject);
// The same into an open file (the caller's form), for other object-file writers.
int WriteSelectedObjectsInto(ProjektInfo* arrangement, const char* path, HMMIO file, FOURCC headerId,
                             uint32_t saveFlags, const char* subject);
// The "phys" list of the objects' media: one record per object with a media project (MIDI
// objects get none), numbered in the order written: 1 or 0.
int WriteObjectListPhysChunks(ProjektInfo* arrangement, PlayListEntry* const* objects, int32_t count,
                              const char* path, HMMIO file);

// ---- Reading --------------------------------------------------------------------------------

// Applies the file to the target (file: open for reading, or null to open the path): 1 when
// applied, 0 on failure (what was placed before a short read stays).
int LoadObjectEffectsFromFile(const char* path, HMMIO file, PlayListEntry* target, int apply, int redraw,
                              int tempo, uint32_t loadFlags);

// One command applying a preset file to many objects: while a scope lives on this thread, the
// applications share one walk of the link ids and group numbers in use, kept up to date as each
// set is placed, and the media each "phys" list was opened as (used again while still open).
// Between the applications of one scope nothing else may add, free or renumber objects. A scope
// opened inside another leaves the outer one in charge.
class CPresetCommandScope {
public:
    CPresetCommandScope();
    ~CPresetCommandScope();
    CPresetCommandScope(const CPresetCommandScope&) = delete;
    CPresetCommandScope& operator=(const CPresetCommandScope&) = delete;

private:
    struct TState;
    TState* m_State = nullptr; // null when an outer scope is in charge
};

// One object of a linked set placed against the target (see the reader).
void PlacePresetObject(ProjektInfo* arrangement, PlayListEntry* object, int32_t trackShift, int32_t timeShift,
                       int32_t trackShare, int32_t lengthDifference, PlayListEntry* target);

// The effect files of the audio effects (master and object effects files) written and read
// through the writers and readers above.
void RegisterEffectFileServices();
