// The blend and colour-key entry points. The platform provides AlphaBlend and TransparentBlt
// itself, so there is no library to load by name: binding takes the platform's functions.
#include "WOXMemoryLayer.h"

namespace {

struct Binding {
    int state = 1; // 1 not yet bound, 0 bound, -1 unavailable for good
    WOXAlphaBlendProc alphaBlend = nullptr;
    WOXTransparentBltProc transparentBlt = nullptr;
};

Binding& TheBinding() {
    static Binding binding;
    return binding;
}

} // namespace

void BindMsimg32() {
    Binding& binding = TheBinding();
    if (binding.state <= 0)
        return;
    binding.alphaBlend = &AlphaBlend;
    binding.transparentBlt = &TransparentBlt;
    binding.state = 0;
}

WOXAlphaBlendProc GetAlphaBlendProc() {
    BindMsimg32();
    const Binding& binding = TheBinding();
    return binding.state < 0 ? nullptr : binding.alphaBlend;
}

WOXTransparentBltProc GetTransparentBltProc() {
    BindMsimg32();
    const Binding& binding = TheBinding();
    return binding.state < 0 ? nullptr : binding.transparentBlt;
}

void ReleaseMsimg32() {
    Binding& binding = TheBinding();
    binding.alphaBlend = nullptr;
    binding.transparentBlt = nullptr;
    binding.state = -1;
}

void SetBlendEntryPoints(WOXAlphaBlendProc alphaBlend, WOXTransparentBltProc transparentBlt) {
    Binding& binding = TheBinding();
    binding.alphaBlend = alphaBlend;
    binding.transparentBlt = transparentBlt;
    binding.state = 0;
}
