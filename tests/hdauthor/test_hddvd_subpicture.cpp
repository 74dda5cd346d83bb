// HD DVD subpicture units: a decoder here turns the fields back into the bitmap for every form,
// the code bytes of known rows, the header and control sequence, and the bad-bitmap errors.
#include "hddvd/SubpictureEncoder.h"

#include "bluray/MenuGraphics.h"
#include "support/HdFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Picture = std::vector<uint8_t>; // top-down, one byte per pixel

constexpr uint32_t kSdMode = 0; // 525-line
constexpr uint32_t kHdMode = 2;
constexpr uint32_t kSize720 = 5;   // 720 x 480 at 525 lines
constexpr uint32_t kSize1920 = 12; // 1920 x 1080

// Appends the low n bytes of v, lowest byte first, as BMP headers store numbers: Le(b, 0x0436, 2)
// adds 36 04. Bits above the n bytes are dropped, and n must not exceed 4.
void Le(Bytes& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A bottom-up BMP of the given depth; only 8-bit pictures carry pixel values.
Bytes Bmp(uint32_t w, uint32_t h, const Picture& px, uint32_t bits = 8) {
    // BMP rows are padded to a multiple of four bytes. At 720 pixels an 8-bit row takes 720 bytes
    // and a 4-bit row (2880 + 31) / 32 * 4 = 360.
    const uint32_t stride = (w * bits + 31) / 32 * 4;
    Bytes b = {'B', 'M'};
    // The pixels start after a 14-byte file header, a 40-byte info header and 256 palette entries
    // of 4 bytes, 54 + 1024 in all.
    Le(b, 54 + 1024 + stride * h, 4);
    Le(b, 0, 4);
    Le(b, 54 + 1024, 4);
    Le(b, 40, 4);
    Le(b, w, 4);
    Le(b, h, 4);
    Le(b, 1, 2);
    Le(b, bits, 2);
    // Only 30 header bytes are written above. The zeros stand for the remaining header fields,
    // among them compression 0 for plain pixels, and for a black palette.
    b.resize(54 + 1024, 0);
    for (uint32_t r = 0; r < h; ++r) {
        Bytes row(stride, 0);
        // At other depths the rows stay zero: px has one byte per pixel, so copying w of them
        // would run past a 360-byte 4-bit row. Row r of the file is picture row h - 1 - r.
        if (bits == 8)
            std::memcpy(row.data(), px.data() + static_cast<size_t>(h - 1 - r) * w, w);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

// Reads n bytes, at most 4, highest byte first. The at() call throws when the unit is too short,
// so a truncated unit fails the test instead of being read past its end.
uint32_t Be(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b.at(at + i);
    return v;
}

// Reads bits from the highest of each byte down. It keeps a reference to the bytes, so the vector
// must outlive the reader. Byte() drops a started byte, so it gives the next unread position only
// after Align().
class BitReader {
public:
    BitReader(const Bytes& b, size_t at) : b_(b), bit_(at * 8) {}
    uint32_t Get(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit_)
            v = (v << 1) | ((b_.at(bit_ / 8) >> (7 - bit_ % 8)) & 1);
        return v;
    }
    void Align() { bit_ = (bit_ + 7) / 8 * 8; }
    size_t Byte() const { return bit_ / 8; }

private:
    const Bytes& b_;
    size_t bit_;
};

// Decodes one field into rows first, first + 2, ... of pic; returns the byte after the field.
size_t DecodeField(const Bytes& unit, size_t at, uint32_t w, uint32_t h, uint32_t first, bool eightBit,
                   Picture& pic) {
    BitReader in(unit, at);
    // Each field has h / 2 rows; an odd last row would belong to neither field.
    for (uint32_t r = first; r < h / 2 * 2; r += 2) {
        for (uint32_t x = 0; x < w;) {
            uint32_t n = 0, v = 0;
            if (eightBit) {
                // The two flags are read in this order because each declarator is finished before
                // the next begins. The first bit tells a run from a single pixel, the second an
                // 8-bit value from a 2-bit one.
                const bool run = in.Get(1), wide = in.Get(1);
                v = in.Get(wide ? 8 : 2);
                if (!run)
                    n = 1;
                else if (!in.Get(1))
                    n = in.Get(3) + 2;
                else
                    n = in.Get(7), n = n ? n + 9 : 0;
            } else {
                // Each further nibble is read only while the leading bits are still zero.
                uint32_t code = in.Get(4);
                // A code is a count followed by a 2-bit value. One nibble holds counts 1 to 3, two
                // hold 4 to 15, three 16 to 63 and four 64 to 255. So 0x11 is four pixels of 1,
                // while 0x0002 has count 0 and value 2.
                if (code < 0x4) {
                    code = (code << 4) | in.Get(4);
                    if (code < 0x10) {
                        code = (code << 4) | in.Get(4);
                        if (code < 0x40)
                            code = (code << 4) | in.Get(4);
                    }
                }
                n = code >> 2;
                v = code & 3;
            }
            // In both forms a zero count fills the row to its end. As x is below w here, n becomes
            // at least 1 and the loop always moves on.
            if (n == 0)
                n = w - x;
            // This check does not stop the decoding, so the loop below also tests x against w and
            // keeps a run that is too long out of the next row.
            EXPECT_LE(x + n, w) << "row " << r;
            for (uint32_t i = 0; i < n && x < w; ++i)
                pic[static_cast<size_t>(r) * w + x++] = static_cast<uint8_t>(v);
        }
        // Every row starts on a whole byte, so the bits left over in the last byte are skipped.
        // This also makes the returned position exact.
        in.Align();
    }
    return in.Byte();
}

class HdDvdSubpicture : public ::testing::Test {
protected:
    // Temporary subpicture files go to a folder of this test alone, so that counting them is not
    // disturbed by other tests running at the same time.
    void SetUp() override {
        // The value is copied before setenv, which may invalidate the pointer from getenv. hadTmp_
        // keeps an unset variable apart from an empty one, so TearDown can restore either state.
        const char* old = getenv("TMPDIR");
        if (old)
            oldTmp_ = old;
        hadTmp_ = old != nullptr;
        std::filesystem::create_directory(dir_.path() / "tmp");
        setenv("TMPDIR", (dir_.path() / "tmp").c_str(), 1);
    }
    void TearDown() override {
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    // Writes the bytes and returns the path widened character by character, which suits ASCII
    // paths only. The stream is a temporary, so the file is closed before the path is returned. An
    // earlier file of the same name is replaced.
    std::wstring File(const std::string& name, const Bytes& data) {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        return std::wstring(path.begin(), path.end());
    }
    static HdDvdSubpictureAttributes Attributes(uint32_t depth, uint32_t size) {
        HdDvdSubpictureAttributes a{};
        a.depthCode = depth;
        a.pictureSize = size;
        // All four values differ in each table, so a swapped order shows up in the command bytes
        // 32 10 and FA 51.
        const uint8_t map[4] = {3, 2, 1, 0}, contrast[4] = {0xF, 0xA, 0x5, 0x1};
        std::memcpy(a.pixelMap, map, 4);
        std::memcpy(a.contrast, contrast, 4);
        for (int i = 0; i < 768; ++i)
            a.palette256[i] = static_cast<uint8_t>(i * 7);
        for (int i = 0; i < 256; ++i)
            a.alpha256[i] = static_cast<uint8_t>(255 - i);
        return a;
    }
    Bytes Encode(const HdDvdSubpictureAttributes& a, uint32_t mode, const std::wstring& path) {
        HdMemBlock unit = nullptr;
        // A function that returns a value cannot use ASSERT, so a failed encoding is recorded here
        // and the caller gets whatever bytes there are, possibly none.
        EXPECT_EQ(EncodeSubpictureUnit(&a, mode, path.c_str(), &unit), HD_OK);
        Bytes b;
        if (unit)
            b.assign(unit, unit + HdMemSize(unit));
        HdMemFree(&unit);
        return b;
    }

    testsupport::ScopedTempDir dir_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

// Counts the names that begin with "hds" in the folder GetTempPathA reports; rfind from position 0
// matches only at the start. A result of 0, or one not below the buffer size, means no usable
// path, and the count is then 0.
size_t TempSubpictureFiles() {
    char folder[4096];
    const DWORD n = GetTempPathA(sizeof folder, folder);
    size_t count = 0;
    if (n == 0 || n >= sizeof folder)
        return count;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("hds", 0) == 0;
    return count;
}

// Runs of every code length, runs over the longest code, single pixels and single last pixels.
Picture Pattern(uint32_t w, uint32_t h, uint32_t values) {
    Picture p(static_cast<size_t>(w) * h);
    uint32_t seed = 12345;
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t x = 0; x < w;) {
            // The seed is fixed and unsigned arithmetic wraps, so every run of the test gets the
            // same picture.
            seed = seed * 1103515245u + 12345u;
            const uint32_t kind = (seed >> 16) % 5;
            // For 2-bit codes, lengths 1, 5, 40 and 140 need one to four nibbles, and 300 exceeds
            // the longest count of 255. For 8-bit codes, 140 and 300 both exceed the limit of 136.
            const uint32_t run = kind == 0 ? 1 : kind == 1 ? 5 : kind == 2 ? 40 : kind == 3 ? 140 : 300;
            const uint8_t v = static_cast<uint8_t>((seed >> 8) % values);
            for (uint32_t i = 0; i < run && x < w; ++i)
                p[static_cast<size_t>(r) * w + x++] = v;
            // When a run stops one column short on every seventh row, the last pixel gets the next
            // value, so it cannot join the run before it.
            if (r % 7 == 0 && x == w - 1) // a single last pixel
                p[static_cast<size_t>(r) * w + x++] = static_cast<uint8_t>((v + 1) % values);
        }
    return p;
}

TEST_F(HdDvdSubpicture, FieldsDecodeBackToTheBitmapInEveryForm) {
    struct Case {
        const char* name;
        uint32_t depth, size, mode, w, h, values;
        uint32_t header, addressBytes, addressBias;
    };
    // The 1920 x 1080 noise field codes to more than 384 KiB: it must not overrun anything.
    const Case cases[] = {
        {"2-bit, 16-bit addresses", kSpuDepth2Bit16, kSize720, kSdMode, 720, 480, 4, 4, 2, 2},
        {"2-bit, 32-bit addresses", kSpuDepth2Bit32, kSize1920, kHdMode, 1920, 1080, 4, 10, 4, 4},
        {"8-bit", kSpuDepth8Bit, kSize720, kSdMode, 720, 480, 256, 10, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture pic = c.depth == kSpuDepth2Bit32 ? Picture(size_t(c.w) * c.h) : Pattern(c.w, c.h, c.values);
        // Neighbours in a row always differ, so each pixel costs a 4-bit code: 960 bytes a row,
        // 518400 for a field of 540 rows. Adding i / c.w shifts each row by one value, so adjacent
        // rows differ too.
        if (c.depth == kSpuDepth2Bit32) // alternating pixels: the largest 2-bit code there is
            for (size_t i = 0; i < pic.size(); ++i)
                pic[i] = static_cast<uint8_t>((i + i / c.w) % 4);
        const auto a = Attributes(c.depth, c.size);
        const Bytes unit = Encode(a, c.mode, File("p.bmp", Bmp(c.w, c.h, pic)));
        ASSERT_GT(unit.size(), c.header);
        EXPECT_EQ(unit.size() % 2, 0u);
        // The 4-byte header holds a 2-byte size and a 2-byte control offset. The 10-byte one holds
        // the size in 4 bytes at offset 2 and the control offset in 4 bytes at 6.
        const bool sixteen = c.header == 4;
        EXPECT_EQ(Be(unit, sixteen ? 0 : 2, sixteen ? 2 : 4), unit.size());
        const uint32_t control = Be(unit, sixteen ? 2 : 6, sixteen ? 2 : 4);

        Picture back(pic.size(), 0xEE);
        const bool eightBit = c.depth == kSpuDepth8Bit;
        const size_t bottom = DecodeField(unit, c.header, c.w, c.h, 0, eightBit, back);
        // The bottom field starts where the top one ended, and its end must be the control offset,
        // so there is no gap between the parts.
        EXPECT_EQ(DecodeField(unit, bottom, c.w, c.h, 1, eightBit, back), control);
        EXPECT_EQ(back, pic);

        // Control sequence: start 0, points to itself, then the depth's commands.
        EXPECT_EQ(Be(unit, control, 2), 0u);
        EXPECT_EQ(Be(unit, control + 2, 4), control);
        size_t at = control + 6;
        EXPECT_EQ(unit.at(at++), 0x00);
        if (eightBit) {
            EXPECT_EQ(unit.at(at), 0x83);
            EXPECT_TRUE(std::equal(a.palette256, a.palette256 + 768, unit.begin() + at + 1));
            at += 769;
            EXPECT_EQ(unit.at(at), 0x84);
            EXPECT_TRUE(std::equal(a.alpha256, a.alpha256 + 256, unit.begin() + at + 1));
            at += 257;
            EXPECT_EQ(unit.at(at++), 0x85);
        } else {
            // The pixel map and the contrast follow commands 0x03 and 0x04, packed two entries to
            // a byte. The closing 0x05 already opens the area command, whose operands are read
            // next.
            EXPECT_EQ(Bytes(unit.begin() + at, unit.begin() + at + 7),
                      (Bytes{0x03, 0x32, 0x10, 0x04, 0xFA, 0x51, 0x05}));
            at += 7;
        }
        // The area is four 12-bit numbers in six bytes, read as two halves because Be returns 32
        // bits. For 720 x 480 they are 0, 719, 2 and 477, stored as 00 02 CF 00 21 DD.
        const uint64_t area = (uint64_t(Be(unit, at, 3)) << 24) | Be(unit, at + 3, 3);
        EXPECT_EQ(area, (uint64_t(0) << 36) | (uint64_t(c.w - 1) << 24) | (2u << 12) | (c.h - 3));
        at += 6;
        EXPECT_EQ(unit.at(at++), sixteen ? 0x06 : 0x86);
        // Stored field addresses are larger than the offsets in the unit, by 2 in the 16-bit form
        // and 4 in the others: the top field at offset 4 is stored as 6, the one at 10 as 14.
        EXPECT_EQ(Be(unit, at, c.addressBytes), c.header + c.addressBias);
        EXPECT_EQ(Be(unit, at + c.addressBytes, c.addressBytes), bottom + c.addressBias);
        at += 2 * c.addressBytes;
        EXPECT_EQ(unit.at(at++), 0xFF);
        ASSERT_LE(unit.size() - at, 1u); // at most the padding byte
        EXPECT_EQ(unit.back(), 0xFF);    // the end of commands or the padding
    }
}

TEST_F(HdDvdSubpicture, KnownRowsGiveTheirCodes) {
    // Single colour 0: the rest-of-row code per row, 240 rows a field.
    {
        const Bytes unit = Encode(Attributes(kSpuDepth2Bit16, kSize720), kSdMode,
                                  File("blank.bmp", Bmp(720, 480, Picture(720 * 480, 0))));
        // A blank row is the four-nibble code 0x0000, two bytes, so each field takes 240 * 2 = 480
        // bytes after the 4-byte header.
        const size_t control = 4 + 480 + 480;
        EXPECT_EQ(Be(unit, 2, 2), control);
        // The control sequence is 26 bytes: 6 of start and link, 1 start command, 7 up to the area
        // command, 6 of area, 5 of addresses with their command, and the end. The sum is rounded
        // up to an even size; here 964 + 26 = 990 already is.
        EXPECT_EQ(unit.size(), (control + 26 + 1) / 2 * 2);
        EXPECT_TRUE(std::all_of(unit.begin() + 4, unit.begin() + control, [](uint8_t b) { return b == 0; }));
    }
    // 2-bit: four pixels of 1, then value 2 to the end of the row.
    {
        Picture pic(720 * 480, 0);
        for (uint32_t x = 0; x < 720; ++x)
            pic[x] = x < 4 ? 1 : 2;
        const Bytes unit =
            Encode(Attributes(kSpuDepth2Bit32, kSize720), kSdMode, File("a.bmp", Bmp(720, 480, pic)));
        // 0x11 is count 4 with value 1, and 0x0002 is count 0 with value 2, which fills the other
        // 716 pixels.
        EXPECT_EQ(Bytes(unit.begin() + 10, unit.begin() + 13), (Bytes{0x11, 0x00, 0x02}));
    }
    // 8-bit: one pixel of 200, twelve of 2, then 0 to the end of the row.
    {
        Picture pic(720 * 480, 0);
        pic[0] = 200;
        for (uint32_t x = 1; x <= 12; ++x)
            pic[x] = 2;
        const Bytes unit =
            Encode(Attributes(kSpuDepth8Bit, kSize720), kSdMode, File("b.bmp", Bmp(720, 480, pic)));
        // The pixel of 200 is 01 11001000. The run of twelve is 10 10 1 0000011, as 12 - 9 = 3,
        // and the rest of the row is 10 00 1 0000000. Joined and padded with two zero bits, they
        // make these five bytes.
        EXPECT_EQ(Bytes(unit.begin() + 10, unit.begin() + 15), (Bytes{0x72, 0x2A, 0x0E, 0x20, 0x00}));
    }
}

TEST_F(HdDvdSubpicture, BadBitmapsAndOutsGiveErrors) {
    const Picture blank(720 * 480, 0);
    struct Case {
        const char* name;
        Bytes file;
        uint32_t depth, size;
        HdResult expected;
    };
    // No two neighbours are equal, so a row takes 360 bytes and the 480 rows 172800, far more than
    // a 16-bit size can express.
    Picture noise(720 * 480);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i % 4);
    const Case cases[] = {
        {"one column too wide", Bmp(724, 480, Picture(724 * 480, 0)), kSpuDepth2Bit16, kSize720,
         kSpuErrBitmapSize},
        {"unknown size code", Bmp(720, 480, blank), kSpuDepth2Bit16, 6, kSpuErrBitmapSize},
        {"not a BMP", Bytes(100, 'x'), kSpuDepth2Bit16, kSize720, kBdErrNotBmp},
        {"4-bit bitmap", Bmp(720, 480, blank, 4), kSpuDepth2Bit16, kSize720, kSpuErrBitmapContent},
        {"16-bit unit over 64 KiB", Bmp(720, 480, noise), kSpuDepth2Bit16, kSize720, kSpuErrUnitTooLarge},
    };
    // Taken before the failing writes, so that the comparison after the loop sees only what they
    // leave behind.
    const size_t tempFiles = TempSubpictureFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto a = Attributes(c.depth, c.size);
        const std::wstring path = File("bad.bmp", c.file);
        HdMemBlock unit = nullptr;
        // Both entry points must report the same code for the same input and leave their out
        // pointer null.
        EXPECT_EQ(EncodeSubpictureUnit(&a, kSdMode, path.c_str(), &unit), c.expected);
        EXPECT_EQ(unit, nullptr);
        HdBstr name = nullptr;
        EXPECT_EQ(WriteHdSubpictureFile(&a, path.c_str(), &name, kSdMode), c.expected);
        EXPECT_EQ(name, nullptr);
    }
    EXPECT_EQ(TempSubpictureFiles(), tempFiles) << "a failed write left its temporary file";
    const auto a = Attributes(kSpuDepth2Bit16, kSize720);
    // The bitmap here is a good one, so the error can only come from the null out pointer.
    EXPECT_EQ(EncodeSubpictureUnit(&a, kSdMode, File("ok.bmp", Bmp(720, 480, blank)).c_str(), nullptr),
              0x04010057u);
    HdMemBlock unit = nullptr;
    EXPECT_EQ(EncodeSubpictureUnit(&a, kSdMode, L"/nonexistent/x.bmp", &unit), 0x040313A3u);
}

TEST_F(HdDvdSubpicture, TemporaryFileHoldsTheUnit) {
    const auto a = Attributes(kSpuDepth8Bit, kSize720);
    const std::wstring path = File("m.bmp", Bmp(720, 480, Pattern(720, 480, 256)));
    // Both calls read the same bitmap with the same attributes, so the unit in memory serves as
    // the expected content of the file.
    const Bytes unit = Encode(a, kSdMode, path);
    HdBstr name = nullptr;
    ASSERT_EQ(WriteHdSubpictureFile(&a, path.c_str(), &name, kSdMode), HD_OK);
    ASSERT_NE(name, nullptr);
    const std::wstring wide(name);
    const std::string file(wide.begin(), wide.end());
    EXPECT_NE(file.find("hds"), std::string::npos); // the Windows rule keeps three letters of the prefix
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, unit);
    // A successful write leaves its file in place for the caller, who deletes it; the name is
    // needed for that and is freed afterwards.
    FileDeleteW(name);
    BstrFree(&name);
}

TEST_F(HdDvdSubpicture, SizedReaderChecksTheStoredSize) {
    Picture pic = Pattern(720, 480, 256);
    const auto a = Attributes(kSpuDepth8Bit, kSize720);
    HdMemBlock pixels = nullptr;
    ASSERT_EQ(ReadBmpFileOfSize(&a, kSdMode, File("s.bmp", Bmp(720, 480, pic)).c_str(), &pixels), HD_OK);
    ASSERT_GE(HdMemSize(pixels), 720u * 480u);
    EXPECT_TRUE(std::equal(pixels, pixels + 720, pic.begin() + 479 * 720)); // first stored row is the bottom
    HdMemFree(&pixels);
    // 720 x 476 is a well-formed bitmap, but the size code in the attributes asks for 480 rows, so
    // it is refused by size and not by content.
    EXPECT_EQ(
        ReadBmpFileOfSize(&a, kSdMode, File("t.bmp", Bmp(720, 476, Picture(720 * 476))).c_str(), &pixels),
        kSpuErrBitmapSize);
    EXPECT_EQ(pixels, nullptr);
}

} // namespace
