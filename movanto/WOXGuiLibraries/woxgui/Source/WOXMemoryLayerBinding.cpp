// The blend and colour-key entry points. The platform provides AlphaBlend and TransparentBlt
// itself, so there is no library to load by name: binding takes the platform's functions.
#include "WOXMemoryLayer.h"

#include <mutex>

namespace {

// Every drawing thread reads the entry points; the lock covers binding and reading them.
struct Binding {
    std::mutex lock;
    int state = 1; // 1 not yet bound, 0 bound, -1 unavailable for good
    WOXAlphaBlendProc alphaBlend = nullptr;
    WOXTransparentBltProc transparentBlt = nullptr;
};

Binding& TheBinding() {
    static Binding binding;
    return binding;
}

// Binds on first use; the caller holds the lock.
void BindLocked(Binding& binding) {
    if (binding.state <= 0)
        return;
    binding.alphaBlend = &AlphaBlend;
    binding.transparentBlt = &TransparentBlt;
    binding.state = 0;
}

} // namespace

void BindMsimg32() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> guard(binding.lock);
    BindLocked(binding);
}

WOXAlphaBlendProc GetAlphaBlendProc() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> guard(binding.lock);
    BindLocked(binding);
    return binding.state < 0 ? nullptr : binding.alphaBlend;
}

WOXTransparentBltProc GetTransparentBltProc() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> guard(binding.lock);
    BindLocked(binding);
    return binding.state < 0 ? nullptr : binding.transparentBlt;
}

void ReleaseMsimg32() {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> guard(binding.lock);
    binding.alphaBlend = nullptr;
    binding.transparentBlt = nullptr;
    binding.state = -1;
}

void SetBlendEntryPoints(WOXAlphaBlendProc alphaBlend, WOXTransparentBltProc transparentBlt) {
    Binding& binding = TheBinding();
    std::lock_guard<std::mutex> guard(binding.lock);
    binding.alphaBlend = alphaBlend;
    binding.transparentBlt = transparentBlt;
    binding.state = 0;
}
