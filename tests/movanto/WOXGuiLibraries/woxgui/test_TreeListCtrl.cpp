// The tree-list control made by its creation functions (linked and by library name), its
// element tree, notifications to the owner window and the listeners, layout and scrolling; a
// trace of random operations agrees line for line with treelist_oracle.py.
#include "WOXTreeListCtrl.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The fixture hands this number to SetNotifyTarget and Owner::WindowProc compares against it. If
// the two differ, the notifications fall through to CWnd and the logs stay empty.
constexpr UINT kNotifyMessage = WM_USER;

// The owner: logs every notification; answers `answer`.
class Owner : public CWnd {
public:
    // The notification code arrives in wParam and its record in lParam. The record is read as
    // tagsTLCNItemsData just for the expanded, collapsed and removed codes, because other codes
    // carry something else there: a selection change, for instance, carries a plain number.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kNotifyMessage) {
            codes.push_back(static_cast<UINT>(wParam));
            if (wParam == TLCN_ITEMEXPANDED || wParam == TLCN_ITEMCOLLAPSED) {
                auto* r = reinterpret_cast<tagsTLCNItemsData*>(lParam);
                // A missing record, or one that does not hold exactly one element, is logged as
                // null, so a comparison of element lists fails visibly instead of reading past the
                // record.
                elements.push_back(r && r->count == 1 ? r->items[0] : nullptr);
            }
            if (wParam == TLCN_ITEMSREMOVED)
                removedCounts.push_back(reinterpret_cast<tagsTLCNItemsData*>(lParam)->count);
            // Tests set this value to see whether the owner's answer or a listener's reaches the
            // caller of SendNotify.
            return answer;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> codes;
    std::vector<TreeElement*> elements;
    std::vector<int> removedCounts;
    LRESULT answer = 0;
};

// Listener that turns what it hears into short strings, so a test can compare content and order
// with one vector. With nest set and control filled in, it starts a second selection change from
// inside the first.
struct Log : CWOXTreeListCtrlListener {
    void OnSelChanged(const CWOX_Sender&, LPARAM v) override {
        // Logged before the nested call, so a nested delivery would show up as a further "sel"
        // entry. As nest stays set during the call, unguarded delivery would also recurse without
        // end.
        seen.push_back("sel " + std::to_string(v));
        if (nest && control)
            control->SelectItem(control->GetRootItem());
    }
    void OnItemsRemoved(const CWOX_Sender&, LPARAM) override { seen.push_back("removed"); }
    void OnItemExpanded(const CWOX_Sender&, LPARAM) override { seen.push_back("expanded"); }
    LRESULT OnMeasureItem(const CWOX_Sender&, LPARAM) override {
        seen.push_back("measure");
        // Any number that differs from the owner's answers of 0 and 3 would do; it shows whose
        // result SendNotify passes on.
        return 7;
    }
    void OnLabelEdited(const CWOX_Sender&, LPARAM v) override {
        seen.push_back(std::string("label ") + reinterpret_cast<tagsTLCNLabelData*>(v)->text);
    }
    std::vector<std::string> seen;
    bool nest = false;
    CWOXTreeListCtrl* control = nullptr;
};

// Gives each test a visible owner window and a fresh 200 by 100 control with id 900. The base
// pointer is what the creation function returned and goes back to the destroy function; ctrl is
// the same object seen as the derived class, whose wider interface the tests call.
class TreeListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        base = CreateWOXTreeListCtrl(&owner, RECT{0, 0, 200, 100}, nullptr, nullptr, 900, 0, 0, 0);
        ASSERT_NE(base, nullptr);
        ctrl = dynamic_cast<CWOXTreeListCtrl*>(base);
        ASSERT_NE(ctrl, nullptr);
        // The null second argument names no separate target window, and the messages then arrive
        // at the owner the control was created with.
        ctrl->SetNotifyTarget(kNotifyMessage, nullptr);
        poolsBefore = CWOXTreeListManager::Instance().GetUsedCount();
    }
    void TearDown() override {
        // The control goes before its owner window, since destroying a parent window destroys its
        // child windows with it.
        EXPECT_TRUE(DestroyWOXTreeListCtrl(base));
        EXPECT_EQ(CWOXTreeListManager::Instance().GetUsedCount(), poolsBefore - poolsBefore);
        owner.DestroyWindow();
    }
    // A tree from a compact description: name, depth pairs in pre-order.
    std::vector<TreeElement*> Build(const std::vector<std::pair<const char*, int>>& spec) {
        // The parents vector is the path from the top level down to the element inserted last.
        std::vector<TreeElement*> made, parents;
        for (const auto& [name, depth] : spec) {
            // Cutting the path to the new depth leaves its parent at the back. After top 0, child
            // 1, grand 2, leaf 3, an entry "other 1" cuts the path to [top] and so goes below top.
            // A depth may exceed the one before it by at most one; a larger jump would pad the
            // path with nulls and lose the parent.
            parents.resize(static_cast<size_t>(depth));
            TreeElement* e = ctrl->InsertTextItem(name, depth ? parents.back() : TLI_ROOT, TLI_LAST);
            made.push_back(e);
            parents.push_back(e);
        }
        return made;
    }
    std::string Order() {
        std::string s;
        // The walk follows display order, so children of collapsed parents and elements whose
        // shown bit is cleared are missing from the string. Tests use that to check expansion and
        // hiding as well as order.
        for (TreeElement* e = ctrl->GetNextVisibleItem(TLI_ROOT); e; e = ctrl->GetNextVisibleItem(e))
            s += std::string(s.empty() ? "" : " ") + e->text;
        return s;
    }
    Owner owner;
    CWOXTreeListBase* base = nullptr;
    CWOXTreeListCtrl* ctrl = nullptr;
    int poolsBefore = 0;
};

TEST_F(TreeListCtrlTest, CreatedAsTheOwnersChildWithTheDefaultLook) {
    EXPECT_NE(dynamic_cast<CWOXTreeListBaseV1_16*>(base), nullptr);
    EXPECT_EQ(::GetParent(ctrl->m_hWnd), owner.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(ctrl->m_hWnd), 900);
    EXPECT_EQ(ctrl->GetStyle(), 0x741u);
    EXPECT_EQ(ctrl->GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(ctrl->GetTextColor(), RGB(0, 0, 0));
    ASSERT_NE(ctrl->GetHeaderCtrl(), nullptr);
    EXPECT_EQ(::GetDlgCtrlID(ctrl->GetHeaderCtrl()->m_hWnd), 1005);
    char text[32] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    // The header copies the text into the caller's buffer, so the pointer and its capacity must be
    // set before GetItem is called.
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(ctrl->GetHeaderCtrl()->GetItem(0, &item));
    EXPECT_STREQ(text, "Hierarchie");
    // The single default column is as wide as the rectangle the fixture created the control with.
    EXPECT_EQ(item.cxy, 200);
    EXPECT_EQ(DestroyWOXTreeListCtrl(nullptr), FALSE);
}

TEST_F(TreeListCtrlTest, LoadedByLibraryNameWithTheFirstUnusedId) {
    // Comes before the load, which asks for the module by name.
    RegisterWOXTLCModule();
    HMODULE module = ::LoadLibraryA("WOXTLC");
    ASSERT_NE(module, nullptr);
    // The detour through void (*)() keeps compilers from warning about a cast between unrelated
    // function types; the pointer is called only after the cast to its real signature.
    auto create = reinterpret_cast<PFN_CreateWOXTreeListCtrl>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "CreateWOXTreeListCtrl")));
    auto createId = reinterpret_cast<PFN_CreateWOXTreeListCtrl_ID>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "CreateWOXTreeListCtrl_ID")));
    auto destroy = reinterpret_cast<PFN_DestroyWOXTreeListCtrl>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "DestroyWOXTreeListCtrl")));
    ASSERT_TRUE(create && createId && destroy);
    EXPECT_EQ(::GetProcAddress(module, "Nothing"), nullptr);
    const RECT rect{0, 100, 50, 150};
    // This form takes no id, so the control picks one itself, while createId below must use
    // exactly the 4242 it is given.
    CWOXTreeListBase* a = create(&owner, &rect, nullptr, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(a->m_hWnd), 101); // 900 is taken by the fixture's control
    CWOXTreeListBase* b = createId(&owner, &rect, nullptr, nullptr, 4242);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(b->m_hWnd), 4242);
    EXPECT_EQ(create(&owner, nullptr, nullptr, nullptr), nullptr);
    // Both controls are destroyed while the module is still loaded, because the destroy pointer
    // was obtained from it.
    EXPECT_TRUE(destroy(a));
    EXPECT_TRUE(destroy(b));
    ::FreeLibrary(module);
}

TEST_F(TreeListCtrlTest, ErrorHistoryKeepsTenCodesMostRecentFirst) {
    // Valid positions run from 0, the latest code, to 9; anything outside answers E_FAIL.
    EXPECT_EQ(ctrl->GetLastError(10), E_FAIL);
    EXPECT_EQ(ctrl->GetLastError(-1), E_FAIL);
    ctrl->GetNextSiblingItem(nullptr); // 1: E_POINTER
    ctrl->SetFlow(7);                  // 2: E_INVALIDARG
    // Nine more failures make eleven in all, one more than is kept. The first E_POINTER drops out
    // and the E_INVALIDARG of step 2 becomes the oldest, at position 9; a longer history would
    // show E_POINTER there.
    for (int i = 0; i < 9; ++i)
        ctrl->GetParentItem(TLI_FIRST); // 3..11: E_POINTER
    EXPECT_EQ(ctrl->GetLastError(0), E_POINTER);
    EXPECT_EQ(ctrl->GetLastError(9), E_INVALIDARG);
}

// Every record states its own size, and the control compares it before touching anything else. The
// value 77 written into version is a marker: finding it again after the refused call proves that
// nothing was filled in.
TEST_F(TreeListCtrlTest, RecordsOfTheWrongSizeAreRefusedUntouched) {
    tagsTLCModuleInfo info;
    info.size = 271;
    info.version = 77;
    EXPECT_FALSE(ctrl->GetModuleInfo(&info));
    EXPECT_EQ(info.version, 77u);
    info.size = sizeof info;
    ASSERT_TRUE(ctrl->GetModuleInfo(&info));
    EXPECT_EQ(info.version, 2u);
    EXPECT_NE(std::string(info.path).find("test_woxgui"), std::string::npos);
    EXPECT_FALSE(ctrl->GetModuleInfo(nullptr));

    tagsTLCOptions options;
    options.size = 107;
    options.mask = 0x1;
    EXPECT_FALSE(ctrl->SetOptions(&options));
    options.size = sizeof options;
    // An empty mask selects no field, and the call still succeeds; the size alone decides whether
    // the record is accepted.
    options.mask = 0;
    EXPECT_TRUE(ctrl->SetOptions(&options));
    // The mask bits select which fields are taken over, so the three fields set below match the
    // three bits here.
    options.mask = 0x1 | 0x2 | 0x8;
    options.headerLineColor = RGB(1, 2, 3);
    options.headerTextColor = RGB(4, 5, 6);
    options.headerOwnerValue = 55;
    EXPECT_TRUE(ctrl->SetOptions(&options));
    tagsTLCOptions back;
    // The extra bit 0x80 asks for the fader colour, which this test never sets, so the value read
    // back is the control's default.
    back.mask = 0x1 | 0x2 | 0x8 | 0x80;
    ASSERT_TRUE(ctrl->GetOptions(&back));
    EXPECT_EQ(back.headerLineColor, RGB(1, 2, 3));
    EXPECT_EQ(back.headerTextColor, RGB(4, 5, 6));
    EXPECT_EQ(back.headerOwnerValue, 55);
    EXPECT_EQ(back.faderColor, 0x6464FFu);
    // Storing the option is not enough: the line colour must also have reached the header window
    // that draws with it.
    EXPECT_EQ(ctrl->GetHeaderCtrl()->m_bottomLineColor, RGB(1, 2, 3));
}

TEST_F(TreeListCtrlTest, InsertionPlacesAndDeletionReturnsWholeSubtrees) {
    auto& pools = CWOXTreeListManager::Instance();
    TreeElement* p1 = ctrl->InsertTextItem("p1", TLI_ROOT, TLI_LAST);
    TreeElement* p2 = ctrl->InsertTextItem("p2", nullptr, nullptr);
    TreeElement* a = ctrl->InsertTextItem("a", p1, TLI_FIRST);
    TreeElement* b = ctrl->InsertTextItem("b", p2, nullptr);
    // TLI_FIRST and null into an empty parent give the same single child.
    EXPECT_EQ(ctrl->GetChildItem(p1), a);
    EXPECT_EQ(ctrl->GetChildItem(p2), b);
    EXPECT_EQ(ctrl->GetNextSiblingItem(a), nullptr);
    // Passing an element as the position puts the new one directly behind it, so c follows a,
    // while TLI_FIRST below puts "first" in front of both.
    TreeElement* c = ctrl->InsertTextItem("c", p1, a);
    ASSERT_NE(ctrl->InsertTextItem("first", p1, TLI_FIRST), nullptr);
    TreeElement* g = ctrl->InsertTextItem("g", c, nullptr);
    ctrl->InsertTextItem("h", g, nullptr);
    // Expanding TLI_ROOT opens the top-level elements p1 and p2. The order checked below includes
    // g because c is opened too, and leaves out h because g never is.
    ctrl->Expand(TLI_ROOT, TLE_EXPAND);
    ctrl->Expand(c, TLE_EXPAND);
    EXPECT_EQ(Order(), "p1 first a c g p2 b");
    EXPECT_EQ(ctrl->GetCount(), 8);
    // Pool use is compared by difference, so the test does not depend on how many elements the
    // control holds for itself. Deleting c returns c, g and h, which is 3; p2 with b later makes
    // it 5.
    const int used = pools.GetUsedCount();
    ASSERT_TRUE(ctrl->DeleteItem(c));
    EXPECT_EQ(ctrl->GetCount(), 5);
    EXPECT_EQ(pools.GetUsedCount(), used - 3);
    EXPECT_EQ(Order(), "p1 first a p2 b");
    // An unlinked element with children: deleted with them, and answered 1.
    ASSERT_TRUE(ctrl->RemoveItem(p2));
    EXPECT_FALSE(ctrl->RemoveItem(p2));
    EXPECT_EQ(ctrl->GetCount(), 4); // b stays counted with its unlinked parent
    ASSERT_TRUE(ctrl->DeleteItem(p2));
    EXPECT_EQ(pools.GetUsedCount(), used - 5);
    EXPECT_EQ(ctrl->GetCount(), 3);
    // DeleteAllItems keeps the root.
    ASSERT_TRUE(ctrl->DeleteAllItems());
    // GetRootItem answers null once no element is left, while GetRoot still answers the inner
    // element that top-level elements have as their parent.
    EXPECT_EQ(ctrl->GetRootItem(), nullptr);
    EXPECT_EQ(ctrl->GetCount(), 0);
    EXPECT_EQ(ctrl->GetRoot()->ChildCount(), 0);
    EXPECT_GE(owner.removedCounts.size(), 3u);
}

TEST_F(TreeListCtrlTest, RemovedElementsGoBackInAndNeverBelowThemselves) {
    auto e = Build({{"x", 0}, {"y", 1}, {"z", 0}});
    ctrl->Expand(e[0], TLE_EXPAND);
    // x leaves with its child y and with its expanded bit intact, which is why y is visible again
    // right after x returns. Putting x below y would close a loop in the parent links and is
    // refused.
    ASSERT_TRUE(ctrl->RemoveItemQuiet(e[0]));
    EXPECT_EQ(ctrl->InsertExistingItem(e[0], e[1], nullptr), nullptr);     // its own child
    EXPECT_EQ(ctrl->InsertExistingItem(e[2], TLI_ROOT, nullptr), nullptr); // still linked
    EXPECT_EQ(ctrl->InsertExistingItem(e[0], TLI_ROOT, TLI_LAST), e[0]);
    EXPECT_EQ(Order(), "z x y");
}

// Removing, putting back, selecting (also elements outside the tree), collapsing and deleting in
// random order: the first selected element and the selection list always equal a walk of the tree.
TEST_F(TreeListCtrlTest, SelectionAnswersFollowRemovalsAndReturns) {
    std::vector<TreeElement*> pool = Build({{"a", 0},
                                            {"a1", 1},
                                            {"a1x", 2},
                                            {"a2", 1},
                                            {"b", 0},
                                            {"c", 0},
                                            {"c1", 1},
                                            {"c2", 1},
                                            {"d", 0},
                                            {"e", 0}});
    // Everything starts expanded, because both the walk below and the control's answers leave out
    // what lies below a collapsed parent.
    ctrl->ExpandEx(TLI_ROOT, TLE_EXPAND, TRUE);
    // Climbs the parent links until it meets the root or runs out. The top of a detached subtree
    // has a null parent, so everything below it answers false as well.
    auto inTree = [&](TreeElement* e) {
        TreeElement* p = e;
        while (p && p != ctrl->GetRoot())
            p = p->parent;
        return p != nullptr;
    };
    // Selected elements in display order (expanded parents entered), by the tree's own links.
    auto walk = [&] {
        // Independent model of the expected answer, built from the element links and state bits
        // alone. Children are pushed last to first, so the first child is popped first and the
        // result is in pre-order.
        std::vector<TreeElement*> out;
        std::vector<TreeElement*> stack;
        for (TreeElement* c = ctrl->GetRoot()->LastChild(); c; c = c->PrevSibling())
            stack.push_back(c);
        while (!stack.empty()) {
            TreeElement* e = stack.back();
            stack.pop_back();
            if (e->state & TLIS_SELECTED)
                out.push_back(e);
            // The children of a collapsed element are not visited, so a selection there does not
            // count. The shown bit is not looked at, as no step of this test hides an element.
            if (e->state & TLIS_EXPANDED)
                for (TreeElement* c = e->LastChild(); c; c = c->PrevSibling())
                    stack.push_back(c);
        }
        return out;
    };
    // A selected element taken out keeps its selection while another is selected, and brings it back.
    ctrl->SelectItem(pool[3]); // a2
    ASSERT_TRUE(ctrl->RemoveItemQuiet(pool[3]));
    ctrl->SelectItem(pool[4]); // b
    ASSERT_EQ(ctrl->InsertExistingItem(pool[3], TLI_ROOT, TLI_LAST), pool[3]);
    EXPECT_EQ(walk(), (std::vector<TreeElement*>{pool[4], pool[3]}));
    EXPECT_EQ(ctrl->GetFirstSelectedItem(), pool[4]);
    // The fixed seed makes the run repeatable, so the step and operation printed on a failure lead
    // back to the same state.
    std::mt19937 rng(45);
    // Linked means here that the element has a parent, not that it is in the tree: with a
    // detached, its child a1 still counts as linked. Operations therefore also hit elements inside
    // detached subtrees, which is wanted.
    auto any = [&](bool linked) -> TreeElement* {
        std::vector<TreeElement*> some;
        for (TreeElement* e : pool)
            if ((e->parent != nullptr) == linked)
                some.push_back(e);
        return some.empty() ? nullptr : some[rng() % some.size()];
    };
    for (int step = 0; step < 600; ++step) {
        const int op = static_cast<int>(rng() % 8);
        TreeElement* linked = any(true);
        TreeElement* loose = any(false);
        switch (op) {
        case 0: // detach; its subtree goes with it
            if (linked)
                ctrl->RemoveItemQuiet(linked);
            break;
        case 1:
            if (linked)
                ctrl->RemoveItem(linked);
            break;
        case 2: // back in, under a linked element or at the top
            // The result is not checked, since the chosen parent may lie inside the loose
            // element's own subtree, and such an insertion is refused.
            if (loose)
                ctrl->InsertExistingItem(loose, rng() % 2 && linked ? linked : TLI_ROOT,
                                         rng() % 2 ? TLI_FIRST : TLI_LAST);
            break;
        case 3:
            if (linked)
                ctrl->SelectItem(linked);
            break;
        case 4: // an element outside the tree selected
            if (loose)
                ctrl->SelectItem(loose);
            break;
        case 5:
            // The second argument holds the bits to set and the third the bits to clear, so the
            // two conditions together flip the selection of this element without touching others.
            if (linked)
                ctrl->ChangeItemState(linked, (linked->state & TLIS_SELECTED) ? 0 : TLIS_SELECTED,
                                      (linked->state & TLIS_SELECTED) ? TLIS_SELECTED : 0);
            break;
        case 6:
            if (linked)
                ctrl->Expand(linked, TLE_TOGGLE);
            break;
        default: // delete a detached element with its subtree
            // Deletions stop once six or fewer elements remain, so that the later steps still have
            // something to work on.
            if (loose && pool.size() > 6) {
                std::vector<TreeElement*> gone{loose};
                // The list grows while it is walked, so it is indexed rather than iterated;
                // push_back may move its storage. It has to be complete before DeleteItem, because
                // the child links cannot be followed after the elements are gone.
                for (size_t i = 0; i < gone.size(); ++i)
                    for (TreeElement* c = gone[i]->FirstChild(); c; c = c->NextSibling())
                        gone.push_back(c);
                ctrl->DeleteItem(loose);
                for (TreeElement* g : gone)
                    pool.erase(std::find(pool.begin(), pool.end(), g));
            }
            break;
        }
        const std::vector<TreeElement*> want = walk();
        TreeElement* first = ctrl->GetFirstSelectedItem();
        ASSERT_EQ(first, want.empty() ? nullptr : want.front()) << "step " << step << " op " << op;
        ASSERT_TRUE(!first || inTree(first)) << "step " << step;
        // The list is built on request, so it must be rebuilt after the step before it can be
        // compared with the walk.
        ctrl->RebuildSelectionList();
        const tagsTLCNItemsData& list = ctrl->GetSelectionList();
        ASSERT_EQ(std::vector<TreeElement*>(list.items, list.items + list.count), want)
            << "step " << step << " op " << op;
    }
    // Whatever is left outside the tree goes; an emptied tree starts anew.
    for (TreeElement* e : pool)
        if (!e->parent)
            ctrl->DeleteItem(e);
    ctrl->DeleteAllItems();
    EXPECT_EQ(ctrl->GetFirstSelectedItem(), nullptr);
    TreeElement* x = ctrl->InsertTextItem("x", TLI_ROOT, TLI_LAST);
    TreeElement* y = ctrl->InsertTextItem("y", TLI_ROOT, TLI_LAST);
    EXPECT_EQ(ctrl->GetFirstSelectedItem(), nullptr);
    ctrl->SelectItem(y);
    EXPECT_EQ(ctrl->GetFirstSelectedItem(), y);
    // x stands before y, so adding it to the selection must move the first selected element from y
    // back to x, although y was selected earlier.
    ctrl->ChangeItemState(x, TLIS_SELECTED, 0);
    EXPECT_EQ(walk(), (std::vector<TreeElement*>{x, y}));
    EXPECT_EQ(ctrl->GetFirstSelectedItem(), x);
}

TEST_F(TreeListCtrlTest, CollapseMovesTheSelectionUpAndRecursiveExpandTellsAfterThePass) {
    auto e = Build({{"top", 0}, {"child", 1}, {"grand", 2}, {"leaf", 3}, {"other", 1}, {"o2", 2}});
    ctrl->Expand(e[0], TLE_EXPAND);
    ctrl->Expand(e[1], TLE_EXPAND);
    // The selected grandchild will be hidden by the collapse of e[0], so the selection has to
    // climb to the nearest element that stays visible, which is e[0] itself. The log then holds
    // the collapse alone, with no selection message beside it.
    ctrl->SelectItem(e[2]);
    owner.codes.clear();
    ASSERT_TRUE(ctrl->Expand(e[0], TLE_COLLAPSE));
    EXPECT_EQ(ctrl->GetItemState(e[0]) & TLIS_SELECTED, TLIS_SELECTED);
    EXPECT_EQ(ctrl->GetItemState(e[2]) & TLIS_SELECTED, 0u);
    EXPECT_NE(ctrl->GetItemState(e[1]) & TLIS_EXPANDED, 0u); // keeps its own expansion
    EXPECT_EQ(owner.codes, std::vector<UINT>{TLCN_ITEMCOLLAPSED});
    // Everything collapsed, then a recursive expand: one 9 for each element with children,
    // the element first, sent after the pass.
    ctrl->ExpandEx(e[0], TLE_COLLAPSE, TRUE);
    owner.codes.clear();
    owner.elements.clear();
    ASSERT_TRUE(ctrl->ExpandEx(e[0], TLE_EXPAND, TRUE));
    EXPECT_EQ(owner.codes, (std::vector<UINT>{9, 9, 9, 9}));
    // Of the six elements, leaf (e[3]) and o2 (e[5]) have no children and send nothing, which
    // leaves four messages in pre-order.
    EXPECT_EQ(owner.elements, (std::vector<TreeElement*>{e[0], e[1], e[2], e[4]}));
    // Collapse and reset deletes the children.
    ASSERT_TRUE(ctrl->Expand(e[1], TLE_COLLAPSERESET));
    EXPECT_EQ(ctrl->ItemHasChildren(e[1]), FALSE);
    EXPECT_EQ(ctrl->Expand(e[1], 77), FALSE);
    EXPECT_EQ(ctrl->GetLastError(0), E_INVALIDARG);
}

TEST_F(TreeListCtrlTest, StatesNavigationAndTheReadOnlyBits) {
    auto e = Build({{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}});
    // 0x4 is outside the writable mask; 0x1 changes only with 0x200.
    ctrl->SetItemState(e[0], TLIS_EXPANDED | TLIS_MARKED);
    EXPECT_EQ(ctrl->GetItemState(e[0]), TLIS_SHOWN | TLIS_MARKED);
    ctrl->SetItemState(e[1], 0);
    EXPECT_EQ(ctrl->GetItemState(e[1]), TLIS_SHOWN);
    // With TLIS_SETSHOWN given and TLIS_SHOWN absent, the shown bit is cleared. The permission bit
    // itself is not stored, so the state reads 0 and b disappears from the navigation below.
    ctrl->SetItemState(e[1], TLIS_SETSHOWN);
    EXPECT_EQ(ctrl->GetItemState(e[1]), 0u);
    EXPECT_EQ(Order(), "a c d");
    EXPECT_EQ(ctrl->GetPrevVisibleItem(e[2]), e[0]);
    EXPECT_EQ(ctrl->GetNextVisibleItem(e[3]), nullptr);
    // The answer is the state from before the change. The element is selected afterwards, as the
    // next line shows by finding it.
    EXPECT_EQ(ctrl->ChangeItemState(e[3], TLIS_SELECTED, TLIS_MARKED), TLIS_SHOWN);
    EXPECT_EQ(ctrl->GetNextItem(nullptr, 9), e[3]);
    // All bits set marks a refusal, because 0 is an ordinary value for item data.
    EXPECT_EQ(ctrl->GetItemData(TLI_ROOT), static_cast<ULONG_PTR>(-1));
    EXPECT_EQ(ctrl->GetItemData(nullptr), static_cast<ULONG_PTR>(-1));
    // Item data is pointer-sized.
    const ULONG_PTR big = static_cast<ULONG_PTR>(0x123456789ABCull);
    ASSERT_TRUE(ctrl->SetItemData(e[2], big));
    TVITEMA item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT | TVIF_CHILDREN | TVIF_STATE;
    item.hItem = reinterpret_cast<HTREEITEM>(e[2]);
    ASSERT_TRUE(ctrl->GetItem(&item));
    EXPECT_EQ(static_cast<ULONG_PTR>(item.lParam), big);
    // The pointers themselves are compared: no buffer was supplied, and the record refers to the
    // element's own text, so it is good only as long as that element and its text are.
    EXPECT_EQ(item.pszText, e[2]->text);
    EXPECT_EQ(item.cChildren, 0);
    item.mask = TVIF_PARAM;
    EXPECT_FALSE(ctrl->GetItem(&item)); // without TVIF_HANDLE
    const std::string longLabel(90, 'L');
    ASSERT_TRUE(ctrl->SetItemText(e[2], longLabel.c_str()));
    std::string text;
    ctrl->GetItemText(&text, e[2]);
    // A label is cut to 67 characters without the call failing; both the set and the read go
    // through.
    EXPECT_EQ(text, longLabel.substr(0, 67));
}

TEST_F(TreeListCtrlTest, SortsWithoutCaseBothWaysAndByColumnOnlyBelowTheChildren) {
    auto e = Build({{"delta", 0}, {"Alpha", 0}, {"charlie", 0}, {"Bravo", 0}});
    ctrl->SortChildren(TLI_ROOT, TRUE, FALSE);
    EXPECT_EQ(Order(), "Alpha Bravo charlie delta");
    ctrl->SortChildren(nullptr, FALSE, FALSE);
    EXPECT_EQ(Order(), "delta charlie Bravo Alpha");
    EXPECT_FALSE(ctrl->SortChildrenByColumnEx(TLI_ROOT, 1, TRUE, FALSE, nullptr)); // neither
    // Compares instead of subtracting, since the difference of two unsigned values wraps: 1 - 3
    // would come out huge and positive. Without a capture the lambda converts to the plain
    // function pointer the control expects.
    auto byData = [](ULONG_PTR a, ULONG_PTR b, LPARAM) { return a < b ? -1 : a > b ? 1 : 0; };
    EXPECT_TRUE(ctrl->SortChildrenByColumnEx(TLI_ROOT, 1, TRUE, FALSE, byData));
    EXPECT_EQ(Order(), "delta charlie Bravo Alpha"); // the children have no children
    TreeElement* x = ctrl->InsertDataItem(3, e[0], nullptr);
    TreeElement* y = ctrl->InsertDataItem(1, e[0], nullptr);
    // Sorting from the root by column leaves the top level alone and orders what is below each of
    // its elements. Under e[0] the data 3 and 1 change places, so y comes before x.
    ctrl->SortChildrenByColumnEx(TLI_ROOT, 1, TRUE, FALSE, byData);
    EXPECT_EQ(ctrl->GetChildItem(e[0]), y);
    EXPECT_EQ(ctrl->GetNextSiblingItem(y), x);
}

TEST_F(TreeListCtrlTest, NotificationsReachOwnerAndListenersByTheRules) {
    Log all, masked, unmaskedOnly;
    // A mask of 0 filters nothing out; a mask with bits limits the listener to the kinds it names.
    ctrl->AddListenerWithMask(&all, 0);
    ctrl->AddListenerWithMask(&masked, 0x10000); // items removed only
    auto e = Build({{"a", 0}, {"b", 0}});
    // Without extended 0x2 the listeners hear nothing.
    ctrl->SelectItem(e[0]);
    EXPECT_TRUE(all.seen.empty());
    EXPECT_EQ(owner.codes.back(), TLCN_SELCHANGED);
    // From here on both listeners hear events. The deleted element is not the selected one, so its
    // removal adds "removed" and no further selection entry.
    ctrl->SetExStyle(TLXS_LISTENERS);
    ctrl->SelectItem(e[1]);
    ctrl->DeleteItem(e[0]);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"sel 1", "removed"}));
    EXPECT_EQ(masked.seen, (std::vector<std::string>{"removed"}));
    // The listener result replaces the owner's: 7 from the listener (owner says 3).
    owner.answer = 3;
    tagsTLCNMeasureData record;
    EXPECT_EQ(ctrl->SendNotify(TLCN_MEASUREITEM, reinterpret_cast<LPARAM>(&record)), 7);
    ctrl->RemoveListener(&all);
    ctrl->RemoveListener(&masked);
    // Listeners are still switched on but none is registered, and the result is then 0 rather than
    // the owner's 3: with the style set, the owner's answer is not used here.
    EXPECT_EQ(ctrl->SendNotify(TLCN_MEASUREITEM, reinterpret_cast<LPARAM>(&record)), 0);
    // A nested notification of the same code is not delivered again.
    all.seen.clear();
    all.nest = true;
    all.control = ctrl;
    ctrl->AddListener(&all);
    // e[1] is already selected, yet selecting it again still notifies. The listener then selects
    // the first element from inside the call, and that inner change must leave no second entry.
    ctrl->SelectItem(e[1]);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"sel 1"}));
    all.nest = false;
    // No notify message: no window message, the general notifier reaches nobody, direct ones do.
    ctrl->SetNotifyTarget(-1, nullptr);
    owner.codes.clear();
    all.seen.clear();
    ctrl->SelectItem(e[1]); // direct
    ctrl->DeleteItem(e[1]); // general notifier
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(all.seen, (std::vector<std::string>{"sel 1"}));
    // The listeners are locals of the test body and die before TearDown destroys the control, so
    // they are taken off first; otherwise the control would be left with pointers to dead objects.
    ctrl->RemoveListener(&all);
}

TEST_F(TreeListCtrlTest, EditedLabelsReachOnlyUnmaskedListeners) {
    Log all, masked;
    ctrl->SetExStyle(TLXS_LISTENERS);
    ctrl->AddListenerWithMask(&all, 0);
    // Even a mask with every bit set does not let a label edit through; that event goes to
    // listeners registered with mask 0.
    ctrl->AddListenerWithMask(&masked, 0xFFFFFFFF);
    auto e = Build({{"old", 0}});
    const RECT rect{0, 0, 80, 20};
    CWOX_LabelDlg* dlg = ctrl->EditLabel(e[0], nullptr, &rect);
    ASSERT_NE(dlg, nullptr);
    ::SetWindowTextA(::GetDlgItem(dlg->m_hWnd, CWOX_LabelDlg::kEditId), "new");
    // Calling the handler directly stands for pressing OK. It reads the text just placed in the
    // edit field and sends it on as the label event.
    dlg->OnOK();
    EXPECT_EQ(all.seen, std::vector<std::string>{"label new"});
    EXPECT_TRUE(masked.seen.empty());
    EXPECT_EQ(ctrl->EditLabel(nullptr, "x", &rect), nullptr);
    ctrl->RemoveListener(&all);
    ctrl->RemoveListener(&masked);
}

// ---- layout and scrolling ----

class TreeListLayoutTest : public TreeListCtrlTest {
protected:
    void SetUp() override {
        // The base fixture must run first, since ctrl is null until it has created the control.
        TreeListCtrlTest::SetUp();
        ctrl->SetStyle(0x341); // no header: rows as wide as the area
        const RECT area{0, 0, 200, 100};
        // Part 3 is the area the content is laid out in. At 100 high with rows of 20 it shows five
        // full rows, and the numbers in the layout tests follow from that.
        ctrl->SetPartRect(3, &area);
        ctrl->SetItemHeight(20);
    }
};

TEST_F(TreeListLayoutTest, RowsClampAndSnapToRowTops) {
    std::vector<TreeElement*> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(ctrl->InsertTextItem(("r" + std::to_string(i)).c_str(), TLI_ROOT, TLI_LAST));
    SIZE content{};
    ctrl->GetContentSize(&content);
    EXPECT_EQ(content.cy, 200);
    RECT r{};
    ctrl->GetItemContentRect(rows[3], &r);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.bottom, 80);
    EXPECT_EQ(r.right, 200);
    struct Case {
        int asked, got;
    };
    // Ten rows of 20 make 200, so the largest position is 200 - 100 = 100. The value 30 lies
    // midway between the row tops 20 and 40 and goes to 40; 95 goes to 100, and -5 and 500 are
    // clamped to the ends.
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{30, 40}, Case{40, 40}, Case{95, 100}, Case{500, 100}}) {
        ctrl->SetScrollPosition(POINT{0, c.asked}, FALSE);
        EXPECT_EQ(ctrl->GetScrollPosition().y, c.got) << c.asked;
        // Without smooth scrolling the offset used for drawing follows the requested position at
        // once.
        EXPECT_EQ(ctrl->GetAppliedOffset().y, c.got);
    }
    EXPECT_EQ(ctrl->GetFirstVisibleItem(), rows[5]);
    EXPECT_EQ(ctrl->GetLastVisibleItem(), rows[9]);
    // Hit tests take window coordinates: y 5 plus the offset 100 is content 105, inside row 5,
    // which spans 100 to 120. The y of 150 below lies outside the area.
    EXPECT_EQ(ctrl->HitTest(10, 5, nullptr), rows[5]);
    EXPECT_EQ(ctrl->HitTest(10, 150, nullptr), nullptr);
    EXPECT_EQ(ctrl->GetVisibleCount(), 5);
    // Each control answers its own position.
    CWOXTreeListBase* other =
        CreateWOXTreeListCtrl(&owner, RECT{0, 0, 50, 50}, nullptr, nullptr, 901, 0, 0, 0);
    auto* second = dynamic_cast<CWOXTreeListCtrl*>(other);
    EXPECT_EQ(second->GetScrollPosition().y, 0);
    EXPECT_EQ(ctrl->GetScrollPosition().y, 100);
    DestroyWOXTreeListCtrl(other);
    // Content shorter than the area: every position clamps to 0.
    ctrl->DeleteAllItems();
    ctrl->InsertTextItem("only", TLI_ROOT, TLI_LAST);
    ctrl->SetScrollPosition(POINT{0, 50}, FALSE);
    EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
}

// With the header a row reaches the header's total width (at least the area's), less its indent;
// the widths follow a header change at the next layout.
TEST_F(TreeListLayoutTest, RowsWithTheHeaderSpanItsColumns) {
    ctrl->SetStyle(0x341 | TLS_HEADER);
    CHeadCtrlEx* header = ctrl->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    // Counts from the columns already present, so the header ends up with three whatever it
    // started with.
    for (int i = header->GetItemCount(); i < 3; ++i) {
        HDITEMA hd{};
        hd.mask = HDI_WIDTH;
        hd.cxy = 10;
        header->InsertItem(i, &hd);
    }
    TreeElement* top = ctrl->InsertTextItem("top", TLI_ROOT, TLI_LAST);
    TreeElement* child = ctrl->InsertTextItem("child", top, TLI_LAST);
    TreeElement* grandchild = ctrl->InsertTextItem("grandchild", child, TLI_LAST);
    ctrl->Expand(top, TLE_EXPAND);
    ctrl->Expand(child, TLE_EXPAND);
    const int indent = ctrl->GetIndent();
    struct Case {
        int columnWidth; // each of the three
        int rowWidth;    // of a depth-0 row
    };
    // Three columns of 300 give rows of 900. Three of 20 give 60, less than the area, so the
    // area's 200 counts instead.
    for (const Case c : {Case{300, 900}, Case{20, 200}}) {
        for (int i = 0; i < 3; ++i) {
            HDITEMA hd{};
            hd.mask = HDI_WIDTH;
            hd.cxy = c.columnWidth;
            header->SetItem(i, &hd);
        }
        ASSERT_EQ(header->GetTotalWidth(), 3 * c.columnWidth);
        // Setting the same indent again changes nothing but triggers a layout, without which the
        // rectangles would still reflect the old column widths.
        ctrl->SetIndent(indent); // lays out anew
        int depth = 0;
        for (TreeElement* e : {top, child, grandchild}) {
            RECT r{};
            ASSERT_TRUE(ctrl->GetItemContentRect(e, &r));
            EXPECT_EQ(r.left, depth * indent) << c.columnWidth << ", depth " << depth;
            // The indent moves the left edge and shortens the row by the same amount, so the right
            // edge is equal at every depth.
            EXPECT_EQ(r.right - r.left, c.rowWidth - depth * indent) << c.columnWidth << ", depth " << depth;
            EXPECT_EQ(r.top, depth * 20);
            ++depth;
        }
    }
}

TEST_F(TreeListLayoutTest, SmoothScrollFollowsTheExponentialLaw) {
    ctrl->SetStyle(0x341 | TLS_SMOOTHSCROLL);
    // The steps between start and target land on offsets such as 52 and 77, which are not row
    // tops, so snapping is switched off.
    ctrl->SetExStyle(TLXS_NOVSNAP);
    for (int i = 0; i < 20; ++i)
        ctrl->InsertTextItem("r", TLI_ROOT, TLI_LAST);
    // With smooth scrolling this sets the target alone; the applied offset stays at 0 until the
    // steps below move it.
    ctrl->SetScrollPosition(POINT{0, 100}, FALSE);
    EXPECT_EQ(ctrl->GetAppliedOffset().y, 0);
    std::vector<int> offsets;
    for (int tick = 0; tick < 8; ++tick) {
        // At 0.03 s the factor is 1 - exp(-0.75), about 0.528. From 0 the step is 52.8, cut to 52;
        // the remaining 48 give 25.3, so 77. At 99 the step would be 0.5 and cut to 0, so the
        // minimum of 1 is what lets the scroll reach 100.
        ctrl->SmoothScrollStep(0.030);
        offsets.push_back(ctrl->GetAppliedOffset().y);
    }
    // numpy from the law: applied += trunc((100 - applied) * (1 - exp(-25 dt))), at least 1.
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy is not installed";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"import numpy as np\n"
                                               "a=0;o=[]\n"
                                               "for _ in range(8):\n"
                                               "  s=(100-a)*(1-np.exp(-25*0.03))\n"
                                               "  s=np.sign(s) if abs(s)<1 else s\n"
                                               "  a=int(np.trunc(a+s)) if a!=100 else a;o.append(a)\n"
                                               "print(' '.join(map(str,o)))\"",
                                      &out),
              0);
    std::string ours;
    for (int v : offsets)
        ours += (ours.empty() ? "" : " ") + std::to_string(v);
    // Python's print ends the line, so the newline is added here before comparing.
    EXPECT_EQ(ours + "\n", out);
    EXPECT_EQ(ours, "52 77 89 94 97 98 99 100");
}

TEST_F(TreeListLayoutTest, GridFlowsAndGroupedRows) {
    ctrl->SetViewMode(1);
    std::vector<TreeElement*> cells;
    for (int i = 0; i < 7; ++i)
        cells.push_back(ctrl->InsertTextItem("c", TLI_ROOT, TLI_LAST));
    SIZE prev{};
    ctrl->SetCellSize(&prev, 64, 40);
    EXPECT_EQ(prev.cx, 64);
    RECT r{};
    ctrl->GetItemContentRect(cells[3], &r); // flow 1: three cells per row in 200 px
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 40);
    // Cells now fill downwards first: 100 / 40 gives two per column, so cell 3 is the second in
    // the second column. Seven cells need four columns, hence the content width of 256 used below.
    ctrl->SetFlow(2); // two cells per column in 100 px
    ctrl->GetItemContentRect(cells[3], &r);
    EXPECT_EQ(r.left, 64);
    EXPECT_EQ(r.top, 40);
    // Vertical line steps do nothing with flow 2; horizontal ones move by a cell.
    ctrl->ScrollLines(true, true, 1);
    EXPECT_EQ(ctrl->GetScrollPosition().y, 0);
    ctrl->ScrollLines(false, true, 1);
    EXPECT_EQ(ctrl->GetScrollPosition().x, 56); // one cell, clamped to 256 - 200
    // Grouped grid: rows with cells below.
    ctrl->SetFlow(1);
    ctrl->SetViewMode(3);
    ctrl->DeleteAllItems();
    TreeElement* group = ctrl->InsertTextItem("g", TLI_ROOT, TLI_LAST);
    for (int i = 0; i < 4; ++i)
        ctrl->InsertTextItem("c", group, TLI_LAST);
    TreeElement* g2 = ctrl->InsertTextItem("g2", TLI_ROOT, TLI_LAST);
    ctrl->Expand(group, TLE_EXPAND);
    ctrl->GetItemContentRect(g2, &r);
    EXPECT_EQ(r.top, 20 + 40 + 40 + 0); // row, two rows of cells (3 + 1)
    // Two group rows and two rows of cells: the four cells of the open group wrap after three.
    EXPECT_EQ(ctrl->CountRows(nullptr, nullptr), 4);
    // Sizes of 0 or less are kept at 1.
    ctrl->SetCellSize(nullptr, 0, -3);
    SIZE cell{};
    ctrl->GetCellSize(&cell);
    EXPECT_EQ(cell.cx, 1);
    EXPECT_EQ(cell.cy, 1);
    EXPECT_FALSE(ctrl->InsertColumn(0, 1)); // no header style
}

// ---- the oracle trace ----

TEST_F(TreeListLayoutTest, RandomOperationsAgreeWithThePythonModel) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    std::ofstream trace(dir.file("trace.txt"));
    std::mt19937 rng(2026);
    // A deleted element leaves a null in its slot instead of being erased, so the ids already
    // written to the trace keep their meaning.
    std::vector<TreeElement*> live; // index = id in the trace
    auto id = [&](TreeElement* e) {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i] == e)
                return static_cast<int>(i);
        return -1;
    };
    // Writes the whole visible state as text: display order, selection, then rectangles, content
    // size and scroll results for each view mode and flow tried. The line format is a contract
    // with the Python script that reads it.
    auto dump = [&] {
        trace << "order";
        for (TreeElement* e = ctrl->GetNextVisibleItem(TLI_ROOT); e; e = ctrl->GetNextVisibleItem(e))
            trace << ' ' << id(e);
        trace << "\nselected";
        for (TreeElement* e = ctrl->GetFirstSelectedItem(); e; e = ctrl->GetNextSelectedItem(e))
            trace << ' ' << id(e);
        trace << "\n";
        for (int mode : {0, 1, 3}) {
            for (int flow : {1, 2}) {
                // The row view is written for one flow only; the grid modes 1 and 3 are written
                // for both.
                if (mode == 0 && flow == 2)
                    continue;
                ctrl->SetViewMode(mode);
                ctrl->SetFlow(flow);
                trace << "rects " << mode << ' ' << flow;
                for (size_t i = 0; i < live.size(); ++i) {
                    TreeElement* e = live[i];
                    if (!e || !e->parent)
                        continue;
                    // Only what the layout of the mode places (the rest keeps older rectangles).
                    bool placed;
                    if (mode == 0) {
                        // In the row view an element has a place only if it is shown and every
                        // ancestor up to the root is both shown and expanded; one closed ancestor
                        // is enough to leave it out.
                        placed = (e->state & TLIS_SHOWN) != 0;
                        for (TreeElement* p = e->parent; p != ctrl->GetRoot(); p = p->parent)
                            placed = placed && (p->state & TLIS_SHOWN) && (p->state & TLIS_EXPANDED);
                    } else if (mode == 1) {
                        placed = e->parent == ctrl->GetRoot();
                    } else {
                        // The grouped grid places the top level and the children of its expanded
                        // elements, nothing deeper.
                        placed = e->parent == ctrl->GetRoot() ||
                                 (e->parent->parent == ctrl->GetRoot() && (e->parent->state & TLIS_EXPANDED));
                    }
                    if (!placed)
                        continue;
                    RECT r{};
                    ctrl->GetItemContentRect(e, &r);
                    trace << ' ' << i << ':' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom;
                }
                SIZE s{};
                ctrl->GetContentSize(&s);
                trace << " size " << s.cx << ',' << s.cy << "\n";
                // The requests cover below zero, in between rows or cells, and far past the end,
                // so clamping and snapping are both compared with the model.
                for (int y : {-3, 7, 25, 63, 1000}) {
                    ctrl->SetScrollPosition(POINT{0, y}, FALSE);
                    trace << "scroll " << y << ' ' << ctrl->GetScrollPosition().y << "\n";
                }
                ctrl->SetScrollPosition(POINT{0, 0}, FALSE);
            }
        }
        // The random operations run in the row view, so the mode and flow changed by the dump are
        // put back.
        ctrl->SetViewMode(0);
        ctrl->SetFlow(1);
    };
    ctrl->SetCellSize(nullptr, 50, 30);
    for (int step = 0; step < 300; ++step) {
        // Cleared for every step, so the notify line written at its end lists this step's codes
        // alone.
        owner.codes.clear();
        const int op = static_cast<int>(rng() % 10);
        auto pick = [&]() -> TreeElement* {
            std::vector<int> linked;
            for (size_t i = 0; i < live.size(); ++i)
                if (live[i] && live[i]->parent)
                    linked.push_back(static_cast<int>(i));
            return linked.empty() ? nullptr : live[static_cast<size_t>(linked[rng() % linked.size()])];
        };
        TreeElement* target = pick();
        // Four of ten draws insert, and an empty tree always does, so the later operations can
        // rely on having a target.
        if (op <= 3 || !target) {
            int depth = 0;
            // A top-level target counts as 1, so with the limit of 6 a new element lands at the
            // sixth level at the deepest.
            for (TreeElement* p = target; p && p != ctrl->GetRoot(); p = p->parent)
                ++depth;
            // Shallow trees keep every row narrower than the area.
            TreeElement* parent = (rng() % 3 == 0 || !target || depth >= 6) ? TLI_ROOT : target;
            std::string label;
            for (int k = 0; k < 4; ++k)
                label += static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % 4);
            label += std::to_string(step); // no two labels equal without case
            TreeElement* e = ctrl->InsertTextItem(label.c_str(), parent, TLI_LAST);
            live.push_back(e);
            trace << "insert " << (parent == TLI_ROOT ? -1 : id(parent)) << ' ' << label << " -> " << id(e)
                  << "\n";
        } else if (op == 4) {
            // The id is written before the deletion, because the lookup finds nothing once the
            // slot has been set to null.
            trace << "delete " << id(target);
            const BOOL ok = ctrl->DeleteItem(target);
            // Forget the subtree: every element no longer reachable from the root.
            for (auto& e : live) {
                bool reachable = false;
                for (TreeElement* p = e; p; p = p->parent)
                    if (p == ctrl->GetRoot())
                        reachable = true;
                if (!reachable)
                    e = nullptr;
            }
            trace << " -> " << ok << "\n";
        } else if (op == 5) {
            trace << "expand " << id(target) << " -> " << ctrl->Expand(target, TLE_TOGGLE) << "\n";
        } else if (op == 6) {
            trace << "select " << id(target) << " -> " << ctrl->SelectItem(target) << "\n";
        } else if (op == 7) {
            const bool ascending = rng() % 2;
            TreeElement* parent = rng() % 2 ? TLI_ROOT : target;
            trace << "sort " << (parent == TLI_ROOT ? -1 : id(parent)) << ' ' << ascending << " -> "
                  << ctrl->SortChildren(parent, ascending, TRUE) << "\n";
        } else if (op == 8) {
            // The exclusive-or flips the shown bit and TLIS_SETSHOWN lets the change through, so
            // the same operation hides an element and later shows it again.
            trace << "hide " << id(target) << " -> "
                  << ctrl->SetItemState(target, (target->state ^ TLIS_SHOWN) | TLIS_SETSHOWN) << "\n";
        } else {
            trace << "collapseall -> " << ctrl->ExpandEx(TLI_ROOT, TLE_COLLAPSE, TRUE) << "\n";
        }
        trace << "notify";
        for (UINT c : owner.codes)
            trace << ' ' << c;
        trace << "\n";
        // Dumps come after steps 24, 49 and so on; comparing everything after every step would
        // make the trace much longer.
        if (step % 25 == 24)
            dump();
    }
    dump();
    // Closing flushes the buffered text; the script would otherwise read a file whose end is
    // missing.
    trace.close();
    std::string out;
    const int rc = testsupport::RunCommand(
        python + " " MOVANTO_SOURCE_DIR "/tests/movanto/WOXGuiLibraries/woxgui/treelist_oracle.py " +
            dir.file("trace.txt"),
        &out);
    // Both are required: a zero exit code and the word "agree", so a script that ends quietly
    // without comparing does not pass. Its output is printed on failure to show where the two
    // differ.
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("agree"), std::string::npos) << out;
}

// ---- bad input and the pool invariant ----

TEST_F(TreeListCtrlTest, BadInputIsRefusedAndNothingBreaks) {
    // The TLI_ values are markers and not addresses of elements, so each call must recognise them
    // before following the pointer.
    TreeElement* markers[] = {nullptr, TLI_ROOT, TLI_FIRST, TLI_LAST};
    for (TreeElement* m : markers) {
        EXPECT_FALSE(ctrl->DeleteItem(m == TLI_ROOT ? TLI_ROOT : m));
        EXPECT_FALSE(ctrl->RemoveItem(m));
        EXPECT_FALSE(ctrl->SetItemText(m, "x"));
        EXPECT_FALSE(ctrl->SelectItem(m));
        EXPECT_EQ(ctrl->GetItemState(m), 0u);
        EXPECT_EQ(ctrl->SetItemState(m, 1), 0u);
        EXPECT_EQ(ctrl->GetRelatedItem(m, 1), nullptr);
        EXPECT_FALSE(ctrl->EnsureVisible(m));
        EXPECT_FALSE(ctrl->SetItemMargins(m, nullptr));
    }
    EXPECT_EQ(ctrl->InsertItem(nullptr, 0, TLI_ROOT, TLI_LAST), nullptr);
    EXPECT_EQ(ctrl->GetLastError(0), E_POINTER);
    EXPECT_FALSE(ctrl->SetPartRect(3, nullptr));
    const RECT any{0, 0, 1, 1};
    EXPECT_FALSE(ctrl->SetPartRect(2, &any));
    EXPECT_EQ(ctrl->GetImageList(7), nullptr);
    EXPECT_EQ(ctrl->GetLastError(0), E_INVALIDARG);
    // The tests use modes 0, 1 and 3; mode 2 is refused and the refusal is recorded as the latest
    // error.
    EXPECT_EQ(ctrl->SetViewModeEx(2, FALSE), 0);
    EXPECT_EQ(ctrl->GetLastError(0), E_INVALIDARG);
    EXPECT_EQ(ctrl->GetItemAtIndex(nullptr, -1), nullptr);
    TreeElement* e = ctrl->InsertTextItem("m", TLI_ROOT, TLI_LAST);
    RECT margins{50, 0, 200, 0}; // wider than the row together
    EXPECT_FALSE(ctrl->SetItemMargins(e, &margins));
    RECT negative{-1, 0, 0, 0};
    EXPECT_FALSE(ctrl->SetItemMargins(e, &negative));
    ctrl->SetIndent(0);
    EXPECT_EQ(ctrl->GetIndent(), 1);
    ctrl->SetItemHeight(0);
    EXPECT_EQ(ctrl->GetItemHeight(), 1);
    // Exhausted pools: insertion answers null and nothing changes.
    auto& pools = CWOXTreeListManager::Instance();
    // Forbids any pool beyond the existing ones. The loop below then uses up the remaining free
    // elements and ends on the first null; without the limit it would not stop there.
    pools.SetPoolLimit(pools.GetPoolCount());
    std::vector<TreeElement*> filler;
    while (TreeElement* f = ctrl->InsertTextItem("f", TLI_ROOT, TLI_LAST))
        filler.push_back(f);
    const int count = ctrl->GetCount();
    EXPECT_EQ(ctrl->InsertTextItem("none", TLI_ROOT, TLI_LAST), nullptr);
    EXPECT_EQ(ctrl->GetCount(), count);
    // The limit belongs to the one manager instance that later tests share, so leaving it in place
    // would make their insertions fail.
    pools.SetPoolLimit(0);
}

} // namespace

namespace {

// 200,000 random inserts, unlinks, re-inserts and deletes over three controls; afterwards no
// pool is held and no byte (run under valgrind by test_woxgui_treelist_valgrind).
TEST(TreeListChurn, ThreeControlsReturnEveryPoolAndByte) {
    auto& pools = CWOXTreeListManager::Instance();
    // The final checks for zero mean something only if earlier tests have returned all their
    // elements, so this is tested before anything is created.
    ASSERT_EQ(pools.GetUsedCount(), 0);
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "churn", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    CWOXTreeListCtrl* controls[3];
    for (int i = 0; i < 3; ++i)
        controls[i] = dynamic_cast<CWOXTreeListCtrl*>(
            CreateWOXTreeListCtrl(&owner, RECT{0, 0, 100, 100}, nullptr, nullptr, 800 + i, 0, 0, 0));
    std::mt19937 rng(200000);
    // linked holds candidates for a parent and removed the detached subtrees, per control, because
    // an element must go back to or be deleted by the control it came from.
    std::vector<TreeElement*> linked[3], removed[3];
    for (int step = 0; step < 200000; ++step) {
        const int c = static_cast<int>(rng() % 3);
        CWOXTreeListCtrl* ctrl = controls[c];
        auto& live = linked[c];
        auto& out = removed[c];
        const unsigned op = rng() % 8;
        if (op < 4 || live.empty()) {
            // Half of the inserts go to the top level and the rest below a listed element, so
            // subtrees of varying size arise for the later unlinks and deletes.
            TreeElement* parent = live.empty() || rng() % 2 ? TLI_ROOT : live[rng() % live.size()];
            if (TreeElement* e = ctrl->InsertTextItem("churn", parent, rng() % 2 ? TLI_FIRST : TLI_LAST))
                live.push_back(e);
        } else if (op == 4) {
            // Unlink a top-level element (its subtree goes with it).
            TreeElement* e = ctrl->GetRoot()->FirstChild();
            if (e && ctrl->RemoveItemQuiet(e))
                out.push_back(e);
        } else if (op == 5 && !out.empty()) {
            // The entry is taken off the list before it is used, so an element put back or deleted
            // is never picked from there again.
            TreeElement* e = out.back();
            out.pop_back();
            ASSERT_EQ(ctrl->InsertExistingItem(e, TLI_ROOT, TLI_LAST), e);
        } else if (op == 6 && !out.empty()) {
            TreeElement* e = out.back();
            out.pop_back();
            ASSERT_TRUE(ctrl->DeleteItem(e));
        } else {
            TreeElement* e = ctrl->GetRoot()->LastChild();
            if (e) {
                ASSERT_TRUE(ctrl->DeleteItem(e));
            }
        }
        // The element list of the test keeps only what is still reachable from the root.
        if (step % 1000 == 999) {
            for (int k = 0; k < 3; ++k) {
                linked[k].clear();
                for (TreeElement* e = controls[k]->GetRoot()->FirstChild(); e; e = e->NextSibling())
                    linked[k].push_back(e);
            }
        } else if (op >= 4) {
            // A delete or unlink may have taken listed elements and their descendants along, so
            // the list is rebuilt from the top level before it can supply a parent again. Inserts
            // remove nothing and skip this.
            live.clear();
            for (TreeElement* e = ctrl->GetRoot()->FirstChild(); e; e = e->NextSibling())
                live.push_back(e);
        }
        // Checked after every step: what is in use and what is free must add up to the capacity of
        // all pools, so an element lost or returned twice shows up at once.
        ASSERT_EQ(pools.GetUsedCount(),
                  CWOXTreeListManager::kElementsPerPool * pools.GetPoolCount() - pools.GetFreeCount());
    }
    for (int k = 0; k < 3; ++k) {
        // Detached elements hang on no root, so they are deleted one by one while their control
        // still exists.
        for (TreeElement* e : removed[k])
            controls[k]->DeleteItem(e);
        DestroyWOXTreeListCtrl(controls[k]);
    }
    owner.DestroyWindow();
    // The pools themselves must be gone, not merely empty, and the byte count confirms it.
    EXPECT_EQ(pools.GetPoolCount(), 0);
    EXPECT_EQ(pools.GetBytesHeld(), 0);
}

} // namespace

namespace {

TEST_F(TreeListLayoutTest, StandardBarsFollowTheContentAndScrollIt) {
    const RECT vbar{184, 0, 200, 100};
    // Part 4 is the strip for the vertical bar, 16 wide at the right edge of the area, set before
    // the style that brings the bar in.
    ctrl->SetPartRect(4, &vbar);
    ctrl->SetStyle(0x341 | TLS_STANDARDBARS);
    CWOX_ScrollBar* bar = ctrl->GetScrollBar(1);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->m_hWnd, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(bar->m_hWnd), 1003);
    EXPECT_EQ(ctrl->GetScrollBar(2), nullptr);
    for (int i = 0; i < 10; ++i)
        ctrl->InsertTextItem("r", TLI_ROOT, TLI_LAST);
    SIZE size{};
    ctrl->GetContentSize(&size);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bar->GetScrollInfo(&info, SIF_ALL);
    // The bar's range is the content height, 10 rows of 20, and its page is the area's height of
    // 100, so the thumb covers half the track.
    EXPECT_EQ(info.nMax, 200);
    EXPECT_EQ(info.nPage, 100u);
    struct Case {
        UINT code;
        int y;
    };
    // The cases build on each other: each starts where the one before stopped. Line steps move by
    // one row of 20, and the bottom is 200 - 100 = 100.
    for (Case c : {Case{SB_LINEDOWN, 20}, Case{SB_LINEDOWN, 40}, Case{SB_LINEUP, 20}, Case{SB_BOTTOM, 100},
                   Case{SB_TOP, 0}}) {
        ::SendMessageA(ctrl->m_hWnd, WM_VSCROLL, MAKEWPARAM(c.code, 0),
                       reinterpret_cast<LPARAM>(bar->m_hWnd));
        EXPECT_EQ(ctrl->GetScrollPosition().y, c.y) << c.code;
        // The bar must be moved along with the content; otherwise its thumb would stay behind
        // after a scroll message.
        EXPECT_EQ(bar->GetScrollPos(), c.y);
    }
}

} // namespace
