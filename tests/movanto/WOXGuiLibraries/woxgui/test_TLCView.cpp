// The tree-list view, its items and drop container, and the list box over it: creation,
// colours (checked against python3 configparser), modes, column lists (read back by python3),
// item operations, selection by mouse, hierarchical check boxes, sorting, the column menu and
// the drawing of rows.
#include "WOXTLCBaseListbox.h"
#include "WOXTLCView.h"
#include "WOXTLCViewItem.h"
#include "WOXTreeListCtrl.h"
#include "WOXTreeListTemplate.h"

#include <win32/present.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// An item with a comment and column texts.
class Row : public CWOX_WOXTLCViewItem {
public:
    // The deleted flag belongs to the caller and must outlive the row, because the destructor
    // writes to it. Without a flag the row dies silently.
    explicit Row(const std::string& text, bool* deleted = nullptr) : m_deleted(deleted) {
        SetText(text.c_str());
    }
    ~Row() override {
        if (m_deleted)
            *m_deleted = true;
    }
    // The text is built from the column number ("c12" for column 12) and held in m_column. The
    // returned pointer is therefore good until the next call on the same row, whichever column
    // that call asks for.
    const char* GetColumnTextData(int column) override {
        m_column = "c" + std::to_string(column);
        return m_column.c_str();
    }

private:
    bool* m_deleted;
    std::string m_column;
};

// Parent window for the list boxes. It records the notification code, the high word of wParam, of
// each WM_COMMAND it gets and then passes the message on, so default handling is unchanged.
class Owner : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            commands.push_back(HIWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> commands;
};

// Keeps the causes in the order of the calls. Tests compare the whole vector, so a surplus
// notification fails as surely as a missing one.
struct SelectionLog : CWOX_WOXTLCBaseListboxListener {
    void OnSelectionChanged(const CWOX_Sender&, int cause) override { causes.push_back(cause); }
    std::vector<int> causes;
};

// One line per column as id|width|title, in the order shown on screen and not in index order. A
// null header gives an empty string, the same as a header without columns.
std::string HeaderDump(CHeadCtrlEx* header) {
    std::ostringstream out;
    const int count = header ? header->GetItemCount() : 0;
    // A header control answers -1 when the count fails. The max keeps that from turning into a
    // huge size_t; the loops below then do nothing.
    std::vector<int> order(static_cast<size_t>(std::max(0, count)));
    if (count > 0)
        ::SendMessageA(header->m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(count),
                       reinterpret_cast<LPARAM>(order.data()));
    for (int i = 0; i < count; ++i) {
        // The zeroed buffer is one byte longer than cchTextMax, so the text stays terminated even
        // when it fills the 299 characters.
        char text[300] = {};
        HDITEMA hd{};
        hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        hd.pszText = text;
        hd.cchTextMax = 299;
        // The order array maps a display position to an item index. With {0, 1, 4, 2, 3} the third
        // line printed is item 4.
        header->GetItem(order[static_cast<size_t>(i)], &hd);
        out << hd.lParam << '|' << hd.cxy << '|' << text << '\n';
    }
    return out.str();
}

// Changes the thread's keyboard state table, where bit 0x80 means that the key is down. The other
// keys keep what was read. The state stays in force after the call, so whoever sets a modifier has
// to clear it again.
void SetModifiers(bool ctrl, bool shift) {
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

// Gives each test a fresh list box with id 77 inside a visible owner, and the borrowed pointers to
// its view and control. A fatal failure in SetUp skips the test body, but TearDown still runs.
class ListboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        // The four numbers are edges and not a size: 10 to 410 and 10 to 310 make a box of 400 by
        // 300. Zero means success.
        ASSERT_EQ(box.CreateListbox(&owner, 77, 10, 10, 410, 310), 0);
        view = box.GetView();
        ASSERT_NE(view, nullptr);
        control = view->GetControl();
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        // Repeated here because a test that stops at an ASSERT may leave a modifier pressed, which
        // would change the clicks of the next test.
        SetModifiers(false, false);
        // The child window goes before its parent.
        box.DestroyWindow();
        owner.DestroyWindow();
    }
    // Three levels: a (a1 (a1x, a1y), a2), b, c (c1).
    void BuildTree() {
        // Null as the third argument of InsertItem appends the item after its siblings, so the
        // order of these calls is the order in the tree. The list box takes over the new row.
        auto add = [&](const char* name, Row* parent) {
            auto* r = new Row(name);
            box.InsertItem(r, parent, nullptr);
            rows.push_back(r);
            return r;
        };
        Row* a = add("a", nullptr);
        Row* a1 = add("a1", a);
        add("a1x", a1);
        add("a1y", a1);
        add("a2", a);
        add("b", nullptr);
        Row* c = add("c", nullptr);
        add("c1", c);
        // Null stands for the root here, so the whole tree is opened. The range selection, focus
        // moves and row rectangles in the tests count on the children being visible.
        view->ExpandItem(nullptr, TRUE, TRUE);
    }
    // The live item of that text.
    Row* Find(const char* name) {
        // Walks the live tree depth first and answers the first exact, case-sensitive match, or
        // null. It does not use rows, whose pointers are left in place when the box deletes an
        // item. The cast holds because the fixture's trees contain nothing but Row objects.
        for (CWOX_WOXTLCViewItem* i = view->GetFirstChildItem(nullptr); i; i = view->GetNextItem(i)) {
            std::string t;
            i->GetText(&t);
            if (t == name)
                return static_cast<Row*>(i);
        }
        return nullptr;
    }
    // Joins the item texts with blanks, starting from whichever view method is passed. The flag
    // picks the matching way to step on: with a selected start it has to be true, or the walk
    // would continue through unselected items.
    std::string Names(CWOX_WOXTLCViewItem* (CWOX_WOXTLCView::*first)(), bool selectedOnly) {
        std::string s;
        for (CWOX_WOXTLCViewItem* i = (view->*first)(); i;
             i = selectedOnly ? view->GetNextSelectedItem(i) : view->GetNextItem(i)) {
            std::string t;
            i->GetText(&t);
            s += (s.empty() ? "" : " ") + t;
        }
        return s;
    }
    std::string Selected() { return Names(&CWOX_WOXTLCView::GetFirstSelectedItem, true); }
    // Builds the record that a mouse notification carries. Its items field points at the caller's
    // slot and not at a copy, so the slot must live as long as the record is in use. A null item
    // gives a count of 0, which is a press on empty space.
    tagsTLCNItemsData Press(CWOX_WOXTLCViewItem* item, TreeElement** slot) {
        tagsTLCNItemsData r;
        *slot = item ? item->GetElement() : nullptr;
        r.count = item ? 1 : 0;
        r.items = slot;
        r.x = 5000;
        r.y = 5000; // no check box there
        return r;
    }
    // SendMessage returns after the box has handled the message, so both the press and the release
    // see the modifiers before they are cleared.
    void Click(CWOX_WOXTLCViewItem* item, bool ctrl, bool shift) {
        SetModifiers(ctrl, shift);
        TreeElement* slot = nullptr;
        tagsTLCNItemsData r = Press(item, &slot);
        ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONDOWN, reinterpret_cast<LPARAM>(&r));
        ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONUP, reinterpret_cast<LPARAM>(&r));
        SetModifiers(false, false);
    }

    // Declared before the box, so it is destroyed after it: members go in reverse order.
    Owner owner;
    CWOX_WOXTLCBaseListbox box;
    // Borrowed from the box in SetUp, as is the control from the view. The fixture does not delete
    // either.
    CWOX_WOXTLCView* view = nullptr;
    CWOXTreeListBaseV1_16* control = nullptr;
    std::vector<Row*> rows; // owned by the list box
};

} // namespace

// ---- items, drop container, library settings ----------------------------------------------------

TEST(TLCViewItem, DefaultsOfAnItemThatOverridesNothing) {
    CWOX_WOXTLCViewItem item;
    EXPECT_EQ(item.GetTextFormat(), static_cast<UINT>(DT_END_ELLIPSIS));
    int w = 0, h = 0;
    item.GetPictureSize(&w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    // The base item draws nothing and answers FALSE, so the null device context is of no
    // consequence.
    RECT used{};
    EXPECT_FALSE(item.DrawPicture(nullptr, 0, 0, 10, 10, 0, &used));
    EXPECT_TRUE(item.MayHaveChildren());
    BOOL checked = FALSE;
    EXPECT_TRUE(item.WantsCheckBox(&checked));
    char buffer[8] = "xxxxxxx";
    EXPECT_FALSE(item.GetColumnText(3, buffer, sizeof buffer)); // no text
    Row row("r");
    // The x makes the next check mean something: the string can be empty afterwards only if the
    // call wrote the terminator.
    buffer[0] = 'x';
    EXPECT_TRUE(row.GetColumnText(3, buffer, 1));
    EXPECT_STREQ(buffer, ""); // size 1: the terminator only
    // The size includes the terminator. "c12" needs 4 bytes, so 3 bytes leave room for "c1".
    EXPECT_TRUE(row.GetColumnText(12, buffer, 3));
    EXPECT_STREQ(buffer, "c1");
    EXPECT_EQ(item.SendNotify(1, 2), 0); // no list box yet
}

// Release answers the remaining count: 2 after AddRef, then 1, then 0. The last call gives up the
// reference the list box had, and the pointer must not be used after it.
TEST_F(ListboxTest, DropContainerCountsReferencesAndWalksItsItems) {
    BuildTree();
    // The record names tree elements, while the container hands back the items behind them. The
    // array is local and has to stay alive for the call.
    TreeElement* elements[3] = {Find("a")->GetElement(), Find("b")->GetElement(), Find("c")->GetElement()};
    tagsTLCNItemsData record;
    record.count = 3;
    record.items = elements;
    record.x = 11;
    record.y = 12;
    CWOX_WOXTLCDropContainer* drop = box.CreateDropContainer(&record);
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetRefCount(), 1); // the list box's reference
    // The source id is the control id that SetUp gave to CreateListbox.
    EXPECT_EQ(drop->GetSourceId(), 77u);
    EXPECT_EQ(drop->GetFirstItem(), Find("a"));
    EXPECT_EQ(drop->GetNextItem(Find("a")), Find("b"));
    EXPECT_EQ(drop->GetNextItem(Find("a1")), nullptr); // not in the container
    // Takes b out of the container alone; the walk then steps from a to c.
    drop->RemoveItem(Find("b"));
    EXPECT_EQ(drop->GetNextItem(Find("a")), Find("c"));
    EXPECT_EQ(drop->GetNextItem(Find("c")), nullptr);
    EXPECT_EQ(drop->AddRef(), 2);
    EXPECT_EQ(drop->Release(), 1);
    EXPECT_EQ(drop->Release(), 0); // deleted
}

// These settings are shared by the whole process. Each part saves what it finds and puts it back,
// because other tests in the same run depend on the start values.
TEST(TLCViewItem, LibraryWideSettingsAnswerTheirPreviousValue) {
    // A setter answers the value it replaces, so every check looks at the call before it: the
    // second call answers the FALSE set here, and the third answers TRUE while it restores the
    // start value.
    const BOOL animations = EnableButtonAnimations(FALSE);
    EXPECT_FALSE(EnableButtonAnimations(TRUE));
    EXPECT_TRUE(EnableButtonAnimations(animations));
    const BOOL vista = EnableVistaStyle(TRUE);
    EXPECT_TRUE(EnableVistaStyle(vista));
    LOGFONT saved{};
    GetDefaultLogFont(&saved);
    LOGFONT font = saved;
    // A height that differs from the initial 10, so reading 33 back proves that the record was
    // stored and that the two null calls changed nothing.
    font.lfHeight = 33;
    SetDefaultLogFont(&font);
    SetDefaultLogFont(nullptr); // ignored
    GetDefaultLogFont(nullptr); // ignored
    LOGFONT back{};
    GetDefaultLogFont(&back);
    EXPECT_EQ(back.lfHeight, 33);
    // Restored before the initial values are checked. The checks read the saved copy, so they do
    // not depend on this call.
    SetDefaultLogFont(&saved);
    // The initial record (the start-up may have changed the character set only).
    EXPECT_STREQ(saved.lfFaceName, "Arial");
    EXPECT_EQ(saved.lfHeight, 10);
    EXPECT_EQ(saved.lfWeight, FW_NORMAL);
    EXPECT_EQ(saved.lfQuality, ANTIALIASED_QUALITY);
    // The ANSI layout: five 4-byte fields are 20 bytes, eight single bytes make 28, and a face
    // name of 32 characters makes 60. The wide-character layout would be 92.
    EXPECT_EQ(sizeof(LOGFONT), 60u);
}

// ---- creation -----------------------------------------------------------------------------------

TEST_F(ListboxTest, CreatedWithoutSkinTakesTheSystemColoursWithOpaqueSelection) {
    EXPECT_EQ(view->GetColour(TLCV_COL_TEXT), ::GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(view->GetColour(TLCV_COL_BKG), ::GetSysColor(COLOR_WINDOW));
    // A system colour has 0 in its top byte, where the view keeps the alpha of a selection band.
    // The view must fill in 255, otherwise the band would compare as fully transparent.
    EXPECT_EQ(view->GetColour(TLCV_COL_SELBKG), (::GetSysColor(COLOR_HIGHLIGHT) & 0xFFFFFF) | 0xFF000000u);
    EXPECT_EQ(view->GetColour(TLCV_COL_SELPASSIVE) >> 24, 255u);
    EXPECT_EQ(view->GetColour(TLCV_COL_SELTEXT), ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    // GetColour answers the last bit set in its order (0x40 comes after 0x1000).
    EXPECT_EQ(view->GetColour(TLCV_COL_LINE | TLCV_COL_ALTBKG), view->GetColour(TLCV_COL_LINE));
    // An empty mask matches no colour, and the answer is 0.
    EXPECT_EQ(view->GetColour(0), 0u);
    EXPECT_EQ(view->GetViewMode(), 1);
    EXPECT_TRUE(view->IsActive());
    EXPECT_EQ(view->GetColumnIds(), "0,1");
    // The name column starts 20 pixels narrower than the box: 400 gives 380 here, and the 300
    // pixel box in the column menu test gives 280.
    EXPECT_EQ(view->GetColumnWidths(), "1,380");
    EXPECT_EQ(view->GetColumnTitles(), "\"\",\"Name\"");
    // A second CreateListbox makes no second window or view.
    HWND window = box.m_hWnd;
    // Any non-zero answer will do. What matters is that the existing window and view stay as they
    // were, since the fixture and others hold pointers to them.
    EXPECT_NE(box.CreateListbox(&owner, 77, 0, 0, 100, 100), 0);
    EXPECT_EQ(box.m_hWnd, window);
    EXPECT_EQ(box.GetView(), view);
    // Run-time class: creatable by its class name's record.
    CObject* made = RUNTIME_CLASS(CWOX_WOXTLCBaseListbox)->CreateObject();
    // CreateObject answers a heap object that the caller deletes. This one has no window, so it
    // also shows that construction and destruction work without one.
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, "CWOX_WOXTLCBaseListbox");
    delete made;
}

TEST(TLCView, AControlOfAnotherInterfaceIsRefusedWithTheBox) {
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // Collects the text of each message box that the hook answers, so the test can check both the
    // wording and that there was exactly one.
    std::vector<std::string> asked;
    // The hook replies in place of a user, so no message box waits for a click. The lambda holds a
    // reference to asked and must be taken out before that vector dies.
    auto previousHook = win32::SetAnswerHook([&](const win32::Question& q) {
        asked.push_back(q.text);
        return IDOK;
    });
    // A factory that answers null plays the part of an unusable control. The factory is global, so
    // the previous one is kept for putting back.
    auto previous = SetTLCViewControlFactory([](CWnd*, const RECT&) -> CWOXTreeListBase* { return nullptr; });
    CWOX_WOXTLCView view;
    EXPECT_EQ(view.Create(&owner, 0, 0, 100, 100, 0, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(view.GetControl(), nullptr);
    // Both hooks are restored before the next ASSERT. An early return there would otherwise leave
    // them in place for the tests that follow.
    SetTLCViewControlFactory(previous);
    win32::SetAnswerHook(previousHook);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Incompatible DLL Version! WOXTLC not instantiated.");
    // Everything then answers nothing.
    EXPECT_EQ(view.GetStyle(), 0u);
    EXPECT_FALSE(view.AddItem(nullptr));
    EXPECT_EQ(view.GetItemCount(), -1);
    owner.DestroyWindow();
}

// Every form of a skin colour key, read by the view and by python3 configparser with the rule:
// up to four numbers separated by ","; missing numbers 0; an absent (or empty) key keeps the
// colour; the selection bands take alpha (0 = 255) and start as the text colour, the selected
// text starts as the background colour.
TEST(TLCView, SkinColoursEqualPythonConfigparser) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    // The forms cover missing, surplus, blank, negative and oversized numbers as well as trailing
    // text. " 7 , x8,9,300" reads as 7, 0, 9 and 300, and the last keeps its low byte, 44.
    // "12junk,3" reads as 12, 3, 0, 0, so as a band colour its alpha 0 becomes 255.
    const std::vector<std::string> forms = {"10,20,30",  "10,20,30,128", "10,20,30,0",    "10,20",
                                            "",          "junk",         " 7 , x8,9,300", "-1,256,65535,255",
                                            "1,2,3,4,5", "12junk,3"};
    // The same order as the masks further down and as the colours joined in the script. A change
    // to one of the three has to be made in the others.
    const char* keys[] = {"TextCol",   "BkgCol",           "CmtCol",   "LineCol",
                          "SelBkgCol", "SelPassiveBkgCol", "SelTxtCol"};
    std::ostringstream ini;
    // The fixed seed produces the same sections in every run, so a reported section can be
    // reproduced.
    std::mt19937 rng(45);
    const int sections = 12;
    for (int s = 0; s < sections; ++s) {
        ini << "[S" << s << "]\n";
        for (const char* key : keys) {
            // There is one more outcome than there are forms. With ten forms f runs from 0 to 10,
            // and 10 leaves the key out, which is a different case from the empty string among the
            // forms.
            const size_t f = rng() % (forms.size() + 1);
            if (f == forms.size())
                continue; // absent
            ini << key << "=" << forms[f] << "\n";
        }
    }
    const std::string iniPath = dir.file("skin.ini");
    testsupport::WriteFileText(iniPath, ini.str());
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    std::ostringstream ours;
    // Masks in key order, which is not numeric order. 0x10, the selected text, comes last, and the
    // loop below uses it to end the line.
    const UINT masks[] = {0x1, 0x2, 0x4, 0x40, 0x8, 0x20, 0x10};
    for (int s = 0; s < sections; ++s) {
        // A new view for each section, so an absent key falls back to the initial colour and not
        // to the one left by the section before.
        CWOX_WOXTLCView view;
        const std::string section = "S" + std::to_string(s);
        ASSERT_EQ(view.Create(&owner, 0, 0, 200, 200, 0, 0, 0, section.c_str(), iniPath.c_str()), 0);
        for (UINT m : masks)
            ours << view.GetColour(m) << (m == 0x10 ? "\n" : " ");
    }
    owner.DestroyWindow();
    testsupport::WriteFileText(dir.file("ours.txt"), ours.str());
    // Works out the seven colours of each section from the ini file alone and compares them with
    // our line of the same number. The first difference is printed and ends the script with status
    // 1, which is what fails the test.
    const std::string script = R"PY(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1])
def nums(text):
    out = []
    fields = text.split(',')
    for i in range(4):
        if i >= len(fields):
            out.append(0); continue
        f = fields[i].lstrip(' \t'); neg = False; v = 0; j = 0
        if f[:1] in '+-':
            neg = f[0] == '-'; j = 1
        while j < len(f) and f[j].isdigit():
            v = min(v * 10 + int(f[j]), 0x7FFFFFF); j += 1
        out.append(-v if neg else v)
    return out
def colour(v, alpha):
    c = (v[0] & 255) | ((v[1] & 255) << 8) | ((v[2] & 255) << 16)
    if alpha:
        a = v[3] & 255
        c |= (a if a else 255) << 24
    return c
lines = open(sys.argv[2]).read().split('\n')
for s in range(int(sys.argv[3])):
    sec = cp['S%d' % s]
    def get(key, default, alpha=False):
        value = sec.get(key, '')
        return colour(nums(value), alpha) if value != '' else default
    text = get('TextCol', 0xFFFFFF); bkg = get('BkgCol', 0x9B3700)
    cmt = get('CmtCol', 0x525252); line = get('LineCol', 0x787878)
    sel = get('SelBkgCol', text | 0xFF000000, True)
    passive = get('SelPassiveBkgCol', text | 0xFF000000, True)
    seltext = get('SelTxtCol', bkg)
    want = ' '.join(str(x) for x in (text, bkg, cmt, line, sel, passive, seltext))
    if lines[s] != want:
        print('section S%d: ours %s python %s' % (s, lines[s], want)); sys.exit(1)
print('ok')
)PY";
    testsupport::WriteFileText(dir.file("check.py"), script);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("check.py") + " " + iniPath + " " +
                                          dir.file("ours.txt") + " " + std::to_string(sections),
                                      &out),
              0)
        << out << ini.str();
}

// ---- modes, layout, columns ---------------------------------------------------------------------

TEST_F(ListboxTest, ModesKeepTheColumnSetAndAnUnknownModeIsStoredAsZero) {
    view->SetViewMode(2);
    ASSERT_NE(view->GetHeader(), nullptr);
    EXPECT_EQ(HeaderDump(view->GetHeader()), "0|1|\n1|380|Name\n");
    HDITEMA hd{};
    // A writable array, because pszText is a char* and can't take a string literal.
    char title[] = "Size";
    hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
    hd.cxy = 90;
    hd.pszText = title;
    hd.lParam = 7;
    EXPECT_EQ(view->InsertColumn(2, &hd), 2);
    // Mode 0 removes the header window, so the column lists must now come from the view's own
    // record. The inserted column 7 is the proof that the record was brought up to date before the
    // header went.
    view->SetViewMode(0);
    EXPECT_EQ(view->GetHeader(), nullptr);
    EXPECT_EQ(view->GetColumnIds(), "0,1,7");
    EXPECT_EQ(view->GetColumnTitles(), "\"\",\"Name\",\"Size\"");
    EXPECT_EQ(view->InsertColumn(0, &hd), -1); // no header
    // A new header is built from the kept set, with the width and title of column 7 intact.
    view->SetViewMode(3);
    EXPECT_EQ(HeaderDump(view->GetHeader()), "0|1|\n1|380|Name\n7|90|Size\n");
    EXPECT_NE(view->GetStyle() & TLS_HEADER, 0u);
    // Mode 9 is shown and kept as mode 0, and its rows are painted.
    view->SetViewMode(9);
    EXPECT_EQ(view->GetViewMode(), 0);
    EXPECT_EQ(view->GetStyle() & TLS_HEADER, 0u);
    Row row("x");
    // A memory device context is enough: the check is that painting in the replaced mode succeeds,
    // not what it looks like. The row is passed by pointer and does not have to be in the tree.
    HDC dc = ::CreateCompatibleDC(nullptr);
    EXPECT_EQ(view->DrawItem(dc, RECT{0, 0, 50, 17}, 0, &row), 0);
    ::DeleteDC(dc);
}

// SaveColumns after inserting, moving and resizing; python3 reads the three lists with their
// quoting back to the header's items; RestoreColumns of python-made lists (unequal lengths, a
// missing quote, a title over 255 characters) rebuilds the header python expects.
TEST_F(ListboxTest, ColumnListsRoundTripThroughPython) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    view->SetViewMode(2);
    CHeadCtrlEx* header = view->GetHeader();
    ASSERT_NE(header, nullptr);
    // The comma in "Size, bytes" is deliberate. A reader that split the titles at bare commas
    // would find one column too many; the separator is the comma together with the quotes around
    // it.
    const char* titles[] = {"Date", "Size, bytes", "Kind"};
    for (int i = 0; i < 3; ++i) {
        HDITEMA hd{};
        hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        hd.cxy = 50 + 10 * i;
        hd.pszText = const_cast<char*>(titles[i]);
        hd.lParam = 10 + i;
        // Inserting at the current count appends, so the items get the indexes 2, 3 and 4 with the
        // widths 50, 60 and 70.
        view->InsertColumn(view->GetColumnCount(), &hd);
    }
    // Puts "Kind" in front of "Date" and "Size, bytes", so display order and item index now
    // differ. From here on a list written in index order would fail the comparison.
    int order[5] = {0, 1, 4, 2, 3};
    ::SendMessageA(header->m_hWnd, HDM_SETORDERARRAY, 5, reinterpret_cast<LPARAM>(order));
    HDITEMA resize{};
    resize.mask = HDI_WIDTH;
    resize.cxy = 123;
    // Item 3 is "Size, bytes", shown last. After this the header reads 0, 1, 12, 10, 11 by id, and
    // the last width is 123.
    header->SetItem(3, &resize);
    // Has to follow the move and the resize, since the three lists read below are expected to
    // match the header as it stands now.
    ASSERT_TRUE(view->SaveColumns());
    testsupport::WriteFileText(dir.file("lists.txt"), view->GetColumnIds() + "\n" + view->GetColumnWidths() +
                                                          "\n" + view->GetColumnTitles() + "\n");
    testsupport::WriteFileText(dir.file("header.txt"), HeaderDump(header));
    // The script has two modes. "check" parses the saved lists and compares them with the header
    // dump. "make" writes four list triples and the header each should give. The first three
    // triples have lists of unequal length or a missing end quote, and all come to 5|10|A and
    // 6|20|B. The fourth has a title of 300 characters, cut to 255.
    const std::string script = R"PY(
import sys
def read(ids, widths, titles):
    # The rule: walk in step, stop at the shortest; a missing separator makes the rest the last entry.
    out = []
    ids = ids.split(',') if ids else []
    widths = widths.split(',') if widths else []
    t = titles[1:] if titles else ''
    titles = t.split('","') if t else []
    n = min(len(ids), len(widths), len(titles))
    for i in range(n):
        title = titles[i]
        if i == len(titles) - 1 and title.endswith('"'):
            title = title[:-1]
        def num(s):
            s = s.lstrip(' \t'); j = 1 if s[:1] in '+-' else 0
            while j < len(s) and s[j].isdigit(): j += 1
            return int(s[:j]) if j and s[:j] not in '+-' else 0
        out.append('%d|%d|%s' % (num(ids[i]), num(widths[i]), title[:255]))
    return out
mode = sys.argv[1]
if mode == 'check':
    ids, widths, titles = open(sys.argv[2]).read().split('\n')[:3]
    assert titles.startswith('"') and titles.endswith('"'), titles
    want = open(sys.argv[3]).read().split('\n')[:-1]
    got = read(ids, widths, titles)
    if got != want:
        print(got, want); sys.exit(1)
else:
    cases = [('5,6,7', '10,20,30', '"A","B"'),
             ('5,6', '10,20,30', '"A","B","C"'),
             ('5,6,7', '10,20,30', '"A","B'),
             ('1,2', '40,50', '"' + 'x' * 300 + '","y"')]
    with open(sys.argv[2], 'w') as f:
        for c in cases:
            f.write('\n'.join(c) + '\n')
    with open(sys.argv[3], 'w') as f:
        for c in cases:
            f.write('\n'.join(read(*c)) + '\n=\n')
)PY";
    testsupport::WriteFileText(dir.file("columns.py"), script);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("columns.py") + " check " +
                                          dir.file("lists.txt") + " " + dir.file("header.txt"),
                                      &out),
              0)
        << out << testsupport::ReadFileText(dir.file("lists.txt"));
    ASSERT_EQ(testsupport::RunCommand(python + " " + dir.file("columns.py") + " make " +
                                          dir.file("cases.txt") + " " + dir.file("want.txt"),
                                      &out),
              0)
        << out;
    std::istringstream cases(testsupport::ReadFileText(dir.file("cases.txt")));
    std::string ids, widths, titleList, got;
    // Each case takes three lines, and the loop ends at the first incomplete group. The "=" line
    // after each dump matches the script's output and keeps the columns of neighbouring cases
    // apart.
    while (std::getline(cases, ids) && std::getline(cases, widths) && std::getline(cases, titleList)) {
        view->SetColumns(ids.c_str(), widths.c_str(), titleList.c_str());
        // The dump can hold 299 characters of a title, so a cut at 255 is the view's doing and not
        // the dump's.
        got += HeaderDump(view->GetHeader()) + "=\n";
    }
    EXPECT_EQ(got, testsupport::ReadFileText(dir.file("want.txt")));
}

TEST_F(ListboxTest, ResizesThatLeaveAPartFivePixelsOrLessAreIgnored) {
    view->SetViewMode(2); // with the header the item area is the view's own
    RECT area{};
    view->GetItemAreaRect(&area);
    // The item area is smaller than the control. Taking height - 5 off the control leaves the area
    // exactly 5 pixels high, whatever the header takes up.
    const int width = area.right - area.left, height = area.bottom - area.top;
    // The item area would be 5 pixels high: nothing changes.
    control->SetWindowPos(nullptr, 0, 0, 400, 300 - (height - 5), SWP_NOMOVE | SWP_NOZORDER);
    // Called by hand after the control has changed size; this is the step that either adopts the
    // new size or drops it.
    view->OnResize();
    RECT same{};
    view->GetItemAreaRect(&same);
    EXPECT_EQ(same.bottom - same.top, height);
    // Six pixels: the item area follows.
    control->SetWindowPos(nullptr, 0, 0, 400 + 20, 300 - (height - 6), SWP_NOMOVE | SWP_NOZORDER);
    view->OnResize();
    RECT grown{};
    view->GetItemAreaRect(&grown);
    // One pixel more than the refused size, so the two checks together fix the limit between 5 and
    // 6.
    EXPECT_EQ(grown.bottom - grown.top, 6);
    EXPECT_EQ(grown.right - grown.left, width + 20);
    // Below the minimum size: ignored.
    view->SetMinimumSize(500, 0);
    control->SetWindowPos(nullptr, 0, 0, 450, 300, SWP_NOMOVE | SWP_NOZORDER);
    view->OnResize();
    RECT kept{};
    view->GetItemAreaRect(&kept);
    EXPECT_EQ(kept.right - kept.left, width + 20);
}

TEST_F(ListboxTest, CheckBoxIconsForOneModeAfterAllChangeOnlyThatMode) {
    CImageList list;
    // Three images, as against the single one near the end of the test that turns the check boxes
    // off.
    ASSERT_TRUE(list.Create(12, 10, ILC_COLOR24 | ILC_MASK, 3, 0));
    for (int i = 0; i < 3; ++i) {
        CBitmap b;
        HDC screen = ::GetDC(nullptr);
        // The CBitmap owns the handle and frees it at the end of each pass. The image list keeps
        // its own copy of the pixels.
        b.Attach(::CreateCompatibleBitmap(screen, 12, 10));
        ::ReleaseDC(nullptr, screen);
        list.Add(&b, RGB(0, 0, 0));
    }
    // A mode argument of 0 applies the icons to all modes. With the position left at 0, 0 the icon
    // is centred on the origin: 12 by 10 pixels give -6 and -5.
    view->SetCheckBoxIcons(TRUE, &list, 0, 0, 0, 6);
    EXPECT_TRUE(view->AreCheckBoxesOn());
    RECT r{};
    view->SetViewMode(5);
    view->GetCheckBoxRect(&r);
    EXPECT_EQ(r.left, -6);
    EXPECT_EQ(r.top, -5);
    // This time only mode 5 is addressed, and its explicit position 3, 4 is taken as it is,
    // without centring.
    view->SetCheckBoxIcons(TRUE, &list, 5, 3, 4, 0);
    view->GetCheckBoxRect(&r);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    view->SetViewMode(4);
    view->GetCheckBoxRect(&r);
    EXPECT_EQ(r.left, -6); // mode 4 kept its set
    POINT offset{};
    view->GetItemOffset(&offset, 2, 10);
    // Comes to 57. Level 2 contributes two indents of 15, the check box its width of 12, and the
    // 10 is the last argument of the call.
    EXPECT_EQ(offset.x, 2 * 15 + 2 + 12 + 10 + 3);
    // A list of one image switches check boxes off.
    CImageList one;
    ASSERT_TRUE(one.Create(12, 10, ILC_COLOR24, 1, 0));
    view->SetCheckBoxIcons(TRUE, &one, 0, 0, 0, 6);
    EXPECT_FALSE(view->AreCheckBoxesOn());
    view->GetCheckBoxRect(&r);
    EXPECT_TRUE(::IsRectEmpty(&r));
}

// ---- item operations ----------------------------------------------------------------------------

TEST_F(ListboxTest, InsertionTraversalAndDeletion) {
    BuildTree();
    EXPECT_EQ(Names(&CWOX_WOXTLCView::GetTopItem, false), "a a1 a1x a1y a2 b c c1");
    // Before the first child: the first position.
    auto* first = new Row("a0");
    // The third argument is the sibling in front of which the item goes; the second is the parent.
    box.InsertItem(first, Find("a"), Find("a1"));
    rows.push_back(first);
    EXPECT_EQ(view->GetFirstChildItem(Find("a")), first);
    EXPECT_EQ(view->GetPrevItem(first), Find("a"));
    EXPECT_EQ(view->GetPrevItem(Find("a2")), Find("a1y")); // the deepest last descendant
    EXPECT_EQ(view->GetPrevItem(Find("b")), Find("a2"));
    // Indexes count from 0 in depth-first order: a, a0, a1, a1x, a1y, a2 come first, so b is 6.
    EXPECT_EQ(view->GetItemIndex(Find("b")), 6);
    EXPECT_EQ(view->GetItemByIndex(6), Find("b"));
    EXPECT_EQ(view->GetItemByIndex(99), nullptr);
    EXPECT_EQ(view->GetLastItem(), Find("c1"));
    // Moving an inserted item re-inserts its element.
    TreeElement* element = Find("b")->GetElement();
    // The item is already in the tree, so this is a move. The element pointer has to survive it,
    // because other code may hold the element and not the item.
    box.InsertItem(Find("b"), nullptr, Find("a"));
    EXPECT_EQ(Find("b")->GetElement(), element);
    EXPECT_EQ(view->GetFirstChildItem(nullptr), Find("b"));
    // Deleting an item deletes its children's items first.
    bool deleted = false;
    auto* doomed = new Row("d", &deleted);
    // Placed under c1, two levels below c, so the flag is set only if the deletion of c goes all
    // the way down.
    box.InsertItem(doomed, Find("c1"), nullptr);
    box.DeleteItem(Find("c"));
    EXPECT_TRUE(deleted);
    // Nine items and the doomed one make ten. Deleting c takes c, c1 and d with it and leaves
    // seven.
    EXPECT_EQ(box.GetItemCount(), 7);
}

TEST_F(ListboxTest, SelectionFocusAndDeletingTheSelection) {
    BuildTree();
    // SelectItem has overloads for elements and for items; the cast is needed because a bare
    // nullptr would fit both.
    view->SelectItem(static_cast<TreeElement*>(nullptr), FALSE, FALSE);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(view->GetCurrentItem(), nullptr);
    view->SelectItem(Find("c1"), TRUE, FALSE);
    // FALSE as the first argument moves down. At the end of the tree the answer is null and the
    // selection stays where it was.
    EXPECT_EQ(view->MoveFocus(FALSE, FALSE, FALSE), nullptr); // the last visible item
    EXPECT_EQ(Selected(), "c1");
    EXPECT_EQ(view->MoveFocus(TRUE, FALSE, FALSE), Find("c"));
    // TRUE as the second argument extends the selection, so c stays selected when the focus moves
    // up to b. Without it the previous selection is replaced, as the call before shows.
    EXPECT_EQ(view->MoveFocus(TRUE, TRUE, FALSE), Find("b"));
    EXPECT_EQ(Selected(), "b c");
    EXPECT_EQ(view->MoveToEnd(FALSE, FALSE), Find("a"));
    EXPECT_EQ(Selected(), "a");
    // Deleting a selection whose last entry is the last item selects the first top-level item;
    // selected items inside deleted subtrees go with them.
    view->SelectItem(Find("a1"), TRUE, FALSE);
    view->SelectItem(Find("a1x"), TRUE, TRUE);
    view->SelectItem(Find("c1"), TRUE, TRUE);
    EXPECT_EQ(Selected(), "a1 a1x c1");
    // Three entries are selected, but a1x lies inside a1. Removing a1 takes a1x and the unselected
    // a1y along, so the deletion must not touch a1x a second time.
    box.DeleteSelectedItems();
    EXPECT_EQ(Names(&CWOX_WOXTLCView::GetTopItem, false), "a a2 b c");
    EXPECT_EQ(Selected(), "a");
    EXPECT_EQ(view->GetCurrentItem(), view->GetFirstChildItem(nullptr));
    // A selection followed by an item: the follower becomes the selection.
    view->SelectItem(Find("a2"), TRUE, FALSE);
    box.DeleteSelectedItems();
    EXPECT_EQ(Selected(), "b");
}

// ---- the list box's dispatch and mouse ----------------------------------------------------------

TEST_F(ListboxTest, DispatchRefusesUnknownCodesWrongRecordsAndStaysEnabled) {
    // An unknown code answers -1, the same as a null record. A record of the wrong size gets
    // E_FAIL in the drawing notifications and -1 in the drag one.
    EXPECT_EQ(::SendMessageA(box.m_hWnd, WM_USER, 14, 0), -1);
    EXPECT_EQ(::SendMessageA(box.m_hWnd, WM_USER, 99, 0), -1);
    tagsTLCNDrawData draw;
    // The size field tells the box which layout the sender uses. A value that does not fit must be
    // refused before the other fields are read.
    draw.size = 44;
    EXPECT_EQ(::SendMessageA(box.m_hWnd, WM_USER, TLCN_DRAWITEM, reinterpret_cast<LPARAM>(&draw)), E_FAIL);
    EXPECT_EQ(::SendMessageA(box.m_hWnd, WM_USER, TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&draw)),
              E_FAIL);
    EXPECT_EQ(::SendMessageA(box.m_hWnd, WM_USER, TLCN_DRAWITEM, 0), -1);
    tagsTLCNItemsData drag;
    drag.size = 20;
    EXPECT_EQ(box.NotifyDragOut(&drag), -1);
    EXPECT_EQ(box.NotifyDragOut(nullptr), -1);
    // Disabling is refused without an error: the call returns, and the window still reports itself
    // enabled.
    box.EnableWindow(FALSE);
    EXPECT_TRUE(box.IsWindowEnabled());
    // A box for which CreateListbox was not called has no view, yet its handlers can still be
    // called and must answer -1.
    CWOX_WOXTLCBaseListbox detached;
    EXPECT_EQ(detached.OnTreeListNotify(TLCN_SELCHANGED, 1), -1);
    EXPECT_EQ(detached.OnMouseWheel(0, 0), -1);
}

TEST_F(ListboxTest, ClicksSelectAndTellTheOwner) {
    BuildTree();
    SelectionLog log;
    // The log is local, and the box keeps a pointer to it. It therefore has to be removed before
    // the test ends.
    box.AddListener(&log);
    view->SetActive(TRUE);
    Click(Find("b"), false, false);
    EXPECT_EQ(Selected(), "b");
    // Press and release together give one notification, not two.
    EXPECT_EQ(owner.commands, std::vector<UINT>({TLCLBN_SELCHANGE}));
    EXPECT_EQ(log.causes, std::vector<int>({1}));
    // Ctrl-click on the only selected item deselects it; the owner hears once.
    owner.commands.clear();
    Click(Find("b"), true, false);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(owner.commands, std::vector<UINT>({TLCLBN_SELCHANGE}));
    // Shift-click selects the range from the current item.
    Click(Find("a1"), false, false);
    // The range runs in visible order from a1 to b, so it takes in the children of a1 and the
    // sibling a2 on the way.
    Click(Find("b"), false, true);
    EXPECT_EQ(Selected(), "a1 a1x a1y a2 b");
    // A plain press on one of several keeps them until the release.
    SetModifiers(false, false);
    TreeElement* slot = nullptr;
    tagsTLCNItemsData r = Press(Find("a2"), &slot);
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONDOWN, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Selected(), "a1 a1x a1y a2 b");
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONUP, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Selected(), "a2");
    EXPECT_EQ(box.GetSlowClickTimer(), 2u); // the slow second click is armed
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONDBLCLK, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(box.GetSlowClickTimer(), 0u); // a double click cancels it
    // Click mode 1 toggles.
    box.SetClickMode(1);
    // In this mode a click without modifiers adds c and leaves a2 selected, where the default mode
    // would have replaced it.
    Click(Find("c"), false, false);
    EXPECT_EQ(Selected(), "a2 c");
    box.RemoveListener(&log);
}

// A drag hovering a collapsed folder: the twentieth 50 ms tick over the same item expands it; a
// slow click's timer, when it expires, is stopped.
TEST_F(ListboxTest, DragHoverExpandsOnTheTwentiethTickAndTheSlowClickTimerEnds) {
    BuildTree();
    Row* c = Find("c");
    ASSERT_NE(c, nullptr);
    // The folder must start collapsed, or the hover would have nothing to expand.
    view->ExpandItem(c, FALSE, FALSE);
    ASSERT_FALSE(view->IsExpanded(c));
    RECT r{};
    ASSERT_TRUE(view->GetItemRect(c, &r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The item rectangle is relative to the view, but the cursor position and the hover record use
    // screen coordinates.
    view->ClientToScreen(&p);
    ::SetCursorPos(p.x, p.y);
    tagsTLCNItemsData hover;
    hover.x = p.x;
    hover.y = p.y;
    // Starts the hover on c. The ticks are then sent by hand as WM_TIMER with id 1, so the test
    // need not wait out the second that 20 ticks of 50 ms would take.
    box.OnDragHover(&hover);
    // Nineteen ticks must leave the folder closed; the assertion inside the loop names the tick
    // that opened it too early.
    for (int tick = 1; tick < 20; ++tick) {
        ::SendMessageA(box.m_hWnd, WM_TIMER, 1, 0);
        ASSERT_FALSE(view->IsExpanded(c)) << "tick " << tick;
    }
    ::SendMessageA(box.m_hWnd, WM_TIMER, 1, 0);
    EXPECT_TRUE(view->IsExpanded(c));
    // Ends the hover, so the second half of the test deals with the slow click timer, id 2, alone.
    box.OnDragLeave();

    // The slow click: armed by a release on a selected item, stopped when it expires.
    TreeElement* slot = nullptr;
    tagsTLCNItemsData press = Press(Find("b"), &slot);
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONDOWN, reinterpret_cast<LPARAM>(&press));
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONUP, reinterpret_cast<LPARAM>(&press));
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONDOWN, reinterpret_cast<LPARAM>(&press));
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_LBUTTONUP, reinterpret_cast<LPARAM>(&press));
    ASSERT_EQ(box.GetSlowClickTimer(), 2u);
    ::SendMessageA(box.m_hWnd, WM_TIMER, 2, 0);
    EXPECT_EQ(box.GetSlowClickTimer(), 0u);
}

// Hierarchical check boxes: a table of steps and the checked/partial states after each.
TEST_F(ListboxTest, HierarchicalCheckBoxesPropagateByTheRules) {
    BuildTree();
    box.SetHierarchicalCheckBoxes(TRUE);
    // One character per item in the order a, a1, a1x, a1y, a2: x for checked, p for checked but
    // only in part, and a dot for unchecked. The partial state is asked for only when the item is
    // checked.
    auto states = [&] {
        std::string s;
        for (const char* n : {"a", "a1", "a1x", "a1y", "a2"}) {
            CWOX_WOXTLCViewItem* i = Find(n);
            s += view->IsChecked(i) ? (view->IsPartial(i) ? 'p' : 'x') : '.';
        }
        return s;
    };
    // The steps build on one another: each starts from the states the step before left. A step
    // can't be moved or removed without working out the later results again. In the last one
    // everything is checked, a1 goes with both its children, and a stays partly checked because of
    // a2.
    struct Step {
        const char* item;
        bool checked;
        bool propagate;
        const char* after; // a a1 a1x a1y a2
    } steps[] = {
        {"a1x", true, true, "pp x.."}, // ancestors checked and partly checked
        {"a1y", true, true, "pxxx."},
        {"a1x", false, true, "pp .x."}, // one of two: the parent stays checked, partly
        {"a1y", false, true, "....."},  // the only checked child: the parent goes too
        {"a", true, true, "xxxxx"},     // the subtree takes the state
        {"a1", false, true, "p...x"},
    };
    for (const Step& s : steps) {
        box.SetItemChecked(Find(s.item), s.checked, s.propagate);
        std::string want = s.after;
        // The blanks in the table are there for reading only and go before the comparison.
        want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
        EXPECT_EQ(states(), want) << s.item << " " << s.checked;
    }
}

// 10,000 distinct names, two clicks on the name column: python3 sorted(key=str.lower), then
// reversed; marks 2, then 1.
TEST_F(ListboxTest, TwoHeaderClicksSortLikePythonBothWays) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    std::mt19937 rng(10000);
    std::vector<std::string> names;
    // Names that differ only in case are refused. They would be equal to a case-insensitive sort,
    // and since python's sort is stable, the order of such a pair would depend on the input and
    // the exact reversal could not be expected.
    std::set<std::string> lower;
    while (names.size() < 10000) {
        std::string n, l;
        const int len = 3 + static_cast<int>(rng() % 8);
        for (int i = 0; i < len; ++i) {
            const char c = static_cast<char>('a' + rng() % 26);
            l += c;
            // In ASCII the capital letter is 32 below the small one. About half the letters are
            // changed, so a case-sensitive sort would give a different order.
            n += (rng() & 1) ? static_cast<char>(c - 32) : c;
        }
        // A refused name does not count, so the loop goes on until there are 10,000 accepted ones.
        if (!lower.insert(l).second)
            continue;
        names.push_back(n);
    }
    std::string input;
    for (const std::string& n : names) {
        box.AddItem(new Row(n));
        input += n + "\n";
    }
    testsupport::WriteFileText(dir.file("names.txt"), input);
    view->SetViewMode(2);
    CHeadCtrlEx* header = view->GetHeader();
    ASSERT_NE(header, nullptr);
    NMHEADERA click{};
    click.iItem = 1; // the name column (id 1)
    // Lists the top-level items one to a line, as the tree has them at the moment of the call.
    auto order = [&] {
        std::string s;
        for (CWOX_WOXTLCViewItem* i = view->GetFirstChildItem(nullptr); i; i = view->GetNextSiblingItem(i)) {
            std::string t;
            i->GetText(&t);
            s += t + "\n";
        }
        return s;
    };
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_COLUMNCLICK, reinterpret_cast<LPARAM>(&click));
    testsupport::WriteFileText(dir.file("up.txt"), order());
    EXPECT_EQ(header->GetColumnState(1), 2);
    ::SendMessageA(box.m_hWnd, WM_USER, TLCN_COLUMNCLICK, reinterpret_cast<LPARAM>(&click));
    testsupport::WriteFileText(dir.file("down.txt"), order());
    EXPECT_EQ(header->GetColumnState(1), 1);
    EXPECT_TRUE(box.IsSortDescending());
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(python +
                                          " -c \"import sys\n"
                                          "n = open(sys.argv[1]).read().split()\n"
                                          "up = open(sys.argv[2]).read().split()\n"
                                          "down = open(sys.argv[3]).read().split()\n"
                                          "s = sorted(n, key=str.lower)\n"
                                          "assert len(n) == 10000\n"
                                          "assert up == s, 'ascending'\n"
                                          "assert down == s[::-1], 'descending'\n\" " +
                                          dir.file("names.txt") + " " + dir.file("up.txt") + " " +
                                          dir.file("down.txt"),
                                      &out),
              0)
        << out;
}

// A sort of a three-level tree: every expanded level in order, a collapsed one left alone, the
// selection and the subtrees kept.
TEST_F(ListboxTest, SortKeepsTheSelectionAndSortsOnlyExpandedLevels) {
    BuildTree(); // a (a1 (a1x, a1y), a2), b, c (c1)
    auto* extra = new Row("C0");
    // "C0" is appended after c1 but sorts before it when ascending. If the collapsed level were
    // sorted after all, the ascending steps would show the two swapped.
    box.InsertItem(extra, Find("c"), nullptr);
    view->ExpandItem(Find("c"), FALSE, FALSE);
    view->SetViewMode(2);
    // Writes the tree depth first with one dot per level, so an item that ended up under a wrong
    // parent shows as well as a wrong order. The depth comes from the control's parent chain.
    auto tree = [&] {
        std::string s;
        for (CWOX_WOXTLCViewItem* i = view->GetFirstChildItem(nullptr); i; i = view->GetNextItem(i)) {
            std::string t;
            i->GetText(&t);
            int depth = 0;
            for (TreeElement* p = control->GetParentItem(i->GetElement()); p; p = control->GetParentItem(p))
                ++depth;
            s += (s.empty() ? "" : " ") + std::string(static_cast<size_t>(depth), '.') + t;
        }
        return s;
    };
    struct Step {
        const char* select; // null: nothing selected
        BOOL descending;
        const char* order;
    } steps[] = {
        {"a1y", TRUE, "c .c1 .C0 b a .a2 .a1 ..a1y ..a1x"},
        {"a1y", FALSE, "a .a1 ..a1x ..a1y .a2 b c .c1 .C0"},
        {nullptr, TRUE, "c .c1 .C0 b a .a2 .a1 ..a1y ..a1x"},
        {"b", FALSE, "a .a1 ..a1x ..a1y .a2 b c .c1 .C0"},
    };
    for (const Step& s : steps) {
        // Clears the selection of the step before, which the sort is expected to have kept. The
        // cast picks the item overload.
        view->SelectItem(static_cast<CWOX_WOXTLCViewItem*>(nullptr), FALSE, FALSE);
        if (s.select)
            box.SelectItem(Find(s.select), TRUE, FALSE);
        box.SortByColumn(1, s.descending);
        EXPECT_EQ(tree(), s.order) << s.descending;
        EXPECT_EQ(Selected(), s.select ? s.select : "") << s.descending;
        // The collapsed level keeps its order.
        EXPECT_EQ(view->GetFirstChildItem(Find("c")), Find("c1"));
        EXPECT_EQ(view->GetNextSiblingItem(Find("c1")), extra);
    }
}

// Columns resized and moved between two paints: the second paint shows them where they are now,
// equal to a list box that had them there from its first paint (numpy compares the captures).
TEST(TLCViewColumns, ARepaintShowsTheColumnsWhereTheHeaderHasThemNow) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 860, 220, nullptr, nullptr));
    CWOX_WOXTLCBaseListbox boxes[2];
    // Builds the same box at a given left edge: a name column of 120 pixels, two more columns with
    // the ids 2 and 3, and four rows. The left edge also goes into the control id, giving 80 and
    // 510.
    auto prepare = [&](CWOX_WOXTLCBaseListbox& box, int x) {
        ASSERT_EQ(box.CreateListbox(&owner, 80 + x, x, 0, x + 420, 200), 0);
        CWOX_WOXTLCView* view = box.GetView();
        view->SetViewMode(2);
        HDITEMA name{};
        name.mask = HDI_WIDTH;
        name.cxy = 120;
        view->GetHeader()->SetItem(1, &name);
        for (int i = 0; i < 2; ++i) {
            HDITEMA hd{};
            char title[] = "Column";
            hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
            hd.cxy = 120;
            hd.pszText = title;
            hd.lParam = 2 + i;
            view->InsertColumn(2 + i, &hd);
        }
        for (const char* name : {"alpha", "Bravo", "charlie", "Delta"})
            box.AddItem(new Row(name));
    };
    // Narrows item 2 to 70 pixels and swaps the third and fourth places. As the widths now differ,
    // 70 and 120, rows drawn at the old positions would be plainly out of line with the header.
    auto change = [&](CWOX_WOXTLCBaseListbox& box) {
        CHeadCtrlEx* header = box.GetView()->GetHeader();
        HDITEMA hd{};
        hd.mask = HDI_WIDTH;
        hd.cxy = 70;
        header->SetItem(2, &hd);
        const int count = header->GetItemCount();
        std::vector<int> order(static_cast<size_t>(count));
        ::SendMessageA(header->m_hWnd, HDM_GETORDERARRAY, static_cast<WPARAM>(count),
                       reinterpret_cast<LPARAM>(order.data()));
        std::swap(order[2], order[3]);
        ::SendMessageA(header->m_hWnd, HDM_SETORDERARRAY, static_cast<WPARAM>(count),
                       reinterpret_cast<LPARAM>(order.data()));
    };
    // RDW_UPDATENOW makes the painting happen before the call returns, so a capture taken next
    // shows the finished picture.
    auto paint = [&] {
        ::RedrawWindow(owner.m_hWnd, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    prepare(boxes[0], 0);
    testsupport::ScopedTempDir dir;
    // This paint is essential: it lets the first box settle on the old columns, which the later
    // repaint has to give up.
    paint(); // the first box painted with the columns as inserted
    ASSERT_TRUE(win32::CaptureWindow(owner.m_hWnd, dir.file("before.png")));
    change(boxes[0]);
    // The second box gets the same change before it has ever been painted, which makes it the
    // reference.
    prepare(boxes[1], 430);
    change(boxes[1]);
    paint(); // the second box's first paint
    ASSERT_TRUE(win32::CaptureWindow(owner.m_hWnd, dir.file("after.png")));
    std::string out;
    // The boxes are 420 pixels wide and start 430 apart, hence the slices 0:420 and 430:850. The
    // script first makes sure that the change altered the first box at all; two boxes that both
    // ignored it would otherwise compare as equal.
    EXPECT_EQ(testsupport::RunCommand(
                  python +
                      " -c \"import sys\n"
                      "import numpy as np\n"
                      "from PIL import Image\n"
                      "b = np.asarray(Image.open(sys.argv[1]).convert('RGB'))\n"
                      "a = np.asarray(Image.open(sys.argv[2]).convert('RGB'))\n"
                      "assert (b[0:200, 0:420] != a[0:200, 0:420]).any(), 'the change shows'\n"
                      "d = (a[0:200, 0:420] != a[0:200, 430:850]).any(axis=2)\n"
                      "assert not d.any(), 'differs at %s' % (np.argwhere(d)[:3].tolist(),)\n\" " +
                      dir.file("before.png") + " " + dir.file("after.png") + " 2>&1",
                  &out),
              0)
        << out;
    for (auto& box : boxes)
        box.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(ListboxTest, ColumnMenuAddsAndRemovesColumnsButNotTheFirstTwo) {
    // Supplies a fresh menu on each call. The ids of the entries are column ids: choosing
    // "Rating", entry 9, adds a column with id 9.
    class MenuBox : public CWOX_WOXTLCBaseListbox {
    public:
        CMenu* GetColumnMenu() override {
            auto* menu = new CMenu;
            menu->CreatePopupMenu();
            menu->AppendMenu(MF_STRING, 1, "Name");
            menu->AppendMenu(MF_STRING, 9, "Rating");
            return menu;
        }
    };
    MenuBox menuBox;
    ASSERT_EQ(menuBox.CreateListbox(&owner, 78, 0, 0, 300, 200), 0);
    CWOX_WOXTLCView* v = menuBox.GetView();
    v->SetViewMode(2);
    // Answers 0, meaning that nothing was chosen, so the menu closes at once. The test then sends
    // the commands itself.
    auto previousHook = win32::SetAnswerHook([](const win32::Question&) { return 0; });
    RECT header{};
    ASSERT_TRUE(v->GetHeaderRect(&header));
    // Opened inside the header, 5 pixels from its corner, and before any command is sent. Commands
    // count from 1026 by position in the menu, so "Name" is 1026 and "Rating" is 1027.
    menuBox.HandleContextMenu(POINT{header.left + 5, header.top + 5});
    win32::SetAnswerHook(previousHook);
    menuBox.OnColumnMenuCommand(1027); // "Rating": appended
    EXPECT_EQ(HeaderDump(v->GetHeader()), "0|1|\n1|280|Name\n9|100|Rating\n");
    menuBox.OnColumnMenuCommand(1026); // "Name" is position 1: refused
    menuBox.OnColumnMenuCommand(1028); // past the entries
    menuBox.OnColumnMenuCommand(1100); // outside the range
    EXPECT_EQ(HeaderDump(v->GetHeader()), "0|1|\n1|280|Name\n9|100|Rating\n");
    // The same command works as a switch: the column exists now, so it is taken out.
    menuBox.OnColumnMenuCommand(1027); // position 2: removed
    EXPECT_EQ(HeaderDump(v->GetHeader()), "0|1|\n1|280|Name\n");
    menuBox.DestroyWindow();
}

// The rows as painted: the owner window captured headless and read by PIL and numpy. Dotted tree
// lines sit on every second pixel (odd y) at indent/2 left of the row's indentation, and the
// inactive selection band with alpha 128 equals numpy's blend of the band colour over the
// background within one level.
TEST_F(ListboxTest, PaintedRowsMatchNumpysLinesAndBlend) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    BuildTree();
    // The mask says which fields of the template count, so the zero or unset ones are left alone
    // and the tree lines are added to the present style.
    WOXTLCViewTemplate look;
    look.dwMask = WOXTLC_MASK_STYLE;
    look.dwStyleToAdd = TLS_LINES;
    ASSERT_EQ(view->ApplyTemplate(&look), 0);
    view->SetViewMode(0);
    // The colours are far apart, so a pixel of the line colour can't be confused with background
    // or band. The top byte of band is its alpha, 128.
    const COLORREF background = RGB(20, 40, 60), line = RGB(250, 200, 10),
                   band = RGB(200, 100, 0) | (128u << 24);
    view->SetColours(TLCV_COL_BKG, background);
    view->SetColours(TLCV_COL_LINE, line);
    view->SetColours(TLCV_COL_SELPASSIVE, band);
    // An inactive view paints the selection with the passive band, the one that was given the
    // half-transparent colour.
    view->SetActive(FALSE);
    view->SelectItem(Find("a2"), TRUE, FALSE);
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT window{};
    // The owner is a borderless popup at 0, 0, so screen coordinates are also pixel positions in
    // the captured picture.
    control->GetWindowRect(&window);
    std::ostringstream rowsOut;
    // These rows cover both levels of indentation, and rows with and without a following sibling,
    // which decides how far down the vertical line goes.
    for (const char* name : {"a1", "a1x", "a1y", "a2"}) {
        RECT r{};
        ASSERT_TRUE(view->GetItemRect(Find(name), &r));
        ::OffsetRect(&r, window.left, window.top);
        // Rows are painted from the item area's left edge; the element's rectangle is indented.
        RECT area{};
        view->GetItemAreaRect(&area);
        r.left = window.left + area.left;
        int level = 0;
        for (CWOX_WOXTLCViewItem* p = view->GetParentItem(Find(name)); p; p = view->GetParentItem(p))
            ++level;
        // One line per row for the script: name, rectangle, level, and 1 if a sibling follows.
        rowsOut << name << ' ' << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << ' ' << level
                << ' ' << (view->GetNextSiblingItem(Find(name)) ? 1 : 0) << '\n';
    }
    testsupport::WriteFileText(dir.file("rows.txt"), rowsOut.str());
    const std::string capture = dir.file("rows.png");
    ASSERT_TRUE(win32::CaptureWindow(owner.m_hWnd, capture));
    const std::string script = R"PY(
import sys
import numpy as np
from PIL import Image
img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
line = np.array([250, 200, 10]); bg = np.array([20, 40, 60]); band = np.array([200, 100, 0]); a = 128
indent = 15
for row in open(sys.argv[2]).read().split('\n'):
    if not row: continue
    name, l, t, r, b, level, nxt = row.split(); l, t, r, b, level, nxt = map(int, (l, t, r, b, level, nxt))
    e = l + level * indent
    for k in range(level):
        x = e - indent // 2 - k * indent
        if k == 0 and not nxt:
            bottom = (t + b) // 2
        elif k == 0:
            bottom = b - 1
        else:
            continue  # ancestors' lines depend on their siblings
        for y in range(t, bottom + 1):
            if y == (t + b) // 2:
                continue  # the horizontal connector crosses here
            on = (img[y, x] == line).all()
            if (y % 2 == 1) != on:
                print('%s: pixel (%d, %d) is %s' % (name, x, y, img[y, x])); sys.exit(1)
    # The connector: every second pixel from e - indent/2 to e on the middle row.
    y = (t + b) // 2
    for x in range(e - indent // 2, e + 1):
        if ((x - (e - indent // 2)) % 2 == 0) != (img[y, x] == line).all():
            print('%s: connector (%d, %d) is %s' % (name, x, y, img[y, x])); sys.exit(1)
    if name == 'a2':
        want = (bg * (255 - a) + band * a) / 255.0
        got = img[t + 1, r - 3]
        if np.abs(got - want).max() > 1:
            print('band', got, want); sys.exit(1)
print('ok')
)PY";
    testsupport::WriteFileText(dir.file("rows.py"), script);
    std::string out;
    EXPECT_EQ(testsupport::RunCommand(python + " " + dir.file("rows.py") + " " + capture + " " +
                                          dir.file("rows.txt") + " 2>&1",
                                      &out),
              0)
        << out << rowsOut.str();
}

// With the header shown the paints come to an end: the header asks its parent to repaint without
// being invalidated again itself.
TEST_F(ListboxTest, PaintsWithTheHeaderComeToAnEnd) {
    BuildTree();
    view->SetViewMode(2);
    ::RedrawWindow(owner.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    int paints = 0;
    MSG msg;
    // Windows keeps producing WM_PAINT as long as some window has an invalid area, so a paint that
    // invalidates its own window again would keep this loop going for good. The limit of 500 turns
    // that into a failed test.
    while (paints < 500 && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT)
            ++paints;
        ::DispatchMessageA(&msg);
    }
    EXPECT_LT(paints, 500);
    // The loop may also stop at the limit. This check asks separately, without removing anything,
    // whether a paint is still waiting.
    EXPECT_FALSE(::PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}
