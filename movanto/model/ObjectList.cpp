// Sorted insertion, the media-length queries, the active-object mark, the track counters and the
// small per-arrangement walks of the object list operations.
#include "model/ObjectList.h"

#include "RuViCore/NumericHelpers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListInternal.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/UndoHistory.h"

#include <cstdlib>

// Both walks rely on the list already being in start order and don't check it. With starts 0, 100,
// 100, 200 and a new start of 100, the walk from the end steps over 200 and links behind the
// second 100, while the walk from the front stops at the first 100 and links before it.
void InsertObjectSorted(PlayListEntry* object, SampleInfo* track, bool fromEnd) {
    if (!object || !track)
        return;
    TCountedList& list = track->si_PlayListEntryList;
    const int32_t key = object->ple_StartZeit;
    if (fromEnd) {
        // Equal keys stay in front of the new object.
        PlayListEntry* o = modelwalk::LastObject(track);
        while (o && key < o->ple_StartZeit)
            o = modelwalk::PrevObject(o);
        // A null o means the track is empty or every object starts later, so the place wanted is
        // the front.
        ListInsert(&list.list, &object->ple_Node, o ? &o->ple_Node : nullptr, &list.count);
        return;
    }
    // The new object goes in front of equal keys.
    PlayListEntry* o = modelwalk::FirstObject(track);
    // The count bounds the walk, so it ends even if the links do not. It has to match the linked
    // nodes, since a smaller count would stop the walk before the sorted place.
    for (int32_t steps = list.count; o && steps > 0 && o->ple_StartZeit < key; --steps)
        o = modelwalk::NextObject(o);
    ListInsertBefore(&list.list, &object->ple_Node, o ? &o->ple_Node : nullptr, &list.count);
}

// near must already be linked in this track, because the walks start from its links and never look
// at the track it belongs to.
void InsertObjectSortedNear(PlayListEntry* object, SampleInfo* track, bool fromEnd, PlayListEntry* near) {
    if (!object || !track)
        return;
    // The object cannot serve as the anchor for its own place, so this case takes the full search.
    if (!near || near == object) {
        InsertObjectSorted(object, track, fromEnd);
        return;
    }
    TCountedList& list = track->si_PlayListEntryList;
    const int32_t key = object->ple_StartZeit;
    PlayListEntry* o = near;
    if (fromEnd) {
        // Behind the last object whose key is not larger.
        if (o->ple_StartZeit <= key) {
            // near may be one of several equal starts, so the walk goes on to the last of them.
            // With 0, 100, 100, 200, a key of 100 and near at the first 100, it stops at the
            // second, because 200 is larger.
            while (PlayListEntry* next = modelwalk::NextObject(o)) {
                if (next->ple_StartZeit > key)
                    break;
                o = next;
            }
        } else {
            while (o && key < o->ple_StartZeit)
                o = modelwalk::PrevObject(o);
        }
        ListInsert(&list.list, &object->ple_Node, o ? &o->ple_Node : nullptr, &list.count);
        return;
    }
    // In front of the first object whose key is not smaller.
    if (o->ple_StartZeit >= key) {
        // The mirror case: from the second 100 it steps back to the first and stops there, because
        // 0 is smaller.
        while (PlayListEntry* prev = modelwalk::PrevObject(o)) {
            if (prev->ple_StartZeit < key)
                break;
            o = prev;
        }
    } else {
        while (o && o->ple_StartZeit < key)
            o = modelwalk::NextObject(o);
    }
    ListInsertBefore(&list.list, &object->ple_Node, o ? &o->ple_Node : nullptr, &list.count);
}

bool IsObjectTimeStretched(const PlayListEntry* object) {
    if (!object || !modelwalk::IsKind(object, OBJ_KIND_STRETCHABLE))
        return false;
    // The kind test above comes first, so neither the tool nor the object's flag counts for other
    // media.
    return IsEditToolBit(EDIT_TOOL_STRETCH, nullptr) || (object->ple_Flags & PLE_TIME_STRETCHED);
}

int32_t GetObjectSourceLength(const PlayListEntry* object) {
    return object ? StretchedSourceLength(object, STRETCH_BY_PITCH_FACTOR) : 0;
}

int32_t GetObjectMaxEndSample(const PlayListEntry* object) {
    if (!object)
        return 0;
    if (modelwalk::IsKind(object, SI_MIDI))
        return OBJ_MIDI_MAX_END;
    const double factor = GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, nullptr);
    // The tempo factor turns media length into timeline length: 96000 samples at factor 2.0 can
    // reach 48000, at 0.5 they reach 192000.
    return RoundToInt(GetObjectMediaLength(object) / factor, SNAP_ROUND_NEAREST);
}

int32_t GetObjectLatestEnd(const PlayListEntry* object) {
    if (!object)
        return 0;
    // Start minus start sample is where media sample 0 would lie on the timeline. With a maximum
    // end of 96000, a start of 10000 and a start sample of 4000, the latest end is 102000. The sum
    // is made in 64 bits because the MIDI maximum plus a start can pass the 32-bit range.
    return objectlist::Clamp32(static_cast<int64_t>(GetObjectMaxEndSample(object)) + object->ple_StartZeit -
                               object->ple_StartSample);
}

void ClearFrameAlignmentMarks(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // PLE_EDIT_LENGTH_ON_FRAME is not cleared here.
            o->ple_EditFlags &= ~PLE_EDIT_END_ON_FRAME;
            o->ple_JoinFlags &= ~(PLE_JOIN_START_HELD | PLE_JOIN_END_HELD);
        }
    }
}

bool CheckObjectFrameAlignment(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!object)
        return false;
    // True when the media runs out before the next frame boundary. With frames of 1600 samples and
    // an end at 4700, the end rounds up to 4800: a latest end of 4750 sets the mark, one of 5000
    // does not.
    if (!(object->ple_Flags & PLE_LOOPING) && !IsObjectTimeStretched(object) &&
        SnapProjektPosToFrame(arrangement, object->ple_EndZeit, SNAP_ROUND_UP) >=
            GetObjectLatestEnd(object)) {
        object->ple_EditFlags |= PLE_EDIT_END_ON_FRAME;
        // The selected objects that cover the same span end on the frame with it.
        for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
            for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
                if (modelwalk::IsSelected(o) && o->ple_StartZeit == object->ple_StartZeit &&
                    o->ple_EndZeit == object->ple_EndZeit)
                    o->ple_EditFlags |= PLE_EDIT_END_ON_FRAME;
    }
    const int32_t maxEnd = GetObjectMaxEndSample(object);
    // Independent of the end mark above, and the only result the caller gets: the length is on the
    // raster when rounding leaves it unchanged.
    const bool onRaster = SnapProjektPosToFrame(arrangement, maxEnd, SNAP_ROUND_NEAREST) == maxEnd;
    if (onRaster)
        object->ple_EditFlags |= PLE_EDIT_LENGTH_ON_FRAME;
    return onRaster;
}

PlayListEntry* FindLinkedChannelObject(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object || !object->ple_PI || object->ple_PI->pi_SampleInfoList.count != 2)
        return nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // The object passed in need not be selected itself, but its partner must be. A
            // different ple_Sample within the same ple_PI is what makes it the other channel.
            if (o != object && modelwalk::IsSelected(o) && o->ple_PI == object->ple_PI &&
                o->ple_Sample != object->ple_Sample && o->ple_StartSample == object->ple_StartSample &&
                o->ple_EndSample == object->ple_EndSample)
                return o;
        }
    }
    return nullptr;
}

PlayListEntry* SetActiveObject(ProjektInfo* arrangement, PlayListEntry* object, bool redraw) {
    if (!arrangement)
        return nullptr;
    // Clearing before setting keeps the mark unique. With a null object this is the only effect,
    // leaving the arrangement without an active object.
    ClearEditFlagOnAllObjects(arrangement, PLE_EDIT_ACTIVE, redraw);
    if (object) {
        object->ple_EditFlags |= PLE_EDIT_ACTIVE;
        if (redraw)
            object->ple_Flags |= PLE_CHANGED;
    }
    return object;
}

PlayListEntry* FindActiveObject(ProjektInfo* arrangement, int32_t* trackIndex) {
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t), ++index) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (o->ple_EditFlags & PLE_EDIT_ACTIVE) {
                // Written only on a hit, as a zero-based index; when nothing is active the
                // caller's value stays as it was.
                if (trackIndex)
                    *trackIndex = index;
                return o;
            }
        }
    }
    return nullptr;
}

// Track order decides before time: an object at 5000 on the first track wins over one at 0 on the
// second.
PlayListEntry* FindFirstAudioOrVideoObject(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, OBJ_KIND_AUDIO_OR_MIDI))
                return o;
    return nullptr;
}

SampleInfo* ClearTrackChangeCounters(ProjektInfo* arrangement) {
    SampleInfo* last = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        t->si_ChangeWords[0] = 0;
        t->si_ChangeWords[1] = 0;
        last = t;
    }
    // Null when the arrangement has no tracks.
    return last;
}

void MarkTracksWithSelection(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            if (modelwalk::IsSelected(o)) {
                // One selected object is enough to mark the track. Tracks without a selection keep
                // their word, so older marks last until ClearTrackChangeCounters resets them.
                t->si_ChangeWords[0] = 1;
                break;
            }
        }
    }
}

void ResetObjectTempo(PlayListEntry* object, bool redraw) {
    if (!object)
        return;
    SetPlayListEntryTSPSResParams(object, 1.0f, 0.0f, TSPS_SET_RESET, nullptr);
    object->ple_Flags |= PLE_CHANGED;
    ProjektInfo* arrangement = FindArrangementOfObject(object);
    // An object that belongs to no arrangement is still reset and marked changed, but gets no undo
    // step and no redraw.
    if (!arrangement)
        return;
    // Pushed after the reset, so the arrangement handed to the undo history already holds the new
    // tempo.
    PushUndoProjekt(arrangement);
    if (redraw)
        RedrawDirtyTrackViews(arrangement);
}
