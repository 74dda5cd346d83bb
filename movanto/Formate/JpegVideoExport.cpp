/*
 * Writes pictures as JPEG chunks and sound as 16-bit PCM chunks into one RIFF-style file, with a
 * frame table behind them and an optional separate sound file. ApplySettings turns the settings
 * into header and wave format, InitWriter creates and adopts the file, the two write calls append
 * to it, and Finish adds the table and patches the headers. The write calls share m_writePosition:
 * they seek to it first and advance it once chunk and table entry both exist, so the next chunk
 * overwrites a failed one. When a size limit nears, SplitFile closes the file and continues in a
 * new one.
 */
#include "Formate/JpegVideoExport.h"

#include "Formate/ExportPreview.h"
#include "Formate/ExportReservoirs.h"
#include "Formate/JpegConfigDialog.h"
#include "Formate/import/AudioReader.h"
#include "Formate/import/vids_jpeg.h"
#include "core/Logger.h"
#include "frames/bm_lpbi.h"
#include "imaging/ImageKernels.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "imaging/WaveWriter.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "project/CompanionFiles.h"

#include <mmsystem.h>
#include <uuids.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

constexpr TMemoryType kBitmapMemory = 18;
constexpr uint32_t kYV12 = MEMJPEG_YV12;
constexpr uint32_t kYUY2 = MEMJPEG_YUY2;
// The scramble record: five fixed words (the fifth the scramble value) and a zero.
constexpr uint32_t kScrambleRecord[6] = {0x57584A56u, 0x53435231u, 0x00000001u, 0x00000000u, 0x6B2D9A53u, 0};
// {B596747F-71E3-4D87-9A8F-1C69EAA3E416} and eight zero bytes.
constexpr uint8_t kCodecRecord[24] = {0x7F, 0x74, 0x96, 0xB5, 0xE3, 0x71, 0x87, 0x4D,
                                      0x9A, 0x8F, 0x1C, 0x69, 0xEA, 0xA3, 0xE4, 0x16};

// The clock a writer starts with, in milliseconds. It wraps after about 49.7 days, which
// differences taken in DWORD survive: from 0xFFFFFFF0 to 0x10 is 32 ms.
DWORD SystemClock() {
    return timeGetTime();
}

// Works out the dependent fields so that they cannot disagree: 48000 Hz with 2 channels gives a
// block of 4 bytes and 192000 bytes per second.
WAVEFORMATEX Pcm16(uint32_t rate, uint16_t channels) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = uint16_t(2 * channels);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

bool IsPacked422(uint32_t c) {
    return IsPackedJpegFormat(c);
}

// Packed 4:2:2 pictures carry video levels (luma 16 to 235, chroma 16 to 240 about 128); a JPEG
// holds the full range (JFIF). The planes are stretched in place, clamped, through a table of the
// 256 values made once.
void VideoLevelsToFullRange(uint8_t* plane, size_t count, bool luma) {
    // The added 0.5 makes the cast round instead of truncate, and the clamp comes before the cast
    // because a double outside the range of uint8_t has no defined conversion. Luma 16 becomes 0
    // and 235 becomes 255; chroma 128 stays 128, 16 becomes 1 and 240 is clamped to 255.
    struct Tables {
        uint8_t luma[256], chroma[256];
        Tables() {
            for (int i = 0; i < 256; ++i) {
                luma[i] = uint8_t(std::clamp((i - 16.0) * 255.0 / 219.0 + 0.5, 0.0, 255.0));
                chroma[i] = uint8_t(std::clamp((i - 128.0) * 255.0 / 224.0 + 128.0 + 0.5, 0.0, 255.0));
            }
        }
    };
    static const Tables tables;
    const uint8_t* table = luma ? tables.luma : tables.chroma;
    for (size_t i = 0; i < count; ++i)
        plane[i] = table[plane[i]];
}

// A chunk of 16-byte header and data at the current position.
bool WriteChunk(HANDLE file, const char* id, const void* data, uint32_t size) {
    // The chunk is closed only after its data went out completely. Its bookkeeping record is freed
    // on success and failure alike.
    R64ChunkInfo* chunk = nullptr;
    if (!R64CreateChunk(file, &chunk, id))
        return false;
    const bool ok = WoxvWriteAll(file, data, size) && R64AscendChunk(file, chunk);
    R64Free(&chunk);
    return ok;
}

const char* UnitName(uint32_t unit) {
    return unit == WOXV_UNIT_SECONDS ? "SECONDS" : unit == WOXV_UNIT_MILLIS ? "MILLIS" : "100NANOS";
}

double UnitsPerSecond(uint32_t unit) {
    return unit == WOXV_UNIT_SECONDS ? 1.0 : unit == WOXV_UNIT_MILLIS ? 1000.0 : 10000.0;
}

// Rounding 1 goes down, also for negative values (-0.5 gives -1); any other code goes to the
// nearest whole number, halves away from zero. The value must fit into int64_t, so the callers
// test it against kTwo63 first.
int64_t Round(double v, int rounding) {
    return rounding == 1 ? int64_t(std::floor(v)) : int64_t(std::llround(v));
}

// 2 to the power of 63, the first double beyond int64_t. INT64_MAX itself has no exact double, so
// the overflow tests compare with this instead.
constexpr double kTwo63 = 9223372036854775808.0;

bool SameEntry(const WOXVVideoEntry& a, const WOXVVideoEntry& b) {
    return a.position == b.position && a.sztSize == b.sztSize;
}

// A video entry without a chunk of its own: size 0 or a repeat of the entry before.
bool IsDroppedEntry(const std::vector<WOXVVideoEntry>& v, size_t i) {
    // Repeats come from InsertStartFrames, which puts copies of the first entry in front of it.
    // They share one chunk in the file, and TrimEndOfFile must move that chunk once, not once per
    // entry.
    return v[i].sztSize == 0 || (i > 0 && SameEntry(v[i], v[i - 1]));
}

} // namespace

// ---- settings ----

void InitJpegExportSettings(JpegExportSettings* s) {
    // The zeroed structure already means video with sound, no field order and no corrections.
    // Size, frame rate, aspect ratio and sample rate come from the current arrangement where it
    // has positive values; otherwise 640 by 480, 25 frames, 4:3 and 44100 Hz are used.
    if (!s)
        return;
    std::memset(s, 0, sizeof *s);
    s->jes_Kind = JES_KIND;
    s->jes_Size = sizeof *s;
    const ProjektInfo* a = GetCurrentArrangement();
    s->jes_Width = a && a->pi_Res[0] > 0 ? a->pi_Res[0] : 640;
    s->jes_Height = a && a->pi_Res[1] > 0 ? a->pi_Res[1] : 480;
    s->jes_FrameRate = a && a->pi_FrameRate > 0 ? a->pi_FrameRate : 25.0;
    s->jes_Quality = 75;
    s->jes_AspectRatio = a && a->pi_AspectRatio > 0 ? a->pi_AspectRatio : 4.0 / 3.0;
    // The same test, with the same 4, decides in IsValidJpegExportSettings. A corrected size no
    // longer fits the arrangement's aspect ratio, so the ratio is taken from the new size.
    if (CExportReservoirResolution::IsInvalid(s->jes_Width, s->jes_Height, 4)) {
        CExportReservoirResolution::Correct(&s->jes_Width, &s->jes_Height, 4);
        s->jes_AspectRatio = double(s->jes_Width) / double(s->jes_Height);
    }
    SetJpegSettingsWaveFormat(s, Pcm16(a && a->pi_Periods > 0 ? uint32_t(a->pi_Periods) : 44100u, 2));
}

// Reads the fields one by one at their places in the stored byte array, so the settings structure
// does not depend on the alignment or layout of WAVEFORMATEX.
WAVEFORMATEX JpegSettingsWaveFormat(const JpegExportSettings& s) {
    const uint8_t* r = s.jes_WaveFormat;
    WAVEFORMATEX f{};
    f.wFormatTag = wavefmtex::FormatTag.Read(r);
    f.nChannels = wavefmtex::Channels.Read(r);
    f.nSamplesPerSec = wavefmtex::SamplesPerSec.Read(r);
    f.nAvgBytesPerSec = wavefmtex::AvgBytesPerSec.Read(r);
    f.nBlockAlign = wavefmtex::BlockAlign.Read(r);
    f.wBitsPerSample = wavefmtex::BitsPerSample.Read(r);
    f.cbSize = wavefmtex::ExtraSize.Read(r);
    return f;
}

void SetJpegSettingsWaveFormat(JpegExportSettings* s, const WAVEFORMATEX& f) {
    WriteStoredWaveFormat(f, s->jes_WaveFormat);
}

// Gatekeeper for settings that arrive from outside through SetStatus. Kind and size are checked
// first, so the other fields are judged only in a structure of the expected layout.
bool IsValidJpegExportSettings(const JpegExportSettings& s) {
    if (s.jes_Kind != JES_KIND || s.jes_Size != sizeof s)
        return false;
    if (CExportReservoirResolution::IsInvalid(s.jes_Width, s.jes_Height, 4))
        return false;
    // Written as a negated range so that NaN is refused as well: a NaN fails both comparisons,
    // whereas a test for too small or too large would let it pass.
    if (!(s.jes_FrameRate >= 0.00001 && s.jes_FrameRate <= 100) || !(s.jes_AspectRatio >= 0.1 && s.jes_AspectRatio <= 10))
        return false;
    // The sound format does not matter for video only. A channel count of 0 passes here, because
    // ApplySettings replaces such a format with a stereo one.
    if (s.jes_Content != 1) {
        const WAVEFORMATEX f = JpegSettingsWaveFormat(s);
        if (f.nChannels > 7 || f.nSamplesPerSec < 8000 || f.nSamplesPerSec > 96000)
            return false;
    }
    return true;
}

// ---- the audio sub-file ----

namespace {

// The peak writer learns the sound's channels from its media type.
HRESULT SetSubFileFormat(CSubFileWriter* sub, const WAVEFORMATEX& format) {
    // Refuses anything but mono and stereo. The media type points at the local copy of the format,
    // so it is valid only during the call to SetMediaType.
    if (format.nChannels != 1 && format.nChannels != 2)
        return E_INVALIDARG;
    WAVEFORMATEX w = format;
    AM_MEDIA_TYPE type{};
    type.majortype = MEDIATYPE_Audio;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof w;
    type.pbFormat = reinterpret_cast<BYTE*>(&w);
    return sub->SetMediaType(&type);
}

} // namespace

// ---- the writer ----

IWOXVideoExport* CreateJpegVideoExport() {
    // Returns null when memory is short; otherwise the caller owns the first reference.
    return new (std::nothrow) CJpegVideoExport();
}

// The frames arrive as pictures (no data of their own); the writer shows no progress itself.
CJpegVideoExport::CJpegVideoExport()
    : CExporterWith({.audioFormat = S_OK, .proprietaryData = E_NOTIMPL, .hostInfo = S_FALSE}) {
    // ApplySettings derives the header and wave format from m_settings, so the defaults have to be
    // in place before it runs.
    InitJpegExportSettings(&m_settings);
    m_clock = &SystemClock;
    ApplySettings();
}

// Only lets go of what is held. It writes no frame table and patches no header, so an export has
// to be ended with Finish before the last reference goes.
CJpegVideoExport::~CJpegVideoExport() {
    delete m_subFile;
    m_subFile = nullptr;
    R64Free(&m_root);
    R64Free(&m_frames);
    ReleaseFileResources();
    // Each waiting file carries the reference that CloseCurrentFile took for the list. The next
    // pointer is read before the release, which may delete the object.
    while (CWOXVFileInfo* info = m_waiting) {
        m_waiting = info->waitingNext;
        info->waitingNext = info->waitingPrevious = nullptr;
        info->Release();
    }
}

// The base classes lie at different addresses within the object and the result is a bare void
// pointer, so each branch has to cast to exactly the interface asked for.
void* CJpegVideoExport::OtherInterface(REFIID iid) {
    if (IsEqualGUID(iid, IID_IWOXColorFormatSupport))
        return static_cast<IWOXColorFormatSupport*>(this);
    if (IsEqualGUID(iid, IID_IWOXExportFileSplitter))
        return static_cast<IWOXExportFileSplitter*>(this);
    return nullptr;
}

// Rebuilds the sound format, the header and the correction flags from m_settings. The header is
// replaced as a whole, and with it the counts and positions of a finished file, which is why
// SetStatus does not call this while a file is open.
void CJpegVideoExport::ApplySettings() {
    WAVEFORMATEX f = JpegSettingsWaveFormat(m_settings);
    // A format without channels or rate is treated as not set, and the arrangement's rate or 44100
    // Hz in stereo takes its place.
    if (f.nChannels == 0 || f.nSamplesPerSec == 0) {
        const ProjektInfo* a = GetCurrentArrangement();
        f = Pcm16(a && a->pi_Periods > 0 ? uint32_t(a->pi_Periods) : 44100u, 2);
    }
    // Only rate and channel count are taken over; whatever sample width the settings name, the
    // file gets 16-bit PCM.
    m_wave = Pcm16(f.nSamplesPerSec, f.nChannels);
    const uint32_t scrambled = m_scrambleRequested ? WOXV_FLAG_SCRAMBLED : 0u;
    WOXVHeader h;
    h.jpgvh_ulQuality = uint32_t(std::clamp(m_settings.jes_Quality, 0, 100));
    h.jpgvh_dFrameRate = m_settings.jes_FrameRate;
    h.jpgvh_ulWidth = h.jpgvh_ulWidth2 = uint32_t(m_settings.jes_Width);
    h.jpgvh_ulHeight = h.jpgvh_ulHeight2 = uint32_t(m_settings.jes_Height);
    h.jpgvh_dAspectRatio = m_settings.jes_AspectRatio;
    // Content 1 marks the file as silent; any other content sets the flag that later lets
    // WriteAudioBuffer, the wave format chunk and the separate sound file come into play. Field
    // order 1 is bottom field first, 2 top field first, and 0 sets neither flag.
    h.jpgvh_ulFlags = (m_settings.jes_Content == 1 ? WOXV_FLAG_NOAUDIO : WOXV_FLAG_AVI) |
                      (m_settings.jes_FieldOrder == 1 ? WOXV_FLAG_FIELDS_BFF : 0) |
                      (m_settings.jes_FieldOrder == 2 ? WOXV_FLAG_FIELDS_TFF : 0) | scrambled;
    m_header = h;
    m_corrections = m_settings.jes_Corrections;
}

// A rate of 0 or below in the override means there is none, and the rate of the settings holds.
int32_t CJpegVideoExport::EffectiveSampleRate() const {
    return m_rateOverride > 0 ? m_rateOverride : int32_t(m_wave.nSamplesPerSec);
}

// Counts bits in 64 bits to avoid overflow and rounds up to whole bytes: 1024 stereo samples of 16
// bits take 4096 bytes.
uint32_t CJpegVideoExport::WaveBytes(uint32_t frames) const {
    return uint32_t((uint64_t(frames) * m_wave.nChannels * m_wave.wBitsPerSample + 7) / 8);
}

// ---- IWOXVideoExport ----

STDMETHODIMP CJpegVideoExport::PrepareSettings(void*, uint32_t, int32_t mode, uint32_t, SettingsBlob* blob) {
    // The settings cannot be exchanged under an open file. Otherwise a nonzero mode with a blob of
    // exactly the header's size restores the settings without asking the user; everything else
    // leads to the dialog.
    if (m_state & kOpen)
        return E_FAIL;
    ClearFiles();
    if (mode != 0 && blob && blob->sb_Data && blob->sb_Size == woxvheader::kSize) {
        WOXVHeader h;
        ReadWoxvRecord(static_cast<const uint8_t*>(blob->sb_Data), &h);
        m_settings.jes_Width = int32_t(h.jpgvh_ulWidth);
        m_settings.jes_Height = int32_t(h.jpgvh_ulHeight);
        m_settings.jes_FrameRate = h.jpgvh_dFrameRate;
        m_settings.jes_Quality = int32_t(h.jpgvh_ulQuality);
        m_settings.jes_Content = int32_t(h.jpgvh_ulFlags & WOXV_FLAG_NOAUDIO);
        m_settings.jes_FieldOrder = 0;
        const ProjektInfo* a = GetCurrentArrangement();
        m_settings.jes_AspectRatio = a && a->pi_AspectRatio > 0 ? a->pi_AspectRatio : 4.0 / 3.0;
        m_header = h;
        // Has to be set before ApplySettings, which builds a new header and takes the scramble
        // flag from this member.
        m_scrambleRequested = (h.jpgvh_ulFlags & WOXV_FLAG_SCRAMBLED) != 0;
        ApplySettings();
        return S_OK;
    }
    const HRESULT hr = ShowSettingsDialog(0, 0, 0, 0);
    // The dialog answers 1 when cancelled. As 1 would pass SUCCEEDED, it is turned into an error
    // code of its own that callers can tell from a real failure.
    return hr == 1 ? OLE_E_NOCACHE : hr;
}

STDMETHODIMP CJpegVideoExport::GetExportInfo(ExporterStreamInfo* info, SettingsBlob* blob) {
    if (info) {
        // The mask says which groups the caller wants, and 0 asks for the seven low bits, 127. It
        // is read before the memset, which would otherwise wipe it.
        const uint32_t mask = info->vsi_ValidMask ? info->vsi_ValidMask : 127u;
        std::memset(info, 0, sizeof *info);
        info->vsi_Size = EXPORTER_STREAM_INFO_SIZE;
        info->vsi_ValidMask = mask;
        if (mask & VSI_MASK_TYPE) {
            info->vsi_FormatCode = VSI_TYPE_JPEG_FRAMES;
            // A request for the type alone ends here and leaves the blob untouched.
            if (mask == VSI_MASK_TYPE)
                return S_OK;
        }
        if (mask & VSI_MASK_FLAGS)
            info->vsi_Flags = 0xC0000u | (m_settings.jes_Content == 1 ? VSI_CAP_NO_AUDIO : 0) |
                              (m_settings.jes_Content == 2 ? VSI_CAP_AUDIO_ONLY : 0);
        if (mask & VSI_MASK_RECT)
            info->vsi_Source = RECT{0, 0, m_settings.jes_Width, m_settings.jes_Height};
        if (mask & VSI_MASK_ASPECT)
            info->vsi_AspectRatio = m_settings.jes_AspectRatio;
        if (mask & VSI_MASK_FRAME_RATE)
            info->vsi_FrameRate = m_settings.jes_FrameRate;
        // The two field orders have swapped codes in this structure: bottom field first is 1 in
        // the settings and 2 here, top field first is 2 there and 1 here.
        if (mask & VSI_MASK_FIELD_ORDER)
            info->vsi_FieldOrder = m_settings.jes_FieldOrder == 1 ? 2u : m_settings.jes_FieldOrder == 2 ? 1u : 0u;
        if (mask & VSI_MASK_AUDIO) {
            const WAVEFORMATEX f = JpegSettingsWaveFormat(m_settings);
            info->vsi_wFormatTag = f.wFormatTag;
            info->vsi_nChannels = f.nChannels;
            info->vsi_nSamplesPerSec = f.nSamplesPerSec;
            info->vsi_nAvgBytesPerSec = f.nAvgBytesPerSec;
            info->vsi_nBlockAlign = f.nBlockAlign;
            info->vsi_wBitsPerSample = f.wBitsPerSample;
        }
        if (mask & VSI_MASK_EXTENSION)
            std::strcpy(info->vsi_Extension, "woxv");
        if (mask & VSI_MASK_DESCRIPTION) {
            // Both texts start empty, so the part that the content leaves out adds nothing to the
            // description.
            char video[96] = "", audio[96] = "";
            if (m_settings.jes_Content != 2)
                std::snprintf(video, sizeof video, "\r\nVideo: %dx%d; %.2f Frames/s", m_settings.jes_Width,
                              m_settings.jes_Height, m_settings.jes_FrameRate);
            if (m_settings.jes_Content != 1) {
                const WAVEFORMATEX f = JpegSettingsWaveFormat(m_settings);
                std::snprintf(audio, sizeof audio, "\r\nAudio: %d Hz; %s%s", int(f.nSamplesPerSec),
                              f.nChannels == 1 ? "Mono" : "Stereo", f.wFormatTag == 0 ? "; PCM" : "");
            }
            std::snprintf(info->vsi_Description, sizeof info->vsi_Description, "WOXV Export: %s%s", video, audio);
        }
    } else if (!blob) {
        return E_FAIL;
    }
    // A blob without a buffer, or with one of the wrong size, comes back as null data and the size
    // needed; a second call with such a buffer gets the header record. PrepareSettings accepts
    // that record again.
    if (blob) {
        if (blob->sb_Data && blob->sb_Size == woxvheader::kSize)
            WriteWoxvRecord(m_header, static_cast<uint8_t*>(blob->sb_Data));
        else
            *blob = SettingsBlob{nullptr, woxvheader::kSize};
    }
    return S_OK;
}

STDMETHODIMP CJpegVideoExport::InitWriter(const char* path, BITMAPINFOHEADER* frame, uint64_t, const WAVEFORMATEX*,
                                          uint32_t exporterFlags) {
    if (!frame)
        TraceLog("%s(%ld) CJpegVideoExport::InitWriter:  WARNING no BITMAPINFOHEADER supplied\n", __FILE__, __LINE__);
    // Comes before the colour format is set, because it replaces the whole header.
    ApplySettings();
    if (frame)
        m_header.jpgvh_ulColorFormat = frame->biCompression;
    CWOXVFileInfo* info = nullptr;
    R64ListInfo *root = nullptr, *frames = nullptr;
    CSubFileWriter* sub = nullptr;
    // InitFile creates the file and its lists, and InitWriteAudioVideo makes them the writer's
    // own. The second takes ownership only when it succeeds, so until then the pointers belong to
    // this function.
    HRESULT hr = InitFile(path, &info, &root, &frames, &sub, true);
    if (SUCCEEDED(hr))
        hr = InitWriteAudioVideo(info, root, frames, sub, frame);
    // InitFile may fail half way with some of the pointers already filled. All of them start as
    // null, so each can be released here whatever was reached.
    if (FAILED(hr)) {
        if (info)
            info->Release();
        R64Free(&root);
        R64Free(&frames);
        delete sub;
        ReleaseFileResources();
        return hr;
    }
    // Unit 0 tells WriteVideoFrame that no frame has come yet, so the first position is not taken
    // for a gap.
    m_lastUnit = 0;
    m_lastPosition = 0;
    m_videoFramesWritten = 0;
    m_audioBuffers = m_audioSamples = m_audioBytes = 0;
    m_startFramesPending = 0;
    m_writeFailed = false;
    ClearFiles();
    const uint64_t zero = 0;
    AddFile(path, &zero);
    // With this flag, files closed by a split keep their frame tables in memory until Finish
    // writes them.
    m_tablesAtFinish = (exporterFlags & JES_TABLES_AT_FINISH) != 0;
    return S_OK;
}

// Creates a file and writes everything that stands before the first frame. The results go to the
// caller and not into the writer, because SplitFile needs the new file while the old one is still
// open. After a failure the caller releases whatever has been filled in.
HRESULT CJpegVideoExport::InitFile(const char* path, CWOXVFileInfo** info, R64ListInfo** root, R64ListInfo** frames,
                                   CSubFileWriter** subFile, bool wantSubFile) {
    if (!info || !root || !frames || !subFile)
        return E_POINTER;
    if (!path || !*path)
        return E_INVALIDARG;
    *info = nullptr;
    *root = *frames = nullptr;
    *subFile = nullptr;
    HRESULT hr = CWOXVFileInfo::Create(info, path, WOXV_MODE_WRITER, INVALID_HANDLE_VALUE);
    if (FAILED(hr))
        return hr;
    HANDLE f = (*info)->file;
    // The order gives the file its layout: the header chunks stand in the root list, in front of
    // the frame list, so RewriteHeaders can patch them later without moving any frames. The frame
    // list stays open until FinalizeFile.
    if (!R64CreateList(f, root, R64_ID_RIFF, WOXV_FORM_FILE) || FAILED(WriteHeaders(f)) ||
        !R64AscendList(f, *root) || !R64CreateList(f, frames, R64_ID_LIST64, WOXV_FORM_FRAMES))
        return E_FAIL;
    (*info)->writePosition = R64Seek(f, 0, FILE_CURRENT);
    // Trouble with the separate sound file does not stop the export. It is logged, the half-made
    // writer is deleted, and the function succeeds with a null sound writer while the main file
    // still takes the sound.
    if ((m_header.jpgvh_ulFlags & WOXV_FLAG_AVI) && wantSubFile) {
        auto* sub = new (std::nothrow) CSubFileWriter;
        char h0[MAX_PATH] = "";
        MakeH0FileName(h0, path, FALSE);
        if (!sub) {
            TraceLog("%s(%ld) CJpegVideoExport::InitFile:  ERROR failed to create subfile writer for %s\n", __FILE__,
                     __LINE__, path);
        } else if (!h0[0] || FAILED(sub->OpenSubFile(h0)) || !sub->IsOpen()) {
            TraceLog("%s(%ld) CJpegVideoExport::InitFile:  ERROR failed to open subfile '%s' for '%s'\n", __FILE__,
                     __LINE__, h0, path);
            delete sub;
        } else {
            // Uses the rate with the override applied, as the wave format chunk in the main file
            // does.
            const WAVEFORMATEX w = Pcm16(uint32_t(EffectiveSampleRate()), m_wave.nChannels);
            if (FAILED(SetSubFileFormat(sub, w))) {
                TraceLog("%s(%ld) CJpegVideoExport::InitFile:  ERROR failed to set subfile audio format "
                         "(SetMediaType)\n",
                         __FILE__, __LINE__);
                delete sub;
            } else {
                *subFile = sub;
            }
        }
    } else if (m_header.jpgvh_ulFlags & WOXV_FLAG_AVI) {
        TraceLog("%s(%ld) CJpegVideoExport::InitFile:  WARNING no subfile writer requested for %s\n", __FILE__,
                 __LINE__, path);
    }
    return S_OK;
}

HRESULT CJpegVideoExport::WriteHeaders(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE)
        return S_OK;
    // Works on a copy. Packed pictures are stored from YV12 planes and the file says so, while
    // m_header keeps the format of the incoming pictures, which WriteVideoFrame compares with each
    // new one.
    WOXVHeader h = m_header;
    if (IsPacked422(h.jpgvh_ulColorFormat))
        h.jpgvh_ulColorFormat = kYV12;
    uint8_t raw[woxvheader::kSize];
    WriteWoxvRecord(h, raw);
    // Both chunks are filled from the same record; the second holds only its first
    // WOXV_SHORT_HEADER_SIZE bytes.
    bool ok = WriteChunk(file, WOXV_ID_HEADER2, raw, woxvheader::kSize) &&
              WriteChunk(file, WOXV_ID_HEADER, raw, WOXV_SHORT_HEADER_SIZE);
    if (ok && (h.jpgvh_ulFlags & WOXV_FLAG_AVI)) {
        uint8_t wave[18];
        WAVEFORMATEX w = m_wave;
        w.nSamplesPerSec = uint32_t(EffectiveSampleRate());
        WriteStoredWaveFormat(w, wave);
        ok = WriteChunk(file, WOXV_ID_WAVEFORMAT, wave, 18);
        m_lastWrittenRate = int32_t(w.nSamplesPerSec);
    }
    ok = ok && WriteChunk(file, WOXV_ID_CODEC, kCodecRecord, 24);
    const uint32_t producer[5] = {15, 1, 0, 0, 0};
    ok = ok && WriteChunk(file, WOXV_ID_PRODUCER, producer, 20);
    // The record written to the file is also kept in m_scramble, where WriteVideoFrameData finds
    // the value it needs. Without the flag it is cleared, so nothing from a previous file stays in
    // force.
    if (h.jpgvh_ulFlags & WOXV_FLAG_SCRAMBLED) {
        std::memcpy(m_scramble, kScrambleRecord, sizeof m_scramble);
        m_scrambled = true;
        ok = ok && WriteChunk(file, WOXV_ID_SCRAMBLE, m_scramble, 24);
    } else {
        std::memset(m_scramble, 0, sizeof m_scramble);
        m_scrambled = false;
    }
    return ok ? S_OK : E_FAIL;
}

HRESULT CJpegVideoExport::InitWriteAudioVideo(CWOXVFileInfo* info, R64ListInfo* root, R64ListInfo* frames,
                                              CSubFileWriter* subFile, const BITMAPINFOHEADER* frame) {
    // A second file cannot be adopted while one is open; SplitFile therefore finalises the old one
    // first.
    if (m_state & kOpen)
        return E_FAIL;
    if (!info || !root || !frames)
        return E_POINTER;
    info->Lock();
    // Whatever can fail comes before the first member is set. On an error the writer has adopted
    // none of the pointers and the caller still has to free them.
    HRESULT hr = InitializeFile(frame);
    // With at most 259 characters the name and its terminator fit the MAX_PATH buffer that
    // SplitFile copies it into.
    if (SUCCEEDED(hr) && (info->name.empty() || info->name.size() > 259))
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        m_fileName = info->name;
        m_writePosition = info->writePosition;
        m_info = info;
        m_root = root;
        m_frames = frames;
        delete m_subFile;
        m_subFile = subFile;
        m_maxJpeg = 0;
        // The largest possible value lets the first frame set the minimum.
        m_minJpeg = UINT32_MAX;
        m_maxAudioChunk = 0;
        m_trimmed = m_deleteAtEnd = false;
        // No real rate equals -1, so the first RewriteHeaders of a file with sound writes the wave
        // format chunk again.
        m_lastWrittenRate = -1;
        // A pause requested before the file was opened stays in force; other state bits are
        // dropped.
        m_state = kOpen | (m_state & kPaused);
    }
    info->Unlock();
    return hr;
}

// Prepares the JPEG context and the work bitmaps for one picture format. It runs when a file is
// adopted and again when WriteVideoFrame meets another format. Without a picture only the context
// is made.
HRESULT CJpegVideoExport::InitializeFile(const BITMAPINFOHEADER* frame) {
    // A context left from an earlier call is good enough; the step fails only if there is none at
    // all.
    if (!CreateMemJpegContext(&m_jpeg) && !m_jpeg)
        return E_FAIL;
    FreeDIB(m_field, kBitmapMemory);
    m_field = nullptr;
    if (!frame)
        return S_OK;
    const int32_t width = int32_t(m_header.jpgvh_ulWidth), height = int32_t(m_header.jpgvh_ulHeight);
    const uint32_t compression = frame->biCompression;
    const bool fields = (m_header.jpgvh_ulFlags & (WOXV_FLAG_FIELDS_TFF | WOXV_FLAG_FIELDS_BFF)) != 0;
    // A different size is only worth a warning here. WriteVideoFrame later refuses pictures larger
    // than the header's size.
    if (frame->biWidth != width || std::abs(frame->biHeight) != height)
        TraceLog("%s(%ld) CJpegVideoExport::InitializeFile:  WARNING supplied with a BITMAPINFOHEADER with "
                 "incompatible resolution (woxv_width = %ld, woxv_height = %ld, biWidth = %ld, biHeight = %ld)\n",
                 __FILE__, __LINE__, width, height, int32_t(frame->biWidth), int32_t(frame->biHeight));
    int32_t convertWidth = frame->biWidth, convertHeight = std::abs(frame->biHeight);
    if (fields) {
        // Rounds up because the field that starts with row 0 has one row more when the height is
        // odd: 577 rows give 289 and 288.
        const int32_t fieldHeight = (height + 1) / 2;
        // Fields can be taken only from pictures whose rows can be copied as whole bytes: packed
        // 4:2:2 with 16 bits or RGB with 24. Other formats fail.
        WORD bits = 0;
        if (compression == kYUY2 || IsPacked422(compression))
            bits = 16;
        else if (compression == BI_RGB && frame->biBitCount == 24)
            bits = 24;
        else
            return E_FAIL;
        if (width <= 0 || fieldHeight <= 0) {
            TraceLog("%s(%ld) CJpegVideoExport::InitializeFile:  ERROR woxv_width = %ld, woxv_height = %ld\n",
                     __FILE__, __LINE__, width, height);
            return E_FAIL;
        }
        m_field = AllocDIB(width, fieldHeight, bits, kBitmapMemory);
        if (!m_field)
            return E_OUTOFMEMORY;
        // FrameToField copies only between bitmaps of the same compression, so the field bitmap
        // has to carry the code of the pictures.
        m_field->biCompression = compression;
        convertWidth = width;
        convertHeight = fieldHeight;
    }
    if (IsPacked422(compression)) {
        if (convertWidth <= 0 || convertHeight <= 0) {
            TraceLog("%s(%ld) CJpegVideoExport::InitializeFile:  ERROR woxv_width = %ld, woxv_height = %ld\n",
                     __FILE__, __LINE__, width, height);
            return E_FAIL;
        }
        // The plane buffer is kept while its size fits. For fields that size is one field, not the
        // whole frame.
        if (!m_yv12 || m_yv12->biWidth != convertWidth || m_yv12->biHeight != convertHeight) {
            FreeDIB(m_yv12, kBitmapMemory);
            // The planes as the codec reads them: Y, then V and U at half size each way.
            const int32_t cw = (convertWidth + 1) / 2, ch = (convertHeight + 1) / 2;
            const int64_t need = int64_t(convertWidth) * convertHeight + 2 * int64_t(cw) * ch;
            // AllocDIB is asked for 16-bit rows, so the bytes needed are turned into rows, rounded
            // up. For 720 by 576, 414720 bytes of Y and twice 103680 make 622080, which is 432
            // rows of 1440 bytes. The header fields are then set to describe the planes.
            m_yv12 = AllocDIB(convertWidth, int32_t((need + convertWidth * 2 - 1) / (convertWidth * 2)), 16,
                              kBitmapMemory);
            if (!m_yv12)
                return E_OUTOFMEMORY;
            m_yv12->biHeight = convertHeight;
            m_yv12->biBitCount = 12;
            m_yv12->biCompression = kYV12;
            m_yv12->biSizeImage = DWORD(need);
        }
    }
    return S_OK;
}

// Brings the headers of the open file up to date. Besides the header record, the wave format is
// patched, but only if the file has sound and the rate differs from the one last written.
HRESULT CJpegVideoExport::RewriteHeaders() {
    if (!m_info)
        return E_FAIL;
    m_info->Lock();
    HRESULT hr = ::RewriteHeaders(m_info->file, m_header);
    if ((m_header.jpgvh_ulFlags & WOXV_FLAG_AVI) && EffectiveSampleRate() != m_lastWrittenRate) {
        HANDLE f = m_info->file;
        // The search through the chunks moves the file pointer, so its place is noted here and
        // restored below.
        const int64_t saved = R64Seek(f, 0, FILE_CURRENT);
        bool ok = false;
        if (R64ListInfo* root = R64OpenRoot(f, WOXV_FORM_FILE)) {
            if (R64ChunkInfo* chunk = R64FindChunkFirst(f, root, WOXV_ID_WAVEFORMAT)) {
                uint8_t wave[18];
                WAVEFORMATEX w = m_wave;
                w.nSamplesPerSec = uint32_t(EffectiveSampleRate());
                WriteStoredWaveFormat(w, wave);
                // The format lies 16 bytes into the chunk, behind the chunk header, and has the
                // same 18 bytes as before, so it can be overwritten where it stands.
                ok = WoxvWriteAt(f, int64_t(chunk->position) + 16, wave, 18);
                if (ok)
                    m_lastWrittenRate = int32_t(w.nSamplesPerSec);
                R64Free(&chunk);
            }
            R64Free(&root);
        }
        if (saved >= 0)
            R64Seek(f, saved, FILE_BEGIN);
        if (!ok)
            hr = E_FAIL;
    }
    m_info->Unlock();
    return hr;
}

STDMETHODIMP CJpegVideoExport::Finish() {
    // Files closed by earlier splits come first: their tables were held back and are written now.
    // Each is taken off the list before its reference is released.
    while (CWOXVFileInfo* info = m_waiting) {
        m_waiting = info->waitingNext;
        if (m_waiting)
            m_waiting->waitingPrevious = nullptr;
        info->waitingNext = info->waitingPrevious = nullptr;
        info->AppendFrameTableToFile(m_header.jpgvh_ulFlags);
        info->Release();
    }
    // Without an open file there is nothing more to do, so calling Finish again succeeds.
    if (!m_info)
        return S_OK;
    const HRESULT hr = FinalizeFile(false);
    m_tablesAtFinish = false;
    return hr;
}

// Ends the open file in a fixed order: make room if the disk was full, close the frame list, write
// or keep the table, close the root list, patch the headers, cut off stale bytes, and close the
// sound file. Most failures are remembered while the later steps still run, so that as much of the
// file as possible is completed and the resources are released.
HRESULT CJpegVideoExport::FinalizeFile(bool keepTable) {
    if (!m_info || !m_info->lock)
        return E_FAIL;
    CWOXVFileInfo* info = m_info;
    info->Lock();
    HANDLE f = info->file;
    if (f == INVALID_HANDLE_VALUE || R64Seek(f, m_writePosition, FILE_BEGIN) != m_writePosition) {
        info->Unlock();
        return E_FAIL;
    }
    CWOXVFrameTable* table = info->table;
    if (m_writeFailed && table) {
        // A full disk: frames from the end give the table its room.
        int64_t keep = table->NumVideoFrames();
        int64_t freed = 0;
        // The bracket estimates the table, with 28 bytes per video and 32 per audio entry, and it
        // shrinks as frames go. With 1000 video entries of 20000 bytes and 500 audio entries the
        // need starts at 44040 bytes; three frames free 60000, and 997 are kept.
        while (keep > 0 && freed < int64_t(40 + 28 * keep + 32 * table->NumAudioFrames())) {
            freed += table->video[size_t(keep - 1)].sztSize;
            --keep;
        }
        // If no frame would be left, the file is marked for deletion instead of being trimmed to
        // nothing.
        if (keep > 0)
            TrimEndOfFile(keep, nullptr, nullptr);
        else
            m_deleteAtEnd = true;
        // Trimming changes m_writePosition and reads and writes elsewhere in the file, so the
        // pointer has to be set again before the list is closed.
        R64Seek(f, m_writePosition, FILE_BEGIN);
    }
    HRESULT hr = S_OK;
    // The frame list is closed before CloseCurrentFile, so the table comes to lie behind it and
    // not inside.
    if (!m_frames || !R64AscendList(f, m_frames))
        hr = E_FAIL;
    R64Free(&m_frames);
    if (FAILED(CloseCurrentFile(keepTable)))
        hr = E_FAIL;
    // Noted directly behind the last written byte, because closing the root list and patching the
    // headers may move the pointer.
    const int64_t end = R64Seek(f, 0, FILE_CURRENT);
    if (!m_root || !R64AscendList(f, m_root))
        hr = E_FAIL;
    R64Free(&m_root);
    if (FAILED(RewriteHeaders()))
        hr = E_FAIL;
    // After a trim the file is shorter than what is on disk, and remains of moved or removed
    // chunks lie behind the end. They are cut off here.
    if (m_trimmed) {
        m_trimmed = false;
        const bool cut = end > 0 && R64Seek(f, end, FILE_BEGIN) == end && SetEndOfFile(f);
        hr = cut ? S_OK : E_FAIL;
    }
    info->Unlock();
    m_state &= ~kOpen;
    if (m_subFile) {
        int64_t length = 0;
        // Length of the sound in samples, from the start of the first buffer to the end of the
        // last: buffers from 48000 up to 96000 plus 1920 give 49920. If the last entry has no
        // valid start or count, -1 is passed. The table can still be read, as the writer's
        // reference to the file lasts until ReleaseFileResources.
        if (table && !table->audio.empty()) {
            const WOXVAudioEntry& last = table->audio.back();
            length = last.startSample < 0 || last.sampleCount == 0xFFFFFFFFu
                         ? -1
                         : last.startSample + int64_t(last.sampleCount) - table->audio.front().startSample;
        }
        if (FAILED(m_subFile->CloseSubFile(length)))
            TraceLog("%s(%ld) CJpegVideoExport::FinalizeFile:  ERROR failed to close subfile\n", __FILE__, __LINE__);
        delete m_subFile;
        m_subFile = nullptr;
    }
    // Name and mark are copied out first, and the deletion waits until the writer has given up its
    // reference to the file.
    const std::string name = m_fileName;
    const bool remove = m_deleteAtEnd;
    m_deleteAtEnd = false;
    ReleaseFileResources();
    if (remove)
        DeleteFileA(name.c_str());
    return hr;
}

// Completes the table and the header's totals for the open file. With keepTable the table is not
// written; the file joins the waiting list with a reference of its own, and Finish appends the
// table later.
HRESULT CJpegVideoExport::CloseCurrentFile(bool keepTable) {
    if (!m_info)
        return E_FAIL;
    CWOXVFileInfo* info = m_info;
    info->Lock();
    HANDLE f = info->file;
    CWOXVFrameTable* table = info->table;
    if (f == INVALID_HANDLE_VALUE || !table || R64Seek(f, m_writePosition, FILE_BEGIN) != m_writePosition) {
        info->Unlock();
        return E_FAIL;
    }
    // Runs before the table is written and counted, so the entries it adds or removes are part of
    // both. Its answer 1, S_FALSE, only says that no start offset was ever set.
    HRESULT hr = InsertStartFrames();
    if (hr == 1)
        hr = S_OK;
    if (keepTable) {
        m_header.jpgvh_ulMaxVideoFrameSizeV1 = table->MaxVideoFrameSizeVersion0();
        info->AddRef();
        info->waitingPrevious = nullptr;
        info->waitingNext = m_waiting;
        if (m_waiting)
            m_waiting->waitingPrevious = info;
        m_waiting = info;
    } else if (!table->Write(f, (m_header.jpgvh_ulFlags & WOXV_FLAG_SCRAMBLED) != 0,
                             &m_header.jpgvh_ulMaxVideoFrameSizeV1)) {
        hr = E_FAIL;
    }
    // The position just behind the last chunk, where the frames end.
    m_header.jpgvh_n64EndPosition = m_writePosition;
    m_header.jpgvh_n64VideoFrames = table->NumVideoFrames();
    m_header.jpgvh_n64AudioFrames = table->NumAudioFrames();
    m_header.jpgvh_ulMaxVideoFrameSize = m_maxJpeg;
    m_header.jpgvh_ulMaxAudioFrameSize = m_maxAudioChunk;
    int64_t samples = 0;
    if (!table->audio.empty()) {
        const WOXVAudioEntry& last = table->audio.back();
        const int64_t lastEnd = last.startSample < 0 || last.sampleCount == 0xFFFFFFFFu
                                    ? -1
                                    : last.startSample + int64_t(last.sampleCount);
        samples = lastEnd - table->audio.front().startSample;
    }
    m_header.jpgvh_n64AudioSamples = samples;
    // If no such size came from the table, the largest picture and the largest sound chunk
    // together serve as the bound.
    if (m_header.jpgvh_ulMaxVideoFrameSizeV1 == 0)
        m_header.jpgvh_ulMaxVideoFrameSizeV1 = m_maxJpeg + m_maxAudioChunk;
    info->Unlock();
    return hr;
}

// Shifts the start of the video by changing the table alone; no frame data is written. The shift
// is the offset set from outside, where INT32_MAX stands for never set, plus the frames
// WriteVideoFrame found missing before a file's first frame. With -2 and 5 the sum is 3, and three
// copies of the first entry go in front.
HRESULT CJpegVideoExport::InsertStartFrames() {
    const bool neverSet = m_startFramesExplicit == INT32_MAX;
    if (neverSet)
        TraceLog("%s(%ld) CJpegVideoExport::InsertStartFrames:  WARNING SetInsertStartFrames never called\n",
                 __FILE__, __LINE__);
    const int64_t b = (neverSet ? 0 : int64_t(m_startFramesExplicit)) + m_startFramesPending;
    const HRESULT ok = neverSet ? S_FALSE : S_OK;
    if (b == 0) {
        if (!neverSet)
            m_startFramesExplicit = 0;
        m_startFramesPending = 0;
        return ok;
    }
    int64_t handled = 0;
    if (m_info && m_info->table) {
        m_info->Lock();
        CWOXVFrameTable* t = m_info->table;
        // A negative sum takes entries from the front, at most as many as there are.
        if (b < 0) {
            handled = std::min<int64_t>(-b, t->NumVideoFrames());
            t->RemoveVideoEntries(0, handled);
            handled = -b == handled ? -b : handled;
        } else {
            // Filling up needs a usable first frame to repeat; without one nothing is handled and
            // the call fails.
            const WOXVVideoEntry first = t->VideoFrameTableEntry(0);
            if (first.position > 0 && first.sztSize != 0 && first.sztSize != 0xFFFFFFFFu &&
                t->InsertVideoEntries(0, std::vector<WOXVVideoEntry>(size_t(b), first)))
                handled = b;
        }
        m_info->Unlock();
    }
    if (handled == (b < 0 ? -b : b)) {
        if (!neverSet)
            m_startFramesExplicit = 0;
        m_startFramesPending = 0;
        return ok;
    }
    TraceLog("%s(%ld) CJpegVideoExport::InsertStartFrames:  FAILED\n", __FILE__, __LINE__);
    // After a partial success the rest is kept as pending: with -5 wanted and 3 frames present, -2
    // remain. The explicit offset is already used up and becomes 0, so it is not counted twice.
    if (handled > 0) {
        if (!neverSet)
            m_startFramesExplicit = 0;
        m_startFramesPending = int32_t(b < 0 ? b + handled : b - handled);
    }
    return E_FAIL;
}

// Frees the work memory and the writer's reference to the file, and nulls the bitmaps and the file
// pointer so that it can be called again. The sound writer and the two lists are not touched; the
// callers deal with them.
void CJpegVideoExport::ReleaseFileResources() {
    DestroyMemJpegContext(&m_jpeg);
    FreeDIB(m_field, kBitmapMemory);
    m_field = nullptr;
    FreeDIB(m_yv12, kBitmapMemory);
    m_yv12 = nullptr;
    if (m_info) {
        m_info->Lock();
        // GetStatus sets this mark when it hands the file out. Others may still hold the file, and
        // the cleared mark tells them that the writer has left it.
        m_info->mode &= ~WOXV_MODE_CAPTURE;
        m_info->Unlock();
        m_info->Release();
        m_info = nullptr;
    }
}

// ---- video frames ----

int64_t CJpegVideoExport::PosToFrames(uint32_t unit, int64_t position, int rounding) const {
    // Converts a position into a frame number; units from WOXV_UNIT_FRAMES on are frame numbers
    // already. At 25 frames per second, 2000 ms is frame 50. Bad units or rates give 0 and an
    // overflow INT64_MAX, both with a log line.
    if (unit < 1 || unit > 5) {
        TraceLog("%s(%ld) CJpegVideoExport::PosToFrames:  ERROR unknown unit\n", __FILE__, __LINE__);
        return 0;
    }
    if (unit >= WOXV_UNIT_FRAMES)
        return position;
    const double rate = m_header.jpgvh_dFrameRate;
    // The negated form also refuses a NaN rate. Rates below 1 are not converted.
    if (!(rate >= 1)) {
        TraceLog("%s(%ld) CJpegVideoExport::PosToFrames:  ERROR invalid frame rate\n", __FILE__, __LINE__);
        return 0;
    }
    const double frames = double(position) / UnitsPerSecond(unit) * rate;
    if (std::fabs(frames) >= kTwo63) {
        TraceLog("%s(%ld) CJpegVideoExport::PosToFrames:  ERROR overflow (pos = %I64d %s, FrameRate = %g)\n",
                 __FILE__, __LINE__, position, UnitName(unit), rate);
        return INT64_MAX;
    }
    return Round(frames, rounding);
}

// The way back from PosToFrames, with the same limits: 3 frames at 25 per second are 120 ms.
int64_t CJpegVideoExport::FramesToPos(uint32_t unit, int64_t frames, int rounding) const {
    if (unit < 1 || unit > 5) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToPos:  ERROR unknown unit\n", __FILE__, __LINE__);
        return 0;
    }
    if (unit >= WOXV_UNIT_FRAMES)
        return frames;
    const double rate = m_header.jpgvh_dFrameRate;
    if (!(rate >= 1)) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToPos:  ERROR invalid frame rate\n", __FILE__, __LINE__);
        return 0;
    }
    const double position = double(frames) / rate * UnitsPerSecond(unit);
    // With a rate of at least 1, seconds cannot exceed the frame count, so only the finer units
    // are tested.
    if (unit != WOXV_UNIT_SECONDS && std::fabs(position) >= kTwo63) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToPos:  ERROR overflow (converting frames = %I64d to %s with "
                 "FrameRate = %g)\n",
                 __FILE__, __LINE__, frames, UnitName(unit), rate);
        return INT64_MAX;
    }
    return Round(position, rounding);
}

// Gives the sample at which a frame starts, with the overridden rate if there is one.
// TrimEndOfFile uses it to compare the lengths of picture and sound.
int64_t CJpegVideoExport::FramesToSamples(int64_t frames, int rounding) const {
    const double rate = m_header.jpgvh_dFrameRate;
    const int32_t sampleRate = EffectiveSampleRate();
    if (!(rate >= 1)) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToSamples:  ERROR invalid frame rate = %g\n", __FILE__, __LINE__,
                 rate);
        return 0;
    }
    if (sampleRate == 0) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToSamples:  ERROR invalid sample rate = %ld\n", __FILE__, __LINE__,
                 sampleRate);
        return 0;
    }
    const double samples = double(frames) / rate * sampleRate;
    if (std::fabs(samples) >= kTwo63) {
        TraceLog("%s(%ld) CJpegVideoExport::FramesToSamples:  ERROR overflow (frames = %I64d, FrameRate = %g, "
                 "SampleRate = %ld)\n",
                 __FILE__, __LINE__, frames, rate, sampleRate);
        return INT64_MAX;
    }
    // Whole-number results of the division stay exact (25 fps at 48 kHz: 1920 per frame).
    const double exact = std::nearbyint(samples);
    // A result a hair below a whole number, such as 1919.9999999, would otherwise be rounded down
    // to 1919. Real fractions follow the rounding code: one frame at 29.97 per second and 48 kHz
    // is about 1601.6 samples, which rounding 1 makes 1601.
    return std::fabs(samples - exact) < 1e-6 ? int64_t(exact) : Round(samples, rounding);
}

// Starts the correction from scratch, so the next frame sets a new time origin. The thresholds are
// in frames: a lag of more than 1.2 leads to inserting, a lead of more than 0.9 to dropping. The
// options also go into m_settings, because ApplySettings copies the flags from there.
void CJpegVideoExport::SetJitterCorrection(uint32_t options, double nominalRate) {
    m_insertedTotal = m_droppedTotal = 0;
    m_firstFrameTime = 0;
    m_lagCounter = m_lagMark = 0;
    m_jitterEnded = false;
    m_measuredRate = 0;
    m_nominalRate = nominalRate;
    m_insertThreshold = 1.2;
    m_dropThreshold = 0.9;
    m_framesPerSecondLess1 = int32_t(std::trunc(nominalRate - 1));
    m_corrections = options;
    m_settings.jes_Corrections = options;
}

// Ends the correction for good and records the rate reached: 1500 frames in 60 seconds give 25.
// JitterSaysDrop then lets every frame pass until SetJitterCorrection is called again.
void CJpegVideoExport::NoMoreJitterCorrection() {
    const double seconds = double(m_clock() - m_firstFrameTime) * 0.001;
    const int64_t frames = m_info ? m_info->NumVideoFrames() : 0;
    m_measuredRate = seconds > 0 ? double(frames) / seconds : 0;
    GlobalLogPrintf(1, "\tNoMoreJitterCorrection corrected FREQ: %f time %f ui64Frames %ld", m_measuredRate, seconds,
                    int32_t(frames));
    m_jitterEnded = true;
}

// The caller's positions know nothing of inserted or dropped frames, so the balance is added: 3
// inserted and 1 dropped at 25 frames per second move a position in milliseconds by 80.
void CJpegVideoExport::CalcJitterCorrectedPosition(uint32_t unit, int64_t* position) {
    GlobalLogPrintf(1, "CalcJitterCorrectedPosition with inserted frames: %ld, dropped frames: %ld, pos %ld",
                    int32_t(m_insertedTotal), int32_t(m_droppedTotal), int32_t(*position));
    if (m_insertedTotal - m_droppedTotal != 0) {
        *position += FramesToPos(unit, m_insertedTotal - m_droppedTotal, 1);
        GlobalLogPrintf(1, "CalcJitterCorrectedPosition: new POS %ld, jpgv_n64VideoFramesWritten %ld",
                        int32_t(*position), int32_t(m_videoFramesWritten));
    }
}

// Compares the frames written with those the clock says are due. It returns true if this frame is
// to be left out; for a lag it raises n and the position instead, and the caller fills the gap
// with empty entries.
bool CJpegVideoExport::JitterSaysDrop(uint32_t unit, int64_t* position, int64_t* n) {
    const DWORD now = m_clock();
    if (m_firstFrameTime == 0) {
        // A time of 0 means that no frame has come yet, so a clock that really reads 0 is stored
        // as 1.
        m_firstFrameTime = now ? now : 1;
        GlobalLogPrintf(1, "\tNoWritingAfterJitter TimeForFirstFrame %d", int(m_firstFrameTime));
        return false;
    }
    if (m_jitterEnded)
        return false;
    const int64_t frames = m_videoFramesWritten + *n;
    const int32_t passed = int32_t(now - m_firstFrameTime);
    // The frame at time 0 counts, hence the 1: after 2000 ms at 25 frames per second, 51 frames
    // are due.
    const double expected = double(passed) * m_nominalRate * 0.001 + 1;
    const double diff = expected - double(frames);
    // A lead is judged at once, a lag only after about a second's worth of frames. Being within
    // the thresholds once resets the lag counter.
    const bool judged = diff < 0 || (diff > 0 && frames > m_framesPerSecondLess1);
    if (!judged || (diff <= m_insertThreshold && diff >= -m_dropThreshold)) {
        m_lagCounter = m_lagMark = 0;
        return false;
    }
    if (diff > m_insertThreshold) {
        // A lag has to last before it is corrected. The first sighting starts a countdown, 24
        // frames at 25 per second, and any frame within the thresholds ends it.
        if (m_lagCounter == 0 || m_lagMark < 0) {
            m_lagCounter = m_framesPerSecondLess1;
            m_lagMark = 1;
            GlobalLogPrintf(1,
                            "\tNoWritingAfterJitter insert THRESHOLD: Diff: %lf ExpectedFrame: %ld ui64FrameNum %ld "
                            "TimePassed %d",
                            diff, int32_t(expected), int32_t(frames), passed);
        } else if (--m_lagCounter == 0) {
            // Only whole frames are added: a lag of 3.4 gives 3. The counter is now 0, so a lag
            // that remains starts a new countdown.
            const int64_t k = int64_t(std::trunc(diff));
            *n += k;
            m_insertedTotal += k;
            *position += FramesToPos(unit, k, 0);
            GlobalLogPrintf(1,
                            "\tNoWritingAfterJitter inserted FRAMEs: %ld, altogether%ld -- Diff:%lf ExpectedFrame:%ld "
                            "ui64FrameNum %ld TimePassed %d",
                            int32_t(k), int32_t(m_insertedTotal), diff, int32_t(expected), int32_t(frames), passed);
        }
        return false;
    }
    // A lead is worked off one frame at a time. The count of dropped frames then shifts later
    // positions back in CalcJitterCorrectedPosition.
    ++m_droppedTotal;
    GlobalLogPrintf(1,
                    "\tNoWritingAfterJitter dropped one FRAME, altogether%ld -- Diff:%lf ExpectedFrame:%ld "
                    "ui64FrameNum %ld TimePassed %d",
                    int32_t(m_droppedTotal), diff, int32_t(expected), int32_t(frames), passed);
    return true;
}

STDMETHODIMP CJpegVideoExport::WriteVideoFrame(uint32_t unit, uint64_t rawPosition, BITMAPINFOHEADER* picture,
                                               uint32_t* written, uint32_t flags) {
    if (written)
        *written = 0;
    // A paused writer takes the frame and discards it, reporting success with 0 bytes written.
    if (m_state & kPaused)
        return S_OK;
    if (!IsOpen() || m_info->file == INVALID_HANDLE_VALUE || !m_info->table)
        return OLE_E_ADVF;
    if (!picture)
        return E_INVALIDARG;
    if (flags & WVF_VIDEO_PREPASS)
        return S_OK;
    const DWORD started = m_clock();
    const int32_t height = std::abs(picture->biHeight);
    if (picture->biWidth > int32_t(m_header.jpgvh_ulWidth) || height > int32_t(m_header.jpgvh_ulHeight))
        return E_FAIL;
    // If the pictures change format in the middle, the work bitmaps are rebuilt and the headers
    // patched before the frame is compressed.
    if (picture->biCompression != m_header.jpgvh_ulColorFormat) {
        m_header.jpgvh_ulColorFormat = picture->biCompression;
        if (FAILED(InitializeFile(picture)))
            return E_FAIL;
        RewriteHeaders();
    }
    int64_t position = int64_t(rawPosition);
    const bool jitter = (m_corrections & JES_CORRECT_JITTER) != 0;
    if (jitter)
        CalcJitterCorrectedPosition(unit, &position);
    // The number of frame periods since the last written frame: 1 is the normal case, and 3 means
    // that two frames are missing. A change of unit makes the positions incomparable, so it counts
    // as no gap. A value of 0 or less is logged and the frame written all the same.
    int64_t n = 0;
    bool first = false;
    if (unit == m_lastUnit) {
        n = PosToFrames(unit, position - m_lastPosition, 0);
    } else if (m_lastUnit == 0) {
        n = PosToFrames(unit, position, 0);
        m_lastUnit = unit;
        first = true;
    } else {
        TraceLog("%s(%ld) CJpegVideoExport::WriteVideoFrame:  ERROR video frame units changed - cannot calculate "
                 "dropped frames correctly\n",
                 __FILE__, __LINE__);
        m_lastUnit = unit;
        n = 0;
    }
    if (n <= 0 && !first)
        TraceLog("%s(%ld) CJpegVideoExport::WriteVideoFrame:  ERROR video frame position decreased - cannot "
                 "calculate dropped frames correctly\n",
                 __FILE__, __LINE__);
    if (jitter && JitterSaysDrop(unit, &position, &n))
        return S_OK;
    // Frame periods that got no frame: entries of size 0 at the last frame's chunk.
    if (n > 1 && !first) {
        bool all = false;
        if (m_info->lock) {
            m_info->Lock();
            if (CWOXVFrameTable* t = m_info->table) {
                // No entry exists yet to repeat, although frames were written before, as happens
                // after a split. The missing frames are remembered, and InsertStartFrames adds
                // them when the file is closed.
                if (t->NumVideoFrames() == 0) {
                    m_startFramesPending += int32_t(n - 1);
                    all = true;
                } else {
                    const WOXVVideoEntry last = t->VideoFrameTableEntry(t->NumVideoFrames() - 1);
                    int64_t added = 0;
                    // Each entry takes up a frame period in the table but no data in the file, and
                    // counts as a written frame.
                    while (added < n - 1 && last.position >= 0 && t->AppendVideoEntry(last.position, 0)) {
                        ++added;
                        ++m_videoFramesWritten;
                    }
                    all = added == n - 1;
                }
            }
            m_info->Unlock();
        }
        if (!all)
            TraceLog("%s(%ld) CJpegVideoExport::WriteVideoFrame:  WARNING unable to insert dropped frames\n",
                     __FILE__, __LINE__);
    }
    const int64_t before = m_writePosition;
    const HRESULT hr = WriteVideoFrameData(picture);
    // The mark makes FinalizeFile free room for the table. Position and unit stay at the last good
    // frame, so the next one sees the lost frame as a gap.
    if (FAILED(hr)) {
        m_writeFailed = true;
        return hr;
    }
    m_lastPosition = position;
    m_lastUnit = unit;
    if (written)
        *written = uint32_t(m_writePosition - before);
    // Split test.
    if (m_splitSize != 0 && m_splitSize != UINT64_MAX) {
        // Allows for the table as it stands now and for one and a half of the largest chunks seen,
        // so that the split comes before the limit and not after it. A largest picture of 200000
        // bytes gives 200016 with its chunk header and a margin of 300024; before any picture 1
        // MiB is assumed.
        const uint64_t m = m_maxJpeg ? uint64_t(m_maxJpeg) + 16 : (1u << 20);
        const uint64_t estimate = uint64_t(m_writePosition) + uint64_t(m_info->FrameTableSize()) + m * 3 / 2;
        if (estimate > m_splitSize && FAILED(SplitFile()))
            return E_FAIL;
    }
    // Disk load against the frame's duration.
    const double rate = m_header.jpgvh_dFrameRate;
    // Load is the time this call took as a share of the frame's duration: 10 ms of the 40 ms at 25
    // frames per second is 0.25. The sum feeds the average of GetDiskLoad, and the peak is kept as
    // a percentage.
    if (rate > 0) {
        const double took = double(m_clock() - started);
        const double ratio = took / (1000.0 / rate);
        m_loadSum += ratio;
        ++m_loadCount;
        m_loadPeak = std::max(m_loadPeak, int32_t(ratio * 100));
        if (ratio > 1.0) {
            TraceLog(" ----- Write JPEG: %.5f s (@ frame %d)\n", took, int(m_videoFramesWritten));
            TraceLog(" ===== PEAK HD Utilisation: %d\n", TakePeakDiskLoad());
        }
    } else {
        TraceLog("%s(%ld) CJpegVideoExport::WriteVideoFrame:  WARNING invalid frame rate -> cannot calculate HD "
                 "performance\n",
                 __FILE__, __LINE__);
    }
    // The first frame is pushed out to the disk at once, with the headers in front of it. The file
    // is tested again because a split above may have replaced it.
    if (first && m_info) {
        m_info->Lock();
        FlushFileBuffers(m_info->file);
        m_info->Unlock();
    }
    return S_OK;
}

namespace {

// Every second row of the frame from `parity` on (rows counted from the top of the picture) into
// the field bitmap, whose height becomes the field's row count.
bool FrameToField(BITMAPINFOHEADER* field, const BITMAPINFOHEADER* frame, int parity) {
    if (!field || !frame || field->biCompression != frame->biCompression)
        return false;
    const bool rgb = frame->biCompression == BI_RGB && frame->biBitCount == 24;
    if (!rgb && !IsPackedJpegFormat(frame->biCompression))
        return false;
    const int32_t height = std::abs(frame->biHeight);
    // With an odd height the field from row 0 gets the extra row: 5 rows give 3 and 2. A picture
    // of one row has no second field and ends in the test below.
    const int32_t rows = parity == 0 ? (height + 1) / 2 : height / 2;
    const int32_t rowBytes = rgb ? frame->biWidth * 3 : frame->biWidth * 2;
    const int32_t stride = (rowBytes + 3) & ~3;
    const int32_t fieldStride = ((field->biWidth * (rgb ? 3 : 2)) + 3) & ~3;
    // Rows are copied with their padding, so both bitmaps need the same stride. A known image size
    // must also hold all rows of the field.
    if (rows <= 0 || fieldStride != stride || (field->biSizeImage && int64_t(field->biSizeImage) < int64_t(rows) * stride))
        return false;
    // Only RGB with a positive height is stored from the bottom up; packed pictures run from the
    // top whatever the sign.
    const bool bottomUp = rgb && frame->biHeight > 0;
    const auto* src = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    auto* dst = reinterpret_cast<uint8_t*>(field) + field->biSize;
    for (int32_t j = 0; j < rows; ++j) {
        // Counts from the top of the picture and translates to the storage order of both bitmaps.
        // In a bottom-up picture of 4 rows, the first row of parity 1 is picture row 1, stored as
        // row 2, and becomes row 1 of a field of 2 rows.
        const int32_t line = 2 * j + parity;
        const int32_t from = bottomUp ? height - 1 - line : line;
        const int32_t to = bottomUp ? rows - 1 - j : j;
        std::memcpy(dst + int64_t(to) * stride, src + int64_t(from) * stride, size_t(stride));
    }
    // The sign keeps the storage order: a top-down RGB field has a negative height, as its frame
    // does.
    field->biHeight = bottomUp || !rgb ? rows : -rows;
    return true;
}

} // namespace

// Compresses one frame or field. The reserve is room in front of the JPEG data, for which
// WriteVideoFrameData asks 16 bytes when the chunk header is to go there, and the size that comes
// back includes it. The pixel data is expected directly behind the bitmap header.
HRESULT CJpegVideoExport::CompressDIB(const BITMAPINFOHEADER* frame, int32_t reserve, uint8_t** block, int32_t* size) {
    const auto* bits = reinterpret_cast<const uint8_t*>(frame) + frame->biSize;
    const BITMAPINFOHEADER* header = frame;
    if (IsPacked422(frame->biCompression)) {
        if (!m_yv12) {
            TraceLog("%s(%ld) CJpegVideoExport::CompressDIB:  ERROR no conversion buffer available\n", __FILE__,
                     __LINE__);
            return E_FAIL;
        }
        const int32_t w = frame->biWidth, h = std::abs(frame->biHeight);
        if (w != m_yv12->biWidth || h > m_yv12->biHeight) {
            TraceLog("%s(%ld) CJpegVideoExport::CompressDIB:  ERROR conversion failed\n", __FILE__, __LINE__);
            return E_FAIL;
        }
        m_yv12->biHeight = h;
        const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        // The planes lie one behind the other: at 720 by 576, V starts 414720 bytes after Y and U
        // another 103680 after V.
        uint8_t* y = reinterpret_cast<uint8_t*>(m_yv12) + m_yv12->biSize;
        uint8_t* v = y + int64_t(w) * h;
        uint8_t* u = v + int64_t(cw) * ch;
        // The source rows are padded to a multiple of 4 bytes while the planes are not padded.
        ConvertYUY2ToYV12(bits, w * 2, (w * 2 + 3) & ~3, y, u, v, w, cw, h);
        VideoLevelsToFullRange(y, size_t(w) * size_t(h), true);
        // V and U lie next to each other, so one call with twice the plane's size covers both. RGB
        // pictures skip this whole branch and are compressed as they come.
        VideoLevelsToFullRange(v, size_t(cw) * size_t(ch) * 2, false);
        header = m_yv12;
        bits = y;
    }
    *size = reserve;
    if (!CopyDibToJpegBuff(m_jpeg, block, size, header, bits, int32_t(m_header.jpgvh_ulQuality))) {
        TraceLog("%s(%ld) CJpegVideoExport::CompressDIB:  ERROR CopyDibToJpegBuff failed\n", __FILE__, __LINE__);
        return E_FAIL;
    }
    return S_OK;
}

// Builds the complete chunk in memory, with 16 bytes in front for its header, and leaves the
// writing to WriteFrameData. Without fields the chunk is the JPEG buffer itself; with fields it is
// put together in m_fieldChunk.
HRESULT CJpegVideoExport::WriteVideoFrameData(const BITMAPINFOHEADER* frame) {
    if (!m_jpeg && !CreateMemJpegContext(&m_jpeg))
        return E_FAIL;
    const uint32_t fieldFlags = m_header.jpgvh_ulFlags & (WOXV_FLAG_FIELDS_TFF | WOXV_FLAG_FIELDS_BFF);
    uint8_t* chunk = nullptr;
    uint32_t dataSize = 0;
    if (!fieldFlags) {
        int32_t size = 0;
        if (FAILED(CompressDIB(frame, 16, &chunk, &size)))
            return E_FAIL;
        // The returned size includes the 16 reserved bytes, which are not part of the chunk's
        // data.
        dataSize = uint32_t(size - 16);
    } else {
        if (!m_field && FAILED(InitializeFile(frame)))
            return E_FAIL;
        // Bottom field first (field order 1) stores rows 1, 3, 5 ... as field A.
        const int parityA = fieldFlags == WOXV_FLAG_FIELDS_BFF ? 1 : 0;
        uint8_t* block = nullptr;
        int32_t size = 0;
        if (!FrameToField(m_field, frame, parityA) || FAILED(CompressDIB(m_field, 0, &block, &size)))
            return E_FAIL;
        // Each field behind its record: "FLDA" first, "FLDB" after it.
        auto putField = [&](const char* id, size_t at) {
            // Growing the vector keeps what is already in it, so the second field lands behind the
            // first. The JPEG data is copied out before the next field is compressed.
            m_fieldChunk.resize(at + woxvfield::kSize + size_t(size));
            WOXVFieldRecord record;
            std::memcpy(record.id, id, sizeof record.id);
            record.length = uint32_t(size);
            WriteWoxvRecord(record, m_fieldChunk.data() + at);
            std::memcpy(m_fieldChunk.data() + at + woxvfield::kSize, block, size_t(size));
        };
        putField("FLDA", woxvchunk::kSize);
        // The second field may be missing. If it cannot be taken or compressed, the chunk goes out
        // with the first field alone.
        if (FrameToField(m_field, frame, 1 - parityA) && SUCCEEDED(CompressDIB(m_field, 0, &block, &size)))
            putField("FLDB", m_fieldChunk.size());
        chunk = m_fieldChunk.data();
        dataSize = uint32_t(m_fieldChunk.size() - woxvchunk::kSize);
    }
    // Changes the data in place and leaves the first 16 bytes alone, so the chunk header stays
    // readable.
    if (m_scrambled && m_scramble[4] != 0)
        ScrambleFrameData(chunk + 16, dataSize, m_scramble[4]);
    return WriteFrameData(chunk, dataSize);
}

// The first 16 bytes of the buffer must be free, as the chunk header is put there so that header
// and data go out in a single write.
HRESULT CJpegVideoExport::WriteFrameData(uint8_t* buffer, uint32_t dataSize) {
    R64WriteChunkHeader(WOXV_ID_VIDEO_FRAME, dataSize, buffer);
    m_info->Lock();
    HANDLE f = m_info->file;
    HRESULT hr = S_OK;
    uint64_t put = 0;
    if (R64Seek(f, m_writePosition, FILE_BEGIN) != m_writePosition) {
        hr = OLE_E_BLANK;
    } else {
        m_info->writePosition = m_writePosition;
        if (!WoxvWriteAll(f, buffer, uint64_t(16) + dataSize, &put)) {
            TraceLog("%s(%ld) CJpegVideoExport::WriteFileEnd:  ERROR WriteFile failed\n", __FILE__, __LINE__);
            hr = OLE_E_BLANK;
        }
    }
    // A failed seek or write leaves m_writePosition where it was, so the next chunk goes over the
    // remains. A table that refuses the entry has the same effect but does not count as a full
    // disk.
    if (hr == OLE_E_BLANK) {
        m_writeFailed = true;
    } else if (!m_info->table || !m_info->table->AppendVideoEntry(m_writePosition, 16 + dataSize)) {
        hr = E_FAIL;
    } else {
        m_writePosition += int64_t(put);
        m_info->writePosition = m_writePosition;
        ++m_videoFramesWritten;
        m_videoBytes += int64_t(put);
        m_maxJpeg = std::max(m_maxJpeg, dataSize);
        m_minJpeg = std::min(m_minJpeg, dataSize);
    }
    m_info->Unlock();
    return hr;
}

// ---- audio ----

STDMETHODIMP CJpegVideoExport::WriteAudioBuffer(uint32_t format, uint64_t position, const short* samples,
                                                uint32_t frames, uint32_t* written, uint32_t flags) {
    if (m_state & kPaused)
        return S_OK;
    if (!IsOpen())
        return E_FAIL;
    if (written)
        *written = 0;
    // For video only, the sound is reported as taken in full, so the caller carries on.
    if (m_settings.jes_Content == 1) {
        if (written)
            *written = frames;
        return S_OK;
    }
    if (!(m_header.jpgvh_ulFlags & WOXV_FLAG_AVI) || (flags & WAB_AUDIO_PREPASS))
        return S_OK;
    if (format != EXPORT_AUDIO_FORMAT || !samples || int64_t(position) < 0)
        return E_FAIL;
    const uint32_t dataSize = WaveBytes(frames);
    // The common way out when the sound cannot be stored: it marks the file as failed, which later
    // makes FinalizeFile free room for the table.
    auto failed = [&]() {
        TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  FAILED - assuming disk is full\n", __FILE__, __LINE__);
        m_writeFailed = true;
        if (written)
            *written = 0;
        return OLE_E_BLANK;
    };
    if (!m_info->lock)
        return failed();
    m_info->Lock();
    HANDLE f = m_info->file;
    if (f == INVALID_HANDLE_VALUE || R64Seek(f, m_writePosition, FILE_BEGIN) != m_writePosition) {
        m_info->Unlock();
        return E_FAIL;
    }
    m_info->writePosition = m_writePosition;
    // The head holds the chunk header as well as position and count, 32 bytes in all, and is
    // written separately so that the caller's samples need not be copied.
    uint8_t header[kWoxvAudioFrameHeadSize];
    WriteWoxvAudioFrameHead(int64_t(position), frames, dataSize, header);
    uint64_t put = 0;
    uint32_t counted = 0;
    bool broken = false;
    if (!WoxvWriteAll(f, header, 32, &put)) {
        TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  ERROR file is corrupt or disk is full\n", __FILE__,
                 __LINE__);
        broken = true;
        // Whatever reached the file is overwritten by the next chunk.
    } else {
        uint64_t samplesPut = 0;
        if (!WoxvWriteAll(f, samples, dataSize, &samplesPut)) {
            TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  ERROR failed to write audio buffer\n", __FILE__,
                     __LINE__);
            broken = true;
            // The samples did not fit. The pointer goes back over the head and whatever part was
            // written, and an empty chunk of 16 bytes replaces the head, so a reader going from
            // chunk to chunk does not run into half a buffer.
            const int64_t back = R64Seek(f, -int64_t(32 + samplesPut), FILE_CURRENT);
            uint8_t empty[woxvchunk::kSize];
            R64WriteChunkHeader(WOXV_ID_AUDIO_FRAME, 0, empty);
            if (back == m_writePosition && WoxvWriteAll(f, empty, 16)) {
                counted = 16;
            } else {
                TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  ERROR file is corrupt\n", __FILE__, __LINE__);
            }
        } else {
            counted = 32 + dataSize;
        }
    }
    if (written)
        *written = counted;
    ++m_audioBuffers;
    m_audioSamples += frames;
    m_audioBytes += counted;
    m_maxAudioChunk = std::max(m_maxAudioChunk, counted);
    CWOXVFrameTable* table = m_info->table;
    if (!table) {
        TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  ERROR no frame table\n", __FILE__, __LINE__);
        m_info->Unlock();
        return failed();
    }
    // A neutralised chunk (size 0) keeps the buffer's entry; nothing written keeps none.
    if (counted > 0 && table->AppendAudioEntry(m_writePosition, counted, int64_t(position), frames)) {
        // The position moves on only when the table has taken the entry; otherwise the next chunk
        // overwrites this one.
        m_writePosition += counted;
        m_info->writePosition = m_writePosition;
    }
    m_info->Unlock();
    // The separate sound file gets only buffers that reached the main file in full. A failure
    // there is logged and does not fail the call.
    if (m_subFile && !broken &&
        FAILED(m_subFile->ProcessBuffer(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(samples)),
                                        dataSize)))
        TraceLog("%s(%ld) CJpegVideoExport::WriteAudioBuffer:  ERROR failed to write subfile for buffer\n", __FILE__,
                 __LINE__);
    if (broken) {
        m_writeFailed = true;
        return OLE_E_BLANK;
    }
    return S_OK;
}

STDMETHODIMP CJpegVideoExport::PlayExportedFile() {
    // Plays the open file if there is one, otherwise the last file in the list.
    return ExternalPreview(m_info ? m_info->name.c_str() : (m_files.empty() ? nullptr : m_files.back().first.c_str()));
}

// ---- IWOXStatus ----

STDMETHODIMP CJpegVideoExport::GetStatus(void* buffer, int64_t* size, uint32_t index) {
    if (!size)
        return E_POINTER;
    // A negative index asks for the open file itself instead of the settings. In both cases a null
    // buffer asks for the size, and the size passed in must then match exactly.
    if (int32_t(index) < 0) {
        if (!buffer) {
            *size = sizeof(CWOXVFileInfo*);
            return S_OK;
        }
        if (*size != int64_t(sizeof(CWOXVFileInfo*)))
            return E_INVALIDARG;
        // The state must be exactly open: a paused writer does not hand out its file.
        if (m_state != kOpen || !m_info || m_info->file == INVALID_HANDLE_VALUE)
            return OLE_E_ADVF;
        m_info->Lock();
        // The caller gets a reference of its own and has to release it. The mark stays set until
        // the writer lets go of the file.
        m_info->mode |= WOXV_MODE_CAPTURE;
        m_info->AddRef();
        m_info->Unlock();
        *static_cast<CWOXVFileInfo**>(buffer) = m_info;
        return S_OK;
    }
    if (!buffer) {
        *size = sizeof m_settings;
        return S_OK;
    }
    if (*size != int64_t(sizeof m_settings))
        return E_INVALIDARG;
    std::memcpy(buffer, &m_settings, sizeof m_settings);
    return S_OK;
}

STDMETHODIMP CJpegVideoExport::SetStatus(const void* buffer, int64_t size, uint32_t flags) {
    // The pause value is passed as 4 bytes, of which the first is looked at: 1 pauses, anything
    // else resumes.
    if (flags & JES_STATUS_PAUSE) {
        if (size != 4 || !buffer)
            return E_FAIL;
        if (*static_cast<const uint8_t*>(buffer) == 1)
            m_state |= kPaused;
        else
            m_state &= ~kPaused;
        return S_OK;
    }
    HRESULT hr = S_OK;
    if (flags & JES_STATUS_RESET) {
        InitJpegExportSettings(&m_settings);
    } else if (size != int64_t(sizeof m_settings) || !buffer) {
        hr = E_INVALIDARG;
    } else {
        // The values are copied and checked before m_settings is touched, so a refused structure
        // changes nothing.
        JpegExportSettings s;
        std::memcpy(&s, buffer, sizeof s);
        if (!IsValidJpegExportSettings(s))
            hr = E_FAIL;
        else
            m_settings = s;
    }
    // While a file is open the new settings are stored but header and sound format stay as they
    // are; InitWriter applies them to the next file.
    if (!(m_state & kOpen))
        ApplySettings();
    return hr;
}

// ---- IWOXExportSettings ----

STDMETHODIMP CJpegVideoExport::DoWithSettings(ExportSettingValues* v, uint32_t mode) {
    if (!v)
        return E_POINTER;
    // The low byte of the mode names the action and the other bits the group of settings. The
    // group is reported back even if the call then fails.
    const uint32_t action = mode & 0xFFu, group = mode & ~0xFFu;
    v->esv_Handled = group;
    if (action != ESV_CHECK && action != ESV_READ && action != ESV_SET)
        return E_FAIL;
    // Check answers 1 for an unacceptable value, read copies the setting out, set copies the value in
    // when it is acceptable (1 and nothing changed otherwise).
    auto handle = [action](bool bad, auto& setting, auto& value) -> HRESULT {
        if (action == ESV_READ) {
            value = setting;
            return S_OK;
        }
        if (!bad && action == ESV_SET)
            setting = value;
        return bad ? 1 : S_OK;
    };
    switch (group) {
    case ESV_RESOLUTION: {
        // Width and height are judged together, so either both are set or neither is.
        const bool bad = CExportReservoirResolution::IsInvalid(v->esv_Width, v->esv_Height, 4);
        handle(bad, m_settings.jes_Height, v->esv_Height);
        return handle(bad, m_settings.jes_Width, v->esv_Width);
    }
    case ESV_FRAME_RATE:
        // The negated ranges here and for the aspect ratio refuse NaN too.
        return handle(!(v->esv_FrameRate >= 0.00001 && v->esv_FrameRate <= 100), m_settings.jes_FrameRate,
                      v->esv_FrameRate);
    case ESV_ASPECT:
        return handle(!(v->esv_AspectRatio >= 0.1 && v->esv_AspectRatio <= 10), m_settings.jes_AspectRatio,
                      v->esv_AspectRatio);
    case ESV_CONTENT:
        return handle(v->esv_Content != 0 && v->esv_Content != 1, m_settings.jes_Content, v->esv_Content);
    case ESV_INTERLACE:
        return handle(v->esv_Interlace < 0 || v->esv_Interlace > 2, m_settings.jes_FieldOrder, v->esv_Interlace);
    case ESV_CAPABILITIES:
        // This group can be read or checked but not set, and its three values are 0.
        if (action == ESV_SET)
            return E_FAIL;
        v->esv_AutoAspect = v->esv_AutoAspectAllowed = v->esv_Capabilities = 0;
        return S_OK;
    default:
        return E_FAIL;
    }
}

STDMETHODIMP CJpegVideoExport::ShowSettingsDialog(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    // From the export: the audio encoder and the recording corrections are not offered.
    JpegConfigControlState state = DefaultJpegConfigControlState();
    JpegConfigStateByte(state, kJpegStateJitter) = 2;
    JpegConfigStateByte(state, kJpegStateSampleCorrection) = 2;
    // The dialog works on a copy, and the result goes through SetStatus, which checks and applies
    // it like settings from outside. After a cancel m_settings is unchanged.
    JpegExportSettings settings = m_settings;
    CExportJpegConfigDlg dialog;
    const INT_PTR answer = dialog.EditSettings(&settings, &state);
    if (answer == IDCANCEL)
        return 1;
    if (answer != IDOK)
        return E_FAIL;
    return SetStatus(&settings, sizeof settings, 0);
}

STDMETHODIMP CJpegVideoExport::SetColorFormat(GUID subtype, uint32_t, uint32_t) {
    // Only answers whether a format can be taken and stores nothing; the format in use comes from
    // the pictures themselves. RGB24 is compared as a whole GUID because it has no four-character
    // code.
    const DWORD fourcc = FourCCFromMediaSubtype(subtype);
    if (IsEqualGUID(subtype, MEDIASUBTYPE_RGB24) || fourcc == kYUY2 || fourcc == kYV12)
        return S_OK;
    return 1;
}

// ---- capture operations ----

HRESULT CJpegVideoExport::SetAndRewriteSampleRate(int32_t rate) {
    // Stores the new rate and writes nothing yet. The next RewriteHeaders, at the latest the one
    // in FinalizeFile, sees that it differs from the rate in the file and patches the wave format.
    if (!(m_header.jpgvh_ulFlags & WOXV_FLAG_AVI))
        return E_FAIL;
    m_rateOverride = rate;
    TraceLog("%s(%ld) CJpegVideoExport::SetAndRewriteSampleRate( %ld )\n", __FILE__, __LINE__, rate);
    return S_OK;
}

int32_t CJpegVideoExport::GetDiskLoad() {
    const int32_t load = m_loadCount ? int32_t(m_loadSum / double(m_loadCount) * 100) : 0;
    m_loadSum = 0;
    m_loadCount = 0;
    return load;
}

// Reading the peak resets it, including the read for the log line in WriteVideoFrame.
int32_t CJpegVideoExport::TakePeakDiskLoad() {
    const int32_t peak = m_loadPeak;
    m_loadPeak = 0;
    return peak;
}

// ---- trimming and splitting ----

HRESULT CJpegVideoExport::TrimEndOfFile(int64_t keep, CWOXVFileInfo* next, CSubFileWriter* nextSubFile) {
    // Shortens the open file to keep video frames and cuts the sound to match. Chunks that stay
    // are moved together towards the front, and those behind the cut go to the next file if there
    // is one and are dropped otherwise. The tables are adjusted at the end; the bytes left over
    // are cut off by FinalizeFile.
    if (!m_info || !m_info->table)
        return E_FAIL;
    const DWORD started = m_clock();
    CWOXVFileInfo* info = m_info;
    info->Lock();
    // Releases the lock on each of the many ways out.
    struct Unlock {
        CWOXVFileInfo* info;
        ~Unlock() { info->Unlock(); }
    } unlock{info};
    HANDLE f = info->file;
    CWOXVFrameTable& t = *info->table;
    // If the next file cannot be used, trimming goes on without it and the surplus is lost rather
    // than moved.
    if (next) {
        const char* why = nullptr;
        if (next->file == INVALID_HANDLE_VALUE)
            why = "ERROR invalid file handle for next file";
        else if (R64Seek(next->file, next->writePosition, FILE_BEGIN) != next->writePosition)
            why = "ERROR failed to seek to start of auio/video frames for next file";
        else if (!next->table)
            why = "ERROR no frame table for next file";
        if (why) {
            TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  %s:  %s\n", __FILE__, __LINE__, why, next->name.c_str());
            next = nullptr;
        }
    }
    const int64_t nv = t.NumVideoFrames(), na = t.NumAudioFrames();
    keep = std::clamp<int64_t>(keep, 0, nv);
    // Sound positions are measured from the first buffer, so that they can be compared with video
    // lengths, which start at 0.
    const int64_t first = na ? t.audio.front().startSample : 0;
    const int64_t videoLength = FramesToSamples(nv, 1);
    int64_t target = FramesToSamples(keep, 1);
    const int64_t audioLength = na ? t.audio.back().startSample + int64_t(t.audio.back().sampleCount) - first : 0;
    TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  INFO video length = %I64d (%I64d video frames), audio length "
             "= %I64d (%I64d audio frames)\n",
             __FILE__, __LINE__, videoLength, nv, audioLength, na);
    // L is the length that remains in samples, k the last sound entry that stays and E the end of
    // that entry. At 25 frames per second and 48 kHz, 250 frames ask for 480000 samples.
    int64_t L = std::min(target, audioLength), k = -1, E = 0;
    if (na > 0) {
        for (int64_t j = na - 1; j >= 0; --j) {
            const WOXVAudioEntry& e = t.audio[size_t(j)];
            if (e.position < 0 || e.startSample < 0 || e.sampleCount == 0xFFFFFFFFu) {
                TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR audio frame %I64d is invalid\n", __FILE__,
                         __LINE__, j);
                continue;
            }
            // Searching from the end, the first buffer that starts before the cut is the last one
            // to stay. The very first buffer is taken in any case, so some sound remains.
            if (e.startSample - first < L || j == 0) {
                k = j;
                E = e.startSample - first + int64_t(e.sampleCount);
                break;
            }
        }
        if (k >= 0) {
            if (E < L)
                L = E;
            // The sound ends before the picture, so frames are given up until they fit: with sound
            // up to 479000 samples, 250 frames need 480000 and are too long, while 249 need 478080
            // and fit. The cut moves there as well.
            if (target > E) {
                while (keep > 0 && FramesToSamples(keep, 1) > E)
                    --keep;
                target = FramesToSamples(keep, 1);
                L = std::min(L, target);
            }
        }
    }
    const int64_t audioKept = k + 1;
    TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  INFO removing %I64d video frames, %I64d audio frames and "
             "%I64d samples from audio frame %I64d.\n\tNew file length will be %I64d (%I64d video frames and %I64d "
             "audio frames)\n",
             __FILE__, __LINE__, nv - keep, na - audioKept, E - L, k, L, keep, audioKept);
    const bool audioChanges = audioKept != na || E != L;
    if (keep == nv && !audioChanges) {
        TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  INFO nothing to trim\n", __FILE__, __LINE__);
        return S_OK;
    }
    // Where the first chunk that moves or goes lies.
    int64_t readStart = INT64_MAX;
    if (keep < nv) {
        const WOXVVideoEntry e = t.VideoFrameTableEntry(keep);
        if (e.position >= 0)
            readStart = e.position;
        else if (keep > 0 || !IsDroppedEntry(t.video, size_t(keep))) {
            TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR cannot find position in file of first video "
                     "frame to be removed (frame %I64d)\n",
                     __FILE__, __LINE__, keep);
            return E_FAIL;
        }
    }
    if (audioChanges) {
        // If the cut falls inside buffer k, work begins at that buffer, since its end also goes to
        // the next file; otherwise at the one behind it.
        const int64_t j = E > L ? k : k + 1;
        if (j >= 0 && j < na)
            readStart = std::min(readStart, t.audio[size_t(j)].position);
    }
    if (readStart == INT64_MAX) {
        TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR read start pos not found\n", __FILE__, __LINE__);
        return E_FAIL;
    }
    // One buffer for the largest chunk of either kind serves the whole loop.
    const uint32_t bufferSize = std::max(t.MaxVideoFrameSize(), t.MaxAudioFrameSize());
    if (bufferSize == 0) {
        TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR max frame size zero\n", __FILE__, __LINE__);
        return E_FAIL;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(bufferSize);
    } catch (const std::bad_alloc&) {
        TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  failed to allocate frame buffer of %ld bytes\n",
                 __FILE__, __LINE__, int32_t(bufferSize));
        return E_OUTOFMEMORY;
    }
    // The chunks at or behind the read start, in file order (dropped entries have none).
    struct Item {
        int64_t position;
        bool video;
        int64_t index;
    };
    std::vector<Item> items;
    for (int64_t i = 0; i < nv; ++i)
        if (!IsDroppedEntry(t.video, size_t(i)) && t.video[size_t(i)].position >= readStart)
            items.push_back({t.video[size_t(i)].position, true, i});
    for (int64_t j = 0; j < na; ++j)
        if (t.audio[size_t(j)].position >= readStart)
            items.push_back({t.audio[size_t(j)].position, false, j});
    // The order in the file matters: as chunks only move forward and are visited from front to
    // back, writing at W cannot reach a chunk that has not been read yet.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.position < b.position; });
    int64_t W = readStart;
    std::vector<int64_t> lostAudio;
    // Fails when there is no next file. It does not advance the next file's position; the callers
    // do that after a success.
    auto writeNext = [&](const uint8_t* data, uint32_t size) {
        return next && R64Seek(next->file, next->writePosition, FILE_BEGIN) == next->writePosition &&
               WoxvWriteAll(next->file, data, size);
    };
    for (const Item& item : items) {
        if (item.video) {
            const size_t i = size_t(item.index);
            const WOXVVideoEntry e = t.video[i];
            const bool stays = item.index < keep, moves = !stays && next;
            if (!stays && !moves)
                continue;
            // Already in the right place, so nothing is read or written.
            if (stays && e.position == W) {
                W += e.sztSize;
                continue;
            }
            const bool read = e.sztSize <= bufferSize && WoxvReadAt(f, e.position, buffer.data(), e.sztSize);
            if (!read)
                TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR read failed for video frame %I64d (Pos "
                         "%I64ld, Size %ld, bytes read = %ld) - GetLastError() = %u\n",
                         __FILE__, __LINE__, item.index, e.position, int32_t(e.sztSize), 0, unsigned(GetLastError()));
            if (stays) {
                // A frame that cannot be moved becomes a dropped entry of the frame before it.
                const bool ok = read && WoxvWriteAt(f, W, buffer.data(), e.sztSize);
                // Entries that share this chunk have to follow it to its new place, or in case of
                // failure to the frame before.
                size_t j = i + 1;
                const int64_t newPosition = ok ? W : (i > 0 ? t.VideoFrameTableEntry(int64_t(i) - 1).position : -1);
                while (j < t.video.size() && IsDroppedEntry(t.video, j) && t.video[j].position == e.position)
                    t.video[j++].position = newPosition;
                if (ok) {
                    t.video[i].position = W;
                    W += e.sztSize;
                } else {
                    TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR failed to write video frame %I64d (pos "
                             "= %I64d, size = %ld) to file %s\n",
                             __FILE__, __LINE__, item.index, W, int32_t(e.sztSize), info->name.c_str());
                    t.video[i] = WOXVVideoEntry{std::max<int64_t>(newPosition, 0), 0};
                }
            } else {
                const int64_t at = next->writePosition;
                if (read && writeNext(buffer.data(), e.sztSize)) {
                    next->table->AppendVideoEntry(at, e.sztSize);
                    next->writePosition += e.sztSize;
                } else if (next->table->NumVideoFrames() > 0) {
                    const WOXVVideoEntry last = next->table->VideoFrameTableEntry(next->table->NumVideoFrames() - 1);
                    next->table->AppendVideoEntry(last.position, 0);
                }
            }
            continue;
        }
        const int64_t j = item.index;
        const WOXVAudioEntry e = t.audio[size_t(j)];
        const bool stays = j <= k;
        // The buffer that contains the cut stays whole in this file, and its samples behind the
        // cut are written to the next file as a chunk of their own.
        const bool tail = next && j == k && E > L;
        const bool moves = next && (j > k || tail);
        if (!stays && !moves)
            continue;
        bool read = false;
        // A chunk that is in place and goes nowhere else need not be read.
        if (!(stays && e.position == W) || moves) {
            read = e.sztSize <= bufferSize && WoxvReadAt(f, e.position, buffer.data(), e.sztSize);
            if (!read)
                TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR read failed for audio frame %I64d (Pos "
                         "%I64ld, Size %ld, bytes read = %ld) - GetLastError() = %u\n",
                         __FILE__, __LINE__, j, e.position, int32_t(e.sztSize), 0, unsigned(GetLastError()));
        }
        if (stays) {
            if (e.position == W) {
                W += e.sztSize;
            } else if (read && WoxvWriteAt(f, W, buffer.data(), e.sztSize)) {
                t.audio[size_t(j)].position = W;
                W += e.sztSize;
            } else {
                // The table is not shortened inside the loop, because the items refer to entries
                // by index.
                lostAudio.push_back(j);
            }
        }
        if (moves && read) {
            const uint8_t* data = buffer.data();
            uint32_t size = e.sztSize;
            int64_t start = e.startSample;
            uint32_t count = e.sampleCount;
            if (tail) {
                // The samples behind the cut get a chunk header of their own in front of them.
                count = uint32_t(E - L);
                const uint32_t bytes = WaveBytes(count);
                const uint32_t skip = 32 + WaveBytes(e.sampleCount - count);
                if (skip + bytes > e.sztSize)
                    continue;
                // The new head goes over the 32 bytes in front of the samples. With 1920 stereo
                // samples and 500 behind the cut, it starts at byte 5680 and the samples at 5712.
                // This destroys part of the buffer, so the whole chunk must have been written to
                // its new place in this file before.
                uint8_t* h = buffer.data() + skip - 32;
                start = first + L;
                WriteWoxvAudioFrameHead(start, count, bytes, h);
                data = h;
                size = 32 + bytes;
            }
            const int64_t at = next->writePosition;
            if (writeNext(data, size)) {
                next->table->AppendAudioEntry(at, size, start, count);
                next->writePosition += size;
                // The separate sound file takes the bare samples, without the 32 bytes of head.
                if (nextSubFile &&
                    FAILED(nextSubFile->ProcessBuffer(const_cast<uint8_t*>(data) + 32, size - 32)))
                    TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR failed to write subfile for buffer of "
                             "file %s\n",
                             __FILE__, __LINE__, next->name.c_str());
            } else {
                TraceLog("%s(%ld) CJpegVideoExport::TrimEndOfFile:  ERROR failed to write audio frame %I64d (pos = "
                         "%I64d, size = %ld)\n",
                         __FILE__, __LINE__, j, at, int32_t(size));
            }
        }
    }
    m_writePosition = W;
    info->writePosition = W;
    t.RemoveVideoEntries(keep, nv - keep);
    t.RemoveAudioEntries(audioKept, na - audioKept);
    // Removing from the back keeps the smaller indices valid.
    for (auto it = lostAudio.rbegin(); it != lostAudio.rend(); ++it)
        t.RemoveAudioEntries(*it, 1);
    // Tells FinalizeFile that stale bytes may lie behind the new end.
    m_trimmed = true;
    TraceLog("--------- Time for Trim %ld ms\n", int32_t(m_clock() - started));
    return S_OK;
}

STDMETHODIMP CJpegVideoExport::SplitFile() {
    if (!m_info)
        return E_FAIL;
    CWOXVFileInfo* info = m_info;
    // FinalizeFile releases the writer's reference while the file is still locked and used here,
    // so an extra one is held. The functions called below lock the same file again, so the lock
    // has to allow that on one thread.
    info->AddRef();
    info->Lock();
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", m_fileName.c_str());
    HRESULT hr = MakeNextNumberedFileName(name, false);
    CWOXVFileInfo* next = nullptr;
    R64ListInfo *root = nullptr, *frames = nullptr;
    CSubFileWriter* sub = nullptr;
    if (FAILED(hr)) {
        TraceLog("%s(%ld) CJpegVideoExport::SplitFile:  ERROR GetNextFileName failed\n", __FILE__, __LINE__);
    } else {
        // A separate sound file is requested only if the current file has one.
        hr = InitFile(name, &next, &root, &frames, &sub, m_subFile != nullptr);
        if (FAILED(hr) || !next) {
            TraceLog("%s(%ld) CJpegVideoExport::SplitFile:  ERROR InitFile failed\n", __FILE__, __LINE__);
            if (next)
                next->Release();
            next = nullptr;
            R64Free(&root);
            R64Free(&frames);
            delete sub;
            sub = nullptr;
            hr = E_FAIL;
        }
    }
    // Runs even when no new file could be made: the current file is brought to equal lengths of
    // picture and sound and closed properly. Passing the full frame count means that just the
    // overhang of the longer one goes to the next file.
    TrimEndOfFile(info->NumVideoFrames(), next, sub);
    const HRESULT closed = FinalizeFile(m_tablesAtFinish);
    if (FAILED(closed) && SUCCEEDED(hr))
        hr = closed;
    if (next) {
        // No picture is at hand here, so a header is made up from the file's own format for
        // InitializeFile to set up its work bitmaps.
        BITMAPINFOHEADER frame{};
        frame.biSize = sizeof frame;
        frame.biWidth = int32_t(m_header.jpgvh_ulWidth);
        frame.biHeight = int32_t(m_header.jpgvh_ulHeight);
        frame.biPlanes = 1;
        const uint32_t c = m_header.jpgvh_ulColorFormat;
        frame.biCompression = c;
        frame.biBitCount = c == BI_RGB ? 24 : IsPlanarJpegFormat(c) ? 12 : IsPackedJpegFormat(c) ? 16 : 0;
        // Rows are padded to 4 bytes: 720 pixels of 24 bits give (17280 + 31) / 8 = 2163, and
        // clearing the low two bits leaves 2160.
        frame.biSizeImage = DWORD(((frame.biWidth * frame.biBitCount + 31) / 8 & ~3) * frame.biHeight);
        // Works only because FinalizeFile has cleared the open state. If it fails, the new file's
        // parts still belong to this function and are freed below.
        hr = InitWriteAudioVideo(next, root, frames, sub, &frame);
        if (FAILED(hr)) {
            TraceLog("%s(%ld) CJpegVideoExport::SplitFile:  ERROR InitWriteAudioVideo failed\n", __FILE__, __LINE__);
            next->Release();
            R64Free(&root);
            R64Free(&frames);
            delete sub;
        } else {
            const uint64_t zero = 0;
            AddFile(name, &zero);
        }
    }
    // The lock is given back before the reference, since the release may delete the object.
    info->Unlock();
    info->Release();
    return hr;
}
