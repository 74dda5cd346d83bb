/*
 * Gives the model a table of functions that create, copy, apply and delete CVideoEffects sets.
 */
#include "project/VideoEffectSetServices.h"

#include "model/VideoEffectClipboard.h"
#include "project/StoredVideoEffects.h"

#include <new>

void RegisterVideoEffectSetServices() {
    VideoEffectSetServices services{};
    // Null comes back for a null object or when memory runs out. The set is made with new, so it
    // must end in destroyEffects.
    services.readObjectEffects = [](const PlayListEntry* object) -> CVideoEffects* {
        return object ? new (std::nothrow) CVideoEffects(object, 0) : nullptr;
    };
    services.copyEffects = [](const CVideoEffects* set) -> CVideoEffects* {
        return set ? new (std::nothrow) CVideoEffects(*set) : nullptr;
    };
    services.addToObject = [](const CVideoEffects* set, PlayListEntry* object) {
        if (set && object)
            set->AddToPLEVideoEffects(object);
    };
    services.destroyEffects = [](CVideoEffects* set) { delete set; };
    SetVideoEffectSetServices(&services);
}
