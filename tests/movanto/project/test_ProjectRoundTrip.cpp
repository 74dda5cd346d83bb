// The corpus: arrangements made here, saved, read back and saved again must give the same bytes,
// and an outside RIFF walker must find every chunk and record where the layout puts it.
#include "ProjectReadFixture.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ProjektInfo.h"
#include "model/Ranges.h"
#include "project/KeptChunks.h"
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "project/MovieReader.h"
#include "project/ProjectFormWalk.h"
#include "project/WaveProjectFiles.h"
#include "project/ProjectWriter.h"

#include <cstdio>

using namespace projectreadtest;

namespace {

int32_t FixedClock() {
    return 1262304000;
}

class ProjectRoundTripTest : public ProjectReadTest {
protected:
    void SetUp() override {
        ProjectReadTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
    }
    void TearDown() override {
        SetProjectWriteTimeSource(nullptr);
        ProjectReadTest::TearDown();
    }
    // The outside check of one file: the walker's tree, or a failure with its faults.
    void Walk(const std::string& path, std::string* tree) {
        const std::string python = testsupport::SystemPython();
        if (python.empty())
            GTEST_SKIP() << "python3 missing";
        const std::string script =
            std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/project/data/riff_walk.py";
        EXPECT_EQ(testsupport::RunCommand(python + " " + script + " '" + path + "'", tree), 0) << *tree;
    }
    // The arrangement written the way the save writes it (temporary file, then renamed).
    static bool Save(ProjektInfo* p, const std::string& path) {
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        return f && WriteArrangementFile(p, path.c_str(), f, 0) == 1 && save.Commit() == 1;
    }
    static void AddMarker(ProjektInfo* p, int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d = {position, position, 0x7FFF, -0x8000, name};
        ASSERT_NE(NewCursorEntry(p, type, &d, nullptr), nullptr);
    }
};

// Each corpus arrangement: the tracks and what it holds besides them.
struct Corpus {
    const char* name;
    int32_t tracks;
    bool markers, ranges;
    double tempo;
};

TEST_F(ProjectRoundTripTest, CorpusSavesReadsAndSavesAgainByteIdentically) {
    const Corpus corpus[] = {
        {"Vide", 8, false, false, 120.0},
        {"Marques", 8, true, false, 96.5},
        {"Plages", 8, false, true, 140.0},
        {"Complet", 8, true, true, 120.0},
    };
    for (const Corpus& c : corpus) {
        SCOPED_TRACE(c.name);
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = c.tracks;
        d.pd_Sample.sd_Length = 480000;
        d.pd_FileName = c.name;
        d.pd_Folder = folder.str().c_str();
        ProjektInfo* p = NewProjekt(&d, 0); // with its master track, as the program makes them
        ASSERT_NE(p, nullptr);
        ForgetKeptChunks(p);
        p->pi_BPM = c.tempo;
        p->pi_BPMInitial = c.tempo;
        if (c.markers) {
            AddMarker(p, MT_GENERAL, 4800, "Début");
            AddMarker(p, MT_CHAPTER, 96000, "Chapitre 1");
            AddMarker(p, MT_SCRIPT, 240000, "Script");
        }
        if (c.ranges) {
            RangeDescriptor a = {1000, 50000, "Intro", "A"};
            RangeDescriptor b = {60000, 90000, "Refrain", "B"};
            SetRange(p, &a);
            SetRange(p, &b);
        }
        // The first save comes from the model as made here; a word the model does not hold yet
        // (the shown-track word of "PROI") is corrected by the reader, so the corpus compares the
        // save of what was read with the save of what was read from that.
        const std::string first = folder.file(std::string(c.name) + "1.OVQ");
        const std::string second = folder.file(std::string(c.name) + "2.OVQ");
        const std::string third = folder.file(std::string(c.name) + "3.OVQ");
        ASSERT_TRUE(Save(p, first));
        std::string tree;
        Walk(first, &tree);
        EXPECT_NE(tree.find("SVIP 1804"), std::string::npos) << tree;
        EXPECT_NE(tree.find("PROI 848"), std::string::npos) << tree;
        EXPECT_EQ(tree.find("crsr 128") != std::string::npos, c.markers) << tree;
        EXPECT_EQ(tree.find("brch 292") != std::string::npos, c.ranges) << tree;

        ProjektInfo* q = Read(first);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->pi_CursorList.count, p->pi_CursorList.count);
        EXPECT_EQ(q->pi_RangeList.count, p->pi_RangeList.count);
        EXPECT_DOUBLE_EQ(q->pi_BPM, c.tempo);
        ASSERT_TRUE(Save(q, second));
        ProjektInfo* r = Read(second);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(Save(r, third));
        Walk(third, &tree);
        const std::string a = testsupport::ReadFileText(second), b = testsupport::ReadFileText(third);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "first difference at byte "
                            << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        DeleteProjekt(r);
        DeleteProjekt(q);
        DeleteProjekt(p);
    }
}

// A chunk of a later version is kept with the arrangement and written back whole.
TEST_F(ProjectRoundTripTest, UnknownChunksSurviveReadingAndSaving) {
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 8;
    d.pd_Sample.sd_Length = 48000;
    d.pd_FileName = "Futur";
    d.pd_Folder = folder.str().c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    const std::string first = folder.file("Futur1.OVQ"), second = folder.file("Futur2.OVQ"),
                      third = folder.file("Futur3.OVQ");
    ASSERT_TRUE(Save(p, first));
    // Append "zzzz" with an odd payload (and its pad byte) to the form.
    std::string bytes = testsupport::ReadFileText(first);
    const std::string chunk = std::string("zzzz\x05\0\0\0hello\0", 14);
    bytes += chunk;
    const uint32_t riffSize = static_cast<uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<char>(riffSize >> (8 * i));
    testsupport::WriteFileText(first, bytes);

    ProjektInfo* q = Read(first);
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(Save(q, second));
    const std::string saved = testsupport::ReadFileText(second);
    EXPECT_NE(saved.find(chunk), std::string::npos);
    std::string tree;
    Walk(second, &tree);
    ProjektInfo* r = Read(second);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(Save(r, third));
    EXPECT_TRUE(testsupport::ReadFileText(third) == saved);
    DeleteProjekt(r);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

// A movie file of two arrangements and the disc project: written, read, written again.
TEST_F(ProjectRoundTripTest, MovieFileSavesReadsAndSavesAgainByteIdentically) {
    ResetDiscProjectInfo();
    DiscProjectInfo* disc = GetDiscProjectInfo();
    disc->dpi_Flags2 = 0x4000000u;
    disc->dpi_DateTime[0] = 1262304000u;
    disc->dpi_DateTime[1] = 0;
    std::snprintf(disc->dpi_DateText, sizeof(disc->dpi_DateText), "%s", "1er janvier 2010");
    disc->dpi_DiscBlock = {9, 8, 7};
    disc->dpi_HasDiscBlock = true;
    disc->dpi_Texts[2] = "Mon disque";
    int view = 0;
    for (const char* name : {"Premier.OVQ", "Second.OVQ"}) {
        ProjektInfo* a = NewArrangement(8);
        ASSERT_NE(a, nullptr);
        ForgetKeptChunks(a);
        SetProjektFileName(a, name);
        a->pi_View = &view; // shown: a movie of the disc
    }
    auto writeMovie = [&](const std::string& path) {
        CProjectSaveFile save(path.c_str());
        HMMIO f = save.Open();
        return f && WriteMovieFile(disc, path.c_str(), f, 0, nullptr) == 1 && save.Commit() == 1;
    };
    // Closes what is open and reads the movie back; its arrangements are shown again.
    auto reload = [&](const std::string& path) {
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList)) {
            p->pi_View = nullptr;
            DeleteProjekt(p);
        }
        HMMIO f = CoreFileOpen(path.c_str(), MMIO_READ, 1);
        const int ok = ReadMovieFile(path.c_str(), f, 0, PRF_DIRECT_CREATE);
        CoreFileClose(f);
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = CountedListNext(p))
            p->pi_View = &view;
        return ok == 1;
    };
    const std::string m1 = folder.file("Disque1.MFI"), m2 = folder.file("Disque2.MFI"),
                      m3 = folder.file("Disque3.MFI");
    ASSERT_TRUE(writeMovie(m1));
    std::string tree;
    Walk(m1, &tree);
    EXPECT_NE(tree.find("LIST VIPL"), std::string::npos) << tree;
    EXPECT_NE(tree.find("DTIO 144"), std::string::npos) << tree;
    ASSERT_TRUE(reload(m1));
    EXPECT_EQ(OpenArrangements(), 2);
    EXPECT_EQ(disc->dpi_DiscBlock, (Bytes{9, 8, 7}));
    EXPECT_EQ(disc->dpi_Texts[2], "Mon disque");
    ASSERT_TRUE(writeMovie(m2));
    ASSERT_TRUE(reload(m2));
    ASSERT_TRUE(writeMovie(m3));
    const std::string a = testsupport::ReadFileText(m2), b = testsupport::ReadFileText(m3);
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "first difference at byte "
                        << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
         p = CountedListNext(p))
        p->pi_View = nullptr;
}

// The audio of a RAM wave project goes through reading and writing untouched: the "data" chunk
// written again equals the raw PCM that sox reads from the source.
TEST_F(ProjectRoundTripTest, RamWaveProjectKeepsThePcmThatSoxReads) {
    const std::string wav = folder.file("la.wav"), raw = folder.file("la.raw");
    if (testsupport::RunCommand("sox -n -r 48000 -c 1 -b 16 '" + wav + "' synth 0.1 sine 440 && sox '" + wav +
                                "' -t raw '" + raw + "'") != 0)
        GTEST_SKIP() << "sox missing";
    const std::string pcm = testsupport::ReadFileText(raw);
    ASSERT_EQ(pcm.size(), 9600u);
    CFileRecord h(824);
    h.PutI64(0, 4800);
    h.PutI32(8, 1);
    h.PutI32(12, 16);
    h.PutI32(16, 1);
    h.PutI32(24, 48000);
    h.PutU32(28, 1);
    h.PutI32(32, 16);
    const std::string source = File("la.rap", Form({Chunk("SRAP", Bytes(h.Data(), h.Data() + 824)),
                                                    Chunk("data", Bytes(pcm.begin(), pcm.end()))}));
    ProjektInfo* p = Read(source);
    ASSERT_NE(p, nullptr);
    const std::string again = folder.file("la2.rap");
    {
        CProjectSaveFile save(again.c_str());
        HMMIO f = save.Open();
        ASSERT_TRUE(f && WriteRapFile(p, again.c_str(), f) == 1 && save.Commit() == 1);
    }
    std::string tree;
    Walk(again, &tree);
    const std::string bytes = testsupport::ReadFileText(again);
    const size_t at = bytes.find("data");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at + 8, pcm.size()), pcm);
    DeleteProjekt(p);
}

} // namespace
