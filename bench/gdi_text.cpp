// 10,000 TextOut calls of a 20-character string with a font whose glyphs come from the cache,
// beside FreeType loading and rendering the same glyphs uncached (and copying them into the
// same pixels), in one run.
//
// Counters: gdi_us and freetype_us per string, ratio = gdi / freetype (below 1: the cache pays).
#include <windows.h>

#include "win32/gdi.h"

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int kCalls = 10000;
const char* const kText = "Montage vacances 09"; // 19 characters + the final space
const char* const kString = "Montage vacances 09 ";

std::string FontFile(const char* family) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    std::string file;
    FcChar8* f = nullptr;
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
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    auto* bits = static_cast<uint32_t*>(p);
    HFONT font =
        CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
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
    auto freetype = [&] {
        int pen = 2;
        for (int i = 0; i < len; ++i) {
            FT_Load_Char(face, static_cast<unsigned char>(kString[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
            FT_GlyphSlot g = face->glyph;
            for (unsigned y = 0; y < g->bitmap.rows; ++y) {
                int row = 16 - g->bitmap_top + static_cast<int>(y);
                if (row < 0 || row >= 40)
                    continue;
                for (unsigned x = 0; x < g->bitmap.width; ++x)
                    if ((g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1)
                        bits[row * 400 + pen + g->bitmap_left + static_cast<int>(x)] = 0;
            }
            pen += static_cast<int>((g->advance.x + 32) >> 6);
        }
    };
    double gdi = 0, ft = 0;
    int rounds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            TextOut(dc, 2, 2, kString, len);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            freetype();
        auto t2 = std::chrono::steady_clock::now();
        gdi += std::chrono::duration<double, std::micro>(t1 - t0).count() / kCalls;
        ft += std::chrono::duration<double, std::micro>(t2 - t1).count() / kCalls;
        ++rounds;
    }
    state.counters["gdi_us"] = gdi / rounds;
    state.counters["freetype_us"] = ft / rounds;
    state.counters["ratio"] = gdi / ft;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

} // namespace

BENCHMARK(BM_TextOutCachedFont)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
