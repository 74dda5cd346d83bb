// Tree-list view looks: the member mask, element rectangles moved by the offset, dynamic scroll
// templates replacing the fader buttons, the caller's paint description, base sections.
#include "WOXTreeListTemplate.h"

#include "WOXStringAndIntTable.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <string>

using templatetest::DibName;
using templatetest::ReaderOf;
using templatetest::SameRect;

namespace {

class TreeListTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterScrollBarTemplateClass());
    }
};

WOXTLCViewTemplate ReadKeys(const std::string& keys, WOXBitmapPaintInfo* paint = nullptr) {
    auto reader = ReaderOf("[view]\n" + keys);
    WOXTLCViewTemplate view{};
    view.pPaintInfo = paint;
    EXPECT_TRUE(ReadWOXTLCViewTemplateKeys(reader.get(), "view", &view));
    return view;
}

TEST(TreeListTemplateKeys, MaskTellsWhichGroupsTheSectionSet) {
    struct Case {
        const char* keys;
        uint32_t mask;
    } cases[] = {
        {"placement=0,0,100,200\n", 0x409},
        {"", 0x401},
        {"selectedBkgColor=1,2,3,128\n", 0x403},
        {"font.name=View Face\n", 0x405},
        {"placementParentClosed=0,0,9,9\n", 0x411},
        {"minimumMainSize=50,60\n", 0x441},
        {"headerPlacement=0,0,10,10\n", 0x481},
        {"headerDividerColor=1,1,1\n", 0x501},
        {"headerFont.name=Head\n", 0x601},
        {"hFaderFlagsToAdd=WOXF_HORIZONTAL\n", 0x1401},
        {"foregroundCorners=4,4\n", 0x2401},
        {"bigIconSize=64,48\n", 0x4401},
        {"itemHeight=20\n", 0x8401},
        {"itemHeight=0\n", 0x401},
        {"childIndent=12\n", 0x10401},
        {"offset=0,0\n", 0x421},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadKeys(c.keys).dwMask, c.mask) << c.keys;
}

TEST(TreeListTemplateKeys, StylesColoursAndHeaderDefaults) {
    WOXTLCViewTemplate view = ReadKeys("flagsToAdd=WOXTV_HFADER\n"
                                       "flagsToRemove=WOXTV_VFADER\n"
                                       "extendedFlagsToAdd=WOXTVX_CUSTOM_WINCONTROLS\n"
                                       "selectedBkgColor=1,2,3,128\n"
                                       "selectedTextColor=4,5,6,128\n"
                                       "vFaderFlagsToAdd=WOXF_HORIZONTAL\n"
                                       "headerPlacement=0,0,100,20\n"
                                       "headerStates=3\n");
    EXPECT_EQ(view.dwStyleToAdd, 0x41000u | 0x200u);
    EXPECT_EQ(view.dwStyleToRemove, 0x10000u | 0x100u);
    EXPECT_EQ(view.dwExStyleToAdd, 4u);
    EXPECT_EQ(view.crSelectedBackground, 0x80030201u); // with alpha
    EXPECT_EQ(view.crSelectedText, RGB(4, 5, 6));      // without
    EXPECT_EQ(view.dwVFaderFlagsToAdd, 0u);            // fader keys need "hFaderFlagsToAdd"
    EXPECT_EQ(view.dwHeaderTextFlags, 0x8025u);
    EXPECT_EQ(view.dwHeaderStates, 3u);
    EXPECT_TRUE(SameRect(view.rcHeaderBorders, RECT{}));
}

TEST(TreeListTemplateKeys, ElementsAreMovedByMinusTheOffset) {
    WOXTLCViewTemplate view = ReadKeys("placement=0,0,300,220\n"
                                       "offset=10,20\n"
                                       "vscroll=110,20,126,200\n"
                                       "headctrl=0,0,0,0\n"
                                       "treelist=10,40,110,220\n");
    EXPECT_TRUE(SameRect(view.rcMain, RECT{0, 0, 300, 220}));
    EXPECT_TRUE(SameRect(view.rcVScroll, RECT{100, 0, 116, 180}));
    EXPECT_TRUE(SameRect(view.rcHeaderCtrl, RECT{-10, -20, 90, -20}));
    EXPECT_TRUE(SameRect(view.rcTreeList, RECT{0, 20, 100, 200}));
    EXPECT_TRUE(SameRect(view.rcFaderUp, RECT{})); // missing: unchanged
    EXPECT_EQ(view.dwStyleToRemove & WOXTV_DYNAMIC_WINCONTROLS,
              static_cast<DWORD>(WOXTV_DYNAMIC_WINCONTROLS));
}

TEST(TreeListTemplateKeys, PaintDescriptionOnlyWhenTheCallerGaveOne) {
    const std::string keys = "placement=0,0,100,100\nborders=1,2,3,4\ngeneric.center=WOXDIB_IMG_TILEX\n";
    WOXBitmapPaintInfo paint;
    WOXTLCViewTemplate view = ReadKeys(keys, &paint);
    EXPECT_EQ(view.pPaintInfo, &paint);
    EXPECT_TRUE(SameRect(paint.borders, RECT{1, 2, 3, 4}));
    EXPECT_EQ(paint.left, WOXDIB_IMG_TILEY);
    EXPECT_EQ(paint.top, WOXDIB_IMG_TILEX);
    EXPECT_EQ(paint.right, WOXDIB_IMG_TILEY);
    EXPECT_EQ(paint.bottom, WOXDIB_IMG_TILEX);
    EXPECT_EQ(paint.center, WOXDIB_IMG_TILEX); // the family comes last
    WOXTLCViewTemplate bare = ReadKeys(keys);
    EXPECT_EQ(bare.pPaintInfo, nullptr);
    EXPECT_EQ(bare.rcPlacement.right, 100);
}

TEST(TreeListTemplateKeys, RefusesNullArgumentsAndAMissingNameTable) {
    auto reader = ReaderOf("[view]\nitemHeight=3\n");
    WOXTLCViewTemplate view{};
    EXPECT_FALSE(ReadWOXTLCViewTemplateKeys(nullptr, "view", &view));
    EXPECT_FALSE(ReadWOXTLCViewTemplateKeys(reader.get(), nullptr, &view));
    EXPECT_FALSE(ReadWOXTLCViewTemplateKeys(reader.get(), "view", nullptr));
    CWOXStringAndIntTable* names = g_pWOXStringAndIntTable;
    g_pWOXStringAndIntTable = nullptr;
    EXPECT_FALSE(ReadWOXTLCViewTemplateKeys(reader.get(), "view", &view));
    g_pWOXStringAndIntTable = names;
    EXPECT_EQ(view.dwMask, 0u);
    EXPECT_FALSE(LoadWOXTLCViewTemplate(nullptr, "view", &view));
    CWOXControlTemplateCacheEntry unloaded;
    EXPECT_FALSE(LoadWOXTLCViewTemplate(&unloaded, "view", &view));
}

TEST_F(TreeListTemplate, DynamicScrollTemplatesTakeThePlaceOfTheFaderButtons) {
    Load("[bar]\n"
         "controlClass=CWOX_ScrollBar\n"
         "[button]\n"
         "controlClass=CWOX_UniButton\n"
         "[view]\n"
         "controlClass=CWOX_TLCView\n"
         "hiliteWOXTLCViewDib=dib1\n"
         "DynamicVScroll.template=bar\n"
         "DynamicHScroll.template=button\n"
         "placement=0,0,16,200\n"
         "offset=0,0\n"
         "faderup=0,0,16,16\n"
         "faderdown=0,184,16,200\n"
         "vscroll=0,16,16,184\n");
    WOXTLCViewTemplate view{};
    ASSERT_TRUE(LoadWOXTLCViewTemplate(entry.get(), "view", &view));
    EXPECT_EQ(view.dynamicVScroll.As<WOXScrollBarTemplate>("CWOX_ScrollBar"), Entry("bar").record);
    // A button is no scroll bar: the reference says so.
    EXPECT_EQ(view.dynamicHScroll.pRecord, Entry("button").record);
    EXPECT_EQ(view.dynamicHScroll.As<WOXScrollBarTemplate>("CWOX_ScrollBar"), nullptr);
    EXPECT_TRUE(view.dwMask & WOXTLC_MASK_DYNAMICSCROLL);
    EXPECT_TRUE(SameRect(view.rcVScroll, RECT{0, 0, 16, 200}));
    EXPECT_TRUE(SameRect(view.rcFaderUp, RECT{}));
    EXPECT_TRUE(SameRect(view.rcFaderDown, RECT{}));
    EXPECT_EQ(view.dwStyleToAdd & WOXTV_DYNAMIC_WINCONTROLS, static_cast<DWORD>(WOXTV_DYNAMIC_WINCONTROLS));
    EXPECT_EQ(view.dwStyleToRemove & WOXTV_DYNAMIC_WINCONTROLS, 0u);
    EXPECT_EQ(view.dwExStyleToAdd, static_cast<DWORD>(WOXTVX_CUSTOM_WINCONTROLS));
    EXPECT_EQ(DibName(view.pHiliteDIB), "one.bmp");
    EXPECT_EQ(DibName(view.pPressedDIB), "press.bmp");
}

TEST_F(TreeListTemplate, BaseSectionOfTheSameClassIsReadFirstOthersIgnored) {
    Load("[base]\n"
         "controlClass=CWOX_TLCView\n"
         "textColor=1,1,1\n"
         "itemHeight=22\n"
         "headerWOXTLCViewDib=dib2\n"
         "[derived]\n"
         "controlClass=cwox_tlcview\n"
         "baseTemplate=base\n"
         "textColor=2,2,2\n"
         "[button]\n"
         "controlClass=CWOX_UniButton\n"
         "backgroundColor=9,9,9\n"
         "[wrongBase]\n"
         "controlClass=CWOX_TLCView\n"
         "baseTemplate=button\n"
         "[loopA]\n"
         "controlClass=CWOX_TLCView\n"
         "baseTemplate=loopB\n"
         "childIndent=5\n"
         "[loopB]\n"
         "controlClass=CWOX_TLCView\n"
         "baseTemplate=loopA\n");
    WOXTLCViewTemplate derived{};
    ASSERT_TRUE(LoadWOXTLCViewTemplate(entry.get(), "derived", &derived));
    EXPECT_EQ(derived.crText, RGB(2, 2, 2));
    EXPECT_EQ(derived.nItemHeight, 22);
    EXPECT_EQ(DibName(derived.pHeaderDIB), "std.bmp"); // its own bitmap keys follow the base's
    WOXTLCViewTemplate wrong{};
    ASSERT_TRUE(LoadWOXTLCViewTemplate(entry.get(), "wrongBase", &wrong));
    EXPECT_EQ(wrong.crBackground, 0u);
    WOXTLCViewTemplate loop{};
    ASSERT_TRUE(LoadWOXTLCViewTemplate(entry.get(), "loopB", &loop));
    EXPECT_EQ(loop.nChildIndent, 5);
}

} // namespace
