// The walks over the model's lists, typed, for the search and view units. No walk locks: the
// model changes only on the GUI thread.
#pragma once

#include <cstddef>

#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace modelwalk {

inline ProjektInfo* FirstArrangement() {
    return SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
}
inline ProjektInfo* NextProjekt(const ProjektInfo* p) {
    return CountedListNext(p);
}
inline ProjektInfo* LastArrangement() {
    return SampleBase ? CountedListLast<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
}
inline ProjektInfo* PrevProjekt(const ProjektInfo* p) {
    return reinterpret_cast<ProjektInfo*>(ListPrev(&p->pi_Node));
}

inline SampleInfo* FirstTrack(const ProjektInfo* p) {
    return p ? CountedListFirst<SampleInfo>(p->pi_SampleInfoList) : nullptr;
}
inline SampleInfo* NextTrack(const SampleInfo* t) {
    return CountedListNext(t);
}
inline SampleInfo* PrevTrack(const SampleInfo* t) {
    return reinterpret_cast<SampleInfo*>(ListPrev(&t->si_Node));
}

inline PlayListEntry* FirstObject(const SampleInfo* t) {
    return t ? CountedListFirst<PlayListEntry>(t->si_PlayListEntryList) : nullptr;
}
inline PlayListEntry* LastObject(const SampleInfo* t) {
    return t ? CountedListLast<PlayListEntry>(t->si_PlayListEntryList) : nullptr;
}
inline PlayListEntry* FirstParked(const SampleInfo* t) {
    return t ? CountedListFirst<PlayListEntry>(t->si_ParkedList) : nullptr;
}
inline PlayListEntry* NextObject(const PlayListEntry* o) {
    return CountedListNext(o);
}
inline PlayListEntry* PrevObject(const PlayListEntry* o) {
    return reinterpret_cast<PlayListEntry*>(ListPrev(&o->ple_Node));
}

// The list header an object is linked into, reached by walking both ways to the nearer end of
// its list (the header is the head sentinel, its tail word the tail sentinel); null when the
// object is not linked.
inline const TListHeader* ListHeaderOf(const PlayListEntry* o) {
    const TListNode* back = &o->ple_Node;
    const TListNode* ahead = &o->ple_Node;
    for (;;) {
        const TListNode* p = back->pred;
        if (!p)
            return nullptr;
        if (!p->pred)
            return reinterpret_cast<const TListHeader*>(p);
        back = p;
        const TListNode* n = ahead->succ;
        if (!n)
            return nullptr;
        if (!n->succ)
            return reinterpret_cast<const TListHeader*>(reinterpret_cast<const char*>(n) -
                                                        offsetof(TListHeader, tail));
        ahead = n;
    }
}

// si_Flags of the object's sample; 0 without a sample.
inline uint32_t KindOf(const PlayListEntry* o) {
    return o && o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}
inline bool IsKind(const PlayListEntry* o, uint32_t mask) {
    return (KindOf(o) & mask) != 0;
}
inline bool IsTransition(const PlayListEntry* o) {
    return (o->ple_Flags2 & PLE2_TRANSITION) != 0;
}
inline bool IsGenerated(const PlayListEntry* o) {
    return (o->ple_Flags & PLE_GENERATED) != 0;
}
inline bool IsSelected(const PlayListEntry* o) {
    return (o->ple_Flags & PLE_SELECTED) != 0;
}

inline bool IsArrangement(const ProjektInfo* p) {
    return p && p->pi_Type == PI_TYPE_ARRANGEMENT;
}

} // namespace modelwalk
