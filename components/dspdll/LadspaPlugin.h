// One LADSPA plug-in of the system's plug-in folders, found by file and unique id, run over
// separate channel buffers: its control inputs in port order, its audio ports in port order.
#pragma once

#include <ladspa.h>

#include <string>
#include <vector>

class CLadspaPlugin {
public:
    CLadspaPlugin() = default;
    ~CLadspaPlugin();
    CLadspaPlugin(const CLadspaPlugin&) = delete;
    CLadspaPlugin& operator=(const CLadspaPlugin&) = delete;

    // Looks in LADSPA_PATH (colon-separated), then /usr/lib/ladspa. False when the file or the
    // id is not there or its port counts are not the expected ones.
    bool Find(const char* file, unsigned long id, size_t audioIns, size_t audioOuts, size_t controls);
    bool IsFound() const { return descriptor != nullptr; }
    // A fresh instance at the rate; the earlier one is dropped.
    bool Open(unsigned long rate);
    void Close();
    bool IsOpen() const { return handle != nullptr; }
    // Runs frames through the plug-in; in and out hold one pointer per audio port.
    void Run(const float* controls, float* const* in, float* const* out, unsigned long frames);

private:
    void* module = nullptr;
    const LADSPA_Descriptor* descriptor = nullptr;
    LADSPA_Handle handle = nullptr;
    std::vector<unsigned long> controlIns, controlOuts, audioInPorts, audioOutPorts;
    std::vector<LADSPA_Data> controlValues, controlSink;
};
