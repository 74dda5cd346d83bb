// The capture pins' stream configuration with generated types: any major type, subtype and
// format type, the block's bytes and length as they come, set on the test camera's video and
// sound pins. A type taken is one the pin offers (its subtype and size, an interval within its
// caps, the sound's format), and what GetFormat then answers is that type.
#include "dshow/CaptureDevices.h"
#include "dshow/graph.h"

#include "FuzzHexInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Sets generated stream types on the test camera's pins and aborts when a pin takes a type but
// then reports one outside its own list. CheckOne spends the first four input bytes on the choice
// of pin, subtype, format type and stated length, and uses the rest as the format block. Config
// fetches the pin's interface from the camera that Camera keeps, and Offered judges what GetFormat
// answers. A refused type is a normal result.
extern "C" const char* const* FuzzSeeds(size_t* count) {
    // YUY2 720 x 576 at 400000 in a VIDEOINFOHEADER; PCM 48000 stereo.
    static const char* const seeds[] = {
        "H0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000801a0600000"
        "0000028000000d002000040020000010010005955593200a80c0000000000000000000000000000000000",
        "H010401000100020080bb000000ee0200040010000000"};
    *count = sizeof(seeds) / sizeof(seeds[0]);
    return seeds;
}

namespace {

// The filter is built on the first call and its reference is kept for the life of the process. A
// failed start is kept as null too, which Config passes on and CheckOne turns into an abort.
IBaseFilter* Camera() {
    static IBaseFilter* camera = [] {
        setenv("MOVANTO_TEST_CAPTURE", "1", 1);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        dshow::RegisterGraphClasses();
        ICreateDevEnum* devEnum = nullptr;
        IBaseFilter* f = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)))) {
            IEnumMoniker* list = nullptr;
            IMoniker* m = nullptr;
            // An empty category answers S_FALSE with no list, which SUCCEEDED would let through,
            // so S_OK is asked for before list is used.
            if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &list, 0) == S_OK &&
                list->Next(1, &m, nullptr) == S_OK) {
                m->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&f));
                m->Release();
            }
            if (list)
                list->Release();
            devEnum->Release();
        }
        return f;
    }();
    return camera;
}

// The caller owns the returned reference and must release it. Null means no camera, no such pin or
// no configuration interface.
IAMStreamConfig* Config(const char16_t* name) {
    IPin* pin = nullptr;
    IAMStreamConfig* config = nullptr;
    if (Camera() && Camera()->FindPin(name, &pin) == S_OK) {
        pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(&config));
        pin->Release();
    }
    return config;
}

// Whether the taken type is one the pin offers, by the pin's own caps.
bool Offered(IAMStreamConfig* config, const AM_MEDIA_TYPE& taken) {
    int count = 0, size = 0;
    config->GetNumberOfCapabilities(&count, &size);
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* mt = nullptr;
        BYTE caps[128] = {};
        if (config->GetStreamCaps(i, &mt, caps) != S_OK)
            continue;
        bool match = mt->subtype == taken.subtype && mt->formattype == taken.formattype && taken.pbFormat;
        if (match && mt->formattype == FORMAT_VideoInfo) {
            const auto* a = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
            const auto* b = reinterpret_cast<const VIDEOINFOHEADER*>(taken.pbFormat);
            const auto* c = reinterpret_cast<const VIDEO_STREAM_CONFIG_CAPS*>(caps);
            // Width and height must match exactly, while the interval may lie anywhere in the
            // caps' range with 0.1 percent of slack: for a minimum of 400000, 399700 passes and
            // 399000 fails.
            match = a->bmiHeader.biWidth == b->bmiHeader.biWidth &&
                    a->bmiHeader.biHeight == b->bmiHeader.biHeight &&
                    b->AvgTimePerFrame >= c->MinFrameInterval * 0.999 &&
                    b->AvgTimePerFrame <= c->MaxFrameInterval * 1.001;
        } else if (match) {
            // The first 16 bytes of a WAVEFORMATEX run from the format tag to the bits per sample,
            // so cbSize and anything after it are not compared.
            match = std::memcmp(mt->pbFormat, taken.pbFormat, 16) == 0;
        }
        DeleteMediaType(mt);
        if (match)
            return true;
    }
    return false;
}

int CheckOne(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    static const GUID* const kSubtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_YV12,
                                            &MEDIASUBTYPE_I420, &MEDIASUBTYPE_PCM,   &GUID_NULL};
    static const GUID* const kFormats[] = {&FORMAT_VideoInfo, &FORMAT_WaveFormatEx, &FORMAT_VideoInfo2};
    const bool sound = data[0] & 1;
    AM_MEDIA_TYPE mt{};
    mt.majortype = sound ? MEDIATYPE_Audio : MEDIATYPE_Video;
    mt.subtype = *kSubtypes[data[1] % 6];
    mt.formattype = *kFormats[data[2] % 3];
    std::vector<BYTE> block(data + 4, data + size);
    const int lengthSkew = int(data[3] % 5) - 2;
    mt.cbFormat = static_cast<ULONG>(block.size());
    // The skew runs from -2 to 2 and only a negative one changes the length. The sound seed has 0
    // in byte 3, so its 18-byte block is stated as 16. The size test keeps the unsigned length
    // from wrapping below zero.
    if (lengthSkew < 0 && mt.cbFormat >= ULONG(-lengthSkew))
        mt.cbFormat += lengthSkew;
    mt.pbFormat = block.empty() ? nullptr : block.data();
    IAMStreamConfig* config = Config(sound ? u"Audio" : u"Capture");
    if (!config)
        std::abort();
    if (config->SetFormat(&mt) == S_OK) {
        AM_MEDIA_TYPE* now = nullptr;
        if (config->GetFormat(&now) != S_OK || !Offered(config, *now))
            std::abort();
        DeleteMediaType(now);
    }
    // Reached after a refusal as well; the pin belongs to the shared camera and is used again by
    // later inputs.
    config->SetFormat(nullptr);
    config->Release();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WithFuzzBytes(data, size, [](const uint8_t* bytes, size_t n) { CheckOne(bytes, n); });
    return 0;
}
