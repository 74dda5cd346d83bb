#include "Formate/ExportSettingsStore.h"

#include "RuViCore/CoreFile.h"
#include "audio/Riffsupp.h"
#include "core/Base64.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The exporter's IWOXStatus, or the failure.
HRESULT StatusOf(IUnknown* exporter, IWOXStatus** status) {
    *status = nullptr;
    if (!exporter)
        return E_INVALIDARG;
    const HRESULT hr = exporter->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(status));
    if (FAILED(hr))
        return hr;
    return *status ? S_OK : E_POINTER;
}

void ResetStatus(IWOXStatus* status, uint32_t flags) {
    if (FAILED(status->SetStatus(nullptr, 0, (flags & 0xFF) | EXPORT_STATUS_RESET)))
        GlobalLogPrintf(1, "%sstatus reset error.", "VidXExportSettingsFromRegistry: ");
}

// The block of a Base64 text of at most 3 x *size characters.
HRESULT DecodeBlock(const char* text, size_t length, void* block, uint32_t* size) {
    if (length + 2 >= 3 * static_cast<size_t>(*size))
        return E_FAIL;
    const int64_t decoded = DecodedBase64Length(text, length);
    if (decoded < 0)
        return E_FAIL;
    if (!block) {
        *size = static_cast<uint32_t>(decoded);
        return S_OK;
    }
    if (decoded != *size)
        return E_FAIL;
    std::vector<uint8_t> bytes;
    if (!DecodeBase64(text, length, &bytes) || bytes.size() != *size)
        return E_FAIL;
    std::memcpy(block, bytes.data(), bytes.size());
    return S_OK;
}

} // namespace

HRESULT VidXExportSettingsFromRegistry(IUnknown* exporter, const char* key, uint32_t flags) {
    IWOXStatus* status = nullptr;
    HRESULT hr = StatusOf(exporter, &status);
    if (FAILED(hr))
        return hr;
    HKEY k = nullptr;
    if (flags & EXPORT_STATUS_RESET) {
        ResetStatus(status, flags);
        hr = S_OK;
    } else if (!key) {
        ResetStatus(status, flags);
        hr = E_INVALIDARG;
    } else if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) {
        hr = S_FALSE;
    } else {
        DWORD type = 0, bytes = 0;
        std::vector<uint8_t> block;
        if (RegQueryValueExA(k, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            type != REG_BINARY) {
            hr = S_FALSE;
        } else if (bytes == 0) {
            hr = E_FAIL;
        } else {
            block.resize(bytes);
            if (RegQueryValueExA(k, nullptr, nullptr, &type, block.data(), &bytes) != ERROR_SUCCESS ||
                type != REG_BINARY) {
                hr = E_FAIL;
            } else {
                const HRESULT set = status->SetStatus(block.data(), bytes, flags);
                if (FAILED(set)) {
                    GlobalLogPrintf(1, "%sset status error (0x%X)",
                                    "VidXExportSettingsFromRegistry: ", static_cast<unsigned>(set));
                    hr = S_FALSE;
                } else {
                    hr = S_OK;
                }
            }
        }
        if (hr != S_OK)
            ResetStatus(status, flags);
        RegCloseKey(k);
    }
    status->Release();
    return hr;
}

HRESULT VidXSaveSettingsToRegistry(IUnknown* exporter, const char* key, uint32_t flags) {
    if (!exporter || !key)
        return E_INVALIDARG;
    IWOXStatus* status = nullptr;
    HRESULT hr = StatusOf(exporter, &status);
    if (FAILED(hr))
        return hr;
    int64_t size = 0;
    hr = status->GetStatus(nullptr, &size, flags);
    std::vector<uint8_t> block;
    if (FAILED(hr) || size <= 0 || size > 0x7FFFFFFF) {
        GlobalLogPrintf(1, "%sstatus query error (0x%X)",
                        "VidXSaveSettingsToRegistry: ", static_cast<unsigned>(hr));
        hr = E_FAIL;
    } else {
        block.resize(static_cast<size_t>(size));
        hr = status->GetStatus(block.data(), &size, flags);
        if (FAILED(hr)) {
            GlobalLogPrintf(1, "%sstatus query error (0x%X)",
                            "VidXSaveSettingsToRegistry: ", static_cast<unsigned>(hr));
            hr = E_FAIL;
        } else {
            HKEY k = nullptr;
            DWORD disposition = 0;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &k, &disposition) != ERROR_SUCCESS) {
                hr = E_FAIL;
            } else {
                hr = RegSetValueExA(k, nullptr, 0, REG_BINARY, block.data(),
                                    static_cast<DWORD>(block.size())) == ERROR_SUCCESS
                         ? S_OK
                         : E_FAIL;
                RegCloseKey(k);
            }
        }
    }
    status->Release();
    return hr;
}

HRESULT LoadWoxStatusFromIniFile(const char* file, const char* section, const char* key, void* block,
                                 uint32_t* size) {
    if (!file || !*file || !section || !*section || !key || !*key || !size || *size == 0 ||
        *size > 0x10000000)
        return E_FAIL;
    std::vector<char> text(3 * static_cast<size_t>(*size));
    const DWORD n =
        GetPrivateProfileStringA(section, key, "", text.data(), static_cast<DWORD>(text.size()), file);
    return DecodeBlock(text.data(), n, block, size);
}

HRESULT ConvertBase64ToWoxStatus(const char* text, void* block, uint32_t* size) {
    if (!text || !size || *size == 0)
        return E_FAIL;
    const size_t limit = 3 * static_cast<size_t>(*size);
    return DecodeBlock(text, strnlen(text, limit), block, size);
}

HRESULT SaveWoxStatusToIniFile(const char* file, const char* section, const char* key, const void* block,
                               uint32_t size) {
    if (!file || !*file || !section || !*section || !key || !*key || !block || size == 0)
        return E_FAIL;
    const std::string text = EncodeBase64(block, size);
    return WritePrivateProfileStringA(section, key, text.c_str(), file) ? S_OK : E_FAIL;
}

HRESULT ConvertWoxStatusToBase64(HMMIO file, FOURCC chunk, const void* block, uint32_t size) {
    if (!file || chunk == 0 || !block || size == 0)
        return E_FAIL;
    const std::string text = EncodeBase64(block, size);
    return WriteStringChunk(text.c_str(), chunk, file) ? S_OK : E_FAIL;
}

HRESULT CheckDiskSpaceForExport(const char* path, int32_t* interval, int64_t required) {
    if (!path)
        return E_POINTER;
    if (!*path)
        return E_INVALIDARG;
    const CString folder = GetFolderString(path);
    if (folder.IsEmpty())
        return E_INVALIDARG;
    if (required < 0)
        required = 0x1400000;
    const int64_t free = GetDiskFreeBytes(folder);
    if (interval) {
        const double units = static_cast<double>(free) / 20971520.0;
        *interval = units > 3.0 ? static_cast<int32_t>(std::min(600.0, units * 20.0 / 3.0)) : 20;
    }
    return free < required ? OLE_E_BLANK : S_OK;
}

uint64_t GetMaxFileSizeForTarget(const char* path) {
    if (!path || !*path)
        return 0;
    const int64_t size = GetMaxFileSizeForPath(nullptr, path);
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

uint32_t GetFrameBufferSize(uint32_t fourcc, int32_t width, int32_t height, bool aligned) {
    if (width < 1 || height < 1)
        return 0;
    const uint64_t n = uint64_t(width) * uint64_t(height);
    uint64_t bytes = 0;
    if (fourcc == 0)
        bytes = aligned ? ((uint64_t(width) * 3 + 3) & ~uint64_t(3)) * uint64_t(height) : n * 3;
    else if (fourcc == mmioFOURCC('Y', 'V', '1', '2'))
        bytes = aligned ? ((n + 3) & ~uint64_t(3)) + 2 * ((n / 4 + 3) & ~uint64_t(3)) : n + 2 * (n / 4);
    else if (fourcc == mmioFOURCC('Y', 'U', 'Y', '2'))
        bytes = aligned ? 2 * ((n + 3) & ~uint64_t(3)) : 2 * n;
    return bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes);
}
