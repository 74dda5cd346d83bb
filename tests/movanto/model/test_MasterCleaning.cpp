// The master cleaning object: made from the open cleaning picture, kept out of the change count,
// copied between arrangements, and asked whether and how it renders.
#include "model/MasterCleaning.h"

#include "ArrangementFixture.h"
#include "TestSupport.h"
#include "core/ProgramPaths.h"
#include "model/EffectParams.h"
#include "model/UndoHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using arrangementtest::ArrangementTest;

// Checks the master cleaning object through the model calls alone. Movie builds an arrangement and
// Picture opens a wave project under a given file name; EnsureMasterCleaningObject looks for such
// a project by name and builds the object on its first sample, so Picture has to run before it.
// The later steps read the object's effect flags, which decide whether a render call reaches the
// registered renderer, and copy them between two arrangements. The renderer is one registration
// shared by the tests, so TearDown clears it.
class MasterCleaningTest : public ArrangementTest {
protected:
    void TearDown() override {
        SetCleaningEffectRenderer(nullptr);
        ArrangementTest::TearDown();
    }
    // An arrangement with its master track.
    ProjektInfo* Movie(const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_TrackCount = 2;
        d.pd_Sample.sd_Length = 96000;
        d.pd_FileName = name;
        d.pd_Folder = folder.path().c_str();
        ProjektInfo* p = NewProjekt(&d, 0);
        // A failed creation is handed on as null for the caller's assertion, so the size is
        // written only to a real project.
        if (p)
            p->pi_Size = 96000;
        return p;
    }
    // An open wave project under the picture's name, as the loader leaves it.
    ProjektInfo* Picture(const char* name) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        d.pd_Sample.sd_Length = 4800;
        d.pd_FileName = name;
        d.pd_Folder = folder.path().c_str();
        return NewProjekt(&d, 0);
    }
};

TEST_F(MasterCleaningTest, ThePictureIsKnownByItsNameInAnyCase) {
    // The whole name has to match: an added suffix or a different last digit is refused, and
    // letter case is the one difference allowed.
    struct Case {
        const char* name;
        bool picture;
    } const cases[] = {{"Z14EA941-A4B1.bmp", true},
                       {"z14ea941-a4b1.BMP", true},
                       {"Z14EA941-A4B1.bmp.bak", false},
                       {"Z14EA941-A4B2.bmp", false},
                       {"", false}};
    for (const Case& c : cases) {
        // Everything but the name stays zero, so the answer rests on pi_FileName alone; the zeroed
        // last byte also ends a name that strncpy would cut.
        ProjektInfo p{};
        std::strncpy(p.pi_FileName, c.name, sizeof p.pi_FileName - 1);
        EXPECT_EQ(IsCleaningPictureProject(&p), c.picture) << c.name;
    }
    EXPECT_FALSE(IsCleaningPictureProject(nullptr));
}

TEST_F(MasterCleaningTest, TheMasterObjectCarriesTheCleaningAndIsNoChange) {
    ProjektInfo* picture = Picture("z14ea941-a4b1.BMP");
    ASSERT_NE(picture, nullptr);
    ProjektInfo* a = Movie("Film.OVQ");
    ASSERT_NE(a, nullptr);
    // Read before the object is made, because the test compares the count afterwards to show that
    // making it is not counted as an edit.
    const int32_t changes = GetProjektChangeCount(a);
    PlayListEntry* object = EnsureMasterCleaningObject(a);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetFirstMasterObject(a), object);
    // The object plays the picture project's own first sample, which ties it to that project being
    // open.
    EXPECT_EQ(object->ple_Sample, CountedListFirst<SampleInfo>(picture->pi_SampleInfoList));
    EXPECT_EQ(GetProjektChangeCount(a), changes);
    EXPECT_EQ(picture->pi_PhysIndex, 2147483647);
    EXPECT_FALSE(object->ple_CurveActive.Any());
    // This loop shows that each listed effect is on; the count below shows that no other one is.
    for (int32_t id : {12, 13, 15, 19, 26, 65, 66, 67, 74, 75, 76, 78, 79, 85})
        EXPECT_TRUE(object->ple_FXActive.IsSet(id)) << id;
    int set = 0;
    for (int32_t id = 0; id < CEffFlags::kBits; ++id)
        set += object->ple_FXActive.IsSet(id);
    EXPECT_EQ(set, 14);
    EXPECT_EQ(HasActiveMasterCleaning(a), 1);

    // Rendering goes to the video engine's renderer, with its last flag 1; none registered: 0.
    MasterCleaningFrame frame{nullptr, nullptr, {0, 0, 720, 576}};
    // Returning 0 with no renderer registered means a caller can't tell this from a renderer that
    // answers 0.
    EXPECT_EQ(RenderMasterCleaning(a, &frame), 0);
    // Static, because a lambda without captures can reach only variables of static storage.
    static PlayListEntry* rendered;
    static int32_t lastFlag;
    rendered = nullptr;
    SetCleaningEffectRenderer([](PlayListEntry* o, const MasterCleaningFrame* f, int32_t last) -> int32_t {
        rendered = o;
        lastFlag = last;
        return f->mcf_Rect.right;
    });
    // 720 is the right edge of the frame's rectangle, so both the frame and the renderer's return
    // value pass through unchanged.
    EXPECT_EQ(RenderMasterCleaning(a, &frame), 720);
    EXPECT_EQ(rendered, object);
    EXPECT_EQ(lastFlag, 1);

    // Effects outside the set do not count as cleaning.
    object->ple_FXActive = CEffFlags::FromFlagNumber(58);
    rendered = nullptr;
    EXPECT_EQ(IsCleaningActive(object), 0);
    EXPECT_EQ(HasActiveMasterCleaning(a), 0);
    EXPECT_EQ(RenderMasterCleaning(a, &frame), 0);
    EXPECT_EQ(rendered, nullptr);
    EXPECT_EQ(IsCleaningActive(nullptr), 0);
}

TEST_F(MasterCleaningTest, WithoutThePictureThereIsNoMasterObject) {
    // The picture file is staged with the program, but no loader can open it in the model alone.
    char path[MAX_PATH];
    // Finding the file on disk first shows that the null results below don't come from a missing
    // picture.
    GetProgramFolderPath(path, "Bitmaps", "Z14EA941-A4B1.bmp", false);
    EXPECT_EQ(access(path, R_OK), 0) << path;
    ProjektInfo* a = Movie("Film.OVQ");
    ASSERT_NE(a, nullptr);
    const int32_t changes = GetProjektChangeCount(a);
    EXPECT_EQ(GetCleaningPictureProject(), nullptr);
    EXPECT_EQ(EnsureMasterCleaningObject(a), nullptr);
    EXPECT_EQ(GetFirstMasterObject(a), nullptr);
    // A failed attempt must leave no trace either: no object in the arrangement and no counted
    // change.
    EXPECT_EQ(GetProjektChangeCount(a), changes);
    EXPECT_EQ(HasActiveMasterCleaning(a), 0);
    EXPECT_EQ(RenderMasterCleaning(a, nullptr), 0);
    EXPECT_EQ(EnsureMasterCleaningObject(nullptr), nullptr);
    EXPECT_EQ(CreateMasterCleaningObject(a, nullptr), nullptr);
    CopyMasterCleaning(a, nullptr); // nothing to copy from
}

TEST_F(MasterCleaningTest, CopyingTakesTheEffectSettingsAndTheOptionBits) {
    ASSERT_NE(Picture("Z14EA941-A4B1.bmp"), nullptr);
    ProjektInfo* source = Movie("Source.OVQ");
    ProjektInfo* target = Movie("Target.OVQ");
    ASSERT_TRUE(source && target);
    PlayListEntry* from = EnsureMasterCleaningObject(source);
    PlayListEntry* to = EnsureMasterCleaningObject(target);
    ASSERT_TRUE(from && to);
    from->ple_FXActive = CEffFlags::FromFlagNumber(RFX_CONTRAST);
    from->ple_FXValues[RFX_CONTRAST] = 1234;
    // The option bits are replaced, not merged. The target starts with 0x100000 and ends with the
    // source's 0x280000, so its own 0x100000 is cleared; its 0x8 stays, and the source's 0x1000 is
    // not carried over.
    source->pi_Flags2 = 0x280000u | 0x1000u;
    target->pi_Flags2 = 0x100000u | 0x8u;
    CopyMasterCleaning(target, source);
    EXPECT_TRUE(to->ple_FXActive == from->ple_FXActive);
    EXPECT_EQ(to->ple_FXValues[RFX_CONTRAST], 1234);
    EXPECT_EQ(target->pi_Flags2, 0x280000u | 0x8u);
    EXPECT_EQ(source->pi_Flags2, 0x280000u | 0x1000u);
}

// The staged picture is a bitmap an outside reader opens.
TEST_F(MasterCleaningTest, TheShippedPictureIsAValidBitmap) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import PIL'") != 0)
        GTEST_SKIP() << "python3 with PIL is not installed";
    const std::string source = std::string(MOVANTO_SOURCE_DIR) + "/resources/Bitmaps/Z14EA941-A4B1.bmp";
    std::string output;
    // im.load() decodes the pixels, so a file with a good header but cut data fails too. A failed
    // Python assertion gives a non-zero exit code, and the captured output explains it.
    EXPECT_EQ(
        testsupport::RunCommand(python + " -c \"from PIL import Image; im = Image.open('" + source +
                                    "'); im.load(); assert im.format == 'BMP', im.format; print(im.size)\"",
                                &output),
        0)
        << output;
}

} // namespace
