/*
 * Finds a LADSPA plug-in by file name and unique id and runs one instance of it on separate
 * channel buffers. Find has to succeed first: it keeps the library loaded and sorts the port
 * numbers into control and audio, input and output. Open then creates an instance and ties its
 * control ports to vectors held by the object. Run copies the caller's control values into those
 * vectors, points the audio ports at the caller's buffers and processes one block. Close ends the
 * instance but leaves the library loaded, so Open can follow again.
 */
#include "LadspaPlugin.h"

#include <dlfcn.h>

#include <cstdlib>
#include <sstream>

CLadspaPlugin::~CLadspaPlugin() {
    // The instance goes before the library, because deactivate and cleanup are code inside it.
    Close();
    if (module)
        dlclose(module);
}

bool CLadspaPlugin::Find(const char* file, unsigned long id, size_t audioIns, size_t audioOuts,
                         size_t controls) {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("LADSPA_PATH")) {
        std::stringstream list(env);
        for (std::string d; std::getline(list, d, ':');)
            if (!d.empty())
                dirs.push_back(d);
    }
    dirs.push_back("/usr/lib/ladspa");
    for (const std::string& dir : dirs) {
        void* m = dlopen((dir + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m)
            continue;
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(m, "ladspa_descriptor"));
        const LADSPA_Descriptor* d = nullptr;
        // The loop ends on a match or on the null that closes the plug-in's list, so a non-null d
        // afterwards is the wanted one.
        for (unsigned long i = 0; fn && (d = fn(i)); ++i)
            if (d->UniqueID == id)
                break;
        if (!d) {
            dlclose(m);
            continue;
        }
        std::vector<unsigned long> ci, co, ai, ao;
        for (unsigned long p = 0; p < d->PortCount; ++p) {
            const LADSPA_PortDescriptor pd = d->PortDescriptors[p];
            const bool input = LADSPA_IS_PORT_INPUT(pd);
            if (LADSPA_IS_PORT_CONTROL(pd))
                (input ? ci : co).push_back(p);
            else
                (input ? ai : ao).push_back(p);
        }
        // The counts must match exactly, since Run reads that many entries from the caller's
        // arrays.
        if (ci.size() != controls || ai.size() != audioIns || ao.size() != audioOuts) {
            dlclose(m);
            continue;
        }
        module = m;
        descriptor = d;
        controlIns = ci, controlOuts = co, audioInPorts = ai, audioOutPorts = ao;
        controlValues.assign(ci.size(), 0.0f);
        controlSink.assign(co.size(), 0.0f);
        return true;
    }
    return false;
}

bool CLadspaPlugin::Open(unsigned long rate) {
    Close();
    if (!descriptor || rate == 0)
        return false;
    handle = descriptor->instantiate(descriptor, rate);
    if (!handle)
        return false;
    // The plug-in keeps these addresses, so neither vector may be resized while an instance
    // exists.
    for (size_t i = 0; i < controlIns.size(); ++i)
        descriptor->connect_port(handle, controlIns[i], &controlValues[i]);
    for (size_t i = 0; i < controlOuts.size(); ++i)
        descriptor->connect_port(handle, controlOuts[i], &controlSink[i]);
    if (descriptor->activate)
        descriptor->activate(handle);
    return true;
}

void CLadspaPlugin::Close() {
    if (!handle)
        return;
    if (descriptor->deactivate)
        descriptor->deactivate(handle);
    descriptor->cleanup(handle);
    handle = nullptr;
}

void CLadspaPlugin::Run(const float* controls, float* const* in, float* const* out, unsigned long frames) {
    if (!handle)
        return;
    for (size_t i = 0; i < controlValues.size(); ++i)
        controlValues[i] = controls[i];
    for (size_t i = 0; i < audioInPorts.size(); ++i)
        descriptor->connect_port(handle, audioInPorts[i], in[i]);
    for (size_t i = 0; i < audioOutPorts.size(); ++i)
        descriptor->connect_port(handle, audioOutPorts[i], out[i]);
    descriptor->run(handle, frames);
}
