// Wave-project files: the RAM project's "data" holds every sample's audio in sample order, the
// headers sit at their offsets, and "HOVN" appears only with a parent video path.
#include "project/KeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/WaveProjectFiles.h"

#include "../model/ArrangementFixture.h"
#include "ProjectWriteFixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using arrangementtest::ArrangementTest;

using projectwritetest::ReadBytes;
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return projectwritetest::Le32(b, at);
}

// Top-level chunks of the "KVOR" form: id -> (payload offset, size).
std::vector<std::pair<std::string, std::pair<size_t, uint32_t>>> Chunks(const std::vector<uint8_t>& b) {
    // Starts at 12, past the RIFF id, the form size and the form type. The loop needs a whole
    // 8-byte chunk header before it reads one, so trailing bytes shorter than that are ignored.
    std::vector<std::pair<std::string, std::pair<size_t, uint32_t>>> out;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = U32At(b, at + 4);
        out.push_back({std::string(reinterpret_cast<const char*>(&b[at]), 4), {at + 8, size}});
        // RIFF pads odd payloads to an even length without counting the pad in the size. The
        // 3-byte "dspm" payload below moves the walk on by 8 + 3 + 1 = 12 bytes; without the pad,
        // the next id would be read one byte early.
        at += 8 + size + (size & 1);
    }
    return out;
}

class WaveProjectFilesTest : public ArrangementTest {
protected:
    // SI_MEMORY keeps the sample blocks in RAM, which lets a test fill them directly through
    // be_Memory.
    ProjektInfo* NewWave(int32_t tracks, int32_t length) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Flags = SI_MEMORY;
        d.pd_Sample.sd_Length = length;
        d.pd_FileName = "Voice.RAP";
        d.pd_Folder = folder.path().c_str();
        return NewProjekt(&d, NP_NO_MASTER);
    }
    // The file is closed before its path is returned, so callers can read the finished bytes or
    // open it again. MMIO_CREATE starts each write from an empty file, which matters where one
    // name is written several times.
    std::string Write(ProjektInfo* p, const char* name, bool hdp) {
        const std::string path = folder.file(name);
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_CREATE | MMIO_READWRITE);
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(hdp ? WriteHdpFile(p, path.c_str(), f, 1) : WriteRapFile(p, path.c_str(), f), 1);
        mmioClose(f, 0);
        return path;
    }
};

TEST_F(WaveProjectFilesTest, RamProjectHoldsEverySampleInOrder) {
    ProjektInfo* p = NewWave(2, 1000);
    ASSERT_NE(p, nullptr);
    std::vector<uint8_t> expected;
    uint8_t fill = 1;
    // The first sample's blocks start at byte 1 and the second's at 101, so samples written in the
    // wrong order fail the comparison.
    for (auto* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList); s; s = CountedListNext(s), fill += 100)
        for (auto* b = CountedListFirst<BlockEntry>(s->si_Blocks); b; b = CountedListNext(b)) {
            auto* bytes = static_cast<uint8_t*>(b->be_Memory);
            for (int32_t i = 0; i < b->be_ByteSize; ++i)
                bytes[i] = static_cast<uint8_t>(fill + i);
            // Gathered in list order, sample by sample and block by block, which is the order the
            // "data" payload must have.
            expected.insert(expected.end(), bytes, bytes + b->be_ByteSize);
        }
    ASSERT_FALSE(expected.empty());
    const auto bytes = ReadBytes(Write(p, "Voice.RAP", false));
    const auto chunks = Chunks(bytes);
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].first, "SRAP");
    EXPECT_EQ(chunks[0].second.second, static_cast<uint32_t>(FILE_WAVE_HEADER_SIZE));
    const size_t h = chunks[0].second.first;
    EXPECT_EQ(U32At(bytes, h + 8), 2u);                                    // samples
    EXPECT_EQ(U32At(bytes, h + 24), static_cast<uint32_t>(p->pi_Periods)); // rate
    EXPECT_EQ(chunks[1].first, "data");
    // Equal sizes are asserted first because memcmp below reads expected.size() bytes from the
    // file's payload.
    ASSERT_EQ(chunks[1].second.second, expected.size());
    EXPECT_EQ(std::memcmp(&bytes[chunks[1].second.first], expected.data(), expected.size()), 0);
}

// What the reader kept (DSP markers, chunks of other versions) is written back, not dropped.
TEST_F(WaveProjectFilesTest, KeptChunksAreWrittenBack) {
    ProjektInfo* p = NewWave(1, 100);
    ASSERT_NE(p, nullptr);
    const uint8_t markers[] = {1, 2, 3};
    KeepChunk(p, KeptChunkKey{CKID_dspm, 0}, markers, sizeof markers);
    // Unlike the markers, which are payload alone, this entry is a complete chunk with its own
    // header: id "zzzz", little-endian size 2, then 7 7. The writer has to copy it as it stands
    // and not wrap it in another header.
    const uint8_t unknown[] = {'z', 'z', 'z', 'z', 2, 0, 0, 0, 7, 7};
    KeepChunk(p, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0}, unknown, sizeof unknown);
    for (bool hdp : {false, true}) {
        std::string ids;
        for (const auto& c : Chunks(ReadBytes(Write(p, hdp ? "Voice.HDP" : "Voice.RAP", hdp))))
            ids += c.first + " ";
        // Looks for the two ids side by side, so their order counts and no other chunk may stand
        // between them. It also shows that the odd-sized "dspm" was padded, or "zzzz" would not be
        // found.
        EXPECT_NE(ids.find("dspm zzzz"), std::string::npos) << ids;
    }
    ForgetKeptChunks(p);
}

TEST_F(WaveProjectFilesTest, ParentVideoChunkOnlyWithPath) {
    ProjektInfo* p = NewWave(1, 100);
    ASSERT_NE(p, nullptr);
    const std::string video = folder.file("clip.mp4");
    std::ofstream(video) << "x";
    struct Case {
        uint32_t flags;
        std::string path;
        bool hovn;
        int exists;
    };
    // The third case names a video that does not exist: the chunk is still written, and the
    // missing file shows up when HdpOriginalFileExists answers 0.
    for (const Case& k : {Case{0, "", false, 0}, Case{PI_FLAG_HAS_PARENT_VIDEO, video, true, 1},
                          Case{PI_FLAG_HAS_PARENT_VIDEO, video + ".gone", true, 0}}) {
        SCOPED_TRACE(k.path);
        // The same project serves every case, so the flag is cleared before the case's own value
        // is set.
        p->pi_Flags = (p->pi_Flags & ~PI_FLAG_HAS_PARENT_VIDEO) | k.flags;
        std::strcpy(p->pi_ParentVideoFilePath, k.path.c_str());
        const std::string path = Write(p, "Voice.HDP", true);
        bool found = false;
        for (const auto& c : Chunks(ReadBytes(path)))
            found |= c.first == "HOVN";
        EXPECT_EQ(found, k.hovn);
        HMMIO f = mmioOpen(const_cast<char*>(path.c_str()), nullptr, MMIO_READ);
        EXPECT_EQ(HdpOriginalFileExists(path.c_str(), f), k.exists);
        mmioClose(f, 0);
    }
}

} // namespace
