/*
 * Manages the MIDI projects held in an arrangement's own list and the track objects that point at
 * them. An object whose project lies outside that list is given an equal project already in it, or
 * else a filtered or full duplicate, and the other objects on the same project move with it. Usage
 * is worked out by marking listed projects and clearing the marks from the objects, and removal
 * relies on the marks this leaves behind. Tempo changes rewrite the event times in place, so they
 * reach each object that shares the project.
 */
#include "audio/MidiProjects.h"
#include "audio/MidiPlayback.h"

#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/ObjectsOnTracksServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreMemory.h"

#include <cmath>
#include <cstring>

using namespace modelwalk;

namespace {

const MidiEvent* Events(const ProjektInfo* p) {
    return static_cast<const MidiEvent*>(p->pi_MidiArray);
}

// A negative `track` accepts events of all tracks. The track test comes first, so it also drops
// system events of other tracks; `channels` is never applied to system events. For a channel event
// the low four bits of the status pick the bit: status 0x93 passes when bit 3 of `channels` is
// set.
bool Passes(const MidiEvent& e, int32_t track, uint32_t channels, uint32_t flags) {
    if (track >= 0 && e.track != track)
        return false;
    if (e.status == 0xF0 || e.status == 0xF7)
        return !(flags & DMP_NO_SYSEX);
    if (e.status >= 0xF0)
        return !(flags & DMP_NO_SYSTEM);
    return (channels >> (e.status & 0x0F)) & 1u;
}

bool InList(const ProjektInfo* arrangement, const ProjektInfo* project) {
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
         p = CountedListNext(p))
        if (p == project)
            return true;
    return false;
}

// Visits the objects on the tracks and the parked ones. The successor is read before `f` runs, so
// `f` may unlink the object it is given, but not the one after it.
template <typename F> void ForEachObject(ProjektInfo* arrangement, F f) {
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t;
         t = CountedListNext(t)) {
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;) {
            PlayListEntry* next = CountedListNext(o);
            f(o);
            o = next;
        }
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_ParkedList); o;) {
            PlayListEntry* next = CountedListNext(o);
            f(o);
            o = next;
        }
    }
}

void AddToArrangement(ProjektInfo* arrangement, ProjektInfo* p) {
    MarkAsMidiProjectMember(p);
    ListAddTail(&arrangement->pi_MidiProjects.list, &p->pi_Node, &arrangement->pi_MidiProjects.count, 0);
}

void RebuildMidiTempoMap(ProjektInfo* source, double tempo, double objectTempo) {
    if (source && tempo > 0.0 && objectTempo > 0.0 && std::fabs(tempo - objectTempo) >= 0.0001)
        RescaleMidiEvents(source, tempo / objectTempo);
}

} // namespace

int32_t MidiEventCount(const ProjektInfo* p) {
    // A missing block or a size of zero or less counts as no events, so loops bounded by this
    // count never touch a null array.
    return p && p->pi_MidiArray && p->pi_MidiArraySize > 0 ? p->pi_MidiArraySize / int32_t(sizeof(MidiEvent))
                                                           : 0;
}

// Recomputes the three counters from the event block and must run again whenever that block is
// replaced. The track count is the highest track number plus one, while the used count holds
// distinct tracks: events on tracks 0 and 5 alone give 6 and 2.
void CountMidiEvents(ProjektInfo* p) {
    if (!p)
        return;
    bool seen[256] = {};
    p->pi_MidiTrackCount = p->pi_MidiUsedTracks = p->pi_MidiNoteCount = 0;
    const MidiEvent* e = Events(p);
    for (int32_t i = 0, n = MidiEventCount(p); i < n; ++i) {
        // A note-on with velocity 0 means note-off in MIDI, so it is not counted as a note.
        if ((e[i].status & 0xF0) == 0x90 && e[i].data2 > 0)
            ++p->pi_MidiNoteCount;
        const uint16_t t = e[i].track & 0xFF;
        if (!seen[t]) {
            seen[t] = true;
            ++p->pi_MidiUsedTracks;
            if (t + 1 > p->pi_MidiTrackCount)
                p->pi_MidiTrackCount = t + 1;
        }
    }
}

// Answers 0 for equal and 1 for different, with no ordering. A null project differs from
// everything, even another null, while two projects without an event block are equal. Blocks are
// compared byte by byte, so a change in any event field makes them differ.
int CompareMidiEvents(const ProjektInfo* a, const ProjektInfo* b) {
    if (!a || !b)
        return 1;
    if (!a->pi_MidiArray && !b->pi_MidiArray)
        return 0;
    if (!a->pi_MidiArray || !b->pi_MidiArray || a->pi_MidiArraySize != b->pi_MidiArraySize ||
        a->pi_MidiArraySize <= 0)
        return 1;
    return std::memcmp(a->pi_MidiArray, b->pi_MidiArray, size_t(a->pi_MidiArraySize)) == 0 ? 0 : 1;
}

void MarkAsMidiProjectMember(ProjektInfo* p) {
    if (p)
        p->pi_Flags2 |= PI2_MIDI_SUBPROJECT;
}

bool IsMidiProjectMember(const ProjektInfo* p) {
    return p && (p->pi_Flags2 & PI2_MIDI_SUBPROJECT);
}

// Counts the passing events first so that the block is allocated at its exact size. When nothing
// passes the result is null, unless DMP_CREATE_EMPTY asks for a project without events. The copy
// remembers `source` by plain pointer, and with a null `arrangement` it joins no list.
ProjektInfo* DuplicateMidiProject(ProjektInfo* arrangement, ProjektInfo* source, int32_t track,
                                  uint32_t channels, uint32_t flags) {
    if (!source)
        return nullptr;
    const int32_t total = MidiEventCount(source);
    const MidiEvent* e = Events(source);
    int32_t count = 0;
    const bool all =
        track == -1 && (channels & 0xFFFF) == 0xFFFF && !(flags & (DMP_NO_SYSTEM | DMP_NO_SYSEX));
    if (all)
        count = total;
    else
        for (int32_t i = 0; i < total; ++i)
            count += Passes(e[i], track, channels, flags) ? 1 : 0;
    if (!count && !(flags & DMP_CREATE_EMPTY))
        return nullptr;

    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_Type = PI_TYPE_WAVE;
    d.pd_Sample.sd_Flags = SI_MIDI;
    d.pd_Sample.sd_Length = source->pi_Size;
    d.pd_TrackCount = 1;
    d.pd_FileName = source->pi_FileName;
    d.pd_Folder = source->pi_DirName;
    d.pd_CreationFlags = PD_CREATE_UNLISTED;
    d.pd_SampleRate = source->pi_Periods > 0 ? source->pi_Periods : GetDefaultSampleRate();
    d.pd_Tempo = source->pi_BPM;
    ProjektInfo* p = NewProjekt(&d, NP_NO_MASTER | NP_NO_SUBSAMPLES);
    if (!p)
        return nullptr;
    if (count) {
        auto* block =
            static_cast<MidiEvent*>(CoreAlloc(count * int32_t(sizeof(MidiEvent)), MEMTYPE_MIDIARRAY));
        if (!block) {
            TraceLog("!!! no memory in DuplicateMidiProject\n");
            CloseProjekt(p);
            return nullptr;
        }
        if (all) {
            std::memcpy(block, e, size_t(count) * sizeof(MidiEvent));
        } else {
            int32_t k = 0;
            // This must apply the same test as the counting loop above, or `k` would run past the
            // block.
            for (int32_t i = 0; i < total; ++i)
                if (Passes(e[i], track, channels, flags))
                    block[k++] = e[i];
        }
        p->pi_MidiArray = block;
        p->pi_MidiArraySize = count * int32_t(sizeof(MidiEvent));
    }
    p->pi_SampleFlags |= PI_SAMPLE_MIDI;
    p->pi_ChangeCount = 0;
    p->pi_Size = source->pi_Size;
    p->pi_BPM = source->pi_BPM;
    p->pi_BarMeasures[0] = source->pi_BarMeasures[0];
    p->pi_BarMeasures[1] = source->pi_BarMeasures[1];
    p->pi_TicksPerBeat = source->pi_TicksPerBeat;
    // Only the no-rescale flag is inherited; list state such as the unused mark belongs to the
    // source and must not follow the copy.
    p->pi_ListFlags = source->pi_ListFlags & PI_LIST_MIDI_NO_RESCALE;
    CountMidiEvents(p);
    p->pi_MidiSource = source;
    if (arrangement)
        AddToArrangement(arrangement, p);
    return p;
}

// Tries the project itself, then the one it was copied from, then a listed copy made from it. The
// last two count only while their events are still identical, so an edited copy is not handed out
// in place of its source. The origin is looked up by address in the list before it is read.
ProjektInfo* FindOwnMidiCopy(ProjektInfo* arrangement, ProjektInfo* project) {
    if (!arrangement || !project)
        return nullptr;
    if (InList(arrangement, project))
        return project;
    if (project->pi_MidiSource && InList(arrangement, project->pi_MidiSource) &&
        CompareMidiEvents(project->pi_MidiSource, project) == 0)
        return project->pi_MidiSource;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
         p = CountedListNext(p))
        if (p->pi_MidiSource == project && CompareMidiEvents(p, project) == 0)
            return p;
    return nullptr;
}

// Takes a lock on the project's first sample but does not release the one held before; a caller
// that replaces a project unlocks the old sample first, as ReassignMidiProject does. A null
// project clears both fields.
void AssignMidiProject(ProjektInfo*, PlayListEntry* object, ProjektInfo* project) {
    if (!object)
        return;
    object->ple_PI = project;
    object->ple_Sample =
        project ? LockSample(CountedListFirst<SampleInfo>(project->pi_SampleInfoList)) : nullptr;
}

void ReassignMidiProject(ProjektInfo* arrangement, ProjektInfo* oldProject, ProjektInfo* newProject) {
    if (!arrangement || oldProject == newProject)
        return;
    ForEachObject(arrangement, [&](PlayListEntry* o) {
        if (o->ple_PI == oldProject) {
            if (o->ple_Sample)
                UnLockSample(o->ple_Sample);
            AssignMidiProject(arrangement, o, newProject);
        }
    });
}

void MakeOwnMidiProject(ProjektInfo* arrangement, PlayListEntry* o) {
    if (!arrangement || !o || !IsKind(o, SI_MIDI) || !o->ple_PI || InList(arrangement, o->ple_PI))
        return;
    ProjektInfo* source = o->ple_PI;
    ProjektInfo* copy = FindOwnMidiCopy(arrangement, source);
    if (!copy) {
        // With flags of 0 a source without events yields no copy, and the object then keeps its
        // present project.
        copy = DuplicateMidiProject(arrangement, source, -1, 0xFFFF, 0);
        if (!copy)
            return;
        copy->pi_MidiSource = source;
    }
    // All objects of the arrangement on `source` move together, so they go on sharing one project.
    ReassignMidiProject(arrangement, source, copy);
}

void MakeOwnMidiProjects(ProjektInfo* arrangement, ProjektInfo* other) {
    if (!arrangement || !other || arrangement == other || !other->pi_MidiProjects.count ||
        !arrangement->pi_SampleInfoList.count)
        return;
    ForEachObject(arrangement, [&](PlayListEntry* o) {
        // Membership is tested anew per object, since converting one object also moves the others
        // that shared its project; those are then skipped.
        if (IsKind(o, SI_MIDI) && o->ple_PI && InList(other, o->ple_PI))
            MakeOwnMidiProject(arrangement, o);
    });
}

// Marks every listed project as unused, then clears the mark at the first object found using it.
// Clearing also stops a second object from lowering `marked` again. With 5 projects and 2 marks
// left the answer is 3. The remaining marks stay set for RemoveUnusedMidiProjects.
int32_t CountUsedMidiProjects(ProjektInfo* arrangement, int deep) {
    if (!arrangement)
        return 0;
    int32_t marked = 0;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;
         p = CountedListNext(p)) {
        p->pi_ListFlags |= PI_LIST_WITHOUT_USERS;
        ++marked;
    }
    auto clear = [&](PlayListEntry* o) {
        if (o->ple_PI && (o->ple_PI->pi_ListFlags & PI_LIST_WITHOUT_USERS) &&
            InList(arrangement, o->ple_PI)) {
            o->ple_PI->pi_ListFlags &= ~PI_LIST_WITHOUT_USERS;
            --marked;
        }
    };
    ForEachObject(arrangement, clear);
    // Undo states are searched only for `deep` 1, and only while some project still lacks a user.
    if (deep == 1 && marked > 0)
        for (ProjektInfo* u = CountedListFirst<ProjektInfo>(arrangement->pi_UndoPIList); u;
             u = CountedListNext(u))
            ForEachObject(u, clear);
    return arrangement->pi_MidiProjects.count - marked;
}

// A project goes at the third call in a row that finds it unused; one call that finds a user sets
// the count back to 0. Objects in the undo states count as users, so projects they need are kept.
bool RemoveUnusedMidiProjects(ProjektInfo* arrangement) {
    if (!arrangement || arrangement->pi_Type != PI_TYPE_ARRANGEMENT ||
        (arrangement->pi_ListFlags & PI_LIST_KEEP_MIDI) || !arrangement->pi_MidiProjects.count)
        return false;
    CountUsedMidiProjects(arrangement, 1);
    bool removed = false;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); p;) {
        ProjektInfo* next = CountedListNext(p);
        if (p->pi_ListFlags & PI_LIST_WITHOUT_USERS) {
            if (++p->pi_MidiUnusedCount > 2) {
                ListRemove(&p->pi_Node, &arrangement->pi_MidiProjects.count, 0);
                // Copies made from it no longer point at a freed record.
                for (ProjektInfo* q = CountedListFirst<ProjektInfo>(arrangement->pi_MidiProjects); q;
                     q = CountedListNext(q))
                    if (q->pi_MidiSource == p)
                        q->pi_MidiSource = nullptr;
                DeleteProjekt(p);
                removed = true;
            }
        } else {
            p->pi_MidiUnusedCount = 0;
        }
        p = next;
    }
    return removed;
}

void RescaleMidiEvents(ProjektInfo* p, double factor) {
    // The negated comparison also rejects NaN, which would pass a plain `factor <= 0.0` test.
    if (!p || (p->pi_ListFlags & PI_LIST_MIDI_NO_RESCALE) || !(factor > 0.0) || !std::isfinite(factor))
        return;
    MidiEvent* e = static_cast<MidiEvent*>(p->pi_MidiArray);
    for (int32_t i = 0, n = MidiEventCount(p); i < n; ++i) {
        // Seconds and milliseconds are joined, scaled and rounded to the nearest millisecond: 1 s
        // 500 ms with factor 2 becomes 3000, stored as 3 s 0 ms. The cap is 65535 s 999 ms, the
        // most the 16-bit seconds field can hold.
        double ms = std::floor((double(e[i].seconds) * 1000.0 + e[i].milliseconds) * factor + 0.5);
        if (ms > 65535999.0)
            ms = 65535999.0;
        const int64_t whole = int64_t(ms);
        e[i].seconds = uint16_t(whole / 1000);
        e[i].milliseconds = uint16_t(whole % 1000);
        e[i].timeSeconds *= factor;
        e[i].quarters *= factor;
    }
}

bool SetMidiObjectTempo(PlayListEntry* object, double bpm) {
    if (!object || !object->ple_PI || !(bpm > 0.0) || std::fabs(bpm - double(object->ple_BPM)) < 0.0001)
        return false;
    // Event times scale by old tempo over new: from 120 to 60 the factor is 2 and the events lie
    // twice as far apart. An object without a tempo yet only takes on the new value.
    if (object->ple_BPM > 0.0f)
        RescaleMidiEvents(object->ple_PI, double(object->ple_BPM) / bpm);
    object->ple_BPM = float(bpm);
    object->ple_PI->pi_BPM = bpm;
    return true;
}

bool AdaptMidiObjectToTempo(PlayListEntry* object, ProjektInfo* arrangement) {
    if (!object || !arrangement || !(arrangement->pi_BPM > 0.0) || !(object->ple_BPM > 0.0f))
        return false;
    // Has to be computed before SetMidiObjectTempo overwrites ple_BPM, or it would come out as 1.
    const double factor = double(object->ple_BPM) / arrangement->pi_BPM;
    if (!SetMidiObjectTempo(object, arrangement->pi_BPM))
        return false;
    auto scaled = [factor](int32_t v) {
        return int32_t(std::clamp<long long>(std::llround(v * factor), INT32_MIN, INT32_MAX));
    };
    // The length is read before the start changes, then scaled on its own. With factor 2, start
    // 1000 and end 5000 become 2000 and 10000. The object's position ple_StartZeit stays put and
    // only its extent on the track stretches.
    const int32_t length = object->ple_EndSample - object->ple_StartSample;
    object->ple_StartSample = scaled(object->ple_StartSample);
    object->ple_EndSample = object->ple_StartSample + scaled(length);
    object->ple_LoopStart = scaled(object->ple_LoopStart);
    object->ple_LoopEnd = scaled(object->ple_LoopEnd);
    object->ple_EndZeit = object->ple_StartZeit + scaled(object->ple_EndZeit - object->ple_StartZeit);
    object->ple_Flags |= PLE_CHANGED;
    return true;
}

void RegisterMidiProjectServices() {
    // Starts from the table already registered, so services set by others survive when it is
    // written back.
    ObjectPartServices parts = GetObjectPartServices();
    parts.rebuildMidiTempoMap = &RebuildMidiTempoMap;
    parts.midiObjectLeftTrack = [](SampleInfo* track, PlayListEntry*) { MarkMidiChannels(track, -1); };
    SetObjectPartServices(&parts);
}

namespace {
// The comma expression runs the registration during static initialisation, with no explicit call
// needed.
const bool kMidiProjectServicesRegistered = (RegisterMidiProjectServices(), true);
} // namespace
