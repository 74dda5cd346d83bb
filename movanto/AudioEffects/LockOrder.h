// The order in which the audio locks are taken: the audio engine lock before an effect's or
// chain's lock, before a list's lock. Every thread keeps the ranks it holds; taking a lower rank
// while a higher one is held is a lock-order fault, counted and traced, and fatal in debug builds.
#pragma once

#include <windows.h>

#include <cstdint>

enum TAudioLockRank : int32_t {
    AUDIO_LOCK_ENGINE = 1, // GL_AUDIO_ENGINE
    AUDIO_LOCK_EFFECT = 2, // an effect's or chain's own lock (effects nest inside chains)
    AUDIO_LOCK_LIST = 3,   // the lock of a CMRList
};

// Called around every enter and leave of a ranked lock on the calling thread.
void AudioLockRankEnter(TAudioLockRank rank, const char* sourceName, int line);
void AudioLockRankLeave(TAudioLockRank rank);
// The highest rank the calling thread holds, 0 for none.
int32_t AudioLockRankHeld();
// Faults seen since the start of the process (all threads).
int32_t AudioLockOrderFaults();

// Counts the calling thread into one of the processing modes below while it lives.
class ProcessingModeScope {
public:
    explicit ProcessingModeScope(unsigned& depth) noexcept : m_depth(depth) { ++m_depth; }
    ~ProcessingModeScope() { --m_depth; }
    ProcessingModeScope(const ProcessingModeScope&) = delete;
    ProcessingModeScope& operator=(const ProcessingModeScope&) = delete;

private:
    unsigned& m_depth;
};

// Work that writes processed audio into a file (an object's render, the mixdown, the wave export)
// marks its thread with an OfflineProcessingScope. There processing waits for an effect's or a
// chain's lock like any other taker, so no block of the file is skipped, and it is no real-time
// section. Everywhere else (the playback mix) processing never waits: an effect or chain another
// thread holds lets the block pass unchanged (or silent). A scope opens only around the whole
// work, never while a processing lock is taken below it.
extern constinit thread_local unsigned tOfflineProcessingDepth;
inline bool ProcessesOffline() {
    return tOfflineProcessingDepth > 0;
}
class OfflineProcessingScope : ProcessingModeScope {
public:
    OfflineProcessingScope() noexcept : ProcessingModeScope(tOfflineProcessingDepth) {}
};

// The feeder's read-ahead side runs some effects ahead of the mix (an object's tempo effect into
// its ring) and marks its thread with an AheadProcessingScope: that processing is no real-time
// section, but it still never waits for an effect another thread holds (the frames are missing
// then, and the mix plays them as silence).
extern constinit thread_local unsigned tAheadProcessingDepth;
inline bool ProcessesAhead() {
    return tAheadProcessingDepth > 0;
}
class AheadProcessingScope : ProcessingModeScope {
public:
    AheadProcessingScope() noexcept : ProcessingModeScope(tAheadProcessingDepth) {}
};

// A thread inside an effect's block (DoEffect, DoAsynchronEffect, after it took the effect) is
// counted here: the questions its processing asks of the chains below it (switched on?) walk
// their lists by a try there and never wait for a chain another thread holds.
extern constinit thread_local unsigned tBlockProcessingDepth;
inline bool ProcessesBlock() {
    return tBlockProcessingDepth > 0;
}

// An effect's own settings lock as its processing takes it: waited for offline, tried elsewhere
// (false while another thread holds it). A success is left with LeaveCriticalSection.
inline bool EnterProcessingLock(CRITICAL_SECTION* section) {
    if (!ProcessesOffline())
        return TryEnterCriticalSection(section) != FALSE;
    EnterCriticalSection(section);
    return true;
}

// The audio engine lock, entered with its rank.
void EnterAudioEngineLock(const char* sourceName, int line);
void LeaveAudioEngineLock();
