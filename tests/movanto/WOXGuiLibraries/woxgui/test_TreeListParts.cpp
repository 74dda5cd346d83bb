// The tree-list control's resources (default button pictures and drag cursors by id), its
// scroll buttons with their repeat timer, and the scroll that shows the children after an
// expansion.
#include "WOXTreeListCtrl.h"

#include "WOXDIB.h"
#include "WOXFaderGUIBase.h"
#include "resources/image_ids.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the tests read of the control's own state.
class TreeListTestAccess {
public:
    // The list the buttons are drawn with (the default one unless the owner gave one).
    static CImageList* ButtonImages(CWOXTreeListCtrl* c) { return c->ButtonImages(); }
    static CImageList* DefaultButtonImages(CWOXTreeListCtrl* c) {
        c->ButtonImages();
        return c->m_defaultButtonImages.get();
    }
    static HCURSOR DropCursor(CWOXTreeListCtrl* c) { return c->m_dropCursor; }
    static HCURSOR NoDropCursor(CWOXTreeListCtrl* c) { return c->m_noDropCursor; }
    static int RepeatCount(CWOXTreeListCtrl* c) { return c->m_repeatCount; }
    static CWOX_DIB* OwnerBarPicture(CWOXTreeListCtrl* c, int bar, int look) {
        return c->m_ownerBarPictures[bar][look].get();
    }
    static CWOX_DIB* FaderPicture(CWOXTreeListCtrl* c, int bar, int look) { return c->m_faderPictures[bar][look].get(); }
    static void FaderMoved(CWOXTreeListCtrl* c, UINT id, long position, bool byUser) {
        c->OnFaderPositionChanged(CWOX_Sender(nullptr, id), position, byUser);
    }
    static void FaderValueSet(CWOXTreeListCtrl* c, UINT id, long value) {
        c->OnFaderValueSet(CWOX_Sender(nullptr, id), value);
    }
    // A press on the element (keys MK_CONTROL or 0), as the mouse gives it.
    static void Press(CWOXTreeListCtrl* c, TreeElement* e, UINT keys) {
        c->ClickSelection(e, keys, 1, true, (e->state & TLIS_SELECTED) != 0);
    }
};

namespace {

constexpr UINT kNotifyMessage = WM_USER;

class Owner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotifyMessage) {
            if (wParam == TLCN_SCROLLBUTTON)
                scrollButtons.push_back(static_cast<int>(lParam));
            if (wParam == TLCN_DRAWBACKGROUND) {
                // Red as the background, blue as the pressed look.
                auto* r = reinterpret_cast<tagsTLCNDrawData*>(lParam);
                parts.push_back(static_cast<int>(r->flags));
                areas.push_back(r->area);
                HBRUSH brush = ::CreateSolidBrush(r->flags == 1 ? RGB(255, 0, 0) : RGB(0, 0, 255));
                ::FillRect(r->hdc, &r->rect, brush);
                ::DeleteObject(brush);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> scrollButtons;
    std::vector<int> parts;
    std::vector<RECT> areas;
};

class TreeListPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        for (CWOXTreeListBase* b : made)
            EXPECT_TRUE(DestroyWOXTreeListCtrl(b));
        owner.DestroyWindow();
    }
    CWOXTreeListCtrl* Make(UINT images, UINT drop, UINT noDrop, const char* background = nullptr,
                           const char* pressed = nullptr) {
        CWOXTreeListBase* b = CreateWOXTreeListCtrl(&owner, RECT{0, 0, 200, 100}, background, pressed,
                                                    900 + made.size(), images, drop, noDrop);
        if (!b)
            return nullptr;
        made.push_back(b);
        auto* c = dynamic_cast<CWOXTreeListCtrl*>(b);
        c->SetNotifyTarget(kNotifyMessage, nullptr);
        return c;
    }
    Owner owner;
    std::vector<CWOXTreeListBase*> made;
};

// Image 1 of a list drawn on green, as 0xRRGGBB values.
std::vector<COLORREF> DrawnImage(CImageList* list, int index) {
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP target = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(dc, target);
    RECT all{0, 0, 16, 16};
    HBRUSH green = ::CreateSolidBrush(RGB(0, 200, 0));
    ::FillRect(dc, &all, green);
    ImageList_Draw(list->GetSafeHandle(), index, dc, 0, 0, ILD_NORMAL);
    std::vector<COLORREF> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px.push_back(::GetPixel(dc, x, y));
    ::SelectObject(dc, old);
    ::DeleteObject(green);
    ::DeleteObject(target);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return px;
}

TEST_F(TreeListPartsTest, DefaultButtonsAndDragCursorsComeFromTheResourceIds) {
    CWOXTreeListCtrl* c = Make(IDB_WOXTLC_BUTTONS, IDC_WOXTLC_DROP, IDC_WOXTLC_NODROP);
    ASSERT_NE(c, nullptr);
    CImageList* defaults = TreeListTestAccess::DefaultButtonImages(c);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetImageCount(), 5);
    int cx = 0, cy = 0;
    EXPECT_TRUE(defaults->GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    EXPECT_EQ(TreeListTestAccess::ButtonImages(c), defaults);
    // The default buttons are the resource's pictures: the same as a list cut from that id.
    CImageList fromId;
    ASSERT_TRUE(fromId.Create(IDB_WOXTLC_BUTTONS, 16, 4, RGB(255, 0, 255)));
    for (int image = 1; image < 5; ++image)
        EXPECT_EQ(DrawnImage(defaults, image), DrawnImage(&fromId, image)) << image;
    EXPECT_EQ(TreeListTestAccess::DropCursor(c), ::LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_WOXTLC_DROP)));
    EXPECT_NE(TreeListTestAccess::NoDropCursor(c), nullptr);
    EXPECT_NE(TreeListTestAccess::NoDropCursor(c), TreeListTestAccess::DropCursor(c));

    // Missing resources and ids 0: no cursors, and buttons of the control's own drawing.
    for (auto ids : {std::vector<UINT>{7999, 7998, 7997}, std::vector<UINT>{0, 0, 0}}) {
        CWOXTreeListCtrl* m = Make(ids[0], ids[1], ids[2]);
        ASSERT_NE(m, nullptr);
        CImageList* own = TreeListTestAccess::DefaultButtonImages(m);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(DrawnImage(own, 1), DrawnImage(&fromId, 1));
        EXPECT_EQ(TreeListTestAccess::DropCursor(m), nullptr);
        EXPECT_EQ(TreeListTestAccess::NoDropCursor(m), nullptr);
    }
}

TEST_F(TreeListPartsTest, ButtonListsShorterThanFiveImagesGiveTheDefaultOneReportedAsNone) {
    CWOXTreeListCtrl* c = Make(IDB_WOXTLC_BUTTONS, 0, 0);
    ASSERT_NE(c, nullptr);
    CImageList* defaults = TreeListTestAccess::DefaultButtonImages(c);
    CImageList shortList, fullList, pictures;
    ASSERT_TRUE(shortList.Create(16, 16, ILC_COLOR24, 2, 0));
    ASSERT_TRUE(fullList.Create(IDB_WOXTLC_BUTTONS, 16, 4, RGB(255, 0, 255)));
    ASSERT_TRUE(pictures.Create(16, 16, ILC_COLOR24, 1, 0));
    EXPECT_EQ(c->GetImageList(3), nullptr);
    struct Step {
        CImageList* set;
        CImageList* previous; // as reported
        CImageList* held;     // what the buttons are drawn with
        CImageList* reported;
    };
    const Step steps[] = {{&shortList, nullptr, defaults, nullptr},
                          {&fullList, nullptr, &fullList, &fullList},
                          {nullptr, &fullList, defaults, nullptr}};
    for (const Step& s : steps) {
        EXPECT_EQ(c->SetImageList(s.set, 3), s.previous);
        EXPECT_EQ(TreeListTestAccess::ButtonImages(c), s.held);
        EXPECT_EQ(c->GetImageList(3), s.reported);
    }
    // Kinds 0 and 2 keep what they are given; 1 and 4 are not kinds.
    EXPECT_EQ(c->SetImageList(&pictures, 2), nullptr);
    EXPECT_EQ(c->GetImageList(2), &pictures);
    EXPECT_EQ(c->GetImageList(0), nullptr);
    for (int kind : {1, 4}) {
        EXPECT_EQ(c->SetImageList(&pictures, kind), nullptr);
        EXPECT_EQ(c->GetLastError(0), E_INVALIDARG);
    }
    c->SetImageList(nullptr, 2);
}

TEST_F(TreeListPartsTest, ScrollButtonsStepFollowTheMouseAndRepeatFasterOnTimerTwo) {
    CWOXTreeListCtrl* c = Make(0, 0, 0);
    ASSERT_NE(c, nullptr);
    c->SetStyle(0); // no header or bars
    RECT area{0, 0, 200, 100};
    c->SetPartRect(3, &area);
    for (int i = 0; i < 40; ++i)
        c->InsertTextItem(("row " + std::to_string(i)).c_str(), TLI_ROOT, TLI_LAST);
    c->SetItemHeight(20);
    const RECT up{180, 0, 200, 10}, down{180, 90, 200, 100};
    c->SetPartRect(7, &up);
    c->SetPartRect(8, &down);
    EXPECT_EQ(c->ScrollButtonAt(POINT{190, 5}), 2);
    EXPECT_EQ(c->ScrollButtonAt(POINT{190, 95}), 4);
    EXPECT_EQ(c->ScrollButtonAt(POINT{10, 50}), 1);

    // The mouse over a button makes it the current one; GetScrollButton tells it and its rectangle.
    c->ScrollButtonMouseMove(POINT{190, 95});
    BOOL pressed = TRUE;
    RECT rect{};
    EXPECT_EQ(c->GetScrollButton(&pressed, &rect), 4);
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(::EqualRect(&rect, &down));

    // A press makes one line step down and tells the owner; each tick one more step, untold.
    ASSERT_TRUE(c->PressScrollButton(POINT{190, 95}));
    EXPECT_EQ(c->GetScrollPosition().y, 20);
    EXPECT_EQ(owner.scrollButtons, std::vector<int>{4});
    std::vector<UINT> waits{CWOXTreeListCtrl::ScrollButtonInterval(TreeListTestAccess::RepeatCount(c))};
    for (int tick = 0; tick < 8; ++tick) {
        ::SendMessageA(c->m_hWnd, WM_TIMER, 2, 0);
        waits.push_back(CWOXTreeListCtrl::ScrollButtonInterval(TreeListTestAccess::RepeatCount(c)));
    }
    EXPECT_EQ(waits, (std::vector<UINT>{600, 300, 150, 100, 75, 60, 50, 42, 42}));
    EXPECT_EQ(c->GetScrollPosition().y, 20 * 9);
    EXPECT_EQ(owner.scrollButtons.size(), 1u);
    // While pressed, moves do not change the button; after the release the next tick stops.
    c->ScrollButtonMouseMove(POINT{190, 5});
    EXPECT_EQ(c->GetScrollButton(&pressed, nullptr), 4);
    EXPECT_TRUE(pressed);
    c->ReleaseScrollButton();
    ::SendMessageA(c->m_hWnd, WM_TIMER, 2, 0);
    EXPECT_EQ(TreeListTestAccess::RepeatCount(c), 0);
    EXPECT_EQ(c->GetScrollPosition().y, 20 * 9);
    c->ScrollButtonMouseMove(POINT{190, 5});
    EXPECT_EQ(c->GetScrollButton(nullptr, nullptr), 2);
    ASSERT_TRUE(c->PressScrollButton(POINT{190, 5}));
    EXPECT_EQ(c->GetScrollPosition().y, 20 * 8);
    EXPECT_EQ(owner.scrollButtons, (std::vector<int>{4, 2}));
    c->ReleaseScrollButton();
    EXPECT_FALSE(c->PressScrollButton(POINT{10, 50}));

    // Through the window: a press on the down button steps, timer 2 repeats, the release ends it.
    const int before = c->GetScrollPosition().y;
    ::SendMessageA(c->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(190, 95));
    ::SendMessageA(c->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 95));
    EXPECT_EQ(c->GetScrollPosition().y, before + 20);
    ::SendMessageA(c->m_hWnd, WM_TIMER, 2, 0);
    EXPECT_EQ(c->GetScrollPosition().y, before + 40);
    ::SendMessageA(c->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(190, 95));
    EXPECT_EQ(c->GetScrollButton(&pressed, nullptr), 4);
    EXPECT_FALSE(pressed);
    EXPECT_EQ(owner.scrollButtons, (std::vector<int>{4, 2, 4}));
}

TEST_F(TreeListPartsTest, ShowChildrenScrollsTheExpandedChildrenIntoView) {
    CWOXTreeListCtrl* c = Make(0, 0, 0);
    ASSERT_NE(c, nullptr);
    c->SetStyle(0);
    RECT area{0, 0, 200, 100}; // five rows of 20
    c->SetPartRect(3, &area);
    c->SetItemHeight(20);
    std::vector<TreeElement*> top;
    for (int i = 0; i < 10; ++i)
        top.push_back(c->InsertTextItem(("top " + std::to_string(i)).c_str(), TLI_ROOT, TLI_LAST));
    for (int i = 0; i < 3; ++i)
        c->InsertTextItem("child", top[3], TLI_LAST);
    // Collapsed: nothing to show.
    EXPECT_FALSE(c->ShowChildren(top[3]));
    c->Expand(top[3], TLE_EXPAND);
    // a = 3 children, b = 5 rows, c = 3 rows above: 20 * (3 + 3 - 5 - 1) = 0, nothing moves.
    EXPECT_TRUE(c->ShowChildren(top[3]));
    EXPECT_EQ(c->GetScrollPosition().y, 0);
    for (int i = 0; i < 3; ++i)
        c->InsertTextItem("child", top[6], TLI_LAST);
    c->Expand(top[6], TLE_EXPAND);
    // top 6 now stands at row 9 (three children of top 3 above it): 20 * (3 + 9 - 5 - 1) = 120.
    EXPECT_TRUE(c->ShowChildren(top[6]));
    EXPECT_EQ(c->GetScrollPosition().y, 120);
    // Never upwards.
    EXPECT_TRUE(c->ShowChildren(top[3]));
    EXPECT_EQ(c->GetScrollPosition().y, 120);
    EXPECT_FALSE(c->ShowChildren(nullptr));
    EXPECT_EQ(c->GetLastError(0), E_POINTER);

    // A double click that expands an element low in the view scrolls its children in.
    c->SetScrollPosition(POINT{0, 0}, FALSE);
    c->Expand(top[6], TLE_COLLAPSE);
    c->Expand(top[3], TLE_COLLAPSE);
    for (int i = 0; i < 3; ++i)
        c->InsertTextItem("child", top[4], TLI_LAST);
    RECT row{};
    ASSERT_TRUE(c->GetItemRect(top[4], &row, FALSE)); // row 4, the last one shown
    ::SendMessageA(c->m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.left + 30, row.top + 5));
    ASSERT_TRUE(top[4]->state & TLIS_EXPANDED);
    // 20 * (3 + 4 - 5 - 1) = 20.
    EXPECT_EQ(c->GetScrollPosition().y, 20);
}

// A control with faders for bars: 40 rows of 20 in an item area of 180 x 80, the vertical bar
// to its right and the horizontal one below.
class TreeListFaderTest : public TreeListPartsTest {
protected:
    CWOXTreeListCtrl* MakeWithBars(DWORD style, DWORD exStyle = 0, const char* background = nullptr,
                                   const char* pressed = nullptr) {
        CWOXTreeListCtrl* c = Make(0, 0, 0, background, pressed);
        if (!c)
            return nullptr;
        c->SetStyle(style);
        c->SetExStyle(exStyle);
        const RECT area{0, 0, 180, 80}, vbar{180, 0, 200, 80}, hbar{0, 80, 180, 100}, window{0, 0, 200, 100};
        c->SetPartRect(3, &area);
        c->SetPartRect(4, &vbar);
        c->SetPartRect(5, &hbar);
        c->SetItemHeight(20);
        for (int i = 0; i < 40; ++i)
            c->InsertTextItem(("row " + std::to_string(i)).c_str(), TLI_ROOT, TLI_LAST);
        c->SetPartRect(1 | 0x80000000u, &window);
        SIZE content{};
        c->GetContentSize(&content);
        return c;
    }
    static RECT ChildRect(CWnd* child, CWnd* parent) {
        RECT r{};
        ::GetWindowRect(child->m_hWnd, &r);
        ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
};

TEST_F(TreeListFaderTest, FadersStandInForTheBarsAndFollowTheScrollState) {
    CWOXTreeListCtrl* c = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL);
    ASSERT_NE(c, nullptr);
    CWOX_Fader* v = c->GetFader(false);
    CWOX_Fader* h = c->GetFader(true);
    ASSERT_TRUE(v && h);
    EXPECT_EQ(::GetDlgCtrlID(v->m_hWnd), 1006);
    EXPECT_EQ(::GetDlgCtrlID(h->m_hWnd), 1007);
    const RECT vbar{180, 0, 200, 80}, hbar{0, 80, 180, 100};
    EXPECT_TRUE(::EqualRect(std::data({ChildRect(v, c)}), &vbar));
    EXPECT_TRUE(::EqualRect(std::data({ChildRect(h, c)}), &hbar));
    // Range 0 to content less area; the vertical fader's top is the content's start.
    EXPECT_EQ(v->GetRangeMax(), 800 - 80);
    EXPECT_EQ(v->GetPos(), 720);
    EXPECT_EQ(v->GetPageSize(), 80);
    EXPECT_EQ(h->GetRangeMax(), 0);
    // Thumbs: 80 x 80 / 800 = 8 pixels is raised to 15 of the bar's 80; the whole bar without range.
    EXPECT_FLOAT_EQ(v->GetPainter()->GetThumbPercent(), 15.0f * 100.0f / 80.0f);
    EXPECT_FLOAT_EQ(h->GetPainter()->GetThumbPercent(), 100.0f);
    c->SetScrollPosition(POINT{0, 100}, TRUE);
    SIZE content{};
    c->GetContentSize(&content);
    EXPECT_EQ(v->GetPos(), 620);

    // Dragging the vertical fader sets the position from the top; the wheel over it pages.
    TreeListTestAccess::FaderMoved(c, 1006, 720 - 200, true);
    EXPECT_EQ(c->GetScrollPosition().y, 200);
    ::SendMessageA(v->m_hWnd, WM_WOX_WHEEL, static_cast<WPARAM>(static_cast<WORD>(-120)), 0);
    const int paged = c->GetScrollPosition().y;
    EXPECT_GT(paged, 200);
    EXPECT_EQ(paged % 20, 0);
    c->GetContentSize(&content);
    EXPECT_EQ(v->GetPos(), 720 - paged);
    // A value set on the horizontal fader moves the horizontal position (clamped: no range here).
    TreeListTestAccess::FaderValueSet(c, 1007, 30);
    EXPECT_EQ(c->GetScrollPosition().x, 0);
    // A press on a fader gives the control the focus.
    ::SetFocus(owner.m_hWnd);
    ::SendMessageA(v->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 79));
    ::SendMessageA(v->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 79));
    EXPECT_EQ(::GetFocus(), c->m_hWnd);
    // Fader colours of the options record go to both faders and read back.
    tagsTLCOptions options;
    options.mask = 0x80;
    options.faderColor = RGB(10, 20, 30);
    options.faderValue1 = 5;
    options.faderValue2 = 6;
    ASSERT_TRUE(c->SetOptions(&options));
    tagsTLCOptions back;
    back.mask = 0x80;
    ASSERT_TRUE(c->GetOptions(&back));
    EXPECT_EQ(back.faderColor, RGB(10, 20, 30));
    EXPECT_EQ(back.faderValue1, 5);
    EXPECT_EQ(back.faderValue2, 6);

    // Standard bars instead: no faders, and the options read as a control without faders.
    CWOXTreeListCtrl* s = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL | TLS_STANDARDBARS);
    EXPECT_EQ(s->GetFader(false), nullptr);
    EXPECT_EQ(s->GetFader(true), nullptr);
    ASSERT_TRUE(s->GetOptions(&back));
    EXPECT_EQ(back.faderColor, 0x6464FFu);
    // A bar whose style bit is off has no fader.
    CWOXTreeListCtrl* only = MakeWithBars(TLS_VSCROLL);
    EXPECT_NE(only->GetFader(false), nullptr);
    EXPECT_EQ(only->GetFader(true), nullptr);
}

TEST_F(TreeListFaderTest, PicturesFromFilesOrPlainAndCutForTheFaders) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with PIL is needed";
    testsupport::ScopedTempDir dir;
    const std::string file = dir.file("back.bmp");
    // A 200 x 100 gradient written by PIL: red grows to the right, green downwards.
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"from PIL import Image\n"
                                               "im=Image.new('RGB',(200,100))\n"
                                               "im.putdata([(x,y*2,77) for y in range(100) for x in range(200)])\n"
                                               "im.save('" + file + "')\""),
              0);
    CWOXTreeListCtrl* c = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL, 0, file.c_str(), dir.file("missing.bmp").c_str());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetBackgroundPicture(), nullptr);
    EXPECT_EQ(c->GetBackgroundPicture()->GetPixel(POINT{150, 40}), RGB(150, 80, 77));
    // The pressed file does not load: a picture of the window's size in 0x3264C8.
    CWOX_DIB* pressed = c->GetPressedPicture();
    ASSERT_NE(pressed, nullptr);
    EXPECT_EQ(pressed->GetWidth(), 200);
    EXPECT_EQ(pressed->GetHeight(), 100);
    EXPECT_EQ(pressed->GetPixel(POINT{5, 5}), static_cast<COLORREF>(0x3264C8));
    // The vertical fader's pictures are cut at its bar (180, 0, 200, 80).
    CWOX_DIB* cut = TreeListTestAccess::FaderPicture(c, 0, 0);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->GetWidth(), 20);
    EXPECT_EQ(cut->GetHeight(), 80);
    EXPECT_EQ(cut->GetPixel(POINT{0, 0}), RGB(180, 0, 77));
    EXPECT_EQ(cut->GetPixel(POINT{19, 79}), RGB(199, 158, 77));
    // A missing background file gives black; no file, no picture.
    CWOXTreeListCtrl* plain = MakeWithBars(TLS_VSCROLL, 0, dir.file("none.bmp").c_str(), nullptr);
    ASSERT_NE(plain->GetBackgroundPicture(), nullptr);
    EXPECT_EQ(plain->GetBackgroundPicture()->GetPixel(POINT{5, 5}), RGB(0, 0, 0));
    EXPECT_EQ(plain->GetPressedPicture(), nullptr);
    // SetBackgroundBitmap: the window takes the picture's size.
    CWOX_DIB small;
    ASSERT_TRUE(small.CreateBlank(120, 60, 24, 0));
    ASSERT_TRUE(plain->SetBackgroundBitmap(&small.GetHeader()->bmiHeader, small.GetBits(), FALSE));
    RECT window{};
    plain->GetPartRect(1, &window);
    EXPECT_EQ(window.right - window.left, 120);
    EXPECT_EQ(window.bottom - window.top, 60);
    EXPECT_FALSE(plain->SetBackgroundBitmap(nullptr, small.GetBits(), FALSE));
    EXPECT_EQ(plain->GetLastError(0), E_POINTER);
}

TEST_F(TreeListFaderTest, OwnerDrawnBarsAreCutFromTwoOwnerPasses) {
    CWOXTreeListCtrl* c = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL | 0x2);
    ASSERT_NE(c, nullptr);
    ASSERT_GE(owner.parts.size(), 2u);
    EXPECT_EQ(owner.parts[0], 1);
    EXPECT_EQ(owner.parts[1], 4);
    const RECT whole{0, 0, 200, 100};
    EXPECT_TRUE(::EqualRect(&owner.areas[0], &whole));
    for (int bar = 0; bar < 2; ++bar)
        for (int look = 0; look < 2; ++look) {
            CWOX_DIB* p = TreeListTestAccess::OwnerBarPicture(c, bar, look);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->GetWidth(), bar == 0 ? 20 : 180);
            EXPECT_EQ(p->GetHeight(), 20 + (bar == 0 ? 60 : 0));
            EXPECT_EQ(p->GetBitCount(), 24);
            EXPECT_EQ(p->GetPixel(POINT{3, 3}), look == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        }
}

TEST_F(TreeListFaderTest, FloatingModeHidesTheBarsThatAreNotNeeded) {
    // Rows fill the width, so only the vertical bar is needed: the real window loses the
    // horizontal bar's 20 pixels; part 19 tells the two extents.
    CWOXTreeListCtrl* c = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL, TLXS_FLOATING);
    ASSERT_NE(c, nullptr);
    RECT extents{}, client{};
    ASSERT_TRUE(c->GetPartRect(19, &extents));
    EXPECT_EQ(extents.right, 20);
    EXPECT_EQ(extents.bottom, 0);
    ::GetClientRect(c->m_hWnd, &client);
    EXPECT_EQ(client.bottom, 80);
    EXPECT_EQ(client.right, 200);
    // Kept with extended 0x8000.
    CWOXTreeListCtrl* kept = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL, TLXS_FLOATING | TLXS_FLOATKEEPH);
    ASSERT_TRUE(kept->GetPartRect(19, &extents));
    EXPECT_EQ(extents.right, 0);
    ::GetClientRect(kept->m_hWnd, &client);
    EXPECT_EQ(client.bottom, 100);
}

TEST_F(TreeListFaderTest, WindowRegionLeavesOutTheCornerBetweenTheBars) {
    CWOXTreeListCtrl* c = MakeWithBars(TLS_VSCROLL | TLS_HSCROLL, TLXS_CORNERREGION);
    ASSERT_NE(c, nullptr);
    ::SetWindowPos(c->m_hWnd, nullptr, 0, 0, 220, 110, SWP_NOMOVE | SWP_NOZORDER);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(c->m_hWnd, region), ERROR);
    // The corner moved with the growth: from (180 + 20, 80 + 10) to the bottom right.
    EXPECT_TRUE(::PtInRegion(region, 199, 89));
    EXPECT_FALSE(::PtInRegion(region, 200, 90));
    EXPECT_FALSE(::PtInRegion(region, 219, 109));
    EXPECT_TRUE(::PtInRegion(region, 10, 105));
    ::DeleteObject(region);
}

// Sorting compares short prefixes first; the order must stay that of lstrcmpiA for labels
// that share long prefixes, differ only in case, end early, or hold characters outside ASCII
// (a Kelvin sign lowers to "k", stray bytes sort after every character).
// An element deselected by a Ctrl-press, taken out and put into another control keeps the
// selection it gets there when the first control's selection is cleared.
TEST_F(TreeListPartsTest, AnElementMovedToAnotherControlIsLeftAloneByTheFirst) {
    CWOXTreeListCtrl* a = Make(0, 0, 0);
    CWOXTreeListCtrl* b = Make(0, 0, 0);
    ASSERT_TRUE(a && b);
    a->SetStyle(a->GetStyle() | TLS_MULTISELECT);
    TreeElement* x = a->InsertTextItem("x", TLI_ROOT, TLI_LAST);
    TreeElement* y = a->InsertTextItem("y", TLI_ROOT, TLI_LAST);
    TreeListTestAccess::Press(a, x, 0);          // x selected
    TreeListTestAccess::Press(a, x, MK_CONTROL); // and no longer
    ASSERT_EQ(x->state & TLIS_SELECTED, 0u);
    ASSERT_TRUE(a->RemoveItemQuiet(x));
    ASSERT_EQ(b->InsertExistingItem(x, TLI_ROOT, TLI_LAST), x);
    b->SelectItem(x);
    a->SelectItem(y);
    EXPECT_EQ(b->GetFirstSelectedItem(), x);
    EXPECT_EQ(a->GetFirstSelectedItem(), y);
    EXPECT_TRUE(b->DeleteItem(x));
}

TEST_F(TreeListPartsTest, SortingKeepsTheOrderOfLstrcmpiA) {
    CWOXTreeListCtrl* c = Make(0, 0, 0);
    ASSERT_NE(c, nullptr);
    const std::vector<std::string> labels = {
        "", "a", "A", "ab", "Ab\xc3\xa9", "abc", "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefgh\xc3\xa9",
        "abcdefgg", "abcdefgz", "\xe2\x84\xaa", "k", "K", "ka", "\xe2\x84\xaa" "a", "ab\xff", "ab\x7f", "ab~",
        "zzzzzzzzzz", "Zzzzzzzzza", "\xc3\xa9", "\xc3\x89", "e", "f", "abcdefgh\x01", "abcdefgh ",
        "MiXeD case", "mixed CASE", "mixed", "12", "1", "10", "2"};
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        c->DeleteAllItems();
        for (const std::string& l : labels)
            c->InsertTextItem(l.c_str(), TLI_ROOT, TLI_LAST);
        ASSERT_TRUE(c->SortChildren(TLI_ROOT, ascending, FALSE));
        std::vector<std::string> order;
        for (TreeElement* e = c->GetChildItem(TLI_ROOT); e; e = c->GetNextSiblingItem(e))
            order.push_back(e->text);
        ASSERT_EQ(order.size(), labels.size());
        for (size_t i = 1; i < order.size(); ++i) {
            const int cmp = ::lstrcmpiA(order[i - 1].c_str(), order[i].c_str());
            EXPECT_TRUE(ascending ? cmp <= 0 : cmp >= 0) << "\"" << order[i - 1] << "\" before \"" << order[i] << "\"";
        }
    }
}

} // namespace

// The paint pass shows the background picture unscaled from the window's corner and, over a
// pressed scroll button, the same place of the pressed picture. Both pictures and the expected
// pixels come from PIL.
TEST_F(TreeListPartsTest, PaintShowsTheBackgroundAndThePressedPictureUnderAPressedButton) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with PIL is needed";
    testsupport::ScopedTempDir dir;
    const std::string back = dir.file("back.bmp"), press = dir.file("press.bmp");
    // Both change along x and y, so a picture read upside down or shifted shows.
    ASSERT_EQ(
        testsupport::RunCommand(
            python +
            " -c \"from PIL import Image\n"
            "b=Image.new('RGB',(200,100)); b.putdata([(x,y*2,77) for y in range(100) for x in range(200)])\n"
            "p=Image.new('RGB',(200,100)); p.putdata([(255-x,20,250-y*2) for y in range(100) for x in "
            "range(200)])\n"
            "b.save('" +
            back + "'); p.save('" + press +
            "')\n"
            "open('" +
            back + ".rgb','wb').write(b.tobytes()); open('" + press + ".rgb','wb').write(p.tobytes())\""),
        0);
    const std::string backPixels = testsupport::ReadFileText(back + ".rgb");
    const std::string pressPixels = testsupport::ReadFileText(press + ".rgb");
    ASSERT_EQ(backPixels.size(), 200u * 100u * 3u);
    ASSERT_EQ(pressPixels.size(), backPixels.size());
    auto pil = [](const std::string& px, int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(px.data()) + (y * 200 + x) * 3;
        return (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
    };

    const RECT up{180, 0, 200, 10}, down{180, 90, 200, 100};
    struct Case {
        const char* name;
        DWORD style;
        POINT hover; // the mouse rests here
        bool press;  // and presses there
        RECT pressedRect;
    } cases[] = {
        {"no button", 0, POINT{10, 50}, false, RECT{}},
        {"hovered, not pressed", 0, POINT{190, 95}, false, RECT{}},
        {"down pressed", 0, POINT{190, 95}, true, down},
        {"up pressed", 0, POINT{190, 5}, true, up},
        {"down pressed, cached background", TLS_CACHEDBACKGROUND, POINT{190, 95}, true, down},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CWOXTreeListCtrl* c = Make(0, 0, 0, back.c_str(), press.c_str());
        ASSERT_NE(c, nullptr);
        c->SetStyle(k.style);
        const RECT area{0, 0, 180, 100};
        c->SetPartRect(3, &area);
        c->SetPartRect(7, &up);
        c->SetPartRect(8, &down);
        c->ScrollButtonMouseMove(k.hover);
        if (k.press)
            ASSERT_TRUE(c->PressScrollButton(k.hover));

        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bmp, nullptr);
        HGDIOBJ old = ::SelectObject(dc, bmp);
        c->PaintWindow(dc, RECT{0, 0, 200, 100});
        if (k.press)
            c->ReleaseScrollButton();
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const POINT pt{x, y};
                const bool inPressed = ::PtInRect(&k.pressedRect, pt);
                const uint32_t want = pil(inPressed ? pressPixels : backPixels, x, y);
                const uint32_t got = static_cast<const uint32_t*>(bits)[y * 200 + x] & 0xFFFFFF;
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " wanted "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
        ::SelectObject(dc, old);
        ::DeleteObject(bmp);
        ::DeleteDC(dc);
    }
}
