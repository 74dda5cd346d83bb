// The rich text document's RTF reader and writer: formats, tables, escapes, paragraphs, the
// round trip, and text that is not RTF or is malformed.
#include "../../../platform/win32/src/rtf_document.h"

#include <gtest/gtest.h>

#include <string>

using namespace win32::rtf;

namespace {

Document Read(const std::string& rtf) {
    Document d;
    // The ASSERT macros return without a value and cannot stand in a function that returns one. A
    // failed read is therefore recorded with its source, and the test goes on with whatever the
    // document holds.
    const ReadResult r = ReadRtf(rtf, CharFormat{}, d);
    EXPECT_TRUE(r.ok) << r.error << " for " << rtf;
    return d;
}

std::string Utf8(const Document& d) {
    return ToUtf8(d.text());
}

} // namespace

TEST(RtfDocument, ReadsTablesFormatsAndParagraphs) {
    const Document d = Read("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New "
                            "Roman;}}\n{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\n"
                            "\\pard\\qc\\f0\\fs96\\cf1 Big \\b bold\\b0  {\\i\\ul italic}\\par\n"
                            "\\pard\\qr\\f1\\fs20\\highlight2\\strike x\\line y\\par\n}");
    // \line becomes \v and stays inside its paragraph, while \par becomes \r. The closing \par
    // ends the second paragraph without opening a third, so the text stops at y and the count is
    // 2.
    EXPECT_EQ(Utf8(d), "Big bold italic\rx\vy");
    ASSERT_EQ(d.paragraphCount(), 2u);
    EXPECT_EQ(d.para(0).align, Align::Center);
    EXPECT_EQ(d.para(1).align, Align::Right);
    const CharFormat& big = d.formatAt(0);
    EXPECT_EQ(big.face, "Arial");
    // \fs counts half points and a twip is a twentieth of a point: \fs96 is 48 points, or 48 * 20
    // = 960 twips.
    EXPECT_EQ(big.heightTwips, 960);
    // The colour table opens with an empty entry at index 0, so \cf1 is the red entry and
    // \highlight2 the blue one.
    EXPECT_EQ(big.colour, RGB(255, 0, 0));
    EXPECT_FALSE(big.bold);
    EXPECT_TRUE(d.formatAt(4).bold);   // "bold"
    EXPECT_FALSE(d.formatAt(8).bold);  // the space after \b0
    EXPECT_TRUE(d.formatAt(10).italic); // inside the group
    EXPECT_TRUE(d.formatAt(10).underline);
    // "Big bold italic" fills positions 0 to 14 and its paragraph mark takes 15, so x is at 16.
    const CharFormat& x = d.formatAt(16);
    EXPECT_EQ(x.face, "Times New Roman");
    EXPECT_EQ(x.pitchAndFamily, 0x10);
    EXPECT_EQ(x.heightTwips, 200);
    EXPECT_EQ(x.back, RGB(0, 0, 255));
    EXPECT_TRUE(x.strike);
    EXPECT_FALSE(x.italic); // the group's format ended with it
}

TEST(RtfDocument, EscapesAndSpecialCharacters) {
    struct Case {
        const char* body;
        const char* text;
    } cases[] = {
        {"caf\\'e9", "café"},
        {"\\'80 euro", "€ euro"},
        {"\\u8364?x", "€x"},
        {"\\uc2\\u8364??x", "€x"},
        {"\\u-3913?", "\xef\x82\xb7"}, // U+F0B7, a negative 16-bit value
        {"\\u55357?\\u56832?", "\xf0\x9f\x98\x80"},
        {"a\\{b\\}c\\\\d", "a{b}c\\d"},
        {"a\\tab b", "a\tb"},
        {"\\emdash\\~\\bullet", "\xe2\x80\x94\xc2\xa0\xe2\x80\xa2"},
        {"x{\\*\\unknowndest hidden {nested}}y", "xy"},
        {"x{\\info{\\title t}}y{\\stylesheet{\\s0 Normal;}}z", "xyz"},
        {"x\\unknownword12 y", "xy"},
        {"line\r\nbreaks\nignored", "linebreaksignored"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(Read(std::string("{\\rtf1 ") + c.body + "}")), c.text) << c.body;
}

TEST(RtfDocument, SizesAreClampedToTheControlsRange) {
    struct Case {
        const char* word;
        int twips;
    } cases[] = {{"\\fs0", kMinHeightTwips}, {"\\fs1", kMinHeightTwips}, {"\\fs24", 240},
                 {"\\fs99999999999999", kMaxHeightTwips}, {"\\fs-40", kMinHeightTwips}, {"\\fs", 240}};
    // A bare \fs counts as \fs24, hence 240 twips, while an explicit 0 goes to the minimum. The
    // very long number must end at the maximum and not wrap round to a small or negative size.
    for (const Case& c : cases)
        EXPECT_EQ(Read(std::string("{\\rtf1") + c.word + " a}").formatAt(0).heightTwips, c.twips) << c.word;
}

TEST(RtfDocument, WrittenRtfReadsBackToTheSameDocument) {
    const Document d = Read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fmodern Courier New;}}{\\colortbl "
                            ";\\red1\\green2\\blue3;}\\pard\\qc\\li100\\ri200\\fi-50\\fs48\\cf1 A{\\b\\i b}\\par"
                            "\\pard\\f1\\ul\\strike\\highlight1 c\\'e9\\u8364?\\u20013?\\tab{\\up6 up}\\line d"
                            "\\{\\}\\\\\\par\\par}");
    // The two documents are compared, not the two RTF texts, so the writer may choose its own
    // words and table order as long as text, paragraphs and the format of each character come back
    // equal.
    const std::string rtf = WriteRtf(d, 0, d.size());
    Document back;
    ASSERT_TRUE(ReadRtf(rtf, CharFormat{}, back).ok) << rtf;
    EXPECT_EQ(back.text(), d.text()) << rtf;
    ASSERT_EQ(back.paragraphCount(), d.paragraphCount());
    for (size_t p = 0; p < d.paragraphCount(); ++p)
        EXPECT_EQ(back.para(p), d.para(p)) << p;
    for (size_t i = 0; i < d.size(); ++i)
        EXPECT_EQ(back.formatAt(i), d.formatAt(i)) << i << " in " << rtf;
    // A part of the document: its own text only, its last paragraph ending the part.
    Document part;
    // The range runs from 1 up to but not including 3: in "Ab\rc" that is b and its paragraph
    // mark. The mark has to survive the reading, although a single closing \par adds no text in
    // the first test.
    ASSERT_TRUE(ReadRtf(WriteRtf(d, 1, 3), CharFormat{}, part).ok);
    EXPECT_EQ(ToUtf8(part.text()), "b\r");
    EXPECT_TRUE(part.formatAt(0).bold);
}

TEST(RtfDocument, TextThatIsNotRtfOrNestsTooDeepLeavesTheDocumentAlone) {
    Document d = Read("{\\rtf1 keep}");
    // The same document goes through each failing read, so one that cleared or partly filled it
    // would show at once. The last input opens 100000 groups and must come back as an error, not
    // exhaust the stack.
    for (const std::string& bad : {std::string("plain text"), std::string(""), std::string("{\\rt"),
                                  "{\\rtf1" + std::string(100000, '{') + "x"}) {
        const ReadResult r = ReadRtf(bad, CharFormat{}, d);
        EXPECT_FALSE(r.ok) << bad.substr(0, 20);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(Utf8(d), "keep");
    }
    // Unterminated groups, stray closing braces and a cut-off escape still read what is there.
    EXPECT_EQ(Utf8(Read("{\\rtf1 {\\b open {\\i deeper")), "open deeper");
    // The brace that closes the outermost group ends the document, so what follows it is dropped.
    EXPECT_EQ(Utf8(Read("{\\rtf1 a}} trailing")), "a");
    EXPECT_EQ(Utf8(Read("{\\rtf1 a\\'")), "a");
    EXPECT_EQ(Utf8(Read("{\\rtf1 a\\")), "a");
    // The colour value is above 255, the font has no name, and \cf7 and \f9 point past their
    // tables. None of this may fail the read or lose the text.
    EXPECT_EQ(Utf8(Read("{\\rtf1{\\colortbl;\\red999;}{\\fonttbl{\\f0}}\\cf7\\f9 a}")), "a");
}

TEST(RtfDocument, EditingKeepsParagraphsAndFormats) {
    Document d;
    d.replace(0, 0, U"one\rtwo\rthree", 0);
    ASSERT_EQ(d.paragraphCount(), 3u);
    d.para(1).align = Align::Center;
    // The second argument is an end position, not a length: 2 to 5 removes "e\rt", and the lost
    // paragraph mark is what joins the paragraphs.
    d.replace(2, 5, U"X", 0); // "onXwo": the first two paragraphs join
    EXPECT_EQ(ToUtf8(d.text()), "onXwo\rthree");
    ASSERT_EQ(d.paragraphCount(), 2u);
    // A paragraph's end is the position of its mark, 5 here, and the next paragraph starts one
    // past it.
    EXPECT_EQ(d.paragraphEnd(0), 5u);
    EXPECT_EQ(d.paragraphStart(1), 6u);
    CharFormat bold;
    bold.bold = true;
    Document ins;
    // The number from intern belongs to the format table of ins. The target never interned bold,
    // so insert has to carry over the format itself and not just its number.
    ins.replace(0, 0, U"a\rb", ins.intern(bold));
    ins.para(0).align = Align::Right;
    // The text splits after "o": the first inserted paragraph closes that half and brings its
    // right alignment, and "b" goes in front of the rest. The inserted a at 1 is bold, while the
    // old n at 4 keeps its plain format.
    d.insert(1, ins); // "oa" | "bnXwo"
    EXPECT_EQ(ToUtf8(d.text()), "oa\rbnXwo\rthree");
    ASSERT_EQ(d.paragraphCount(), 3u);
    EXPECT_EQ(d.para(0).align, Align::Right);
    EXPECT_TRUE(d.formatAt(1).bold);
    EXPECT_FALSE(d.formatAt(4).bold);
}
