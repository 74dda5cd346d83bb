// COM video-effect plug-ins: the instance a holder object keeps, the connector and private data it
// hands the plug-in, the program-wide host object, and the keyframe items of plug-in parameters.
#pragma once

#include "VfxComAbi.h"
#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "vfx/VfxPluginHost.h"

#include <atomic>
#include <array>
#include <cstdint>
#include <vector>

using VfxParameterKey = std::array<uint8_t, 16>;

class CVFXPluginPrivateData final : public IWOXVFXPrivateData {
public:
    CVFXPluginPrivateData() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Allocate(int32_t size, void** buffer) override;
    STDMETHODIMP Reallocate(int32_t size, void** buffer) override;
    STDMETHODIMP Free() override;
    STDMETHODIMP GetBuffer(void** buffer) override;
    STDMETHODIMP GetSize(int32_t* size) override;

private:
    ~CVFXPluginPrivateData();
    std::atomic<ULONG> m_refs{1};
    void* m_buffer = nullptr;
    int32_t m_size = 0;
};
// A new private data holding a copy of the bytes (null for none).
CVFXPluginPrivateData* MakePrivateData(const void* bytes, int32_t size);
CVFXPluginPrivateData* CopyPrivateData(IWOXVFXPrivateData* data);

class CVFXPluginConnector final : public IWOXVFXPluginConnector {
public:
    CVFXPluginConnector(PlayListEntry* holder, const VfxPluginDescription* description)
        : m_holder(holder), m_description(description) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetInputFrame(int32_t input, int32_t reserved, double position,
                               VfxPixelMap** frame) override;
    STDMETHODIMP GetPrivateData(IWOXVFXPrivateData** data) override;
    STDMETHODIMP GetValue(int32_t reserved, VfxInfoRecord* record) override;
    ProjektInfo* Arrangement();
    void SetArrangement(ProjektInfo* arrangement) { m_arrangement = arrangement; }

private:
    ~CVFXPluginConnector();
    std::atomic<ULONG> m_refs{1};
    PlayListEntry* m_holder;
    ProjektInfo* m_arrangement = nullptr;
    CVFXPluginPrivateData* m_private = nullptr;
    const VfxPluginDescription* m_description;
    // The frames GetInputFrame handed out, one per input (0 for the inputs beyond 6), each with
    // its pixel map; they stay until that input is asked again or the connector goes.
    static constexpr int kInputSlots = 7;
    IWOXVideoFrame* m_inputs[kInputSlots] = {};
    VfxPixelMap m_inputMaps[kInputSlots] = {};
    PlayListEntry* MultiInputObject(int32_t input);
};

// The program-wide host object handed to plug-ins.
IWOXVFXPluginHost* GetVfxPluginHost();

class VfxPluginInstance {
public:
    VfxPluginInstance() = default;
    ~VfxPluginInstance() { Destroy(); }
    VfxPluginInstance(const VfxPluginInstance&) = delete;
    VfxPluginInstance& operator=(const VfxPluginInstance&) = delete;

    void Construct(PlayListEntry* holder, ProjektInfo* arrangement = nullptr);
    void ConstructCopy(PlayListEntry* holder, const VfxPluginInstance* source);
    bool Connect(const VfxPluginDescription& description);
    void Destroy();

    void SetRenderPosition(int32_t position); // timeline samples
    int32_t RenderPosition() const { return m_position.load(); }
    void ShowSettings();
    void CloseSettings();
    void SetState(int32_t state);
    int32_t GetPrivateDataSize() const;
    const void* GetPrivateDataBuffer() const;
    bool SetPrivateData(const void* buffer, int32_t size);
    bool IsCapable();
    bool IsSingleCapable();
    // Renders one frame: A and B by the direction, the output over the first frame. True when the
    // plug-in was run or there was nothing to render.
    bool Render(IWOXVideoFrame* a, IWOXVideoFrame* b, IWOXVideoFrame* output);

    const std::vector<VfxParameterKey>& Keys() const { return m_keys; }
    const int32_t* Info() const { return m_info; }
    bool Connected() const { return m_render != nullptr; }
    CVFXPluginConnector* Connector() const { return m_connector; }

    // Creation and the descent through the parameters, for the plug-in object given.
    bool ConnectObject(IUnknown* object);
    void EnumerateParameters();

private:
    HRESULT Create(IUnknown** object);
    PlayListEntry* m_holder = nullptr;
    IWOXVFXRender* m_render = nullptr;
    IWOXVFXPlugin* m_main = nullptr;
    IWOXVFXParameters* m_parameters = nullptr;
    CVFXPluginConnector* m_connector = nullptr;
    std::atomic<int32_t> m_position{0};
    std::vector<VfxParameterKey> m_keys;
    int32_t m_info[4] = {};
    VfxPluginDescription m_description;
    bool m_capable = false, m_asked = false;
    bool m_registered = false;
};

// The instance of an object whose sample carries a description, made and connected on first use.
bool CreateObjectPluginInstance(PlayListEntry* object, ProjektInfo* arrangement = nullptr);

// ---- Keyframes of plug-in parameters ----
// A parameter registered with its default and range; keyframes at holder positions (samples).
void RegisterPluginKeyframeParam(PlayListEntry* holder, const VfxParameterKey& key, double defaultValue,
                                 double minimum, double maximum);
bool SetPluginKeyframe(PlayListEntry* holder, const VfxParameterKey& key, int32_t position, double value);
void ForgetPluginKeyframes(PlayListEntry* holder);

class PluginFxItem {
public:
    PluginFxItem(PlayListEntry* holder, const VfxParameterKey& key);
    bool IsValid() const;
    bool IsAnimated() const;
    double GetValueAt(int32_t position) const; // linear between keyframes, clamped to the range

private:
    PlayListEntry* m_holder;
    VfxParameterKey m_key;
};

// The parameter descriptions a walk may visit before it stops.
#define VFX_MAX_PARAMETERS 4096
