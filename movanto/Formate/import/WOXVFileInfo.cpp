/*
 * Reads, checks, rebuilds and writes the table that says where each video and audio frame lies in
 * a WOXV file, and manages the file handle behind it. CWOXVFileInfo owns handle, lock and table;
 * its ReadFrameTable first tries the stored table through ReadStored and otherwise lets Build scan
 * the frame chunks, after which AppendFrameTableToFile may put the result back behind the last
 * frame. The record functions translate between structures and their stored bytes, one field at a
 * time. The reads and writes move the file's position, so the CWOXVFileInfo methods that use the
 * table hold the object's lock.
 */
#include "Formate/import/WOXVFileInfo.h"

#include "core/Logger.h"
#include "core/TextHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

// "Création d'une table de frames": the title of the rebuild's progress display.
constexpr UINT kBuildingFrameTableTitle = 4134;

// Chunk ids are fixed-width bytes without a terminating zero, hence memcmp with a width: 8 for the
// 64-bit chunks, 4 for the small table entries.
bool Same(const char* a, const char* b, size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// Gives -1 when the size cannot be had; callers that need an unsigned or non-zero size clamp it.
int64_t FileSize(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

// The id with non-printable bytes shown as '.'.
std::string PrintableId(const char* id) {
    std::string text(id, 8);
    for (char& ch : text)
        if (uint8_t(ch) < 0x20 || uint8_t(ch) > 0x7E)
            ch = '.';
    return text;
}

// A file that was not closed properly can have a zero or outdated size in its list headers.
// Searching through the widened copy keeps that stored size from hiding chunks that are there.
R64ListInfo Unlimited(const R64ListInfo& list) {
    R64ListInfo copy = list;
    copy.size = R64_UNLIMITED_SIZE;
    return copy;
}

// Either mark alone makes the entry invalid. A size of 0 is not invalid: it stands for a dropped
// frame that has no chunk of its own.
bool VideoInvalid(const WOXVVideoEntry& e) {
    return e.position == -1 || e.sztSize == 0xFFFFFFFFu;
}

} // namespace

// ---- file access ----

bool WoxvReadAt(HANDLE file, uint64_t position, void* data, DWORD count, DWORD* got) {
    // With got a short read is a success and the caller judges the count; without it fewer than
    // count bytes is a failure. A window read near the file's end needs the first, a fixed-size
    // record the second.
    if (R64Seek(file, int64_t(position), FILE_BEGIN) != int64_t(position))
        return false;
    DWORD n = 0;
    const bool ok = ReadFile(file, data, count, &n, nullptr) != FALSE;
    if (got)
        *got = n;
    return ok && (got || n == count);
}

// Writes from the current file position on. WriteFile takes a 32-bit count, so the data goes out
// in parts of at most 1 GiB: 2.5 GiB become parts of 1, 1 and 0.5 GiB.
bool WoxvWriteAll(HANDLE file, const void* data, uint64_t count, uint64_t* written) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    bool ok = true;
    while (done < count) {
        const DWORD part = DWORD(std::min<uint64_t>(count - done, 1u << 30));
        DWORD put = 0;
        ok = WriteFile(file, p + done, part, &put, nullptr) && put == part;
        // Counted before the failure test, so that written also includes the bytes of a part that
        // was cut short.
        done += put;
        if (!ok)
            break;
    }
    if (written)
        *written = done;
    return ok;
}

// Seek and write are two steps on one file position; another user of the same handle must be kept
// out between them.
bool WoxvWriteAt(HANDLE file, uint64_t position, const void* data, DWORD count) {
    return R64Seek(file, int64_t(position), FILE_BEGIN) == int64_t(position) && WoxvWriteAll(file, data, count);
}

// ---- The records through their layouts ----

namespace {

// The layouts hold a double as a 64-bit integer. The copy moves its bits unchanged, where a cast
// would convert the value.
double DoubleOf(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
uint64_t BitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// Each overload stores a record field by field at the offsets of its layout, so padding and member
// order of the structure do not reach the file. ReadWoxvRecord is the counterpart; a field added
// to one has to be added to the other.
void WriteWoxvRecord(const WOXVVideoEntry& e, uint8_t* raw) {
    woxvvideoentry::Position.Write(raw, e.position);
    woxvvideoentry::Size.Write(raw, e.sztSize);
}
void WriteWoxvRecord(const WOXVAudioEntry& e, uint8_t* raw) {
    woxvaudioentry::Position.Write(raw, e.position);
    woxvaudioentry::Size.Write(raw, e.sztSize);
    woxvaudioentry::StartSample.Write(raw, e.startSample);
    woxvaudioentry::SampleCount.Write(raw, e.sampleCount);
}
void WriteWoxvRecord(const WOXVAudioFrameHeader& h, uint8_t* raw) {
    woxvaudioframe::Size.Write(raw, h.size);
    woxvaudioframe::StartSample.Write(raw, h.startSample);
    woxvaudioframe::SampleCount.Write(raw, h.sampleCount);
}
// The pointer only selects the overload and is never read. ReadWoxvRecordFrom gets the stored size
// of its record type this way.
constexpr uint32_t StoredSize(const WOXVHeader*) {
    return woxvheader::kSize;
}
constexpr uint32_t StoredSize(const WOXVVideoEntry*) {
    return woxvvideoentry::kSize;
}
constexpr uint32_t StoredSize(const WOXVAudioEntry*) {
    return woxvaudioentry::kSize;
}
constexpr uint32_t StoredSize(const WOXVAudioFrameHeader*) {
    return woxvaudioframe::kSize;
}

} // namespace

// Takes the complete stored header from raw; for a shorter one the caller fills the missing bytes
// first, as ReadWoxvRecordFrom does.
void ReadWoxvRecord(const uint8_t* raw, WOXVHeader* h) {
    using namespace woxvheader;
    h->jpgvh_ulSize = Size.Read(raw);
    h->jpgvh_ulVersion = Version.Read(raw);
    h->jpgvh_n64EndPosition = EndPosition.Read(raw);
    h->jpgvh_n64VideoFrames = VideoFrames.Read(raw);
    h->jpgvh_ulMaxVideoFrameSizeV1 = MaxVideoFrameSizeV1.Read(raw);
    h->jpgvh_ulQuality = Quality.Read(raw);
    h->jpgvh_ulReserved32 = Reserved32.Read(raw);
    h->jpgvh_ulReserved36 = Reserved36.Read(raw);
    h->jpgvh_dFrameRate = DoubleOf(FrameRate.Read(raw));
    h->jpgvh_ulWidth = Width.Read(raw);
    h->jpgvh_ulHeight = Height.Read(raw);
    h->jpgvh_ulWidth2 = Width2.Read(raw);
    h->jpgvh_ulHeight2 = Height2.Read(raw);
    h->jpgvh_ulFlags = Flags.Read(raw);
    h->jpgvh_ulMaxVideoFrameSize = MaxVideoFrameSize.Read(raw);
    h->jpgvh_n64AudioFrames = AudioFrames.Read(raw);
    h->jpgvh_ulMaxAudioFrameSize = MaxAudioFrameSize.Read(raw);
    h->jpgvh_ulReserved84 = Reserved84.Read(raw);
    h->jpgvh_dAspectRatio = DoubleOf(AspectRatio.Read(raw));
    h->jpgvh_ulColorFormat = ColorFormat.Read(raw);
    h->jpgvh_ulReserved100 = Reserved100.Read(raw);
    h->jpgvh_n64AudioSamples = AudioSamples.Read(raw);
}

// Must cover the same fields as the reading overload: ReadWoxvRecordFrom writes a record out and
// reads it back, and a field left out here would come back as zero when the file does not give it.
void WriteWoxvRecord(const WOXVHeader& h, uint8_t* raw) {
    using namespace woxvheader;
    Size.Write(raw, h.jpgvh_ulSize);
    Version.Write(raw, h.jpgvh_ulVersion);
    EndPosition.Write(raw, h.jpgvh_n64EndPosition);
    VideoFrames.Write(raw, h.jpgvh_n64VideoFrames);
    MaxVideoFrameSizeV1.Write(raw, h.jpgvh_ulMaxVideoFrameSizeV1);
    Quality.Write(raw, h.jpgvh_ulQuality);
    Reserved32.Write(raw, h.jpgvh_ulReserved32);
    Reserved36.Write(raw, h.jpgvh_ulReserved36);
    FrameRate.Write(raw, BitsOf(h.jpgvh_dFrameRate));
    Width.Write(raw, h.jpgvh_ulWidth);
    Height.Write(raw, h.jpgvh_ulHeight);
    Width2.Write(raw, h.jpgvh_ulWidth2);
    Height2.Write(raw, h.jpgvh_ulHeight2);
    Flags.Write(raw, h.jpgvh_ulFlags);
    MaxVideoFrameSize.Write(raw, h.jpgvh_ulMaxVideoFrameSize);
    AudioFrames.Write(raw, h.jpgvh_n64AudioFrames);
    MaxAudioFrameSize.Write(raw, h.jpgvh_ulMaxAudioFrameSize);
    Reserved84.Write(raw, h.jpgvh_ulReserved84);
    AspectRatio.Write(raw, BitsOf(h.jpgvh_dAspectRatio));
    ColorFormat.Write(raw, h.jpgvh_ulColorFormat);
    Reserved100.Write(raw, h.jpgvh_ulReserved100);
    AudioSamples.Write(raw, h.jpgvh_n64AudioSamples);
}

void ReadWoxvRecord(const uint8_t* raw, WOXVVideoEntry* e) {
    e->position = woxvvideoentry::Position.Read(raw);
    e->sztSize = woxvvideoentry::Size.Read(raw);
}
void ReadWoxvRecord(const uint8_t* raw, WOXVAudioEntry* e) {
    e->position = woxvaudioentry::Position.Read(raw);
    e->sztSize = woxvaudioentry::Size.Read(raw);
    e->startSample = woxvaudioentry::StartSample.Read(raw);
    e->sampleCount = woxvaudioentry::SampleCount.Read(raw);
}
void ReadWoxvRecord(const uint8_t* raw, WOXVAudioFrameHeader* h) {
    h->size = woxvaudioframe::Size.Read(raw);
    h->startSample = woxvaudioframe::StartSample.Read(raw);
    h->sampleCount = woxvaudioframe::SampleCount.Read(raw);
}
void WriteWoxvRecord(const WOXVFieldRecord& f, uint8_t* raw) {
    std::memcpy(raw + woxvfield::Id.offset, f.id, woxvfield::Id.width);
    woxvfield::Length.Write(raw, f.length);
}

// Writes the chunk header and, right behind it, the audio frame header; the sample data is the
// caller's to add. The chunk size covers frame header and data, but not the chunk header itself.
// raw needs room for woxvchunk::kSize + woxvaudioframe::kSize bytes.
void WriteWoxvAudioFrameHead(int64_t startSample, uint32_t sampleCount, uint32_t dataBytes, uint8_t* raw) {
    R64WriteChunkHeader(WOXV_ID_AUDIO_FRAME, uint64_t(woxvaudioframe::kSize) + dataBytes, raw);
    WOXVAudioFrameHeader h;
    h.startSample = startSample;
    h.sampleCount = sampleCount;
    WriteWoxvRecord(h, raw + woxvchunk::kSize);
}

void ReadWoxvRecord(const uint8_t* raw, WOXVFieldRecord* f) {
    std::memcpy(f->id, raw + woxvfield::Id.offset, woxvfield::Id.width);
    f->length = woxvfield::Length.Read(raw);
}

// Reads up to want bytes at the current file position into a record. A stored record may be
// shorter than today's layout: when 12 bytes of a longer one are asked for, the fields behind them
// keep what the caller had set.
template <typename Record> bool ReadWoxvRecordFrom(HANDLE file, uint32_t want, Record* record) {
    uint8_t raw[woxvheader::kSize] = {};
    const uint32_t size = StoredSize(record);
    WriteWoxvRecord(*record, raw); // the bytes the file does not give keep the record's values
    // A want larger than the record is cut to the record's size, which keeps the read inside raw;
    // the file position then stops before the rest of the chunk.
    want = std::min(want, size);
    DWORD got = 0;
    const bool ok = ReadFile(file, raw, want, &got, nullptr) && got == want;
    // Done after a failed read too, so on false the record can hold a mixture of new and old
    // bytes.
    ReadWoxvRecord(raw, record);
    return ok;
}
// The template's body is visible only here, so other sources can link it for just these four
// record types. Another type needs a StoredSize overload and a line here.
template bool ReadWoxvRecordFrom(HANDLE, uint32_t, WOXVHeader*);
template bool ReadWoxvRecordFrom(HANDLE, uint32_t, WOXVVideoEntry*);
template bool ReadWoxvRecordFrom(HANDLE, uint32_t, WOXVAudioEntry*);
template bool ReadWoxvRecordFrom(HANDLE, uint32_t, WOXVAudioFrameHeader*);

// XOR with the same value undoes itself, so one call scrambles and a second one restores. Whole
// 32-bit words are changed: of 10 bytes the first 8 are, the last 2 stay. A value of 0 would
// change nothing and returns at once.
void ScrambleFrameData(uint8_t* data, uint64_t size, uint32_t value) {
    if (!data || value == 0)
        return;
    for (uint64_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word;
        // Copied out and back because data need not be aligned to 4 bytes.
        std::memcpy(&word, data + i, 4);
        word ^= value;
        std::memcpy(data + i, &word, 4);
    }
}

// ---- the frame table ----

WOXVVideoEntry CWOXVFrameTable::VideoFrameTableEntry(int64_t index) const {
    // Gives the entry whose chunk holds the picture for a frame, walking back over dropped,
    // repeated and invalid entries. With (100, 50), (100, 50), (150, 0), index 2 has size 0, index
    // 1 repeats index 0, and index 0 is returned. A default entry comes back for an index out of
    // range or when nothing usable is found; callers test its position for being negative.
    if (index < 0 || index >= NumVideoFrames())
        return WOXVVideoEntry();
    for (int64_t i = index; i >= 0; --i) {
        const WOXVVideoEntry& e = video[size_t(i)];
        if (VideoInvalid(e)) {
            TraceLog("%s(%ld) CWOXVFrameTable::VideoFrameTableEntry:  WARNING ft_pvfte[%I64d] invalid\n", __FILE__,
                     __LINE__, i);
            continue;
        }
        if (e.sztSize == 0)
            continue;
        // An entry equal to the one before shows the same chunk again; the walk goes on to the
        // first entry of such a run.
        if (i > 0 && video[size_t(i - 1)].position == e.position && video[size_t(i - 1)].sztSize == e.sztSize)
            continue;
        return e;
    }
    return WOXVVideoEntry();
}

WOXVAudioEntry CWOXVFrameTable::AudioFrameTableEntry(int64_t index) const {
    if (index < 0 || index >= NumAudioFrames())
        return WOXVAudioEntry();
    // No walk back as for video: the entry is returned as stored, even if it is invalid.
    return audio[size_t(index)];
}

// Invalid entries are left out, since their 0xFFFFFFFF would otherwise win as the largest size.
uint32_t CWOXVFrameTable::MaxVideoFrameSize() const {
    uint32_t m = 0;
    for (const auto& e : video)
        if (!VideoInvalid(e))
            m = std::max(m, e.sztSize);
    return m;
}

uint32_t CWOXVFrameTable::MaxAudioFrameSize() const {
    uint32_t m = 0;
    for (const auto& e : audio)
        if (e.sztSize != 0xFFFFFFFFu)
            m = std::max(m, e.sztSize);
    return m;
}

// The largest frame size as a table of positions alone shows it: the distance from each frame to
// the next, and for the last one to the end of its data. Positions 100, 200, 450 with a last size
// of 80 give 100, 250 and 80, so 250. This can exceed MaxVideoFrameSize, because audio chunks
// between two pictures count in the distance.
uint32_t CWOXVFrameTable::MaxVideoFrameSizeVersion0() const {
    if (video.empty())
        return 0;
    int64_t widest = 0;
    for (size_t i = 1; i < video.size(); ++i)
        widest = std::max(widest, video[i].position - video[i - 1].position);
    // Dropped entries at the end have no chunk, so the end comes from the last entry that does
    // have one.
    const WOXVVideoEntry last = VideoFrameTableEntry(NumVideoFrames() - 1);
    if (last.position >= 0)
        widest = std::max(widest, last.position + int64_t(last.sztSize) - video.back().position);
    // A distance that does not fit 32 bits is reported as 0 and not cut down to a wrong smaller
    // number.
    return widest > int64_t(UINT32_MAX) ? 0 : uint32_t(widest);
}

namespace {

// The vectors grow in steps of 1000 entries.
template <typename Entry> void ReserveInSteps(std::vector<Entry>& entries, size_t wanted) {
    // Rounds up to the next thousand: 1000 stays 1000, 1001 asks for 2000. Nothing happens while
    // the capacity is enough.
    if (wanted > entries.capacity())
        entries.reserve((wanted + 999) / 1000 * 1000);
}

// A count past the end is cut: index 8 and count 5 on 10 entries removes 2. An index equal to the
// size is allowed and removes nothing; a negative index or count changes nothing and gives false.
template <typename Entry> bool RemoveEntries(std::vector<Entry>& entries, int64_t index, int64_t count) {
    if (index < 0 || index > int64_t(entries.size()) || count < 0)
        return false;
    const int64_t n = std::min(count, int64_t(entries.size()) - index);
    entries.erase(entries.begin() + index, entries.begin() + index + n);
    return true;
}

} // namespace

// Refuses the values that mark an invalid entry. A size of 0 is accepted, because it records a
// dropped frame.
bool CWOXVFrameTable::AppendVideoEntry(int64_t position, uint32_t size) {
    if (position < 0 || size == 0xFFFFFFFFu)
        return false;
    ReserveInSteps(video, video.size() + 1);
    video.push_back(WOXVVideoEntry{position, size});
    return true;
}

// Stricter than the video side: an audio frame of size 0 is refused. A sample count of 0 passes,
// and Check later only warns about it.
bool CWOXVFrameTable::AppendAudioEntry(int64_t position, uint32_t size, int64_t startSample, uint32_t sampleCount) {
    if (position < 0 || size == 0xFFFFFFFFu || size == 0 || startSample < 0 || sampleCount == 0xFFFFFFFFu)
        return false;
    ReserveInSteps(audio, audio.size() + 1);
    audio.push_back(WOXVAudioEntry{position, size, startSample, sampleCount});
    return true;
}

// Inserts before index; an index equal to the number of frames appends. The entries are not
// examined here, Check does that for the whole table. The passed vector must not be the table's
// own, because the insertion moves its elements.
bool CWOXVFrameTable::InsertVideoEntries(int64_t index, const std::vector<WOXVVideoEntry>& entries) {
    if (index < 0 || index > NumVideoFrames())
        return false;
    ReserveInSteps(video, video.size() + entries.size());
    video.insert(video.begin() + index, entries.begin(), entries.end());
    return true;
}

bool CWOXVFrameTable::RemoveVideoEntries(int64_t index, int64_t count) { return RemoveEntries(video, index, count); }
bool CWOXVFrameTable::RemoveAudioEntries(int64_t index, int64_t count) { return RemoveEntries(audio, index, count); }

// Runs from the start of the first audio frame to the end of the last, gaps included: a first
// start of 1000 and a last frame at 5000 with 800 samples give 4800. An empty table gives -1,
// which differs from a length of 0.
int64_t CWOXVFrameTable::AudioTotalLengthSamples() const {
    if (audio.empty())
        return -1;
    const WOXVAudioEntry& last = audio.back();
    return last.startSample + int64_t(last.sampleCount) - audio.front().startSample;
}

// The sample counts from the start of the first audio frame, not from zero of startSample. The
// search guesses an index by proportion and then corrects it step by step, which is quick when the
// frames are about equally long. The result is -1 outside the sound or in a gap between two
// frames.
int64_t CWOXVFrameTable::FindAudioFrameBySample(int64_t sample) const {
    const int64_t total = AudioTotalLengthSamples();
    if (sample < 0 || total <= 0 || sample >= total)
        return -1;
    const int64_t first = audio.front().startSample;
    const int64_t n = NumAudioFrames();
    // For 100 frames, 160000 samples in total and sample 80000 the guess is 50. The product is
    // taken in 128 bits, as a frame count times a sample number could overflow 64.
    int64_t i = int64_t((__int128(n) * sample) / total);
    i = std::clamp<int64_t>(i, 0, n - 1);
    // First back while the frame starts too late, then forward while it ends too early. Both loops
    // stop at the ends of the table and depend on the frames being sorted by start sample.
    while (i > 0 && audio[size_t(i)].startSample - first > sample)
        --i;
    while (i < n - 1 && audio[size_t(i)].startSample - first + int64_t(audio[size_t(i)].sampleCount) <= sample)
        ++i;
    const WOXVAudioEntry& e = audio[size_t(i)];
    // The loops also stop beside a gap, so the frame found must be shown to contain the sample.
    if (e.startSample - first > sample || e.startSample - first + int64_t(e.sampleCount) <= sample)
        return -1;
    return i;
}

// Goes through the whole table even after an error, so that the log names each problem. Invalid
// entries and positions that run backwards make the result false; repeated frames, odd sizes and
// gaps in the sound are only warned about and leave the table usable.
bool CWOXVFrameTable::Check() const {
    bool ok = true;
    for (size_t i = 0; i < video.size(); ++i) {
        const WOXVVideoEntry& e = video[i];
        if (VideoInvalid(e)) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  ERROR video frame %I64d is invalid\n", __FILE__, __LINE__,
                     int64_t(i));
            ok = false;
            continue;
        }
        // The first entry has no predecessor to be compared with, and its size is not looked at
        // either.
        if (i == 0)
            continue;
        const WOXVVideoEntry& p = video[i - 1];
        if (e.position < p.position) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  ERROR video frame %I64d (at %I64d) is behind video frame %I64d "
                     "(at %I64d)\n",
                     __FILE__, __LINE__, int64_t(i), e.position, int64_t(i - 1), p.position);
            ok = false;
        } else if (e.position == p.position && e.sztSize != 0 && e.sztSize != p.sztSize) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  WARNING video frame %I64d repeats frame %I64d with another "
                     "size\n",
                     __FILE__, __LINE__, int64_t(i), int64_t(i - 1));
        }
        // 0x100000 is 1048576 bytes, the size including the chunk header. A larger frame is
        // unusual but accepted.
        if (e.sztSize > 0x100000u)
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  WARNING video frame %I64d is larger than 1 MB\n", __FILE__,
                     __LINE__, int64_t(i));
    }
    for (size_t i = 0; i < audio.size(); ++i) {
        const WOXVAudioEntry& e = audio[i];
        if (e.position == -1 || e.sztSize == 0xFFFFFFFFu) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  ERROR audio frame %I64d is invalid\n", __FILE__, __LINE__,
                     int64_t(i));
            ok = false;
            continue;
        }
        if (e.sampleCount == 0)
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  WARNING audio frame %I64d is empty\n", __FILE__, __LINE__,
                     int64_t(i));
        if (i == 0)
            continue;
        // Sound should join without a break: after a frame at sample 0 with 1600 samples the next
        // starts at 1600. A start of 1700 or 1500 is logged as gap or overlap. Two frames at the
        // same file position are logged as dropped and are not compared by samples.
        const WOXVAudioEntry& p = audio[i - 1];
        if (e.position < p.position) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  ERROR audio frame %I64d (at %I64d) is behind audio frame %I64d "
                     "(at %I64d)\n",
                     __FILE__, __LINE__, int64_t(i), e.position, int64_t(i - 1), p.position);
            ok = false;
        } else if (e.position == p.position) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  WARNING audio frame %I64d is a dropped frame\n", __FILE__,
                     __LINE__, int64_t(i));
        } else if (p.startSample + int64_t(p.sampleCount) != e.startSample) {
            TraceLog("%s(%ld) CWOXVFrameTable::Check:  WARNING audio frames %I64d and %I64d leave a gap or overlap\n",
                     __FILE__, __LINE__, int64_t(i - 1), int64_t(i));
        }
    }
    return ok;
}

// Looks at the last entry of each kind alone, which is enough because Check demands rising
// positions. Video at 550 with 200 bytes and audio at 500 with 100 give 750. The result is -1 if
// neither kind has a valid last entry.
int64_t CWOXVFrameTable::EndOfLastFrame() const {
    int64_t end = -1;
    if (!video.empty() && !VideoInvalid(video.back()))
        end = video.back().position + int64_t(video.back().sztSize);
    if (!audio.empty() && audio.back().position >= 0 && audio.back().sztSize != 0xFFFFFFFFu)
        end = std::max(end, audio.back().position + int64_t(audio.back().sztSize));
    return end;
}

namespace {

// The bytes of a file read through a window of 1 MB, so that a scan over every chunk header of the
// frames list costs about one sequential read of the file.
class WindowReader {
public:
    // A size of -1 from a failed query becomes 0, and then every read finds nothing.
    WindowReader(HANDLE file, int64_t size) : m_file(file), m_size(uint64_t(std::max<int64_t>(size, 0))) {}
    // Up to n bytes at position into out; *got says how many; true when all n were there.
    bool Read(uint64_t position, void* out, uint32_t n, uint32_t* got = nullptr) {
        // A request not wholly inside the window loads a new one that begins at the requested
        // position. The 16 bytes of a chunk header are thus never split between two windows, as
        // long as n is at most the window's size.
        if (position < m_start || position + n > m_start + m_data.size()) {
            m_data.resize(kWindow);
            DWORD read = 0;
            if (position >= m_size || !WoxvReadAt(m_file, position, m_data.data(), kWindow, &read))
                read = 0;
            // Near the file's end fewer bytes arrive. The window shrinks to them, and after a
            // failed read it is empty, so old bytes are never taken for new ones.
            m_data.resize(read);
            m_start = position;
        }
        // What the window holds from position on; the copy is limited to it, and the caller sees a
        // short result as false.
        const uint64_t have = position >= m_start + m_data.size() ? 0 : m_start + m_data.size() - position;
        const uint32_t n2 = uint32_t(std::min<uint64_t>(n, have));
        if (n2)
            std::memcpy(out, m_data.data() + (position - m_start), n2);
        if (got)
            *got = n2;
        return n2 == n;
    }
    uint64_t Size() const { return m_size; }

private:
    static constexpr DWORD kWindow = 1u << 20;
    HANDLE m_file;
    uint64_t m_size;
    uint64_t m_start = 0;
    std::vector<uint8_t> m_data;
};

} // namespace

// Rebuilds the table by walking the children of the frames list and noting each video and audio
// chunk, without use of the sizes stored for the root and the list. The walk ends at the first
// chunk that makes no sense or runs past the file; what was found before it is kept if it passes
// Check. An entry's size includes the 16-byte chunk header, so a chunk of 1000 bytes gets 1016.
// The file position is left changed.
bool CWOXVFrameTable::Build(HANDLE file, const WOXVRebuildCallback* callback) {
    video.clear();
    audio.clear();
    R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE);
    if (!root) {
        TraceLog("%s(%ld) CWOXVFrameTable::Build:  ERROR unable to build frame table.\n", __FILE__, __LINE__);
        return false;
    }
    const R64ListInfo wideRoot = Unlimited(*root);
    R64Free(&root);
    R64ListInfo* list = R64FindList(file, &wideRoot, nullptr, R64_ID_LIST64, WOXV_FORM_FRAMES);
    if (!list) {
        TraceLog("%s(%ld) CWOXVFrameTable::Build:  ERROR unable to build frame table.\n", __FILE__, __LINE__);
        return false;
    }
    if (list->size == 0)
        TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO frame list chunk size zero - frame list chunk was not closed "
                 "correctly.\n",
                 __FILE__, __LINE__);
    // The list is widened too, so the walk goes past its stored end and also meets the chunks that
    // follow the list.
    const R64ListInfo frames = Unlimited(*list);
    R64Free(&list);
    // At least 1, because the progress figure is divided by it.
    const int64_t fileSize = std::max<int64_t>(1, FileSize(file));
    // No real permille is -1, so the first value is reported even when it is 0; after that the
    // callback runs only when the value changes.
    int32_t reported = -1;
    int previousKind = 0; // 1 video, 2 audio
    bool normalEnd = true, garbageInside = false;
    const bool display = callback && callback->openProgress;
    if (display)
        callback->openProgress(callback->context, LoadResString(kBuildingFrameTableTitle), 0, 1000);
    WindowReader window(file, FileSize(file));
    const uint64_t framesEnd = R64ChunkEnd(&frames);
    R64ListInfo walk = {};
    // The children start behind the 24-byte list header: id and size of 8 bytes each, then the
    // 8-byte form.
    for (uint64_t at = frames.position + 24;; at = R64ChunkEnd(&walk)) {
        // The next child of the frames list: a whole 16-byte header inside the list and the file.
        if (at >= framesEnd || framesEnd - at < 16)
            break;
        uint8_t raw[24];
        if (!window.Read(at, raw, 16)) {
            if (at < window.Size())
                TraceLog("%s(%ld) R64Descend:  ERROR failed to read riff chunk (GetLastError() = %u)\n", __FILE__,
                         __LINE__, unsigned(GetLastError()));
            break;
        }
        std::memcpy(walk.id, raw, 8);
        std::memcpy(&walk.size, raw + 8, 8);
        // Cleared for each chunk, so that the form of an earlier list cannot make the table test
        // below succeed for this one.
        std::memset(walk.form, 0, 8);
        walk.position = at;
        if (R64IsListId(walk.id) && !window.Read(at + 16, walk.form, 8))
            break;
        if (R64ChunkEnd(&walk) > framesEnd)
            break;
        // Position in thousandths of the file: a chunk at 250 MB of 1000 MB reports 250. The limit
        // of 1000 guards against a position beyond the measured size.
        if (callback && callback->progress) {
            const int32_t permille =
                int32_t(std::lround(std::min(1000.0, double(walk.position) * 1000.0 / double(fileSize))));
            if (permille != reported)
                callback->progress(callback->context, reported = permille);
        }
        int kind = 0;
        // The entry holds chunk size plus 16 in 32 bits, so the sum must not wrap around; a
        // wrapped size would look like a small, ordinary frame.
        const bool representable = walk.size <= 0xFFFFFFFFull - 16;
        if (Same(walk.id, WOXV_ID_VIDEO_FRAME, 8) && representable) {
            // Entered before it is known whether the chunk lies wholly inside the file; the test
            // at the end of the loop takes it out again if it does not.
            video.push_back({int64_t(walk.position), uint32_t(walk.size + 16)});
            kind = 1;
        } else if (Same(walk.id, WOXV_ID_AUDIO_FRAME, 8) && representable) {
            WOXVAudioFrameHeader header;
            header.startSample = -1;
            header.sampleCount = 0xFFFFFFFFu;
            uint8_t frame[woxvaudioframe::kSize];
            WriteWoxvRecord(header, frame); // the bytes the file does not give keep these values
            // A chunk shorter than the frame header gives only the bytes it has; reading on would
            // take bytes of the next chunk for sample numbers.
            const uint32_t want = uint32_t(std::min<uint64_t>(walk.size, woxvaudioframe::kSize));
            if (!window.Read(walk.position + 16, frame, want)) {
                normalEnd = false;
                break; // the file ends inside this audio frame
            }
            ReadWoxvRecord(frame, &header);
            audio.push_back({int64_t(walk.position), uint32_t(walk.size + 16), header.startSample, header.sampleCount});
            kind = 2;
        } else if ((Same(walk.id, WOXV_ID_VIDEO_FRAME, 8) || Same(walk.id, WOXV_ID_AUDIO_FRAME, 8)) && !representable) {
            // A size no entry can hold runs past any file: the file ends in this frame.
            TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO file ends in a frame of size %I64u. Truncating file to "
                     "%I64d video frames and %I64d audio frames.\n",
                     __FILE__, __LINE__, uint64_t(walk.size), NumVideoFrames(), NumAudioFrames());
            normalEnd = false;
            break;
        } else if (Same(walk.id, WOXV_ID_TABLE0, 8) || Same(walk.id, WOXV_ID_TABLE0_SCRAMBLED, 8) ||
                   (Same(walk.id, R64_ID_LIST32, 8) && Same(walk.form, WOXV_FORM_TABLE, 8))) {
            // A frame table is no damage: it turns up because the walk runs past the frames list.
            // It is stepped over, and the frame before it is kept if garbage follows.
            kind = 3;
        } else {
            // Garbage: it overwrote the end of the frame before it. When the size it claims ends
            // inside the file, something may follow it.
            garbageInside = R64ChunkEnd(&walk) < window.Size();
            // With frames 0 to 9 and garbage behind them, frame 9 is given up and 9 entries
            // remain. Only a frame directly before the garbage is removed; after a table chunk
            // nothing is.
            if (previousKind == 1 && !video.empty()) {
                video.pop_back();
                TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO End of video frame %I64d has been overwritten - at "
                         "least we assume it has been because following WXRIFF64 chunk is corrupt (Chunk ID = %.8s, "
                         "Chunk Size = %I64u). Truncating file to %I64d video frames and %I64d audio frames.\n",
                         __FILE__, __LINE__, NumVideoFrames(), PrintableId(walk.id).c_str(),
                         uint64_t(walk.size), NumVideoFrames(), NumAudioFrames());
            } else if (previousKind == 2 && !audio.empty()) {
                audio.pop_back();
                TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO End of audio frame %I64d has been overwritten - at "
                         "least we assume it has been because following WXRIFF64 chunk is corrupt (Chunk ID = %.8s, "
                         "Chunk Size = %I64u). Truncating file to %I64d video frames and %I64d audio frames.\n",
                         __FILE__, __LINE__, NumAudioFrames(), PrintableId(walk.id).c_str(),
                         uint64_t(walk.size), NumVideoFrames(), NumAudioFrames());
            }
            normalEnd = false;
            break;
        }
        // The chunk claims more bytes than the file has, so the frame is incomplete and the entry
        // just made goes. The next chunk would start beyond the file, which is why the walk stops.
        if (R64ChunkEnd(&walk) > window.Size()) {
            if (kind == 1) {
                video.pop_back();
                TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO file ends in video frame %I64d. Truncating file to "
                         "%I64d video frames and %I64d audio frames.\n",
                         __FILE__, __LINE__, NumVideoFrames(), NumVideoFrames(), NumAudioFrames());
            } else if (kind == 2) {
                audio.pop_back();
                TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO file ends in audio frame %I64d. Truncating file to "
                         "%I64d video frames and %I64d audio frames.\n",
                         __FILE__, __LINE__, NumAudioFrames(), NumVideoFrames(), NumAudioFrames());
            }
            normalEnd = false;
            break;
        }
        previousKind = kind;
    }
    // Every way out of the loop is a break that arrives here, so a display that was opened is
    // closed again as well.
    if (display && callback->closeProgress)
        callback->closeProgress(callback->context);
    // At least one video frame is required; a file with sound alone gives no table. Both vectors
    // are emptied so that no half-checked table remains after false.
    if (video.empty() || !Check()) {
        TraceLog("%s(%ld) CWOXVFrameTable::Build:  ERROR unable to build frame table.\n", __FILE__, __LINE__);
        video.clear();
        audio.clear();
        return false;
    }
    // False only when an unknown chunk claimed to end before the file does, so that more frames
    // could follow it. A last frame cut off by the file's end still counts as the end reached.
    // ReadFrameTable writes back only when this is true.
    scanReachedEnd = !garbageInside;
    if (normalEnd)
        TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO no corrupt or incomplete audio or video frames found.\n",
                 __FILE__, __LINE__);
    TraceLog("%s(%ld) CWOXVFrameTable::Build:  INFO found %I64d video frames and %I64d audio frames in file.\n",
             __FILE__, __LINE__, NumVideoFrames(), NumAudioFrames());
    return true;
}

// Loads the stored table and accepts it only when the number of entries matches the expected
// counts exactly and Check passes. The list with one small chunk for each entry is tried first;
// for versions below 2 the plain array of positions follows. On false both vectors are empty and
// the caller can go on to Build.
bool CWOXVFrameTable::ReadStored(HANDLE file, uint32_t version, int64_t expectedVideo, int64_t expectedAudio) {
    video.clear();
    audio.clear();
    if (expectedVideo <= 0 || expectedAudio < 0)
        return false;
    R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE);
    if (!root)
        return false;
    bool accepted = false;
    if (R64ListInfo* list = R64FindList32(file, root, WOXV_FORM_TABLE)) {
        R32ListInfo walk = {};
        // Set when an entry comes after the expected number is reached. The walk stops there,
        // which also bounds memory when a damaged list goes on and on.
        bool exceeded = false;
        while (R64Descend32(file, &walk, list)) {
            if (Same(walk.id, "VFTE", 4)) {
                if (NumVideoFrames() >= expectedVideo) {
                    exceeded = true;
                    break;
                }
                WOXVVideoEntry e;
                // A stored entry shorter than the layout leaves the remaining fields at their
                // default values; a longer one is read up to the layout's size, and the skip below
                // passes the rest.
                if (!ReadWoxvRecordFrom(file, std::min<uint32_t>(walk.size, woxvvideoentry::kSize), &e))
                    break;
                video.push_back(e);
            } else if (Same(walk.id, "AFTE", 4)) {
                if (NumAudioFrames() >= expectedAudio) {
                    exceeded = true;
                    break;
                }
                WOXVAudioEntry e;
                if (!ReadWoxvRecordFrom(file, std::min<uint32_t>(walk.size, woxvaudioentry::kSize), &e))
                    break;
                audio.push_back(e);
            }
            // Moves to the next entry whatever the chunk was, so unknown ids inside the list are
            // ignored.
            if (!R64SkipChunk32(file, &walk))
                break;
        }
        // A normal end: the walk stopped at the list's end.
        const uint64_t next = walk.position == 0 ? list->position + 24 : walk.position + 8 + walk.size;
        // A small chunk is 8 header bytes plus its data: one at 1000 with size 12 ends at 1020. If
        // the walk broke off early, next lies before the list's end and the table is refused.
        const bool normal = !exceeded && next >= R64ChunkEnd(list);
        accepted = normal && NumVideoFrames() == expectedVideo && NumAudioFrames() == expectedAudio && Check();
        R64Free(&list);
    }
    if (!accepted && version < 2) {
        video.clear();
        audio.clear();
        if (R64ChunkInfo* chunk = R64FindChunkFirst(file, root, WOXV_ID_TABLE0)) {
            // One 8-byte position for each frame and a closing one for the end of the last, so at
            // least 2 are needed to describe a frame.
            const uint64_t count = chunk->size / 8;
            const int64_t size = FileSize(file);
            // The claimed size must fit the file before memory is taken for it; a damaged size
            // field would otherwise ask for a huge vector.
            if (count >= 2 && chunk->size <= uint64_t(std::max<int64_t>(size, 0))) {
                std::vector<uint64_t> positions(static_cast<size_t>(count));
                if (WoxvReadAt(file, chunk->position + 16, positions.data(), DWORD(count * 8))) {
                    // A frame's size is the distance to the next position: 100, 250, 400 become
                    // (100, 150) and (250, 150). Two equal positions give a size of 0, a dropped
                    // frame.
                    for (uint64_t i = 0; i + 1 < count; ++i) {
                        // A pair that runs backwards or is too far apart for 32 bits gives no
                        // entry; the missing one then counts against expectedVideo below.
                        if (positions[i + 1] < positions[i] || positions[i + 1] - positions[i] > 0xFFFFFFFFull)
                            continue;
                        video.push_back({int64_t(positions[i]), uint32_t(positions[i + 1] - positions[i])});
                    }
                    // This form holds no audio frames, so it can serve only a file that is
                    // expected to have none.
                    accepted = NumVideoFrames() == expectedVideo && expectedAudio == 0 && Check();
                }
            }
            R64Free(&chunk);
        }
    }
    R64Free(&root);
    if (!accepted) {
        video.clear();
        audio.clear();
    }
    return accepted;
}

// Writes the start position of each video frame and one closing position as a chunk at the current
// file position, the form ReadStored takes apart again. Frames (100, 150) and (250, 150) are
// written as 100, 250, 400. The largest distance between neighbours goes to maximum when the
// caller asks for it.
bool CWOXVFrameTable::WriteVersion0(HANDLE file, bool scrambledName, uint32_t* maximum) const {
    R64ChunkInfo* chunk = nullptr;
    if (!R64CreateChunk(file, &chunk, scrambledName ? WOXV_ID_TABLE0_SCRAMBLED : WOXV_ID_TABLE0))
        return false;
    std::vector<uint64_t> positions;
    positions.reserve(video.size() + 1);
    int64_t widest = 0;
    for (size_t i = 0; i < video.size(); ++i) {
        // The first frame is compared with itself, which gives a distance of 0 and no message.
        const int64_t here = video[i].position, before = video[i == 0 ? 0 : i - 1].position;
        if (here < before)
            TraceLog("%s(%ld) CWOXVFrameTable::WriteVersion0:  ERROR video frame %I64d (at %I64d) is behind video "
                     "frame %I64d (at %I64d)\n",
                     __FILE__, __LINE__, int64_t(i), here, int64_t(i - 1), before);
        widest = std::max(widest, here - before);
        positions.push_back(uint64_t(here));
    }
    // The end of the last frame with a chunk (dropped entries at the end have none).
    const WOXVVideoEntry last = VideoFrameTableEntry(NumVideoFrames() - 1);
    // Stays 0 when no entry has a chunk; the distance to it is then not positive and leaves widest
    // as it is.
    const int64_t closing = last.position >= 0 ? last.position + int64_t(last.sztSize) : 0;
    if (!video.empty())
        widest = std::max(widest, closing - video.back().position);
    positions.push_back(uint64_t(closing));
    const bool written = WoxvWriteAll(file, positions.data(), positions.size() * 8);
    if (!written)
        TraceLog("%s(%ld) CWOXVFrameTable::Write:  ERROR failed to write all positions for frames / first fields - "
                 "GetLastError() = %u\n",
                 __FILE__, __LINE__, unsigned(GetLastError()));
    // On overflow the caller's value is left untouched, so it should hold something meaningful
    // before the call.
    if (maximum) {
        if (widest > int64_t(UINT32_MAX))
            TraceLog("%s(%ld) CWOXVFrameTable::Write:  ERROR max frame size overflow\n", __FILE__, __LINE__);
        else
            *maximum = uint32_t(widest);
    }
    const bool ok = R64AscendChunk(file, chunk);
    R64Free(&chunk);
    return ok;
}

// Writes two tables one after the other at the current position: the positions alone, then a list
// with sizes and sample numbers in which audio is included. A table without video frames is
// refused before anything is written.
bool CWOXVFrameTable::Write(HANDLE file, bool scrambledName, uint32_t* maximum) const {
    if (file == INVALID_HANDLE_VALUE || video.empty() || !WriteVersion0(file, scrambledName, maximum))
        return false;
    R64ListInfo* list = nullptr;
    if (!R64CreateList(file, &list, R64_ID_LIST32, WOXV_FORM_TABLE))
        return false;
    std::vector<uint8_t> body;
    // The estimate is 8 header bytes plus 12 for a video entry and plus 24 for an audio entry. It
    // only saves reallocations; the vector would still grow if it were too low.
    body.reserve(video.size() * 20 + audio.size() * 32);
    // Each entry a 32-bit chunk: its id, its size, the entry through its layout.
    auto put = [&body](const char* id, const auto& entry, uint32_t size) {
        // Sized for the audio entry, the larger of the two; only the first 8 + size bytes are
        // taken over into the body.
        uint8_t chunk[8 + woxvaudioentry::kSize] = {};
        std::memcpy(chunk, id, 4);
        recordfields::Field<uint32_t>{"rc_ui32Size", 4}.Write(chunk, size);
        WriteWoxvRecord(entry, chunk + 8);
        body.insert(body.end(), chunk, chunk + 8 + size);
    };
    // Video entries come before the audio entries, and each group keeps its frame order. The
    // reader tells them apart by id but takes the order within a kind as the frame number.
    for (const auto& e : video)
        put("VFTE", e, woxvvideoentry::kSize);
    for (const auto& e : audio)
        put("AFTE", e, woxvaudioentry::kSize);
    // The list is built in memory and goes out in one write instead of one for each frame; closing
    // the list comes after its contents.
    const bool ok = WoxvWriteAll(file, body.data(), body.size()) && R64AscendList(file, list);
    R64Free(&list);
    return ok;
}

// Places the tables directly behind the last frame, so whatever stood there before, an old table
// included, is overwritten. The frames list is corrected first, then the tables are written and
// the file is cut, and the root header comes last because it depends on the final file size. The
// handle must be open for writing.
bool CWOXVFrameTable::AppendFrameTableToFile(HANDLE file, uint32_t headerFlags) const {
    const int64_t end = EndOfLastFrame();
    R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE);
    if (!root || end <= 0) {
        R64Free(&root);
        return false;
    }
    // The three cases are only logged; the root's size is replaced at the end in any case.
    if (root->size == 0)
        TraceLog("%s(%ld) CWOXVFrameTable::AppendFrameTableToFile:  WARNING RIFF chunk is empty\n", __FILE__,
                 __LINE__);
    else if (R64ChunkEnd(root) < uint64_t(end))
        TraceLog("%s(%ld) CWOXVFrameTable::AppendFrameTableToFile:  WARNING RIFF chunk does not contain all frames\n",
                 __FILE__, __LINE__);
    else if (R64ChunkEnd(root) > uint64_t(end))
        TraceLog("%s(%ld) CWOXVFrameTable::AppendFrameTableToFile:  WARNING RIFF chunk ends beyond last frame\n",
                 __FILE__, __LINE__);
    // The frames list is searched without regard to the root's stored size, which may be the very
    // thing that needs correcting.
    const R64ListInfo wideRoot = Unlimited(*root);
    R64ListInfo* list = R64FindList(file, &wideRoot, nullptr, R64_ID_LIST64, WOXV_FORM_FRAMES);
    bool ok = list != nullptr;
    // A frames list that begins at or behind the end of its own frames cannot be right, and the
    // size computed below would wrap around.
    if (ok && int64_t(list->position) >= end) {
        TraceLog("%s(%ld) CWOXVFrameTable::AppendFrameTableToFile:  ERROR FRAMES LIST CHUNK starts beyond the end of "
                 "last frame\n",
                 __FILE__, __LINE__);
        ok = false;
    }
    // The list has to end where the last frame ends, because the tables begin there. For a list at
    // 200 and an end at 10000 the size becomes 10000 - 200 - 24 = 9776, the 24 header bytes not
    // counted.
    if (ok && R64ChunkEnd(list) != uint64_t(end)) {
        TraceLog("%s(%ld) CWOXVFrameTable::AppendFrameTableToFile:  INFO frames list chunk is %s than expected and is "
                 "corrected\n",
                 __FILE__, __LINE__, R64ChunkEnd(list) < uint64_t(end) ? "smaller" : "larger");
        R64ListHeader header;
        std::memcpy(header.rl_id, list->id, 8);
        header.rl_ui64Size = uint64_t(end) - list->position - 24;
        std::memcpy(header.rl_form, list->form, 8);
        uint8_t raw[r64list::kSize];
        R64WriteHeader(header, true, raw);
        ok = WoxvWriteAt(file, list->position, raw, r64list::kSize);
    }
    // Each step runs only if the one before it succeeded. SetEndOfFile cuts at the position where
    // Write stopped, so remains of a longer old table disappear.
    ok = ok && R64Seek(file, end, FILE_BEGIN) == end && Write(file, (headerFlags & WOXV_FLAG_SCRAMBLED) != 0) && SetEndOfFile(file);
    if (ok) {
        // Asked again now that the file is cut: 20000 bytes give a root size of 19976. The header
        // is rewritten at offset 0, where the root chunk starts.
        const int64_t size = FileSize(file);
        R64ListHeader header;
        std::memcpy(header.rl_id, root->id, 8);
        header.rl_ui64Size = uint64_t(size) - 24;
        std::memcpy(header.rl_form, root->form, 8);
        uint8_t raw[r64list::kSize];
        R64WriteHeader(header, true, raw);
        ok = size > 24 && WoxvWriteAt(file, 0, raw, r64list::kSize);
    }
    R64Free(&list);
    R64Free(&root);
    return ok;
}

// Replaces the contents of the two header chunks, the full one and its short form. The header
// comes by value because the colour format may be changed in the copy. S_OK needs both chunks
// written; if just one is found, the result is E_FAIL although that one has been changed.
HRESULT RewriteHeaders(HANDLE file, WOXVHeader header) {
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    // Remembered and put back at the end, so that a caller in the middle of writing frames can go
    // on where it was.
    const int64_t saved = R64Seek(file, 0, FILE_CURRENT);
    // The four 4:2:2 formats are stored as YV12; any other value goes into the file as it is.
    const uint32_t c = header.jpgvh_ulColorFormat;
    if (c == 0x32595559u /*YUY2*/ || c == 0x32323456u /*V422*/ || c == 0x564E5559u /*YUNV*/ ||
        c == 0x56595559u /*YUYV*/)
        header.jpgvh_ulColorFormat = 0x32315659u; // YV12
    uint8_t raw[woxvheader::kSize];
    WriteWoxvRecord(header, raw);
    bool full = false, shortForm = false;
    if (R64ListInfo* root = R64OpenRoot(file, WOXV_FORM_FILE)) {
        R64ListInfo walk = {};
        while (R64Descend(file, &walk, root)) {
            // A header chunk shorter than the record takes what fits: the chunk behind it stays.
            if (Same(walk.id, WOXV_ID_HEADER2, 8))
                full = WoxvWriteAt(file, walk.position + 16, raw, DWORD(std::min<uint64_t>(walk.size, woxvheader::kSize)));
            else if (Same(walk.id, WOXV_ID_HEADER, 8))
                shortForm = WoxvWriteAt(file, walk.position + 16, raw,
                                    DWORD(std::min<uint64_t>(walk.size, WOXV_SHORT_HEADER_SIZE)));
            // Ends as soon as both are done, so the walk need not step over the frames behind the
            // headers.
            if ((full && shortForm) || !R64SkipChunk(file, &walk))
                break;
        }
        R64Free(&root);
    }
    if (saved >= 0)
        R64Seek(file, saved, FILE_BEGIN);
    return full && shortForm ? S_OK : E_FAIL;
}

// ---- the file information ----

namespace {

// Sharing for reading lets others read the file meanwhile, but an open for writing fails as long
// as this handle exists. With both creation bits set CREATE_ALWAYS wins, and it empties a file
// that is already there.
HANDLE OpenHandle(const std::string& path, uint32_t mode) {
    const DWORD access = (mode & WOXV_MODE_READWRITE) ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD disposition = (mode & WOXV_MODE_CREATE_ALWAYS) ? CREATE_ALWAYS
                              : (mode & WOXV_MODE_OPEN_ALWAYS) ? OPEN_ALWAYS
                                                               : OPEN_EXISTING;
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The new object takes its own duplicate of the previous object's open handle when both name the
// same file (case-insensitively) with the same read/write bits; the duplicate shares the file
// position, so the cached position comes along.
bool ShareOpenHandle(CWOXVFileInfo* previous, CWOXVFileInfo* info) {
    constexpr uint32_t kAccessBits = WOXV_MODE_READ | WOXV_MODE_READWRITE;
    if (!previous || !previous->lock || (previous->mode & kAccessBits) != (info->mode & kAccessBits) ||
        strcasecmp(previous->name.c_str(), info->name.c_str()) != 0)
        return false;
    // CloseFileHandle takes the same lock, so the previous object cannot close its handle between
    // the test and the duplication.
    std::lock_guard<std::recursive_mutex> guard(*previous->lock);
    HANDLE copy = INVALID_HANDLE_VALUE;
    // Without a handle to copy, or if the copying fails, false sends OpenFile on to open the file
    // by name.
    if (previous->file == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), previous->file, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return false;
    info->file = copy;
    info->position = previous->position;
    return true;
}

} // namespace

// On entry *out may point to an earlier object, whose handle is shared if it fits, so it must be
// null or valid and never uninitialised. It is set to null before anything can fail. The earlier
// object is not released here; the caller has to keep its own pointer to it.
HRESULT CWOXVFileInfo::OpenFile(CWOXVFileInfo** out, const char* path, uint32_t mode, HANDLE handle) {
    if (!out || !path)
        return E_POINTER;
    CWOXVFileInfo* const previous = *out;
    *out = nullptr;
    auto* info = new (std::nothrow) CWOXVFileInfo;
    if (!info)
        return E_OUTOFMEMORY;
    info->name = path;
    info->mode = mode;
    info->lock = new (std::nothrow) std::recursive_mutex;
    // Without this bit the table stays null, which is the state in which ReadFrameTable loads one.
    if (mode & WOXV_MODE_EMPTY_TABLE)
        info->table = new (std::nothrow) CWOXVFrameTable;
    if (!info->lock || ((mode & WOXV_MODE_EMPTY_TABLE) && !info->table)) {
        DestroyFileInfo(info);
        return E_OUTOFMEMORY;
    }
    // A handle passed in belongs to the new object from here on and is closed by its destructor.
    // When memory runs out above, it has not been taken over and stays with the caller.
    if (handle != INVALID_HANDLE_VALUE)
        info->file = handle;
    else if (!ShareOpenHandle(previous, info))
        info->file = OpenHandle(info->name, mode);
    if (info->file == INVALID_HANDLE_VALUE) {
        // Fetched before the logging and the clean-up, as either may call functions that change
        // it.
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            TraceLog("%s(%ld) CWOXVFileInfo::OpenFile:  ERROR sharing violation opening file - GetLastError() = %u\n",
                     __FILE__, __LINE__, unsigned(error));
        else
            TraceLog("%s(%ld) CWOXVFileInfo::OpenFile:  ERROR failed to open file to write frame table built from "
                     "file - GetLastError() = %u\n",
                     __FILE__, __LINE__, unsigned(error));
        DestroyFileInfo(info);
        // Returned for every reason the file did not open, a missing file included; the log has
        // the actual error number.
        return E_ACCESSDENIED;
    }
    *out = info;
    return S_OK;
}

// For callers whose *out holds nothing usable: it is cleared first, so OpenFile finds no earlier
// object.
HRESULT CWOXVFileInfo::Create(CWOXVFileInfo** out, const char* path, uint32_t mode, HANDLE handle) {
    if (!out)
        return E_POINTER;
    *out = nullptr; // never shares another object's handle
    return OpenFile(out, path, mode, handle);
}

HRESULT CWOXVFileInfo::AppendFrameTableToFile(uint32_t headerFlags) {
    if (!lock)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    // Needs a loaded table and an open file; a file opened for reading only fails later, at the
    // first write.
    if (file == INVALID_HANDLE_VALUE || !table)
        return E_FAIL;
    return table->AppendFrameTableToFile(file, headerFlags) ? S_OK : E_FAIL;
}

// The lock is deleted with the object, so nobody may hold it or wait for it at this time. A
// duplicated handle is closed on its own and leaves the object it came from usable.
CWOXVFileInfo::~CWOXVFileInfo() {
    delete table;
    delete lock;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

void DestroyFileInfo(CWOXVFileInfo* info) {
    delete info;
}

LONG CWOXVFileInfo::Release() {
    // The count is kept in a local because the object no longer exists after the last reference is
    // gone.
    const LONG left = --refs;
    if (left == 0)
        DestroyFileInfo(this);
    return left;
}

void CWOXVFileInfo::CloseFileHandle() {
    if (!lock)
        return;
    // The lock is recursive, so ReadFrameTable can call this while it already holds it.
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
}

bool CWOXVFileInfo::ReopenFile() {
    CloseFileHandle();
    // CREATE_ALWAYS is masked out, since opening again with it would empty the file that was just
    // written.
    HANDLE h = OpenHandle(name, mode & ~(WOXV_MODE_CREATE_ALWAYS));
    if (h == INVALID_HANDLE_VALUE)
        return false;
    file = h;
    // The cached position is taken from the new handle, because the old value belonged to the
    // closed one.
    position = uint64_t(std::max<int64_t>(0, R64Seek(h, 0, FILE_CURRENT)));
    return true;
}

// Forms the whole rest of a method: it declares the guard and returns from the method on every
// path, so nothing may follow it. -1 means no lock or no table and cannot be mistaken for a count.
// The expression is evaluated under the lock.
#define WOXV_LOCKED_COUNT(what, expression)                                                                           \
    if (!lock) {                                                                                                      \
        TraceLog("%s(%ld) CWOXVFileInfo::" what ":  ERROR no critical section -> no access to frame table -> can't "  \
                 "get " what "\n",                                                                                    \
                 __FILE__, __LINE__);                                                                           \
        return -1;                                                                                                    \
    }                                                                                                                 \
    std::lock_guard<std::recursive_mutex> guard(*lock);                                                               \
    return table ? (expression) : -1;

int64_t CWOXVFileInfo::NumVideoFrames() {
    WOXV_LOCKED_COUNT("NumVideoFrames", table->NumVideoFrames())
}
int64_t CWOXVFileInfo::NumAudioFrames() {
    WOXV_LOCKED_COUNT("NumAudioFrames", table->NumAudioFrames())
}
int64_t CWOXVFileInfo::FrameTableSize() {
    // A table that is not loaded takes up 0 bytes, so this is not answered with -1 as in the other
    // counts.
    if (!table)
        return 0;
    WOXV_LOCKED_COUNT("FrameTableSize", int64_t(table->FrameTableSize()))
}
int64_t CWOXVFileInfo::AudioTotalLengthSamples() {
    WOXV_LOCKED_COUNT("AudioTotalLengthSamples", table->AudioTotalLengthSamples())
}
int32_t CWOXVFileInfo::CheckFrameTable() {
    // 1 for a table that passes, 0 for one with errors, -1 when there is none to check.
    WOXV_LOCKED_COUNT("CheckFrameTable", (table->Check() ? 1 : 0))
}

// Loads the table once: from the file if the stored one fits the expected counts, otherwise by a
// scan, and then writes it back if the callback agrees. S_FALSE means it was loaded already, and
// S_OK that it is now in memory. WOXV_S_TABLE_REBUILT_WRITTEN says that the file was changed too.
// The lock is held throughout, so other users wait during a long scan.
HRESULT CWOXVFileInfo::ReadFrameTable(uint32_t version, int64_t expectedVideo, int64_t expectedAudio,
                                      const WOXVRebuildCallback* callback) {
    if (!lock)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> guard(*lock);
    if (table)
        return S_FALSE;
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    auto* loaded = new (std::nothrow) CWOXVFrameTable;
    if (!loaded)
        return E_OUTOFMEMORY;
    if (loaded->ReadStored(file, version, expectedVideo, expectedAudio)) {
        table = loaded;
        return S_OK;
    }
    // A negative answer gives up, 0 rebuilds and writes back, a positive one rebuilds in memory
    // alone. Without a callback it stays 1, so the file is never changed unasked.
    int32_t answer = 1;
    if (callback && callback->askWriteBack)
        answer = callback->askWriteBack(callback->context, name.c_str());
    if (answer < 0) {
        TraceLog("%s(%ld) CWOXVFileInfo::ReadFrameTable:  ERROR unable to read frame table for file %s.\n", __FILE__,
                 __LINE__, name.c_str());
        delete loaded;
        return E_FAIL;
    }
    TraceLog("%s(%ld) CWOXVFileInfo::ReadFrameTable:  WARNING unable to read frame table for file %s.  Rebuilding "
             "...\n",
             __FILE__, __LINE__, name.c_str());
    // The object's table is set only after success, so a later call can try again after a failure.
    if (!loaded->Build(file, callback)) {
        delete loaded;
        return E_FAIL;
    }
    table = loaded;
    // No real offset has this value, so the cached position cannot be taken for the current one.
    position = ~0ull; // the scan moved the file
    if (answer != 0)
        return S_OK;
    // Only a table of the whole file is written back: behind garbage or a cut-off frame the file
    // stays as it is.
    if (!table->scanReachedEnd) {
        TraceLog("%s(%ld) CWOXVFileInfo::ReadFrameTable:  WARNING the scan of %s stopped before the file's end - "
                 "the rebuilt table is not written back\n",
                 __FILE__, __LINE__, name.c_str());
        return S_OK;
    }
    // Written back: reopened for writing, then again in the mode the object had.
    const uint32_t previous = mode;
    // The object's own handle shares the file for reading only and would block the open for
    // writing below.
    CloseFileHandle();
    bool written = false;
    HANDLE rw = OpenHandle(name, WOXV_MODE_READWRITE);
    if (rw != INVALID_HANDLE_VALUE) {
        written = table->AppendFrameTableToFile(rw);
        // Closed before the reopening, because a handle with write access would stand in the way
        // of one that shares for reading alone.
        CloseHandle(rw);
    }
    mode = previous;
    // If this fails, the table stays loaded but the object has no open file, and the caller gets
    // E_FAIL.
    if (!ReopenFile())
        return E_FAIL;
    // A write-back that did not succeed is no error for the caller: the rebuilt table in memory
    // can be used all the same.
    return written ? WOXV_S_TABLE_REBUILT_WRITTEN : S_OK;
}
