/*
 * Moves sample data between an open audio file and the blocks of a project's tracks, changing byte
 * order, signedness, interleaving or packed width where the format needs it. ReadSampleInFormat
 * and WriteSampleInFormat pick a routine by kind number; the routine walks the block list, whose
 * bytes lie either in memory or in the sample's own file. A running position gives the offset in
 * that sample file and also grows over memory blocks. The audio file is used in sequence from
 * where it stands, so the caller must first place it at the data. Blocks handled before a failure
 * are not rolled back.
 */
#include "project/WaveDataConversion.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/StatusProgress.h"
#include "core/TextHelpers.h"
#include "model/ModelWalk.h"
#include "model/records/SampleInfo.h"

#include <cstring>
#include <vector>

namespace {

BlockEntry* FirstBlock(SampleInfo* s) {
    return s ? CountedListFirst<BlockEntry>(s->si_Blocks) : nullptr;
}

// Both the flag and the pointer are needed; a block lacking either is looked for in the sample's
// file.
bool InMemory(const BlockEntry* b) {
    return (b->be_Flags & BE_IN_MEMORY) && b->be_Memory;
}

// An odd last byte stays as it is: with 5 bytes, pairs 0-1 and 2-3 are swapped and byte 4 is left.
void Swap16(BYTE* p, size_t bytes) {
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const BYTE t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

// The cast wraps modulo 256, so +128 and -128 do the same and a second pass restores the data:
// 0x80 + 128 = 256 gives 0x00, and 0x00 + 128 gives 0x80 again.
void AddToBytes(BYTE* p, size_t bytes, int delta) {
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<BYTE>(p[i] + delta);
}

// A short read counts as failure, so a truncated file ends the import; zero bytes succeed without
// touching the file.
bool ReadExactly(HMMIO file, void* buffer, int32_t count, const char* fileName) {
    return count == 0 || CoreFileRead(file, buffer, count, fileName, 1) == count;
}

bool WriteExactly(HMMIO file, const void* buffer, int32_t count, const char* fileName) {
    return count == 0 || CoreFileWrite(file, buffer, count, fileName, 1) == count;
}

// The block's bytes into the sample: its memory, or the sample's file at the position.
bool StoreBlock(SampleInfo* sample, BlockEntry* block, const BYTE* bytes, int64_t position) {
    if (InMemory(block)) {
        std::memcpy(block->be_Memory, bytes, static_cast<size_t>(block->be_ByteSize));
        return true;
    }
    return WriteSampleFile(sample, bytes, position, block->be_ByteSize, 1) == block->be_ByteSize;
}

// The block's bytes out of the sample into the buffer.
bool LoadBlock(SampleInfo* sample, BlockEntry* block, BYTE* bytes, int64_t position) {
    if (InMemory(block)) {
        std::memcpy(bytes, block->be_Memory, static_cast<size_t>(block->be_ByteSize));
        return true;
    }
    return ReadSampleFile(sample, bytes, position, block->be_ByteSize, 1) == block->be_ByteSize;
}

// The high bit says the key is down at this moment; the mask drops the low bit, which tells of
// earlier presses.
bool EscapePressed() {
    return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0;
}

// The destructor ends the progress display on every return path, including the early failures
// inside the loops.
struct TProgress {
    TProgress(int32_t end, UINT textId) { StartStatusProgress(0, end, textId, 0, 0, PROGRESS_MODE_PLAIN); }
    ~TProgress() { EndStatusProgress(); }
};

// Two samples from one file of interleaved values of valueBytes (big-endian 16-bit when swap).
int ReadInterleavedPair(SampleInfo* first, SampleInfo* second, HMMIO file, const char* fileName,
                        int valueBytes, bool swap) {
    if (!first || !second)
        return 0;
    TProgress progress(first->si_Blocks.count, IDS_PROGRESS_IMPORTING);
    std::vector<BYTE> both, a, b;
    int64_t position = 0;
    int32_t done = 0;
    // Blocks are taken in step, and the walk ends with the shorter list.
    for (BlockEntry *x = FirstBlock(first), *y = FirstBlock(second); x && y;
         x = CountedListNext(x), y = CountedListNext(y)) {
        const int32_t n = x->be_ByteSize < y->be_ByteSize ? x->be_ByteSize : y->be_ByteSize;
        both.resize(static_cast<size_t>(2 * n));
        // Zero-filled for each block pair, so that bytes beyond the common size n do not carry
        // over values from the previous pair.
        a.assign(static_cast<size_t>(x->be_ByteSize), 0);
        b.assign(static_cast<size_t>(y->be_ByteSize), 0);
        if (!ReadExactly(file, both.data(), 2 * n, fileName))
            return 0;
        // Swapped once while still interleaved; this fits because swap is only passed together
        // with 2-byte values.
        if (swap)
            Swap16(both.data(), both.size());
        // With n = 4 and valueBytes = 2, bytes 0-1 and 4-5 of the file data go to the first
        // sample, 2-3 and 6-7 to the second.
        for (int32_t i = 0; i + valueBytes <= n; i += valueBytes) {
            std::memcpy(&a[i], &both[2 * i], static_cast<size_t>(valueBytes));
            std::memcpy(&b[i], &both[2 * i + valueBytes], static_cast<size_t>(valueBytes));
        }
        if (!StoreBlock(first, x, a.data(), position) || !StoreBlock(second, y, b.data(), position))
            return 0;
        position += n;
        UpdateStatusProgress(++done, 0);
        // Tested after the block is stored, so Escape during the last block still makes the whole
        // read return 0.
        if (EscapePressed())
            return 0;
    }
    return 1;
}

// Two samples into one file, interleaved; 8-bit values optionally moved to unsigned.
int WriteInterleavedPair(SampleInfo* first, SampleInfo* second, HMMIO file, const char* fileName,
                         int valueBytes, bool swap, bool toUnsigned) {
    if (!first || !second)
        return 0;
    TProgress progress(first->si_Blocks.count, IDS_PROGRESS_SAVING);
    std::vector<BYTE> both, a, b;
    int64_t position = 0;
    int32_t done = 0;
    for (BlockEntry *x = FirstBlock(first), *y = FirstBlock(second); x && y;
         x = CountedListNext(x), y = CountedListNext(y)) {
        const int32_t n = x->be_ByteSize < y->be_ByteSize ? x->be_ByteSize : y->be_ByteSize;
        a.resize(static_cast<size_t>(x->be_ByteSize));
        b.resize(static_cast<size_t>(y->be_ByteSize));
        if (!LoadBlock(first, x, a.data(), position) || !LoadBlock(second, y, b.data(), position))
            return 0;
        both.resize(static_cast<size_t>(2 * n));
        for (int32_t i = 0; i + valueBytes <= n; i += valueBytes) {
            std::memcpy(&both[2 * i], &a[i], static_cast<size_t>(valueBytes));
            std::memcpy(&both[2 * i + valueBytes], &b[i], static_cast<size_t>(valueBytes));
        }
        if (swap)
            Swap16(both.data(), both.size());
        // Only data from memory are signed and need the shift; 8-bit data from the sample's file
        // are unsigned already, and shifting them would make them signed.
        if (toUnsigned && InMemory(x))
            AddToBytes(both.data(), both.size(), 128);
        if (!WriteExactly(file, both.data(), 2 * n, fileName))
            return 0;
        position += n;
        UpdateStatusProgress(++done, 0);
    }
    return 1;
}

} // namespace

// Unpacks 3-byte signed integers to floats of about -1 to 1. The output needs room for byteCount /
// 3 floats; one or two leftover bytes are ignored.
void Convert24ToFloat(float* out, const BYTE* in, int32_t byteCount, BOOL littleEndian) {
    if (!out || !in)
        return;
    // The extra unit lets the positive peak reach full scale: 8388607 times this factor rounds to
    // 1.0, where plain 2^-23 would give 0.9999999. The negative peak then lies just below -1.0.
    uint32_t bits = 0x34000001u; // one unit above 2^-23
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    for (int32_t i = 0; i + 3 <= byteCount; i += 3) {
        const uint32_t v = littleEndian
                               ? (in[i] | (in[i + 1] << 8) | (static_cast<uint32_t>(in[i + 2]) << 16))
                               : (in[i + 2] | (in[i + 1] << 8) | (static_cast<uint32_t>(in[i]) << 16));
        // Moves bit 23 into the sign bit and back down to extend the sign: 0x800000 becomes
        // 0x80000000, then -8388608.
        const int32_t s = static_cast<int32_t>(v << 8) >> 8;
        *out++ = static_cast<float>(s) * scale;
    }
}

// Fills the sample block by block from the file; the list of blocks and their sizes must already
// be set up, since they alone decide how much is read.
int ReadSampleBlocks(SampleInfo* sample, HMMIO file, const char* fileName, int conversion) {
    if (!sample || !file)
        return 0;
    TProgress progress(sample->si_Blocks.count, IDS_PROGRESS_LOADING);
    std::vector<BYTE> buffer;
    int64_t position = 0;
    int32_t done = 0;
    for (BlockEntry* b = FirstBlock(sample); b; b = CountedListNext(b)) {
        const int32_t n = b->be_ByteSize;
        if (InMemory(b)) {
            BYTE* memory = static_cast<BYTE*>(b->be_Memory);
            if (!ReadExactly(file, memory, n, fileName))
                return 0;
            if (conversion == SAMPLE_CONV_UNSIGNED8)
                AddToBytes(memory, static_cast<size_t>(n), -128);
            else if (conversion == SAMPLE_CONV_SWAP16)
                Swap16(memory, static_cast<size_t>(n));
        } else {
            // The sample file keeps 8-bit data unsigned, as the source has them.
            buffer.resize(static_cast<size_t>(n));
            if (!ReadExactly(file, buffer.data(), n, fileName))
                return 0;
            if (conversion == SAMPLE_CONV_SWAP16)
                Swap16(buffer.data(), buffer.size());
            if (WriteSampleFile(sample, buffer.data(), position, n, 1) != n)
                return 0;
        }
        position += n;
        UpdateStatusProgress(++done, 0);
    }
    return 1;
}

// Memory blocks are converted in place rather than in a copy, so their samples hold the file's
// format while the write runs and must not be used meanwhile.
int WriteSampleBlocks(SampleInfo* sample, HMMIO file, const char* fileName, int conversion) {
    if (!sample || !file)
        return 0;
    TProgress progress(sample->si_Blocks.count, IDS_PROGRESS_SAVING);
    std::vector<BYTE> buffer;
    int64_t position = 0;
    int32_t done = 0;
    for (BlockEntry* b = FirstBlock(sample); b; b = CountedListNext(b)) {
        const int32_t n = b->be_ByteSize;
        bool written;
        if (InMemory(b)) {
            // converted for the write and back afterwards
            BYTE* memory = static_cast<BYTE*>(b->be_Memory);
            if (conversion == SAMPLE_CONV_UNSIGNED8)
                AddToBytes(memory, static_cast<size_t>(n), 128);
            else if (conversion == SAMPLE_CONV_SWAP16)
                Swap16(memory, static_cast<size_t>(n));
            written = WriteExactly(file, memory, n, fileName);
            // Undone before the result is checked, so that a failed write also leaves the sample
            // unchanged. Both conversions are their own inverse.
            if (conversion == SAMPLE_CONV_UNSIGNED8)
                AddToBytes(memory, static_cast<size_t>(n), -128);
            else if (conversion == SAMPLE_CONV_SWAP16)
                Swap16(memory, static_cast<size_t>(n));
        } else {
            buffer.resize(static_cast<size_t>(n));
            if (ReadSampleFile(sample, buffer.data(), position, n, 1) != n)
                return 0;
            if (conversion == SAMPLE_CONV_SWAP16)
                Swap16(buffer.data(), buffer.size());
            written = WriteExactly(file, buffer.data(), n, fileName);
        }
        if (!written)
            return 0;
        position += n;
        UpdateStatusProgress(++done, 0);
    }
    return 1;
}

// Each block receives 4-byte floats, while the file holds 3 bytes for each value, for 20-bit data
// too; other widths are refused.
int ReadPacked24ToFloat(SampleInfo* sample, HMMIO file, const char* fileName, int bits, BOOL littleEndian) {
    if (!sample || !file || (bits != 24 && bits != 20))
        return 0;
    TProgress progress(sample->si_Blocks.count, IDS_PROGRESS_IMPORTING);
    std::vector<BYTE> packed;
    std::vector<float> values;
    int64_t position = 0;
    int32_t done = 0;
    for (BlockEntry* b = FirstBlock(sample); b && GetContinueFlag(); b = CountedListNext(b)) {
        // A block of 4096 bytes takes 1024 values and therefore 3072 bytes from the file.
        const int32_t count = b->be_ByteSize / 4;
        packed.resize(static_cast<size_t>(count) * 3);
        values.assign(static_cast<size_t>(count), 0.0f);
        if (!ReadExactly(file, packed.data(), count * 3, fileName))
            return 0;
        Convert24ToFloat(values.data(), packed.data(), count * 3, littleEndian);
        // 20-bit values sit in the low bits of the 3 bytes, so their peak 524287 comes out near
        // 0.0625; times 16 brings it to about 1.0.
        if (bits == 20)
            for (float& v : values)
                v *= 16.0f;
        if (!StoreBlock(sample, b, reinterpret_cast<const BYTE*>(values.data()), position))
            return 0;
        position += b->be_ByteSize;
        UpdateStatusProgress(++done, 0);
    }
    // The loop also ends when the continue flag is cleared, so the flag is asked again to report a
    // cancelled import as failure.
    return GetContinueFlag() ? 1 : 0;
}

// A missing track needs no test here, because the routines return 0 for a null sample.
int ReadSampleInFormat(ProjektInfo* project, HMMIO file, int32_t kind, const char* fileName) {
    SampleInfo* first = modelwalk::FirstTrack(project);
    SampleInfo* second = first ? modelwalk::NextTrack(first) : nullptr;
    switch (kind) {
    case 2:
    case 6:
    case 10:
    case 11:
    case 13:
        return ReadSampleBlocks(first, file, fileName, SAMPLE_CONV_NONE);
    case 15:
        return ReadSampleBlocks(first, file, fileName, SAMPLE_CONV_SWAP16);
    case 16:
    case 17:
        return ReadSampleBlocks(first, file, fileName, SAMPLE_CONV_UNSIGNED8);
    // The two tracks lie one after the other in the file, not interleaved, so the first must be
    // read completely before the second; if it fails, the second is not tried.
    case 7:
        return ReadSampleBlocks(first, file, fileName, SAMPLE_CONV_NONE) &&
                       ReadSampleBlocks(second, file, fileName, SAMPLE_CONV_NONE)
                   ? 1
                   : 0;
    case 12:
        return ReadInterleavedPair(first, second, file, fileName, 1, false);
    case 14:
        return ReadInterleavedPair(first, second, file, fileName, 2, true);
    case 27:
    case 28:
        return ReadPacked24ToFloat(first, file, fileName, 24, 1);
    case 29:
    case 30:
        return ReadPacked24ToFloat(first, file, fileName, 20, 1);
    default:
        return 0;
    }
}

// The kinds accepted here differ from those for reading: 3 and 4 can only be written, while 2, 27
// and 29 can only be read. Kinds 10 and 16 interleave two tracks here, but reading puts their data
// into the first track alone.
int WriteSampleInFormat(ProjektInfo* project, HMMIO file, int32_t kind, const char* fileName) {
    SampleInfo* first = modelwalk::FirstTrack(project);
    SampleInfo* second = first ? modelwalk::NextTrack(first) : nullptr;
    switch (kind) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 13:
    case 28:
    case 30:
        return WriteSampleBlocks(first, file, fileName, SAMPLE_CONV_NONE);
    case 15:
        return WriteSampleBlocks(first, file, fileName, SAMPLE_CONV_SWAP16);
    case 17:
        return WriteSampleBlocks(first, file, fileName, SAMPLE_CONV_UNSIGNED8);
    case 7:
        return WriteSampleBlocks(first, file, fileName, SAMPLE_CONV_NONE) &&
                       WriteSampleBlocks(second, file, fileName, SAMPLE_CONV_NONE)
                   ? 1
                   : 0;
    case 10:
        return WriteInterleavedPair(first, second, file, fileName, 2, false, false);
    case 12:
        return WriteInterleavedPair(first, second, file, fileName, 1, false, false);
    case 14:
        return WriteInterleavedPair(first, second, file, fileName, 2, true, false);
    case 16:
        return WriteInterleavedPair(first, second, file, fileName, 1, false, true);
    // The message appears only for an unknown kind; a failed write in the cases above just returns
    // 0 from here.
    default:
        RequesterMessage(LoadResString(IDS_WRITE_DATA_ERROR));
        return 0;
    }
}
