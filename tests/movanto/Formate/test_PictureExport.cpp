// The picture exporter: its square-pixel sizes, status block, description and settings answers,
// and the files it writes checked by ImageMagick and jpeginfo.
#include "ExportFixture.h"

#include "Formate/PictureExport.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The exporter is reference counted, so the smart pointer gives up its reference with Release and
// must not delete the object.
struct ExporterRelease {
    void operator()(CPictureExport* e) const { e->Release(); }
};
using Exporter = std::unique_ptr<CPictureExport, ExporterRelease>;

// The pointer takes over the reference that the factory returns, without an AddRef. The downcast
// holds only as long as CreatePictureExport really makes a CPictureExport; the tests need the
// class itself for Status().
Exporter Make() {
    return Exporter(static_cast<CPictureExport*>(CreatePictureExport()));
}

// A bottom-up 24-bit frame with a pattern no two rows share.
std::vector<uint8_t> Frame(int32_t width, int32_t height) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 7 gives 21 bytes and a stride
    // of 24, while a width of 768 gives 2304 and needs no padding.
    const int32_t stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> f(sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // A positive height means bottom-up rows, so y = 0 in the loop below is the lowest line of the
    // picture.
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biSizeImage = DWORD(stride * height);
    std::memcpy(f.data(), &h, sizeof h);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // The bytes of a pixel are in the order blue, green, red. The first two stay below 255
            // because x and y never reach width and height, and the red wave stays between 64 and
            // 192, so no cast wraps around.
            uint8_t* p = f.data() + sizeof h + size_t(y) * stride + 3 * x;
            p[0] = uint8_t(x * 255 / width);
            p[1] = uint8_t(y * 255 / height);
            p[2] = uint8_t(128 + 64 * std::sin(x / 20.0) * std::cos(y / 15.0));
        }
    return f;
}

} // namespace

// The height is kept and the width follows the aspect: 576 * 4 / 3 = 768 and 576 * 16 / 9 = 1024.
// 480 lines at 16:9 fall back to 640 at 4:3, and a size as small as 7 x 7 becomes 320 x 240.
TEST(PictureExport, FitsSizesToSquarePixels) {
    struct Case {
        int32_t width, height;
        double aspect;
        int32_t wantWidth, wantHeight;
        double wantAspect;
    } cases[] = {
        {720, 576, 4.0 / 3, 768, 576, 4.0 / 3}, {720, 576, 16.0 / 9, 1024, 576, 16.0 / 9},
        {720, 480, 4.0 / 3, 640, 480, 4.0 / 3}, {720, 480, 16.0 / 9, 640, 480, 4.0 / 3},
        {0, 240, 4.0 / 3, 320, 240, 4.0 / 3},   {7, 7, 1.0, 320, 240, 4.0 / 3},
    };
    for (const Case& c : cases) {
        // The function changes all three values in place, so it works on copies and the failure
        // messages can still print the input.
        int32_t w = c.width, h = c.height;
        double a = c.aspect;
        FitPictureSizeToAspect(&w, &h, &a, 2);
        EXPECT_EQ(w, c.wantWidth) << c.width << "x" << c.height << " at " << c.aspect;
        EXPECT_EQ(h, c.wantHeight) << c.width << "x" << c.height;
        EXPECT_NEAR(a, c.wantAspect, 1e-9) << c.width << "x" << c.height;
    }
}

using PictureExportDefaults = exporttest::ExportTest;

TEST_F(PictureExportDefaults, FollowTheCodeAndTheArrangement) {
    Exporter e = Make();
    // Without a block, the code alone sets the defaults. The small bitmap code is not stored as
    // such: it becomes the plain bitmap code with a size of 176 x 144.
    EXPECT_EQ(e->SetStatus(nullptr, 0, PICTURE_CODE_BMP_SMALL), S_OK);
    EXPECT_EQ(e->Status().pes_FormatCode, PICTURE_CODE_BMP);
    EXPECT_EQ(e->Status().pes_Width, 176);
    EXPECT_EQ(e->Status().pes_Height, 144);
    // Code 0 reports failure but still resets the block, here to JPEG with a quality of -1. A
    // caller that ignores the answer goes on with these defaults, not with its earlier settings.
    EXPECT_EQ(e->SetStatus(nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(e->Status().pes_FormatCode, PICTURE_CODE_JPEG);
    EXPECT_EQ(e->Status().pes_JpegQuality, -1);

    ProjektInfo* a = Arrangement();
    ASSERT_NE(a, nullptr);
    a->pi_Res[0] = 720;
    a->pi_Res[1] = 576;
    a->pi_AspectRatio = 16.0 / 9;
    // With an arrangement open the default size comes from its picture, fitted to square pixels:
    // 576 lines at 16:9 give a width of 1024 instead of 720.
    e->SetStatus(nullptr, 0, 0x100000u | PICTURE_CODE_JPEG);
    EXPECT_EQ(e->Status().pes_Width, 1024);
    EXPECT_EQ(e->Status().pes_Height, 576);

    // A block of 40 bytes is taken, its aspect recomputed from its size; others are refused.
    PictureExportStatus block = e->Status();
    block.pes_Width = 640;
    block.pes_Height = 480;
    // An aspect that contradicts 640 x 480 on purpose, to show that the exporter trusts the size
    // and works the aspect out again.
    block.pes_AspectRatio = 2.0;
    block.pes_JpegQuality = 90;
    EXPECT_EQ(e->SetStatus(&block, sizeof block, 0), S_OK);
    EXPECT_DOUBLE_EQ(e->Status().pes_AspectRatio, 4.0 / 3);
    EXPECT_EQ(e->SetStatus(&block, sizeof block - 1, 0), E_FAIL);
    PictureExportStatus out{};
    int64_t size = 0;
    // A null block is the size query. After that the caller has to offer the full 40 bytes: 39 are
    // refused, and a missing size pointer is a different error, E_POINTER.
    EXPECT_EQ(e->GetStatus(nullptr, &size, 0), S_OK);
    EXPECT_EQ(size, 40);
    size = 39;
    EXPECT_EQ(e->GetStatus(&out, &size, 0), E_INVALIDARG);
    EXPECT_EQ(e->GetStatus(&out, nullptr, 0), E_POINTER);
}

TEST(PictureExport, DescribesItsOutput) {
    Exporter e = Make();
    e->SetStatus(nullptr, 0, PICTURE_CODE_BMP_SMALL);
    // A zero mask asks for everything, and the answer's mask tells which groups were filled. Later
    // calls set the mask first and get only those groups.
    ExporterStreamInfo info{};
    ASSERT_EQ(e->GetExportInfo(&info, nullptr), S_OK);
    EXPECT_EQ(info.vsi_ValidMask, 0x1Fu);
    EXPECT_EQ(info.vsi_FormatCode, VSI_TYPE_PICTURES);
    EXPECT_EQ(info.vsi_Flags, 0x100004u);
    EXPECT_EQ(info.vsi_Source.right, 176);
    EXPECT_EQ(info.vsi_Source.bottom, 144);
    info = {};
    info.vsi_ValidMask = VSI_MASK_DESCRIPTION | VSI_MASK_EXTENSION | VSI_MASK_ASPECT;
    e->GetExportInfo(&info, nullptr);
    // The small size keeps the 4:3 picture aspect: its pixels are not square.
    EXPECT_STREQ(info.vsi_Description, "Bitmap Export\r\n176x144 (4:3 pixels non carr\xc3\xa9s)");
    EXPECT_STREQ(info.vsi_Extension, "bmp");
    // The number is width by height, 176 / 144 or about 1.22, although the description names the
    // picture as 4:3.
    EXPECT_DOUBLE_EQ(info.vsi_AspectRatio, 176.0 / 144);
    info = {};
    info.vsi_ValidMask = VSI_MASK_TYPE;
    e->GetExportInfo(&info, nullptr);
    EXPECT_EQ(info.vsi_ValidMask, VSI_MASK_TYPE);
    // The flags stay zero because only the type group was requested. The first call with an empty
    // mask did fill them.
    EXPECT_EQ(info.vsi_Flags, 0u);
    // A code of no picture kind marks the extension group without a text.
    PictureExportStatus block = e->Status();
    // The other fields of the block stay valid, so only the unknown code can cause the empty
    // extension below. The group is still marked, so a caller has to look at the text and not just
    // at the mask.
    block.pes_FormatCode = 61;
    e->SetStatus(&block, sizeof block, 0);
    info = {};
    info.vsi_ValidMask = VSI_MASK_EXTENSION | VSI_MASK_DESCRIPTION;
    e->GetExportInfo(&info, nullptr);
    EXPECT_EQ(info.vsi_ValidMask, VSI_MASK_EXTENSION | VSI_MASK_DESCRIPTION);
    EXPECT_STREQ(info.vsi_Extension, "");
    EXPECT_EQ(e->GetExportInfo(nullptr, nullptr), S_OK);
}

TEST(PictureExport, SettingsAnswers) {
    Exporter e = Make(); // 320 x 240, 4/3
    // The rows run in order on one exporter. The aspect can't be set by itself: setting 16:9
    // answers S_FALSE, and the check after it still finds 4:3. A width of 0 is turned down in the
    // same way, and capabilities answer to a check but not to a read.
    struct Case {
        uint32_t mode;
        int32_t width, height;
        double aspect;
        HRESULT expected;
    } cases[] = {
        {ESV_SET | ESV_ASPECT, 0, 0, 16.0 / 9, S_FALSE},
        {ESV_CHECK | ESV_ASPECT, 0, 0, 4.0 / 3, S_OK},
        {ESV_CHECK | ESV_ASPECT, 0, 0, 16.0 / 9, S_FALSE},
        {ESV_SET | ESV_RESOLUTION, 0, 240, 0, S_FALSE},
        {ESV_CHECK | ESV_RESOLUTION, 640, 480, 0, S_OK},
        {ESV_CHECK | ESV_CAPABILITIES, 0, 0, 0, S_OK},
        {ESV_READ | ESV_CAPABILITIES, 0, 0, 0, E_FAIL},
        {ESV_CHECK | ESV_FRAME_RATE, 0, 0, 0, E_FAIL},
        {0x40 | ESV_ASPECT, 0, 0, 0, E_FAIL},
    };
    for (const Case& c : cases) {
        ExportSettingValues v{};
        v.esv_Width = c.width;
        v.esv_Height = c.height;
        v.esv_AspectRatio = c.aspect;
        EXPECT_EQ(e->DoWithSettings(&v, c.mode), c.expected) << std::hex << c.mode;
        // The handled field repeats the group bits of the mode without its low byte, and does so
        // even when the call fails. It tells which groups were looked at, not whether they were
        // accepted.
        EXPECT_EQ(v.esv_Handled, c.mode & 0xFFF00) << std::hex << c.mode;
    }
    // None of the rows may have changed the exporter, neither the refused settings nor the checks.
    EXPECT_DOUBLE_EQ(e->Status().pes_AspectRatio, 4.0 / 3);
    EXPECT_EQ(e->Status().pes_Width, 320);
    ExportSettingValues v{};
    e->DoWithSettings(&v, ESV_CHECK | ESV_CAPABILITIES);
    EXPECT_EQ(v.esv_Capabilities, 0x3D00000u);
    v.esv_Width = 640;
    v.esv_Height = 360;
    // The aspect was never set, yet the read below finds 16:9, because it follows from 640 x 360.
    EXPECT_EQ(e->DoWithSettings(&v, ESV_SET | ESV_RESOLUTION), S_OK);
    v = {};
    e->DoWithSettings(&v, ESV_READ | ESV_RESOLUTION);
    EXPECT_EQ(v.esv_Width, 640);
    EXPECT_EQ(v.esv_Height, 360);
    e->DoWithSettings(&v, ESV_READ | ESV_ASPECT);
    EXPECT_DOUBLE_EQ(v.esv_AspectRatio, 16.0 / 9);
    EXPECT_EQ(e->DoWithSettings(nullptr, ESV_CHECK | ESV_ASPECT), E_POINTER);
}

TEST(PictureExport, WritesBitmapsAndJpegsOutsideToolsRead) {
    if (!testsupport::HaveTool("identify") || !testsupport::HaveTool("jpeginfo"))
        GTEST_SKIP() << "ImageMagick or jpeginfo missing";
    testsupport::ScopedTempDir dir;
    std::vector<uint8_t> frame = Frame(768, 576);
    // The writer gets only this pointer and finds the pixels right behind the header, so both have
    // to lie in one block and the vector must not be resized while the pointer is in use.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(frame.data());
    Exporter e = Make();
    const std::string bmp = dir.file("still.bmp"), jpg = dir.file("still.jpg");
    // This only notes the path and the format; the file is made when a frame is written. The
    // failure cases at the end depend on that split.
    ASSERT_EQ(e->InitWriter(bmp.c_str(), nullptr, 1, nullptr, PICTURE_CODE_BMP | 0x20000u), S_OK);
    uint32_t written = 0;
    ASSERT_EQ(e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, header, &written, 0), S_OK);
    EXPECT_GT(written, 0u);
    std::string out;
    testsupport::RunCommand("identify -format '%m %w %h' '" + bmp + "'", &out);
    // ImageMagick can add a version to the format name, such as BMP3, so only the beginning is
    // compared.
    EXPECT_EQ(out.rfind("BMP", 0), 0u) << out;
    EXPECT_NE(out.find(" 768 576"), std::string::npos) << out;
    std::ifstream in(bmp, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // 54 bytes are the 14-byte file header and the 40-byte info header. With fewer, the read at
    // byte 10 and the pixel check would have nothing to stand on.
    ASSERT_GE(file.size(), 54u);
    uint32_t offset = 0;
    // Byte 10 of a bitmap file holds the offset of its pixels. It is not aligned to four bytes,
    // hence the copy instead of a cast.
    std::memcpy(&offset, file.data() + 10, 4);
    // An assertion and not an expectation, because the comparison below would read past the frame
    // if the file held more pixel bytes.
    ASSERT_EQ(file.size() - offset, frame.size() - sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(
        std::memcmp(file.data() + offset, frame.data() + sizeof(BITMAPINFOHEADER), file.size() - offset), 0);

    // The same exporter is set up again for another path and format, so one object can write
    // several files in turn.
    ASSERT_EQ(e->InitWriter(jpg.c_str(), nullptr, 1, nullptr, PICTURE_CODE_JPEG), S_OK);
    ASSERT_EQ(e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, header, &written, 0), S_OK);
    EXPECT_EQ(testsupport::RunCommand("jpeginfo -c '" + jpg + "' >/dev/null"), 0);
    out.clear();
    // compare prints its figure on stderr, hence the redirection, and its exit code is ignored
    // because differing pictures do not give 0. Should it print an error instead, atof yields 0
    // and the check fails.
    testsupport::RunCommand("compare -metric PSNR '" + bmp + "' '" + jpg + "' null: 2>&1", &out);
    EXPECT_GE(std::atof(out.c_str()), 35.0) << out;

    // No path, no frame, or a file that cannot be made: the failure reaches the caller.
    EXPECT_EQ(e->InitWriter("", nullptr, 1, nullptr, PICTURE_CODE_JPEG), E_FAIL);
    // A refused set-up must not leave the earlier JPEG path in force, or this write would replace
    // the good file.
    EXPECT_EQ(e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, header, &written, 0), E_FAIL);
    // The folder does not exist, but nothing has touched the disk yet, so the set-up succeeds and
    // the error appears with the first frame.
    ASSERT_EQ(e->InitWriter(dir.file("none/x.bmp").c_str(), nullptr, 1, nullptr, PICTURE_CODE_BMP), S_OK);
    EXPECT_EQ(e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, header, &written, 0), E_FAIL);
    EXPECT_EQ(e->WriteVideoFrame(EXPORT_VIDEO_FORMAT, 0, nullptr, &written, 0), E_FAIL);
}
