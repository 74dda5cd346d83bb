// Decorations over an object: which linked title group belongs to the target, its relative range
// and the object the cursor goes to, its removal, and the paths a decoration package may name.
#include "EasyFxFixture.h"

#include "easyfx/ZezaFx_Decorate.h"

#include <gtest/gtest.h>

#include <string>

using easyfxtest::EasyFxTest;

namespace {

class DecorationsTest : public EasyFxTest {
protected:
    void SetUp() override {
        EasyFxTest::SetUp();
        target = Add(0, 10, 20, SI_VIDEO);
    }
    PlayListEntry* Member(double from, double to, uint32_t kind, int32_t link, const char* name = "") {
        PlayListEntry* o = Add(1, from, to, kind);
        o->ple_LinkId = link;
        std::snprintf(o->ple_Name, sizeof o->ple_Name, "%s", name);
        return o;
    }
    PlayListEntry* target = nullptr;
};

TEST_F(DecorationsTest, TheGroupEndsAtMostHalfASecondAfterTheTarget) {
    const struct {
        double end;
        bool belongs;
    } cases[] = {{20.4, true}, {20.5, true}, {20.6, false}}; // past it only the part is left: no title
    for (const auto& c : cases) {
        PlayListEntry* title = Member(12, c.end, SI_TITLE, 7);
        PlayListEntry* part = Member(12, 15, SI_PICTURE, 7);
        EXPECT_EQ(CollectTfxDecorationGroup(target, arrangement).size(), c.belongs ? 2u : 0u) << c.end;
        title->ple_LinkId = part->ple_LinkId = 0;
    }
    // Starting before the target keeps an object out.
    Member(9.5, 15, SI_TITLE, 8);
    EXPECT_TRUE(CollectTfxDecorationGroup(target, arrangement).empty());
}

TEST_F(DecorationsTest, TheLowestLinkIdWithATitleIsTaken) {
    PlayListEntry* a = Member(11, 12, SI_PICTURE, 3); // lower, without title: passed over
    Member(11, 12, SI_PICTURE, 3);
    PlayListEntry* t5 = Member(12, 18, SI_TITLE, 5);
    PlayListEntry* p5 = Member(13, 17, SI_PICTURE, 5, "Pos marker");
    Member(14, 16, SI_TITLE, 9);
    Member(14, 16, SI_PICTURE, 9);
    const std::vector<PlayListEntry*> group = CollectTfxDecorationGroup(target, arrangement);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0], t5);
    EXPECT_EQ(group[1], p5);
    EXPECT_TRUE(HasTfxDecoration(target, arrangement));
    EXPECT_EQ(FindTfxDecorationObject(target, arrangement), p5) << "named with POS";
    EXPECT_EQ(TfxDecorationMidpoint(target, arrangement), 15 * 48000);
    EXPECT_DOUBLE_EQ(TfxDecorationRelStart(target, arrangement), 0.2);
    EXPECT_DOUBLE_EQ(TfxDecorationRelEnd(target, arrangement), 0.8);
    p5->ple_Name[0] = 0;
    EXPECT_EQ(FindTfxDecorationObject(target, arrangement), p5) << "the first that is no title";
    (void)a;
}

TEST_F(DecorationsTest, ATargetWithoutLengthAndASingleMember) {
    target->ple_EndZeit = target->ple_StartZeit;
    Member(10, 10.2, SI_TITLE, 4);
    EXPECT_DOUBLE_EQ(TfxDecorationRelStart(target, arrangement), 0.0);
    EXPECT_DOUBLE_EQ(TfxDecorationRelEnd(target, arrangement), 0.0);
    // One qualifying object is no group: nothing is removed.
    const int32_t undos = GetUndoCount(arrangement);
    EXPECT_FALSE(HasTfxDecoration(target, arrangement));
    EXPECT_FALSE(RemoveTfxDecoration(target, arrangement));
    EXPECT_EQ(GetUndoCount(arrangement), undos);
    EXPECT_EQ(TfxDecorationMidpoint(target, arrangement), -1);
    // Bad input: nothing to look at.
    EXPECT_TRUE(CollectTfxDecorationGroup(nullptr, arrangement).empty());
    EXPECT_FALSE(InsertTfxDecoration(target, arrangement, nullptr, 0, 1, false));
    EXPECT_FALSE(InsertTfxDecoration(target, arrangement, "missing.tfx", 0, 1, false));
}

TEST(DecorationPackage, PathsStayInsideThePackageFolder) {
    const struct {
        const char* entry;
        bool ok;
        const char* resolved;
    } cases[] = {
        {"frames/gold.cfx", true, "/pkg/frames/gold.cfx"},
        {"frames\\gold.cfx", true, "/pkg/frames/gold.cfx"},
        {"./a/../b.tfx", true, "/pkg/b.tfx"},
        {"../other/x.cfx", false, nullptr},
        {"a/../../x.cfx", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"C:\\Windows\\x.cfx", false, nullptr},
        {"\\\\server\\share\\x.cfx", false, nullptr},
        {"", false, nullptr},
        {".", false, nullptr},
    };
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(ResolveDecorationPath("/pkg", c.entry, &out), c.ok) << c.entry;
        if (c.ok)
            EXPECT_EQ(out, c.resolved) << c.entry;
        else
            EXPECT_EQ(out, "unchanged") << c.entry;
    }
}

} // namespace
