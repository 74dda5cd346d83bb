// The wave-file reader: RIFF parsing, conversion through the Audio Compression Manager into
// 16-bit PCM, and the continuation cache that lets consecutive reads go on without seeking.
#include "Formate/import/AudioReader.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "RuViCore/SampleConvert.h"
#include "core/ComponentLibrary.h"
#include "core/Logger.h"
#include "imaging/WaveDecoder.h"

#include <msacmdrv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>

namespace {

constexpr int32_t kSharedBufferBytes = 65536;
// This is 64512, 1024 bytes below the shared buffer size. A request that reaches it gets no extra
// source chunk in GetAudioBuffer, so the converted piece stays near this size.
constexpr int32_t kMaxOutputPiece = 0xFC00;
constexpr int32_t kMaxReadChunk = 2048;
// Conversions in a row that take input and give nothing before the read gives up (silence).
constexpr int32_t kMaxIdleConversions = 64;
constexpr TMemoryType kTemporaryMemory = 12;

std::mutex g_ReadLock; // guards the shared buffers and every read of every wave-file reader
// Both buffers are allocated on the first open and then kept. The prepared stream header of every
// open reader points at them, so they must not be moved or replaced while a stream is open.
uint8_t* g_SourceBuffer = nullptr;
uint8_t* g_OutputBuffer = nullptr;

// Works byte by byte, so neither the alignment of p nor the byte order of the machine matters: 10
// 27 00 00 gives 10000.
uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes g_ReadLock itself, and std::mutex is not recursive, so the caller must not hold it. Each
// pointer is tested on its own, so a retry after one failed allocation asks only for the missing
// buffer.
bool EnsureSharedBuffers() {
    std::lock_guard<std::mutex> guard(g_ReadLock);
    if (!g_SourceBuffer)
        g_SourceBuffer = static_cast<uint8_t*>(CoreAlloc(kSharedBufferBytes, kTemporaryMemory));
    if (!g_OutputBuffer)
        g_OutputBuffer = static_cast<uint8_t*>(CoreAlloc(kSharedBufferBytes, kTemporaryMemory));
    return g_SourceBuffer && g_OutputBuffer;
}

void Narrow8(int16_t* destination, const uint8_t* source, int32_t samples) {
    // Unsigned bytes: flip the sign in the output's first half, then widen in place backwards.
    auto* bytes = reinterpret_cast<uint8_t*>(destination);
    // memmove lets the source overlap the destination. The destination needs room for two bytes
    // per sample, and the raw bytes occupy only the first half of it.
    std::memmove(bytes, source, static_cast<size_t>(samples));
    FlipSign8(bytes, samples);
    Convert8To16(destination, bytes, samples, 8, 0);
}

void Narrow24(int16_t* destination, const uint8_t* source, int32_t samples) {
    // The converter is given a count of source bytes, not samples: 100 samples are 300 bytes.
    Convert24To16(destination, source, samples * 3);
}

// Keeps the upper half of each sample without rounding: 0x12345678 becomes 0x1234.
void Narrow32(int16_t* destination, const int32_t* source, int32_t samples) {
    for (int32_t i = 0; i < samples; ++i)
        destination[i] = static_cast<int16_t>(source[i] >> 16);
}

void NarrowFloat(int16_t* destination, const float* source, int32_t samples) {
    ConvertFloatTo16(destination, source, samples);
}

} // namespace

void RegisterAcmSampleNarrowers() {
    // The table is static, so the pointer handed over stays valid after this function returns, and
    // repeated calls pass the same address.
    static const AcmSampleNarrowers kNarrowers{Narrow8, Narrow24, Narrow32, NarrowFloat};
    acmSetSampleNarrowers(&kNarrowers);
}

// A value of -1 means the question has not been put yet. Threads that arrive together may each ask
// and store an answer. After that the value is fixed for the process, even if a driver is added
// later.
int32_t GetLargestAcmFormatSize() {
    static std::atomic<int32_t> s_Largest{-1};
    int32_t value = s_Largest.load();
    if (value < 0) {
        DWORD size = 0;
        if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &size) != MMSYSERR_NOERROR)
            size = sizeof(WAVEFORMATEX);
        // The floor also covers a successful answer that is smaller than the basic header, so
        // callers can rely on a whole WAVEFORMATEX fitting.
        value = static_cast<int32_t>(std::max<DWORD>(size, sizeof(WAVEFORMATEX)));
        s_Largest.store(value);
    }
    return value;
}

// ---- CWaveFormatExDyn -------------------------------------------------------------------------

CWaveFormatExDyn::CWaveFormatExDyn(int32_t maximum) {
    // CACMReader passes -1 and so gets the largest driver format plus one more header. If the
    // allocation fails m_Format stays null, which Parse checks before it uses the holder.
    if (maximum <= 0)
        maximum = GetLargestAcmFormatSize();
    if (Allocate(maximum + static_cast<int32_t>(sizeof(WAVEFORMATEX)), 0))
        SetDefault();
}

CWaveFormatExDyn::~CWaveFormatExDyn() {
    std::free(m_Format);
}

void CWaveFormatExDyn::SetDefault() {
    if (!m_Format)
        return;
    // Clearing the whole capacity, not just the header, also sets cbSize to zero and removes extra
    // bytes left by an earlier format.
    std::memset(m_Format, 0, static_cast<size_t>(m_Capacity));
    m_Format->wFormatTag = WAVE_FORMAT_PCM;
    m_Format->nChannels = 2;
    m_Format->nSamplesPerSec = 44100;
    m_Format->nAvgBytesPerSec = 176400;
    m_Format->nBlockAlign = 4;
    m_Format->wBitsPerSample = 16;
}

// Makes room for size bytes and always hands back a zeroed block, so earlier contents are lost
// even when nothing is reallocated. The block only grows unless flag 2 forces a new one. On
// failure the holder is empty, with capacity 0.
bool CWaveFormatExDyn::Allocate(int32_t size, uint32_t flags) {
    if (size < 0)
        size = GetLargestAcmFormatSize();
    size = std::max<int32_t>(size, sizeof(WAVEFORMATEX));
    if (!m_Format || m_Capacity < size || (flags & 2)) {
        std::free(m_Format);
        m_Format = static_cast<WAVEFORMATEX*>(std::malloc(static_cast<size_t>(size)));
        m_Capacity = m_Format ? size : 0;
        if (!m_Format)
            return false;
    }
    std::memset(m_Format, 0, static_cast<size_t>(m_Capacity));
    return true;
}

bool CWaveFormatExDyn::SetPCM(int32_t bits, int32_t rate, int32_t channels) {
    if (!Allocate(sizeof(WAVEFORMATEX), 0))
        return false;
    // With negative bits or rate the format stays all zero and the call still returns true;
    // IsValid then reports false. For 16 bits, 44100 Hz and 2 channels the block is 4 bytes and
    // the rate 176400 bytes a second.
    if (bits >= 0 && rate >= 0) {
        m_Format->wFormatTag = WAVE_FORMAT_PCM;
        m_Format->nChannels = static_cast<WORD>(channels);
        m_Format->nSamplesPerSec = static_cast<DWORD>(rate);
        m_Format->wBitsPerSample = static_cast<WORD>(bits);
        m_Format->nBlockAlign = static_cast<WORD>(bits * channels / 8);
        m_Format->nAvgBytesPerSec = static_cast<DWORD>(channels * (rate * bits / 8));
    }
    return true;
}

int32_t CWaveFormatExDyn::Size() const {
    return m_Format ? static_cast<int32_t>(sizeof(WAVEFORMATEX)) + m_Format->cbSize : 0;
}

// Tag 0 is what Allocate leaves behind, so a holder that was cleared but never filled counts as
// invalid.
bool CWaveFormatExDyn::IsValid() const {
    return m_Format && m_Format->wFormatTag != 0;
}

// Describes the 16-bit PCM that the source is converted to, with rate and channels unchanged. Mono
// at 22050 Hz gives a block of 2 bytes and 44100 bytes a second.
bool CWaveFormatExDyn::GetPCMTwin(WAVEFORMATEX* out) const {
    if (!m_Format || !out)
        return false;
    *out = WAVEFORMATEX{};
    out->wFormatTag = WAVE_FORMAT_PCM;
    out->nChannels = m_Format->nChannels;
    out->nSamplesPerSec = m_Format->nSamplesPerSec;
    out->wBitsPerSample = 16;
    out->nBlockAlign = static_cast<WORD>(2 * m_Format->nChannels);
    out->nAvgBytesPerSec = m_Format->nSamplesPerSec * 2 * m_Format->nChannels;
    return true;
}

// ---- CACMReader -------------------------------------------------------------------------------

IWOXBasicAudioReader* CreateACMReader() {
    RegisterAcmSampleNarrowers();
    return new (std::nothrow) CACMReader();
}

CACMReader::CACMReader() : m_Source(-1) {}

CACMReader::~CACMReader() {
    CloseAudio();
}

STDMETHODIMP CBasicAudioReaderBase::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWOXBasicAudioReader)) {
        *out = static_cast<IWOXBasicAudioReader*>(this);
        // The pointer handed out carries its own reference, which the caller has to give back
        // through Release.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CBasicAudioReaderBase::AddRef() {
    return ++m_Refs;
}

STDMETHODIMP_(ULONG) CBasicAudioReaderBase::Release() {
    // The count is kept in a local because m_Refs no longer exists once the object has deleted
    // itself.
    const ULONG left = --m_Refs;
    if (left == 0)
        delete this;
    return left;
}

// Fills the source format, the output format, the data range and the length, and on success leaves
// the file open in m_File. Callers run CloseAudio first, because the assignment to m_File would
// otherwise lose a handle still open.
HRESULT CACMReader::Parse(const char* path) {
    if (!path || !*path || !m_Source.Format())
        return E_FAIL;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return E_FAIL;
    // Until m_File takes the handle at the very end, CloseAudio knows nothing of it, so each
    // failing exit after the open has to go through here.
    auto fail = [&]() {
        CoreFileClose(file);
        return E_FAIL;
    };
    // A recording cut short still holds its audio up to the end of the file.
    CWaveDecoder wave;
    if (!wave.Open(RiffMmio(file), false) || wave.DataBeforeFormat())
        return fail();
    const TWaveFormat& stored = wave.Format();
    // Any format up to the holder's capacity (the largest an installed driver describes).
    if (stored.chunkSize > int64_t(m_Source.Capacity()) || stored.chunkSize > int64_t(stored.stored.size()))
        return fail();
    // Asking for the present capacity reallocates nothing and only zeroes the block, so no bytes
    // of a previous file's format remain behind a shorter one.
    m_Source.Allocate(m_Source.Capacity(), 0);
    WAVEFORMATEX* f = m_Source.Format();
    ReadStoredWaveFormat(stored.stored.data(), stored.stored.size(), f);
    // A format chunk shorter than WAVEFORMATEX, such as the 16-byte PCM form, has no complete
    // cbSize field, so the extra size is set to zero.
    if (stored.stored.size() < sizeof(WAVEFORMATEX)) {
        f->cbSize = 0;
    } else {
        const size_t extra = stored.stored.size() - sizeof(WAVEFORMATEX);
        // cbSize may not claim more than the chunk holds. In a 40-byte chunk 22 bytes follow the
        // 18-byte header, so a cbSize of 30 becomes 22.
        f->cbSize = static_cast<WORD>(std::min<size_t>(f->cbSize, extra));
        std::memcpy(reinterpret_cast<uint8_t*>(f) + sizeof(WAVEFORMATEX),
                    stored.stored.data() + sizeof(WAVEFORMATEX), extra);
    }
    // These fields serve as divisors and step sizes later: the byte rate divides in the length
    // calculation below, and the block size steps through the data in GetAudioBuffer.
    if (f->nChannels == 0 || f->nBlockAlign == 0 || f->nSamplesPerSec == 0 || f->nAvgBytesPerSec == 0)
        return fail();

    // The length a "fact" chunk after the format gives.
    bool haveFact = false;
    DWORD factLength = 0;
    const TRiffForm& form = wave.Form();
    // The pointer difference turns the chunk found into its index. With "fmt " at index 0, the
    // search for "fact" starts at index 1.
    const size_t afterFormat = size_t(form.Find(RiffFourCC("fmt ")) - form.chunks.data()) + 1;
    uint8_t factBytes[4];
    if (const TRiffChunk* fact = form.Find(RiffFourCC("fact"), afterFormat);
        fact && fact->held >= 4 && wave.ReadAt(fact->offset, factBytes, 4) == 4) {
        factLength = ReadLe32(factBytes);
        haveFact = true;
    }

    m_DataOffset = wave.DataOffset();
    m_DataSize = wave.DataHeld();
    if (wave.DataCut()) {
        TraceLog("Wave file %s is cut short: %lld of its %lld data bytes are there.\n", path,
                 static_cast<long long>(wave.DataHeld()), static_cast<long long>(wave.DataSize()));
        haveFact = false; // the length is what the file holds
    }

    m_Parsed = true;
    // Has to come before the length calculation, which uses the output rate.
    m_Source.GetPCMTwin(&m_Output);
    // Without a usable "fact" value the length follows from the byte rate: 176400 data bytes at
    // 88200 bytes a second and 44100 Hz are 2 seconds, or 88200 frames.
    if (haveFact)
        m_SourceLength = factLength;
    else
        m_SourceLength = static_cast<int64_t>(static_cast<double>(m_DataSize) / f->nAvgBytesPerSec *
                                              m_Output.nSamplesPerSec);
    // m_SourceLength stays at the file's rate, while m_Length counts at the rate delivered. They
    // part only when OpenAudio falls back to 44100 Hz.
    m_Length = m_SourceLength;
    m_File = file;
    return S_OK;
}

// Tells whether a driver can convert the file, without keeping anything open; a file this reader
// had open is closed too. The result is 0 for convertible, 1 for a readable file with no converter
// and E_FAIL otherwise. Both 0 and 1 pass SUCCEEDED, so compare the value itself.
STDMETHODIMP CACMReader::CheckAudioFile(const char* path) {
    RegisterAcmSampleNarrowers();
    CloseAudio();
    if (Parse(path) != S_OK) {
        CloseAudio();
        return E_FAIL;
    }
    const MMRESULT r =
        acmStreamOpen(nullptr, nullptr, m_Source.Format(), &m_Output, nullptr, 0, 0, ACM_STREAMOPENF_QUERY);
    CloseAudio();
    return r == MMSYSERR_NOERROR ? 0 : 1;
}

STDMETHODIMP CACMReader::OpenAudio(const char* path, const WOXAudioReaderState*, int32_t, IUnknown*) {
    // The stream header prepared below points at the shared buffers, so they have to exist first.
    if (!EnsureSharedBuffers())
        return E_OUTOFMEMORY;
    CloseAudio();
    if (Parse(path) != S_OK) {
        CloseAudio();
        return E_FAIL;
    }
    // The file's own rate is tried first. Only if no driver offers that is the output switched to
    // 44100 Hz, with channels and sample size unchanged.
    if (acmStreamOpen(&m_Stream, nullptr, m_Source.Format(), &m_Output, nullptr, 0, 0, 0) !=
        MMSYSERR_NOERROR) {
        // Saved before the output format is overwritten, since the length is rescaled from it:
        // 16000 frames at 8000 Hz become 88200 at 44100 Hz.
        const DWORD sourceRate = m_Output.nSamplesPerSec;
        m_Output.nSamplesPerSec = 44100;
        m_Output.nAvgBytesPerSec = 44100u * m_Output.nBlockAlign;
        if (acmStreamOpen(&m_Stream, nullptr, m_Source.Format(), &m_Output, nullptr, 0, 0, 0) !=
            MMSYSERR_NOERROR) {
            CloseAudio();
            return E_FAIL;
        }
        // Length and positions are counted at the rate delivered.
        m_Length = sourceRate ? m_SourceLength * 44100 / sourceRate : 0;
    }
    m_Header = ACMSTREAMHEADER{};
    m_Header.cbStruct = sizeof(ACMSTREAMHEADER);
    m_Header.pbSrc = g_SourceBuffer;
    m_Header.cbSrcLength = kSharedBufferBytes;
    m_Header.pbDst = g_OutputBuffer;
    m_Header.cbDstLength = kSharedBufferBytes;
    if (acmStreamPrepareHeader(m_Stream, &m_Header, 0) != MMSYSERR_NOERROR) {
        CloseAudio();
        return E_FAIL;
    }
    // The unit of reading is at least 256 bytes and at least one source block: a block of 4 gives
    // 256, a block of 1024 gives 1024.
    m_ReadChunk = m_Source.BlockAlign() > 256 ? m_Source.BlockAlign() : 256;
    // No offset equals -1, so the first conversion always carries the start flag.
    m_DecoderEnd = -1;
    DWORD chunkOutput = 0;
    // If this call fails chunkOutput stays 0. Cache slots are then created with one byte and grow
    // when surplus output arrives.
    acmStreamSize(m_Stream, static_cast<DWORD>(m_ReadChunk + 16), &chunkOutput, ACM_STREAMSIZEF_SOURCE);
    m_ChunkOutput = static_cast<int32_t>(chunkOutput);
    return S_OK;
}

// Leaves m_LiveSlots alone, so the caller has to correct the count.
void CACMReader::FreeSlot(CacheSlot& slot) {
    std::free(slot.buffer);
    slot = CacheSlot{};
}

// Can be called repeatedly and in any state, as every handle is tested and then cleared. The
// parsed formats and lengths survive, so GetAudioInfo and GetAudioFileDetails still answer after a
// close.
STDMETHODIMP CACMReader::CloseAudio() {
    if (m_File) {
        CoreFileClose(m_File);
        m_File = nullptr;
    }
    if (m_Stream) {
        // The header has to be unprepared while the stream is still open. After a failed prepare
        // the flag is not set and this step is skipped.
        if (m_Header.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)
            acmStreamUnprepareHeader(m_Stream, &m_Header, 0);
        acmStreamClose(m_Stream, 0);
        m_Stream = nullptr;
    }
    m_Header = ACMSTREAMHEADER{};
    for (CacheSlot& slot : m_Slots)
        FreeSlot(slot);
    m_LiveSlots = 0;
    return 0;
}

void CACMReader::GetSourceFormatName(char* out, size_t size) const {
    if (!out || size == 0)
        return;
    // The result is an empty string if the lookup below fails.
    out[0] = '\0';
    ACMFORMATTAGDETAILSA details{};
    details.cbStruct = sizeof(details);
    const WORD tag = m_Source.FormatTag();
    // Float sources are looked up under the PCM tag and so carry the PCM name.
    details.dwFormatTag = tag == WAVE_FORMAT_IEEE_FLOAT ? WAVE_FORMAT_PCM : tag;
    if (acmFormatTagDetailsA(nullptr, &details, ACM_FORMATTAGDETAILSF_FORMATTAG) != MMSYSERR_NOERROR)
        return;
    // A name that begins with this text, in any letter case, is cut right after it and ends in a
    // full stop. The size minus one leaves out the terminating zero.
    static const char kVendor[] = "Lernout & H";
    if (strncasecmp(details.szFormatTag, kVendor, sizeof(kVendor) - 1) == 0)
        std::snprintf(details.szFormatTag + sizeof(kVendor) - 1,
                      sizeof(details.szFormatTag) - sizeof(kVendor) + 1, ".");
    std::snprintf(out, size, "%s", details.szFormatTag);
}

STDMETHODIMP CACMReader::GetAudioInfo(WOXAudioReaderInfo* info, int32_t) {
    if (!info)
        return E_POINTER;
    if (!m_Parsed)
        return E_FAIL;
    info->ari_Kind = ARI_KIND_WAVE;
    info->ari_Flags = 0;
    info->ari_Reserved = 0;
    info->ari_Length = m_Length;
    // The format reported is the one delivered by GetAudioBuffer, while the description below
    // names the format stored in the file.
    std::memcpy(&info->ari_Format, &m_Output, sizeof(WAVEFORMATEX));
    std::memset(info->ari_FormatPad, 0, sizeof(info->ari_FormatPad));
    info->ari_ValidMask = ARI_VALID_WAVE;
    char name[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
    GetSourceFormatName(name, sizeof(name));
    // Whole kilobits, rounded down: 176400 bytes a second give 1411.
    const int32_t kbs = static_cast<int32_t>(m_Source.BytesPerSecond() * 8u / 1000u);
    std::snprintf(info->ari_Description, sizeof(info->ari_Description), "%s  %dkbs", name, kbs);
    return S_OK;
}

// There is nothing to set up, since each GetAudioBuffer call names its own position.
STDMETHODIMP CACMReader::BeginAudioRead(int32_t, int32_t) {
    return 0;
}

STDMETHODIMP CACMReader::EndAudioRead() {
    return 0;
}

STDMETHODIMP CACMReader::GetAudioFileDetails(void* details) {
    if (!details || *static_cast<uint32_t*>(details) == 0)
        return E_INVALIDARG;
    if (!m_Parsed)
        return E_FAIL;
    // The first field holds the size of the caller's structure. It is read before the copy below
    // writes over it, and it limits that copy, so a smaller structure receives only the leading
    // part.
    const uint32_t callerSize = *static_cast<uint32_t*>(details);
    WOXAudioFileDetails d{};
    d.afd_Length = m_Length;
    d.afd_DataEnd = m_DataOffset + m_DataSize;
    std::snprintf(d.afd_Container, sizeof(d.afd_Container), "%s", "Microsoft Wave");
    GetSourceFormatName(d.afd_FormatName, sizeof(d.afd_FormatName));
    // Unlike GetAudioInfo, this reports the source format, and only its basic header without the
    // extra bytes.
    std::memcpy(&d.afd_Format, m_Source.Format(), sizeof(WAVEFORMATEX));
    std::memcpy(details, &d, std::min<size_t>(callerSize, sizeof(d)));
    return S_OK;
}

// Turns a byte offset in the data into output frames by asking the driver how much the bytes
// before it would produce: 4096 output bytes at 4 bytes a frame are 1024 frames. A failed query
// gives 0, which also ends the backward search in GetAudioBuffer.
int64_t CACMReader::FramesBefore(int64_t sourceOffset) const {
    DWORD bytes = 0;
    if (sourceOffset <= 0 ||
        acmStreamSize(m_Stream, static_cast<DWORD>(std::min<int64_t>(sourceOffset, 0xFFFFFFFF)), &bytes,
                      ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        return 0;
    return bytes / std::max<WORD>(m_Output.nBlockAlign, 1);
}

// Takes start in output frames and the length in bytes. It first uses bytes cached by the read
// that ended at start, then converts from the file, then fills the rest with silence. Missing
// audio is therefore not an error, and S_OK does not mean that everything was decoded.
STDMETHODIMP CACMReader::GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t) {
    if (!g_SourceBuffer || !g_OutputBuffer || !m_File || !m_Stream || !buffer || bytes < 0 || start < 0)
        return E_FAIL;
    std::lock_guard<std::mutex> guard(g_ReadLock);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t wanted = bytes;
    const int32_t outAlign = std::max<WORD>(m_Output.nBlockAlign, 1);
    const int32_t sourceAlign = std::max<WORD>(m_Source.BlockAlign(), 1);

    // Age the slots, then look for one that continues at this position.
    for (CacheSlot& slot : m_Slots)
        if (slot.used && --slot.age < 0) {
            FreeSlot(slot);
            --m_LiveSlots;
        }
    // A match needs exactly the frame where an earlier read ended. A freshly claimed slot holds
    // -1, which no valid start equals.
    CacheSlot* slot = nullptr;
    for (CacheSlot& s : m_Slots)
        if (s.used && s.nextPosition == start) {
            slot = &s;
            break;
        }
    int64_t offset = 0;
    int64_t skip = 0; // decoded bytes ahead of the position asked for
    if (slot) {
        // The lifetime grows with the number of live slots. With three live, an untouched slot
        // lasts six more reads and is freed on the seventh.
        slot->age = 2 * m_LiveSlots;
        const int32_t take = std::min(slot->leftover, wanted);
        std::memcpy(out, slot->buffer, static_cast<size_t>(take));
        // The remaining bytes move to the front because cached output is always taken from the
        // start of the buffer.
        std::memmove(slot->buffer, slot->buffer + take, static_cast<size_t>(slot->leftover - take));
        slot->leftover -= take;
        out += take;
        wanted -= take;
        // This source offset lies behind the cached output, so conversion goes on only after the
        // leftover is used up. If the leftover covers the request, the offset is stored back
        // unchanged.
        offset = slot->sourceOffset;
    } else {
        // With all slots taken or no memory, slot stays null. The read still works, but its
        // surplus is dropped and the next read has to seek.
        for (CacheSlot& s : m_Slots)
            if (!s.used) {
                s.buffer =
                    static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max(m_ChunkOutput, 1))));
                if (!s.buffer)
                    break;
                s.used = true;
                s.nextPosition = -1;
                s.leftover = 0;
                s.capacity = std::max(m_ChunkOutput, 1);
                ++m_LiveSlots;
                s.age = 2 * m_LiveSlots;
                slot = &s;
                break;
            }
        // Also keeps a zero length from becoming a divisor below.
        if (m_Length <= 0) {
            offset = m_DataSize; // nothing to decode: silence
        } else {
            // Assumes an even data rate, then rounds down to a block. With 100000 bytes, 200000
            // frames and 512-byte blocks, frame 50001 gives byte 25000 and so offset 24576. If the
            // driver counts 49152 frames before it, 849 frames are skipped, which is 3396 bytes at
            // 4 bytes a frame.
            const long double estimate = static_cast<long double>(m_DataSize) * start / m_Length;
            offset = std::min<int64_t>(static_cast<int64_t>(estimate), m_DataSize);
            offset -= offset % sourceAlign;
            // Start in the block that holds the position and drop the frames before it.
            int64_t first = FramesBefore(offset);
            while (first > start && offset > 0) {
                offset -= sourceAlign;
                first = FramesBefore(offset);
            }
            skip = (start - first) * outAlign;
        }
    }

    int32_t idleConversions = 0;
    while (wanted > 0 && offset < m_DataSize) {
        // The bytes to skip have to be produced as well, so they count towards the request.
        // Anything above the cap is left to further passes.
        const int32_t ask = static_cast<int32_t>(std::min<int64_t>(wanted + skip, kMaxOutputPiece));
        DWORD sourceBytes = 0;
        acmStreamSize(m_Stream, static_cast<DWORD>(ask), &sourceBytes, ACM_STREAMSIZEF_DESTINATION);
        // Zero means the driver gave no estimate, and one chunk is tried. Otherwise an extra chunk
        // is added, because a block-aligned conversion uses only whole blocks and could fall
        // short.
        if (sourceBytes == 0)
            sourceBytes = static_cast<DWORD>(m_ReadChunk);
        else if (ask < kMaxOutputPiece)
            sourceBytes += static_cast<DWORD>(m_ReadChunk);
        const int32_t toRead = static_cast<int32_t>(
            std::min<int64_t>({static_cast<int64_t>(sourceBytes), kSharedBufferBytes, m_DataSize - offset}));
        // Needed on every pass: offset advances by the bytes converted, not the bytes read, so the
        // file position may be ahead. Another cached position may also have moved it.
        if (mmioSeek(m_File, static_cast<LONG>(m_DataOffset + offset), SEEK_SET) < 0)
            break;
        const LONG got = mmioRead(m_File, reinterpret_cast<HPSTR>(g_SourceBuffer), toRead);
        if (got <= 0)
            break;
        m_Header.cbSrcLength = static_cast<DWORD>(got);
        m_Header.cbDstLength = kSharedBufferBytes;
        // Cleared so that counts from the previous pass are not taken for results of this one.
        m_Header.cbSrcLengthUsed = m_Header.cbDstLengthUsed = 0;
        // A decoder that keeps state between calls starts afresh where the data does not follow on.
        const DWORD flags =
            ACM_STREAMCONVERTF_BLOCKALIGN | (offset != m_DecoderEnd ? ACM_STREAMCONVERTF_START : 0);
        const MMRESULT r = acmStreamConvert(m_Stream, &m_Header, flags);
        // One stream serves all slots, so this records where the decoder itself stands. Switching
        // between two positions therefore restarts it, as does an error, through -1.
        m_DecoderEnd = r == MMSYSERR_NOERROR ? offset + m_Header.cbSrcLengthUsed : -1;
        // When the idle limit is reached this test fails and control drops to the next one, where
        // the empty output leads to a larger chunk or ends the loop.
        if (r == MMSYSERR_NOERROR && m_Header.cbDstLengthUsed == 0 && m_Header.cbSrcLengthUsed > 0 &&
            ++idleConversions < kMaxIdleConversions) {
            offset += m_Header.cbSrcLengthUsed; // taken in, nothing out yet
            continue;
        }
        if (r != MMSYSERR_NOERROR || m_Header.cbDstLengthUsed == 0 || m_Header.cbSrcLengthUsed == 0) {
            // Too little source for one output block: read more once the chunk may grow.
            if (r == MMSYSERR_NOERROR && got == m_ReadChunk && m_ReadChunk < kMaxReadChunk &&
                offset + got < m_DataSize) {
                // The larger chunk is kept for later reads. Starting from 256 it can rise in steps
                // to 2048, and the same offset is then read again.
                m_ReadChunk += 256;
                continue;
            }
            break;
        }
        const uint8_t* produced = g_OutputBuffer;
        int64_t made = m_Header.cbDstLengthUsed;
        // With 3396 bytes to skip and 8192 produced, 4796 remain. If 4096 are wanted, 700 are
        // surplus and go to the slot. A skip longer than the piece carries over to the next pass.
        const int64_t dropped = std::min(skip, made);
        produced += dropped;
        made -= dropped;
        skip -= dropped;
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(made, wanted));
        std::memcpy(out, produced, static_cast<size_t>(take));
        out += take;
        wanted -= take;
        offset += m_Header.cbSrcLengthUsed;
        // A surplus arises only once the request is filled, so it also ends the loop.
        const int32_t surplus = static_cast<int32_t>(made - take);
        if (surplus > 0 && slot) {
            if (slot->leftover + surplus > slot->capacity) {
                auto* grown = static_cast<uint8_t*>(std::realloc(slot->buffer, slot->leftover + surplus));
                if (!grown)
                    break;
                slot->buffer = grown;
                slot->capacity = slot->leftover + surplus;
            }
            std::memcpy(slot->buffer + slot->leftover, produced + take, static_cast<size_t>(surplus));
            slot->leftover += surplus;
        }
    }
    if (wanted > 0)
        std::memset(out, 0, static_cast<size_t>(wanted)); // undecodable or past the end: silence
    if (slot) {
        slot->sourceOffset = offset;
        // Counted in frames: a 4096-byte read from frame 1000 at 4 bytes a frame sets 2024.
        // Silence counts too, so a reader running past the end still finds its slot.
        slot->nextPosition = start + bytes / outAlign;
    }
    return S_OK;
}

// ---- CL3CodecPLoader --------------------------------------------------------------------------

CL3CodecPLoader& CL3CodecPLoader::Instance() {
    // Built on first use and destroyed at program exit, which runs Unload.
    static CL3CodecPLoader s_Loader;
    return s_Loader;
}

CL3CodecPLoader::~CL3CodecPLoader() {
    Unload();
}

bool CL3CodecPLoader::Load() {
    // Drops an earlier registration first, so Load can be repeated without adding the driver
    // twice.
    Unload();
    // By full path in the component folder: a file of that name elsewhere is not ours.
    m_Module = LoadComponentLibrary("l3codecp.acm");
    if (!m_Module)
        return false;
    auto proc =
        reinterpret_cast<DRIVERPROC>(reinterpret_cast<void (*)()>(GetProcAddress(m_Module, "DriverProc")));
    // With the function flag the driver is registered by the address of its procedure, so the
    // module has to stay loaded as long as the driver is. A missing DriverProc is turned into an
    // error code and shares the failure path below.
    const MMRESULT r = proc ? acmDriverAddA(&m_Driver, m_Module, reinterpret_cast<LPARAM>(proc), 0,
                                            ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_GLOBAL)
                            : MMSYSERR_INVALPARAM;
    if (r != MMSYSERR_NOERROR) {
        // Codes without a text here fail without a log line.
        const char* text = nullptr;
        switch (r) {
        case 3:
            text = "The driver is not enabled.\n";
            break;
        case 5:
            text = "The specified handle is invalid.\n";
            break;
        case 7:
            text = "The system is unable to allocate resources.\n";
            break;
        case 10:
            text = "At least one flag is invalid.\n";
            break;
        case 11:
            text = "At least one parameter is invalid.\n";
            break;
        default:
            break;
        }
        if (text)
            logger_detail::GlobalLogPrintfOwnLevelArgs("%s", text);
        // Cleared before Unload, so that only the library is released and no removal is tried for
        // a driver that was never added.
        m_Driver = nullptr;
        Unload();
        return false;
    }
    return true;
}

void CL3CodecPLoader::Unload() {
    if (m_Driver) {
        // The driver goes before its library; otherwise the Audio Compression Manager would keep
        // the address of a procedure that is no longer loaded.
        acmDriverRemove(m_Driver, 0);
        m_Driver = nullptr;
    }
    if (m_Module) {
        FreeLibrary(m_Module);
        m_Module = nullptr;
    }
}
