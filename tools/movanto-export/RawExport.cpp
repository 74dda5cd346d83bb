/*
 * Writes uncompressed frames to one file and passes the sound on to a WAVE exporter that it owns.
 * PrepareSettings settles size, rates and aspect from the arrangement, and GetExportInfo reports
 * them, so it belongs after that call. InitWriter opens the outputs, the two write methods fill
 * them, and Finish closes them. The open file and the inner exporter are the shared state: a null
 * pointer means that output is not active, and the write methods then fail.
 */
#include "RawExport.h"

#include "Formate/WAVExport.h"
#include "model/records/ProjektInfo.h"

#include <cstring>

CRawExport::CRawExport(int32_t channels, int32_t rate) : m_channels(channels), m_rate(rate) {}

// Closes whatever is still open when the last reference goes; after an explicit Finish both
// pointers are null and nothing is left to do.
CRawExport::~CRawExport() {
    Finish();
}

STDMETHODIMP CRawExport::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IWOXVideoExport))
        return E_NOINTERFACE;
    *out = static_cast<IWOXVideoExport*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CRawExport::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CRawExport::Release() {
    // The count is kept in a local because the object no longer exists after the delete.
    const ULONG n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

STDMETHODIMP CRawExport::PrepareSettings(void* data, uint32_t request, int32_t, uint32_t, SettingsBlob*) {
    if (request != EXPORT_PREPARE_NORMAL || !data)
        return E_PENDING;
    const auto* a = static_cast<const ProjektInfo*>(data);
    // A size set beforehand through SetSize wins. If either side is missing, both are taken from
    // the arrangement, so the two never mix.
    if (m_width <= 0 || m_height <= 0) {
        m_width = a->pi_Res[0];
        m_height = a->pi_Res[1];
    }
    m_frameRate = a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
    // Without a stored aspect ratio the pixel size decides: 720 by 576 gives 1.25. The height
    // check avoids a division by zero, and such a size is then refused by the return below.
    m_aspect = a->pi_AspectRatio > 0 ? a->pi_AspectRatio : (m_height > 0 ? double(m_width) / m_height : 1.0);
    if (m_rate <= 0)
        m_rate = a->pi_Periods;
    return m_width > 0 && m_height > 0 ? S_OK : E_FAIL;
}

// The sound format is fixed by the constructor's channels and rate, so no other is accepted.
STDMETHODIMP CRawExport::SetAudioFormat(const WAVEFORMATEX*, uint32_t) {
    return E_FAIL;
}

STDMETHODIMP CRawExport::GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) {
    if (!info)
        return E_FAIL;
    std::memset(info, 0, sizeof *info);
    info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
    info->vsi_ValidMask = VSI_MASK_TYPE | VSI_MASK_FLAGS | VSI_MASK_RECT | VSI_MASK_FRAME_RATE |
                          VSI_MASK_FIELD_ORDER | VSI_MASK_AUDIO | VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION |
                          VSI_MASK_ASPECT;
    info->vsi_FormatCode = 2;
    info->vsi_Source = RECT{0, 0, m_width, m_height};
    info->vsi_FrameRate = m_frameRate;
    info->vsi_AspectRatio = m_aspect;
    std::strcpy(info->vsi_Description, "Raw BGR24 Export");
    std::strcpy(info->vsi_Extension, "bgr");
    info->vsi_wFormatTag = WAVE_FORMAT_PCM;
    info->vsi_nChannels = uint16_t(m_channels);
    info->vsi_nSamplesPerSec = uint32_t(m_rate);
    // Samples are 16 bits wide, two bytes per channel: stereo at 48000 gives a block of 4 bytes
    // and 192000 bytes per second.
    info->vsi_nBlockAlign = uint16_t(m_channels * 2);
    info->vsi_nAvgBytesPerSec = uint32_t(m_rate) * info->vsi_nBlockAlign;
    info->vsi_wBitsPerSample = 16;
    return S_OK;
}

STDMETHODIMP CRawExport::InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t,
                                    const WAVEFORMATEX* audio, uint32_t exporterFlags) {
    // An open file means a writer is already running; Finish has to come before the next
    // InitWriter. The frame header is only required to be present, its contents are not read here.
    if (m_frames || !path || !frame)
        return E_FAIL;
    m_frames = std::fopen(path, "wb");
    if (!m_frames)
        return E_FAIL;
    if (audio) {
        std::string wav = path;
        // Searching for a dot or a slash keeps a dot in a folder name from being cut: "out/a.bgr"
        // becomes "out/a.wav", while "dir.x/a" stops at the slash and becomes "dir.x/a.wav".
        const size_t dot = wav.find_last_of("./");
        if (dot != std::string::npos && wav[dot] == '.')
            wav.resize(dot);
        wav += ".wav";
        m_audio = CreateWAVExport();
        IWOXStatus* status = nullptr;
        // On a failure from here on, the frame file and any inner exporter stay held until Finish
        // or the destructor lets them go.
        if (!m_audio || FAILED(m_audio->QueryInterface(IID_IWOXStatus, reinterpret_cast<void**>(&status))))
            return E_FAIL;
        const WavExportStatus s{audio->nChannels, audio->nSamplesPerSec, 0};
        status->SetStatus(&s, sizeof s, 0);
        status->Release();
        return m_audio->InitWriter(wav.c_str(), nullptr, 0, audio, exporterFlags);
    }
    return S_OK;
}

// Both outputs are closed even if the first fails, and one failure is enough for E_FAIL. Clearing
// the pointers makes a second call harmless and lets InitWriter start again.
STDMETHODIMP CRawExport::Finish() {
    HRESULT hr = S_OK;
    if (m_frames && std::fclose(m_frames) != 0)
        hr = E_FAIL;
    m_frames = nullptr;
    if (m_audio) {
        if (FAILED(m_audio->Finish()))
            hr = E_FAIL;
        m_audio->Release();
        m_audio = nullptr;
    }
    return hr;
}

STDMETHODIMP CRawExport::WriteVideoFrame(uint32_t, uint64_t, BITMAPINFOHEADER* picture, uint32_t* written,
                                         uint32_t) {
    if (!m_frames || !picture)
        return E_FAIL;
    const int32_t w = picture->biWidth, h = picture->biHeight;
    // Rows in the picture are padded to a multiple of 4 bytes, rows in the file are not: a width
    // of 5 has 15 bytes of pixels and a stride of 16.
    const size_t stride = size_t((w * 3 + 3) & ~3), row = size_t(w) * 3;
    const auto* bits = reinterpret_cast<const uint8_t*>(picture) + picture->biSize;
    // The picture stores its bottom row first, so counting down from the last row writes the top
    // one first.
    for (int32_t y = h - 1; y >= 0; --y)
        if (std::fwrite(bits + size_t(y) * stride, 1, row, m_frames) != row)
            return E_FAIL;
    if (written)
        *written = uint32_t(row * size_t(h));
    return S_OK;
}

STDMETHODIMP CRawExport::WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples,
                                          uint32_t frames, uint32_t* written, uint32_t flags) {
    if (!m_audio)
        return E_FAIL;
    return m_audio->WriteAudioBuffer(format, position, samples, frames, written, flags);
}
