#include "PlugInTestFilters.h"

#include "dshow/streams.h"

#include <stdexcept>
#include <string>

namespace {

enum class Fault { Short, Silent, Throwing };

class FaultyFilter final : public CTransInPlaceFilter {
public:
    FaultyFilter(Fault fault, REFCLSID clsid, HRESULT* hr)
        : CTransInPlaceFilter("FaultyFilter", nullptr, clsid, hr), m_fault(fault) {}
    HRESULT CheckInputType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample* sample) override {
        switch (m_fault) {
        case Fault::Short:
            return sample->SetActualDataLength(std::max<LONG>(0, sample->GetActualDataLength() - 4));
        case Fault::Silent:
            return S_FALSE;
        case Fault::Throwing:
            throw std::runtime_error("plug-in failure");
        }
        return S_OK;
    }

private:
    Fault m_fault;
};

class Factory final : public CUnknown, public IClassFactory {
public:
    Factory(Fault fault, REFCLSID clsid) : CUnknown("TestFactory", nullptr), m_fault(fault), m_clsid(clsid) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IClassFactory)
            return GetInterface(static_cast<IClassFactory*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        HRESULT hr = S_OK;
        auto* f = new FaultyFilter(m_fault, m_clsid, &hr);
        f->NonDelegatingAddRef();
        hr = f->NonDelegatingQueryInterface(riid, object);
        f->NonDelegatingRelease();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    Fault m_fault;
    CLSID m_clsid;
};

} // namespace

HRESULT RegisterPlugInTestFilters() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    const REGPINTYPES wave{&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE};
    const REGFILTERPINS2 pins[] = {{0, 1, 1, &wave, 0, nullptr, nullptr},
                                   {REG_PINFLAG_B_OUTPUT, 1, 1, &wave, 0, nullptr, nullptr}};
    REGFILTER2 data{};
    data.dwVersion = 2;
    data.dwMerit = MERIT_NORMAL;
    data.cPins2 = 2;
    data.rgPins2 = pins;
    struct Entry {
        Fault fault;
        const CLSID* clsid;
        const char* name;
    };
    const Entry entries[] = {{Fault::Short, &CLSID_TestShortFilter, TEST_SHORT_FILTER_NAME},
                             {Fault::Silent, &CLSID_TestSilentFilter, TEST_SILENT_FILTER_NAME},
                             {Fault::Throwing, &CLSID_TestThrowingFilter, TEST_THROWING_FILTER_NAME}};
    for (const Entry& e : entries) {
        auto* factory = new Factory(e.fault, *e.clsid);
        IUnknown* unknown = nullptr;
        GetInterface(static_cast<IClassFactory*>(factory), reinterpret_cast<void**>(&unknown));
        DWORD cookie = 0;
        hr = CoRegisterClassObject(*e.clsid, unknown, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        unknown->Release();
        if (FAILED(hr))
            break;
        const std::string name = e.name;
        const std::u16string wide(name.begin(), name.end());
        hr = mapper->RegisterFilter(*e.clsid, wide.c_str(), nullptr, nullptr, nullptr, &data);
        if (FAILED(hr))
            break;
    }
    mapper->Release();
    return hr;
}
