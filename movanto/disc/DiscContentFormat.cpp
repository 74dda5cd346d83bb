/*
 * Describes the host encoder's stream to the disc component. FillContentFormatFromEncoderSettings
 * gathers the module's parameters and stream information in a TEncoderFormat, and
 * FillContentFormat translates that into the record, in one of two layouts chosen by the disc
 * type. The record is input as well as output: the aspect ratio asked for and the kept words are
 * read before it is wiped. GetCurrentVideoNorm asks the same module separately and falls back step
 * by step until it has 0 or 1.
 */
#include "disc/DiscContentFormat.h"

#include "Formate/ExportHelper.h"
#include "Formate/ExportInterfaces.h"
#include "model/records/ProjektInfo.h"
#include "disc/DiscMaker.h"
#include "disc/DiscTypes.h"
#include "model/SearchServices.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kWide = 16.0 / 9.0;

// The tolerance absorbs rounding, such as that of a ratio stored as a float: 1.777778 is still
// wide, 1.7778 is not.
bool IsWide(double aspect) {
    return std::fabs(aspect - kWide) < 0.000001;
}

// PAL and NTSC heights share a code: 720x576 and 720x480 both give 0, 352x288 and 352x240 both
// give 3. A size outside the table, such as 480x576, is logged and also gives 0, so the code alone
// does not prove a full-size picture.
uint32_t FrameSizeCode(int32_t w, int32_t h) {
    const bool tall = h == 576 || h == 480;
    if (w == 720 && tall)
        return 0;
    if (w == 704 && tall)
        return 1;
    if (w == 352 && tall)
        return 2;
    if (w == 352 && (h == 288 || h == 240))
        return 3;
    LogDiscMaker(
        "CDiscMaker::FillContentFormatFromMPEGEncoderSettings: no standard size (%dx%d) -> set fsDvdFull", w,
        h);
    return 0;
}

// Audio codecs 2, 3, 4 as the component's audio formats 2, 0, 3; -1 for others.
int32_t AudioFormatOfCodec(uint32_t codec) {
    switch (codec) {
    case 2:
        return 2;
    case 3:
        return 0;
    case 4:
        return 3;
    default:
        return -1;
    }
}

} // namespace

double AspectOfContentFormat(const TContentFormat* r) {
    // A null or short record gives the default, so FillContentFormat can call this before it has
    // checked the record itself.
    if (!r || r->cbSize < sizeof(TContentFormat))
        return 4.0 / 3.0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(r);
    bool empty = true;
    // The search starts behind the size word at bytes 0 to 3. A record with only its size filled
    // in asks for nothing; without this test its aspect code 0 would be read as a wish for 16:9.
    for (size_t i = 4; i < sizeof(TContentFormat) && empty; ++i)
        empty = bytes[i] == 0;
    if (empty)
        return 4.0 / 3.0;
    // Layout 1 carries the ratio itself, layout 0 only a code in which 0 means wide.
    if (r->layout == 1)
        return r->aspectRatio;
    if (r->aspect == 0)
        return kWide;
    return 4.0 / 3.0;
}

HRESULT FillContentFormat(TContentFormat* r, const TEncoderFormat& e, int32_t discType, bool still) {
    // Must come before the memset below, which wipes the aspect the component asked for.
    const double asked = AspectOfContentFormat(r);
    if (!r || r->cbSize != sizeof(TContentFormat)) {
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (wrong TContentFormat::cbSize)");
        return E_FAIL;
    }
    uint32_t kept[3];
    std::memcpy(kept, r->kept, sizeof kept);
    std::memset(r, 0, sizeof *r);
    r->cbSize = sizeof *r;
    std::memcpy(r->kept, kept, sizeof kept);
    // Disc types 0 and 3 use the fields with fixed codes; other types use the general fields with
    // real sizes and rates.
    r->layout = discType == 0 || discType == 3 ? 0 : 1;
    // The sense is reversed: an encoder value of 0 gives type 1, another value gives 0. An
    // unreadable parameter arrives as 0 and so gives 1 too.
    const uint32_t vbrType = e.vbr == 0 ? 1 : 0;
    if (r->layout == 0) {
        r->bitrateType = vbrType;
        r->highSampleRate = e.sampleRate == 96000 ? 1 : 0;
        // For a still the picture's values do not come from the encoder: the size code is 0 and
        // the aspect is the one the component asked for.
        if (still) {
            r->audioWord = 2;
            r->frameSize = 0;
            r->aspect = IsWide(asked) ? 0 : 1;
        } else {
            r->audioWord = e.formatTag;
            r->frameSize = FrameSizeCode(e.width, e.height);
            r->aspect = IsWide(e.aspect) ? 0 : 1;
        }
        const int32_t audio = AudioFormatOfCodec(e.audioCodec);
        // This layout has no code for silence, so even codec 0 fails here. The audio fields still
        // get the value 2 before the return.
        if (audio < 0) {
            r->audioFormat = 2;
            r->genAudioFormat = 2;
            LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (audio codec)");
            return E_FAIL;
        }
        r->audioFormat = static_cast<uint32_t>(audio);
        return S_OK;
    }
    // An unknown stream kind fails after the record was wiped, so the caller must not use the
    // record's old contents after E_FAIL.
    switch (e.streamKind) {
    case 0x7000000u:
    case 0xD000000u:
    case 32u:
        r->genEncoderType = 3;
        break;
    case 0x2000000u:
        r->genEncoderType = 1;
        break;
    case 0xE000000u:
        r->genEncoderType = 2;
        break;
    default:
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed",
                     " (undefined streamtype (TContentFormat::genEncoderType)!)");
        return E_FAIL;
    }
    r->aspectRatio = static_cast<float>(e.aspect);
    r->flag48 = e.word64 ? 1 : 0;
    r->rate = static_cast<float>(e.rate);
    r->width = static_cast<uint32_t>(e.width);
    r->height = static_cast<uint32_t>(e.height);
    r->bitrateTypeExt = vbrType;
    r->audioSampleRate = e.sampleRate;
    r->audioFormatTag = e.formatTag;
    r->audioBits = e.bits;
    // Unlike in layout 0, a missing audio codec is valid here: despite the wording of the log line
    // the result is S_OK.
    if (e.audioCodec == 0) {
        r->genAudioFormat = 1; // no audio
        LogDiscMaker("%s (Audio == AC_UNKNOWN -> genAudioFormat = AF_NONE)",
                     "Filling MPEG content settings failed");
        return S_OK;
    }
    const int32_t audio = AudioFormatOfCodec(e.audioCodec);
    if (audio < 0) {
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (unknown audioformat)");
        return E_FAIL;
    }
    r->genAudioFormat = static_cast<uint32_t>(audio);
    return S_OK;
}

int32_t GetCurrentVideoNorm() {
    int32_t norm = -1;
    IWOXExportSettings* settings = nullptr;
    if (IWOXVideoExport* module = GetDiscEncoderModule();
        module &&
        SUCCEEDED(module->QueryInterface(IID_IWOXExportSettings, reinterpret_cast<void**>(&settings))) &&
        settings) {
        ExportSettingValues values{};
        values.esv_Size = sizeof values;
        if (settings->DoWithSettings(&values, 0x4008) == S_OK) {
            // The module counts from 1, the result from 0: 1 becomes PAL (0), 2 becomes NTSC (1).
            if (values.esv_Reserved[0] == 1)
                norm = 0;
            else if (values.esv_Reserved[0] == 2)
                norm = 1;
        }
        // Without a clear answer the norm is deduced from the picture size: 720x576 gives 0,
        // 352x240 gives 1, and a width or height not listed leaves it open.
        if (norm < 0) {
            LogDiscMaker("%s: exporter failed to deliver a videonorm!", "CDiscMaker::GetCurrentVideoNorm");
            values = ExportSettingValues{};
            values.esv_Size = sizeof values;
            if (settings->DoWithSettings(&values, 0x108) == S_OK) {
                const int32_t w = values.esv_Width, h = values.esv_Height;
                if (w == 352 || w == 480 || w == 704 || w == 720)
                    norm = h == 240 || h == 480 ? 1 : (h == 288 || h == 576 ? 0 : -1);
            }
        }
        settings->Release();
    }
    // Reached without a module too, so the callers get 0 or 1 in every case.
    if (norm != 0 && norm != 1)
        norm = GetDefaultVideoStandard() == 1 ? 1 : 0;
    return norm;
}

bool FillContentFormatFromEncoderSettings(TContentFormat* record, bool still, ProjektInfo* arrangement) {
    IWOXVideoExport* module = GetDiscEncoderModule();
    if (!module || !record) {
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (no encoder or record)");
        return false;
    }
    IWOXParameter* parameter = nullptr;
    if (FAILED(module->QueryInterface(IID_IWOXParameter, reinterpret_cast<void**>(&parameter))) || !parameter) {
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (no IWOXParameter)");
        return false;
    }
    TEncoderFormat e{};
    uint32_t type = 0, size = 4;
    if (parameter->GetParameter(23, &type, &e.vbr, &size, 0) != S_OK) {
        e.vbr = 0;
        LogDiscMaker("CDiscMaker::FillContentFormatFromMPEGEncoderSettings: couldn't load PAI_ENC_BITRATE_VBR -> set brt_VBR");
    }
    // The size is passed by address, so it is set again before the next read.
    size = 4;
    if (parameter->GetParameter(17, &type, &e.audioCodec, &size, 0) != S_OK) {
        e.audioCodec = 0;
        LogDiscMaker("CDiscMaker::FillContentFormatFromMPEGEncoderSettings: couldn't load PAI_ENC_AUDIOCODEC -> set "
                     "AC_UNKNOWN (none)");
    }
    // Released before the stream information is asked for, so the failure return below leaves no
    // reference behind.
    parameter->Release();
    ExporterStreamInfo info{};
    info.vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info.vsi_ValidMask = VSI_MASK_ALL;
    if (FAILED(module->GetExportInfo(&info, nullptr))) {
        LogDiscMaker("%s%s!", "Filling MPEG content settings failed", " (QueryFormatInfo)");
        return false;
    }
    e.streamKind = info.vsi_FormatCode;
    e.width = info.vsi_Source.right - info.vsi_Source.left;
    e.height = info.vsi_Source.bottom - info.vsi_Source.top;
    e.rate = info.vsi_FrameRate;
    e.aspect = info.vsi_AspectRatio;
    e.word64 = info.vsi_FieldOrder;
    e.formatTag = info.vsi_wFormatTag;
    e.sampleRate = info.vsi_nSamplesPerSec;
    e.bits = info.vsi_wBitsPerSample;
    // The arrangement's ratio is reported only once the module has accepted it, and accepting it
    // changes the module's own setting. Passing no arrangement leaves the module alone.
    if (arrangement && CExportHelper::SupportAspectRatio(module) == 0 &&
        CExportHelper::SetAspectRatio(module, arrangement->pi_AspectRatio) == 0)
        e.aspect = arrangement->pi_AspectRatio;
    int32_t type32 = 0;
    GetCurrentDiscType(&type32);
    return SUCCEEDED(FillContentFormat(record, e, type32, still));
}
