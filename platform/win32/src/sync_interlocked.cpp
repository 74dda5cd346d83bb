// Interlocked operations: sequentially consistent atomics on plain integers and pointers.
#include "win32/synch.h"

namespace {
// The read-modify-write calls, both outcomes of the compare-exchanges and the fence share this
// order, so all threads see these operations happen in one common sequence.
constexpr int kOrder = __ATOMIC_SEQ_CST;
}

// Answers the new value, while InterlockedExchangeAdd answers the old one: with 4 stored, this
// returns 5, but InterlockedExchangeAdd(t, 1) returns 4.
LONG InterlockedIncrement(LONG volatile* t) {
    return __atomic_add_fetch(t, 1, kOrder);
}
LONG InterlockedDecrement(LONG volatile* t) {
    return __atomic_sub_fetch(t, 1, kOrder);
}
LONG InterlockedExchange(LONG volatile* t, LONG v) {
    return __atomic_exchange_n(t, v, kOrder);
}
LONG InterlockedExchangeAdd(LONG volatile* t, LONG v) {
    return __atomic_fetch_add(t, v, kOrder);
}
// With 7 stored, comparand 7 and exchange 9 store 9 and return 7; comparand 5 leaves 7 in place
// and returns 7. Callers detect success by comparing the result with the comparand they passed.
LONG InterlockedCompareExchange(LONG volatile* t, LONG exchange, LONG comparand) {
    // The false asks for the strong form. A weak one may fail although the values match, and the
    // returned comparand would then look like success.
    __atomic_compare_exchange_n(t, &comparand, exchange, false, kOrder, kOrder);
    return comparand; // the initial value either way
}
LONG InterlockedAnd(LONG volatile* t, LONG v) {
    return __atomic_fetch_and(t, v, kOrder);
}
LONG InterlockedOr(LONG volatile* t, LONG v) {
    return __atomic_fetch_or(t, v, kOrder);
}
LONG InterlockedXor(LONG volatile* t, LONG v) {
    return __atomic_fetch_xor(t, v, kOrder);
}

LONGLONG InterlockedIncrement64(LONGLONG volatile* t) {
    return __atomic_add_fetch(t, 1, kOrder);
}
LONGLONG InterlockedDecrement64(LONGLONG volatile* t) {
    return __atomic_sub_fetch(t, 1, kOrder);
}
LONGLONG InterlockedExchange64(LONGLONG volatile* t, LONGLONG v) {
    return __atomic_exchange_n(t, v, kOrder);
}
LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* t, LONGLONG v) {
    return __atomic_fetch_add(t, v, kOrder);
}
LONGLONG InterlockedCompareExchange64(LONGLONG volatile* t, LONGLONG exchange, LONGLONG comparand) {
    __atomic_compare_exchange_n(t, &comparand, exchange, false, kOrder, kOrder);
    return comparand;
}
LONGLONG InterlockedAnd64(LONGLONG volatile* t, LONGLONG v) {
    return __atomic_fetch_and(t, v, kOrder);
}
LONGLONG InterlockedOr64(LONGLONG volatile* t, LONGLONG v) {
    return __atomic_fetch_or(t, v, kOrder);
}

PVOID InterlockedExchangePointer(PVOID volatile* t, PVOID v) {
    return __atomic_exchange_n(t, v, kOrder);
}
PVOID InterlockedCompareExchangePointer(PVOID volatile* t, PVOID exchange, PVOID comparand) {
    __atomic_compare_exchange_n(t, &comparand, exchange, false, kOrder, kOrder);
    return comparand;
}

void MemoryBarrier() {
    __atomic_thread_fence(kOrder);
}
