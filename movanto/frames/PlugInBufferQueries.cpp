/*
 * Answers the plug-in host from an atomic mode number held here, the studio buffer length in the
 * global settings record, and the master effect block of an arrangement. The byte length is worked
 * out anew at each call, so it follows a change of mode or buffer length.
 */
#include "frames/PlugInBufferQueries.h"

#include "audio/samples/SaveSampleBase.h"
#include "model/records/ProjektInfo.h"
#include "model/records/RealTimeEffectBlocks.h"

#include <atomic>

namespace {

// Set once by the engine's start; read by the plug-in host's threads.
std::atomic<int32_t> g_audioSampleMode{0};

constexpr uint32_t kSecondGraphBypassed = 0x4000u;
constexpr uint32_t kThirdGraphBypassed = 0x8000u;

} // namespace

int32_t GetAudioSampleMode() {
    return g_audioSampleMode.load(std::memory_order_relaxed);
}

void SetAudioSampleMode(int32_t mode) {
    g_audioSampleMode.store(mode, std::memory_order_relaxed);
}

int32_t GetStudioBufferFrames() {
    return SaveSampleBase.ssb_StudioBuffer;
}

int32_t GetStudioBufferBytes() {
    // 1024 frames give 8192 bytes in mode 2 and 4096 in another mode, the initial 0 included.
    return GetStudioBufferFrames() * (GetAudioSampleMode() == 2 ? 8 : 4);
}

bool IsMasterPlugInSlotActive(ProjektInfo* arrangement, int32_t slot) {
    const MasterFXParamBlock* block = GetMasterFXParamBlock(arrangement, 0);
    if (!block)
        return false;
    if (slot == 0)
        return !(block->mf_Flags & kSecondGraphBypassed) && block->mf_Aux1Plugin != nullptr;
    return !(block->mf_Flags & kThirdGraphBypassed) && block->mf_Aux2Plugin != nullptr;
}
