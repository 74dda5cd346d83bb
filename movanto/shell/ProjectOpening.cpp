#include "shell/ProjectOpening.h"

#include "core/Logger.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectReader.h"

namespace {
// Without document windows the reader makes the project itself.
constexpr uint32_t kOpenWithoutWindow = 0x10;
} // namespace

ProjektInfo* OpenProjectFile(const char* path) {
    if (!path || !*path)
        return nullptr;
    ProjektInfo* p = LoadProjektFileByType(path, 0, 0, kOpenWithoutWindow);
    if (!p) {
        GlobalLogPrintfOwnLevel("open: %s could not be read", path);
        return nullptr;
    }
    GlobalLogPrintfOwnLevel("open: %s loaded: %s \"%s\", %d tracks, length %d, %d markers, %d ranges", path,
                            p->pi_Type == PI_TYPE_ARRANGEMENT ? "arrangement" : "wave project",
                            p->pi_FileName, static_cast<int>(p->pi_SampleInfoList.count),
                            static_cast<int>(p->pi_Size), static_cast<int>(p->pi_CursorList.count),
                            static_cast<int>(p->pi_RangeList.count));
    return p;
}

bool OpenProjectFileForStartUp(const char* path) {
    return OpenProjectFile(path) != nullptr;
}
