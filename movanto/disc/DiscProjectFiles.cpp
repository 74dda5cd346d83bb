#include "disc/DiscProjectFiles.h"

#include "disc/DiscEncoderSettings.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscTypes.h"

#include <cstdio>
#include <cstring>

namespace {

// The file in work while the component reads or writes it (the component's callback 34 then
// leaves the encoder settings to the movie reader).
class FileInWork {
public:
    explicit FileInWork(const char* path) { SetDiscProjectFileInWork(path); }
    ~FileInWork() { SetDiscProjectFileInWork(nullptr); }
    FileInWork(const FileInWork&) = delete;
    FileInWork& operator=(const FileInWork&) = delete;
};

int ServiceLoadDisc(const char* path, HMMIO file) {
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("LoadVideoDiscFromChunk"))
        return -1;
    return LoadDiscFromChunk(path, file);
}

int ServiceSaveDisc(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag) {
    if (!IsDiscMakerLoaded() || !FindDiscMakerExport("SaveVideoDiscToChunk") || !GetDiscProjectHandle(disc))
        return -1;
    return SaveDiscToChunk(disc, path, file, flag);
}

HRESULT ServiceSaveSettings(const char* path, HMMIO file) {
    if (!GetDiscEncoderModule())
        return -1;
    return SaveDiscEncoderSettings(path, file);
}

const DiscChunkServices kServices = {
    &ServiceLoadDisc,
    &ServiceSaveDisc,
    [](const char* path, const char* dpls, const char* dpes, const char* dpsh) {
        return LoadDiscEncoderSettings(path, dpls, dpes, dpsh);
    },
    &ServiceSaveSettings,
};

} // namespace

TDiscProjectFileInfo MakeDiscProjectFileInfo(const char* path, bool forRestore) {
    TDiscProjectFileInfo info;
    std::memset(&info, 0, sizeof info);
    std::snprintf(info.path, sizeof info.path, "%s", path ? path : "");
    info.marker = 63;
    info.forRestore = forRestore ? 1 : 0;
    return info;
}

int LoadDiscFromChunk(const char* path, HMMIO file) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!path || !file || !disc)
        return 0;
    auto load = DiscMakerExport<PFN_VideoDiscChunk>("LoadVideoDiscFromChunk");
    if (!load)
        return 0;
    TDiscProjectFileInfo info = MakeDiscProjectFileInfo(path, false);
    FileInWork inWork(path);
    const int32_t r = load(GetDiscProjectHandle(disc), file, path, 0, &info);
    if (r != 0)
        LogDiscMaker("the disc of %s was not read (%d)", path, r);
    return r == 0 ? 1 : 0;
}

int SaveDiscToChunk(DiscProjectInfo* disc, const char* path, HMMIO file, int32_t flag) {
    if (!disc || !path || !file)
        return 0;
    auto save = DiscMakerExport<PFN_VideoDiscChunk>("SaveVideoDiscToChunk");
    if (!save)
        return 0;
    TDiscProjectFileInfo info = MakeDiscProjectFileInfo(path, false);
    FileInWork inWork(path);
    const int32_t r = save(GetDiscProjectHandle(disc), file, path, flag, &info);
    if (r != 0)
        LogDiscMaker("the disc was not written into %s (%d)", path, r);
    return r == 0 ? 1 : 0;
}

void ConnectDiscToProjectFiles(bool connect) {
    SetDiscChunkServices(connect ? &kServices : nullptr);
}
