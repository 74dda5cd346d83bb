/*
 * Passes two project requests on to the listener and caption services, ignoring a null project or,
 * for captions, one without pi_View.
 */
#include "model/SavingStandIns.h"

#include "core/ProgramListeners.h"
#include "model/records/ProjektInfo.h"
#include "model/ViewServices.h"

void RefreshGridName(ProjektInfo* project) {
    if (project)
        NotifyProjectListeners(project, nullptr, 36);
}

void UpdateProjektWindowTitles(ProjektInfo* project) {
    if (project && project->pi_View)
        UpdateProjektCaption(project);
}
