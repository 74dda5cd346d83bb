/*
 * Reads and replaces an object's mix mode within ple_PictureFlags, leaving the word's other bits
 * in place.
 */
#include "vfx/ObjectMixMode.h"

#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "vfx/VfxPluginHost.h"

const uint32_t kObjectMixModes[9] = {0x4000000u,  0x400u,  0x1000u,     0x2000u,   0x800u,
                                     0x40000000u, 0x4000u, 0x20000000u, 0x2000000u};

uint32_t GetObjectMixMode(const PlayListEntry* object) {
    if (!object)
        return 0;
    // If several mode bits are set, table order decides, not bit value: 0x4000400 gives 0x4000000.
    for (uint32_t mode : kObjectMixModes)
        if (object->ple_PictureFlags & mode)
            return mode;
    return 0;
}

bool SetObjectMixMode(PlayListEntry* object, uint32_t bits, ProjektInfo* arrangement) {
    if (!object || !object->ple_Sample || !(object->ple_Sample->si_Flags & (SI_VIDEO | SI_PICTURE)) ||
        !(bits & OBJECT_MIX_MODE_MASK))
        return false;
    // Setting the present mode again stops here, so the cache and PLE_CHANGED stay untouched.
    if ((bits & OBJECT_MIX_MODE_MASK) == (object->ple_PictureFlags & OBJECT_MIX_MODE_MASK))
        return false;
    // Example: 0x401 with bits 0x1000 becomes 0x1001.
    object->ple_PictureFlags = bits | (object->ple_PictureFlags & ~OBJECT_MIX_MODE_MASK);
    InvalidatePLEBitmapCache(object, 2);
    if (object->ple_PictureFlags & 0x40000000u)
        DetermineTransitionDirection(object, arrangement);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}
