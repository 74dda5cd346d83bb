// The plug-in lock: guards the render records of plug-in holders and the release of their effect
// records between the GUI thread and the render thread. Whoever holds it is recorded by source
// file and line, so a hang names its holder in the log.
#pragma once

#include <cstdint>

struct PluginLock;

PluginLock* GetPluginLock();
// Enters the lock (recursively for the same thread) and records the caller.
void LockWithSource(PluginLock* lock, const char* file, int32_t line);
void UnlockWithSource(PluginLock* lock);
// The source file and line of the current holder; false when nobody holds the lock.
bool GetPluginLockHolder(PluginLock* lock, const char** file, int32_t* line);

// Holds the program's plug-in lock for a scope.
class PluginLockScope {
public:
    PluginLockScope(const char* file, int32_t line) : m_lock(GetPluginLock()) {
        LockWithSource(m_lock, file, line);
    }
    ~PluginLockScope() { UnlockWithSource(m_lock); }
    PluginLockScope(const PluginLockScope&) = delete;
    PluginLockScope& operator=(const PluginLockScope&) = delete;

private:
    PluginLock* m_lock;
};
