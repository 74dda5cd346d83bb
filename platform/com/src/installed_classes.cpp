#include "installed_classes.h"

namespace {

struct InstalledClass {
    CLSID clsid;
    const char* module;
};

constexpr InstalledClass kInstalled[] = {
    // The X10 remote-control bridge.
    {{0xE1F09F1F, 0x1628, 0x4819, {0x9C, 0x46, 0x4F, 0x76, 0x7B, 0x43, 0x19, 0x7A}}, "x10bridge.dll"},
    // The streaming reader behind web streams.
    {{0x35465706, 0xE211, 0x11D3, {0x8B, 0x87, 0xC2, 0x95, 0xF9, 0x09, 0x46, 0x0A}}, "woxstreamread.dll"},
};

} // namespace

const char* com::InstalledServerModule(REFCLSID clsid) {
    for (const InstalledClass& c : kInstalled)
        if (c.clsid == clsid)
            return c.module;
    return nullptr;
}
