#include "vfx/TransitionPreview.h"

#include "audio/Playback.h"
#include "audio/samples/PlaybackState.h"
#include "core/Logger.h"
#include "core/ProgramListeners.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>

namespace {

constexpr char kUnit[] = "TransitionPreview.cpp";

int32_t StartLoopPlayback(ProjektInfo* arrangement, int32_t from) {
    // Without the stop-at-end bit the play unit loops the range between the markers.
    return StartPlaybackAt(arrangement, from);
}

int32_t (*g_player)(ProjektInfo*, int32_t) = nullptr; // GUI thread only

// What a running preview changed, to be put back when playback stops.
struct PreviewState {
    ProjektInfo* arrangement = nullptr;
    int32_t start = 0, end = 0;
    uint32_t startFlags = 0, endFlags = 0;
    bool madeStart = false, madeEnd = false; // the movie had no such marker before the preview
    uint32_t playMode = 0;
};
PreviewState g_state; // GUI thread only

class PreviewEndListener : public IPlayStateListener {
public:
    void OnPlayStateEvent(int, TProgramEvent event, ProjektInfo* arrangement, int64_t) override {
        if (event == PE_PLAY_STOPPED)
            StopTransitionHolderPreview(arrangement ? arrangement : g_state.arrangement);
    }
};
PreviewEndListener g_listener; // GUI thread only
// The accumulator the listener was added to (a new one after the program's globals were made
// again knows nothing of it).
CGeneralProgramListenerAccu* g_listeningOn = nullptr; // GUI thread only

bool IsOpenArrangement(const ProjektInfo* arrangement) {
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p; p = modelwalk::NextProjekt(p))
        if (p == arrangement)
            return true;
    return false;
}

void Listen(bool on) {
    CGeneralProgramListenerAccu* accu = GetProgramListenerAccu();
    if (on && accu && g_listeningOn != accu) {
        accu->AddPlayStateListener(&g_listener);
        g_listeningOn = accu;
    } else if (!on) {
        if (accu && g_listeningOn == accu)
            accu->RemovePlayStateListener(&g_listener);
        g_listeningOn = nullptr;
    }
}

// START and END to from and to, in the order that keeps START before END on the way.
void MoveRange(ProjektInfo* arrangement, MarkerListEntry* start, MarkerListEntry* end, int32_t from,
               int32_t to, uint32_t startFlags, uint32_t endFlags) {
    if (from >= end->mle_StartSample) {
        MoveCursorEntry(arrangement, end, to, -1, endFlags, nullptr);
        MoveCursorEntry(arrangement, start, from, -1, startFlags, nullptr);
    } else {
        MoveCursorEntry(arrangement, start, from, -1, startFlags, nullptr);
        MoveCursorEntry(arrangement, end, to, -1, endFlags, nullptr);
    }
}

void KeepEndFlag(MarkerListEntry* marker, uint32_t saved) {
    marker->mle_Flags = (marker->mle_Flags & ~MLE_END_AT_LAST_OBJECT) | (saved & MLE_END_AT_LAST_OBJECT);
}

void ClearPreviewMarks(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            o->ple_Word2 &= ~PLE_WORD2_PREVIEW_MARK;
}

} // namespace

void SetTransitionPreviewPlayer(int32_t (*startLoop)(ProjektInfo*, int32_t)) {
    g_player = startLoop;
}

bool IsTransitionPreviewRunning() {
    return g_state.arrangement != nullptr;
}

void StopTransitionHolderPreview(ProjektInfo* arrangement) {
    ProjektInfo* a = g_state.arrangement;
    if (!a || (arrangement && arrangement != a))
        return;
    const PreviewState saved = g_state;
    g_state = PreviewState{};
    Listen(false);
    // An arrangement closed while its preview played has nothing left to put back.
    if (!IsOpenArrangement(a))
        return;
    MarkerListEntry* start = FindCursorEntry(a, MT_START, nullptr);
    MarkerListEntry* end = FindCursorEntry(a, MT_END, nullptr);
    if (start && end) {
        // The monitor shows the frame at the START it goes back to.
        MoveRange(a, start, end, saved.start, saved.end, MCE_NO_LINKED, MCE_NO_LINKED | MCE_NO_FRAME);
        KeepEndFlag(start, saved.startFlags);
        KeepEndFlag(end, saved.endFlags);
    }
    // Markers the preview had to set go again.
    if (saved.madeEnd && end)
        DeleteCursorEntry(a, end);
    if (saved.madeStart && start)
        DeleteCursorEntry(a, start);
    SetPlayModeWord(a, saved.playMode);
    ClearPreviewMarks(a);
}

bool StartTransitionLoopPreview(ProjektInfo* arrangement, int32_t from, int32_t to,
                                PlayListEntry* const* marked, size_t markedCount) {
    if (!arrangement)
        return false;
    // The markers go back when playback ends: without anyone to hear that end, no preview.
    if (!GetProgramListenerAccu()) {
        GlobalLogPrintfOwnLevel("%s(%ld) StartTransitionLoopPreview: no play-state listeners, no preview\n",
                                kUnit, static_cast<int32_t>(__LINE__));
        return false;
    }
    StopPlaybackAndSetMarker(arrangement, 1);
    StopTransitionHolderPreview(nullptr); // one whose stop went unheard (nothing played)
    from = std::max(from, 0);
    if (from >= to)
        return false;
    MarkerListEntry* start = FindCursorEntry(arrangement, MT_START, nullptr);
    MarkerListEntry* end = FindCursorEntry(arrangement, MT_END, nullptr);
    // A movie without its START or END marker (one just opened) gets them for the preview, at the
    // movie's range, and loses them again when the preview ends.
    const bool madeStart = !start, madeEnd = !end;
    if (madeStart || madeEnd) {
        const int32_t left = std::max(arrangement->RangeInfo.ri_Left, 0);
        const int32_t right = std::max(arrangement->RangeInfo.ri_Right, left + 1);
        SetRangeMarkers(arrangement, left, right);
        start = FindCursorEntry(arrangement, MT_START, nullptr);
        end = FindCursorEntry(arrangement, MT_END, nullptr);
        if (!start || !end)
            return false;
    }
    g_state.arrangement = arrangement;
    g_state.madeStart = madeStart;
    g_state.madeEnd = madeEnd;
    g_state.start = start->mle_StartSample;
    g_state.end = end->mle_StartSample;
    g_state.startFlags = start->mle_Flags;
    g_state.endFlags = end->mle_Flags;
    g_state.playMode = GetPlayModeWord(arrangement);
    MoveRange(arrangement, start, end, from, to, MCE_NO_LINKED | MCE_NO_FRAME, MCE_NO_LINKED | MCE_NO_FRAME);
    for (size_t i = 0; i < markedCount; ++i)
        if (marked[i])
            marked[i]->ple_Word2 |= PLE_WORD2_PREVIEW_MARK;
    Listen(true);
    const int32_t started = g_player ? g_player(arrangement, from) : StartLoopPlayback(arrangement, from);
    if (!started) {
        GlobalLogPrintfOwnLevel("%s(%ld) StartTransitionLoopPreview: playback of %d..%d did not start\n",
                                kUnit, static_cast<int32_t>(__LINE__), from, to);
        StopTransitionHolderPreview(arrangement);
        return false;
    }
    return true;
}

bool PreviewTransitionHolder(PlayListEntry* holder, ProjektInfo* arrangement) {
    if (!holder)
        return false;
    if (!arrangement)
        arrangement = FindArrangementOfObject(holder);
    if (!arrangement)
        return false;
    if (IsTransitionPreviewRunning()) {
        StopPlaybackAndSetMarker(arrangement, 1);
        return false;
    }
    const int32_t half = (arrangement->pi_Periods > 0 ? arrangement->pi_Periods : 44100) / 2;
    PlayListEntry* involved[3] = {holder, GetPrevClipObject(holder), GetNextClipObject(holder)};
    const int64_t from = std::max<int64_t>(0, int64_t{holder->ple_StartZeit} - half);
    const int64_t to = std::min<int64_t>(INT32_MAX, int64_t{holder->ple_EndZeit} + half);
    return StartTransitionLoopPreview(arrangement, static_cast<int32_t>(from), static_cast<int32_t>(to),
                                      involved, 3);
}
