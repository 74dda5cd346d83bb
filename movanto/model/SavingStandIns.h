// Two calls of the saving and window-title code that placement and the aspect checks make, with
// the least they do until that code lands beside them: the raster-changed event and the caption
// request of a project's windows.
#pragma once

struct ProjektInfo;

// Program event 36 (raster changed) for the project.
void RefreshGridName(ProjektInfo* project);
// The caption of the project's windows is asked to follow its file name.
void UpdateProjektWindowTitles(ProjektInfo* project);
