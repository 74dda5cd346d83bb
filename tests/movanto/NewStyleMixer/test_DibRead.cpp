// The mixer's DIB reader: BMP files made by ImageMagick decoded as python3-pil and netpbm decode
// them, headerless DIBs, the core header's colour table, the palettes, and bad files refused
// before any block is sized from them.
#include "NewStyleMixer/nsm_dibread.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The block's pixels as top-down RGB, read from its header, colour table (or masks) and rows.
std::vector<uint8_t> BlockToRgb(HGLOBAL block, int* width, int* height) {
    // The pointer holds only while the block is locked, so every read of header, table and rows
    // happens before the GlobalUnlock below; what is returned is a copy.
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // Both sizes must be positive: the buffer is sized from their product, and a positive height
    // means the rows are stored bottom-up.
    const int w = h.biWidth, ht = h.biHeight;
    const uint8_t* table = p + 40;
    const uint8_t* rows = p + NSMDibBitsOffset(&h);
    // Rows are padded to whole 32-bit words. At 37 pixels, 1 bit gives (37 + 31) / 32 = 2 words, 8
    // bytes; 24 bits gives (888 + 31) / 32 = 28 words, 112 bytes for 111 bytes of pixels.
    const int stride = ((w * h.biBitCount + 31) / 32) * 4;
    std::vector<uint8_t> rgb(size_t(w) * ht * 3);
    for (int y = 0; y < ht; ++y) {
        // The bottom row is stored first, so output row 0 comes from the last stored row. With 23
        // rows, y = 0 reads stored row 22.
        const uint8_t* row = rows + size_t(ht - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint8_t* out = &rgb[(size_t(y) * w + x) * 3];
            const uint8_t* quad = nullptr;
            switch (h.biBitCount) {
            case 1:
                // The leftmost pixel is the highest bit of its byte: x = 0 shifts by 7, x = 7 by
                // 0, and x = 8 starts the next byte.
                quad = table + 4 * ((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // Two pixels share a byte, the even x in the high four bits and the odd x in the
                // low four.
                quad = table + 4 * ((row[x / 2] >> ((x & 1) ? 0 : 4)) & 15);
                break;
            case 8:
                quad = table + 4 * row[x];
                break;
            case 24:
                quad = row + 3 * x;
                break;
            case 32:
                quad = row + 4 * x;
                break;
            default:
                break;
            }
            // Table entries and direct pixels both store blue, green, red, so one swap serves
            // every depth. A fourth byte, where there is one, is not read.
            out[0] = quad[2];
            out[1] = quad[1];
            out[2] = quad[0];
        }
    }
    GlobalUnlock(block);
    *width = w;
    *height = ht;
    return rgb;
}

// Writes a binary PPM: a text header with the size and the maximum 255, then the bytes as they
// are. The caller must pass exactly w * h * 3 bytes, since nothing here checks it against the
// header.
void WritePpm(const fs::path& p, const std::vector<uint8_t>& rgb, int w, int h) {
    const std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    WriteAll(p, bytes);
}

// A directory of its own for one test. The destructor removes it with its contents, also when a
// failed ASSERT returns from the test early.
struct Scratch {
    Scratch() {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/nsmdib-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path dir;
};

// True only when the command ran and ended with status 0, so a missing tool fails the test just as
// a tool's own error does.
bool Shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

} // namespace

// ImageMagick writes each kind; the mixer's decoding is checked by the two outside readers.
TEST(NSMDibFixtures, DecodedPixelsEqualPilAndBmptopnm) {
    Scratch s;
    const std::string d = s.dir.string();
    // An odd width pads every row; the run-length file is 36 wide, as bmptopnm refuses the runs
    // ImageMagick writes across the end of an odd row.
    ASSERT_TRUE(Shell("/usr/bin/convert -size 37x23 gradient:red-blue -swirl 90 " + d + "/src.ppm"));
    ASSERT_TRUE(Shell("/usr/bin/convert -size 36x23 gradient:red-blue -swirl 90 " + d + "/src36.ppm"));
    // The names are more than labels: "r8" and "c8" select the special steps in the loop, and all
    // of them become the names of the files the checking script finds.
    const struct {
        const char* name;
        const char* options;
    } kinds[] = {
        {"p1", "+dither -colors 2 -type palette -compress None BMP3:"},
        {"p4", "+dither -colors 16 -type palette -compress None BMP3:"},
        {"p8", "+dither -colors 200 -type palette -compress None BMP3:"},
        {"t24", "-type truecolor BMP3:"},
        {"t32", "-alpha set -define bmp3:alpha=true BMP3:"},
        {"c8", "+dither -colors 200 -type palette BMP2:"},
        {"r8", "+dither -colors 200 -type palette -compress RLE BMP3:"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const fs::path bmp = s.dir / (std::string(k.name) + ".bmp");
        const bool runs = std::string(k.name) == "r8";
        // Each option string ends in its format prefix, and the path is joined to it without a
        // space, giving for example "BMP3:" followed directly by the path of p1.bmp.
        ASSERT_TRUE(
            Shell("/usr/bin/convert " + d + (runs ? "/src36.ppm " : "/src.ppm ") + k.options + bmp.string()));
        HGLOBAL block = NSMReadDibFile(bmp.c_str());
        ASSERT_NE(block, nullptr);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgb = BlockToRgb(block, &w, &h);
        EXPECT_EQ(w, runs ? 36 : 37);
        EXPECT_EQ(h, 23);
        // The script at the end is given only the directory, so these results reach it through
        // their file names alone.
        WritePpm(s.dir / (std::string(k.name) + ".ours.ppm"), rgb, w, h);
        if (std::string(k.name) == "c8") {
            // The core header's triples were widened to a 256-entry RGBQUAD table.
            BITMAPINFOHEADER info{};
            ASSERT_TRUE(NSMDibInfo(block, &info));
            EXPECT_EQ(info.biSize, 40u);
            EXPECT_EQ(info.biClrUsed, 256u);
            auto* p = static_cast<uint8_t*>(GlobalLock(block));
            // The table follows the 40-byte header and has 256 entries of 4 bytes, so 1024 bytes
            // are written. They must be copied before the block is unlocked.
            WriteAll(s.dir / "c8.pal", std::vector<uint8_t>(p + 40, p + 40 + 256 * 4));
            GlobalUnlock(block);
        }
        if (std::string(k.name) == "r8") {
            BITMAPINFOHEADER info{};
            ASSERT_TRUE(NSMDibInfo(block, &info));
            EXPECT_EQ(info.biCompression, DWORD(BI_RGB)) << "the rows are kept expanded";
        }
        GlobalFree(block);
        // The same DIB without its 14-byte file header.
        if (std::string(k.name) != "r8") {
            const fs::path bare = s.dir / (std::string("hl_") + k.name + ".dib");
            // With a block size of 14, skipping one block drops exactly the file header; the rest
            // is copied to its end, a short last block included.
            ASSERT_TRUE(
                Shell("dd if=" + bmp.string() + " of=" + bare.string() + " bs=14 skip=1 status=none"));
            HGLOBAL headerless = NSMReadDibFile(bare.c_str());
            ASSERT_NE(headerless, nullptr);
            const std::vector<uint8_t> again = BlockToRgb(headerless, &w, &h);
            WritePpm(s.dir / (std::string("hl_") + k.name + ".ours.ppm"), again, w, h);
            GlobalFree(headerless);
        }
    }
    const std::string check = std::string("/usr/bin/python3 ") + MOVANTO_SOURCE_DIR +
                              "/tests/movanto/NewStyleMixer/check_dib_fixtures.py " + d;
    // The pixel comparison happens inside the script. This test sees only its exit status, so the
    // details of a mismatch have to come from the script's output.
    EXPECT_TRUE(Shell(check));
}

namespace {

// A small 8-bit DIB file: file header, 40-byte header, a table of `colours`, rows.
std::vector<uint8_t> EightBitFile(int w, int h, uint32_t colours, bool withRows = true) {
    // For 5 pixels this is (40 + 31) / 32 = 2 words, 8 bytes a row: 5 indexes and 3 bytes of
    // padding.
    const uint32_t stride = ((w * 8 + 31) / 32) * 4;
    const uint32_t table = colours * 4;
    // A 5 x 3 file with 4 colours takes 14 + 40 + 16 + 24 = 94 bytes. The zero fill makes every
    // pixel index 0 until a test writes rows of its own.
    std::vector<uint8_t> f(14 + 40 + table + (withRows ? stride * h : 0), 0);
    f[0] = 'B';
    f[1] = 'M';
    // The rows start at 14 + 40 + 16 = 70 for 4 colours. The offset is written even when the rows
    // are left out, and then it points at the end of the file.
    const uint32_t size = uint32_t(f.size()), offset = 14 + 40 + table;
    std::memcpy(&f[2], &size, 4);
    std::memcpy(&f[10], &offset, 4);
    BITMAPINFOHEADER info{40, w, h, 1, 8, BI_RGB, 0, 0, 0, colours, 0};
    std::memcpy(&f[14], &info, 40);
    // Only the first byte of each entry, its blue, gets the index, which makes the entries differ
    // from one another.
    for (uint32_t i = 0; i < colours; ++i)
        f[54 + 4 * i] = uint8_t(i);
    return f;
}

// Overwrites four bytes in place. The offset counts from the start of the file, so header fields
// are given as 14 plus their place in the header, and at + 4 must not pass the end.
void Patch32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    std::memcpy(&f[at], &v, 4);
}

} // namespace

// Every kind of bad file gives null (no block) from both readers; the good one reads.
TEST(NSMDibRead, BadFilesAreRefusedBeforeAnyBlockIsSized) {
    // Every bad case below is a copy of this file with one defect, so the check that it reads at
    // all shows that a refusal comes from the defect.
    const std::vector<uint8_t> good = EightBitFile(5, 3, 4);
    HGLOBAL ok = NSMReadDibBytes(good.data(), good.size());
    ASSERT_NE(ok, nullptr);
    GlobalFree(ok);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 30 bytes hold the file header and only 16 of the 40 header bytes.
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
    // The cut falls in the middle of the second of four table entries.
    cases.push_back({"table cut", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 6)});
    // The last three bytes are padding of the last stored row, so no pixel is lost. The reader
    // still has to refuse: it needs the rows at their full padded length.
    cases.push_back({"rows cut", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    auto huge = good;
    // This count times 4 bytes is 2 to the power 32, which wraps to 0 in 32-bit arithmetic. A
    // table size worked out that way would look small and pass.
    Patch32(huge, 14 + 32, 0x40000000u);
    cases.push_back({"huge biClrUsed", huge});
    auto over = good;
    Patch32(over, 14 + 32, 257);
    cases.push_back({"more colours than 8 bits", over});
    auto wide = good;
    // At 8 bits a pixel this width overflows a 32-bit row size, so it must be refused before the
    // stride is used.
    Patch32(wide, 14 + 4, 0x7FFFFFFF);
    cases.push_back({"huge width", wide});
    auto zero = good;
    Patch32(zero, 14 + 8, 0);
    cases.push_back({"zero height", zero});
    auto odd = good;
    // The bit count is a 16-bit field, so only its low byte is changed; Patch32 would also
    // overwrite the start of the compression field.
    odd[14 + 14] = 7;
    cases.push_back({"7 bits", odd});
    auto size = good;
    Patch32(size, 14, 64);
    cases.push_back({"header size 64", size});
    auto comp = good;
    Patch32(comp, 14 + 16, 9);
    cases.push_back({"compression 9", comp});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(NSMReadDibBytes(c.bytes.data(), c.bytes.size()), nullptr);
        // The header reader does not need the rows, and in this one case the header and table are
        // whole, so a null result is not expected from it.
        if (std::string(c.what) != "rows cut")
            EXPECT_EQ(NSMReadDibHeaderBytes(c.bytes.data(), c.bytes.size()), nullptr);
    }
    // A header whose rows are missing still gives its header and table (the rows come later).
    const std::vector<uint8_t> noRows = EightBitFile(5, 3, 4, false);
    HGLOBAL header = NSMReadDibHeaderBytes(noRows.data(), noRows.size());
    ASSERT_NE(header, nullptr);
    // The block holds the header and 4 entries of 4 bytes, with no room kept for the rows.
    EXPECT_EQ(GlobalSize(header), SIZE_T(40 + 16));
    GlobalFree(header);
}

TEST(NSMDibRead, ColourCountsAndPalettes) {
    BITMAPINFOHEADER h{40, 4, 4, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    // A used count of 0 stands for the full table of 1, 4 or 8 bits, while 3 at 8 bits is taken as
    // given. At 16 bits and above the count is 0.
    const struct {
        WORD bits;
        DWORD used;
        uint32_t count;
    } counts[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 3, 3}, {24, 0, 0}, {32, 0, 0}, {16, 0, 0}};
    for (const auto& c : counts) {
        h.biBitCount = c.bits;
        h.biClrUsed = c.used;
        EXPECT_EQ(NSMDibNumColors(&h), c.count) << c.bits;
        EXPECT_EQ(NSMDibPaletteSize(&h), c.count * 4) << c.bits;
    }
    // A core header in little-endian bytes: size 12, width 4, height 4, 1 plane, 8 bits. Its table
    // has 3-byte entries, hence 768 bytes and not 1024.
    uint8_t core[12] = {12, 0, 0, 0, 4, 0, 4, 0, 1, 0, 8, 0};
    EXPECT_EQ(NSMDibPaletteSize(core), 256u * 3);

    // The 24-bit cube, none for 16 and 32 bits.
    h.biClrUsed = 0;
    h.biBitCount = 24;
    HPALETTE cube = NSMCreateDibPalette(&h);
    ASSERT_NE(cube, nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(cube, 0, 256, e), 256u);
    // The index holds three bits of red, three of green and two of blue. For 77: red 77 % 8 = 5,
    // so 160; green 9 % 8 = 1, so 32; blue 77 / 64 = 1, so 64.
    for (int i : {0, 9, 77, 255}) {
        EXPECT_EQ(e[i].peRed, (i % 8) * 32) << i;
        EXPECT_EQ(e[i].peGreen, ((i / 8) % 8) * 32) << i;
        EXPECT_EQ(e[i].peBlue, (i / 64) * 64) << i;
    }
    DeleteObject(cube);
    h.biBitCount = 16;
    EXPECT_EQ(NSMCreateDibPalette(&h), nullptr);
    h.biBitCount = 32;
    EXPECT_EQ(NSMCreateDibPalette(&h), nullptr);
}

// The header reader leaves the file at the rows, with and without the file header.
TEST(NSMDibRead, HeaderReaderLeavesTheFileAtTheRows) {
    char pattern[] = "/tmp/nsmdibh-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    std::vector<uint8_t> file = EightBitFile(5, 3, 4);
    // Offset 70 is the only place with this value, so reading it back shows exactly where the
    // reader stopped.
    file[14 + 40 + 16] = 0xAB; // the first row byte
    for (int bare = 0; bare < 2; ++bare) {
        const fs::path p = dir / (bare ? "bare.dib" : "full.bmp");
        WriteAll(p, bare ? std::vector<uint8_t>(file.begin() + 14, file.end()) : file);
        HANDLE f = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        HGLOBAL block = NSMReadDibHeader(f);
        ASSERT_NE(block, nullptr) << bare;
        uint8_t first = 0;
        DWORD got = 0;
        // The read goes on from the handle's current position. A reader that had taken the rows
        // too, or stopped inside the table, would give another byte.
        ASSERT_TRUE(ReadFile(f, &first, 1, &got, nullptr));
        EXPECT_EQ(first, 0xAB) << bare;
        CloseHandle(f);
        GlobalFree(block);
    }
    fs::remove_all(dir);
}

// The device bitmap of a block holds its pixels the right way up.
TEST(NSMDibRead, DeviceBitmapOfABlock) {
    std::vector<uint8_t> file = EightBitFile(5, 3, 4);
    // Colours: entry 1 red, entry 2 green; the top row (stored last) is entry 1, the rest 2.
    const uint8_t quads[3][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
    // Three entries are replaced, each in the order blue, green, red, reserved; entry 3 keeps its
    // value and no pixel uses it.
    std::memcpy(&file[54], quads, sizeof quads);
    const int stride = 8;
    // y counts stored rows, so y = 2 is the top of the picture. Only the 5 pixels are set and the
    // 3 padding bytes stay 0.
    for (int y = 0; y < 3; ++y)
        std::memset(&file[54 + 16 + size_t(y) * stride], y == 2 ? 1 : 2, 5);
    HGLOBAL block = NSMReadDibBytes(file.data(), file.size());
    ASSERT_NE(block, nullptr);
    HPALETTE palette = NSMCreateDibPaletteFromBlock(block);
    ASSERT_NE(palette, nullptr);
    HBITMAP bitmap = NSMBitmapFromDib(block, palette);
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObjectA(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Row 0 of the bitmap is the top, so red here and green at row 2 show the order; a flipped
    // picture would swap them.
    EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 255, 0));
    // The bitmap must leave the context before it is deleted, as GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(palette);
    GlobalFree(block);
}
