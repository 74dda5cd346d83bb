// Intrusive doubly linked lists with head and tail sentinels, and the one program-wide list lock.
//
// A listed record begins with a TListNode; the list is a TListHeader embedded in its owner,
// usually followed by a signed 32-bit element counter that the add and remove functions keep.
//
// Lock mode of the add and remove functions:
//   >= 0  the change is made under CListAccess; plain counter change
//   -1    no lock; the counter changes atomically
//   <= -2 no lock; plain counter change
// Walking (ListFirst, ListNext, ListPrev, ListGetNth) never locks: a walk that may meet
// concurrent changes holds CListAccess itself.
#pragma once

#include <windows.h>

#include <cstdint>

// The two link words every listed record starts with.
struct TListNode {
    TListNode* succ; // next node; the header's tail word after the last real node
    TListNode* pred; // previous node; the header itself before the first real node
};

// head, tail (always null) and tailPred. Seen as a node, the header is the head sentinel
// (succ = head, pred = null) and its tail word the tail sentinel (succ = null, pred = tailPred).
struct TListHeader {
    TListNode* head;
    TListNode* tail;
    TListNode* tailPred;
};

static_assert(sizeof(TListNode) == 2 * sizeof(void*), "link words first, pointer-sized");
static_assert(sizeof(TListHeader) == 3 * sizeof(void*), "three pointer-sized words");

extern "C" {

void ListInit(TListHeader* list, int32_t* counter);
void ListInitLocked(TListHeader* list, int32_t* counter, int mode);

void ListAddHead(TListHeader* list, TListNode* node, int32_t* counter, int mode);
void ListAddTail(TListHeader* list, TListNode* node, int32_t* counter, int mode);
// Unlinks the node from whatever list holds it; the node keeps its stale links.
void ListRemove(TListNode* node, int32_t* counter, int mode);
// Unlink and return the first or last node; null (counter unchanged) for an empty list.
TListNode* ListRemHead(TListHeader* list, int32_t* counter, int mode);
TListNode* ListRemTail(TListHeader* list, int32_t* counter, int mode);

// Links the node behind `after` (null: at the head; the tail sentinel: at the end). Always locks.
void ListInsert(TListHeader* list, TListNode* node, TListNode* after, int32_t* counter);
// Links the node in front of `before` (null: at the end).
void ListInsertBefore(TListHeader* list, TListNode* node, TListNode* before, int32_t* counter);
// Links the node so that it becomes the node at the zero-based position (<= 0: the head; at or
// beyond the count: the end). False when list or node is null.
bool ListInsertAt(TListHeader* list, int32_t* counter, TListNode* node, int32_t position);

// The walk: null for an empty list, past the last or before the first node, or a null argument.
TListNode* ListFirst(const TListHeader* list);
TListNode* ListNext(const TListNode* node);
TListNode* ListPrev(const TListNode* node);
// The node at the zero-based position n of a list of count nodes; null when n is outside
// 0..count-1 or the list is null.
TListNode* ListGetNth(const TListHeader* list, int32_t count, int32_t n);

// The list lock as plain calls (recursive; waits as long as needed).
void ListAccessEnter();
void ListAccessLeave();

} // extern "C"

// The list lock's critical section, for code that holds it through CAutoCriticalSection.
CRITICAL_SECTION* GetListAccessSection();

// Scoped guard over the program-wide recursive list lock: taken on construction, released on
// destruction (also when an exception leaves the scope). List functions called inside re-enter.
class CListAccess {
public:
    CListAccess() { ListAccessEnter(); }
    ~CListAccess() { ListAccessLeave(); }
    CListAccess(const CListAccess&) = delete;
    CListAccess& operator=(const CListAccess&) = delete;
};
