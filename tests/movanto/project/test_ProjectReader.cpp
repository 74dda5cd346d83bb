#include "PhysicalProjectsFixture.h"
#include "ProjectWriteFixture.h"
#include "ProjectReadFixture.h"

#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/RubberRecords.h"
#include "model/UndoHistory.h"
#include "project/FileRecordLayouts.h"
#include "project/PhysicalProjects.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectReader.h"
#include "project/ProjectWriter.h"
#include "core/TextHelpers.h"

#include <cstring>
#include <filesystem>
#include <vector>

using namespace projectreadtest;

namespace {

class ProjectReaderTest : public ProjectReadTest {};

class ProjectReaderMediaTest : public physicaltest::PhysicalProjectsTest {};

// Objects name their media by index in the file's media list: each finds the project its entry
// reopened; an object whose medium the user skipped is left out; numbers from an earlier file
// never match.
TEST_F(ProjectReaderMediaTest, ObjectsFindTheirMediaByListIndex) {
    ProjektInfo* media[3] = {Media("a.wav"), Media("b.wav"), Media("c.wav")};
    ProjektInfo* a = NewArrangement(8);
    ASSERT_TRUE(media[0] && media[1] && media[2] && a);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Play(a, i, media[i], 4800 * i, 4800), nullptr);
    const std::string path = folder.file("Film.OVQ");
    ASSERT_TRUE(Save(a, path));
    // Each object stores its medium's number in the list.
    const std::string bytes = testsupport::ReadFileText(path);
    size_t at = 0;
    for (int32_t i = 0; i < 3; ++i) {
        at = bytes.find("objc", at);
        ASSERT_NE(at, std::string::npos);
        int32_t stored = 0;
        for (int b = 0; b < 4; ++b)
            stored |= static_cast<int32_t>(static_cast<uint8_t>(bytes[at + 8 + b])) << (8 * b);
        EXPECT_EQ(stored, i);
        at += 8;
    }
    DeleteProjekt(a);
    for (ProjektInfo* m : media)
        CloseProjekt(m);
    std::filesystem::remove(folder.file("c.wav"));
    ProjektInfo* stale = Media("autre.wav");
    ASSERT_NE(stale, nullptr);
    stale->pi_PhysIndex = 1;     // left from an earlier file
    LockSample(Track(stale, 0)); // in use elsewhere, so reading does not close it

    ProjektInfo* q = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(MissingDialogs(), 1); // c.wav, skipped by the default answer
    EXPECT_EQ(stale->pi_PhysIndex, -1);
    UnLockSample(Track(stale, 0));
    const char* names[3] = {"a.wav", "b.wav", nullptr};
    for (int i = 0; i < 3; ++i) {
        PlayListEntry* o = CountedListFirst<PlayListEntry>(Track(q, i)->si_PlayListEntryList);
        if (!names[i]) {
            EXPECT_EQ(o, nullptr) << i;
            continue;
        }
        ASSERT_NE(o, nullptr) << i;
        ASSERT_NE(o->ple_PI, nullptr);
        EXPECT_STREQ(o->ple_PI->pi_FileName, names[i]);
        EXPECT_EQ(o->ple_PI->pi_PhysIndex, i);
        EXPECT_EQ(o->ple_Sample, Track(o->ple_PI, 0));
        EXPECT_EQ(o->ple_StartZeit, 4800 * i) << "a track's objects are read without a time shift";
    }
}

TEST_F(ProjectReaderTest, OpensArrangementPaddedToTheTrackLimit) {
    const std::string path = File("Film.ovq", Form({Chunk("SVIP", VipHeader(3))}));
    ProjektInfo* p = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pi_SampleInfoList.count, ARRANGEMENT_TRACK_LIMIT);
    EXPECT_STREQ(p->pi_FileName, "Film.ovq");
    EXPECT_TRUE(shown.empty());
}

TEST_F(ProjectReaderTest, FilesThatAreNoProjectsAreNamed) {
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {
        {folder.file("absent.ovq"), "Impossible d'ouvrir"},
        {File("notes.ovq", Bytes{'h', 'e', 'l', 'l', 'o'}), "ne peut pas être lu"},
    };
    for (const Case& c : cases) {
        shown.clear();
        EXPECT_EQ(LoadProjektFileByType(c.path.c_str(), 0, 0, PRF_DIRECT_CREATE), nullptr);
        EXPECT_TRUE(Shown(c.message)) << c.path;
        EXPECT_EQ(OpenArrangements(), 0);
    }
}

TEST_F(ProjectReaderTest, NameClashAsksAndCancelOpensNothing) {
    const std::string path = File("Film.OVQ", Form({Chunk("SVIP", VipHeader(2))}));
    ProjektInfo* open = NewArrangement(2);
    ASSERT_NE(open, nullptr);
    std::snprintf(open->pi_DirName, sizeof(open->pi_DirName), "%s/", folder.str().c_str());
    const int32_t files = GetOpenFileCount();

    answer = 2; // "Annuler"
    EXPECT_EQ(LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE), nullptr);
    EXPECT_TRUE(Shown("Un film de ce nom"));
    EXPECT_EQ(OpenArrangements(), 1);
    EXPECT_EQ(GetOpenFileCount(), files);

    answer = 1; // "Nouveau nom"
    ProjektInfo* p = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE);
    ASSERT_NE(p, nullptr);
    EXPECT_STRCASENE(p->pi_FileName, "Film.OVQ");
    EXPECT_EQ(OpenArrangements(), 2);

    shown.clear();
    ProjektInfo* again = LoadProjektFileByType(path.c_str(), 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(shown.empty());
}

// Every object of an arrangement as its record bytes, with what is the record's own address or
// heap block set aside, and its curves' points (position, value, flags).
struct ObjectImage {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> points;
    bool operator==(const ObjectImage&) const = default;
};

std::vector<ObjectImage> Images(ProjektInfo* a) {
    std::vector<ObjectImage> images;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(a->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o;
             o = CountedListNext(o)) {
            PlayListEntry r;
            std::memcpy(static_cast<void*>(&r), o, sizeof r);
            r.ple_Node = TListNode{};
            r.ple_CurveList = TCountedList{};
            r.ple_RtFxList = TCountedList{};
            r.ple_Label = nullptr;
            ObjectImage image;
            const auto* b = reinterpret_cast<const uint8_t*>(&r);
            image.bytes.assign(b, b + sizeof r);
            image.points.push_back(o->ple_Label ? static_cast<int32_t>(std::strlen(o->ple_Label)) : -1);
            for (auto* c = CountedListFirst<RubberCurve>(o->ple_CurveList); c; c = CountedListNext(c)) {
                image.points.push_back(c->rc_EffectId);
                for (auto* p = CountedListFirst<RubberPoint>(c->rc_Points); p; p = CountedListNext(p))
                    image.points.insert(image.points.end(),
                                        {p->rp_Position, p->rp_Value, static_cast<int32_t>(p->rp_Flags)});
            }
            images.push_back(std::move(image));
        }
    return images;
}

// An arrangement of fewer tracks than the limit gets one undo step, taken once after its tracks
// are filled up (each object is copied once: one id drawn for the object read and one for its
// copy); undo after an edit gives back the loaded objects field for field.
TEST_F(ProjectReaderMediaTest, LoadRecordsOneStepThatUndoRestoresFieldForField) {
    ProjektInfo* media = Media("son.wav");
    ProjektInfo* a = NewArrangement(3);
    ASSERT_TRUE(media && a);
    PlayListEntry* first = Play(a, 0, media, 1000, 4800);
    ASSERT_NE(first, nullptr);
    first->ple_Volume = 40000;
    RubberCurve* c = FindRubberCurve(first, 3, 1);
    ASSERT_NE(c, nullptr);
    SetRubberCurveActive(first, 3);
    ASSERT_NE(AppendRubberPoint(c, 0, 100, 0, 0.0), nullptr);
    ASSERT_NE(AppendRubberPoint(c, 2400, -200, RP_MARKED, 0.5), nullptr);
    ASSERT_NE(Play(a, 0, media, 9000, 2000), nullptr);
    ASSERT_NE(Play(a, 2, media, 500, 3000), nullptr);
    const std::string path = folder.file("Court.OVQ");
    ASSERT_TRUE(Save(a, path));
    DeleteProjekt(a);

    const uint64_t idsBefore = SampleBase->sb_NextObjectId;
    ProjektInfo* q = LoadProjektFileByType(path.c_str(), 0, 0, PRF_NO_NAME_QUESTION);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(SampleBase->sb_NextObjectId - idsBefore, 2u * 3u);
    ASSERT_EQ(GetUndoCount(q), 1);
    EXPECT_EQ(CountedListFirst<ProjektInfo>(q->pi_UndoPIList)->pi_SampleInfoList.count,
              ARRANGEMENT_TRACK_LIMIT);
    const std::vector<ObjectImage> loaded = Images(q);
    ASSERT_EQ(loaded.size(), 3u);

    PlayListEntry* moved = CountedListFirst<PlayListEntry>(Track(q, 0)->si_PlayListEntryList);
    moved->ple_StartZeit += 20000;
    moved->ple_EndZeit += 20000;
    moved->ple_Volume = 1;
    DeletePointsInRange(moved, 3, 0, 4800);
    ASSERT_NE(PushUndoProjekt(q), nullptr);
    ASSERT_NE(Images(q), loaded);

    UndoProjekt(q);
    EXPECT_EQ(Images(q), loaded);
}

// A file whose settings come before its tracks: the undo step recorded there may close wave
// projects no arrangement uses yet; whatever is read afterwards never plays a closed project.
TEST_F(ProjectReaderMediaTest, MediaClosedBeforeTheObjectsAreNoSource) {
    ProjektInfo* media[2] = {Media("tot.wav"), Media("tard.wav")};
    ProjektInfo* a = NewArrangement(8);
    ASSERT_TRUE(media[0] && media[1] && a);
    ASSERT_NE(Play(a, 0, media[0], 1000, 4800), nullptr);
    ASSERT_NE(Play(a, 1, media[1], 1000, 4800), nullptr);
    const std::string path = folder.file("Ordre.OVQ");
    ASSERT_TRUE(Save(a, path));
    DeleteProjekt(a);
    for (ProjektInfo* m : media)
        CloseProjekt(m);
    const auto bytes = projectwritetest::ReadBytes(path);
    projectwritetest::RiffNode root;
    ASSERT_TRUE(projectwritetest::ParseRiff(bytes, root));
    auto raw = [&](const projectwritetest::RiffNode& n) {
        return Bytes(bytes.begin() + static_cast<long>(n.data - 8),
                     bytes.begin() + static_cast<long>(n.data + n.size + (n.size & 1)));
    };
    Bytes body{'K', 'V', 'O', 'R'}, settings;
    for (const auto& c : root.children)
        if (c.id == "PROI")
            settings = raw(c);
    ASSERT_FALSE(settings.empty());
    for (const auto& c : root.children) {
        if (c.id == "PROI")
            continue;
        if (c.type == "trks")
            body.insert(body.end(), settings.begin(), settings.end());
        const Bytes chunk = raw(c);
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    Bytes file{'R', 'I', 'F', 'F'};
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    WriteBytes(path, file);
    ProjektInfo* q = Read(path);
    ASSERT_NE(q, nullptr);
    for (int t = 0; t < 2; ++t)
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(Track(q, t)->si_PlayListEntryList); o;
             o = CountedListNext(o))
            EXPECT_TRUE(IsOpenSampleProjekt(o->ple_PI)) << t;
}

// Media list records of older (shorter) and later (longer) editions: min(size, 2296) bytes are
// taken, an old record's short name fields stand in for the long ones. A list of more records than
// any arrangement uses is a broken file.
TEST_F(ProjectReaderMediaTest, MediaListRecordsOfEverySize) {
    const std::string wav = physicaltest::WriteWave(folder.file("court.wav"), 4800);
    for (size_t size : {260u, 2296u, 3000u}) {
        SCOPED_TRACE(size);
        Bytes record(size, 0);
        const std::string folderText = folder.str(), name = "court.wav";
        if (size < FILE_PHYSICAL_PROJECT_SIZE) {
            std::copy(folderText.begin(), folderText.end(), record.begin() + fpp::ShortFolder.offset);
            std::copy(name.begin(), name.end(), record.begin() + fpp::ShortName.offset);
        } else {
            std::copy(folderText.begin(), folderText.end(), record.begin() + fpp::Folder.offset);
            std::copy(name.begin(), name.end(), record.begin() + fpp::Name.offset);
            std::fill(record.begin() + FILE_PHYSICAL_PROJECT_SIZE, record.end(), 0xEE);
        }
        const std::string path =
            File("Liste.OVQ", Form({Chunk("SVIP", VipHeader(2)), List("phys", {Chunk("file", record)})}));
        ProjektInfo* p = Read(path);
        ASSERT_NE(p, nullptr);
        ProjektInfo* medium = FindProjektByPhysIndex(0);
        ASSERT_NE(medium, nullptr);
        EXPECT_EQ(std::string(medium->pi_SourceFileName), wav);
        EXPECT_EQ(MissingDialogs(), 0);
        DeleteProjekt(p);
        CloseProjekt(medium);
    }
    std::vector<Node> many(FILE_PHYSICAL_PROJECT_MAX + 1, Chunk("file", {}));
    const std::string path = File("Trop.OVQ", Form({Chunk("SVIP", VipHeader(2)), List("phys", many)}));
    shown.clear();
    EXPECT_EQ(Read(path), nullptr);
    EXPECT_TRUE(Shown("ne peut pas être lu"));
    EXPECT_EQ(MissingDialogs(), 0);
    EXPECT_EQ(OpenArrangements(), 0);
}

} // namespace

// A movie opened by a relative path, whose header keeps the folder it was written in and its
// name in other letters or another name altogether (the file was renamed), lies where it was
// opened: a save writes back to that file, never to the header's folder or to a second file.
TEST_F(ProjectReaderMediaTest, AnOpenedMovieSavesBackToTheFileItWasReadFrom) {
    const struct {
        const char* kept;
        const char* file;
    } cases[] = {{"FILM.OVQ", "film.ovq"}, {"Film.OVQ", "Rouge.ovq"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ProjektInfo* a = NewArrangement(2);
        ASSERT_NE(a, nullptr);
        SafeStrCopy(a->pi_DirName, "/nonexistent/elsewhere", sizeof a->pi_DirName);
        SafeStrCopy(a->pi_FileName, c.kept, sizeof a->pi_FileName);
        const std::string path = folder.file(c.file);
        ASSERT_TRUE(Save(a, path));
        DeleteProjekt(a);

        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder.str());
        ProjektInfo* q = LoadProjektFileByType(c.file, 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
        std::filesystem::current_path(before);
        ASSERT_NE(q, nullptr);
        EXPECT_STREQ(q->pi_FileName, c.file);
        char saved[MAX_PATH];
        CombinePath(saved, q->pi_DirName, q->pi_FileName);
        EXPECT_EQ(saved[0], '/') << saved;
        EXPECT_TRUE(std::filesystem::equivalent(saved, path)) << saved;

        const auto stamp = std::filesystem::last_write_time(path);
        ASSERT_EQ(SaveArrangementWithMedia(q, 0), 1);
        EXPECT_NE(std::filesystem::last_write_time(path), stamp);
        EXPECT_FALSE(std::filesystem::exists(folder.file(c.kept)));
        DeleteProjekt(q);
    }
}
