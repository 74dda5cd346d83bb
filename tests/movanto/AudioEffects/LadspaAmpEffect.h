// ladspa-sdk's "amp_stereo" (amp.so, id 1049) wrapped as an effect of ours: stereo float, one
// gain parameter, a preview offset the test sets. Found through LADSPA_PATH like any host would.
#pragma once

#include "AudioEffects/AudioEffect.h"

#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace aetest {

// Loads the module, finds the amp in it and holds at most one running instance. Check Ready first,
// then Open, set gain, Run as often as needed, and Close. Open and Run use the descriptor and
// handle without checking them.
class CLadspaAmp {
public:
    CLadspaAmp() {
        const char* path = std::getenv("LADSPA_PATH");
        std::string dir = path && *path ? path : "/usr/lib/ladspa";
        m_module = dlopen((dir + "/amp.so").c_str(), RTLD_NOW);
        if (!m_module)
            return;
        auto fn = reinterpret_cast<LADSPA_Descriptor_Function>(dlsym(m_module, "ladspa_descriptor"));
        // Walks the descriptors until one matches or fn answers null past the last. In that second
        // case, or without the entry function, m_d ends up null, which is what Ready reports.
        for (unsigned long i = 0; fn && (m_d = fn(i)); ++i)
            if (m_d->UniqueID == 1049 && std::strcmp(m_d->Label, "amp_stereo") == 0)
                break;
        if (m_d)
            for (unsigned long p = 0; p < m_d->PortCount; ++p) {
                // Ports are matched by name, so their order in the plug-in does not matter; an
                // unmatched one keeps its member default.
                const char* n = m_d->PortNames[p];
                if (std::strcmp(n, "Gain") == 0)
                    m_gainPort = p;
                else if (std::strstr(n, "Input (Left)"))
                    m_inL = p;
                else if (std::strstr(n, "Input (Right)"))
                    m_inR = p;
                else if (std::strstr(n, "Output (Left)"))
                    m_outL = p;
                else if (std::strstr(n, "Output (Right)"))
                    m_outR = p;
            }
    }
    ~CLadspaAmp() {
        // The instance goes before the module, because deactivate and cleanup are code inside it.
        Close();
        if (m_module)
            dlclose(m_module);
    }
    bool Ready() const { return m_d != nullptr; }
    bool Open(unsigned long rate) {
        Close();
        m_h = m_d->instantiate(m_d, rate);
        // activate and deactivate are optional in LADSPA and may be null.
        if (m_h && m_d->activate)
            m_d->activate(m_h);
        return m_h != nullptr;
    }
    // Clearing the handle makes a second call harmless, as when a play stop is followed by the
    // destructor.
    void Close() {
        if (m_h) {
            if (m_d->deactivate)
                m_d->deactivate(m_h);
            m_d->cleanup(m_h);
            m_h = nullptr;
        }
    }
    // The plug-in's own run() over separate channel buffers.
    void Run(float* inL, float* inR, float* outL, float* outR, unsigned long frames) {
        // LADSPA ports hold addresses, so the buffers are connected anew for each run and gain is
        // read from this member.
        m_d->connect_port(m_h, m_gainPort, &gain);
        m_d->connect_port(m_h, m_inL, inL);
        m_d->connect_port(m_h, m_inR, inR);
        m_d->connect_port(m_h, m_outL, outL);
        m_d->connect_port(m_h, m_outR, outR);
        m_d->run(m_h, frames);
    }
    LADSPA_Data gain = 1.0f;

private:
    void* m_module = nullptr;
    const LADSPA_Descriptor* m_d = nullptr;
    LADSPA_Handle m_h = nullptr;
    unsigned long m_gainPort = 0, m_inL = 1, m_outL = 2, m_inR = 3, m_outR = 4;
};

// Bridges the interleaved frames of the effect path to the plug-in's separate channels.
class CLadspaAmpEffect : public CAudioEffect {
public:
    CLadspaAmpEffect() : CAudioEffect(0, CAP_ASYNCH | CAP_SYNCH | CAP_STEREO | CAP_FLOAT, nullptr) {
        AddParameter(0, "Gain", 0.0f, 16.0f, 1.0f, 0);
    }
    int32_t GetTypeId() override { return 210; }
    const char* GetName() override { return "Gain"; }
    bool Ready() const { return m_amp.Ready(); }
    // The channel buffers are made here for the play block: processing takes no memory.
    int32_t UserGlobalPlayStart() override {
        // At least one frame, so the buffers are never empty after a start.
        const size_t frames = static_cast<size_t>(std::max(FillBlockFrames(), 1));
        m_l.resize(frames), m_r.resize(frames);
        return m_amp.Open(static_cast<unsigned long>(sampleRate)) ? 0 : -2;
    }
    int32_t UserGlobalPlayStop() override {
        m_amp.Close();
        return 0;
    }
    int32_t UserGetPreviewOffsetInSamples() override { return offsetFrames; }
    int32_t UserSynchronCalc(void* buffer, int32_t bytes, TChannelBufferSet*) override {
        // Without a play start the piece size would be 0 and the loop below would never advance.
        if (m_l.empty())
            return AE_ERR_FAILED;
        auto* f = static_cast<float*>(buffer);
        m_amp.gain = GetParameterValueById(0);
        // A block larger than the buffers made at the play start runs in pieces of them.
        for (unsigned long left = static_cast<unsigned long>(bytes / 8); left > 0;) {
            // With 1024-frame buffers, 20480 bytes are 2560 frames and run as 1024, 1024 and 512.
            const unsigned long frames = std::min<unsigned long>(left, m_l.size());
            for (unsigned long i = 0; i < frames; ++i)
                m_l[i] = f[2 * i], m_r[i] = f[2 * i + 1];
            // The same two buffers serve as input and output.
            m_amp.Run(m_l.data(), m_r.data(), m_l.data(), m_r.data(), frames);
            for (unsigned long i = 0; i < frames; ++i)
                f[2 * i] = m_l[i], f[2 * i + 1] = m_r[i];
            f += 2 * frames;
            left -= frames;
        }
        return 0;
    }
    int32_t offsetFrames = 0;

private:
    CLadspaAmp m_amp;
    std::vector<float> m_l, m_r;
};

} // namespace aetest
