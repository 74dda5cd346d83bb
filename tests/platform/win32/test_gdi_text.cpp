// Fonts and text: face mapping, GDI sizing, non-antialiased output identical to FreeType's own
// rendering, extents, and DrawText's formats.
#include "test_gdi_support.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using gditest::Canvas;

namespace {

HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL, BYTE quality = DEFAULT_QUALITY,
               BYTE italic = 0, BYTE underline = 0) {
    return CreateFont(height, 0, 0, 0, weight, italic, underline, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_DONTCARE, face);
}

// Selects a font into a canvas for the scope.
struct UseFont {
    UseFont(HDC dc, HFONT f) : dc_(dc), font_(f), old_(SelectObject(dc, f)) {}
    ~UseFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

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

struct Box {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

Box InkBox(const Canvas& c, uint32_t background) {
    Box b;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.at(x, y) != background) {
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
            }
    return b;
}

} // namespace

TEST(GdiText, WindowsFacesMapToInstalledLookAlikes) {
    Canvas c(4, 4);
    struct Case {
        const char* face;
        const char* reported;
        bool fixedPitch;
    } cases[] = {{"Arial", "Arial", false},
                 {"MS Sans Serif", "MS Sans Serif", false},
                 {"Tahoma", "Tahoma", false},
                 {"Verdana", "Verdana", false},
                 {"Courier New", "Courier New", true},
                 {"Times New Roman", "Times New Roman", false}};
    for (const Case& k : cases) {
        UseFont f(c.dc, MakeFont(k.face, -13));
        char face[LF_FACESIZE] = {};
        ASSERT_GT(GetTextFace(c.dc, sizeof(face), face), 0) << k.face;
        EXPECT_STREQ(face, k.reported);
        INT wi = 0, ww = 0;
        GetCharWidth32(c.dc, 'i', 'i', &wi);
        GetCharWidth32(c.dc, 'W', 'W', &ww);
        EXPECT_EQ(wi == ww, k.fixedPitch) << k.face;
        TEXTMETRIC tm{};
        GetTextMetrics(c.dc, &tm);
        EXPECT_EQ(!(tm.tmPitchAndFamily & TMPF_FIXED_PITCH), k.fixedPitch) << k.face;
    }
    // A face that is not installed gives the nearest installed face instead.
    UseFont f(c.dc, MakeFont("No Such Face 123", -13));
    char face[LF_FACESIZE] = {};
    GetTextFace(c.dc, sizeof(face), face);
    EXPECT_STRNE(face, "No Such Face 123");
    SIZE sz{};
    EXPECT_TRUE(GetTextExtentPoint32(c.dc, "abc", 3, &sz));
    EXPECT_GT(sz.cx, 0);
}

// "Impact" is drawn bold and narrow, "Small Fonts" as wide as "Arial".
TEST(GdiText, DisplayAndSmallFacesHaveTheirStandIns) {
    const char* text = "WMmwNHOo";
    struct Drawn {
        long width;
        int ink;
    };
    const auto draw = [&](const char* face, int weight) {
        Canvas c(400, 60);
        UseFont f(c.dc, CreateFontA(-30, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                    NONANTIALIASED_QUALITY, face));
        SIZE sz{};
        GetTextExtentPoint32(c.dc, text, int(strlen(text)), &sz);
        const COLORREF background = c.at(0, 0);
        TextOutA(c.dc, 5, 5, text, int(strlen(text)));
        int ink = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                ink += c.at(x, y) != background;
        return Drawn{sz.cx, ink};
    };
    const Drawn impact = draw("Impact", FW_NORMAL), wide = draw("DejaVu Sans", FW_BOLD),
                plain = draw("DejaVu Sans Condensed", FW_NORMAL);
    EXPECT_LT(impact.width, wide.width * 95 / 100) << "condensed";
    EXPECT_GT(impact.ink, plain.ink * 115 / 100) << "bold";
    EXPECT_EQ(draw("Small Fonts", FW_NORMAL).width, draw("Arial", FW_NORMAL).width);
    EXPECT_EQ(draw("SMALL FONTS", FW_NORMAL).width, draw("Liberation Sans", FW_NORMAL).width);
    // The news messages' face.
    EXPECT_EQ(draw("Orvel Corpid", FW_NORMAL).width, draw("Liberation Sans", FW_NORMAL).width);
    EXPECT_EQ(draw("Orvel Corpid", FW_BOLD).ink, draw("Liberation Sans", FW_BOLD).ink);
}

TEST(GdiText, HeightsFollowGdiRules) {
    Canvas c(4, 4);
    {
        // Negative heights give the em; positive ones the cell.
        UseFont f(c.dc, MakeFont("Arial", -16));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmAveCharWidth, 4);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    }
    {
        UseFont f(c.dc, MakeFont("Arial", 20, FW_BOLD, DEFAULT_QUALITY, 1, 1));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
        EXPECT_EQ(tm.tmHeight, 20);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        EXPECT_EQ(tm.tmItalic, 1);
        EXPECT_EQ(tm.tmUnderlined, 1);
    }
}

// The dialog faces are drawn with their metric-compatible files where those are installed (Debian's
// fonts-wine): a label is exactly as wide as FreeType's own advances of that file make it, so text
// laid out for the face fits.
TEST(GdiText, DialogFacesUseTheirMetricCompatibleFiles) {
    const struct {
        const char* face;
        const char* file;
    } faces[] = {{"MS Sans Serif", "/usr/share/wine/fonts/ms_sans_serif.ttf"},
                 {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"}};
    const char* text = "Ne pas enregistrer";
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const auto& f : faces) {
        FT_Face face;
        if (FT_New_Face(lib, f.file, 0, &face) != 0)
            GTEST_SKIP() << f.file << " is not installed (fonts-wine)";
        // A screen font's bitmaps: the size whose em (its ascent) is 11 pixels.
        if (FT_IS_SCALABLE(face)) {
            FT_Set_Pixel_Sizes(face, 0, 11);
        } else {
            for (int i = 0; i < face->num_fixed_sizes; ++i)
                if (FT_Select_Size(face, i) == 0 && ((face->size->metrics.ascender + 32) >> 6) == 11)
                    break;
        }
        int advance = 0;
        for (const char* p = text; *p; ++p) {
            ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_DEFAULT), 0);
            advance += static_cast<int>((face->glyph->advance.x + 32) >> 6);
        }
        FT_Done_Face(face);
        Canvas c(200, 30);
        UseFont use(c.dc, MakeFont(f.face, -11));
        SIZE sz{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, static_cast<int>(std::strlen(text)), &sz));
        EXPECT_EQ(sz.cx, advance) << f.face;
    }
    FT_Done_FreeType(lib);
}

TEST(GdiText, TextOutMatchesFreeTypesOwnRendering) {
    const char* text = "Hello, World 0123";
    std::string file = FontFile("Liberation Sans");
    ASSERT_FALSE(file.empty());
    Canvas c(200, 30);
    UseFont f(c.dc, MakeFont("Arial", -16));
    SetTextAlign(c.dc, TA_BASELINE | TA_LEFT);
    SetBkMode(c.dc, TRANSPARENT);
    ASSERT_TRUE(TextOut(c.dc, 5, 20, text, static_cast<int>(std::strlen(text))));

    // FreeType alone: the same face at 16 pixels per em, monochrome, advancing by the rounded
    // hinted advances.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, file.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 16);
    Canvas ref(200, 30);
    int pen = 5;
    for (const char* p = text; *p; ++p) {
        ASSERT_EQ(FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO),
                  0);
        FT_GlyphSlot g = face->glyph;
        for (unsigned y = 0; y < g->bitmap.rows; ++y)
            for (unsigned x = 0; x < g->bitmap.width; ++x)
                if ((g->bitmap.buffer[y * g->bitmap.pitch + x / 8] >> (7 - x % 8)) & 1)
                    ref.set(pen + g->bitmap_left + static_cast<int>(x),
                            20 - g->bitmap_top + static_cast<int>(y), 0);
        pen += static_cast<int>((g->advance.x + 32) >> 6);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    int inked = 0, diff = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x) {
            inked += ref.at(x, y) == 0;
            diff += ref.at(x, y) != c.at(x, y);
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(diff, 0);
    // Without antialiasing only the two colours appear.
    EXPECT_EQ(c.count(0) + c.count(0xFFFFFF), 200 * 30);
    SIZE sz{};
    GetTextExtentPoint32(c.dc, text, static_cast<int>(std::strlen(text)), &sz);
    EXPECT_EQ(sz.cx, pen - 5);
}

TEST(GdiText, ThreadsShareFontsAndTheGlyphCache) {
    HFONT font = MakeFont("Verdana", -15, FW_BOLD);
    auto render = [font](std::vector<uint32_t>& out) {
        Canvas c(160, 24);
        HGDIOBJ old = SelectObject(c.dc, font);
        const char* text = "Threads \xC3\xA9"
                           "crivent 0123456789";
        for (int i = 0; i < 30; ++i)
            TextOut(c.dc, 2, 2, text, static_cast<int>(std::strlen(text)));
        SelectObject(c.dc, old);
        out.assign(c.bits(), c.bits() + 160 * 24);
    };
    std::vector<uint32_t> results[4], alone;
    {
        std::vector<std::thread> threads;
        for (auto& r : results)
            threads.emplace_back(render, std::ref(r));
        for (auto& t : threads)
            t.join();
    }
    render(alone);
    for (auto& r : results)
        EXPECT_EQ(r, alone);
    DeleteObject(font);
}

TEST(GdiText, AntialiasingOnlyWhenAsked) {
    Canvas c(120, 30);
    UseFont f(c.dc, MakeFont("Arial", -18, FW_NORMAL, ANTIALIASED_QUALITY));
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 2, 2, "Smooth text", 11);
    EXPECT_GT(120 * 30 - c.count(0) - c.count(0xFFFFFF), 20); // grey edges exist
}

TEST(GdiText, EscapementTurnsTheText) {
    Canvas c(60, 120);
    SetBkMode(c.dc, TRANSPARENT);
    HFONT up = CreateFont(-14, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    UseFont f(c.dc, up);
    SIZE sz{};
    GetTextExtentPoint32(c.dc, "Vertical", 8, &sz); // measured along the baseline
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    ASSERT_TRUE(TextOut(c.dc, 20, 110, "Vertical", 8));
    Box ink = InkBox(c, 0xFFFFFF);
    // Upwards from the reference point, the glyphs' tops towards the left.
    EXPECT_LE(ink.maxY, 110);
    EXPECT_NEAR(ink.maxY - ink.minY, sz.cx, 4);
    EXPECT_GE(ink.minX, 19);
    EXPECT_LE(ink.maxX, 20 + tm.tmHeight);
    EXPECT_LT(ink.maxX - ink.minX, ink.maxY - ink.minY);
}

TEST(GdiText, AlignmentBackgroundAndCurrentPosition) {
    Canvas c(100, 40, RGB(0, 0, 255));
    UseFont f(c.dc, MakeFont("Arial", -12));
    SIZE sz{};
    GetTextExtentPoint32(c.dc, "Text", 4, &sz);
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    // Opaque mode fills the text cell with the background colour.
    SetBkColor(c.dc, RGB(255, 255, 0));
    TextOut(c.dc, 10, 5, "Text", 4);
    EXPECT_EQ(c.at(10, 5), 0xFFFF00u);
    EXPECT_EQ(c.at(10 + sz.cx - 1, 5 + tm.tmHeight - 1), 0xFFFF00u);
    EXPECT_EQ(c.at(10 + sz.cx, 5), 0x0000FFu);
    EXPECT_EQ(c.at(10, 5 + tm.tmHeight), 0x0000FFu);
    // Right alignment ends at x; TA_UPDATECP moves the current position along.
    c.fillAll(RGB(0, 0, 255));
    SetTextAlign(c.dc, TA_RIGHT | TA_TOP);
    TextOut(c.dc, 90, 5, "Text", 4);
    EXPECT_EQ(c.at(89, 5), 0xFFFF00u);
    EXPECT_EQ(c.at(90, 5), 0x0000FFu);
    EXPECT_EQ(c.at(90 - sz.cx, 5), 0xFFFF00u);
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 3, 20, nullptr);
    TextOut(c.dc, 0, 0, "Text", 4);
    POINT p{};
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 3 + sz.cx);
    EXPECT_EQ(c.at(3, 20), 0xFFFF00u);
    // ETO_OPAQUE | ETO_CLIPPED: the rectangle is filled and the text cut at its edge.
    c.fillAll(RGB(0, 0, 255));
    SetTextAlign(c.dc, TA_LEFT | TA_TOP);
    RECT clip{0, 0, 12, 40};
    SetBkMode(c.dc, TRANSPARENT);
    ExtTextOut(c.dc, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &clip, "WWWWWW", 6, nullptr);
    EXPECT_EQ(c.at(0, 30), 0xFFFF00u);
    EXPECT_EQ(c.at(12, 30), 0x0000FFu);
    int inkInside = 0, inkOutside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            (x < 12 ? inkInside : inkOutside) += c.at(x, y) == 0;
    EXPECT_GT(inkInside, 0);
    EXPECT_EQ(inkOutside, 0);
}

TEST(GdiText, ExtentsAndFits) {
    Canvas c(4, 4);
    UseFont f(c.dc, MakeFont("Arial", -13));
    const char* s = "abcdef";
    SIZE whole{};
    GetTextExtentPoint32(c.dc, s, 6, &whole);
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        INT w = 0;
        GetCharWidth32(c.dc, static_cast<UINT>(s[i]), static_cast<UINT>(s[i]), &w);
        sum += w;
    }
    EXPECT_EQ(whole.cx, sum);
    SIZE abc{};
    GetTextExtentPoint32(c.dc, s, 3, &abc);
    INT fit = 0, dx[6] = {};
    SIZE sz{};
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, s, 6, abc.cx, &fit, dx, &sz));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(dx[5], whole.cx);
    SetTextCharacterExtra(c.dc, 2);
    GetTextExtentPoint32(c.dc, s, 6, &sz);
    EXPECT_EQ(sz.cx, whole.cx + 12);
    SetTextCharacterExtra(c.dc, 0);
    // UTF-8: "é" is one character of two bytes; its extents cover both bytes.
    const char* e = "\xC3\xA9t\xC3\xA9";
    INT edx[5] = {};
    ASSERT_TRUE(GetTextExtentExPoint(c.dc, e, 5, 1000, &fit, edx, &sz));
    EXPECT_EQ(fit, 5);
    EXPECT_EQ(edx[0], edx[1]);
    EXPECT_GT(edx[2], edx[1]);
    // Bytes that are no UTF-8 still measure (as Latin-1).
    EXPECT_TRUE(GetTextExtentPoint32(c.dc, "\xE9t\xE9", 3, &sz));
    EXPECT_EQ(sz.cx, edx[4]);
    // Tabbed extents jump to stops.
    INT stop = 50;
    DWORD ext = GetTabbedTextExtent(c.dc, "a\tb", 3, 1, &stop);
    INT wb = 0;
    GetCharWidth32(c.dc, 'b', 'b', &wb);
    EXPECT_EQ(LOWORD(ext), 50 + wb);
}

TEST(GdiText, DrawTextCalcRectAndWordBreak) {
    Canvas c(200, 100);
    UseFont f(c.dc, MakeFont("Arial", -12));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    SIZE sz{};
    GetTextExtentPoint32(c.dc, "one two three", 13, &sz);
    RECT r{10, 10, 10, 10};
    EXPECT_EQ(DrawText(c.dc, "one two three", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right - r.left, sz.cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    EXPECT_EQ(c.count(0), 0); // DT_CALCRECT draws nothing
    SIZE one{};
    GetTextExtentPoint32(c.dc, "three", 5, &one);
    RECT w{0, 0, one.cx + 2, 0};
    EXPECT_EQ(DrawText(c.dc, "one two three", -1, &w, DT_CALCRECT | DT_WORDBREAK), 3 * tm.tmHeight);
    EXPECT_LE(w.right, one.cx + 2);
    // Explicit line breaks, CR LF counting once.
    RECT m{0, 0, 200, 0};
    EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc", -1, &m, DT_CALCRECT), 3 * tm.tmHeight);
    EXPECT_EQ(DrawText(c.dc, "a\r\nb\nc", -1, &m, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    // Drawing wraps the same way: ink on three lines.
    RECT d{0, 0, one.cx + 2, 100};
    SetBkMode(c.dc, TRANSPARENT);
    EXPECT_EQ(DrawText(c.dc, "one two three", -1, &d, DT_WORDBREAK), 3 * tm.tmHeight);
    Box ink = InkBox(c, 0xFFFFFF);
    EXPECT_GT(ink.maxY, 2 * tm.tmHeight);
    EXPECT_LT(ink.maxY, 3 * tm.tmHeight);
}

// Word wrapping of a long text against greedy word packing measured with GetTextExtentPoint32:
// each line takes the words that fit (a word wider than the line stands alone), for character
// extras that narrow, keep and widen the advances.
TEST(GdiText, DrawTextWordBreakPacksWordsAsTheirExtentsAllow) {
    Canvas c(400, 40);
    UseFont f(c.dc, MakeFont("Arial", -12));
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    std::string text;
    const char* words[] = {
        "le",  "fichier", "C:\\Films\\Vacances\\plage.avi", "ne", "peut", "être", "lu,", "car", "disque",
        "est", "plein."};
    for (int i = 0; i < 60; ++i)
        text += std::string(i ? " " : "") + words[i % std::size(words)];
    struct Case {
        int extra, width;
    };
    for (const Case k : {Case{-1, 90}, Case{0, 90}, Case{2, 90}, Case{0, 41}, Case{-1, 333}, Case{3, 333}}) {
        SetTextCharacterExtra(c.dc, k.extra);
        auto extent = [&](const std::string& t) {
            SIZE s{};
            GetTextExtentPoint32(c.dc, t.c_str(), static_cast<int>(t.size()), &s);
            return static_cast<int>(s.cx);
        };
        int lines = 0, widest = 0;
        std::string line;
        size_t at = 0;
        while (at < text.size()) {
            size_t next = text.find(' ', at);
            if (next == std::string::npos)
                next = text.size();
            const std::string word = text.substr(at, next - at);
            at = next + 1;
            if (!line.empty() && extent(line + " " + word) <= k.width) {
                line += " " + word;
                continue;
            }
            if (!line.empty()) {
                ++lines;
                widest = std::max(widest, extent(line));
            }
            line = word;
        }
        ++lines;
        widest = std::max(widest, extent(line));
        RECT r{0, 0, k.width, 0};
        EXPECT_EQ(DrawText(c.dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK), lines * tm.tmHeight)
            << "extra " << k.extra << ", width " << k.width;
        EXPECT_EQ(r.right, widest) << "extra " << k.extra << ", width " << k.width;
    }
    SetTextCharacterExtra(c.dc, 0);
}

TEST(GdiText, DrawTextCentresAndClips) {
    Canvas c(100, 40);
    UseFont f(c.dc, MakeFont("Arial", -12));
    SetBkMode(c.dc, TRANSPARENT);
    RECT r{0, 0, 100, 40};
    int h = DrawText(c.dc, "Mid", 3, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    Box ink = InkBox(c, 0xFFFFFF);
    EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 50, 3);
    EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 20, 4);
    EXPECT_GT(h, 20); // offset to the bottom of the centred line
    c.fillAll(RGB(255, 255, 255));
    RECT right{0, 0, 100, 20};
    DrawText(c.dc, "End", 3, &right, DT_RIGHT | DT_SINGLELINE);
    ink = InkBox(c, 0xFFFFFF);
    EXPECT_GE(ink.maxX, 94);
    EXPECT_LT(ink.maxX, 100);
    // Clipped to the rectangle unless DT_NOCLIP.
    c.fillAll(RGB(255, 255, 255));
    RECT small{0, 0, 10, 20};
    DrawText(c.dc, "WWWWWWWW", -1, &small, DT_SINGLELINE);
    EXPECT_LT(InkBox(c, 0xFFFFFF).maxX, 10);
    DrawText(c.dc, "WWWWWWWW", -1, &small, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(InkBox(c, 0xFFFFFF).maxX, 20);
}

TEST(GdiText, EllipsesPrefixesAndTabs) {
    Canvas c(300, 40);
    UseFont f(c.dc, MakeFont("Arial", -12));
    SIZE dots{};
    GetTextExtentPoint32(c.dc, "...", 3, &dots);
    char buf[64] = "A rather long caption that does not fit";
    RECT r{0, 0, 80, 20};
    DrawTextEx(c.dc, buf, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    std::string shown = buf;
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(shown.rfind("A rather", 0), 0u);
    SIZE s{};
    GetTextExtentPoint32(c.dc, shown.c_str(), static_cast<int>(shown.size()), &s);
    EXPECT_LE(s.cx, 80);
    // Path ellipsis keeps the file name.
    char path[96] = "/home/user/Videos/Holidays/2009/Brittany/beach.avi";
    RECT pr{0, 0, 160, 20};
    DrawTextEx(c.dc, path, -1, &pr, DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING, nullptr);
    std::string p = path;
    EXPECT_NE(p.find("..."), std::string::npos);
    EXPECT_EQ(p.substr(p.size() - 10), "/beach.avi");
    // '&' underlines the next letter and is not shown; "&&" shows one '&'.
    RECT a{0, 0, 300, 20}, b{0, 0, 300, 20};
    DrawText(c.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE);
    DrawText(c.dc, "File", -1, &b, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(a.right, b.right);
    DrawText(c.dc, "&File", -1, &a, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_GT(a.right, b.right);
    RECT amp{0, 0, 300, 20}, one{0, 0, 300, 20};
    DrawText(c.dc, "a&&b", -1, &amp, DT_CALCRECT | DT_SINGLELINE);
    DrawText(c.dc, "a&b", -1, &one, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(amp.right, one.right);
    Canvas u(60, 20);
    UseFont uf(u.dc, MakeFont("Arial", -12));
    SetBkMode(u.dc, TRANSPARENT);
    RECT ur{0, 0, 60, 20};
    DrawText(u.dc, "&F", -1, &ur, DT_SINGLELINE | DT_PREFIXONLY);
    Box line = InkBox(u, 0xFFFFFF);
    EXPECT_LE(line.maxY - line.minY, 1); // only the underline is drawn
    EXPECT_GT(line.minY, 8);
    // Tabs expand to eight average widths.
    TEXTMETRIC tm{};
    GetTextMetrics(c.dc, &tm);
    RECT t{0, 0, 300, 20};
    DrawText(c.dc, "\tx", -1, &t, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    INT wx = 0;
    GetCharWidth32(c.dc, 'x', 'x', &wx);
    EXPECT_EQ(t.right, 8 * tm.tmAveCharWidth + wx);
}

// As a multi-line edit control shows text: a wrapped last line that the rectangle would cut is
// not drawn; with an end ellipsis the last line shown takes the rest of the text and ends in
// "...", drawn as the single-line ellipsis of the whole text draws it.
TEST(GdiText, DrawTextEditControlShowsWholeLinesOnly) {
    int lineH = 0;
    // The text drawn into a rectangle as wide as "one two" and one and a half lines high.
    auto draw = [&lineH](const char* text, UINT format, int* height) {
        auto c = std::make_unique<Canvas>(200, 60);
        HFONT font = MakeFont("Arial", -12);
        HGDIOBJ old = SelectObject(c->dc, font);
        TEXTMETRIC tm{};
        GetTextMetrics(c->dc, &tm);
        lineH = tm.tmHeight;
        SIZE two{};
        GetTextExtentPoint32(c->dc, "one two", 7, &two);
        SetBkMode(c->dc, TRANSPARENT);
        RECT r{0, 0, two.cx + 2, lineH * 3 / 2};
        *height = DrawText(c->dc, text, -1, &r, format);
        SelectObject(c->dc, old);
        DeleteObject(font);
        return c;
    };
    auto same = [](const Canvas& a, const Canvas& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.at(x, y) != b.at(x, y))
                    return false;
        return true;
    };
    int h = 0;
    // Without the flag the second line shows, cut at the bottom.
    EXPECT_GE(InkBox(*draw("one two three", DT_WORDBREAK, &h), 0xFFFFFF).maxY, lineH);
    auto whole = draw("one two three", DT_WORDBREAK | DT_EDITCONTROL, &h);
    EXPECT_LT(InkBox(*whole, 0xFFFFFF).maxY, lineH);
    EXPECT_EQ(h, lineH);
    EXPECT_TRUE(same(*whole, *draw("one two", DT_SINGLELINE, &h)));
    auto ended = draw("one two three four", DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS, &h);
    EXPECT_TRUE(same(*ended, *draw("one two three four", DT_SINGLELINE | DT_END_ELLIPSIS, &h)));
    EXPECT_LT(InkBox(*ended, 0xFFFFFF).maxY, lineH);
}

// A thread reuses what its last DrawText worked in: every call, whatever came before it on the
// thread, draws and measures as the first call of a new thread does.
TEST(GdiText, DrawTextAfterOtherTextsDrawsAsOnAFreshThread) {
    struct Case {
        const char* text;
        UINT format;
        int width;
    };
    const Case cases[] = {
        {"Short", DT_SINGLELINE, 200},
        {"A rather long caption that is cut short at its end", DT_SINGLELINE | DT_END_ELLIPSIS, 90},
        {"First line\r\nsecond &line\nthird line that wraps round", DT_WORDBREAK, 80},
        {"&Save", DT_SINGLELINE | DT_CENTER, 120},
        {"x", DT_SINGLELINE | DT_RIGHT, 40},
        {"", DT_WORDBREAK, 50},
        {"C:/folder/sub/another/name.avi", DT_SINGLELINE | DT_PATH_ELLIPSIS, 100},
    };
    struct Result {
        RECT calc;
        int height;
        std::vector<uint32_t> pixels;
    };
    auto draw = [](const Case& c) {
        Canvas canvas(200, 60);
        UseFont f(canvas.dc, MakeFont("Arial", -12));
        Result r{};
        r.calc = RECT{0, 0, c.width, 60};
        DrawText(canvas.dc, c.text, -1, &r.calc, c.format | DT_CALCRECT);
        RECT box{0, 0, c.width, 60};
        r.height = DrawText(canvas.dc, c.text, -1, &box, c.format);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                r.pixels.push_back(canvas.at(x, y));
        return r;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Result fresh;
        std::thread([&] { fresh = draw(c); }).join();
        // The same thread, right after each case (long, wrapped, shortened, prefixed texts).
        for (const Case& other : cases) {
            SCOPED_TRACE(std::string("after ") + other.text);
            draw(other);
            const Result again = draw(c);
            EXPECT_EQ(again.calc.right, fresh.calc.right);
            EXPECT_EQ(again.calc.bottom, fresh.calc.bottom);
            EXPECT_EQ(again.height, fresh.height);
            EXPECT_TRUE(again.pixels == fresh.pixels);
        }
    }
}

// Glyphs are painted by the covered runs of their cached bitmaps, and the plain lines DrawText
// keeps by the ink mask of the whole line; visiting every pixel of the bitmaps instead must give
// the very same bytes, whatever the face, size, colours, background (antialiased edges blend
// into it) and clip, with glyphs cut by the clip on every side and by the canvas's edges.
TEST(GdiText, GlyphRunsPaintAsEveryPixelDoes) {
    struct Case {
        const char* face;
        int height;
        BYTE quality;
        BYTE italic;
        COLORREF ink;
        int bkMode;
        RECT clip; // ETO_CLIPPED rectangle; empty: none
        bool region; // a two-box clip region as well
    };
    const Case cases[] = {
        {"Arial", -11, DEFAULT_QUALITY, 0, RGB(0, 0, 0), TRANSPARENT, {}, false},
        {"Arial", -16, DEFAULT_QUALITY, 0, RGB(200, 30, 90), OPAQUE, {7, 5, 113, 17}, false},
        {"Tahoma", -13, ANTIALIASED_QUALITY, 0, RGB(10, 120, 250), TRANSPARENT, {}, true},
        {"Verdana", -20, ANTIALIASED_QUALITY, 1, RGB(255, 255, 255), TRANSPARENT, {3, 9, 151, 22}, false},
        {"Times New Roman", -28, CLEARTYPE_QUALITY, 0, RGB(0, 90, 0), OPAQUE, {}, true},
        {"Courier New", -9, DEFAULT_QUALITY, 1, RGB(90, 90, 90), TRANSPARENT, {0, 0, 40, 40}, true},
        // Wider than the canvas, slanted glyphs overlapping their neighbours.
        {"Times New Roman", -30, DEFAULT_QUALITY, 1, RGB(120, 0, 40), TRANSPARENT, {}, true},
        {"Tahoma", -13, DEFAULT_QUALITY, 0, RGB(0, 0, 0), OPAQUE, {29, 0, 131, 31}, false},
    };
    const char* texts[] = {"Vidéo 2026 — clip_017.avi", "WAVy glyphs: fijl ÅØ", "31/12/2026 10:33:44"};
    auto paint = [](const Case& k, const char* text, bool pixels, bool drawText = false) {
        Canvas c(170, 40);
        // A background that is not one colour, so that every blended edge pixel shows.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 170; ++x)
                c.set(x, y, static_cast<uint32_t>((x * 37 + y * 91) & 0xFF) * 0x010203u);
        UseFont f(c.dc, MakeFont(k.face, k.height, FW_NORMAL, k.quality, k.italic));
        SetTextColor(c.dc, k.ink);
        SetBkColor(c.dc, RGB(250, 240, 200));
        SetBkMode(c.dc, k.bkMode);
        if (k.region) {
            HRGN a = CreateRectRgn(0, 0, 60, 25), b = CreateRectRgn(75, 12, 160, 40);
            CombineRgn(a, a, b, RGN_OR);
            SelectClipRgn(c.dc, a);
            DeleteObject(a);
            DeleteObject(b);
        }
        const bool before = win32::SetGlyphPixelDrawing(pixels);
        const bool clipped = k.clip.right > k.clip.left;
        if (drawText) {
            // Twice: the line laid out and kept, then painted from what was kept.
            for (int i = 0; i < 2; ++i) {
                RECT box = clipped ? k.clip : RECT{-2, 4, 170, 40};
                DrawText(c.dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | (clipped ? 0 : DT_NOCLIP));
            }
        } else {
            ExtTextOut(c.dc, -2, 4, clipped ? ETO_CLIPPED : 0, clipped ? &k.clip : nullptr, text,
                       static_cast<UINT>(std::strlen(text)), nullptr);
        }
        win32::SetGlyphPixelDrawing(before);
        return std::vector<uint32_t>(c.bits(), c.bits() + 170 * 40);
    };
    for (const Case& k : cases)
        for (const char* text : texts)
            for (const bool drawText : {false, true}) {
                const std::vector<uint32_t> runs = paint(k, text, false, drawText),
                                            plain = paint(k, text, true, drawText);
                int changed = 0;
                for (size_t i = 0; i < runs.size(); ++i)
                    changed += runs[i] != plain[i];
                EXPECT_EQ(changed, 0)
                    << k.face << " " << k.height << " \"" << text << "\"" << (drawText ? " DrawText" : "");
                // The text reached the canvas at all.
                EXPECT_NE(runs, paint(Case{k.face, k.height, k.quality, k.italic, k.ink, k.bkMode, k.clip,
                                           k.region},
                                      "", false));
            }
}

// Text through a clip region and the call's own rectangle shows exactly where both let it: each
// pixel as the unclipped text has it inside the two, the background outside. Regions of a few
// boxes and of many (up to twenty-nine in one band), in both ways glyphs are written (a line's ink mask
// without antialiasing, each glyph's runs with it), from DrawText and from ExtTextOut.
TEST(GdiText, ClippedTextShowsWhereTheRegionAndTheRectangleBothAllow) {
    constexpr int w = 200, h = 40;
    auto background = [](int x, int y) {
        return static_cast<uint32_t>((x * 37 + y * 91) & 0xFF) * 0x010203u;
    };
    // 0: three boxes in three bands; 1: ten stripes in one band; 2: twenty-nine stripes.
    auto makeRegion = [](int kind) {
        HRGN all = CreateRectRgn(0, 0, 0, 0);
        auto add = [&](int l, int t, int r, int b) {
            HRGN one = CreateRectRgn(l, t, r, b);
            CombineRgn(all, all, one, RGN_OR);
            DeleteObject(one);
        };
        if (kind == 0) {
            add(0, 0, 70, 14);
            add(20, 14, 200, 26);
            add(90, 26, 200, 40);
        } else {
            const int step = kind == 1 ? 20 : 7;
            for (int x = 0; x < w; x += step)
                add(x, 0, x + 4 + step / 4, h);
        }
        return all;
    };
    const RECT rects[] = {{6, 3, 170, 33}, {-5, 9, 120, 21}};
    const char* text = "Vidéo 31/12/2026 — clip_017.avi";
    for (const BYTE quality : {DEFAULT_QUALITY, ANTIALIASED_QUALITY})
        for (const int kind : {0, 1, 2})
            for (const RECT& rect : rects)
                for (const bool drawText : {true, false}) {
                    auto paint = [&](bool clipped) {
                        auto c = std::make_unique<Canvas>(w, h);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                c->set(x, y, background(x, y));
                        UseFont f(c->dc, MakeFont("Tahoma", -14, FW_NORMAL, quality));
                        SetTextColor(c->dc, RGB(20, 0, 160));
                        SetBkMode(c->dc, TRANSPARENT);
                        if (clipped) {
                            HRGN region = makeRegion(kind);
                            SelectClipRgn(c->dc, region);
                            DeleteObject(region);
                        }
                        RECT box = rect;
                        if (drawText)
                            DrawText(c->dc, text, -1, &box,
                                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (clipped ? 0 : DT_NOCLIP));
                        else
                            ExtTextOut(c->dc, rect.left, rect.top, clipped ? ETO_CLIPPED : 0,
                                       clipped ? &rect : nullptr, text, static_cast<UINT>(std::strlen(text)),
                                       nullptr);
                        return std::vector<uint32_t>(c->bits(), c->bits() + w * h);
                    };
                    const std::vector<uint32_t> whole = paint(false), clipped = paint(true);
                    HRGN region = makeRegion(kind);
                    int wrong = 0, shown = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const POINT pt{x, y};
                            const bool inside = PtInRegion(region, x, y) && PtInRect(&rect, pt);
                            const size_t i = static_cast<size_t>(y * w + x);
                            const uint32_t expected = inside ? whole[i] : background(x, y);
                            wrong += (clipped[i] & 0xFFFFFFu) != (expected & 0xFFFFFFu);
                            shown += inside && whole[i] != background(x, y);
                        }
                    DeleteObject(region);
                    EXPECT_EQ(wrong, 0) << "quality " << int(quality) << " region " << kind << " rect left "
                                        << rect.left << (drawText ? " DrawText" : " ExtTextOut");
                    EXPECT_GT(shown, 30); // some ink lies inside both
                }
}

// Single lines of plain text are laid out once per font and painted from that layout; a format
// that goes the long way (DT_MODIFYSTRING changes nothing here: no ellipsis, no buffer) must give
// the same rectangle, height and pixels, on the first call and from the kept layout, with the
// same texts drawn in another font, character extra or scale in between.
TEST(GdiText, PlainLinesDrawAsTheGeneralLayoutDoes) {
    struct Case {
        const char* text;
        UINT format;
        int width;
    };
    const Case cases[] = {
        {"Short", DT_SINGLELINE | DT_VCENTER, 150},
        {"31/12/2026 10:33:44", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 150},
        {"Vid\xC3\xA9o 2026 \xE2\x80\x94 clip_017.avi", DT_CENTER, 150},
        {"caf\xE9 cr\xE8me", DT_SINGLELINE | DT_NOPREFIX, 150},  // bytes that are not UTF-8
        {"a & b && c", DT_SINGLELINE | DT_NOPREFIX, 150},
        {"  two words", DT_WORDBREAK, 150},                       // fits: one line
        {"several words that wrap", DT_WORDBREAK, 60},            // breaks
        {"ends in a blank ", DT_WORDBREAK, 150},                  // the blank goes
        {"A long caption cut short", DT_SINGLELINE | DT_END_ELLIPSIS, 70},
        {"A caption that fits", DT_SINGLELINE | DT_END_ELLIPSIS, 150},
        {"Wider than its box", DT_SINGLELINE | DT_NOCLIP, 40},
        {"Cut by its box", DT_SINGLELINE, 40},
    };
    struct Result {
        RECT calc;
        int calcHeight, height;
        std::vector<uint32_t> pixels;
        bool operator==(const Result& o) const {
            return EqualRect(&calc, &o.calc) && calcHeight == o.calcHeight && height == o.height && pixels == o.pixels;
        }
    };
    struct Setting {
        const char* face;
        int height;
        int extra;
        bool opaque, scaled;
    };
    const Setting settings[] = {
        {"Arial", -12, 0, false, false},
        {"Tahoma", -16, 0, true, false},
        {"Arial", -12, 2, false, false},
        {"Arial", -12, -1, true, false},
        {"Arial", -12, 1, false, true},
    };
    auto draw = [](const Setting& s, const Case& c, UINT extraFormat) {
        Canvas canvas(320, 60);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 320; ++x)
                canvas.set(x, y, static_cast<uint32_t>((x * 37 + y * 91) & 0xFF) * 0x010203u);
        if (s.scaled) {
            SetMapMode(canvas.dc, MM_ANISOTROPIC);
            SetWindowExtEx(canvas.dc, 1, 1, nullptr);
            SetViewportExtEx(canvas.dc, 2, 2, nullptr);
        }
        UseFont f(canvas.dc, MakeFont(s.face, s.height, FW_NORMAL, ANTIALIASED_QUALITY));
        SetTextCharacterExtra(canvas.dc, s.extra);
        SetTextColor(canvas.dc, RGB(20, 40, 160));
        SetBkColor(canvas.dc, RGB(250, 240, 200));
        SetBkMode(canvas.dc, s.opaque ? OPAQUE : TRANSPARENT);
        Result r{};
        r.calc = RECT{3, 2, 3 + c.width, 28};
        r.calcHeight = DrawText(canvas.dc, c.text, -1, &r.calc, c.format | DT_CALCRECT | extraFormat);
        RECT box{3, 2, 3 + c.width, 28};
        r.height = DrawText(canvas.dc, c.text, -1, &box, c.format | extraFormat);
        r.pixels.assign(canvas.bits(), canvas.bits() + 320 * 60);
        return r;
    };
    for (const Setting& s : settings)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << s.face << " " << s.height << " extra " << s.extra
                                            << (s.scaled ? " scaled" : "") << " \"" << c.text << "\"");
            const Result general = draw(s, c, DT_MODIFYSTRING);
            const Result first = draw(s, c, 0), kept = draw(s, c, 0);
            EXPECT_TRUE(first == general);
            EXPECT_TRUE(kept == general);
            // The text reached the canvas.
            EXPECT_NE(general.pixels, draw(s, Case{" ", c.format, c.width}, DT_MODIFYSTRING).pixels);
        }
}

// A font keeps thousands of lines, each found again by its own bytes among the others, and
// starts again once it holds its fill: lines laid out before, between and after are drawn as
// the general layout draws them.
TEST(GdiText, KeptLinesAreFoundAmongThousands) {
    Canvas canvas(200, 20);
    UseFont f(canvas.dc, MakeFont("Arial", -11, FW_NORMAL, DEFAULT_QUALITY));
    SetBkMode(canvas.dc, TRANSPARENT);
    auto text = [](int i) { return "clip " + std::to_string(i * 7919 % 100000) + ".avi"; };
    auto draw = [&](const std::string& s, UINT extraFormat) {
        RECT all{0, 0, 200, 20};
        FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT box{2, 2, 198, 18};
        DrawText(canvas.dc, s.c_str(), -1, &box, DT_SINGLELINE | DT_NOPREFIX | extraFormat);
        return std::vector<uint32_t>(canvas.bits(), canvas.bits() + 200 * 20);
    };
    constexpr int kLines = 6000;
    std::vector<std::vector<uint32_t>> first;
    for (int i = 0; i < kLines; ++i) {
        const std::vector<uint32_t> kept = draw(text(i), 0);
        if (i % 131 == 0)
            first.push_back(kept);
    }
    for (int i = 0, k = 0; i < kLines; i += 131, ++k) {
        SCOPED_TRACE(text(i));
        const std::vector<uint32_t> general = draw(text(i), DT_MODIFYSTRING);
        EXPECT_TRUE(first[static_cast<size_t>(k)] == general);
        EXPECT_TRUE(draw(text(i), 0) == general);
    }
}
