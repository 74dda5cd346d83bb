// The drag marks as painted: the view paints one item into a bitmap of ours, with a brush of ours
// selected, and a python3 script (numpy) lays the marks' polygons out from their vertex tables
// and compares pixel by pixel: the pen's pixels are exactly the polygon's edges (every edge is
// level, upright or at 45 degrees, so any rasteriser sets the same pixels), the fill lies inside.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"
#include "WOXTLCViewItem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace {

// An item without text that reports a 20 x 14 picture at the place it is offered, so that the
// text start lies behind it.
class MarkedItem : public CWOX_WOXTLCViewItem {
public:
    // Paints nothing and only reports the box, so no picture pixels mix with the colours the
    // script counts. The script repeats the same 20 x 14 as PIC_W and PIC_H; change both together.
    BOOL DrawPicture(HDC, int left, int top, int, int, UINT, RECT* used) override {
        *used = RECT{left, top, left + 20, top + 14};
        return TRUE;
    }
};

// Below passes the item as the first argument of SetInsertionMarks, Above as the second, and
// Marked goes through SetMarkedItem instead.
enum class Mark { Below, Above, Marked };

struct MarkCase {
    const char* name;
    // Modes up to 3 are treated as rows, whose right edge is replaced; from 4 on the rectangle is
    // used as given and DrawItem gets the extra state bit 0x8.
    int viewMode;
    Mark mark;
    RECT rect;         // the item's rectangle; a row's right edge becomes the item area's
    const char* shape; // what the script lays out
};

// GoogleTest finds this overload by the argument's type and prints the case name instead of the
// bytes of the struct.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.name;
}

// Three pure colours, none of them the white of the cleared bitmap, so each pixel can be told
// apart by exact comparison. The script repeats them as RED, BLUE and GREEN.
constexpr COLORREF kPen = RGB(255, 0, 0);       // the item text colour
constexpr COLORREF kBrush = RGB(0, 0, 255);     // the brush the device context holds
constexpr COLORREF kSelection = RGB(0, 255, 0); // the active selection colour

// Arguments are the raw file, width, height, shape and the rectangle's four sides. Each vertex
// list is closed back to its first point and its edges are stepped pixel by pixel into outline.
// The red pixels must equal outline exactly, both ways. For the fill, pixel centres are tested in
// exact fractions: those strictly inside and off the outline must be filled, and a filled pixel
// may lie only inside or on an edge. For row-below with l=20, b=47, the line is at y=46, the text
// starts at x0=43, and the arrow has its tip at (50, 46) and its top at y=36.
const char* const kScript = R"PY(
import sys
import numpy as np
from fractions import Fraction as F

raw, w, h, shape, l, t, r, b = sys.argv[1], *map(int, sys.argv[2:4]), sys.argv[4], *map(int, sys.argv[5:9])
img = np.fromfile(raw, dtype=np.uint8).reshape(h, w, 4)[:, :, 2::-1].astype(int)  # BGRA rows, top down
RED, BLUE, GREEN = (255, 0, 0), (0, 0, 255), (0, 255, 0)
PIC_W, PIC_H, SPACING = 20, 14, 3
x0 = l + PIC_W + SPACING  # the text start, behind the reported picture

# Vertex tables of the drag marks.
if shape == 'row-below':
    y = b - 1
    pts, fill = [(l, y), (x0+7, y), (x0+2, y-5), (x0+4, y-5), (x0+4, y-10), (x0+10, y-10), (x0+10, y-5), (x0+12, y-5), (x0+7, y), (r, y)], BLUE
elif shape == 'row-above':
    y = t + 1
    pts, fill = [(l, y), (x0+7, y), (x0+2, y+5), (x0+4, y+5), (x0+4, y+10), (x0+10, y+10), (x0+10, y+5), (x0+12, y+5), (x0+7, y), (r, y)], BLUE
elif shape == 'row-marked':
    y0 = t
    pts, fill = [(x0-10, y0+10), (x0-2, y0+10), (x0-4, y0+8), (x0, y0+4), (x0-4, y0), (x0-8, y0+4), (x0-10, y0+2), (x0-10, y0+10)], BLUE
elif shape == 'tile-after':
    R, m = r, (t + b) // 2
    pts, fill = [(R, t+1), (R, m), (R-5, m-5), (R-5, m-3), (R-10, m-3), (R-10, m+3), (R-5, m+3), (R-5, m+5), (R, m), (R, b-1)], BLUE
elif shape == 'tile-before':
    L, m = l, (t + b) // 2
    pts, fill = [(L, t+1), (L, m), (L+5, m-5), (L+5, m-3), (L+10, m-3), (L+10, m+3), (L+5, m+3), (L+5, m+5), (L, m), (L, b-1)], BLUE
elif shape in ('tile-marked', 'strip-marked'):
    if shape == 'tile-marked':
        # The picture box of a tile: picture 92, padding 4, line height 17, centred on the cell
        # (C-style division towards zero).
        tw, th = 92 + 8, 92 + 2 * (4 + 17)
        tl, tt = -(tw // 2), -(th // 2)
        box = (tl + 4, tt + 4, tl + tw - 4, tt + 4 + 92)
        cx, cy = (l + r) // 2, (t + b) // 2
        u, v = cx + (box[0] + box[2]) // 2, cy + (box[1] + box[3]) // 2
    else:
        u, v = l + PIC_W // 2, t + PIC_H // 2  # the strip's reported picture
    pts, fill = [(u, v), (u+8, v), (u+6, v-2), (u+10, v-6), (u+6, v-10), (u+2, v-6), (u, v-8), (u, v)], GREEN
elif shape == 'none':
    pts, fill = [], BLUE
else:
    sys.exit('unknown shape ' + shape)

edges = list(zip(pts, pts[1:] + pts[:1]))
outline = np.zeros((h, w), bool)
for (ax, ay), (bx, by) in edges:
    dx, dy = bx - ax, by - ay
    n = max(abs(dx), abs(dy))
    assert dx == 0 or dy == 0 or abs(dx) == abs(dy), 'an edge that is not level, upright or diagonal'
    for i in range(n + 1):
        outline[ay + (dy // n if n else 0) * i, ax + (dx // n if n else 0) * i] = True

def where(px, py):
    """For the pixel centre (px + 1/2, py + 1/2): 1 strictly inside (even-odd), 0 on an edge, -1 outside."""
    cx, cy = F(2 * px + 1, 2), F(2 * py + 1, 2)
    inside = False
    for (ax, ay), (bx, by) in edges:
        if (bx - ax) * (cy - ay) == (by - ay) * (cx - ax) and min(ax, bx) <= cx <= max(ax, bx) and min(ay, by) <= cy <= max(ay, by):
            return 0
        if (ay > cy) != (by > cy) and cx < ax + (cy - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return 1 if inside else -1

must = np.zeros((h, w), bool)
may = np.zeros((h, w), bool)
if pts:
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    for py in range(max(min(ys) - 1, 0), min(max(ys) + 2, h)):
        for px in range(max(min(xs) - 1, 0), min(max(xs) + 2, w)):
            k = where(px, py)
            must[py, px] = k > 0
            may[py, px] = k >= 0
must &= ~outline

def fail(msg):
    print(shape, msg)
    sys.exit(1)

red = (img == RED).all(axis=2)
if (red != outline).any():
    ys_, xs_ = np.nonzero(red != outline)
    fail('pen pixels differ from the edges at %d places, first (%d, %d)' % (len(ys_), xs_[0], ys_[0]))
filled = (img == fill).all(axis=2)
if (must & ~filled).any():
    ys_, xs_ = np.nonzero(must & ~filled)
    fail('inside, not filled at %d places, first (%d, %d)' % (len(ys_), xs_[0], ys_[0]))
if (filled & ~may).any():
    ys_, xs_ = np.nonzero(filled & ~may)
    fail('filled outside at %d places, first (%d, %d)' % (len(ys_), xs_[0], ys_[0]))
print('ok', int(outline.sum()), int(must.sum()))
)PY";

class TLCViewDragMarks : public ::testing::TestWithParam<MarkCase> {};

// Calls DrawItem directly on a memory device context, so the result does not depend on the window
// being shown. Only the pixels and the rectangle are handed to the script, which knows nothing
// else of the view.
TEST_P(TLCViewDragMarks, PolygonsLieOnTheirVertices) {
    const MarkCase c = GetParam();
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 420, 320, nullptr, nullptr));
    CWOX_WOXTLCBaseListbox box;
    ASSERT_EQ(box.CreateListbox(&owner, 78, 10, 10, 410, 310), 0);
    CWOX_WOXTLCView* view = box.GetView();
    ASSERT_NE(view, nullptr);
    view->SetViewMode(c.viewMode);
    // The text colour is what the script looks for as the pen's colour; the item has no text, so
    // no glyph adds red pixels.
    view->SetColours(TLCV_COL_TEXT, kPen);
    // The marked shapes in tiles and strips are expected in this colour, while the row and
    // insertion marks are expected in the brush of the device context.
    view->SetColours(TLCV_COL_SELBKG, 0xFF000000u | kSelection);
    auto* item = new MarkedItem;
    box.AddItem(item);
    if (c.mark == Mark::Below)
        view->SetInsertionMarks(item, nullptr);
    else if (c.mark == Mark::Above)
        view->SetInsertionMarks(nullptr, item);
    else
        view->SetMarkedItem(item);

    // A copy, because the row cases store 0 as the right edge and get the real one only once the
    // view exists. The script receives this adjusted rectangle, so painter and checker work from
    // the same numbers.
    RECT rect = c.rect;
    RECT area{};
    ASSERT_TRUE(view->GetItemAreaRect(&area));
    if (c.viewMode <= 3)
        rect.right = area.right;

    // The bitmap must hold every vertex, including x = rect.right, which the insertion marks
    // touch. Marks may also leave the item's rectangle: the strip mark is anchored at y = 20 + 7 =
    // 27 and reaches up to 17, above the top at 20. A negative coordinate would wrap round in
    // numpy instead of failing.
    constexpr int kW = 440, kH = 200;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kW;
    // The negative height stores the rows top down, so the script can reshape the bytes without
    // flipping them.
    info.bmiHeader.biHeight = -kH;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the pixel data is exactly kW * kH * 4 bytes.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The previous bitmap and brush are kept to be selected back before ours are deleted, since an
    // object still selected into a device context must not be deleted.
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    RECT all{0, 0, kW, kH};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Blue shows that a mark is filled with whatever brush the caller has selected, and not with
    // one the view picks.
    HBRUSH brush = ::CreateSolidBrush(kBrush);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush);
    // Not selected, an even row.
    EXPECT_EQ(view->DrawItem(dc, rect, 0x80 | (c.viewMode >= 4 ? 0x8u : 0u), item), 0);
    ::GdiFlush();
    // Declared outside the inner block because the script reads its files from here further down.
    testsupport::ScopedTempDir dir;
    {
        // Copied after the flush, as GDI may batch its drawing, and before the bitmap is deleted,
        // which frees bits. The length is given explicitly because pixel data contains zero bytes:
        // 440 * 200 * 4 = 352000.
        const std::string raw(static_cast<const char*>(bits), static_cast<size_t>(kW) * kH * 4);
        testsupport::WriteFileText(dir.file("item.raw"), raw);
    }
    ::SelectObject(dc, oldBrush);
    ::DeleteObject(brush);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    ::DeleteObject(bitmap);

    testsupport::WriteFileText(dir.file("marks.py"), kScript);
    std::string out;
    // The script exits with 0 only when it reaches its last line. Standard error is joined to the
    // output, so a Python traceback also shows in the failure message. EXPECT rather than ASSERT
    // lets the windows below still be destroyed.
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("marks.py") + " " + dir.file("item.raw") + " " +
                                          std::to_string(kW) + " " + std::to_string(kH) + " " + c.shape +
                                          " " + std::to_string(rect.left) + " " + std::to_string(rect.top) +
                                          " " + std::to_string(rect.right) + " " +
                                          std::to_string(rect.bottom) + " 2>&1",
                                      &out),
              0)
        << out;
    // The list goes before its owner, which would otherwise take its child windows down with it.
    box.DestroyWindow();
    owner.DestroyWindow();
}

// The tile cases share one rectangle with its middle at (90, 87). The side arrows point at y=87;
// for tile-marked the script's picture box runs from -63 to 29 around the middle, so the mark
// starts at (90, 87 - 17) = (90, 70). With shape none the vertex list is empty, so a single red or
// blue pixel anywhere in the bitmap fails the case. The names become test names and must stay
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Marks, TLCViewDragMarks,
    ::testing::Values(MarkCase{"RowBelow", 0, Mark::Below, {20, 30, 0, 47}, "row-below"},
                      MarkCase{"RowAbove", 2, Mark::Above, {20, 30, 0, 47}, "row-above"},
                      MarkCase{"RowMarked", 0, Mark::Marked, {20, 30, 0, 47}, "row-marked"},
                      MarkCase{"TileAfter", 4, Mark::Below, {40, 20, 140, 154}, "tile-after"},
                      MarkCase{"TileBefore", 4, Mark::Above, {40, 20, 140, 154}, "tile-before"},
                      MarkCase{"TileMarked", 6, Mark::Marked, {40, 20, 140, 154}, "tile-marked"},
                      MarkCase{"StripMarked", 5, Mark::Marked, {40, 20, 240, 38}, "strip-marked"},
                      // No insertion marks in strip cells.
                      MarkCase{"StripBelow", 5, Mark::Below, {40, 20, 240, 38}, "none"}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

} // namespace
