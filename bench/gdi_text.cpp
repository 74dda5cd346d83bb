// 10,000 TextOut calls of a 20-character string with a font whose glyphs come from the cache,
// beside two FreeType peers copying the same glyphs into the same pixels, in one run: one loads
// and renders every glyph anew, the other renders each glyph once and then only copies it (the
// fair peer of a glyph cache).
//
// Counters: gdi_us, freetype_us and freetype_cached_us per string; ratio = gdi / freetype and
// ratio_cached = gdi / freetype_cached (below 1: ours is faster).
#include <windows.h>

#include "win32/gdi.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCalls = 10000;
const char* const kText = "Montage vacances 09"; // 19 characters + the final space
const char* const kString = "Montage vacances 09 ";

// Asks fontconfig for the closest match to the family, which can be another font when that family
// is absent. Returns an empty string when no match or no file name is found.
std::string FontFile(const char* family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8* f = nullptr;
    // The file name belongs to the matched pattern, so it is copied into the string before that
    // pattern is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch)
        file = reinterpret_cast<const char*>(f);
    if (m)
        FcPatternDestroy(m);
    FcPatternDestroy(p);
    return file;
}

void BM_TextOutCachedFont(benchmark::State& state) {
    (void)kText;
    const int len = static_cast<int>(std::strlen(kString));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 400;
    // A negative height makes the bitmap top-down, so pixel (x, y) is bits[y * 400 + x], as
    // copyGlyph relies on.
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    auto* bits = static_cast<uint32_t*>(p);
    // A negative height asks for an em of 16 pixels rather than a cell of 16, the same size the
    // FreeType face is given below.
    HFONT font =
        CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    // Only the glyphs' own pixels are written, without a background box, as in the peers' copy.
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 2, 2, kString, len); // fills the cache

    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    std::string file = FontFile("Liberation Sans");
    if (file.empty() || FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    // Copies one 1-bit glyph bitmap into the pixels at the pen.
    auto copyGlyph = [&](const FT_Bitmap& bitmap, int left, int top, int pen) {
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            // The baseline lies on row 16: a glyph whose top is 12 starts on row 4. Rows outside
            // the bitmap are skipped, but columns aren't checked, so the string has to fit the 400
            // pixels.
            int row = 16 - top + static_cast<int>(y);
            if (row < 0 || row >= 40)
                continue;
            for (unsigned x = 0; x < bitmap.width; ++x)
                if ((bitmap.buffer[y * bitmap.pitch + x / 8] >> (7 - x % 8)) & 1)
                    bits[row * 400 + pen + left + static_cast<int>(x)] = 0;
        }
    };
    auto freetype = [&] {
        int pen = 2;
        for (int i = 0; i < len; ++i) {
            FT_Load_Char(face, static_cast<unsigned char>(kString[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
            FT_GlyphSlot g = face->glyph;
            copyGlyph(g->bitmap, g->bitmap_left, g->bitmap_top, pen);
            // Advances are in 1/64 pixel; adding 32 rounds to the nearest whole pixel, so 600
            // gives 9 and 608 gives 10.
            pen += static_cast<int>((g->advance.x + 32) >> 6);
        }
    };
    // Every character of the string rendered once, its bitmap kept with its placement.
    struct CachedGlyph {
        std::vector<unsigned char> buffer;
        // Its buffer pointer refers to the vector above. A copied entry would still point into the
        // one it was copied from, so entries are filled in place and used by reference.
        FT_Bitmap bitmap{};
        int left = 0, top = 0, advance = 0;
    };
    // Indexed by the character's unsigned value, so a char above 127 can't turn into a negative
    // index.
    std::vector<CachedGlyph> cache(256);
    std::vector<bool> cached(256, false);
    for (int i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(kString[i]);
        // Repeated characters are rendered once: the 20 characters of the string need 13 glyphs.
        if (cached[c])
            continue;
        FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        FT_GlyphSlot g = face->glyph;
        CachedGlyph& e = cache[c];
        // The face has a single glyph slot that the next load overwrites, so the pixels are copied
        // out. The pitch may be negative, hence its absolute value for the size. A space has no
        // rows and leaves the buffer empty; only its advance counts.
        e.buffer.assign(g->bitmap.buffer, g->bitmap.buffer + g->bitmap.rows * std::abs(g->bitmap.pitch));
        e.bitmap = g->bitmap;
        e.bitmap.buffer = e.buffer.data();
        e.left = g->bitmap_left;
        e.top = g->bitmap_top;
        e.advance = static_cast<int>((g->advance.x + 32) >> 6);
        cached[c] = true;
    }
    // Same pen movement and copy as the other peer, without loading or rendering, so the
    // difference between the two is the cost of making the glyphs.
    auto freetypeCached = [&] {
        int pen = 2;
        for (int i = 0; i < len; ++i) {
            const CachedGlyph& e = cache[static_cast<unsigned char>(kString[i])];
            copyGlyph(e.bitmap, e.left, e.top, pen);
            pen += e.advance;
        }
    };
    double gdi = 0, ft = 0, ftCached = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Neighbouring loops share a time stamp. The peers' cache was filled before this loop, so
        // its making is in no figure, just as the first TextOut isn't.
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            TextOut(dc, 2, 2, kString, len);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            freetype();
        auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            freetypeCached();
        auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bits[0]);
        // Each round adds its mean time per string in microseconds, so the sums are divided by the
        // rounds for the counters.
        gdi += std::chrono::duration<double, std::micro>(t1 - t0).count() / kCalls;
        ft += std::chrono::duration<double, std::micro>(t2 - t1).count() / kCalls;
        ftCached += std::chrono::duration<double, std::micro>(t3 - t2).count() / kCalls;
        ++rounds;
    }
    state.counters["gdi_us"] = gdi / rounds;
    state.counters["freetype_us"] = ft / rounds;
    state.counters["freetype_cached_us"] = ftCached / rounds;
    // Both sums cover the same rounds, so the count cancels out.
    state.counters["ratio"] = gdi / ft;
    state.counters["ratio_cached"] = gdi / ftCached;
    std::printf("TextOut %.2f us per string: %.2fx FreeType rendering each glyph anew, %.2fx FreeType "
                "copying glyphs rendered once\n",
                gdi / rounds, gdi / ft, gdi / ftCached);
    // The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // A GDI object must not be deleted while selected into a DC, so the old font and bitmap are
    // put back first.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

} // namespace

// Three iterations are enough, as each one already draws 10,000 strings in each of the three ways.
BENCHMARK(BM_TextOutCachedFont)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
