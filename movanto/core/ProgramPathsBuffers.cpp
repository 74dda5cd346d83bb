// The program-wide folder buffers: 260 characters each, filled from the settings at start-up and
// replaced by the explorer's folder buttons and the settings dialog.
#include "core/ProgramPaths.h"

#include <cstring>
#include <mutex>

namespace {

struct TFolderBuffer {
    char text[MAX_PATH] = "";
};

std::mutex g_BufferLock;

// Copies at most 259 characters and the terminator.
void Store(TFolderBuffer& buffer, const char* path) {
    std::lock_guard<std::mutex> lock(g_BufferLock);
    if (!path) {
        buffer.text[0] = '\0';
        return;
    }
    size_t n = std::strlen(path);
    if (n > MAX_PATH - 1)
        n = MAX_PATH - 1;
    std::memcpy(buffer.text, path, n);
    buffer.text[n] = '\0';
}

TFolderBuffer g_OwnVideos, g_OwnMusic, g_Frames, g_VideoEffects, g_Visuals, g_Download, g_LastDownload,
    g_AlternateImport, g_AltHD;

} // namespace

const char* GetOwnVideosFolder() {
    return g_OwnVideos.text;
}
void SetOwnVideosFolder(const char* path) {
    Store(g_OwnVideos, path);
}
const char* GetOwnMusicFolder() {
    return g_OwnMusic.text;
}
void SetOwnMusicFolder(const char* path) {
    Store(g_OwnMusic, path);
}
const char* GetFramesFolder() {
    return g_Frames.text;
}
void SetFramesFolder(const char* path) {
    Store(g_Frames, path);
}
const char* GetVideoEffectsButtonFolder() {
    return g_VideoEffects.text;
}
void SetVideoEffectsFolder(const char* path) {
    Store(g_VideoEffects, path);
}
const char* GetVisualsFolder() {
    return g_Visuals.text;
}
void SetVisualsFolder(const char* path) {
    Store(g_Visuals, path);
}
const char* GetDownloadDirectory() {
    return g_Download.text;
}
void SetDownloadDirectory(const char* path) {
    Store(g_Download, path);
}
const char* GetAlternateImportDirectory() {
    return g_AlternateImport.text;
}
void SetAlternateImportDirectory(const char* path) {
    Store(g_AlternateImport, path);
}
const char* GetAltHDDirectory() {
    return g_AltHD.text;
}
void SetAltHDDirectory(const char* path) {
    Store(g_AltHD, path);
}
const char* GetLastDownloadDirectory() {
    return g_LastDownload.text;
}

void SetLastDownloadDirectory(const char* path) {
    if (!path)
        return;
    size_t n = std::strlen(path);
    if (n >= MAX_PATH)
        return;
    if (n == 0) {
        Store(g_LastDownload, "");
        return;
    }
    char folder[MAX_PATH + 1];
    std::memcpy(folder, path, n + 1);
    if (folder[n - 1] != '/' && folder[n - 1] != '\\') {
        // The separator must fit as well; a name it does not fit with is not taken.
        if (n + 1 > MAX_PATH - 1)
            return;
        folder[n] = '/';
        folder[n + 1] = '\0';
    }
    Store(g_LastDownload, folder);
}
