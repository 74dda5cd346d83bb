// Intrusive lists and the program-wide list lock.
#include "RuViCore/CoreLists.h"
#include "RuViCore/CoreListLinks.h"

namespace {

using corelists::LinkTail;
using corelists::PredOf;
using corelists::SuccOf;
// Links and unlinks nodes that live inside the records themselves, so nothing is allocated or
// freed for an element. The header's own words serve as end nodes, which spares most operations a
// special case for the empty list; a node whose succ is null is the tail sentinel, one whose pred
// is null the head sentinel. Changes run under one recursive lock chosen by the mode, and
// composite inserts hold it while calling the simpler ones. The walking functions take no lock.
inline TListNode* AsNode(void* word) {
    return static_cast<TListNode*>(word);
}
inline TListNode* HeadSentinel(TListHeader* list) {
    return AsNode(list);
}
inline TListNode* TailSentinel(TListHeader* list) {
    return AsNode(&list->tail);
}

CRITICAL_SECTION* ListSection() {
    // Made on first use and kept to the end of the process: lists may still be emptied by
    // destructors of other static objects at exit.
    static CRITICAL_SECTION* section = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return section;
}

// Holds the list lock for lock modes 0 and above.
class ModeGuard {
public:
    explicit ModeGuard(int mode) : m_held(mode >= 0) {
        if (m_held)
            EnterCriticalSection(ListSection());
    }
    ~ModeGuard() {
        if (m_held)
            LeaveCriticalSection(ListSection());
    }
    ModeGuard(const ModeGuard&) = delete;
    ModeGuard& operator=(const ModeGuard&) = delete;

private:
    bool m_held;
};

// The plain change relies on the lock for modes 0 and above, and on the caller for -2 and below. A
// null counter means that the list is not counted.
void ChangeCounter(int32_t* counter, int32_t delta, int mode) {
    if (!counter)
        return;
    if (mode == -1)
        __atomic_fetch_add(counter, delta, __ATOMIC_SEQ_CST);
    else
        *counter += delta;
}

// In an empty list the old head is the tail sentinel, so writing its pred sets the header's
// tailPred and the new node becomes last as well.
void LinkHead(TListHeader* list, TListNode* node) {
    TListNode* old = list->head;
    list->head = node;
    SuccOf(node) = old;
    PredOf(node) = HeadSentinel(list);
    if (old) // null only in a header that was never initialised
        PredOf(old) = node;
}

// Links the node behind `after`, or in front of it when `after` is the tail sentinel.
void LinkBehind(TListNode* node, TListNode* after) {
    TListNode* next = SuccOf(after);
    // Without a successor, `after` is the tail sentinel, behind which nothing may stand, so the
    // node goes between it and the last node.
    if (next) {
        PredOf(node) = after;
        SuccOf(node) = next;
        PredOf(next) = node;
        SuccOf(after) = node;
    } else {
        TListNode* last = PredOf(after);
        SuccOf(node) = after;
        PredOf(node) = last;
        if (last)
            SuccOf(last) = node;
        PredOf(after) = node;
    }
}

} // namespace

extern "C" {

// Points both ends at the sentinels: head at the tail word, tailPred at the header. Nodes still
// linked are not touched or freed; the list merely forgets them.
void ListInit(TListHeader* list, int32_t* counter) {
    if (list) {
        list->head = TailSentinel(list);
        list->tail = nullptr;
        list->tailPred = HeadSentinel(list);
    }
    if (counter)
        *counter = 0;
}

void ListInitLocked(TListHeader* list, int32_t* counter, int mode) {
    ModeGuard guard(mode);
    ListInit(list, counter);
}

void ListAddHead(TListHeader* list, TListNode* node, int32_t* counter, int mode) {
    if (!list || !node)
        return;
    ModeGuard guard(mode);
    LinkHead(list, node);
    ChangeCounter(counter, 1, mode);
}

// The node must not be in a list at this point, because its links are overwritten without
// unlinking it first.
void ListAddTail(TListHeader* list, TListNode* node, int32_t* counter, int mode) {
    if (!list || !node)
        return;
    ModeGuard guard(mode);
    LinkTail(list, node);
    ChangeCounter(counter, 1, mode);
}

// Needs no list argument: for a first or last node the neighbour is a sentinel, so the write lands
// in head or tailPred. The node must be linked, as a second removal would write through stale
// links and count down again.
void ListRemove(TListNode* node, int32_t* counter, int mode) {
    if (!node)
        return;
    ModeGuard guard(mode);
    corelists::Unlink(node);
    ChangeCounter(counter, -1, mode);
}

TListNode* ListRemHead(TListHeader* list, int32_t* counter, int mode) {
    if (!list)
        return nullptr;
    ModeGuard guard(mode);
    TListNode* first = list->head;
    // A first node without a successor is the tail sentinel, so the list is empty.
    if (!first || !SuccOf(first))
        return nullptr;
    TListNode* next = SuccOf(first);
    list->head = next;
    PredOf(next) = HeadSentinel(list);
    ChangeCounter(counter, -1, mode);
    return first;
}

TListNode* ListRemTail(TListHeader* list, int32_t* counter, int mode) {
    if (!list)
        return nullptr;
    ModeGuard guard(mode);
    TListNode* last = list->tailPred;
    // A last node without a predecessor is the header itself, so the list is empty.
    if (!last || !PredOf(last))
        return nullptr;
    TListNode* prev = PredOf(last);
    list->tailPred = prev;
    SuccOf(prev) = TailSentinel(list);
    ChangeCounter(counter, -1, mode);
    return last;
}

void ListInsert(TListHeader* list, TListNode* node, TListNode* after, int32_t* counter) {
    if (!list || !node)
        return;
    // ListAddHead enters the same lock again below, which works because a critical section is
    // recursive.
    ModeGuard guard(0);
    if (!after) {
        ListAddHead(list, node, counter, 0);
        return;
    }
    LinkBehind(node, after);
    ChangeCounter(counter, 1, 0);
}

void ListInsertBefore(TListHeader* list, TListNode* node, TListNode* before, int32_t* counter) {
    if (!list || !node)
        return;
    if (before)
        ListInsert(list, node, ListPrev(before), counter);
    else
        ListAddTail(list, node, counter, 0);
}

bool ListInsertAt(TListHeader* list, int32_t* counter, TListNode* node, int32_t position) {
    if (!list || !node)
        return false;
    ModeGuard guard(0); // the walk and the link form one change
    if (position <= 0) {
        ListAddHead(list, node, counter, 0);
        return true;
    }
    // Spares the walk when the counter shows that the position lies at or past the end.
    if (counter && position >= *counter) {
        ListAddTail(list, node, counter, 0);
        return true;
    }
    // For A, B, C and position 1 the walk stops at B, and the new node is linked behind B's
    // predecessor A, giving A, new, B, C.
    TListNode* at = list->head;
    for (int32_t i = 0; i < position && at; ++i)
        at = SuccOf(at);
    // A real node takes the new one in front of it; the tail sentinel or a short list appends.
    if (at && SuccOf(at))
        ListInsert(list, node, PredOf(at), counter);
    else
        ListAddTail(list, node, counter, 0);
    return true;
}

TListNode* ListFirst(const TListHeader* list) {
    if (!list)
        return nullptr;
    TListNode* first = list->head;
    if (!first || !SuccOf(first))
        return nullptr;
    return first;
}

// Looks one node further: a successor that has none itself is the tail sentinel and is not handed
// out.
TListNode* ListNext(const TListNode* node) {
    if (!node)
        return nullptr;
    TListNode* next = SuccOf(const_cast<TListNode*>(node));
    if (!next || !SuccOf(next))
        return nullptr;
    return next;
}

// The mirror of ListNext: a predecessor without one of its own is the header.
TListNode* ListPrev(const TListNode* node) {
    if (!node)
        return nullptr;
    TListNode* prev = PredOf(const_cast<TListNode*>(node));
    if (!prev || !PredOf(prev))
        return nullptr;
    return prev;
}

// Walks from the head, so the cost grows with n; use ListNext to visit a whole list.
TListNode* ListGetNth(const TListHeader* list, int32_t count, int32_t n) {
    if (!list || n < 0 || n >= count)
        return nullptr;
    TListNode* node = list->head;
    for (int32_t i = 0; i < n && node; ++i)
        node = SuccOf(node);
    // A count larger than the list must not hand out the tail sentinel.
    if (!node || !SuccOf(node))
        return nullptr;
    return node;
}

void ListAccessEnter() {
    EnterCriticalSection(ListSection());
}
void ListAccessLeave() {
    LeaveCriticalSection(ListSection());
}

} // extern "C"

CRITICAL_SECTION* GetListAccessSection() {
    return ListSection();
}
