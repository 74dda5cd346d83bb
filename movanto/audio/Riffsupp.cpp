/*
 * Moves a project's markers, labels, sampler loop, INFO texts, beat record and DSP markers between
 * memory and RIFF chunks. Reading goes through ForEachFormChunk, which finds the form, seeks to
 * its chunks and hands them to a visitor; the visitor picks a reader by chunk id, and the reader
 * counts down the bytes left in its chunk. Writing goes through a ChunkWriter, which refuses
 * further work after its first failure, so the steps can be chained in one condition. Markers and
 * labels are tied by mle_CueId, so cue points come before the label list in both directions.
 * RegisterWaveChunkHooks puts these functions into the shared hook table.
 */
#include "audio/Riffsupp.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/BeatInfo.h"
#include "audio/DirectSoundOutput.h"
#include "imaging/RecordFields.h"
#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelMessages.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "model/WaveChunkHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <vector>

namespace {

constexpr const char* kUnit = "Riffsupp";
constexpr FOURCC kCue = mmioFOURCC('c', 'u', 'e', ' ');
constexpr FOURCC kAdtl = mmioFOURCC('a', 'd', 't', 'l');
constexpr FOURCC kInfo = mmioFOURCC('I', 'N', 'F', 'O');
constexpr FOURCC kLabl = mmioFOURCC('l', 'a', 'b', 'l');
constexpr FOURCC kSmpl = mmioFOURCC('s', 'm', 'p', 'l');
constexpr FOURCC kRuvi = mmioFOURCC('r', 'u', 'v', 'i');
constexpr FOURCC kDspm = mmioFOURCC('d', 's', 'p', 'm');
constexpr FOURCC kPlst = mmioFOURCC('p', 'l', 's', 't');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

// Six four-byte fields. The reader uses the id at 0 and the position at 4; the writer also repeats
// the position at 20 and leaves the fields between zero.
constexpr int32_t kCuePointSize = 24;
// The "smpl" chunk: its header, then one record a loop.
namespace smplheader {
// Nine four-byte fields make 36 bytes; the loop records begin right behind them.
inline constexpr uint32_t kSize = 36;
inline constexpr recordfields::Field<uint32_t> Manufacturer{"smpl_Manufacturer", 0};
inline constexpr recordfields::Field<uint32_t> Product{"smpl_Product", 4};
inline constexpr recordfields::Field<uint32_t> SamplePeriod{"smpl_SamplePeriod", 8};
inline constexpr recordfields::Field<uint32_t> UnityNote{"smpl_MidiUnityNote", 12};
inline constexpr recordfields::Field<uint32_t> PitchFraction{"smpl_MidiPitchFraction", 16};
inline constexpr recordfields::Field<uint32_t> SmpteFormat{"smpl_SmpteFormat", 20};
inline constexpr recordfields::Field<uint32_t> SmpteOffset{"smpl_SmpteOffset", 24};
inline constexpr recordfields::Field<uint32_t> LoopCount{"smpl_SampleLoops", 28};
inline constexpr recordfields::Field<uint32_t> SamplerData{"smpl_SamplerData", 32};
inline constexpr recordfields::Span kFields[] = {Manufacturer.Info(), Product.Info(),     SamplePeriod.Info(),
                                                 UnityNote.Info(),    PitchFraction.Info(), SmpteFormat.Info(),
                                                 SmpteOffset.Info(),  LoopCount.Info(),   SamplerData.Info()};
} // namespace smplheader
RECORD_FIELDS_CHECK(smplheader);
namespace smplloop {
// Six four-byte fields make 24 bytes, so a "smpl" chunk with one loop holds 36 + 24 = 60 bytes.
inline constexpr uint32_t kSize = 24;
inline constexpr recordfields::Field<uint32_t> CuePointId{"loop_CuePointId", 0};
inline constexpr recordfields::Field<uint32_t> Type{"loop_Type", 4};
inline constexpr recordfields::Field<int32_t> Start{"loop_Start", 8};
inline constexpr recordfields::Field<int32_t> End{"loop_End", 12};
inline constexpr recordfields::Field<uint32_t> Fraction{"loop_Fraction", 16};
inline constexpr recordfields::Field<uint32_t> PlayCount{"loop_PlayCount", 20};
inline constexpr recordfields::Span kFields[] = {CuePointId.Info(), Type.Info(),     Start.Info(),
                                                 End.Info(),        Fraction.Info(), PlayCount.Info()};
} // namespace smplloop
RECORD_FIELDS_CHECK(smplloop);
constexpr int32_t kSampleHeaderSize = int32_t(smplheader::kSize);
constexpr int32_t kSampleLoopSize = int32_t(smplloop::kSize);
constexpr int32_t kPlaylistSegmentSize = 12;
// Position and status, four bytes each. This is the size written; a chunk being read states its
// own entry size, which may differ.
constexpr int32_t kDspEntrySize = 8;
constexpr int32_t kDspHeaderSize = 8;

// The index into this table is also the index InfoSlot takes, so both orders must change together.
// IKEY, for example, stands at 3, and slot 3 is pi_InfoKeywords.
constexpr FOURCC kInfoIds[9] = {
    mmioFOURCC('I', 'N', 'A', 'M'), mmioFOURCC('I', 'C', 'M', 'T'), mmioFOURCC('I', 'S', 'B', 'J'),
    mmioFOURCC('I', 'K', 'E', 'Y'), mmioFOURCC('I', 'S', 'F', 'T'), mmioFOURCC('I', 'E', 'N', 'G'),
    mmioFOURCC('I', 'T', 'C', 'H'), mmioFOURCC('I', 'C', 'O', 'P'), mmioFOURCC('I', 'A', 'R', 'T')};
constexpr FOURCC kIcop = mmioFOURCC('I', 'C', 'O', 'P');

// The project's text slots in the order of kInfoIds.
char** InfoSlot(ProjektInfo* p, int index) {
    // The index is not checked and must be 0 to 8. The result is the address of the project's own
    // pointer, so callers can free and replace the text through it.
    char** slots[9] = {&p->pi_InfoName,     &p->pi_InfoComment,  &p->pi_InfoSubject,
                       &p->pi_InfoKeywords, &p->pi_InfoSoftware, &p->pi_InfoEngineer,
                       &p->pi_InfoTechnician, &p->pi_InfoCopyright, &p->pi_InfoArtist};
    return slots[index];
}

// Builds the value byte by byte, so it depends neither on the machine's byte order nor on the
// alignment of b: 44 AC 00 00 in hex gives 0xAC44, which is 44100. Widening before the shift keeps
// a high top byte out of the sign bit of an int.
uint32_t Le32(const uint8_t* b) {
    return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
uint16_t Le16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
void PutLe32(uint8_t* b, uint32_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}
void PutLe16(uint8_t* b, uint16_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

// Reads up to count bytes of what is left of the current chunk; the bytes read (0 on error).
int32_t ReadSome(HMMIO file, void* buffer, int32_t count, uint32_t* left) {
    // Clamping to what is left keeps a reader from running into the next chunk when its own chunk
    // is shorter than the record it expects.
    const int32_t want = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), *left));
    if (want <= 0)
        return 0;
    // After a short read only the bytes received come off left. Callers that need a whole record
    // compare the result with the size they asked for.
    const LONG got = mmioRead(file, static_cast<HPSTR>(buffer), want);
    if (got <= 0)
        return 0;
    *left -= static_cast<uint32_t>(got);
    return got;
}

// With fewer than four bytes left the result is false and value keeps its old content, but the
// bytes that were read are still taken off left.
bool ReadU32(HMMIO file, uint32_t* value, uint32_t* left) {
    uint8_t b[4];
    if (ReadSome(file, b, 4, left) != 4)
        return false;
    *value = Le32(b);
    return true;
}

// Stops at the end of the chunk. If the seek fails, left stays as it was, since the file position
// has not been moved on by this step.
void Skip(HMMIO file, uint32_t count, uint32_t* left) {
    const uint32_t n = std::min(count, *left);
    if (n > 0 && mmioSeek(file, static_cast<LONG>(n), SEEK_CUR) >= 0)
        *left -= n;
}

// A text of at most WAVE_INFO_TEXT_MAX bytes, ended at its first zero or where the read stopped.
std::string ReadText(HMMIO file, uint32_t* left) {
    char buffer[WAVE_INFO_TEXT_MAX + 1];
    const int32_t got = ReadSome(file, buffer, WAVE_INFO_TEXT_MAX, left);
    // At most WAVE_INFO_TEXT_MAX bytes were read, so the terminator fits in the one extra byte. A
    // text without a zero in the file is ended here; a failed read gives an empty text.
    buffer[std::max(got, 0)] = '\0';
    return std::string(buffer);
}

// Walks the chunks of the form "WAVE", else (waveOnly false) of "KVOR", through the one RIFF
// walker: the visitor gets each chunk as the multimedia functions describe it, with the file
// positioned at its data (past the list type for lists). False when the file holds neither form.
template <typename Visit> bool ForEachFormChunk(HMMIO file, bool waveOnly, Visit visit) {
    const std::unique_ptr<CRiffSource> source = RiffMmio(file);
    TRiffForm form;
    // WAVE is tried first, and KVOR only when that fails and the caller accepts it. All chunks are
    // gathered before the first visit, so a visitor may move the file position as it likes.
    if (!WalkRiffForm(*source, FOURCC_WAVE, false, &form) &&
        (waveOnly || !WalkRiffForm(*source, FOURCC_KVOR, false, &form)))
        return false;
    for (const TRiffChunk& c : form.chunks) {
        MMCKINFO chunk{};
        chunk.ckid = c.id;
        chunk.cksize = c.storedSize;
        // The offset stays at the list type even though the file is placed behind it, as
        // mmioDescend does it. The visitor can therefore pass the chunk on as a parent to
        // ForEachChunk.
        chunk.dwDataOffset = static_cast<DWORD>(c.offset);
        LONG at = static_cast<LONG>(c.offset);
        if (c.id == FOURCC_LIST || c.id == FOURCC_RIFF) {
            uint8_t type[4];
            // A list too short for its type, or one whose type cannot be read, is left out, and
            // the walk goes on with the next chunk.
            if (c.size < 4 || source->ReadAt(c.offset, type, 4) != 4)
                continue;
            chunk.fccType = riffchunk::Id.Read(type);
            at += 4;
        }
        // A failed seek ends the walk, but the result is still true: it tells that the form was
        // found, not that its chunks were all visited.
        if (mmioSeek(file, at, SEEK_SET) != at)
            break;
        visit(chunk);
    }
    return true;
}

// Walks the chunks directly inside the form; the visitor gets each chunk with the file positioned
// at its data (past the list type for lists).
template <typename Visit> void ForEachChunk(HMMIO file, MMCKINFO* parent, Visit visit) {
    for (;;) {
        MMCKINFO chunk{};
        // Descending with the parent given fails at the parent's end, which is the normal way out
        // of the loop.
        if (mmioDescend(file, &chunk, parent, 0) != MMSYSERR_NOERROR)
            return;
        visit(chunk);
        // Ascending moves to the end of the chunk wherever the visitor stopped, including the pad
        // byte behind an odd size. Without it the next descend would look for a header in the
        // middle of the data.
        if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR)
            return;
    }
}

// Data bytes of a chunk past a list's type.
uint32_t DataSize(const MMCKINFO& chunk) {
    const bool list = chunk.ckid == FOURCC_LIST || chunk.ckid == FOURCC_RIFF;
    // The stored size of a list counts its four type bytes, which lie before the file position the
    // visitor gets: a list of size 30 has 26 bytes to read. A size below 4 gives 0 instead of
    // wrapping around.
    return list ? (chunk.cksize >= 4 ? chunk.cksize - 4 : 0) : chunk.cksize;
}

bool IsOwnCopyright(const char* text) {
    return text && (strcasecmp(text, RIFFSUPP_OWN_COPYRIGHT) == 0 || std::strstr(text, RIFFSUPP_OWN_COMPANY));
}

// Adds to the cursor list without emptying it first. A chunk of 52 bytes has 48 left behind its
// count, so it yields at most 48 / 24 = 2 points, whatever the count says.
void ReadCueChunk(ProjektInfo* project, HMMIO file, uint32_t size) {
    uint32_t left = size;
    uint32_t count = 0;
    if (!ReadU32(file, &count, &left))
        return;
    // The count cannot promise more points than the chunk holds.
    count = std::min<uint32_t>(count, left / kCuePointSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t point[kCuePointSize];
        if (ReadSome(file, point, kCuePointSize, &left) != kCuePointSize)
            return;
        const int32_t id = static_cast<int32_t>(Le32(point));
        const int32_t position = static_cast<int32_t>(Le32(point + 4));
        char name[32];
        // A cue point carries no text of its own, so the marker starts with its id in decimal as
        // name; a matching label replaces it later.
        std::snprintf(name, sizeof name, "%ld", static_cast<long>(id));
        MarkerDescriptor d{position, position, 0x7FFF, -32768, name};
        // The file's id is kept so that ReadAdtlList can find the marker. A label list visited
        // before the cue chunk finds no marker from that chunk.
        if (MarkerListEntry* m = NewCursorEntry(project, MT_GENERAL, &d, nullptr))
            m->mle_CueId = id;
    }
}

void ReadAdtlList(ProjektInfo* project, HMMIO file, MMCKINFO* list) {
    ForEachChunk(file, list, [&](const MMCKINFO& chunk) {
        if (chunk.ckid != kLabl)
            return; // "ltxt" and the rest carry nothing the project keeps
        uint32_t left = chunk.cksize;
        uint32_t id = 0;
        if (!ReadU32(file, &id, &left))
            return;
        const std::string text = ReadText(file, &left);
        // A label of a cue point the file does not have names nothing.
        if (MarkerListEntry* m = FindMarkerByCueId(project, static_cast<int32_t>(id))) {
            // The whole field is cleared first, so nothing of the earlier name remains behind a
            // shorter label. Longer labels are cut at MLE_NAME_MAX bytes.
            std::memset(m->mle_Name, 0, sizeof m->mle_Name);
            std::strncpy(m->mle_Name, text.c_str(), MLE_NAME_MAX);
        }
    });
}

bool ReadInfoList(ProjektInfo* project, HMMIO file, MMCKINFO* list) {
    bool own = false;
    ForEachChunk(file, list, [&](const MMCKINFO& chunk) {
        if (chunk.cksize == 0)
            return;
        const FOURCC* id = std::find(std::begin(kInfoIds), std::end(kInfoIds), chunk.ckid);
        if (id == std::end(kInfoIds))
            return;
        uint32_t left = chunk.cksize;
        const std::string text = ReadText(file, &left);
        char** slot = InfoSlot(project, static_cast<int>(id - std::begin(kInfoIds)));
        SetInfoString(slot, text.c_str());
        if (chunk.ckid == kIcop)
            own = IsOwnCopyright(text.c_str());
    });
    return own;
}

// The chunk's first bytes (at most the record's size) over a record whose tail is cleared.
bool ReadRuvi(HMMIO file, uint32_t size, BeatInfoRecord* record) {
    // The tail is cleared before the record is turned into bytes, and the chunk is then laid over
    // those bytes. A short chunk thus keeps the caller's values for the fields it does not reach,
    // apart from the tail, so the record must be initialised on entry.
    ClearBeatInfoTail(record);
    uint8_t bytes[BEAT_INFO_RECORD_SIZE];
    WriteBeatInfoRecord(record, bytes, sizeof bytes);
    uint32_t left = size;
    const int32_t want = static_cast<int32_t>(std::min<uint32_t>(size, BEAT_INFO_RECORD_SIZE));
    const int32_t got = ReadSome(file, bytes, want, &left);
    // The record is rebuilt even after a short read, so it may have changed although the result is
    // false. An empty chunk counts as read in full.
    ReadBeatInfoRecord(bytes, BEAT_INFO_RECORD_SIZE, record);
    return got == want;
}

void ReadSampleChunk(ProjektInfo* project, HMMIO file, uint32_t size) {
    uint32_t left = size;
    uint8_t header[kSampleHeaderSize] = {};
    if (ReadSome(file, header, kSampleHeaderSize, &left) != kSampleHeaderSize)
        return;
    // The header is kept byte for byte, because WriteMarkerChunks writes it back with only the
    // loop count changed. A chunk too short for a header leaves the project as it was.
    std::memcpy(project->pi_SampleChunkHeader, header, sizeof header);
    const uint32_t count = std::min<uint32_t>(smplheader::LoopCount.Read(header), left / kSampleLoopSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t loop[kSampleLoopSize];
        if (ReadSome(file, loop, kSampleLoopSize, &left) != kSampleLoopSize)
            return;
        // The project holds a single loop, so each record overwrites the one before and the last
        // one read stays.
        project->pi_LoopStart = smplloop::Start.Read(loop);
        project->pi_LoopEnd = smplloop::End.Read(loop);
    }
}

void ReadPlaylist(HMMIO file, uint32_t size) {
    uint32_t left = size;
    uint32_t count = 0;
    if (!ReadU32(file, &count, &left))
        return;
    // Nothing of the segments is kept in the project. The clamp holds the count to the segments
    // that fit, so the product in the next step cannot exceed the bytes left.
    count = std::min<uint32_t>(count, left / kPlaylistSegmentSize);
    Skip(file, count * kPlaylistSegmentSize, &left);
}

// Where the bytes of a "dspm" chunk come from: the open file, or a payload kept in memory.
struct FileBytes {
    HMMIO file;
    uint32_t left;
    int32_t Read(void* buffer, int32_t count) { return ReadSome(file, buffer, count, &left); }
    void Pass(uint32_t count) { Skip(file, count, &left); }
};
struct MemoryBytes {
    const uint8_t* data;
    uint32_t left;
    int32_t Read(void* buffer, int32_t count) {
        // A negative count reads nothing, and a count past the end gives the bytes that remain, as
        // ReadSome does for a file. The payload is borrowed and must outlive this reader.
        const uint32_t n = std::min<uint32_t>(count > 0 ? static_cast<uint32_t>(count) : 0, left);
        std::memcpy(buffer, data, n);
        data += n;
        left -= n;
        return static_cast<int32_t>(n);
    }
    void Pass(uint32_t count) {
        const uint32_t n = std::min(count, left);
        data += n;
        left -= n;
    }
};

// The entry size and count of a "dspm" chunk: false when its header is short. The count never
// promises more entries than the chunk holds; an entry of no bytes holds nothing.
template <typename Bytes> bool ReadDspLayout(Bytes& bytes, uint32_t* entrySize, uint32_t* count) {
    // The header holds two 16-bit values, of which only the second, the entry size, is used, and
    // then a 32-bit count. With entry size 8, a stored count of 5 and 20 bytes left, the result is
    // 20 / 8 = 2 entries.
    uint8_t header[kDspHeaderSize];
    if (bytes.Read(header, kDspHeaderSize) != kDspHeaderSize)
        return false;
    *entrySize = Le16(header + 2);
    // Taken as signed, so a count with its top bit set is negative and gives no entries instead of
    // billions.
    const int32_t stored = static_cast<int32_t>(Le32(header + 4));
    *count = stored < 1 || *entrySize == 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(stored), bytes.left / *entrySize);
    return true;
}

// One entry: its first 8 bytes (fewer when the entries are smaller) over a zeroed pair; the rest
// of a larger entry is passed over.
template <typename Bytes> bool ReadDspEntry(Bytes& bytes, uint32_t entrySize, uint32_t* position, uint32_t* status) {
    // The zeroes stand in for what a small entry lacks. With entries of 6 bytes the position is
    // complete and the status gets only its low half; with entries of 12 bytes, 8 are read and 4
    // are passed over.
    uint8_t pair[kDspEntrySize] = {};
    const int32_t take = static_cast<int32_t>(std::min<uint32_t>(entrySize, kDspEntrySize));
    if (bytes.Read(pair, take) != take)
        return false;
    if (entrySize > kDspEntrySize)
        bytes.Pass(entrySize - kDspEntrySize);
    *position = Le32(pair);
    *status = Le32(pair + 4);
    return true;
}

// The first failing mmio call is shown and ends the writing.
struct ChunkWriter {
    // The file belongs to the caller and is not closed here. Once failed is set, the calls below
    // return false without touching the file, so one fault shows one message.
    HMMIO file;
    bool failed = false;

    bool Create(MMCKINFO* chunk, FOURCC id, FOURCC listType = 0) {
        if (failed)
            return false;
        // The size starts at zero because it is not known yet; mmioAscend puts the real one into
        // the header. The same MMCKINFO must therefore be kept from Create to Ascend, also while
        // chunks are written inside a list.
        std::memset(chunk, 0, sizeof *chunk);
        chunk->ckid = id;
        chunk->fccType = listType;
        const MMRESULT r = mmioCreateChunk(file, chunk, listType ? MMIO_CREATELIST : 0);
        if (r != MMSYSERR_NOERROR)
            return Fail(r);
        return true;
    }
    bool Write(const void* data, int32_t size) {
        if (failed)
            return false;
        if (mmioWrite(file, static_cast<const char*>(data), size) != size)
            return Fail(MMIOERR_CANNOTWRITE);
        return true;
    }
    bool Ascend(MMCKINFO* chunk) {
        if (failed)
            return false;
        const MMRESULT r = mmioAscend(file, chunk, 0);
        if (r != MMSYSERR_NOERROR)
            return Fail(r);
        return true;
    }
    // Returns false so that callers can report and leave in one statement.
    bool Fail(UINT code) {
        failed = true;
        ReportMioError(code);
        return false;
    }
};

// Writes the "smpl" chunk, the "cue " chunk and the label list, in this order. It also renumbers
// the markers' cue ids in the project, so ids taken before the call may no longer match.
bool WriteMarkerChunks(ProjektInfo* project, ChunkWriter& w) {
    MMCKINFO chunk;
    // The sampler loop: the header as read, with one loop.
    uint8_t header[kSampleHeaderSize];
    std::memcpy(header, project->pi_SampleChunkHeader, sizeof header);
    smplheader::LoopCount.Write(header, 1);
    uint8_t loop[kSampleLoopSize] = {};
    smplloop::Start.Write(loop, project->pi_LoopStart);
    // A loop end of 0 means that none is set, and the loop then runs to the project's size.
    smplloop::End.Write(loop, project->pi_LoopEnd ? project->pi_LoopEnd : int32_t(project->pi_Size));
    if (!w.Create(&chunk, kSmpl) || !w.Write(header, sizeof header) || !w.Write(loop, sizeof loop) ||
        !w.Ascend(&chunk))
        return false;

    // One cue point per marker, numbered in list order.
    uint8_t count[4];
    // The count goes out before the points, so it must equal the number of entries the walk below
    // finds.
    PutLe32(count, static_cast<uint32_t>(project->pi_CursorList.count));
    if (!w.Create(&chunk, kCue) || !w.Write(count, 4))
        return false;
    int32_t index = 0;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m)) {
        uint8_t point[kCuePointSize] = {};
        PutLe32(point, static_cast<uint32_t>(index));
        PutLe32(point + 4, static_cast<uint32_t>(m->mle_StartSample));
        PutLe32(point + 20, static_cast<uint32_t>(m->mle_StartSample));
        // The id is stored in the marker because the label list below refers to it. Three markers
        // get 0, 1 and 2, and duplicate ids read from a file disappear this way.
        m->mle_CueId = index++;
        if (!w.Write(point, sizeof point))
            return false;
    }
    if (!w.Ascend(&chunk))
        return false;

    MMCKINFO list;
    if (!w.Create(&list, FOURCC_LIST, kAdtl))
        return false;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m)) {
        uint8_t id[4];
        PutLe32(id, static_cast<uint32_t>(m->mle_CueId));
        // The length is bounded, so a name that fills the field without a closing zero is still
        // read correctly. The label is written with its zero: "Intro" takes 4 + 6 = 10 bytes.
        const size_t length = strnlen(m->mle_Name, MLE_NAME_MAX);
        const std::string name(m->mle_Name, length);
        if (!w.Create(&chunk, kLabl) || !w.Write(id, 4) ||
            !w.Write(name.c_str(), static_cast<int32_t>(name.size() + 1)) || !w.Ascend(&chunk))
            return false;
    }
    return w.Ascend(&list);
}

bool WriteBeatInfoChunk(ProjektInfo* project, ChunkWriter& w) {
    // Works on a copy: the bar measures kept in the project replace those of the record in the
    // file, while the project's own record stays as it is.
    BeatInfoRecord record = project->pi_BeatInfo;
    record.bi_BeatsPerBar = project->pi_BarMeasures[0];
    record.bi_BeatUnit = project->pi_BarMeasures[1];
    uint8_t bytes[BEAT_INFO_RECORD_SIZE];
    WriteBeatInfoRecord(&record, bytes, sizeof bytes);
    MMCKINFO chunk;
    return w.Create(&chunk, kRuvi) && w.Write(bytes, sizeof bytes) && w.Ascend(&chunk);
}

bool WriteDspMarkerChunk(ProjektInfo* project, ChunkWriter& w) {
    // DSP markers at negative positions are not written; the count says how many are.
    std::vector<const DspMarkerEntry*> kept;
    // The entries are collected first because the header with their count is written before them.
    // The position is tested as a signed number, so 0xFFFFFFFF counts as -1 and is dropped.
    for (auto* e = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList); e; e = CountedListNext(e))
        if (static_cast<int32_t>(e->dme_Position) >= 0)
            kept.push_back(e);
    uint8_t header[kDspHeaderSize];
    PutLe16(header, 1);
    PutLe16(header + 2, kDspEntrySize);
    PutLe32(header + 4, static_cast<uint32_t>(kept.size()));
    MMCKINFO chunk;
    if (!w.Create(&chunk, kDspm) || !w.Write(header, sizeof header))
        return false;
    for (const DspMarkerEntry* e : kept) {
        uint8_t pair[kDspEntrySize];
        PutLe32(pair, e->dme_Position);
        PutLe32(pair + 4, e->dme_Status);
        if (mmioWrite(w.file, reinterpret_cast<const char*>(pair), kDspEntrySize) != kDspEntrySize) {
            ReportMioError(0); // "MIOERROR: UNKNOWN"
            return false;
        }
    }
    return w.Ascend(&chunk);
}

} // namespace

// ---- Texts -------------------------------------------------------------------------------------

void SetInfoString(char** slot, const char* text) {
    // A null text leaves the slot unchanged, while an empty one replaces it with an allocated
    // empty string.
    if (!slot || !text)
        return;
    // The old text is released before the new one is copied, so text must not point into the
    // slot's own string. If the allocation fails, the slot stays null.
    FreeInfoString(slot);
    const int32_t size = static_cast<int32_t>(std::strlen(text) + 1);
    auto* copy = static_cast<char*>(CoreAlloc(size, PI_INFO_TEXT_MEMTYPE));
    if (!copy)
        return;
    std::memcpy(copy, text, static_cast<size_t>(size));
    *slot = copy;
}

void FreeInfoString(char** slot) {
    if (!slot || !*slot)
        return;
    // CoreFree is given the size again, worked out from the text. A text in a slot must therefore
    // keep the length it was allocated with; putting a zero into its middle would make the size
    // wrong.
    CoreFree(*slot, static_cast<int32_t>(std::strlen(*slot) + 1), PI_INFO_TEXT_MEMTYPE);
    *slot = nullptr;
}

void CopyInfoStrings(ProjektInfo* project, const ProjektInfo* other) {
    // Copying a project onto itself is refused, since the loop would free each text before reading
    // it.
    if (!project || !other || project == other)
        return;
    for (int i = 0; i < 9; ++i) {
        char** target = InfoSlot(project, i);
        const char* source = *InfoSlot(const_cast<ProjektInfo*>(other), i);
        // Freed here as well because SetInfoString does nothing for a null source; without this
        // the target would keep its old text where the source has none.
        FreeInfoString(target);
        SetInfoString(target, source);
    }
}

// Returns the first match in list order. Ids are unique after WriteMarkerChunks has numbered them,
// but a file may have brought duplicates.
MarkerListEntry* FindMarkerByCueId(ProjektInfo* project, int32_t id) {
    if (!project)
        return nullptr;
    for (auto* m = CountedListFirst<MarkerListEntry>(project->pi_CursorList); m; m = CountedListNext(m))
        if (m->mle_CueId == id)
            return m;
    return nullptr;
}

void InitMixFileInfo(ProjektInfo* project, bool withTempo) {
    if (!project)
        return;
    // Replaces whatever software and name texts the project had.
    SetInfoString(&project->pi_InfoSoftware, "Created with ORVEL tunora");
    SetInfoString(&project->pi_InfoName, "Mix file");
    if (withTempo)
        SetBeatInfoTempo(&project->pi_BeatInfo, project->pi_BPM, true);
    // Only an arrangement takes over a colour, from the project behind its first selected object.
    // With no selection, or an object without a project, the colour fields stay as they are.
    if (project->pi_Type == PI_TYPE_ARRANGEMENT) {
        SampleInfo* track = nullptr;
        PlayListEntry* object = FindFirstSelectedObjectAndTrack(project, &track);
        if (object && object->ple_PI) {
            project->pi_BeatInfo.bi_ColourIndex = object->ple_PI->pi_BeatInfo.bi_ColourIndex;
            project->pi_BeatInfo.bi_Colour = object->ple_PI->pi_BeatInfo.bi_Colour;
        }
    }
}

// ---- Reading -----------------------------------------------------------------------------------

void ReadDspMarkerChunk(ProjektInfo* project, HMMIO file, uint32_t chunkSize) {
    if (!project)
        return;
    FileBytes bytes{file, chunkSize};
    uint32_t entrySize = 0, count = 0;
    if (!ReadDspLayout(bytes, &entrySize, &count))
        return;
    // The old list is dropped only once the header has been read, so a chunk with a short header
    // changes nothing. If an entry cannot be read or created later, the entries added so far
    // remain.
    FreeDspMarkerList(&project->pi_DspMarkerList.list, &project->pi_DspMarkerList.count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t position = 0, status = 0;
        if (!ReadDspEntry(bytes, entrySize, &position, &status))
            return;
        DspMarkerEntry* entry = CreateDspMarkerEntry(kUnit, 450);
        if (!entry)
            return;
        entry->dme_Position = position;
        entry->dme_Status = status;
        // Appending keeps the order of the file, which DspMarkersMatchChunk relies on when it
        // compares entry by entry.
        ListAddTail(&project->pi_DspMarkerList.list, &entry->dme_Node, &project->pi_DspMarkerList.count, 0);
    }
}

bool DspMarkersMatchChunk(const ProjektInfo* project, const void* payload, uint32_t size) {
    // A null payload is accepted only with size 0; it then counts as a chunk without entries and
    // matches an empty list.
    if (!project || (!payload && size))
        return false;
    MemoryBytes bytes{static_cast<const uint8_t*>(payload), size};
    uint32_t entrySize = 0, count = 0;
    // A short header leaves the list as it was: as read, it is the empty list.
    if (!ReadDspLayout(bytes, &entrySize, &count))
        count = 0;
    const DspMarkerEntry* e = CountedListFirst<DspMarkerEntry>(project->pi_DspMarkerList);
    for (uint32_t i = 0; i < count; ++i, e = CountedListNext(e)) {
        uint32_t position = 0, status = 0;
        if (!ReadDspEntry(bytes, entrySize, &position, &status))
            break;
        // Leaving when the list is the shorter one also keeps the loop's step from being taken on
        // a null entry.
        if (!e || e->dme_Position != position || e->dme_Status != status)
            return false;
    }
    // The list must end together with the chunk; further markers in the project make it differ.
    return e == nullptr;
}

int ReadWaveInfoChunks(ProjektInfo* project, HMMIO file, const char* path) {
    return ReadWaveInfoChunkParts(project, file, path, WAVE_CHUNK_ALL);
}

int ReadWaveInfoChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    if (!project || !file)
        return 0;
    // These fields go to -1 before the walk, so they do not keep values of an earlier file when
    // this one has no beat record. Without the beat info part they are left alone.
    if (parts & WAVE_CHUNK_BEAT_INFO) {
        project->pi_BeatInfo.bi_ColourIndex = -1;
        project->pi_BeatInfo.bi_Colour = -1;
        project->pi_BeatInfo.bi_Word12 = -1;
        project->pi_KeyIndex = -1;
        project->pi_KeyVariant = -1;
    }
    bool beatInfo = false;
    bool ownCopyright = false;
    const bool walked = ForEachFormChunk(file, false, [&](MMCKINFO& chunk) {
        const bool markers = parts & WAVE_CHUNK_MARKERS;
        if (chunk.ckid == kCue && markers) {
            ReadCueChunk(project, file, chunk.cksize);
        } else if (chunk.ckid == FOURCC_LIST && chunk.fccType == kInfo && (parts & WAVE_CHUNK_INFO)) {
            if (ReadInfoList(project, file, &chunk))
                ownCopyright = true;
        } else if (chunk.ckid == FOURCC_LIST && chunk.fccType == kAdtl && markers) {
            ReadAdtlList(project, file, &chunk);
        } else if (chunk.ckid == kRuvi && (parts & WAVE_CHUNK_BEAT_INFO)) {
            // Starts from the project's record so that a short chunk keeps the fields it does not
            // reach, then hands the result to ApplyBeatInfo together with the path.
            BeatInfoRecord record = project->pi_BeatInfo;
            ReadRuvi(file, chunk.cksize, &record);
            ApplyBeatInfo(project, &record, path);
            beatInfo = true;
        } else if (chunk.ckid == kSmpl && markers) {
            ReadSampleChunk(project, file, chunk.cksize);
        } else if (chunk.ckid == kDspm && (parts & WAVE_CHUNK_DSP_MARKERS)) {
            ReadDspMarkerChunk(project, file, chunk.cksize);
        } else if (chunk.ckid == kPlst && (parts & WAVE_CHUNK_PLAYLIST)) {
            ReadPlaylist(file, chunk.cksize);
        }
    });
    if (!walked)
        return 0;
    if (beatInfo && ownCopyright)
        project->pi_Flags |= 0x800000u;
    // Means that a form was found; chunks that were absent, short or not asked for do not change
    // the result.
    return 1;
}

// The record must be initialised by the caller, as ReadRuvi keeps fields that a short chunk does
// not reach. With several such chunks each is laid over the record in turn, and the last one
// decides the result.
bool ReadBeatInfoChunk(HMMIO file, const char* path, BeatInfoRecord* record) {
    if (!path || !record || !file)
        return false;
    bool read = false;
    ForEachFormChunk(file, false, [&](const MMCKINFO& chunk) {
        if (chunk.ckid == kRuvi)
            read = ReadRuvi(file, chunk.cksize, record);
    });
    return read;
}

double GetFileTempo(HMMIO file, const char* path) {
    BeatInfoRecord record{};
    // ReadBeatInfoChunk refuses a null path but does not use the path otherwise, so a placeholder
    // is enough. -1.0 tells that no beat record could be read.
    if (!file || !ReadBeatInfoChunk(file, path ? path : "", &record))
        return -1.0;
    return GetBeatInfoRecordValue(&record, 0);
}

double GetFileTempo(const char* path) {
    if (!path)
        return -1.0;
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return -1.0;
    const double tempo = GetFileTempo(file, path);
    CoreFileClose(file);
    return tempo;
}

bool ReadHdpDspMarkers(ProjektInfo* project, int report) {
    if (!project)
        return false;
    const size_t n = strnlen(project->pi_FileName, sizeof project->pi_FileName);
    // The last four characters are compared without regard to case, so "Take.HDP" qualifies. The
    // length test comes first because n - 4 would wrap around for a shorter name.
    if (n < 4 || strcasecmp(project->pi_FileName + n - 4, ".hdp") != 0)
        return false;
    std::string path = project->pi_DirName;
    // Both kinds of separator are accepted at the end of the directory, and one is added only when
    // neither is there. An empty directory leaves the file name relative.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += project->pi_FileName;
    HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, report);
    if (!file)
        return false;
    bool found = false;
    ForEachFormChunk(file, false, [&](const MMCKINFO& chunk) {
        // Only the first "dspm" chunk is taken; a second one would replace the list just read. The
        // result says that such a chunk was present, even if it held no entries.
        if (chunk.ckid == kDspm && !found) {
            ReadDspMarkerChunk(project, file, chunk.cksize);
            found = true;
        }
    });
    CoreFileClose(file);
    return found;
}

int FillWaveInfoTexts(WaveInfoTexts* texts, HMMIO file) {
    if (!texts || !file)
        return 0;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
    // Gives the file size for the check of the INFO texts below; a negative result switches that
    // check off. Moving the position does no harm, since the walk seeks for itself.
    const LONG fileEnd = mmioSeek(file, 0, SEEK_END);
    const bool walked = ForEachFormChunk(file, true, [&](MMCKINFO& chunk) {
        uint32_t left = DataSize(chunk);
        if (chunk.ckid == kFmt) {
            uint8_t fmt[wavefmtex::kSizePcm];
            // A format chunk that is too short leaves channels, rate and sample width at 0, and
            // the data chunk then gives no length.
            if (ReadSome(file, fmt, static_cast<int32_t>(sizeof fmt), &left) <
                static_cast<int32_t>(sizeof fmt))
                return;
            channels = wavefmtex::Channels.Read(fmt);
            rate = static_cast<int32_t>(wavefmtex::SamplesPerSec.Read(fmt));
            const int32_t bits = wavefmtex::BitsPerSample.Read(fmt);
            bytesPerSample = bits > 0 ? BytesPerSampleFromBits(bits) : 0;
            char format[256] = "";
            // The loaded text serves as the format for two long values, the rate and then the
            // bits, so both string resources must hold exactly these conversions. If it cannot be
            // loaded, the format text stays as it was.
            if (LoadStringA(nullptr, channels == 2 ? 1939 : 1937, format, sizeof format) > 0) {
                char text[320];
                std::snprintf(text, sizeof text, format, static_cast<long>(rate), static_cast<long>(bits));
                texts->format = text;
            }
        } else if (chunk.ckid == FOURCC_LIST && chunk.fccType == kInfo) {
            ForEachChunk(file, &chunk, [&](const MMCKINFO& sub) {
                // A text that claims more than its list or the file holds is cut short or
                // damaged: none.
                const uint64_t end = sub.dwDataOffset + uint64_t{sub.cksize};
                if (end > chunk.dwDataOffset + uint64_t{chunk.cksize} || (fileEnd >= 0 && end > uint64_t(fileEnd)))
                    return;
                uint32_t subLeft = sub.cksize;
                if (sub.ckid == mmioFOURCC('I', 'N', 'A', 'M'))
                    texts->name = ReadText(file, &subLeft);
                else if (sub.ckid == kIcop)
                    texts->copyright = ReadText(file, &subLeft);
                else if (sub.ckid == mmioFOURCC('I', 'S', 'F', 'T'))
                    texts->software = ReadText(file, &subLeft);
                else if (sub.ckid == mmioFOURCC('I', 'C', 'M', 'T'))
                    texts->comment = ReadText(file, &subLeft);
            });
        } else if (chunk.ckid == kRuvi) {
            BeatInfoRecord record{};
            ReadRuvi(file, chunk.cksize, &record);
            // The key field may be filled to its last byte without a closing zero, so the length
            // is bounded by the field.
            texts->key = std::string(record.bi_KeyText, strnlen(record.bi_KeyText, sizeof record.bi_KeyText));
            char tempo[64];
            std::snprintf(tempo, sizeof tempo, "%g", GetBeatInfoRecordValue(&record, 0));
            texts->tempo = tempo;
        } else if (chunk.ckid == kData) {
            // A format of no channels or no sample width gives no length.
            if (channels <= 0 || bytesPerSample <= 0 || rate <= 0)
                return;
            // Needs the format chunk to have been visited before the data. With two channels, two
            // bytes a sample and 44100 Hz, 1764000 bytes give 441000 samples, shown as "10.000
            // sec.".
            const int64_t samples = int64_t{chunk.cksize} / channels / bytesPerSample;
            char length[64];
            std::snprintf(length, sizeof length, "%5.3f sec.", SamplesToMs(rate, samples) * 0.001);
            texts->length = length;
        }
    });
    return walked ? 1 : 0;
}

std::string ReadFirstTextChunk(const char* path, FOURCC id) {
    if (!path)
        return {};
    HMMIO file = CoreFileOpen(path, MMIO_READ, 0);
    if (!file)
        return {};
    std::string text;
    MMCKINFO form{};
    // Looks only into a KVOR form, unlike the readers above, which accept WAVE as well. No file,
    // no such form, no such chunk and an empty chunk all give an empty text.
    form.fccType = FOURCC_KVOR;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR) {
        MMCKINFO chunk{};
        chunk.ckid = id;
        if (mmioDescend(file, &chunk, &form, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
            uint32_t left = chunk.cksize;
            text = ReadText(file, &left);
        }
    }
    CoreFileClose(file);
    return text;
}

// ---- Writing -----------------------------------------------------------------------------------

int WriteStringChunk(const char* text, FOURCC id, HMMIO file) {
    // An empty text writes nothing and returns 0, the same value as a failed write.
    if (!text || !*text)
        return 0;
    ChunkWriter w{file};
    MMCKINFO chunk;
    // The closing zero is written too and counts in the chunk's size: "abc" makes a chunk of 4
    // bytes.
    if (!w.Create(&chunk, id) || !w.Write(text, static_cast<int32_t>(std::strlen(text) + 1)) ||
        !w.Ascend(&chunk))
        return 0;
    return 1;
}

int WriteWaveInfoChunks(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers) {
    // The playlist part is not included, as there is no writer for it.
    const uint32_t parts = WAVE_CHUNK_INFO | WAVE_CHUNK_BEAT_INFO | WAVE_CHUNK_DSP_MARKERS;
    return WriteWaveInfoChunkParts(project, file, path, withMarkers ? parts | WAVE_CHUNK_MARKERS : parts);
}

// Writes at the file's current position, so the caller must have the form open. The result is 1
// when everything asked for was written, 0 after a failed write and E_FAIL, which is not zero, for
// a null project. Chunks written before a failure stay in the file.
int WriteWaveInfoChunkParts(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    (void)path;
    if (!project)
        return E_FAIL;
    ChunkWriter w{file};
    if ((parts & WAVE_CHUNK_MARKERS) && !WriteMarkerChunks(project, w))
        return 0;

    if (parts & WAVE_CHUNK_INFO) {
        MMCKINFO list;
        if (!w.Create(&list, FOURCC_LIST, kInfo))
            return 0;
        for (int i = 0; i < 9; ++i) {
            const char* text = *InfoSlot(project, i);
            // Empty texts get no sub-chunk, but the list itself is written even when all nine are
            // missing.
            if (!text || !*text)
                continue;
            MMCKINFO chunk;
            if (!w.Create(&chunk, kInfoIds[i]) ||
                !w.Write(text, static_cast<int32_t>(std::strlen(text) + 1)) || !w.Ascend(&chunk))
                return 0;
        }
        if (!w.Ascend(&list))
            return 0;
    }
    if ((parts & WAVE_CHUNK_BEAT_INFO) && !WriteBeatInfoChunk(project, w))
        return 0;
    if (!(parts & WAVE_CHUNK_DSP_MARKERS))
        return 1;
    return WriteDspMarkerChunk(project, w) ? 1 : 0;
}

namespace {
// These wrappers give the functions the signatures the hook table expects and pass their arguments
// and results through unchanged.
int32_t ReadChunksHook(ProjektInfo* project, HMMIO file, const char* path) {
    return ReadWaveInfoChunks(project, file, path);
}
int32_t WriteChunksHook(ProjektInfo* project, HMMIO file, const char* path, bool withMarkers) {
    return WriteWaveInfoChunks(project, file, path, withMarkers);
}
int32_t ReadPartsHook(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    return ReadWaveInfoChunkParts(project, file, path, parts);
}
int32_t WritePartsHook(ProjektInfo* project, HMMIO file, const char* path, uint32_t parts) {
    return WriteWaveInfoChunkParts(project, file, path, parts);
}
} // namespace

void RegisterWaveChunkHooks() {
    // The MP3 frame-table members belong to the readers' side, which may have registered first.
    const TWaveChunkHooks* now = GetWaveChunkHooks();
    // The members are filled by position, so their order must follow TWaveChunkHooks. The table is
    // set as a whole, which is why the two MP3 members are carried over from the current one.
    const TWaveChunkHooks hooks{ReadChunksHook,         WriteChunksHook,      ReadPartsHook,
                                WritePartsHook,         DspMarkersMatchChunk, now->takeMp3FrameTable,
                                now->buildMp3FrameTable};
    SetWaveChunkHooks(&hooks);
}
