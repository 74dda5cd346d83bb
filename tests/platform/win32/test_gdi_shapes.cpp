// Lines, shapes and rectangle fills, pixel by pixel where GDI defines the result.
#include "test_gdi_support.h"

#include "win32/user.h"

#include <random>
#include <utility>
#include <vector>

using gditest::Canvas;

namespace {
// Draws lines, shapes and fills through GDI into small in-memory canvases, then checks the pixels
// against character pictures, counts or a model computed in the test. Each test builds its own
// Canvas, so no drawing state passes from one to another. Within a test state does carry on: pens,
// modes, origins and earlier pixels stay until they are changed or fillAll repaints them. Expected
// colours are written as 0xRRGGBB, while GDI calls take RGB() values with red in the low byte.
// Created pens and fonts are selected out before they are deleted.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
}

TEST(GdiShapes, FillFrameAndInvertRectExcludeRightAndBottomEdges) {
    Canvas c(6, 5);
    HBRUSH black = static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH)));
    // Right and bottom are exclusive: x runs over 1 to 3 and y over 1 to 2, which makes six
    // pixels.
    RECT r{1, 1, 4, 3};
    ASSERT_EQ(FillRect(c.dc, &r, black), 1);
    EXPECT_EQ(c.art(kBlack), "......\n"
                             ".###..\n"
                             ".###..\n"
                             "......\n"
                             "......\n");
    c.fillAll(RGB(255, 255, 255));
    RECT f{0, 0, 5, 4};
    ASSERT_EQ(FrameRect(c.dc, &f, black), 1);
    EXPECT_EQ(c.art(kBlack), "#####.\n"
                             "#...#.\n"
                             "#...#.\n"
                             "#####.\n"
                             "......\n");
    // The interior of the 5 by 4 frame is exactly r, so inverting its white pixels turns the frame
    // into a solid block.
    ASSERT_TRUE(InvertRect(c.dc, &r));
    EXPECT_EQ(c.art(kBlack), "#####.\n"
                             "#####.\n"
                             "#####.\n"
                             "#####.\n"
                             "......\n");
    // Inverting twice restores the frame alone: two rows of 5 and two side pixels in each of the 2
    // rows between, 14 in all.
    ASSERT_TRUE(InvertRect(c.dc, &r));
    EXPECT_EQ(c.count(kBlack), 14);
    // An inverted rectangle fills the same pixels as the ordered one.
    c.fillAll(RGB(255, 255, 255));
    RECT inv{4, 3, 1, 1};
    ASSERT_EQ(FillRect(c.dc, &inv, black), 1);
    EXPECT_EQ(c.count(kBlack), 6);
}

TEST(GdiShapes, FillRectTakesSystemColourIndices) {
    // Starts black so that a white window colour cannot match without the fill having happened.
    Canvas c(2, 2, RGB(0, 0, 0));
    RECT r{0, 0, 2, 2};
    // FillRect accepts a system colour index plus one in place of a brush handle; the one added
    // keeps index 0 apart from a null handle.
    ASSERT_EQ(FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1))), 1);
    DWORD sys = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(c.at(0, 0),
              (static_cast<uint32_t>(GetRValue(sys)) << 16) | (GetGValue(sys) << 8) | GetBValue(sys));
}

TEST(GdiShapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    // The blue start tells untouched pixels apart from both the black outline and the white fill.
    Canvas c(6, 5, RGB(0, 0, 255));
    // Default pen black, default brush white.
    ASSERT_TRUE(Rectangle(c.dc, 0, 0, 5, 4));
    EXPECT_EQ(c.art(kBlack), "#####.\n"
                             "#...#.\n"
                             "#...#.\n"
                             "#####.\n"
                             "......\n");
    EXPECT_EQ(c.at(1, 1), kWhite);
    // Without a pen the fill shrinks by one pixel at the right and bottom.
    c.fillAll(RGB(0, 0, 255));
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(c.dc, 0, 0, 5, 4));
    EXPECT_EQ(c.art(kWhite), "####..\n"
                             "####..\n"
                             "####..\n"
                             "......\n"
                             "......\n");
}

TEST(GdiShapes, LinesLeaveOutTheirLastPixel) {
    Canvas c(6, 6);
    MoveToEx(c.dc, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(c.dc, 4, 0));
    ASSERT_TRUE(LineTo(c.dc, 4, 3));
    // The current position moves to the end point although that pixel is not drawn, so chained
    // lines join without painting the joint twice.
    POINT p{};
    GetCurrentPositionEx(c.dc, &p);
    EXPECT_EQ(p.x, 4);
    EXPECT_EQ(p.y, 3);
    MoveToEx(c.dc, 0, 1, nullptr);
    // Paints (0, 1), (1, 2) and (2, 3) and leaves out (3, 4).
    LineTo(c.dc, 3, 4); // 45 degrees
    // (4, 0) is left out by the first line and drawn as the second one's start.
    EXPECT_EQ(c.art(kBlack), "#####.\n"
                             "#...#.\n"
                             ".#..#.\n"
                             "..#...\n"
                             "......\n"
                             "......\n");
}

TEST(GdiShapes, ClippedLinesKeepTheirPixelsAndDashes) {
    // Lines starting far outside the clip land on the same pixels, with the same dash phase,
    // as when drawn whole: under a rectangle, and under a region of several bands and boxes (a
    // frame with holes and a gap cut through it, whose pixels are told by PtInRegion).
    HRGN rect = CreateRectRgn(20, 17, 41, 45);
    HRGN banded = CreateRectRgn(4, 3, 60, 61);
    // Each cut is subtracted in place, as CombineRgn allows the destination to be one of its
    // sources. The piece is no longer needed after that and is deleted at once.
    for (const RECT& cut : {RECT{10, 8, 18, 20}, RECT{30, 0, 33, 64}, RECT{40, 30, 52, 38}, RECT{12, 50, 14, 52}}) {
        HRGN piece = CreateRectRgnIndirect(&cut);
        CombineRgn(banded, banded, piece, RGN_DIFF);
        DeleteObject(piece);
    }
    // The fixed seed gives the same lines in every run, so a failure can be repeated.
    std::mt19937 rng(3);
    HPEN dash = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    for (HRGN clip : {rect, banded}) {
        for (int n = 0; n < 200; ++n) {
            // End points lie between -70 and 129. Moved by the origin of 70 they fall between 0
            // and 199, inside the 220-pixel canvas, so nothing is cut there.
            Canvas whole(220, 220), clipped(64, 64); // the whole line fits on the first
            SetViewportOrgEx(whole.dc, 70, 70, nullptr);
            SelectObject(whole.dc, dash);
            SelectObject(clipped.dc, dash);
            // The DC takes a copy of the region, so the same handle serves all 200 rounds and the
            // PtInRegion checks below.
            SelectClipRgn(clipped.dc, clip);
            // Separate declarators are evaluated from left to right, which fixes the order of the
            // random draws; as arguments of one call they could be drawn in any order.
            int x0 = static_cast<int>(rng() % 200) - 70, y0 = static_cast<int>(rng() % 200) - 70;
            int x1 = static_cast<int>(rng() % 200) - 70, y1 = static_cast<int>(rng() % 200) - 70;
            for (HDC dc : {whole.dc, clipped.dc}) {
                MoveToEx(dc, x0, y0, nullptr);
                LineTo(dc, x1, y1);
            }
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // Logical (x, y) is device (x, y) on the clipped canvas and (x + 70, y + 70)
                    // on the whole one. Outside the clip the canvas must still be white.
                    ASSERT_EQ(clipped.at(x, y), PtInRegion(clip, x, y) ? whole.at(x + 70, y + 70) : kWhite)
                        << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << x << "," << y;
                }
            // The dash pen is shared by all rounds, so neither DC may go on holding it when it is
            // finally deleted.
            SelectObject(whole.dc, GetStockObject(BLACK_PEN));
            SelectObject(clipped.dc, GetStockObject(BLACK_PEN));
        }
    }
    DeleteObject(dash);
    DeleteObject(rect);
    DeleteObject(banded);
}

TEST(GdiShapes, XorPenDrawsAndErases) {
    Canvas c(8, 8, RGB(10, 20, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(c.dc, pen);
    // Each pixel becomes itself xor the pen colour. With a white pen every channel is inverted, so
    // red 10 becomes 245 (0xF5), and a second pass brings it back.
    SetROP2(c.dc, R2_XORPEN);
    // The path is closed. Each segment leaves out its last pixel and the next one draws it as its
    // start, so the joints are not cancelled within a single pass.
    const POINT pts[] = {{0, 0}, {7, 3}, {2, 7}, {0, 0}};
    ASSERT_TRUE(Polyline(c.dc, pts, 4));
    EXPECT_GT(c.count(0xF5EBE1), 10); // 0x0A141E xor white
    ASSERT_TRUE(Polyline(c.dc, pts, 4));
    // All 8 by 8 pixels have their first colour again.
    EXPECT_EQ(c.count(0x0A141E), 64);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(GdiShapes, StyledPensDashWithTheBackgroundInOpaqueMode) {
    // On blue, a gap left alone ('.') differs from one painted in the white background colour
    // ('w').
    Canvas c(12, 2, RGB(0, 0, 255));
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc, dot);
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 12, 0);
    // Only the mode and background colour differ for the second row; the dashes themselves must
    // fall on the same columns.
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 255, 255));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 12, 1);
    std::string row0, row1;
    for (int x = 0; x < 12; ++x) {
        row0 += c.at(x, 0) == kBlack ? '#' : c.at(x, 0) == kWhite ? 'w' : '.';
        row1 += c.at(x, 1) == kBlack ? '#' : c.at(x, 1) == kWhite ? 'w' : '.';
    }
    // The dot style repeats every six pixels, three drawn and three skipped, starting with a drawn
    // run at the line's first pixel.
    EXPECT_EQ(row0, "###...###...");
    EXPECT_EQ(row1, "###www###www");
    SelectObject(c.dc, old);
    DeleteObject(dot);
}

TEST(GdiShapes, WidePensCoverTheirWidth) {
    Canvas c(20, 11);
    // A geometric pen takes its colour from a LOGBRUSH and lets the cap style be chosen, which
    // CreatePen does not.
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, &lb, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 2, 5, nullptr);
    LineTo(c.dc, 17, 5);
    // Five pixels centred on y = 5 cover rows 3 to 7. Column 10 is far from both ends, so the caps
    // play no part.
    for (int y = 0; y < 11; ++y)
        EXPECT_EQ(c.at(10, y) == kBlack, y >= 3 && y <= 7) << y;
    // The line runs from x = 2 to 17. Caps reaching half the pen's width further would touch
    // columns 0 and 19.
    EXPECT_EQ(c.at(0, 5), kWhite); // flat caps stop at the ends
    EXPECT_EQ(c.at(19, 5), kWhite);
    SelectObject(c.dc, old);
    DeleteObject(pen);
}

TEST(GdiShapes, PolygonFillModes) {
    // A pentagram: its centre is inside with WINDING and a hole with ALTERNATE.
    const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    Canvas c(40, 40);
    // Without a pen only the interior is painted, so the checks see the fill rule and not an
    // outline.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_EQ(GetPolyFillMode(c.dc), ALTERNATE);
    ASSERT_TRUE(Polygon(c.dc, star, 5));
    // The outline winds twice round the centre: an even number of crossings, hence a hole with
    // ALTERNATE, but a winding number that is not zero.
    EXPECT_EQ(c.at(20, 20), kWhite);
    // This pixel lies in the top point, which the outline goes round only once, so it is filled in
    // either mode.
    EXPECT_EQ(c.at(20, 8), kBlack);
    SetPolyFillMode(c.dc, WINDING);
    // Drawn over the first star without clearing: the centre was just seen to be white, so black
    // there can only come from this call.
    ASSERT_TRUE(Polygon(c.dc, star, 5));
    EXPECT_EQ(c.at(20, 20), kBlack);
    // A square polygon without pen fills up to, not including, its right and bottom edges.
    Canvas s(6, 6);
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    SelectObject(s.dc, GetStockObject(BLACK_BRUSH));
    const POINT sq[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
    ASSERT_TRUE(Polygon(s.dc, sq, 4));
    // Columns and rows 1 to 3 are filled, 3 by 3 pixels.
    EXPECT_EQ(s.count(kBlack), 9);
    EXPECT_EQ(s.at(1, 1), kBlack);
    EXPECT_EQ(s.at(4, 4), kWhite);
}

TEST(GdiShapes, EllipseStaysInsideItsBoxAndTouchesItsSides) {
    Canvas c(30, 20, RGB(0, 0, 255));
    ASSERT_TRUE(Ellipse(c.dc, 5, 3, 25, 17));
    // The limits start beyond the canvas, so the first drawn pixel replaces them, and an empty
    // drawing fails the checks below.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (c.at(x, y) != 0x0000FF) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // The box is 5 to 25 by 3 to 17 with exclusive ends, so the last column is 24 and the last row
    // 16.
    EXPECT_EQ(minX, 5);
    EXPECT_EQ(maxX, 24);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxY, 16);
    EXPECT_EQ(c.at(15, 10), kWhite);  // filled with the brush
    EXPECT_EQ(c.at(5, 3), 0x0000FFu); // the corner is outside
    EXPECT_EQ(c.at(5, 10), kBlack);   // the outline at the left side
}

TEST(GdiShapes, RoundRectArcPieAndChordDraw) {
    Canvas c(40, 40, RGB(0, 0, 255));
    // The corners are quarters of an 8 by 8 ellipse, which leaves (0, 0) outside the shape while
    // the middle of the top side stays straight.
    ASSERT_TRUE(RoundRect(c.dc, 0, 0, 20, 20, 8, 8));
    EXPECT_EQ(c.at(0, 0), 0x0000FFu);
    EXPECT_EQ(c.at(10, 0), kBlack);
    EXPECT_EQ(c.at(10, 10), kWhite);
    c.fillAll(RGB(0, 0, 255));
    // Pie of the upper right quarter (counter-clockwise from 3 o'clock to 12 o'clock).
    ASSERT_TRUE(Pie(c.dc, 0, 0, 40, 40, 40, 20, 20, 0));
    // From the centre (20, 20) this point is 8 right and 8 up, inside the quarter; the next one
    // mirrors it into the opposite quarter.
    EXPECT_EQ(c.at(28, 12), kWhite);
    EXPECT_EQ(c.at(12, 28), 0x0000FFu);
    ASSERT_TRUE(Arc(c.dc, 0, 0, 40, 40, 0, 20, 20, 40)); // lower left, outline only
    EXPECT_EQ(c.at(12, 28), 0x0000FFu);
    // The canvas was not cleared between the calls, so this counts the outline of the pie and the
    // arc together.
    EXPECT_GT(c.count(kBlack), 40);
}

TEST(GdiShapes, FocusRectangleTogglesAndBrushesPattern) {
    Canvas c(10, 6, RGB(40, 80, 120));
    RECT r{1, 1, 9, 5};
    // The focus rectangle is drawn by xor, so the same call with the same rectangle takes it away
    // again.
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    int changed = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            changed += c.at(x, y) != 0x285078;
    // The border of the 8 by 4 rectangle has 2 * 8 + 2 * 2 = 20 pixels, so a solid frame would
    // change all 20.
    EXPECT_GT(changed, 6);
    EXPECT_LT(changed, 20); // dotted, not solid
    ASSERT_TRUE(DrawFocusRect(c.dc, &r));
    EXPECT_EQ(c.count(0x285078), 60);

    // A hatch brush in transparent mode leaves the gaps alone.
    Canvas h(8, 8, RGB(0, 0, 255));
    HBRUSH cross = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    SetBkMode(h.dc, TRANSPARENT);
    RECT all{0, 0, 8, 8};
    FillRect(h.dc, &all, cross);
    // One row and one column of the 8 by 8 cell are drawn and share a pixel: 8 + 8 - 1 = 15, which
    // leaves 49.
    EXPECT_EQ(h.count(kBlack), 15);
    EXPECT_EQ(h.count(0x0000FF), 49);
    DeleteObject(cross);
    // A pattern brush from a monochrome bitmap paints 0 in the text and 1 in the background colour.
    const WORD bits[8] = {0x00AA, 0x0055, 0x00AA, 0x0055,
                          0x00AA, 0x0055, 0x00AA, 0x0055}; // word-aligned rows
    HBITMAP patBmp = CreateBitmap(8, 8, 1, 1, bits);
    HBRUSH pat = CreatePatternBrush(patBmp);
    DeleteObject(patBmp); // the brush keeps its own copy
    // A monochrome pattern has no colours of its own and takes those of the DC when it paints, so
    // setting them after creating the brush is in time.
    SetTextColor(h.dc, RGB(255, 0, 0));
    SetBkColor(h.dc, RGB(0, 255, 0));
    FillRect(h.dc, &all, pat);
    EXPECT_EQ(h.count(0xFF0000), 32);
    EXPECT_EQ(h.count(0x00FF00), 32);
    // Neighbours must differ, but which of the two colours comes first is left open.
    EXPECT_NE(h.at(0, 0), h.at(1, 0));
    DeleteObject(pat);
}

TEST(GdiShapes, DrawEdgeUsesTheThreeDColours) {
    // Turns a system colour into the 0xRRGGBB order that Canvas::at returns.
    auto px = [](int index) {
        DWORD c = GetSysColor(index);
        return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };
    Canvas c(10, 10, RGB(1, 2, 3));
    RECT r{0, 0, 10, 10};
    // BF_MIDDLE fills the inside and BF_ADJUST shrinks r to it. Two one-pixel rings move left from
    // 0 to 2 and bottom from 10 to 8.
    ASSERT_TRUE(DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
    EXPECT_EQ(c.at(0, 0), px(COLOR_3DLIGHT));
    EXPECT_EQ(c.at(9, 9), px(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.at(9, 0), px(COLOR_3DDKSHADOW)); // bottom-right colours win the corners
    EXPECT_EQ(c.at(1, 1), px(COLOR_3DHILIGHT));
    EXPECT_EQ(c.at(8, 8), px(COLOR_3DSHADOW));
    EXPECT_EQ(c.at(5, 5), px(COLOR_3DFACE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
    // Goes over the raised edge without clearing. With only left and top requested and no middle,
    // the other sides keep the colours of the first call.
    RECT s{0, 0, 10, 10};
    ASSERT_TRUE(DrawEdge(c.dc, &s, EDGE_SUNKEN, BF_LEFT | BF_TOP));
    EXPECT_EQ(c.at(0, 5), px(COLOR_3DSHADOW));
    EXPECT_EQ(c.at(1, 5), px(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.at(9, 9), px(COLOR_3DDKSHADOW)); // untouched side
}

TEST(GdiShapes, MappingModesMoveAndScaleDrawing) {
    Canvas c(20, 20);
    SetViewportOrgEx(c.dc, 5, 5, nullptr);
    SetWindowOrgEx(c.dc, 2, 0, nullptr);
    // Device = logical - window origin + viewport origin, so x = 2 becomes 2 - 2 + 5 = 5 and the
    // square covers device pixels 5 and 6 both ways.
    RECT r{2, 0, 4, 2};
    FillRect(c.dc, &r, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(c.at(5, 5), kBlack);
    EXPECT_EQ(c.at(6, 6), kBlack);
    EXPECT_EQ(c.count(kBlack), 4);
    POINT p{2, 0};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    // The mode has to come first: in the default MM_TEXT mode GDI ignores attempts to set the
    // extents.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    SetViewportExtEx(c.dc, 2, 3, nullptr);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // The extents scale x by 2 / 1 and y by 3 / 1, so (3, 4) becomes (6, 12), and DPtoLP divides
    // back.
    POINT q{3, 4};
    LPtoDP(c.dc, &q, 1);
    EXPECT_EQ(q.x, 6);
    EXPECT_EQ(q.y, 12);
    DPtoLP(c.dc, &q, 1);
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.y, 4);
}

TEST(GdiShapes, ExtremeCoordinatesAreClippedNotTrusted) {
    Canvas c(16, 16);
    Canvas src(4, 4, RGB(0, 0, 0));
    // Close to the largest int: big fits, but big + big or the width from -big to big does not fit
    // in 32 bits.
    const int big = 0x7FFFFFF0;
    RECT huge{-big, -big, big, big};
    EXPECT_EQ(FillRect(c.dc, &huge, static_cast<HBRUSH>(static_cast<void*>(GetStockObject(BLACK_BRUSH)))), 1);
    EXPECT_EQ(c.count(0), 256);
    c.fillAll(RGB(255, 255, 255));
    // From here on only the return values are checked: the calls must cope with such sizes and
    // report success, whatever the pixels look like.
    EXPECT_TRUE(StretchBlt(c.dc, 0, 0, big, big, src.dc, 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(StretchBlt(c.dc, 0, 0, big, 8, src.dc, 0, 0, 4, 4, SRCINVERT));
    EXPECT_TRUE(TransparentBlt(c.dc, 0, 0, big, big, src.dc, 0, 0, 4, 4, RGB(1, 1, 1)));
    EXPECT_TRUE(Ellipse(c.dc, -big, -big, big, big));
    EXPECT_TRUE(Rectangle(c.dc, big, big, -big, -big));
    const POINT pts[] = {{-big, 0}, {big, 5}, {0, big}};
    EXPECT_TRUE(Polygon(c.dc, pts, 3));
    MoveToEx(c.dc, -big, -big, nullptr);
    EXPECT_TRUE(LineTo(c.dc, big, big));
    // Origin and coordinates are both near the limit, so their sum leaves the 32-bit range.
    SetViewportOrgEx(c.dc, big, big, nullptr);
    EXPECT_TRUE(Rectangle(c.dc, big, big, big - 10, big - 10));
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    // The height is the smallest int, whose absolute value does not fit in an int. Negative
    // heights ask for an em size, so the sign has to be dropped somewhere.
    HFONT f = CreateFont(static_cast<int>(0x80000000u), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, f);
    EXPECT_TRUE(TextOut(c.dc, 0, 0, "x", 1));
    SelectObject(c.dc, old);
    DeleteObject(f);
}

TEST(GdiShapes, SolidFillsCoverTheRectangleInsideEveryClipBoxOnly) {
    constexpr uint32_t kRed = 0xFF0000;
    Canvas c(40, 24);
    // A clip of several bands and boxes: a frame with a hole and a gap cut through it.
    HRGN clip = CreateRectRgn(2, 1, 38, 23);
    HRGN hole = CreateRectRgn(10, 5, 14, 9), gap = CreateRectRgn(20, 0, 22, 24);
    // Rows 5 to 8 end up with three boxes, x from 2 to 10, 14 to 20 and 22 to 38 (ends exclusive);
    // the other rows of the frame have two.
    CombineRgn(clip, clip, hole, RGN_DIFF);
    CombineRgn(clip, clip, gap, RGN_DIFF);
    ASSERT_NE(SelectClipRgn(c.dc, clip), ERROR);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // The cases straddle the hole, the gap and the outer edges. {21, 0, 22, 24} lies wholly in the
    // gap and paints nothing, and {37, 22, 45, 30} runs off the canvas with only (37, 22) left to
    // paint.
    const RECT cases[] = {
        {11, 0, 12, 24}, {9, 3, 11, 20}, {12, 4, 15, 10}, {0, 0, 4, 24},  {18, 2, 23, 22},
        {13, 6, 19, 8},  {3, 3, 20, 5},  {0, 0, 40, 24}, {21, 0, 22, 24}, {37, 22, 45, 30},
    };
    for (const RECT& r : cases) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        // Writes the bitmap's memory directly, so it also resets pixels that the selected clip
        // would keep a GDI fill from reaching.
        c.fillAll(RGB(255, 255, 255));
        ASSERT_EQ(FillRect(c.dc, &r, red), 1);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x) {
                POINT p{x, y};
                bool in = PtInRect(&r, p) && PtInRegion(clip, x, y);
                ASSERT_EQ(c.at(x, y), in ? kRed : kWhite) << x << "," << y;
            }
    }
    // A frame's one-pixel sides under the same clip.
    c.fillAll(RGB(255, 255, 255));
    RECT f{8, 2, 24, 12};
    ASSERT_EQ(FrameRect(c.dc, &f, red), 1);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // Rows 2 and 11 are the full horizontal sides; between them only columns 8 and 23
            // belong to the frame.
            bool side = (y == 2 || y == 11) ? x >= 8 && x < 24 : (y > 2 && y < 11 && (x == 8 || x == 23));
            ASSERT_EQ(c.at(x, y), side && PtInRegion(clip, x, y) ? kRed : kWhite) << x << "," << y;
        }
    DeleteObject(red);
    DeleteObject(hole);
    DeleteObject(gap);
    DeleteObject(clip);
}

TEST(GdiShapes, DrawEdgeRingsFollowTheEdgeAndFlags) {
    auto px = [](int index) {
        DWORD c = GetSysColor(index);
        return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };
    // Top-left and bottom-right colours of the outer and the inner ring (-1: no ring).
    struct Case {
        UINT edge, flags;
        int outerTl, outerBr, innerTl, innerBr;
    };
    // The row with both outer styles set at once expects no ring at all, though the call still
    // succeeds. Rows without BF_MIDDLE expect the inside to keep the background.
    const Case cases[] = {
        {EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
        {EDGE_SUNKEN, BF_RECT | BF_MIDDLE, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_ETCHED, BF_RECT | BF_SOFT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DLIGHT, COLOR_3DSHADOW},
        {EDGE_BUMP, BF_LEFT | BF_BOTTOM, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {BDR_SUNKENINNER, BF_TOP | BF_RIGHT | BF_SOFT, -1, -1, COLOR_3DSHADOW, COLOR_3DLIGHT},
        {BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT, -1, -1, -1, -1},
        {EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW,
         COLOR_WINDOW},
        {BDR_RAISEDINNER, BF_RECT | BF_FLAT, -1, -1, COLOR_3DFACE, COLOR_3DFACE},
        {BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE, COLOR_3DSHADOW, COLOR_3DSHADOW, -1, -1},
    };
    constexpr uint32_t kBack = 0x010203;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "edge " << k.edge << " flags " << k.flags);
        // With all four sides, size 1 is used up by the outer ring, size 3 leaves one pixel for
        // the inner ring, and size 7 keeps a 3 by 3 middle.
        for (int size : {1, 3, 7}) {
            // A spare column on each side and a row below show any painting outside the rectangle.
            Canvas c(size + 2, size + 1, RGB(1, 2, 3));
            RECT r{1, 0, 1 + size, size};
            ASSERT_TRUE(DrawEdge(c.dc, &r, k.edge, k.flags));
            // The model: each ring paints top, left, bottom, right in turn on what is left inside.
            std::vector<uint32_t> want(static_cast<size_t>(c.width() * c.height()), kBack);
            // Ends are exclusive, and an empty or inverted range paints nothing, so callers need
            // not check for room.
            auto fill = [&](int l, int t, int rr, int b, uint32_t v) {
                for (int y = t; y < b; ++y)
                    for (int x = l; x < rr; ++x)
                        want[static_cast<size_t>(y * c.width() + x)] = v;
            };
            int l = 1, t = 0, rr = 1 + size, b = size;
            for (auto [tl, br] : {std::pair{k.outerTl, k.outerBr}, std::pair{k.innerTl, k.innerBr}}) {
                // Skips a ring that is absent or has no room: after a full outer ring at size 1, l
                // is 2 and rr is 1.
                if (tl < 0 || rr <= l || b <= t)
                    continue;
                // The order decides the corners. Bottom and right come last, so the top-right and
                // bottom-left pixels take the bottom-right colour when both sides meeting there
                // are drawn.
                if (k.flags & BF_TOP)
                    fill(l, t, rr, t + 1, px(tl));
                if (k.flags & BF_LEFT)
                    fill(l, t, l + 1, b, px(tl));
                if (k.flags & BF_BOTTOM)
                    fill(l, b - 1, rr, b, px(br));
                if (k.flags & BF_RIGHT)
                    fill(rr - 1, t, rr, b, px(br));
                // Only drawn sides move inwards. With BF_LEFT | BF_BOTTOM the inner ring still
                // reaches the top and right edges of the rectangle.
                t += (k.flags & BF_TOP) ? 1 : 0;
                l += (k.flags & BF_LEFT) ? 1 : 0;
                b -= (k.flags & BF_BOTTOM) ? 1 : 0;
                rr -= (k.flags & BF_RIGHT) ? 1 : 0;
            }
            // Runs after both rings, on whatever they left, so an absent ring simply makes the
            // middle larger.
            if (k.flags & BF_MIDDLE)
                fill(l, t, rr, b, px((k.flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
            for (int y = 0; y < c.height(); ++y)
                for (int x = 0; x < c.width(); ++x)
                    ASSERT_EQ(c.at(x, y), want[static_cast<size_t>(y * c.width() + x)])
                        << "size " << size << " at " << x << "," << y;
        }
    }
}
