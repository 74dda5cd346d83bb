// The codec firm's demultiplexer and decoder filters of "RegModule", over the graph's FFmpeg
// splitter and decoder: "ckmp4demux.ax" (MP4, 3GP and their kin), "ckmpgdmx.ax" (MPEG program and
// transport streams), "ckstdavcvd.ax" (AVC video), "ckm4vd.ax" (MPEG-4 part 2 video) and
// "mcvideo.ax" ("MC Video": MPEG-2 video, also as an elementary stream in pieces). One
// source, built once per module with CODECKIT_FILTER naming which.
#include "dshow/AvFilters.h"
#include "dshow/ModuleParameters.h"

namespace {

// {FE8522C7-E8E6-44A2-B61A-DF72ECA6DB45}, {64B52AAA-C4E5-45BE-AD97-82B5E247FFCA},
// {25A0589F-C6AE-40B1-998E-FDF145ACA5EC}: the demultiplexers' three settings.
const GUID kDemuxSpan = {0xFE8522C7, 0xE8E6, 0x44A2, {0xB6, 0x1A, 0xDF, 0x72, 0xEC, 0xA6, 0xDB, 0x45}};
const GUID kDemuxFlagA = {0x64B52AAA, 0xC4E5, 0x45BE, {0xAD, 0x97, 0x82, 0xB5, 0xE2, 0x47, 0xFF, 0xCA}};
const GUID kDemuxFlagB = {0x25A0589F, 0xC6AE, 0x40B1, {0x99, 0x8E, 0xFD, 0xF1, 0x45, 0xAC, 0xA5, 0xEC}};
// {23E71B01-F642-4A66-8C90-9749A5C094A4}: the decoders' one setting.
const GUID kDecoderMode = {0x23E71B01, 0xF642, 0x4A66, {0x8C, 0x90, 0x97, 0x49, 0xA5, 0xC0, 0x94, 0xA4}};

const dshow::ModuleParameterInfo kDemuxParameters[] = {
    {&kDemuxSpan, MODPARAM_I4}, {&kDemuxFlagA, MODPARAM_I2}, {&kDemuxFlagB, MODPARAM_I2}};
const dshow::ModuleParameterInfo kDecoderParameters[] = {{&kDecoderMode, MODPARAM_UI4}};

#if CODECKIT_FILTER == 1
const CLSID kClass = {0x2A55FF12, 0x1657, 0x41D7, {0x9D, 0x2D, 0xA2, 0xCD, 0xC6, 0x97, 0x8F, 0xF2}};
const dshow::AvSplitterKind kKind = {
    &kClass, "MP4 Demultiplexer", "mov,mp4,m4a,3gp,3g2,mj2,mpegts", kDemuxParameters, 3, true};
#define CODECKIT_MAKE dshow::MakeAvSplitter
#elif CODECKIT_FILTER == 2
const CLSID kClass = {0x136DCBF5, 0x3874, 0x4B70, {0xAE, 0x3E, 0x15, 0x99, 0x7D, 0x63, 0x34, 0xF7}};
const dshow::AvSplitterKind kKind = {
    &kClass, "MPEG Demultiplexer", "mpeg,mpegts,mpegvideo,h264", kDemuxParameters, 3, true};
#define CODECKIT_MAKE dshow::MakeAvSplitter
#elif CODECKIT_FILTER == 3
const CLSID kClass = {0x5A157B06, 0xE2F2, 0x4109, {0x99, 0x4D, 0x49, 0x39, 0x82, 0x07, 0xFF, 0x22}};
const dshow::AvDecoderKind kKind = {&kClass, "AVC Video Decoder", "h264", kDecoderParameters, 1};
#define CODECKIT_MAKE dshow::MakeAvVideoDecoder
#elif CODECKIT_FILTER == 4
const CLSID kClass = {0xFC86AD6C, 0x894A, 0x44E9, {0xA2, 0x83, 0x4B, 0x5A, 0x9D, 0xD6, 0xCA, 0x65}};
const dshow::AvDecoderKind kKind = {&kClass, "MPEG-4 Video Decoder", "mpeg4", kDecoderParameters, 1};
#define CODECKIT_MAKE dshow::MakeAvVideoDecoder
#elif CODECKIT_FILTER == 5
// {881EF842-7C08-4B0E-BF7D-5568E2E08789}: an encoder card's MPEG-2 video, from the demultiplexer.
const CLSID kClass = {0x881EF842, 0x7C08, 0x4B0E, {0xBF, 0x7D, 0x55, 0x68, 0xE2, 0xE0, 0x87, 0x89}};
const dshow::AvDecoderKind kKind = {&kClass, "MC Video", "mpeg2video", kDecoderParameters, 1};
#define CODECKIT_MAKE dshow::MakeAvVideoDecoder
#else
#error "CODECKIT_FILTER names the module: 1 to 5"
#endif

} // namespace

#define CODECKIT_EXPORT extern "C" __attribute__((visibility("default")))

CODECKIT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != kClass)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(&CODECKIT_MAKE, &kKind), iid, object);
}

CODECKIT_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE;
}
