#include "project/MovieDiscLink.h"

#include "RuViCore/CoreFile.h"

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
}

int32_t GetDiscMovieCount() {
    return g_movies;
}
