// The side-file reader on box files built here byte by byte: a well-formed file gives size,
// angle, region and captions; every fault of the table gives no data and its error.
#include "JpxSideFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the most significant byte first, by shifting 24, 16, 8 and 0: 640 (0x280) becomes 00 00
// 02 80. Box lengths and image sizes both go through here, so they share this byte order.
void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

// The length field counts its own four bytes and the tag as well as the payload, hence the 8: a
// two-byte "jp2c" payload gives a length of 10. Exactly four characters of the tag are copied, so
// it must have at least four. A payload may itself be made of boxes, which is how "jp2h" gets its
// "ihdr".
Bytes Box(const char* tag, const Bytes& payload) {
    Bytes b;
    Put32(b, uint32_t(8 + payload.size()));
    b.insert(b.end(), tag, tag + 4);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins the parts in the order given, without padding, so a case can leave out, repeat or break
// one box and keep the rest well formed.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Takes the width first but stores the height first, so Ihdr(5, 7) writes 7 and then 5. The
// payload is 14 bytes; the "short image header" case stops after the first 8 of them.
Bytes Ihdr(uint32_t w, uint32_t h) {
    Bytes b;
    Put32(b, h);
    Put32(b, w);
    b.insert(b.end(), {0, 3, 7, 7, 0, 0});
    return Box("ihdr", b);
}

const Bytes kSignature = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
const Bytes kFileType = Box("ftyp", Text("jp2 \0\0\0\0jp2 "));

// The default size matters to the region cases: a right edge of 641 is a fault only because the
// picture is 640 wide. The "jp2c" payload is a mere two bytes, so a test that succeeds on this
// file shows that no picture has to be decoded to read the side data.
Bytes SideFile(const std::string& xml, uint32_t w = 640, uint32_t h = 480) {
    return Cat(
        {kSignature, kFileType, Box("jp2h", Ihdr(w, h)), Box("xml ", Text(xml)), Box("jp2c", {0xFF, 0x4F})});
}

// The texts hold both a named entity and numeric character references, so the expected captions
// differ from the bytes in the file: &amp; must arrive as a plain ampersand and &#233; as UTF-8.
const char* const kOurs = "<?xml version='1.0' encoding='utf-8'?>\n"
                          "<movanto-jpx version=\"1\"><picture angle=\"90\">"
                          "<region left=\"10\" top=\"20\" right=\"330\" bottom=\"260\"/></picture>"
                          "<caption><heading>Plage &amp; soleil</heading><body>Un jour d'&#233;t&#233;</body>"
                          "<extra>2026</extra></caption></movanto-jpx>";

TEST(JpxSideFile, ReadsSizeAngleRegionAndCaptions) {
    const Bytes file = SideFile(kOurs);
    JpxSideData d;
    JpxSideError e;
    // The error text is evaluated only when the parse fails, which is when e has been given a
    // value to print.
    ASSERT_TRUE(ParseJpxSideFile(file.data(), file.size(), &d, &e)) << JpxSideErrorText(e);
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 480u);
    EXPECT_TRUE(d.hasAngle);
    EXPECT_DOUBLE_EQ(d.angle, 90.0);
    // Stops here if there is no region, since the four values below would then mean nothing.
    ASSERT_TRUE(d.hasRegion);
    EXPECT_EQ(d.region[0], 10);
    EXPECT_EQ(d.region[1], 20);
    EXPECT_EQ(d.region[2], 330);
    EXPECT_EQ(d.region[3], 260);
    EXPECT_EQ(d.heading, "Plage & soleil");
    // U+00E9 is the two bytes C3 A9 in UTF-8. The escape \xA9 ends before the t because t is no
    // hexadecimal digit; a letter from a to f in its place would be taken into the escape.
    EXPECT_EQ(d.body, "Un jour d'\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(d.extra, "2026");
}

TEST(JpxSideFile, AcceptsWhatTheFormLeavesOpen) {
    // The last two cases cover the special values of the 32-bit length. A 0 lets the box run to
    // the end of the file. A 1 says that a 64-bit length follows the tag: 17 there is 4 + 4 + 8
    // header bytes and one byte of payload.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"no xml box: size only", Cat({kSignature, kFileType, Box("jp2h", Ihdr(5, 7))})},
        {"a foreign xml box before ours", Cat({kSignature, kFileType, Box("jp2h", Ihdr(5, 7)),
                                               Box("xml ", Text("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>")),
                                               Box("xml ", Text("<movanto-jpx version='1'/>"))})},
        {"unknown elements",
         SideFile("<movanto-jpx version='1'><later/><picture><glow/></picture></movanto-jpx>")},
        {"a last box of length 0", Cat({kSignature, kFileType, Box("jp2h", Ihdr(5, 7)),
                                        Bytes{0, 0, 0, 0, 'j', 'p', '2', 'c', 1, 2, 3}})},
        {"an extended box length", Cat({kSignature, kFileType, Box("jp2h", Ihdr(5, 7)),
                                        Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 17, 9}})},
    };
    for (const Case& c : cases) {
        JpxSideData d;
        JpxSideError e;
        EXPECT_TRUE(ParseJpxSideFile(c.file.data(), c.file.size(), &d, &e))
            << c.name << ": " << JpxSideErrorText(e);
        // A success alone would not show that the header was read; the width has to come from the
        // "ihdr" box in each case, whatever follows it.
        EXPECT_GT(d.width, 0u) << c.name;
    }
}

TEST(JpxSideFile, EveryFaultGivesNoData) {
    Bytes bigXml = Text("<movanto-jpx version='1'>");
    // One byte over the limit. The text is also an unclosed element, yet the case expects
    // Oversized and not BadXml, so the size has to be judged before the XML is parsed.
    bigXml.resize(kJpxMaxXmlBytes + 1, ' ');
    const std::string longText(kJpxMaxTextBytes + 1, 'a');
    Bytes cut = SideFile(kOurs);
    // Takes one byte from the closing "jp2c" box, which then claims 10 bytes where 9 are left.
    cut.resize(cut.size() - 1);
    // The length cases differ in what they break. A length of 4, or an extended length of 8, is
    // smaller than the header that holds it (8 and 16 bytes), so a walk could not get past the
    // box: Looping. A "colr" of 40 bytes with 8 left in its superbox is Truncated. So is the
    // extended length of all FF bytes, which would wrap around if it were simply added to a
    // position.
    struct Case {
        const char* name;
        Bytes file;
        JpxSideError error;
    } cases[] = {
        {"empty", {}, JpxSideError::NotJp2},
        {"no signature", Cat({kFileType, Box("jp2h", Ihdr(5, 7))}), JpxSideError::NotJp2},
        {"wrong signature", Cat({Box("jP  ", {0x0D, 0x0A, 0x87, 0x0B}), kFileType, Box("jp2h", Ihdr(5, 7))}),
         JpxSideError::NotJp2},
        {"no file type", Cat({kSignature, Box("jp2h", Ihdr(5, 7))}), JpxSideError::NotJp2},
        {"truncated last box", cut, JpxSideError::Truncated},
        {"a box header cut short", Cat({kSignature, kFileType, Bytes{0, 0, 0}}), JpxSideError::Truncated},
        {"box longer than its superbox",
         Cat({kSignature, kFileType, Box("jp2h", Cat({Ihdr(5, 7), Bytes{0, 0, 0, 40, 'c', 'o', 'l', 'r'}}))}),
         JpxSideError::Truncated},
        {"a box of length 4 loops", Cat({kSignature, kFileType, Bytes{0, 0, 0, 4, 'f', 'r', 'e', 'e'}}),
         JpxSideError::Looping},
        {"an extended length of 8 loops",
         Cat({kSignature, kFileType, Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 8}}),
         JpxSideError::Looping},
        {"an extended length past the file",
         Cat({kSignature, kFileType,
              Bytes{0, 0, 0, 1, 'f', 'r', 'e', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
         JpxSideError::Truncated},
        {"oversized xml box", Cat({kSignature, kFileType, Box("jp2h", Ihdr(5, 7)), Box("xml ", bigXml)}),
         JpxSideError::Oversized},
        {"no image header", Cat({kSignature, kFileType, Box("jp2h", {})}), JpxSideError::NoHeader},
        {"two image headers", Cat({kSignature, kFileType, Box("jp2h", Cat({Ihdr(5, 7), Ihdr(5, 7)}))}),
         JpxSideError::NoHeader},
        {"short image header",
         Cat({kSignature, kFileType, Box("jp2h", Box("ihdr", {0, 0, 0, 7, 0, 0, 0, 5}))}),
         JpxSideError::BadHeader},
        {"zero width", Cat({kSignature, kFileType, Box("jp2h", Ihdr(0, 7))}), JpxSideError::BadHeader},
        {"width past 31 bits", Cat({kSignature, kFileType, Box("jp2h", Ihdr(0x80000000u, 7))}),
         JpxSideError::BadHeader},
        {"broken xml", SideFile("<movanto-jpx version='1'><picture></movanto-jpx>"), JpxSideError::BadXml},
        {"empty xml box", SideFile(""), JpxSideError::BadXml},
        {"a document type with entities",
         SideFile(
             "<!DOCTYPE movanto-jpx [<!ENTITY a 'aaaa'>]><movanto-jpx version='1'><caption><body>&a;</body>"
             "</caption></movanto-jpx>"),
         JpxSideError::BadXml},
        {"another version", SideFile("<movanto-jpx version='2'/>"), JpxSideError::BadXml},
        {"angle of 360", SideFile("<movanto-jpx version='1'><picture angle='360'/></movanto-jpx>"),
         JpxSideError::BadXml},
        {"angle not a number", SideFile("<movanto-jpx version='1'><picture angle='90deg'/></movanto-jpx>"),
         JpxSideError::BadXml},
        {"region past the picture",
         SideFile(
             "<movanto-jpx version='1'><picture><region left='0' top='0' right='641' bottom='10'/></picture>"
             "</movanto-jpx>"),
         JpxSideError::BadXml},
        {"empty region",
         SideFile(
             "<movanto-jpx version='1'><picture><region left='5' top='0' right='5' bottom='10'/></picture>"
             "</movanto-jpx>"),
         JpxSideError::BadXml},
        {"region with a value missing",
         SideFile("<movanto-jpx version='1'><picture><region left='0' top='0' "
                  "right='5'/></picture></movanto-jpx>"),
         JpxSideError::BadXml},
        {"two pictures", SideFile("<movanto-jpx version='1'><picture/><picture/></movanto-jpx>"),
         JpxSideError::BadXml},
        {"caption text too long",
         SideFile("<movanto-jpx version='1'><caption><body>" + longText + "</body></caption></movanto-jpx>"),
         JpxSideError::BadXml},
    };
    for (const Case& c : cases) {
        JpxSideData d;
        // No case has a picture 99 wide, so this value still standing after the call shows that
        // nothing was written to the output, even where the fault comes after a good image header.
        d.width = 99;
        // Starts as None, which no case expects, so a failure that sets no error is noticed.
        JpxSideError e = JpxSideError::None;
        EXPECT_FALSE(ParseJpxSideFile(c.file.data(), c.file.size(), &d, &e)) << c.name;
        // Compared as integers so that a mismatch is printed as two readable numbers.
        EXPECT_EQ(int(e), int(c.error)) << c.name << ": " << JpxSideErrorText(e);
        EXPECT_EQ(d.width, 99u) << c.name << ": the output is left alone";
    }
}

} // namespace
