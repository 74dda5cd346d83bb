// Draws one news centre row the way the news centre draws it (the message written into its markup,
// built, laid out and drawn through the formatted text) into a memory bitmap and writes it as a
// binary PPM, for the program check to compare with the row the screen shows.
//
// Usage: newsrow OUT.ppm TITLE TEXT LINK READ(0|1) TEXT_RGB BACK_RGB   (colours as "r,g,b")
#include "online/newsfeed/NewsCentreRows.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kWidth = 355;
constexpr int kHeight = 70;

bool ParseRgb(const char* text, COLORREF* out) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(text, "%d,%d,%d", &r, &g, &b) != 3)
        return false;
    *out = RGB(r, g, b);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    COLORREF textColour = 0, back = 0;
    if (argc != 8 || !ParseRgb(argv[6], &textColour) || !ParseRgb(argv[7], &back)) {
        std::fprintf(stderr, "usage: newsrow OUT.ppm TITLE TEXT LINK READ TEXT_RGB BACK_RGB\n");
        return 2;
    }
    CWOX_NewsFeedItem item;
    item.SetTitle(argv[2]);
    item.SetText(argv[3]);
    item.SetLink(argv[4]);
    item.SetRead(std::strcmp(argv[5], "1") == 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bitmap || !bits) {
        std::fprintf(stderr, "newsrow: no memory bitmap\n");
        return 1;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT rect{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    CWOX_NFC_WOXTLCViewItem row(CWOX_NFC_WOXTLCViewItem::KIND_NEWS);
    row.SetNewsItem(&item);
    NewsRowStyle style;
    style.textColour = textColour;
    style.linkLabel = "Continuer";
    if (!DrawNewsRow(&row, dc, rect, style)) {
        std::fprintf(stderr, "newsrow: the row's markup was not read\n");
        return 1;
    }
    GdiFlush();
    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", kWidth, kHeight);
    const auto* p = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const unsigned char rgb[3] = {p[4 * i + 2], p[4 * i + 1], p[4 * i]};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return 0;
}
