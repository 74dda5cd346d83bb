/*
 * Keeps one process-wide recursive mutex together with the source position of its outermost entry,
 * which GetPluginLockHolder reads through atomics without entering the mutex, so a hung lock can
 * still be asked.
 */
#include "vfx/PluginLock.h"

#include <atomic>
#include <mutex>

struct PluginLock {
    std::recursive_mutex mutex;
    int32_t depth = 0;
    std::atomic<const char*> file{nullptr};
    std::atomic<int32_t> line{0};
};

PluginLock* GetPluginLock() {
    static PluginLock lock;
    return &lock;
}

void LockWithSource(PluginLock* lock, const char* file, int32_t line) {
    if (!lock)
        return;
    lock->mutex.lock();
    if (lock->depth++ == 0) {
        // The line goes in before the file, since a non-null file is what tells a reader that
        // there is a holder.
        lock->line.store(line);
        lock->file.store(file ? file : "?");
    }
}

void UnlockWithSource(PluginLock* lock) {
    if (!lock)
        return;
    // Inner unlocks keep the position; depth is changed only while the mutex is held.
    if (--lock->depth == 0)
        lock->file.store(nullptr);
    lock->mutex.unlock();
}

bool GetPluginLockHolder(PluginLock* lock, const char** file, int32_t* line) {
    const char* holder = lock ? lock->file.load() : nullptr;
    if (!holder)
        return false;
    if (file)
        *file = holder;
    if (line)
        *line = lock->line.load();
    return true;
}
