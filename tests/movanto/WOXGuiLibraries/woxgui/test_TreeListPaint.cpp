// The tree-list control's painting: rows with tree lines, buttons, check boxes, pictures and the
// selection band read back by numpy against the rules (check_treelist_rows.py); cells; the owner's
// hooks and their records; wrapped labels; the image list kinds.
#include "WOXTreeListCtrl.h"

#include "DibSurface.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The control sends its notifications under this message, with the code in wParam and, for the
// drawing codes, a record in lParam.
constexpr UINT kNotifyMessage = WM_USER;

// Stands in for the program's window: it keeps what the control reports, in order of arrival, and
// can paint the background, claim a text or delete all items in the middle of a paint.
class Owner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotifyMessage) {
            codes.push_back(static_cast<UINT>(wParam));
            if (wParam == TLCN_DRAWITEM) {
                auto* r = reinterpret_cast<tagsTLCNDrawData*>(lParam);
                // The record is copied, but its element pointer still refers to the control's
                // element, so a test may follow it only while that element exists.
                drawn.push_back(*r);
                if (deleteOnDraw && control) {
                    // Cleared before the call so that the deletion happens once, even if it brings
                    // further notifications.
                    deleteOnDraw = false;
                    control->DeleteAllItems();
                }
            }
            if (wParam == TLCN_DRAWBACKGROUND) {
                auto* r = reinterpret_cast<tagsTLCNDrawData*>(lParam);
                ++backgrounds;
                // This green reads back from a Capture as 0x005A00.
                HBRUSH brush = ::CreateSolidBrush(RGB(0, 90, 0));
                ::FillRect(r->hdc, &r->rect, brush);
                ::DeleteObject(brush);
            }
            if (wParam == TLCN_CUSTOMDRAWTEXT) {
                auto* r = reinterpret_cast<tagsTLCNDrawData*>(lParam);
                // Gives "text@column flags" with the flags in decimal, for example "alpha@1 641".
                texts.push_back(std::string(r->columnText.text) + "@" + std::to_string(r->columnText.column) +
                                " " + std::to_string(r->flags));
                // With 1 the control leaves the text to the owner; the default 0 lets the control
                // draw it as well.
                return customAnswer;
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> codes;
    std::vector<tagsTLCNDrawData> drawn;
    std::vector<std::string> texts;
    LRESULT customAnswer = 0;
    int backgrounds = 0;
    bool deleteOnDraw = false;
    CWOXTreeListCtrl* control = nullptr;
};

// A 32-bit surface the control paints into.
struct Capture : testsupport::DibSurface {
    Capture(int w, int h) : DibSurface(w, h) {}
    void Fill(COLORREF c) {
        // A COLORREF keeps red in the low byte while the surface keeps blue there, so the two
        // change places: RGB(1, 2, 3) is 0x030201 as a COLORREF and 0x010203 as a pixel.
        const uint32_t v = (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        for (int i = 0; i < w * h; ++i)
            bits[i] = v;
    }
    // The top byte of a 32-bit pixel carries no colour and GDI may leave anything in it, so it is
    // masked off before comparing.
    uint32_t At(int x, int y) const { return bits[y * w + x] & 0xFFFFFF; }
    void Save(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        // The raw file starts with width and height as two 32-bit integers, then four bytes per
        // pixel: 8 + 240000 bytes for a 300 x 200 surface.
        const int32_t size[2] = {w, h};
        out.write(reinterpret_cast<const char*>(size), sizeof size);
        out.write(reinterpret_cast<const char*>(bits), static_cast<std::streamsize>(w) * h * 4);
    }
};

// 0x00RRGGBB of a colour reference.
uint32_t Rgb(COLORREF c) {
    return (static_cast<uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// The seven pictures the checks use (16 x 16 each): the button strip's five (0 unused, 1
// collapsed red, 2 expanded green, 3 checked blue, 4 unchecked yellow; magenta corners are
// transparent), a normal picture (cyan) and a selected picture (purple), made by PIL.
const char* kMakePictures = R"(import sys
from PIL import Image
colours = [(128, 128, 128), (220, 0, 0), (0, 180, 0), (0, 0, 220), (230, 230, 0), (0, 200, 200), (150, 0, 150)]
img = Image.new("RGB", (16 * len(colours), 16))
for k, c in enumerate(colours):
    for y in range(16):
        for x in range(16):
            corner = (x < 3 and y < 3) or (x > 12 and y > 12)
            img.putpixel((16 * k + x, y), (255, 0, 255) if corner else c)
img.save(sys.argv[1])
img.crop((0, 0, 80, 16)).save(sys.argv[2])
img.crop((80, 0, 96, 16)).save(sys.argv[3])
img.crop((96, 0, 112, 16)).save(sys.argv[4])
)";

// Gives each test a visible owner window and a 300 x 200 control on it, the same size as most of
// the surfaces painted into.
class TreeListPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        // The last three arguments are the resource ids of the button pictures and the two drag
        // cursors; with 0 the control draws its own buttons.
        base = CreateWOXTreeListCtrl(&owner, RECT{0, 0, 300, 200}, nullptr, nullptr, 900, 0, 0, 0);
        ASSERT_NE(base, nullptr);
        ctrl = dynamic_cast<CWOXTreeListCtrl*>(base);
        ASSERT_NE(ctrl, nullptr);
        // With a null second argument the notifications arrive at the owner window.
        ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
        owner.control = ctrl;
    }
    void TearDown() override {
        // The control goes before its owner, because destroying a window also destroys its child
        // windows.
        EXPECT_TRUE(DestroyWOXTreeListCtrl(base));
        owner.DestroyWindow();
    }
    bool LoadList(CImageList& list, const std::string& bmp) {
        // A DIB section keeps the file's own colours instead of converting them to the display's,
        // so the magenta of the corners still matches the mask colour exactly.
        HBITMAP b = reinterpret_cast<HBITMAP>(
            ::LoadImageA(nullptr, bmp.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        if (!b || !list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 1))
            return false;
        // Cuts the bitmap into 16-pixel pictures: the 80-pixel strip gives five, the others one.
        // The answer is the index of the first new picture, 0 for a fresh list and -1 on failure.
        // The list keeps its own copy, so the bitmap can be deleted.
        const int first = ImageList_AddMasked(list.GetSafeHandle(), b, RGB(255, 0, 255));
        ::DeleteObject(b);
        return first == 0;
    }
    Owner owner;
    CWOXTreeListBase* base = nullptr;
    CWOXTreeListCtrl* ctrl = nullptr;
    testsupport::ScopedTempDir dir;
};

// Paints one tree that mixes all the row features, saves the pixels with a text description of the
// rows, and leaves the comparison to a script that works out each row from that description.
TEST_F(TreeListPaintTest, RowsAgreeWithTheRulesReadByNumpy) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy and PIL is needed";
    std::ofstream(dir.file("pictures.py")) << kMakePictures;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("pictures.py") + " " + dir.file("all.png") +
                                      " " + dir.file("buttons.bmp") + " " + dir.file("normal.bmp") + " " +
                                      dir.file("selected.bmp")),
              0);
    CImageList buttons, normal, selected;
    ASSERT_TRUE(LoadList(buttons, dir.file("buttons.bmp")));
    ASSERT_TRUE(LoadList(normal, dir.file("normal.bmp")));
    ASSERT_TRUE(LoadList(selected, dir.file("selected.bmp")));
    ctrl->SetStyle(TLS_MULTISELECT | TLS_BUTTONS | TLS_LINES | TLS_CHECKBOXES | TLS_FULLROWSELECT);
    // Kind 3 is the button strip, 0 the normal pictures and 2 those of selected elements.
    ctrl->SetImageList(&buttons, 3);
    ctrl->SetImageList(&normal, 0);
    ctrl->SetImageList(&selected, 2);
    ctrl->SetIndent(20);
    // Nine visible rows of 20 fill 180 of the 200 pixels, which leaves a strip at the bottom that
    // must stay untouched.
    ctrl->SetItemHeight(20);
    const COLORREF line = RGB(0, 0, 128), bk = RGB(255, 255, 255), band = RGB(200, 0, 0);
    tagsTLCOptions options;
    // The mask tells SetOptions which fields of the record count; here only the tree line colour
    // is set.
    options.mask = 0x20;
    options.treeLineColor = line;
    ctrl->SetOptions(&options);
    ctrl->SetBkColor(bk);
    ctrl->SetSelectionColor(band);
    ctrl->SetTextColor(RGB(0, 0, 0));
    // A (checked) > A1 (unchecked) > A1a, A1b; A > A2 > A2a; B > B1 (collapsed); C selected with
    // a picture, D with a picture.
    auto* a = ctrl->InsertItem("A", 0, TLI_ROOT, TLI_LAST);
    auto* a1 = ctrl->InsertItem("A1", 0, a, TLI_LAST);
    auto* a1a = ctrl->InsertItem("A1a", 0, a1, TLI_LAST);
    ctrl->InsertItem("A1b", 0, a1, TLI_LAST);
    auto* a2 = ctrl->InsertItem("A2", 0, a, TLI_LAST);
    ctrl->InsertItem("A2a", 0, a2, TLI_LAST);
    auto* b = ctrl->InsertItem("B", 0, TLI_ROOT, TLI_LAST);
    ctrl->InsertItem("B1", 0, b, TLI_LAST);
    auto* c = ctrl->InsertItem("C", 0, TLI_ROOT, TLI_LAST);
    auto* d = ctrl->InsertItem("D", 0, TLI_ROOT, TLI_LAST);
    ctrl->ChangeItemState(a, TLIS_CHECKED, 0);
    ctrl->ChangeItemState(a1, TLIS_UNCHECKED, 0);
    // A, A1 and A2 are opened but B is not, so B1 takes no row and the layout below has nine
    // lines.
    ctrl->Expand(a, TLE_EXPAND);
    ctrl->Expand(a1, TLE_EXPAND);
    ctrl->Expand(a2, TLE_EXPAND);
    // C and D get the same picture index. C is selected and D is not, so the two rows cover both
    // picture lists.
    ctrl->SetItemImage(c, 0, 0);
    ctrl->SetItemImage(d, 0, 0);
    ctrl->SelectItem(c);
    (void)a1a;
    Capture cap(300, 200);
    // A colour used nowhere else in the picture, so a pixel the control never touched can be
    // recognised.
    cap.Fill(RGB(1, 2, 3));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    cap.Save(dir.file("rows.raw"));
    // The layout the rules are checked against: depth, children, expanded, next sibling,
    // ancestors' next siblings, check state, selected, picture.
    std::ofstream layout(dir.file("layout.txt"));
    char head[128];
    // The colours are written as raw COLORREF values, blue first: the line colour RGB(0, 0, 128)
    // becomes 800000 and the band RGB(200, 0, 0) becomes 0000C8.
    std::snprintf(head, sizeof head, "20 20 20 %06X %06X %06X\n", static_cast<unsigned>(line),
                  static_cast<unsigned>(bk), static_cast<unsigned>(band));
    // The ancestor digits run from the parent outwards, with "-" for a top-level row: A1a has 11
    // because A1 is followed by A2 and A by B. The check state is 0 for none, 1 for checked and 2
    // for unchecked; picture -1 means none.
    layout << head << "0 1 1 1 - 1 0 -1\n" // A
           << "1 1 1 1 1 2 0 -1\n"         // A1
           << "2 0 0 1 11 0 0 -1\n"        // A1a
           << "2 0 0 0 11 0 0 -1\n"        // A1b
           << "1 1 1 0 1 0 0 -1\n"         // A2
           << "2 0 0 0 01 0 0 -1\n"        // A2a: parent without, grandparent with a next sibling
           << "0 1 0 1 - 0 0 -1\n"         // B
           << "0 0 0 1 - 0 1 0\n"          // C
           << "0 0 0 0 - 0 0 0\n";         // D
    // Closing flushes the file before another process reads it.
    layout.close();
    std::string out;
    const std::string script = std::string(MOVANTO_SOURCE_DIR) +
                               "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_treelist_rows.py";
    EXPECT_EQ(testsupport::RunCommand(python + " " + script + " " + dir.file("rows.raw") + " " +
                                          dir.file("layout.txt") + " " + dir.file("all.png") + " 2>&1",
                                      &out),
              0)
        << out;
    // Outside the rows nothing was drawn over the surface (no fill colour of its own).
    EXPECT_EQ(cap.At(150, 195), 0x010203u);
}

TEST_F(TreeListPaintTest, DefaultButtonsWhenTheListIsShortOrMissing) {
    CImageList two;
    // Two pictures are too few for the button strip, whose indices go up to 4, so the control
    // keeps its default list.
    ASSERT_TRUE(two.Create(16, 16, ILC_COLOR24, 2, 1));
    EXPECT_EQ(ctrl->SetImageList(&two, 3), nullptr);
    EXPECT_EQ(ctrl->GetImageList(3), nullptr); // the default list reads as none
    EXPECT_EQ(ctrl->GetImageList(1), nullptr);
    // Reports the GetImageList(1) call just above, as 1 is not a list kind.
    EXPECT_EQ(ctrl->GetLastError(0), E_INVALIDARG);
    ctrl->SetStyle(TLS_BUTTONS);
    // A 16-pixel button centred in a 20-pixel row starts at (20 - 16) / 2 = 2, the offset used in
    // the checks below.
    ctrl->SetItemHeight(20);
    auto* a = ctrl->InsertItem("A", 0, TLI_ROOT, TLI_LAST);
    ctrl->InsertItem("A1", 0, a, TLI_LAST);
    Capture cap(300, 200);
    cap.Fill(RGB(255, 255, 255));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // The stand-in collapsed button: a grey frame with a plus inside, at (2, 2).
    EXPECT_EQ(cap.At(2 + 3, 2 + 3), 0x808080u);
    // This point lies on the upright stroke of the plus, above its middle, where the minus of an
    // expanded element would have nothing.
    EXPECT_EQ(cap.At(2 + 7, 2 + 5), 0x000000u);
    EXPECT_EQ(cap.At(2 + 1, 2 + 1), 0xFFFFFFu);
}

TEST_F(TreeListPaintTest, OwnerDrawnRowsGetRecordsWithParitySelectionAndCuts) {
    ctrl->SetStyle(TLS_OWNERDRAW);
    // Makes the record of a partly visible row end at the paint area.
    ctrl->SetExStyle(TLXS_CLIPRECORDS);
    ctrl->SetItemHeight(30);
    std::vector<TreeElement*> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(ctrl->InsertItem(("row " + std::to_string(i)).c_str(), 0, TLI_ROOT, TLI_LAST));
    ctrl->SelectItem(rows[1]);
    Capture cap(300, 200);
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // 200 / 30: six whole rows and the cut seventh.
    ASSERT_EQ(owner.drawn.size(), 7u);
    struct Expect {
        size_t row;
        UINT flags;
    };
    // Rows 0, 2 and 6 share 0x80 | 0x1. Row 1, which is both odd and selected, has 0x100 | 0x2
    // instead, and row 6 adds 0x40 because it is cut.
    const Expect expects[] = {{0, 0x80 | 0x1}, {1, 0x100 | 0x2}, {2, 0x80 | 0x1}, {6, 0x80 | 0x1 | 0x40}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(owner.drawn[e.row].element, rows[e.row]);
        EXPECT_EQ(owner.drawn[e.row].flags, e.flags);
        EXPECT_EQ(owner.drawn[e.row].rect.top, static_cast<LONG>(30 * e.row));
    }
    // The seventh row would cover 180 to 210; its record stops at 200.
    EXPECT_EQ(owner.drawn[6].rect.bottom, 200);
    int row = 0, depth = 0;
    // Once the pass is over the paint position is back at its idle values.
    ctrl->GetPaintPosition(&row, &depth);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(depth, 255);
}

TEST_F(TreeListPaintTest, AListenerDeletingDuringAPaintStopsThePass) {
    ctrl->SetStyle(TLS_OWNERDRAW);
    ctrl->SetItemHeight(20);
    for (int i = 0; i < 5; ++i)
        ctrl->InsertItem("x", 0, TLI_ROOT, TLI_LAST);
    owner.deleteOnDraw = true;
    Capture cap(300, 200);
    // The owner deletes all five elements while handling the first record, so the control must not
    // go on to a next sibling that is already freed.
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(owner.drawn.size(), 1u);
    EXPECT_EQ(ctrl->GetCount(), 0);
    // Nothing is left to draw, so the count stays at the one record of the first pass.
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(owner.drawn.size(), 1u);
}

TEST_F(TreeListPaintTest, CustomDrawnTextsGoToTheOwnerOnlyForMarkedElements) {
    ctrl->SetItemHeight(20);
    auto* a = ctrl->InsertItem("alpha", 0, TLI_ROOT, TLI_LAST);
    ctrl->InsertItem("beta", 0, TLI_ROOT, TLI_LAST);
    EXPECT_TRUE(ctrl->SetItemCustomDraw(a, 0, TRUE));
    EXPECT_FALSE(ctrl->SetItemCustomDraw(nullptr, 0, TRUE));
    owner.customAnswer = 1;
    Capture cap(300, 200);
    cap.Fill(RGB(255, 255, 255));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // Both rows were painted, but only the marked one was offered to the owner.
    ASSERT_EQ(owner.texts.size(), 1u);
    EXPECT_EQ(owner.texts[0], "alpha@1 " + std::to_string(0x200 | 0x80 | 0x1));
    // The owner drew it: no black text in the first row; the second row has its text.
    auto inked = [&](int top) {
        // Looks for at least one fully black pixel in the 20-pixel row; the surface was filled
        // white beforehand.
        for (int y = top; y < top + 20; ++y)
            for (int x = 0; x < 300; ++x)
                if (cap.At(x, y) == 0)
                    return true;
        return false;
    };
    EXPECT_FALSE(inked(0));
    EXPECT_TRUE(inked(20));
    EXPECT_EQ(ctrl->GetItemState(a) & TLIS_CUSTOMDRAW, TLIS_CUSTOMDRAW);
    ctrl->SetItemCustomDraw(a, 0, FALSE);
    EXPECT_EQ(ctrl->GetItemState(a) & TLIS_CUSTOMDRAW, 0u);
}

TEST_F(TreeListPaintTest, CellsCentreTheirPictureAndWrapTheLabelBelow) {
    CImageList large;
    ASSERT_TRUE(large.Create(32, 32, ILC_COLOR24, 1, 1));
    // As a 32-bit pixel this is red 0, green 200, blue 0.
    std::vector<uint32_t> px(32 * 32, 0x00C800u);
    HBITMAP green = ::CreateBitmap(32, 32, 1, 32, px.data());
    ASSERT_EQ(ImageList_Add(large.GetSafeHandle(), green, nullptr), 0);
    ::DeleteObject(green);
    ctrl->SetImageList(&large, 0);
    SIZE previous{};
    // Wide enough for the 32-pixel picture with space on both sides, and 38 pixels high below it
    // for the label.
    ctrl->SetCellSize(&previous, 80, 70);
    ctrl->SetViewModeEx(1, FALSE);
    auto* e = ctrl->InsertItem("two words", 0, TLI_ROOT, TLI_LAST);
    ctrl->SetItemImage(e, 0, 0);
    Capture cap(300, 200);
    cap.Fill(RGB(255, 255, 255));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // Picture at 80 / 2 - 32 / 2 = 24, top 0, 32 x 32.
    EXPECT_EQ(cap.At(24, 0), 0x00C800u);
    // The last pixel of the picture, 24 + 31 and 31; the next two checks probe the columns just
    // outside it, 23 and 56.
    EXPECT_EQ(cap.At(55, 31), 0x00C800u);
    EXPECT_EQ(cap.At(23, 0), 0xFFFFFFu);
    EXPECT_EQ(cap.At(56, 0), 0xFFFFFFu);
    bool text = false;
    // Starts below the picture, which ends at row 32, and stops at the cell's lower edge.
    for (int y = 34; y < 70; ++y)
        for (int x = 0; x < 80; ++x)
            text = text || cap.At(x, y) == 0;
    EXPECT_TRUE(text);
    EXPECT_FALSE(ctrl->GetLabelOverflow());
}

TEST_F(TreeListPaintTest, WrapLabelBreaksCutsAndShortens) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    LOGFONTA font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "Arial");
    HFONT f = ::CreateFontIndirectA(&font);
    HGDIOBJ old = ::SelectObject(dc, f);
    // Expected results are measured with the same font and device context that WrapLabel gets, so
    // they hold whatever font the system picks for Arial.
    auto width = [&](const char* s) {
        SIZE size{};
        ::GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &size);
        return static_cast<int>(size.cx);
    };
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    const int line = tm.tmHeight;
    // Room for either word alone but not for both, which forces the break at the space.
    const int oneWord = std::max(width("alpha"), width("omega")) + 2;
    struct Case {
        const char* text;
        int w, h;
        bool cut;
        std::string expected;
    };
    const std::string longWord = "abcdefghijklmnopqrstuvwxyz";
    const int shortWidth = width("abcdefgh") + 1;
    // Drops characters from the end until the rest fits, but keeps at least one so that a cut
    // always makes progress.
    auto cutHere = [&](const std::string& s) {
        std::string t = s;
        while (t.size() > 1 && width(t.c_str()) > shortWidth)
            t.pop_back();
        return t;
    };
    // The two dots replace the last two characters of the piece, and the piece shrinks until the
    // result with its dots fits.
    auto dotted = [&](const std::string& s) {
        std::string t = s;
        while (t.size() > 2 && width((t.substr(0, t.size() - 2) + "..").c_str()) > shortWidth)
            t.pop_back();
        return t.substr(0, t.size() - 2) + "..";
    };
    const std::string firstPart = cutHere(longWord);
    // Leading line breaks are dropped. A word too long for the width is shortened with dots, or
    // with cut set is continued on the next line. When the height holds two of three lines, the
    // first and last stay and dots on both mark the gap. A line that already ends in a dot gets
    // only one more: "a." becomes "a..".
    const Case cases[] = {
        {"alpha omega", oneWord, 1000, false, "alpha\nomega"},
        {"alpha omega", 1000, 1000, false, "alpha omega"},
        {"\n\nalpha\nomega", 1000, 1000, false, "alpha\nomega"},
        {longWord.c_str(), shortWidth, 1000, false, dotted(longWord)},
        {longWord.c_str(), shortWidth, 1000, true,
         firstPart + "\n" + cutHere(longWord.substr(firstPart.size()))},
        {"a\nb\nc", 1000, 2 * line, false, "a..\n..c"},
        {"a.\nb", 1000, line, false, "a.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got = ctrl->WrapLabel(dc, RECT{0, 0, c.w, c.h}, c.text, c.cut);
        if (c.cut && c.expected.find('\n') != std::string::npos) {
            // The cut word goes on: only the first two lines are compared.
            const size_t second = got.find('\n', got.find('\n') + 1);
            got = got.substr(0, second);
        }
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(ctrl->WrapLabel(nullptr, RECT{0, 0, 10, 10}, "x", false), "");
    ::SelectObject(dc, old);
    ::DeleteObject(f);
    ::DeleteDC(dc);
}

TEST_F(TreeListPaintTest, WmPaintCopiesOneOffScreenPictureAndTellsStartAndEnd) {
    ctrl->SetExStyle(TLXS_PAINTFINISHED);
    ctrl->InsertItem("one", 0, TLI_ROOT, TLI_LAST);
    // Drops what the setup and the insertion reported, so only the codes of this paint are looked
    // at.
    owner.codes.clear();
    ctrl->InvalidateRect(nullptr, FALSE);
    // Sends WM_PAINT straight to the window procedure, so the notifications have arrived when it
    // returns. It does nothing without an invalid area, hence the call before it.
    ctrl->UpdateWindow();
    std::vector<UINT> paint;
    for (UINT code : owner.codes)
        if (code == TLCN_PAINTSTART || code == TLCN_PAINTFINISHED)
            paint.push_back(code);
    EXPECT_EQ(paint, (std::vector<UINT>{TLCN_PAINTSTART, TLCN_PAINTFINISHED}));
    // Erasing erases nothing and reports success.
    HDC dc = ::GetDC(ctrl->m_hWnd);
    // A nonzero answer tells Windows that the background is dealt with, so it is not erased before
    // the paint, which would flicker.
    EXPECT_EQ(::SendMessageA(ctrl->m_hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ::ReleaseDC(ctrl->m_hWnd, dc);
    (void)Rgb;
}

// The sub-item texts of columns 2 and later: "<key>:<item data>".
void ColumnText(ULONG_PTR data, char* buffer, int size, const char* key, UINT* format) {
    // Key "33" with item data 7 gives "33:7"; snprintf cuts and terminates the text at the
    // buffer's size.
    std::snprintf(buffer, static_cast<size_t>(size), "%s:%lu", key, static_cast<unsigned long>(data));
    *format = DT_LEFT | DT_SINGLELINE;
}

TEST_F(TreeListPaintTest, ColumnTextsComeFromTheCallbackByHeaderOrder) {
    ctrl->SetStyle(TLS_HEADER);
    ctrl->SetSubItemTextCallback(&ColumnText);
    // The header already has item 0, so three inserts make the four items that the order array
    // must cover. The numeric key reaches the callback as text.
    ctrl->InsertColumn(1, 11);
    ctrl->InsertColumn(2, 22);
    ctrl->InsertColumn(3, 33);
    CHeadCtrlEx* header = ctrl->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    // The index is the display position and the value the header item: position 2 shows item 3 and
    // position 3 shows item 2.
    int order[4] = {0, 1, 3, 2};
    ASSERT_TRUE(::SendMessageA(header->m_hWnd, HDM_SETORDERARRAY, 4, reinterpret_cast<LPARAM>(order)));
    auto* e = ctrl->InsertItem("name", 7, TLI_ROOT, TLI_LAST);
    ctrl->InsertItem("no data", 0, TLI_ROOT, TLI_LAST);
    // Only marked elements report their texts to the owner, so this is what lets the test read the
    // columns; the second element stays silent.
    ctrl->SetItemCustomDraw(e, 0, TRUE);
    Capture cap(300, 200);
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    std::vector<std::string> columns;
    for (const std::string& t : owner.texts)
        columns.push_back(t.substr(0, t.find(' ')));
    // The label, then display positions 2 and 3: the keys of items 3 and 2.
    EXPECT_EQ(columns, (std::vector<std::string>{"name@1", "33:7@2", "22:7@3"}));
}

TEST_F(TreeListPaintTest, CachedBackgroundIsDrawnOnceUntilRefreshed) {
    // A style change may also ask the owner for the scroll bars' pictures; only the paints'
    // requests are counted here.
    ctrl->SetStyle(TLS_OWNERBACKGROUND | TLS_CACHEDBACKGROUND);
    int before = owner.backgrounds;
    Capture cap(300, 200);
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // The second paint takes the background from the cache, so the owner is asked once for both.
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(owner.backgrounds - before, 1);
    EXPECT_EQ(cap.At(150, 100), 0x005A00u);
    ctrl->RefreshBackground();
    // Wipes the green of the earlier paints, so the pixel read next must come from this one.
    cap.Fill(RGB(255, 255, 255));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(owner.backgrounds - before, 2);
    EXPECT_EQ(cap.At(150, 100), 0x005A00u);
    // Without the cache, every paint asks.
    ctrl->SetStyle(TLS_OWNERBACKGROUND);
    // The count is taken again after the style change, which may itself ask the owner.
    before = owner.backgrounds;
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(owner.backgrounds - before, 2);
}

TEST_F(TreeListPaintTest, WindowRegionLimitsThePaintToTheRoundedRectangle) {
    ctrl->SetExStyle(TLXS_REGION | TLXS_FILLBACKGROUND);
    ctrl->SetBkColor(RGB(0, 0, 200));
    const RECT region{0, 0, 300, 200};
    ASSERT_TRUE(ctrl->SetPartRect(17, &region));
    // 40 is the full width of the corner's ellipse, so its radius is 20.
    ctrl->SetCornerSize(SIZE{40, 40});
    Capture cap(300, 200);
    cap.Fill(RGB(255, 255, 255));
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    EXPECT_EQ(cap.At(1, 1), 0xFFFFFFu);     // cut by the round corner
    EXPECT_EQ(cap.At(150, 100), 0x0000C8u); // inside
    // 19 pixels from the corner's centre (20, 20) and so inside, while (1, 1) is about 26.9 away
    // and cut off. With a radius of 40 this point would be cut as well.
    EXPECT_EQ(cap.At(20, 1), 0x0000C8u);
}

TEST_F(TreeListPaintTest, GroupedModeDrawsTopLevelRowsAndChildCells) {
    ctrl->SetStyle(TLS_OWNERDRAW);
    auto* group = ctrl->InsertItem("group", 0, TLI_ROOT, TLI_LAST);
    ctrl->InsertItem("a", 0, group, TLI_LAST);
    ctrl->InsertItem("b", 0, group, TLI_LAST);
    // Child cells appear only under an expanded group.
    ctrl->Expand(group, TLE_EXPAND);
    SIZE previous{};
    ctrl->SetCellSize(&previous, 60, 60);
    ctrl->SetViewModeEx(3, FALSE);
    Capture cap(300, 200);
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    ASSERT_EQ(owner.drawn.size(), 3u);
    EXPECT_EQ(owner.drawn[0].element, group);
    // Bit 0x8 is set for the child cells and clear for the group's own row.
    EXPECT_EQ(owner.drawn[0].flags & 0x8, 0u);
    // Children from the last to the first, as cells.
    EXPECT_EQ(std::string(owner.drawn[1].element->text), "b");
    EXPECT_EQ(owner.drawn[1].flags & 0x8, 0x8u);
    EXPECT_EQ(std::string(owner.drawn[2].element->text), "a");
    // Mode 1 cells: the picture rectangle, centred in the 60-pixel cell.
    owner.drawn.clear();
    ctrl->SetViewModeEx(1, FALSE);
    ctrl->PaintWindow(cap.dc, RECT{0, 0, 300, 200});
    // In mode 1 only the top-level group is drawn, although it is still expanded.
    ASSERT_EQ(owner.drawn.size(), 1u);
    // 30 - 16 = 14. No picture list is set here, so the 32-pixel width is the control's default.
    EXPECT_EQ(owner.drawn[0].rect.left, 60 / 2 - 32 / 2);
    EXPECT_EQ(owner.drawn[0].rect.right - owner.drawn[0].rect.left, 32);
}

TEST_F(TreeListPaintTest, PicturesWithoutAListOrContextAreRefused) {
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24, 1, 1));
    Capture cap(20, 20);
    // Each call lacks one thing: the list, the device context, then a valid picture index. The
    // error code is read right after the first, before another call can replace it.
    EXPECT_FALSE(ctrl->DrawListImage(cap.dc, nullptr, 0, 0, 0, 16, 16));
    EXPECT_EQ(ctrl->GetLastError(0), E_POINTER);
    EXPECT_FALSE(ctrl->DrawListImage(nullptr, &list, 0, 0, 0, 16, 16));
    EXPECT_FALSE(ctrl->DrawListImage(cap.dc, &list, 5, 0, 0, 16, 16)); // no such picture
}

} // namespace
