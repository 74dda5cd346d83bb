// Monitors from a configured layout, the built-in "ddraw.dll" over them, icons, and bitmap
// resources over BMP files made by ImageMagick.
#include <windows.h>

#include "win32/ddraw7.h"
#include "win32/present.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes the layout back when the test ends, also when a failed ASSERT leaves it early. The layout
// holds for the whole process and would otherwise reach the next test.
struct LayoutScope {
    ~LayoutScope() { win32::SetMonitorLayout(nullptr, 0); }
};

// A failed ASSERT returns from this helper only: the former layout then stays in force and the
// calling test goes on.
void UseLayout(const char* text) {
    win32::MonitorLayoutEntry entries[32];
    int n = 0;
    ASSERT_TRUE(win32::ParseMonitorLayout(text, entries, 32, &n)) << text;
    win32::SetMonitorLayout(entries, n);
}

} // namespace

TEST(MonitorLayout, ParsesTheVariablesFormAndRefusesMalformedText) {
    win32::MonitorLayoutEntry e[4];
    int n = 0;
    // The form is width x height, then the signed position, then an optional @ with the refresh
    // rate, with commas between monitors. Entries come out as edges: the second has left 1920 and
    // bottom 0 + 1024.
    ASSERT_TRUE(win32::ParseMonitorLayout("1920x1080+0+0@50,1280x1024+1920+0", e, 4, &n));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(e[0].rect.right, 1920);
    EXPECT_EQ(e[0].refreshHz, 50u);
    EXPECT_EQ(e[1].rect.left, 1920);
    EXPECT_EQ(e[1].rect.bottom, 1024);
    // The minus sign is part of the position and puts this monitor to the left of the origin.
    ASSERT_TRUE(win32::ParseMonitorLayout("800x600-800+0", e, 4, &n));
    EXPECT_EQ(e[0].rect.left, -800);
    // Refused among others: a missing position, a zero size or rate, a trailing comma, the other
    // form's semicolon, a width out of range, and five monitors for an array of four.
    const char* bad[] = {"",
                         "1920x1080",
                         "0x1080+0+0",
                         "1920x1080+0+0@0",
                         "1920x1080+0+0,",
                         "axb+0+0",
                         "1920x1080+0+0;800x600+0+0",
                         "99999999x1+0+0",
                         "1x1+0+0,1x1+0+0,1x1+0+0,1x1+0+0,1x1+0+0"};
    for (const char* text : bad)
        EXPECT_FALSE(win32::ParseMonitorLayout(text, e, 4, &n)) << text;
    EXPECT_FALSE(win32::ParseMonitorLayout(nullptr, e, 4, &n));
}

TEST(MonitorLayout, ParsesEdgesWithWorkAreasAndRefusesMalformedText) {
    win32::MonitorLayoutEntry e[4];
    int n = 0;
    // The second form gives left, top, right and bottom, optionally a slash with the work area,
    // and semicolons between monitors.
    ASSERT_TRUE(win32::ParseMonitorLayout("0,0,1280,1024/0,0,1280,984;1280,0,2304,768", e, 4, &n));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(e[0].rect.bottom, 1024);
    EXPECT_EQ(e[0].work.bottom, 984);
    EXPECT_EQ(e[1].rect.left, 1280);
    EXPECT_EQ(e[1].rect.right, 2304);
    EXPECT_EQ(e[1].work.right, 0); // no work area: the whole monitor once the list is in force
    ASSERT_TRUE(win32::ParseMonitorLayout("-1024,0,0,768", e, 4, &n));
    EXPECT_EQ(e[0].rect.left, -1024);
    // Refused among others: three edges, an empty or reversed rectangle, a trailing separator, a
    // work area reaching past its monitor (1300 against 1280), and more entries than the array
    // holds.
    const char* bad[] = {"0,0,1280",
                         "0,0,0,1024",
                         "10,0,5,100",
                         "0,0,1280,1024;",
                         "0,0,1280,1024/0,0,1300,1024",
                         "0,0,1280,1024/",
                         "0,0,1280,1024 0,0,10,10",
                         "0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1;0,0,1,1",
                         "0,0,99999999,1"};
    for (const char* text : bad)
        EXPECT_FALSE(win32::ParseMonitorLayout(text, e, 4, &n)) << text;

    // In force, the work area answers GetMonitorInfo and the second monitor its own point.
    LayoutScope scope;
    UseLayout("0,0,1280,1024/0,0,1280,984;1280,0,2304,768");
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // The second monitor spans 1280 to 2304, so x = 2000 lies on it.
    const HMONITOR second = MonitorFromPoint(POINT{2000, 100}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcWork.bottom, 984);
    ASSERT_TRUE(GetMonitorInfoA(second, &info));
    EXPECT_EQ(info.rcMonitor.right, 2304);
    // No work area was given for this one, so it gets the monitor's full height.
    EXPECT_EQ(info.rcWork.bottom, 768);
    // The screen of the system metrics is the primary monitor, the virtual screen their union.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
}

namespace {
// Appends to the vector passed through the LPARAM; returning TRUE keeps the enumeration going.
BOOL CountMonitor(HMONITOR, HDC, LPRECT rect, LPARAM data) {
    reinterpret_cast<std::vector<RECT>*>(data)->push_back(*rect);
    return TRUE;
}
} // namespace

TEST(MonitorLayout, MonitorsAnswerTheirRectanglesNamesAndNeighbours) {
    LayoutScope scope;
    UseLayout("1920x1080+0+0@50,1280x1024+1920+0@75");
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The widths add up, 1920 + 1280; the height is the larger of 1080 and 1024.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
    // The rate of the first monitor, not the 75 of the second.
    EXPECT_EQ(win32::PresenterRefreshHz(), 50u);

    struct Case {
        RECT rect;
        DWORD flags;
        int monitor; // -1 null
    };
    // The rectangle from 1800 to 2100 has 120 columns on the first monitor and 180 on the second.
    // The one at 5000 touches neither, so the flag decides: null, the nearest (the second ends at
    // 3200), or the primary.
    const Case cases[] = {
        {{10, 10, 100, 100}, MONITOR_DEFAULTTONULL, 0},
        {{2000, 10, 2100, 100}, MONITOR_DEFAULTTONULL, 1},
        {{1800, 10, 2100, 100}, MONITOR_DEFAULTTONULL, 1}, // the larger share
        {{5000, 10, 5100, 100}, MONITOR_DEFAULTTONULL, -1},
        {{5000, 10, 5100, 100}, MONITOR_DEFAULTTONEAREST, 1},
        {{5000, 10, 5100, 100}, MONITOR_DEFAULTTOPRIMARY, 0},
    };
    HMONITOR first = MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{2500, 5}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(first && second && first != second);
    for (const Case& c : cases) {
        HMONITOR m = MonitorFromRect(&c.rect, c.flags);
        EXPECT_EQ(m, c.monitor < 0 ? nullptr : (c.monitor == 0 ? first : second)) << c.rect.left;
    }
    MONITORINFOEXA info{};
    // The size tells GetMonitorInfoA which structure it was given; only the larger one has room
    // for the device name.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(second, reinterpret_cast<LPMONITORINFO>(&info)));
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_EQ(info.dwFlags, 0u);
    // Device names count from 1, so the second monitor is DISPLAY2.
    EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY2");
    MONITORINFO plain{};
    plain.cbSize = sizeof plain;
    ASSERT_TRUE(GetMonitorInfoA(first, &plain));
    EXPECT_EQ(plain.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    std::vector<RECT> seen;
    ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, &CountMonitor, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(seen.size(), 2u);
    // Crosses the border at 1920. The callback gets the part of each monitor inside the clip, 1920
    // to 1950 for the second.
    RECT clip{1900, 0, 1950, 10};
    // The callback only appends, so the earlier results have to go first.
    seen.clear();
    EnumDisplayMonitors(nullptr, &clip, &CountMonitor, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].left, 1920);
    EXPECT_EQ(seen[1].right, 1950);

    // A handle of a longer list is refused once the list shrinks.
    UseLayout("1024x768+0+0");
    EXPECT_FALSE(GetMonitorInfoA(second, &plain));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

namespace {

// Parallel lists with one element per callback. A null GUID is stored as an empty one, so nullGuid
// keeps the difference.
struct Enumerated {
    std::vector<bool> nullGuid;
    std::vector<GUID> guids;
    std::vector<HMONITOR> monitors;
    std::vector<std::string> names;
};

// Copies what the pointers refer to, so the results can be checked after the enumeration is over.
BOOL OnDevice(GUID* guid, LPSTR, LPSTR name, LPVOID context, HMONITOR monitor) {
    auto* e = static_cast<Enumerated*>(context);
    e->nullGuid.push_back(guid == nullptr);
    e->guids.push_back(guid ? *guid : GUID{});
    e->monitors.push_back(monitor);
    e->names.push_back(name);
    return TRUE;
}

} // namespace

TEST(BuiltInDirectDraw, ListsTheMonitorsHasNoOverlayAndWaitsOnTheRefreshClock) {
    LayoutScope scope;
    UseLayout("1920x1080+0+0@60,1280x1024+1920+0@100");
    // Already in the process, as a program's imports are.
    HMODULE ddraw = GetModuleHandleA("ddraw.dll");
    ASSERT_TRUE(ddraw);
    auto enumerate =
        reinterpret_cast<LPDIRECTDRAWENUMERATEEXA>(GetProcAddress(ddraw, "DirectDrawEnumerateExA"));
    auto create = reinterpret_cast<LPDIRECTDRAWCREATEEX>(GetProcAddress(ddraw, "DirectDrawCreateEx"));
    ASSERT_TRUE(enumerate && create);
    // A function this module does not offer must come back as null and not as a pointer to
    // something else.
    EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreateClipper"), nullptr);

    Enumerated e;
    ASSERT_EQ(enumerate(&OnDevice, &e, DDENUM_ATTACHEDSECONDARYDEVICES), DD_OK);
    ASSERT_EQ(e.monitors.size(), 2u);
    // The primary device is reported with a null GUID, the attached secondary one with a GUID of
    // its own.
    EXPECT_TRUE(e.nullGuid[0]);
    EXPECT_FALSE(e.nullGuid[1]);
    EXPECT_EQ(e.monitors[1], MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL));
    EXPECT_EQ(e.names[0], "\\\\.\\DISPLAY1");
    Enumerated primaryOnly;
    // Without the flag for attached secondary devices only the primary is listed.
    enumerate(&OnDevice, &primaryOnly, 0);
    EXPECT_EQ(primaryOnly.monitors.size(), 1u);
    EXPECT_EQ(enumerate(nullptr, nullptr, 0), DDERR_INVALIDPARAMS);

    IDirectDraw7* dd = nullptr;
    // Created from the second monitor's GUID, so the frequency must be its 100 Hz and not the
    // primary's 60.
    ASSERT_EQ(create(&e.guids[1], reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    DWORD hz = 0;
    dd->GetMonitorFrequency(&hz);
    EXPECT_EQ(hz, 100u);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(dd->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_EQ(caps.dwCaps & DDCAPS_OVERLAY, 0u);
    EXPECT_EQ(caps.dwMaxVisibleOverlays, 0u);
    DDCAPS small{};
    // Not the size of the structure, so the call has to refuse it.
    small.dwSize = 100;
    EXPECT_EQ(dd->GetCaps(&small, nullptr), DDERR_INVALIDPARAMS);
    LARGE_INTEGER before{}, after{};
    QueryPerformanceCounter(&before);
    EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    QueryPerformanceCounter(&after);
    // The wait covered a blank of the 100 Hz clock: it began in one, ended in one, or a refresh
    // period began while it waited (however late this thread ran again).
    const uint64_t from = static_cast<uint64_t>(before.QuadPart), to = static_cast<uint64_t>(after.QuadPart);
    // The counter values are used as nanoseconds; one refresh at 100 Hz lasts 10,000,000 of them.
    const uint64_t period = 1000000000ull / 100;
    // The division numbers the refresh periods: from 9,999,999 to 10,000,001 the number goes from
    // 0 to 1, so a blank began in between even if neither end lies in one.
    EXPECT_TRUE(win32::IsInVerticalBlankAt(from, 100) || win32::IsInVerticalBlankAt(to, 100) ||
                to / period > from / period);
    EXPECT_EQ(dd->WaitForVerticalBlank(0x8, nullptr), DDERR_UNSUPPORTED);
    dd->Release();

    GUID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Starts as a non-null value so that the check below shows that a failed creation clears it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(create(&unknown, &none, IID_IDirectDraw7, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(none, nullptr);
    // The device is acceptable here; it is the requested interface that is refused.
    EXPECT_EQ(create(nullptr, &none, IID_IUnknown, nullptr), DDERR_INVALIDPARAMS);
    struct Case {
        uint64_t ns;
        DWORD hz;
        bool blank;
    };
    // The blank is the first twentieth of a period. At 100 Hz it covers 0 to 499,999 ns and
    // 500,000 is outside; at 60 Hz it ends before 833,333, and 16,666,676 is 10 ns into the second
    // period. A rate of 0 has no blank.
    const Case clock[] = {{0, 60, true},       {833333, 60, false},  {16666666 + 10, 60, true},
                          {499999, 100, true}, {500000, 100, false}, {5, 0, false}};
    for (const Case& c : clock)
        EXPECT_EQ(win32::IsInVerticalBlankAt(c.ns, c.hz), c.blank) << c.ns << " " << c.hz;
}

namespace {

// Makes a bitmap filled with one colour; the caller has to delete it.
HBITMAP Bitmap32(int w, int h, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    // Made for the screen's DC: a new memory DC holds a one-bit bitmap, and a bitmap compatible
    // with it would be monochrome.
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, b);
    RECT r{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    // A bitmap can be selected into one DC at a time, so it is taken out before the caller selects
    // it elsewhere.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return b;
}

} // namespace

TEST(Icons, MaskAndImageAreDrawnAndHandlesAreChecked) {
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    // Mask: left half transparent (1), right half opaque (0); image red.
    HBITMAP mask = Bitmap32(32, 32, RGB(0, 0, 0));
    {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, mask);
        RECT left{0, 0, 16, 32};
        // Stock brushes belong to the system and are not deleted.
        FillRect(mem, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    HBITMAP image = Bitmap32(32, 32, RGB(255, 0, 0));
    {
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, image);
        RECT left{0, 0, 16, 32};
        // The image must be black where the mask is 1. Drawing ANDs the mask and then XORs the
        // image, so black leaves the canvas as it was, while mask 0 and red give red.
        FillRect(mem, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    // TRUE makes an icon and not a cursor, so the hot spot of 0, 0 plays no part.
    ICONINFO info{TRUE, 0, 0, mask, image};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_TRUE(icon);
    DeleteObject(mask); // the icon holds copies
    DeleteObject(image);

    HBITMAP canvas = Bitmap32(64, 64, RGB(0, 0, 255));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    ASSERT_TRUE(DrawIcon(dc, 10, 10, icon));
    // The icon starts at 10, so x = 12 is its column 2, in the transparent half, and x = 30 is
    // column 20, in the opaque one.
    EXPECT_EQ(GetPixel(dc, 12, 20), RGB(0, 0, 255)); // transparent half shows the canvas
    EXPECT_EQ(GetPixel(dc, 30, 20), RGB(255, 0, 0)); // opaque half shows the image
    EXPECT_EQ(GetPixel(dc, 50, 50), RGB(0, 0, 255));
    // Stretched to 16x16 on a white brush.
    ASSERT_TRUE(
        DrawIconEx(dc, 40, 40, icon, 16, 16, 0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), DI_NORMAL));
    // At 16 pixels wide the halves meet at x = 48. The transparent one now shows the white brush,
    // not the blue canvas.
    EXPECT_EQ(GetPixel(dc, 42, 45), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 52, 45), RGB(255, 0, 0));
    ICONINFO back{};
    ASSERT_TRUE(GetIconInfo(icon, &back));
    BITMAP bm{};
    GetObjectA(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    // GetIconInfo hands out new bitmaps which the caller has to delete.
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);

    EXPECT_TRUE(DestroyIcon(icon));
    // The first call ended the handle, so the second must fail.
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIcon(nullptr, 0, 0, icon));
    // An icon cannot be made without a mask.
    ICONINFO none{TRUE, 0, 0, nullptr, nullptr};
    EXPECT_EQ(CreateIconIndirect(&none), nullptr);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
}

TEST(BitmapResources, ImageMagickFilesAreLoadedAndMalformedOnesRefused) {
    if (!testsupport::HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    testsupport::ScopedTempDir dir;
    // 7x5 pixels of a gradient, 24 and 8 bits.
    ASSERT_EQ(testsupport::RunCommand("convert -size 7x5 gradient:red-blue BMP3:" + dir.file("130.bmp")), 0);
    ASSERT_EQ(testsupport::RunCommand("convert -size 7x5 gradient:red-blue -type Palette -colors 16 BMP3:" +
                                      dir.file("LOGO.bmp")),
              0);
    std::string rgb;
    // The expected pixels come from ImageMagick's own decoding, printed as decimal R, G, B from
    // the top row down, and so do not depend on the loader being tested.
    ASSERT_EQ(testsupport::RunCommand("convert " + dir.file("130.bmp") + " rgb:- | od -An -v -tu1", &rgb), 0);
    std::vector<int> expected;
    {
        std::istringstream in(rgb);
        int v;
        while (in >> v)
            expected.push_back(v);
    }
    ASSERT_EQ(expected.size(), 7u * 5u * 3u);
    // From here on a resource is a file in this folder: id 130 is 130.bmp and the name "LOGO" is
    // LOGO.bmp.
    win32::SetBitmapResourceFolder(dir.str().c_str());

    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(130), RT_BITMAP);
    ASSERT_TRUE(found);
    // A bitmap resource starts at the info header; the file header of a BMP file is not part of
    // it.
    const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->biWidth, 7);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_EQ(SizeofResource(nullptr, found), 40u + 24u * 5u); // rows of 21 bytes padded to 24

    for (LPCSTR name : {static_cast<LPCSTR>(MAKEINTRESOURCEA(130)), static_cast<LPCSTR>("LOGO")}) {
        HBITMAP bitmap = LoadBitmapA(nullptr, name);
        ASSERT_TRUE(bitmap);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const COLORREF c = GetPixel(dc, x, y);
                // Three values per pixel: x = 2, y = 1 gives (7 + 2) * 3 = 27. Row 0 is the top
                // one, although BMP files usually store the bottom row first.
                const size_t i = (static_cast<size_t>(y) * 7 + x) * 3;
                // Compares pointers, not text: an integer resource is a small number in the
                // pointer. The true-colour file must match exactly, the palette one only roughly.
                const int tolerance = name == MAKEINTRESOURCEA(130) ? 0 : 40; // 16 colours
                EXPECT_NEAR(GetRValue(c), expected[i], tolerance) << x << "," << y;
                EXPECT_NEAR(GetBValue(c), expected[i + 2], tolerance) << x << "," << y;
            }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Twice the stored 7x5, so the requested size has to win over the file's own.
    HANDLE stretched = LoadImageA(nullptr, MAKEINTRESOURCEA(130), IMAGE_BITMAP, 14, 10, LR_CREATEDIBSECTION);
    ASSERT_TRUE(stretched);
    BITMAP bm{};
    GetObjectA(stretched, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 14);
    EXPECT_EQ(bm.bmHeight, 10);
    DeleteObject(stretched);
    // With LR_LOADFROMFILE the name is a path, and a size of 0, 0 keeps the file's own size.
    HANDLE fromFile = LoadImageA(nullptr, dir.file("130.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    EXPECT_TRUE(fromFile);
    DeleteObject(fromFile);

    // Malformed files are no resources: cut rows, a bad offset, too many colours, zero height.
    std::ifstream in(dir.file("130.bmp"), std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Describes one damaged copy: value overwrites four bytes at offset, and keep is the number of
    // bytes written. Offset 0 means that nothing is overwritten and the file is only cut.
    struct Bad {
        const char* name;
        size_t offset;
        uint32_t value;
        size_t keep;
    };
    // In a BMP file offset 10 holds the start of the pixels, 18 the width, 22 the height, 28 the
    // bit count and 30 the compression. So "201" lacks its last byte, "204" claims 7 bits per
    // pixel and "205" a compression that does not go with 24 bits.
    const Bad bad[] = {{"201", 0, 0, good.size() - 1}, {"202", 10, 0xFFFFFF00u, good.size()},
                       {"203", 22, 0, good.size()},    {"204", 28, 7, good.size()},
                       {"205", 30, 1, good.size()},    {"206", 18, 0x7FFFFFFFu, good.size()}};
    for (const Bad& b : bad) {
        std::vector<char> bytes(good.begin(), good.begin() + static_cast<long>(b.keep));
        if (b.offset)
            std::memcpy(bytes.data() + b.offset, &b.value, 4);
        std::ofstream out(dir.file(std::string(b.name) + ".bmp"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the lookup so that the bytes are in the file when it is read.
        out.close();
        EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(std::stoi(b.name)), RT_BITMAP), nullptr) << b.name;
        EXPECT_EQ(LoadBitmapA(nullptr, MAKEINTRESOURCEA(std::stoi(b.name))), nullptr) << b.name;
    }
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(999), RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceA(nullptr, "../130", RT_BITMAP), nullptr); // names never leave the folder
    // The file exists, but it is a resource of the bitmap type only; asking for another type finds
    // nothing.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(130), MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(130), IMAGE_ICON, 0, 0, 0), nullptr);
    // The folder setting holds for the whole process, and the temporary directory goes away with
    // this test.
    win32::SetBitmapResourceFolder(nullptr);
}
