// Bitmaps in and out of the colour-effect library's picture handle: the colour bytes and, when
// asked, the alpha plane as the fourth byte, for bottom-up and top-down pictures.
#include "frames/LeadBridge.h"

#include "frames/PictureFiles.h"
#include "imaging/IplEffects.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Sends generated pixels through a LeadBitmapHandle and compares what comes out with what went in.
// The first test goes from a bitmap to the handle, runs one effect whose result can be computed
// per byte, and writes the handle back to a bitmap. The second fills a handle directly, packs it
// into a bitmap and lets a Python script judge the file. Header describes the first test's
// pictures without holding pixels, which lie in separate vectors with rows padded to four bytes.
BITMAPINFOHEADER Header(LONG w, LONG h, WORD bits) {
    BITMAPINFOHEADER hd{};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = bits;
    hd.biCompression = BI_RGB;
    return hd;
}

} // namespace

TEST(LeadBridge, PicturesAndPlanesGoThroughTheHandleAndBack) {
    // The plane is taken in only when it is asked for and its height equals the picture's, sign
    // included. Heights 5 and -5, or 5 and 4, therefore still give a 24-bit handle.
    struct Case {
        LONG height;
        bool withAlpha;
        LONG planeHeight;
        int expectBits;
    } cases[] = {
        {5, false, 5, 24}, {5, true, 5, 32}, {-5, true, -5, 32}, {5, true, -5, 24}, {5, true, 4, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.withAlpha << " " << c.planeHeight);
        const BITMAPINFOHEADER h = Header(7, c.height, 24), a = Header(7, c.planeHeight, 8);
        // Seven pixels take 21 bytes, padded to 24, and the plane's 7 are padded to 8.
        std::vector<BYTE> bits(24 * 5), plane(8 * 5);
        // The values wrap: index 85 gives 256, stored as 0. It lies in row 3 at byte 13, inside
        // the picture, so the solarize check also meets a zero.
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = BYTE(i * 3 + 1);
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = BYTE(200 - i);
        LeadBitmapHandle* b = DibToLeadBitmap(&h, bits.data(), &a, plane.data(), c.withAlpha);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->bitsPerPixel, c.expectBits);
        EXPECT_EQ(b->bottomUp, c.height > 0 ? 1 : 0);
        if (c.expectBits == 32) {
            EXPECT_EQ(b->data[4 * 2 + 3], plane[2]) << "the plane's byte is the fourth";
            // Row 1 of the handle is stored row 1 of the bitmap for either sign of the height:
            // rows are not flipped, only the stride differs.
            EXPECT_EQ(b->data[b->bytesPerRow + 0], bits[24]);
            ASSERT_EQ(LeadSolarize(b, 0), LEAD_SUCCESS); // colours inverted, the fourth byte kept
        } else {
            // Blocks of one pixel leave the picture as it is, so the 24-bit cases expect their
            // input back.
            ASSERT_EQ(LeadMosaic(b, 1), LEAD_SUCCESS);
        }
        // The plane starts as a copy, so the comparison below fails if writing back damages it,
        // whether or not the handle carries alpha.
        std::vector<BYTE> outBits(bits.size(), 0), outPlane = plane;
        LeadBitmapToDib(outBits.data(), &a, outPlane.data(), b);
        for (int y = 0; y < 5; ++y)
            for (int i = 0; i < 21; ++i) {
                const BYTE in = bits[y * 24 + i];
                // At threshold 0 a byte above zero is inverted, 1 becoming 254, while 0 stays 0.
                EXPECT_EQ(outBits[y * 24 + i], c.expectBits == 32 ? BYTE(in > 0 ? 255 - in : in) : in);
            }
        EXPECT_EQ(outPlane, plane);
    }
    const BITMAPINFOHEADER grey = Header(7, 5, 8);
    std::vector<BYTE> bits(8 * 5);
    EXPECT_EQ(DibToLeadBitmap(&grey, bits.data(), nullptr, nullptr, false), nullptr);
    EXPECT_EQ(DibToLeadBitmap(nullptr, bits.data(), nullptr, nullptr, false), nullptr);
    LeadBitmapToDib(bits.data(), nullptr, nullptr, nullptr); // null accepted
}

// The packed bitmap a handle becomes is written out as a BMP file and read by PIL, with the
// header's fields walked by struct: both as the handle's rows say.
TEST(LeadBridge, PackedBitmapOfAHandleReadsAsPilReadsIt) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    // The 24-bit widths both need padding, 21 bytes to 24 and 15 to 16; 32-bit rows need none.
    struct Case {
        int bits;
        bool bottomUp;
        int width;
    } cases[] = {{24, true, 7}, {24, false, 5}, {32, true, 3}, {32, false, 6}};
    const auto dir = testsupport::SandboxDir() / "lead_packed";
    std::filesystem::create_directories(dir);
    // The script reads the info header at offset 14, behind the file header. PIL counts rows from
    // the top, so in a bottom-up file of 4 rows its row 0 is stored row 3. The bytes are compared
    // in reverse because they are stored blue first.
    const char* script = R"(import sys, struct
from PIL import Image
bmp, raw, bits, bottom = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
data = open(bmp, 'rb').read()
size, w, h, planes, count, comp, image, xr, yr, used, imp = struct.unpack_from('<IiiHHIIiiII', data, 14)
assert struct.unpack_from('<I', data, 10)[0] == 54
assert (size, planes, count, comp, used) == (40, 1, bits, 0, 0), (size, planes, count, comp, used)
assert (h > 0) == bool(bottom)
stride = (w * bits // 8 + 3) & ~3
assert image == stride * abs(h)
rows = open(raw, 'rb').read()
im = Image.open(bmp).convert('RGB')
px = im.load()
for y in range(abs(h)):
    src = y if not bottom else abs(h) - 1 - y
    for x in range(w):
        o = src * stride + x * bits // 8
        assert px[x, y] == (rows[o + 2], rows[o + 1], rows[o]), (x, y)
print('ok', w, abs(h))
)";
    testsupport::WriteFileText(dir / "check.py", script);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, bottom-up " << c.bottomUp);
        LeadBitmapHandle* handle = LeadCreateBitmap(c.width, 4, c.bits, c.bottomUp);
        ASSERT_TRUE(handle);
        const size_t bytes = size_t(handle->bytesPerRow) * 4;
        // Padding bytes are filled too, since the loop runs over whole rows.
        for (size_t i = 0; i < bytes; ++i)
            handle->data[i] = BYTE(i * 7 + c.bits);
        int32_t size = -1;
        BITMAPINFOHEADER* dib = LeadBitmapToPackedDIB(handle, &size);
        ASSERT_TRUE(dib);
        // Width 7 at 24 bits gives 40 + 24 * 4 = 136.
        EXPECT_EQ(size, int32_t(40 + bytes));
        EXPECT_EQ(PictureDIBTotalSize(dib), size);
        EXPECT_EQ(handle->data[1], BYTE(7 + c.bits)) << "the handle stays the caller's";
        {
            BITMAPFILEHEADER file{};
            file.bfType = 0x4D42;
            file.bfSize = DWORD(sizeof file + size);
            file.bfOffBits = DWORD(sizeof file + sizeof(BITMAPINFOHEADER));
            // Both streams close at the end of this block, which flushes the files before the
            // script opens them.
            std::ofstream out(dir / "p.bmp", std::ios::binary);
            out.write(reinterpret_cast<const char*>(&file), sizeof file);
            out.write(reinterpret_cast<const char*>(dib), size);
            std::ofstream raw(dir / "p.raw", std::ios::binary);
            raw.write(reinterpret_cast<const char*>(handle->data), std::streamsize(bytes));
        }
        std::string answer;
        // Error output is joined to the answer, so a failed assertion in the script shows up in
        // the test's message.
        EXPECT_EQ(testsupport::RunCommand(python + " '" + (dir / "check.py").string() + "' '" +
                                              (dir / "p.bmp").string() + "' '" + (dir / "p.raw").string() +
                                              "' " + std::to_string(c.bits) + " " + (c.bottomUp ? "1" : "0") +
                                              " 2>&1",
                                          &answer),
                  0)
            << answer;
        EXPECT_EQ(answer, "ok " + std::to_string(c.width) + " 4\n");
        // The packed bitmap and the handle are separate allocations, each with its own release
        // call.
        FreePictureDIB(dib);
        LeadFreeBitmap(handle);
    }
    // Starts at 5 to show that a null handle sets the size to 0.
    int32_t size = 5;
    EXPECT_EQ(LeadBitmapToPackedDIB(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0);
}
