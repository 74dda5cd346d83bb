/*
 * Keeps, for each thread, a small stack of the lock ranks it holds and compares a newly taken rank
 * with the highest one held, so a wrong nesting shows even when no deadlock follows. The audio
 * engine lock is entered and left through here with its rank noted. The stack and the mode
 * counters are thread-local and need no synchronisation; the fault count is shared by the threads
 * and therefore atomic.
 */
#include "AudioEffects/LockOrder.h"

#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"

#include <atomic>
#include <cassert>
#include <cstdlib>

namespace {

// Ranks held by this thread, innermost last; recursion and nested effects push the same rank again.
constexpr int kMaxDepth = 64;
thread_local int32_t t_ranks[kMaxDepth];
thread_local int t_depth = 0;
std::atomic<int32_t> g_faults{0};

} // namespace

constinit thread_local unsigned tOfflineProcessingDepth = 0;
constinit thread_local unsigned tAheadProcessingDepth = 0;
constinit thread_local unsigned tBlockProcessingDepth = 0;

void AudioLockRankEnter(TAudioLockRank rank, const char* sourceName, int line) {
    int32_t held = AudioLockRankHeld();
    // Only a strictly lower rank is a fault: with rank 2 held, taking 2 again passes and taking 1
    // is counted.
    if (held > rank) {
        g_faults.fetch_add(1, std::memory_order_relaxed);
        TraceLog("%s(%ld) lock order fault: rank %ld taken while rank %ld is held\n",
                 sourceName ? sourceName : "", static_cast<LONG>(line), static_cast<LONG>(rank),
                 static_cast<LONG>(held));
#ifndef NDEBUG
        assert(!"audio lock order: engine -> effect or chain -> list");
        std::abort();
#endif
    }
    // Beyond 64 entries the rank is not stored, but the depth still counts so that enters and
    // leaves stay paired.
    if (t_depth < kMaxDepth)
        t_ranks[t_depth] = rank;
    ++t_depth;
}

void AudioLockRankLeave(TAudioLockRank rank) {
    if (t_depth <= 0)
        return;
    // Leaves normally come innermost first; a stray order removes the newest entry of that rank.
    int top = t_depth < kMaxDepth ? t_depth : kMaxDepth;
    for (int i = top - 1; i >= 0; --i) {
        if (t_ranks[i] == rank) {
            for (int j = i; j + 1 < top; ++j)
                t_ranks[j] = t_ranks[j + 1];
            break;
        }
    }
    --t_depth;
}

int32_t AudioLockRankHeld() {
    int32_t held = 0;
    int top = t_depth < kMaxDepth ? t_depth : kMaxDepth;
    for (int i = 0; i < top; ++i)
        if (t_ranks[i] > held)
            held = t_ranks[i];
    return held;
}

int32_t AudioLockOrderFaults() {
    return g_faults.load(std::memory_order_relaxed);
}

void EnterAudioEngineLock(const char* sourceName, int line) {
    CRITICAL_SECTION* section = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
    // Noted before the wait, so a wrong order is reported even if the wait never ends.
    AudioLockRankEnter(AUDIO_LOCK_ENGINE, sourceName, line);
    if (section)
        EnterCriticalSectionCounted(section, sourceName, line);
}

void LeaveAudioEngineLock() {
    CRITICAL_SECTION* section = GetGlobalCriticalSection(GL_AUDIO_ENGINE);
    if (section)
        LeaveCriticalSectionCounted(section);
    // The rank was pushed even without a section, so it is dropped in both cases.
    AudioLockRankLeave(AUDIO_LOCK_ENGINE);
}
