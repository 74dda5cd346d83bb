/*
 * Drives raw sample data through a temporary file into track memory and back out, and compares the
 * bytes at both ends. The fixture links two tracks into a project; a test allocates their memory
 * first, then Read fills it from a file and Write turns it into a file again. The kind number
 * picks the byte layout, and the allocated bit depth has to suit it. Packed 24-bit values are also
 * converted directly, without a project.
 */
#include "project/WaveDataConversion.h"

#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SampleMemory.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// A wave project of two memory tracks; every track spans more than one block.
class WaveDataTest : public ::testing::Test {
protected:
    // The tracks are fixture members linked in through their own si_Node, so the list does not own
    // them. Each track needs its block list initialised before memory can be allocated for it.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        CountedListInit(&project.pi_SampleInfoList);
        for (SampleInfo& t : tracks) {
            CountedListInit(&t.si_Blocks);
            ListAddTail(&project.pi_SampleInfoList.list, &t.si_Node, &project.pi_SampleInfoList.count, 0);
        }
    }
    // Track memory goes first, while the sample base that SetUp created still exists.
    void TearDown() override {
        for (SampleInfo& t : tracks)
            FreeSampleMemory(&project, &t);
        FreeSampleBase();
    }
    // The count is per track, not for the project. A failed ASSERT here leaves only this helper,
    // and the calling test runs on.
    void Allocate(int64_t values, int bits) {
        for (SampleInfo& t : tracks)
            ASSERT_EQ(AllocSampleMemBlocks(&project, &t, values, bits, "t", SI_MEMORY | SI_MONO), 1);
    }
    // The bytes of one track's memory, in order.
    Bytes TrackBytes(int i) {
        // Joins the blocks into one run, so a comparison does not depend on where a block ends.
        Bytes out;
        for (auto* b = CountedListFirst<BlockEntry>(tracks[i].si_Blocks); b; b = CountedListNext(b)) {
            const BYTE* m = static_cast<const BYTE*>(b->be_Memory);
            out.insert(out.end(), m, m + b->be_ByteSize);
        }
        return out;
    }
    std::string WriteFile(const Bytes& b) {
        const std::string path = dir.file("data.raw");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Read opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return path;
    }
    int Read(const Bytes& content, int kind) {
        const std::string path = WriteFile(content);
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        const int r = ReadSampleInFormat(&project, f, kind, path.c_str());
        CoreFileClose(f);
        return r;
    }
    Bytes Write(int kind, int* result) {
        const std::string path = dir.file("out.raw");
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_CREATE | MMIO_WRITE, 0);
        *result = WriteSampleInFormat(&project, f, kind, path.c_str());
        // Closing comes before reading back, so that everything written is in the file by then.
        CoreFileClose(f);
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::ScopedTempDir dir;
    ProjektInfo project{};
    SampleInfo tracks[2]{};
};

// A repeatable byte sequence. i * 31 alone repeats every 256 bytes; the i >> 9 term shifts it by
// one every 512, so a block put in the wrong place shows up. With seed 12, byte 0 is 84 and byte
// 512 is 85.
Bytes Pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<BYTE>(i * 31 + seed * 7 + (i >> 9));
    return b;
}

} // namespace

TEST_F(WaveDataTest, LayoutsReadIntoTracksAndWriteBack) {
    constexpr int kValues = 20000; // 40000 bytes of 16-bit values: two blocks
    struct Case {
        int kind, bits, readBack;
    };
    // 12 and 14: interleaved pairs (signed bytes, big-endian words); 7: one track after the
    // other; 15: one track of swapped words; 17: one track of unsigned bytes.
    for (const Case c :
         {Case{12, 8, 12}, Case{14, 16, 14}, Case{7, 16, 7}, Case{15, 16, 15}, Case{17, 8, 17}}) {
        SCOPED_TRACE(c.kind);
        // The tracks still hold the previous case's blocks, perhaps of another bit depth, so they
        // are emptied before the new allocation.
        for (SampleInfo& t : tracks)
            FreeSampleMemory(&project, &t);
        Allocate(kValues, c.bits);
        const size_t trackBytes = static_cast<size_t>(kValues) * (c.bits / 8);
        const bool twoTracks = c.kind == 12 || c.kind == 14 || c.kind == 7;
        // Exactly as many bytes as the layout needs: kind 14 takes 2 * 40000 = 80000, kind 17 only
        // 20000.
        const Bytes file = Pattern(trackBytes * (twoTracks ? 2 : 1), c.kind);
        ASSERT_EQ(Read(file, c.kind), 1);

        // The second track starts as zeros and stays so for kinds 15 and 17, which must leave it
        // untouched.
        Bytes expect0(trackBytes), expect1(trackBytes, 0);
        const size_t v = c.bits / 8;
        for (size_t i = 0; i < trackBytes; i += v) {
            switch (c.kind) {
            case 12:
                expect0[i] = file[2 * i];
                expect1[i] = file[2 * i + 1];
                break;
            case 14:
                // A frame is four bytes, and each word is swapped. At i = 2, track 0 gets file
                // bytes 5 and 4, track 1 gets 7 and 6.
                expect0[i] = file[2 * i + 1];
                expect0[i + 1] = file[2 * i];
                expect1[i] = file[2 * i + 3];
                expect1[i + 1] = file[2 * i + 2];
                break;
            case 7:
                std::memcpy(&expect0[i], &file[i], v);
                std::memcpy(&expect1[i], &file[trackBytes + i], v);
                break;
            case 15:
                expect0[i] = file[i + 1];
                expect0[i + 1] = file[i];
                break;
            case 17:
                // Moves the unsigned midpoint 128 to 0; a file byte of 0 becomes 0x80, which is
                // -128 as a signed byte.
                expect0[i] = static_cast<BYTE>(file[i] - 128);
                break;
            }
        }
        EXPECT_EQ(TrackBytes(0), expect0);
        EXPECT_EQ(TrackBytes(1), expect1);

        int result = 0;
        EXPECT_EQ(Write(c.readBack, &result), file);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(TrackBytes(0), expect0); // the write converts back
    }
}

TEST_F(WaveDataTest, ShortReadsStopWithZeroAndUnknownKindsFail) {
    Allocate(1000, 16);
    std::vector<std::string> shown;
    // The hook records each message and gives the default answer. It holds a reference to shown,
    // so the previous hook is put back before that vector goes away.
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        shown.push_back(q.text);
        return q.defaultAnswer;
    });
    EXPECT_EQ(Read(Bytes(1500, 9), 14), 0); // needs 4000 bytes
    EXPECT_EQ(Read(Bytes(4000, 9), 99), 0);
    // Starts at 1 so that the 0 checked below must come from the write.
    int result = 1;
    Write(99, &result);
    EXPECT_EQ(result, 0);
    win32::SetAnswerHook(previous);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Erreur lors de l'écriture des données !");
}

TEST_F(WaveDataTest, PackedValuesBecomeFloats) {
    // Three little-endian values: 0x080000 is 524288 / 8388608 = 0.0625, 0xFFFFFF is -1 / 8388608,
    // and 0x800000 is the negative limit, -1.0.
    const BYTE le[] = {0x00, 0x00, 0x08, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80};
    float f[3];
    // The third argument counts bytes, not values: 9 bytes give 3 floats. The last one is 1 for
    // little-endian input and 0 for big-endian.
    Convert24ToFloat(f, le, 9, 1);
    EXPECT_NEAR(f[0], 0.0625f, 1e-7f);
    EXPECT_NEAR(f[1], -1.192093e-7f, 1e-12f);
    EXPECT_NEAR(f[2], -1.0f, 1e-6f);
    const BYTE be[] = {0x08, 0x00, 0x00};
    Convert24ToFloat(f, be, 3, 0);
    EXPECT_NEAR(f[0], 0.0625f, 1e-7f);

    // Kind 29: 20-bit data in 24-bit containers, times 16.
    for (SampleInfo& t : tracks)
        ASSERT_EQ(AllocSampleMemBlocks(&project, &t, 9000, 32, "t", SI_MEMORY | SI_MONO), 1);
    Bytes file(9000 * 3, 0);
    file[0] = 0x00;
    file[1] = 0x00;
    // Together with the two zero bytes before it this is 0x080000, so 0.0625 * 16 gives the 1.0
    // expected of the first value.
    file[2] = 0x08;
    file[9000 * 3 - 1] = 0xF8; // the last value: -0.0625 * 16
    ASSERT_EQ(Read(file, 29), 1);
    const Bytes mem = TrackBytes(0);
    float first, last;
    std::memcpy(&first, &mem[0], 4);
    std::memcpy(&last, &mem[mem.size() - 4], 4);
    EXPECT_NEAR(first, 1.0f, 1e-6f);
    EXPECT_NEAR(last, -1.0f, 1e-6f);
}
