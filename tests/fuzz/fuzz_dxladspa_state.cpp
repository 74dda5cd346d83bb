// The state a LADSPA filter keeps (unique id, control count, the values) comes back from project
// files: any bytes must be loaded or refused without harm, and what loads saves back the same.
#include "FuzzHexInput.h"
#include "FuzzModule.h"
#include "objidl.h"
#include "strmif.h"
#include "win32/sysinfo.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

// lpf of ladspa-sdk's filter.so (unique id 1041, one control).
IPersistStream* LowPassState() {
    static IPersistStream* persist = [] {
        setenv("LADSPA_PATH", "/usr/lib/ladspa", 1);
        CoInitialize(nullptr);
        HMODULE module = LoadFuzzModule(DXLADSPA_MODULE);
        auto entry = FuzzModuleExport<GetClassObjectFn>(module, "DllGetClassObject");
        CLSID clsid{1041, 0x6C61, 0x6473, {0x70, 0x61, 0x2D, 0x64, 0x78, 0x70, 0x6C, 0x67}};
        IClassFactory* factory = nullptr;
        IPersistStream* made = nullptr;
        if (!entry || FAILED(entry(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
            FAILED(factory->CreateInstance(nullptr, IID_IPersistStream, reinterpret_cast<void**>(&made))))
            std::abort();
        factory->Release();
        return made;
    }();
    return persist;
}

} // namespace

namespace {

void LoadState(const uint8_t* data, size_t size) {
    IPersistStream* persist = LowPassState();
    IStream* in = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &in)))
        std::abort();
    in->Write(data, static_cast<ULONG>(size), nullptr);
    LARGE_INTEGER zero{};
    in->Seek(zero, STREAM_SEEK_SET, nullptr);
    const HRESULT loaded = persist->Load(in);
    in->Release();
    ULARGE_INTEGER max{};
    persist->GetSizeMax(&max);
    if (max.QuadPart != 12)
        std::abort();
    if (loaded == S_OK) {
        IStream* out = nullptr;
        CreateStreamOnHGlobal(nullptr, TRUE, &out);
        if (FAILED(persist->Save(out, TRUE)))
            std::abort();
        STATSTG stat{};
        out->Stat(&stat, STATFLAG_NONAME);
        std::vector<uint8_t> saved(static_cast<size_t>(stat.cbSize.QuadPart));
        out->Seek(zero, STREAM_SEEK_SET, nullptr);
        out->Read(saved.data(), static_cast<ULONG>(saved.size()), nullptr);
        out->Release();
        if (saved.size() != 12 || size < 12 || std::memcmp(saved.data(), data, 12) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, LoadState);
    return 0;
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    // id 1041 (0x411), one control, 440.0f; then a count of two; then another plug-in's id.
    static const char* const seeds[] = {"H11040000010000000000dc43", "H11040000020000000000dc430000803f",
                                        "H12040000010000000000dc43"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}
