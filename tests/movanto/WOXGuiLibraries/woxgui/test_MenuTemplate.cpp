// Menu looks: initial values, keys with and without prefix, the cache's menu records.
#include "WOXMenuTemplate.h"

#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

namespace {

// Only the cached-menu test at the end runs on this fixture. The two MenuTemplateRecord tests fill
// a plain record themselves and need neither a loaded skin nor a registered class.
class MenuTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        // The base set-up goes first, since the registration builds on it. A failed assertion here
        // keeps googletest from running the test body, so no test reads a menu whose class is
        // unknown.
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterMenuTemplateClass());
    }
};

TEST(MenuTemplateRecord, InitialLook) {
    WOXMenuTemplate menu;
    EXPECT_EQ(menu.nUnset[0], 5);
    EXPECT_EQ(menu.nUnset[1], 10);
    EXPECT_EQ(menu.nTextHeight, 11);
    EXPECT_EQ(menu.nSelTextHeight, 11);
    EXPECT_EQ(menu.crUnset, RGB(128, 128, 128));
    for (COLORREF green : {menu.crSelBkg, menu.crBkg, menu.crHead})
        EXPECT_EQ(green, RGB(0, 48, 0));
    // 17 is 16 + 1, two flag bits. The last menu test expects WOXM_DEFAULT_FLAGS in a record whose
    // skin text has no flags key.
    EXPECT_EQ(menu.dwFlags, 17u);
    EXPECT_EQ(menu.dwOptions, 0u);
}

TEST(MenuTemplateRecord, PrefixedKeysAndNullArguments) {
    auto reader = templatetest::ReaderOf("[win]\n"
                                         "menu.options=WOXM_OPT_TEXTCOLOR|WOXM_OPT_ITEMMARGINS\n"
                                         "menu.flags=WOXM_FLG_OWNERDRAW\n"
                                         "menu.ItemMargins=2,3,4,5\n"
                                         "menu.TextHeight=14\n"
                                         "menu.SelBkgColor=7,8,9\n"
                                         "menu.HeadULColor=1,1,1\n"
                                         "menu.fontHeadline.name=Head Face\n"
                                         "menu.fontHeadline.weight=700\n"
                                         "TextColor=200,0,0\n");
    WOXMenuTemplate menu;
    ASSERT_TRUE(ReadMenuTemplate(reader.get(), "win", "menu", &menu));
    // Names joined by | are OR-ed: the two options give 0x40 and 0x01 together, hence 0x41.
    EXPECT_EQ(menu.dwOptions, 0x41u);
    EXPECT_EQ(menu.dwFlags, 1u);
    EXPECT_EQ(menu.rcItemMargins.bottom, 5);
    EXPECT_EQ(menu.nTextHeight, 14);
    // No menu.SelTextHeight key is present, so the initial 11 stays and the 14 read for TextHeight
    // does not spill over.
    EXPECT_EQ(menu.nSelTextHeight, 11);
    EXPECT_EQ(menu.crSelBkg, RGB(7, 8, 9));
    EXPECT_EQ(menu.crHeadUL, RGB(1, 1, 1));
    EXPECT_EQ(menu.crText, 0u); // the unprefixed key belongs to someone else
    EXPECT_STREQ(menu.fontHeadline.lfFaceName, "Head Face");
    EXPECT_EQ(menu.fontHeadline.lfWeight, 700);
    EXPECT_STREQ(menu.font.lfFaceName, "");

    // A null prefix means bare keys, so the same section now yields TextColor. Prefix is the one
    // optional argument: a null reader, section or record makes the read return false, as the next
    // three checks show.
    ASSERT_TRUE(ReadMenuTemplate(reader.get(), "win", nullptr, &menu));
    EXPECT_EQ(menu.crText, RGB(200, 0, 0));
    EXPECT_FALSE(ReadMenuTemplate(nullptr, "win", nullptr, &menu));
    EXPECT_FALSE(ReadMenuTemplate(reader.get(), nullptr, nullptr, &menu));
    EXPECT_FALSE(ReadMenuTemplate(reader.get(), "win", nullptr, nullptr));
}

TEST_F(MenuTemplate, CachedMenusAreReadWithoutPrefixAndIgnoreBaseTemplates) {
    Load("[menu]\n"
         "controlClass=CWOX_Menu\n"
         "baseTemplate=nowhere\n"
         "BkgColor=1,2,3\n"
         "fontSelected.name=Sel Face\n"
         "SelDefaultItemColor=4,5,6\n");
    WOXControlTemplateEntry e = Entry("menu");
    // The entry has to resolve although baseTemplate names a section that this skin text does not
    // define.
    EXPECT_TRUE(e.resolved);
    const WOXMenuTemplate& menu = Rec<WOXMenuTemplate>("menu", "CWOX_Menu");
    EXPECT_EQ(menu.crBkg, RGB(1, 2, 3));
    EXPECT_EQ(menu.crSelDefaultItem, RGB(4, 5, 6));
    EXPECT_STREQ(menu.fontSelected.lfFaceName, "Sel Face");
    EXPECT_EQ(menu.dwFlags, WOXM_DEFAULT_FLAGS);
}

} // namespace
