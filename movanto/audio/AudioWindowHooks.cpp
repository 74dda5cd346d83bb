/*
 * Keeps a pointer to the current table of window functions and passes each engine call on to the
 * matching entry, or answers without it. SetAudioWindowHooks publishes the pointer with release
 * order and Hooks reads it with acquire order, so a thread that sees the pointer also sees the
 * filled table. Only the pointer is kept, so the table must outlive its use here.
 */
#include "audio/AudioWindowHooks.h"

#include "core/ServiceSeams.h"

#include <atomic>

namespace {

// Set at start, read from the engine's threads.
std::atomic<const AudioWindowHooks*> g_current{nullptr};

} // namespace

void SetAudioWindowHooks(const AudioWindowHooks* hooks) {
    NoteServiceSeam("SetAudioWindowHooks", hooks != nullptr);
    g_current.store(hooks, std::memory_order_release);
    NoteServiceTableSource("SetAudioWindowHooks", [] { return g_current.load(); });
}

namespace audiowindows {

namespace {
const AudioWindowHooks* Hooks() {
    return g_current.load(std::memory_order_acquire);
}
} // namespace

INT_PTR RunPlugInEditor(ProjektInfo* project, FilterGraph** slot, FilterGraph** second) {
    // One load serves the tests and the call, so a table exchanged meanwhile cannot slip in
    // between them.
    const AudioWindowHooks* h = Hooks();
    return h && h->runPlugInEditor ? h->runPlugInEditor(project, slot, second) : -1;
}

void RefreshEditor(FilterGraph* graph) {
    if (const AudioWindowHooks* h = Hooks(); h && h->refreshEditor)
        h->refreshEditor(graph);
}

void ClosePropertyWindow(PInNode* node) {
    if (const AudioWindowHooks* h = Hooks(); h && h->closePropertyWindow)
        h->closePropertyWindow(node);
}

void ClosePropertyWindows(FilterGraph* graph) {
    if (const AudioWindowHooks* h = Hooks(); h && h->closePropertyWindows)
        h->closePropertyWindows(graph);
}

INT_PTR OpenReverbDialog(UINT templateId, EchoRecord* echo, ReverbState* reverb) {
    const AudioWindowHooks* h = Hooks();
    return h && h->openReverbDialog ? h->openReverbDialog(templateId, echo, reverb) : -1;
}

void RunIdleWork() {
    if (const AudioWindowHooks* h = Hooks(); h && h->runIdleWork)
        h->runIdleWork();
}

} // namespace audiowindows
