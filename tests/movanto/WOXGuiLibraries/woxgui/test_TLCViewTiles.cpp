// Tiles as painted, captured headless and read by PIL and numpy, in every mode that paints them
// and whatever mode came before: each tile's frame runs along its cell's edges, its label lies
// inside the frame below the picture with no line cut at the label area's bottom, and no text
// lies outside the tiles and the group rows.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"
#include "WOXTLCViewItem.h"
#include "WOXTreeListCtrl.h"

#include <win32/present.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The constructor sets the label, so one expression makes a ready item. The test creates these
// with new, hands them to the list box and never deletes them itself.
class Tile : public CWOX_WOXTLCViewItem {
public:
    explicit Tile(const std::string& text) { SetText(text.c_str()); }
};

struct TileCase {
    const char* name;
    std::vector<int> modes; // applied in this order; the last is shown
    // Decides which items reach the script as "tile" and which as "row". When false, the top-level
    // items are the tiles and no row is written.
    bool grouped;           // the tiles are the children of the top-level rows
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is reported by its name
// and not as the raw bytes of the struct.
void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class TLCViewTiles : public ::testing::TestWithParam<TileCase> {};

// Gets the capture and the rectangle file as arguments, prints the first mismatch and exits with
// 1, or prints ok. Its light and dark values must equal the frame colours the test sets. Ink means
// all three channels below 110, so the frame's 220 green and 230 blue never count as text. For a
// tile from y 100 to 200, the label must start at 150 or lower and its last ink row may be at most
// 192.
const char* const kScript = R"PY(
import sys
import numpy as np
from PIL import Image
img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
light = np.array([0, 220, 0]); dark = np.array([0, 0, 230])
ink = (img < 110).all(axis=2)                    # the black text, not the frame colours
allowed = np.zeros(ink.shape, bool)
area = None
for line in open(sys.argv[2]).read().split('\n'):
    if not line: continue
    kind, l, t, r, b = line.split(); l, t, r, b = map(int, (l, t, r, b))
    if kind == 'area':
        area = (l, t, r, b); continue
    if kind == 'row':
        allowed[t:b, l:r] = True; continue
    # the frame: light along the left and top, dark along the right and bottom
    my, mx = (t + b) // 2, (l + r) // 2
    for (x, y, want, what) in ((l + 1, my, light, 'left'), (mx, t + 1, light, 'top'),
                               (r - 1, my, dark, 'right'), (mx, b - 1, dark, 'bottom')):
        if not (img[y, x] == want).all():
            print('tile %s: the %s frame edge is not at (%d, %d): %s' % (line, what, x, y, img[y, x])); sys.exit(1)
    inside = ink[t + 2:b - 1, l + 2:r - 1]
    ys = np.nonzero(inside.any(axis=1))[0]
    if not len(ys):
        print('tile %s shows no label' % line); sys.exit(1)
    label_top = ys.min() + t + 2; label_bottom = ys.max() + t + 2
    if label_top < t + (b - t) // 2:
        print('tile %s: the label starts at %d, above the picture\'s bottom' % (line, label_top)); sys.exit(1)
    # the unselected label area ends 5 pixels above the tile's bottom: a line cut there leaves
    # ink in its last rows
    if label_bottom >= b - 7:
        print('tile %s: a label line is cut at its area\'s bottom (ink down to %d)' % (line, label_bottom)); sys.exit(1)
    allowed[t + 1:b, l + 1:r] = True
l, t, r, b = area
outside = ink[t:b, l:r] & ~allowed[t:b, l:r]
if outside.any():
    ys, xs = np.nonzero(outside)
    print('text outside the tiles and rows at (%d, %d)' % (xs[0] + l, ys[0] + t)); sys.exit(1)
print('ok')
)PY";

TEST_P(TLCViewTiles, LabelsStayInsideTheirTilesWhole) {
    // The checks need a Python with PIL and numpy, so a machine without one skips the test before
    // any window is made.
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with PIL and numpy is needed";
    const TileCase& c = GetParam();
    CWnd owner;
    // A borderless popup at 0, 0 makes screen coordinates equal to pixel positions in the capture,
    // which the script relies on when it indexes the image.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 700, 560, nullptr, nullptr));
    CWOX_WOXTLCBaseListbox box;
    ASSERT_EQ(box.CreateListbox(&owner, 78, 10, 10, 690, 550), 0);
    CWOX_WOXTLCView* view = box.GetView();
    ASSERT_NE(view, nullptr);
    // Black text on white between strongly coloured frame edges lets the script tell text from
    // frame by colour alone.
    view->SetColours(TLCV_COL_TEXT, RGB(0, 0, 0));
    view->SetColours(TLCV_COL_BKG, RGB(255, 255, 255));
    view->SetColours(TLCV_COL_FRAMELIGHT, RGB(0, 220, 0));
    view->SetColours(TLCV_COL_FRAMEDARK, RGB(0, 0, 230));
    std::vector<Tile*> groups, tiles;
    for (int g = 0; g < 2; ++g) {
        auto* group = new Tile("Group " + std::to_string(g));
        box.AddItem(group);
        groups.push_back(group);
        for (int k = 0; k < 3; ++k) {
            auto* t = new Tile("Clip " + std::to_string(g) + "." + std::to_string(k) +
                               " with a label long enough to need three lines");
            // The group is passed as the parent, so each group holds three children.
            box.InsertItem(t, group, nullptr);
            tiles.push_back(t);
        }
    }
    // The children stay in the list but are not written to the rectangle file, so any text of
    // theirs showing in the item area is reported as lying outside.
    if (!c.grouped) {
        // The top-level items are the tiles: give them long labels too.
        for (Tile* g : groups)
            g->SetText("Folder with a label long enough to need three lines");
        tiles = groups;
    }
    view->ExpandItem(nullptr, TRUE, TRUE);
    // The modes follow one another with no forced redraw between them, so whatever an earlier mode
    // leaves behind is still there when the last one is painted. The redraw after the loop paints
    // before it returns, so the capture further down sees the finished state.
    for (int mode : c.modes)
        view->SetViewMode(mode);
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Item rectangles are relative to the control. Adding the control's screen origin brings them
    // into the capture's coordinates.
    RECT window{};
    view->GetControl()->GetWindowRect(&window);
    std::ostringstream rects;
    RECT area{};
    ASSERT_TRUE(view->GetItemAreaRect(&area));
    ::OffsetRect(&area, window.left, window.top);
    rects << "area " << area.left << ' ' << area.top << ' ' << area.right << ' ' << area.bottom << '\n';
    // A failed ASSERT in here leaves the lambda only. The failure is recorded and the test goes on
    // with the next item.
    auto put = [&](const char* kind, CWOX_WOXTLCViewItem* item) {
        RECT r{};
        ASSERT_TRUE(view->GetItemRect(item, &r));
        ::OffsetRect(&r, window.left, window.top);
        // An item left out here is missing from the script's allowed region too, so ink it shows
        // inside the area is reported. The window must stay large enough for the items in it.
        if (r.top < area.top || r.bottom > area.bottom || r.right > area.right)
            return; // only whole tiles and rows are checked
        rects << kind << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
    };
    if (c.grouped)
        for (Tile* g : groups)
            put("row", g);
    for (Tile* t : tiles)
        put("tile", t);
    // With no tile listed the script would have no frame or label to check and could still print
    // ok.
    ASSERT_NE(rects.str().find("tile"), std::string::npos) << rects.str();
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("rects.txt"), rects.str());
    const std::string capture = dir.file("tiles.png");
    ASSERT_TRUE(win32::CaptureWindow(owner.m_hWnd, capture));
    testsupport::WriteFileText(dir.file("tiles.py"), kScript);
    std::string out;
    // Standard error is merged into the output, so a Python traceback also appears in the failure
    // message. EXPECT is used so that the windows below are destroyed even when the script fails.
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("tiles.py") + " " + capture + " " +
                                          dir.file("rects.txt") + " 2>&1",
                                      &out),
              0)
        << out << rects.str();
    box.DestroyWindow();
    owner.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Modes, TLCViewTiles,
                         ::testing::Values(TileCase{"tiles", {4}, false},
                                           TileCase{"tiles after strips", {5, 4}, false},
                                           TileCase{"flowing tiles after rows", {1, 6}, false},
                                           TileCase{"flowing tiles after strips", {5, 6}, false},
                                           TileCase{"groups of tiles", {7}, true},
                                           TileCase{"measured groups of tiles", {8}, true}),
                         [](const ::testing::TestParamInfo<TileCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "tiles
                             // after strips" becomes "tiles_after_strips". Case names must still
                             // differ after this change.
                             std::string n;
                             // The cast below is needed because isalnum is undefined for negative
                             // char values.
                             for (const char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

} // namespace
