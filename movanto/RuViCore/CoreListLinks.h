// The links of the intrusive lists, for code that walks or changes a list under a lock of its own
// and wants the steps inline. The header's words double as sentinel nodes, so links are read and
// written as plain pointer words rather than through TListNode members: the compiler must assume
// that every such access may touch any header or node.
#pragma once

#include "RuViCore/CoreLists.h"

namespace corelists {

inline TListNode*& SuccOf(void* node) {
    return static_cast<TListNode**>(node)[0];
}
inline TListNode*& PredOf(void* node) {
    return static_cast<TListNode**>(node)[1];
}

// Links the node at the list's tail.
inline void LinkTail(TListHeader* list, TListNode* node) {
    TListNode* old = list->tailPred;
    list->tailPred = node;
    PredOf(node) = old;
    if (old) {
        SuccOf(node) = SuccOf(old);
        SuccOf(old) = node;
    } else {
        SuccOf(node) = nullptr;
    }
}

// Takes the node out of whatever list holds it.
inline void Unlink(TListNode* node) {
    TListNode* next = SuccOf(node);
    TListNode* prev = PredOf(node);
    if (prev)
        SuccOf(prev) = next;
    if (next)
        PredOf(next) = prev;
}

} // namespace corelists
