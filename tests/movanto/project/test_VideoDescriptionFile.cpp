// The description file beside a media file: what a wave project holds survives writing and
// reading byte for byte, the outside walker finds every chunk at its size and field, the stored
// checksums are the rule's MD5 of the media files, and damaged or foreign files are read only as
// far as their chunks hold, or refused.
#include "project/CompanionFiles.h"
#include "project/Thumbnails.h"
#include "project/VideoDescriptionFile.h"

#include "RuViCore/CoreMemory.h"
#include "model/Markers.h"
#include "model/ModelFileServices.h"
#include "model/ProjectFinding.h"

#include "../model/ArrangementFixture.h"
#include "RiffWalk.h"
#include "ThumbnailFixture.h"

#include <filesystem>

namespace {

using namespace thumbnailtest;

class VideoDescriptionTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        // The bytes in use for two memory types are noted before a test allocates anything.
        // TearDown compares them after the projects are freed, so a block left behind by writing
        // or reading fails the test.
        for (TMemoryType t : {12, 17})
            bytes.push_back(GetMemoryTypeBytes(t));
        media = folder.file("Clip.avi");
        std::string content;
        // Fixed content makes the checksums repeatable. The sound file below shares the first 1500
        // bytes and then differs, so its checksum cannot be mistaken for that of the media file.
        for (int i = 0; i < 3000; ++i)
            content += static_cast<char>(i * 13 + 7);
        testsupport::WriteFileText(media, content);
        testsupport::WriteFileText(folder.file("Clip.wav"), content.substr(0, 1500) + "recorded");
        // The expected name keeps the extension as part of the stem: the dot of "Clip.avi" becomes
        // an underscore, and ".AVD" follows.
        avd = folder.file("Clip_avi.AVD");
    }
    void TearDown() override {
        ArrangementTest::TearDown(); // frees the projects and what they hold
        EXPECT_EQ(GetMemoryTypeBytes(12), bytes[0]);
        EXPECT_EQ(GetMemoryTypeBytes(17), bytes[1]);
    }
    // Only the directory and file name are set. Calls that pass no media path must find the media
    // file, and from it the description file, through these two.
    ProjektInfo* WaveProject() {
        ProjektInfo* p = NewArrangement(1);
        if (p) {
            std::strcpy(p->pi_FileName, "Clip.avi");
            std::strcpy(p->pi_DirName, folder.path().c_str());
        }
        return p;
    }
    // The position is given twice, as both ends of the marker. The function returns nothing
    // because ASSERT needs that.
    void AddMarker(ProjektInfo* p, int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d = {position, position, 0x7FFF, -0x8000, name};
        ASSERT_NE(NewCursorEntry(p, type, &d, nullptr), nullptr);
    }
    // A project holding everything a description file keeps.
    ProjektInfo* FullProject() {
        ProjektInfo* p = WaveProject();
        p->pi_Flags |= PI_FLAG_RECORDED_AUDIO;
        std::strcpy(p->pi_RecordedAudioFilePath, folder.file("Clip.wav").c_str());
        // One value is negative and the other does not fit in 16 bits, so a link written with the
        // wrong width or without its sign would show.
        p->pi_SourceWords[0] = -1;
        p->pi_SourceWords[1] = 70000;
        // The markers of types 1 and 2 come back as the left and right end of the range, 4800 and
        // 96000; type 3 is only counted.
        AddMarker(p, 1, 4800, "Start");
        AddMarker(p, 2, 96000, "End");
        AddMarker(p, 3, 48000, "Scene");
        FrameAnalysisBlock* a = ProjectFrameAnalysis(p, true);
        a->fab_Words[0] = 11, a->fab_Words[1] = 12, a->fab_Words[2] = 13, a->fab_Words[3] = 14;
        a->fab_Pairs = {{5, 6}, {7, 8}};
        a->FindOrCreate(9, 10).value = 99;
        ProgrammeGuideRecord* g = ProjectProgrammeGuide(p, true);
        g->pgr_Event.eei_Texts[0] = "Journal";
        g->pgr_Event.eei_Texts[3] = "Actualités";
        g->pgr_Event.eei_DateTime[0] = 2026;
        g->pgr_Picture = AllocPackedBitmap(16, 9, 24, PROGRAMME_GUIDE_PICTURE_MEMORY_TYPE);
        // The pixels follow the header directly, since a picture of 24 bits has no colour table. A
        // row takes 16 * 3 = 48 bytes, so nine rows make the 432 bytes the walker finds in "tmbd".
        for (DWORD i = 0; i < g->pgr_Picture->biSizeImage; ++i)
            reinterpret_cast<uint8_t*>(g->pgr_Picture + 1)[i] = static_cast<uint8_t>(i * 3);
        VideoDescription* d = ProjectVideoDescription(p, true);
        // The first 8 bytes hold the version and the size and are left out of the pattern; after
        // reading, the version is expected to be 3.
        for (int i = 8; i < VIDEO_DESCRIPTION_SIZE; ++i)
            d->vd_Record[i] = static_cast<uint8_t>(i * 7);
        // Clears the size of the private data and the address after it, which the pattern has just
        // filled. This must come before the data are set, or the pattern would stand for data that
        // do not exist.
        std::memset(d->vd_Record + VDR_DATA_SIZE, 0, 12);
        EXPECT_TRUE(SetVideoDescriptionData(d, "private!", 8));
        return p;
    }
    // Returns a fixed text when Python is missing, by which callers leave out the checks on the
    // tree.
    std::string Tree(const std::string& path) {
        std::string tree;
        if (!riffwalk::Walk(path, &tree))
            return "no python";
        return tree;
    }
    std::vector<int64_t> bytes;
    std::string media, avd;
};

TEST_F(VideoDescriptionTest, WhatTheProjectHoldsSurvivesWritingAndReading) {
    ProjektInfo* p = FullProject();
    ASSERT_EQ(SaveVideoDescriptionFile(p, nullptr, nullptr), 0);
    const std::string first = testsupport::ReadFileText(avd);
    const std::string tree = Tree(avd);
    // The size in a RIFF header does not count the header's own 8 bytes. The tree is cut at the
    // marker list, so only the order and sizes of the chunks before it are compared exactly.
    if (tree != "no python")
        EXPECT_EQ(tree.substr(0, tree.find("  LIST crss")),
                  "RIFF KVOR " + std::to_string(first.size() - 8) + "\n  mcso 16\n  mcao 16\n  HOAN 280\n");
    // The older record carries the private data at its end, 1472 + 8 = 1480 bytes, while the newer
    // one has them in a chunk of their own.
    for (const char* line :
         {"  LIST fran ", "  LIST epgi ", "  tmbi 40\n  tmbd 432\n  vdpr 1480\n  vdp2 2240\n  vpsd 8\n"})
        EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;

    // The link's positions at their offsets, widened with their sign.
    const size_t hoan = first.find("HOAN");
    ASSERT_NE(hoan, std::string::npos);
    // 8 skips the chunk's name and size. -1 widened with its sign is eight bytes of 0xFF, and
    // 70000 is 0x11170, stored with the low byte first as 70 11 01.
    EXPECT_EQ(first.substr(hoan + 8 + 264, 8), std::string(8, '\xff'));
    EXPECT_EQ(first.substr(hoan + 8 + 272, 8), std::string("\x70\x11\x01\0\0\0\0\0", 8));

    // Read into a fresh wave project of the same media file.
    DeleteProjekt(p);
    ProjektInfo* q = WaveProject();
    // The two calls report success differently: saving returns 0 and loading returns 1.
    ASSERT_EQ(LoadVideoDescriptionFile(q, nullptr, nullptr), 1);
    EXPECT_STREQ(q->pi_RecordedAudioFilePath, folder.file("Clip.wav").c_str());
    EXPECT_TRUE(q->pi_Flags & PI_FLAG_RECORDED_AUDIO);
    EXPECT_EQ(q->pi_SourceWords[0], -1);
    EXPECT_EQ(q->pi_SourceWords[1], 70000);
    EXPECT_EQ(q->pi_CursorList.count, 3);
    EXPECT_EQ(q->RangeInfo.ri_Left, 4800);
    EXPECT_EQ(q->RangeInfo.ri_Right, 96000);
    const FrameAnalysisBlock* a = ProjectFrameAnalysis(q, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fab_Words[3], 14);
    EXPECT_EQ(a->fab_Pairs.size(), 2u);
    const ProgrammeGuideRecord* g = ProjectProgrammeGuide(q, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pgr_Event.eei_Texts[3], "Actualités");
    ASSERT_NE(g->pgr_Picture, nullptr);
    EXPECT_EQ(g->pgr_Picture->biWidth, 16);
    const VideoDescription* d = ProjectVideoDescription(q, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Le32At(std::string(reinterpret_cast<const char*>(d->vd_Record), 8), 0), 3u);
    // Byte 2000 lies beyond the 1472 bytes of the older record, so it can only have come from the
    // newer one.
    EXPECT_EQ(d->vd_Record[2000], static_cast<uint8_t>(2000 * 7));
    ASSERT_EQ(VideoDescriptionDataSize(d), 8u);
    EXPECT_EQ(std::memcmp(d->vd_Data, "private!", 8), 0);

    // Written again: the same bytes.
    ASSERT_EQ(SaveVideoDescriptionFile(q, nullptr, nullptr), 0);
    // Comparing to a bool keeps a failure from printing both binary files.
    EXPECT_EQ(testsupport::ReadFileText(avd) == first, true);
}

TEST_F(VideoDescriptionTest, StoredChecksumsAreTheRuleOfTheMediaFiles) {
    ProjektInfo* p = FullProject();
    ASSERT_EQ(SaveVideoDescriptionFile(p, nullptr, nullptr), 0);
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "no python";
    std::string out;
    // The script works out both checksums from the media files on its own, so the test does not
    // rely on the code that wrote them.
    ASSERT_EQ(testsupport::RunCommand(python + " " + MOVANTO_SOURCE_DIR +
                                          "/tests/movanto/project/data/media_checksum.py '" + media + "' '" +
                                          folder.file("Clip.wav") + "'",
                                      &out),
              0);
    const std::string b = testsupport::ReadFileText(avd);
    auto hex = [&](size_t at) {
        std::string h;
        char two[3];
        for (size_t i = 0; i < 16; ++i) {
            std::snprintf(two, sizeof(two), "%02x", static_cast<uint8_t>(b[at + i]));
            h += two;
        }
        return h;
    };
    // The form header takes 12 bytes. The first chunk's data start at 12 + 8 = 20, its 16 bytes
    // end at 36 where the second chunk begins, and that one's data start at 44.
    ASSERT_EQ(b.substr(12, 4), "mcso");
    ASSERT_EQ(b.substr(36, 4), "mcao");
    EXPECT_EQ(hex(20) + " " + hex(44) + "\n", out);
}

TEST_F(VideoDescriptionTest, ARecordWithoutDataAndAProjectWithoutLink) {
    ProjektInfo* p = WaveProject();
    // A record that was only created, with no private data, is enough to be written. The older
    // record then stays at 1472 bytes, and the data chunk is still there with size 0.
    ProjectVideoDescription(p, true);
    ASSERT_EQ(SaveVideoDescriptionFile(p, nullptr, nullptr), 0);
    const std::string tree = Tree(avd);
    if (tree != "no python") {
        EXPECT_EQ(tree.find("HOAN"), std::string::npos);
        EXPECT_NE(tree.find("  vdpr 1472\n  vdp2 2240\n  vpsd 0\n"), std::string::npos) << tree;
    }
    // Reading a file without a link leaves the link as it was.
    ProjektInfo* q = WaveProject();
    // Values that differ from those of a new project make it visible if the reader resets the
    // link.
    std::strcpy(q->pi_RecordedAudioFilePath, "kept");
    q->pi_SourceWords[0] = 5;
    ASSERT_EQ(LoadVideoDescriptionFile(q, nullptr, nullptr), 1);
    EXPECT_STREQ(q->pi_RecordedAudioFilePath, "kept");
    EXPECT_EQ(q->pi_SourceWords[0], 5);
    EXPECT_FALSE(q->pi_Flags & PI_FLAG_RECORDED_AUDIO);

    // Without a project: a media path and a record, both needed.
    VideoDescription record = {};
    record.vd_Record[100] = 42;
    // The file from the first part must go, or the check that the refused calls wrote nothing
    // would find it.
    std::filesystem::remove(avd);
    EXPECT_NE(SaveVideoDescriptionFile(nullptr, media.c_str(), nullptr), 0);
    EXPECT_NE(SaveVideoDescriptionFile(nullptr, nullptr, &record), 0);
    EXPECT_FALSE(std::filesystem::exists(avd));
    ASSERT_EQ(SaveVideoDescriptionFile(nullptr, media.c_str(), &record), 0);
    VideoDescription back = {};
    EXPECT_EQ(LoadVideoDescriptionFile(nullptr, media.c_str(), &back), 1);
    EXPECT_EQ(back.vd_Record[100], 42);
    EXPECT_EQ(LoadVideoDescriptionFile(nullptr, nullptr, &back), 0);
    EXPECT_EQ(LoadVideoDescriptionFile(nullptr, media.c_str(), nullptr), 0);
    // The caller's records do not belong to a project, so the data they may hold are released
    // here, before TearDown compares the memory counts.
    ClearVideoDescription(&back);
    ClearVideoDescription(&record);
}

// Builds a record with the version at 0, the stored size at 4, the size of the private data at
// 1456 and an address at 1464. The last two are filled in only when the record is long enough to
// hold them.
std::string Record(uint32_t version, uint32_t size, size_t length, uint64_t dataSize = 0) {
    std::string r(length, '\0');
    // The pattern runs from 0x40 to 0x71 and is never zero, so a byte that was read can be told
    // from one left untouched in a cleared record.
    for (size_t i = 8; i < length; ++i)
        r[i] = static_cast<char>(0x40 + i % 50);
    for (int i = 0; i < 4; ++i) {
        r[size_t(i)] = static_cast<char>(version >> (8 * i));
        r[size_t(4 + i)] = static_cast<char>(size >> (8 * i));
    }
    if (length >= 1472) {
        for (int i = 0; i < 8; ++i)
            r[size_t(1456 + i)] = static_cast<char>(dataSize >> (8 * i));
        for (int i = 0; i < 4; ++i)
            r[size_t(1464 + i)] = '\x7f'; // an address from another process
    }
    return r;
}

// Files no writer of ours makes, read into a caller's record: only what the chunks hold.
TEST_F(VideoDescriptionTest, RecordsAreReadOnlyAsFarAsChunkStoredSizeAndRecordHold) {
    // The least of three limits counts. A stored size of 5000 in a chunk of 2300 bytes reads 2240,
    // the size of the record, and a chunk of 100 bytes reads 100 although it claims 2240. Private
    // data follow the same rule: 400 claimed with 10 present keeps 10, and 4 claimed keeps 4.
    struct Case {
        const char* what;
        std::string file;
        // A file with nothing usable in it still gives 1; among these rows only a checksum that
        // does not match gives 0.
        int result;
        size_t lastRead;   // one past the last record byte read, 0 none
        uint64_t dataSize; // private data kept
    } cases[] = {
        {"not a form of ours", "RIFF\x04\0\0\0WAVE", 1, 0, 0},
        {"a stored size under the chunk", Form(Chunk("vdp2", Record(3, 16, 2240))), 1, 16, 0},
        {"a stored size beyond the record", Form(Chunk("vdp2", Record(3, 5000, 2300))), 1, 2240, 0},
        {"a chunk under the stored size", Form(Chunk("vdp2", Record(3, 2240, 100))), 1, 100, 0},
        {"a chunk cut by the end of the file is none",
         Form(Chunk("vdp2", Record(3, 2240, 2240))).substr(0, 1000), 1, 0, 0},
        {"data bounded by the stored size",
         Form(Chunk("vdp2", Record(3, 2240, 2240, 4)) + Chunk("vpsd", "0123456789")), 1, 2240, 4},
        {"data bounded by the chunk",
         Form(Chunk("vdp2", Record(3, 2240, 2240, 400)) + Chunk("vpsd", "0123456789")), 1, 2240, 10},
        {"a newer record drops data read before it",
         Form(Chunk("vdp2", Record(3, 2240, 2240)) + Chunk("vpsd", "0123") +
              Chunk("vdp2", Record(3, 2240, 2240))),
         1, 2240, 0},
        {"an older record with its data", Form(Chunk("vdpr", Record(1, 0, 1472, 6) + "abcdef")), 1, 1472, 6},
        {"an older record of version 2 has none", Form(Chunk("vdpr", Record(2, 0, 1472, 6) + "abcdef")), 1,
         1472, 0},
        {"data go to the caller's record", Form(Chunk("vpsd", "0123")), 1, 0, 4},
        {"a checksum of another file",
         Form(Chunk("mcso", std::string(16, 'x')) + Chunk("vdp2", Record(3, 2240, 2240))), 0, 0, 0},
        {"a checksum of 15 bytes", Form(Chunk("mcso", std::string(15, 'x'))), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFileText(avd, c.file);
        VideoDescription record = {};
        EXPECT_EQ(LoadVideoDescriptionFile(nullptr, media.c_str(), &record), c.result);
        if (c.lastRead) {
            // The last byte read must carry the pattern and the one after it must still be zero,
            // which together fix the exact place where reading stopped.
            EXPECT_EQ(record.vd_Record[c.lastRead - 1], static_cast<uint8_t>(0x40 + (c.lastRead - 1) % 50));
            if (c.lastRead < VIDEO_DESCRIPTION_SIZE)
                EXPECT_EQ(record.vd_Record[c.lastRead], 0);
            // The address stored in the file means nothing in this process and must not reach the
            // caller's record.
            EXPECT_EQ(record.vd_Record[VDR_DATA_ADDRESS], 0);
        }
        EXPECT_EQ(VideoDescriptionDataSize(&record), c.dataSize);
        EXPECT_EQ(record.vd_Data != nullptr, c.dataSize != 0);
        ClearVideoDescription(&record);
    }
    std::filesystem::remove(avd);
    VideoDescription record = {};
    // A missing file gives 0, unlike a foreign one, which gives 1.
    EXPECT_EQ(LoadVideoDescriptionFile(nullptr, media.c_str(), &record), 0);
}

// Read into a wave project: what came before a damaged chunk stays; a link path without its
// terminator is cut and terminated.
TEST_F(VideoDescriptionTest, AProjectKeepsWhatWasReadBeforeADamagedChunk) {
    std::string crsr(128, '\0');
    crsr[0] = '\x10';
    crsr[8] = 3; // type
    const std::string markers = List("crss", Chunk("crsr", crsr));
    // All 280 bytes are filled, so the path has no terminator within the chunk. The reader has to
    // cut it at 259 characters to leave room for one.
    std::string hoan(280, 'a');
    // Chunks take effect in file order: a marker list before the wrong checksum stays, while the
    // link after it is not read. In the last row the file ends at 60 bytes, inside the 128 bytes
    // of the marker chunk, and no part of the list is taken.
    struct Case {
        const char* what;
        std::string file;
        int result;
        int32_t markers;
        size_t linkLength;
    } cases[] = {
        {"a checksum of another file after the markers",
         Form(markers + Chunk("mcso", std::string(16, 'x')) + Chunk("HOAN", hoan)), 0, 1, 0},
        {"a link without terminator", Form(Chunk("HOAN", hoan)), 1, 0, 259},
        {"a short link", Form(Chunk("HOAN", "/x.wav")), 1, 0, 6},
        {"a marker list cut by the end of the file is none", Form(markers).substr(0, 60), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFileText(avd, c.file);
        // Each row gets a project of its own, so markers and links counted here come from that
        // row's file alone.
        ProjektInfo* p = WaveProject();
        EXPECT_EQ(LoadVideoDescriptionFile(p, nullptr, nullptr), c.result);
        EXPECT_EQ(p->pi_CursorList.count, c.markers);
        EXPECT_EQ(std::strlen(p->pi_RecordedAudioFilePath), c.linkLength);
        // The flag must agree with the path: it is set exactly when a link was read.
        EXPECT_EQ((p->pi_Flags & PI_FLAG_RECORDED_AUDIO) != 0, c.linkLength != 0);
        DeleteProjekt(p);
    }
}

TEST_F(VideoDescriptionTest, TheModelSavesThroughTheRegisteredService) {
    ProjektInfo* p = WaveProject();
    ProjectVideoDescription(p, true);
    // The service reports success as 1, the reverse of the direct save call, which returns 0.
    // Before registration it gives 0 and does nothing harmful to the project.
    EXPECT_EQ(ImportSaveVideoDescriptionFile(p, media.c_str()), 0); // nobody registered
    RegisterVideoDescriptionServices();
    EXPECT_EQ(ImportSaveVideoDescriptionFile(p, media.c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(avd));
    // The registered services are shared by the whole program, so they are removed again for the
    // tests that follow.
    SetModelFileServices(nullptr);
}

} // namespace
