// Holds one reference of a counted interface (a frame, an allocator, a mixer) for a scope and
// releases it at the end, unless it was taken out.
#pragma once

template <class T> struct ReleaseRef {
    T* p = nullptr;
    ReleaseRef() = default;
    explicit ReleaseRef(T* held) : p(held) {}
    ~ReleaseRef() {
        if (p)
            p->Release();
    }
    ReleaseRef(const ReleaseRef&) = delete;
    ReleaseRef& operator=(const ReleaseRef&) = delete;
    // The reference, no longer released here.
    T* Take() {
        T* held = p;
        p = nullptr;
        return held;
    }
};
