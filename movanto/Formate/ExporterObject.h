// The object side of a built-in writer with the three basic exporter interfaces: one reference
// count (one reference after construction) and the interface lookup; the last release deletes it.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <atomic>

class CExporterObject : public IWOXVideoExport, public IWOXStatus, public IWOXExportSettings {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXVideoExport))
            *out = static_cast<IWOXVideoExport*>(this);
        else if (IsEqualGUID(iid, IID_IWOXStatus))
            *out = static_cast<IWOXStatus*>(this);
        else if (IsEqualGUID(iid, IID_IWOXExportSettings))
            *out = static_cast<IWOXExportSettings*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (n == 0)
            delete this;
        return n;
    }

protected:
    virtual ~CExporterObject() = default;

private:
    std::atomic<ULONG> m_refs{1};
};
