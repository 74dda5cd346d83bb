// "WOX3dVfx_Manager.dll": the 3D effect manager. It keeps the listeners logged on, answers whether
// 3D rendering can start at a size (MOVANTO_3D_MAX_SIZE, "WIDTHxHEIGHT", is the largest it takes;
// 1920x1080 when unset; larger sizes answer 18), and reports the errors that MOVANTO_3D_ERRORS
// lists (comma-separated codes) from a thread of its own to every listener that logs on.
#include "Vfx3dManagerAbi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::vector<Vfx3dManagerListener*> g_listeners;
std::vector<std::thread> g_reporters;
std::mutex g_renderMutex;

void MaxSize(int32_t* width, int32_t* height) {
    *width = 1920, *height = 1080;
    if (const char* text = std::getenv("MOVANTO_3D_MAX_SIZE")) {
        int w = 0, h = 0;
        if (std::sscanf(text, "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            *width = w, *height = h;
    }
}

std::vector<int32_t> ScriptedErrors() {
    std::vector<int32_t> codes;
    const char* text = std::getenv("MOVANTO_3D_ERRORS");
    for (const char* p = text; p && *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        codes.push_back(int32_t(v));
        p = *end == ',' ? end + 1 : end;
    }
    return codes;
}

bool Known(Vfx3dManagerListener* listener) {
    return std::find(g_listeners.begin(), g_listeners.end(), listener) != g_listeners.end();
}

void JoinReporters() {
    std::vector<std::thread> reporters;
    {
        std::lock_guard lock(g_lock);
        reporters.swap(g_reporters);
    }
    for (std::thread& t : reporters)
        t.join();
}

void Enter(void*) {
    g_renderMutex.lock();
}
void Leave(void*) {
    g_renderMutex.unlock();
}
const Vfx3dRenderSection kSection = {sizeof(Vfx3dRenderSection), Enter, Leave, nullptr};

// The reporters end before the module goes.
struct Joiner {
    ~Joiner() { JoinReporters(); }
} g_joiner;

} // namespace

EXPORT int32_t logOnUsingExistingInterface(Vfx3dManagerListener* listener) {
    if (!listener)
        return 1;
    std::lock_guard lock(g_lock);
    if (!Known(listener))
        g_listeners.push_back(listener);
    const std::vector<int32_t> codes = ScriptedErrors();
    if (!codes.empty())
        g_reporters.emplace_back([listener, codes] {
            for (int32_t code : codes) {
                std::lock_guard inner(g_lock);
                if (Known(listener))
                    listener->OnError(code);
            }
        });
    return 0;
}

EXPORT int32_t checkForInitialisationSuccess(int32_t width, int32_t height, void*,
                                             Vfx3dManagerListener* listener, int32_t) {
    int32_t maxWidth = 0, maxHeight = 0;
    MaxSize(&maxWidth, &maxHeight);
    if (width > 0 && height > 0 && width <= maxWidth && height <= maxHeight)
        return VFX3D_OK;
    (void)listener;
    return VFX3D_E_HARDWARE;
}

// Exported as "close"; named otherwise here so that it never stands for the C library's close.
EXPORT int32_t ManagerClose(Vfx3dManagerListener* listener, int32_t) __asm__("close");
EXPORT int32_t ManagerClose(Vfx3dManagerListener* listener, int32_t) {
    JoinReporters();
    std::lock_guard lock(g_lock);
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener), g_listeners.end());
    return 0;
}

EXPORT int32_t closeForcingDeInit(Vfx3dManagerListener* listener) {
    JoinReporters();
    std::lock_guard lock(g_lock);
    g_listeners.erase(std::remove(g_listeners.begin(), g_listeners.end(), listener), g_listeners.end());
    return 0;
}

EXPORT int32_t getVideoHardwareInformation(char* buffer, int32_t size) {
    const char text[] = "software renderer";
    if (!buffer || size <= 0)
        return 0;
    const int32_t n = std::min<int32_t>(size - 1, int32_t(sizeof text) - 1);
    std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
    return n;
}

EXPORT int32_t getUsedResources(char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    return 0;
}

EXPORT const Vfx3dRenderSection* getCriticalSection() {
    return &kSection;
}
