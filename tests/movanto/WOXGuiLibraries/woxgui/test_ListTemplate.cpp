// List box templates read through the template cache: scroll-bar templates taken only from
// scroll bars of the right direction.
#include "WOXListTemplate.h"

#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ListTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterListBoxTemplateClass());
        ASSERT_TRUE(RegisterScrollBarTemplateClass());
    }
    const WOXListBoxTemplate& List(const char* name) const {
        return Rec<WOXListBoxTemplate>(name, "CWOX_ListBox");
    }
};

constexpr char kBars[] = "[vbar]\n"
                         "controlClass=CWOX_ScrollBar\n"
                         "options=WOXSB_OPT_INIT\n"
                         "flags=WOXSB_FLAG_VERTICAL\n"
                         "[hbar]\n"
                         "controlClass=CWOX_ScrollBar\n"
                         "options=WOXSB_OPT_INIT\n"
                         "flags=WOXSB_FLAG_HORIZONTAL\n"
                         "[button]\n"
                         "controlClass=CWOX_UniButton\n";

TEST_F(ListTemplate, ScrollBarTemplatesOfTheRightKindAreTakenOthersIgnoredMissingUnresolved) {
    struct Case {
        const char* list;
        const char* vertical; // value of "vScrollBar.template"
        const char* horizontal;
        const char* flags;
        bool resolved;
        const char* expectVertical; // section whose record is referred to, or nullptr
        const char* expectHorizontal;
    } cases[] = {
        {"both", "vbar", "hbar", "WOXL_FLG_WOX_VSCROLLBAR|WOXL_FLG_WOX_HSCROLLBAR", true, "vbar", "hbar"},
        {"buttonAsBar", "button", nullptr, "WOXL_FLG_WOX_VSCROLLBAR", true, nullptr, nullptr},
        {"wrongDirection", "hbar", "vbar", "WOXL_FLG_WOX_VSCROLLBAR|WOXL_FLG_WOX_HSCROLLBAR", true, nullptr,
         nullptr},
        {"missingHorizontal", nullptr, "nowhere", "WOXL_FLG_WOX_HSCROLLBAR", false, nullptr, nullptr},
        {"missingVertical", "nowhere", nullptr, "WOXL_FLG_WOX_VSCROLLBAR", false, nullptr, nullptr},
        {"flagNotSet", "nowhere", "hbar", "WOXL_FLG_REFLECT_TO_PARENT", true, nullptr, nullptr},
    };
    std::string text = kBars;
    for (const Case& c : cases) {
        text += std::string("[") + c.list +
                "]\ncontrolClass=CWOX_ListBox\noptions=WOXL_OPT_WOXSCROLLBARS\nflags=" + c.flags + "\n";
        if (c.vertical)
            text += std::string("vScrollBar.template=") + c.vertical + "\n";
        if (c.horizontal)
            text += std::string("hScrollBar.template=") + c.horizontal + "\n";
    }
    Load(text);
    for (const Case& c : cases) {
        EXPECT_EQ(Entry(c.list).resolved, c.resolved) << c.list;
        const WOXListBoxTemplate& list = List(c.list);
        EXPECT_EQ(list.vScrollBar.pRecord, c.expectVertical ? Entry(c.expectVertical).record : nullptr)
            << c.list;
        EXPECT_EQ(list.hScrollBar.pRecord, c.expectHorizontal ? Entry(c.expectHorizontal).record : nullptr)
            << c.list;
    }
}

TEST_F(ListTemplate, ColoursFontAndItemHeightBehindTheirOptions) {
    Load("[base]\n"
         "controlClass=CWOX_ListBox\n"
         "options=WOXL_OPT_SETCOLOR\n"
         "textColor=1,1,1\n"
         "selectedTextColor=2,2,2\n"
         "backgroundColor=3,3,3\n"
         "backgroundSelectedColor=4,4,4\n"
         "itemHeight=20\n"
         "[derived]\n"
         "controlClass=CWOX_ListBox\n"
         "baseTemplate=base\n"
         "optionsToAdd=WOXL_OPT_SETITEMHEIGHT|WOXL_OPT_SETFONT\n"
         "itemHeight=18\n"
         "font.name=List Face\n"
         "textColor=9,9,9\n");
    const WOXListBoxTemplate& base = List("base");
    EXPECT_EQ(base.crSelectedBackground, RGB(4, 4, 4));
    EXPECT_EQ(base.crSelectedText, RGB(2, 2, 2));
    EXPECT_EQ(base.nItemHeight, 0);
    const WOXListBoxTemplate& derived = List("derived");
    EXPECT_EQ(derived.nItemHeight, 18);
    EXPECT_STREQ(derived.font.lfFaceName, "List Face");
    EXPECT_EQ(derived.crText, RGB(9, 9, 9));
    EXPECT_EQ(derived.crBackground, RGB(3, 3, 3));
}

} // namespace
