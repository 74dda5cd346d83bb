// Hatch brushes: each of the six styles as lines of an 8-pixel cell repeated from the brush
// origin, opaque or over what is there; styles beyond the six are refused.
#include "test_gdi_support.h"

#include <string>

using gditest::Canvas;

TEST(GdiHatch, EachStyleDrawsItsLinesInTheCell) {
    struct Case {
        int style;
        const char* firstRows; // the top-left 8x3 of a 16x16 fill, '#' for the hatch colour
        int inked;             // hatch pixels of the 16x16 fill
    } cases[] = {
        {HS_HORIZONTAL, "........\n........\n........\n", 32},
        {HS_VERTICAL, "....#...\n....#...\n....#...\n", 32},
        {HS_FDIAGONAL, "#.......\n.#......\n..#.....\n", 32},
        {HS_BDIAGONAL, ".......#\n......#.\n.....#..\n", 32},
        {HS_CROSS, "....#...\n....#...\n....#...\n", 60},
        {HS_DIAGCROSS, "#......#\n.#....#.\n..#..#..\n", 64},
    };
    for (const Case& k : cases) {
        Canvas c(16, 16, RGB(0, 0, 255));
        HBRUSH b = CreateHatchBrush(k.style, RGB(0, 0, 0));
        ASSERT_NE(b, nullptr) << k.style;
        SetBkColor(c.dc, RGB(255, 255, 255));
        SetBkMode(c.dc, OPAQUE);
        RECT all{0, 0, 16, 16};
        FillRect(c.dc, &all, b);
        EXPECT_EQ(c.count(0x000000), k.inked) << k.style;
        EXPECT_EQ(c.count(0xFFFFFF), 256 - k.inked) << k.style; // the gaps in the background colour
        const std::string art = c.art(0x000000);
        std::string corner;
        for (int y = 0; y < 3; ++y)
            corner += art.substr(static_cast<size_t>(y) * 17, 8) + "\n";
        EXPECT_EQ(corner, k.firstRows) << k.style;
        // The cell repeats: the second cell across equals the first.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(c.at(x, y), c.at(x + 8, y + 8)) << k.style << " at " << x << "," << y;
        DeleteObject(b);
    }
    SetLastError(0);
    EXPECT_EQ(CreateHatchBrush(6, RGB(0, 0, 0)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(CreateHatchBrush(-1, RGB(0, 0, 0)), nullptr);
}
