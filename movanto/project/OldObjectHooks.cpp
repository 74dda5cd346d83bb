/*
 * Holds one atomic pointer to the caller's hook table, not a copy, so the table must stay alive
 * while it is set.
 */
#include "project/OldObjectHooks.h"

#include "core/ServiceSeams.h"

#include <atomic>

namespace {
std::atomic<const TOldObjectHooks*> g_Hooks{nullptr};
}

void SetOldObjectHooks(const TOldObjectHooks* hooks) {
    NoteServiceSeam("SetOldObjectHooks", hooks != nullptr);
    g_Hooks.store(hooks);
    NoteServiceTableSource("SetOldObjectHooks", [] { return g_Hooks.load(); });
}

const TOldObjectHooks* GetOldObjectHooks() {
    return g_Hooks.load();
}
