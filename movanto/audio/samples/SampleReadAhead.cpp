/*
 * Lets a mix take sample bytes from memory that earlier file reads have filled. A block starts
 * with BeginSampleReadAhead, then ReadSampleAhead fills one window for a span not yet held, and
 * CopySampleAhead copies out of the windows. Those below g_used are valid; those above it keep
 * stale contents and their memory for reuse. The table has no lock, so feeding and mixing must
 * stay on one thread.
 */
#include "audio/samples/SampleReadAhead.h"

#include "audio/samples/SampleFileIO.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Window {
    const SampleInfo* sample = nullptr;
    int64_t position = 0;
    int32_t bytes = 0;
    std::vector<uint8_t> data;
};

// Written by the feeder before its mix and read by the mix on the same thread. The table grows
// on the reading side to as many spans as a block of the arrangement needs, and keeps them:
// feeder thread only.
std::vector<Window> g_windows;
int32_t g_used = 0;
std::atomic<int32_t> g_misses{0};
std::atomic<std::thread::id> g_mixThread{};

// The whole range must lie in one window: with bytes 0 to 4095 and 4096 to 8191 held separately, a
// request for 4000 to 4200 finds nothing.
const Window* Holding(const SampleInfo* sample, int64_t position, int32_t bytes) {
    for (int32_t i = 0; i < g_used; ++i) {
        const Window& w = g_windows[static_cast<size_t>(i)];
        if (w.sample == sample && position >= w.position && position + bytes <= w.position + w.bytes)
            return &w;
    }
    return nullptr;
}

} // namespace

void BeginSampleReadAhead() {
    g_used = 0;
}

bool ReadSampleAhead(SampleInfo* sample, int64_t position, int32_t bytes) {
    if (!sample || position < 0 || bytes <= 0)
        return false;
    if (Holding(sample, position, bytes))
        return true;
    if (static_cast<size_t>(g_used) == g_windows.size())
        g_windows.emplace_back();
    Window& w = g_windows[static_cast<size_t>(g_used)];
    if (w.data.size() < static_cast<size_t>(bytes))
        w.data.resize(static_cast<size_t>(bytes));
    // The slot becomes valid only when g_used rises below, so a failed read leaves it free for the
    // next call.
    if (ReadSampleFile(sample, w.data.data(), position, bytes, 1) <= 0)
        return false;
    w.sample = sample;
    w.position = position;
    w.bytes = bytes;
    ++g_used;
    return true;
}

bool CopySampleAhead(const SampleInfo* sample, void* buffer, int64_t position, int32_t bytes) {
    if (bytes <= 0)
        return true;
    const Window* w = Holding(sample, position, bytes);
    if (!w) {
        g_misses.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    std::memcpy(buffer, w->data.data() + (position - w->position), static_cast<size_t>(bytes));
    return true;
}

int32_t SampleReadAheadMisses() {
    return g_misses.load(std::memory_order_relaxed);
}

void SetMixWithoutWaiting(bool on) {
    g_mixThread.store(on ? std::this_thread::get_id() : std::thread::id{}, std::memory_order_relaxed);
}

// A default id equals no running thread, so this is false everywhere while nothing is bound.
bool MixMayNotWait() {
    return g_mixThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
