// Sample memory: data blocks of memory samples, the file of hard-disk samples (RIFF WAVE or raw
// data) and their release.
#include "model/SampleMemory.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"
#include "model/ListEntries.h"
#include "model/ModelMessages.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleFile.h"
#include "model/SampleMemoryInternal.h"
#include "model/Tracks.h"
#include "model/WaveChunkHooks.h"

#include "imaging/WaveDecoder.h"
#include "imaging/WaveRecordLayouts.h"
#include "imaging/WaveWriter.h"

#include <algorithm>
#include <cstring>

using namespace sample_memory;

namespace {

// Messages of a WAVE file that cannot be used.
constexpr UINT IDS_WAVE_DEFECTIVE = 1493;
// Shown for every layout IsReadableFormat turns down, so also for a float width or block alignment
// it does not take.
constexpr UINT IDS_WAVE_NOT_PCM = 1552;
constexpr UINT IDS_WAVE_NO_SAMPLES = 1553;
// Also shown when the data start beyond what a 32-bit chunk offset can hold.
constexpr UINT IDS_WAVE_NO_DATA_CHUNK = 1601;
constexpr UINT IDS_WAVE_FORMAT_READ = 1602;

// The length of the format record in the files written here. It must stay the same from
// WriteWaveHeader to FinishWaveFile, which overwrites the record in place.
constexpr int32_t kFormatBytes = wavefmtex::kSizePcm;

// The struct keyword is needed because the function FileSampleInfo hides the type of the same
// name. Null when there is no memory; the caller then reports it.
struct FileSampleInfo* NewFileRecord(const char* name) {
    auto* record =
        static_cast<struct FileSampleInfo*>(CoreAlloc(sizeof(struct FileSampleInfo), MEMTYPE_FILESAMPLEINFO));
    if (!record)
        return nullptr;
    // ReleaseFileRecord relies on the zeroed fsi_File to tell that no file was opened, and raw
    // files rely on fsi_DataOffset being 0.
    std::memset(record, 0, sizeof(*record));
    SafeStrCopy(record->fsi_Name, name, sizeof record->fsi_Name);
    return record;
}

// Frees the record alone. The file in it has to be closed first, which ReleaseFileRecord does.
void FreeFileRecord(struct FileSampleInfo* record) {
    CoreFree(record, sizeof(struct FileSampleInfo), MEMTYPE_FILESAMPLEINFO);
}

// The "no file" part of a record: the flag and the two values of the description.
void SetUpNoFile(SampleInfo* track, struct FileSampleInfo* record, const SampleDescription* description) {
    track->si_FileFlags |= SI_FILEFLAGS_NOFILE;
    // The first value decides for both: when it is 0 the second is not copied, and the record
    // keeps its zeros.
    if (description && description->sd_NoFileValues[0] != 0) {
        record->fsi_NoFileValues[0] = description->sd_NoFileValues[0];
        record->fsi_NoFileValues[1] = description->sd_NoFileValues[1];
    }
}

// Gives back what a failed file sample holds: blocks, file and record.
int FailFileSample(SampleInfo* track) {
    // The blocks come from AllocSampleMem and own no data memory, so freeing the entries is
    // enough. The result is 0 so that callers can return this call directly.
    ReleaseFileRecord(track);
    FreeBlockEntryList(&track->si_Blocks.list, &track->si_Blocks.count);
    InvalidateBlockIndex(track);
    track->si_Size = 0;
    return 0;
}

// A layout the sample memory reads as it is: integers of up to 32 bits or 32-bit floats, each
// value in the bytes the sample file keeps for its resolution, the channels interleaved.
bool IsReadableFormat(uint16_t tag, const WaveFormatRecord& f) {
    if (f.wf_Channels == 0 || f.wf_BitsPerSample == 0 || f.wf_BitsPerSample > 32)
        return false;
    // The tag is the one of the samples themselves, which for an extensible header differs from
    // the tag stored in the record.
    if (tag != WAVE_FORMAT_TAG_PCM && !(tag == WAVE_FORMAT_TAG_FLOAT && f.wf_BitsPerSample == 32))
        return false;
    // Refuses padded layouts: where the sample file keeps 2 bytes per value, a stereo file must
    // have a block alignment of 4.
    return f.wf_BlockAlign == f.wf_Channels * FileBytesPerSampleFromBits(f.wf_BitsPerSample);
}

// Reads the chunks of an opened WAVE file. 0 (message shown) when the file cannot be used. A data
// chunk that runs past the end of the file (a recording cut short) holds what the file holds.
int ReadWaveChunks(struct FileSampleInfo* record) {
    HMMIO file = record->fsi_File;
    CWaveDecoder wave;
    if (!wave.Open(RiffMmio(file), false)) {
        switch (wave.LastError()) {
        case WaveError::FormatTooShort:
        case WaveError::FormatCut:
            ShowMessageByID(IDS_WAVE_FORMAT_READ, MB_OK);
            break;
        case WaveError::NoData:
            ShowMessageByID(IDS_WAVE_NO_DATA_CHUNK, MB_OK);
            break;
        default:
            ShowMessageByID(IDS_WAVE_DEFECTIVE, MB_OK);
            break;
        }
        return 0;
    }
    const TWaveFormat& stored = wave.Format();
    // A header with the extensible tag but a shorter record lacks part of the fields that tell the
    // real sample format.
    if (stored.tag == wavefmtextensible::kTag && stored.stored.size() < wavefmtextensible::kSize) {
        ShowMessageByID(IDS_WAVE_FORMAT_READ, MB_OK);
        return 0;
    }
    WaveFormatRecord format;
    // The record keeps the tag as stored, while the check below and the integer test at the end
    // use the tag of the samples.
    format.wf_FormatTag = stored.tag;
    format.wf_Channels = stored.channels;
    format.wf_SamplesPerSec = stored.sampleRate;
    format.wf_AvgBytesPerSec = stored.avgBytesPerSec;
    format.wf_BlockAlign = stored.blockAlign;
    format.wf_BitsPerSample = stored.bitsPerSample;
    const uint16_t tag = stored.sampleTag;
    if (!IsReadableFormat(tag, format)) {
        ShowMessageByID(IDS_WAVE_NOT_PCM, MB_OK);
        return 0;
    }
    const TRiffForm& form = wave.Form();
    const TRiffChunk* fmt = form.Find(RiffFourCC("fmt "));
    const TRiffChunk& data = *wave.DataChunk();
    // The records keep 32-bit chunk offsets and sizes.
    if (data.offset > 0xFFFFFFFFll) {
        ShowMessageByID(IDS_WAVE_NO_DATA_CHUNK, MB_OK);
        return 0;
    }
    // Counts the bytes present in the file, not the size the chunk header claims: a header of 1000
    // bytes with 600 in the file gives 600. More than 32 bits can hold is cut to the largest
    // 32-bit value.
    const int64_t held = std::min<int64_t>(data.held, 0xFFFFFFFFll);
    if (held <= 0) {
        ShowMessageByID(IDS_WAVE_NO_SAMPLES, MB_OK);
        return 0;
    }
    if (data.cut)
        TraceLog("%s(%ld) ReadWaveChunks WARNING: %s cut short: %lld of %lld data bytes in the file\n", UNIT_SI,
                 __LINE__, record->fsi_Name, static_cast<long long>(data.held), static_cast<long long>(data.size));
    else if (data.stream)
        TraceLog("%s(%ld) ReadWaveChunks WARNING: %s: the data's size was left open, they run to the file's end\n",
                 UNIT_SI, __LINE__, record->fsi_Name);
    // The chunk fields are written from here on, after the last check, so a refused file leaves
    // them as they were. dwFlags stays 0 in all three, which is why FinishWaveFile sets MMIO_DIRTY
    // itself.
    record->fsi_RiffChunk = MMCKINFO{};
    record->fsi_RiffChunk.ckid = FOURCC_RIFF;
    record->fsi_RiffChunk.fccType = RiffFourCC("WAVE");
    record->fsi_RiffChunk.dwDataOffset = riffchunk::kSize;
    // The size counts from behind the chunk header and never past the file's end: with an 8-byte
    // header, a form said to end at 1044 in a file of 1000 bytes gives 992.
    record->fsi_RiffChunk.cksize = static_cast<DWORD>(
        std::min<int64_t>(std::min(form.end, form.fileSize) - riffchunk::kSize, 0xFFFFFFFFll));
    record->fsi_FmtChunk = MMCKINFO{};
    record->fsi_FmtChunk.ckid = fmt->id;
    record->fsi_FmtChunk.cksize = static_cast<DWORD>(fmt->size);
    record->fsi_FmtChunk.dwDataOffset = static_cast<DWORD>(fmt->offset);
    record->fsi_DataChunk = MMCKINFO{};
    record->fsi_DataChunk.ckid = data.id;
    record->fsi_DataChunk.cksize = static_cast<DWORD>(held);
    record->fsi_DataChunk.dwDataOffset = static_cast<DWORD>(data.offset);
    record->fsi_Format = format;
    record->fsi_DataOffset = data.offset;
    // 32-bit integers become the engine's floats on their way in.
    if (tag == WAVE_FORMAT_TAG_PCM && format.wf_BitsPerSample == 32)
        record->fsi_OpenFlags |= FSI_OPEN_INT32;
    return 1;
}

} // namespace

namespace sample_memory {

// Without a critical section the lock does nothing, and the destructor tests the same pointer, so
// enter and leave stay paired.
EngineLock::EngineLock() : m_section(GetGlobalCriticalSection(GL_AUDIO_ENGINE)) {
    if (m_section)
        EnterCriticalSectionCounted(m_section, __FILE__, __LINE__);
}

EngineLock::~EngineLock() {
    if (m_section)
        LeaveCriticalSectionCounted(m_section);
}

// Describes the track as its file stores it: 32 bits are written as float in 4 bytes, 24 bits in
// 3, others in si_FileBytesPerSample. A 24-bit stereo track at 48000 Hz gets a block alignment of
// 6 and 288000 bytes per second. Integer files of 32 bits need their tag put right by the caller,
// see FinishWaveFile.
WaveFormatRecord WaveFormatOf(const SampleInfo* track) {
    WaveFormatRecord f{};
    int32_t bytes = track->si_FileBytesPerSample;
    f.wf_FormatTag = WAVE_FORMAT_TAG_PCM;
    if (track->si_Bits == 32) {
        f.wf_FormatTag = WAVE_FORMAT_TAG_FLOAT;
        bytes = 4;
    } else if (track->si_Bits == 24) {
        bytes = 3;
    }
    // A track whose channel count is not set yet takes it from its flags.
    const int32_t channels = track->si_Channels > 0 ? track->si_Channels : ChannelsOf(track->si_Flags);
    f.wf_Channels = static_cast<uint16_t>(channels);
    f.wf_SamplesPerSec = static_cast<uint32_t>(track->si_SampleRate);
    f.wf_AvgBytesPerSec =
        static_cast<uint32_t>(track->si_SampleRate) * static_cast<uint32_t>(channels * bytes);
    f.wf_BlockAlign = static_cast<uint16_t>(channels * bytes);
    f.wf_BitsPerSample = static_cast<uint16_t>(track->si_Bits);
    return f;
}

namespace {
// The plain 16 bytes also for float: the chunk is rewritten in place when the file is finished.
TWaveSpec StoredSpec(const WaveFormatRecord& f) {
    TWaveSpec spec{f.wf_FormatTag, f.wf_Channels, f.wf_SamplesPerSec, f.wf_BitsPerSample, f.wf_BlockAlign};
    spec.recordSize = kFormatBytes;
    return spec;
}
} // namespace

// Writes at the current file position, so the caller seeks first. The buffer has room for the
// longest record, but just kFormatBytes go out; more would run over the header of the next chunk.
MMRESULT WriteWaveFormat(HMMIO file, const WaveFormatRecord& f) {
    uint8_t raw[kWaveFormatMax];
    WriteWaveFormatRecord(StoredSpec(f), raw);
    return mmioWrite(file, reinterpret_cast<const char*>(raw), kFormatBytes) == kFormatBytes
               ? MMSYSERR_NOERROR
               : MMIOERR_CANNOTWRITE;
}

// be_FirstSample must be set before the call, since the other positions derive from it. First
// sample 100 with 400 bytes at 2 bytes per sample gives end 300 and byte positions 200..600.
void SetBlockLength(BlockEntry* block, int32_t byteSize, int32_t bytesPerSample) {
    block->be_ByteSize = byteSize;
    block->be_EndSample = block->be_FirstSample + byteSize / bytesPerSample;
    // Widened before multiplying, because a 32-bit sample position times its bytes can exceed 32
    // bits.
    block->be_PhysStart = static_cast<int64_t>(block->be_FirstSample) * bytesPerSample;
    block->be_PhysEnd = static_cast<int64_t>(block->be_EndSample) * bytesPerSample;
}

BlockEntry* AppendBlock(SampleInfo* track, int32_t byteSize, int32_t bytesPerSample, bool memory,
                        bool* noEntry) {
    *noEntry = false;
    // Looked up before the new entry joins the list, or it would find the new entry itself.
    BlockEntry* last = FindLastBlockEntry(track);
    BlockEntry* e = AllocBlockEntry();
    // The flag lets the caller tell an exhausted entry pool from missing data memory; both return
    // null and leave the track unchanged.
    if (!e) {
        *noEntry = true;
        return nullptr;
    }
    if (memory) {
        e->be_Memory = CoreAlloc(byteSize, MEMTYPE_SAMPLEDATA);
        if (!e->be_Memory) {
            FreeBlockEntry(e);
            return nullptr;
        }
        std::memset(e->be_Memory, 0, static_cast<size_t>(byteSize));
        // Marks be_Memory as the block's own. FreeSampleMemory frees memory just under this flag,
        // and DetachBlockPage leaves such a pointer alone.
        e->be_Flags = BE_IN_MEMORY;
    }
    e->be_FirstSample = last ? last->be_EndSample : 0;
    SetBlockLength(e, byteSize, bytesPerSample);
    // si_Size is not touched here; the caller adds the samples, as AllocSampleMemBlocks does.
    ListAddTail(&track->si_Blocks.list, &e->be_Node, &track->si_Blocks.count, 0);
    InvalidateBlockIndex(track);
    return e;
}

// Cuts the link on both sides, so that neither page nor block refers to the other once one is
// reused or freed. FreeSampleMemory calls it under the engine lock.
void DetachBlockPage(SampleInfo* track, BlockEntry* block) {
    PageEntry* page = block->be_Page ? block->be_Page : FindPageForBlock(track, block);
    if (page) {
        page->pe_Sample = nullptr;
        page->pe_Block = nullptr;
        page->pe_Flags = 0;
        page->pe_FirstSample = 0;
        page->pe_EndSample = 0;
        page->pe_PhysStart = 0;
        page->pe_PhysEnd = 0;
    }
    block->be_Page = nullptr;
    // Without BE_IN_MEMORY the pointer is not the block's own memory, so it is dropped and not
    // freed.
    if (!(block->be_Flags & BE_IN_MEMORY))
        block->be_Memory = nullptr;
}

void ReleaseFileRecord(SampleInfo* track) {
    struct FileSampleInfo* record = track->si_Extension;
    if (!record)
        return;
    // The reader goes while the record and its open file still exist; then the file is closed, and
    // the record goes last. With si_Extension null afterwards, a second call does nothing.
    ReleaseCompressedSampleReader(track);
    if (record->fsi_File)
        CoreFileClose(record->fsi_File);
    FreeFileRecord(record);
    track->si_Extension = nullptr;
}

} // namespace sample_memory

// The length counts single values here, whereas FileSampleInfo and OpenWaveSample take bytes of
// the file. Length 0 succeeds without blocks. Blocks are appended, so a track that has some
// already keeps them.
int AllocSampleMemBlocks(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits,
                         const char* name, uint32_t kindFlags) {
    (void)name;
    if (!track || length < 0)
        return 0;
    const int32_t b = BytesPerSampleFromBits(bits);
    if (b == 0)
        return 0;
    // Checked before the track is changed, and it also bounds the product length * b below.
    if (length > SAMPLE_SIZE_LIMIT) {
        TraceLog("%s(%ld) AllocSampleMemBlocks ERROR: %I64d samples do not fit\n", UNIT_SI, __LINE__,
                 static_cast<long long>(length));
        return 0;
    }
    // Set before the first block because the clean-up below goes by these flags: FreeSampleMemory
    // frees the data memory of a track with SI_MEMORY, so kindFlags has to carry it.
    track->si_Flags = kindFlags & ~SI_SUBSAMPLES;
    track->si_Channels = ChannelsOf(kindFlags);
    SetSampleFormat(track, bits, b);
    int64_t bytes = length * b;
    while (bytes > 0) {
        // Full pages first, then the rest: two and a half pages of data make three blocks, the
        // last half as long.
        const int32_t size = static_cast<int32_t>(bytes < SAMPLE_PAGE_SIZE ? bytes : SAMPLE_PAGE_SIZE);
        bool noEntry = false;
        BlockEntry* e = AppendBlock(track, size, b, true, &noEntry);
        if (!e) {
            if (noEntry)
                ShowInternalError("No BE in AllocSampleMem", UNIT_SI, __LINE__);
            // Gives back the blocks made so far with their memory and sets si_Size to 0.
            FreeSampleMemory(project, track);
            return 0;
        }
        track->si_Size += size / b;
        bytes -= size;
    }
    return 1;
}

// Makes a new file sample. The length is in bytes of the file: 600 bytes at f = 3 are 200 values,
// and with b = 4 the blocks describe 800 bytes in memory. si_SampleRate is not passed in and has
// to be on the track already, since the header takes it from there. An earlier si_Extension must
// be released before the call, because it is overwritten.
int FileSampleInfo(ProjektInfo* project, SampleInfo* track, int64_t length, int32_t bits, const char* name,
                   uint32_t kindFlags, const SampleDescription* description) {
    (void)project;
    if (!track || length < 0)
        return 0;
    const int32_t f = FileBytesPerSampleFromBits(bits);
    const int32_t b = BytesPerSampleFromBits(bits);
    struct FileSampleInfo* record = NewFileRecord(name);
    if (!record) {
        ShowInternalError("Error in FileSampleInfo", UNIT_SI, __LINE__);
        return 0;
    }
    // Attached at once, since FailFileSample finds the record and its file through the track.
    track->si_Extension = record;
    const bool noFile = (kindFlags & SI_NOFILE) != 0;
    if (noFile) {
        SetUpNoFile(track, record, description);
    } else {
        DWORD mode = MMIO_CREATE | MMIO_READWRITE;
        // The old write time is read before the file is opened for writing, and the mode goes
        // without MMIO_CREATE, which would cut an existing file to length 0.
        if ((kindFlags & SI_KEEP_FILETIME) && (kindFlags & SI_WAVE)) {
            TFileTimes times;
            if (GetFileTimes(name, &times)) {
                record->fsi_LastWriteTime[0] = times.ftLastWrite.dwLowDateTime;
                record->fsi_LastWriteTime[1] = times.ftLastWrite.dwHighDateTime;
            }
            mode = MMIO_READWRITE;
        }
        record->fsi_File = CoreFileOpen(name, mode, 1);
        if (!record->fsi_File)
            return FailFileSample(track);
        // FinishWaveFile rewrites just the files with this flag.
        record->fsi_OpenFlags = FSI_OPEN_CREATED;
    }
    track->si_Flags = kindFlags & ~SI_SUBSAMPLES;
    track->si_Channels = ChannelsOf(kindFlags);
    // Has to come before the divisions by f.
    if (f == 0 || b == 0)
        return FailFileSample(track);
    if (length / f > SAMPLE_SIZE_LIMIT)
        return FailFileSample(track);
    if (!AllocSampleMem(track, b, length / f))
        return FailFileSample(track);
    // Must precede WriteWaveHeader, which builds the format record from the track's fields.
    SetSampleFormat(track, bits, b);
    record->fsi_DataOffset = 0;
    // A sample without a file is complete with its blocks and record.
    if (noFile)
        return 1;
    win32::MmioSeek64(record->fsi_File, 0, SEEK_SET);
    if (kindFlags & SI_WAVE) {
        // A header that cannot be written leaves no usable file.
        if (WriteWaveHeader(track, record->fsi_File, name) != MMSYSERR_NOERROR)
            return FailFileSample(track);
    }
    // Brings the file to its full size, header included: data at offset 44 and a length of 1000
    // make 1044 bytes. The size is passed as a signed 32-bit value, so larger files are refused.
    // The handle is passed by address and may be another one afterwards, so no copy of it should
    // be kept across the call.
    const int64_t fileLength = length + record->fsi_DataOffset;
    if (fileLength > 0x7FFFFFFFll || CoreFileReopen(&record->fsi_File, static_cast<int32_t>(fileLength), 0,
                                                    name) != static_cast<int32_t>(fileLength))
        return FailFileSample(track);
    return 1;
}

// The blocks are laid out from the caller's length in file bytes and its bits, not from the chunks
// read later, so both must already match the file's sound data. As in FileSampleInfo, an earlier
// si_Extension must be gone.
int OpenWaveSample(SampleInfo* track, int64_t length, int32_t bits, const char* name, uint32_t kindFlags,
                   int create, const SampleDescription* description) {
    if (!track || length < 0)
        return 0;
    struct FileSampleInfo* record = NewFileRecord(name);
    if (!record) {
        ShowInternalError("No SI->si_Extension", UNIT_SI, __LINE__);
        return 0;
    }
    track->si_Extension = record;
    const bool noFile = (kindFlags & SI_NOFILE) != 0;
    if (noFile) {
        SetUpNoFile(track, record, description);
    } else {
        // An existing file is never created anew. A media file the user hands in (the
        // description names it) is only read; the program's own track files are opened for
        // writing.
        const bool exists = CoreFileExists(name);
        const bool userFile = exists && description && description->sd_Path[0] != '\0';
        const DWORD mode = !exists ? (MMIO_CREATE | MMIO_READWRITE) : userFile ? MMIO_READ : MMIO_READWRITE;
        // A missing file with create 0 counts as a failure; for an existing file create makes no
        // difference.
        record->fsi_File = exists || create ? CoreFileOpen(name, mode, 1) : nullptr;
        if (!record->fsi_File)
            return FailFileSample(track);
        // The created flag also goes to an existing track file that was just opened for writing,
        // so FinishWaveFile will rewrite its header. A file opened for reading is left out of
        // that.
        record->fsi_OpenFlags = userFile ? FSI_OPEN_READONLY : FSI_OPEN_CREATED;
    }
    track->si_Flags = kindFlags & ~SI_SUBSAMPLES;
    track->si_Channels = ChannelsOf(kindFlags);
    const int32_t f = FileBytesPerSampleFromBits(bits);
    const int32_t b = BytesPerSampleFromBits(bits);
    if (f == 0 || b == 0)
        return FailFileSample(track);
    if (length / f > SAMPLE_SIZE_LIMIT || !AllocSampleMem(track, b, length / f))
        return FailFileSample(track);
    SetSampleFormat(track, bits, b);
    // Raw data start at offset 0, which the zeroed record says already.
    if (!(kindFlags & SI_WAVE) || noFile)
        return 1;
    if (!ReadWaveChunks(record))
        return FailFileSample(track);
    return 1;
}

// A sample without record or file counts as success, so callers need not test for it. Otherwise
// the chunks are begun with the format of the track, and their sizes get their final values in
// FinishWaveFile.
MMRESULT WriteWaveHeader(SampleInfo* track, HMMIO file, const char* name) {
    (void)name;
    if (!track || !track->si_Extension || (track->si_Flags & SI_NOFILE) || !file)
        return MMSYSERR_NOERROR;
    struct FileSampleInfo* record = track->si_Extension;
    const WaveFormatRecord format = WaveFormatOf(track);
    MMCKINFO riff{}, fmt{}, data{};
    const MMRESULT r = MmioBeginWave(file, StoredSpec(format), &riff, &data, &fmt);
    if (r != MMSYSERR_NOERROR) {
        ReportMioError(r);
        return r;
    }
    // FinishWaveFile ascends from these very chunks, so they have to describe the file as it was
    // begun.
    record->fsi_RiffChunk = riff;
    record->fsi_FmtChunk = fmt;
    record->fsi_DataChunk = data;
    record->fsi_Format = format;
    // FileSampleInfo adds this offset to the data length to get the file's size.
    record->fsi_DataOffset = data.dwDataOffset;
    record->fsi_Position = 0;
    return MMSYSERR_NOERROR;
}

// Completes the header once the sound is written: data size, further chunks, RIFF size, then the
// format record. The result is 1 also when there is nothing to do, 0 after a failed step. The end
// is a file position, not a length, and -1 stands for all of the sound.
int FinishWaveFile(ProjektInfo* project, SampleInfo* track, int64_t end) {
    if (!track || (project && (project->pi_StateFlags & 0x1u)) || !(track->si_Flags & SI_WAVE) ||
        (track->si_Flags & SI_NOFILE) || !track->si_Extension || !track->si_Extension->fsi_File)
        return 1;
    struct FileSampleInfo* record = track->si_Extension;
    // Only files the program made are rewritten; a user's media file stays as it is.
    if (!(record->fsi_OpenFlags & FSI_OPEN_CREATED))
        return 1;
    HMMIO file = record->fsi_File;
    // si_Size counts single values, so a stereo pair counts as two. With data at 44, 2 bytes per
    // value and 1000 values the end is 2044; an end of 1044 shortens the sound, one of 5000
    // changes nothing.
    int64_t dataEnd = record->fsi_DataOffset + track->si_FileBytesPerSample * track->si_Size;
    if (end != -1 && end < dataEnd)
        dataEnd = end;
    // mmioAscend takes the current position as the end of a dirty chunk, so this seek decides the
    // data size.
    if (win32::MmioSeek64(file, dataEnd, SEEK_SET) != dataEnd) {
        RequesterMessage("Seek error");
        return 0;
    }
    // Set by hand because chunks filled by ReadWaveChunks come without it, and without it
    // mmioAscend leaves the stored size alone.
    record->fsi_DataChunk.dwFlags |= MMIO_DIRTY;
    MMRESULT r = mmioAscend(file, &record->fsi_DataChunk, 0);
    if (r != MMSYSERR_NOERROR) {
        ReportMioError(r);
        return 0;
    }
    // Goes between the two ascends: behind the data chunk, yet still inside the RIFF chunk.
    if (record->fsi_ExtraBlock && record->fsi_ExtraBlockSize > 0 &&
        mmioWrite(file, static_cast<const char*>(record->fsi_ExtraBlock), record->fsi_ExtraBlockSize) !=
            record->fsi_ExtraBlockSize) {
        ReportMioError(MMIOERR_CANNOTWRITE);
        return 0;
    }
    // The file of a wave project carries the project's texts, markers, loop and beat info after
    // its sound (its first track's file: the one the project is known by); the cue points and the
    // sampler loop only when it has markers or a loop.
    if (project && project->pi_Type == PI_TYPE_WAVE &&
        CountedListFirst<SampleInfo>(project->pi_SampleInfoList) == track &&
        WriteWaveFileChunks(project, file, record->fsi_Name,
                            project->pi_CursorList.count > 0 || project->pi_LoopEnd != 0) == 0)
        return 0;
    // Last of the chunks, when the position is behind everything added, so that the RIFF size
    // covers it all.
    record->fsi_RiffChunk.dwFlags |= MMIO_DIRTY;
    r = mmioAscend(file, &record->fsi_RiffChunk, 0);
    if (r != MMSYSERR_NOERROR) {
        ReportMioError(r);
        return 0;
    }
    WaveFormatRecord format = WaveFormatOf(track);
    if (record->fsi_OpenFlags & FSI_OPEN_INT32)
        format.wf_FormatTag = WAVE_FORMAT_TAG_PCM; // the data stay integers
    // Goes back to the contents of the format chunk, behind its header, and replaces them without
    // moving what follows.
    if (win32::MmioSeek64(file, record->fsi_FmtChunk.dwDataOffset, SEEK_SET) !=
        static_cast<int64_t>(record->fsi_FmtChunk.dwDataOffset)) {
        RequesterMessage("Seek error");
        return 0;
    }
    r = WriteWaveFormat(file, format);
    if (r != MMSYSERR_NOERROR) {
        ReportMioError(r);
        return 0;
    }
    record->fsi_Format = format;
    mmioFlush(file, 0);
    return 1;
}

// The order matters: first the data memory or the pages, then the file, and the block entries
// last, since the earlier steps still walk them.
void FreeSampleMemory(ProjektInfo* project, SampleInfo* track) {
    if (!track)
        return;
    // Blocks of memory samples own their data, so no page has to be detached here.
    if (track->si_Flags & SI_MEMORY) {
        for (BlockEntry* e = CountedListFirst<BlockEntry>(track->si_Blocks); e; e = CountedListNext(e)) {
            if ((e->be_Flags & BE_IN_MEMORY) && e->be_Memory)
                CoreFree(e->be_Memory, e->be_ByteSize, MEMTYPE_SAMPLEDATA);
            e->be_Memory = nullptr;
        }
    } else if (track->si_Blocks.count > 0) {
        // No page may keep pointing at the blocks that go away.
        EngineLock lock;
        // Done under the engine lock, which ends with this branch and is not held while the file
        // is finished.
        FreeAllPagesForSI(track);
        for (BlockEntry* e = CountedListFirst<BlockEntry>(track->si_Blocks); e; e = CountedListNext(e))
            DetachBlockPage(track, e);
    }
    if (track->si_Extension) {
        // Has to run before si_Size is cleared, because the end of the data is worked out from it;
        // with 0 the file would be closed with an empty data chunk. A failure does not stop the
        // release.
        FinishWaveFile(project, track, -1);
        ReleaseFileRecord(track);
    }
    track->si_Size = 0;
    FreeBlockEntryList(&track->si_Blocks.list, &track->si_Blocks.count);
    // The index describes entries that have just been freed, so it must not outlive them.
    InvalidateBlockIndex(track);
}
