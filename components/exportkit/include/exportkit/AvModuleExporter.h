// The exporter object of the export modules that encode through the export kit: one format per
// class (muxer, codecs, extension, type code), the host's contract of the exporter interfaces, a
// status block of its own (refused when it names another format), and the bitrate control. A
// module lists its formats by class id and gets the class factory and the module entry points.
// Modules include the export contract's headers (Formate/ExportInterfaces.h) before this one.
#pragma once

#include "com/classfactory.h"
#include "exportkit/ExporterUnknown.h"
#include "exportkit/AvEncodeSession.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace exportkit {

// One row of a module's format table. An exporter keeps a reference to its row, and the strings
// are held as bare pointers, so the table must outlive the exporters made from it; static storage
// is the natural place.
struct AvModuleFormat {
    const GUID* clsid;
    uint32_t formatCode; // the type code of the exporter (vsi_FormatCode and the status block)
    const char* description;
    const char* extension; // without the point
    const char* muxer;
    const char* videoCodec; // null: sound only
    const char* pixelFormat;
    const char* videoOptions;
    const char* audioCodec; // null: pictures only
    int32_t bFrames;
    // A default of 0 also makes the exporter pass null for the bitrate interface in QueryInterface
    // and skips the range check of the bitrate in SetStatus.
    uint32_t defaultVideoBitrate, minVideoBitrate, maxVideoBitrate; // 0: no bitrate
    uint32_t audioBitrate;                                          // 0: the codec's own (PCM, ADPCM)
    uint32_t sampleRate, channels;
    bool numberedFiles; // a picture series: "name_%03d.ext"
    bool qualityKind;   // a quality (kind 6, 1..100) besides the video bitrate (kind 2)
};

// The status block of a kit exporter (48 bytes).
struct AvModuleStatus {
    // Must equal sizeof(AvModuleStatus), and the format code that of the exporter, or SetStatus
    // refuses the block.
    uint32_t ams_Size;
    uint32_t ams_FormatCode;
    int32_t ams_Width, ams_Height;
    // The frame rate as a fraction, 30000/1001 for instance. Neither part may be 0: Rate() divides
    // by the second, and the first gives the GOP length.
    uint32_t ams_RateNumerator, ams_RateDenominator;
    uint32_t ams_Wide;
    uint32_t ams_VideoBitrate;
    uint32_t ams_AudioBitrate;
    uint32_t ams_SampleRate, ams_Channels;
    uint32_t ams_Quality; // 0: the bitrate rules; 1..100: the quality rules
};
// Twelve fields of four bytes leave no padding. The size is part of the exchange with the host:
// GetStatus and SetStatus compare it exactly, so a field added here makes blocks stored earlier
// unreadable.
static_assert(sizeof(AvModuleStatus) == 48, "the status block keeps its size");

// IWOXStatus::GetStatus of a block: its size with a null buffer, a copy into a buffer of its size.
inline HRESULT CopyStatusBlock(const void* block, size_t blockSize, void* buffer, int64_t* size) {
    if (!size)
        return E_POINTER;
    if (!buffer) {
        *size = int64_t(blockSize);
        return S_OK;
    }
    // The size must match exactly; a larger buffer is refused as well as a smaller one, and
    // nothing is written to it.
    if (*size != int64_t(blockSize))
        return E_INVALIDARG;
    std::memcpy(buffer, block, blockSize);
    return S_OK;
}

// The count behind DllCanUnloadNow. The static inside an inline function gives one counter to all
// the source files of a module; the exporter's constructor raises it and its destructor lowers it,
// so the module reports itself busy while an exporter lives.
inline std::atomic<long>& LiveObjects() {
    static std::atomic<long> objects{0};
    return objects;
}

// The settings gather in m_status through SetStatus, SetAudioFormat, DoWithSettings and
// SetBitrate, in any order. InitWriter turns them into the session's settings once; a change after
// it no longer reaches the open session, only the values reported to the host. Then come the
// picture and sound calls, and Finish closes the file.
class CAvModuleExporter final : public IWOXVideoExport,
                                public IWOXStatus,
                                public IWOXExportSettings,
                                public IWOXBitrateInfoAndControl {
public:
    explicit CAvModuleExporter(const AvModuleFormat& format) : m_format(format) {
        Defaults();
        ++LiveObjects();
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // Each interface is a separate base with its own address inside the object, so the casts
        // are needed to hand out the right pointer. The bitrate entry is null for a format without
        // a default video bitrate.
        return exportkit::AnswerInterface(
            iid, out,
            {{&IID_IWOXVideoExport, static_cast<IWOXVideoExport*>(this)},
             {&IID_IWOXStatus, static_cast<IWOXStatus*>(this)},
             {&IID_IWOXExportSettings, static_cast<IWOXExportSettings*>(this)},
             {&IID_IWOXBitrateInfoAndControl,
              m_format.defaultVideoBitrate ? static_cast<IWOXBitrateInfoAndControl*>(this) : nullptr}});
    }
    EXPORTKIT_REFCOUNTING

    // IWOXVideoExport
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    // Takes mono or stereo 16-bit sound of 8000 to 96000 Hz and keeps rate and channel count for
    // InitWriter. The audio bitrate of the format stays as it is.
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t) override {
        if (!format || !m_format.audioCodec || format->wBitsPerSample != 16 || format->nChannels < 1 ||
            format->nChannels > 2 || format->nSamplesPerSec < 8000 || format->nSamplesPerSec > 96000)
            return E_FAIL;
        m_status.ams_SampleRate = format->nSamplesPerSec;
        m_status.ams_Channels = format->nChannels;
        return S_OK;
    }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        if (!info)
            return S_OK;
        // The requested mask has to be read before the memset, which clears it together with the
        // rest. An empty request is taken as 0x7F.
        const uint32_t mask = info->vsi_ValidMask ? info->vsi_ValidMask : 0x7F;
        std::memset(info, 0, sizeof *info);
        // From here the mask field works as the answer: a bit is set when its group has been
        // filled, so a host can tell a missing picture size from a size of zero.
        uint32_t& valid = info->vsi_ValidMask;
        if (mask & VSI_MASK_TYPE) {
            info->vsi_FormatCode = m_format.formatCode;
            valid |= VSI_MASK_TYPE;
        }
        if (mask & VSI_MASK_FLAGS) {
            // VideoCodec() is null both for a format without pictures and after the sound-only
            // preset, so a video format reports itself as audio only in that state.
            info->vsi_Flags = !VideoCodec() ? VSI_CAP_AUDIO_ONLY : !m_format.audioCodec ? VSI_CAP_NO_AUDIO : 0;
            valid |= VSI_MASK_FLAGS;
        }
        if ((mask & VSI_MASK_RECT) && VideoCodec()) {
            info->vsi_Source = RECT{0, 0, m_status.ams_Width, m_status.ams_Height};
            valid |= VSI_MASK_RECT;
        }
        if ((mask & VSI_MASK_ASPECT) && VideoCodec()) {
            info->vsi_AspectRatio = Aspect();
            valid |= VSI_MASK_ASPECT;
        }
        if (mask & VSI_MASK_FRAME_RATE) {
            info->vsi_FrameRate = Rate();
            valid |= VSI_MASK_FRAME_RATE;
        }
        // The value itself stays at the zero left by the memset; just the valid bit is set.
        if (mask & VSI_MASK_FIELD_ORDER)
            valid |= VSI_MASK_FIELD_ORDER;
        // The sound is described as the PCM the host has to deliver, not as the encoded stream:
        // 48000 Hz stereo gives a block of 4 bytes and 192000 bytes per second.
        if ((mask & VSI_MASK_AUDIO) && m_format.audioCodec) {
            info->vsi_wFormatTag = WAVE_FORMAT_PCM;
            info->vsi_nChannels = uint16_t(m_status.ams_Channels);
            info->vsi_nSamplesPerSec = m_status.ams_SampleRate;
            info->vsi_nBlockAlign = uint16_t(m_status.ams_Channels * 2);
            info->vsi_nAvgBytesPerSec = m_status.ams_SampleRate * m_status.ams_Channels * 2;
            info->vsi_wBitsPerSample = 16;
            valid |= VSI_MASK_AUDIO;
        }
        // snprintf cuts a text too long for the field and still ends it with a zero; the same goes
        // for the description below.
        if (mask & VSI_MASK_EXTENSION) {
            std::snprintf(info->vsi_Extension, sizeof info->vsi_Extension, "%s", m_format.extension);
            valid |= VSI_MASK_EXTENSION;
        }
        if (mask & VSI_MASK_DESCRIPTION) {
            std::snprintf(info->vsi_Description, sizeof info->vsi_Description, "%s", m_format.description);
            valid |= VSI_MASK_DESCRIPTION;
        }
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t, const WAVEFORMATEX* audio,
                            uint32_t) override {
        if (!path || !*path)
            return E_FAIL;
        // The frame header must agree with the size already set, since the session is opened for
        // that size. The height is compared without its sign, so bottom-up and top-down frames
        // both pass. Without pictures the frame is not looked at and may be null.
        if (VideoCodec() && (!frame || frame->biWidth != m_status.ams_Width ||
                                    std::abs(frame->biHeight) != m_status.ams_Height || frame->biBitCount != 24))
            return E_INVALIDARG;
        AvEncodeSettings s;
        s.muxer = m_format.muxer;
        s.videoCodec = VideoCodec();
        s.pixelFormat = m_format.pixelFormat;
        // A null audio format means a film without sound. When there are no pictures the sound is
        // the whole output, so its codec is used even then.
        s.audioCodec = audio || !VideoCodec() ? m_format.audioCodec : nullptr;
        s.width = m_status.ams_Width;
        s.height = m_status.ams_Height;
        s.rateNumerator = int32_t(m_status.ams_RateNumerator);
        s.rateDenominator = int32_t(m_status.ams_RateDenominator);
        s.aspectNumerator = m_status.ams_Wide ? 16 : 4;
        s.aspectDenominator = m_status.ams_Wide ? 9 : 3;
        // With a quality set the bitrate goes in as 0, leaving the crf option built below to rule
        // the encoder.
        s.videoBitrate = m_status.ams_Quality ? 0 : m_status.ams_VideoBitrate;
        // AvEncodeSettings starts with values for a DVD stream. The peak rate, the buffer and the
        // mux rate are therefore cleared explicitly; left out, they would constrain formats that
        // have nothing to do with a disc.
        s.maxVideoBitrate = 0;
        s.vbvBufferBits = 0;
        // A group of about two seconds, from the whole part of the frame rate: 25/1 gives 50
        // pictures, 30000/1001 gives 29 * 2 = 58. The max keeps the division from meeting a zero.
        s.gopSize = int32_t(m_status.ams_RateNumerator / std::max(1u, m_status.ams_RateDenominator)) * 2;
        s.bFrames = m_format.bFrames;
        s.closedGops = false;
        s.sampleRate = int32_t(m_status.ams_SampleRate);
        s.channels = int32_t(m_status.ams_Channels);
        s.audioBitrate = m_status.ams_AudioBitrate;
        s.muxRate = 0;
        std::string options = m_format.videoOptions ? m_format.videoOptions : "";
        if (m_status.ams_Quality) {
            char crf[32];
            // Turns quality 1..100 into the encoder's crf, where lower is better: 100 gives 0, 75
            // gives 25 * 51 / 100 = 12, and 1 gives 50. The colon is written only when the format
            // has options of its own before it. A format with qualityKind thus needs a video codec
            // that knows crf.
            std::snprintf(crf, sizeof crf, "%scrf=%u", options.empty() ? "" : ":",
                          (100 - std::min(100u, m_status.ams_Quality)) * 51 / 100);
            options += crf;
        }
        // Points into the local string, so options must not change or go out of scope before Open
        // has returned.
        s.videoOptions = options.empty() ? nullptr : options.c_str();
        std::string target = path;
        if (m_format.numberedFiles) {
            // name.ext becomes name_%03d.ext, numbered from 1.
            const size_t dot = target.rfind('.');
            const size_t slash = target.rfind('/');
            // A point counts as the start of the extension only behind the last slash:
            // "out/pic.png" becomes "out/pic_%03d.png", while "a.b/pic" has none and becomes
            // "a.b/pic_%03d".
            const size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot
                                                                                                     : target.size();
            target.insert(at, "_%03d");
        }
        return m_session.Open(target, s);
    }
    STDMETHODIMP Finish() override { return m_session.Close(); }
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER* picture, uint32_t* written,
                                 uint32_t) override {
        const HRESULT hr = m_session.WriteVideo(picture);
        // An estimate from the set bitrate, not the size of the encoded picture, which the session
        // does not report: 8000000 bits at 25 frames per second count as 40000 bytes. A failed
        // call reports 0.
        if (written)
            *written = SUCCEEDED(hr) ? uint32_t(m_status.ams_VideoBitrate / 8 / std::max(1.0, Rate())) : 0;
        return hr;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short* samples, uint32_t frames, uint32_t* written,
                                  uint32_t) override {
        const HRESULT hr = m_session.WriteAudio(samples, frames);
        // Counts the PCM bytes taken in, not the encoded ones: 1024 stereo frames are 1024 * 2 * 2
        // = 4096.
        if (written)
            *written = SUCCEEDED(hr) ? frames * m_status.ams_Channels * 2 : 0;
        return hr;
    }
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void*, uint32_t, uint32_t) override {
        return E_FAIL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_FAIL; }

    // IWOXStatus
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        return CopyStatusBlock(&m_status, sizeof m_status, buffer, size);
    }
    // The order of the cases matters: the reset flag wins over whatever buffer comes with it, then
    // the sound-only preset is recognised by its missing block, and everything else must be a
    // complete status block.
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override {
        if (flags & 0x100000u) {
            Defaults();
            return S_OK;
        }
        // Without a block, preset 20 writes the sound alone (formats that have sound); the
        // defaults put the picture back.
        if (!buffer && size == 0 && flags == kSoundOnlyPreset) {
            if (!m_format.audioCodec)
                return E_INVALIDARG;
            // Kept beside m_status, so the block from GetStatus does not show it, and a block set
            // later does not clear it.
            m_soundOnly = true;
            return S_OK;
        }
        if (!buffer || size != int64_t(sizeof m_status))
            return E_INVALIDARG;
        // Works on a copy, so a refused block leaves the current settings untouched, and the
        // host's buffer needs no particular alignment.
        AvModuleStatus s;
        std::memcpy(&s, buffer, sizeof s);
        // Anything that would break later steps is refused here: a foreign size or format code, a
        // picture outside 16..4096 or with an odd side, a zero in the frame rate, or sound outside
        // the limits of SetAudioFormat.
        if (s.ams_Size != sizeof s || s.ams_FormatCode != m_format.formatCode || s.ams_Width < 16 ||
            s.ams_Height < 16 || s.ams_Width > 4096 || s.ams_Height > 4096 || (s.ams_Width & 1) ||
            (s.ams_Height & 1) || s.ams_RateNumerator == 0 || s.ams_RateDenominator == 0 || s.ams_Channels < 1 ||
            s.ams_Channels > 2 || s.ams_SampleRate < 8000 || s.ams_SampleRate > 96000 || s.ams_Quality > 100)
            return E_FAIL;
        // A bitrate out of range is not an error; it falls back to the format's default and the
        // rest of the block is still taken.
        if (m_format.defaultVideoBitrate &&
            (s.ams_VideoBitrate < m_format.minVideoBitrate || s.ams_VideoBitrate > m_format.maxVideoBitrate))
            s.ams_VideoBitrate = m_format.defaultVideoBitrate;
        if (!m_format.qualityKind)
            s.ams_Quality = 0;
        // Normalised to 0 or 1, so a block read back by GetStatus has one form. The audio bitrate
        // is likewise replaced by the format's own, whatever the block says.
        s.ams_Wide = s.ams_Wide ? 1 : 0;
        s.ams_AudioBitrate = m_format.audioBitrate;
        m_status = s;
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_FALSE; }

    // IWOXExportSettings: size and frame rate are set, 4:3 and 16:9 taken.
    STDMETHODIMP DoWithSettings(ExportSettingValues* v, uint32_t mode) override {
        if (!v)
            return E_POINTER;
        // The low byte of mode says what to do, bits 8 to 19 which setting is meant. The group is
        // echoed in esv_Handled before it is known to be supported; an unsupported pair ends in
        // E_FAIL at the bottom.
        const uint32_t action = mode & 0xFF, group = mode & 0xFFF00;
        // The tolerance allows for a ratio rounded on its way here: 1.777778 passes as 16:9, 1.78
        // does not.
        const bool wide = std::fabs(v->esv_AspectRatio - 16.0 / 9.0) <= 0.000001;
        const bool normal = std::fabs(v->esv_AspectRatio - 4.0 / 3.0) <= 0.000001;
        v->esv_Handled = group;
        if (group == ESV_ASPECT && action == ESV_CHECK)
            return wide || normal ? S_OK : S_FALSE;
        if (group == ESV_ASPECT && action == ESV_READ) {
            v->esv_AspectRatio = Aspect();
            return S_OK;
        }
        if (group == ESV_ASPECT && action == ESV_SET) {
            if (!wide && !normal)
                return S_FALSE;
            m_status.ams_Wide = wide ? 1 : 0;
            return S_OK;
        }
        if (group == ESV_RESOLUTION && action == ESV_READ) {
            v->esv_Width = m_status.ams_Width;
            v->esv_Height = m_status.ams_Height;
            return S_OK;
        }
        if (group == ESV_RESOLUTION && action == ESV_SET) {
            // The same limits as in SetStatus, so a size set here comes back through a status
            // block without being refused.
            if (v->esv_Width < 16 || v->esv_Height < 16 || v->esv_Width > 4096 || v->esv_Height > 4096 ||
                (v->esv_Width & 1) || (v->esv_Height & 1))
                return S_FALSE;
            m_status.ams_Width = v->esv_Width;
            m_status.ams_Height = v->esv_Height;
            return S_OK;
        }
        if (group == ESV_FRAME_RATE && action == ESV_READ) {
            v->esv_FrameRate = Rate();
            return S_OK;
        }
        if (group == ESV_FRAME_RATE && action == ESV_SET) {
            // Written as a negated range so that a NaN, for which both comparisons are false, is
            // refused too.
            if (!(v->esv_FrameRate >= 1.0 && v->esv_FrameRate <= 120.0))
                return S_FALSE;
            // 29.97 lies within 0.001 of 30000/1001 and is stored as that exact fraction. Other
            // rates are kept in thousandths: 25 becomes 25000/1000, and 23.976 becomes 23976/1000.
            const bool ntsc = std::fabs(v->esv_FrameRate - 30000.0 / 1001.0) < 0.001;
            m_status.ams_RateNumerator = ntsc ? 30000 : uint32_t(std::lround(v->esv_FrameRate * 1000));
            m_status.ams_RateDenominator = ntsc ? 1001 : 1000;
            return S_OK;
        }
        return E_FAIL;
    }
    STDMETHODIMP ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override { return E_NOTIMPL; }

    // IWOXBitrateInfoAndControl: kind 1 audio, 2 video, 3 total; 6 the quality where the format has
    // one (1..100), with kind 5 its audio part.
    STDMETHODIMP GetBitrate(uint32_t* current, uint32_t* defaultRate, uint32_t* minimum, uint32_t* maximum,
                            uint32_t kind) override {
        const uint32_t audio = m_format.audioCodec ? m_status.ams_AudioBitrate : 0;
        uint32_t c = 0, d = 0, lo = 0, hi = 0;
        // The audio bitrate cannot be changed, so current, default, minimum and maximum are the
        // same number.
        if (kind == 1 || (kind == 5 && m_format.qualityKind)) {
            c = d = lo = hi = audio;
        } else if (kind == 2 || kind == 3) {
            // For the total, the fixed audio rate moves all four values alike: 8000000 of video
            // with 224000 of audio reads as 8224000.
            const uint32_t add = kind == 3 ? audio : 0;
            c = m_status.ams_VideoBitrate + add;
            d = m_format.defaultVideoBitrate + add;
            lo = m_format.minVideoBitrate + add;
            hi = m_format.maxVideoBitrate + add;
        } else if (kind == 6 && m_format.qualityKind) {
            // A stored 0 means the bitrate rules, which is no valid quality, so the default of 75
            // is shown instead.
            c = m_status.ams_Quality ? m_status.ams_Quality : 75;
            d = 75;
            lo = 1;
            hi = 100;
        } else {
            return E_INVALIDARG;
        }
        // The host may pass null for the values it does not want.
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
    // Bitrate and quality exclude each other through ams_Quality: setting a video bitrate clears
    // it, while setting a quality leaves the bitrate stored but unused by InitWriter. The audio
    // and total kinds can be read but not set.
    STDMETHODIMP SetBitrate(uint32_t value, uint32_t kind) override {
        if (kind == 2 && value >= m_format.minVideoBitrate && value <= m_format.maxVideoBitrate) {
            m_status.ams_VideoBitrate = value;
            m_status.ams_Quality = 0;
            return S_OK;
        }
        if (kind == 6 && m_format.qualityKind && value >= 1 && value <= 100) {
            m_status.ams_Quality = value;
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    // Private, so the object cannot be put on the stack or deleted from outside; it ends through
    // its reference count.
    ~CAvModuleExporter() { --LiveObjects(); }
    double Rate() const { return double(m_status.ams_RateNumerator) / double(m_status.ams_RateDenominator); }
    double Aspect() const { return m_status.ams_Wide ? 16.0 / 9.0 : 4.0 / 3.0; }
    static constexpr uint32_t kSoundOnlyPreset = 20;
    // The one place that decides whether there are pictures. Ask this rather than
    // m_format.videoCodec, or the sound-only preset is missed.
    const char* VideoCodec() const { return m_soundOnly ? nullptr : m_format.videoCodec; }
    void Defaults() {
        m_soundOnly = false;
        // The values go in by position and must follow the field order of AvModuleStatus: 720 x
        // 576, 25/1 frames per second, 4:3, the format's rates, and no quality.
        m_status = AvModuleStatus{sizeof(AvModuleStatus),
                                  m_format.formatCode,
                                  720,
                                  576,
                                  25,
                                  1,
                                  0,
                                  m_format.defaultVideoBitrate,
                                  m_format.audioBitrate,
                                  m_format.sampleRate,
                                  m_format.channels,
                                  0};
    }

    const AvModuleFormat& m_format;
    exportkit::CExporterRefs m_refs;
    AvModuleStatus m_status{};
    bool m_soundOnly = false;
    AvEncodeSession m_session;
};

// The class object of a factory that makes its objects through make.
template <typename Make>
HRESULT MakeClassObject(Make make, REFIID iid, void** object) {
    auto* factory = new (std::nothrow) CSimpleClassFactory<Make>(std::move(make));
    if (!factory)
        return E_OUTOFMEMORY;
    // Our own reference keeps the factory alive during QueryInterface. After Release the caller's
    // reference remains, or, when the interface was refused, none does and the factory goes. This
    // relies on a new factory starting with a count of zero.
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

// The class object of the listed format with that class id.
template <size_t N>
HRESULT GetModuleClassObject(const AvModuleFormat (&formats)[N], REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The lambda captures the table entry itself by reference, and the factory may use it long
    // after this call has returned, so the array has to live as long as the module.
    for (const AvModuleFormat& f : formats)
        if (IsEqualGUID(clsid, *f.clsid))
            return MakeClassObject([&f] { return new (std::nothrow) CAvModuleExporter(f); }, iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace exportkit

// The entry points of a module over its list of formats.
#define EXPORTKIT_MODULE_ENTRY_POINTS(formats)                                                             \
    extern "C" __attribute__((visibility("default"))) HRESULT WOXSetHost(IUnknown*, DWORD) { return S_OK; } \
    extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, \
                                                                                void** object) {           \
        return exportkit::GetModuleClassObject(formats, clsid, iid, object);                               \
    }                                                                                                      \
    extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                          \
        return exportkit::LiveObjects().load() == 0 ? S_OK : S_FALSE;                                      \
    }
