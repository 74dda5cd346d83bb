// "WoxMpegHWEncExp.dll": the exporter of an encoder card's recordings. The card's MPEG-2 program
// stream reaches it already encoded (the stream writer hands each sample over through
// WriteProprietaryData) and is written unchanged into the take's file, cut into numbered files
// at the split size. The presets of the card (DVD, SVCD, custom) only describe the stream.
#include "Formate/ExportInterfaces.h"
#include "exportkit/ExporterUnknown.h"
#include "exportkit/AvModuleExporter.h"
#include "exportkit/SplitFileOutput.h"
#include "woxmpeghwencexp/HwEncExport.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Counts living exporters: the constructor adds one, the destructor takes one away, and
// DllCanUnloadNow reads it. It is atomic because exporters can be created and released on
// different threads without a common lock.
std::atomic<long> g_objects{0};

// The capture presets' keys and what they describe.
struct CardPreset {
    // Matched by SetStatus against the low 20 bits of its flags when no block is passed.
    uint32_t key;
    uint32_t width, height, sampleRate;
};
const CardPreset kPresets[] = {
    {46, 720, 576, 48000}, // "MPEG : DVD"
    {47, 352, 288, 44100}, // VCD size
    {48, 480, 576, 44100}, // "MPEG : SVCD"
};
// Handled apart from the table: it takes the defaults and changes the size to 720x576, so the
// sample rate stays at 48000.
constexpr uint32_t kCustomKey = 49;

// The starting point of a new exporter and of each preset. A preset replaces the size and sample
// rate, so it keeps 25 frames per second, 4:3 and two channels from here. hep_Size must be filled
// in, because SetStatus refuses a block whose hep_Size differs from the structure's size, and
// GetStatus hands this block out.
HwEncExportParameters DefaultParameters() {
    HwEncExportParameters p{};
    p.hep_Size = sizeof p;
    p.hep_Width = 320;
    p.hep_Height = 240;
    p.hep_FrameRate = 25.0;
    p.hep_Aspect = 4.0 / 3.0;
    p.hep_SampleRate = 48000;
    p.hep_Channels = 2;
    return p;
}

// Joins two independent things under one lock: the description of the stream (m_parameters, set by
// SetStatus or SetAudioFormat and reported by GetExportInfo) and the file output (InitWriter, then
// WriteProprietaryData, then Finish). The description never reaches the output, so changing it
// alters what is reported and not a byte of what is written.
class CHwEncExporter final : public IWOXVideoExport, public IWOXStatus, public IWOXExportFileSplitter {
public:
    CHwEncExporter() { ++g_objects; }
    ~CHwEncExporter() { --g_objects; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        // Each interface is cast from this separately because the three bases have their own
        // subobjects; a plain void pointer to the object would carry the wrong vtable for the
        // second and third.
        return exportkit::AnswerInterface(
            iid, out,
            {{&IID_IWOXVideoExport, static_cast<IWOXVideoExport*>(this)},
             {&IID_IWOXStatus, static_cast<IWOXStatus*>(this)},
             {&IID_IWOXExportFileSplitter, static_cast<IWOXExportFileSplitter*>(this)}});
    }
    EXPORTKIT_REFCOUNTING

    // IWOXVideoExport
    STDMETHODIMP PrepareSettings(void*, uint32_t, int32_t, uint32_t, SettingsBlob*) override { return S_OK; }
    // Overrides the sample rate and channel count of the current description. A later SetStatus
    // that succeeds replaces both again, so the last call wins.
    STDMETHODIMP SetAudioFormat(const WAVEFORMATEX* format, uint32_t) override {
        if (!format || format->nSamplesPerSec == 0 || format->nChannels == 0)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_lock);
        m_parameters.hep_SampleRate = format->nSamplesPerSec;
        m_parameters.hep_Channels = format->nChannels;
        return S_OK;
    }
    STDMETHODIMP GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) override {
        if (!info)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        // The caller's mask must be read before the memset clears it; zero asks for the default
        // set 0x7F. From here on vsi_ValidMask is rebuilt to name the groups actually filled in.
        const uint32_t mask = info->vsi_ValidMask ? info->vsi_ValidMask : 0x7F;
        std::memset(info, 0, sizeof *info);
        info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        uint32_t& valid = info->vsi_ValidMask;
        if (mask & VSI_MASK_TYPE) {
            info->vsi_FormatCode = HWENCEXP_FORMAT_CODE;
            valid |= VSI_MASK_TYPE;
        }
        // The flags are reported as valid with the zero left by the memset.
        if (mask & VSI_MASK_FLAGS)
            valid |= VSI_MASK_FLAGS;
        if (mask & VSI_MASK_RECT) {
            info->vsi_Source = RECT{0, 0, LONG(m_parameters.hep_Width), LONG(m_parameters.hep_Height)};
            // Both rectangles are equal, as the pictures are not scaled here.
            info->vsi_Target = info->vsi_Source;
            valid |= VSI_MASK_RECT;
        }
        if (mask & VSI_MASK_FRAME_RATE) {
            info->vsi_FrameRate = m_parameters.hep_FrameRate;
            valid |= VSI_MASK_FRAME_RATE;
        }
        if (mask & VSI_MASK_FIELD_ORDER) {
            info->vsi_FieldOrder = 1;
            valid |= VSI_MASK_FIELD_ORDER;
        }
        if (mask & VSI_MASK_ASPECT) {
            info->vsi_AspectRatio = m_parameters.hep_Aspect;
            valid |= VSI_MASK_ASPECT;
        }
        if (mask & VSI_MASK_AUDIO) {
            // The sound the card was asked for, as the rest of the program counts it.
            const uint16_t channels = uint16_t(m_parameters.hep_Channels ? m_parameters.hep_Channels : 2);
            info->vsi_wFormatTag = WAVE_FORMAT_PCM;
            info->vsi_nChannels = channels;
            info->vsi_nSamplesPerSec = m_parameters.hep_SampleRate;
            info->vsi_wBitsPerSample = 16;
            info->vsi_nBlockAlign = uint16_t(channels * 2);
            // Bytes per second of 16-bit sound: 48000 samples with 2 channels give 48000 * 2 * 2 =
            // 192000, with a block of 4 bytes.
            info->vsi_nAvgBytesPerSec = m_parameters.hep_SampleRate * channels * 2;
            valid |= VSI_MASK_AUDIO;
        }
        if (mask & VSI_MASK_DESCRIPTION) {
            // One byte less than the field is copied, so the zero from the memset always ends the
            // text.
            std::strncpy(info->vsi_Description, "MPEG-2 (encodeur matériel)",
                         sizeof info->vsi_Description - 1);
            valid |= VSI_MASK_DESCRIPTION;
        }
        if (mask & VSI_MASK_EXTENSION) {
            std::strncpy(info->vsi_Extension, "mpg", sizeof info->vsi_Extension - 1);
            valid |= VSI_MASK_EXTENSION;
        }
        return S_OK;
    }
    STDMETHODIMP InitWriter(const char* path, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX*,
                            uint32_t) override {
        if (!path || !*path)
            return E_INVALIDARG;
        std::lock_guard<std::mutex> hold(m_lock);
        // The split size is handed over only here; a SetSplitSize during a take just stores the
        // value for the next InitWriter.
        return m_output.Open(path, m_splitSize, nullptr);
    }
    STDMETHODIMP Finish() override {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_output.Close();
    }
    // The card's stream comes encoded: no pictures or sound to encode.
    STDMETHODIMP WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER*, uint32_t*, uint32_t) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP WriteAudioBuffer(uint32_t, uint64_t, const short*, uint32_t, uint32_t*, uint32_t) override {
        return E_NOTIMPL;
    }
    // The stream's next bytes, written as they come.
    STDMETHODIMP WriteProprietaryData(uint32_t, uint64_t, const void* data, uint32_t length,
                                      uint32_t) override {
        // A null pointer is accepted with a length of zero.
        if (!data && length)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        // Data that arrives before InitWriter has opened the output, or after it was closed, is
        // refused.
        if (!m_output.IsOpen())
            return E_UNEXPECTED;
        return m_output.Write(static_cast<const uint8_t*>(data), int(length)) ? S_OK : E_FAIL;
    }
    STDMETHODIMP PlayExportedFile() override { return E_NOTIMPL; }

    // IWOXStatus: the parameter block; without a block, flag 0x100000 with a preset's key.
    STDMETHODIMP GetStatus(void* buffer, int64_t* size, uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        return exportkit::CopyStatusBlock(&m_parameters, sizeof m_parameters, buffer, size);
    }
    STDMETHODIMP SetStatus(const void* buffer, int64_t size, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!buffer) {
            if (size != 0)
                return E_INVALIDARG;
            // The low 20 bits are the key and 0x100000 is the bit just above them. Flags 0x10002E
            // give key 0x2E = 46, so 720x576 at 48000.
            const uint32_t key = flags & 0xFFFFFu;
            if (key == kCustomKey) {
                m_parameters = DefaultParameters();
                m_parameters.hep_Width = 720;
                m_parameters.hep_Height = 576;
                return S_OK;
            }
            for (const CardPreset& p : kPresets)
                if (p.key == key) {
                    m_parameters = DefaultParameters();
                    m_parameters.hep_Width = p.width;
                    m_parameters.hep_Height = p.height;
                    m_parameters.hep_SampleRate = p.sampleRate;
                    return S_OK;
                }
            // Reached when the key is unknown: with the flag set the defaults are restored,
            // without it the call fails and the parameters stay as they were. A known key is
            // accepted above with or without the flag.
            if (flags & 0x100000u) {
                m_parameters = DefaultParameters();
                return S_OK;
            }
            return E_INVALIDARG;
        }
        HwEncExportParameters p{};
        if (size != int64_t(sizeof p))
            return E_INVALIDARG;
        // Copied to a local first, so the checks need no alignment of the caller's buffer and a
        // refused block leaves m_parameters untouched.
        std::memcpy(&p, buffer, sizeof p);
        // The frame rate test is written as a negated range so that NaN, which fails every
        // comparison, is refused too.
        if (p.hep_Size != sizeof p || p.hep_Width == 0 || p.hep_Height == 0 || p.hep_Width > 4096 ||
            p.hep_Height > 4096 || !(p.hep_FrameRate > 0 && p.hep_FrameRate < 1000) ||
            p.hep_SampleRate == 0 || p.hep_Channels == 0 || p.hep_Channels > 8)
            return E_INVALIDARG;
        m_parameters = p;
        return S_OK;
    }
    STDMETHODIMP SetHostInfo(const WOXHostInfo*) override { return S_OK; }

    // IWOXExportFileSplitter: the largest file (0 or all ones: none); the files written.
    STDMETHODIMP SetSplitSize(uint64_t size, uint32_t) override {
        std::lock_guard<std::mutex> hold(m_lock);
        // Both spellings of "no limit" are stored as 0, so GetSplitSize returns 0 after all ones
        // was set.
        m_splitSize = size == UINT64_MAX ? 0 : size;
        return S_OK;
    }
    STDMETHODIMP ClearFiles() override {
        std::lock_guard<std::mutex> hold(m_lock);
        m_output.ClearFiles();
        return S_OK;
    }
    STDMETHODIMP GetSplitSize(uint64_t* size) override {
        if (!size)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        *size = m_splitSize;
        return S_OK;
    }
    STDMETHODIMP SplitFile() override { return E_NOTIMPL; } // the stream is cut where it reaches the size
    STDMETHODIMP GetFileCount(uint32_t* count) override {
        if (!count)
            return E_POINTER;
        std::lock_guard<std::mutex> hold(m_lock);
        *count = uint32_t(m_output.Files().size());
        return S_OK;
    }
    // Value and name are both optional. With a length but no buffer, the needed size including the
    // final zero is returned, so a caller can ask first and fetch second.
    STDMETHODIMP GetFileInfo(int32_t index, uint64_t* value, char* buffer, uint32_t* length) override {
        std::lock_guard<std::mutex> hold(m_lock);
        if (index < 0 || size_t(index) >= m_output.Files().size())
            return E_INVALIDARG;
        const auto& file = m_output.Files()[size_t(index)];
        if (value)
            *value = file.second;
        if (!length)
            return S_OK;
        if (!buffer) {
            *length = uint32_t(file.first.size() + 1);
            return S_OK;
        }
        // Must come before the subtraction below, where a length of 0 would wrap round to a huge
        // limit.
        if (*length == 0)
            return E_INVALIDARG;
        const size_t n = std::min<size_t>(file.first.size(), *length - 1);
        std::memcpy(buffer, file.first.data(), n);
        buffer[n] = 0;
        // A cut name is still zero-terminated and reported by S_FALSE: a 10-byte name in a 6-byte
        // buffer yields 5 bytes and the zero. The length is not updated when copying.
        return n < file.first.size() ? S_FALSE : S_OK;
    }

private:
    exportkit::CExporterRefs m_refs;
    std::mutex m_lock; // guards everything below: the streaming thread writes, the GUI thread sets up
    HwEncExportParameters m_parameters = DefaultParameters();
    exportkit::CSplitFileOutput m_output;
    uint64_t m_splitSize = 0;
};

} // namespace

#define WOXMPEGHWENCEXP_EXPORT extern "C" __attribute__((visibility("default")))

WOXMPEGHWENCEXP_EXPORT HRESULT WOXSetHost(IUnknown*, DWORD) {
    return S_OK;
}

WOXMPEGHWENCEXP_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so a caller asking for another class gets no stale
    // pointer.
    if (!IsEqualGUID(clsid, CLSID_WoxMpegHWEncExp))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The nothrow form turns a failed allocation into a null pointer instead of an exception.
    return exportkit::MakeClassObject([] { return new (std::nothrow) CHwEncExporter(); }, iid, object);
}

WOXMPEGHWENCEXP_EXPORT HRESULT DllCanUnloadNow() {
    // S_FALSE as long as an exporter lives, since its code would vanish with the module.
    return g_objects.load() == 0 ? S_OK : S_FALSE;
}
