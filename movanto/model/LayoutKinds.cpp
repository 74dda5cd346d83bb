/*
 * Stores a layout window's kind as a window property and finds the nearest window carrying one by
 * walking up the parents, so no table of windows is kept here.
 */
#include "model/LayoutKinds.h"

namespace {
constexpr const char* kKindProperty = "MovantoLayoutKind";
} // namespace

bool SetLayoutWindowKind(HWND window, uint32_t kind) {
    if (!window || !IsWindow(window))
        return false;
    // Kind 0 cannot be stored: GetPropA gives null for a missing property, which
    // GetLayoutWindowKind returns as 0, so the property is removed instead.
    if (kind == 0) {
        RemovePropA(window, kKindProperty);
        return false;
    }
    return SetPropA(window, kKindProperty, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(kind))) != FALSE;
}

uint32_t GetLayoutWindowKind(HWND window) {
    if (!window || !IsWindow(window))
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetPropA(window, kKindProperty)));
}

HWND FindLayoutWindow(HWND window, uint32_t* kind) {
    if (kind)
        *kind = 0;
    // A bounded walk: a window tree is never deeper than this.
    for (int depth = 0; window && depth < 256; ++depth, window = GetParent(window)) {
        const uint32_t k = GetLayoutWindowKind(window);
        if (k) {
            if (kind)
                *kind = k;
            return window;
        }
    }
    return nullptr;
}
