// Small helpers of code that holds COM interfaces and hands wide strings to them.
#pragma once

#include "unknwn.h"

#include <string>

// Releases the interface (when there is one) and forgets it.
template <typename T> void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The UTF-16 form of a UTF-8 text (empty for null or empty text).
std::u16string WideFromUtf8(const char* text);
