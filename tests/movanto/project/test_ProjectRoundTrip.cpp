// The corpus: arrangements made here, saved, read back and saved again must give the same bytes,
// and an outside RIFF walker must find every chunk and record where the layout puts it.
#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectsOnTracks.h"
#include "model/records/ProjektInfo.h"
#include "model/Ranges.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/MovieDiscLink.h"
#include "project/MovieFiles.h"
#include "project/MovieReader.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectObjectChunks.h"
#include "project/ProjectFormWalk.h"
#include "project/WaveProjectFiles.h"
#include "project/ProjectWriter.h"

#include "RuViCore/CoreLists.h"

#include <cstdio>

using namespace projectreadtest;

namespace {

int32_t FixedClock() {
    return 1262304000;
}

class ProjectRoundTripTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
    }
    void TearDown() override {
        SetProjectWriteTimeSource(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // A placeholder object of the arrangement playing the medium: made on the spare last track,
    // then taken off it, with a placeholder record of its own.
    static PlayListEntry* Placeholder(ProjektInfo* a, ProjektInfo* medium, int32_t start, int32_t length,
                                      const char* description) {
        SampleInfo* spare = Track(a, a->pi_SampleInfoList.count - 1);
        PlayListEntry* o = Play(a, a->pi_SampleInfoList.count - 1, medium, start, length);
        if (!o || !spare)
            return nullptr;
        ListRemove(&o->ple_Node, &spare->si_PlayListEntryList.count, 0);
        ListAddTail(&a->pi_PlaceholderList.list, &o->ple_Node, &a->pi_PlaceholderList.count, 0);
        PlaceholderInfo* ph = NewPlaceholderInfo();
        if (!ph)
            return nullptr;
        std::snprintf(ph->ph_Description, sizeof ph->ph_Description, "%s", description);
        ph->ph_FitMode = PH_FIT_MATERIAL_TO_PLACEHOLDER;
        ph->ph_Id = a->pi_PlaceholderList.count; // one id per description: equal ids share one
        SetObjectPlaceholder(o, ph);
        ReleasePlaceholderRef(ph); // the object holds the only reference
        return o;
    }
    // The placeholder objects of the arrangement, in list order.
    static std::vector<PlayListEntry*> Placeholders(const ProjektInfo* a) {
        std::vector<PlayListEntry*> out;
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(a->pi_PlaceholderList); o;
             o = CountedListNext(o))
            out.push_back(o);
        return out;
    }
    // The outside check of one file: the walker's tree, or a failure with its faults.
    void Walk(const std::string& path, std::string* tree) {
        if (!riffwalk::Walk(path, tree))
            GTEST_SKIP() << "python3 missing";
    }
    static void AddMarker(ProjektInfo* p, int32_t type, int32_t position, const char* name) {
        MarkerDescriptor d = {position, position, 0x7FFF, -0x8000, name};
        ASSERT_NE(NewCursorEntry(p, type, &d, nullptr), nullptr);
    }
};

// "start:length@medium" of every object of the track.
std::vector<std::string> Describe(ProjektInfo* p, int track) {
    std::vector<std::string> out;
    SampleInfo* t = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    while (t && track-- > 0)
        t = CountedListNext(t);
    for (auto* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o))
        out.push_back(std::to_string(o->ple_StartZeit) + ":" +
                      std::to_string(o->ple_EndZeit - o->ple_StartZeit) + "@" +
                      (o->ple_PI ? o->ple_PI->pi_FileName : "?"));
    return out;
}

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
        const std::string folderPath = folder.str(); // outlives the description
        d.pd_Folder = folderPath.c_str();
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
    const std::string folderPath = folder.str(); // outlives the description
    d.pd_Folder = folderPath.c_str();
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
    DiscProjectInfo* disc = DiscProjectRecord();
    disc->pi_Flags2 = 0x4000000u;
    disc->pi_DateBlock.pdb_Value = 1262304000;
    std::snprintf(disc->pi_DateBlock.pdb_Description, sizeof(disc->pi_DateBlock.pdb_Description), "%s", "1er janvier 2010");
    disc->dpi_DiscBlock = {9, 8, 7};
    disc->dpi_HasDiscBlock = true;
    disc->dpi_Texts[2] = "Mon disque";
    int view = 0;
    // Each arrangement plays a medium of its own on two tracks. Reading closes the media no open
    // arrangement uses, and opens them again from their files: they are known by name.
    std::vector<std::string> media;
    for (const char* name : {"Premier.OVQ", "Second.OVQ"}) {
        ProjektInfo* a = NewArrangement(8);
        ASSERT_NE(a, nullptr);
        ForgetKeptChunks(a);
        SetProjektFileName(a, name);
        a->pi_View = &view; // shown: a movie of the disc
        media.push_back(std::string(name) + ".wav");
        ProjektInfo* medium = Media(media.back());
        ASSERT_NE(medium, nullptr);
        ASSERT_NE(Play(a, 0, medium, 1000, 5000), nullptr);
        ASSERT_NE(Play(a, 1, medium, 20000, 3000), nullptr);
    }
    // The objects of the arrangements read back, each on its own medium.
    auto expectObjects = [&] {
        int i = 0;
        for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a && i < 2;
             a = CountedListNext(a), ++i) {
            const std::string& medium = media[i];
            EXPECT_EQ(Describe(a, 0), std::vector<std::string>{"1000:5000@" + medium}) << a->pi_FileName;
            EXPECT_EQ(Describe(a, 1), std::vector<std::string>{"20000:3000@" + medium}) << a->pi_FileName;
        }
    };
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
    EXPECT_NE(tree.find("file 2296"), std::string::npos) << tree;
    ASSERT_TRUE(reload(m1));
    EXPECT_EQ(OpenArrangements(), 2);
    expectObjects();
    EXPECT_EQ(disc->dpi_DiscBlock, (Bytes{9, 8, 7}));
    EXPECT_EQ(disc->dpi_Texts[2], "Mon disque");
    ASSERT_TRUE(writeMovie(m2));
    ASSERT_TRUE(reload(m2));
    expectObjects();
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

// The corpus with objects: each arrangement plays one medium of its own kind on several tracks,
// with effect values, curves, names and side blocks; some carry markers, ranges and placeholders.
// The media stay open between the saves, as in the program, so their kinds are those set here.
struct ObjectCorpus {
    const char* name;
    std::vector<uint32_t> kinds; // one medium of each sample kind; track t plays medium t % count
    int32_t tracks;
    bool effects, curves, markers, ranges, placeholders;
};

TEST_F(ProjectRoundTripTest, ArrangementsWithObjectsSaveReadAndSaveAgainByteIdentically) {
    const ObjectCorpus corpus[] = {
        {"Audio", {0}, 4, false, true, true, false, false},
        {"Video", {SI_VIDEO}, 3, true, true, false, true, false},
        {"Image", {SI_PICTURE}, 2, true, false, true, true, true},
        {"Titre", {SI_TITLE}, 1, true, true, false, false, false},
        {"Midi", {SI_MIDI}, 2, false, false, true, true, true},
        {"Mixte", {0, SI_VIDEO, SI_PICTURE, SI_TITLE, SI_MIDI}, 8, true, true, true, true, true},
    };
    for (const ObjectCorpus& c : corpus) {
        SCOPED_TRACE(c.name);
        std::vector<ProjektInfo*> media;
        std::vector<uint32_t> ownKinds;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            media.push_back(Media(std::string(c.name) + std::to_string(i) + ".wav", 96000));
            ASSERT_NE(media.back(), nullptr);
            SampleInfo* sample = Track(media.back(), 0);
            ownKinds.push_back(sample->si_Flags);
            sample->si_Flags |= c.kinds[i];
        }
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 8;
        d.pd_Sample.sd_Length = 480000;
        d.pd_FileName = c.name;
        const std::string folderPath = folder.str(); // outlives the description
        d.pd_Folder = folderPath.c_str();
        ProjektInfo* p = NewProjekt(&d, 0);
        ASSERT_NE(p, nullptr);
        ForgetKeptChunks(p);
        for (int t = 0; t < c.tracks; ++t)
            for (int k = 0; k < 3; ++k) {
                ProjektInfo* medium = media[static_cast<size_t>(t) % media.size()];
                PlayListEntry* o = Play(p, t, medium, 1000 + 40000 * k + 500 * t, 9000 + 1000 * k);
                ASSERT_NE(o, nullptr);
                o->ple_Volume = 30000 + 1000 * k;
                o->ple_StartSample = 100 * k;
                o->ple_EndSample = 100 * k + 9000 + 1000 * k;
                o->ple_OrigStartSample = o->ple_StartSample;
                o->ple_OrigEndSample = o->ple_EndSample;
                std::snprintf(o->ple_Name, sizeof(o->ple_Name), "%s %d-%d", c.name, t, k);
                std::snprintf(o->ple_SourceFileName, sizeof(o->ple_SourceFileName), "%s",
                              medium->pi_SourceFileName);
                if (c.effects) {
                    o->ple_FXValues[5] = 1000 + k;
                    o->ple_FXActive = CEffFlags(0x20, 0, 0x4, 0x1);
                }
                if (c.curves) {
                    RubberCurve* curve = FindRubberCurve(o, 3, 1);
                    ASSERT_NE(curve, nullptr);
                    SetRubberCurveActive(o, 3);
                    AppendRubberPoint(curve, 0, 100, 0, 0.0);
                    AppendRubberPoint(curve, 4000, -200 + k, 0, 0.5);
                }
                if (t == 0 && k == 0) { // a shorter object starting with it keeps its place behind
                    ASSERT_NE(Play(p, 0, medium, o->ple_StartZeit, 3000), nullptr);
                }
            }
        if (c.markers) {
            MarkerDescriptor m1 = {4800, 4800, 0x7FFF, -0x8000, "Début"};
            MarkerDescriptor m2 = {96000, 96000, 0x7FFF, -0x8000, "Chapitre"};
            ASSERT_NE(NewCursorEntry(p, MT_GENERAL, &m1, nullptr), nullptr);
            ASSERT_NE(NewCursorEntry(p, MT_CHAPTER, &m2, nullptr), nullptr);
        }
        if (c.ranges) {
            RangeDescriptor r = {1000, 50000, "Intro", "A"};
            SetRange(p, &r);
        }
        const std::string first = folder.file(std::string(c.name) + "1.OVQ");
        const std::string second = folder.file(std::string(c.name) + "2.OVQ");
        const std::string third = folder.file(std::string(c.name) + "3.OVQ");
        if (c.placeholders) {
            ASSERT_NE(Placeholder(p, media.back(), 2000, 6000, "Plan large"), nullptr);
        }
        ASSERT_TRUE(Save(p, first));
        std::string tree;
        Walk(first, &tree);
        EXPECT_NE(tree.find("LIST phys"), std::string::npos) << tree;
        EXPECT_NE(tree.find("file 2296"), std::string::npos) << tree;
        EXPECT_NE(tree.find("objc 324"), std::string::npos) << tree;

        ProjektInfo* q = Read(first);
        ASSERT_NE(q, nullptr);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(Describe(q, t), Describe(p, t)) << "track " << t;
        EXPECT_EQ(q->pi_CursorList.count, p->pi_CursorList.count);
        EXPECT_EQ(q->pi_RangeList.count, p->pi_RangeList.count);
        EXPECT_EQ(q->pi_PlaceholderList.count, p->pi_PlaceholderList.count);
        for (size_t i = 0; i < media.size(); ++i)
            EXPECT_EQ(media[i]->pi_PhysIndex, static_cast<int32_t>(i));
        ASSERT_TRUE(Save(q, second));
        ProjektInfo* r = Read(second);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(Save(r, third));
        Walk(third, &tree);
        const std::string a = testsupport::ReadFileText(second), b = testsupport::ReadFileText(third);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << "first difference at byte "
                            << std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
        EXPECT_EQ(c.placeholders, a.find("phol") != std::string::npos);
        DeleteProjekt(r);
        DeleteProjekt(q);
        DeleteProjekt(p);
        for (size_t i = 0; i < media.size(); ++i)
            Track(media[i], 0)->si_Flags = ownKinds[i];
    }
}

// Placeholder objects name their media by index into the file's media list: a medium only they
// play is listed, and a list of another order on a later save still finds the right media.
TEST_F(ProjectRoundTripTest, PlaceholderObjectsKeepTheirMediaWhenTheMediaListChanges) {
    ProjektInfo* trackOnly = Media("piste.wav");
    ProjektInfo* placeholderOnly = Media("gabarit.wav");
    ProjektInfo* shared = Media("commun.wav");
    ASSERT_TRUE(trackOnly && placeholderOnly && shared);
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 3;
    d.pd_Sample.sd_Length = 480000;
    d.pd_FileName = "Gabarit";
    const std::string folderPath = folder.str();
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* p = NewProjekt(&d, 0);
    ASSERT_NE(p, nullptr);
    ForgetKeptChunks(p);
    PlayListEntry* first = Play(p, 0, trackOnly, 1000, 8000);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Play(p, 1, shared, 20000, 8000), nullptr);
    ASSERT_NE(Placeholder(p, placeholderOnly, 3000, 5000, "Visage"), nullptr);
    ASSERT_NE(Placeholder(p, shared, 40000, 7000, "Paysage"), nullptr);
    auto expectSources = [&](const ProjektInfo* a) {
        const std::vector<PlayListEntry*> objects = Placeholders(a);
        ASSERT_EQ(objects.size(), 2u);
        EXPECT_EQ(objects[0]->ple_PI, placeholderOnly);
        EXPECT_EQ(objects[1]->ple_PI, shared);
        EXPECT_EQ(objects[0]->ple_StartZeit, 3000);
        EXPECT_EQ(objects[1]->ple_EndZeit, 47000);
        ASSERT_NE(objects[1]->ple_Placeholder, nullptr);
        EXPECT_STREQ(static_cast<PlaceholderInfo*>(objects[1]->ple_Placeholder)->ph_Description, "Paysage");
    };

    const std::string one = folder.file("Gabarit1.OVQ"), two = folder.file("Gabarit2.OVQ"),
                      three = folder.file("Gabarit3.OVQ"), four = folder.file("Gabarit4.OVQ");
    ASSERT_TRUE(Save(p, one));
    EXPECT_GE(placeholderOnly->pi_PhysIndex, 0) << "a medium only a placeholder plays is listed";
    const int32_t firstIndex = placeholderOnly->pi_PhysIndex;
    ProjektInfo* q = Read(one);
    ASSERT_NE(q, nullptr);
    expectSources(q);
    ASSERT_TRUE(Save(q, two));
    ProjektInfo* r = Read(two);
    ASSERT_NE(r, nullptr);
    expectSources(r);
    ASSERT_TRUE(Save(r, three));
    EXPECT_TRUE(testsupport::ReadFileText(two) == testsupport::ReadFileText(three));

    // Another medium opened and played, the first medium no longer played: the list reorders.
    ProjektInfo* later = Media("ajout.wav");
    ASSERT_NE(later, nullptr);
    ASSERT_NE(Play(r, 2, later, 60000, 4000), nullptr);
    SampleInfo* track0 = Track(r, 0);
    PlayListEntry* dropped = CountedListFirst<PlayListEntry>(track0->si_PlayListEntryList);
    ASSERT_NE(dropped, nullptr);
    ListRemove(&dropped->ple_Node, &track0->si_PlayListEntryList.count, 0);
    ReleasePlayListEntry(dropped);
    ASSERT_TRUE(Save(r, four));
    EXPECT_NE(placeholderOnly->pi_PhysIndex, firstIndex);
    ProjektInfo* s = Read(four);
    ASSERT_NE(s, nullptr);
    expectSources(s);
    DeleteProjekt(s);
    DeleteProjekt(r);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

} // namespace
