// The cleaning result list: special formats, rows that cannot be ticked, sorting by size and
// by group.
#include "dialogs/CleaningResultList.h"

#include "WOXTLCView.h"
#include "core/IniFileReader.h"
#include "../../WOXGuiLibraries/woxgui/test_TemplateSkin.h"
#include "WOXGuiLibraryOptions.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Size and group number drive the sorting, the flags the formats and ticks. Nothing is read from
// disk.
class Entry : public CDelFileBase {
public:
    Entry(const char* path, int64_t size, int flags, int group = 0) : CDelFileBase(path, 0), m_size(size) {
        SetFlags(flags);
        SetGroupNumber(group);
    }
    int64_t GetSize() const override { return m_size; }

private:
    int64_t m_size;
};

// The struct starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face name
// keeps its terminator even when it is cut.
CHDCleaningWOXTLCListBox::_tTextFormat Format(const char* face, LONG weight, COLORREF colour) {
    CHDCleaningWOXTLCListBox::_tTextFormat f{};
    std::strncpy(f.font.lfFaceName, face, LF_FACESIZE - 1);
    f.font.lfWeight = weight;
    f.colour = colour;
    return f;
}

// Gives each test a list in a real window. The owner is visible because the hover test looks the
// list up with WindowFromPoint, which finds no hidden windows.
class CleaningResultListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        // CreateListbox answers 0 for success, unlike the BOOL calls around it.
        ASSERT_EQ(list.CreateListbox(&owner, 101, 0, 0, 400, 300), 0);
        ASSERT_NE(list.GetView(), nullptr);
    }
    void TearDown() override {
        // The list goes first: destroying the owner would take its child windows along.
        list.DestroyWindow();
        owner.DestroyWindow();
    }
    // The entry stays with the test and must live as long as the row is used. The row is not
    // deleted by the tests once it has been added.
    CHDCleaningWOXTLCItem* Add(IDelFile* entry) {
        auto* item = new CHDCleaningWOXTLCItem(entry);
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a
        // function that returns a row.
        EXPECT_TRUE(list.AddItem(item));
        return item;
    }
    // The file names in list order, each followed by a space, hence the trailing space in the
    // expected strings. For a text without slash rfind gives npos, npos + 1 is 0, and the whole
    // text is taken.
    std::string Order() {
        std::string s;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            std::string text;
            list.GetItemByIndex(i)->GetText(&text);
            s += text.substr(text.rfind('/') + 1) + " ";
        }
        return s;
    }
    CWnd owner;
    CHDCleaningWOXTLCListBox list;
};

} // namespace

TEST_F(CleaningResultListTest, TextFormatsByKindOfRow) {
    Entry kept("/f/Vacances.OVZ", 1, HDC_FLAG_KEPT);
    Entry inUse("/f/Ouvert.AVI", 1, HDC_FLAG_IN_USE);
    Entry used("/f/Clip.AVI", 1, 0);
    used.AddUser(&kept);
    Entry plain("/f/Seul.AVI", 1, 0);
    // These rows are never added to the list; the format is worked out from the row's entry alone.
    CHDCleaningWOXTLCItem inUseRow(&inUse), usedRow(&used), plainRow(&plain), noEntry(nullptr);

    // Recognisable values, so that a refused query can be seen to have left out as it was.
    CHDCleaningWOXTLCListBox::_tTextFormat out = Format("untouched", 1, 7);
    // Without "special case" formats: the special rows have none, the others the list's own.
    EXPECT_FALSE(list.GetItemTextFormat(&out, &inUseRow));
    EXPECT_FALSE(list.GetItemTextFormat(&out, &usedRow));
    EXPECT_STREQ(out.font.lfFaceName, "untouched");
    EXPECT_FALSE(list.GetTextFormat(&out, 0));
    EXPECT_FALSE(list.GetTextFormat(nullptr, 0));
    EXPECT_FALSE(list.GetItemTextFormat(nullptr, &plainRow));

    // A format is stored under its index, and setting the same index again replaces it. The in-use
    // row must therefore come out grey (90, 90, 90) and not blue.
    list.SetTextFormat(Format("Arial", 700, RGB(200, 0, 0)), CHDCleaningWOXTLCListBox::kFormatUsedByKept);
    list.SetTextFormat(Format("Arial", 400, RGB(0, 0, 200)), CHDCleaningWOXTLCListBox::kFormatInUse);
    list.SetTextFormat(Format("Arial", 400, RGB(90, 90, 90)),
                       CHDCleaningWOXTLCListBox::kFormatInUse); // replaced

    // Rows without a special case get the view's own font and colour. A weight of 0 in a LOGFONT
    // means "no preference", for which 400 is expected.
    LOGFONT viewFont{};
    list.GetView()->GetFont(&viewFont);
    const struct {
        const char* what;
        CHDCleaningWOXTLCItem* row;
        COLORREF colour;
        LONG weight;
    } cases[] = {
        {"in use", &inUseRow, RGB(90, 90, 90), 400},
        {"used by a kept file", &usedRow, RGB(200, 0, 0), 700},
        {"plain", &plainRow, list.GetView()->GetColour(TLCV_COL_TEXT),
         viewFont.lfWeight ? viewFont.lfWeight : 400},
        {"no entry", &noEntry, list.GetView()->GetColour(TLCV_COL_TEXT),
         viewFont.lfWeight ? viewFont.lfWeight : 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(list.GetItemTextFormat(&out, c.row));
        EXPECT_EQ(out.colour, c.colour);
        EXPECT_EQ(out.font.lfWeight, c.weight);
    }
}

// The ticks are set by code and not by a click, so the refusal must sit in the list itself. The
// two free files show that the same call does tick other rows.
TEST_F(CleaningResultListTest, FileInUseCanNeverBeTicked) {
    Entry inUse("/f/Ouvert.AVI", 1, HDC_FLAG_IN_USE);
    Entry free1("/f/Libre.AVI", 1, 0);
    Entry free2("/f/Autre.AVI", 1, 0);
    CHDCleaningWOXTLCItem* a = Add(&inUse);
    CHDCleaningWOXTLCItem* b = Add(&free1);
    CHDCleaningWOXTLCItem* c = Add(&free2);
    for (CWOX_WOXTLCViewItem* i : {static_cast<CWOX_WOXTLCViewItem*>(a), static_cast<CWOX_WOXTLCViewItem*>(b),
                                   static_cast<CWOX_WOXTLCViewItem*>(c)})
        list.SetItemChecked(i, TRUE, TRUE);
    EXPECT_FALSE(list.GetView()->IsChecked(a));
    EXPECT_TRUE(list.GetView()->IsChecked(b));
    EXPECT_TRUE(list.GetView()->IsChecked(c));
    EXPECT_FALSE(list.CanCheck(a));
    EXPECT_TRUE(list.CanCheck(b));
}

// Four entries added in an order that matches neither sort.
TEST_F(CleaningResultListTest, SortsBySizeAndByGroupThenText) {
    Entry e1("/f/d.AVI", 500, 0, 2);
    Entry e2("/f/b.AVI", -1, 0, 1);
    Entry e3("/f/c.AVI", 70, 0, 2);
    Entry e4("/f/a.AVI", 70000, 0, 1);
    for (IDelFile* e : {static_cast<IDelFile*>(&e1), static_cast<IDelFile*>(&e2), static_cast<IDelFile*>(&e3),
                        static_cast<IDelFile*>(&e4)})
        Add(e);
    // Group 1 holds a and b, group 2 holds c and d; within a group the text decides.
    list.SortByColumn(CHDCleaningWOXTLCListBox::kSortByGroup, FALSE);
    EXPECT_EQ(Order(), "a.AVI b.AVI c.AVI d.AVI ");
    // Sizes are compared as numbers: -1, 70, 500, 70000. As text, 500 would come before 70.
    list.SortByColumn(CHDCleaningWOXTLCListBox::kSortBySize, FALSE);
    EXPECT_EQ(Order(), "b.AVI c.AVI d.AVI a.AVI ");
    CHDCleaningWOXTLCItem none(nullptr);
    // After the sort by size the first row is b.AVI, with size -1 and group 1, which the two
    // comparisons below count on.
    CHDCleaningWOXTLCItem* first = static_cast<CHDCleaningWOXTLCItem*>(list.GetItemByIndex(0));
    // A row without entry counts as size 0 and group -1, so it sorts behind an unknown size but
    // before any numbered group used here.
    EXPECT_EQ(list.CompareItems(&none, first, CHDCleaningWOXTLCListBox::kSortBySize, FALSE), 1);   // 0 > -1
    EXPECT_EQ(list.CompareItems(&none, first, CHDCleaningWOXTLCListBox::kSortByGroup, FALSE), -1); // -1 < 1
}

namespace {

class Recorder : public CWOX_WOXTLCBaseListboxListener {
public:
    void OnItemHover(const CWOX_Sender&, CWOX_WOXTLCViewItem* item) override { hovered.push_back(item); }
    // The LPARAM carries a pointer to the point, so the point is copied at once and not the
    // pointer kept.
    void OnMouseMoved(const CWOX_Sender&, LPARAM point) override {
        moves.push_back(*reinterpret_cast<const POINT*>(point));
    }
    std::vector<CWOX_WOXTLCViewItem*> hovered;
    std::vector<POINT> moves;
};

// Null when the view's control is not a CWnd; the tests check this before sending it messages.
CWnd* ControlWindow(CHDCleaningWOXTLCListBox& list) {
    return dynamic_cast<CWnd*>(list.GetView()->GetControl());
}

} // namespace

TEST_F(CleaningResultListTest, HoverComesAfterTheDelayOnlyWhenEnabled) {
    Entry e("/f/Clip.AVI", 1, 0);
    CHDCleaningWOXTLCItem* row = Add(&e);
    Recorder rec;
    list.AddListener(&rec);
    CWnd* ctrl = ControlWindow(list);
    ASSERT_NE(ctrl, nullptr);
    RECT r{};
    ASSERT_TRUE(list.GetView()->GetItemRect(row, &r));
    // The middle of the row, in the control's coordinates as mouse messages use them. The cursor
    // itself is placed in screen coordinates.
    const POINT client{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    POINT screen = client;
    ::ClientToScreen(ctrl->m_hWnd, &screen);
    // The cursor must really be over the list, so where the desktop does not allow that the test
    // is skipped and not failed.
    if (!::SetCursorPos(screen.x, screen.y) || ::WindowFromPoint(screen) != ctrl->m_hWnd)
        GTEST_SKIP() << "the cursor cannot be placed over the list here";
    // A delay becomes delay / 100 + 1 ticks: 1000 ms report on the 11th, 0 ms on the first. The
    // switched-off case gets 21 ticks and must stay silent.
    const struct {
        BOOL on;
        int delayMs;
        int ticksWithout; // timer ticks that must not yet report
        bool reported;    // after one tick more
    } cases[] = {
        {TRUE, 1000, 10, true}, // 1000 / 100 + 1 = 11 ticks
        {TRUE, 0, 0, true},
        {FALSE, 1000, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delayMs);
        list.EnableHover(c.on, c.delayMs);
        // Off the row and back on it: the hover count starts again.
        ctrl->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, r.bottom + 40));
        ctrl->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
        // Drops what the two moves may have reported, so that just the ticks count.
        rec.hovered.clear();
        // The timer message is sent directly, so the test controls the number of ticks and need
        // not wait for the real time to pass.
        for (int i = 0; i < c.ticksWithout; ++i)
            ctrl->SendMessage(WM_TIMER, 1, 0);
        EXPECT_TRUE(rec.hovered.empty());
        ctrl->SendMessage(WM_TIMER, 1, 0);
        // ASSERT, because the row is read from the first element next.
        ASSERT_EQ(rec.hovered.size(), c.reported ? 1u : 0u);
        if (c.reported)
            EXPECT_EQ(rec.hovered[0], row);
    }
    list.RemoveListener(&rec);
}

// The message carries client coordinates and the listener must get screen coordinates. The two
// differ by the position of the control on the desktop.
TEST_F(CleaningResultListTest, MouseMoveReachesTheListenersWithTheScreenPoint) {
    Recorder rec;
    list.AddListener(&rec);
    CWnd* ctrl = ControlWindow(list);
    ASSERT_NE(ctrl, nullptr);
    const POINT points[] = {{5, 5}, {120, 40}, {0, 0}};
    for (const POINT& p : points) {
        ctrl->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        POINT screen = p;
        ::ClientToScreen(ctrl->m_hWnd, &screen);
        ASSERT_FALSE(rec.moves.empty());
        EXPECT_EQ(rec.moves.back().x, screen.x);
        EXPECT_EQ(rec.moves.back().y, screen.y);
    }
    // One event for each message, without doubles.
    EXPECT_EQ(rec.moves.size(), 3u);
    list.RemoveListener(&rec);
}

namespace {

// A row drawn into a white 32-bit picture; counts the pixels of each kind of ink.
struct Ink {
    int red = 0, blue = 0, dark = 0;
};

// Draws through the list's own HandleDrawItem into memory, so the result does not depend on what
// the screen shows. When no bitmap can be made the counts stay 0 and the callers' minimum of ink
// fails.
Ink DrawRow(CHDCleaningWOXTLCListBox& list, CWOX_WOXTLCViewItem* row) {
    constexpr int kW = 360, kH = 20;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    // A negative height makes the picture top-down: its first pixels in memory are the top row.
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    Ink ink;
    if (!bitmap || !bits) {
        ::DeleteDC(dc);
        return ink;
    }
    // Kept so it can be selected back before the bitmap is deleted; GDI does not delete a bitmap
    // that is still selected into a device context.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    auto* px = static_cast<uint32_t*>(bits);
    // White belongs to none of the three kinds, so the background adds nothing to the counts.
    std::fill(px, px + kW * kH, 0x00FFFFFFu);
    list.HandleDrawItem(dc, RECT{0, 0, kW, kH}, 0, row);
    for (int i = 0; i < kW * kH; ++i) {
        // A pixel is 0x00RRGGBB: pure red is 0x00FF0000 and gives r = 255, g = 0, b = 0.
        const int b = px[i] & 0xFF, g = (px[i] >> 8) & 0xFF, r = (px[i] >> 16) & 0xFF;
        // The limits leave a gap for the soft edges of the letters. A half-covered red pixel of
        // (255, 128, 128) counts as no ink at all, while the darker core of a letter does count.
        if (r > 150 && g < 110 && b < 110)
            ++ink.red;
        else if (b > 150 && r < 110 && g < 110)
            ++ink.blue;
        else if (r < 110 && g < 110 && b < 110)
            ++ink.dark;
    }
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return ink;
}

} // namespace

// Draws rows with and without the special formats and tells by the ink which format was used.
TEST_F(CleaningResultListTest, RowsAreDrawnInTheirFormatsColour) {
    list.GetView()->SetViewMode(2);
    // Identifiers, widths and titles are lists that run in step. The widths 0 + 280 + 80 fill the
    // 360 pixels of the test picture.
    list.GetView()->SetColumns("0,1,2", "0,280,80", "\"\",\"Nom de fichier\",\"Taille\"");
    list.GetView()->SetColours(TLCV_COL_TEXT, RGB(0, 0, 0));
    Entry kept("/f/Vacances.OVZ", 1, HDC_FLAG_KEPT);
    Entry inUse("/f/OuvertOuvert.AVI", 1234567, HDC_FLAG_IN_USE);
    Entry used("/f/ClipClipClip.AVI", 1234567, 0);
    used.AddUser(&kept);
    // Satisfies both special cases at once, to show which of the two formats wins.
    Entry both("/f/LesDeuxLesDeux.AVI", 1234567, HDC_FLAG_IN_USE);
    both.AddUser(&kept);
    Entry plain("/f/SeulSeulSeul.AVI", 1234567, 0);
    CHDCleaningWOXTLCItem* inUseRow = Add(&inUse);
    CHDCleaningWOXTLCItem* usedRow = Add(&used);
    CHDCleaningWOXTLCItem* bothRow = Add(&both);
    CHDCleaningWOXTLCItem* plainRow = Add(&plain);

    enum { kDark, kRed, kBlue };
    const struct {
        const char* what;
        // The rows without formats must come first. Formats once set stay in the list, so a later
        // "no formats" row would still be drawn with them.
        bool formats; // "special case" formats 0 (blue) and 1 (red) present
        CHDCleaningWOXTLCItem* row;
        int ink;
    } cases[] = {
        {"in use, no formats", false, inUseRow, kDark},
        {"used by kept, no formats", false, usedRow, kDark},
        {"plain, no formats", false, plainRow, kDark},
        {"in use", true, inUseRow, kRed},
        {"used by kept", true, usedRow, kBlue},
        {"in use and used by kept: format 1's colour", true, bothRow, kRed},
        {"plain", true, plainRow, kDark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.formats) {
            list.SetTextFormat(Format("DejaVu Sans", 400, RGB(0, 0, 255)),
                               CHDCleaningWOXTLCListBox::kFormatUsedByKept);
            list.SetTextFormat(Format("DejaVu Sans", 400, RGB(255, 0, 0)),
                               CHDCleaningWOXTLCListBox::kFormatInUse);
        }
        const Ink ink = DrawRow(list, c.row);
        // More than 20 pixels of the expected ink, to rule out a stray dot or an empty row. The
        // other bright colour must not occur at all.
        EXPECT_GT(c.ink == kDark ? ink.dark : c.ink == kRed ? ink.red : ink.blue, 20);
        if (c.ink != kRed)
            EXPECT_EQ(ink.red, 0);
        if (c.ink != kBlue)
            EXPECT_EQ(ink.blue, 0);
        // The view's colour is the list's own again after the row.
        EXPECT_EQ(list.GetView()->GetColour(TLCV_COL_TEXT), RGB(0, 0, 0));
    }
}

// The row's format font is the one its text is drawn in: a bold format inks more than a normal one
// of the same face.
TEST_F(CleaningResultListTest, RowsAreDrawnInTheirFormatsFont) {
    list.GetView()->SetViewMode(2);
    list.GetView()->SetColumns("0,1,2", "0,280,80", "\"\",\"Nom de fichier\",\"Taille\"");
    list.GetView()->SetColours(TLCV_COL_TEXT, RGB(0, 0, 0));
    Entry inUse("/f/OuvertOuvert.AVI", 1234567, HDC_FLAG_IN_USE);
    CHDCleaningWOXTLCItem* row = Add(&inUse);
    // Index 0 takes the normal weight, index 1 the bold one. Setting the format again under the
    // same index replaces it, so one row serves for both.
    int inked[2] = {};
    for (int bold = 0; bold < 2; ++bold) {
        list.SetTextFormat(Format("DejaVu Sans", bold ? 800 : 400, RGB(255, 0, 0)),
                           CHDCleaningWOXTLCListBox::kFormatInUse);
        inked[bold] = DrawRow(list, row).red;
    }
    EXPECT_GT(inked[0], 20);
    // The bold text must ink over a tenth more: with 300 red pixels for the normal weight, more
    // than 330 are needed. A bare "greater" could pass on a few edge pixels.
    EXPECT_GT(inked[1], inked[0] + inked[0] / 10) << "the bold format's text is the bolder";
}

// The path column's width decides: the same long path fits in 1400 pixels and not in 120.
TEST_F(CleaningResultListTest, PathTipOnlyForAPathTooLongForItsColumn) {
    CWOX_ToolTip tip;
    ASSERT_TRUE(tip.Create(&owner));
    list.GetView()->SetViewMode(2);
    Entry shortPath("/f/a.AVI", 1, 0);
    Entry longPath("/films/vacances/ete/une-tres-longue-suite-de-dossiers/Vacances-au-bord-de-la-mer.AVI", 1,
                   0);
    CHDCleaningWOXTLCItem* shortRow = Add(&shortPath);
    CHDCleaningWOXTLCItem* longRow = Add(&longPath);
    CWnd* ctrl = ControlWindow(list);
    ASSERT_NE(ctrl, nullptr);
    const struct {
        const char* what;
        int pathWidth; // the path column's width
        CHDCleaningWOXTLCItem* row;
        // The row asked about and the row the cursor is over are separate, since the tip may show
        // just when they are the same.
        CHDCleaningWOXTLCItem* underCursor;
        bool shown;
    } cases[] = {
        {"short path, wide column", 300, shortRow, shortRow, false},
        {"long path, wide column", 1400, longRow, longRow, false},
        {"long path, narrow column", 120, longRow, longRow, true},
        {"long path, cursor on another row", 120, longRow, shortRow, false},
        {"short path, narrow column", 120, shortRow, shortRow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A tip shown by the case before would otherwise still count as shown.
        tip.HideAndReset();
        const std::string widths = "0," + std::to_string(c.pathWidth) + ",80";
        list.GetView()->SetColumns("0,1,2", widths.c_str(), "\"\",\"Nom de fichier\",\"Taille\"");
        RECT r{};
        ASSERT_TRUE(list.GetView()->GetItemRect(c.underCursor, &r));
        // Must come after the columns are set, because the width of the path column is what the
        // drawing measures against.
        DrawRow(list, c.row); // the text rectangle as last drawn
        // The middle of the row under the cursor, turned into screen coordinates for SetCursorPos.
        POINT screen{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(ctrl->m_hWnd, &screen);
        if (!::SetCursorPos(screen.x, screen.y))
            GTEST_SKIP() << "the cursor cannot be placed here";
        EXPECT_EQ(ShowResultPathTip(&tip, &list, c.row, &owner), c.shown ? TRUE : FALSE);
        EXPECT_EQ(tip.IsTipShown(), c.shown);
        // The tip carries the whole path, not the shortened text of the column.
        if (c.shown)
            EXPECT_STREQ(tip.GetToolText(kResultPathTool).GetString(), c.row->GetEntry()->GetPath());
    }
    // The shown tip stays while the mouse moves on the row and goes when it leaves it.
    tip.HideAndReset();
    list.GetView()->SetColumns("0,1,2", "0,120,80", "\"\",\"Nom de fichier\",\"Taille\"");
    RECT r{};
    ASSERT_TRUE(list.GetView()->GetItemRect(longRow, &r));
    DrawRow(list, longRow);
    POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(ctrl->m_hWnd, &on);
    ::SetCursorPos(on.x, on.y);
    // The moves below only mean something while a tip is up.
    ASSERT_TRUE(ShowResultPathTip(&tip, &list, longRow, &owner));
    // Offsets from the middle of the row: 10 pixels aside is still on it, 200 down is not. The
    // leaving move stands last, since it takes the tip away.
    const struct {
        int dx, dy;
        bool shown;
    } moves[] = {{0, 0, true}, {10, 0, true}, {0, 200, false}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.dy);
        // The point is passed in; the real cursor does not move during this loop.
        TrackResultPathTip(&tip, &owner, POINT{on.x + m.dx, on.y + m.dy});
        EXPECT_EQ(tip.IsTipShown(), m.shown);
    }
    // Without tip, list, row or entry nothing shows.
    CHDCleaningWOXTLCItem none(nullptr);
    // Each call withholds one thing and leaves the others valid, so each guard is tried alone. The
    // last row exists but has no entry.
    EXPECT_FALSE(ShowResultPathTip(nullptr, &list, longRow, &owner));
    EXPECT_FALSE(ShowResultPathTip(&tip, nullptr, longRow, &owner));
    EXPECT_FALSE(ShowResultPathTip(&tip, &list, nullptr, &owner));
    EXPECT_FALSE(ShowResultPathTip(&tip, &list, &none, &owner));
    tip.DestroyWindow();
}

namespace {

// For a child window the menu parameter carries the control id, hence the cast.
HWND Child(HWND parent, UINT id) {
    return ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}

// Stands for the font callbacks of the host; the values returned here and in TestQuality must turn
// up again in the list's font.
const char* TestFace(int) {
    return "DejaVu Sans";
}
int TestQuality() {
    return 4;
}

} // namespace

// The near misses are one character longer, one shorter and in another case. Making the control
// needs no wizard window, page or setup, so the host gets null for them.
TEST(CleaningResultListHost, MadeOnlyForItsControlNameByteForByte) {
    // One host serves the whole table: the list made for the first row is still there when the
    // destroy events are tried.
    CHDCResultListHost host(nullptr, nullptr, nullptr);
    const struct {
        const char* name;
        bool made;
    } cases[] = {
        {"IDC_HDC_FILELIST_WOXTLC", true},
        {"IDC_HDC_FILELIST_WOXTLCX", false},
        {"IDC_HDC_FILELIST_WOXTL", false},
        {"idc_hdc_filelist_woxtlc", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        WOXCustomControlInfo info;
        info.pszName = c.name;
        // Starts as null for each row, so a refusal that wrote something would be seen.
        CWnd* control = nullptr;
        EXPECT_EQ(host.OnCreateCustomControl(CWOX_Sender(nullptr, 0), info, &control), c.made);
        EXPECT_EQ(control != nullptr, c.made);
        if (c.made)
            EXPECT_EQ(control, host.GetList());
    }
    // Another name's destroy event keeps the list.
    host.OnDestroyCustomControl(CWOX_Sender(nullptr, 0), "IDC_OTHER");
    EXPECT_NE(host.GetList(), nullptr);
    host.OnDestroyCustomControl(CWOX_Sender(nullptr, 0), kResultListControlName);
    // The host forgets the list together with its control, so GetList must not be kept across this
    // event.
    EXPECT_EQ(host.GetList(), nullptr);
}

// Goes through the whole life of the control for each row: control, window, setup, font,
// destruction.
TEST(CleaningResultListHost, WindowOnThePageWithAFreeIdTheSetupAndTheListFont) {
    CWnd wizard;
    ASSERT_TRUE(
        wizard.CreateEx(0, nullptr, "wizard", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
    HWND pageWindow = Child(wizard.m_hWnd, 101);
    ASSERT_NE(pageWindow, nullptr);
    // The taken ids are spread over both levels, 102 inside the page and 104 beside it. A search
    // of the page alone would miss 104.
    ASSERT_NE(Child(pageWindow, 102), nullptr);
    ASSERT_NE(Child(wizard.m_hWnd, 104), nullptr);
    CWnd* page = CWnd::FromHandle(pageWindow);

    // A null section reaches the setup as "". Without a setup function the last column is not
    // looked at.
    const struct {
        const char* section;
        bool withSetup;
        const char* seenSection;
    } cases[] = {{"Liste", true, "Liste"}, {nullptr, true, ""}, {"Liste", false, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section ? c.section : "(null)");
        // Tells "never called" apart from "called with an empty section".
        std::string seen = "(not called)";
        CHDCleaningWOXTLCListBox* seenList = nullptr;
        auto setup = [&](CHDCleaningWOXTLCListBox* list, CWOXControlTemplateCacheEntry*,
                         const char* section) {
            seenList = list;
            // Assigning a null char pointer to a std::string is not allowed, so the host must have
            // turned a null section into "" by now.
            seen = section;
            return TRUE;
        };
        // The page is given as a function, which the host can ask when it needs the page. An empty
        // SetupFn stands for no setup.
        CHDCResultListHost host(
            &wizard, [&] { return page; },
            c.withSetup ? CHDCResultListHost::SetupFn(setup) : CHDCResultListHost::SetupFn(),
            CHDCResultListHost::Fonts{TestQuality, TestFace});
        WOXCustomControlInfo info;
        info.pszName = kResultListControlName;
        info.pszSection = c.section;
        CWnd* control = nullptr;
        ASSERT_TRUE(host.OnCreateCustomControl(CWOX_Sender(nullptr, 0), info, &control));
        HWND window = nullptr;
        UINT id = 0;
        // Second step: the control made by the call before gets its window, and the host chooses
        // the id.
        ASSERT_TRUE(host.OnCreateCustomControlWindow(CWOX_Sender(nullptr, 0), info, &window, &id));
        // The same id comes out in each round, because the destroy event at the end of the round
        // frees it again.
        EXPECT_EQ(id, 103u); // 101, 102 and 104 are taken
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window, host.GetList()->m_hWnd);
        EXPECT_EQ(::GetParent(window), pageWindow);
        EXPECT_EQ(::GetDlgCtrlID(window), 103);
        if (c.withSetup) {
            EXPECT_EQ(seenList, host.GetList());
            EXPECT_EQ(seen, c.seenSection);
        } else {
            EXPECT_EQ(seen, "(not called)");
        }
        LOGFONT font{};
        ASSERT_TRUE(host.GetList()->GetView()->GetFont(&font));
        // Height and weight come from the host, the quality and face from the two callbacks, the
        // character set from the library's setting.
        EXPECT_EQ(font.lfHeight, 14);
        EXPECT_EQ(font.lfWeight, FW_MEDIUM);
        EXPECT_EQ(font.lfQuality, 4);
        EXPECT_EQ(font.lfCharSet, GetWoxGuiLibraryCharset());
        EXPECT_STREQ(font.lfFaceName, "DejaVu Sans");
        // The tip is given away: the test does not delete it, and after the destroy event the host
        // must no longer hold it.
        host.SetTip(new CWOX_ToolTip());
        host.OnDestroyCustomControl(CWOX_Sender(nullptr, 0), kResultListControlName);
        EXPECT_EQ(host.GetList(), nullptr);
        EXPECT_EQ(host.GetTip(), nullptr);
        EXPECT_EQ(::GetDlgItem(pageWindow, 103), nullptr); // the list window went with it
    }
    wizard.DestroyWindow();
}

// The count under "cases" decides how many formats are read: with a font0 but no count nothing is
// set.
TEST_F(CleaningResultListTest, SpecialCaseFormatsFromTheSkin) {
    const struct {
        const char* what;
        const char* skin;
        int set;
        const char* face0;
        COLORREF colour0;
        const char* face1;
        COLORREF colour1;
    } cases[] = {
        {"no section", "[other]\ncases=2\n", 0, nullptr, 0, nullptr, 0},
        {"no count", "[special case]\nfont0.name=Arial\n", 0, nullptr, 0, nullptr, 0},
        {"two",
         "[special case]\ncases=2\nfont0.name=Arial\nfont0.color=10, 20, 30\nfont1.name=Verdana\n"
         "font1.color=255,0,0\n",
         2, "Arial", RGB(10, 20, 30), "Verdana", RGB(255, 0, 0)},
        {"colour missing: black", "[special case]\ncases=1\nfont0.name=Tahoma\n", 1, "Tahoma", RGB(0, 0, 0),
         nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A list without window is enough, since the formats are kept in the list object and need
        // no view.
        CHDCleaningWOXTLCListBox fresh;
        CWOXIniFileReader reader;
        reader.LoadFromBuffer(c.skin, static_cast<int>(std::strlen(c.skin)));
        EXPECT_EQ(LoadSpecialCaseFormats(&fresh, &reader), c.set);
        CHDCleaningWOXTLCListBox::_tTextFormat f{};
        // Format 0 and format 1 are asked for separately, so a count of 1 must leave the second
        // one unset.
        EXPECT_EQ(fresh.GetTextFormat(&f, 0) != FALSE, c.face0 != nullptr);
        if (c.face0) {
            EXPECT_STREQ(f.font.lfFaceName, c.face0);
            // The text "10, 20, 30" with blanks and "255,0,0" without must both be read, and a
            // colour not given is black.
            EXPECT_EQ(f.colour, c.colour0);
        }
        EXPECT_EQ(fresh.GetTextFormat(&f, 1) != FALSE, c.face1 != nullptr);
        if (c.face1) {
            EXPECT_STREQ(f.font.lfFaceName, c.face1);
            EXPECT_EQ(f.colour, c.colour1);
        }
    }
    EXPECT_EQ(LoadSpecialCaseFormats(nullptr, nullptr), 0);
}

namespace {

// Adds a loaded skin entry, a page and a placeholder control to the skin fixture. The list starts
// at 0,0 with one pixel each way, so any later place and size must come from the setup.
class CleaningResultListSetup : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(
            wizard.CreateEx(0, nullptr, "wizard", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        pageWindow = Child(wizard.m_hWnd, 101);
        ASSERT_NE(pageWindow, nullptr);
        // The placeholder's id is what SetupResultList is given to find the place for the list.
        placeholder = Child(pageWindow, 5322);
        ASSERT_NE(placeholder, nullptr);
        ::SetWindowPos(placeholder, nullptr, 20, 30, 400, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SetWindowPos(pageWindow, nullptr, 0, 0, 600, 400, SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_EQ(list.CreateListbox(CWnd::FromHandle(pageWindow), 103, 0, 0, 1, 1), 0);
    }
    void TearDown() override {
        // Stays null in tests that make no tip. The setup hands the tip out through a pointer, and
        // this fixture is the one that destroys its window and deletes it.
        if (tip) {
            tip->DestroyWindow();
            delete tip;
        }
        list.DestroyWindow();
        wizard.DestroyWindow();
        SkinTest::TearDown();
    }
    CWnd wizard;
    HWND pageWindow = nullptr;
    HWND placeholder = nullptr;
    CHDCleaningWOXTLCListBox list;
    CWOX_ToolTip* tip = nullptr;
};

} // namespace

// Runs the setup as a whole and then looks at each thing it should have left in the list.
TEST_F(CleaningResultListSetup, ViewColumnsPlacementFormatsAndListener) {
    Load("[view]\ncontrolClass=CWOX_TLCView\nplacement=0,0,16,16\n");
    CWOXIniFileReader description;
    const std::string skin =
        "[special case]\ncases=2\nfont0.name=Arial\nfont1.name=Arial\nfont1.color=255,0,0\n";
    description.LoadFromBuffer(skin.c_str(), static_cast<int>(skin.size()));
    Recorder rec;
    CWnd* page = CWnd::FromHandle(pageWindow);

    // Missing pieces: nothing is set up.
    const struct {
        const char* what;
        bool entry;
        const char* section;
        bool list;
    } refused[] = {{"no entry", false, "view", true},
                   {"no section", true, nullptr, true},
                   {"no list", true, "view", false}};
    // Each row takes away one of the three pieces. No tip may be made then, or a refused setup
    // would leave something behind.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(SetupResultList(c.list ? &list : nullptr, c.entry ? entry.get() : nullptr, c.section,
                                     &description, page, 5322, &tip, &rec));
        EXPECT_EQ(tip, nullptr);
    }

    ASSERT_TRUE(SetupResultList(&list, entry.get(), "view", &description, page, 5322, &tip, &rec));
    CWOX_WOXTLCView* view = list.GetView();
    EXPECT_EQ(view->GetViewMode(), 2);
    ASSERT_NE(tip, nullptr);
    // The path tip is made with the result tip's class style and skin style.
    ASSERT_NE(tip->m_hWnd, nullptr);
    // CS_GLOBALCLASS is masked out, so the comparison does not depend on how the window class was
    // registered.
    EXPECT_EQ(::GetClassLongA(tip->m_hWnd, GCL_STYLE) & ~DWORD(CS_GLOBALCLASS), 0x1803u);
    EXPECT_STREQ(tip->GetStyleName().GetString(), "TT_DEFAULT_STYLE");
    CHDCleaningWOXTLCListBox::_tTextFormat f{};
    // Format 1 is there because the setup also reads the special cases from the description.
    ASSERT_TRUE(list.GetTextFormat(&f, 1));
    EXPECT_EQ(f.colour, RGB(255, 0, 0));
    // Over the placeholder, in the page's coordinates.
    RECT r{};
    ::GetWindowRect(list.m_hWnd, &r);
    ::MapWindowPoints(nullptr, pageWindow, reinterpret_cast<POINT*>(&r), 2);
    // The list had one pixel at 0,0 before, so these four values can only have come from the
    // placeholder.
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 200);
    RECT area{};
    view->GetItemAreaRect(&area);
    EXPECT_EQ(view->GetColumnIds(), "0,1,2");
    // The size column has 100 pixels, the path column takes what is left: an item area 400 wide
    // gives "0,300,100".
    EXPECT_EQ(view->GetColumnWidths(), "0," + std::to_string(area.right - area.left - 100) + ",100");
    EXPECT_EQ(view->GetColumnTitles(), "\"\",\"Nom de fichier\",\"Taille\"");
    // The listener hears the list's events.
    CWnd* ctrl = ControlWindow(list);
    ASSERT_NE(ctrl, nullptr);
    // Any mouse move will do; that it is recorded shows the setup added the listener.
    ctrl->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_FALSE(rec.moves.empty());
    list.RemoveListener(&rec);
    // A tip made before is kept.
    CWOX_ToolTip* before = tip;
    // A second setup on the same list must work too. With the tip pointer already filled it must
    // not make another one, which would lose the first.
    ASSERT_TRUE(SetupResultList(&list, entry.get(), "view", &description, page, 5322, &tip, nullptr));
    EXPECT_EQ(tip, before);
}

namespace {

// The pixels of exactly one colour in a row drawn into a white 32-bit picture.
int CountColour(CHDCleaningWOXTLCListBox& list, CWOX_WOXTLCViewItem* row, COLORREF colour) {
    constexpr int kW = 360, kH = 20;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    int n = 0;
    if (bitmap && bits) {
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        auto* px = static_cast<uint32_t*>(bits);
        std::fill(px, px + kW * kH, 0x00FFFFFFu);
        list.HandleDrawItem(dc, RECT{0, 0, kW, kH}, 0, row);
        // A COLORREF has red in its lowest byte, the picture's pixel has blue there, so the value
        // is put together anew: RGB(200, 30, 30) becomes 0x00C81E1E.
        const uint32_t want = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
        // The mask drops the unused top byte, and each comparison adds 1 or 0.
        for (int i = 0; i < kW * kH; ++i)
            n += (px[i] & 0xFFFFFFu) == want;
        ::SelectObject(dc, old);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(dc);
    return n;
}

} // namespace

TEST_F(CleaningResultListSetup, CheckBoxPicturesCutFromTheStateBitmaps) {
    Load("[view]\ncontrolClass=CWOX_TLCView\n");
    // The pressed bitmap: red on the left, green on the right half; the standard one blue.
    const COLORREF red = RGB(200, 30, 30), green = RGB(30, 200, 30), blue = RGB(30, 30, 200);
    // State 2 is the pressed bitmap and gives the ticked picture, state 1 the standard bitmap and
    // gives the one not ticked.
    CWOX_DIB* pressed = entry->GetStateDIB(2);
    CWOX_DIB* standard = entry->GetStateDIB(1);
    ASSERT_TRUE(pressed && standard);
    // 24 bits a pixel, so a pixel takes three bytes, stored blue first; the loops below step by 3
    // * x for that reason.
    ASSERT_TRUE(pressed->CreateBlank(32, 16, 24, 0));
    pressed->Fill(red);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) {
            uint8_t* p = pressed->GetRowPointer(y) + 3 * x;
            p[0] = GetBValue(green), p[1] = GetGValue(green), p[2] = GetRValue(green);
        }
    ASSERT_TRUE(standard->CreateBlank(32, 16, 24, 0));
    standard->Fill(blue);
    // Below the pictures' rows (the skin counts rows from the top), yellow in both.
    const COLORREF yellow = RGB(220, 220, 40);
    // The rectangles end above row 15, so yellow must not show. Cut from the wrong end, 0,0,13,13
    // would take rows 3 to 15 and leave 156 of the 169 pixels in the right colour.
    for (CWOX_DIB* dib : {pressed, standard})
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = dib->GetRowPointer(15) + 3 * x;
            p[0] = GetBValue(yellow), p[1] = GetGValue(yellow), p[2] = GetRValue(yellow);
        }

    // Right and bottom are exclusive: 1,1,12,12 is 11 pixels wide, 17,2,30,15 is 13. The second
    // one starts beyond x = 16, in the green half; without it the partly ticked picture is the red
    // ticked one.
    const struct {
        const char* what;
        const char* skin;
        bool set;
        int side;           // the pictures' width and height
        COLORREF partlyInk; // the partly ticked picture's colour
    } cases[] = {
        {"no key", "[other]\nplacementCheckbox=0,0,13,13\n", false, 0, 0},
        {"empty rectangle", "[ctl]\nplacementCheckbox=4,4,4,10\n", false, 0, 0},
        {"one rectangle for both", "[ctl]\nplacementCheckbox=1,1,12,12\n", true, 11, red},
        {"a second rectangle",
         "[ctl]\nplacementCheckbox=0,0,13,13\nplacementCheckboxIndeterminate=17,2,30,15\n", true, 13, green},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHDCleaningWOXTLCListBox fresh;
        ASSERT_EQ(fresh.CreateListbox(CWnd::FromHandle(pageWindow), 104, 0, 0, 400, 200), 0);
        CWOX_WOXTLCView* view = fresh.GetView();
        view->SetViewMode(2);
        view->SetColumns("0,1,2", "0,280,80", "\"\",\"Nom de fichier\",\"Taille\"");
        // Without this a parent would not follow its children, and there would be no partly ticked
        // state to draw.
        fresh.SetHierarchicalCheckBoxes(TRUE);
        auto reader = templatetest::ReaderOf(c.skin);
        EXPECT_EQ(LoadCheckBoxPictures(&fresh, entry.get(), reader.get(), "ctl") != FALSE, c.set);
        // The view's check boxes are on exactly when pictures were loaded; a refused load must not
        // switch them on.
        EXPECT_EQ(view->AreCheckBoxesOn() != FALSE, c.set);
        if (c.set) {
            ::Entry a("/f/a.AVI", 1, 0), b("/f/b.AVI", 1, 0), parent("/f/p.OVQ", 1, 0),
                other("/f/c.AVI", 1, 0);
            auto* top = new CHDCleaningWOXTLCItem(&parent);
            ASSERT_TRUE(fresh.AddItem(top));
            auto* one = new CHDCleaningWOXTLCItem(&a);
            auto* two = new CHDCleaningWOXTLCItem(&b);
            ASSERT_TRUE(fresh.InsertItem(one, top, nullptr));
            ASSERT_TRUE(fresh.InsertItem(two, top, nullptr));
            auto* plain = new CHDCleaningWOXTLCItem(&other);
            ASSERT_TRUE(fresh.AddItem(plain));
            // Ticks one of the two children, which puts their parent between ticked and not
            // ticked.
            fresh.SetItemChecked(one, TRUE, TRUE);
            // 169 pixels for a side of 13, 121 for 11. A picture that was scaled or clipped would
            // miss the number.
            const int area = c.side * c.side;
            // Ticked: the pressed bitmap's picture; not ticked: the standard one's.
            EXPECT_EQ(CountColour(fresh, one, red), area);
            EXPECT_EQ(CountColour(fresh, one, blue), 0);
            EXPECT_EQ(CountColour(fresh, plain, blue), area);
            EXPECT_EQ(CountColour(fresh, plain, red), 0);
            // One of two children ticked: the partly ticked picture.
            EXPECT_EQ(CountColour(fresh, top, c.partlyInk), area);
        }
        fresh.DestroyWindow();
    }
    // Without the bitmaps nothing is set.
    CHDCleaningWOXTLCListBox bare;
    // The rectangle is a good one, so the refusals come from the arguments: first a list whose
    // window was never created, then no skin entry.
    auto reader = templatetest::ReaderOf("[ctl]\nplacementCheckbox=0,0,13,13\n");
    EXPECT_FALSE(LoadCheckBoxPictures(&bare, entry.get(), reader.get(), "ctl"));
    EXPECT_FALSE(LoadCheckBoxPictures(&list, nullptr, reader.get(), "ctl"));
}
