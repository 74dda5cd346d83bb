/*
 * Provides in-process COM classes for the plug-in tests: audio filters that misbehave on purpose,
 * a well-behaved one with presets and property pages, and the pages themselves.
 * RegisterPlugInTestFilters registers a class factory for each id and also enters the filters in
 * the filter mapper, so that a host can find them by enumeration. All factories share
 * MakeTestObject, which picks the object from the class id it gets as context. The factories keep
 * only a pointer to that id, so each id must outlive its registration.
 */
#include "PlugInTestFilters.h"

#include "dshow/streams.h"
#include "win32/user.h"

#include <stdexcept>
#include <string>

#undef TranslateAccelerator // the window half's function, not the page's method

namespace {

enum class Fault { Short, Silent, Throwing, None };

// An in-place filter that connects like any wave audio filter and goes wrong only once samples
// flow, in the one way fixed at construction.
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
            // Cuts four bytes off the sample but never goes below zero: 4096 becomes 4092, and 3
            // becomes 0.
            return sample->SetActualDataLength(std::max<LONG>(0, sample->GetActualDataLength() - 4));
        case Fault::Silent:
            // In the DirectShow base classes S_FALSE from Transform drops the sample: nothing goes
            // downstream, yet no error is reported.
            return S_FALSE;
        case Fault::Throwing:
            // The C++ exception leaves Transform uncaught here, so it reaches whoever delivered
            // the sample.
            throw std::runtime_error("plug-in failure");
        case Fault::None:
            break;
        }
        return S_OK;
    }

private:
    Fault m_fault;
};

CLSID PageClsid(int page) {
    CLSID c = CLSID_TestPropertyPage;
    // The page number replaces the last byte of the id, where MakeTestObject reads it back; it
    // therefore has to fit in a byte.
    c.Data4[7] = static_cast<BYTE>(page);
    return c;
}

// Passes audio as it is; three pages and 129 presets, "Preset 1" to "Preset 129".
class PresetsFilter final : public CTransInPlaceFilter, public ISpecifyPropertyPages, public IPlugInPresets {
public:
    explicit PresetsFilter(HRESULT* hr)
        : CTransInPlaceFilter("PresetsFilter", nullptr, CLSID_TestPresetsFilter, hr) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // The cast selects the base whose method table belongs to the requested interface;
        // GetInterface then adds the reference the caller must release. Ids not known here go on
        // to the base class, which answers for the filter interfaces.
        if (riid == IID_ISpecifyPropertyPages)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), object);
        if (riid == IID_IPlugInPresets)
            return GetInterface(static_cast<IPlugInPresets*>(this), object);
        return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, object);
    }
    HRESULT CheckInputType(const CMediaType* mt) override {
        return mt->majortype == MEDIATYPE_Audio && mt->formattype == FORMAT_WaveFormatEx
                   ? S_OK
                   : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    STDMETHODIMP GetPages(CAUUID* pages) override {
        if (!pages)
            return E_POINTER;
        // The array comes from the COM task allocator because the caller takes it over and frees
        // it with CoTaskMemFree. If the allocation fails, pElems is null and cElems is not
        // written.
        pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID) * TEST_PAGE_COUNT));
        if (!pages->pElems)
            return E_OUTOFMEMORY;
        pages->cElems = TEST_PAGE_COUNT;
        for (int i = 0; i < TEST_PAGE_COUNT; ++i)
            pages->pElems[i] = PageClsid(i + 1);
        return S_OK;
    }
    STDMETHODIMP GetPresetCount(LONG* count) override {
        if (!count)
            return E_POINTER;
        *count = TEST_PRESET_COUNT;
        return S_OK;
    }
    STDMETHODIMP GetPresetName(LONG index, WCHAR* name) override {
        if (!name)
            return E_POINTER;
        if (index < 0 || index >= TEST_PRESET_COUNT)
            return E_INVALIDARG;
        // Indexes start at 0 but names at 1, so index 128 is "Preset 129".
        const std::string text = "Preset " + std::to_string(index + 1);
        // The loop runs one step past the text to write the closing zero. No buffer length is
        // passed in, so the caller must have room: "Preset 129" takes 11 characters with the zero.
        for (size_t i = 0; i <= text.size(); ++i)
            name[i] = static_cast<WCHAR>(i < text.size() ? text[i] : 0);
        return S_OK;
    }
    STDMETHODIMP SelectPreset(LONG index) override {
        // A refused index leaves the earlier selection as it was.
        if (index < 0 || index >= TEST_PRESET_COUNT)
            return E_INVALIDARG;
        m_selected = index;
        return S_OK;
    }

private:
    LONG m_selected = -1;
};

// A page showing its number, that edits nothing.
class NumberPage final : public CUnknown, public IPropertyPage {
public:
    explicit NumberPage(int number) : CUnknown("NumberPage", nullptr), m_number(number) {}
    ~NumberPage() override {
        // Takes down the window if the page is released while still active; after an earlier
        // Deactivate this does nothing.
        Deactivate();
        if (m_site)
            m_site->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IPropertyPage)
            return GetInterface(static_cast<IPropertyPage*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override {
        // The new site is referenced before the old one is released, so setting the same site
        // again cannot drop its last reference in between. A null site just lets go of the old
        // one.
        if (site)
            site->AddRef();
        if (m_site)
            m_site->Release();
        m_site = site;
        return S_OK;
    }
    STDMETHODIMP Activate(HWND parent, const RECT* rect, BOOL) override {
        // Without a rectangle the page takes 200 by 40, the same size GetPageInfo reports.
        const RECT r = rect ? *rect : RECT{0, 0, 200, 40};
        const std::string text = "Page " + std::to_string(m_number);
        m_window = CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, r.left, r.top,
                                   r.right - r.left, r.bottom - r.top, parent, nullptr, nullptr, nullptr);
        return m_window ? S_OK : E_FAIL;
    }
    STDMETHODIMP Deactivate() override {
        if (m_window)
            DestroyWindow(m_window);
        // Clearing the handle makes a second call harmless and lets Show and Move refuse with
        // E_UNEXPECTED until the page is activated again.
        m_window = nullptr;
        return S_OK;
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override {
        if (!info)
            return E_POINTER;
        *info = PROPPAGEINFO{};
        info->cb = sizeof(PROPPAGEINFO);
        info->size.cx = 200;
        info->size.cy = 40;
        return S_OK;
    }
    STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; } // nothing to edit
    STDMETHODIMP Show(UINT command) override {
        if (!m_window)
            return E_UNEXPECTED;
        ShowWindow(m_window, static_cast<int>(command));
        return S_OK;
    }
    STDMETHODIMP Move(const RECT* rect) override {
        if (!rect || !m_window)
            return E_UNEXPECTED;
        MoveWindow(m_window, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    // S_FALSE means clean, so a property frame has no reason to offer Apply for this page.
    STDMETHODIMP IsPageDirty() override { return S_FALSE; }
    STDMETHODIMP Apply() override { return S_OK; } // nothing changes on this page
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    int m_number;
    IPropertyPageSite* m_site = nullptr;
    HWND m_window = nullptr;
};

// The class context is the filter's class id (a page's id carries its number in Data4[7]).
CUnknown* MakeTestObject(IUnknown*, const void* context, HRESULT* result) {
    // The outer unknown is ignored, so these objects do not support being aggregated.
    const CLSID& clsid = *static_cast<const CLSID*>(context);
    if (clsid == CLSID_TestPresetsFilter)
        return new PresetsFilter(result);
    // Pages are recognised by Data1 alone, since their last byte differs from page to page;
    // comparing the whole id would miss them.
    if (clsid.Data1 == CLSID_TestPropertyPage.Data1)
        return new NumberPage(clsid.Data4[7]);
    // Any id that is neither the short nor the silent filter ends up as the throwing one, so a new
    // filter class needs its own branch before this.
    const Fault fault = clsid == CLSID_TestShortFilter    ? Fault::Short
                        : clsid == CLSID_TestSilentFilter ? Fault::Silent
                                                          : Fault::Throwing;
    return new FaultyFilter(fault, clsid, result);
}

HRESULT RegisterTestClass(const CLSID* clsid) {
    // CoRegisterClassObject holds its own reference to the factory, so the local one is released
    // whether or not registration worked. The cookie is not kept, which means nothing here can
    // revoke the class again.
    IUnknown* unknown = nullptr;
    QueryNewObject(new CClassFactory(&MakeTestObject, clsid), IID_IUnknown,
                   reinterpret_cast<void**>(&unknown));
    DWORD cookie = 0;
    const HRESULT hr =
        CoRegisterClassObject(*clsid, unknown, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    unknown->Release();
    return hr;
}

} // namespace

HRESULT RegisterPlugInTestFilters() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    const REGPINTYPES wave{&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE};
    // One input and one output pin, both for wave audio; all four filters are registered with this
    // same description.
    const REGFILTERPINS2 pins[] = {{0, 1, 1, &wave, 0, nullptr, nullptr},
                                   {REG_PINFLAG_B_OUTPUT, 1, 1, &wave, 0, nullptr, nullptr}};
    REGFILTER2 data{};
    data.dwVersion = 2;
    data.dwMerit = MERIT_NORMAL;
    data.cPins2 = 2;
    data.rgPins2 = pins;
    struct Entry {
        const CLSID* clsid;
        const char* name;
    };
    const Entry entries[] = {{&CLSID_TestShortFilter, TEST_SHORT_FILTER_NAME},
                             {&CLSID_TestSilentFilter, TEST_SILENT_FILTER_NAME},
                             {&CLSID_TestThrowingFilter, TEST_THROWING_FILTER_NAME},
                             {&CLSID_TestPresetsFilter, TEST_PRESETS_FILTER_NAME}};
    for (const Entry& e : entries) {
        // The class comes first, so a filter listed by the mapper can already be created.
        hr = RegisterTestClass(e.clsid);
        if (FAILED(hr))
            break;
        const std::string name = e.name;
        // Widens character by character, which is right only for plain ASCII names.
        const std::u16string wide(name.begin(), name.end());
        hr = mapper->RegisterFilter(*e.clsid, wide.c_str(), nullptr, nullptr, nullptr, &data);
        if (FAILED(hr))
            break;
    }
    // The pages are classes of their own, not filters; their ids live as long as the process.
    static CLSID pages[TEST_PAGE_COUNT];
    // A failure in the filter loop leaves hr failed, so this loop is skipped and control still
    // reaches the Release below.
    for (int i = 0; i < TEST_PAGE_COUNT && SUCCEEDED(hr); ++i) {
        // The slot is filled before its address is handed over, because the factory goes on
        // reading the id through that pointer whenever it creates a page.
        pages[i] = PageClsid(i + 1);
        hr = RegisterTestClass(&pages[i]);
    }
    mapper->Release();
    return hr;
}
