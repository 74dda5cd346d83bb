// Samples built by hand for the engine's tests (the model that normally makes them sits above
// the engine): a hard-disk sample over a data file, a memory sample, an overview below either,
// WAVE files made and read by sox, and a recorder of the internal-error requester.
#pragma once

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "../../model/ModelTestSupport.h"
#include "TestSupport.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/ElementPools.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SampleFileIO.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "audio/MasterTrackEffects.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

// The requester recorder and the file helpers of the model's tests (headers only: nothing of
// the model is linked).
using modeltest::ReadBytes;
using modeltest::ShownMessages;
using modeltest::WriteBytes;

inline int CountShown(const ShownMessages& shown, const std::string& part) {
    int n = 0;
    for (const std::string& t : shown.texts)
        n += t.find(part) != std::string::npos ? 1 : 0;
    return n;
}

inline uint32_t Le32At(const std::string& b, size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[i])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[i + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[i + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[i + 3])) << 24;
}

inline uint32_t Le32AtChunk(const std::string& b, size_t i) {
    return Le32At(b, i + 4);
}

// Offset and size of the "data" chunk of a WAVE file; false when there is none.
inline bool FindDataChunk(const std::string& bytes, int64_t* offset, int64_t* size) {
    for (size_t i = 12; i + 8 <= bytes.size();) {
        const uint32_t length = Le32AtChunk(bytes, i);
        if (bytes.compare(i, 4, "data") == 0) {
            *offset = static_cast<int64_t>(i + 8);
            *size = length;
            return true;
        }
        i += 8 + length + (length & 1);
    }
    return false;
}

// Signed 32-bit values of an audio file as sox reads it (extra: sox options before the file).
// encoding "floating-point" gives the bits of 32-bit floats.
inline std::vector<int32_t> SoxValues(const std::string& path, const std::string& extra = "",
                                      const std::string& effect = "",
                                      const std::string& encoding = "signed") {
    const std::string raw = path + ".s32";
    const std::string cmd =
        "sox " + extra + " '" + path + "' -t raw -e " + encoding + " -b 32 -L '" + raw + "' " + effect;
    EXPECT_EQ(testsupport::RunCommand(cmd), 0) << cmd;
    const std::string bytes = ReadBytes(raw);
    std::vector<int32_t> values(bytes.size() / 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int32_t>(Le32At(bytes, 4 * i));
    return values;
}

// A sample record with its file record and blocks, made the way the model makes them.
class TestSample {
public:
    TestSample() {
        std::memset(static_cast<void*>(&si), 0, sizeof si);
        std::memset(static_cast<void*>(&fsi), 0, sizeof fsi);
        CountedListInit(&si.si_Blocks);
        CountedListInit(&si.si_PointerList);
    }
    ~TestSample() {
        FreeAllPagesForSI(&si);
        for (auto* p = CountedListFirst<PageEntry>(SampleBase->sb_PageList); p; p = CountedListNext(p))
            if (p->pe_Sample == &si) {
                p->pe_Sample = nullptr;
                p->pe_Flags = 0;
            }
        while (TListNode* n = ListRemHead(&si.si_Blocks.list, &si.si_Blocks.count, 0)) {
            auto* b = reinterpret_cast<BlockEntry*>(n);
            if ((b->be_Flags & BE_IN_MEMORY) && b->be_Memory)
                CoreFree(b->be_Memory, b->be_ByteSize, 11);
            FreeElement(b, POOL_SLOT_BLOCKENTRY, 0);
        }
        InvalidateBlockIndex(&si);
        if (fsi.fsi_File)
            CoreFileClose(fsi.fsi_File);
    }
    TestSample(const TestSample&) = delete;
    TestSample& operator=(const TestSample&) = delete;

    // bits: 8, 16, 20, 24 or 32 (float); values counts every channel.
    void Format(int32_t bits, int32_t channels) {
        si.si_Bits = bits;
        si.si_BytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        si.si_FileBytesPerSample = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
        si.si_MinValue = bits >= 24 ? -8388608 : -(1 << (bits - 1));
        si.si_MaxValue = bits >= 24 ? 8388607 : (1 << (bits - 1)) - 1;
        si.si_Channels = channels;
        si.si_Flags |= channels == 2 ? SI_STEREO : SI_MONO;
    }
    void Blocks(int64_t values, bool memory) {
        const int32_t b = si.si_BytesPerSample;
        int64_t first = 0;
        while (first < values) {
            const int64_t n = std::min<int64_t>(values - first, SAMPLE_PAGE_SIZE / b);
            auto* e = static_cast<BlockEntry*>(AllocElement(POOL_SLOT_BLOCKENTRY, sizeof(BlockEntry),
                                                            __FILE__, __LINE__, POOL_REFILL_COUNT, 0));
            e->be_ByteSize = static_cast<int32_t>(n * b);
            e->be_FirstSample = static_cast<int32_t>(first);
            e->be_EndSample = static_cast<int32_t>(first + n);
            e->be_PhysStart = first * b;
            e->be_PhysEnd = (first + n) * b;
            if (memory) {
                e->be_Memory = CoreAlloc(e->be_ByteSize, 11);
                std::memset(e->be_Memory, 0, static_cast<size_t>(e->be_ByteSize));
                e->be_Flags = BE_IN_MEMORY;
            }
            ListAddTail(&si.si_Blocks.list, &e->be_Node, &si.si_Blocks.count, 0);
            first += n;
        }
        si.si_Size = values;
        InvalidateBlockIndex(&si);
    }
    // Over an existing file whose sample data start at offset.
    bool OpenFile(const std::string& path, int64_t offset, int64_t values, int32_t bits, int32_t channels,
                  bool writable = true) {
        Format(bits, channels);
        si.si_Flags |= SI_HARDDISK;
        std::snprintf(fsi.fsi_Name, sizeof fsi.fsi_Name, "%s", path.c_str());
        fsi.fsi_File = CoreFileOpen(path.c_str(), writable ? MMIO_READWRITE : MMIO_READ, 0);
        fsi.fsi_DataOffset = offset;
        fsi.fsi_OpenFlags = writable ? FSI_OPEN_CREATED : FSI_OPEN_READONLY;
        si.si_Extension = &fsi;
        Blocks(values, false);
        return fsi.fsi_File != nullptr;
    }
    // Over a WAVE file: offset and length from its data chunk.
    bool OpenWave(const std::string& path, int32_t bits, int32_t channels, bool writable = true) {
        int64_t offset = 0, size = 0;
        if (!FindDataChunk(ReadBytes(path), &offset, &size))
            return false;
        const int32_t fileBytes = bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
        return OpenFile(path, offset, size / fileBytes, bits, channels, writable);
    }
    void Memory(int64_t values, int32_t bits, int32_t channels) {
        Format(bits, channels);
        si.si_Flags |= SI_MEMORY;
        Blocks(values, true);
    }

    SampleInfo si;
    struct FileSampleInfo fsi;
};

// A wave project record holding the given samples in its sample list (not owned).
class TestProjekt {
public:
    TestProjekt() {
        std::memset(static_cast<void*>(&pi), 0, sizeof pi);
        CountedListInit(&pi.pi_SampleInfoList);
        pi.pi_Type = PI_TYPE_WAVE;
    }
    ~TestProjekt() {
        while (ListRemHead(&pi.pi_SampleInfoList.list, &pi.pi_SampleInfoList.count, 0)) {
        }
    }
    void Add(TestSample& s) {
        ListAddTail(&pi.pi_SampleInfoList.list, &s.si.si_Node, &pi.pi_SampleInfoList.count, 0);
        pi.pi_Size = static_cast<int32_t>(s.si.si_Size / (s.si.si_Channels > 0 ? s.si.si_Channels : 1));
    }
    ProjektInfo pi;
};

// An arrangement of one mono track holding one object over the whole of a mono sample, its master
// section at unit gains with the bands bypassed (the records are the test's, not the model's).
class TestArrangement {
public:
    TestArrangement(TestSample& s, int32_t rate) {
        CountedListInit(&arr.pi_SampleInfoList);
        arr.pi_Type = PI_TYPE_ARRANGEMENT;
        arr.pi_Periods = rate;
        CountedListInit(&track.si_PlayListEntryList);
        track.si_Channels = 1;
        CountedListInit(&object.ple_CurveList);
        object.ple_Sample = &s.si;
        object.ple_EndZeit = object.ple_TempEndZeit = object.ple_EndSample = static_cast<int32_t>(s.si.si_Size);
        object.ple_Volume = PLE_DEFAULT_VOLUME;
        object.ple_TimeFactor = 1.0f;
        ListAddTail(&track.si_PlayListEntryList.list, &object.ple_Node, &track.si_PlayListEntryList.count, 0);
        ListAddTail(&arr.pi_SampleInfoList.list, &track.si_Node, &arr.pi_SampleInfoList.count, 0);
        arr.pi_Size = object.ple_EndZeit;
        InitProjectFX(&arr);
        arr.pi_MasterFX.mf_GainLeft = arr.pi_MasterFX.mf_GainRight = 1.0f;
        arr.pi_MasterFX.mf_Flags |= MFX_FLAG_EQ_BYPASS;
    }
    ~TestArrangement() {
        FreeProjectFX(&arr);
        while (ListRemHead(&track.si_PlayListEntryList.list, &track.si_PlayListEntryList.count, 0)) {
        }
    }
    TestArrangement(const TestArrangement&) = delete;
    TestArrangement& operator=(const TestArrangement&) = delete;
    ProjektInfo arr{};
    SampleInfo track{};
    PlayListEntry object{};
};

// A test with the engine started: 16-bit ramp samples and single-value reads.
class SampleBaseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override { FreeSampleBase(); }

    // A 16-bit mono file sample whose value i is i (wrapping), over blocks of 16384 values.
    void MakeRamp(TestSample& s, const std::string& name, int64_t values) {
        std::string bytes(static_cast<size_t>(values * 2), '\0');
        for (int64_t i = 0; i < values; ++i) {
            bytes[2 * i] = static_cast<char>(i & 0xFF);
            bytes[2 * i + 1] = static_cast<char>((i >> 8) & 0xFF);
        }
        WriteBytes(dir.file(name), bytes);
        ASSERT_TRUE(s.OpenFile(dir.file(name), 0, values, 16, 1));
    }
    int32_t ValueAt(TestSample& s, int64_t position) {
        VPointer* p = CreateVPointer(&s.si, position, VP_READ, 2, __FILE__, __LINE__);
        EXPECT_NE(p, nullptr);
        const int32_t v = ReadSampleAs16(p);
        FreeVPointer(p, __FILE__, __LINE__);
        return v;
    }

    testsupport::ScopedTempDir dir;
};

} // namespace audiotest
