#include "project/MovieDiscLink.h"

#include "core/TextHelpers.h"
#include "project/MovieFiles.h"
#include "project/ProjectWriter.h"
#include "RuViCore/CoreFile.h"

#include <cstdio>
#include <cstring>

namespace {
DiscProjectInfo g_disc;
int32_t g_movies = 0;
} // namespace

DiscProjectInfo* GetDiscProjectInfo() {
    return &g_disc;
}

void ResetDiscProjectInfo() {
    g_disc = DiscProjectInfo();
    g_movies = 0;
}

void* GetProjectRestore() {
    return nullptr;
}

BOOL LoadVideoDiscFromChunk(HMMIO file, const MMCKINFO& chunk, const char* path) {
    std::vector<uint8_t> block(chunk.cksize);
    const int32_t n = static_cast<int32_t>(chunk.cksize);
    if (n && CoreFileRead(file, block.data(), n, path, 1) != n)
        return FALSE;
    g_disc.dpi_DiscBlock.swap(block);
    g_disc.dpi_HasDiscBlock = true;
    return TRUE;
}

void ApplyDiscProjectTexts(const char*, const char* dpls, const char* dpes, const char* dpsh) {
    const char* texts[3] = {dpls, dpes, dpsh};
    for (int i = 0; i < 3; ++i)
        g_disc.dpi_Texts[i] = texts[i] ? texts[i] : "";
}

void AddLoadedMovieToDisc(ProjektInfo*) {
    ++g_movies;
    ++g_disc.dpi_ChangeCounter;
}

int32_t GetDiscMovieCount() {
    return g_movies;
}

namespace {

const char* NoDiscProjectText() {
    return LoadResStringDefault(IDS_NO_DISC_PROJECT, "-- NO DISC PROJECT --");
}

} // namespace

const char* GetDiscProjectFileName() {
    return HasDiscProject() ? g_disc.dpi_FileName : NoDiscProjectText();
}

void SetDiscProjectFileName(const char* name) {
    std::snprintf(g_disc.dpi_FileName, sizeof g_disc.dpi_FileName, "%s", name ? name : "");
}

const char* GetDiscProjectFolder() {
    return HasDiscProject() ? g_disc.dpi_Folder : NoDiscProjectText();
}

void SetDiscProjectFolder(const char* folder) {
    std::snprintf(g_disc.dpi_Folder, sizeof g_disc.dpi_Folder, "%s", folder ? folder : "");
}

bool HasDiscProject() {
    return g_disc.dpi_FileName[0] != '\0';
}

bool DiscProjectCarriesArrangements() {
    return g_movies > 0;
}

int SaveVIPWithDiscProject(DiscProjectInfo* disc, const char* path, uint32_t flags) {
    if (!disc || !path || !*path || std::strlen(path) >= MAX_PATH)
        return 0;
    CProjectSaveFile save(path);
    HMMIO file = save.Open();
    if (!file || !WriteMovieFile(disc, path, file, flags, nullptr) || !save.Commit())
        return 0;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    SplitPathFolderFile(path, folder, name);
    SetDiscProjectFolder(folder);
    SetDiscProjectFileName(name);
    disc->dpi_ChangeCounter = 0;
    return 1;
}
