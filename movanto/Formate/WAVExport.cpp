/*
 * Turns 16-bit PCM that arrives block by block into RIFF WAVE files, either one interleaved file
 * or one mono file per channel. InitWriter has to run before WriteAudioBuffer, because it opens
 * the files and begins their chunks. Finish then closes the chunks, which settles their sizes, and
 * empties the lists so that another InitWriter is accepted. The file and chunk lists run in
 * parallel by index, and the shared channel count decides both byte counts and how samples are
 * picked apart.
 */
#include "Formate/WAVExport.h"

#include "RuViCore/CoreFile.h"
#include "imaging/WaveWriter.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <cstring>
#include <new>

namespace {

// Zero means no override, and PrepareSettings then takes the arrangement's own rate.
std::atomic<uint32_t> g_wavRateOverride{0};

// The pointer is compared with the list's entries before anything is read through it, so one whose
// project is no longer listed gives false without being dereferenced.
bool IsOpenArrangement(const ProjektInfo* p) {
    if (!p || !SampleBase)
        return false;
    for (auto* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a; a = CountedListNext(a))
        if (a == p)
            return modelwalk::IsArrangement(a);
    return false;
}

// The channel-file name of a split target: only the final ".wav" goes ("a.wav.wav" -> "a.wav_1.wav").
std::string ChannelFileName(const std::string& target, int channel) {
    std::string base = target;
    // The size test keeps the pointer arithmetic inside the string. "clip.WAV" with channel 2
    // gives "clip_2.wav".
    if (base.size() >= 4 && strcasecmp(base.c_str() + base.size() - 4, ".wav") == 0)
        base.resize(base.size() - 4);
    return base + "_" + std::to_string(channel) + ".wav";
}

} // namespace

void SetWavRateOverride(uint32_t rate) {
    g_wavRateOverride.store(rate, std::memory_order_release);
}

IWOXVideoExport* CreateWAVExport() {
    return new (std::nothrow) CWAVExport();
}

// The sound's format comes with InitWriter (SetAudioFormat refuses one); pictures are passed over.
CWAVExport::CWAVExport()
    : CExporterObject({.audioFormat = E_FAIL, .videoFrame = S_OK, .playExportedFile = S_OK}) {}

CWAVExport::~CWAVExport() {
    // Finish empties the handle list, so after an earlier Finish no file is closed twice here,
    // while a writer dropped in mid-export still gets its chunk sizes written.
    Finish();
}

STDMETHODIMP CWAVExport::PrepareSettings(void* data, uint32_t request, int32_t mode, uint32_t,
                                         SettingsBlob*) {
    // Mode 0 asks for defaults and looks at neither data nor request: stereo at the current
    // arrangement's rate, or 48000 when there is none or its rate is not positive.
    if (mode == 0) {
        const ProjektInfo* current = GetCurrentArrangement();
        m_rate = current && current->pi_Periods > 0 ? uint32_t(current->pi_Periods) : 48000;
        m_channels = 2;
        return S_OK;
    }
    if (!data)
        return E_PENDING;
    if (request == EXPORT_PREPARE_AUDIO_FORMAT) {
        const auto* wf = static_cast<const WAVEFORMATEX*>(data);
        m_channels = wf->nChannels;
        m_rate = wf->nSamplesPerSec;
        return S_OK;
    }
    if (request == EXPORT_PREPARE_NORMAL) {
        const auto* a = static_cast<const ProjektInfo*>(data);
        if (!IsOpenArrangement(a))
            return E_PENDING;
        m_channels = 2;
        const uint32_t overrideRate = g_wavRateOverride.load(std::memory_order_acquire);
        // With an override of 44100 and an arrangement at 48000, m_rate becomes 44100; with an
        // override of 0 it becomes 48000.
        m_rate = overrideRate ? overrideRate : uint32_t(a->pi_Periods);
        return S_OK;
    }
    return E_PENDING;
}

STDMETHODIMP CWAVExport::GetExportInfo(ExporterStreamInfo* info, SettingsBlob*) {
    if (!info)
        return E_FAIL;
    std::memset(info, 0, sizeof *info);
    info->vsi_ValidMask = VSI_MASK_TYPE | VSI_MASK_FLAGS | VSI_MASK_FRAME_RATE | VSI_MASK_AUDIO |
                          VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION;
    info->vsi_FormatCode = VSI_TYPE_WAV;
    info->vsi_Flags = VSI_CAP_AUDIO_ONLY;
    info->vsi_FrameRate = 25.0;
    std::strcpy(info->vsi_Description, "WAV Export");
    std::strcpy(info->vsi_Extension, "wav");
    info->vsi_wFormatTag = WAVE_FORMAT_PCM;
    info->vsi_nChannels = uint16_t(m_channels);
    info->vsi_nSamplesPerSec = m_rate;
    // A 16-bit sample takes two bytes, so stereo at 48000 gives 192000 bytes per second and blocks
    // of 4 bytes.
    info->vsi_nAvgBytesPerSec = m_rate * m_channels * 2;
    info->vsi_nBlockAlign = uint16_t(m_channels * 2);
    info->vsi_wBitsPerSample = 16;
    return S_OK;
}

HRESULT CWAVExport::OpenFile(const std::string& path, int32_t channels, uint32_t rate, bool extensible) {
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_READWRITE, 1);
    if (!file)
        return E_FAIL;
    // The handle is listed before the header is written, so Finish still closes it when
    // MmioBeginWave fails. The chunk list is then one entry shorter, which Finish checks for.
    m_files.push_back(file);
    // 5.1 goes in the extensible format with the six front, centre, bass and back speakers.
    TWaveSpec spec{TWaveSpec::kPcm, uint16_t(channels), rate, 16};
    spec.extensible = extensible;
    spec.channelMask = extensible ? 0x3F : 0;
    WaveChunks chunks{};
    if (MmioBeginWave(file, spec, &chunks.riff, &chunks.data) != MMSYSERR_NOERROR)
        return E_FAIL;
    m_chunks.push_back(chunks);
    return S_OK;
}

STDMETHODIMP CWAVExport::InitWriter(const char* path, BITMAPINFOHEADER*, uint64_t, const WAVEFORMATEX* audio,
                                    uint32_t exporterFlags) {
    if (!audio)
        return E_FAIL;
    // Stands before the pre-pass exit, so a format that cannot be written is refused in the
    // pre-pass already.
    if (audio->wBitsPerSample != 16 ||
        (audio->nChannels != 1 && audio->nChannels != 2 && audio->nChannels != 6))
        return E_INVALIDARG;
    // An audio pre-pass (exporter flag 0x80000) writes nothing.
    if (exporterFlags & WAB_AUDIO_PREPASS)
        return S_OK;
    // Open files from an earlier start, even one that failed part-way, must go through Finish
    // first.
    if (!m_files.empty())
        return E_FAIL;
    if (!path || !*path)
        return E_FAIL;
    m_target = path;
    m_names.clear();
    // WriteAudioBuffer separates samples by this count, so the delivered format replaces what the
    // settings held.
    m_channels = audio->nChannels;
    if (m_split) {
        for (int k = 1; k <= audio->nChannels; ++k) {
            // Names count from 1 but the lists from 0: m_files[0] belongs to the name ending in
            // "_1.wav".
            m_names.push_back(ChannelFileName(m_target, k));
            if (FAILED(OpenFile(m_names.back(), 1, audio->nSamplesPerSec, false)))
                return E_FAIL;
        }
        return S_OK;
    }
    return OpenFile(m_target, audio->nChannels, audio->nSamplesPerSec, audio->nChannels == 6);
}

STDMETHODIMP CWAVExport::Finish() {
    HRESULT hr = S_OK;
    std::vector<WaveChunks>& chunks = m_chunks;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (i >= chunks.size()) {
            // A file whose chunks were never made: only closed.
            CoreFileClose(m_files[i]);
            continue;
        }
        WaveChunks& c = chunks[i];
        // The dirty mark makes mmioAscend correct the size in the chunk header to the bytes really
        // written.
        c.data.dwFlags |= MMIO_DIRTY;
        c.riff.dwFlags |= MMIO_DIRTY;
        // The data chunk lies inside the RIFF chunk and has to be left first. A failure is kept
        // for the return value, and the loop goes on so that the remaining files are closed too.
        if (mmioAscend(m_files[i], &c.data, 0) != MMSYSERR_NOERROR ||
            mmioAscend(m_files[i], &c.riff, 0) != MMSYSERR_NOERROR)
            hr = E_FAIL;
        CoreFileClose(m_files[i]);
    }
    if (m_split)
        for (const std::string& name : m_names) {
            // Names from ChannelFileName end in ".wav", so cutting four characters leaves the
            // stem: "clip_1.wav" leads to "clip_1.HDP" and "clip_1.H0".
            const std::string stem = name.substr(0, name.size() - 4);
            DeleteFileA((stem + ".HDP").c_str());
            DeleteFileA((stem + ".H0").c_str());
        }
    m_files.clear();
    chunks.clear();
    return hr;
}

STDMETHODIMP CWAVExport::WriteAudioBuffer(uint32_t, uint64_t, const short* samples, uint32_t frames,
                                          uint32_t* written, uint32_t flags) {
    // Answers before the file check, since a pre-pass has opened no file.
    if (flags & WAB_AUDIO_PREPASS)
        return S_OK;
    if (m_files.empty() || !samples)
        return E_FAIL;
    // Counted in 64 bits before the comparison with the largest LONG, the length type of
    // mmioWrite. A stereo frame takes 4 bytes, so one call accepts at most 536870911 frames.
    const uint64_t total = uint64_t(frames) * m_channels * 2;
    if (total > 0x7FFFFFFF)
        return E_FAIL;
    const LONG bytes = LONG(total);
    LONG done = 0;
    if (!m_split) {
        done = mmioWrite(m_files[0], reinterpret_cast<const char*>(samples), bytes);
    } else {
        // The settings calls can change m_channels after the files were opened; this keeps
        // m_files[c] inside the list.
        if (m_files.size() < m_channels)
            return E_FAIL;
        m_channelBuffer.resize(frames);
        LONG last = 0;
        for (uint32_t c = 0; c < m_channels; ++c) {
            // Picks one channel out of the interleaved frames: in stereo, c = 1 takes samples 1,
            // 3, 5 and so on.
            for (uint32_t i = 0; i < frames; ++i)
                m_channelBuffer[i] = samples[size_t(i) * m_channels + c];
            last = mmioWrite(m_files[c], reinterpret_cast<const char*>(m_channelBuffer.data()),
                             LONG(frames * 2));
            if (last != LONG(frames * 2))
                return E_FAIL;
        }
        // The channels wrote equal amounts, so 1000 stereo frames give 2000 * 2 = 4000, comparable
        // with bytes.
        done = last * LONG(m_channels);
    }
    if (done < bytes)
        return E_FAIL;
    if (written)
        *written = uint32_t(done);
    return S_OK;
}

STDMETHODIMP CWAVExport::GetStatus(void* buffer, int64_t* size, uint32_t) {
    if (!size)
        return E_POINTER;
    // A null buffer asks for the size, which the next call must then pass exactly.
    if (!buffer) {
        *size = sizeof(WavExportStatus);
        return S_OK;
    }
    if (*size != int64_t(sizeof(WavExportStatus)))
        return E_INVALIDARG;
    const WavExportStatus s{m_channels, m_rate, m_split ? 1u : 0u};
    std::memcpy(buffer, &s, sizeof s);
    return S_OK;
}

STDMETHODIMP CWAVExport::SetStatus(const void* buffer, int64_t size, uint32_t flags) {
    // This flag restores the defaults and is tested first, so buffer and size do not matter with
    // it.
    if (flags & 0x100000u) {
        m_channels = 2;
        m_rate = 44100;
        m_split = false;
        return S_OK;
    }
    if (size != int64_t(sizeof(WavExportStatus)) || !buffer)
        return E_FAIL;
    WavExportStatus s;
    std::memcpy(&s, buffer, sizeof s);
    m_channels = s.ws_Channels;
    m_rate = s.ws_SampleRate;
    // Any nonzero value switches the split on. It has to be set before InitWriter, which chooses
    // the files to open by it.
    m_split = s.ws_Split != 0;
    return S_OK;
}
