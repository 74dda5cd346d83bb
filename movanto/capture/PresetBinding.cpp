// A preset's writer: selecting a preset makes or keeps the exporter of its kind (the JPEG-frame
// writer, the MPEG multiplex writer, the MPEG module behind the capture-to-export proxy), hands
// it the preset's size, rate and sound, and programs the device; the stored-settings keys.

#include "capture/DSCaptureCtrl.h"

#include "Formate/ExportFiles.h"
#include "Formate/ExportModules.h"
#include "Formate/JpegVideoExport.h"
#include "Formate/MPEGMuxExport.h"
#include "capture/ExportCaptureProxy.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "frames/PreviewGeometry.h"

#include <uuids.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Clears the pointer after the release, so a second call on the same member does nothing.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Logs the code with the line of the macro's use and then throws. ApplyPreset catches the
// exception and turns it back into an HRESULT.
#define BINDING_THROW(code)                                                                                  \
    do {                                                                                                     \
        GlobalLogPrintf(1, "%s(%d): CInfoException created/thrown: 0x%.8x\n", "DSCaptureCtrl", __LINE__,     \
                        uint32_t(code));                                                                     \
        throw CInfoException(code);                                                                          \
    } while (0)

// The JPEG-frame video subtype the recording target names.
constexpr GUID kJpegFrameSubtype = {
    0xAFA28FD6, 0x006B, 0x49B9, {0xB6, 0x75, 0xE7, 0xE4, 0xAB, 0x39, 0xCB, 0xF9}};

// The size and the valid mask go in before the call, on an otherwise zeroed structure. On false
// the contents must not be used.
bool ReadExportInfo(IWOXVideoExport* exporter, ExporterStreamInfo* info) {
    *info = ExporterStreamInfo{};
    info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info->vsi_ValidMask = 93;
    return SUCCEEDED(exporter->GetExportInfo(info, nullptr));
}

} // namespace

// ---- stored-settings keys ----

HRESULT CDirectShowController::GetCaptureRegistryKey(CString* path) {
    if (!path)
        return E_POINTER;
    const CString company = GetVersionInfoString("CompanyName");
    const CString internal = GetVersionInfoString("InternalName");
    // Both names are needed to form the path. An empty one ends here, so no caller reads, writes
    // or deletes under a shortened key.
    if (company.IsEmpty() || internal.IsEmpty())
        return E_FAIL;
    *path = CString("Software\\") + company + "\\" + internal + "\\Capture";
    return S_OK;
}

// Adds one of two subkeys to the capture key, chosen by g_ForRecorder, so the two modes keep their
// presets apart. A null path is refused by the call below and comes back as E_FAIL.
HRESULT CDirectShowController::GetPresetRegistryKey(CString* path) {
    if (FAILED(GetCaptureRegistryKey(path)))
        return E_FAIL;
    *path += g_ForRecorder ? "\\VCREngine" : "\\ACapture";
    return S_OK;
}

// Appends to what out already holds. The key is written as eight hex digits with leading zeros:
// 0x1A gives "Preset0000001a".
void CDirectShowController::AppendPresetKey(const char* keyPath, uint32_t presetKey, CString* out) {
    char name[32];
    std::snprintf(name, sizeof name, "Preset%.8x", presetKey);
    *out += CString(keyPath) + "\\" + name;
}

HRESULT CDirectShowController::DeleteCaptureRegistryKey() {
    CString path;
    if (FAILED(GetCaptureRegistryKey(&path)))
        return E_FAIL;
    // Removes the whole tree under the capture key, which takes the presets of both modes with it.
    return FAILED(DeleteRegistryTree(HKEY_CURRENT_USER, path)) ? E_FAIL : S_OK;
}

// ---- the exporter ----

void CDirectShowController::ReleaseExporter() {
    Drop(m_exporter);
}

// Null when there is no exporter or when it is of another class, so callers need just one test.
CJpegVideoExport* CDirectShowController::JpegWriter() const {
    return m_exporter ? dynamic_cast<CJpegVideoExport*>(m_exporter) : nullptr;
}

// Changes preset in a fixed order: drop an exporter of the wrong kind, make a new one if needed,
// configure it, read back what it accepted, then stop the graph and program the device. An
// exporter that could not be made does not end the call; the preset still becomes current and is
// applied to the device.
STDMETHODIMP CDirectShowController::SelectPreset(int index) {
    if (index < 0 || size_t(index) >= m_presets.size())
        return E_INVALIDARG;
    CCapturePresetData& p = m_presets[size_t(index)];
    const int before = m_currentPreset;
    // The exporter is kept only if a preset was selected before and the exporter itself reports
    // the format code of the new preset. If it cannot be asked, it is released and made afresh.
    if (m_exporter) {
        ExporterStreamInfo info;
        if (before < 0 || !ReadExportInfo(m_exporter, &info) || info.vsi_FormatCode != p.kind)
            ReleaseExporter();
    }
    bool made = false;
    if (!m_exporter) {
        if (p.kind == PRESET_KIND_JPEG_FRAMES) {
            m_exporter = CreateJpegVideoExport();
        } else if (p.kind == PRESET_KIND_MPEG_MUX) {
            m_exporter = CreateMPEGMuxExport();
        } else if (p.kind == PRESET_KIND_MPEG_PROXY && !(m_flags & CAPTURE_FLAG_NO_EXPORT_PROXY)) {
            // A hook, when set, supplies the MPEG module in place of the built-in one.
            IWOXVideoExport* module = CaptureHooks().createMpegModule ? CaptureHooks().createMpegModule()
                                                                      : CreateWoxMcmpegExporter();
            if (module) {
                CExportCaptureProxy* proxy = CreateExportCaptureProxy();
                if (proxy && SUCCEEDED(proxy->SetExporter(module, 0)))
                    m_exporter = static_cast<IWOXVideoExport*>(proxy);
                else if (proxy)
                    proxy->Release();
                // Gives up the local reference on both paths. After a failed SetExporter the proxy
                // has been released as well and m_exporter stays null.
                module->Release();
            }
        }
        made = m_exporter != nullptr;
    }
    // Selecting the current preset again with a kept exporter skips this, so the exporter's
    // present settings survive.
    if (made || (m_exporter && index != before))
        ApplyPreset(&p);
    // Guarded so that selecting the same preset twice does not overwrite the previous one with the
    // current one.
    if (m_currentPreset != index)
        m_previousPreset = m_currentPreset;
    m_currentPreset = index;
    if (m_exporter) {
        ExporterStreamInfo info;
        if (!ReadExportInfo(m_exporter, &info)) {
            ReleaseExporter();
        } else {
            // The exporter may have settled on another size or rate than it was asked for. The
            // preset takes over its values before the device is programmed, so that both work with
            // the same picture.
            p.width = info.vsi_Source.right - info.vsi_Source.left;
            p.height = info.vsi_Source.bottom - info.vsi_Source.top;
            p.frameRate = info.vsi_FrameRate;
        }
    }
    CCaptureControllerBase::StopGraph();
    TearDownPreview();
    return ApplyCurrentPreset();
}

// Hands the preset to the exporter by the way its kind needs: a settings block for JPEG frames,
// ConfigureProxyExporter for the others, and nothing for the MPEG multiplex writer. Failures
// inside are thrown and end up in result, so the status interface is released on one path.
STDMETHODIMP CDirectShowController::ApplyPreset(CCapturePresetData* preset) {
    if (!m_exporter)
        return E_POINTER;
    if (!preset)
        return E_POINTER;
    IWOXStatus* status = nullptr;
    HRESULT result = S_OK;
    try {
        HRESULT hr = m_exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        if (FAILED(hr) || !status)
            BINDING_THROW(FAILED(hr) ? hr : E_FAIL);
        if (preset->kind == PRESET_KIND_JPEG_FRAMES) {
            JpegExportSettings s{};
            InitJpegExportSettings(&s);
            s.jes_Width = preset->width;
            s.jes_Height = preset->height;
            s.jes_FrameRate = preset->frameRate;
            // A known frame size takes its aspect from the table; otherwise width over height
            // counts, as 640 by 480 gives 1.333. A height of 0 keeps 4:3 and avoids the division.
            double aspect = 4.0 / 3.0;
            if (preset->height != 0)
                aspect = double(preset->width) / double(preset->height);
            double known = 0;
            if (LookupStandardFrameAspect(preset->width, preset->height, &known))
                aspect = known;
            s.jes_AspectRatio = aspect;
            if (preset->sampleRate > 0) {
                WAVEFORMATEX wf = JpegSettingsWaveFormat(s);
                wf.nSamplesPerSec = DWORD(preset->sampleRate);
                // The byte rate depends on the sample rate and has to follow it: 48000 Hz with a
                // block align of 4 gives 192000. A preset without a sample rate leaves the default
                // sound format alone.
                wf.nAvgBytesPerSec = wf.nSamplesPerSec * wf.nBlockAlign;
                SetJpegSettingsWaveFormat(&s, wf);
            }
            hr = status->SetStatus(&s, sizeof s, 0);
            if (FAILED(hr))
                BINDING_THROW(hr);
        } else if (preset->kind != PRESET_KIND_MPEG_MUX) {
            ConfigureProxyExporter(*preset, m_exporter);
        }
    } catch (const CInfoException& e) {
        result = e.GetResult();
    }
    Drop(status);
    return result;
}

// Reports failure by throwing, not by its return value, so it must be called where CInfoException
// is caught.
HRESULT CDirectShowController::ConfigureProxyExporter(const CCapturePresetData& preset,
                                                      IWOXVideoExport* exporter) {
    if (!exporter)
        BINDING_THROW(E_POINTER);
    IWOXExportSettings* settings = nullptr;
    IWOXStatus* status = nullptr;
    HRESULT hr = exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings));
    if (FAILED(hr) || !settings)
        BINDING_THROW(FAILED(hr) ? hr : E_FAIL);
    hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
    if (FAILED(hr) || !status) {
        settings->Release();
        BINDING_THROW(FAILED(hr) ? hr : E_FAIL);
    }
    // Only the low byte of the key goes to the exporter, so key 0x0102 selects 2. A low byte of 0
    // counts as a failure and the exporter is not called.
    const uint32_t keyByte = preset.key & 0xFF;
    hr = keyByte ? status->SetStatus(nullptr, 0, keyByte) : E_FAIL;
    if (SUCCEEDED(hr)) {
        ExportSettingValues v{};
        v.esv_Size = sizeof v;
        v.esv_Width = preset.width;
        v.esv_Height = preset.height;
        v.esv_FrameRate = preset.frameRate;
        v.esv_Reserved[1] = uint32_t(preset.sampleRate);
        hr = settings->DoWithSettings(&v, 0x8310u);
    }
    // Both interfaces are released before the check, since the throw would skip anything after it.
    settings->Release();
    status->Release();
    if (FAILED(hr))
        BINDING_THROW(hr);
    return S_OK;
}

STDMETHODIMP_(int) CDirectShowController::CanRecord() {
    // The record writer filter comes with the record graph; without it nothing can be written.
    return 0;
}

STDMETHODIMP_(int64_t) CDirectShowController::GetRecordedFrameCount() {
    CJpegVideoExport* writer = JpegWriter();
    if (!writer)
        return 0;
    // The buffer passed to GetStatus is the pointer itself, hence the size of a pointer. The
    // object it receives is released here after use.
    CWOXVFileInfo* info = nullptr;
    int64_t size = sizeof info;
    if (FAILED(writer->GetStatus(&info, &size, uint32_t(-1))) || !info)
        return 0;
    const int64_t frames = info->NumVideoFrames();
    info->Release();
    return frames > 1 ? 1 : 0;
}

STDMETHODIMP CDirectShowController::GetRecordSubtype(GUID* subtype) {
    if (!subtype)
        return E_POINTER;
    *subtype = GUID_NULL;
    // A digital stream decides the subtype before any preset is looked at, so it also works with
    // no preset selected.
    int32_t digital = 0;
    GetDigitalStreamInfo(&digital);
    if (digital) {
        *subtype = MEDIASUBTYPE_MPEG2_VIDEO;
        return S_OK;
    }
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    const uint32_t kind = m_presets[size_t(m_currentPreset)].kind;
    if (kind == PRESET_KIND_JPEG_FRAMES)
        *subtype = kJpegFrameSubtype;
    else if (kind == PRESET_KIND_MPEG_PROXY || kind == PRESET_KIND_MPEG_MUX ||
             kind == PRESET_KIND_DEVICE_MPEG)
        *subtype = MEDIASUBTYPE_MPEG2_VIDEO;
    // A kind not named above still succeeds, with GUID_NULL as the subtype. Callers that need a
    // real type must test for it.
    return S_OK;
}

STDMETHODIMP_(int32_t) CDirectShowController::GetEstimatedDataRate() {
    // AvgTimePerFrame counts units of 100 ns, so 400000 gives 25 frames per second. A format
    // without a frame time is taken as 25 too.
    const double fps =
        m_currentFormat.vih.AvgTimePerFrame ? 10000000.0 / double(m_currentFormat.vih.AvgTimePerFrame) : 25.0;
    GUID subtype = GUID_NULL;
    GetRecordSubtype(&subtype);
    if (IsEqualGUID(subtype, kJpegFrameSubtype)) {
        int32_t w = 0, h = 0;
        GetFrameSize(&w, &h, nullptr);
        const double q = m_quality;
        // The first factor estimates the compressed share of a 24-bit picture from the quality,
        // the second is that picture in KB. At quality 50 the share is about 0.0435; 720 by 576
        // gives 1215 KB, so 25 frames per second come to 1321 KB per second. The height may be
        // negative, hence abs.
        return int32_t((0.135238 - 0.004565 * q + 0.000054603174 * q * q) * (3.0 * w * std::abs(h) / 1024.0) *
                       fps);
    }
    // Other subtypes count the sample size in full: 829440 bytes at 25 frames per second give
    // 20250 KB per second.
    return int32_t(double(m_currentFormat.mt.lSampleSize) * fps / 1024.0);
}
