// A core list with its element counter, the form in which every record list of the model and of
// SbGlobals is kept: the header immediately followed by its signed 32-bit count.
#pragma once

#include "RuViCore/CoreLists.h"

#include <cstdint>

struct TCountedList {
    TListHeader list;
    int32_t count;
};

// Empty list, count 0, under the list lock (mode 0) or without it (mode < 0).
inline void CountedListInit(TCountedList* l, int mode = 0) {
    ListInitLocked(&l->list, &l->count, mode);
}

// The walk, typed for records that begin with their TListNode: ListFirst and ListNext read in
// place (the walks of the curve and point lists run in the size and position lookups).
template <typename T> inline T* CountedListFirst(const TCountedList& l) {
    TListNode* first = l.list.head;
    return first && first->succ ? reinterpret_cast<T*>(first) : nullptr;
}
template <typename T> inline T* CountedListNext(const T* record) {
    if (!record)
        return nullptr;
    TListNode* next = reinterpret_cast<const TListNode*>(record)->succ;
    return next && next->succ ? reinterpret_cast<T*>(next) : nullptr;
}
template <typename T> inline T* CountedListLast(const TCountedList& l) {
    return ListFirst(&l.list) ? reinterpret_cast<T*>(l.list.tailPred) : nullptr;
}
