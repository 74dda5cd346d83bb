// Playback as the model sees it. The transport is not part of this build yet, so nothing ever
// plays: the queries say so truthfully and the stop calls find nothing to stop.
#include "audio/PlaybackState.h"

#include "audio/SbGlobals.h"
#include "core/ProgramListeners.h"
#include "model/ProjektInfo.h"

namespace {

bool IsListed(const TCountedList& list, const ProjektInfo* project) {
    for (auto* p = CountedListFirst<ProjektInfo>(list); p; p = CountedListNext(p))
        if (p == project)
            return true;
    return false;
}

} // namespace

ProjektInfo* GetCurrentVIP() {
    if (!SampleBase || !SampleBase->sb_CurrentVIP)
        return nullptr;
    ProjektInfo* p = SampleBase->sb_CurrentVIP;
    // A project closed since it played is no longer current.
    if (IsListed(SampleBase->sb_PLProjektList, p) || IsListed(SampleBase->sb_ProjektList, p))
        return p;
    return nullptr;
}

void SetCurrentVIP(ProjektInfo* project) {
    if (SampleBase)
        SampleBase->sb_CurrentVIP = project;
}

bool IsPlaying(ProjektInfo*, uint32_t) {
    return false;
}

int32_t GetPlayPosition(ProjektInfo*) {
    return -1;
}

void AbortPlayback() {}

void StopPlayback() {}

void StopPlaybackAndSetMarker(ProjektInfo*, int32_t) {}

void UpdatePlaybackRange(ProjektInfo*, int32_t, int32_t) {}

void NotifyRangeChangedTransport(ProjektInfo*, int32_t, int32_t) {}

void BroadcastPlayPosition(ProjektInfo* project, int32_t position, int32_t) {
    // Through the notify function, so that the shell's reactions see the position too.
    NotifyPlayStateListeners(project, PE_PLAY_POSITION, position);
}
