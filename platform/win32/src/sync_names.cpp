// The process's name space of named synchronisation objects.
#include "sync_waitable.h"

#include <algorithm>
#include <unordered_map>

namespace win32 {

namespace {

// The weak reference lets an object die with its last user; the name is then free again.
struct NamedEntry {
    ObjectKind kind;
    std::weak_ptr<Waitable> core;
};

std::unordered_map<std::string, NamedEntry>& Names() {
    static auto* names = new std::unordered_map<std::string, NamedEntry>;
    return *names;
}

} // namespace

// Find and Register do not lock; callers hold this across both.
std::mutex& NamedObjectLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// "Local\Foo" and "Foo" both give "Foo". Null, "" and a bare "Local\" give an empty name, which
// the create functions treat as unnamed.
std::string NormaliseObjectName(const char* name) {
    std::string n = name ? name : "";
    static const std::string local = "Local\\";
    if (n.compare(0, local.size(), local) == 0)
        n.erase(0, local.size());
    return n;
}

std::shared_ptr<Waitable> FindNamedObject(const std::string& name, ObjectKind kind, bool* kindMismatch) {
    *kindMismatch = false;
    auto& names = Names();
    auto it = names.find(name);
    if (it == names.end())
        return nullptr;
    auto core = it->second.core.lock();
    // Checked before the kind, so the name of a dead semaphore can be reused for a mutex.
    if (!core) {
        names.erase(it);
        return nullptr;
    }
    if (it->second.kind != kind) {
        *kindMismatch = true;
        return nullptr;
    }
    return core;
}

void RegisterNamedObject(const std::string& name, const std::shared_ptr<Waitable>& core) {
    auto& names = Names();
    // Drop entries whose objects are gone, so the table does not grow with every name used.
    static size_t nextSweep = 64;
    if (names.size() >= nextSweep) {
        for (auto it = names.begin(); it != names.end();)
            it = it->second.core.expired() ? names.erase(it) : std::next(it);
        // With 50 live entries left the next sweep comes at 100, which keeps the cost per
        // registration low.
        nextSweep = std::max<size_t>(64, names.size() * 2);
    }
    names[name] = NamedEntry{core->kind(), core};
}

} // namespace win32
