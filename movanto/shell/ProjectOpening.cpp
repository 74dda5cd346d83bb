#include "shell/ProjectOpening.h"

#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "shell/RecentFiles.h"

namespace {
// Without document views: failures are reported, the arrangement is made directly and not handed
// to the disc project, and the start-up asks nothing.
constexpr DWORD kOpenLoadFlags = PLF_REPORT | PLF_NOT_TO_DISC;
constexpr DWORD kOpenOptions = PLO_QUIET;
TProjectOpeningHooks g_hooks{}; // GUI thread only
} // namespace

void SetProjectOpeningHooks(const TProjectOpeningHooks* hooks) {
    NoteServiceSeam("SetProjectOpeningHooks", hooks != nullptr && hooks->openDocument != nullptr);
    g_hooks = hooks ? *hooks : TProjectOpeningHooks{};
    NoteServiceTable("SetProjectOpeningHooks", &g_hooks);
}

ProjektInfo* OpenProjectFile(const char* path) {
    if (!path || !*path)
        return nullptr;
    ProjektInfo* p = g_hooks.openDocument ? g_hooks.openDocument(path)
                                          : LoadProjektFileDefault(path, nullptr, kOpenLoadFlags, kOpenOptions);
    if (!p) {
        GlobalLogPrintfOwnLevel("open: %s could not be read", path);
        return nullptr;
    }
    GlobalLogPrintfOwnLevel("open: %s loaded: %s \"%s\"%s, %d tracks, length %d, %d markers, %d ranges", path,
                            p->pi_Type == PI_TYPE_ARRANGEMENT ? "arrangement" : "wave project",
                            p->pi_FileName, p->pi_View ? " in its document window" : "",
                            static_cast<int>(p->pi_SampleInfoList.count),
                            static_cast<int>(p->pi_Size), static_cast<int>(p->pi_CursorList.count),
                            static_cast<int>(p->pi_RangeList.count));
    return p;
}

bool OpenProjectFileForStartUp(const char* path) {
    if (!OpenProjectFile(path))
        return false;
    // What was opened comes first in the recent files, under the name it was opened by.
    AddToRecentFileList(path);
    return true;
}
