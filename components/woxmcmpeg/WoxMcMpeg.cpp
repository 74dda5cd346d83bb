// "woxmcmpeg.dll": the MPEG exporter module. The rendered frames and sound of an export become an
// MPEG program stream of one of the disc sub-types (DVD: MPEG-2 720 wide, VCD: MPEG-1 352 wide,
// SVCD: MPEG-2 480 wide, Mini-DVD: DVD streams at 352 wide) or a Blu-ray clip (MPEG-2 720 wide and
// AC-3 in a transport stream of 192-byte packets) or an HD program stream (MPEG-2 1920x1080, 16:9),
// MPEG audio layer II or AC-3 by parameter 17, the encoding effort by parameter 18 (1 fast to 5
// slow), GOPs closed; encoded and multiplexed through the
// export kit. The disc path puts it on
// the preset of its disc kind, caps the size of one output file (the stream goes on in numbered
// files, cut between packs) or takes the stream into a data sink instead of files.
#include "Formate/ExportInterfaces.h"
#include "exportkit/ExporterUnknown.h"
#include "exportkit/AvEncodeSession.h"
#include "exportkit/AvModuleExporter.h"
#include "exportkit/ChapterGroups.h"
#include "exportkit/DataSink.h"
#include "exportkit/SplitFileOutput.h"

#include <algorithm>
#include <string>
#include <vector>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "woxmcmpeg/McMpegStatus.h"

#include <windows.h>

DEFINE_GUID(CLSID_WoxMcmpegExporter, 0x13F8A732, 0x13FE, 0x4740, 0xAD, 0x44, 0xD2, 0xD9, 0x7C, 0x1A, 0x9B,
            0xB2);

namespace {

IUnknown* g_host = nullptr;
std::atomic<long> g_objects{0};

// The writer's own settings dialog: the smart rendering switch (parameter 22).
constexpr int kSmartBox = 2294;
constexpr const char* kSettingsCaption = "Encodeur MPEG";

INT_PTR CALLBACK SettingsProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* smart = reinterpret_cast<bool*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        CheckDlgButton(dlg, kSmartBox, *reinterpret_cast<bool*>(lParam) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && smart) {
            *smart = IsDlgButtonChecked(dlg, kSmartBox) == BST_CHECKED;
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// OK: the switch as the person left it, and true.
bool RunSettingsDialog(HWND parent, bool* smart) {
    static const win32::DialogTemplate dialog = [] {
        win32::DialogTemplate t;
        t.style |= DS_SETFONT;
        t.caption = kSettingsCaption;
        t.cx = 250;
        t.cy = 52;
        t.AddItem("Button", "Smart Rendering (pas de nouvel encodage des vidéos MPEG)",
                  WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, kSmartBox, 7, 9, 236, 10);
        t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 136, 31, 50, 14);
        t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 193, 31, 50, 14);
        return t;
    }();
    bool chosen = *smart;
    if (DialogBoxIndirectParamA(nullptr, &dialog, parent, &SettingsProc, reinterpret_cast<LPARAM>(&chosen)) !=
        IDOK)
        return false;
    *smart = chosen;
    return true;
}

struct SubType {
    const char* name;
    const char* muxer;
    const char* codec;
    const char* muxerOptions;
    const char* extension;
    int32_t width;
    uint32_t defaultRate, minRate, maxRate;
    int64_t vbvBits;
    int64_t muxRate;
    int32_t diskType;
};
const SubType kSubTypes[] = {
    {"DVD", "dvd", "mpeg2video", nullptr, "mpg", 720, 6000000, 1000000, 9000000, 1835008, 10080000, 1},
    {"VCD", "vcd", "mpeg1video", nullptr, "mpg", 352, 1150000, 1150000, 1150000, 327680, 1411200, 3},
    {"SVCD", "svcd", "mpeg2video", nullptr, "mpg", 480, 2500000, 1000000, 2520000, 1835008, 2352000, 4},
    {"Mini-DVD", "dvd", "mpeg2video", nullptr, "mpg", 352, 2500000, 1000000, 9000000, 1835008, 10080000, 2},
    {"Blu-ray", "mpegts", "mpeg2video", "mpegts_m2ts_mode=1", "m2ts", 720, 8000000, 1000000, 40000000, 9781248, 0,
     5},
    // MPEG-2 main profile at high level: its buffer, and a rate the muxer works out itself.
    {"HD", "vob", "mpeg2video", nullptr, "mpg", 1920, 15000000, 1000000, 40000000, 9781248, 0, 6},
};
static_assert(sizeof kSubTypes / sizeof kSubTypes[0] == MCMPEG_SUBTYPE_HD + 1, "one row per sub-type");

// The presets of the disc kinds (IWOXStatus::SetStatus without a block): the preset code, the
// sub-type and the audio codec.
struct DiscPreset {
    uint32_t code;
    uint32_t subType;
    uint32_t audioCodec;
};
const DiscPreset kDiscPresets[] = {
    {27, MCMPEG_SUBTYPE_DVD, MCMPEG_AUDIO_AC3},
    {28, MCMPEG_SUBTYPE_VCD, MCMPEG_AUDIO_MP2},
    {29, MCMPEG_SUBTYPE_SVCD, MCMPEG_AUDIO_MP2},
    {31, MCMPEG_SUBTYPE_MINIDVD, MCMPEG_AUDIO_AC3},
    {73, MCMPEG_SUBTYPE_BLURAY, MCMPEG_AUDIO_AC3},
    {53, MCMPEG_SUBTYPE_HD, MCMPEG_AUDIO_AC3},
    // The capture presets' keys: DVD, VCD and SVCD.
    {46, MCMPEG_SUBTYPE_DVD, MCMPEG_AUDIO_AC3},
    {47, MCMPEG_SUBTYPE_VCD, MCMPEG_AUDIO_MP2},
    {48, MCMPEG_SUBTYPE_SVCD, MCMPEG_AUDIO_MP2},
};
// The capture presets' own choice: the settings as they are.
constexpr uint32_t kCaptureFirstPreset = 46;
constexpr uint32_t kCaptureCustomPreset = 49;
// The capture proxy's format block (ExportSettingValues under this group): the size, rate and
// sound rate the capture delivers, taken when they are the disc's own.
constexpr uint32_t kCaptureFormatGroup = 0x8300;

// Whether a sub-type's disc can carry the audio codec: a Blu-ray clip carries AC-3 only, a VCD
// and an SVCD MPEG-1 Layer II only (the VCD plays its sound at 44.1 kHz, where AC-3 has no place).
bool CarriesAudio(uint32_t subType, uint32_t codec) {
    if (subType == MCMPEG_SUBTYPE_BLURAY)
        return codec == MCMPEG_AUDIO_AC3;
    if (subType == MCMPEG_SUBTYPE_VCD || subType == MCMPEG_SUBTYPE_SVCD)
        return codec == MCMPEG_AUDIO_MP2;
    return codec == MCMPEG_AUDIO_MP2 || codec == MCMPEG_AUDIO_AC3;
}

// A program stream is cut at multiples of its 2048-byte packs (CSplitFileOutput::kPackBytes), a
// transport stream of 192-byte source packets at multiples of 6144 (32 packets).

// The still preset (runs of one picture for menus and photo pages) and the settings group that
// reads every value at once.
constexpr uint32_t kStillPreset = 69;
constexpr uint32_t kMenuPreset = 68;
constexpr uint32_t kReadAllGroup = 0x1FF00;
constexpr uint64_t kAlignedUnitBytes = 6144;

class CMcMpegExporter final : public IWOXVideoExport,
                              public IWOXStatus,
                              public IWOXExportSettings,
                              public IWOXParameter,
                              public IWOXBitrateInfoAndControl,
                              public IWOXExportFileSplitter,
                              public IWOXCompressedVideoExport,
                              public IWOXDp4SmartCopyVideoExport,
                              public IWOXChapterInfo,
                              public IExporterDataSinkTarget {
public:
    CMcMpegExporter() {
        Defaults();
        ++g_objects;
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        return exportkit::AnswerInterface(
            iid, out,
            {{&IID_IWOXVideoExport, static_cast<IWOXVideoExport*>(this)},
             {&IID_IWOXStatus, static_cast<IWOXStatus*>(this)},
             {&IID_IWOXExportSettings, static_cast<IWOXExportSettings*>(this)},
             {&IID_IWOXParameter, static_cast<IWOXParameter*>(this)},
             {&IID_IWOXBitrateInfoAndControl, static_cast<IWOXBitrateInfoAndControl*>(this)},
             {&IID_IWOXExportFileSplitter, static_cast<IWOXExportFileSplitter*>(this)},
             {&IID_IExporterDataSinkTarget, static_cast<IExporterDataSinkTarget*>(this)},
             {&IID_IWOXCompressedVideoExport, static_cast<IWOXCompressedVideoExport*>(this)},
             {&IID_IWOXDp4SmartCopyVideoExport, static_cast<IWOXDp4SmartCopyVideoExport*>(this)},
             {&IID_IWOXChapterInfo, static_cast<IWOXChapterInfo*>(this)}});
    }
    EXPORTKIT_REFCOUNTING

    // IWOXVideoExport
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t) override {
        return format && format->nSamplesPerSec == SampleRate() && format->nChannels == 2 &&
                       format->wBitsPerSample == 16
                   ? S_OK
                   : E_FAIL;
    }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        if (!info)
            return S_OK;
        // 0 asks for every group, as all bits set do.
        uint32_t mask = info->vsi_ValidMask ? info->vsi_ValidMask : 0xFFFFFFFFu;
        std::memset(info, 0, sizeof *info);
        uint32_t& valid = info->vsi_ValidMask;
        if (mask & VSI_MASK_TYPE) {
            info->vsi_FormatCode = MCMPEG_TYPE_MPEG;
            valid |= VSI_MASK_TYPE;
        }
        if (mask & VSI_MASK_FLAGS) {
            // With smart rendering on, unchanged MPEG-2 material is taken over.
            if (SmartOn())
                info->vsi_Flags |= VSI_CAP_DV_SMART_COPY;
            valid |= VSI_MASK_FLAGS;
        }
        if (mask & VSI_MASK_RECT) {
            info->vsi_Source = RECT{0, 0, Sub().width, Rows()};
            valid |= VSI_MASK_RECT;
        }
        if (mask & VSI_MASK_ASPECT) {
            info->vsi_AspectRatio = Wide() ? 16.0 / 9.0 : 4.0 / 3.0;
            valid |= VSI_MASK_ASPECT;
        }
        if (mask & VSI_MASK_FRAME_RATE) {
            info->vsi_FrameRate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
            valid |= VSI_MASK_FRAME_RATE;
        }
        if (mask & VSI_MASK_FIELD_ORDER)
            valid |= VSI_MASK_FIELD_ORDER;
        if (mask & VSI_MASK_AUDIO) {
            info->vsi_wFormatTag = WAVE_FORMAT_PCM;
            info->vsi_nChannels = 2;
            info->vsi_nSamplesPerSec = SampleRate();
            info->vsi_nAvgBytesPerSec = SampleRate() * 4;
            info->vsi_nBlockAlign = 4;
            info->vsi_wBitsPerSample = 16;
            valid |= VSI_MASK_AUDIO;
        }
        if (mask & VSI_MASK_EXTENSION) {
            std::strcpy(info->vsi_Extension, Sub().extension);
            valid |= VSI_MASK_EXTENSION;
        }
        if (mask & VSI_MASK_DESCRIPTION) {
            std::snprintf(info->vsi_Description, sizeof info->vsi_Description,
                          "MPEG Export (%s):\r\nVideo: %dx%d, %s, %u kbit/s%s\r\nAudio: %u Hz, %s",
                          Sub().name, Sub().width, Rows(), m_status.mms_Ntsc ? "NTSC" : "PAL",
                          m_status.mms_VideoBitrate / 1000, Wide() ? ", 16:9" : "", SampleRate(),
                          m_status.mms_AudioCodec == MCMPEG_AUDIO_AC3 ? "AC-3" : "MPEG Layer II");
            valid |= VSI_MASK_DESCRIPTION;
        }
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t, const WAVEFORMATEX* audio,
                            uint32_t) override {
        m_dp4 = Dp4State::Off;
        // With GOP copying on, an export without pictures is the copy of whole sources: the
        // stream is opened at their first segment, whose sound it takes over.
        if (!frame && m_gopCopy && SmartOn() && (m_sink || (path && *path))) {
            m_streamPath = path && *path ? path : "stream.mpg";
            const HRESULT hr = m_output.Open(path ? path : "", m_splitSize, m_sink, Unit());
            if (SUCCEEDED(hr))
                m_dp4 = Dp4State::Initialised;
            return hr;
        }
        if (!frame || (!m_sink && (!path || !*path)))
            return E_FAIL;
        // A run never spans two files; the source stays known for the segment's next pictures
        // (the engine names it once per segment, also across a split).
        m_runFirst = m_runLast = -1;
        // A still is a picture of the size set for it, scaled to the sub-type's frame.
        const int32_t width = m_still.on ? m_still.width : Sub().width;
        const int32_t rows = m_still.on ? m_still.height : Rows();
        if (frame->biWidth != width || std::abs(frame->biHeight) != rows || frame->biBitCount != 24)
            return E_INVALIDARG;
        // The sound comes at the rate the module asked for (the engine resamples to it).
        if (audio && (audio->nSamplesPerSec != SampleRate() || audio->nChannels != 2))
            return E_INVALIDARG;
        AvEncodeSettings s = SessionSettings();
        if (!audio)
            s.audioCodec = nullptr;
        // Files are written on the session's thread while the engine renders the next frame; a
        // sink gets the stream on the exporting thread.
        s.background = m_sink == nullptr;
        // With chapters the plan opens every group (each chapter on its own): the encoder's own
        // rhythm is set beyond the plan's longest group.
        m_groups = ChapterGroupPlan(m_chapterFrames, s.gopSize, ShortestUnitFrames());
        if (!m_groups.Empty())
            s.gopSize *= 2;
        HRESULT hr = m_output.Open(path ? path : "", m_splitSize, m_sink, Unit());
        if (SUCCEEDED(hr))
            hr = m_session.Open(path && *path ? path : "stream.mpg", s);
        if (FAILED(hr))
            m_output.Close();
        return hr;
    }
    STDMETHODIMP Finish() override {
        HRESULT hr = FlushCopyRun();
        // A copy of whole sources that copied nothing has no stream.
        if (m_dp4 != Dp4State::Off && !m_session.IsOpen() && SUCCEEDED(hr))
            hr = E_FAIL;
        m_dp4 = Dp4State::Off;
        const HRESULT session = m_session.Close();
        if (SUCCEEDED(hr))
            hr = session;
        const HRESULT closed = m_output.Close();
        return FAILED(hr) ? hr : closed;
    }
    // The chapters of the export: each starts a group of pictures at its frame, so that a disc's
    // chapter begins on its own picture.
    STDMETHODIMP ResetChapters() override {
        m_chapterFrames.clear();
        return S_OK;
    }
    STDMETHODIMP Unused() override { return E_NOTIMPL; }
    STDMETHODIMP AddChapter(const ChapterPoint* point) override {
        if (!point || point->cp_Size < sizeof(ChapterPoint) || point->cp_Time < 0)
            return E_INVALIDARG;
        if (point->cp_Closing)
            return S_OK;
        const double rate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
        const int64_t frame = std::llround(double(point->cp_Time) * rate / 1e7);
        m_chapterFrames.insert(std::upper_bound(m_chapterFrames.begin(), m_chapterFrames.end(), frame),
                               frame);
        return S_OK;
    }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t frame, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t) override {
        HRESULT hr = FlushCopyRun();
        const bool opensGroup = m_groups.StartsGroup(static_cast<int64_t>(frame));
        if (SUCCEEDED(hr))
            hr = m_session.WriteVideo(picture, opensGroup);
        if (written)
            *written =
                SUCCEEDED(hr) ? uint32_t(m_status.mms_VideoBitrate / 8 / (m_status.mms_Ntsc ? 30 : 25)) : 0;
        return hr;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short* samples, uint32_t frames,
                                  uint32_t* written, uint32_t) override {
        const HRESULT hr = m_session.WriteAudio(samples, frames);
        if (written)
            *written = SUCCEEDED(hr) ? frames * 4 : 0;
        return hr;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_FAIL; }

    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        return exportkit::CopyStatusBlock(&m_status, sizeof m_status, buffer, size);
    }
    // Without a block: flag 0x100000 the defaults, else the preset of that code (the disc kinds').
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override {
        if (flags & 0x100000u) {
            Defaults();
            m_still = {};
            // A capture preset's key beside the flag: that preset over the defaults.
            const uint32_t code = flags & 0xFFFFFu;
            return code >= kCaptureFirstPreset && code < kCaptureCustomPreset ? LoadPreset(code) : S_OK;
        }
        if (!buffer && size == 0) {
            // The still preset keeps the sub-type: its frames are the disc's own.
            if ((flags & ~0x400u) == kStillPreset) {
                m_still = {true, Sub().width, Rows()};
                return S_OK;
            }
            // The menu preset: a menu is encoded as the disc's movies are, at the frame, rate
            // and aspect set for it just before.
            if ((flags & ~0x400u) == kMenuPreset) {
                m_still = {};
                return S_OK;
            }
            m_still = {};
            if ((flags & ~0x400u) == kCaptureCustomPreset)
                return S_OK;
            return LoadPreset(flags & ~0x400u);
        }
        if (!buffer || size != int64_t(sizeof m_status))
            return E_INVALIDARG;
        McMpegStatus s;
        std::memcpy(&s, buffer, sizeof s);
        if (s.mms_Size != sizeof s || s.mms_SubType > MCMPEG_SUBTYPE_HD ||
            !CarriesAudio(s.mms_SubType, s.mms_AudioCodec))
            return E_FAIL;
        const SubType& sub = kSubTypes[s.mms_SubType];
        if (s.mms_VideoBitrate < sub.minRate || s.mms_VideoBitrate > sub.maxRate)
            s.mms_VideoBitrate = sub.defaultRate;
        s.mms_Ntsc = s.mms_Ntsc ? 1 : 0;
        s.mms_Wide &= MCMPEG_WIDE | MCMPEG_AUTO_ASPECT;
        m_status = s;
        m_still = {};
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_FALSE; }

    // IWOXExportSettings
    STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
        if (!v)
            return E_POINTER;
        const uint32_t action = mode & 0xFF, group = mode & 0xFFF00;
        const bool wide = std::fabs(v->esv_AspectRatio - 16.0 / 9.0) <= 0.000001;
        const bool normal = std::fabs(v->esv_AspectRatio - 4.0 / 3.0) <= 0.000001;
        v->esv_Handled = group;
        if (group == ESV_ASPECT && action == ESV_CHECK)
            return wide || normal ? S_OK : S_FALSE;
        if (group == ESV_ASPECT && action == ESV_READ) {
            v->esv_AspectRatio = Wide() ? 16.0 / 9.0 : 4.0 / 3.0;
            return S_OK;
        }
        if (group == ESV_ASPECT && action == ESV_SET) {
            if (!wide && !normal)
                return S_FALSE;
            m_status.mms_Wide = (m_status.mms_Wide & ~MCMPEG_WIDE) | (wide ? MCMPEG_WIDE : 0);
            return S_OK;
        }
        // The automatic aspect ratio (the movie's own): read, or written under the mask.
        if (group == ESV_CAPABILITIES && action == ESV_CHECK) {
            // The movie's own ratio may always be chosen; the first word says whether it is.
            v->esv_AutoAspect = (m_status.mms_Wide & MCMPEG_AUTO_ASPECT) ? ESV_AUTO_ASPECT_ON : 0;
            v->esv_AutoAspectAllowed = ESV_AUTO_ASPECT_ON;
            v->esv_Capabilities = ESV_AUTO_ASPECT_ON;
            return S_OK;
        }
        if (group == ESV_CAPABILITIES && action == ESV_SET) {
            if (v->esv_AutoAspectAllowed & ESV_AUTO_ASPECT_ON) {
                if (v->esv_AutoAspect & ESV_AUTO_ASPECT_ON)
                    m_status.mms_Wide |= MCMPEG_AUTO_ASPECT;
                else
                    m_status.mms_Wide &= ~MCMPEG_AUTO_ASPECT;
            }
            return S_OK;
        }
        // The video norm: 1 PAL, 2 NTSC.
        if (group == ESV_VIDEO_NORM && action == ESV_READ) {
            v->esv_Reserved[0] = m_status.mms_Ntsc ? 2 : 1;
            return S_OK;
        }
        // Everything at once: the frame (a still's picture size), its rate, aspect ratio and norm.
        if (group == kReadAllGroup && action == ESV_READ) {
            v->esv_Width = m_still.on ? m_still.width : Sub().width;
            v->esv_Height = m_still.on ? m_still.height : Rows();
            v->esv_FrameRate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
            v->esv_AspectRatio = Wide() ? 16.0 / 9.0 : 4.0 / 3.0;
            v->esv_Reserved[0] = m_status.mms_Ntsc ? 2 : 1;
            return S_OK;
        }
        // A menu's frame, rate and aspect ratio at once: the frame and rate must be the disc's
        // own, the aspect ratio is taken.
        if (group == (ESV_RESOLUTION | ESV_FRAME_RATE | ESV_ASPECT) && action == ESV_SET) {
            const double rate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
            if (v->esv_Width != Sub().width || v->esv_Height != Rows() || std::fabs(v->esv_FrameRate - rate) > 0.01 ||
                (!wide && !normal))
                return S_FALSE;
            m_status.mms_Wide = (m_status.mms_Wide & ~MCMPEG_WIDE) | (wide ? MCMPEG_WIDE : 0);
            return S_OK;
        }
        if (group == kCaptureFormatGroup && action == ESV_SET) {
            const double rate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
            return v->esv_Width == Sub().width && v->esv_Height == Rows() &&
                           std::fabs(v->esv_FrameRate - rate) <= 0.01
                       ? S_OK
                       : S_FALSE;
        }
        // A still's picture size (the still preset only; scaled to the frame when encoded).
        if (group == ESV_RESOLUTION && action == ESV_SET) {
            const int32_t w = v->esv_Width, h = v->esv_Height < 0 ? -v->esv_Height : v->esv_Height;
            if (!m_still.on || w < 2 || w > 16384 || h < 2 || h > 16384)
                return S_FALSE;
            m_still.width = w;
            m_still.height = h;
            return S_OK;
        }
        if (group == ESV_RESOLUTION && action == ESV_READ) {
            v->esv_Width = Sub().width;
            v->esv_Height = Rows();
            return S_OK;
        }
        if (group == ESV_FRAME_RATE && action == ESV_READ) {
            v->esv_FrameRate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
            return S_OK;
        }
        return E_FAIL;
    }
    // The writer's dialog of what the quick settings do not show: S_OK when confirmed.
    STDMETHODIMP ShowSettingsDialog(uintptr_t parent, uintptr_t, uintptr_t, uintptr_t) override {
        return RunSettingsDialog(reinterpret_cast<HWND>(parent), &m_smart) ? S_OK : S_FALSE;
    }

    // IWOXParameter: the disk type (16), the audio codec (17: 2 MPEG audio, 4 AC-3), smart
    // rendering (22), the bitrate kind (23: 0 variable, 1 constant), GOP copying of whole sources
    // (33, a boolean) and the layer split point of a double-layer disc (26, 8 bytes; -1 none).
    STDMETHODIMP GetParameter(uint32_t id, uint32_t* type, void* value, uint32_t* size, uint32_t) override {
        if (!type || !size)
            return E_INVALIDARG;
        uint32_t wanted = 0, bytes = 4;
        uint64_t v = 0;
        switch (id) {
        case MCMPEG_PARAM_DISK_TYPE:
            wanted = 7;
            v = uint32_t(Sub().diskType);
            break;
        case MCMPEG_PARAM_AUDIO_CODEC:
            wanted = 8;
            v = m_status.mms_AudioCodec == MCMPEG_AUDIO_AC3 ? MCMPEG_CODEC_AC3 : MCMPEG_CODEC_MPEG_AUDIO;
            break;
        case MCMPEG_PARAM_SMART:
            wanted = 4;
            v = m_smart ? 1 : 0;
            break;
        case MCMPEG_PARAM_QUALITY:
            wanted = 4;
            v = uint32_t(m_quality);
            break;
        case MCMPEG_PARAM_QUALITY_DEFAULT:
            wanted = 4;
            v = uint32_t(kQualityDefault);
            break;
        case MCMPEG_PARAM_QUALITY_MAX:
            wanted = 4;
            v = uint32_t(kQualityMax);
            break;
        case MCMPEG_PARAM_QUALITY_MIN:
            wanted = 4;
            v = uint32_t(kQualityMin);
            break;
        case PAI_ENC_MPEG_DP4_GOP_COPY_SET:
            wanted = 5;
            v = m_gopCopy ? 1 : 0;
            break;
        case MCMPEG_PARAM_BITRATE_KIND:
            wanted = 5;
            v = Sub().minRate == Sub().maxRate ? 1 : 0;
            break;
        case MCMPEG_PARAM_SPLIT_POINT:
            wanted = 12;
            bytes = 8;
            v = uint64_t(m_splitPoint);
            break;
        default:
            return E_FAIL;
        }
        if (!value) {
            *type = wanted;
            *size = bytes;
            return S_OK;
        }
        if (*size != bytes)
            return E_INVALIDARG;
        if (bytes == 4) {
            const uint32_t word = uint32_t(v);
            std::memcpy(value, &word, 4);
        } else {
            std::memcpy(value, &v, 8);
        }
        *type = wanted;
        return S_OK;
    }
    STDMETHODIMP SetParameter(uint32_t id, uint32_t, const void* value, uint32_t size, uint32_t) override {
        if (!value)
            return E_INVALIDARG;
        if (id == MCMPEG_PARAM_SPLIT_POINT) {
            if (size != 8)
                return E_INVALIDARG;
            std::memcpy(&m_splitPoint, value, 8);
            return S_OK;
        }
        if (size != 4)
            return E_INVALIDARG;
        uint32_t v = 0;
        std::memcpy(&v, value, 4);
        if (id == MCMPEG_PARAM_SMART) {
            m_smart = v != 0;
            return S_OK;
        }
        if (id == MCMPEG_PARAM_QUALITY) {
            if (int32_t(v) < kQualityMin || int32_t(v) > kQualityMax)
                return E_INVALIDARG;
            m_quality = int32_t(v);
            return S_OK;
        }
        if (id == PAI_ENC_MPEG_DP4_GOP_COPY_SET) {
            m_gopCopy = v != 0;
            return S_OK;
        }
        if (id != MCMPEG_PARAM_AUDIO_CODEC)
            return E_FAIL; // the other switches are not offered
        const uint32_t codec = v == MCMPEG_AUDIO_MP2 || v == MCMPEG_CODEC_MPEG_AUDIO ? MCMPEG_AUDIO_MP2
                               : v == MCMPEG_AUDIO_AC3                               ? MCMPEG_AUDIO_AC3
                                                                                     : ~0u;
        if (!CarriesAudio(m_status.mms_SubType, codec))
            return E_INVALIDARG;
        m_status.mms_AudioCodec = codec;
        return S_OK;
    }

    // IWOXBitrateInfoAndControl: kind 1 audio, 2 video, 3 total.
    STDMETHODIMP GetBitrate(uint32_t* current, uint32_t* defaultRate, uint32_t* minimum, uint32_t* maximum,
                            uint32_t kind) override {
        const uint32_t audio = m_status.mms_SubType == MCMPEG_SUBTYPE_VCD ? 224000 : 192000;
        uint32_t c = 0, d = 0, lo = 0, hi = 0;
        if (kind == 1) {
            c = d = lo = hi = audio;
        } else if (kind == 2 || kind == 3) {
            const uint32_t add = kind == 3 ? audio : 0;
            c = m_status.mms_VideoBitrate + add;
            d = Sub().defaultRate + add;
            lo = Sub().minRate + add;
            hi = Sub().maxRate + add;
        } else {
            return E_INVALIDARG;
        }
        if (current)
            *current = c;
        if (defaultRate)
            *defaultRate = d;
        if (minimum)
            *minimum = lo;
        if (maximum)
            *maximum = hi;
        return S_OK;
    }
    STDMETHODIMP SetBitrate(uint32_t value, uint32_t kind) override {
        if (kind != 2)
            return E_INVALIDARG;
        if (value < Sub().minRate || value > Sub().maxRate)
            return E_INVALIDARG;
        m_status.mms_VideoBitrate = value;
        return S_OK;
    }

    // IWOXExportFileSplitter: the largest output file (0 none); the files written.
    STDMETHODIMP SetSplitSize(uint64_t size, uint32_t) override {
        m_splitSize = size == UINT64_MAX ? 0 : size;
        return S_OK;
    }
    STDMETHODIMP ClearFiles() override {
        m_output.ClearFiles();
        return S_OK;
    }
    STDMETHODIMP GetSplitSize(uint64_t* size) override {
        if (!size)
            return E_POINTER;
        *size = m_splitSize;
        return S_OK;
    }
    STDMETHODIMP SplitFile() override { return E_NOTIMPL; } // the stream is cut where it reaches the size
    STDMETHODIMP GetFileCount(uint32_t* count) override {
        if (!count)
            return E_POINTER;
        *count = static_cast<uint32_t>(m_output.Files().size());
        return S_OK;
    }
    STDMETHODIMP GetFileInfo(int32_t index, uint64_t* value, char* buffer, uint32_t* length) override {
        if (index < 0 || size_t(index) >= m_output.Files().size())
            return E_INVALIDARG;
        const auto& file = m_output.Files()[size_t(index)];
        if (value)
            *value = file.second;
        if (buffer && length) {
            if (file.first.size() + 1 > *length)
                return E_FAIL;
            std::memcpy(buffer, file.first.c_str(), file.first.size() + 1);
        }
        if (length)
            *length = static_cast<uint32_t>(file.first.size() + 1);
        return S_OK;
    }

    // IExporterDataSinkTarget: the next writes go into the sink (null: files again).
    // IWOXCompressedVideoExport: unchanged pictures of an MPEG-2 source of the stream's size,
    // rate and aspect are taken over. The requests of one source come picture by picture; a run
    // of consecutive pictures is kept and written when it ends (a rendered frame, another source
    // or a gap, the end of the export), its whole closed GOPs copied, the pictures of the GOPs
    // it cuts encoded again.
    STDMETHODIMP WriteCompressedFrames(CompressedFrameRequest* request, uint32_t* written) override {
        if (written)
            *written = 0;
        if (!request || request->cfr_Size != sizeof *request)
            return E_INVALIDARG;
        if (request->cfr_Kind != 1 || request->cfr_FirstFrame != request->cfr_LastFrame ||
            request->cfr_FirstFrame < 0)
            return E_INVALIDARG;
        if (!m_session.IsOpen() || !SmartOn())
            return E_FAIL;
        const int64_t frame = request->cfr_FirstFrame;
        const bool newSource = request->cfr_SourcePath && m_runPath != request->cfr_SourcePath;
        if (newSource || !request->cfr_SourcePath) {
            if (newSource) {
                // The first picture of a source's segment: a source that cannot be taken over is
                // declined (rendered), before anything of it is kept.
                HRESULT hr = FlushCopyRun();
                if (FAILED(hr))
                    return hr;
                if (m_session.CheckCopySource(request->cfr_SourcePath) != S_OK)
                    return S_FALSE;
                m_runPath = request->cfr_SourcePath;
            } else if (m_runPath.empty()) {
                return E_INVALIDARG;
            }
        }
        if (m_runFirst >= 0 && frame != m_runLast + 1) {
            const HRESULT hr = FlushCopyRun();
            if (FAILED(hr))
                return hr;
        }
        if (m_runFirst < 0)
            m_runFirst = frame;
        m_runLast = frame;
        if (written)
            *written = uint32_t(m_status.mms_VideoBitrate / 8 / (m_status.mms_Ntsc ? 30 : 25));
        return S_OK;
    }
    STDMETHODIMP CheckSource(IUnknown* reader, uint32_t) override {
        if (!reader)
            return E_POINTER;
        if (!SmartOn())
            return HRESULT(0x40002);
        IWOXVideoStream* stream = nullptr;
        if (FAILED(reader->QueryInterface(IID_IWOXVideoStream, reinterpret_cast<void**>(&stream))) || !stream)
            return HRESULT(0x40002);
        VideoStreamInfo info{};
        info.vsi_Size = sizeof info;
        info.vsi_ValidMask = 0xFFFFFFFFu;
        const HRESULT hr = stream->GetStreamInfo(&info);
        stream->Release();
        if (FAILED(hr))
            return HRESULT(0x40002);
        const double rate = m_status.mms_Ntsc ? 30000.0 / 1001.0 : 25.0;
        const RECT& r = info.vsi_Source;
        if (r.right - r.left != Sub().width || r.bottom - r.top != Rows() ||
            std::fabs(info.vsi_FrameRate - rate) > 1e-3 * rate)
            return HRESULT(0x40002);
        return S_OK;
    }
    STDMETHODIMP SetDvReference(uint32_t, uintptr_t, uint32_t) override { return E_NOTIMPL; }

    // IWOXDp4SmartCopyVideoExport: after InitWriter without pictures, whole segments of MPEG-2
    // sources become the stream, their pictures and their sound as stored (the GOPs the segment
    // cuts encoded again). The source kind (1 to 3) names the family of the sources' sound
    // readers; the sound is taken over in its stored codec (MPEG audio, AC-3 or a DVD's LPCM), the
    // first segment's for all of them.
    STDMETHODIMP OpenDp4SmartCopy(uint32_t sourceKind, uint32_t) override {
        if (m_dp4 != Dp4State::Initialised)
            return E_FAIL;
        if (sourceKind < 1 || sourceKind > 3)
            return E_INVALIDARG;
        m_dp4 = Dp4State::Copying;
        return S_OK;
    }
    STDMETHODIMP AddDp4SmartCopySegment(const char* source, int64_t first, uint32_t, int64_t last, uint32_t,
                                        uint32_t) override {
        if (m_dp4 != Dp4State::Copying)
            return E_FAIL;
        if (!source || !*source || first < 0 || last < first)
            return E_INVALIDARG;
        if (!m_session.IsOpen()) {
            AvEncodeSettings s = SessionSettings();
            s.storedSoundOf = source;
            const HRESULT hr = m_session.Open(m_streamPath, s);
            if (FAILED(hr))
                return hr;
        }
        // A movie's object may reach past its file's last picture (by the stream's start time):
        // the segment then ends with that picture.
        const HRESULT hr = m_session.CopyFrames(source, first, last, true);
        // A source that cannot be copied has no place in a copied stream.
        return hr == S_FALSE ? E_FAIL : hr;
    }
    STDMETHODIMP CloseDp4SmartCopy() override {
        if (m_dp4 != Dp4State::Copying)
            return E_FAIL;
        m_dp4 = Dp4State::Closed;
        return S_OK;
    }
    STDMETHODIMP ClearDvReference() override { return S_OK; }

    STDMETHODIMP SetDataSink(IWOXDataSink* sink, uint32_t) override {
        if (sink)
            sink->AddRef();
        if (m_sink)
            m_sink->Release();
        m_sink = sink;
        return S_OK;
    }

private:
    ~CMcMpegExporter() {
        m_session.Close();
        m_output.Close();
        if (m_sink)
            m_sink->Release();
        --g_objects;
    }
    // HD pictures are 16:9 whatever the state block says.
    bool Wide() const {
        return (m_status.mms_Wide & MCMPEG_WIDE) != 0 || m_status.mms_SubType == MCMPEG_SUBTYPE_HD;
    }
    // Smart rendering takes over MPEG-2 pictures; a VCD is MPEG-1 and a still is one picture.
    bool SmartOn() const {
        return m_smart && !m_still.on && Sub().codec && std::strcmp(Sub().codec, "mpeg2video") == 0;
    }
    HRESULT FlushCopyRun() {
        if (m_runFirst < 0)
            return S_OK;
        const int64_t first = m_runFirst, last = m_runLast;
        m_runFirst = m_runLast = -1;
        const HRESULT hr = m_session.CopyFrames(m_runPath, first, last);
        // The source was accepted when the run began: a refusal now is a failure.
        return hr == S_FALSE ? E_FAIL : hr;
    }
    HRESULT LoadPreset(uint32_t code) {
        for (const DiscPreset& p : kDiscPresets)
            if (p.code == code) {
                // A disc takes the movie's aspect ratio where the disc kind has both.
                const uint32_t aspect =
                    p.subType == MCMPEG_SUBTYPE_DVD || p.subType == MCMPEG_SUBTYPE_MINIDVD ||
                            p.subType == MCMPEG_SUBTYPE_BLURAY
                        ? MCMPEG_AUTO_ASPECT
                        : 0;
                m_status = McMpegStatus{sizeof(McMpegStatus), p.subType, 0, aspect, p.audioCodec,
                                        kSubTypes[p.subType].defaultRate};
                m_splitPoint = -1;
                // A Blu-ray clip is one file: the disc's structure is made over it as a whole.
                if (p.subType == MCMPEG_SUBTYPE_BLURAY)
                    m_splitSize = 0;
                return S_OK;
            }
        return E_INVALIDARG;
    }
    const SubType& Sub() const { return kSubTypes[m_status.mms_SubType]; }
    uint64_t Unit() const {
        return m_status.mms_SubType == MCMPEG_SUBTYPE_BLURAY ? kAlignedUnitBytes
                                                             : exportkit::CSplitFileOutput::kPackBytes;
    }
    // The stream of the sub-type and the settings, written into the module's output.
    AvEncodeSettings SessionSettings() {
        AvEncodeSettings s;
        s.muxer = Sub().muxer;
        s.videoCodec = Sub().codec;
        s.audioCodec = m_status.mms_AudioCodec == MCMPEG_AUDIO_AC3 ? "ac3" : "mp2";
        s.width = Sub().width;
        s.height = Rows();
        if (m_still.on) {
            s.sourceWidth = m_still.width;
            s.sourceHeight = m_still.height;
        }
        s.rateNumerator = m_status.mms_Ntsc ? 30000 : 25;
        s.rateDenominator = m_status.mms_Ntsc ? 1001 : 1;
        s.aspectNumerator = Wide() ? 16 : 4;
        s.aspectDenominator = Wide() ? 9 : 3;
        s.videoBitrate = m_status.mms_VideoBitrate;
        s.maxVideoBitrate = std::max<int64_t>(Sub().maxRate, m_status.mms_VideoBitrate);
        // A sub-type of one rate (the video CD) is a constant bitrate stream: players read it at
        // that rate, so easy pictures are padded up to it.
        if (Sub().minRate == Sub().maxRate)
            s.minVideoBitrate = s.videoBitrate;
        s.vbvBufferBits = Sub().vbvBits;
        s.videoOptions = QualityOptions(m_quality);
        s.gopSize = m_status.mms_Ntsc ? 18 : 15;
        s.sampleRate = int32_t(SampleRate());
        s.audioBitrate = m_status.mms_SubType == MCMPEG_SUBTYPE_VCD ? 224000 : 192000;
        s.muxRate = Sub().muxRate;
        s.muxerOptions = Sub().muxerOptions;
        s.writer = &m_output;
        return s;
    }
    // A video CD's sound is 44.1 kHz MPEG audio; the DVD kinds and Blu-ray take 48 kHz.
    uint32_t SampleRate() const { return m_status.mms_SubType == MCMPEG_SUBTYPE_VCD ? 44100u : 48000u; }
    int32_t Rows() const {
        if (m_status.mms_SubType == MCMPEG_SUBTYPE_VCD)
            return m_status.mms_Ntsc ? 240 : 288;
        if (m_status.mms_SubType == MCMPEG_SUBTYPE_HD)
            return 1080;
        return m_status.mms_Ntsc ? 480 : 576;
    }
    void Defaults() {
        m_status = McMpegStatus{sizeof(McMpegStatus), MCMPEG_SUBTYPE_DVD,      0, 0,
                                MCMPEG_AUDIO_MP2,     kSubTypes[0].defaultRate};
        m_quality = kQualityDefault;
    }
    // What the encoding effort asks of the MPEG encoder: its motion search and its macroblock and
    // quantiser decisions; the middle is the encoder's own defaults.
    static const char* QualityOptions(int32_t quality) {
        switch (quality) {
        case 1:
            return "motion_est=zero";
        case 2:
            return "me_range=16";
        case 4:
            return "mbd=bits:trellis=1";
        case 5:
            return "mbd=rd:trellis=2:cmp=satd:subcmp=satd:precmp=satd";
        default:
            return nullptr;
        }
    }
    static constexpr int32_t kQualityMin = 1, kQualityMax = 5, kQualityDefault = 3;

    exportkit::CExporterRefs m_refs;
    McMpegStatus m_status{};
    struct {
        bool on = false; // the still preset is loaded
        int32_t width = 0, height = 0;
    } m_still;
    AvEncodeSession m_session;
    exportkit::CSplitFileOutput m_output;
    IWOXDataSink* m_sink = nullptr;
    bool m_smart = false;
    int32_t m_quality = kQualityDefault; // MCMPEG_PARAM_QUALITY
    bool m_gopCopy = false; // parameter 33
    std::vector<int64_t> m_chapterFrames; // the frames that start a chapter, rising
    ChapterGroupPlan m_groups;
    // A DVD's video object unit lasts 0.4 s at least (the muxer's rule): 10 PAL frames, 12 NTSC.
    int64_t ShortestUnitFrames() const { return m_status.mms_Ntsc ? 12 : 10; }
    // The copy of whole sources: opened by InitWriter without pictures, then by OpenDp4SmartCopy.
    enum class Dp4State { Off, Initialised, Copying, Closed } m_dp4 = Dp4State::Off;
    std::string m_streamPath;
    std::string m_runPath;
    int64_t m_runFirst = -1, m_runLast = -1;
    uint64_t m_splitSize = 0;
    int64_t m_splitPoint = -1;
};

} // namespace

#define WOXMCMPEG_EXPORT extern "C" __attribute__((visibility("default")))

WOXMCMPEG_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD) {
    g_host = host;
    return S_OK;
}

WOXMCMPEG_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(clsid, CLSID_WoxMcmpegExporter))
        return CLASS_E_CLASSNOTAVAILABLE;
    return exportkit::MakeClassObject([] { return new (std::nothrow) CMcMpegExporter(); }, iid, object);
}

WOXMCMPEG_EXPORT HRESULT DllCanUnloadNow() {
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
