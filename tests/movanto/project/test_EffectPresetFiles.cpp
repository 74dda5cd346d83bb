// Effect presets and object files: the files an outside walker reads, an image preset that
// gives another object the same effects (written again it is the same file), and the placement
// of a linked clip-effect set around the object it is applied to.
#include "project/EffectPresetFiles.h"

#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "model/ObjectList.h"
#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/AppliedEffectPresets.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/StoredVideoEffects.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <cstring>

using namespace projectreadtest;

namespace {

class EffectPresetFilesTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        medium = Media("clip.wav", 200000);
        ASSERT_NE(medium, nullptr);
        Track(medium, 0)->si_Flags |= SI_VIDEO;
    }
    ProjektInfo* Arrangement(const char* name, int32_t tracks) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = tracks;
        d.pd_Sample.sd_Length = 480000;
        d.pd_FileName = name;
        const std::string folderPath = folder.str();
        d.pd_Folder = folderPath.c_str();
        ProjektInfo* p = NewProjekt(&d, 0);
        if (p)
            ForgetKeptChunks(p);
        return p;
    }
    PlayListEntry* Clip(ProjektInfo* a, int track, int32_t start, int32_t end, const char* name) {
        PlayListEntry* o = Play(a, track, medium, start, end - start);
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", medium->pi_SourceFileName);
        return o;
    }
    std::string WalkTree(const std::string& path) {
        std::string tree;
        if (!riffwalk::Walk(path, &tree))
            ADD_FAILURE() << "python3 missing";
        return tree;
    }
    // "start-end" of the objects of the track.
    static std::vector<std::string> Spans(ProjektInfo* p, int track) { return Objects(p, track); }

    ProjektInfo* medium = nullptr;
};

TEST_F(EffectPresetFilesTest, ImagePresetGivesAnotherObjectTheSameEffects) {
    ProjektInfo* a = Arrangement("Bild", 2);
    PlayListEntry* source = Clip(a, 0, 1000, 9000, "Bild");
    source->ple_FXActive.AtomicSetBit(5);
    source->ple_FXValues[5] = 1234;
    source->ple_FXValues[20] = -77;
    RubberCurve* c = FindRubberCurve(source, 3, 1);
    SetRubberCurveActive(source, 3);
    AppendRubberPoint(c, 0, 100, 0, 0.0);
    AppendRubberPoint(c, 8000, -300, 0, 1.0);
    source->ple_LinkId = 99; // an image preset is written as one object even when linked
    // The target is the same object without its effects; applied, it is written as the same file.
    // (Copying settles the medium's tempo multiple, so it is made before the first file.)
    PlayListEntry* target = DuplicatePlayListEntry(source);
    Clip(a, 1, 1000, 9000, "Partner")->ple_LinkId = 99;
    const std::string first = folder.file("bild1.ifx"), second = folder.file("bild2.ifx");
    ASSERT_EQ(WriteEffectPresetFile(a, Track(a, 0), source, first.c_str(), CKID_SIFX, 0, "Sujet"), 1);
    const std::string tree = WalkTree(first);
    EXPECT_EQ(tree.rfind("RIFF KVOR", 0), 0u);
    EXPECT_NE(tree.find("  SIFX 1804\n  ISBJ 6\n  LIST phys"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("SCOI"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("LIST objs", tree.find("LIST objs") + 1), std::string::npos) << tree;

    InsertObjectSorted(target, Track(a, 1), false);
    target->ple_FXActive = CEffFlags();
    target->ple_FXValues[5] = 0; // switched off, the others as they were
    FreeAllCurvesInList(&target->ple_CurveList);
    target->ple_CurveActive = CEffFlags();
    target->ple_LinkId = 99;
    ASSERT_EQ(LoadObjectEffectsFromFile(first.c_str(), nullptr, target, 1, 0, 0, 0), 1);
    EXPECT_TRUE(target->ple_FXActive.IsSet(5));
    EXPECT_EQ(target->ple_FXValues[5], 1234);
    EXPECT_NE(FindRubberCurve(target, 3, 0), nullptr);
    ASSERT_EQ(WriteEffectPresetFile(a, Track(a, 0), target, second.c_str(), CKID_SIFX, 0, "Sujet"), 1);
    const std::string one = testsupport::ReadFileText(first), two = testsupport::ReadFileText(second);
    EXPECT_TRUE(one == two);
    for (size_t i = 0; i < std::min(one.size(), two.size()) && one != two; ++i)
        if (one[i] != two[i]) {
            ADD_FAILURE() << "first difference at " << i << " of " << one.size() << "/" << two.size();
            break;
        }
    DeleteProjekt(a);
}

// The preset: a master of 10000 on track 0, two clips and a third (aligned by its name) on track 1.
struct Placement {
    const char* third; // name of the third clip of track 1
    int targetTrack;   // where the target lies in the arrangement it is applied in
    int32_t targetStart, targetEnd;
    std::vector<std::string> trackOne, trackTwo; // spans afterwards
};

TEST_F(EffectPresetFilesTest, LinkedSetIsPlacedAroundTheTarget) {
    const Placement cases[] = {
        // Longer by 10000: the two plain clips share it, the right-aligned one keeps its distance
        // to the end.
        {"C RIGHTALIGN", 0, 50000, 70000, {"50000-60000", "60000-70000", "68000-70000"}, {}},
        // As long as the master: everything moves by the start difference.
        {"C RIGHTALIGN", 0, 50000, 60000, {"50000-55000", "55000-60000", "58000-60000"}, {}},
        // Starting before the master: nothing moves.
        {"C RIGHTALIGN", 0, 500, 10500, {"1000-6000", "6000-11000", "9000-11000"}, {}},
        // A looping clip runs to the end, a single one keeps its length.
        {"C LOOP", 0, 50000, 70000, {"50000-60000", "58000-70000", "60000-70000"}, {}},
        {"C SINGLE", 0, 50000, 70000, {"50000-60000", "58000-60000", "60000-70000"}, {}},
        // A target one track down takes the set down with it.
        {"C RIGHTALIGN", 1, 50000, 60000, {"50000-60000"}, {"50000-55000", "55000-60000", "58000-60000"}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(std::string(c.third) + " " + std::to_string(c.targetTrack) + " " +
                     std::to_string(c.targetStart) + "-" + std::to_string(c.targetEnd));
        ProjektInfo* p = Arrangement("Preset", 3);
        PlayListEntry* master = Clip(p, 0, 1000, 11000, "Master");
        master->ple_FXActive.AtomicSetBit(5);
        master->ple_FXValues[5] = 555;
        for (PlayListEntry* o : {Clip(p, 1, 1000, 6000, "A"), Clip(p, 1, 6000, 11000, "B"),
                                 Clip(p, 1, 9000, 11000, c.third), master})
            o->ple_Flags |= PLE_SELECTED;
        SetActiveObject(p, master, false);
        const std::string path = folder.file("set.cfx");
        ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
        const std::string tree = WalkTree(path);
        EXPECT_NE(tree.find("  SCFX 1804\n  SCOI 20\n  LIST phys"), std::string::npos) << tree;

        ProjektInfo* q = Arrangement("Ziel", 4);
        PlayListEntry* target = Clip(q, c.targetTrack, c.targetStart, c.targetEnd, "Ziel");
        ASSERT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
        const std::string targetSpan = std::to_string(c.targetStart) + "-" + std::to_string(c.targetEnd);
        std::vector<std::string> expectOne = c.trackOne, expectTwo = c.trackTwo;
        EXPECT_EQ(Spans(q, c.targetTrack), std::vector<std::string>{targetSpan}) << "the master is gone";
        EXPECT_EQ(Spans(q, c.targetTrack + 1), c.targetTrack ? expectTwo : expectOne);
        // The target leads the set, remembers the preset and took the master's effects.
        EXPECT_EQ(target->ple_LinkWords[0], 1);
        EXPECT_EQ(target->ple_FXValues[5], 555);
        EXPECT_EQ(GetClipEffectPreset(target)->presetPath, path);
        for (PlayListEntry* o =
                 CountedListFirst<PlayListEntry>(Track(q, c.targetTrack + 1)->si_PlayListEntryList);
             o; o = CountedListNext(o)) {
            EXPECT_EQ(o->ple_LinkId, target->ple_LinkId);
            EXPECT_EQ(o->ple_Group, target->ple_Group);
            EXPECT_TRUE(o->ple_Flags & PLE_PRESET_OBJECT);
        }
        // The preset's own objects no longer share the id of the placed set.
        EXPECT_NE(master->ple_LinkId, target->ple_LinkId);
        DeleteProjekt(q);
        DeleteProjekt(p);
    }
}

// A target without a group gets the lowest number no object of the open arrangements uses once
// the set is read: the set's own objects hold their stored numbers until then, and the master,
// gone by then, holds none.
TEST_F(EffectPresetFilesTest, ALinkedSetTakesTheLowestFreeGroupNumber) {
    struct Case {
        std::vector<int32_t> held; // groups of other clips of the target's arrangement
        int32_t group;
    } const cases[] = {{{}, 1}, {{1}, 2}, {{1, 2}, 4}, {{2, 4}, 1}};
    for (const Case& c : cases) {
        ProjektInfo* p = Arrangement("Preset", 3);
        PlayListEntry* master = Clip(p, 0, 1000, 11000, "Master");
        master->ple_Group = 2;
        for (PlayListEntry* o : {Clip(p, 1, 1000, 6000, "A"), Clip(p, 1, 6000, 11000, "B"), master}) {
            o->ple_Flags |= PLE_SELECTED;
            if (o != master)
                o->ple_Group = 3;
        }
        SetActiveObject(p, master, false);
        const std::string path = folder.file("groupes.cfx");
        ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
        DeleteProjekt(p);
        ProjektInfo* q = Arrangement("Ziel", 4);
        PlayListEntry* target = Clip(q, 0, 50000, 60000, "Ziel");
        int32_t at = 100000;
        for (int32_t g : c.held) {
            Clip(q, 3, at, at + 1000, "Autre")->ple_Group = g;
            at += 2000;
        }
        ASSERT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
        EXPECT_EQ(target->ple_Group, c.group) << c.held.size();
        for (auto* o = CountedListFirst<PlayListEntry>(Track(q, 1)->si_PlayListEntryList); o;
             o = CountedListNext(o))
            EXPECT_EQ(o->ple_Group, c.group);
        DeleteProjekt(q);
    }
}

// One command over many objects keeps what the open objects use between its applications: the
// sets it places, their link ids renumbered, their group numbers and media are what applying the
// file to each object alone gives, also where a target already leads an earlier set of the file
// and where other clips hold group numbers.
TEST_F(EffectPresetFilesTest, OneCommandOverManyObjectsPlacesWhatSingleApplicationsPlace) {
    ProjektInfo* p = Arrangement("Preset", 3);
    PlayListEntry* master = Clip(p, 0, 1000, 11000, "Master");
    master->ple_Group = 2;
    for (PlayListEntry* o : {Clip(p, 1, 1000, 6000, "A"), Clip(p, 2, 6000, 11000, "B"), master}) {
        o->ple_Flags |= PLE_SELECTED;
        if (o != master)
            o->ple_Group = 5;
    }
    SetActiveObject(p, master, false);
    const std::string path = folder.file("commande.cfx");
    ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
    DeleteProjekt(p);

    // Each object as "track:start-end group link", the link ids and groups numbered by first
    // appearance so that two runs compare.
    const auto run = [&](bool oneCommand) {
        ProjektInfo* q = Arrangement("Ziel", 4);
        std::vector<PlayListEntry*> targets;
        for (int i = 0; i < 6; ++i)
            targets.push_back(Clip(q, 0, 20000 * (i + 1), 20000 * (i + 1) + 10000 + 1000 * i, "Ziel"));
        Clip(q, 3, 1000, 2000, "Autre")->ple_Group = 1;
        Clip(q, 3, 3000, 4000, "Autre")->ple_Group = 3;
        // The third target is applied twice: its first set goes with the second application.
        targets.insert(targets.begin() + 4, targets[2]);
        {
            std::unique_ptr<CPresetCommandScope> command(oneCommand ? new CPresetCommandScope : nullptr);
            for (PlayListEntry* t : targets)
                EXPECT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, t, 1, 0, 0, 0), 1);
        }
        std::map<int32_t, int> links;
        std::vector<std::string> objects;
        for (int track = 0; track < 4; ++track)
            for (auto* o = CountedListFirst<PlayListEntry>(Track(q, track)->si_PlayListEntryList); o;
                 o = CountedListNext(o)) {
                const int link = o->ple_LinkId ? links.emplace(o->ple_LinkId, links.size() + 1).first->second : 0;
                objects.push_back(std::to_string(track) + ":" + std::to_string(o->ple_StartZeit) + "-" +
                                  std::to_string(o->ple_EndZeit) + " g" + std::to_string(o->ple_Group) + " l" +
                                  std::to_string(link) + (o->ple_PI == medium ? "" : " other medium"));
            }
        DeleteProjekt(q);
        return objects;
    };
    const std::vector<std::string> alone = run(false), together = run(true);
    EXPECT_EQ(together, alone);
    // Six sets of three, each with a group and a link id of its own.
    EXPECT_EQ(alone.size(), 6u * 3 + 2);
    EXPECT_EQ(std::count_if(alone.begin(), alone.end(), [](const std::string& o) { return o.find(" g6 l") != std::string::npos; }), 3);
}

TEST_F(EffectPresetFilesTest, EachPlacedObjectPlaysItsOwnMediumWhenMediaRepeat) {
    ProjektInfo* other = Media("autre.wav", 200000);
    ProjektInfo* p = Arrangement("Preset", 3);
    PlayListEntry* master = Clip(p, 0, 1000, 11000, "Master");
    // Media in the order clip, autre, clip, autre on the second track.
    std::vector<PlayListEntry*> set = {master, Clip(p, 1, 1000, 3000, "A")};
    set.push_back(Play(p, 1, other, 3000, 2000));
    set.push_back(Clip(p, 1, 5000, 7000, "C"));
    set.push_back(Play(p, 1, other, 7000, 2000));
    for (PlayListEntry* o : set)
        o->ple_Flags |= PLE_SELECTED;
    SetActiveObject(p, master, false);
    const std::string path = folder.file("melange.cfx");
    ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
    ProjektInfo* q = Arrangement("Ziel", 4);
    PlayListEntry* target = Clip(q, 0, 50000, 60000, "Ziel");
    ASSERT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
    std::vector<std::string> media;
    for (auto* o = CountedListFirst<PlayListEntry>(Track(q, 1)->si_PlayListEntryList); o;
         o = CountedListNext(o))
        media.push_back(o->ple_PI == medium ? "clip" : o->ple_PI == other ? "autre" : "?");
    EXPECT_EQ(media, (std::vector<std::string>{"clip", "autre", "clip", "autre"}));
    DeleteProjekt(q);
    DeleteProjekt(p);
}

TEST_F(EffectPresetFilesTest, SecondApplicationRevertsAndRemovesTheFirst) {
    ProjektInfo* p = Arrangement("Preset", 3);
    PlayListEntry* master = Clip(p, 0, 1000, 11000, "Master");
    master->ple_FXActive.AtomicSetBit(5);
    master->ple_FXValues[5] = 555;
    for (PlayListEntry* o : {Clip(p, 1, 1000, 6000, "A"), master})
        o->ple_Flags |= PLE_SELECTED;
    SetActiveObject(p, master, false);
    const std::string path = folder.file("again.cfx");
    ASSERT_EQ(WriteSelectedObjectsFile(p, path.c_str(), CKID_SCFX, 0, nullptr), 1);
    ProjektInfo* q = Arrangement("Ziel", 3);
    PlayListEntry* target = Clip(q, 0, 20000, 30000, "Ziel");
    target->ple_FXValues[5] = 11;
    ASSERT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
    ASSERT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0), 1);
    EXPECT_EQ(Spans(q, 1), std::vector<std::string>{"20000-25000"}) << "one set, not two";
    EXPECT_EQ(GetClipEffectPreset(target)->previousEffects->m_Values[5], 11);
    DeleteProjekt(q);
    DeleteProjekt(p);
}

TEST_F(EffectPresetFilesTest, BrokenFilesApplyNothingAndNeverFault) {
    ProjektInfo* a = Arrangement("Ziel", 2);
    PlayListEntry* target = Clip(a, 0, 1000, 9000, "Ziel");
    target->ple_FXValues[5] = 42;
    const std::string good = folder.file("good.ifx");
    PlayListEntry* source = Clip(a, 1, 1000, 9000, "Quelle");
    source->ple_FXValues[5] = 7;
    ASSERT_EQ(WriteEffectPresetFile(a, Track(a, 1), source, good.c_str(), CKID_SIFX, 0, nullptr), 1);
    const std::string bytes = testsupport::ReadFileText(good);
    const std::string path = folder.file("bad.ifx");
    const std::vector<std::string> files = {
        "",
        bytes.substr(0, 100),               // header cut off
        bytes.substr(0, bytes.size() - 40), // the object list cut off
        std::string("RIFF\x04\0\0\0AUFX", 12),
        std::string("RIFF\x14\0\0\0KVORSCOI\x08\0\0\0\1\0\0\0\1\0\0\0", 28), // placement without objects
    };
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        testsupport::WriteFileText(path, files[i]);
        LoadObjectEffectsFromFile(path.c_str(), nullptr, target, 1, 0, 0, 0);
        EXPECT_EQ(target->ple_FXValues[5], 42);
    }
    EXPECT_EQ(LoadObjectEffectsFromFile(folder.file("none.ifx").c_str(), nullptr, target, 1, 0, 0, 0), 0);
    EXPECT_EQ(LoadObjectEffectsFromFile(good.c_str(), nullptr, nullptr, 1, 0, 0, 0), 0);
    DeleteProjekt(a);
}

TEST_F(EffectPresetFilesTest, MasterEffectFileGivesAudioObjectsTheChain) {
    ProjektInfo* a = Arrangement("Master", 2);
    const std::string chain("AUFXgain\x04\0\0\0wxyz", 16); // list type, then one sub-chunk
    KeepChunk(a, {CKID_AUFX, 0}, chain.data(), static_cast<uint32_t>(chain.size()));
    const std::string path = folder.file("master.afx");
    ASSERT_EQ(SaveMasterEffectsIntoFile(a, path.c_str()), 1);
    EXPECT_EQ(WalkTree(path), "RIFF KVOR 36\n  MAFX 0\n  LIST AUFX 16\n    gain 4\n");
    ProjektInfo* sound = Media("son.wav", 100000);
    ASSERT_NE(sound, nullptr);
    ProjektInfo* silent = Media("muet.wav", 100000);
    ASSERT_NE(silent, nullptr);
    Track(silent, 0)->si_Flags = (Track(silent, 0)->si_Flags & ~(SI_MEMORY | SI_HARDDISK)) | SI_VIDEO;
    PlayListEntry* audio = Play(a, 0, sound, 0, 5000);
    PlayListEntry* picture = Play(a, 1, silent, 0, 5000);
    for (PlayListEntry* o : {audio, picture})
        EXPECT_EQ(LoadObjectEffectsFromFile(path.c_str(), nullptr, o, 1, 0, 0, 0), 1);
    std::vector<uint8_t> kept;
    ASSERT_TRUE(FindKeptObjectChunk(audio, CKID_AUFX, &kept));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), chain);
    EXPECT_FALSE(FindKeptObjectChunk(picture, CKID_AUFX, nullptr));
    DeleteProjekt(a);
}

TEST_F(EffectPresetFilesTest, AlignmentFromNameOrByte) {
    ProjektInfo* a = Arrangement("Align", 1);
    struct Case {
        const char* name;
        uint8_t byte;
        int32_t master;
        uint32_t bits;
        bool aligned;
    };
    const Case cases[] = {
        {"Plain", 0, 0, 0, false},
        {"x RightAlign", 0, 0, PRESET_ALIGN_RIGHT, true},
        {"Plain", PRESET_ALIGN_LOOP, 0, PRESET_ALIGN_LOOP, true},
        {"KEEPAR RUBBERALIGN", 0, 0, PRESET_ALIGN_KEEP_ASPECT | PRESET_ALIGN_RUBBER, false},
        {"SINGLE", 0, 1, PRESET_ALIGN_SINGLE, false}, // the master is never aligned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayListEntry* o = Clip(a, 0, 0, 100, c.name);
        o->ple_Bytes[0] = c.byte;
        o->ple_LinkWords[0] = c.master;
        EXPECT_EQ(PresetAlignmentOf(o), c.bits);
        EXPECT_EQ(IsAlignedPresetObject(o), c.aligned);
    }
    DeleteProjekt(a);
}

} // namespace
