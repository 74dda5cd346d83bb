// Edit and rich-text field templates read through the template cache; the option names of the
// text-entry and list records checked against the name table.
#include "WOXEditTemplate.h"

#include "WOXComboBoxTemplate.h"
#include "WOXListTemplate.h"
#include "WOXMenuTemplate.h"
#include "WOXStringAndIntTable.h"
#include "WOXTreeListTemplate.h"
#include "test_FaderTemplateCases.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Registers the edit, rich-text and scroll bar classes, so that sections naming them in
// controlClass are read by the cache during Load. The scroll bar class is needed because the edit
// and rich-text sections refer to scroll bar sections by name. The list, date and combo readers
// are not registered here and are called directly.
class EditTemplate : public templatetest::SkinTest {
protected:
    // The base set-up must run first. A failed ASSERT here makes gtest skip the test body, so no
    // test runs with a class missing.
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterEditTemplateClass());
        ASSERT_TRUE(RegisterRichEditTemplateClass());
        ASSERT_TRUE(RegisterScrollBarTemplateClass());
    }
    // The record type and the class name belong together: a new accessor must name the class whose
    // reader fills that type.
    const WOXEditTemplate& Edit(const char* name) const { return Rec<WOXEditTemplate>(name, "CWOX_Edit"); }
    const WOXRichEditTemplate& Rich(const char* name) const {
        return Rec<WOXRichEditTemplate>(name, "CWOX_RichEditCtrlEx");
    }
};

// Template texts write options by name and the table turns each name into a number, while the code
// tests the constants. If the two disagreed, an option in a text would switch on a different bit
// or none. A new option needs a row here.
TEST(TextControlTemplateNames, OptionBitsAgreeWithTheNameTable) {
    // Fatal on failure, since each row below goes through this pointer.
    ASSERT_NE(g_pWOXStringAndIntTable, nullptr);
    struct Name {
        const char* name;
        DWORD value;
    } names[] = {
        {"WOXE_OPT_CUSTOMCOLORS", WOXE_OPT_CUSTOMCOLORS},
        {"WOXE_OPT_BORDERINDENT", WOXE_OPT_BORDERINDENT},
        {"WOXE_OPT_LEVELDISPLAY", WOXE_OPT_LEVELDISPLAY},
        {"WOXE_OPT_FONTINDIRECT", WOXE_OPT_FONTINDIRECT},
        {"WOXE_OPT_SCROLLBARSIZE", WOXE_OPT_SCROLLBARSIZE},
        {"WOXE_OPT_WOXSCROLLBARH", WOXE_OPT_WOXSCROLLBARH},
        {"WOXE_OPT_WOXSCROLLBARV", WOXE_OPT_WOXSCROLLBARV},
        {"WOXE_OPT_NONCLIENTEDGE", WOXE_OPT_NONCLIENTEDGE},
        {"WOXE_OPT_BACKGROUND", WOXE_OPT_BACKGROUND},
        {"WOXRE_OPT_INIT", WOXRE_OPT_INIT},
        {"WOXRE_OPT_WOXSCROLLBARH", WOXRE_OPT_WOXSCROLLBARH},
        {"WOXRE_OPT_WOXSCROLLBARV", WOXRE_OPT_WOXSCROLLBARV},
        {"WOXRE_OPT_BACKGROUNDCOLOR", WOXRE_OPT_BACKGROUNDCOLOR},
        {"WOXL_OPT_SETCOLOR", WOXL_OPT_SETCOLOR},
        {"WOXL_OPT_SETFONT", WOXL_OPT_SETFONT},
        {"WOXL_OPT_WOXSCROLLBARS", WOXL_OPT_WOXSCROLLBARS},
        {"WOXL_OPT_SETITEMHEIGHT", WOXL_OPT_SETITEMHEIGHT},
        {"WOXL_FLG_WOX_VSCROLLBAR", WOXL_FLG_WOX_VSCROLLBAR},
        {"WOXL_FLG_WOX_HSCROLLBAR", WOXL_FLG_WOX_HSCROLLBAR},
        {"WOXSB_OPT_INIT", WOXSB_OPT_INIT},
        {"WOXSB_OPT_BUTTONLESS", WOXSB_OPT_BUTTONLESS},
        {"WOXSB_OPT_BUTTONMORE", WOXSB_OPT_BUTTONMORE},
        {"WOXSB_OPT_FADERSCROLL", WOXSB_OPT_FADERSCROLL},
        {"WOXSB_OPT_STATICLESS", WOXSB_OPT_STATICLESS},
        {"WOXSB_OPT_STATICMORE", WOXSB_OPT_STATICMORE},
        {"WOXSB_FLAG_HORIZONTAL", WOXSB_FLAG_HORIZONTAL},
        {"WOXSB_FLAG_VERTICAL", WOXSB_FLAG_VERTICAL},
        {"WOXDTC_OPTION_INIT", WOXDTC_OPTION_INIT},
        {"WOXDTC_OPTION_SETFONT", WOXDTC_OPTION_SETFONT},
        {"WOXDTC_OPTION_BACKGROUND", WOXDTC_OPTION_BACKGROUND},
        {"WOXDTC_OPTION_NONCLIENTEDGE", WOXDTC_OPTION_NONCLIENTEDGE},
        {"WOXDTC_FLAG_CUSTOMDROPDOWN", WOXDTC_FLAG_CUSTOMDROPDOWN},
        {"WOXDTC_FLAG_CUSTOMSPIN", WOXDTC_FLAG_CUSTOMSPIN},
        {"WOXCB_OPT_MENUCOLOR", WOXCB_OPT_MENUCOLOR},
        {"WOXCB_OPT_DISTEXTCOLOR", WOXCB_OPT_DISTEXTCOLOR},
        {"WOXCB_OPT_CHANGEFONT", WOXCB_OPT_CHANGEFONT},
        {"WOXCB_OPT_SETDISABLED", WOXCB_OPT_SETDISABLED},
        {"WOXCB_OPT_MOUSEOVERSTATE", WOXCB_OPT_MOUSEOVERSTATE},
        {"WOXCB_OPT_CUSTOMCOMBO", WOXCB_OPT_CUSTOMCOMBO},
        {"WOXCB_OPT_BUTTONTEXTCOLOR", WOXCB_OPT_BUTTONTEXTCOLOR},
        {"WOXCB_OPT_LEFTPIXELS", WOXCB_OPT_LEFTPIXELS},
        {"WOXCB_OPT_BUTTONTEXTOFFSET", WOXCB_OPT_BUTTONTEXTOFFSET},
        {"WOXCB_OPT_MENUBREAK", WOXCB_OPT_MENUBREAK},
        {"WOXCB_OPT_MENUPROPS", WOXCB_OPT_MENUPROPS},
        {"WOXCB_MENUALIGN_BUTTONBOTTOMRIGHT", WOXCB_MENUALIGN_BUTTONBOTTOMRIGHT},
        {"WOXCB_MENUALIGN_BOTTOMLEFT", WOXCB_MENUALIGN_BOTTOMLEFT},
        {"WOXM_FLG_OWNERDRAW", WOXM_FLG_OWNERDRAW},
        {"WOXM_FLG_CUSTOMBKGND", WOXM_FLG_CUSTOMBKGND},
        {"WOXM_DEFAULT_FLAGS", WOXM_DEFAULT_FLAGS},
        {"WOXTV_ENABLEKEYBOARD", WOXTV_ENABLEKEYBOARD},
        {"WOXTV_VARIABLEITEMHEIGHT", WOXTV_VARIABLEITEMHEIGHT},
        {"WOXTV_MULTISELECT_MOUSE", WOXTV_MULTISELECT_MOUSE},
        {"WOXTV_DYNAMIC_WINCONTROLS", WOXTV_DYNAMIC_WINCONTROLS},
        {"WOXTVX_CUSTOM_WINCONTROLS", WOXTVX_CUSTOM_WINCONTROLS},
    };
    // The cast gives both sides the same unsigned type. The name is printed because a bare number
    // would not tell which row failed.
    for (const Name& n : names)
        EXPECT_EQ(static_cast<DWORD>(g_pWOXStringAndIntTable->GetValue(n.name)), n.value) << n.name;
}

// The six readers share one calling pattern, so each is wrapped in a lambda that fixes the section
// "t" and its own record and leaves the reader and the cache entry open. The shared helper can
// then vary those two for all six.
TEST_F(EditTemplate, EveryTextControlReaderRefusesNullArgumentsAndAMissingNameTable) {
    Load("[t]\nflags=WOXE_FLOAT_EDIT\n"); // no class: read here by hand
    WOXEditTemplate edit;
    WOXRichEditTemplate rich;
    WOXListBoxTemplate list;
    WOXScrollBarTemplate bar;
    WOXDateTimeTemplate date;
    WOXComboBoxTemplate combo;
    templatetest::ExpectReadersRefuseNullArgumentsAndAMissingNameTable(
        entry.get(), {
                         {"edit", [&](auto* r, auto* e) { return ReadEditTemplate(r, "t", &edit, e); }},
                         {"rich", [&](auto* r, auto* e) { return ReadRichEditTemplate(r, "t", &rich, e); }},
                         {"list", [&](auto* r, auto* e) { return ReadListBoxTemplate(r, "t", &list, e); }},
                         {"bar", [&](auto* r, auto* e) { return ReadScrollBarTemplate(r, "t", &bar, e); }},
                         {"date", [&](auto* r, auto* e) { return ReadDateTimeTemplate(r, "t", &date, e); }},
                         {"combo", [&](auto* r, auto* e) { return ReadComboBoxTemplate(r, "t", &combo, e); }},
                     });
    CWOXIniFileReader* reader = entry->GetReader();
    // Up to this point only the "edit" lambda has been given this record, so the value shows that
    // the helper's calls include a successful read: WOXE_FLOAT_EDIT in section "t" arrives as
    // 0x400.
    EXPECT_EQ(edit.dwFlags, 0x400u);
    // A null section name and a null record are tried separately, because the lambdas above fix
    // both.
    EXPECT_FALSE(ReadEditTemplate(reader, nullptr, &edit, entry.get()));
    EXPECT_FALSE(ReadComboBoxTemplate(reader, "t", nullptr, entry.get()));
}

// Three sections show the order of precedence. "framed" builds its frame from placement and
// margins, "overridden" inherits that and replaces two parts through background keys, and
// "ungated" has the same frame keys without WOXE_OPT_BACKGROUND, so they are ignored.
TEST_F(EditTemplate, FrameFromPlacementAndMarginsUnlessTheBackgroundFamilySaysOtherwise) {
    Load("[framed]\n"
         "controlClass=CWOX_Edit\n"
         "options=WOXE_OPT_BACKGROUND\n"
         "framePlacement=0,0,40,20\n"
         "frameMargins=4,4,4,4\n"
         "[overridden]\n"
         "controlClass=CWOX_Edit\n"
         "baseTemplate=framed\n"
         "background.center=WOXDIB_IMG_TILEX\n"
         "background.source=0,20,40,40\n"
         "[ungated]\n"
         "controlClass=CWOX_Edit\n"
         "framePlacement=0,0,40,20\n"
         "frameMargins=4,4,4,4\n");
    const WOXBitmapPaintInfo& framed = Edit("framed").frame;
    EXPECT_TRUE(SameRect(framed.source, RECT{0, 0, 40, 20}));
    EXPECT_TRUE(SameRect(framed.borders, RECT{4, 4, 4, 4}));
    // These four are the drawing modes of the sides, not coordinates; the side widths are in
    // borders. A frame built from placement and margins keeps its sides unstretched and stretches
    // only the centre.
    for (int32_t mode : {framed.left, framed.top, framed.right, framed.bottom})
        EXPECT_EQ(mode, WOXDIB_IMG_NOSTRETCH);
    EXPECT_EQ(framed.center, WOXDIB_IMG_STRETCH);
    EXPECT_EQ(framed.ROP, static_cast<uint32_t>(SRCCOPY));
    const WOXBitmapPaintInfo& overridden = Edit("overridden").frame;
    // The option itself is inherited too: "overridden" has no options key, yet its background keys
    // are read. Only what it names changes: the centre goes from stretched to tiled and the source
    // from 0,0,40,20 to 0,20,40,40, while the margins of 4 stay.
    EXPECT_EQ(overridden.center, WOXDIB_IMG_TILEX);
    EXPECT_TRUE(SameRect(overridden.source, RECT{0, 20, 40, 40}));
    EXPECT_TRUE(SameRect(overridden.borders, RECT{4, 4, 4, 4}));
    const WOXBitmapPaintInfo& ungated = Edit("ungated").frame;
    // Without the option the frame keeps an empty source and an unstretched centre, although both
    // frame keys are present.
    EXPECT_TRUE(SameRect(ungated.source, RECT{}));
    EXPECT_EQ(ungated.center, WOXDIB_IMG_NOSTRETCH);
    // The background picture does not depend on the option: this section names neither, and the
    // record still has one.
    EXPECT_EQ(DibName(Edit("ungated").pBackgroundDIB), "std.bmp");
}

// A scroll bar template that cannot be found does not stop the section from being read. The
// reference is left unset, the other keys are still stored, and the entry is marked unresolved.
// "nowhere" names no section and stands for that case throughout.
TEST_F(EditTemplate, ScrollBarTemplatesFoundOrClearedWithTheTemplateUnresolved) {
    Load("[hbar]\n"
         "controlClass=CWOX_ScrollBar\n"
         "[edit]\n"
         "controlClass=CWOX_Edit\n"
         "options=WOXE_OPT_WOXSCROLLBARH|WOXE_OPT_WOXSCROLLBARV|WOXE_OPT_SCROLLBARSIZE\n"
         "sizeScrollBars=12,14\n"
         "scrollBarH.template=hbar\n"
         "scrollBarH.offset=0,-12,0,0\n"
         "scrollBarH.style=WS_CHILD|SBS_HORZ\n"
         "scrollBarV.template=nowhere\n"
         "scrollBarV.exstyle=WS_EX_TRANSPARENT\n"
         "[rich]\n"
         "controlClass=CWOX_RichEditCtrlEx\n"
         "options=WOXRE_OPT_INIT|WOXRE_OPT_WOXSCROLLBARV|WOXRE_OPT_BACKGROUNDCOLOR\n"
         "flags=WOXRE_FLAG_USEWOXSCROLLBARS\n"
         "sizeScrollBars=10,10\n"
         "colorBackground=1,2,3\n"
         "scrollBarV.template=hbar\n"
         "scrollBarV.style=WS_CHILD|SBS_VERT\n"
         "scrollBarH.template=nowhere\n"
         "[richMissing]\n"
         "controlClass=CWOX_RichEditCtrlEx\n"
         "options=WOXRE_OPT_WOXSCROLLBARH\n"
         "scrollBarH.template=nowhere\n");
    const WOXEditTemplate& edit = Edit("edit");
    // One missing reference is enough: the horizontal template is found, the vertical one is not,
    // and the whole entry counts as unresolved.
    EXPECT_FALSE(Entry("edit").resolved);
    EXPECT_EQ(edit.szScrollBars.cx, 12);
    // Compares pointers: the reference leads to the very record the cache holds for "hbar", not to
    // a copy.
    EXPECT_EQ(edit.scrollBarH.tmpl.As<WOXScrollBarTemplate>("CWOX_ScrollBar"), Entry("hbar").record);
    // The offset is read as left, top, right, bottom, so the second number is the top, and its
    // minus sign is kept.
    EXPECT_EQ(edit.scrollBarH.rcOffset.top, -12);
    EXPECT_EQ(edit.scrollBarH.dwStyle, static_cast<DWORD>(WS_CHILD | SBS_HORZ));
    // The missing template clears only the reference; the extended style beside it is still read.
    EXPECT_FALSE(edit.scrollBarV.tmpl.IsSet());
    EXPECT_EQ(edit.scrollBarV.dwExStyle, static_cast<DWORD>(WS_EX_TRANSPARENT));

    const WOXRichEditTemplate& rich = Rich("rich");
    EXPECT_TRUE(Entry("rich").resolved); // the horizontal keys are not read without their option
    EXPECT_EQ(rich.dwFlags, 1u);
    EXPECT_EQ(rich.crBackground, RGB(1, 2, 3));
    // The rich-text record holds the reference directly and the style in a field of its own, where
    // the edit record groups both under one scroll bar member.
    EXPECT_EQ(rich.scrollBarV.pRecord, Entry("hbar").record);
    EXPECT_EQ(rich.dwScrollBarVStyle, static_cast<DWORD>(WS_CHILD | SBS_VERT));
    EXPECT_FALSE(rich.scrollBarH.IsSet());
    // The counterpart of "rich": the same missing name, this time with the horizontal option set,
    // so the key is read and the entry stays unresolved.
    EXPECT_FALSE(Entry("richMissing").resolved);
}

// Each row gives an option, the keys that depend on it, and a check that is true once those keys
// have reached the record. The values must differ from what a record holds when the keys are
// skipped, or the check could not tell the two cases apart.
TEST_F(EditTemplate, KeysAreReadOnlyWithTheirOption) {
    templatetest::ExpectKeysReadOnlyWithTheirOption<WOXEditTemplate>(
        "CWOX_Edit",
        {
            {"WOXE_OPT_CUSTOMCOLORS", "textColor=1,0,0\nbackgroundColor=0,1,0\ndialogColor=0,0,1\n",
             [](const WOXEditTemplate& r) {
                 // Each colour uses a different channel, so swapped fields or a reversed byte
                 // order would fail the check.
                 return r.crText == RGB(1, 0, 0) && r.crBackground == RGB(0, 1, 0) &&
                        r.crDialog == RGB(0, 0, 1);
             }},
            {"WOXE_OPT_BORDERINDENT", "border=1,2,3,4\n",
             [](const WOXEditTemplate& r) { return r.rcBorder.top == 2; }},
            {"WOXE_OPT_FONTINDIRECT", "font.name=Face\nfont.height=13\n",
             [](const WOXEditTemplate& r) { return r.font.lfHeight == 13; }},
            {"WOXE_OPT_NONCLIENTEDGE", "nonClientEdge=2,2,2,2\n",
             [](const WOXEditTemplate& r) { return r.rcNonClientEdge.left == 2; }},
            {"WOXE_OPT_LEVELDISPLAY", "levelDisplayColor=5,5,5\nlevelOffset=70000\nlevelBarHeight=-3\n",
             [](const WOXEditTemplate& r) {
                 // The level offset is cut to 16 bits: 70000 - 65536 = 4464. The bar height keeps
                 // its sign, so -3 comes back as -3.
                 return r.crLevelDisplay == RGB(5, 5, 5) && r.nLevelOffset == 4464 && r.nLevelBarHeight == -3;
             }},
        },
        [this](const std::string& text) { Load(text); },
        [this](const char* name) -> const WOXEditTemplate& { return Edit(name); });
}

} // namespace
