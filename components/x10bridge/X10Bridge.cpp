// The bridge object and its class factory. There is no X10 receiver on this system, so the bridge
// answers "not ready" (slot 10) and delivers nothing, unless MOVANTO_X10_EVENTS names a script:
// then it is ready and, once a callback is registered, delivers the script's events one per tick
// of a thread timer of the registering thread, as a receiver's events arrive in its message loop.
//
// Script lines hold up to seven values separated by tabs; a missing value is VT_EMPTY. A value
// "i:<n>" is a VT_I4, "b:<n>" a VT_BOOL, "-" VT_EMPTY, "null" VT_NULL; anything else a VT_BSTR.
// Empty lines and lines starting with '#' are skipped.
#include "x10bridge.h"

#include "com/classfactory.h"
#include "objbase.h"
#include "win32/user.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#define X10BRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr UINT kTickMs = 5;

std::vector<std::vector<std::string>> ReadScript() {
    std::vector<std::vector<std::string>> events;
    const char* path = std::getenv("MOVANTO_X10_EVENTS");
    if (!path || !*path)
        return events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> values;
        size_t at = 0;
        for (;;) {
            const size_t tab = line.find('\t', at);
            values.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        values.resize(std::min<size_t>(values.size(), 7));
        events.push_back(values);
    }
    return events;
}

bool TestMode() {
    const char* path = std::getenv("MOVANTO_X10_EVENTS");
    return path && *path && std::ifstream(path).good();
}

VARIANT ValueOf(const std::vector<std::string>& values, size_t i) {
    VARIANT v;
    VariantInit(&v);
    if (i >= values.size() || values[i] == "-")
        return v;
    const std::string& s = values[i];
    if (s == "null") {
        v.vt = VT_NULL;
    } else if (s.rfind("i:", 0) == 0) {
        v.vt = VT_I4;
        v.lVal = static_cast<int32_t>(std::strtol(s.c_str() + 2, nullptr, 10));
    } else if (s.rfind("b:", 0) == 0) {
        v.vt = VT_BOOL;
        v.boolVal = std::strtol(s.c_str() + 2, nullptr, 10) ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
        v.vt = VT_BSTR;
        v.bstrVal = com::Utf8ToBstr(s.c_str());
    }
    return v;
}

class Bridge;
std::map<UINT_PTR, Bridge*>& Timers() {
    static auto* map = new std::map<UINT_PTR, Bridge*>; // GUI thread only
    return *map;
}

class Bridge final : public IX10Bridge {
public:
    Bridge() : m_Ready(TestMode()) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IX10Bridge) {
            *object = static_cast<IX10Bridge*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_Refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --m_Refs;
        if (n == 0) {
            StopTimer();
            delete this;
        }
        return n;
    }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, DWORD, void**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, void*, UINT, DWORD, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(LONG, REFIID, DWORD, WORD, void*, VARIANT*, void*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetEventCount(LONG* count) override {
        if (!count)
            return E_POINTER;
        *count = m_Delivered;
        return S_OK;
    }
    STDMETHODIMP RegisterCallback(X10EventCallback callback, void* context) override {
        StopTimer();
        m_Callback = callback;
        m_Context = context;
        if (!callback)
            return S_OK;
        if (m_Ready) {
            m_Script = ReadScript();
            m_Next = 0;
            m_Timer = SetTimer(nullptr, 0, kTickMs, &Tick);
            if (!m_Timer)
                return E_FAIL;
            Timers()[m_Timer] = this;
        }
        return S_OK;
    }
    STDMETHODIMP GetReady(VARIANT_BOOL* ready) override {
        if (!ready)
            return E_POINTER;
        *ready = m_Ready ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

private:
    ~Bridge() = default;

    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        auto it = Timers().find(id);
        if (it == Timers().end()) {
            KillTimer(nullptr, id);
            return;
        }
        it->second->DeliverNext();
    }

    void DeliverNext() {
        if (m_Next >= m_Script.size() || !m_Callback) {
            StopTimer();
            return;
        }
        const std::vector<std::string> values = m_Script[m_Next++];
        VARIANT v[7];
        for (size_t i = 0; i < 7; ++i)
            v[i] = ValueOf(values, i);
        ++m_Delivered;
        AddRef(); // the callback may release the bridge
        m_Callback(m_Context, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        for (VARIANT& value : v)
            VariantClear(&value);
        Release();
    }

    void StopTimer() {
        if (!m_Timer)
            return;
        KillTimer(nullptr, m_Timer);
        Timers().erase(m_Timer);
        m_Timer = 0;
    }

    std::atomic<ULONG> m_Refs{1};
    const bool m_Ready;
    X10EventCallback m_Callback = nullptr;
    void* m_Context = nullptr;
    UINT_PTR m_Timer = 0;
    std::vector<std::vector<std::string>> m_Script;
    size_t m_Next = 0;
    LONG m_Delivered = 0;
};

} // namespace

X10BRIDGE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    // A new bridge holds its first reference.
    return GetSimpleClassObject(clsid, CLSID_X10Bridge, riid, object,
                                [] { return new (std::nothrow) Bridge; });
}

X10BRIDGE_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}
