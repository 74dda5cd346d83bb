// The movie selector over the default skin: its list follows the program's list of shown movies
// (a new one at its place, not at the end; the clip project never), stale entries reach nothing,
// the description gives the look, the entries draw their faces; the import window's texts and
// description line; both panels in the screen layout's creation table.
#include "ObjectsFixture.h"

#include "layout/LayoutAccess.h"
#include "layout/LayoutWnd.h"
#include "layout/ScreenLayoutManager.h"
#include "model/CursorStepping.h"
#include "model/Markers.h"
#include "model/MarkerListEntry.h"
#include "objects/ImportWindow.h"
#include "objects/VipSelector.h"

#include <afxpriv.h>
#include <afxwin.h>

#include <string>
#include <vector>

using namespace objectstest;

namespace {

// Only the address matters: the tests store it in pi_View to make a movie count as shown, and
// nothing here reads the number behind it.
int g_viewStandIn = 0; // a non-null "document view" for the movies the tests show

class VipSelectorTest : public ObjectsTest {
protected:
    void TearDown() override {
        for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
             p = CountedListNext(p))
            p->pi_View = nullptr;
        ObjectsTest::TearDown();
    }
    // Makes a movie with one track. The result is null when no arrangement could be made, so a
    // test should check it before touching its fields. A movie that is not shown differs only in
    // its null pi_View.
    ProjektInfo* Movie(const char* name, bool shown) {
        ProjektInfo* p = NewArrangement(1);
        if (p) {
            SetProjektFileName(p, name);
            p->pi_View = shown ? &g_viewStandIn : nullptr;
        }
        return p;
    }
    // Keeps the order of ListedArrangements, so that comparing the result with a vector checks the
    // order of the entries as well as which movies are listed.
    static std::vector<std::string> Names(const CVipSelector& s) {
        std::vector<std::string> out;
        for (ProjektInfo* p : s.ListedArrangements())
            out.push_back(p->pi_FileName);
        return out;
    }
};

std::string Text(HWND parent, int id) {
    char buffer[512] = {};
    HWND w = ::GetDlgItem(parent, id);
    if (w)
        ::GetWindowTextA(w, buffer, sizeof buffer);
    return w ? buffer : "<none>";
}

} // namespace

TEST_F(VipSelectorTest, TheListFollowsTheShownMoviesInTheProgramsOrder) {
    // The order of these four calls is the order the list has to follow. Later checks rely on B
    // being made between A and C.
    ProjektInfo* a = Movie("A.OVQ", true);
    ProjektInfo* b = Movie("B.OVQ", false);
    ProjektInfo* clip = Movie("VirtClip", true);
    ProjektInfo* c = Movie("C.OVQ", true);
    ASSERT_TRUE(a && b && clip && c);
    // The current movie has to be set before the panel is made, because the entry selected at
    // start is taken from it.
    SetCurrentArrangement(c);

    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr))
        << "the panel or its skin was not made";
    ASSERT_NE(selector.GetList(), nullptr);
    // B is missing because it has no view. VirtClip does have one and is still left out, so its
    // name alone decides here.
    EXPECT_EQ(Names(selector), (std::vector<std::string>{"A.OVQ", "C.OVQ"}))
        << "the clip project has no entry";
    auto* current = dynamic_cast<CVipItem*>(selector.GetList()->GetCurrentItem());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetArrangement(), c) << "the current movie's entry is selected at start";

    // A second movie shown later takes its place in the list, and is selected when named.
    b->pi_View = &g_viewStandIn;
    // The argument names the movie whose entry is to be selected. B now has a view and appears
    // between A and C, the place it has in the program's list, although it was shown last.
    selector.RefreshSelector(b);
    EXPECT_EQ(Names(selector), (std::vector<std::string>{"A.OVQ", "B.OVQ", "C.OVQ"}));
    current = dynamic_cast<CVipItem*>(selector.GetList()->GetCurrentItem());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetArrangement(), b);

    // A closed movie's entry goes at the next refresh; the stale entry maps to nothing and
    // activating it does nothing.
    CVipItem* stale = selector.FindItem(a);
    ASSERT_NE(stale, nullptr);
    // The view is cleared before the movie is freed, while the test keeps the pointer to the entry
    // found for it. The lookup below then answers null, so callers of ArrangementOfItem must check
    // its result.
    a->pi_View = nullptr;
    DeleteProjekt(a);
    EXPECT_EQ(selector.ArrangementOfItem(stale), nullptr);
    selector.ActivateItem(stale);
    EXPECT_EQ(Names(selector), (std::vector<std::string>{"B.OVQ", "C.OVQ"}));

    // A movie about to be freed leaves at once.
    selector.RefreshSelector(nullptr, b);
    // B still exists and still has its view at this point, so only the second argument of the
    // refresh can have taken it off the list.
    EXPECT_EQ(Names(selector), (std::vector<std::string>{"C.OVQ"}));
    // The selector is a local object, so its window is destroyed here, while the C++ object behind
    // it is still whole.
    selector.DestroyWindow();
}

TEST_F(VipSelectorTest, TheDescriptionGivesTheLookAndTheButtonsOverTheEntries) {
    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    // No movie has been made in this test. The mode, the rectangles and the buttons come from the
    // skin's description alone and not from any entry.
    EXPECT_EQ(selector.GetViewMode(), 0) << "woxtlcVM_ListFixed of the default skin";
    EXPECT_TRUE(selector.HasItemBackground());
    std::vector<std::string> parts;
    for (const auto& e : selector.GetItemRects())
        parts.push_back(e.name);
    EXPECT_EQ(parts, (std::vector<std::string>{"itemRectNamePlacement", "itemRectTimePlacement",
                                               "itemRectThumbPlacement"}));
    // This must be an ASSERT: it ends the test when the size is wrong, so the indexes 0 and 1
    // below cannot run past the end.
    ASSERT_EQ(selector.GetVirtButtons().size(), 2u);
    EXPECT_EQ(selector.GetVirtButtons()[0].name, "ID_OBJECT_VOLUME");
    // The description holds the button as text, and controlId is the number that text was resolved
    // to. The same number finds the real button among the panel's children in the hover test.
    EXPECT_EQ(selector.GetVirtButtons()[0].controlId, static_cast<UINT>(ID_OBJECT_VOLUME));
    EXPECT_EQ(selector.GetVirtButtons()[1].name, "ID_MASTER_FX_MENU");
    EXPECT_EQ(selector.GetVirtButtons()[1].controlId, static_cast<UINT>(ID_MASTER_FX_MENU));
    // An empty list: a double click switches nothing.
    EXPECT_FALSE(selector.SwitchToEditTabIfMovie());
    selector.DestroyWindow();

    // Case does not matter, as the second and sixth rows show, but the whole name must match:
    // woxtlcVM_BigIconStrip gives 6, and the same name with an X behind it gives -1. Empty and
    // null names give -1 too.
    const struct {
        const char* text;
        int mode;
    } names[] = {{"woxtlcVM_ListFixed", 0},
                 {"WOXTLCVM_LISTVARIABLE", 1},
                 {"woxtlcVM_DetailFixed", 2},
                 {"woxtlcVM_DetailVariable", 3},
                 {"woxtlcVM_BigIcon", 4},
                 {"woxtlcvm_columns", 5},
                 {"woxtlcVM_BigIconStrip", 6},
                 {"woxtlcVM_BarIcon", 7},
                 {"woxtlcVM_BarIconVariable", 8},
                 {"woxtlcVM_BigIconStripX", -1},
                 {"", -1},
                 {nullptr, -1}};
    for (const auto& n : names)
        EXPECT_EQ(VipViewModeFromName(n.text), n.mode) << (n.text ? n.text : "null");
}

// Draws into a bitmap in memory and compares one pixel between the states. The test thus depends
// on the faces being different at that pixel, not on particular colours of the skin.
TEST_F(VipSelectorTest, AnEntryDrawsItsFaceOnlyWhileItsMovieIsOpen) {
    ProjektInfo* a = Movie("A.OVQ", true);
    ProjektInfo* b = Movie("B.OVQ", true);
    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    CVipItem* itemA = selector.FindItem(a);
    CVipItem* itemB = selector.FindItem(b);
    ASSERT_TRUE(itemA && itemB);
    // B becomes the list's current entry and A does not, which gives one entry for the current
    // face and one for the standard and hovered faces.
    selector.GetList()->SelectItem(itemB, TRUE, FALSE);

    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context. A new memory context holds a monochrome
    // bitmap, and one made to match it would have no colours to compare.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 160);
    ::ReleaseDC(nullptr, screen);
    // The former bitmap is kept so that it can be selected again at the end; a bitmap must not be
    // deleted while a context still has it selected.
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT item{0, 0, 200, 160};
    const CWOX_Sender sender(selector.GetList(), IDC_VIP_WOXTLC_ID);
    // The face's edge pixel in each state: standard, hovered, current.
    const RECT back = selector.PlaceInItem(item, 150, 118);
    // Samples the middle of the face's top edge: the face is 150 wide, so 75 is half of it.
    // PlaceInItem gives the place of a 150 by 118 face inside the 200 by 160 item.
    auto edge = [&] { return ::GetPixel(dc, back.left + 75, back.top); };
    // A marker colour: a pixel that still has it after a draw was not painted.
    const COLORREF cleared = RGB(1, 2, 3);
    auto clear = [&] {
        HBRUSH brush = ::CreateSolidBrush(cleared);
        ::FillRect(dc, &item, brush);
        ::DeleteObject(brush);
    };
    clear();
    EXPECT_TRUE(selector.OnDrawItem(sender, dc, item, 0, itemA));
    const COLORREF standard = edge();
    // The bitmap is not cleared between these two draws. The hovered face goes over the standard
    // one and has to cover its edge.
    itemA->SetState(CVipItem::kHovered);
    EXPECT_TRUE(selector.OnDrawItem(sender, dc, item, 0, itemA));
    const COLORREF hovered = edge();
    clear();
    // The state argument is 0 here as it was for A, so the other face cannot come from it. What
    // sets B apart is that it is the list's current entry.
    EXPECT_TRUE(selector.OnDrawItem(sender, dc, item, 0, itemB));
    const COLORREF pressed = edge();
    EXPECT_NE(standard, cleared);
    EXPECT_NE(standard, hovered);
    EXPECT_NE(standard, pressed);

    // The entry of a movie no longer open draws nothing.
    a->pi_View = nullptr;
    DeleteProjekt(a);
    // Clearing first makes the pixel check meaningful: the edge keeps the marker colour only if
    // the refused draw painted nothing before it returned FALSE.
    clear();
    EXPECT_FALSE(selector.OnDrawItem(sender, dc, item, 0, itemA));
    EXPECT_EQ(edge(), cleared);

    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    selector.DestroyWindow();
}

// The movies tell the selector of no edit: the program's idle time finds the entries whose name
// or length differ from what they were drawn with and redraws those alone.
TEST_F(VipSelectorTest, AnEntryIsRedrawnWhenItsMoviesNameOrLengthChanged) {
    ProjektInfo* a = Movie("A.OVQ", true);
    ProjektInfo* b = Movie("B.OVQ", true);
    // Both sizes are set before the selector is made, so the first draw already records the length
    // that later counts are measured against.
    a->pi_Size = 8 * a->pi_Periods;
    b->pi_Size = 8 * b->pi_Periods;
    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    CVipItem* itemA = selector.FindItem(a);
    CVipItem* itemB = selector.FindItem(b);
    ASSERT_TRUE(itemA && itemB);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 200, 160);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    const RECT item{0, 0, 200, 160};
    const CWOX_Sender sender(selector.GetList(), IDC_VIP_WOXTLC_ID);
    // Stands in for the list's own painting. A draw records the caption it used, and
    // RedrawChangedItems compares against that record, so each change below is followed by a draw
    // before the count is expected to be 0 again.
    auto drawBoth = [&] {
        EXPECT_TRUE(selector.OnDrawItem(sender, dc, item, 0, itemA));
        EXPECT_TRUE(selector.OnDrawItem(sender, dc, item, 0, itemB));
    };
    drawBoth();
    const std::string eight = CVipSelector::LengthText(a);
    // The recorded caption is the file name, a line break and the length text in one string, so a
    // change in either part makes it differ.
    EXPECT_EQ(itemA->GetShownCaption(), "A.OVQ\n" + eight);
    EXPECT_EQ(selector.RedrawChangedItems(), 0);

    a->pi_Size = 2 * a->pi_Periods; // the movie's length: its size while it holds no object
    EXPECT_NE(CVipSelector::LengthText(a), eight);
    // The result is the number of entries that differ. Only A was shortened, from 8 to 2 times
    // pi_Periods, so B is not counted.
    EXPECT_EQ(selector.RedrawChangedItems(), 1);
    drawBoth();
    EXPECT_EQ(itemA->GetShownCaption(), "A.OVQ\n" + CVipSelector::LengthText(a));
    EXPECT_EQ(selector.RedrawChangedItems(), 0);

    // This time the length stays and only the name changes, which is enough for one entry to be
    // counted.
    SetProjektFileName(b, "Vacances.OVQ");
    EXPECT_EQ(selector.RedrawChangedItems(), 1);
    drawBoth();
    EXPECT_EQ(selector.RedrawChangedItems(), 0);

    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    selector.DestroyWindow();
}

TEST_F(VipSelectorTest, TheImportWindowSetsItsTextsAndExplainsThePressedButton) {
    CImportWindow window;
    ASSERT_TRUE(window.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    HWND w = window.GetSafeHwnd();
    EXPECT_EQ(Text(w, ID_RECDEC), "Enregistrement");
    EXPECT_EQ(Text(w, ID_IMPORT_MEDIA), "Importation");
    // The comparison is byte for byte with what the ANSI call returns, so the accented letters
    // match only while this source is compiled in the same encoding.
    EXPECT_EQ(Text(w, ID_VIDEO_RECORDER_LAYOUT), "Magnétoscope");
    EXPECT_EQ(Text(w, 5732), "Veuillez sélectionner une fonction");
    EXPECT_EQ(Text(w, IDC_STC_DESCRIPTION), "") << "string 8182 does not exist";
    const struct {
        UINT button;
        const char* line;
    } presses[] = {
        {ID_RECDEC, "Enregistrer les fichiers vidéo sur l'ordinateur"},
        {ID_DISCCOPYDEC, "Duplique un DVD, CD ou SVCD"},
        {ID_RECORD_AV, "Vidéo analogique"},
        {ID_VIDEO_RECORDER_LAYOUT, "Regarder la télé sur le magnétoscope numérique du PC"},
        {ID_IMPORT_MEDIA, "Charger\nfichiers vidéo disponibles"},
        {12345, ""},
    };
    // The presses run on one window, so each row also shows that the former line is replaced. The
    // last row has an id without a description and must empty the line that ID_IMPORT_MEDIA filled
    // just before.
    for (const auto& p : presses) {
        // The handler is called directly. The sender's window is the same for each row, so the id
        // alone chooses the line.
        window.OnLButtonDown(CWOX_Sender(&window, p.button), 0, CPoint(0, 0));
        EXPECT_EQ(Text(w, IDC_STC_DESCRIPTION), p.line) << p.button;
    }
    // A notification without button changes nothing.
    window.OnLButtonDown(CWOX_Sender(nullptr, ID_RECDEC), 0, CPoint(0, 0));
    // The line was already empty after the last row. Had the handler acted on ID_RECDEC in spite
    // of the null window, its description would stand here now.
    EXPECT_EQ(Text(w, IDC_STC_DESCRIPTION), "");
    // Context help: the button's command under the point, else the panel itself.
    window.ShowWindow(SW_SHOWNA);
    RECT button{};
    ::GetWindowRect(::GetDlgItem(w, ID_IMPORT_MEDIA), &button);
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&button), 2);
    // The message takes a point relative to the window, so the button's rectangle was first mapped
    // from screen to client coordinates, both corners in one call. This is its centre.
    const POINT on{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    // The answer is a base plus an id: 0x10000 with the command when the point is on a button,
    // 0x50000 with the window's own control id when it is on the bare panel.
    EXPECT_EQ(::SendMessageA(w, WM_HELPHITTEST, 0, MAKELPARAM(on.x, on.y)), 0x10000 + ID_IMPORT_MEDIA);
    EXPECT_EQ(::SendMessageA(w, WM_HELPHITTEST, 0, MAKELPARAM(2, 2)), 0x50000 + ::GetDlgCtrlID(w));
    window.DestroyWindow();
}

TEST_F(VipSelectorTest, BothPanelsAreInTheLayoutsCreationTable) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr));
    const CLayoutWndManager::_creationEntry* table = CLayoutWndManager::GetCreationTable();
    for (tLayoutWndID id : {LAYOUT_WINDOW_VISIBLE_IMPORT, LAYOUT_WINDOW_VISIBLE_VIP_SELECT}) {
        const CLayoutWndManager::_creationEntry* entry = nullptr;
        // Reads 32 rows whatever they hold, so the table must have at least that many. A row
        // without a create function counts as empty, and the last row with the id wins.
        for (int i = 0; i < 32; ++i)
            if (table[i].create && table[i].id == id)
                entry = &table[i];
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->flag, 0);
        // The create function makes only the object. Its window comes from CreateLayoutWindow
        // below, which also sets the id and the name checked here.
        CLayoutWnd* wnd = entry->create();
        ASSERT_NE(wnd, nullptr);
        ASSERT_TRUE(wnd->CreateLayoutWindow(&parent, id, nullptr)) << id;
        HWND h = wnd->GetLayoutHwnd();
        EXPECT_EQ(::GetParent(h), parent.m_hWnd);
        EXPECT_TRUE(::GetWindowLongA(h, GWL_STYLE) & WS_CHILD);
        EXPECT_EQ(wnd->m_id, id);
        EXPECT_EQ(wnd->m_name, id == LAYOUT_WINDOW_VISIBLE_IMPORT ? "Import" : "VipSelector");
        if (id == LAYOUT_WINDOW_VISIBLE_VIP_SELECT)
            EXPECT_NE(dynamic_cast<CVipSelector*>(wnd->GetLayoutCWnd()), nullptr);
        // The window is destroyed first and the object deleted after it. The test owns what create
        // returned, as no manager is involved.
        wnd->GetLayoutCWnd()->DestroyWindow();
        delete wnd;
    }
    parent.DestroyWindow();
}

// ---- Through the screen layout of the default skin ----

namespace {

// A bare window with the layout interface added, so that it can be registered as the main frame
// and become the parent of the panels the manager makes.
class TestFrameWnd : public CLayoutWndTmpl<CWnd, CLayoutWnd> {};

} // namespace

TEST_F(VipSelectorTest, TheEditingScreenMakesTheSelectorWithTheShownMovies) {
    ProjektInfo* first = Movie("First.OVQ", true);
    ProjektInfo* second = Movie("Second.OVQ", true);
    ASSERT_TRUE(first && second);
    SetCurrentArrangement(first);
    // The manager starts on the import layout, so the later call for the editing layout is a real
    // switch, and that switch is what makes the selector.
    CScreenLayoutManager* manager = CreateApplicationLayoutManager(LAYOUT_NUM_IMPORT);
    ASSERT_NE(manager, nullptr);
    TestFrameWnd frame;
    ASSERT_TRUE(
        frame.CreateEx(0, nullptr, "Movanto", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 740, nullptr, nullptr));
    // The frame has to be registered before the switch, because the new panel is made as its
    // child, as the GetParent check below shows.
    frame.RegisterLayoutWindow("MainFrame", LAYOUT_WINDOW_VISIBLE_MAINFRAME, manager, TRUE);

    SetActiveLayoutNumber(LAYOUT_NUM_EDIT);
    CLayoutWnd* made = manager->FindWindow(LAYOUT_WINDOW_VISIBLE_VIP_SELECT);
    ASSERT_NE(made, nullptr) << "the editing screen's layout made no selector";
    auto* selector = dynamic_cast<CVipSelector*>(made->GetLayoutCWnd());
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(::GetParent(selector->GetSafeHwnd()), frame.GetSafeHwnd());
    EXPECT_EQ(Names(*selector), (std::vector<std::string>{"First.OVQ", "Second.OVQ"}));

    // The program's calls reach it: a refresh selects, a freed movie leaves at once.
    RefreshArrangementSelectors(second);
    auto* current = dynamic_cast<CVipItem*>(selector->GetList()->GetCurrentItem());
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetArrangement(), second);
    // No refresh is called here: freeing the movie is itself enough to take its entry out of the
    // selector.
    second->pi_View = nullptr;
    DeleteProjekt(second);
    EXPECT_EQ(Names(*selector), (std::vector<std::string>{"First.OVQ"}));

    // The import screen's layout makes the import window.
    SetActiveLayoutNumber(LAYOUT_NUM_IMPORT);
    made = manager->FindWindow(LAYOUT_WINDOW_VISIBLE_IMPORT);
    ASSERT_NE(made, nullptr) << "the import screen's layout made no import window";
    EXPECT_NE(dynamic_cast<CImportWindow*>(made->GetLayoutCWnd()), nullptr);
    // The manager is deleted before the frame it was given, so it does not outlive a window
    // registered with it.
    DeleteApplicationLayoutManager();
    frame.DestroyWindow();
}

TEST_F(VipSelectorTest, TheHoveredEntryShowsItsButtonsWhichActOnThatEntry) {
    ProjektInfo* a = Movie("A.OVQ", true);
    ProjektInfo* b = Movie("B.OVQ", true);
    SetCurrentArrangement(b);
    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    // IsWindowVisible is true only if the window's parents are visible as well. Without showing
    // the panel, the volume button would count as hidden in each check below.
    selector.SetWindowPos(nullptr, 0, 0, 240, 300, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    CVipSelectorWOXTLC* list = selector.GetList();
    CVipItem* itemA = selector.FindItem(a);
    ASSERT_TRUE(list && itemA);
    RECT r{};
    ASSERT_TRUE(list->GetView()->GetItemRect(itemA, &r));
    const RECT back = selector.PlaceInItem(r, 150, 118);
    // Turns a point counted from the face's corner into screen coordinates, the form OnMouseMove
    // is given here. GetItemRect answered in the list's client coordinates, hence the conversion
    // through the list's window.
    auto screen = [&](int x, int y) {
        POINT p{back.left + x, back.top + y};
        ::ClientToScreen(list->m_hWnd, &p);
        return p;
    };
    const CWOX_Sender sender(list, IDC_VIP_WOXTLC_ID);
    HWND volume = ::GetDlgItem(selector.m_hWnd, ID_OBJECT_VOLUME);
    ASSERT_NE(volume, nullptr);
    EXPECT_FALSE(::IsWindowVisible(volume));

    // Over the entry's middle: hovered, no button.
    selector.OnMouseMove(sender, screen(75, 60));
    EXPECT_EQ(itemA->GetState(), CVipItem::kHovered);
    EXPECT_FALSE(::IsWindowVisible(volume));
    // Over the volume button's place (112, 22 .. 128, 38 of the entry): the real button shows there.
    selector.OnMouseMove(sender, screen(118, 28));
    EXPECT_TRUE(::IsWindowVisible(volume));
    RECT shown{};
    ::GetWindowRect(volume, &shown);
    // The point hovered, 118, 28, lies 6 pixels inside the button's place. The button must sit at
    // the place's corner and not at the mouse. Both sides are in screen coordinates.
    const POINT corner = screen(112, 22);
    EXPECT_EQ(shown.left, corner.x);
    EXPECT_EQ(shown.top, corner.y);
    // Its press acts on that entry: the entry becomes the current one.
    ASSERT_NE(dynamic_cast<CVipItem*>(list->GetCurrentItem()), itemA);
    // The sender names the button and no entry, so the entry acted on has to be the one the last
    // mouse move was over. That makes the order of the calls matter.
    selector.OnLButtonDown(CWOX_Sender(CWnd::FromHandlePermanent(volume), ID_OBJECT_VOLUME), 0, CPoint(0, 0));
    EXPECT_EQ(dynamic_cast<CVipItem*>(list->GetCurrentItem()), itemA);
    // Away from every entry: nothing hovered, the button hidden.
    POINT outside{r.left + 5, r.bottom + 400};
    ::ClientToScreen(list->m_hWnd, &outside);
    // The point is more than 400 below the list's top while the panel is only 300 high, so it
    // misses the panel altogether.
    selector.OnMouseMove(sender, outside);
    EXPECT_EQ(itemA->GetState(), CVipItem::kNormal);
    EXPECT_FALSE(::IsWindowVisible(volume));
    selector.DestroyWindow();
}

namespace {

// Stands for the MDI client: records the frames it is asked to activate.
class ClientStandIn : public CWnd {
public:
    std::vector<HWND> activated;
    // For a message sent to an MDI client, wParam is the handle of the child to activate. It is
    // noted down, and the message then goes on to the base class like any other.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MDIACTIVATE)
            activated.push_back(reinterpret_cast<HWND>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

} // namespace

TEST_F(VipSelectorTest, ActivatingAnEntryBringsItsMoviesFrameForward) {
    ProjektInfo* a = Movie("A.OVQ", true);
    ProjektInfo* b = Movie("B.OVQ", true);
    ClientStandIn client;
    ASSERT_TRUE(client.CreateEx(0, nullptr, "client", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
    CWnd frameA, frameB;
    ASSERT_TRUE(frameA.CreateEx(0, nullptr, "A", WS_CHILD, 0, 0, 100, 100, client.m_hWnd, nullptr));
    ASSERT_TRUE(frameB.CreateEx(0, nullptr, "B", WS_CHILD, 0, 0, 100, 100, client.m_hWnd, nullptr));
    // The movies are tied to the client only through these handles: each frame is a child of the
    // client window, which is where the activation request arrives.
    a->pi_FrameWnd = frameA.m_hWnd;
    b->pi_FrameWnd = frameB.m_hWnd;
    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    CVipItem* itemB = selector.FindItem(b);
    ASSERT_NE(itemB, nullptr);
    // A press on the entry is the list's button event.
    selector.OnLButtonDown(CWOX_Sender(selector.GetList(), IDC_VIP_WOXTLC_ID), POINT{0, 0}, itemB);
    // Comparing the whole vector shows that the press sent exactly one request and that making the
    // selector sent none.
    EXPECT_EQ(client.activated, std::vector<HWND>{frameB.m_hWnd});
    EXPECT_EQ(dynamic_cast<CVipItem*>(selector.GetList()->GetCurrentItem()), itemB);
    selector.ActivateItem(selector.FindItem(a));
    EXPECT_EQ(client.activated.back(), frameA.m_hWnd);
    // The movies outlive the local frame windows, so the handles are taken back before those
    // windows go.
    a->pi_FrameWnd = b->pi_FrameWnd = nullptr;
    selector.DestroyWindow();
    client.DestroyWindow();
}

// The movie's keys pressed while the selector has the focus reach the current movie: the right
// arrow steps its cursor one grid step; a letter is left to the dialog.
TEST_F(VipSelectorTest, TheMoviesKeysPressedInTheSelectorReachTheCurrentMovie) {
    ProjektInfo* a = Movie("A.OVQ", true);
    ASSERT_NE(a, nullptr);
    a->pi_CurrentView = 0;
    // With the raster on and a step of 1000, one press of the right arrow takes the cursor from
    // 20000 to 21000, well before the view's end at 100000.
    a->pi_RasterOn = 1;
    a->pi_GridStep = 1000.0;
    TrackViewState& row = Track(a, 0)->si_TrackViews[0];
    row.tvs_Width = 500;
    row.tvs_End = 100000;
    MarkerDescriptor d{20000, 20000, 0x7FFF, -0x8000, nullptr};
    ASSERT_NE(NewCursorEntry(a, MT_START, &d, nullptr), nullptr);
    SetCurrentArrangement(a);
    BYTE none[256] = {};
    // Clears this thread's key state, so that a Shift or Ctrl key held during the run cannot turn
    // the arrow into another command.
    SetKeyboardState(none);

    CVipSelector selector;
    ASSERT_TRUE(selector.CreateModeless(IDD_MAINSCREEN_PANEL, nullptr));
    MSG key{};
    key.hwnd = selector.GetSafeHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_RIGHT;
    key.lParam = 1;
    CWnd* window = &selector; // as the message loop offers it
    EXPECT_TRUE(window->PreTranslateMessage(&key));
    EXPECT_EQ(GetCursorPosition(a), 21000);
    key.wParam = 'A';
    // The return value is left unchecked, since the dialog may or may not use the letter. Only the
    // cursor staying where it was matters.
    window->PreTranslateMessage(&key);
    EXPECT_EQ(GetCursorPosition(a), 21000);
    selector.DestroyWindow();
}
