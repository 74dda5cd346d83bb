// The GUI thread's id, bound once.
#include "WOXGuiThread.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<DWORD>& GuiThread() {
    static std::atomic<DWORD> id{0};
    return id;
}

} // namespace

void WOXBindGuiThread() {
    GuiThread().store(GetCurrentThreadId(), std::memory_order_relaxed);
}

bool WOXIsGuiThread() {
    const DWORD self = GetCurrentThreadId();
    DWORD bound = GuiThread().load(std::memory_order_relaxed);
    if (bound == 0 && GuiThread().compare_exchange_strong(bound, self, std::memory_order_relaxed))
        return true;
    return bound == self;
}

void WOXGuiThreadViolation(const char* file, int line) {
    std::fprintf(stderr, "GUI state touched off the GUI thread (thread %lu) at %s:%d\n",
                 static_cast<unsigned long>(GetCurrentThreadId()), file, line);
    std::abort();
}
