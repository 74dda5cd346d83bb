// What the curve code asks of subsystems that are not built yet, with the least behaviour they
// describe: the audio effects' 3D-position effect (type 244) that the curves 69-71 of audio
// objects switch, and the production wizards' length of the transition before an object.
// Each goes when its subsystem brings the real one.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// --- Audio effects: the type-244 effect of an object's first effect chain ---
#define AUDIO_EFFECT_3D_POSITION 244
struct CurveAudioEffectServices {
    // Makes sure the object has its effect chains; false when it has none afterwards.
    bool (*ensureObjectAudioFX)(PlayListEntry* object, ProjektInfo* arrangement);
    // The effect of the type in the first chain (created when missing with create), or null.
    void* (*findChainEffect)(PlayListEntry* object, int32_t type, bool create);
    bool (*isEffectOn)(void* effect);
    void (*switchEffect)(void* effect, bool on);
};
// Null: no effect chains exist (nothing else makes one), so there is no effect to switch.
void SetCurveAudioEffectServices(const CurveAudioEffectServices* services);
// Switches the type-244 effect of the object on or off when the services are there and the
// object has the chains; false when nothing was switched.
bool SwitchObject3DPositionEffect(PlayListEntry* object, bool on);

// --- Production wizards ---
// The overlap, in timeline samples, of a transition-placed picture or title (ple_PictureFlags
// 0x40000000) with the object directly before it on its track; 0 when there is none.
int32_t GetTransitionLengthBefore(const PlayListEntry* object);
