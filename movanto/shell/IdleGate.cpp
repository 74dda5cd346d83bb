/*
 * Keeps two lists of callbacks, blockers and tasks, and runs the tasks in the order they were
 * added once neither playback nor a blocker objects.
 */
#include "shell/IdleGate.h"

#include "audio/samples/PlaybackState.h"

#include <mutex>
#include <vector>

namespace {

template <typename Fn> struct Registry {
    std::mutex lock;
    std::vector<std::pair<int, Fn>> entries;
    // Counts up only, so a removed id is not handed out again: add, remove, add gives 1, then 2.
    int next = 1;
    int Add(Fn fn) {
        if (!fn)
            return 0;
        std::lock_guard<std::mutex> g(lock);
        entries.emplace_back(next, fn);
        return next++;
    }
    void Remove(int id) {
        std::lock_guard<std::mutex> g(lock);
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->first == id) {
                entries.erase(it);
                return;
            }
    }
    // Callers walk this copy with the lock released, so a callback may add or remove entries
    // without deadlocking; one removed meanwhile can still be called from the copy.
    std::vector<std::pair<int, Fn>> Snapshot() {
        std::lock_guard<std::mutex> g(lock);
        return entries;
    }
};

Registry<IdleBlocker>& Blockers() {
    static Registry<IdleBlocker> r;
    return r;
}
Registry<IdleTask>& Tasks() {
    static Registry<IdleTask> r;
    return r;
}

} // namespace

int AddIdleBlocker(IdleBlocker blocker) {
    return Blockers().Add(blocker);
}
void RemoveIdleBlocker(int id) {
    Blockers().Remove(id);
}
int AddIdleTask(IdleTask task) {
    return Tasks().Add(task);
}
void RemoveIdleTask(int id) {
    Tasks().Remove(id);
}

bool IsIdleWorkAllowed() {
    // Playback (also a preview) is known here; export, disc maker and recorder register theirs.
    if (IsPlaying(nullptr, PLAY_FLAG_PREVIEW))
        return false;
    for (const auto& [id, blocker] : Blockers().Snapshot())
        if (blocker())
            return false;
    return true;
}

bool RunIdleWork() {
    if (!IsIdleWorkAllowed())
        return false;
    // The gate is not asked again between tasks.
    for (const auto& [id, task] : Tasks().Snapshot())
        task();
    return true;
}
