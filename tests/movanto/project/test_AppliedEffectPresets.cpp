// The preset slots of an object: stored as "cfxu"/"ifxu" with the object (the walker reads them,
// a second save gives the same bytes), copied with the object, reverted on a second application
// and read from broken lists without a fault.
#include "project/AppliedEffectPresets.h"

#include "PhysicalProjectsFixture.h"
#include "ProjectReadFixture.h"
#include "RiffWalk.h"

#include "model/ObjectsOnTracks.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "project/KeptChunks.h"
#include "project/ObjectKeptChunks.h"
#include "project/ProjectChunks.h"
#include "project/ProjectWriter.h"
#include "project/StoredVideoEffects.h"

#include <cstdio>
#include <cstring>

using namespace projectreadtest;

namespace {

// The saves of a test are stamped with one write time, so that files saved a second apart compare.
int32_t FixedClock() {
    return 1262304000;
}

// The fixture fixes the write time of every project saved in a test. The clock goes in after the
// base has set up and is taken out before the base tears down, so it covers just the span in which
// a test saves.
class AppliedEffectPresetsTest : public physicaltest::PhysicalProjectsTest {
protected:
    void SetUp() override {
        PhysicalProjectsTest::SetUp();
        SetProjectWriteTimeSource(&FixedClock);
    }
    void TearDown() override {
        SetProjectWriteTimeSource(nullptr);
        PhysicalProjectsTest::TearDown();
    }
    // The argument ends up both in value 5 and in the second curve point, so two sets built with
    // different arguments differ in their scalar part and in their curve. Bit 5 marks that value
    // as active, which the read-back test asks for with SFXCheckActive(5).
    static CVideoEffects PresetSet(int32_t value) {
        CVideoEffects e;
        e.m_Active.AtomicSetBit(5);
        e.m_Values[5] = value;
        // The curve list is still empty here and the result is used without a check, so the lookup
        // is relied on to add the curve it does not find. The save test later expects exactly one
        // curve.
        RubberCurve* c = FindCurveInList(&e.m_Curves, 3, 1);
        AppendRubberPoint(c, 0, 100, 0, 0.0);
        AppendRubberPoint(c, 4000, value, 0, 1.0);
        return e;
    }
    // The bytes of every "LIST"/"cfxu" and "ifxu" of a file, in order.
    static std::string SlotLists(const std::string& file) {
        std::string out;
        // The outer loop runs over the types, so all "cfxu" lists come before all "ifxu" lists in
        // the result, wherever they stand in the file.
        for (const char* type : {"cfxu", "ifxu"})
            for (size_t at = file.find(type); at != std::string::npos; at = file.find(type, at + 4)) {
                // The four letters can also turn up inside other data. In a real list the type
                // follows "LIST" and a 32-bit size, so "LIST" must stand 8 bytes earlier. The test
                // for at < 8 comes first because the subtraction would wrap around.
                if (at < 8 || file.compare(at - 8, 4, "LIST") != 0)
                    continue;
                uint32_t size = 0;
                std::memcpy(&size, file.data() + at - 4, 4);
                // The stored size counts from the list type on, without the 8 bytes of "LIST" and
                // the size itself. A list with size 20 is therefore copied as 28 bytes.
                out += file.substr(at - 8, 8 + size);
            }
        return out;
    }
    static PlayListEntry* First(ProjektInfo* p) {
        return CountedListFirst<PlayListEntry>(Track(p, 0)->si_PlayListEntryList);
    }
};

// Three saves are compared: the built project, the first one read back, and the second one read
// back. Slot lists must already agree between the first two files, the whole file only between the
// last two.
TEST_F(AppliedEffectPresetsTest, SlotsSaveReadAndSaveAgainByteIdentically) {
    ProjektInfo* medium = Media("clip.wav");
    ASSERT_NE(medium, nullptr);
    Track(medium, 0)->si_Flags |= SI_VIDEO;
    ProjektDescription d;
    InitNewProjektDescription(&d);
    d.pd_TrackCount = 2;
    d.pd_Sample.sd_Length = 48000;
    d.pd_FileName = "Slots";
    const std::string folderPath = folder.str(); // outlives the description
    d.pd_Folder = folderPath.c_str();
    ProjektInfo* a = NewProjekt(&d, 0);
    ASSERT_NE(a, nullptr);
    ForgetKeptChunks(a);
    PlayListEntry* o = Play(a, 0, medium, 1000, 9000);
    // The object holds the medium's file name in a fixed array of its own, so the copy is bounded
    // by the size of that array.
    std::snprintf(o->ple_SourceFileName, sizeof o->ple_SourceFileName, "%s", medium->pi_SourceFileName);
    // The two slots get different values and paths (321 and 654, .cfx and .ifx), so slots swapped
    // while writing or reading would show up below.
    ASSERT_TRUE(RememberAppliedPreset(o, PresetSet(321), "C:\\Presets\\Fondu.cfx", PRESET_SLOT_CLIP));
    ASSERT_TRUE(RememberAppliedPreset(o, PresetSet(654), "C:\\Presets\\Image.ifx", PRESET_SLOT_IMAGE));
    const std::string first = folder.file("slots1.OVQ"), second = folder.file("slots2.OVQ");
    ASSERT_TRUE(Save(a, first));
    std::string tree;
    // False comes back only when python is missing. Faults found by the walker fail the test
    // inside Walk, with the tree as the message.
    if (!riffwalk::Walk(first, &tree))
        GTEST_SKIP() << "python3 missing";
    const size_t clip = tree.find("LIST cfxu");
    ASSERT_NE(clip, std::string::npos) << tree;
    // The search starts at the clip list, so a "cfxs" printed before it does not count. 264 bytes
    // are four leading bytes and a path field of 260, the layout that the test of the broken lists
    // builds by hand.
    EXPECT_NE(tree.find("cfxs 264", clip), std::string::npos);
    EXPECT_LT(clip, tree.find("LIST ifxu")) << tree;
    EXPECT_NE(tree.find("ifxs 264"), std::string::npos);

    ProjektInfo* b = Read(first);
    ASSERT_NE(b, nullptr);
    PlayListEntry* r = First(b);
    ASSERT_NE(r, nullptr);
    const AppliedEffectPreset* c = GetClipEffectPreset(r);
    EXPECT_EQ(c->presetPath, "C:\\Presets\\Fondu.cfx");
    // The lines below go through this pointer, so a missing set has to end the test here and not
    // just be noted.
    ASSERT_NE(c->appliedEffects, nullptr);
    EXPECT_EQ(c->appliedEffects->m_Values[5], 321);
    EXPECT_TRUE(c->appliedEffects->SFXCheckActive(5));
    EXPECT_EQ(c->appliedEffects->m_Curves.count, 1);
    EXPECT_EQ(GetImageEffectPreset(r)->presetPath, "C:\\Presets\\Image.ifx");
    EXPECT_EQ(GetImageEffectPreset(r)->appliedEffects->m_Values[5], 654);
    // The project that was read is saved, not the one built above, so whatever the reader dropped
    // would be absent from the second file.
    ASSERT_TRUE(Save(b, second));
    // The slot lists come back as they were written; the whole file is stable from the second
    // save on (the first read settles the arrangement's own records).
    EXPECT_FALSE(SlotLists(testsupport::ReadFileText(first)).empty());
    EXPECT_EQ(SlotLists(testsupport::ReadFileText(first)), SlotLists(testsupport::ReadFileText(second)));
    ProjektInfo* c2 = Read(second);
    ASSERT_NE(c2, nullptr);
    const std::string third = folder.file("slots3.OVQ");
    ASSERT_TRUE(Save(c2, third));
    EXPECT_TRUE(testsupport::ReadFileText(second) == testsupport::ReadFileText(third));
    DeleteProjekt(c2);
    DeleteProjekt(b);
    DeleteProjekt(a);
}

// A copy must own its effect set. The pointers are compared first, then the copy is released and
// the source's set is read again, which would fail if both objects shared one set.
TEST_F(AppliedEffectPresetsTest, CopiesCarryTheSlotsAndFreeingLeavesTheSourceAlone) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    ASSERT_TRUE(RememberAppliedPreset(o, PresetSet(7), "x.cfx", PRESET_SLOT_CLIP));
    SetSavedPresetRange(o, 10, 900);
    PlayListEntry* copy = DuplicatePlayListEntry(o);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetClipEffectPreset(copy)->presetPath, "x.cfx");
    EXPECT_NE(GetClipEffectPreset(copy)->appliedEffects, GetClipEffectPreset(o)->appliedEffects);
    int32_t start = 0, end = 0;
    EXPECT_TRUE(GetSavedPresetRange(copy, &start, &end));
    EXPECT_EQ(end, 900);
    ReleasePlayListEntry(copy);
    EXPECT_EQ(GetClipEffectPreset(o)->appliedEffects->m_Values[5], 7);
    // An empty slot is the static empty record.
    EXPECT_EQ(GetImageEffectPreset(o)->appliedEffects, nullptr);
    EXPECT_EQ(GetImageEffectPreset(o)->presetPath, "");
    // The copy made above has been released, so the pointer is reused for a new object. The
    // source's image slot is empty, and copying an empty slot reports false, while the filled clip
    // slot reports true.
    EXPECT_FALSE(CopyAppliedPreset(copy = AddObject(a, 0, 2000, 3000), o, PRESET_SLOT_IMAGE));
    EXPECT_TRUE(CopyAppliedPreset(copy, o, PRESET_SLOT_CLIP));
    EXPECT_EQ(GetClipEffectPreset(copy)->presetPath, "x.cfx");
}

TEST_F(AppliedEffectPresetsTest, RevertGivesBackWhatThePresetChangedOnly) {
    ProjektInfo* a = NewArrangement(1);
    PlayListEntry* o = AddObject(a, 0, 0, 1000);
    // The object starts with a setting of its own, value 11 with its active bit set, so that a
    // revert which merely clears the value would be noticed.
    o->ple_FXValues[5] = 11;
    o->ple_FXActive.AtomicSetBit(5);
    const CVideoEffects applied = PresetSet(99);
    // Remembering comes before applying, while the object still holds 11. SetPLEVideoEffects then
    // overwrites it with 99, and the revert has to bring the 11 back.
    ASSERT_TRUE(RememberAppliedPreset(o, applied, "p.cfx", PRESET_SLOT_CLIP));
    applied.SetPLEVideoEffects(o, false);
    EXPECT_EQ(o->ple_FXValues[5], 99);
    RevertAppliedPreset(o, PRESET_SLOT_CLIP);
    EXPECT_EQ(o->ple_FXValues[5], 11);
    EXPECT_FALSE(HasAppliedPreset(o, PRESET_SLOT_CLIP));
    EXPECT_EQ(o->ple_FileBlocks[1], nullptr); // nothing left on the object
}

TEST_F(AppliedEffectPresetsTest, ClearingTheClipSlotDeletesTheLinkedSlaves) {
    ProjektInfo* a = NewArrangement(2);
    PlayListEntry* master = AddObject(a, 0, 0, 1000);
    PlayListEntry* slave = AddObject(a, 1, 0, 1000);
    PlayListEntry* other = AddObject(a, 1, 2000, 3000);
    // Master and slave share the link id 4242, and the link word is set on the master alone. The
    // third object lies on the slave's track but has another id, so it shows that the deletion
    // goes by the link and not by the track.
    master->ple_LinkId = slave->ple_LinkId = 4242;
    master->ple_LinkWords[0] = 1;
    other->ple_LinkId = 4343;
    ASSERT_TRUE(RememberAppliedPreset(master, PresetSet(1), "p.cfx", PRESET_SLOT_CLIP));
    // This call deletes the slave object, so the slave pointer must not be used after it. The
    // master itself stays on track 0.
    ClearClipEffectPreset(master);
    EXPECT_EQ(Objects(a, 0).size(), 1u);
    EXPECT_EQ(Objects(a, 1), std::vector<std::string>{"2000-3000"});
}

// Each case feeds the reader one hand-made list and checks its result, the length of the path kept
// and whether an effect set exists. Only a chunk size running past the list gives 0; the other
// damaged lists are read as far as they go.
TEST_F(AppliedEffectPresetsTest, BrokenListsAreRefusedOrCut) {
    // Only one case passes a size of its own: it declares 9999 for a payload of 264 bytes.
    auto chunk = [](const char* id, Bytes payload, uint32_t declared = 0xFFFFFFFFu) {
        Node n = Chunk(id, std::move(payload));
        n.declaredSize = declared;
        return n;
    };
    // After the four leading bytes come 260 letters and no zero byte. The reader has to cut the
    // path to 259 characters to have room for the terminator.
    Bytes path(264, 'A');
    path[0] = 1, path[1] = path[2] = path[3] = 0;
    const Bytes vdsiShort(12, 0);
    struct Case {
        const char* name;
        Node list;
        int result;
        size_t pathLength;
        bool applied;
    };
    // The first case has no "vdfx" list and still ends with an effect set, so the path chunk alone
    // creates it. The empty path chunk and the "vdfx" list without a path chunk before it are
    // accepted with 1, but leave neither path nor set.
    const Case cases[] = {
        {"path without terminator", List("cfxu", {chunk("cfxs", path)}), 1, 259, true},
        {"empty path chunk", List("cfxu", {chunk("cfxs", {})}), 1, 0, false},
        {"short vdsi", List("cfxu", {chunk("cfxs", path), List("vdfx", {chunk("vdsi", vdsiShort)})}), 1, 259,
         true},
        {"size past the list", List("cfxu", {chunk("cfxs", path, 9999)}), 0, 0, false},
        {"vdfx without slot", List("cfxu", {List("vdfx", {chunk("vdsi", vdsiShort)})}), 1, 0, false},
    };
    ProjektInfo* a = NewArrangement(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new object, so a slot filled by an earlier case cannot satisfy a later
        // one.
        PlayListEntry* o = AddObject(a, 0, 0, 1000);
        const Bytes bytes = Serialize(c.list);
        // The payload as the object reader hands it on: the list type first.
        EXPECT_EQ(ReadVideoFxDescriptions(o, bytes.data() + 8, static_cast<uint32_t>(bytes.size() - 8),
                                          PRESET_SLOT_CLIP),
                  c.result);
        // The getter is also asked for objects whose slot was never filled. It then answers with
        // the empty record, so the length is 0 and the set is null.
        EXPECT_EQ(GetClipEffectPreset(o)->presetPath.size(), c.pathLength);
        EXPECT_EQ(GetClipEffectPreset(o)->appliedEffects != nullptr, c.applied);
    }
    // Upper and lower case count as equal and a full path is accepted, but the name must contain
    // the dot: "cfx" alone is refused.
    EXPECT_FALSE(HasCfxExtension("a.ifx"));
    EXPECT_TRUE(HasCfxExtension("C:\\x\\A.CFX"));
    EXPECT_FALSE(HasCfxExtension("cfx"));
}

} // namespace
