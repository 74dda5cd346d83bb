// What the in-process export benchmarks share: the program's export services set up as
// movanto-export sets them (sample memory, module host, project loader, import controller, media
// builders, frame requests), a fresh folder that receives the exports, and the H.264 module's
// state block of a size and bitrate.
#pragma once

#include "Formate/ModuleHost.h"
#include "Formate/import/ImportModules.h"
#include "audio/samples/SbGlobals.h"
#include "core/ConfiguredDirectories.h"
#include "project/ProjectLoader.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/Video1.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

struct ExportProgram {
    std::string folder;
};

// False when a step fails. The folder is made under /tmp and becomes the export folder.
inline bool StartExportProgram(ExportProgram* p) {
    setenv("MOVANTO_HEADLESS", "1", 0);
    char pattern[] = "/tmp/movanto_bench_batchXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    p->folder = pattern;
    if (!InitSampleBase())
        return false;
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    SetImportModuleHost(GetHostCommObject());
    RegisterProjectLoaderServices();
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    RegisterVideoFrameRequestServices();
    return SUCCEEDED(SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, (p->folder + "/").c_str(), 0));
}

inline void StopExportProgram(ExportProgram* p) {
    StopFileImportController();
    DllPoolShutdown();
    std::system(("rm -rf '" + p->folder + "'").c_str());
}

// The H.264 module's 48-byte state block: size, format code, width, height, rate, 16:9, bitrates,
// sample rate, channels and quality (0: the bitrate rules).
inline std::vector<uint8_t> Mpeg4StatusBlock(uint32_t width, uint32_t height, uint32_t videoBitrate) {
    const uint32_t words[12] = {48, 0x7000000, width, height, 25, 1, 1, videoBitrate, 192000, 48000, 2, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    return std::vector<uint8_t>(bytes, bytes + sizeof words);
}
