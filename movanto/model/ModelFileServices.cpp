// The registered services of the model's file operations and their failures when empty.
#include "model/ModelFileServices.h"

#include "core/Logger.h"
#include "core/ServiceSeams.h"

#include <mutex>

namespace {
std::mutex g_lock;
TModelFileServices g_services{}; // set at start-up
} // namespace

// Replaces the table as a whole; entries are not merged. A layer that registers only its own
// functions would remove those of the others, so it starts from a copy of the current table. Null
// empties every entry.
void SetModelFileServices(const TModelFileServices* services) {
    NoteServiceSeam("SetModelFileServices", services != nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    g_services = services ? *services : TModelFileServices{};
    NoteServiceTable("SetModelFileServices", &g_services);
}

// Refers to the live table, so a later registration shows through a reference that was kept.
const TModelFileServices& ModelFileServices() {
    return g_services;
}

ProjektInfo* ImportLoadProjektFile(const char* path, int mode, ProjektInfo* parent, DWORD loadFlags,
                                   DWORD options, int32_t loaderValue, float tempo) {
    if (!g_services.loadProjektFile) {
        // A null path is logged as an empty text, because null is no valid argument for %s.
        TraceLog("ImportLoadProjektFile - WARNING no project loader for %s\n", path ? path : "");
        return nullptr;
    }
    return g_services.loadProjektFile(path, mode, parent, loadFlags, options, loaderValue, tempo);
}

// Unlike the two media loaders beside it, this one gives null without a log line when nothing is
// registered.
ProjektInfo* ImportLoadProjektByType(const char* path, DWORD flags, DWORD kinds, DWORD loadBits) {
    return g_services.loadProjektByType ? g_services.loadProjektByType(path, flags, kinds, loadBits)
                                        : nullptr;
}

ProjektInfo* ImportFileNameOldStyle(const char* path, DWORD flags, void* argument, ProjektInfo* arrangement,
                                    float tempo, void* argument2) {
    if (!g_services.importFileNameOldStyle) {
        TraceLog("ImportFileNameOldStyle - WARNING no media import for %s\n", path ? path : "");
        return nullptr;
    }
    return g_services.importFileNameOldStyle(path, flags, argument, arrangement, tempo, argument2);
}

ProjektInfo* ImportConformWaveProjekt(ProjektInfo* arrangement, ProjektInfo* waveProject, float tempo) {
    // The result is then the very pointer passed in, so a caller must not assume that it holds two
    // projects.
    if (!g_services.conformWaveProjekt)
        return waveProject;
    return g_services.conformWaveProjekt(arrangement, waveProject, tempo);
}

int ImportDeleteHDProjektFiles(const char* projectPath, int deleteSamples, const char* sampleName) {
    return g_services.deleteHDProjektFiles
               ? g_services.deleteHDProjektFiles(projectPath, deleteSamples, sampleName)
               : 0;
}

int32_t ImportGetImportType(const char* path, int32_t* surround) {
    // Cleared first, so the caller reads a defined flag even when no service is there to write it.
    if (surround)
        *surround = 0;
    return g_services.getImportType ? g_services.getImportType(path, surround) : 0;
}

bool ImportDeriveHdpName(char* target, const char* mediaPath, DWORD flags) {
    // The name is emptied before anything else, so it holds no old text if no service is
    // registered. A null target gives false without a call.
    if (target)
        target[0] = '\0';
    return g_services.deriveHdpName && target && g_services.deriveHdpName(target, mediaPath, flags);
}

int ImportSaveVideoDescriptionFile(ProjektInfo* project, const char* videoPath) {
    return g_services.saveVideoDescriptionFile ? g_services.saveVideoDescriptionFile(project, videoPath) : 0;
}

void ImportCountUsage(const char* section, const char* name) {
    if (g_services.countUsage)
        g_services.countUsage(section, name);
}

// The answer without a service is 2, since 0 means success and 1 means that the video has nothing
// to extract. The out pointer is cleared beforehand, so it is null in that case.
int ImportExtractAudioOfVideo(const char* videoPath, ProjektInfo* arrangement, ProjektInfo** out) {
    if (out)
        *out = nullptr;
    // Without the media import there is no extraction: a failure, never an empty sound.
    return g_services.extractAudioOfVideo ? g_services.extractAudioOfVideo(videoPath, arrangement, out) : 2;
}
