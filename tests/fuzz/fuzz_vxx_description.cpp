// Plug-in description files come with plug-ins from anywhere: reading any bytes, as a ".VXX" and as
// a 3D file, must end in a description or a refusal, with its texts terminated inside their fields
// and a module name that names no folder.
#include "vfx/VfxPluginHost.h"

#include "FuzzScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = fuzzscratch::Folder("movanto-fuzz-vxx");
    const char* text = reinterpret_cast<const char*>(data);
    for (const char* extension : {".VXX", ".T3D"}) {
        VfxPluginDescription d;
        const bool valid = ReadPluginDescriptionText(text, int32_t(size), extension, &d);
        if (std::memchr(d.displayName, 0, sizeof d.displayName) == nullptr ||
            std::memchr(d.comDll, 0, sizeof d.comDll) == nullptr || std::strpbrk(d.comDll, "/\\"))
            std::abort();
        if (valid && d.pluginType != VFX_TYPE_TRANSITION && d.pluginType != VFX_TYPE_SINGLEFX)
            std::abort();
        if (valid && d.creation == VFX_CREATE_COMDLL && !d.comDll[0])
            std::abort();
    }
    // The same bytes as a file.
    const std::string path = folder + "fuzz.VXX";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        VfxPluginDescription d;
        ReadPluginDescription(path.c_str(), &d);
        IsVideoEffectPluginFile(path.c_str());
    }
    return 0;
}
