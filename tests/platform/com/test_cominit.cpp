// COM initialisation per thread and the in-process class registry.
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// This id and the next differ only in the last digit of the first field, 11 for the class and 12
// for the interface.
DEFINE_GUID(CLSID_Widget, 0x8A0C2F11, 0x1D2E, 0x4F3A, 0x9B, 0x8C, 0x7D, 0x6E, 0x5F, 0x4A, 0x3B, 0x2C);
DEFINE_GUID(IID_IWidget, 0x8A0C2F12, 0x1D2E, 0x4F3A, 0x9B, 0x8C, 0x7D, 0x6E, 0x5F, 0x4A, 0x3B, 0x2C);

struct IWidget : public IUnknown {
    STDMETHOD_(int, Answer)() PURE;

protected:
    ~IWidget() = default;
};

// Counts widgets and factories together: both constructors add one and both destructors take one
// off, so a leaked reference on either class leaves it above 0 at the end of the class test.
std::atomic<int> g_live{0};

class CWidget final : public IWidget {
public:
    CWidget() { ++g_live; }
    ~CWidget() { --g_live; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Both ids get the same IWidget pointer, so a caller that compares objects by their
        // IUnknown sees one address.
        if (riid != IID_IUnknown && riid != IID_IWidget)
            return E_NOINTERFACE;
        *object = static_cast<IWidget*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The new count is kept in a local because refs_ is gone after delete this, and the return
        // must not read it.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP_(int) Answer() override { return 42; }

private:
    // Starts at 1, a reference that belongs to whoever called new and has to be released by them.
    std::atomic<ULONG> refs_{1};
};

class CWidgetFactory final : public IClassFactory {
public:
    CWidgetFactory() { ++g_live; }
    ~CWidgetFactory() { --g_live; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        *object = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        // A widget has no owner to forward its IUnknown calls to, so it cannot be made as part of
        // another object.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        CWidget* w = new CWidget;
        HRESULT hr = w->QueryInterface(riid, object);
        // Gives up the reference from new. After a successful query the count has gone from 1 to 2
        // and is now 1, held by the caller; after a refused one it drops from 1 to 0 and the
        // widget is deleted here.
        w->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    std::atomic<ULONG> refs_{1};
};

TEST(ComInit, CountsPerThreadAndRefusesAModeChange) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // S_FALSE is still a success and needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    // The refused call adds nothing to the count, so two CoUninitialize calls below balance this
    // thread, not three.
    EXPECT_EQ(CoInitialize(nullptr), RPC_E_CHANGED_MODE);
    std::thread other([] {
        // Another thread has its own state.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    });
    other.join();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoInitialize(nullptr), S_OK); // fully uninitialised: a new mode is fine
    CoUninitialize();
    CoUninitialize(); // one too many does nothing
    // The first parameter is reserved and has to be null.
    EXPECT_EQ(CoInitializeEx(reinterpret_cast<void*>(1), 0), E_INVALIDARG);
}

TEST(ComClasses, CreateInstanceThroughARegisteredFactory) {
    IUnknown* object = nullptr;
    // The class is not registered yet either, but the missing initialisation is reported first.
    // This relies on earlier tests having balanced their calls on this thread.
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidget,
                               reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidget,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);

    auto* factory = new CWidgetFactory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Widget, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    // The factory's count is 1 from new, 2 once registered and 1 again after this, so the
    // revocation below is what destroys it.
    factory->Release(); // the registry holds it now

    IWidget* widget = nullptr;
    ASSERT_EQ(
        CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_ALL, IID_IWidget, reinterpret_cast<void**>(&widget)),
        S_OK);
    EXPECT_EQ(widget->Answer(), 42);
    widget->Release();

    // The factory does make a widget here, but the widget refuses the id; the factory's Release
    // then deletes it and the error is passed on.
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                               reinterpret_cast<void**>(&object)),
              E_NOINTERFACE);
    // The class was registered for in-process use, so a context without that bit does not find it,
    // while CLSCTX_ALL above includes the bit.
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_LOCAL_SERVER, IID_IWidget,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    IClassFactory* cf = nullptr;
    EXPECT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&cf)),
              S_OK);
    cf->Release();
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidget, nullptr), E_POINTER);

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(g_live.load(), 0); // the factory went with its last reference
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidget,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

} // namespace
