// The audio side of the reader interfaces: the record every audio reader describes its file in,
// the variable-size wave format holder, and the built-in reader of RIFF wave files, which decodes
// any format an Audio Compression Manager driver knows into 16-bit PCM.
#pragma once

#include "core/UserInterfaceCallback.h"

#include "Formate/import/ImportInterfaces.h"
#include "imaging/WaveRecordLayouts.h"

#include <msacm.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Reader kinds of WOXAudioReaderInfo::ari_Kind.
#define ARI_KIND_MP3 1
#define ARI_KIND_WAVE 3
#define ARI_KIND_OGG 5
#define ARI_KIND_WOXV 6
#define ARI_KIND_IMPORT_MODULE 12
// Valid masks the built-in readers store; bit 3 says the length is exact.
#define ARI_VALID_WAVE 0x3Fu
#define ARI_VALID_MP3_OPEN 0xFBu
#define ARI_VALID_MP3_PROBED 0xB3u
#define ARI_VALID_OGG 0xF3u
#define ARI_VALID_EXACT_LENGTH 0x8u
#define WOX_AUDIO_READER_INFO_SIZE 168u
// The state type of a published MP3 frame table.
#define ARS_TYPE_MP3_FRAME_TABLE 1

// GetAudioInfo's record (168 bytes as stored; the state's data pointer has its native width
// and so moves the description behind it).
#pragma pack(push, 4)
struct WOXAudioReaderInfo {
    uint32_t ari_Size;      // 168, set by the caller
    uint32_t ari_ValidMask; // ARI_VALID_*
    uint32_t ari_Kind;      // ARI_KIND_*
    uint32_t ari_Flags;     // bit 0: mark the arrangement object
    uint32_t ari_Reserved;
    uint32_t ari_Pad;
    int64_t ari_Length;   // sample frames
    uint32_t ari_BitRate; // kbit/s
    uint8_t ari_Reserved2[24];
    WAVEFORMATEX ari_Format; // the PCM that GetAudioBuffer delivers
    uint8_t ari_FormatPad[2];
    WOXAudioReaderState ari_State;
    char ari_Description[64];
    uint8_t ari_Rest[8];
};
#pragma pack(pop)
static_assert(offsetof(WOXAudioReaderInfo, ari_Length) == 24 &&
                  offsetof(WOXAudioReaderInfo, ari_BitRate) == 32 &&
                  offsetof(WOXAudioReaderInfo, ari_Format) == 60 &&
                  offsetof(WOXAudioReaderInfo, ari_State) == 80,
              "WOXAudioReaderInfo keeps its stored offsets");
static_assert(sizeof(WOXAudioReaderInfo) == WOX_AUDIO_READER_INFO_SIZE, "WOXAudioReaderInfo keeps its size");

// GetAudioFileDetails' record of the wave-file reader (176 bytes).
#pragma pack(push, 1)
struct WOXAudioFileDetails {
    uint32_t afd_Size;
    uint32_t afd_Zero;
    int64_t afd_Length;  // sample frames
    int64_t afd_DataEnd; // data offset + data size
    char afd_Container[64];
    char afd_FormatName[64];
    WAVEFORMATEX afd_Format; // the source format (its first 18 bytes)
    uint8_t afd_FormatPad[2];
    uint8_t afd_Rest[4];
};
#pragma pack(pop)
static_assert(sizeof(WOXAudioFileDetails) == 176 && offsetof(WOXAudioFileDetails, afd_Container) == 24 &&
                  offsetof(WOXAudioFileDetails, afd_FormatName) == 88 &&
                  offsetof(WOXAudioFileDetails, afd_Format) == 152,
              "WOXAudioFileDetails keeps its stored offsets");

// The wave format as files store it (imaging/WaveRecordLayouts.h, `wavefmtex`), read field by field.
// The first count stored bytes (at most 18) over *format: a shorter record leaves the bytes of
// the fields behind it as format held them.
void ReadStoredWaveFormat(const uint8_t* raw, size_t count, WAVEFORMATEX* format);
// format's 18 stored bytes.
void WriteStoredWaveFormat(const WAVEFORMATEX& format, uint8_t* raw);

// The largest format any installed ACM driver describes (asked once).
int32_t GetLargestAcmFormatSize();

// A WAVEFORMATEX with any number of extra bytes in one heap buffer.
class CWaveFormatExDyn {
public:
    // maximum 0 or below: the largest ACM format.
    explicit CWaveFormatExDyn(int32_t maximum = 0);
    virtual ~CWaveFormatExDyn();
    CWaveFormatExDyn(const CWaveFormatExDyn&) = delete;
    CWaveFormatExDyn& operator=(const CWaveFormatExDyn&) = delete;

    void SetDefault();
    // A negative size takes the largest ACM format; below 18 becomes 18. Reallocates when the
    // capacity is smaller or flags holds 2; zeroes the buffer. False when memory runs out.
    bool Allocate(int32_t size, uint32_t flags);
    bool SetPCM(int32_t bits, int32_t rate, int32_t channels);
    // 18 + the extra bytes of the held format; 0 without buffer.
    int32_t Size() const;
    int32_t Capacity() const { return m_Capacity; }
    bool IsValid() const;
    // The 16-bit PCM format of the held channel count and rate.
    bool GetPCMTwin(WAVEFORMATEX* out) const;

    WAVEFORMATEX* Format() { return m_Format; }
    const WAVEFORMATEX* Format() const { return m_Format; }
    WORD FormatTag() const { return m_Format ? m_Format->wFormatTag : 0; }
    WORD Channels() const { return m_Format ? m_Format->nChannels : 0; }
    DWORD SampleRate() const { return m_Format ? m_Format->nSamplesPerSec : 0; }
    DWORD BytesPerSecond() const { return m_Format ? m_Format->nAvgBytesPerSec : 0; }
    WORD BlockAlign() const { return m_Format ? m_Format->nBlockAlign : 0; }

private:
    WAVEFORMATEX* m_Format = nullptr;
    int32_t m_Capacity = 0;
};

// The COM part every basic audio reader shares: one reference when made, its own interface and
// IUnknown answered, deleted with the last reference.
class CBasicAudioReaderBase : public IWOXBasicAudioReader {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

protected:
    virtual ~CBasicAudioReaderBase() = default;

private:
    std::atomic<ULONG> m_Refs{1};
};

// The reader of RIFF wave files.
class CACMReader final : public CBasicAudioReaderBase {
public:
    CACMReader();
    ~CACMReader();

    STDMETHODIMP CheckAudioFile(const char* path) override;
    STDMETHODIMP OpenAudio(const char* path, const WOXAudioReaderState* state, int32_t flags,
                           IUnknown* userInterface) override;
    STDMETHODIMP CloseAudio() override;
    STDMETHODIMP GetAudioInfo(WOXAudioReaderInfo* info, int32_t mode) override;
    STDMETHODIMP BeginAudioRead(int32_t a, int32_t b) override;
    STDMETHODIMP EndAudioRead() override;
    STDMETHODIMP GetAudioBuffer(int64_t start, void* buffer, int32_t bytes, int32_t reserved) override;
    STDMETHODIMP GetAudioFileDetails(void* details) override;

    // The name of the source format as the descriptions give it.
    void GetSourceFormatName(char* out, size_t size) const;

private:
    struct CacheSlot {
        int64_t nextPosition = -1;
        int64_t sourceOffset = 0;
        int32_t leftover = 0;
        uint8_t* buffer = nullptr;
        int32_t capacity = 0;
        int32_t age = 0;
        bool used = false;
    };

    HRESULT Parse(const char* path);
    void FreeSlot(CacheSlot& slot);
    // Frames of source data before the source offset (whole blocks).
    int64_t FramesBefore(int64_t sourceOffset) const;

    HMMIO m_File = nullptr;
    HACMSTREAM m_Stream = nullptr;
    CWaveFormatExDyn m_Source;
    WAVEFORMATEX m_Output{};
    ACMSTREAMHEADER m_Header{};
    CacheSlot m_Slots[8];
    int32_t m_LiveSlots = 0;
    int64_t m_Length = 0;       // frames at the output rate
    int64_t m_SourceLength = 0; // frames at the source rate
    int64_t m_DataOffset = 0;
    int64_t m_DataSize = 0;
    int32_t m_ReadChunk = 256;
    int32_t m_ChunkOutput = 0;
    int64_t m_DecoderEnd = -1; // the source offset the stream's decoder stands at
    bool m_Parsed = false;
};

// A new wave-file reader with one reference, or null.
IWOXBasicAudioReader* CreateACMReader();

// The MPEG audio ACM driver "l3codecp.acm" of the component folder, registered while loaded.
class CL3CodecPLoader {
public:
    CL3CodecPLoader() = default;
    ~CL3CodecPLoader();
    bool Load();
    void Unload();
    bool IsL3CodecLoaded() const { return m_Module != nullptr; }
    // The instance the program loads at start and unloads at exit.
    static CL3CodecPLoader& Instance();

private:
    HMODULE m_Module = nullptr;
    HACMDRIVERID m_Driver = nullptr;
};

// Registers the program's sample kernels as the manager's depth changes (done by the first
// wave-file reader made; callable more than once).
void RegisterAcmSampleNarrowers();

// The program's progress object reaches the audio readers through OpenAudio's IUnknown pointer
// (core/UserInterfaceCallback.h); they show their scans on it in steps of 0..1000.

// The description the MP3 and Ogg Vorbis readers give ("%d Hz, %s, %d kBit/s").
void FormatCompressedAudioDescription(char* out, size_t size, DWORD rate, WORD channels, int32_t kbps);
