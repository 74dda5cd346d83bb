// The display modes' shared lock uncontended: Lock and Unlock of CWoxVideoModeLock beside the
// plain WaitForSingleObject and ReleaseMutex of a mutex of the same platform layer.
// Counters: lock_ns and mutex_ns per pair; ratio = lock time / mutex time (goal: at most 1.2).
#include "SideBySide.h"

#include "video/VideoModeInterfaces.h"

#include <windows.h>

namespace {

constexpr int kPairs = 20000;

void BM_ModeLockBesideMutex(benchmark::State& state) {
    auto* lock = new CWoxVideoModeLock;
    lock->AddRef();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    const InterleavedTimes t = TimeInterleaved(
        state,
        [&] {
            lock->Lock();
            lock->Unlock();
        },
        [&] {
            WaitForSingleObject(mutex, INFINITE);
            ReleaseMutex(mutex);
        },
        kPairs);
    state.counters["lock_ns"] = t.oursMs * 1e6;
    state.counters["mutex_ns"] = t.peerMs * 1e6;
    state.counters["ratio"] = t.peerMs > 0 ? t.oursMs / t.peerMs : 0;
    CloseHandle(mutex);
    lock->Release();
}
BENCHMARK(BM_ModeLockBesideMutex)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
