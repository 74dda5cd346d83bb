// A LADSPA plug-in of Debian's folder (LADSPA_PATH first) loaded in the benchmark's own process:
// ports found by name, control values kept here, run() over separate channel buffers.
#pragma once

#include <dlfcn.h>
#include <ladspa.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchpeer {

class CLadspaPlugin {
public:
    CLadspaPlugin(const char* library, const char* label) {
        const char* path = std::getenv("LADSPA_PATH");
        std::string dir = path && *path ? path : "/usr/lib/ladspa";
        m_module = dlopen((dir + "/" + library).c_str(), RTLD_NOW);
        if (!m_module)
            return;
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(m_module, "ladspa_descriptor"));
        for (unsigned long i = 0; fn && (m_d = fn(i)); ++i)
            if (std::strcmp(m_d->Label, label) == 0)
                break;
        if (m_d)
            m_controls.assign(m_d->PortCount, 0.0f);
    }
    ~CLadspaPlugin() {
        if (m_h)
            m_d->cleanup(m_h);
        if (m_module)
            dlclose(m_module);
    }
    CLadspaPlugin(const CLadspaPlugin&) = delete;
    CLadspaPlugin& operator=(const CLadspaPlugin&) = delete;

    bool Open(unsigned long rate) {
        if (!m_d)
            return false;
        m_h = m_d->instantiate(m_d, rate);
        if (!m_h)
            return false;
        for (unsigned long p = 0; p < m_d->PortCount; ++p)
            if (LADSPA_IS_PORT_CONTROL(m_d->PortDescriptors[p]))
                m_d->connect_port(m_h, p, &m_controls[p]);
        if (m_d->activate)
            m_d->activate(m_h);
        return true;
    }
    // The port whose name contains the text; -1 when there is none.
    long Port(const char* name) const {
        for (unsigned long p = 0; m_d && p < m_d->PortCount; ++p)
            if (std::strstr(m_d->PortNames[p], name))
                return static_cast<long>(p);
        return -1;
    }
    void Set(const char* name, float value) {
        long p = Port(name);
        if (p >= 0)
            m_controls[static_cast<size_t>(p)] = value;
    }
    void Connect(const char* name, float* data) {
        long p = Port(name);
        if (p >= 0)
            m_d->connect_port(m_h, static_cast<unsigned long>(p), data);
    }
    void Run(unsigned long frames) { m_d->run(m_h, frames); }
    // Connects the named stereo ports to channel buffers of `frames` frames kept here.
    void ConnectStereo(const char* inL, const char* inR, const char* outL, const char* outR, int frames) {
        for (auto& b : m_stereo)
            b.assign(static_cast<size_t>(frames), 0.0f);
        const char* names[4] = {inL, inR, outL, outR};
        for (int i = 0; i < 4; ++i)
            Connect(names[i], m_stereo[i].data());
    }
    // RunInterleaved over the buffers ConnectStereo made.
    void RunStereo(const std::vector<float>& material, int block, int total) {
        RunInterleaved(material, m_stereo[0].data(), m_stereo[1].data(), block, total);
    }
    const float* StereoOutput() const { return m_stereo[2].data(); }
    // Runs over interleaved stereo material in blocks of `block` frames, splitting each block
    // into the connected left and right inputs first, as a host does per callback.
    void RunInterleaved(const std::vector<float>& material, float* inL, float* inR, int block, int total) {
        for (int f = 0; f + block <= total; f += block) {
            for (int i = 0; i < block; ++i) {
                inL[i] = material[2 * static_cast<size_t>(f + i)];
                inR[i] = material[2 * static_cast<size_t>(f + i) + 1];
            }
            Run(static_cast<unsigned long>(block));
        }
    }

private:
    void* m_module = nullptr;
    const LADSPA_Descriptor* m_d = nullptr;
    LADSPA_Handle m_h = nullptr;
    std::vector<LADSPA_Data> m_controls;
    std::vector<float> m_stereo[4]; // left and right input, left and right output
};

} // namespace benchpeer
