#include "core/DialogColours.h"

#include <atomic>

namespace {

// Read by painting code on the GUI thread; atomics keep a read from another thread whole.
constexpr uint32_t kUnset = 0xFFFFFFFFu;
std::atomic<uint32_t> g_background{kUnset};
std::atomic<uint32_t> g_control{kUnset};

COLORREF Read(const std::atomic<uint32_t>& value, int systemColour) {
    const uint32_t v = value.load(std::memory_order_relaxed);
    return v == kUnset ? ::GetSysColor(systemColour) : static_cast<COLORREF>(v);
}

} // namespace

COLORREF GetProgramBackgroundColour() { return Read(g_background, COLOR_3DFACE); }
COLORREF GetProgramControlColour() { return Read(g_control, COLOR_WINDOW); }
void SetProgramBackgroundColour(COLORREF colour) { g_background.store(colour & 0xFFFFFFu, std::memory_order_relaxed); }
void SetProgramControlColour(COLORREF colour) { g_control.store(colour & 0xFFFFFFu, std::memory_order_relaxed); }
