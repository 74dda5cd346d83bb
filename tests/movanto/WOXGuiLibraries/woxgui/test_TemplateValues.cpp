// Value kinds of template keys and the shared key families (fonts, paint descriptions, text
// formats, icon animations), read from small description texts.
#include "WOXTemplateValues.h"

#include "WOXFontFaces.h"
#include "WOXGuiLibraryOptions.h"
#include "WOXStringAndIntTable.h"
#include "WOXTemplateKeyFamilies.h"
#include "WOXTextFormat.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using templatetest::ReaderOf;
using templatetest::SameRect;

namespace {

// Each text goes through both parsers, so one row shows how the same numbers become a rectangle
// and a colour.
TEST(TemplateValues, RectanglesAndColoursParseLikeTheCRunTime) {
    struct Case {
        const char* text;
        RECT rect;
        COLORREF color;
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}, RGB(1, 2, 3)},
        {" -5 , 7 8,9 ", {-5, 7, 8, 9}, static_cast<COLORREF>(RGB(251, 7, 8))},
        {"10 20", {10, 20, 0, 0}, RGB(10, 20, 0)},          // missing numbers read as 0
        {"3,x,4,5", {3, 0, 0, 0}, RGB(3, 0, 0)},            // the first non-number ends the conversions
        {"300,256,-1", {300, 256, -1, 0}, RGB(44, 0, 255)}, // colours keep their low 8 bits
        {"99999999999,1", {INT_MAX, 1, 0, 0}, RGB(255, 1, 0)},
        {"", {0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start with junk, so a zero in the result proves that the parser wrote it
        // and did not leave the member alone.
        RECT rect{9, 9, 9, 9};
        COLORREF color = 0x123456;
        ASSERT_TRUE(ParseRectFromString(c.text, &rect));
        ASSERT_TRUE(ParseColorFromString(c.text, &color));
        EXPECT_TRUE(SameRect(rect, c.rect)) << c.text;
        EXPECT_EQ(color, c.color) << c.text;
    }
    COLORREF withAlpha = 0;
    // The fourth number goes into the top byte: 200 is 0xC8, followed by blue 3, green 2 and red
    // 1.
    ASSERT_TRUE(ParseColorAlphaFromString("1,2,3,200", &withAlpha));
    EXPECT_EQ(withAlpha, 0xC8030201u);
    RECT rect{};
    // Null text or a null output fails, while the empty text in the table succeeds and gives
    // zeros.
    EXPECT_FALSE(ParseRectFromString(nullptr, &rect));
    EXPECT_FALSE(ParseColorFromString("1", nullptr));
}

TEST(TemplateValues, MissingAndEmptyKeysKeepTheCurrentValue) {
    auto reader = ReaderOf("[t]\n"
                           "empty=\n"
                           "rect=1 2 3 4\n"
                           "color=4,5,6\n"
                           "int=-12\n"
                           "dec=  42px\n"
                           "word=abc\n");
    const RECT current{7, 7, 7, 7};
    RECT rect = current;
    // The readers treat an empty value like an absent key. This differs from the parsers, which
    // turn an empty text into zeros.
    for (const char* key : {"empty", "absent"}) {
        // Returns false yet still stores the default passed as the last argument, so the result
        // tells whether the key was there, not whether the rectangle is valid.
        EXPECT_FALSE(ReadRectFromIni(reader.get(), "t", key, &rect, &current)) << key;
        EXPECT_TRUE(SameRect(rect, current));
        EXPECT_EQ(ReadColorFromIni(reader.get(), "t", key, 77), 77u);
        EXPECT_EQ(ReadIntFromIni(reader.get(), "t", key, 5), 5);
        EXPECT_EQ(ReadDecimalFromIni(reader.get(), "t", key, 5), 5);
        EXPECT_EQ(ReadFlagsFromIni(reader.get(), "t", key, 0x80), 0x80u);
    }
    EXPECT_TRUE(ReadTemplateRect(reader.get(), "t", "rect", &rect));
    EXPECT_TRUE(SameRect(rect, RECT{1, 2, 3, 4}));
    POINT point{};
    SIZE size{};
    // The same four-number key serves as point and as size, which take the first two numbers and
    // ignore the rest.
    EXPECT_TRUE(ReadPointFromIni(reader.get(), "t", "rect", &point, nullptr));
    EXPECT_TRUE(ReadTemplateSize(reader.get(), "t", "rect", &size));
    // Packs two members into one check: 1 + 2 * 10 is 21, and swapped members would give 12.
    EXPECT_EQ(point.x + point.y * 10, 21);
    EXPECT_EQ(size.cx + size.cy * 10, 21);
    EXPECT_EQ(ReadColorFromIni(reader.get(), "t", "color", 0), RGB(4, 5, 6));
    EXPECT_EQ(ReadIntFromIni(reader.get(), "t", "int", 0), -12);
    // Leading blanks are skipped and reading stops at the first non-digit, so "  42px" gives 42.
    EXPECT_EQ(ReadDecimalFromIni(reader.get(), "t", "dec", 0), 42);
    // The default of 9 covers a missing or empty key, not a value that fails to parse.
    EXPECT_EQ(ReadDecimalFromIni(reader.get(), "t", "word", 9), 0); // present, no digits
    // Without a reader every read gives its default.
    EXPECT_EQ(ReadColorFromIni(nullptr, "t", "color", 3), 3u);
    EXPECT_EQ(ReadOptionsFromIni(nullptr, "t", "o", "a", "r", 0x10), 0x10u);
}

TEST(TemplateValues, FlagsAndOptionTriples) {
    auto reader = ReaderOf("[flags]\n"
                           "known=WOXB_RADIO | WOXB_MULTILINE\n"
                           "mixed=WOXB_RADIO|NO_SUCH_NAME\n"
                           "unknown=NO_SUCH_NAME\n"
                           "[replace]\n"
                           "options=WOXB_OPT_SETFONT|WOXB_OPT_TEXTCOLOR\n"
                           "optionsToRemove=WOXB_OPT_TEXTCOLOR\n"
                           "[add]\n"
                           "optionsToAdd=WOXB_OPT_TEXTOFFSET\n"
                           "[remove]\n"
                           "optionsToRemove=WOXB_OPT_SETFONT\n"
                           "[none]\n"
                           "other=1\n");
    // A present key's names are ORed into 0, never into the default.
    EXPECT_EQ(ReadFlagsFromIni(reader.get(), "flags", "known", 0x1000), 0x50u);
    // An unknown name adds no bits and does not spoil the known ones beside it: WOXB_RADIO alone
    // is 0x10, and with WOXB_MULTILINE it is the 0x50 above.
    EXPECT_EQ(ReadFlagsFromIni(reader.get(), "flags", "mixed", 0x1000), 0x10u);
    // The key is present, so the result is 0 and not the default 0x1000, even though no name was
    // recognised.
    EXPECT_EQ(ReadFlagsFromIni(reader.get(), "flags", "unknown", 0x1000), 0u);

    // Two bits are set so that the rows can tell replacing from adding. "replace" loses
    // WOXB_OPT_SECONDDIB because its options key discards the base, while "add" keeps both bits
    // and gains one.
    const DWORD base = WOXB_OPT_SETFONT | WOXB_OPT_SECONDDIB;
    struct Case {
        const char* section;
        DWORD expected;
    } cases[] = {
        {"replace", WOXB_OPT_SETFONT}, // replaced first, then the removed bits cleared
        {"add", base | WOXB_OPT_TEXTOFFSET},
        {"remove", WOXB_OPT_SECONDDIB},
        {"none", base},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            ReadOptionsFromIni(reader.get(), c.section, "options", "optionsToAdd", "optionsToRemove", base),
            c.expected)
            << c.section;
}

TEST(TemplateValues, RegionPointsInGroupsOfFour) {
    // The list starts with three elements to show that parsing replaces old content and does not
    // append to it.
    std::vector<WOXRegionPoint> list(3);
    // Parentheses, commas, semicolons and blanks all merely separate numbers. The text holds 14 of
    // them, which makes three groups of four and two left over.
    EXPECT_EQ(ParseRegionPoints("(0,0,0,0);(-10 5 20 0) (1,-1,0,7) 8 9", &list), 3);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].x, -10);
    // The numbers of a group are x, y, distance from the right and distance from the bottom, in
    // that order.
    EXPECT_EQ(list[1].xFromRight, 20);
    EXPECT_EQ(list[2].yFromBottom, 7);                 // the incomplete last group is dropped
    EXPECT_EQ(ParseRegionPoints("1 2 3 4", &list), 1); // last number without a separator after it
    EXPECT_EQ(ParseRegionPoints("", &list), 0);
    // An empty text clears the earlier result and does not leave it in place.
    EXPECT_TRUE(list.empty());

    ParseRegionPoints("(-10,5,20,0)(3,-1,0,7)", &list);
    std::vector<POINT> points;
    // A nonzero distance from the right or bottom takes the place of x or y, and zero means the
    // left or top edge is used. The first point gets x = 300 - 20 = 280, its -10 ignored, and y =
    // 50 + 5 = 55. The second gets x = 100 + 3 = 103 and y = 150 - 7 = 143.
    ASSERT_EQ(MakeRegionPointsAbsolute(&points, list, RECT{100, 50, 300, 150}), 2);
    EXPECT_EQ(points[0].x, 280); // right minus 20
    EXPECT_EQ(points[0].y, 55);
    EXPECT_EQ(points[1].x, 103);
    EXPECT_EQ(points[1].y, 143); // bottom minus 7
    EXPECT_EQ(MakeRegionPointsAbsolute(&points, {}, RECT{}), 0);
}

class TemplateFonts : public ::testing::Test {
protected:
    // The font faces and the character set are settings of the whole library, so they are put back
    // for the tests that follow.
    void TearDown() override {
        SetUIFontLibraryFaces(nullptr, 0, true);
        SetWoxGuiLibraryCharset(DEFAULT_CHARSET);
    }
};

TEST_F(TemplateFonts, FontKeysChangeOnlyWhatTheSectionSays) {
    auto reader = ReaderOf("[t]\n"
                           "noname.height=20\n"
                           "f.name=A face name that is far longer than thirty-one characters\n"
                           "f.height=-13\n"
                           "f.weight=700\n"
                           "f.charset=0\n"
                           "f.quality=ANTIALIASED_QUALITY\n"
                           "f.italic=1\n"
                           "g.name=Other\n"
                           "g.charset=204\n");
    // A character set other than the default is needed here, or the check of charset=0 below could
    // not show where the value came from.
    SetWoxGuiLibraryCharset(EASTEUROPE_CHARSET);
    LOGFONT font{};
    // Height and underline start nonzero so that a reader which clears the structure first would
    // be noticed.
    font.lfHeight = 5;
    font.lfUnderline = 1;
    // The name key is what makes a font: without it nothing changes.
    EXPECT_FALSE(ReadFontFromIni(&font, reader.get(), "t", "noname"));
    EXPECT_EQ(font.lfHeight, 5);

    ASSERT_TRUE(ReadFontFromIni(&font, reader.get(), "t", "f"));
    // The face name field holds 31 characters and a terminator. The expected text is exactly 31
    // long, its trailing blank included.
    EXPECT_EQ(std::string(font.lfFaceName), std::string("A face name that is far longer ").substr(0, 31));
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET); // 0 takes the library's character set
    EXPECT_EQ(font.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1); // missing: kept

    // The same structure is read again, this time with an explicit nonzero character set, which is
    // taken as it stands and not replaced by the library's.
    ASSERT_TRUE(ReadFontFromIni(&font, reader.get(), "t", "g"));
    EXPECT_EQ(font.lfCharSet, 204);
}

TEST_F(TemplateFonts, AlternativeFaceWhenTheFirstCannotBeUsed) {
    auto reader = ReaderOf("[t]\n"
                           "font.name=Outside Face\n"
                           "font.height=30\n"
                           "font.alternative.name=Plain Face\n"
                           "font.alternative.height=12\n"
                           "lone.name=Outside Face\n");
    // The face is listed as the library's own, and the usable flag of each row then decides
    // whether it may be chosen.
    const char* faces[] = {"Outside Face"};
    struct Case {
        bool usable;
        const char* key;
        bool result;
        const char* face;
        LONG height;
    } cases[] = {
        {true, "font", true, "Outside Face", 30},
        {false, "font", true, "Plain Face", 12},
        {false, "lone", false, "Outside Face", 0}, // no alternative: the first is stored
        {false, "absent", false, "", 0},
    };
    // The face list is set anew for each row because it carries the usable flag. The font starts
    // zeroed, so a height of 0 means that no height was read.
    for (const Case& c : cases) {
        SetUIFontLibraryFaces(faces, 1, c.usable);
        LOGFONT font{};
        std::string alternative = std::string(c.key) + ".alternative";
        // A false result does not mean an untouched font. "lone" fails but still leaves its face
        // name in the structure, while "absent" leaves the name empty.
        EXPECT_EQ(ReadFontWithAlternativeFromIni(&font, reader.get(), "t", c.key, alternative.c_str()),
                  c.result)
            << c.key << c.usable;
        EXPECT_STREQ(font.lfFaceName, c.face);
        EXPECT_EQ(font.lfHeight, c.height);
    }
}

TEST(TemplatePaintInfo, EveryMemberOfTheFamily) {
    auto reader = ReaderOf("[t]\n"
                           "p.type=WOXDIB_IMG_STRETCH\n"
                           "p.flags=WOXDIB_IMG_FLAG_TRANSPARENT\n"
                           "p.source=0,0,30,20\n"
                           "p.inner=10 5 20 15\n"
                           "p.borders=4,4,4,4\n"
                           "p.center=WOXDIB_IMG_TILEX|WOXDIB_IMG_TILEY\n"
                           "p.left=WOXDIB_IMG_STRETCH\n"
                           "p.bottom=WOXDIB_IMG_SPARE\n"
                           "p.quality=3\n"
                           "p.transparency=0,255,0\n"
                           "p.centerColor=1,2,3\n"
                           "q.quality=2\n"
                           "cleared.flags=WOXDIB_IMG_FLAG_NONE\n");
    WOXBitmapPaintInfo info;
    ASSERT_TRUE(ReadBitmapPaintInfoFromIni(&info, reader.get(), "t", "p"));
    EXPECT_EQ(info.type, 1);
    EXPECT_EQ(info.flags, 1u);
    EXPECT_TRUE(SameRect(info.source, RECT{0, 0, 30, 20}));
    EXPECT_TRUE(SameRect(info.inner, RECT{10, 5, 20, 15}));
    EXPECT_TRUE(SameRect(info.borders, RECT{4, 4, 4, 4}));
    EXPECT_EQ(info.center, WOXDIB_IMG_TILEX | WOXDIB_IMG_TILEY);
    EXPECT_EQ(info.left, WOXDIB_IMG_STRETCH);
    // No p.top key is given, so this member keeps its initial value, as do ROP and alpha further
    // down.
    EXPECT_EQ(info.top, 0);
    EXPECT_EQ(info.bottom, WOXDIB_IMG_SPARE);
    EXPECT_EQ(info.quality, 3);
    EXPECT_EQ(info.ROP, static_cast<uint32_t>(SRCCOPY));
    EXPECT_EQ(info.transparency, RGB(0, 255, 0));
    EXPECT_EQ(info.centerColor, RGB(1, 2, 3));
    EXPECT_EQ(info.alpha, 255);

    // Quality alone is read but does not count as present.
    WOXBitmapPaintInfo only;
    // A false result again goes with a changed structure: the quality is stored although the
    // family counts as absent.
    EXPECT_FALSE(ReadBitmapPaintInfoFromIni(&only, reader.get(), "t", "q"));
    EXPECT_EQ(only.quality, 2);
    // A present flags key starts from 0.
    ASSERT_TRUE(ReadBitmapPaintInfoFromIni(&info, reader.get(), "t", "cleared"));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_FALSE(ReadBitmapPaintInfoFromIni(nullptr, reader.get(), "t", "p"));
}

TEST(TemplateTextFormats, SlotsOfEachStateCarryOverAndRegisterUnderTheirIndex) {
    auto reader = ReaderOf("[t]\n"
                           "mf01.default.index=3\n"
                           "mf01.default.color=10,20,30\n"
                           "mf01.default.offset=1,2,3,4\n"
                           "mf01.default.font.name=Sans\n"
                           "mf02.default.index=0\n"
                           "mf02.default.color=99,99,99\n"
                           "mf03.default.index=4\n"
                           "mf03.default.format=DT_CENTER|DT_VCENTER\n"
                           "mf07.pressed.index=9\n"
                           "mf07.pressed.color=1,1,1\n"
                           "mf08.default.index=12\n");
    CWOXMultipleTextFormat set;
    // Slots are visited by number within each state, and the number in the index key, not the slot
    // number, is what a format is later found by.
    ASSERT_TRUE(ReadMultipleTextFormatFromIni(&set, reader.get(), "t", "mf"));
    // The three are index 3 from slot 1, index 4 from slot 3 and index 9 from slot 7 of the
    // pressed state.
    EXPECT_EQ(set.GetCount(), 3u); // slot 2 has index 0, slot 8 is never read
    const CWOXTextFormat* three = set.Get(3);
    const CWOXTextFormat* four = set.Get(4);
    const CWOXTextFormat* nine = set.Get(9);
    // Get returns null for an index that was not registered, so this guards the reads below.
    ASSERT_TRUE(three && four && nine);
    EXPECT_EQ(three->GetTextColor(), RGB(10, 20, 30));
    EXPECT_TRUE(three->HasFont());
    EXPECT_STREQ(three->GetFont().lfFaceName, "Sans");
    // Slot 3 starts from what slot 1 of its state left.
    EXPECT_EQ(four->GetTextColor(), RGB(10, 20, 30));
    EXPECT_TRUE(SameRect(four->GetOffsetRect(), RECT{1, 2, 3, 4}));
    EXPECT_EQ(four->GetDrawTextFormat(), static_cast<UINT>(DT_CENTER | DT_VCENTER));
    EXPECT_EQ(nine->GetTextColor(), RGB(1, 1, 1));
    // The font of the default state is not carried into the pressed state, as carrying over stays
    // within one state.
    EXPECT_FALSE(nine->HasFont());
    EXPECT_EQ(set.Get(12), nullptr);
}

TEST(TemplateTextFormats, IconAnimationNeedsFourNumbers) {
    auto reader = ReaderOf("[full]\n"
                           "iconAnimation=1,2,3,4\n"
                           "iconAnimation.cycles=5\n"
                           "[three]\n"
                           "iconAnimation=7,8,9\n");
    WOXIconAnimation anim;
    // The four numbers come from the main key and the cycle count from a key of its own, so
    // neither shifts the other.
    ASSERT_TRUE(ReadIconAnimationFromIni(&anim, reader.get(), "full"));
    EXPECT_EQ(anim.nFirst, 1);
    EXPECT_EQ(anim.nSecond, 2);
    EXPECT_EQ(anim.nCycles, 5);
    EXPECT_EQ(anim.nThird, 3);
    EXPECT_EQ(anim.nFourth, 4);
    WOXIconAnimation initial;
    // Three numbers are not stored in part: the key counts as read, but 7, 8 and 9 are dropped and
    // the initial values stay.
    ASSERT_TRUE(ReadIconAnimationFromIni(&initial, reader.get(), "three"));
    EXPECT_EQ(initial.nFirst, 0);
    EXPECT_EQ(initial.nFourth, 30);
    // A missing reader is the case that does return false.
    EXPECT_FALSE(ReadIconAnimationFromIni(&initial, nullptr, "three"));
}

} // namespace
