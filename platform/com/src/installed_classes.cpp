#include "installed_classes.h"

#include <strings.h>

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
    // The XML document object.
    {{0x13255C0E, 0x65B5, 0x4DDF, {0x92, 0x0A, 0xC7, 0x46, 0x1F, 0x09, 0xEA, 0x38}}, "msxml.dll"},
};

struct InstalledProgId {
    const char* progId;
    CLSID clsid;
};

// The XML document object answers under each name the explorer tries.
constexpr CLSID kXmlDocument = {0x13255C0E, 0x65B5, 0x4DDF, {0x92, 0x0A, 0xC7, 0x46, 0x1F, 0x09, 0xEA, 0x38}};
constexpr InstalledProgId kProgIds[] = {
    {"Msxml2.DOMDocument.4.0", kXmlDocument}, {"MSXML2.DOMDocument", kXmlDocument},
    {"MSXML2.DOMDocument.3.0", kXmlDocument}, {"MSXML.DOMDocument", kXmlDocument},
    {"Microsoft.XMLDOM", kXmlDocument},
};

} // namespace

const char* com::InstalledServerModule(REFCLSID clsid) {
    for (const InstalledClass& c : kInstalled)
        if (c.clsid == clsid)
            return c.module;
    return nullptr;
}

bool com::InstalledProgIdClass(const char* progId, CLSID* clsid) {
    for (const InstalledProgId& p : kProgIds)
        if (strcasecmp(p.progId, progId) == 0) {
            *clsid = p.clsid;
            return true;
        }
    return false;
}
