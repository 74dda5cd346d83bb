// Button templates read through the template cache: base templates, option-gated keys, the owned
// multiple text format.
#include "WOXButtonTemplate.h"

#include "WOXStringAndIntTable.h"
#include "WOXTextFormat.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// The empty body only gives these cases a suite name of their own; the shared skin fixture does
// the set-up.
class ButtonTemplate : public templatetest::SkinTest {};

TEST_F(ButtonTemplate, OptionBitsAgreeWithTheNameTable) {
    // The loop below goes through this global pointer, so a missing table has to end the case
    // here.
    ASSERT_NE(g_pWOXStringAndIntTable, nullptr);
    // Pairs the spelling used in template text with the constant used in code. If the two drifted
    // apart, an options line would set a different bit from the one the reader tests, and keys
    // would be skipped or read without any error. A new option belongs in this list too.
    struct Name {
        const char* name;
        DWORD value;
    } names[] = {
        {"WOXB_OPT_STYLEEX", WOXB_OPT_STYLEEX},
        {"WOXB_OPT_PREGENERIC", WOXB_OPT_PREGENERIC},
        {"WOXB_OPT_PREGENERICSTRUCT", WOXB_OPT_PREGENERICSTRUCT},
        {"WOXB_OPT_SETFONT", WOXB_OPT_SETFONT},
        {"WOXB_OPT_TEXTOFFSET", WOXB_OPT_TEXTOFFSET},
        {"WOXB_OPT_MINTEXTEXT", WOXB_OPT_MINTEXTEXT},
        {"WOXB_OPT_MAXTEXTEXT", WOXB_OPT_MAXTEXTEXT},
        {"WOXB_OPT_TEXTCOLOR", WOXB_OPT_TEXTCOLOR},
        {"WOXB_OPT_SECONDDIB", WOXB_OPT_SECONDDIB},
        {"WOXB_OPT_THIRDDIB", WOXB_OPT_THIRDDIB},
        {"WOXB_OPT_MARKERDIB", WOXB_OPT_MARKERDIB},
        {"WOXB_OPT_BORDERSTYLESTRUCT", WOXB_OPT_BORDERSTYLESTRUCT},
        {"WOXB_OPT_SETMARKER", WOXB_OPT_SETMARKER},
        {"WOXB_OPT_DISABLEDDIBS", WOXB_OPT_DISABLEDDIBS},
        {"WOXB_OPT_ANIMATIONDIBS", WOXB_OPT_ANIMATIONDIBS},
        {"WOXB_OPT_HANDLEKEYS", WOXB_OPT_HANDLEKEYS},
        {"WOXB_OPT_TEXTFORMAT", WOXB_OPT_TEXTFORMAT},
        {"WOXB_OPT_SETANIMATION", WOXB_OPT_SETANIMATION},
        {"WOXB_OPT_MARKUPTEXTFORMAT", WOXB_OPT_MARKUPTEXTFORMAT},
        {"WOXB_OPT_SETICONDIB", WOXB_OPT_SETICONDIB},
        {"WOXB_OPT_SETICONOFFSET", WOXB_OPT_SETICONOFFSET},
        {"WOXB_OPT_SETICONINDEX", WOXB_OPT_SETICONINDEX},
        {"WOXB_OPT_SETICONANIMATION", WOXB_OPT_SETICONANIMATION},
        {"WOXB_OPT_MOUSEOVERDIBS", WOXB_OPT_MOUSEOVERDIBS},
        {"WOXB_DIB_PRESSED", WOXB_DIB_PRESSED},
        {"WOXB_DIB_MOUSEOVER", WOXB_DIB_MOUSEOVER},
        {"WOXS_OPT_SETFONT", WOXS_OPT_SETFONT},
        {"WOXS_OPT_SETICONDIB", WOXS_OPT_SETICONDIB},
        {"WOXS_OPT_SETDRAWTEXTFLAGS", WOXS_OPT_SETDRAWTEXTFLAGS},
        {"WOXS_OPT_SETICONANIMATION", WOXS_OPT_SETICONANIMATION},
        {"WOXCOLF_OPT_GRAPHICS", WOXCOLF_OPT_GRAPHICS},
        {"WOXCOLF_OPT_FRAMEMARGINS", WOXCOLF_OPT_FRAMEMARGINS},
        {"WOXCOLF_OPT_TRANSPARENCY", WOXCOLF_OPT_TRANSPARENCY},
        {"WOXCOLF_FLG_GRAPHIC", WOXCOLF_FLG_GRAPHIC},
        {"WOXCOLF_FLG_GENERICDRAWING", WOXCOLF_FLG_GENERICDRAWING},
        {"WOXBDLG_OPT_PREINITGENERIC", WOXBDLG_OPT_PREINITGENERIC},
        {"WOXBDLG_OPT_INIT", WOXBDLG_OPT_INIT},
        {"WOXBDLG_OPT_BACKGROUNDDIB", WOXBDLG_OPT_BACKGROUNDDIB},
        {"WOXBDLG_OPT_CAPTIONFONT", WOXBDLG_OPT_CAPTIONFONT},
        {"WOXBDLG_OPT_CAPTIONBARHEIGHT", WOXBDLG_OPT_CAPTIONBARHEIGHT},
        {"WOXBDLG_OPT_REGIONDIB", WOXBDLG_OPT_REGIONDIB},
        {"WOXBDLG_OPT_REGIONCORNERS", WOXBDLG_OPT_REGIONCORNERS},
        {"WOXBDLG_OPT_REGIONPOINTS", WOXBDLG_OPT_REGIONPOINTS},
        {"WOXBDLG_OPT_DARKEN_SURFACE", WOXBDLG_OPT_DARKEN_SURFACE},
    };
    // The cast compares both sides as unsigned bits, and the streamed name tells which pair
    // disagrees.
    for (const Name& n : names)
        EXPECT_EQ(static_cast<DWORD>(g_pWOXStringAndIntTable->GetValue(n.name)), n.value) << n.name;
}

TEST_F(ButtonTemplate, DerivedTemplateDrawsWithItsBasesBitmapsAndOverridesItsOwnKeys) {
    // The two sections spell the control class in different case and still count as the same
    // class, which a base template needs.
    Load("[Derived]\n"
         "controlClass=cwox_unibutton\n"
         "baseTemplate=base\n"
         "standardButtonDib=dib3\n"
         "optionsToAdd=WOXB_OPT_TEXTCOLOR\n"
         "textColor=1,2,3\n"
         "font.name=Ignored\n"
         "[base]\n"
         "controlClass=CWOX_UNIBUTTON\n"
         "standardButtonDib=dib1\n"
         "options=WOXB_OPT_SETFONT\n"
         "optionsToRemove=WOXB_OPT_SETFONT\n"
         "font.name=Base Face\n"
         "flags=WOXB_RADIO\n"
         "placement=0,0,40,20\n"
         "textColor=9,9,9\n");
    // Derived comes first in the file; the resolution passes give it its base.
    WOXControlTemplateEntry derived = Entry("Derived");
    EXPECT_TRUE(derived.resolved);
    const WOXUniButtonTemplate& base = Button("base");
    const WOXUniButtonTemplate& d = Button("Derived");
    EXPECT_EQ(DibName(base.pStandardDIB), "one.bmp");
    EXPECT_EQ(DibName(d.pStandardDIB), "one.bmp"); // its own bitmap key is overwritten by the copy
    // No key in the text names a pressed or a second bitmap, yet the derived record holds both.
    EXPECT_EQ(DibName(d.pPressedDIB), "press.bmp");
    EXPECT_EQ(DibName(d.pSecondDIB), "disabled.bmp");
    EXPECT_EQ(base.dwOptions, 0u); // replaced, then the removed bit cleared
    EXPECT_EQ(base.crText, 0u);    // read only with WOXB_OPT_TEXTCOLOR
    // The base ends with no options, so optionsToAdd starts from 0 and leaves just this bit. That
    // bit then lets the derived textColor be read, although the same key in the base was passed
    // over.
    EXPECT_EQ(d.dwOptions, WOXB_OPT_TEXTCOLOR);
    EXPECT_EQ(d.crText, RGB(1, 2, 3));
    // WOXB_RADIO has the value 0x10; the derived section has no flags key and takes it from the
    // base.
    EXPECT_EQ(d.dwFlags, 0x10u);
    EXPECT_TRUE(SameRect(d.rcPlacement, RECT{0, 0, 40, 20}));
    // Neither section has a key for the highlight rectangle; it follows the placement.
    EXPECT_TRUE(SameRect(d.rcHilitePlacement, RECT{0, 0, 40, 20}));
    EXPECT_STREQ(d.font.lfFaceName, ""); // no WOXB_OPT_SETFONT: the font keys are not read
}

TEST_F(ButtonTemplate, MissingBaseOrBaseOfAnotherClassLeavesTheTemplateUnresolved) {
    // The static template stands first and is valid by itself, so wrongClass can fail only because
    // of the class of its base and not because of the order of the sections.
    Load("[stat]\n"
         "controlClass=CWOX_Static\n"
         "textColor=5,5,5\n"
         "[wrongClass]\n"
         "controlClass=CWOX_UniButton\n"
         "baseTemplate=stat\n"
         "flags=WOXB_MULTILINE\n"
         "[absent]\n"
         "controlClass=CWOX_UniButton\n"
         "baseTemplate=nowhere\n"
         "backgroundColor=7,8,9\n");
    // Unresolved does not mean unreadable: the entries can still be fetched, and the checks below
    // find their own keys in them.
    for (const char* name : {"wrongClass", "absent"})
        EXPECT_FALSE(Entry(name).resolved) << name;
    // WOXB_MULTILINE has the value 0x40.
    EXPECT_EQ(Button("wrongClass").dwFlags, 0x40u); // its own keys, nothing of the static
    EXPECT_EQ(Button("wrongClass").crText, 0u);
    // The base does not exist at all, and the template's own colour is read all the same.
    EXPECT_EQ(Button("absent").crBackground, RGB(7, 8, 9));
    EXPECT_TRUE(Entry("stat").resolved);
}

// Each key group is read only when its option bit is set.
TEST_F(ButtonTemplate, KeysAreReadOnlyWithTheirOption) {
    using Check = std::function<bool(const WOXUniButtonTemplate&)>;
    // One option, the keys it guards and a check of the result. The check must be true once the
    // keys are read and false for a record that never read them, so a new case needs a value that
    // differs from the default. It must also bear unset fields: the check for the multiple text
    // format tests the pointer before it calls Get.
    struct Case {
        const char* option;
        const char* keys;
        Check read;
    } cases[] = {
        {"WOXB_OPT_STYLEEX", "styleEx=WS_EX_TOPMOST\n",
         [](const WOXUniButtonTemplate& r) { return r.dwStyleEx == static_cast<DWORD>(WS_EX_TOPMOST); }},
        {"WOXB_OPT_SECONDDIB", "secondDibPlacement=1,1,2,2\n",
         [](const WOXUniButtonTemplate& r) { return r.rcSecondPlacement.right == 2; }},
        {"WOXB_OPT_PREGENERIC", "genericOffset=1,2,3,4\ngenericType=WOXB_RADIO\n",
         [](const WOXUniButtonTemplate& r) {
             // The four numbers fill left, top, right and bottom, so 4 is the bottom; the type is
             // given by name and read as 0x10.
             return r.rcGenericOffset.bottom == 4 && r.dwGenericType == 0x10;
         }},
        {"WOXB_OPT_PREGENERICSTRUCT", "genericDrawing.borders=3,3,3,3\n",
         [](const WOXUniButtonTemplate& r) { return r.genericDrawing.borders.left == 3; }},
        {"WOXB_OPT_SETFONT", "font.name=Face\nfont.height=11\n",
         [](const WOXUniButtonTemplate& r) { return r.font.lfHeight == 11; }},
        {"WOXB_OPT_TEXTFORMAT", "textFormat=DT_CENTER\n",
         [](const WOXUniButtonTemplate& r) { return r.dwTextFormat == static_cast<DWORD>(DT_CENTER); }},
        {"WOXB_OPT_MAXTEXTEXT", "maximumTextExtend=80,12\n",
         [](const WOXUniButtonTemplate& r) {
             return r.szMaxTextExtent.cx == 80 && r.szMaxTextExtent.cy == 12;
         }},
        {"WOXB_OPT_BORDERSTYLESTRUCT", "borderStyle.nBorder=2\nborderStyle.borderColor=1,0,0\n",
         [](const WOXUniButtonTemplate& r) { return r.nBorderCount == 2 && r.crBorder == RGB(1, 0, 0); }},
        {"WOXB_OPT_MARKERDIB", "markerButtonDib=dib2\nmarkerPlacement=0,0,5,5\n",
         [](const WOXUniButtonTemplate& r) { return DibName(r.pMarkerDIB) == "two.bmp"; }},
        {"WOXB_OPT_MOUSEOVERDIBS", "hoverDIBIndex=WOXB_DIB_MOUSEOVER\n",
         [](const WOXUniButtonTemplate& r) { return r.nHoverDIBIndex == WOXB_DIB_MOUSEOVER; }},
        {"WOXB_OPT_DISABLEDDIBS", "disabledCheckedDIBIndex=WOXB_DIB_PRESSED\n",
         [](const WOXUniButtonTemplate& r) { return r.nDisabledCheckedDIBIndex == WOXB_DIB_PRESSED; }},
        {"WOXB_OPT_SETANIMATION", "animationType=1,2,3,4\n",
         [](const WOXUniButtonTemplate& r) { return r.dwAnimationType[3] == 4; }},
        {"WOXB_OPT_SETICONINDEX", "iconIndex=6\n",
         [](const WOXUniButtonTemplate& r) { return r.dwIconIndex == 6; }},
        {"WOXB_OPT_SETICONANIMATION", "iconAnimation=1,2,3,4\n",
         [](const WOXUniButtonTemplate& r) { return r.iconAnimation.nFourth == 4; }},
        {"WOXB_OPT_MARKUPTEXTFORMAT", "multiFormat01.default.index=2\n",
         [](const WOXUniButtonTemplate& r) { return r.pMultiFormat && r.pMultiFormat->Get(2) != nullptr; }},
    };
    // Collects all sections into one text, so the skin is loaded once and the templates are read
    // side by side.
    std::string text;
    for (const Case& c : cases) {
        // Both sections of a pair hold the same keys and differ only in the options line, so a
        // different result can come only from the option bit. For WOXB_OPT_SETICONINDEX, the first
        // section yields icon index 6 and the second does not.
        text += std::string("[with ") + c.option + "]\ncontrolClass=CWOX_UniButton\noptions=" + c.option +
                "\n" + c.keys;
        text += std::string("[without ") + c.option + "]\ncontrolClass=CWOX_UniButton\n" + c.keys;
    }
    Load(text);
    for (const Case& c : cases) {
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str is valid throughout the lookup.
        EXPECT_TRUE(c.read(Button((std::string("with ") + c.option).c_str()))) << c.option;
        EXPECT_FALSE(c.read(Button((std::string("without ") + c.option).c_str()))) << c.option;
    }
}

TEST_F(ButtonTemplate, IconBitmapComesOnlyWithAPlacement) {
    Load("[placed]\n"
         "controlClass=CWOX_UniButton\n"
         "options=WOXB_OPT_SETICONDIB\n"
         "iconPlacement=0,0,16,16\n"
         "iconStaticDib=dib2\n"
         "iconFlags=WOXICON_FLG_DRAW_PERPIXELALPHA\n"
         "[unplaced]\n"
         "controlClass=CWOX_UniButton\n"
         "options=WOXB_OPT_SETICONDIB\n"
         "iconStaticDib=dib2\n"
         "iconCount=4\n");
    const WOXUniButtonTemplate& placed = Button("placed");
    // The section names dib2 and gives a placement, and both are needed for the bitmap to be set.
    EXPECT_EQ(DibName(placed.pIconDIB), "two.bmp");
    EXPECT_EQ(placed.dwIconCount, 1u); // 0 before: the default count is 1
    EXPECT_EQ(placed.dwIconFlags, 2u);
    const WOXUniButtonTemplate& unplaced = Button("unplaced");
    // The same bitmap key without iconPlacement leaves the pointer null, while iconCount is still
    // read.
    EXPECT_EQ(unplaced.pIconDIB, nullptr);
    EXPECT_EQ(unplaced.dwIconCount, 4u);
    // Without an iconFlags key the flags are 1. In the placed template the key gave 2 and not 3,
    // so a given value replaces this default instead of being added to it.
    EXPECT_EQ(unplaced.dwIconFlags, 1u);
}

TEST_F(ButtonTemplate, EveryCopyOwnsItsOwnMultipleTextFormat) {
    // The derived section has no options line; its pressed format is read because the option bit
    // comes over with the base's record.
    Load("[base]\n"
         "controlClass=CWOX_UniButton\n"
         "options=WOXB_OPT_MARKUPTEXTFORMAT\n"
         "multiFormat01.default.index=5\n"
         "multiFormat01.default.color=1,2,3\n"
         "[derived]\n"
         "controlClass=CWOX_UniButton\n"
         "baseTemplate=base\n"
         "multiFormat01.pressed.index=6\n");
    const WOXUniButtonTemplate& base = Button("base");
    const WOXUniButtonTemplate& derived = Button("derived");
    ASSERT_TRUE(base.pMultiFormat && derived.pMultiFormat);
    // Each record must own a separate set. With a shared one, adding index 6 for the derived
    // template would also change the base, whose count has to stay 1.
    EXPECT_NE(base.pMultiFormat.get(), derived.pMultiFormat.get());
    EXPECT_EQ(base.pMultiFormat->GetCount(), 1u);
    EXPECT_EQ(derived.pMultiFormat->GetCount(), 2u); // the base's slot and its own

    WOXUniButtonTemplate copy = derived;
    copy = base; // frees the copy's set, clones the base's
    ASSERT_TRUE(copy.pMultiFormat);
    EXPECT_NE(copy.pMultiFormat.get(), base.pMultiFormat.get());
    EXPECT_EQ(copy.pMultiFormat->GetCount(), 1u);
    // Get looks up by the index given in the template, not by position: the set holds one format,
    // and it is found under 5.
    EXPECT_EQ(copy.pMultiFormat->Get(5)->GetTextColor(), RGB(1, 2, 3));
    // The alias turns the next line into a self-assignment. An operator that freed its own set
    // before cloning the other would lose the format here.
    const WOXUniButtonTemplate& same = copy;
    copy = same;
    EXPECT_EQ(copy.pMultiFormat->GetCount(), 1u);
}

TEST_F(ButtonTemplate, ReaderRefusesNullArgumentsAndAMissingNameTable) {
    Load("[b]\ncontrolClass=CWOX_UniButton\nbackgroundColor=1,1,1\n");
    WOXUniButtonTemplate record;
    CWOXIniFileReader* reader = entry->GetReader();
    // Each of the three calls passes one null and otherwise valid arguments, so each refusal has a
    // single cause.
    EXPECT_FALSE(ReadUniButtonTemplate(nullptr, "b", &record, entry.get()));
    EXPECT_FALSE(ReadUniButtonTemplate(reader, "b", &record, nullptr));
    EXPECT_FALSE(ReadUniButtonTemplate(reader, "b", nullptr, entry.get()));
    // The table is a global used by other cases too, so it is kept and put back. The check in
    // between is an EXPECT because a failing ASSERT would return before the pointer is restored.
    CWOXStringAndIntTable* table = g_pWOXStringAndIntTable;
    g_pWOXStringAndIntTable = nullptr;
    EXPECT_FALSE(ReadUniButtonTemplate(reader, "b", &record, entry.get()));
    g_pWOXStringAndIntTable = table;
    // The refused calls left the colour at its initial 0, so the value read below comes from the
    // successful call alone.
    EXPECT_EQ(record.crBackground, 0u);
    // A caller's own record, read outside the cache's passes.
    EXPECT_TRUE(ReadUniButtonTemplate(reader, "b", &record, entry.get()));
    EXPECT_EQ(record.crBackground, RGB(1, 1, 1));
}

} // namespace
