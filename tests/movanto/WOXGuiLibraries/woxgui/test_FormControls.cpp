// The skinned form controls: edit, list box, combo box with its drop-down menu, menu and tab
// control with skinned buttons; their factory registration.
#include "WOXComboBox.h"
#include "WOXControlFactory.h"
#include "WOXEdit.h"
#include "WOXGuiLibraryInit.h"
#include "WOXListBox.h"
#include "WOXMenu.h"
#include "WOXTabCtrl.h"

#include <afxwin.h>

#include "win32/messagebox.h"
#include "win32/userinject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A visible parent for the controls under test. It keeps the codes of the WM_NOTIFY messages in
// order of arrival and can veto a tab change.
class Parent : public CWnd {
public:
    bool Make() {
        return CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr) != FALSE;
    }
    // Tests declare the parent before their controls, so the controls are destructed first and
    // this runs last.
    ~Parent() override {
        if (GetSafeHwnd())
            DestroyWindow();
    }
    std::vector<UINT> notes;
    // The answer to TCN_SELCHANGING: true forbids the change of tab, false lets it go on.
    bool refuse = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
            notes.push_back(code);
            // The return value is the veto itself, so this code must not fall through to CWnd,
            // whose answer would replace it.
            if (code == TCN_SELCHANGING)
                return refuse;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(FormControls, FactoryKnowsTheControls) {
    RegisterStandInControlFactories();
    for (const char* name : {"CWOX_Edit", "CWOX_ListBox", "CWOX_ComboBox", "CWOX_TabCtrl"})
        EXPECT_TRUE(IsControlFactoryRegistered(name)) << name;
    // Made by the factory from a description, as the designer does.
    Parent parent;
    ASSERT_TRUE(parent.Make());
    WOXControlFactoryOps ops;
    // Fills ops with the functions for this type name: create makes the object, setup gives it a
    // window, destroy frees it.
    ASSERT_TRUE(FindControlFactory("CWOX_ComboBox", &ops));
    CWnd* object = ops.create();
    WOXControlDescription d;
    d.strType = "CWOX_ComboBox";
    d.rcPlacement = RECT{5, 5, 105, 200};
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 2447;
    ASSERT_TRUE(ops.setup(object, context));
    EXPECT_EQ(object->GetDlgCtrlID(), 2447);
    // The low two bits hold the combo box type. The description names no style, so the drop-down
    // list is the factory's own choice.
    EXPECT_EQ(object->GetStyle() & 0x3u, static_cast<DWORD>(CBS_DROPDOWNLIST));
    object->DestroyWindow();
    ops.destroy(object);
}

TEST(FormControls, EditFormatsAndCopiesItsText) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_Edit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &parent, 865));
    edit.SetText("Noël 2006");
    char buf[64];
    // Both sides count bytes, so the check holds however many bytes the source file's encoding
    // gives the ë.
    EXPECT_EQ(edit.GetTextBuf(buf, sizeof buf), static_cast<int>(std::strlen("Noël 2006")));
    EXPECT_STREQ(buf, "Noël 2006");
    // The formatter changes what GetTextBuf hands out: the text 25 is read as [25], four
    // characters.
    edit.SetValueFormatter([](const CString& v) { return CString("[") + v + "]"; });
    edit.SetText("25");
    struct Case {
        int size;
        int length;
        const char* text;
    } cases[] = {{64, 4, "[25]"}, {3, 2, "[2"}, {1, 0, ""}};
    // The size includes the terminator, so size 3 leaves room for "[2" and size 1 for an empty
    // string only. The result is the copied length, not the full one. Filling the buffer with x
    // first makes a missing terminator show in the comparison.
    for (const Case& c : cases) {
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(edit.GetTextBuf(buf, c.size), c.length) << c.size;
        EXPECT_STREQ(buf, c.text) << c.size;
    }
    EXPECT_EQ(edit.GetTextBuf(nullptr, 10), 0);
    EXPECT_EQ(edit.GetTextBuf(buf, 0), 0);
    CWOX_Edit windowless;
    // Without a window there is no text: the length is 0 and the buffer reads as an empty string.
    EXPECT_EQ(windowless.GetTextBuf(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");

    // The template's colours reach the DC through the reflected colour message.
    WOXEditTemplate record;
    record.dwOptions = WOXE_OPT_CUSTOMCOLORS;
    record.crText = RGB(67, 75, 85);
    record.crBackground = RGB(10, 20, 30);
    edit.ApplyTemplate(record);
    CClientDC dc(&edit);
    // An edit control asks its parent for colours, and MFC reflects the question back to the
    // control. Sending the message to the parent by hand takes that same route, and the answer is
    // the brush for the background.
    const LRESULT brush =
        parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                           reinterpret_cast<LPARAM>(edit.GetSafeHwnd()));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(::GetTextColor(dc.GetSafeHdc()), RGB(67, 75, 85));
    EXPECT_EQ(::GetBkColor(dc.GetSafeHdc()), RGB(10, 20, 30));
}

TEST(FormControls, ListBoxTakesItemHeightAndColours) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_ListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 120, 100), &parent, 2322));
    WOXListBoxTemplate record;
    record.crText = RGB(1, 2, 3);
    record.crBackground = RGB(200, 210, 220);
    record.nItemHeight = 19;
    // Unlike the edit's template above, no option is set here, and the colours and the height take
    // effect all the same.
    list.ApplyTemplate(record);
    EXPECT_EQ(list.GetItemHeight(0), 19);
    CClientDC dc(&list);
    EXPECT_NE(parent.SendMessage(WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                                 reinterpret_cast<LPARAM>(list.GetSafeHwnd())),
              0);
    EXPECT_EQ(::GetTextColor(dc.GetSafeHdc()), RGB(1, 2, 3));
}

TEST(FormControls, ComboBoxCountsWithoutSeparators) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_ComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 150, 200), &parent, 2211));
    combo.AddString("Récent 1");
    combo.AddSeparator();
    combo.AddString("Démo");
    combo.AddSeparator();
    combo.AddString("Nouveau");
    // The count includes separators, while SetCurSel and GetCurSel below skip them. The raw
    // entries are text 0, separator 1, text 2, separator 3, text 4.
    EXPECT_EQ(combo.GetCount(), 5);
    struct Case {
        int set;
        int answer;
        int raw;
        int get;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 2, 1}, {2, 2, 4, 2}, {3, CB_ERR, 4, 2}, {-1, -1, -1, -1}};
    // Selecting 1 lands on raw entry 2, and 2 lands on raw entry 4. There is no fourth text, so 3
    // answers CB_ERR and leaves raw entry 4 selected; -1 clears the selection. The qualified
    // CComboBox call reads the raw index past the override.
    for (const Case& c : cases) {
        EXPECT_EQ(combo.SetCurSel(c.set), c.answer) << c.set;
        EXPECT_EQ(combo.CComboBox::GetCurSel(), c.raw) << c.set;
        EXPECT_EQ(combo.GetCurSel(), c.get) << c.set;
    }
    combo.CComboBox::SetCurSel(1); // a separator chosen by other means counts as none
    EXPECT_EQ(combo.GetCurSel(), -1);
    // DeleteString takes the raw index, so this removes the first separator. Démo moves from 2 to
    // 1 and the second separator from 3 to 2.
    combo.DeleteString(1); // separators move with their entries
    EXPECT_FALSE(combo.IsSeparator(1));
    EXPECT_TRUE(combo.IsSeparator(2));
    combo.ResetContent();
    EXPECT_FALSE(combo.IsSeparator(0));
    // A drop-down list has no edit child, so the combo box shows the text itself.
    EXPECT_EQ(combo.GetTextWindow(), &combo);
}

// Notes the index of each entry offered for drawing. With claim set it paints the entry blue and
// returns true, which keeps the menu from drawing it; with claim cleared it only watches and the
// menu draws.
struct DrawEvents : CWOX_MenuListener {
    std::vector<int> drawn;
    bool claim = true;
    bool OnMenuDrawItem(const CWOX_Sender&, int index, UINT, CDC* dc, const CRect& rect) override {
        drawn.push_back(index);
        if (claim)
            dc->FillSolidRect(&rect, RGB(0, 0, 255));
        return claim;
    }
};

TEST(FormControls, MenuEntriesStyleAndDrawListener) {
    CWOX_Menu menu;
    menu.AppendItem(100, "Projet 1");
    menu.AppendSeparator();
    menu.AppendItem(101, "Projet 2", MF_STRING | MF_GRAYED);
    // The failed load must not empty the menu, which the count of three confirms.
    EXPECT_FALSE(menu.LoadFromResource(59999, nullptr)); // no such menu: the entries stay
    ASSERT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetItem(1)->nFlags, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(menu.GetItem(3), nullptr);
    EXPECT_EQ(menu.GetItem(-1), nullptr);

    WOXMenuTemplate style;
    style.crBkg = RGB(12, 34, 56);
    style.crText = RGB(200, 200, 200);
    // The second argument selects which parts of the style are taken over, so a caller can change
    // the flags and keep the colours, or the reverse.
    menu.ApplyStyle(style, CWOX_Menu::kStyleFlags); // colours not selected: kept
    EXPECT_NE(menu.GetStyle().crBkg, RGB(12, 34, 56));
    menu.ApplyStyle(style, CWOX_Menu::kStyleColours);
    EXPECT_EQ(menu.GetStyle().crBkg, RGB(12, 34, 56));

    HDC screen = ::GetDC(nullptr);
    CDC mem;
    mem.Attach(::CreateCompatibleDC(screen));
    // The bitmap is made for the screen's DC: a fresh memory DC holds a one-pixel monochrome
    // bitmap, and one compatible with that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 20);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), bitmap);
    DrawEvents events;
    menu.GetListeners().AddListenerWithMask(&events, 0);
    menu.DrawItem(0, &mem, CRect(0, 0, 100, 20), false);
    EXPECT_EQ(mem.GetPixel(50, 1), RGB(0, 0, 255)); // the listener drew
    events.claim = false;
    menu.DrawItem(2, &mem, CRect(0, 0, 100, 20), false);
    // The right edge in the second row lies clear of the text, so the pixel shows plain
    // background.
    EXPECT_EQ(mem.GetPixel(99, 1), RGB(12, 34, 56)); // the menu drew its background
    // An index past the end and a null DC are dropped before the listener is asked, so drawn keeps
    // just 0 and 2.
    menu.DrawItem(7, &mem, CRect(0, 0, 100, 20), false);
    menu.DrawItem(0, nullptr, CRect(0, 0, 100, 20), false);
    EXPECT_EQ(events.drawn, (std::vector<int>{0, 2}));
    // events was declared after menu and is destroyed before it, so its pointer must leave the
    // listener list first.
    menu.GetListeners().RemoveListener(&events);
    ::SelectObject(mem.GetSafeHdc(), old);
    ::DeleteObject(bitmap);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0u); // no owner: nothing shown
}

// An owner-drawn popup (the style's default flags): the menu measures and draws its own entries
// while the keys move through it; the entries keep their texts for the answer hook; without
// TPM_RETURNCMD the choice reaches the owner as a command. A style without the flag gives the
// platform's own entries.
TEST(FormControls, OwnerDrawnPopupMeasuresAndDrawsItsEntries) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_Menu menu;
    menu.AppendItem(100, "Projet 1");
    menu.AppendSeparator();
    menu.AppendItem(101, "Projet 2");
    WOXMenuTemplate style;
    style.rcItemMargins = RECT{6, 2, 4, 3};
    // Without a second argument the whole style is applied, its flags included.
    menu.ApplyStyle(style);
    ASSERT_TRUE(menu.GetStyle().dwFlags & WOXM_FLG_OWNERDRAW);
    DrawEvents events;
    events.claim = false;
    menu.GetListeners().AddListenerWithMask(&events, 0);
    // The keys are queued ahead because TrackPopupMenu does not return until a choice is made. The
    // first Down reaches entry 0, the second skips the separator to entry 2, and Return picks it:
    // command 101.
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_DOWN, true);
    win32::InjectKey(VK_RETURN, true);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &parent), 101u);
    // Entries may be redrawn as the highlight moves, so the test looks for an index and not for an
    // exact sequence.
    EXPECT_NE(std::find(events.drawn.begin(), events.drawn.end(), 0), events.drawn.end());
    EXPECT_NE(std::find(events.drawn.begin(), events.drawn.end(), 2), events.drawn.end());
    EXPECT_EQ(std::find(events.drawn.begin(), events.drawn.end(), 1), events.drawn.end()) << "separators stay the platform's";

    CClientDC dc(&parent);
    SIZE text{};
    LOGFONT standard = GetDefaultLogFont();
    // A negative height asks for the character height without the font's internal leading. This
    // builds the font the menu is expected to measure with.
    standard.lfHeight = -style.nTextHeight;
    HFONT expected = ::CreateFontIndirectA(&standard);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), expected);
    ::GetTextExtentPoint32A(dc.GetSafeHdc(), "Projet 1", 8, &text);
    ::SelectObject(dc.GetSafeHdc(), old);
    ::DeleteObject(expected);
    // The margins are added to the text: 6 + 4 across and 2 + 3 down. The height starts from the
    // larger of the measured text and the style's text height; an index past the end measures as
    // nothing.
    const CSize size = menu.MeasureItem(0, &dc);
    EXPECT_EQ(size.cx, text.cx + 10);
    EXPECT_EQ(size.cy, std::max<LONG>(text.cy, style.nTextHeight) + 5);
    EXPECT_EQ(menu.MeasureItem(5, &dc), CSize(0, 0));

    std::vector<std::string> offered;
    // The hook answers the menu in place of a user. Answer 1 picks the first entry, Projet 1, and
    // offered keeps the texts shown, without the separator. It captures a local by reference, so
    // the former hook is put back before the test ends.
    win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        if (q.kind == "Menu")
            offered = q.buttons;
        return q.kind == "Menu" ? 1 : q.defaultAnswer;
    });
    // Without TPM_RETURNCMD the result only says that the call succeeded; the chosen command is
    // queued for the owner, where the loop below fetches it.
    EXPECT_EQ(menu.TrackPopupMenu(0, 20, 20, &parent), 1u);
    MSG msg;
    UINT command = 0;
    while (::PeekMessageA(&msg, parent.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
        command = LOWORD(msg.wParam);
    EXPECT_EQ(command, 100u);
    EXPECT_EQ(offered, (std::vector<std::string>{"Projet 1", "Projet 2"}));
    events.drawn.clear();
    // Only the flags are replaced. With owner drawing off, the listener is not called for any
    // entry.
    style.dwFlags = 0;
    menu.ApplyStyle(style, CWOX_Menu::kStyleFlags);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &parent), 100u);
    EXPECT_TRUE(events.drawn.empty());
    win32::SetAnswerHook(std::move(previous));
    menu.GetListeners().RemoveListener(&events);
}

// An entry drawn by the menu: the background and text in the style's colours (selected, normal,
// greyed), the ink inside the margins.
TEST(FormControls, MenuEntryDrawsInTheStylesColoursWithinItsMargins) {
    CWOX_Menu menu;
    menu.AppendItem(100, "Projet");
    menu.AppendItem(101, "Projet", MF_STRING | MF_GRAYED);
    WOXMenuTemplate style;
    style.crBkg = RGB(10, 20, 30);
    style.crSelBkg = RGB(40, 50, 60);
    style.crText = RGB(250, 0, 0);
    style.crSelText = RGB(0, 250, 0);
    style.rcItemMargins = RECT{12, 3, 5, 3};
    style.nTextHeight = style.nSelTextHeight = 14;
    menu.ApplyStyle(style);
    HDC screen = ::GetDC(nullptr);
    CDC mem;
    mem.Attach(::CreateCompatibleDC(screen));
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 120, 24);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(mem.GetSafeHdc(), bitmap);
    // A greyed entry takes its ink from crUnset, which this test leaves at the template's default.
    struct Case {
        int index;
        bool selected;
        COLORREF background, ink;
    } cases[] = {{0, false, style.crBkg, style.crText},
                 {0, true, style.crSelBkg, style.crSelText},
                 {1, false, style.crBkg, style.crUnset}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.selected);
        menu.DrawItem(c.index, &mem, CRect(0, 0, 120, 24), c.selected);
        // The box of inked pixels starts inside out, so the first one found sets all four edges.
        // With no ink it stays empty and the count check fails.
        int inked = 0, left = 120, right = -1, top = 24, bottom = -1;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 120; ++x) {
                const COLORREF p = mem.GetPixel(x, y);
                // Whatever differs from the background counts as ink, blended edges of smoothed
                // letters included.
                if (p == c.background)
                    continue;
                ++inked;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        EXPECT_GT(inked, 20);
        EXPECT_GE(left, 12);
        // The margins are 12 left, 3 top, 5 right and 3 bottom, so the ink must lie in columns 12
        // to 114 and rows 3 to 20.
        EXPECT_LT(right, 120 - 5);
        EXPECT_GE(top, 3);
        EXPECT_LT(bottom, 24 - 3);
        // Smoothing may blend most of the ink, so one pixel of the pure text colour is enough to
        // prove which colour was used.
        int exact = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                exact += mem.GetPixel(x, y) == c.ink;
        EXPECT_GT(exact, 0) << "the text's own colour is drawn";
    }
    ::SelectObject(mem.GetSafeHdc(), old);
    ::DeleteObject(bitmap);
}

// Counts the paint calls and keeps the rectangle of the last one.
struct PaintEvents : CWOX_TabCtrlListener {
    int paints = 0;
    CRect last;
    void OnPaintTabArea(const CWOX_Sender&, CDC*, const CRect& rect) override {
        ++paints;
        last = rect;
    }
};

TEST(FormControls, TabButtonsFollowTheSelectionAndAskTheParent) {
    Parent parent;
    ASSERT_TRUE(parent.Make());
    CWOX_TabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 260), &parent, 3000));
    tabs.SetTabOptions(CWOX_TabCtrl::kOptSkinnedButtons | CWOX_TabCtrl::kOptButtonShowsText);
    const char* names[] = {"Lecture", "Dossiers", "Options"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs.InsertTab(i, names[i]), i);
        ASSERT_NE(tabs.CreateTabButton(i, 4845 + i, nullptr), nullptr);
    }
    // There are tabs 0 to 2 only, and a button needs its tab.
    EXPECT_EQ(tabs.CreateTabButton(3, 4848, nullptr), nullptr);
    CString text;
    tabs.GetTabButton(1)->GetWindowText(text);
    EXPECT_EQ(text, "Dossiers");
    EXPECT_EQ(tabs.GetTabButton(2)->GetDlgCtrlID(), 4847);
    // One digit per button in tab order, so "010" means that the second button alone is checked.
    auto checks = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += tabs.GetTabButton(i)->GetCheck() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(checks(), "100");
    tabs.SetCurSel(1);
    EXPECT_EQ(checks(), "010");
    EXPECT_TRUE(parent.notes.empty()); // silent, as the system control

    // A click on the third button selects its tab with the notifications.
    CWOX_UniButton* third = tabs.GetTabButton(2);
    // The click acts as a user's choice: the parent is asked with TCN_SELCHANGING first and told
    // with TCN_SELCHANGE after the change, unlike SetCurSel above.
    third->SimulateClick();
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(checks(), "001");
    EXPECT_EQ(parent.notes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    // A refusing parent keeps the selection and the buttons.
    parent.notes.clear();
    parent.refuse = true;
    // The veto comes before the change, so no TCN_SELCHANGE follows, and the clicked button must
    // not stay checked.
    tabs.GetTabButton(0)->SimulateClick();
    EXPECT_EQ(tabs.GetCurSel(), 2);
    EXPECT_EQ(checks(), "001");
    EXPECT_EQ(parent.notes, (std::vector<UINT>{TCN_SELCHANGING}));

    // The listeners paint the area.
    PaintEvents paint;
    tabs.GetListeners().AddListenerWithMask(&paint, 0);
    tabs.Invalidate();
    // Forces the paint now, without a message loop. The system may ask for further paints, so the
    // count is only given a lower bound.
    tabs.UpdateWindow();
    EXPECT_GE(paint.paints, 1);
    EXPECT_EQ(paint.last, CRect(0, 0, 380, 260));
    tabs.GetListeners().RemoveListener(&paint);
    // Deleting a tab takes its button along.
    EXPECT_TRUE(tabs.DeleteItem(0));
    // The remaining buttons move down with their tabs, so button 0 now carries the second name.
    EXPECT_EQ(tabs.GetButtonCount(), 2);
    tabs.GetTabButton(0)->GetWindowText(text);
    EXPECT_EQ(text, "Dossiers");
}

} // namespace
