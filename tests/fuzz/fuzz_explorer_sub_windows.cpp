// Sub-window locations come from the settings file (the remembered location) and from the page
// buttons: any text gives a layout set of -1 or more, names without "," and an inner location that
// is a part of the text, and a "cl::" location made of the names again gives the same names.
#include "ExplorerV3/ExplorerSubWindows.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& location : {text, "cl::" + text}) {
        if (explorerv3::ParseLayoutSet(location) < -1)
            std::abort();
        const std::string inner = explorerv3::SubWindowInnerLocation(location);
        if (!inner.empty() && location.find(inner) == std::string::npos)
            std::abort();
        const auto names = explorerv3::ParseSubWindowNames(location);
        std::string again = "cl::";
        for (const std::string& name : names) {
            if (name.empty() || name.find(',') != std::string::npos || name.find('(') != std::string::npos)
                std::abort();
            again += name + ",";
        }
        if (explorerv3::ParseSubWindowNames(again) != names)
            std::abort();
    }
    return 0;
}
