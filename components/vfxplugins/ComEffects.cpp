// The COM entry of the plug-in modules the program ships, from one source: VFX_COM_EFFECT 1 is the
// dissolve of "dissolve.dll" and "morph.dll", a transition that blends the second picture over the
// first by the position (its keyed parameter "Strength", 0..1, default 1, scales the blend); 3 the
// tile flip of "tiles.dll" (the same parameter scales the position); 2 is "brighten.dll", a single
// effect that scales every byte by its keyed parameter "Gain" (0..2, default 1). Each serves the
// plug-in class through DllGetClassObject.
#include "EffectKernels.h"
#include "VfxComAbi.h"

#include <com/classfactory.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#ifndef VFX_COM_EFFECT
#error "VFX_COM_EFFECT picks the module"
#endif

namespace {

// Builds one reference-counted effect object per compiled module, with VFX_COM_EFFECT choosing at
// compile time its key, value range, accepted category and pixel loop. A render pass runs Begin,
// then SetKeyedValue, SetParameter and AddInput in any order, then Render, then End. These calls
// only store state in the object; the pixels are touched in Render alone. Begin has to come first
// because it drops the collected inputs and puts the keyed value back to its default. The key's
// last byte is the module's digit, so a key from one module is refused by another.
constexpr uint8_t kKey[16] = {'m', 'o', 'v', 'a', 'n', 't', 'o', '.',
                              'v', 'f', 'x', '.', 'k', 'e', 'y', char('0' + VFX_COM_EFFECT)};
constexpr bool kTransition = VFX_COM_EFFECT != 2;
constexpr double kMinimum = 0.0, kMaximum = kTransition ? 1.0 : 2.0, kDefault = 1.0;

bool Same(REFIID a, REFIID b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

bool Usable(const VfxPixelMap* m) {
    return VfxPixelMapUsable(m);
}

class Effect final : public IWOXVFXPlugin,
                     public IWOXVFXRender,
                     public IWOXVFXParameters,
                     public IWOXVFXAttach {
public:
    // IUnknown, shared by the four interfaces.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        // IUnknown is answered with the same pointer as the main interface, since COM compares
        // IUnknown pointers to tell objects apart. The casts matter: each of the four bases has
        // its own address within the object.
        if (Same(riid, IID_IUnknown) || Same(riid, IID_IWOXVFXPluginMain))
            *object = static_cast<IWOXVFXPlugin*>(this);
        else if (Same(riid, IID_IWOXVFXRender))
            *object = static_cast<IWOXVFXRender*>(this);
        else if (Same(riid, IID_IWOXVFXParameters))
            *object = static_cast<IWOXVFXParameters*>(this);
        else if (Same(riid, IID_IWOXVFXAttach))
            *object = static_cast<IWOXVFXAttach*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because m_refs no longer exists once the object has
        // deleted itself.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // The main interface.
    STDMETHODIMP Initialise(int32_t kind) override { return kind == (kTransition ? 2 : 1) ? S_OK : E_FAIL; }
    STDMETHODIMP GetInfo(int32_t, VfxInfoRecord* record) override {
        if (!record || record->size != sizeof(VfxInfoRecord) || !record->value)
            return E_POINTER;
        // A value buffer that is too small or of another type is not written; the request falls
        // through to E_NOTIMPL.
        if (record->id == VFX_INFO_PARAMETER_SET && record->valueType == VFX_VALUE_FOUR_INT32 &&
            record->valueSize >= 16) {
            const int32_t values[4] = {1, 0, 0, VFX_COM_EFFECT};
            std::memcpy(record->value, values, sizeof values);
            return S_OK;
        }
        if ((record->id == VFX_INFO_CAPABLE || record->id == VFX_INFO_SINGLE_CAPABLE) &&
            record->valueType == VFX_VALUE_INT32 && record->valueSize >= 4) {
            *static_cast<int32_t*>(record->value) =
                record->id == VFX_INFO_CAPABLE ? 1 : (kTransition ? 0 : 1);
            return S_OK;
        }
        return E_NOTIMPL;
    }
    STDMETHODIMP Settings(int32_t) override { return S_OK; }
    STDMETHODIMP SetState(int32_t) override { return S_OK; }

    // The render interface.
    STDMETHODIMP Begin(REFGUID category) override {
        // The reset happens even when the category is then refused. Position and length are not
        // reset and carry over from an earlier pass.
        m_inputs = 0;
        m_keyed = kDefault;
        return Same(category, kTransition ? VFX_CATEGORY_TRANSITION : VFX_CATEGORY_SINGLE) ? S_OK
                                                                                           : E_INVALIDARG;
    }
    STDMETHODIMP End() override {
        m_inputs = 0;
        return S_OK;
    }
    STDMETHODIMP SetParameter(int32_t id, int32_t value) override {
        if (id == VFX_PARAM_POSITION)
            m_position = value;
        else if (id == VFX_PARAM_LENGTH)
            m_length = value;
        else
            return E_INVALIDARG;
        return S_OK;
    }
    STDMETHODIMP SetKeyedValue(const uint8_t key[16], int32_t, double value) override {
        // NaN and infinities are refused because clamp would let a NaN through to the rounding in
        // Render. A refused value leaves the stored one as it was.
        if (!key || std::memcmp(key, kKey, 16) != 0 || !std::isfinite(value))
            return E_INVALIDARG;
        // An out-of-range value is limited, not refused: a Gain of 3.0 is stored as 2.0.
        m_keyed = std::clamp(value, kMinimum, kMaximum);
        return S_OK;
    }
    STDMETHODIMP AddInput(const VfxPixelMap* input) override {
        if (!Usable(input) || m_inputs >= 2)
            return E_INVALIDARG;
        // Only the descriptor is copied, so the caller's pixels must stay valid until the last
        // Render that uses them.
        m_input[m_inputs++] = *input;
        return S_OK;
    }
    STDMETHODIMP SetAllocator(IUnknown*, REFGUID) override { return S_OK; }
    STDMETHODIMP Render(VfxPixelMap* output) override {
        if (!Usable(output) || m_inputs < (kTransition ? 2 : 1))
            return E_INVALIDARG;
        const VfxPixelMap& a = m_input[0];
        // The single effect has no second picture; passing the first one twice keeps Common from
        // shrinking the area to an unset map.
        const VfxPixelMap& b = kTransition ? m_input[1] : m_input[0];
        const vfxkernels::Area area = vfxkernels::Common(&a, &b, output);
        // How far the transition is, 0..1, scaled by the keyed strength.
        const double t = m_length > 0 ? std::clamp(double(m_position) / double(m_length), 0.0, 1.0) : 1.0;
        if (VFX_COM_EFFECT == 1) {
            vfxkernels::Blend(area, int32_t(std::lround(t * m_keyed * 65536.0)));
        } else if (VFX_COM_EFFECT == 3) {
            vfxkernels::TileFlip(area, std::lround(t * m_keyed * 65536.0), 65536);
        } else {
            // Gain in 1/256 steps, 0 to 512. At 1.5, g is 384: a byte of 100 becomes 150, while
            // 200 would become 300 and is held at 255 before the cast could wrap it. A gain of 1
            // returns each byte unchanged.
            const int32_t g = int32_t(std::lround(m_keyed * 256.0));
            for (int32_t y = 0; y < area.height; ++y) {
                const uint8_t* pa = vfxkernels::Row(&a, y);
                uint8_t* po = vfxkernels::Row(output, y);
                for (int32_t i = 0; i < area.width * 3; ++i)
                    po[i] = uint8_t(std::min(255, (pa[i] * g + 128) >> 8));
            }
        }
        return S_OK;
    }

    // The parameter interface: one level holding one keyed parameter.
    STDMETHODIMP Enumerate(int32_t next, VfxParameterDescription* d, int32_t level) override {
        if (!d || d->size != sizeof(VfxParameterDescription) || level != 0 || next != 0)
            return E_FAIL;
        // Clearing the record also wipes the caller's size field, so it is written again.
        std::memset(d, 0, sizeof *d);
        d->size = sizeof *d;
        std::memcpy(d->key, kKey, 16);
        std::strcpy(d->name, kTransition ? "Strength" : "Gain");
        return S_OK;
    }
    STDMETHODIMP GetValue(const VfxParameterDescription* d, int32_t kind, VfxInfoRecord* record) override {
        if (!d || std::memcmp(d->key, kKey, 16) != 0 || !record || record->size != sizeof(VfxInfoRecord) ||
            !record->value || record->valueSize < 8)
            return E_INVALIDARG;
        // The type is set here, not checked, so the buffer needs room for a double. The answer is
        // a fixed limit or the default, never the current value, and any unrecognised kind gets
        // the maximum.
        record->valueType = VFX_VALUE_DOUBLE;
        *static_cast<double*>(record->value) = kind == VFX_VALUE_KIND_DEFAULT   ? kDefault
                                               : kind == VFX_VALUE_KIND_MINIMUM ? kMinimum
                                                                                : kMaximum;
        return S_OK;
    }

    // The attach interface: the connector and the host are not needed by these effects.
    STDMETHODIMP Attach(IUnknown*, int32_t) override { return S_OK; }

private:
    // Private, so the object can only live on the heap and end through Release.
    ~Effect() = default;
    // Starts at 1: whoever creates the object already holds a reference.
    std::atomic<ULONG> m_refs{1};
    VfxPixelMap m_input[2] = {};
    int32_t m_inputs = 0;
    int32_t m_position = 0, m_length = 0;
    double m_keyed = kDefault;
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid,
                                                                            void** object) {
    return GetSimpleClassObject(clsid, CLSID_WOXVFXPlugin, riid, object,
                                [] { return new (std::nothrow) Effect; });
}
