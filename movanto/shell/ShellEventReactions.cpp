#include "shell/ShellEventReactions.h"

#include "core/AppServices.h"
#include "core/ProgramListeners.h"
#include "model/ProjektConstruction.h"

#include <atomic>

namespace {

std::atomic<int> g_hiddenDialogsReaction{0};

void OnApplicationState(TProgramEvent event, ProjektInfo*, void*, intptr_t) {
    // Every suppressed requester asks again.
    if (event == PE_APP_CLEAR_HIDDEN_DIALOGS)
        CNelk4App::ClearSettingSection("Hidden Dialogs");
}

bool IsOpenProject(ProjektInfo* project) {
    return IsOpenArrangement(project) || IsOpenSampleProjekt(project);
}

} // namespace

void InstallShellEventReactions() {
    if (g_hiddenDialogsReaction.load() == 0)
        g_hiddenDialogsReaction.store(AddProgramEventReaction(PEK_APPLICATION_STATE, OnApplicationState));
    SetOpenProjectTest(IsOpenProject);
}

void RemoveShellEventReactions() {
    if (int id = g_hiddenDialogsReaction.exchange(0))
        RemoveProgramEventReaction(id);
    SetOpenProjectTest(nullptr);
}
