// What the strips and the master section share of their controls: the owner behind a control's
// callback, the engine's words stored whole (the mix reads them while the GUI writes), the value
// maps between a control's position and its unit, and the value texts.
#pragma once

#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/sctrl.h"
#include "model/records/ProjektInfo.h"

#include <atomic>
#include <cstdint>

namespace nsmmaps {

inline ProjektInfo* Owner(void* owner) {
    return static_cast<ProjektInfo*>(owner);
}
inline void StoreWord(int32_t& word, int32_t value) {
    std::atomic_ref<int32_t>(word).store(value, std::memory_order_relaxed);
}
inline double UserVolume(SCtrl*, void*, int32_t, int32_t, double v) {
    return NSMPosToDB(v);
}
inline double ValueVolume(SCtrl*, void*, int32_t, int32_t, double db) {
    return NSMDBToPos(db);
}
inline double UserAux(SCtrl*, void*, int32_t, int32_t, double v) {
    return NSMAuxToDB(v);
}
inline double ValueAux(SCtrl*, void*, int32_t, int32_t, double db) {
    return NSMDBToAux(db);
}
inline void VolumeText(SCtrl* c) {
    auto* f = SCtrlAsFader(c);
    NSMVolumeText(NSMPosToDB(f->value), f->valueText, sizeof f->valueText);
}
inline void AuxText(SCtrl* c) {
    auto* f = SCtrlAsFader(c);
    NSMAuxText(f->value, f->valueText, sizeof f->valueText);
}
inline int ResetMeters(SCtrl*, void* owner, int32_t, int32_t, float) {
    NSMResetAllMeters(Owner(owner));
    return 0;
}

} // namespace nsmmaps
