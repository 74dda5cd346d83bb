// The program's pictures by id: bitmaps and cursors compiled in from resources/images, loaded
// through LoadBitmapA, LoadCursorA, LoadImageA and ImageList_LoadImageA and read back against
// PIL's reading of the same files.
#include <windows.h>

#include "win32/commctrl.h"

#include "resources/image_ids.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kImages = MOVANTO_IMAGES_DIR;

// The bitmap's pixels top-down as 0xAARRGGBB.
std::vector<uint32_t> Pixels(HBITMAP bitmap, int* w, int* h) {
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm))
        return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> out(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, bm.bmHeight, out.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    return rows == bm.bmHeight ? out : std::vector<uint32_t>{};
}

// PIL's reading of a file as one line of hexadecimal 0xAARRGGBB values, premultiplied when asked.
std::vector<uint32_t> PilPixels(const std::string& file, bool premultiply) {
    const std::string python = testsupport::SystemPython();
    std::string out;
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "im=Image.open(sys.argv[1]).convert('RGBA')\n"
        "pm=sys.argv[2]=='1'\n"
        "def v(p):\n"
        "  r,g,b,a=p\n"
        "  if pm: r,g,b=[(c*a+127)//255 for c in (r,g,b)]\n"
        "  return '%x'%((a<<24)|(r<<16)|(g<<8)|b)\n"
        "print(' '.join(v(p) for p in im.getdata()))\n";
    const std::filesystem::path path = testsupport::SandboxDir() / "pil_pixels.py";
    testsupport::WriteFileText(path, script);
    if (testsupport::RunCommand(python + " " + path.string() + " " + file + " " + (premultiply ? "1" : "0"), &out) != 0)
        return {};
    std::vector<uint32_t> pixels;
    std::istringstream in(out);
    std::string word;
    while (in >> word)
        pixels.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    return pixels;
}

bool HavePil() {
    const std::string python = testsupport::SystemPython();
    return !python.empty() && testsupport::RunCommand(python + " -c 'import PIL'") == 0;
}

TEST(ResourceImages, BitmapsByIdEqualTheirFiles) {
    if (!HavePil())
        GTEST_SKIP() << "python3 with PIL is needed";
    struct Case {
        UINT id;
        const char* file;
        int width, height;
    };
    const Case cases[] = {{IDB_WOXTLC_BUTTONS, "tree_list_buttons.bmp", 80, 16},
                          {IDB_WOXTLC_HEADER, "../skin/header.bmp", 48, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(c.id));
        ASSERT_NE(bitmap, nullptr);
        int w = 0, h = 0;
        std::vector<uint32_t> ours = Pixels(bitmap, &w, &h);
        DeleteObject(bitmap);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        for (uint32_t& p : ours)
            p |= 0xFF000000u; // a 24-bit picture is opaque
        EXPECT_EQ(ours, PilPixels(kImages + "/" + c.file, false));
    }
    // LoadImageA of the same id as a DIB section.
    HANDLE dib = LoadImageA(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    EXPECT_NE(dib, nullptr);
    DeleteObject(dib);
}

TEST(ResourceImages, CursorsCarryTheirPictureMaskAndHotSpot) {
    if (!HavePil())
        GTEST_SKIP() << "python3 with PIL is needed";
    for (auto [id, file] : {std::pair{IDC_WOXTLC_DROP, "drag_drop.png"}, {IDC_WOXTLC_NODROP, "drag_nodrop.png"}}) {
        SCOPED_TRACE(file);
        HCURSOR cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
        ASSERT_NE(cursor, nullptr);
        // Shared: the same handle every time, through LoadImageA too, and DestroyCursor keeps it.
        EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)), cursor);
        EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(id), IMAGE_CURSOR, 0, 0, LR_SHARED), reinterpret_cast<HANDLE>(cursor));
        EXPECT_TRUE(DestroyCursor(cursor));
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 1u);
        EXPECT_EQ(info.yHotspot, 1u);
        int w = 0, h = 0, mw = 0, mh = 0;
        const std::vector<uint32_t> colour = Pixels(info.hbmColor, &w, &h);
        const std::vector<uint32_t> mask = Pixels(info.hbmMask, &mw, &mh);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        EXPECT_EQ(w, 32);
        EXPECT_EQ(h, 32);
        const std::vector<uint32_t> pil = PilPixels(kImages + "/" + file, true);
        EXPECT_EQ(colour, pil);
        // The AND mask is set (white) exactly where the picture is transparent.
        ASSERT_EQ(mask.size(), pil.size());
        for (size_t i = 0; i < pil.size(); ++i)
            ASSERT_EQ((mask[i] & 0xFFFFFF) != 0, (pil[i] >> 24) == 0) << i;
    }
}

// The program's icons: the picture as drawn, shared, its hot spot at the centre; the system's
// ids stay the system's.
TEST(ResourceImages, ProgramIconsCarryTheirPictureAndCentre) {
    if (!HavePil())
        GTEST_SKIP() << "python3 with PIL is needed";
    HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_BROWSE_FOLDER));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(IDI_BROWSE_FOLDER)), icon);
    EXPECT_TRUE(DestroyIcon(icon)); // shared: it stays
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 8u);
    EXPECT_EQ(info.yHotspot, 8u);
    int w = 0, h = 0, mw = 0, mh = 0;
    const std::vector<uint32_t> colour = Pixels(info.hbmColor, &w, &h);
    const std::vector<uint32_t> mask = Pixels(info.hbmMask, &mw, &mh);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    const std::vector<uint32_t> pil = PilPixels(kImages + "/folder.png", true);
    EXPECT_EQ(colour, pil);
    ASSERT_EQ(mask.size(), pil.size());
    for (size_t i = 0; i < pil.size(); ++i)
        ASSERT_EQ((mask[i] & 0xFFFFFF) != 0, (pil[i] >> 24) == 0) << i;
    // A cursor id is no icon, the system's icons stay theirs, and another module has none.
    SetLastError(0);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(IDC_WOXTLC_DROP)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), icon);
    EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(0x1234), MAKEINTRESOURCEA(IDI_BROWSE_FOLDER)), nullptr);
}

TEST(ResourceImages, MissingIdsAndOtherModulesLoadNothing) {
    SetLastError(0);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(7999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadCursorA(nullptr, "DRAG"), nullptr); // cursors go by number only
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(7999)), nullptr);
    // A bitmap id is not a cursor, nor a cursor id a bitmap.
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS)), nullptr);
    EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(IDC_WOXTLC_DROP)), nullptr);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(0x1234), MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), RT_BITMAP),
              nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), IMAGE_ICON, 0, 0, 0), nullptr);
}

TEST(ResourceImages, ImageListFromABitmapIdKeysOutTheMaskColour) {
    HIMAGELIST list = ImageList_LoadBitmap(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), 16, 4, RGB(255, 0, 255));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 5);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    // Image 1 (the collapsed box) on green: its magenta corner stays green, its box does not.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    FillRect(dc, &all, green);
    EXPECT_TRUE(ImageList_Draw(list, 1, dc, 0, 0, ILD_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 200, 0));
    EXPECT_NE(GetPixel(dc, 8, 8), RGB(0, 200, 0));
    EXPECT_NE(GetPixel(dc, 8, 8), RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteObject(green);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ImageList_Destroy(list);
    // Images wider than the bitmap, a missing bitmap, or bad sizes: no list.
    EXPECT_EQ(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), 81, 4, CLR_NONE), nullptr);
    EXPECT_EQ(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCEA(7999), 16, 4, CLR_NONE), nullptr);
    EXPECT_EQ(ImageList_LoadBitmap(nullptr, MAKEINTRESOURCEA(IDB_WOXTLC_BUTTONS), 0, 4, CLR_NONE), nullptr);
}

// The table's generator refuses what would make a bad resource.
TEST(ResourceImages, GeneratorRefusesBadTables) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is needed";
    const std::filesystem::path dir = testsupport::SandboxDir() / "gen_images";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(kImages + "/drag_drop.png", dir / "c.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(kImages + "/tree_list_buttons.bmp", dir / "b.bmp",
                               std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* table;
        bool ok;
    };
    const Case cases[] = {
        {"1\tbitmap\tb.bmp\n2\tcursor\tc.png\t31,0\n", true},
        {"1\tcursor\tc.png\t32,0\n", false},  // hot spot outside the 32 x 32 picture
        {"1\tcursor\tc.png\n", false},        // no hot spot
        {"1\tbitmap\tc.png\n", false},        // not a BMP
        {"1\tcursor\tb.bmp\t0,0\n", false},   // not a PNG
        {"1\tbitmap\tb.bmp\n1\tbitmap\tb.bmp\n", false}, // twice
        {"70000\tbitmap\tb.bmp\n", false},    // not a 16-bit id
        {"1\ticon\tb.bmp\n", false},          // an icon is a PNG
        {"1\ticon\tc.png\t1,1\n", false},     // and has no hot spot of its own
        {"1\ticon\tc.png\n1\tcursor\tc.png\t0,0\n", true}, // one id, two kinds
        {"1\tsound\tc.png\n", false},         // unknown kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        testsupport::WriteFileText(dir / "images.tsv", c.table);
        const int rc = testsupport::RunCommand(python + " " + MOVANTO_IMAGES_GENERATOR + " " +
                                               (dir / "out.cpp").string() + " " + (dir / "images.tsv").string() +
                                               " 2>/dev/null");
        EXPECT_EQ(rc == 0, c.ok);
    }
}

} // namespace
