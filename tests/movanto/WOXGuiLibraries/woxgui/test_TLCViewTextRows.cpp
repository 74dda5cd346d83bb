// Row text as painted, captured headless and read by PIL and numpy: with a text height of 16 a row
// 55 pixels high shows one line centred in the row, a row 56 high the text and the comment below
// it (in the comment colour); a text too wide for its row, with the head-cut format bit, shows
// "..." at the row's left and the end of the text right-aligned.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"
#include "WOXTLCViewItem.h"

#include <win32/present.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Carries a comment in every case, so the one-line rule can prove that a short row leaves it out.
// The format comes from the override, which lets each case choose its own.
class TextRow : public CWOX_WOXTLCViewItem {
public:
    TextRow(const char* text, const char* comment, UINT format) : m_format(format) {
        SetText(text);
        SetComment(comment);
    }
    UINT GetTextFormat() override { return m_format; }

private:
    UINT m_format;
};

// The script tells the two texts apart by these colours: black sums to 0 and counts as ink below
// 200, while pure blue sums to 255 and does not. The white background keeps both clear of the
// ground.
constexpr COLORREF kText = RGB(0, 0, 0), kComment = RGB(0, 0, 255), kBackground = RGB(255, 255, 255);

// The rule string selects the branch of the script and must match one of its names; a string it
// does not know would run no check and still print ok.
struct TextCase {
    const char* name;
    int rowHeight;
    const char* text;
    UINT format;
    const char* rule; // what the script checks
};

// Printed by name: the record has padding bytes a byte dump would read.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TLCViewTextRows : public ::testing::TestWithParam<TextCase> {};

// Works on the captured row alone, in coordinates from its top left. For height 55 and text height
// 16 the text's top is 18, so ink may cover rows 18 to 34, with its middle within 3 of 27.5. With
// two lines, ink ends by row 16 and the comment lies in rows 24 to 40. For head-cut, connected ink
// blobs are sorted by left edge: the first three must be equal in size and at most 3 pixels
// across, and the fourth begins the text. That branch also needs scipy.
const char* const kScript = R"PY(
import sys
import numpy as np
from PIL import Image
img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
rule = sys.argv[2]
l, t, r, b, th = map(int, sys.argv[3:8])
row = img[t:b, l:r]
ink = (row.sum(axis=2) < 200)                    # black text (anti-aliased edges excluded)
blue = (row[:, :, 2] > 150) & (row[:, :, 0] < 100) & (row[:, :, 1] < 100)
ys = np.nonzero(ink.any(axis=1))[0]
def fail(m):
    print(rule, m, 'ink rows', ys.min() if len(ys) else None, ys.max() if len(ys) else None); sys.exit(1)
if rule == 'one-line':
    top = (t + b - th) // 2 - 1 - t              # the text rectangle's top in the row
    if not len(ys) or ys.min() < top or ys.max() >= top + th + 1:
        fail('text outside rows %d..%d' % (top, top + th))
    if blue.any():
        fail('a comment is painted')
    # centred: the ink's middle within 3 pixels of the row's middle
    if abs((ys.min() + ys.max()) / 2.0 - (b - t) / 2.0) > 3:
        fail('not centred')
elif rule == 'two-lines':
    if not len(ys) or ys.max() >= th + 1:
        fail('the text is not on the row\'s first line')
    cy = np.nonzero(blue.any(axis=1))[0]
    if not len(cy) or cy.min() < th * 3 // 2 or cy.max() >= th * 3 // 2 + th + 1:
        fail('the comment is not below the text at %d' % (th * 3 // 2))
elif rule == 'head-cut':
    cols = np.nonzero(ink.any(axis=0))[0]
    # "..." first: three small marks of one height at the bottom of the text line
    from scipy import ndimage
    lab, n = ndimage.label(ink)
    boxes = sorted(ndimage.find_objects(lab), key=lambda s: s[1].start)
    dots = boxes[:3]
    sizes = set((s[0].stop - s[0].start, s[1].stop - s[1].start) for s in dots)
    if len(boxes) < 4 or len(sizes) != 1 or max(max(z) for z in sizes) > 3:
        fail('no three dots first: %s' % [(s[1].start, s[0].start, s[1].stop - s[1].start, s[0].stop - s[0].start) for s in boxes[:4]])
    if dots[0][1].start > 3:
        fail('the dots start at %d, not the row\'s left' % dots[0][1].start)
    # the text's end reaches the row's right edge (right-aligned), the dots 2 pixels before the text
    if cols.max() < r - l - 8:
        fail('the text ends at %d of %d' % (cols.max(), r - l))
    gap = boxes[3][1].start - dots[2][1].stop
    if gap < 2:
        fail('the text starts %d pixels after the dots' % gap)
print('ok')
)PY";

// Unlike a direct paint call, this goes through a real window: the row is set up, the owner and
// its children are redrawn at once, and the script reads the captured image.
TEST_P(TLCViewTextRows, PaintsAsTheRowRulesSay) {
    const TextCase c = GetParam();
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    CWnd owner;
    // Visible, so that the redraw below really paints, and placed at (0, 0) without a frame, so
    // that screen coordinates are also positions within the owner.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
    CWOX_WOXTLCBaseListbox box;
    ASSERT_EQ(box.CreateListbox(&owner, 77, 10, 10, 410, 310), 0);
    CWOX_WOXTLCView* view = box.GetView();
    ASSERT_NE(view, nullptr);
    view->SetViewMode(0);
    view->SetItemHeight(static_cast<SHORT>(c.rowHeight));
    view->SetColours(TLCV_COL_TEXT, kText);
    view->SetColours(TLCV_COL_CMT, kComment);
    view->SetColours(TLCV_COL_BKG, kBackground);
    auto* row = new TextRow(c.text, "comment", c.format);
    box.AddItem(row);
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The item's rectangle is relative to the list control, so it is moved by the control's screen
    // position to match the capture.
    RECT r{}, window{}, area{};
    ASSERT_TRUE(view->GetItemRect(row, &r));
    view->GetControl()->GetWindowRect(&window);
    view->GetItemAreaRect(&area);
    ::OffsetRect(&r, window.left, window.top);
    // The right edge comes from the item area; the head-cut rule measures the text's right
    // alignment against it.
    r.right = window.left + area.right;
    // The script cuts the row out by top and bottom, so its limits hold only if the view took over
    // the requested height unchanged.
    ASSERT_EQ(r.bottom - r.top, c.rowHeight);
    testsupport::ScopedTempDir dir;
    const std::string capture = dir.file("row.png");
    ASSERT_TRUE(win32::CaptureWindow(owner.m_hWnd, capture));
    testsupport::WriteFileText(dir.file("row.py"), kScript);
    std::string out;
    // The arguments are the image, the rule, the row's four sides and last the text height, 16,
    // from which the script derives its limits.
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("row.py") + " " + capture + " " + c.rule + " " +
                                          std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                          std::to_string(r.right) + " " + std::to_string(r.bottom) +
                                          " 16 2>&1",
                                      &out),
              0)
        << out;
    box.DestroyWindow();
    owner.DestroyWindow();
}

// Must stay wider than the row, or nothing is cut and no dots appear.
const char kLong[] =
    "The beginning of a label far too long for the row, whose end must stay visible at the right";

// 55 and 56 lie on either side of the height at which the comment appears, so a shift of one pixel
// in that limit fails a case. HeadCut asks for DT_LEFT together with the head-cut bit, yet the
// script expects the text's end at the right, which shows that the bit overrides the alignment.
INSTANTIATE_TEST_SUITE_P(
    Rows, TLCViewTextRows,
    ::testing::Values(TextCase{"Height55", 55, "Label", 0, "one-line"},
                      TextCase{"Height56", 56, "Label", 0, "two-lines"},
                      TextCase{"HeadCut", 20, kLong, 0x80000000u | DT_LEFT | DT_SINGLELINE, "head-cut"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

} // namespace
