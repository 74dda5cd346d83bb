// Small helpers of code that holds COM interfaces and hands wide strings to them.
#pragma once

#include "unknwn.h"

#include <mutex>
#include <string>

// Releases the interface (when there is one) and forgets it.
template <typename T> void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Puts `next` where `held` is, under `lock`, with a reference of its own; the interface it
// replaces is released once the lock is left (its release may call back into the holder).
template <typename T, typename Lock> void SwapHeldInterface(Lock& lock, T*& held, T* next) {
    if (next)
        next->AddRef();
    T* old = nullptr;
    {
        std::lock_guard<Lock> guard(lock);
        old = held;
        held = next;
    }
    if (old)
        old->Release();
}

// The UTF-16 form of a UTF-8 text (empty for null or empty text).
std::u16string WideFromUtf8(const char* text);
