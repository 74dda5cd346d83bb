#include "AudioEffects/AudioHost.h"

#include "AudioEffects/EngineValues.h"
#include "AudioEffects/FillRecords.h"
#include "core/AppServices.h"

namespace {
CAudioHost g_audioHost;
}

IAudioHost* GetProgramAudioHost() {
    return &g_audioHost;
}

int32_t CAudioHost::GetBlockSize() {
    return DefaultFillBufferFrames();
}
int32_t CAudioHost::IsGuiThread() {
    return ::IsGuiThread() ? 1 : 0;
}
bool CAudioHost::IsThreadKindWorker(int32_t kind) {
    return kind < 0 ? !::IsGuiThread() : kind == 0;
}
bool CAudioHost::IsThreadKindGui(int32_t kind) {
    return kind < 0 ? ::IsGuiThread() : kind == 1;
}
bool CAudioHost::IsThreadKindOther(int32_t kind) {
    return kind < 0 ? false : kind > 1;
}
bool CAudioHost::IsThreadKindNotWorker(int32_t kind) {
    return kind < 0 ? ::IsGuiThread() : kind > 0;
}
bool CAudioHost::IsSampleFormatAvailable(int32_t format) {
    switch (format) {
    case 0:
    case 1:
    case 4:
    case 5:
        return true;
    case 6:
        return MixSampleFormat == 1;
    case 7:
        return MixSampleFormat == 2;
    default:
        return false;
    }
}

#include <mutex>
#include <vector>

namespace {
std::mutex g_handleMutex;
std::vector<IAudioHost*>& HandleTable() {
    static std::vector<IAudioHost*> table{nullptr, &g_audioHost};
    return table;
}
} // namespace

uint32_t AudioHostHandle(IAudioHost* host) {
    if (!host)
        return 0;
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto& table = HandleTable();
    for (size_t i = 1; i < table.size(); ++i)
        if (table[i] == host)
            return static_cast<uint32_t>(i);
    table.push_back(host);
    return static_cast<uint32_t>(table.size() - 1);
}

IAudioHost* AudioHostFromHandle(uint32_t handle) {
    std::lock_guard<std::mutex> lock(g_handleMutex);
    auto& table = HandleTable();
    return handle < table.size() ? table[handle] : nullptr;
}
