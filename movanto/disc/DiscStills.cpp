#include "disc/DiscStills.h"

#include "Formate/ExportInterfaces.h"
#include "Formate/import/ImportInterfaces.h"
#include "core/Exceptions.h"
#include "core/TextHelpers.h"
#include "disc/DiscConversion.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStillPreset = 69;
constexpr uint32_t kReadAll = 0x1FF08u;
constexpr uint32_t kSetFrameSize = 0x110u;
constexpr uint32_t kCanEncodeStills = 0x200u;

template <typename T> T* InterfaceOf(IUnknown* module, REFIID iid) {
    T* out = nullptr;
    const HRESULT hr = module->QueryInterface(iid, reinterpret_cast<void**>(&out));
    if (FAILED(hr))
        throw CInfoException(hr, "interface missing");
    if (!out)
        throw CInfoException(E_POINTER, "interface missing");
    return out;
}

} // namespace

int32_t StillPresetOfKind(int32_t kind) {
    switch (kind) {
    case 0:
    case 3:
        return 27;
    case 1:
        return 28;
    case 2:
        return 29;
    case 5:
        return 72;
    case 6:
        return 73;
    default:
        return -1;
    }
}

int64_t StillFrameCount(int64_t duration, int32_t unit, bool ntsc) {
    if (duration <= 0)
        return 1;
    const int64_t x = static_cast<int64_t>(static_cast<double>(duration) * (ntsc ? 29.97 : 25.0));
    const int64_t count = unit == 0 ? x / 48000 : unit == 1 ? x / 1000 : x;
    return count < 1 ? 1 : count;
}

bool ConvertBitmapToMPEGForMenu(const char* path, BITMAPINFOHEADER* bitmap, int32_t preset, int64_t frameCount,
                                PFN_DiscProgress progress, void* user) {
    (void)preset;
    IWOXVideoExport* module = GetDiscEncoderModule();
    IWOXStatus* status = nullptr;
    IWOXExportSettings* settings = nullptr;
    std::vector<uint8_t> saved;
    bool begun = false;
    HRESULT failure = S_OK;
    try {
        if (!module || !path || !*path)
            throw CInfoException(E_FAIL, "no encoder or path");
        if (!bitmap)
            throw CInfoException(E_INVALIDARG, "no bitmap");
        status = InterfaceOf<IWOXStatus>(module, IID_IWOXStatus);
        settings = InterfaceOf<IWOXExportSettings>(module, IID_IWOXExportSettings);
        int64_t size = 0;
        HRESULT hr = status->GetStatus(nullptr, &size, 0);
        if (FAILED(hr))
            throw CInfoException(hr, "settings size");
        if (size <= 0)
            throw CInfoException(E_FAIL, "no settings");
        saved.resize(static_cast<size_t>(size));
        if (FAILED(hr = status->GetStatus(saved.data(), &size, 0)))
            throw CInfoException(hr, "settings not read");
        ExportSettingValues values{};
        values.esv_Size = sizeof values;
        if (settings->DoWithSettings(&values, kReadAll) != 0)
            throw CInfoException(E_FAIL, "settings not read");
        if (FAILED(hr = status->SetStatus(nullptr, 0, kStillPreset)))
            throw CInfoException(hr, "still preset");
        ExportSettingValues still{};
        still.esv_Size = sizeof still;
        if (settings->DoWithSettings(&still, kReadAll) != 0)
            throw CInfoException(E_FAIL, "still settings not read");
        still.esv_Width = bitmap->biWidth;
        still.esv_Height = bitmap->biHeight;
        LogDiscMaker("%s: BitmapResolution=%dx%d", "CDiscMaker::ConvertBitmapToMPEGForMenu",
                     static_cast<int>(bitmap->biWidth), static_cast<int>(bitmap->biHeight));
        if (settings->DoWithSettings(&still, kSetFrameSize) != 0)
            throw CInfoException(E_FAIL, "pSettings->DoWithSettings failed");
        if (settings->DoWithSettings(&still, kReadAll) != 0)
            throw CInfoException(E_FAIL, "still settings not read");
        if (!(still.esv_Handled & kCanEncodeStills) || still.esv_FrameRate <= 0.0)
            throw CInfoException(E_FAIL, "the preset encodes no stills");
        if (FAILED(hr = module->InitWriter(path, bitmap, 1, nullptr, 0)))
            throw CInfoException(hr, "file not begun");
        begun = true;
        const uint64_t count = static_cast<uint64_t>(frameCount);
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t ms = static_cast<uint64_t>(static_cast<double>(i) * 1000.0 / still.esv_FrameRate);
            if (FAILED(hr = module->WriteVideoFrame(2, ms, bitmap, nullptr, 0)))
                throw CInfoException(hr, "frame not written");
            if (progress && count > 1)
                progress(static_cast<int32_t>(i * 100 / count), user);
        }
    } catch (const CInfoException& e) {
        failure = e.GetResult();
        LogDiscMaker("%s failed! (%s)", "CDiscMaker::ConvertBitmapToMPEGForMenu", e.GetInfo());
    } catch (...) {
        failure = E_FAIL;
        LogDiscMaker("%s failed!", "CDiscMaker::ConvertBitmapToMPEGForMenu");
    }
    if (begun && FAILED(module->Finish()) && failure == S_OK)
        failure = E_FAIL;
    if (status && !saved.empty()) {
        const HRESULT hr = status->SetStatus(saved.data(), static_cast<int64_t>(saved.size()),
                                             static_cast<uint32_t>(GetCurrentDiscPreset()));
        if (FAILED(hr) && failure == S_OK)
            failure = hr;
    }
    if (settings)
        settings->Release();
    if (status)
        status->Release();
    return failure == S_OK;
}

// The largest side of a still the host encodes for a menu or photo page.
constexpr int64_t kMaxStillSide = 16384;

int32_t CBEncodeStillImage(TStillImageRequest* request) {
    HRESULT hr = E_FAIL;
    if (request && request->bitmap && request->fileName && request->fileName[0]) {
        std::filesystem::path name(request->fileName);
        name.replace_extension(".mpg");
        std::snprintf(request->fileName, MAX_PATH, "%s", name.string().c_str());
        auto* bitmap = static_cast<BITMAPINFOHEADER*>(request->bitmap);
        // The component's picture header is checked before its size is worked out from it.
        const int64_t width = bitmap->biWidth, height = std::llabs(int64_t(bitmap->biHeight));
        const int64_t bits = bitmap->biBitCount;
        const bool usable = width > 0 && width <= kMaxStillSide && height > 0 && height <= kMaxStillSide &&
                            (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        const int64_t stride = (width + 3) & ~int64_t(3);
        const int64_t image = usable ? stride * bits * height / 8 : 0;
        if (usable && int64_t(bitmap->biSizeImage) != image)
            bitmap->biSizeImage = static_cast<DWORD>(image);
        const int32_t preset = usable ? StillPresetOfKind(request->kind) : -1;
        if (preset >= 0 &&
            ConvertBitmapToMPEGForMenu(request->fileName, bitmap, preset,
                                       StillFrameCount(request->duration, request->durationUnit, request->ntsc != 0),
                                       request->progress, request->user))
            hr = S_OK;
    }
    if (hr != S_OK)
        LogDiscMaker("CDiscMaker::CBEncodeStillImage failed");
    return MapResultForComponent(hr);
}
