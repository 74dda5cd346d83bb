// Tuning spaces, DVB tune requests, locators and the network providers (bdatuning.h).
#include "bdatuning.h"

#include "dshow/DvbMuxFolder.h"
#include "dshow/streams.h"

#include <objbase.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace dshow {

namespace {

#define LONG_PROPERTY(Name, member)                                                                          \
    STDMETHODIMP put_##Name(long value) override {                                                           \
        member = value;                                                                                      \
        return S_OK;                                                                                         \
    }                                                                                                        \
    STDMETHODIMP get_##Name(long* value) override {                                                          \
        if (!value)                                                                                          \
            return E_POINTER;                                                                                \
        *value = member;                                                                                     \
        return S_OK;                                                                                         \
    }

// One locator class for the three systems: the DVB-T and DVB-S interfaces where its kind has them.
class CLocator final : public CUnknown, public IDVBTLocator, public IDVBSLocator {
public:
    enum Kind { Terrestrial, Cable, Satellite };
    explicit CLocator(Kind kind) : CUnknown("CLocator", nullptr), m_kind(kind) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_ILocator)
            return GetInterface(m_kind == Satellite
                                    ? static_cast<ILocator*>(static_cast<IDVBSLocator*>(this))
                                    : static_cast<ILocator*>(static_cast<IDVBTLocator*>(this)),
                                object);
        if (riid == IID_IDVBTLocator && m_kind == Terrestrial)
            return GetInterface(static_cast<IDVBTLocator*>(this), object);
        if (riid == IID_IDVBSLocator && m_kind == Satellite)
            return GetInterface(static_cast<IDVBSLocator*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    LONG_PROPERTY(CarrierFrequency, m_frequency)
    LONG_PROPERTY(InnerFEC, m_innerFec)
    LONG_PROPERTY(InnerFECRate, m_innerFecRate)
    LONG_PROPERTY(OuterFEC, m_outerFec)
    LONG_PROPERTY(OuterFECRate, m_outerFecRate)
    LONG_PROPERTY(Modulation, m_modulation)
    LONG_PROPERTY(SymbolRate, m_symbolRate)
    LONG_PROPERTY(Bandwidth, m_bandwidth)
    LONG_PROPERTY(LPInnerFEC, m_lpInnerFec)
    LONG_PROPERTY(LPInnerFECRate, m_lpInnerFecRate)
    LONG_PROPERTY(HAlpha, m_hAlpha)
    LONG_PROPERTY(Guard, m_guard)
    LONG_PROPERTY(Mode, m_mode)
    LONG_PROPERTY(OtherFrequencyInUse, m_otherFrequency)
    LONG_PROPERTY(SignalPolarisation, m_polarisation)
    LONG_PROPERTY(WestPosition, m_west)
    LONG_PROPERTY(OrbitalPosition, m_orbital)
    LONG_PROPERTY(Azimuth, m_azimuth)
    LONG_PROPERTY(Elevation, m_elevation)
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
    long m_frequency = -1, m_innerFec = -1, m_innerFecRate = -1, m_outerFec = -1, m_outerFecRate = -1,
         m_modulation = -1, m_symbolRate = -1;
    long m_bandwidth = -1, m_lpInnerFec = -1, m_lpInnerFecRate = -1, m_hAlpha = -1, m_guard = -1, m_mode = -1,
         m_otherFrequency = 0;
    long m_polarisation = BDA_POLARISATION_NOT_SET, m_west = 0, m_orbital = -1, m_azimuth = -1,
         m_elevation = -1;
};

class CTuneRequest final : public CUnknown, public IDVBTuneRequest {
public:
    CTuneRequest() : CUnknown("CTuneRequest", nullptr) {}
    ~CTuneRequest() override {
        if (m_locator)
            m_locator->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDVBTuneRequest)
            return GetInterface(static_cast<IDVBTuneRequest*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    LONG_PROPERTY(ONID, m_onid)
    LONG_PROPERTY(TSID, m_tsid)
    LONG_PROPERTY(SID, m_sid)
    STDMETHODIMP put_Locator(ILocator* locator) override {
        if (locator)
            locator->AddRef();
        if (m_locator)
            m_locator->Release();
        m_locator = locator;
        return S_OK;
    }
    STDMETHODIMP get_Locator(ILocator** locator) override {
        if (!locator)
            return E_POINTER;
        *locator = m_locator;
        if (m_locator)
            m_locator->AddRef();
        return m_locator ? S_OK : S_FALSE;
    }

private:
    long m_onid = -1, m_tsid = -1, m_sid = -1;
    ILocator* m_locator = nullptr;
};

class CTuningSpace final : public CUnknown, public IDVBSTuningSpace {
public:
    explicit CTuningSpace(bool satellite) : CUnknown("CTuningSpace", nullptr), m_satellite(satellite) {}
    ~CTuningSpace() override {
        if (m_default)
            m_default->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IDVBTuningSpace || riid == IID_IDVBTuningSpace2 ||
            (riid == IID_IDVBSTuningSpace && m_satellite))
            return GetInterface(static_cast<IDVBSTuningSpace*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP put_NetworkType(LPCOLESTR clsid) override {
        if (!clsid)
            return E_POINTER;
        m_networkType = clsid;
        return S_OK;
    }
    STDMETHODIMP get_NetworkType(LPOLESTR* clsid) override {
        if (!clsid)
            return E_POINTER;
        const size_t bytes = (m_networkType.size() + 1) * sizeof(char16_t);
        *clsid = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!*clsid)
            return E_OUTOFMEMORY;
        std::memcpy(*clsid, m_networkType.c_str(), bytes);
        return S_OK;
    }
    STDMETHODIMP put_FrequencyMapping(LPCOLESTR mapping) override {
        m_mapping = mapping ? mapping : u"";
        return S_OK;
    }
    LONG_PROPERTY(SystemType, m_systemType)
    STDMETHODIMP put_DefaultLocator(ILocator* locator) override {
        if (locator)
            locator->AddRef();
        if (m_default)
            m_default->Release();
        m_default = locator;
        return S_OK;
    }
    STDMETHODIMP CreateTuneRequest(IDVBTuneRequest** request) override {
        if (!request)
            return E_POINTER;
        *request = nullptr;
        return QueryNewObject(new CTuneRequest, IID_IDVBTuneRequest, reinterpret_cast<void**>(request));
    }
    LONG_PROPERTY(NetworkID, m_networkId)
    LONG_PROPERTY(LowOscillator, m_low)
    LONG_PROPERTY(HighOscillator, m_high)
    LONG_PROPERTY(LNBSwitch, m_switch)
    LONG_PROPERTY(SpectralInversion, m_inversion)
    STDMETHODIMP put_InputRange(LPCOLESTR range) override {
        m_range = range ? range : u"";
        return S_OK;
    }

private:
    bool m_satellite;
    std::u16string m_networkType, m_mapping, m_range;
    long m_systemType = 0, m_networkId = -1, m_low = 9750000, m_high = 10600000, m_switch = 11700000,
         m_inversion = 0;
    ILocator* m_default = nullptr;
};

#undef LONG_PROPERTY

class CNetworkProvider;

class CProviderPin final : public CBaseOutputPin {
public:
    CProviderPin(CNetworkProvider* filter, CCritSec* lock, HRESULT* result, const GUID& system);
    HRESULT CheckMediaType(const CMediaType* mt) override {
        return mt && mt->majortype == MEDIATYPE_BDA_NetworkControl && mt->subtype == m_system
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT GetMediaType(int position, CMediaType* mt) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        *mt = CMediaType();
        mt->SetType(&MEDIATYPE_BDA_NetworkControl);
        mt->SetSubtype(&m_system);
        return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        request->cBuffers = std::max<LONG>(request->cBuffers, 1);
        request->cbBuffer = std::max<LONG>(request->cbBuffer, 4);
        if (request->cbAlign < 1)
            request->cbAlign = 1;
        ALLOCATOR_PROPERTIES actual{};
        return allocator->SetProperties(request, &actual);
    }

private:
    GUID m_system;
};

// The tuner behind the provider's pin, with a reference, or null.
IDvbMuxTuning* ConnectedTuner(CBasePin* pin) {
    IPin* other = pin->GetConnected();
    if (!other)
        return nullptr;
    PIN_INFO info{};
    if (FAILED(other->QueryPinInfo(&info)) || !info.pFilter)
        return nullptr;
    IDvbMuxTuning* tuning = nullptr;
    if (FAILED(info.pFilter->QueryInterface(IID_IDvbMuxTuning, reinterpret_cast<void**>(&tuning))))
        tuning = nullptr;
    info.pFilter->Release();
    return tuning;
}

class CNetworkProvider final : public CBaseFilter, public IScanningTuner, public IBDA_TIF_REGISTRATION {
public:
    CNetworkProvider(REFCLSID clsid, DvbDelivery system, HRESULT* result)
        : CBaseFilter("CNetworkProvider", nullptr, &m_filterLock, clsid), m_system(system),
          m_pin(this, &m_filterLock, result, clsid) {}
    ~CNetworkProvider() override {
        if (m_request)
            m_request->Release();
        for (IPin* pin : m_tifs)
            if (pin)
                pin->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IScanningTuner)
            return GetInterface(static_cast<IScanningTuner*>(this), object);
        if (riid == IID_IBDA_TIF_REGISTRATION)
            return GetInterface(static_cast<IBDA_TIF_REGISTRATION*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    STDMETHODIMP put_TuneRequest(IDVBTuneRequest* request) override {
        if (!request)
            return E_POINTER;
        ILocator* locator = nullptr;
        if (request->get_Locator(&locator) != S_OK || !locator)
            return E_INVALIDARG;
        DvbTuneRequest tune;
        tune.system = m_system;
        long frequency = 0, polarisation = 0;
        locator->get_CarrierFrequency(&frequency);
        IDVBSLocator* satellite = nullptr;
        if (SUCCEEDED(locator->QueryInterface(IID_IDVBSLocator, reinterpret_cast<void**>(&satellite)))) {
            satellite->get_SignalPolarisation(&polarisation);
            satellite->Release();
        }
        locator->Release();
        tune.frequencyKHz = frequency;
        tune.polarisation = static_cast<int>(polarisation);
        tune.lnbInput = -1; // the tuner's frequency filter range
        IDvbMuxTuning* tuner = ConnectedTuner(&m_pin);
        if (!tuner)
            return E_FAIL;
        const HRESULT hr = tuner->Tune(&tune);
        tuner->Release();
        if (FAILED(hr))
            return hr;
        std::lock_guard<std::mutex> hold(m_lock);
        request->AddRef();
        if (m_request)
            m_request->Release();
        m_request = request;
        return S_OK;
    }
    STDMETHODIMP get_TuneRequest(IDVBTuneRequest** request) override {
        if (!request)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        *request = m_request;
        if (m_request)
            m_request->AddRef();
        return m_request ? S_OK : S_FALSE;
    }
    STDMETHODIMP get_SignalStrength(long* strength) override {
        if (!strength)
            return E_POINTER;
        *strength = 0;
        IDvbMuxTuning* tuner = ConnectedTuner(&m_pin);
        if (!tuner)
            return S_OK;
        DvbSignal signal;
        tuner->GetSignal(&signal);
        tuner->Release();
        *strength = signal.strength;
        return S_OK;
    }
    STDMETHODIMP RegisterTIFEx(IPin* tifInput, ULONG* context, IUnknown** marshalled) override {
        if (!tifInput || !context)
            return E_POINTER;
        if (marshalled)
            *marshalled = nullptr;
        std::lock_guard<std::mutex> hold(m_lock);
        tifInput->AddRef();
        m_tifs.push_back(tifInput);
        *context = static_cast<ULONG>(m_tifs.size());
        return S_OK;
    }
    STDMETHODIMP UnregisterTIF(ULONG context) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (context == 0 || context > m_tifs.size() || !m_tifs[context - 1])
            return E_INVALIDARG;
        m_tifs[context - 1]->Release();
        m_tifs[context - 1] = nullptr;
        return S_OK;
    }

private:
    CCritSec m_filterLock;
    DvbDelivery m_system;
    CProviderPin m_pin;
    std::mutex m_lock; // guards m_request, m_tifs
    IDVBTuneRequest* m_request = nullptr;
    std::vector<IPin*> m_tifs;
};

CProviderPin::CProviderPin(CNetworkProvider* filter, CCritSec* lock, HRESULT* result, const GUID& system)
    : CBaseOutputPin("CProviderPin", filter, lock, result, u"Antenna Out"), m_system(system) {}

CUnknown* MakeTProvider(IUnknown*, const void*, HRESULT* result) {
    return new CNetworkProvider(CLSID_DVBTNetworkProvider, DvbDelivery::Terrestrial, result);
}
CUnknown* MakeCProvider(IUnknown*, const void*, HRESULT* result) {
    return new CNetworkProvider(CLSID_DVBCNetworkProvider, DvbDelivery::Cable, result);
}
CUnknown* MakeSProvider(IUnknown*, const void*, HRESULT* result) {
    return new CNetworkProvider(CLSID_DVBSNetworkProvider, DvbDelivery::Satellite, result);
}
CUnknown* MakeTuningSpace(IUnknown*, const void*, HRESULT*) {
    return new CTuningSpace(false);
}
CUnknown* MakeSTuningSpace(IUnknown*, const void*, HRESULT*) {
    return new CTuningSpace(true);
}
CUnknown* MakeTLocator(IUnknown*, const void*, HRESULT*) {
    return new CLocator(CLocator::Terrestrial);
}
CUnknown* MakeCLocator(IUnknown*, const void*, HRESULT*) {
    return new CLocator(CLocator::Cable);
}
CUnknown* MakeSLocator(IUnknown*, const void*, HRESULT*) {
    return new CLocator(CLocator::Satellite);
}

} // namespace

const GUID& NetworkProviderOf(DvbDelivery system) {
    return system == DvbDelivery::Cable       ? CLSID_DVBCNetworkProvider
           : system == DvbDelivery::Satellite ? CLSID_DVBSNetworkProvider
                                              : CLSID_DVBTNetworkProvider;
}

HRESULT RegisterBdaClasses() {
    static const ClassObjectEntry entries[] = {
        {&CLSID_DVBTNetworkProvider, &MakeTProvider}, {&CLSID_DVBCNetworkProvider, &MakeCProvider},
        {&CLSID_DVBSNetworkProvider, &MakeSProvider}, {&CLSID_DVBTuningSpace, &MakeTuningSpace},
        {&CLSID_DVBSTuningSpace, &MakeSTuningSpace},  {&CLSID_DVBTLocator, &MakeTLocator},
        {&CLSID_DVBCLocator, &MakeCLocator},          {&CLSID_DVBSLocator, &MakeSLocator},
    };
    return RegisterClassObjects(entries, sizeof entries / sizeof entries[0]);
}

} // namespace dshow
