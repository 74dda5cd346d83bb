// What creating, copying and freeing objects asks of subsystems that are not built yet: the
// video effects' effect-library data, the titles, the picture projects, the audio effect chains,
// the DirectX plug-ins, the project-file blocks, the held object, the placeholder descriptions,
// the MIDI tempo map and the real-time effect entries. Each subsystem registers its part when it
// comes; until then no object carries such a part (nothing else makes one), so a copy starts
// without it and freeing has nothing to release. A part found without its service is dropped
// from the copy (never shared, so never freed twice) and traced.
#pragma once

#include "model/Forward.h"

#include <cstdint>

struct ObjectPartServices {
    // Video effects (effect-library objects, sample kind 0x4000): the effect data and instance.
    void (*releaseEffectData)(PlayListEntry* object);
    bool (*duplicateEffectData)(PlayListEntry* target, const PlayListEntry* source, bool withInstance);
    // Titles (sample kind 0x10000): the title project of the object.
    void (*releaseTitle)(PlayListEntry* object);
    bool (*duplicateTitle)(PlayListEntry* target, const PlayListEntry* source);
    // Pictures (sample kind 0x2000): a project of its own for the copy.
    bool (*duplicatePictureProject)(PlayListEntry* target);
    // Audio effects: the effect chain.
    void (*freeEffectChain)(PlayListEntry* object);
    void* (*copyEffectChain)(void* chains, int32_t count, uint32_t copyFlags);
    // Audio engine: the DirectX plug-in set and the real-time effect entries.
    void (*releaseDxPlugins)(PlayListEntry* object);
    void* (*copyDxPlugins)(ProjektInfo* project, void* source);
    // The object's plug-in chain while an effect dialog keeps a backup of it, and when its
    // effects are rendered into its audio: its editor window closed (an empty chain is freed
    // instead), a copy made ready for use (its plug-ins made from the stored state), a chain freed
    // and its slot emptied (mode 1 also closes its editor window).
    void (*closeDxPluginsEditor)(void** slot);
    void (*restartDxPlugins)(void* chain);
    void (*freeDxPlugins)(void** slot, int32_t mode);
    // Runs the object's chain over interleaved stereo floats in place: 1 when it ran, 0 when the
    // object's plug-ins are switched off (the values stay as they are), -1 when it failed.
    int32_t (*applyDxPlugins)(PlayListEntry* object, float* values, int32_t bytes, void* chain);
    bool (*copyRealtimeEntries)(PlayListEntry* target, const PlayListEntry* source);
    void (*rebuildMidiTempoMap)(ProjektInfo* source, double tempo, double objectTempo);
    // Project files: the two blocks kept per object (which 0 or 1).
    void (*freeFileBlock)(PlayListEntry* object, int32_t which);
    void (*copyFileBlock)(PlayListEntry* target, const PlayListEntry* source, int32_t which);
    // The held object (released through its second virtual operation).
    void (*releaseHeldObject)(void* held);
    // Placeholder descriptions: one reference more / less (freed at zero).
    void (*addPlaceholderRef)(void* placeholder);
    void (*releasePlaceholderRef)(void* placeholder);
    // MIDI playback: a MIDI object left the track (its notes still sounding are to be ended).
    void (*midiObjectLeftTrack)(SampleInfo* track, PlayListEntry* object);
};

// Tells the MIDI playback that a MIDI object left `track` (nothing for other objects).
void NotifyObjectLeftTrack(SampleInfo* track, PlayListEntry* object);

// Registered parts replace the missing ones (a null member keeps none for that part).
void SetObjectPartServices(const ObjectPartServices* services);
const ObjectPartServices& GetObjectPartServices();

// Releases everything the object owns (preview, side blocks, effect parts, curves, file
// blocks, placeholder reference, label) and leaves those fields null; the record itself stays.
void ReleaseOwnedObjectParts(PlayListEntry* object);
// A copy of a counted heap block an object owns (its side blocks), or null.
void* DuplicateObjectBlock(void* block);

// The views' companion of a video or picture object (another object with the same ple_Number
// and companion kind 4). Without the views no object has a companion kind, so none is found.
typedef PlayListEntry* (*CompanionObjectFinder)(ProjektInfo* arrangement, PlayListEntry* object);
void SetCompanionObjectFinder(CompanionObjectFinder finder);
PlayListEntry* FindCompanionObject(ProjektInfo* arrangement, PlayListEntry* object);
