// Preset files come from the user's folders: a file of any content and size loads into an
// exporter only as the exact block it holds, or is refused without touching the exporter.
#include "FuzzScratchFolder.h"
#include "Formate/ExportPresets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Recorder : public IWOXStatus {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IWOXStatus))
            return E_NOINTERFACE;
        *out = static_cast<IWOXStatus*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetStatus(void*, int64_t* size, uint32_t) override {
        *size = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override {
        ++calls;
        if (buffer)
            got.assign(static_cast<const char*>(buffer), static_cast<const char*>(buffer) + size);
        lastFlags = flags;
        return accept ? S_OK : E_FAIL;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return E_NOTIMPL; }
    std::string got;
    int calls = 0;
    uint32_t lastFlags = 0;
    bool accept = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzscratch::Folder("fuzz_export_preset_file") + "input.pru";
    // The first byte chooses the exporter's answer and a padding that can push the file past the
    // size limit.
    const bool accept = size > 0 && (data[0] & 1);
    const bool huge = size > 0 && (data[0] & 2) && (data[0] & 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, f);
    if (huge) {
        std::fseek(f, EXPORT_PRESET_MAX_SIZE, SEEK_SET);
        std::fputc(0, f);
    }
    std::fclose(f);
    const std::string content = size > 1 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : "";
    Recorder r;
    r.accept = accept;
    const HRESULT hr = CExportPresets::Load(path.c_str(), &r, 0x2C, EXPORT_PRESET_RESET_ON_FAILURE);
    if (huge) {
        // Refused before the exporter sees it; only the reset to its defaults reaches it.
        if (hr != E_FAIL || r.calls != 1 || !r.got.empty() || r.lastFlags != 0x10002Cu)
            std::abort();
        return 0;
    }
    if (r.got != content)
        std::abort();
    if (accept ? (hr != S_OK || r.calls != 1) : (hr != E_FAIL || r.calls != 2 || r.lastFlags != 0x10002Cu))
        std::abort();
    uint8_t* block = nullptr;
    uint32_t n = 0;
    if (CExportPresets::GetData(path.c_str(), &block, &n, 0) != S_OK || n != content.size() ||
        std::memcmp(block, content.data(), n) != 0)
        std::abort();
    delete[] block;
    return 0;
}
