#include "disc/DiscConversion.h"

#include "Formate/import/ImportInterfaces.h"
#include "core/Exceptions.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"
#include "model/ProjektConstruction.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr HRESULT kCancelled = static_cast<HRESULT>(0x80040006L);
constexpr HRESULT kStopped = static_cast<HRESULT>(0x80040007L);
constexpr HRESULT kCodeTen = static_cast<HRESULT>(0x80040009L);

} // namespace

int32_t MapResultForComponent(HRESULT hr) {
    if (hr == S_OK)
        return 0;
    if (hr == E_ABORT || hr == kCancelled)
        return 4;
    if (hr == kCodeTen)
        return 10;
    return 1;
}

// ---- The progress object ----

CDiscBurnerUI& GetDiscBurnerUI() {
    static CDiscBurnerUI ui;
    return ui;
}

void CDiscBurnerUI::Attach(const TProgressParms* parms) {
    m_progress = parms ? parms->progress : nullptr;
    m_status = parms ? parms->status : nullptr;
    m_user = parms ? parms->user : nullptr;
    m_low = 0;
    m_high = 100;
    SetRange(0, 100);
}

void CDiscBurnerUI::Detach() {
    m_progress = nullptr;
    m_status = nullptr;
    m_user = nullptr;
}

void CDiscBurnerUI::SetRange(int32_t start, int32_t end) {
    m_start = start;
    m_end = end;
    m_position = start;
    m_abort = S_OK;
    m_factor = 1.0;
    m_remainder = 0.0;
}

STDMETHODIMP CDiscBurnerUI::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXUserInterfaceCallback)) {
        *out = static_cast<IWOXUserInterfaceCallback*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CDiscBurnerUI::SetStatusText(const char*, int32_t length) {
    if (!m_status)
        return E_POINTER;
    const int32_t words[2] = {0, length};
    return m_status(words, m_user) < 0 ? E_FAIL : S_OK;
}

STDMETHODIMP CDiscBurnerUI::OpenProgress(const char*, void*, uint32_t) {
    SetRange(0, 1000);
    return S_OK;
}

STDMETHODIMP CDiscBurnerUI::SetProgress(int32_t value) {
    if (!m_progress)
        return S_OK;
    if (value >= 0) {
        m_position = value;
        m_remainder = 0.0;
    } else if (m_factor != 1.0) {
        const double x = m_remainder + static_cast<double>(-static_cast<int64_t>(value)) * m_factor;
        const double whole = std::trunc(x);
        m_position += static_cast<int32_t>(whole);
        m_remainder = x - whole;
    } else {
        m_position += -value;
    }
    if (m_position > m_end)
        m_position = m_end;
    if (m_end - m_start <= 0)
        return S_OK;
    int32_t percent =
        static_cast<int32_t>(static_cast<int64_t>(m_position - m_start) * 100 / (m_end - m_start));
    if ((m_low > 0 || m_high < 100) && m_low != m_high)
        percent = m_low + (m_high - m_low) * percent / 100;
    const int32_t answer = m_progress(percent, m_user);
    if (answer == 1)
        m_abort = kCancelled;
    else if (answer == 3)
        m_abort = kStopped;
    else if (answer != 0)
        m_abort = E_FAIL;
    return S_OK;
}

STDMETHODIMP CDiscBurnerUI::SetMode(uint32_t flags, void* data, int32_t size) {
    if (flags == 0x10 && size == 4 && data) {
        std::memcpy(&m_abort, data, 4);
        return S_OK;
    }
    if (flags == 0x20 && size == 8 && data) {
        std::memcpy(&m_factor, data, 8);
        return S_OK;
    }
    return E_INVALIDARG;
}

// ---- The exporter's settings around a run ----

HRESULT CExporterSettingsBackup::Store(IUnknown* exporter, uint8_t mode) {
    HRESULT hr = E_FAIL;
    IWOXStatus* status = nullptr;
    m_blob.clear();
    if (exporter) {
        hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (SUCCEEDED(hr) && !status)
            hr = E_POINTER;
    }
    if (SUCCEEDED(hr)) {
        int64_t size = 0;
        hr = status->GetStatus(nullptr, &size, 0);
        if (SUCCEEDED(hr) && size <= 0)
            hr = E_FAIL;
        if (SUCCEEDED(hr)) {
            m_blob.resize(static_cast<size_t>(size));
            hr = status->GetStatus(m_blob.data(), &size, 0);
        }
    }
    if (status)
        status->Release();
    if (FAILED(hr)) {
        m_blob.clear();
        LogDiscMaker("CExporterSettingsBackup::Store failed!");
        return hr;
    }
    m_mode = mode;
    return S_OK;
}

HRESULT CExporterSettingsBackup::Restore(IUnknown* exporter, bool free) {
    if (m_blob.empty())
        return 1;
    HRESULT hr = E_FAIL;
    IWOXStatus* status = nullptr;
    if (exporter) {
        hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (SUCCEEDED(hr) && !status)
            hr = E_POINTER;
    }
    if (SUCCEEDED(hr))
        hr = status->SetStatus(m_blob.data(), static_cast<int64_t>(m_blob.size()), m_mode);
    if (status)
        status->Release();
    if (FAILED(hr)) {
        LogDiscMaker("CExporterSettingsBackup::Restore failed!");
        return hr;
    }
    if (free)
        m_blob.clear();
    return S_OK;
}

// ---- The callbacks ----

int32_t RunMovieConversion(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat*,
                           const TProgressParms* parms, PFN_DiscData data, void*) {
    CExporterSettingsBackup backup;
    HRESULT hr = S_OK;
    try {
        if (!IsOpenArrangement(arrangement))
            throw CInfoException(E_FAIL, "not an open arrangement");
        if (!info)
            throw CInfoException(E_INVALIDARG);
        if (!GetDiscEncoderModule())
            throw CInfoException(E_FAIL, "no disc encoder module");
        if (FAILED(hr = SetDiscTypeForContent(contentKind, 0, 1)))
            throw CInfoException(hr, "disc type of the content");
        if (info->estimateOnly)
            throw CInfoException(E_NOTIMPL, "the size estimate of a movie is not available");
        if (!data && (!info->fileName || !*info->fileName))
            throw CInfoException(E_INVALIDARG, "no destination file");
        if (data)
            throw CInfoException(E_NOTIMPL, "the encoder module takes no data sink");
        if (!parms || parms->cbSize != sizeof(TProgressParms))
            throw CInfoException(E_INVALIDARG, "wrong TProgressParms::cbSize!");
        GetDiscBurnerUI().Attach(parms);
        backup.Store(GetDiscEncoderModule(), static_cast<uint8_t>(GetConversionPreset() & 0xFF));
        throw CInfoException(E_NOTIMPL, "the disc encoding through the export engine is not available");
    } catch (const CInfoException& e) {
        hr = LogDiscMakerException(e.GetResult(), e.GetInfo(), "RunMovieConversion");
    } catch (...) {
        hr = LogDiscMakerException(E_FAIL, "the encoder module failed", "RunMovieConversion");
    }
    backup.Restore(GetDiscEncoderModule(), true);
    GetDiscBurnerUI().Detach();
    return MapResultForComponent(hr);
}

int32_t CBConvertMovie(void* arrangement, int32_t contentKind, TConvertInfo* info, TContentFormat* format,
                       PFN_DiscProgress progress, void* user, PFN_DiscStatus status) {
    if (!info) {
        LogDiscMaker("CDiscMaker::CBConvertMovie failed (no TConvertInfo)");
        return MapResultForComponent(E_INVALIDARG);
    }
    if (info->cbSize != sizeof(TConvertInfo)) {
        LogDiscMaker("wrong TConvertInfo::cbSize!");
        return MapResultForComponent(E_FAIL);
    }
    const TProgressParms parms{sizeof(TProgressParms), progress, status, user};
    const int32_t result = RunMovieConversion(arrangement, contentKind, info, format, &parms);
    if (result != 0)
        LogDiscMaker("CDiscMaker::CBConvertMovie failed");
    return result;
}

int32_t CBConvertMovieBuf(void* arrangement, int32_t contentKind, TConvertInfoBuf* buffer,
                          TContentFormat* format, const TProgressParms* parms, PFN_DiscData data,
                          void* user) {
    if (!buffer) {
        LogDiscMaker("CDiscMaker::CBConvertMovie failed (no TConvertInfoBuf)");
        return MapResultForComponent(E_INVALIDARG);
    }
    if (buffer->cbSize != sizeof(TConvertInfoBuf)) {
        LogDiscMaker("wrong TConvertInfoBuf::cbSize!");
        return MapResultForComponent(E_FAIL);
    }
    auto info = std::make_unique<TConvertInfo>();
    info->cbSize = sizeof(TConvertInfo);
    info->word40 = buffer->word4;
    info->word44 = buffer->word8;
    info->estimateOnly = buffer->estimateOnly;
    info->splitPoint = -1;
    const int32_t result =
        RunMovieConversion(arrangement, contentKind, info.get(), format, parms, data, user);
    if (result == 0)
        buffer->size = info->size;
    else
        LogDiscMaker("CDiscMaker::CBConvertMovie failed");
    return result;
}

int32_t CBConvertVideofile(const char* destination, int32_t contentKind, TConvertInfo* info,
                           TContentFormat* format, PFN_DiscProgress progress, void* user,
                           PFN_DiscStatus status) {
    (void)destination;
    (void)contentKind;
    (void)format;
    (void)progress;
    (void)user;
    (void)status;
    if (!info)
        return MapResultForComponent(E_FAIL);
    if (info->cbSize < sizeof(TConvertInfo)) {
        LogDiscMaker("Old Discwright.dll (sizeof(TConvertInfo) > pConvertInfo->cbSize!)");
        return MapResultForComponent(E_FAIL);
    }
    HRESULT hr = GetDiscEncoderModule() ? E_NOTIMPL : E_FAIL;
    LogDiscMaker("%s%s failed (%s)", "", "CDiscMaker::CBConvertVideofile",
                 GetDiscEncoderModule() ? "a video file as a temporary movie is not available"
                                        : "no disc encoder module");
    return MapResultForComponent(hr);
}
