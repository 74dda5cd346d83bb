// DCs and objects: defaults, selection, deletion while selected, saved states, stock objects,
// GetObject, device caps, and the documented failures for bad handles.
#include "test_gdi_support.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using gditest::Canvas;

TEST(GdiDC, DefaultsAndSavedStates) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    // The default bitmap of a memory DC is one monochrome pixel.
    BITMAP bm{};
    ASSERT_EQ(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);

    int level1 = SaveDC(dc);
    SetTextColor(dc, RGB(1, 2, 3));
    SelectObject(dc, GetStockObject(NULL_PEN));
    int level2 = SaveDC(dc);
    EXPECT_EQ(level2, level1 + 1);
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, 7, 8, nullptr);
    ASSERT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    POINT org{};
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 0);
    ASSERT_TRUE(RestoreDC(dc, level1));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_EQ(SetBkMode(dc, 7), 0);
    EXPECT_EQ(SetROP2(dc, 0), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST(GdiDC, BadHandlesGiveTheDocumentedFailures) {
    HDC bad = reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDEAD0));
    SetLastError(0);
    EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetBkMode(bad, OPAQUE), 0);
    EXPECT_EQ(SaveDC(bad), 0);
    EXPECT_EQ(SelectObject(bad, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_EQ(GetDeviceCaps(bad, BITSPIXEL), 0);
    EXPECT_EQ(SetTextAlign(bad, TA_LEFT), GDI_ERROR);
    EXPECT_FALSE(Rectangle(bad, 0, 0, 1, 1));
    EXPECT_FALSE(TextOut(bad, 0, 0, "x", 1));
    EXPECT_EQ(DrawText(bad, "x", 1, nullptr, 0), 0);
    EXPECT_EQ(CreateCompatibleDC(bad), nullptr);
    EXPECT_EQ(GetObjectType(nullptr), 0u);
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(CreateDC("WINSPOOL", "printer", nullptr, nullptr), nullptr);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), win32::ScreenWidth());
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_TRUE(GetDeviceCaps(screen, SHADEBLENDCAPS) & SB_PIXEL_ALPHA);
    DeleteDC(screen);
}

TEST(GdiDC, StockObjectsSurviveDeletion) {
    const int ids[] = {
        WHITE_BRUSH, LTGRAY_BRUSH,        GRAY_BRUSH,      DKGRAY_BRUSH,      BLACK_BRUSH,      NULL_BRUSH,
        WHITE_PEN,   BLACK_PEN,           NULL_PEN,        OEM_FIXED_FONT,    ANSI_FIXED_FONT,  ANSI_VAR_FONT,
        SYSTEM_FONT, DEVICE_DEFAULT_FONT, DEFAULT_PALETTE, SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT, DC_BRUSH,
        DC_PEN};
    for (int id : ids) {
        HGDIOBJ o = GetStockObject(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_TRUE(DeleteObject(o)) << id;
        EXPECT_EQ(GetStockObject(id), o) << id;
        EXPECT_NE(GetObjectType(o), 0u) << id;
    }
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(GetStockObject(GRAY_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, RGB(128, 128, 128));
}

TEST(GdiDC, ObjectsDeletedWhileSelectedLiveOnInTheirDC) {
    Canvas c(4, 1);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, red);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(red));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    EXPECT_EQ(c.at(1, 0), 0xFF0000u);  // still draws with the deleted pen
    EXPECT_EQ(GetObjectType(red), 0u); // but its handle is gone
    SelectObject(c.dc, old);

    // A bitmap selected into a DC cannot be deleted, nor selected into a second DC.
    HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ prev = SelectObject(a, bmp);
    EXPECT_NE(prev, nullptr);
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    SelectObject(a, prev);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    DeleteDC(b); // deleting the DC releases the bitmap
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(a);
}

TEST(GdiDC, GetObjectDescribesEachKind) {
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    HPEN wide = CreatePen(PS_DOT, 4, 0);
    GetObject(wide, sizeof(lp), &lp);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID)); // styles are for one-pixel pens
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirect(&lf);
    LOGFONT back{};
    EXPECT_EQ(GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(LOGFONT)));
    EXPECT_EQ(back.lfHeight, -13);
    EXPECT_STREQ(back.lfFaceName, "Tahoma");
    EXPECT_EQ(GetObject(font, 0, nullptr), static_cast<int>(sizeof(LOGFONT)));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    DIBSECTION ds{};
    EXPECT_EQ(GetObject(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12); // rows padded to four bytes
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    for (HGDIOBJ o :
         {static_cast<HGDIOBJ>(static_cast<void*>(pen)), static_cast<HGDIOBJ>(static_cast<void*>(wide)),
          static_cast<HGDIOBJ>(static_cast<void*>(font)), static_cast<HGDIOBJ>(static_cast<void*>(dib))})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(GdiDC, DCBrushAndPenTakeTheirColourAtDrawTime) {
    Canvas c(4, 4);
    SelectObject(c.dc, GetStockObject(DC_BRUSH));
    SelectObject(c.dc, GetStockObject(DC_PEN));
    SetDCBrushColor(c.dc, RGB(0, 0, 255));
    SetDCPenColor(c.dc, RGB(255, 0, 0));
    Rectangle(c.dc, 0, 0, 4, 4);
    EXPECT_EQ(c.at(0, 0), 0xFF0000u);
    EXPECT_EQ(c.at(1, 1), 0x0000FFu);
}

namespace {

struct HandleKind {
    const char* name;
    std::function<HGDIOBJ()> make;
    std::function<BOOL(HGDIOBJ)> destroy;
    bool livesOnInADC; // selected into a DC, the object outlives its deleted handle
};

std::vector<HandleKind> HandleKinds() {
    auto del = [](HGDIOBJ o) { return DeleteObject(o); };
    auto delDC = [](HGDIOBJ o) { return DeleteDC(static_cast<HDC>(o)); };
    return {
        {"pen", [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); }, del, true},
        {"brush", [] { return HGDIOBJ(CreateSolidBrush(RGB(4, 5, 6))); }, del, true},
        {"font", [] { return HGDIOBJ(CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")); },
         del, true},
        {"region", [] { return HGDIOBJ(CreateRectRgn(0, 0, 4, 4)); }, del, false},
        {"bitmap", [] { return HGDIOBJ(CreateBitmap(2, 2, 1, 32, nullptr)); }, del, false},
        {"memory DC", [] { return HGDIOBJ(CreateCompatibleDC(nullptr)); }, delDC, false},
        {"screen DC", [] { return HGDIOBJ(CreateDC("DISPLAY", nullptr, nullptr, nullptr)); }, delDC, false},
    };
}

// Looks a handle up the way drawing code does, many times over.
void UseOften(HGDIOBJ o) {
    for (int i = 0; i < 16; ++i)
        ASSERT_NE(GetObjectType(o), 0u);
}

void ExpectGone(HGDIOBJ o, const char* name) {
    SetLastError(0);
    EXPECT_EQ(GetObjectType(o), 0u) << name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << name;
    EXPECT_EQ(SetBkMode(static_cast<HDC>(o), OPAQUE), 0) << name;
}

} // namespace

// A handle used over and over is found quickly, yet its deletion shows at once: on the thread
// that deleted it, on a thread that used it before, and when another thread deletes it.
TEST(GdiDC, HandlesUsedOftenAreGoneOnceDeleted) {
    for (const auto& kind : HandleKinds()) {
        for (bool held : {false, true}) {
            if (held && !kind.livesOnInADC)
                continue;
            const std::string name = std::string(kind.name) + (held ? ", selected" : "");
            Canvas c(2, 2);
            auto make = [&] {
                HGDIOBJ o = kind.make();
                EXPECT_NE(o, nullptr) << name;
                if (held)
                    SelectObject(c.dc, o);
                UseOften(o);
                return o;
            };
            HGDIOBJ here = make();
            EXPECT_TRUE(kind.destroy(here)) << name;
            ExpectGone(here, name.c_str());
            EXPECT_FALSE(kind.destroy(here)) << name;

            // Used here, deleted on another thread.
            HGDIOBJ there = make();
            BOOL deleted = FALSE;
            std::thread([&] { deleted = kind.destroy(there); }).join();
            EXPECT_TRUE(deleted) << name;
            ExpectGone(there, name.c_str());

            // Used on another thread, deleted here, then asked for again there.
            HGDIOBJ shared = make();
            std::atomic<int> step{0};
            DWORD typeAfter = 1;
            std::thread user([&] {
                UseOften(shared);
                step = 1;
                while (step.load() != 2)
                    std::this_thread::yield();
                typeAfter = GetObjectType(shared);
            });
            while (step.load() != 1)
                std::this_thread::yield();
            EXPECT_TRUE(kind.destroy(shared)) << name;
            step = 2;
            user.join();
            EXPECT_EQ(typeAfter, 0u) << name;
            // Canvas restores its DC's defaults; the deleted objects go with their last DC.
            SelectObject(c.dc, GetStockObject(BLACK_PEN));
            SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
            SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
        }
    }
}

// More handles in turn than a thread keeps at hand: each still reaches its own object.
TEST(GdiDC, ManyHandlesInTurnEachReachTheirOwnObject) {
    std::vector<HPEN> pens;
    for (int i = 0; i < 40; ++i)
        pens.push_back(CreatePen(PS_SOLID, 1, RGB(i, 255 - i, 7)));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 40; i += 1 + round) {
            LOGPEN lp{};
            ASSERT_EQ(GetObject(pens[static_cast<size_t>(i)], sizeof(lp), &lp), static_cast<int>(sizeof(lp)));
            EXPECT_EQ(lp.lopnColor, RGB(i, 255 - i, 7)) << i;
        }
    }
    // Deleting every other pen leaves the rest found and the deleted ones gone.
    for (int i = 0; i < 40; i += 2)
        EXPECT_TRUE(DeleteObject(pens[static_cast<size_t>(i)]));
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(GetObjectType(pens[static_cast<size_t>(i)]), i % 2 ? DWORD(OBJ_PEN) : 0u) << i;
    for (int i = 1; i < 40; i += 2)
        DeleteObject(pens[static_cast<size_t>(i)]);
}

// Threads drawing with their own DCs and objects while others make and delete theirs: every
// drawing lands in its own bitmap with its own brush.
TEST(GdiDC, ThreadsMakingAndDeletingObjectsDrawWithTheirOwn) {
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&wrong, t] {
            Canvas c(4, 4);
            for (int r = 0; r < kRounds; ++r) {
                const COLORREF colour = RGB(t * 40, r % 256, 9);
                HBRUSH brush = CreateSolidBrush(colour);
                RECT rc{0, 0, 4, 4};
                if (!FillRect(c.dc, &rc, brush) ||
                    c.at(2, 2) != ((uint32_t(t * 40) << 16) | (uint32_t(r % 256) << 8) | 9))
                    wrong++;
                if (!DeleteObject(brush) || GetObjectType(brush) != 0)
                    wrong++;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Threads selecting one bitmap into their own DCs at once: one DC gets it, the others are refused,
// and it can be deleted once that DC lets go.
TEST(GdiDC, ABitmapRacedForGoesIntoOneDC) {
    constexpr int kThreads = 6;
    for (int round = 0; round < 20; ++round) {
        HBITMAP bmp = CreateBitmap(2, 2, 1, 32, nullptr);
        std::vector<HDC> dcs;
        for (int t = 0; t < kThreads; ++t)
            dcs.push_back(CreateCompatibleDC(nullptr));
        std::atomic<int> ready{0}, won{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready++;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (SelectObject(dcs[static_cast<size_t>(t)], bmp))
                    won++;
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(won.load(), 1) << round;
        EXPECT_FALSE(DeleteObject(bmp)) << round;
        for (HDC dc : dcs)
            DeleteDC(dc);
        EXPECT_TRUE(DeleteObject(bmp)) << round;
    }
}

namespace {
std::atomic<int> g_lateCallsRight{0};
// A thread's object made before its first GDI call is destroyed after the thread's GDI state
// when the thread ends; its destructor still draws.
struct DrawsWhenThreadEnds {
    HPEN kept = nullptr;
    ~DrawsWhenThreadEnds() {
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 8, 7));
        LOGPEN lp{};
        if (GetObjectType(kept) == OBJ_PEN && GetObject(pen, sizeof(lp), &lp) == sizeof(lp) &&
            lp.lopnColor == RGB(9, 8, 7) && DeleteObject(pen) && GetObjectType(pen) == 0 &&
            DeleteObject(kept))
            g_lateCallsRight++;
    }
};
} // namespace

TEST(GdiDC, CallsFromAThreadsLastDestructorsStillWork) {
    g_lateCallsRight = 0;
    std::thread([] {
        thread_local DrawsWhenThreadEnds late;
        late.kept = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
        UseOften(late.kept);
    }).join();
    EXPECT_EQ(g_lateCallsRight.load(), 1);
}

// Unscaled logical-to-device mapping: x - window origin + viewport origin, kept within 2^28 of
// zero whatever the caller passes.
TEST(GdiDC, UnscaledMappingAddsTheOriginsAndStaysInBounds) {
    constexpr long long kLimit = 1 << 28;
    struct Case {
        int x, winOrg, vpOrg;
    };
    const Case cases[] = {
        {0, 0, 0},
        {7, 2, 5},
        {-3, -10, 4},
        {kLimit - 1, 0, 1},
        {kLimit, 0, 1},
        {-kLimit, 1, 0},
        {0x7FFFFFFF, -0x7FFFFFFF - 1, 0x7FFFFFFF},
        {-0x7FFFFFFF - 1, 0x7FFFFFFF, -0x7FFFFFFF - 1},
        {123456789, 123456789, -5},
    };
    HDC dc = CreateCompatibleDC(nullptr);
    for (const auto& c : cases) {
        SetWindowOrgEx(dc, c.winOrg, c.winOrg, nullptr);
        SetViewportOrgEx(dc, c.vpOrg, c.vpOrg, nullptr);
        POINT p{c.x, c.x};
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        const long long want = std::clamp(static_cast<long long>(c.x) - c.winOrg + c.vpOrg, -kLimit, kLimit);
        EXPECT_EQ(p.x, want) << c.x << " " << c.winOrg << " " << c.vpOrg;
        EXPECT_EQ(p.y, want) << c.x << " " << c.winOrg << " " << c.vpOrg;
    }
    DeleteDC(dc);
}
