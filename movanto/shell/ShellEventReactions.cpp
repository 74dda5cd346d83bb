/*
 * Turns program events into calls of hooks that other parts supply, and clears the hidden-dialog
 * settings on request. InstallShellEventReactions registers one handler per event kind; each
 * handler drops the events it does not serve, then copies the hook table and calls the matching
 * hook if it is set. The hook tables and the registrations are independent, so hooks may be set
 * before or after installing.
 */
#include "shell/ShellEventReactions.h"

#include "shell/AppObject.h"
#include "core/ProgramListeners.h"
#include "model/ProjektConstruction.h"

#include "core/ServiceSeams.h"

#include <atomic>
#include <mutex>

namespace {

// Each of these holds the id of a registered reaction; 0 means none is installed.
std::atomic<int> g_hiddenDialogsReaction{0};
std::atomic<int> g_playStateReaction{0};
std::atomic<int> g_projectReaction{0};
std::atomic<int> g_objectReaction{0};
std::atomic<int> g_markerReaction{0};

// Guards both hook tables, g_hooks and g_listHooks.
std::mutex g_hooksLock;
DisplayModeEventHooks g_hooks{}; // set at start-up
ObjectsListHooks g_listHooks{};  // set at start-up

// Returns a copy so that the lock is released before a hook runs. A hook may therefore set new
// hooks without blocking itself; a call already under way keeps the old table.
DisplayModeEventHooks Hooks() {
    std::lock_guard<std::mutex> guard(g_hooksLock);
    return g_hooks;
}

void OnPlayState(TProgramEvent event, ProjektInfo* project, void*, intptr_t) {
    if (event != PE_PLAY_ABOUT_TO_START && event != PE_PLAY_STOPPED)
        return;
    if (const DisplayModeEventHooks h = Hooks(); h.onPlayState)
        h.onPlayState(project, event);
}

void OnProject(TProgramEvent event, ProjektInfo* project, void*, intptr_t) {
    if (event != PE_PROJECT_FORMAT_CHANGED)
        return;
    if (const DisplayModeEventHooks h = Hooks(); h.onFormatChanged)
        h.onFormatChanged(project);
}

ObjectsListHooks ListHooks() {
    std::lock_guard<std::mutex> guard(g_hooksLock);
    return g_listHooks;
}

void OnObject(TProgramEvent event, ProjektInfo*, void* subject, intptr_t) {
    if (event != PE_OBJECT_PRESSED && event != PE_OBJECT_CLICKED)
        return;
    const ObjectsListHooks h = ListHooks();
    // The pointers are tested before isOpen is called, so a partly filled table is passed over.
    // The cast relies on both events carrying a PlayListEntry as their subject.
    if (subject && h.isOpen && h.selectObject && h.isOpen())
        h.selectObject(static_cast<PlayListEntry*>(subject));
}

void OnMarker(TProgramEvent event, ProjektInfo*, void* subject, intptr_t) {
    if (event != PE_MARKER_HIT && event != PE_MARKER_MOVED)
        return;
    const ObjectsListHooks h = ListHooks();
    // The same order as in OnObject, but here the subject must be a MarkerListEntry.
    if (subject && h.isOpen && h.selectMarker && h.isOpen())
        h.selectMarker(static_cast<MarkerListEntry*>(subject));
}

void OnApplicationState(TProgramEvent event, ProjektInfo*, void*, intptr_t) {
    // Every suppressed requester asks again.
    if (event == PE_APP_CLEAR_HIDDEN_DIALOGS)
        CNelk4App::ClearSettingSection("Hidden Dialogs");
}

bool IsOpenProject(ProjektInfo* project) {
    return IsOpenArrangement(project) || IsOpenSampleProjekt(project);
}

} // namespace

void SetDisplayModeEventHooks(const DisplayModeEventHooks* hooks) {
    NoteServiceSeam("SetDisplayModeEventHooks", hooks != nullptr);
    std::lock_guard<std::mutex> guard(g_hooksLock);
    // Null stores an empty table, whose null members the handlers take as "no hook".
    g_hooks = hooks ? *hooks : DisplayModeEventHooks{};
    NoteServiceTable("SetDisplayModeEventHooks", &g_hooks);
}

void SetObjectsListHooks(const ObjectsListHooks* hooks) {
    NoteServiceSeam("SetObjectsListHooks", hooks != nullptr);
    std::lock_guard<std::mutex> guard(g_hooksLock);
    g_listHooks = hooks ? *hooks : ObjectsListHooks{};
    NoteServiceTable("SetObjectsListHooks", &g_listHooks);
}

// Does not ask isOpen first, unlike the selection handlers: the reopen hook is called whether or
// not the window is there.
void ReopenObjectsListWindow() {
    if (const ObjectsListHooks h = ListHooks(); h.reopen)
        h.reopen();
}

void InstallShellEventReactions() {
    // A nonzero id means the reaction is already in place, so a second call does not register it
    // twice and events are not handled double.
    if (g_hiddenDialogsReaction.load() == 0)
        g_hiddenDialogsReaction.store(AddProgramEventReaction(PEK_APPLICATION_STATE, OnApplicationState));
    if (g_playStateReaction.load() == 0)
        g_playStateReaction.store(AddProgramEventReaction(PEK_PLAY_STATE, OnPlayState));
    if (g_projectReaction.load() == 0)
        g_projectReaction.store(AddProgramEventReaction(PEK_PROJECT, OnProject));
    if (g_objectReaction.load() == 0)
        g_objectReaction.store(AddProgramEventReaction(PEK_OBJECT, OnObject));
    if (g_markerReaction.load() == 0)
        g_markerReaction.store(AddProgramEventReaction(PEK_MARKER, OnMarker));
    SetOpenProjectTest(IsOpenProject);
}

void RemoveShellEventReactions() {
    // The exchange fetches the id and clears it in one step, so an id is removed only once. A
    // repeated call finds 0 and skips it, and a later InstallShellEventReactions can register
    // afresh.
    for (std::atomic<int>* reaction :
         {&g_hiddenDialogsReaction, &g_playStateReaction, &g_projectReaction, &g_objectReaction, &g_markerReaction})
        if (int id = reaction->exchange(0))
            RemoveProgramEventReaction(id);
    SetOpenProjectTest(nullptr);
}
