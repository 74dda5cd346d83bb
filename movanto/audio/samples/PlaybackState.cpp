// Playback as the model sees it: the current project is kept here, everything else is asked of
// the transport's hooks, or answered as by a stopped transport while there are none.
#include "audio/samples/PlaybackState.h"

#include "audio/samples/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/records/ProjektInfo.h"
#include "core/ServiceSeams.h"

#include <atomic>

namespace {

// The playback's hooks and broadcast, filled by the engine's registration: set at start-up.
TPlaybackHooks g_hooks{};
void (*g_broadcast)(ProjektInfo*, int32_t, int32_t) = nullptr;

bool IsListed(const TCountedList& list, const ProjektInfo* project) {
    for (auto* p = CountedListFirst<ProjektInfo>(list); p; p = CountedListNext(p))
        if (p == project)
            return true;
    return false;
}

// The pointer is set on the GUI thread and read by the timing threads as well.
ProjektInfo* LoadCurrentVIP() {
    return SampleBase
               ? std::atomic_ref<ProjektInfo*>(SampleBase->sb_CurrentVIP).load(std::memory_order_acquire)
               : nullptr;
}

} // namespace

void SetPlaybackHooks(const TPlaybackHooks* hooks) {
    NoteServiceSeam("SetPlaybackHooks", hooks != nullptr);
    g_hooks = hooks ? *hooks : TPlaybackHooks{};
    NoteServiceTable("SetPlaybackHooks", &g_hooks);
}

ProjektInfo* GetCurrentVIP() {
    ProjektInfo* p = LoadCurrentVIP();
    if (!p)
        return nullptr;
    // A project closed since it played is no longer current.
    if (IsListed(SampleBase->sb_PLProjektList, p) || IsListed(SampleBase->sb_ProjektList, p))
        return p;
    return nullptr;
}

void SetCurrentVIP(ProjektInfo* project) {
    if (SampleBase)
        std::atomic_ref<ProjektInfo*>(SampleBase->sb_CurrentVIP).store(project, std::memory_order_release);
}

ProjektInfo* CurrentVIPIfItIs(ProjektInfo* project) {
    return project && project == LoadCurrentVIP() ? project : nullptr;
}

bool IsPlaying(ProjektInfo* project, uint32_t flags) {
    return g_hooks.isPlaying && g_hooks.isPlaying(project, flags);
}

int32_t GetPlayPosition(ProjektInfo* project) {
    return g_hooks.playPosition ? g_hooks.playPosition(project) : -1;
}

int32_t GetNextMixPosition(ProjektInfo* project) {
    return g_hooks.mixPosition ? g_hooks.mixPosition(project) : -1;
}

void AbortPlayback() {
    if (g_hooks.abort)
        g_hooks.abort();
}

void StopPlayback() {
    if (g_hooks.stop)
        g_hooks.stop();
}

void StopPlaybackAndSetMarker(ProjektInfo* project, int32_t setMarker) {
    if (g_hooks.stopAndSetMarker)
        g_hooks.stopAndSetMarker(project, setMarker);
}

void UpdatePlaybackRange(ProjektInfo* project, int32_t restartPosition, int32_t reserved) {
    if (g_hooks.updateRange)
        g_hooks.updateRange(project, restartPosition, reserved);
}

void NotifyRangeChangedTransport(ProjektInfo* arrangement, int32_t start, int32_t end) {
    if (g_hooks.rangeChanged)
        g_hooks.rangeChanged(arrangement, start, end);
}

void SetPlayPositionBroadcaster(void (*broadcast)(ProjektInfo*, int32_t, int32_t)) {
    g_broadcast = broadcast;
}

void BroadcastPlayPosition(ProjektInfo* project, int32_t position, int32_t flag) {
    if (g_broadcast) {
        g_broadcast(project, position, flag);
        return;
    }
    // Through the notify function, so that the shell's reactions see the position too.
    NotifyPlayStateListeners(project, PE_PLAY_POSITION, position);
}
