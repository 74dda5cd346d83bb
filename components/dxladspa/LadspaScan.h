// The installed LADSPA plug-ins that work as audio transform filters: one or two audio inputs
// and as many outputs. Found once per process on LADSPA_PATH (else /usr/lib/ladspa).
#pragma once

#include "com/guid.h"

#include <ladspa.h>

#include <string>
#include <vector>

namespace dxladspa {

struct Plugin {
    const LADSPA_Descriptor* descriptor = nullptr;
    CLSID clsid{};
    std::string library;
    unsigned channels = 0;              // audio inputs = audio outputs
    std::vector<unsigned long> audioIn; // port indices, in port order
    std::vector<unsigned long> audioOut;
    std::vector<unsigned long> controlIn;
    std::vector<unsigned long> controlOut;
};

// The class id of a plug-in: the namespace's GUID with the plug-in's unique id in its first field.
CLSID ClsidForUniqueId(unsigned long id);
// Scans on first use; the libraries stay loaded.
const std::vector<Plugin>& Plugins();
const Plugin* FindPlugin(REFCLSID clsid);
// The default value of an input control port from its hints.
float DefaultControlValue(const LADSPA_PortRangeHint& hint, unsigned long sampleRate);
// Scans the given folder list (colon-separated) into out; for tests.
void ScanPath(const std::string& path, std::vector<Plugin>* out);

} // namespace dxladspa
