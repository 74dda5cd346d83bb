// Movies converted for the disc: the component's conversion callbacks, the checks of their
// records, the progress object handed to the export, the exporter's settings kept around a run,
// and the result codes the component understands.
#pragma once

#include "core/UserInterfaceCallback.h"

#include "discwright.h"
#include "exportkit/DataSink.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CExportEngine;

// 0 success, 4 cancelled, 10 for 0x80040009, 1 any other failure.
int32_t MapResultForComponent(HRESULT hr);

// The progress and cancel object of a disc conversion: the export's progress goes to the
// component's progress function, whose answer stops the export.
class CDiscBurnerUI final : public IWOXUserInterfaceCallback {
public:
    void Attach(const TProgressParms* parms);
    void Detach();
    int32_t Position() const { return m_position; }
    HRESULT AbortCode() const { return m_abort; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The status function gets {0, length}.
    STDMETHODIMP SetStatusText(const char* text, int32_t length) override;
    // A new range of 0 to 1000 (the export's scale).
    STDMETHODIMP OpenProgress(const char* text, void* object, uint32_t flags) override;
    // A position, or with a negative value a step, scaled by the step factor.
    STDMETHODIMP SetProgress(int32_t value) override;
    STDMETHODIMP CloseProgress() override { return S_OK; }
    STDMETHODIMP CloseUI() override { return S_OK; }
    STDMETHODIMP CheckContinue() override { return m_abort; }
    STDMETHODIMP ShowUserMessage(const char*, int32_t) override { return E_NOTIMPL; }
    // 0x10 with 4 bytes: the abort code; 0x20 with 8 bytes: the step factor.
    STDMETHODIMP SetMode(uint32_t flags, void* data, int32_t size) override;

    void SetRange(int32_t start, int32_t end);
    // The multiplexer's hint of a menu encoding: for its question of kind 1, item 5 at that frame
    // the two stored answers (S_FALSE when either is 0, for another frame or question, or without
    // a hint).
    void SetMuxHint(int64_t frame, uint32_t first, uint32_t second);
    void ClearMuxHint() { m_hint = false; }
    HRESULT QueryStoredAnswer(int32_t kind, int32_t item, int64_t frame, uint32_t* first, uint32_t* second) const;

private:
    bool m_hint = false;
    int64_t m_hintFrame = 0;
    uint32_t m_hintAnswers[2] = {};
    PFN_DiscProgress m_progress = nullptr;
    PFN_DiscStatus m_status = nullptr;
    void* m_user = nullptr;
    int32_t m_start = 0, m_end = 100, m_position = 0;
    int32_t m_low = 0, m_high = 100;
    HRESULT m_abort = S_OK;
    double m_factor = 1.0, m_remainder = 0.0;
};

CDiscBurnerUI& GetDiscBurnerUI();

// The exporter's settings saved before a conversion and put back after it.
class CExporterSettingsBackup {
public:
    HRESULT Store(IUnknown* exporter, uint8_t mode);
    // 1 when nothing was stored.
    HRESULT Restore(IUnknown* exporter, bool free);
    bool HasBlob() const { return !m_blob.empty(); }

private:
    std::vector<uint8_t> m_blob;
    uint8_t m_mode = 0;
};

// The sink of a buffered conversion: the encoded stream goes to the component's data function.
class CDiscwrightDataSink final : public IWOXDataSink {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // E_FAIL without a function or when it refuses (logged).
    STDMETHODIMP PushData(const void* data, uint32_t size, uint32_t reserved) override;
    // Arms the sink (a null function disarms it).
    HRESULT Init(PFN_DiscData function, void* user, int32_t level);
    bool Pushed() const { return m_pushed; }

private:
    PFN_DiscData m_function = nullptr;
    void* m_user = nullptr;
    int32_t m_level = 1;
    bool m_pushed = false;
};
CDiscwrightDataSink& GetDiscwrightDataSink();
// 0 after SetDataSink, 1 when the exporter takes no sink, E_FAIL without an exporter.
HRESULT AttachDataSinkToExporter(IUnknown* exporter, IWOXDataSink* sink);

// The produced files in the record's 2048-byte buffer: the first with its folder, the next ones
// by name while they share it, each ended by a zero byte, a zero byte after the last.
HRESULT FillDestinationFileBuffer(const CExportEngine* engine, TConvertInfo* info);
HRESULT FillDestinationFiles(const std::vector<std::string>& names, TConvertInfo* info);

// The callbacks.
int32_t CBConvertMovie(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat* format,
                       PFN_DiscProgress progress, void* user, PFN_DiscStatus status);
int32_t CBConvertVideofile(const char* destination, int32_t contentKind, TConvertInfo* info,
                           TContentFormat* format, PFN_DiscProgress progress, void* user,
                           PFN_DiscStatus status);
int32_t CBConvertMovieBuf(void* arrangement, int32_t contentKind, TConvertInfoBuf* info,
                          TContentFormat* format, const TProgressParms* parms, PFN_DiscData data, void* user);
// One conversion or estimate (into the data function when one is given); the component's code.
int32_t RunMovieConversion(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat* format,
                           const TProgressParms* parms, PFN_DiscData data = nullptr, void* user = nullptr);
