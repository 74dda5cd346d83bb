// The JPEG-frame video files (".woxv"): their stored records, the frame table with its recovery
// scan and consistency check, and the file information object the writer and the readers share
// (handle, cached position, table, lock, reference count).
#pragma once

#include "Formate/import/OrvelRIFF64.h"
#include "imaging/RecordFields.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#define WOXV_FORM_FILE "WXJVID64"
#define WOXV_ID_HEADER2 "WXJVH264"
#define WOXV_ID_HEADER "WXJVHD64"
#define WOXV_ID_WAVEFORMAT "WXWFMT64"
#define WOXV_ID_CODEC "WXJVCO64"
#define WOXV_ID_PRODUCER "WXJVPD64"
#define WOXV_ID_SCRAMBLE "WXRVPI64"
#define WOXV_FORM_FRAMES "WXJVFL64"
#define WOXV_ID_TABLE0 "WXJVFT64"
#define WOXV_ID_TABLE0_SCRAMBLED "WXRVFT64"
#define WOXV_FORM_TABLE "WXJVTL32"
#define WOXV_ID_VIDEO_FRAME "WXJVVF64"
#define WOXV_ID_AUDIO_FRAME "WXJVAF64"

#define WOXV_FLAG_NOAUDIO 0x1u
#define WOXV_FLAG_SCRAMBLED 0x2u
#define WOXV_FLAG_AVI 0x4u
#define WOXV_FLAG_FIELDS_TFF 0x8u
#define WOXV_FLAG_FIELDS_BFF 0x10u

// The table was rebuilt by scanning and written back into the file.
#define WOXV_S_TABLE_REBUILT_WRITTEN static_cast<HRESULT>(0x0004000EL)

// The records of the file as the program holds them; on disk they are the named layouts below,
// read and written field by field.
// The video header, 112 bytes; "WXJVHD64" holds its first 72.
struct WOXVHeader {
    uint32_t jpgvh_ulSize = 112;
    uint32_t jpgvh_ulVersion = 3;
    int64_t jpgvh_n64EndPosition = 16;
    int64_t jpgvh_n64VideoFrames = 0;
    uint32_t jpgvh_ulMaxVideoFrameSizeV1 = 0;
    uint32_t jpgvh_ulQuality = 75;
    uint32_t jpgvh_ulReserved32 = 1;
    uint32_t jpgvh_ulReserved36 = 0;
    double jpgvh_dFrameRate = 25.0;
    uint32_t jpgvh_ulWidth = 320;
    uint32_t jpgvh_ulHeight = 240;
    uint32_t jpgvh_ulWidth2 = 0xFFFFFFFFu;
    uint32_t jpgvh_ulHeight2 = 0xFFFFFFFFu;
    uint32_t jpgvh_ulFlags = 0;
    uint32_t jpgvh_ulMaxVideoFrameSize = 0;
    int64_t jpgvh_n64AudioFrames = 0;
    uint32_t jpgvh_ulMaxAudioFrameSize = 0;
    uint32_t jpgvh_ulReserved84 = 0;
    double jpgvh_dAspectRatio = -1.0;
    uint32_t jpgvh_ulColorFormat = 0;
    uint32_t jpgvh_ulReserved100 = 0;
    int64_t jpgvh_n64AudioSamples = -1;
};
#define WOXV_SHORT_HEADER_SIZE 72u

// Frame table entries as stored in the "VFTE" and "AFTE" chunks; all fields -1 when empty.
struct WOXVVideoEntry {
    int64_t position = -1;
    uint32_t sztSize = 0xFFFFFFFFu; // the whole chunk with its 16-byte header
};
struct WOXVAudioEntry {
    int64_t position = -1;
    uint32_t sztSize = 0xFFFFFFFFu;
    int64_t startSample = -1;
    uint32_t sampleCount = 0xFFFFFFFFu;
};
// The header in front of an audio frame's PCM data.
struct WOXVAudioFrameHeader {
    uint32_t size = 16;
    int64_t startSample = 0;
    uint32_t sampleCount = 0;
};
// The 32-bit sub-record in front of each field ("FLDA", "FLDB").
struct WOXVFieldRecord {
    char id[4];
    uint32_t length;
};

namespace woxvheader {
inline constexpr uint32_t kSize = 112;
inline constexpr recordfields::Field<uint32_t> Size{"jpgvh_ulSize", 0};
inline constexpr recordfields::Field<uint32_t> Version{"jpgvh_ulVersion", 4};
inline constexpr recordfields::Field<int64_t> EndPosition{"jpgvh_n64EndPosition", 8};
inline constexpr recordfields::Field<int64_t> VideoFrames{"jpgvh_n64VideoFrames", 16};
inline constexpr recordfields::Field<uint32_t> MaxVideoFrameSizeV1{"jpgvh_ulMaxVideoFrameSizeV1", 24};
inline constexpr recordfields::Field<uint32_t> Quality{"jpgvh_ulQuality", 28};
inline constexpr recordfields::Field<uint32_t> Reserved32{"jpgvh_ulReserved32", 32};
inline constexpr recordfields::Field<uint32_t> Reserved36{"jpgvh_ulReserved36", 36};
inline constexpr recordfields::Field<uint64_t> FrameRate{"jpgvh_dFrameRate", 40}; // an IEEE double
inline constexpr recordfields::Field<uint32_t> Width{"jpgvh_ulWidth", 48};
inline constexpr recordfields::Field<uint32_t> Height{"jpgvh_ulHeight", 52};
inline constexpr recordfields::Field<uint32_t> Width2{"jpgvh_ulWidth2", 56};
inline constexpr recordfields::Field<uint32_t> Height2{"jpgvh_ulHeight2", 60};
inline constexpr recordfields::Field<uint32_t> Flags{"jpgvh_ulFlags", 64};
inline constexpr recordfields::Field<uint32_t> MaxVideoFrameSize{"jpgvh_ulMaxVideoFrameSize", 68};
inline constexpr recordfields::Field<int64_t> AudioFrames{"jpgvh_n64AudioFrames", 72};
inline constexpr recordfields::Field<uint32_t> MaxAudioFrameSize{"jpgvh_ulMaxAudioFrameSize", 80};
inline constexpr recordfields::Field<uint32_t> Reserved84{"jpgvh_ulReserved84", 84};
inline constexpr recordfields::Field<uint64_t> AspectRatio{"jpgvh_dAspectRatio", 88}; // an IEEE double
inline constexpr recordfields::Field<uint32_t> ColorFormat{"jpgvh_ulColorFormat", 96};
inline constexpr recordfields::Field<uint32_t> Reserved100{"jpgvh_ulReserved100", 100};
inline constexpr recordfields::Field<int64_t> AudioSamples{"jpgvh_n64AudioSamples", 104};
inline constexpr recordfields::Span kFields[] = {
    Size.Info(),        Version.Info(),     EndPosition.Info(),       VideoFrames.Info(), MaxVideoFrameSizeV1.Info(),
    Quality.Info(),     Reserved32.Info(),  Reserved36.Info(),        FrameRate.Info(),   Width.Info(),
    Height.Info(),      Width2.Info(),      Height2.Info(),           Flags.Info(),       MaxVideoFrameSize.Info(),
    AudioFrames.Info(), MaxAudioFrameSize.Info(), Reserved84.Info(), AspectRatio.Info(), ColorFormat.Info(),
    Reserved100.Info(), AudioSamples.Info()};
} // namespace woxvheader
RECORD_FIELDS_CHECK(woxvheader);

namespace woxvvideoentry {
inline constexpr uint32_t kSize = 12;
inline constexpr recordfields::Field<int64_t> Position{"vfte_Position", 0};
inline constexpr recordfields::Field<uint32_t> Size{"vfte_Size", 8};
inline constexpr recordfields::Span kFields[] = {Position.Info(), Size.Info()};
} // namespace woxvvideoentry
RECORD_FIELDS_CHECK(woxvvideoentry);

namespace woxvaudioentry {
inline constexpr uint32_t kSize = 24;
inline constexpr recordfields::Field<int64_t> Position{"afte_Position", 0};
inline constexpr recordfields::Field<uint32_t> Size{"afte_Size", 8};
inline constexpr recordfields::Field<int64_t> StartSample{"afte_StartSample", 12};
inline constexpr recordfields::Field<uint32_t> SampleCount{"afte_SampleCount", 20};
inline constexpr recordfields::Span kFields[] = {Position.Info(), Size.Info(), StartSample.Info(), SampleCount.Info()};
} // namespace woxvaudioentry
RECORD_FIELDS_CHECK(woxvaudioentry);

namespace woxvaudioframe {
inline constexpr uint32_t kSize = 16;
inline constexpr recordfields::Field<uint32_t> Size{"af_Size", 0};
inline constexpr recordfields::Field<int64_t> StartSample{"af_StartSample", 4};
inline constexpr recordfields::Field<uint32_t> SampleCount{"af_SampleCount", 12};
inline constexpr recordfields::Span kFields[] = {Size.Info(), StartSample.Info(), SampleCount.Info()};
} // namespace woxvaudioframe
RECORD_FIELDS_CHECK(woxvaudioframe);

namespace woxvfield {
inline constexpr uint32_t kSize = 8;
inline constexpr recordfields::BytesField Id{"fld_Id", 0, 4};
inline constexpr recordfields::Field<uint32_t> Length{"fld_Length", 4};
inline constexpr recordfields::Span kFields[] = {Id.Info(), Length.Info()};
} // namespace woxvfield
RECORD_FIELDS_CHECK(woxvfield);

// The 16-byte header of a 64-bit chunk: its id and the number of data bytes behind it.
namespace woxvchunk = r64chunk;

// The records to and from their stored bytes (each layout's kSize bytes).
void ReadWoxvRecord(const uint8_t* raw, WOXVHeader* record);
void WriteWoxvRecord(const WOXVHeader& record, uint8_t* raw);
void ReadWoxvRecord(const uint8_t* raw, WOXVVideoEntry* record);
void ReadWoxvRecord(const uint8_t* raw, WOXVAudioEntry* record);
void ReadWoxvRecord(const uint8_t* raw, WOXVAudioFrameHeader* record);
void ReadWoxvRecord(const uint8_t* raw, WOXVFieldRecord* record);
void WriteWoxvRecord(const WOXVFieldRecord& record, uint8_t* raw);
// The 32 bytes in front of an audio frame's samples: its chunk header and its frame header.
inline constexpr uint32_t kWoxvAudioFrameHeadSize = woxvchunk::kSize + woxvaudioframe::kSize;
void WriteWoxvAudioFrameHead(int64_t startSample, uint32_t sampleCount, uint32_t dataBytes, uint8_t* raw);
// Reads at most want bytes of the record from the file's position; the fields behind them keep
// the record's values. False when fewer bytes were read.
template <typename Record> bool ReadWoxvRecordFrom(HANDLE file, uint32_t want, Record* record);

// Positioned file access of the format's code: count bytes at position (with got: a short read is
// no failure, *got says how many); every byte written (*written says how many reached the file).
bool WoxvReadAt(HANDLE file, uint64_t position, void* data, DWORD count, DWORD* got = nullptr);
bool WoxvWriteAll(HANDLE file, const void* data, uint64_t count, uint64_t* written = nullptr);
bool WoxvWriteAt(HANDLE file, uint64_t position, const void* data, DWORD count);

// XORs floor(n / 4) little-endian words with the value; the last n mod 4 bytes stay.
void ScrambleFrameData(uint8_t* data, uint64_t size, uint32_t value);

// What a rebuild may ask the user and tell about its progress; any member may be null.
struct WOXVRebuildCallback {
    // Negative: refuse the rebuild; 0: write the rebuilt table back; other: keep it in memory.
    int32_t (*askWriteBack)(void* context, const char* path) = nullptr;
    // The rebuild's progress display: opened with its title and the range 0 to 1000 before the
    // scan, closed after it.
    void (*openProgress)(void* context, const char* title, int32_t minimum, int32_t maximum) = nullptr;
    void (*closeProgress)(void* context) = nullptr;
    // 0 to 1000, on change only.
    void (*progress)(void* context, int32_t permille) = nullptr;
    void* context = nullptr;
};

class CWOXVFrameTable {
public:
    std::vector<WOXVVideoEntry> video;
    std::vector<WOXVAudioEntry> audio;

    int64_t NumVideoFrames() const { return int64_t(video.size()); }
    int64_t NumAudioFrames() const { return int64_t(audio.size()); }
    // The bytes the stored table takes: 40 + 28 per video and 32 per audio entry, in 32 bits.
    uint32_t FrameTableSize() const { return 40u + 28u * uint32_t(video.size()) + 32u * uint32_t(audio.size()); }
    // The usable entry of video frame i (dropped and invalid entries resolved backwards), or an
    // empty entry.
    WOXVVideoEntry VideoFrameTableEntry(int64_t index) const;
    WOXVAudioEntry AudioFrameTableEntry(int64_t index) const;
    uint32_t MaxVideoFrameSize() const;
    uint32_t MaxAudioFrameSize() const;
    // The largest distance between consecutive video positions, the last one counted to the end of
    // its frame: what a reader of the version-0 table needs per frame; 0 when it exceeds 32 bits.
    uint32_t MaxVideoFrameSizeVersion0() const;

    // The writer's operations. Appends refuse negative positions and unset sizes (an audio entry
    // also a size of 0 and negative samples); removals refuse an index past the end and clamp
    // the count; an insert before index (equal to the count appends) refuses an index out of range.
    bool AppendVideoEntry(int64_t position, uint32_t size);
    bool AppendAudioEntry(int64_t position, uint32_t size, int64_t startSample, uint32_t sampleCount);
    bool InsertVideoEntries(int64_t index, const std::vector<WOXVVideoEntry>& entries);
    bool RemoveVideoEntries(int64_t index, int64_t count);
    bool RemoveAudioEntries(int64_t index, int64_t count);
    // Last start + count - first start; -1 without audio.
    int64_t AudioTotalLengthSamples() const;
    // The frame holding the sample (counted from the first frame's start), or -1.
    int64_t FindAudioFrameBySample(int64_t sample) const;

    // Whether the last Build's scan ended at the end of the file: normally, in a frame cut off, or at
    // garbage that reaches the end (not at garbage with more of the file behind it).
    bool scanReachedEnd = false;
    // The recovery scan over the frames list; false when no video frame was found or the check
    // fails.
    bool Build(HANDLE file, const WOXVRebuildCallback* callback);
    bool Check() const;
    // The stored table list (or, for header versions below 2, the version-0 table) with exactly
    // the expected counts; false leaves the table empty.
    bool ReadStored(HANDLE file, uint32_t version, int64_t expectedVideo, int64_t expectedAudio);
    // The version-0 position list at the current position ("WXRVFT64" for scrambled files); the
    // widest step between two positions goes to *maximum when it fits in 32 bits.
    bool WriteVersion0(HANDLE file, bool scrambledName, uint32_t* maximum = nullptr) const;
    // The version-0 list and the table list at the current position; false without video entries.
    bool Write(HANDLE file, bool scrambledName, uint32_t* maximum = nullptr) const;
    // Behind the last frame of an existing file: frames list corrected, table written, file
    // truncated, root size covering the file. headerFlags' scramble bit names the version-0 list.
    bool AppendFrameTableToFile(HANDLE file, uint32_t headerFlags = 0) const;
    // End of the last frame: the larger of the last video and the last audio entry's end.
    int64_t EndOfLastFrame() const;
};

// Overwrites the two header chunks of the file with the record (the short chunk with its first 72
// bytes, a YUY2-family colour format stored as YV12); the file position is kept. S_OK only when
// both were written.
HRESULT RewriteHeaders(HANDLE file, WOXVHeader header);

#define WOXV_MODE_READ 0x1u
#define WOXV_MODE_READWRITE 0x2u
#define WOXV_MODE_OPEN_ALWAYS 0x4u
#define WOXV_MODE_CREATE_ALWAYS 0x8u
#define WOXV_MODE_CAPTURE 0x10u
#define WOXV_MODE_EMPTY_TABLE 0x20u
// Read and write, created anew, with an empty table: 43.
#define WOXV_MODE_WRITER (WOXV_MODE_READ | WOXV_MODE_READWRITE | WOXV_MODE_CREATE_ALWAYS | WOXV_MODE_EMPTY_TABLE)

class CWOXVFileInfo {
public:
    // Links of the writer's list of files whose table is written when the export ends.
    CWOXVFileInfo* waitingPrevious = nullptr;
    CWOXVFileInfo* waitingNext = nullptr;
    std::string name;
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t position = 0; // cached; advanced by every read
    int64_t writePosition = -1; // where the writer puts its next chunk; -1 unset
    CWOXVFrameTable* table = nullptr;
    std::recursive_mutex* lock = nullptr; // null when it could not be made
    uint32_t mode = 0;
    std::atomic<LONG> refs{1};

    // S_OK, E_POINTER, E_OUTOFMEMORY or E_ACCESSDENIED; *out null on failure. A given handle is
    // taken over (closed with the object). *out may name an object the caller holds (or be null):
    // when it has the same file open (name compared case-insensitively) with the same read/write
    // bits, the new object gets a duplicate of its handle instead of opening the file again; the
    // caller's reference to it is left as it was.
    static HRESULT OpenFile(CWOXVFileInfo** out, const char* path, uint32_t mode, HANDLE handle);
    // A new object of its own (the writer makes its files with WOXV_MODE_WRITER).
    static HRESULT Create(CWOXVFileInfo** out, const char* path, uint32_t mode, HANDLE handle);
    void Lock() {
        if (lock)
            lock->lock();
    }
    void Unlock() {
        if (lock)
            lock->unlock();
    }
    LONG AddRef() { return ++refs; }
    LONG Release();

    int64_t NumVideoFrames();
    int64_t NumAudioFrames();
    // 0 without a table.
    int64_t FrameTableSize();
    int64_t AudioTotalLengthSamples();
    // 1 passes, 0 fails, -1 without a table.
    int32_t CheckFrameTable();
    // S_FALSE (already loaded), S_OK, WOXV_S_TABLE_REBUILT_WRITTEN or E_FAIL.
    HRESULT ReadFrameTable(uint32_t version, int64_t expectedVideo, int64_t expectedAudio,
                           const WOXVRebuildCallback* callback);
    // Under the lock; E_FAIL without a valid handle or a table.
    HRESULT AppendFrameTableToFile(uint32_t headerFlags);
    void CloseFileHandle();
    // Reopens the named file in the object's mode; false when it cannot be opened.
    bool ReopenFile();

private:
    CWOXVFileInfo() = default;
    ~CWOXVFileInfo();
    friend void DestroyFileInfo(CWOXVFileInfo* info);
};

void DestroyFileInfo(CWOXVFileInfo* info);
