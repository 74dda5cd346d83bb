#include "ProjectReadFixture.h"

#include "model/TrackQueries.h"
#include "model/records/ProjektInfo.h"
#include "project/KeptChunks.h"
#include "project/ProjectFormWalk.h"

using namespace projectreadtest;

namespace {

class ProjectFormWalkTest : public ProjectReadTest {};

TEST_F(ProjectFormWalkTest, ReadsHeaderFieldsAndDerivesPictureOfShortHeader) {
    struct Case {
        size_t headerBytes;
        int32_t width, height;
    } cases[] = {{96, 720, 576}, {FILE_VIP_INFO_SIZE, 1280, 720}};
    for (const Case& c : cases) {
        Bytes h = VipHeader(2, FILE_VIP_INFO_SIZE);
        CFileRecord r(FILE_VIP_INFO_SIZE);
        r.Load(h.data(), h.size());
        r.PutI32(SVIP_WIDTH, 1280);
        r.PutI32(SVIP_HEIGHT, 720);
        r.PutDouble(SVIP_ASPECT, 16.0 / 9.0);
        r.PutText(SVIP_FILE_NAME, 256, "Vacances.OVQ");
        Bytes stored(r.Data(), r.Data() + c.headerBytes);
        ProjektInfo* p = Read(File("a.ovq", Form({Chunk("SVIP", stored), Chunk("zzzz", {1, 2, 3})})));
        ASSERT_NE(p, nullptr) << c.headerBytes;
        // The unknown chunk is kept whole, pad byte included, for the next save.
        const std::vector<uint8_t>* kept = FindKeptChunk(p, KeptChunkKey{KEPT_UNKNOWN_CHUNKS, 0});
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept, (Bytes{'z', 'z', 'z', 'z', 3, 0, 0, 0, 1, 2, 3, 0}));
        EXPECT_EQ(p->pi_Res[0], c.width);
        EXPECT_EQ(p->pi_Res[1], c.height);
        EXPECT_DOUBLE_EQ(p->pi_BPM, 100.0);
        EXPECT_DOUBLE_EQ(p->pi_FrameRate, 25.0);
        EXPECT_EQ(p->pi_SampleInfoList.count, 2);
        EXPECT_EQ(p->pi_StateFlags & PI_STATE_BEING_LOADED, 0u);
        if (c.headerBytes == FILE_VIP_INFO_SIZE) {
            EXPECT_STREQ(p->pi_FileName, "Vacances.OVQ");
        }
        DeleteProjekt(p);
    }
}

TEST_F(ProjectFormWalkTest, UnacceptedHeaderKindWarnsAndStillLoads) {
    ProjektInfo* p = Read(File("k.ovq", Form({Chunk("SVIP", VipHeader(2, FILE_VIP_INFO_SIZE, 2))})));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Shown("n'est pas pris en charge"));
    DeleteProjekt(p);
}

// The limit is the track count of a new movie: a movie the program made opens again, one track
// more is refused; without the second count the first one may exceed the limit by three.
TEST_F(ProjectFormWalkTest, TrackLimitIsChecked) {
    struct Case {
        int32_t tracks, tracksAgain;
        bool loads;
    } cases[] = {{8, 8, true},  {9, 9, true},   {16, 16, true}, {17, 17, false},
                 {19, 0, true}, {20, 0, false}, {2, 17, false}, {17, 16, true}};
    for (const Case& c : cases) {
        shown.clear();
        CFileRecord r(FILE_VIP_INFO_SIZE);
        Bytes h = VipHeader(c.tracks);
        r.Load(h.data(), h.size());
        r.PutI32(SVIP_TRACKS2, c.tracksAgain);
        ProjektInfo* p = Read(File("t.ovq", Form({Chunk("SVIP", Bytes(r.Data(), r.Data() + r.Size()))})));
        EXPECT_EQ(p != nullptr, c.loads) << c.tracks << "/" << c.tracksAgain;
        EXPECT_EQ(Shown("Seules seize pistes sont prises en compte."), !c.loads);
        EXPECT_EQ(OpenArrangements(), c.loads ? 1 : 0);
        if (p)
            DeleteProjekt(p);
    }
}

// Every broken file gives null and leaves no half-read arrangement open.
TEST_F(ProjectFormWalkTest, BrokenFilesLeaveNothingOpen) {
    Bytes good = Form({Chunk("SVIP", VipHeader(2)), List("brcs", {})});
    Bytes truncated(good.begin(), good.end() - 10);
    Bytes childTooLong = Form({Chunk("SVIP", VipHeader(2)), List("crss", {Chunk("crsr", Bytes(128, 0))})});
    childTooLong[8 + 4 + 8 + FILE_VIP_INFO_SIZE + 4] = 0xFF; // the list's size beyond the form
    struct Case {
        const char* name;
        Bytes bytes;
        bool message;
    } cases[] = {
        {"truncated", truncated, true},
        {"list before header", Form({List("trks", {}), Chunk("SVIP", VipHeader(2))}), false},
        {"second header", Form({Chunk("SVIP", VipHeader(2)), Chunk("SVIP", VipHeader(2))}), true},
        {"size beyond parent", childTooLong, true},
        {"not a form", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, true},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(Read(File("b.ovq", c.bytes)), nullptr) << c.name;
        EXPECT_EQ(OpenArrangements(), 0) << c.name;
        EXPECT_EQ(shown.size(), c.message ? 1u : 0u) << c.name;
    }
}

TEST_F(ProjectFormWalkTest, ProjectSettingsAreBoundedAndApplied) {
    // The stored current track becomes the arrangement's when it names one of its tracks.
    const struct {
        int32_t stored, current;
    } tracks[] = {{57, 0}, {2, 2}, {3, 0}, {-1, 0}, {1, 1}};
    for (const auto& c : tracks) {
        SCOPED_TRACE(c.stored);
        CFileRecord proi(FILE_PROJECT_INFO_SIZE);
        proi.PutFloat(32, 0.0f); // tempo 0 reads as 120
        proi.PutI32(684, c.stored);
        proi.PutI32(488, 2); // shift bits
        proi.PutFloat(504, 1.0f);
        Bytes stored(proi.Data(), proi.Data() + 700); // an older, shorter record
        ProjektInfo* p = Read(File("s.ovq", Form({Chunk("SVIP", VipHeader(3)), Chunk("PROI", stored)})));
        ASSERT_NE(p, nullptr);
        EXPECT_DOUBLE_EQ(p->pi_BPM, 120.0);
        EXPECT_EQ(p->pi_ShiftBits, 0);
        EXPECT_EQ(GetCurrentTrackIndex(p), c.current);
        EXPECT_EQ(p->pi_CurrentTrack, c.current);
        DeleteProjekt(p);
    }
}

TEST_F(ProjectFormWalkTest, UnterminatedParentVideoPathIsCutToItsField) {
    CFileRecord proi(FILE_PROJECT_INFO_SIZE);
    proi.PutU32(PROI_FLAGS, 0x2000000u);
    Bytes path(300, 'x');
    ProjektInfo* p = Read(File(
        "h.ovq", Form({Chunk("SVIP", VipHeader(2)),
                       Chunk("PROI", Bytes(proi.Data(), proi.Data() + proi.Size())), Chunk("HOVN", path)})));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->pi_Flags & 0x2000000u);
    EXPECT_EQ(std::strlen(p->pi_ParentVideoFilePath), size_t(MAX_PATH - 1));
    DeleteProjekt(p);
}

// The picture of an arrangement: its description, then the thumbnail right after its header;
// a damaged thumbnail is simply missing and the description still wants one.
TEST_F(ProjectFormWalkTest, PictureChunksGoToTheProjectsPicture) {
    CFileRecord tmpd(280);
    tmpd.PutI32(0, 1);
    tmpd.PutText(16, 260, "/photos/Titre.jpg");
    CFileRecord bih(40);
    bih.PutU32(0, 40);
    bih.PutI32(4, 2);
    bih.PutI32(8, 2);
    bih.PutU32(12, 1u | 24u << 16);
    bih.PutU32(20, 16);
    const Bytes description(tmpd.Data(), tmpd.Data() + tmpd.Size());
    const Bytes header(bih.Data(), bih.Data() + bih.Size());
    struct Case {
        const char* what;
        Bytes rows;
        bool thumbnail;
    } cases[] = {{"whole rows", Bytes(16, 7), true}, {"rows short of the image", Bytes(10, 7), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* p = Read(File("pic.ovq", Form({Chunk("SVIP", VipHeader(1)), Chunk("tmpd", description),
                                                    Chunk("tmbi", header), Chunk("tmbd", c.rows)})));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pi_Picture.pd_Kind, PICTURE_KIND_FILE);
        EXPECT_STREQ(p->pi_Picture.pd_Path, "/photos/Titre.jpg");
        EXPECT_EQ(p->pi_Picture.pd_Thumbnail != nullptr, c.thumbnail);
        EXPECT_EQ((p->pi_Picture.pd_Flags & PICTURE_FLAG_MAKE_THUMBNAIL) != 0, !c.thumbnail);
        DeleteProjekt(p); // frees the thumbnail with the project
    }
}

} // namespace

namespace {

TEST_F(ProjectFormWalkTest, RamWaveProjectTakesItsHeaderAndData) {
    CFileRecord h(824);
    h.PutI64(0, 100); // samples
    h.PutI32(8, 2);   // two samples (channels)
    h.PutI32(12, 16);
    h.PutI32(16, 1);
    h.PutI32(24, 32000);
    h.PutI32(32, 16);
    Bytes data(2 * 100 * 2, 7);
    ProjektInfo* p =
        Read(File("w.rap", Form({Chunk("SRAP", Bytes(h.Data(), h.Data() + 40)), Chunk("data", data)})));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_Type, PI_TYPE_WAVE);
    EXPECT_EQ(p->pi_SampleInfoList.count, 2);
    EXPECT_EQ(p->pi_Periods, 32000);
    DeleteProjekt(p);
    // Data shorter than the samples: the read fails and no wave project stays open.
    shown.clear();
    EXPECT_EQ(Read(File("s.rap",
                        Form({Chunk("SRAP", Bytes(h.Data(), h.Data() + 40)), Chunk("data", Bytes(10, 1))}))),
              nullptr);
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
    // A length the file cannot hold (here 3 GB of audio in a file of a few hundred bytes) is
    // refused with the read-failure message before any sample memory is taken.
    h.PutI64(0, 0x20000000);
    h.PutI32(8, 3);
    shown.clear();
    EXPECT_EQ(Read(File("h.rap", Form({Chunk("SRAP", Bytes(h.Data(), h.Data() + 40)), Chunk("data", data)}))),
              nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("2147483647"), std::string::npos) << shown[0]; // what the header asks
    EXPECT_EQ(SampleBase->sb_ProjektList.count, 0);
}

} // namespace

namespace {

// A mono 16-bit WAVE file of the samples.
Bytes WaveFile(int32_t samples) {
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, 36 + 2 * samples);
    for (char c : std::string("WAVEfmt "))
        b.push_back(static_cast<uint8_t>(c));
    Put32(b, 16);
    const uint8_t fmt[] = {1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0};
    b.insert(b.end(), fmt, fmt + sizeof(fmt));
    for (char c : std::string("data"))
        b.push_back(static_cast<uint8_t>(c));
    Put32(b, 2 * samples);
    b.resize(b.size() + 2 * samples, 0);
    return b;
}

TEST_F(ProjectFormWalkTest, HardDiskWaveProjectFindsItsMediaOrOpensNothing) {
    const std::string wav = File("son.wav", WaveFile(4800));
    struct Case {
        std::string media;
        bool loads;
    } cases[] = {{wav, true}, {"/nulle/part/son.wav", true}, {folder.file("absent.wav"), false}};
    for (const Case& c : cases) {
        shown.clear();
        CFileRecord h(824);
        h.PutI64(0, 4800);
        h.PutI32(8, 1);
        h.PutI32(12, 16);
        h.PutI32(16, 2);
        h.PutI32(24, 48000);
        h.PutU32(28, 0x22);
        h.PutI32(32, 16);
        h.PutText(40, 260, c.media.c_str());
        ProjektInfo* p =
            Read(File("son.hdp", Form({Chunk("SHDP", Bytes(h.Data(), h.Data() + 824))})), PRF_DIRECT_CREATE);
        EXPECT_EQ(p != nullptr, c.loads) << c.media;
        if (p) {
            EXPECT_EQ(std::string(p->pi_SourceFileName), wav); // found beside the project file
            DeleteProjekt(p);
        }
        EXPECT_TRUE(shown.empty()) << c.media;
        EXPECT_TRUE(CoreFileExists(wav.c_str())); // closing the wave project keeps its media
    }
    // A media path naming some other file of the user never makes loading write to it.
    const std::string notes = File("notes.txt", Bytes{'a', 'b', 'c'});
    CFileRecord h(824);
    h.PutI64(0, 4800);
    h.PutI32(8, 1);
    h.PutI32(12, 16);
    h.PutI32(24, 48000);
    h.PutU32(28, 0x22);
    h.PutI32(32, 16);
    h.PutText(40, 260, notes.c_str());
    if (ProjektInfo* p = Read(File("n.hdp", Form({Chunk("SHDP", Bytes(h.Data(), h.Data() + 824))}))))
        DeleteProjekt(p);
    EXPECT_EQ(testsupport::ReadFileText(notes), "abc");
}

} // namespace
