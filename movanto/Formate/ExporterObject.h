// The common base of the built-in writers: the three basic exporter interfaces, one reference
// count (one reference after construction, the last release deletes the writer), the interface
// lookup, and the answers to the calls a writer has no work for. A writer overrides the calls it
// does take; the others answer what its ExporterAnswers say, without touching their arguments.
#pragma once

#include "Formate/ExportInterfaces.h"

#include <atomic>

// What a writer answers to each call it has no work for (a call it overrides ignores its entry).
struct ExporterAnswers {
    HRESULT prepareSettings = E_NOTIMPL;
    HRESULT audioFormat = E_NOTIMPL;
    HRESULT exportInfo = E_NOTIMPL;
    HRESULT videoFrame = E_NOTIMPL;
    HRESULT audioBuffer = E_NOTIMPL;
    HRESULT proprietaryData = E_NOTIMPL;
    HRESULT playExportedFile = E_NOTIMPL;
    HRESULT hostInfo = E_NOTIMPL;
    HRESULT settings = E_NOTIMPL; // DoWithSettings
    HRESULT settingsDialog = E_NOTIMPL;
    // Whether the lookup hands out IWOXExportSettings.
    bool offersSettings = true;
};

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
        else if (IsEqualGUID(iid, IID_IWOXExportSettings) && m_answers.offersSettings)
            *out = static_cast<IWOXExportSettings*>(this);
        else
            *out = OtherInterface(iid);
        if (!*out)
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

    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override {
        return m_answers.prepareSettings;
    }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX*, uint32_t) override { return m_answers.audioFormat; }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo*, SettingsBlob*) override { return m_answers.exportInfo; }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
        return m_answers.videoFrame;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short*, uint32_t, uint32_t*, uint32_t) override {
        return m_answers.audioBuffer;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return m_answers.proprietaryData;
    }
    STDMETHODIMP PlayExportedFile() override { return m_answers.playExportedFile; }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return m_answers.hostInfo; }
    STDMETHODIMP DoWithSettings(ExportSettingValues*, uint32_t) override { return m_answers.settings; }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {
        return m_answers.settingsDialog;
    }

protected:
    explicit CExporterObject(const ExporterAnswers& answers) : m_answers(answers) {}
    virtual ~CExporterObject() = default;
    // The writer's further interfaces (already cast to the asked one), or null.
    virtual void* OtherInterface(REFIID) { return nullptr; }

private:
    const ExporterAnswers m_answers;
    std::atomic<ULONG> m_refs{1};
};

// A writer with further interfaces (or other bases): their IUnknown calls go to the one count and
// lookup of CExporterObject, which asks OtherInterface for them.
template <class... Further> class CExporterWith : public CExporterObject, public Further... {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) final {
        return CExporterObject::QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() final { return CExporterObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() final { return CExporterObject::Release(); }

protected:
    using CExporterObject::CExporterObject;
};
