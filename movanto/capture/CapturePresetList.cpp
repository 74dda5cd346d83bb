// The controller's preset list: building it from what the device delivers, the MPEG presets of
// the encoder module, the choice remembered in the registry, the exporter's settings dialog and
// the disc-fit check.

#include "capture/DSCaptureCtrl.h"

#include "Formate/ExportHelper.h"
#include "Formate/ExportModules.h"
#include "Formate/ExportReservoirs.h"
#include "Formate/ExportSettingsStore.h"
#include "Formate/JpegVideoExport.h"
#include "core/AppServices.h"
#include "core/Exceptions.h"
#include "core/Logger.h"
#include "core/LoggerRegistry.h"
#include "dialogs/FlexReq.h"
#include "model/SearchServices.h"

#include <cmath>
#include <cstring>

namespace {

// Releases a COM pointer that is held and clears the variable. A pointer that was not acquired is
// skipped, so the cleanup after a catch need not know how far the try block got.
template <typename T> void Drop(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The do/while(0) makes this one statement, so it can stand as the unbraced body of an if. The
// code is expanded twice, in the log line and in the throw, so pass a plain value or variable, not
// a call with side effects.
#define PRESET_THROW(code)                                                                                   \
    do {                                                                                                     \
        GlobalLogPrintf(1, "%s(%d): CInfoException created/thrown: 0x%.8x\n", "DSCaptureCtrl", __LINE__,     \
                        uint32_t(code));                                                                     \
        throw CInfoException(code);                                                                          \
    } while (0)

// Turns a size and a rate into the form IsFormatSupported takes, with the rate as thousandths over
// 1000: 29.97 becomes 29970/1000. Rounding matters because a product such as 29.97 * 1000.0 may
// land just below the whole number and would lose one when truncated.
CaptureFormatRequest RequestFor(int32_t width, int32_t height, double rate) {
    CaptureFormatRequest r{};
    r.numerator = int32_t(std::lround(rate * 1000.0));
    r.denominator = 1000;
    r.width = width;
    r.height = height;
    r.list = CAPTURE_LIST_CAPTURE;
    return r;
}

// The export configuration's eight standard frame rates and its list of standard sizes.
const double kStandardRates[8] = {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 59.94, 60.0};
// Width and height pairs. The order is a preference: FindSupportedMpegFormat takes the first pair
// that works, so 720x576 wins over 720x480 at the same rate.
const CaptureSizeRate kStandardSizes[] = {{720, 576}, {720, 480}, {704, 576},  {704, 480},
                                          {352, 576}, {352, 480}, {352, 288},  {352, 240},
                                          {480, 576}, {480, 480}, {1280, 720}, {1920, 1080}};

ExporterStreamInfo NewInfo(uint32_t mask) {
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = mask;
    return info;
}

} // namespace

// Appends without testing for support or duplicates; the callers test first. The position in
// m_presets is the index the other methods take, so entries must not be reordered while an index
// is held.
STDMETHODIMP_(void)
CDirectShowController::AddPreset(uint32_t kind, uint32_t key, int32_t width, int32_t height, double rate,
                                 int32_t sampleRate, uint32_t nameId) {
    CCapturePresetData p;
    p.kind = kind;
    p.key = key;
    p.name.LoadString(nameId);
    p.width = width;
    p.height = height;
    p.frameRate = rate;
    p.sampleRate = sampleRate;
    p.nameId = nameId;
    m_presets.push_back(p);
}

// Tests the format against the device and adds it as a JPEG frames preset with the current sample
// rate. Returns 1 when the preset was added and 0 when not, which the callers use to decide on a
// fallback.
int CDirectShowController::AddPresetIfSupported(int32_t width, int32_t height, double rate, uint32_t key,
                                                uint32_t nameId) {
    if (!IsFormatSupported(RequestFor(width, height, rate)))
        return 0;
    AddPreset(PRESET_KIND_JPEG_FRAMES, key, width, height, rate, GetCurrentSampleRate(), nameId);
    return 1;
}

// Tries the wanted format, then walks the device's capture formats in their own order and keeps
// the first usable one under the same key and name. At most one preset is added.
int CDirectShowController::AddPresetOrFallback(int32_t width, int32_t height, double rate, uint32_t key,
                                               uint32_t nameId) {
    if (AddPresetIfSupported(width, height, rate, key, nameId))
        return 1;
    for (size_t i = 0; i < m_captureFormats.Count(); ++i) {
        const CaptureFormatRecord& f = m_captureFormats.At(i);
        // The height of a top-down bitmap is negative, hence the abs. AvgTimePerFrame counts units
        // of 100 ns: 400000 gives 10000000 / 400000 = 25 fps. A zero time becomes rate 0, which
        // the range test below rejects.
        const int32_t w = f.vih.bmiHeader.biWidth, h = std::abs(f.vih.bmiHeader.biHeight);
        const double r = f.vih.AvgTimePerFrame ? 10000000.0 / double(f.vih.AvgTimePerFrame) : 0.0;
        if (CExportReservoirResolution::IsInvalid(w, h, 4) || !(r >= 0.00001 && r <= 100))
            continue;
        if (AddPresetIfSupported(w, h, r, key, nameId))
            return 1;
    }
    return 0;
}

// Walks the preset table with the full and the half rate of the video standard: 25000/1000 gives
// 25 and 12.5. A zero denominator falls back to the same two values instead of dividing by zero.
STDMETHODIMP_(void)
CDirectShowController::BuildDevicePresets(int32_t width, int32_t lines, int32_t num, int32_t den) {
    const double full = den ? double(num) / double(den) : 25.0;
    const double half = den ? double(num) * 0.5 / double(den) : 12.5;
    for (const DevicePresetRow& row : kDevicePresetRows) {
        const int32_t w = PresetRowWidth(row, width), h = PresetRowHeight(row, lines);
        const double rate = row.rate == PresetRate::Half ? half : full;
        const uint32_t nameId = DevicePresetNameId(row.key, row.nameId);
        // The custom row may take whatever format the device offers, so it has its own search and
        // skips the fallback rate of the table.
        if (row.key == PRESET_KEY_CUSTOM) {
            AddPresetOrFallback(w, h, rate, row.key, nameId);
            continue;
        }
        // The second rate is tried only after the first was refused, so a row yields at most one
        // preset. A fallbackRate of 0 means there is no second try.
        if (!AddPresetIfSupported(w, h, rate, row.key, nameId) && row.fallbackRate > 0)
            AddPresetIfSupported(w, h, row.fallbackRate, row.key, nameId);
    }
}

// Offers the rows of the screen table that suit the desktop. A desktopSize hook, when set,
// replaces the system metrics.
STDMETHODIMP_(void) CDirectShowController::BuildScreenCapturePresets() {
    const SIZE desktop = CaptureHooks().desktopSize
                             ? CaptureHooks().desktopSize()
                             : SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    for (const ScreenPresetRow& row : kScreenPresetRows) {
        // Three rows need a minimum desktop: 1024x576 for key 86, 1024x768 for 87 and 1280x1024
        // for 88. The comparisons are strict, so a width of exactly 1024 passes "> 1023". Other
        // rows go straight to the support test.
        if (row.key == 86 && !(desktop.cx > 1023 && desktop.cy > 575))
            continue;
        if (row.key == 87 && !(desktop.cx > 1023 && desktop.cy > 767))
            continue;
        if (row.key == 88 && !(desktop.cx > 1279 && desktop.cy > 1023))
            continue;
        AddPresetIfSupported(row.width, row.height, row.rate, row.key, row.nameId);
    }
}

// Builds the list anew and then restores a selection. The order matters: the presets must exist
// before the stored choice can be looked up, and a preset must be selected before its exporter
// settings can be loaded.
STDMETHODIMP CDirectShowController::RebuildPresets(int withMpeg) {
    // Keeps the argument of the first call; a negative value means none has been noted yet.
    if (m_firstRebuildArgument < 0)
        m_firstRebuildArgument = withMpeg;
    // The old index refers to the old list, so it is invalidated before the list is cleared.
    m_currentPreset = -1;
    m_presets.clear();
    int32_t lines = 576, num = 25000, den = 1000;
    LinesAndRateOfStandard(m_videoStandard, &lines, &num, &den);
    if (IsScreenCaptureDevice())
        BuildScreenCapturePresets();
    else
        BuildDevicePresets(720, lines, num, den);
    if (withMpeg) {
        // Without a module the MPEG presets are simply left out. The reference obtained here is
        // released below; AddMpegPreset takes and drops its own.
        IWOXVideoExport* module =
            CaptureHooks().createMpegModule ? CaptureHooks().createMpegModule() : CreateWoxMcmpegExporter();
        if (module) {
            // The last argument lets AddMpegPreset look for a substitute format. Keys 47 and 48
            // pass 0 and appear only if the device supports their own format; 46 and 49 may be
            // listed with another size or rate.
            AddMpegPreset(47, 4398, module, 0);
            AddMpegPreset(48, 4399, module, 0);
            AddMpegPreset(46, 4400, module, 1);
            AddMpegPreset(49, 4401, module, 1);
            module->Release();
        }
    }
    int stored = -1;
    const HRESULT loaded = LoadPresetSelection(&stored);
    const int bestJpeg = FindBestPreset(PRESET_KIND_JPEG_FRAMES, num, den, lines, 720);
    int index = stored;
    // Without a usable stored choice the recorder starts with the best JPEG preset, the rest of
    // the program with the best MPEG proxy preset. Either search may give a negative index, which
    // selects nothing.
    if (loaded != S_OK || stored < 0)
        index = g_ForRecorder ? bestJpeg : FindBestPreset(PRESET_KIND_MPEG_PROXY, num, den, lines, 720);
    // Outside the recorder an S_FALSE from SelectPreset leads to the best JPEG preset, if there is
    // one.
    if (index >= 0 && SelectPreset(index) == S_FALSE && !g_ForRecorder && bestJpeg >= 0)
        SelectPreset(bestJpeg);
    // Loaded last because the settings are found through the key of the current preset. When no
    // choice was remembered, the registry settings are left alone.
    if (loaded == S_OK && stored >= 0)
        LoadPresetExporterSettings();
    return S_OK;
}

// Switches the module to the preset's key, reads back the format it would write and adds a preset
// if the device can deliver that format. Returns 1 or 0. Errors are logged and swallowed here, so
// one failing preset does not keep the next from being tried.
STDMETHODIMP_(int)
CDirectShowController::AddMpegPreset(uint32_t key, uint32_t nameId, IUnknown* module, int tryAll) {
    IWOXStatus* status = nullptr;
    IWOXVideoExport* exporter = nullptr;
    int added = 0;
    try {
        if (!module)
            PRESET_THROW(E_INVALIDARG);
        HRESULT hr = module->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status));
        // A call can succeed and still leave the pointer null; E_FAIL is thrown then, so that a
        // success code does not travel as an error.
        if (FAILED(hr) || !status)
            PRESET_THROW(FAILED(hr) ? hr : E_FAIL);
        hr = module->QueryInterface(IID_IWOXVideoExport, reinterpret_cast<void**>(&exporter));
        if (FAILED(hr) || !exporter)
            PRESET_THROW(FAILED(hr) ? hr : E_FAIL);
        if ((key & 0xFF) == 0)
            PRESET_THROW(E_FAIL);
        // The key is combined with a flag bit: 47 is 0x2F and is passed as 0x10002F.
        hr = status->SetStatus(nullptr, 0, key | 0x100000u);
        if (FAILED(hr))
            PRESET_THROW(hr);
        // Another success code, such as S_FALSE, adds no preset and is not treated as an error.
        if (hr == S_OK) {
            ExporterStreamInfo info = NewInfo(VSI_MASK_ALL);
            hr = exporter->GetExportInfo(&info, nullptr);
            if (FAILED(hr))
                PRESET_THROW(hr);
            const uint32_t needed = VSI_MASK_TYPE | VSI_MASK_RECT | VSI_MASK_FRAME_RATE |
                                    VSI_MASK_FIELD_ORDER | VSI_MASK_AUDIO | VSI_MASK_ASPECT;
            // Every one of these fields must have been reported. A test for nonzero would accept a
            // module that filled in just one of them.
            if ((info.vsi_ValidMask & needed) != needed)
                PRESET_THROW(E_FAIL);
            const int32_t w = info.vsi_Source.right - info.vsi_Source.left;
            const int32_t h = info.vsi_Source.bottom - info.vsi_Source.top;
            if (IsFormatSupported(RequestFor(w, h, info.vsi_FrameRate))) {
                AddPreset(info.vsi_FormatCode, key, w, h, info.vsi_FrameRate,
                          int32_t(info.vsi_nSamplesPerSec), nameId);
                added = 1;
            } else if (tryAll) {
                // The substitute keeps the key and name of the preset but takes size, rate, kind
                // and sample rate from what the module reports after the search.
                ExporterStreamInfo found = NewInfo(VSI_MASK_ALL);
                if (FindSupportedMpegFormat(module, &found)) {
                    AddPreset(found.vsi_FormatCode, key, found.vsi_Source.right - found.vsi_Source.left,
                              found.vsi_Source.bottom - found.vsi_Source.top, found.vsi_FrameRate,
                              int32_t(found.vsi_nSamplesPerSec), nameId);
                    added = 1;
                }
            }
        }
    } catch (const CInfoException& e) {
        e.Log(1, "CDirectShowController::AddMpegPreset failed!");
        added = 0;
    }
    Drop(status);
    Drop(exporter);
    return added;
}

// Goes through rates and, within each rate, sizes until the device supports the pair and the
// module accepts it with S_OK. The module keeps that setting, and out is filled from it. Returns 0
// and leaves out untouched when no pair works; failures are thrown for the caller to catch.
int CDirectShowController::FindSupportedMpegFormat(IUnknown* module, ExporterStreamInfo* out) {
    IWOXExportSettings* settings = nullptr;
    IWOXVideoExport* exporter = nullptr;
    if (FAILED(module->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) ||
        !settings)
        PRESET_THROW(E_FAIL);
    if (FAILED(module->QueryInterface(IID_IWOXVideoExport, reinterpret_cast<void**>(&exporter))) ||
        !exporter) {
        // The throw skips the releases at the end, so the interface already held is given back
        // here.
        settings->Release();
        PRESET_THROW(E_FAIL);
    }
    // The rate of the default video standard goes first so that it wins over the general list:
    // 29.97 for standard 1, otherwise 25. It occurs again later in the list, which costs no more
    // than a repeated test.
    std::vector<double> rates{GetDefaultVideoStandard() == 1 ? 29.97 : 25.0};
    rates.insert(rates.end(), std::begin(kStandardRates), std::end(kStandardRates));
    std::vector<CaptureSizeRate> sizes{{320, 240}, {640, 480}, {352, 288}, {340, 480}};
    sizes.insert(sizes.end(), std::begin(kStandardSizes), std::end(kStandardSizes));
    int found = 0;
    for (const double rate : rates) {
        for (const CaptureSizeRate& s : sizes) {
            // Once a pair is found the remaining sizes are skipped. Another DoWithSettings call
            // would replace the accepted values before GetExportInfo reads them.
            if (found || !IsFormatSupported(RequestFor(s.width, s.height, rate)))
                continue;
            ExportSettingValues v{};
            v.esv_Size = sizeof v;
            v.esv_Width = s.width;
            v.esv_Height = s.height;
            v.esv_FrameRate = rate;
            if (settings->DoWithSettings(&v, 0x310u) == S_OK)
                found = 1;
        }
        if (found)
            break;
    }
    HRESULT hr = S_OK;
    if (found) {
        *out = NewInfo(VSI_MASK_ALL);
        hr = exporter->GetExportInfo(out, nullptr);
    }
    // Both interfaces are released before the result is examined, so the throw below leaks
    // nothing.
    settings->Release();
    exporter->Release();
    if (FAILED(hr))
        PRESET_THROW(hr);
    return found;
}

STDMETHODIMP CDirectShowController::GetPresetCount(int* count) {
    if (!count)
        return E_POINTER;
    *count = int(m_presets.size());
    return S_OK;
}

STDMETHODIMP CDirectShowController::GetPresetName(int index, CString* name) {
    if (index < 0 || size_t(index) >= m_presets.size() || !name)
        return E_INVALIDARG;
    *name = m_presets[size_t(index)].name;
    return S_OK;
}

// Gives the first preset with this key, whatever its kind. The index variable is not written when
// there is no match.
STDMETHODIMP CDirectShowController::FindPresetByKey(uint32_t key, int* index) {
    if (!index)
        return E_POINTER;
    for (size_t i = 0; i < m_presets.size(); ++i)
        if (m_presets[i].key == key) {
            *index = int(i);
            return S_OK;
        }
    return E_FAIL;
}

// The value is written even when the result is E_FAIL, so the caller then finds the negative index
// there.
STDMETHODIMP CDirectShowController::GetCurrentPreset(int* index) {
    if (!index)
        return E_POINTER;
    *index = m_currentPreset;
    return m_currentPreset < 0 ? E_FAIL : S_OK;
}

STDMETHODIMP CDirectShowController::GetPreviousPreset(int* index) {
    if (!index)
        return E_POINTER;
    *index = m_previousPreset;
    return m_previousPreset < 0 ? E_FAIL : S_OK;
}

// Gives 0xFFFFFFFF for an index out of range, and also for a valid index while there is no
// exporter.
uint32_t CDirectShowController::GetPresetKindAt(int index) const {
    if (!m_exporter || index < 0 || size_t(index) >= m_presets.size())
        return uint32_t(-1);
    return m_presets[size_t(index)].kind;
}

uint32_t CDirectShowController::GetPresetKeyAt(int index) const {
    if (!m_exporter || index < 0 || size_t(index) >= m_presets.size())
        return uint32_t(-1);
    return m_presets[size_t(index)].key;
}

// S_FALSE from SelectPreset is the one answer that leads to ApplyCurrentPreset. S_OK is returned
// whatever the two calls answer, so it tells nothing about the selection.
STDMETHODIMP CDirectShowController::SelectPresetAndApply(int index) {
    if (SelectPreset(index) == S_FALSE)
        ApplyCurrentPreset();
    return S_OK;
}

// Sets the size field itself but leaves vsi_ValidMask as the caller prepared it.
STDMETHODIMP CDirectShowController::GetExportSettings(ExporterStreamInfo* info) {
    if (!m_exporter)
        return E_FAIL;
    if (!info)
        return E_POINTER;
    info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    return m_exporter->GetExportInfo(info, nullptr);
}

// JPEG presets pass without asking the exporter. S_FALSE covers no selection, no settings
// interface and a failed query alike.
STDMETHODIMP CDirectShowController::CheckPresetSettings() {
    if (!m_exporter || m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return S_FALSE;
    const CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    if (p.kind == PRESET_KIND_JPEG_FRAMES)
        return S_OK;
    IWOXExportSettings* settings = nullptr;
    if (FAILED(m_exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) ||
        !settings)
        return S_FALSE;
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    const HRESULT hr = settings->DoWithSettings(&v, 0x2001u);
    settings->Release();
    if (FAILED(hr))
        return S_FALSE;
    // The preset also passes when bit 0x2000 was handled and capability bit 0x100000 is clear;
    // otherwise the success code of the query itself is returned.
    if ((v.esv_Handled & 0x2000u) && !(v.esv_Capabilities & 0x100000u))
        return S_OK;
    return hr;
}

STDMETHODIMP CDirectShowController::ApplyPresetToExporter() {
    if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    return ApplyPreset(&m_presets[size_t(m_currentPreset)]);
}

// Shows the exporter's dialog again and again until the device supports the result or the dialog
// is left with S_FALSE or an error. The preset takes over size and rate only on acceptance.
STDMETHODIMP CDirectShowController::ShowPresetSettingsDialog(HWND owner) {
    if (!m_exporter || m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    // A reference into m_presets: it dangles once the list is rebuilt, so nothing that rebuilds
    // may run before the last use of p.
    CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    IWOXExportSettings* settings = nullptr;
    m_exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings));
    HRESULT answer = S_OK;
    try {
        if (!settings && p.kind != 4)
            PRESET_THROW(E_FAIL);
        double notedRate = -1;
        for (;;) {
            if (p.kind == PRESET_KIND_JPEG_FRAMES) {
                BYTE block[20] = {};
                block[0] = 20;
                // Bytes 4 to 7 of the block are 0 for the custom preset and 1 for the other
                // presets.
                const BYTE lock = p.key == PRESET_KEY_CUSTOM ? 0 : 1;
                std::memset(block + 4, lock, 4);
                block[16] = 2;
                answer = settings->ShowSettingsDialog(reinterpret_cast<uintptr_t>(owner),
                                                      reinterpret_cast<uintptr_t>(block), sizeof block, 0);
            } else if (p.kind == PRESET_KIND_MPEG_PROXY) {
                // Notes the rate before the dialog can change it. For a JPEG preset notedRate
                // stays -1, which rules out the question after the loop.
                notedRate = p.frameRate;
                answer = settings->ShowSettingsDialog(reinterpret_cast<uintptr_t>(owner), 0, 0, 0);
            } else {
                PRESET_THROW(E_FAIL);
            }
            // A failed dialog counts as one left without a result, so the loop ends and the preset
            // keeps its numbers.
            if (FAILED(answer))
                answer = S_FALSE;
            if (answer == S_FALSE || p.kind == 4)
                break;
            ExportSettingValues v{};
            v.esv_Size = sizeof v;
            settings->DoWithSettings(&v, ESV_READ | ESV_RESOLUTION | ESV_FRAME_RATE);
            if (IsFormatSupported(RequestFor(v.esv_Width, v.esv_Height, v.esv_FrameRate))) {
                p.width = v.esv_Width;
                p.height = v.esv_Height;
                p.frameRate = v.esv_FrameRate;
                break;
            }
            ShowMessageByID(4968, MB_OK | MB_ICONWARNING);
            // The device refused the new format. The preset still holds its previous numbers, so
            // they are written back to the exporter before the dialog opens again.
            ExportSettingValues back{};
            back.esv_Size = sizeof back;
            back.esv_Width = p.width;
            back.esv_Height = p.height;
            back.esv_FrameRate = p.frameRate;
            settings->DoWithSettings(&back, 0x110u);
            settings->DoWithSettings(&back, 0x210u);
        }
        CheckCaptureInterlaceAndShowWarning(m_exporter);
        // Asked only when an MPEG proxy preset has really changed its rate, for example from 25 to
        // 29.97; the tolerance ignores rounding noise.
        if (notedRate > 0 && std::fabs(notedRate - p.frameRate) > 1e-6 && AskQuestionByID(7985, 1638, 1940))
            SetVideoStandard(m_videoStandard >= 1 && m_videoStandard <= 16 ? 16 : 1);
    } catch (const CInfoException& e) {
        // Puts the exporter back to the values of the preset, since the dialog may have changed it
        // before the error.
        ApplyPresetToExporter();
        answer = e.GetResult();
    }
    Drop(settings);
    return answer;
}

// Carries a format set in the exporter over to the custom preset when it differs from the device's
// current one. Returns S_OK even when nothing could be done.
STDMETHODIMP CDirectShowController::SelectCustomPresetFromExporter() {
    if (!m_exporter)
        return S_OK;
    IWOXExportSettings* settings = nullptr;
    if (FAILED(m_exporter->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) ||
        !settings)
        return S_OK;
    ExportSettingValues v{};
    v.esv_Size = sizeof v;
    // Read before SelectPreset runs, so the exporter's numbers are kept in v even if the selection
    // changes the exporter.
    settings->DoWithSettings(&v, ESV_READ | ESV_RESOLUTION | ESV_FRAME_RATE);
    int32_t w = 0, h = 0;
    double rate = 0;
    GetFrameSize(&w, &h, &rate);
    // The device height may be negative, hence the abs. Rates closer than 0.001 count as equal, so
    // 29.97 and 29.9701 do not cause a switch.
    if (!(v.esv_Width == w && v.esv_Height == std::abs(h) && std::fabs(v.esv_FrameRate - rate) < 0.001)) {
        int custom = -1;
        for (size_t i = 0; i < m_presets.size(); ++i)
            if (m_presets[i].kind == PRESET_KIND_JPEG_FRAMES && m_presets[i].key == PRESET_KEY_CUSTOM)
                custom = int(i);
        if (custom >= 0) {
            SelectPreset(custom);
            CCapturePresetData& p = m_presets[size_t(custom)];
            p.width = v.esv_Width;
            p.height = v.esv_Height;
            p.frameRate = v.esv_FrameRate;
            settings->DoWithSettings(&v, 0x110u);
            settings->DoWithSettings(&v, 0x210u);
        }
    }
    settings->Release();
    return S_OK;
}

// Returns 0 when the recording fits or the video rate was adapted, 1 when the check does not apply
// or the rate is left as it is, and the error code when something fails.
STDMETHODIMP_(int) CDirectShowController::CheckDiscFit(double seconds, int silent) {
    IWOXBitrateInfoAndControl* bitrate = nullptr;
    int answer = 1;
    try {
        // Recordings under five minutes are not checked. Returning from inside the try is possible
        // here and below because no interface has been acquired yet.
        if (seconds < 300)
            return 1;
        if (m_currentPreset < 0 || size_t(m_currentPreset) >= m_presets.size())
            PRESET_THROW(E_FAIL);
        const uint32_t key = m_presets[size_t(m_currentPreset)].key;
        // Only the low byte selects the preset: 0x10002F gives 0x2F = 47. Key 49 is not checked.
        // ComputeDiscFit still receives the full key.
        const uint32_t low = key & 0xFF;
        if (low != 46 && low != 47 && low != 48)
            return 1;
        if (!m_exporter)
            PRESET_THROW(E_FAIL);
        HRESULT hr =
            m_exporter->QueryInterface(IID_IWOXBitrateInfoAndControl, reinterpret_cast<void**>(&bitrate));
        if (FAILED(hr) || !bitrate)
            PRESET_THROW(FAILED(hr) ? hr : E_FAIL);
        uint32_t video = 0, videoDefault = 0, videoMin = 0, videoMax = 0;
        uint32_t audio = 0, audioDefault = 0, audioMin = 0, audioMax = 0;
        hr = bitrate->GetBitrate(&video, &videoDefault, &videoMin, &videoMax, 2);
        if (FAILED(hr))
            PRESET_THROW(hr);
        hr = bitrate->GetBitrate(&audio, &audioDefault, &audioMin, &audioMax, 1);
        if (FAILED(hr))
            PRESET_THROW(hr);
        const DiscFitFacts f = ComputeDiscFit(key, seconds, video, videoMin, videoMax, audio);
        if (f.fits) {
            answer = 0;
        } else {
            bool adapt = false;
            if (silent) {
                // Without a dialog the rate is adapted whenever that is possible.
                adapt = f.adaptable;
            } else {
                CString format, disc, hint;
                format.LoadString(7376);
                if (format.IsEmpty())
                    PRESET_THROW(E_FAIL);
                disc.LoadString(f.discNameId);
                CString text;
                // String resource 7376 must hold two string placeholders, first the size and then
                // the disc name. The casts are needed because Format takes variable arguments.
                text.Format(format, static_cast<const char*>(FormatDiscSize(f.size)),
                            static_cast<const char*>(disc));
                if (f.adaptable) {
                    hint.LoadString(7379);
                    text += hint;
                }
                if (CaptureHooks().askDiscFit) {
                    // The answer counts only if adapting is possible at all; the dialog path below
                    // applies the same condition.
                    adapt = CaptureHooks().askDiscFit(text, f.adaptable) && f.adaptable;
                } else {
                    CFlexReq req(nullptr, f.adaptable ? 2 : 1);
                    req.SetFlags(0x2400);
                    // Two separate names, so hiding the warning that offers to adapt does not hide
                    // the one that cannot.
                    req.SetCheckMode(2, f.adaptable ? "DONT_SHOW_AGAIN_IDS_CAPTBR_WARN__ADAPT"
                                                    : "DONT_SHOW_AGAIN_IDS_CAPTBR_WARN__NOADAPT");
                    req.SetText(static_cast<const char*>(text));
                    if (f.adaptable) {
                        req.SetButtonTextID(0, 3938);
                        req.SetButtonTextID(1, 1089);
                    } else {
                        req.SetButtonTextID(0, 2719);
                    }
                    // Button 0 means "adapt" only in the form with two buttons. In the form with
                    // one button it just closes the message, and f.adaptable keeps adapt false.
                    adapt = req.DoModal() == 0 && f.adaptable;
                }
            }
            if (adapt) {
                // A computed rate outside the permitted range ends in an error instead of reaching
                // the exporter.
                if (!f.adaptedInRange)
                    PRESET_THROW(E_FAIL);
                hr = bitrate->SetBitrate(f.adaptedVideoRate, 2);
                if (FAILED(hr))
                    PRESET_THROW(hr);
                answer = 0;
            } else {
                answer = 1;
            }
        }
    } catch (const CInfoException& e) {
        answer = e.GetResult();
    }
    Drop(bitrate);
    return answer;
}

// ---- the stored choice ----

STDMETHODIMP CDirectShowController::SavePresetSelection() {
    // Kind and key are stored rather than the index, because the index shifts when the list is
    // rebuilt for another device or standard.
    CString path;
    if (FAILED(GetPresetRegistryKey(&path)) || m_currentPreset < 0 ||
        size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return E_FAIL;
    const CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    const DWORD type = p.kind, setup = p.key;
    RegSetValueExA(key, "Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type), sizeof type);
    RegSetValueExA(key, "Setup", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&setup), sizeof setup);
    RegCloseKey(key);
    return S_OK;
}

// S_FALSE means no registry key could be opened, E_FAIL that a value is missing or no preset
// matches. In both cases the index is -1; RebuildPresets then picks a default.
STDMETHODIMP CDirectShowController::LoadPresetSelection(int* index) {
    if (index)
        *index = -1;
    CString path;
    HKEY key = nullptr;
    if (FAILED(GetPresetRegistryKey(&path)) ||
        RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return S_FALSE;
    DWORD type = 0, setup = 0, size = sizeof(DWORD), valueType = 0;
    const bool haveType = RegQueryValueExA(key, "Type", nullptr, &valueType, reinterpret_cast<BYTE*>(&type),
                                           &size) == ERROR_SUCCESS &&
                          valueType == REG_DWORD;
    // RegQueryValueExA overwrites size with the number of bytes read, so it must be reset before
    // the second query.
    size = sizeof(DWORD);
    const bool haveSetup = RegQueryValueExA(key, "Setup", nullptr, &valueType,
                                            reinterpret_cast<BYTE*>(&setup), &size) == ERROR_SUCCESS &&
                           valueType == REG_DWORD;
    RegCloseKey(key);
    if (haveType && haveSetup)
        for (size_t i = 0; i < m_presets.size(); ++i)
            if (m_presets[i].kind == type && m_presets[i].key == setup) {
                if (index)
                    *index = int(i);
                return S_OK;
            }
    return E_FAIL;
}

// Saves under a registry key of the preset's own, so the settings of different presets do not
// overwrite each other. Returns 1 when there is nothing to save.
STDMETHODIMP_(int) CDirectShowController::SavePresetExporterSettings() {
    CString path;
    if (FAILED(GetPresetRegistryKey(&path)) || m_currentPreset < 0 ||
        size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    if ((m_flags & CAPTURE_FLAG_NO_EXPORT_PROXY) || !m_exporter)
        return 1;
    CString key;
    AppendPresetKey(path, m_presets[size_t(m_currentPreset)].key, &key);
    return VidXSaveSettingsToRegistry(m_exporter, key, 0);
}

// Loads the saved settings and checks that they still work. If not, the preset's own values are
// applied and the result is S_FALSE, or E_FAIL when that does not succeed.
STDMETHODIMP CDirectShowController::LoadPresetExporterSettings() {
    CString path;
    if (!m_exporter || FAILED(GetPresetRegistryKey(&path)) || m_currentPreset < 0 ||
        size_t(m_currentPreset) >= m_presets.size())
        return E_FAIL;
    if (m_flags & CAPTURE_FLAG_NO_EXPORT_PROXY)
        return S_OK;
    const CCapturePresetData& p = m_presets[size_t(m_currentPreset)];
    CString key;
    AppendPresetKey(path, p.key, &key);
    // Despite its name, changed means that the saved settings cannot be used. Once it is set, the
    // later tests are skipped.
    bool changed = VidXExportSettingsFromRegistry(m_exporter, key, 0) != S_OK;
    ExporterStreamInfo info = NewInfo(VSI_MASK_ALL);
    if (!changed && FAILED(m_exporter->GetExportInfo(&info, nullptr)))
        changed = true;
    // Saved settings may name a format the present device does not deliver, so they pass the same
    // test as a new preset.
    if (!changed &&
        !IsFormatSupported(RequestFor(info.vsi_Source.right - info.vsi_Source.left,
                                      info.vsi_Source.bottom - info.vsi_Source.top, info.vsi_FrameRate)))
        changed = true;
    IWOXStatus* status = nullptr;
    if (!changed &&
        SUCCEEDED(m_exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))) && status) {
        // For JPEG presets the exporter must also be able to hand out its settings block; its
        // content is not examined.
        if (p.kind == PRESET_KIND_JPEG_FRAMES) {
            JpegExportSettings s{};
            int64_t size = sizeof s;
            if (FAILED(status->GetStatus(&s, &size, 0)))
                changed = true;
        }
        status->Release();
    }
    if (changed)
        return ApplyPresetToExporter() == S_OK ? S_FALSE : E_FAIL;
    return S_OK;
}
