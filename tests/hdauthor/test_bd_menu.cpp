// Menu graphics: run-length rows, the segment stream decoded back to the bitmaps we gave (8-bit
// menu bitmap and 32-bit button bitmaps), palettes, fragments, bad bitmaps and the exports.
#include "bluray/ClipScan.h"
#include "bluray/MenuGraphics.h"

#include "support/Conversions.h"
#include "support/HdString.h"

#include "test_bd_clips.h"
#include "test_bd_desc_fixture.h"

#include <gtest/gtest.h>

#include <map>

using namespace bdtest;

namespace {

// Appends the low n bytes of v, least significant first, as BMP fields and pixels are stored.
void Le(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file; rows given top-down, stored bottom-up (or top-down when asked).
Bytes Bmp(uint32_t w, uint32_t h, uint32_t bits, const std::vector<uint32_t>& px, bool topDown = false) {
    // Rows are padded to a multiple of 4 bytes: 15 pixels of 8 bits are 120 bits, giving (120 +
    // 31) / 32 * 4 = 16 bytes.
    const uint32_t stride = (w * bits + 31) / 32 * 4;
    // An 8-bit file carries 256 palette entries of 4 bytes between header and pixels, which also
    // moves the pixel offset.
    const uint32_t palette = bits == 8 ? 1024 : 0;
    Bytes b = {'B', 'M'};
    Le(b, 54 + palette + stride * h, 4);
    Le(b, 0, 4);
    Le(b, 54 + palette, 4);
    Le(b, 40, 4);
    Le(b, w, 4);
    // A negative height is how a BMP says that its first stored row is the top one.
    Le(b, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(h)) : h, 4);
    Le(b, 1, 2);
    Le(b, bits, 2);
    // Thirty header bytes are written so far. The resize zeroes the remaining 24, among them the
    // compression field, where 0 means uncompressed, and then the palette.
    b.resize(54 + palette, 0);
    for (uint32_t r = 0; r < h; ++r) {
        // px is indexed from the top, so a bottom-up file with 8 rows starts with row 7.
        const uint32_t y = topDown ? r : h - 1 - r;
        Bytes row;
        for (uint32_t x = 0; x < w; ++x)
            Le(row, px[y * w + x], bits / 8);
        row.resize(stride, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// A piece of the graphics stream without its 3-byte header; the length is implied by the size of
// body.
struct Segment {
    uint8_t type;
    Bytes body;
};

// Cuts the stream by its headers: one type byte, then a big-endian 16-bit body length. The caller
// must pass a complete stream, because the lengths are used as they stand.
std::vector<Segment> Segments(const Bytes& s) {
    std::vector<Segment> v;
    for (size_t at = 0; at + 3 <= s.size();) {
        const size_t n = (s[at + 1] << 8) | s[at + 2];
        v.push_back({s[at], Bytes(s.begin() + at + 3, s.begin() + at + 3 + n)});
        at += 3 + n;
    }
    return v;
}

// Collects what the fragments of one object id carry, then the bitmap decoded from the joined
// data.
struct Object {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; // palette entries, top row first
    // One entry per fragment: 0x80 marks the first and 0x40 the last, so an unsplit object has the
    // single value 0xC0.
    std::vector<uint8_t> flags;
    Bytes data;
};

// Reassembles objects from their fragments and decodes the run-length data.
std::map<uint32_t, Object> Objects(const std::vector<Segment>& segs) {
    std::map<uint32_t, Object> objects;
    for (const Segment& s : segs) {
        if (s.type != 0x15)
            continue;
        // Bytes 0 and 1 are the object id, byte 3 the fragment flags, and the object data follows
        // from byte 4. Fragments are joined in stream order.
        Object& o = objects[(s.body[0] << 8) | s.body[1]];
        o.flags.push_back(s.body[3]);
        o.data.insert(o.data.end(), s.body.begin() + 4, s.body.end());
    }
    for (auto& [id, o] : objects) {
        const Bytes& d = o.data;
        // The 24-bit length at the front of the joined data counts what follows it, so its own 3
        // bytes are subtracted.
        EXPECT_EQ((d[0] << 16) | (d[1] << 8) | d[2], d.size() - 3) << id;
        o.width = (d[3] << 8) | d[4];
        o.height = (d[5] << 8) | d[6];
        uint32_t rows = 0;
        for (size_t at = 7; at < d.size();) {
            const uint8_t c = d[at++];
            // A non-zero byte is one pixel of that entry. Zero is the escape byte, which is why
            // entry 0 itself needs a run code.
            if (c) {
                o.pixels.push_back(c);
                continue;
            }
            const uint8_t f = d[at++];
            if (f == 0) {
                // Checked at each row end, so a row that is too short cannot be made up for by a
                // longer one after it.
                EXPECT_EQ(o.pixels.size(), static_cast<size_t>(++rows) * o.width)
                    << "row " << rows << " of " << id;
                continue;
            }
            // The low 6 bits are the length, 0x40 adds a second length byte and 0x80 a colour
            // byte. In 00 C1 2C 09 the length is (1 << 8) | 0x2C = 300 and the colour is 9.
            uint32_t len = f & 0x3F;
            if (f & 0x40)
                len = (len << 8) | d[at++];
            const uint8_t colour = (f & 0x80) ? d[at++] : 0;
            o.pixels.insert(o.pixels.end(), len, colour);
        }
        EXPECT_EQ(rows, o.height) << id;
    }
    return objects;
}

class BdMenu : public ::testing::Test {
protected:
    std::wstring File(const std::string& name, const Bytes& b) {
        WriteBytes(dir_.file(name), b);
        return hdauthor::Utf8ToWide(dir_.file(name).c_str());
    }
    // Copies the encoder's block and frees it here. Without a block, out keeps its contents, so a
    // caller that expects a failure passes in an empty one.
    HdResult Encode(BdRecord& menu, const std::wstring& sub, Bytes* out) {
        HdMemBlock block = nullptr;
        const HdResult err = EncodeBdMenuGraphics(&menu, sub.c_str(), &block);
        if (block) {
            out->assign(block, block + HdMemSize(block));
            HdMemFree(&block);
        }
        return err;
    }
    // A 64 x 32 menu bitmap with entries (x + y) % 4.
    std::wstring MenuBitmap() {
        // The entries are (x / 3 + y) % 4, which gives runs of three equal pixels along a row and
        // a shift by one entry per line. At x = 4, y = 2 the entry is 1 + 2 = 3.
        std::vector<uint32_t> px(64 * 32);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                px[y * 64 + x] = (x / 3 + y) % 4;
        return File("menu.bmp", Bmp(64, 32, 8, px));
    }
    // Makes a valid record whose buttons measure 16 x 8 and step by 20 to the right and 10 down.
    // Right and bottom are exclusive. Up to three buttons fit in the 64 x 32 menu bitmap, since a
    // fourth would start at x = 64.
    BdRecord Menu(uint32_t buttons) {
        BdRecord m;
        m.kind = kBdRecordMenu;
        m.width = 1920;
        m.height = 1080;
        m.frameRateCode = 3;
        m.definedColours = 3;
        m.palette[0] = 0;
        m.palette[1] = hdauthor::Bt709Colour(255, 255, 255, 255);
        m.palette[2] = hdauthor::Bt709Colour(255, 0, 0, 128);
        m.buttonCount = buttons;
        for (uint32_t i = 0; i < buttons; ++i) {
            BdButtonRecord& b = m.buttons[i];
            b = {};
            b.left = 4 + 20 * i;
            b.right = b.left + 16;
            b.top = 2 + 10 * i;
            b.bottom = b.top + 8;
            // Neighbours are button numbers counted from 1, so every direction leads to the first
            // button.
            b.up = b.down = b.leftNeighbour = b.rightNeighbour = 1;
            b.action = kBdActionMovie;
            b.param1 = 1;
        }
        return m;
    }
    testsupport::ScopedTempDir dir_;
};

} // namespace

TEST(BdMenuRle, RowCodes) {
    struct Case {
        std::vector<uint8_t> row;
        Bytes want;
    };
    // Two equal pixels stay literal and three become a run, while a single zero already needs 00
    // 01. A length of 63 is the last to fit in 6 bits. The longest run is 16383, so 16384 zeros
    // split into 7F FF and a run of 1. An empty row is just its end mark.
    const Case cases[] = {
        {{5, 5, 7, 7, 7, 0}, {0x05, 0x05, 0x00, 0x83, 0x07, 0x00, 0x01, 0x00, 0x00}},
        {std::vector<uint8_t>(100, 0), {0x00, 0x40, 0x64, 0x00, 0x00}},
        {std::vector<uint8_t>(63, 0), {0x00, 0x3F, 0x00, 0x00}},
        {std::vector<uint8_t>(300, 9), {0x00, 0xC1, 0x2C, 0x09, 0x00, 0x00}},
        {std::vector<uint8_t>(16384, 0), {0x00, 0x7F, 0xFF, 0x00, 0x01, 0x00, 0x00}},
        {{}, {0x00, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        AppendRunLengthRow(out, c.row.data(), static_cast<uint32_t>(c.row.size()));
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.want) << c.row.size();
    }
}

TEST_F(BdMenu, EightBitMenuDecodesToTheButtonRectangles) {
    BdRecord m = Menu(2);
    m.buttons[0].bitmap = L"x.bmp"; // one button without a bitmap: the 8-bit path for all
    // The second button covers the full height of the bitmap, so both edges are allowed positions.
    m.buttons[1].bottom = 32;
    m.buttons[1].top = 0;
    Bytes s;
    ASSERT_EQ(Encode(m, MenuBitmap(), &s), 0u);
    const auto segs = Segments(s);
    // One composition segment, one palette, a normal and a selected object for each of the two
    // buttons, and the end segment.
    ASSERT_EQ(segs.size(), 1u + 1 + 4 + 1);
    EXPECT_EQ(segs[0].type, 0x18);
    EXPECT_EQ(segs[1].type, 0x14);
    EXPECT_EQ(segs.back().type, 0x80);
    EXPECT_TRUE(segs.back().body.empty());

    const Bytes& ics = segs[0].body;
    EXPECT_EQ((ics[0] << 8) | ics[1], 1920);
    EXPECT_EQ((ics[2] << 8) | ics[3], 1080);
    // The frame rate code 3 sits in the upper four bits.
    EXPECT_EQ(ics[4], 0x30);
    EXPECT_EQ(ics[7], 0x80);
    EXPECT_EQ(ics[8], 0xC0);
    // This 24-bit length covers what comes after the first 12 bytes.
    EXPECT_EQ((ics[9] << 16) | (ics[10] << 8) | ics[11], ics.size() - 12);
    // The sum steps over the fixed fields in front of the button groups and lands on byte 47, the
    // number of groups. Here it is 2, one group per button.
    const size_t group = 12 + 1 + 10 + 3 + 1 + 1 + 1 + 8 + 4 + 1 + 4 + 1;
    EXPECT_EQ(ics[group], 2u);
    // A group takes 3 bytes before its button, and the button takes 35 bytes plus two commands of
    // 12, which makes 59. The second group therefore starts at 47 + 1 + 62 = 110.
    const size_t button1 = group + 1 + (3 + 59);                 // the second one-button group
    EXPECT_EQ((ics[button1 + 3] << 8) | ics[button1 + 4], 1u);   // button id
    EXPECT_EQ((ics[button1 + 8] << 8) | ics[button1 + 9], 24u);  // x
    // The record counts neighbours from 1 and the stream counts button ids from 0.
    EXPECT_EQ((ics[button1 + 12] << 8) | ics[button1 + 13], 0u); // up - 1
    // Button i uses object 2 * i for its normal state and 2 * i + 1 for its selected state.
    EXPECT_EQ((ics[button1 + 20] << 8) | ics[button1 + 21], 2u); // normal object
    EXPECT_EQ((ics[button1 + 26] << 8) | ics[button1 + 27], 3u); // selected object
    EXPECT_EQ((ics[button1 + 36] << 8) | ics[button1 + 37], 2u); // two commands

    // The description's palette stays: three entries, id, Y, Cr, Cb, T.
    const Bytes& pds = segs[1].body;
    ASSERT_EQ(pds.size(), 2u + 3 * 5);
    const uint32_t red = m.palette[2];
    // Entry 2 starts at 2 + 2 * 5 = 12. The packed colour holds T, Y, Cb, Cr from its top byte
    // down, so Cr and Cb change places in the stream.
    EXPECT_EQ(Bytes(pds.begin() + 12, pds.end()),
              (Bytes{2, uint8_t(red >> 16), uint8_t(red), uint8_t(red >> 8), uint8_t(red >> 24)}));

    const auto objects = Objects(segs);
    ASSERT_EQ(objects.size(), 4u);
    for (uint32_t i = 0; i < 2; ++i) {
        const BdButtonRecord& b = m.buttons[i];
        const Object& normal = objects.at(2 * i);
        EXPECT_EQ(normal.width, 16u);
        // The normal state is filled with entry 0 and shows nothing of the bitmap; the selected
        // state carries the picture.
        EXPECT_EQ(std::count(normal.pixels.begin(), normal.pixels.end(), 0), 16 * (b.bottom - b.top));
        const Object& selected = objects.at(2 * i + 1);
        EXPECT_EQ(selected.flags, std::vector<uint8_t>{0xC0});
        ASSERT_EQ(selected.pixels.size(), 16u * (b.bottom - b.top));
        for (uint32_t y = 0; y < b.bottom - b.top; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                ASSERT_EQ(selected.pixels[y * 16 + x], ((b.left + x) / 3 + b.top + y) % 4) << x << "," << y;
    }
}

TEST_F(BdMenu, ThirtyTwoBitButtonsBuildThePalette) {
    // Two buttons of 16 x 8: transparent black, white and a gradient of 150 colours each (300 in all).
    BdRecord m = Menu(2);
    std::vector<std::vector<uint32_t>> pixels(2);
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<uint32_t>& px = pixels[i];
        px.assign(16 * 8, 0);
        for (uint32_t k = 0; k < 16 * 8; ++k) {
            // The cycle of four gives each button 32 transparent pixels, 32 white ones and 64
            // different opaque colours. Over both buttons that is 2 + 128 = 130 colours, so the
            // palette holds them without approximation.
            if (k % 4 == 1)
                px[k] = 0xFFFFFFFFu;
            else if (k % 4 >= 2)
                px[k] = 0xFF000000u | ((i * 150 + k * 3 / 4) << 8) | (i * 77 + k);
        }
        // The second bitmap is stored top-down, so both row orders pass through the reader.
        m.buttons[i].bitmap = File("b" + std::to_string(i) + ".bmp", Bmp(16, 8, 32, px, i == 1));
    }
    Bytes s;
    ASSERT_EQ(Encode(m, MenuBitmap(), &s), 0u);
    EXPECT_EQ(m.definedColours, 2u + 2 * 64 > 255 ? 255u : 2u + 2 * 64);
    EXPECT_EQ(m.palette[0], hdauthor::Bt709Colour(0, 0, 0, 0));         // transparent black first
    EXPECT_EQ(m.palette[1], hdauthor::Bt709Colour(255, 255, 255, 255)); // then the most frequent
    const auto segs = Segments(s);
    EXPECT_EQ(segs[1].body.size(), 2u + 5 * m.definedColours);
    const auto objects = Objects(segs);
    for (uint32_t i = 0; i < 2; ++i) {
        const Object& o = objects.at(2 * i + 1);
        ASSERT_EQ(o.pixels.size(), 16u * 8);
        for (uint32_t k = 0; k < 16 * 8; ++k) {
            // Pixels are 0xAARRGGBB. Looking up the decoded entry must give back the converted
            // source colour exactly, since nothing was dropped from the palette.
            const uint32_t c = pixels[i][k];
            EXPECT_EQ(m.palette[o.pixels[k]],
                      hdauthor::Bt709Colour((c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24))
                << i << ":" << k;
        }
    }

    // 300 colours: 255 entries; the others map to their nearest entry.
    for (uint32_t i = 0; i < 2; ++i) {
        std::vector<uint32_t> px(16 * 10);
        // The factor keeps the 160 values of each button apart and the two ranges do not overlap,
        // so there are 320 different colours, more than the palette can take.
        for (uint32_t k = 0; k < px.size(); ++k)
            px[k] = 0xFF000000u | ((i * 160 + k) * 5);
        // The rectangle has to grow with the bitmap, because a bitmap of another size than its
        // button is refused.
        m.buttons[i].bottom = m.buttons[i].top + 10;
        m.buttons[i].bitmap = File("c" + std::to_string(i) + ".bmp", Bmp(16, 10, 32, px));
    }
    // The same record is encoded again: the palette and colour count left by the first run are
    // replaced.
    ASSERT_EQ(Encode(m, MenuBitmap(), &s), 0u);
    EXPECT_EQ(m.definedColours, 255u);
    for (const auto& [id, o] : Objects(Segments(s)))
        for (uint8_t e : o.pixels)
            ASSERT_LT(e, 255u);

    // Without buttons: no palette entries, no groups.
    BdRecord none = Menu(0);
    // The record still says three defined colours, yet without buttons the palette segment has
    // just its 2 leading bytes.
    ASSERT_EQ(Encode(none, MenuBitmap(), &s), 0u);
    const auto bare = Segments(s);
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[1].body.size(), 2u);
}

TEST_F(BdMenu, LargeObjectsAreFragmented) {
    BdRecord m = Menu(1);
    m.buttons[0] = {};
    // This is far larger than the 64 x 32 menu bitmap, which does not limit buttons that bring
    // their own 32-bit bitmaps.
    m.buttons[0].right = 1000;
    m.buttons[0].bottom = 60;
    std::vector<uint32_t> px(1000 * 60);
    // Neighbouring pixels always differ, so no runs form and the object needs at least 60000
    // bytes. The normal object of the same size is uniform and stays in one piece.
    for (uint32_t k = 0; k < px.size(); ++k)
        px[k] = k % 2 ? 0xFF0000FFu : 0xFF00FF00u;
    m.buttons[0].bitmap = File("big.bmp", Bmp(1000, 60, 32, px));
    Bytes s;
    ASSERT_EQ(Encode(m, MenuBitmap(), &s), 0u);
    const auto objects = Objects(Segments(s));
    EXPECT_EQ(objects.at(0).flags, std::vector<uint8_t>{0xC0});
    EXPECT_EQ(objects.at(1).flags, (std::vector<uint8_t>{0x80, 0x40}));
    EXPECT_EQ(objects.at(1).pixels.size(), 60000u);
}

TEST_F(BdMenu, BadBitmapsAndButtonsAreRefused) {
    const std::wstring menu = MenuBitmap();
    Bytes shortData = Bmp(64, 32, 8, std::vector<uint32_t>(64 * 32));
    // Drops exactly one stored row of 64 bytes while the header goes on describing 32 rows.
    shortData.resize(shortData.size() - 64);
    Bytes lyingSize = shortData;
    // Raises the low half of the file size field to 0xFFFF, so the header claims 65535 bytes or
    // more for a file of about 3000.
    lyingSize[2] = 0xFF;
    lyingSize[3] = 0xFF;
    struct Case {
        const char* what;
        Bytes button; // empty: the button has no bitmap
        std::wstring sub;
        uint32_t right;
        HdResult want;
    };
    // Most cases change one thing from a valid 16 x 8 button with right = 20. The three-byte file
    // passes the signature test and fails for its missing header, hence a different error from the
    // file of x characters. A right edge of 65 lies one pixel outside the 64-pixel bitmap.
    const Case cases[] = {
        {"8-bit button bitmap", Bmp(16, 8, 8, std::vector<uint32_t>(128)), menu, 20, kBdErrNot32BitBitmap},
        {"button bitmap of another size", Bmp(15, 8, 32, std::vector<uint32_t>(120)), menu, 20,
         kBdErrBitmapSize},
        {"not a BMP", Bytes(100, 'x'), menu, 20, kBdErrNotBmp},
        {"short header", Bytes{'B', 'M', 0}, menu, 20, kBdErrBmpContent},
        {"missing menu bitmap", {}, L"/nonexistent.bmp", 20, kBdErrOpenBitmap},
        {"menu data shorter than its rows", {}, File("short.bmp", shortData), 20, kBdErrBmpContent},
        {"file size beyond the file", {}, File("lying.bmp", lyingSize), 20, kBdErrBmpContent},
        {"button outside the menu bitmap", {}, menu, 65, HD_ERR_BUTTON_OUTSIDE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BdRecord m = Menu(1);
        m.buttons[0].right = c.right;
        if (!c.button.empty())
            m.buttons[0].bitmap = File("button.bmp", c.button);
        Bytes out;
        EXPECT_EQ(Encode(m, c.sub, &out), c.want);
        // A refusal must not hand out a partly built stream.
        EXPECT_TRUE(out.empty());
    }
    BdRecord m = Menu(1);
    EXPECT_EQ(EncodeBdMenuGraphics(&m, menu.c_str(), nullptr), HD_E_INVALIDARG);
}

// Sends the encoded segments through the multiplexer and reads them back twice: once with the clip
// scan, which has to find the graphics stream, and once by taking the packets apart here.
TEST_F(BdMenu, MenuStreamCarriesTheSegmentsToTheScan) {
    BdRecord m = Menu(2);
    m.buttons[0].bitmap = L"";
    Bytes segments;
    ASSERT_EQ(Encode(m, MenuBitmap(), &segments), 0u);
    // A still MPEG-2 picture with the graphics stream, through our multiplexer.
    muxtest::Sink sink;
    MuxerContext mux = nullptr;
    MuxStream video = nullptr, graphics = nullptr;
    ASSERT_EQ(InitBlurayMuxer(&mux, 0, muxtest::Sink::Write, sink.User()), 0u);
    ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_MPEG2, &video), 0u);
    ASSERT_EQ(AddStream(mux, 0, 0, MUX_STREAM_BD_GRAPHICS, &graphics), 0u);
    const auto still = muxtest::Mpeg2Units("I", 4000);
    ASSERT_EQ(MuxData(mux, video, still[0].data(), static_cast<uint32_t>(still[0].size()), nullptr, 0), 0u);
    ASSERT_EQ(MuxData(mux, graphics, segments.data(), static_cast<uint32_t>(segments.size()), nullptr, 0),
              0u);
    // The muxer is closed before sink.data is written to the file and examined.
    ASSERT_EQ(ExitMuxer(mux), 0u);
    const std::string path = dir_.file("menu.m2ts");
    WriteBytes(path, sink.data);

    BdProjectContext* project = nullptr;
    ASSERT_EQ(CreateBdProject(L"", L"", L"", nullptr, 0, &project), 0u);
    // A fresh record, so the PID checked below can only come from the scan and not from the menu
    // that was encoded.
    BdRecord record;
    record.kind = kBdRecordMenu;
    BdScanList list;
    uint32_t firstGraphics = 0;
    ASSERT_EQ(ScanClipStream(project, &record, 0, hdauthor::Utf8ToWide(path.c_str()).c_str(), &list,
                             &firstGraphics),
              0u);
    FreeBdProject(&project);
    EXPECT_EQ(record.graphicsPid, 0x1400u);
    ASSERT_GT(firstGraphics, 0u);
    // The scan's result is a packet index. Packets take 192 bytes, a 4-byte prefix and a 188-byte
    // transport packet, so it is multiplied by 192 to reach the data.
    EXPECT_EQ(muxtest::Pid(sink.data.data() + 192 * firstGraphics), 0x1400u);
    for (uint32_t k = 0; k < firstGraphics; ++k)
        ASSERT_NE(muxtest::Pid(sink.data.data() + 192 * k), 0x1400u);

    // The PES payloads of PID 0x1400 give back the segments, which decode to the menu bitmap.
    Bytes carried;
    for (size_t at = 0; at < sink.data.size(); at += 192) {
        const uint8_t* sp = sink.data.data() + at;
        if (muxtest::Pid(sp) != 0x1400)
            continue;
        // The payload starts at byte 8 unless an adaptation field is present. That field takes its
        // length byte plus the length: with 7 in sp[8], the payload starts at 8 + 1 + 7 = 16.
        size_t from = 8 + ((sp[7] & 0x20) ? 1 + sp[8] : 0);
        // A packet that starts a PES unit has a header to skip: 9 fixed bytes plus the count held
        // in the ninth. Without this the headers would end up among the segments.
        if (sp[5] & 0x40)
            from += 9 + sp[from + 8];
        carried.insert(carried.end(), sp + from, sp + 192);
    }
    EXPECT_EQ(carried, segments);
    const auto objects = Objects(Segments(carried));
    const BdButtonRecord& b = m.buttons[1];
    const Object& selected = objects.at(3);
    ASSERT_EQ(selected.pixels.size(), 16u * 8);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(selected.pixels[y * 16 + x], ((b.left + x) / 3 + b.top + y) % 4);
}

TEST_F(BdMenu, ExportsEncodeEachMenuOnce) {
    // Called for the file it writes; the description refers to menu.bmp by name.
    MenuBitmap();
    Description d = BaseDescription();
    d.Set("MENU_1", "subpicture", dir_.file("menu.bmp").c_str()).Set("MENU_1", "buttons", "1");
    d.Set("MENU_1", "button1", "4,20,2,10,1,1,1,1,BD_CMD_MOVIE(1,0)");
    testsupport::WriteFileText(dir_.file("disc.ini"), d.Text());
    SpuEncoderHandle h = nullptr;
    EXPECT_EQ(zbdCreateSpuEncoder(nullptr, &h), HD_E_INVALIDARG);
    ASSERT_EQ(zbdCreateSpuEncoder(dir_.file("disc.ini").c_str(), &h), 0u);
    uint32_t size = 0, again = 0;
    // An index out of range, a call with neither output, and a null handle are refused as bad
    // arguments before the first encoding is requested.
    EXPECT_EQ(zbdGetEncodedSpu(h, 100, &size, nullptr), HD_E_INVALIDARG);
    EXPECT_EQ(zbdGetEncodedSpu(h, 0, nullptr, nullptr), HD_E_INVALIDARG);
    EXPECT_EQ(zbdGetEncodedSpu(nullptr, 0, &size, nullptr), HD_E_INVALIDARG);
    // Passing no buffer asks for the size, which the caller needs to allocate the memory for the
    // second call.
    ASSERT_EQ(zbdGetEncodedSpu(h, 0, &size, nullptr), 0u);
    ASSERT_GT(size, 0u);
    // The description changes: the cached encoding is kept.
    std::filesystem::remove(dir_.file("disc.ini"));
    ASSERT_EQ(zbdGetEncodedSpu(h, 0, &again, nullptr), 0u);
    EXPECT_EQ(again, size);
    std::vector<uint8_t> data(size);
    uint32_t untouched = 77;
    // When a buffer is given, the data is copied and the size variable is left alone, so the size
    // has to be fetched beforehand.
    ASSERT_EQ(zbdGetEncodedSpu(h, 0, &untouched, data.data()), 0u);
    EXPECT_EQ(untouched, 77u);
    EXPECT_EQ(data[0], 0x18);
    // The end segment has an empty body, so its type byte is the third from the end, followed by
    // two zero length bytes.
    EXPECT_EQ(data[size - 3], 0x80);
    // Menu indexes count from 0. This menu has no cached encoding, so the call cannot be answered
    // the way index 0 was.
    EXPECT_NE(zbdGetEncodedSpu(h, 1, &size, nullptr), 0u); // no MENU_2 (and no file now)
    EXPECT_EQ(zbdReleaseSpuEncoder(h), 0u);
    EXPECT_EQ(zbdReleaseSpuEncoder(nullptr), HD_E_INVALIDARG);
}
