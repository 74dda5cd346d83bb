// One LADSPA plug-in as an in-place audio transform filter: 16-bit PCM or float at any rate
// with exactly the plug-in's channel count, its input control ports kept through IPersistStream.
#pragma once

#include "LadspaScan.h"
#include "dshow/streams.h"

#include <vector>

namespace dxladspa {

// The control values by index, for a property page and for tests.
DEFINE_GUID(IID_ILadspaControls, 0x6C610001, 0x6C61, 0x6473, 0x70, 0x61, 0x2D, 0x63, 0x74, 0x72, 0x6C, 0x73);
struct ILadspaControls : public IUnknown {
    virtual const Plugin* GetPlugin() = 0;
    virtual unsigned long GetSampleRate() = 0;
    virtual float GetControl(unsigned index) = 0; // index among the input control ports
    virtual HRESULT SetControl(unsigned index, float value) = 0;

protected:
    ~ILadspaControls() = default;
};

class LadspaFilter final : public CTransInPlaceFilter,
                           public IPersistStream,
                           public ISpecifyPropertyPages,
                           public ILadspaControls {
public:
    static constexpr unsigned kChunkFrames = 1024;

    LadspaFilter(const Plugin* plugin, IUnknown* outer, HRESULT* result);
    ~LadspaFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;

    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT SetMediaType(PIN_DIRECTION dir, const CMediaType* mt) override;
    HRESULT Transform(IMediaSample* sample) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // IPersistStream: unique id, control count, the control values as floats.
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* stream) override;
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;

    // One generic page for every 12 input control ports.
    STDMETHODIMP GetPages(CAUUID* pages) override;

    const Plugin* GetPlugin() override { return m_plugin; }
    unsigned long GetSampleRate() override { return m_rate ? m_rate : 44100; }
    float GetControl(unsigned index) override;
    HRESULT SetControl(unsigned index, float value) override;

private:
    // A new instance at the connected rate, its ports connected, the controls applied.
    HRESULT Instantiate(unsigned long rate);
    void FreeInstance();

    const Plugin* m_plugin;
    LADSPA_Handle m_instance = nullptr;
    bool m_activated = false;
    unsigned long m_rate = 0;
    bool m_float = false; // else 16-bit PCM
    bool m_dirty = false;
    std::vector<float> m_controls; // input control ports, in port order
    // Controls still at a default given in multiples of the sample rate: set again for each rate
    // the filter connects at, until a value is set or loaded.
    std::vector<bool> m_followsRate;
    std::vector<float> m_scratch; // output control ports
    std::vector<float> m_in;      // channels x kChunkFrames
    std::vector<float> m_out;
    CCritSec m_controlLock;
};

} // namespace dxladspa
