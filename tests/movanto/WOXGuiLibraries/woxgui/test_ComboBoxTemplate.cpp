// Combo box and date field templates read through the template cache: the menu look copied only
// from menu templates, the owned break string, the references to custom, drop-down and spin
// templates.
#include "WOXComboBoxTemplate.h"

#include "WOXButtonTemplate.h"
#include "WOXEditTemplate.h"
#include "WOXKnobTemplate.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Checks the records that the template cache builds for combo boxes and date fields from
// descriptions given as text. SetUp also registers the menu, spin button and edit classes, because
// the sections under test refer to templates of those kinds. Each test loads one text and reads
// the records by section name, looking at what a derived section inherits, which keys need an
// option or flag before they are read, and whether a bad reference leaves the template unresolved.
class ComboBoxTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterComboBoxTemplateClass());
        ASSERT_TRUE(RegisterDateTimeTemplateClass());
        ASSERT_TRUE(RegisterMenuTemplateClass());
        ASSERT_TRUE(RegisterSpinButtonTemplateClass());
        ASSERT_TRUE(RegisterEditTemplateClass());
    }
    const WOXComboBoxTemplate& Combo(const char* name) const {
        return Rec<WOXComboBoxTemplate>(name, "CWOX_ComboBox");
    }
    const WOXDateTimeTemplate& Date(const char* name) const {
        return Rec<WOXDateTimeTemplate>(name, "CWOX_DateTimeCtrl");
    }
};

TEST_F(ComboBoxTemplate, DerivedComboKeepsItsBaseButAlignsBottomRightUnlessToldOtherwise) {
    // The derived section names options for its left pixels and menu colour and supplies those two
    // keys. The other values checked come from the base, apart from the menu alignment.
    Load("[base]\n"
         "controlClass=CWOX_ComboBox\n"
         "pressedComboBoxDib=dib1\n"
         "menuAlign=WOXCB_MENUALIGN_BOTTOMLEFT\n"
         "comboBoxFlags=WOXCB_FIXED_TEXT\n"
         "flags=WOXCB_LEAVE_SELECTION\n"
         "buttonFlags=WOXCB_DEFAULT_BUTTONFLAGS\n"
         "style=CBS_DROPDOWNLIST|WS_VSCROLL\n"
         "comboDIB.placement=0,0,80,20\n"
         "menuPopupFlagsToAdd=TPM_RIGHTALIGN\n"
         "[derived]\n"
         "controlClass=CWOX_ComboBox\n"
         "baseTemplate=base\n"
         "options=WOXCB_OPT_LEFTPIXELS|WOXCB_OPT_MENUCOLOR\n"
         "leftPixels=6\n"
         "backgroundSelectedColor=1,2,3\n");
    const WOXComboBoxTemplate& base = Combo("base");
    EXPECT_EQ(base.dwMenuAlign, WOXCB_MENUALIGN_BOTTOMLEFT);
    EXPECT_EQ(base.dwComboBoxFlags, 0x10u); // "flags" wins over "comboBoxFlags"
    EXPECT_EQ(base.dwButtonFlags, 0xE8100008u);
    EXPECT_EQ(base.dwStyle, static_cast<DWORD>(CBS_DROPDOWNLIST | WS_VSCROLL));
    EXPECT_EQ(DibName(base.pPressedDIB), "one.bmp");
    // The section names no highlight bitmap and still gets one.
    EXPECT_EQ(DibName(base.pHiliteDIB), "hilite.bmp");
    const WOXComboBoxTemplate& derived = Combo("derived");
    EXPECT_TRUE(Entry("derived").resolved);
    // The base says bottom left, but this value is not inherited: without a menuAlign key of its
    // own the derived record has the button's bottom right.
    EXPECT_EQ(derived.dwMenuAlign, WOXCB_MENUALIGN_BUTTONBOTTOMRIGHT);
    EXPECT_EQ(derived.dwComboBoxFlags, 0x10u);
    // The flags to add, unlike the alignment, do come from the base.
    EXPECT_EQ(derived.dwMenuPopupFlagsToAdd, static_cast<DWORD>(TPM_RIGHTALIGN));
    EXPECT_EQ(derived.nLeftPixels, 6);
    EXPECT_EQ(derived.crMenuSelectedBackground, RGB(1, 2, 3));
    EXPECT_TRUE(SameRect(derived.rcComboPlacement, RECT{0, 0, 80, 20}));
}

TEST_F(ComboBoxTemplate, MenuLookIsCopiedOnlyFromAMenuTemplate) {
    // Three combos with the same option differ only in what menuTemplate names: a menu, a button
    // or nothing that exists. The button's background of 1,1,1 must not turn up as a menu colour.
    Load("[look]\n"
         "controlClass=CWOX_Menu\n"
         "BkgColor=9,9,9\n"
         "TextHeight=15\n"
         "[notAMenu]\n"
         "controlClass=CWOX_UniButton\n"
         "backgroundColor=1,1,1\n"
         "[menuCombo]\n"
         "controlClass=CWOX_ComboBox\n"
         "options=WOXCB_OPT_MENUPROPS\n"
         "menuTemplate=look\n"
         "[buttonCombo]\n"
         "controlClass=CWOX_ComboBox\n"
         "options=WOXCB_OPT_MENUPROPS\n"
         "menuTemplate=notAMenu\n"
         "[missingCombo]\n"
         "controlClass=CWOX_ComboBox\n"
         "options=WOXCB_OPT_MENUPROPS\n"
         "menuTemplate=nowhere\n");
    EXPECT_EQ(Combo("menuCombo").menu.crBkg, RGB(9, 9, 9));
    EXPECT_EQ(Combo("menuCombo").menu.nTextHeight, 15);
    for (const char* name : {"buttonCombo", "missingCombo"}) {
        // A menu reference of the wrong class or to a missing section is passed over and does not
        // leave the combo unresolved.
        EXPECT_TRUE(Entry(name).resolved) << name;
        EXPECT_EQ(Combo(name).menu.crBkg, RGB(0, 48, 0)) << name; // the initial look
        EXPECT_EQ(Combo(name).menu.dwFlags, WOXM_DEFAULT_FLAGS) << name;
    }
}

TEST_F(ComboBoxTemplate, CustomTemplatesAndBreakStringBehindTheirOptions) {
    Load("[field]\n"
         "controlClass=CWOX_Edit\n"
         "[custom]\n"
         "controlClass=CWOX_ComboBox\n"
         "options=WOXCB_OPT_CUSTOMCOMBO|WOXCB_OPT_MENUBREAK\n"
         "custom.template=nowhere\n"
         "custom.edit=field\n"
         "custom.background.borders=2,2,2,2\n"
         "customBkgComboBoxDib=dib3\n"
         "menuBreakString=--\n"
         "[noBackground]\n"
         "controlClass=CWOX_ComboBox\n"
         "options=WOXCB_OPT_CUSTOMCOMBO|WOXCB_OPT_MENUBREAK\n"
         "customBkgComboBoxDib=dib3\n");
    const WOXComboBoxTemplate& custom = Combo("custom");
    EXPECT_TRUE(Entry("custom").resolved); // a missing custom template holds nothing back
    EXPECT_FALSE(custom.customTemplate.IsSet());
    EXPECT_EQ(custom.customEditTemplate.className, "CWOX_Edit");
    // The reference points to the very record held by the cache, not to a copy of it.
    EXPECT_EQ(custom.customEditTemplate.pRecord, Entry("field").record);
    EXPECT_EQ(custom.customBackground.borders.left, 2);
    EXPECT_EQ(DibName(custom.pCustomBackgroundDIB), "three.bmp");
    EXPECT_EQ(custom.menuBreakString, "--");
    // The option and the bitmap key are the same as above, but without custom.background.borders
    // the bitmap stays null.
    EXPECT_EQ(Combo("noBackground").pCustomBackgroundDIB, nullptr);
    // The menu break option is on, but with no key the string is empty.
    EXPECT_EQ(Combo("noBackground").menuBreakString, "");

    // The copy has its own text, so appending to it must leave the cached record at two dashes.
    // With a shared buffer the change would show in both.
    WOXComboBoxTemplate copy = custom;
    copy.menuBreakString += "changed";
    EXPECT_EQ(custom.menuBreakString, "--");
}

TEST_F(ComboBoxTemplate, DateFieldRefersToItsDropDownAndSpinTemplates) {
    Load("[arrow]\n"
         "controlClass=CWOX_UniButton\n"
         "[updown]\n"
         "controlClass=CWOX_SpinButtonCtrl\n"
         "[date]\n"
         "controlClass=CWOX_DateTimeCtrl\n"
         "backgroundDateTimeDib=dib2\n"
         "options=WOXDTC_OPTION_INIT|WOXDTC_OPTION_BACKGROUND|WOXDTC_OPTION_NONCLIENTEDGE\n"
         "flags=WOXDTC_FLAG_CUSTOMDROPDOWN|WOXDTC_FLAG_CUSTOMSPIN\n"
         "dropdown.template=arrow\n"
         "spin.template=updown\n"
         "background.borders=3,3,3,3\n"
         "nonclientedge=1,1,1,1\n"
         "nonClientEdge=5,5,5,5\n"
         "[broken]\n"
         "controlClass=CWOX_DateTimeCtrl\n"
         "baseTemplate=date\n"
         "spin.template=nowhere\n"
         "[ungated]\n"
         "controlClass=CWOX_DateTimeCtrl\n"
         "spin.template=nowhere\n");
    const WOXDateTimeTemplate& date = Date("date");
    EXPECT_TRUE(Entry("date").resolved);
    // Both custom flags together; they make the drop-down and spin references be read.
    EXPECT_EQ(date.dwFlags, 3u);
    // As is asked for a record type together with its class name, and both references must match
    // the class of the section they name.
    EXPECT_NE(date.dropDownTemplate.As<WOXUniButtonTemplate>("CWOX_UniButton"), nullptr);
    EXPECT_NE(date.spinTemplate.As<WOXSpinButtonTemplate>("CWOX_SpinButtonCtrl"), nullptr);
    EXPECT_EQ(date.background.borders.right, 3);
    // Two keys that differ only in case are given different values, so a result of 1 and not 5
    // shows which was read.
    EXPECT_EQ(date.rcNonClientEdge.left, 1); // the key is written in small letters only
    EXPECT_EQ(DibName(date.pBackgroundDIB), "two.bmp");
    EXPECT_EQ(date.nControlDefaults[2], 101);
    // A missing reference leaves the base's in place but the template unresolved.
    EXPECT_FALSE(Entry("broken").resolved);
    EXPECT_EQ(Date("broken").spinTemplate.pRecord, Entry("updown").record);
    // With no flags and no base the same missing name is not looked up, so the template is
    // resolved.
    EXPECT_TRUE(Entry("ungated").resolved);
}

} // namespace
