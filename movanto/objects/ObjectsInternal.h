// Small helpers the object-editing units share: the walks, the locked-track test and the closing
// steps of a command (undo step, change count).
#pragma once

#include "model/ArrangementEditing.h"
#include "model/ModelWalk.h"
#include "model/UndoHistory.h"

#include <functional>

namespace objects {

inline bool IsLocked(const SampleInfo* track) {
    return IsTrackPasteLocked(track);
}

// Every object of every arrangement open in the program (tracks in order, objects in order).
template <typename F> void ForEachOpenObject(F&& f) {
    for (ProjektInfo* a = modelwalk::FirstArrangement(); a; a = modelwalk::NextProjekt(a))
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                f(a, t, o);
}

template <typename F> void ForEachObject(ProjektInfo* arrangement, F&& f) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            f(t, o);
}

// Whether the arrangement is among the open ones (the clipboard arrangement is).
bool IsOpenArrangement(const ProjektInfo* project);

inline void RecordUndoStep(ProjektInfo* project) {
    if (modelwalk::IsArrangement(project))
        PushUndoProjekt(project);
}

// The object's track in the arrangement, or null.
SampleInfo* TrackOf(ProjektInfo* arrangement, const PlayListEntry* object);

// The markers of source in [from, to] but START and END into target, moved by shift.
void CopyPlainMarkers(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t to, int32_t shift);

// Shows the string resource as a plain message.
void ShowObjectMessage(unsigned id);

} // namespace objects
