// What the record writers share: a filter invited to write into a recording's exporter
// (IWOXInviteVideoExport's first operation hands it over while the graph is stopped). The writers
// that are asked for their state as well derive from CExporterStatusWriterFilter, which answers
// IWOXStatus. The modules include the export contract's headers (Formate/ExportInterfaces.h)
// before this one.
#pragma once

#include "dshow/streams.h"

#include <cstddef>
#include <mutex>

class CExporterWriterFilter : public CBaseFilter, public IWOXInviteVideoExport {
public:
    CExporterWriterFilter(const char* name, REFCLSID clsid)
        : CBaseFilter(name, nullptr, &m_filterLock, clsid) {}
    ~CExporterWriterFilter() override {
        if (m_exporter)
            m_exporter->Release();
    }
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IWOXInviteVideoExport)
            return GetInterface(static_cast<IWOXInviteVideoExport*>(this), object);
        return CBaseFilter::NonDelegatingQueryInterface(riid, object);
    }

    // The exporter to write into (null lets go of the one held); only while stopped.
    STDMETHODIMP Operation1(uintptr_t exporter) override {
        CAutoLock lock(&m_filterLock);
        if (IsActive())
            return VFW_E_NOT_STOPPED;
        IWOXVideoExport* next = nullptr;
        if (exporter && (FAILED(reinterpret_cast<IUnknown*>(exporter)->QueryInterface(
                             IID_IWOXVideoExport, reinterpret_cast<void**>(&next))) ||
                         !next))
            return E_NOINTERFACE;
        std::lock_guard<std::mutex> guard(m_writeLock);
        if (m_exporter)
            m_exporter->Release();
        m_exporter = next;
        return S_OK;
    }
    // The other operations belong to the writers that have them.
    STDMETHODIMP Operation2(uintptr_t, uintptr_t) override { return E_NOTIMPL; }
    STDMETHODIMP Operation3(uintptr_t, uintptr_t) override { return E_NOTIMPL; }
    STDMETHODIMP Operation4(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return E_NOTIMPL; }

protected:
    // A sample's bytes, or false when it carries none.
    static bool SampleBytes(IMediaSample* sample, BYTE** data, size_t* length) {
        const LONG actual = sample->GetActualDataLength();
        if (FAILED(sample->GetPointer(data)) || !*data || actual <= 0)
            return false;
        *length = static_cast<size_t>(actual);
        return true;
    }

    CCritSec m_filterLock;
    std::mutex m_writeLock; // guards the exporter and what the writer counts
    IWOXVideoExport* m_exporter = nullptr;
};

class CExporterStatusWriterFilter : public CExporterWriterFilter, public IWOXStatus {
public:
    using CExporterWriterFilter::CExporterWriterFilter;
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        if (object && riid == IID_IWOXStatus)
            return GetInterface(static_cast<IWOXStatus*>(this), object);
        return CExporterWriterFilter::NonDelegatingQueryInterface(riid, object);
    }
};
