// State images of list and tree views: the check boxes of a list with LVS_EX_CHECKBOXES and the
// state image slot of a tree given a TVSIL_STATE list.
#include "test_ctl_support.h"

#include <vector>

namespace {

// What one LVN_ITEMCHANGED told the parent: the item and its whole state words, from which
// StateImage picks out the image number.
struct Change {
    int item;
    UINT newState, oldState;
};
// Filled by the parent's window procedure in the order the notifications arrive, and emptied by
// SetUp.
std::vector<Change> g_changes;

// The image number sits in bits 12 to 15 of the state word, so 0x2000 gives 2. Numbers count from
// 1, and 0 means that the item has no state image. INDEXTOSTATEIMAGEMASK is the way back.
UINT StateImage(UINT state) {
    return (state & LVIS_STATEIMAGEMASK) >> 12;
}

// A list in report view with a parent that records item changes. Check boxes are off at first;
// each test switches them on itself, because the moment matters to some of the checks.
class CheckListTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_changes.clear();
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  // Every notification starts with an NMHDR, so the code may be
                                  // read through this type before it is known to be a list view's.
                                  // The other fields are used only once the code matches.
                                  auto* nm = reinterpret_cast<NMLISTVIEW*>(l);
                                  if (nm->hdr.code == LVN_ITEMCHANGED)
                                      g_changes.push_back({nm->iItem, nm->uNewState, nm->uOldState});
                                  // Zero also lets a change go ahead when the list asks first with
                                  // LVN_ITEMCHANGING.
                                  return 0;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        list = Child(WC_LISTVIEWA, "", LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 196, 300, 200);
        // Report view shows items in columns, so without this one there would be no rows to hit or
        // click.
        LVCOLUMNA lc{};
        lc.mask = LVCF_WIDTH;
        lc.cx = 280;
        SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&lc));
    }
    // The list must give the item the index asked for, so rows have to be added in ascending order
    // without gaps.
    void Add(int at, const char* text) {
        LVITEMA lv{};
        lv.mask = LVIF_TEXT;
        lv.iItem = at;
        lv.pszText = const_cast<LPSTR>(text);
        ASSERT_EQ(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)), at);
    }
    // With check boxes on, 1 is an empty box and 2 a ticked one; 0 means no box at all.
    UINT Image(int i) {
        return StateImage(static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK)));
    }
    // Client point in the middle of row i: on its check box or on its label.
    POINT At(int i, bool onBox) {
        RECT r{};
        // LVM_GETITEMRECT reads which part is wanted from the left field, then overwrites the
        // whole rectangle with the answer.
        r.left = LVIR_LABEL;
        SendMessageA(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        return POINT{onBox ? r.left - 8 : r.left + 10, (r.top + r.bottom) / 2};
    }
    // Pumps after the injection, so the press, the release and the notifications they cause are
    // handled when it returns.
    void Click(POINT p) {
        win32::InjectClick(list, p.x, p.y);
        win32::PumpPendingMessages();
    }
    HWND list = nullptr;
};

TEST_F(CheckListTest, CheckBoxesComeEmptyOnOldAndNewItemsAndGoAgainWithTheStyle) {
    Add(0, "Volume");
    EXPECT_EQ(Image(0), 0u);
    // A mask of 0 means that the given bits are the whole new style. The answer is the style
    // before, which is none.
    EXPECT_EQ(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES), 0);
    EXPECT_EQ(static_cast<DWORD>(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)), LVS_EX_CHECKBOXES);
    Add(1, "Panorama");
    EXPECT_EQ(Image(0), 1u);
    EXPECT_EQ(Image(1), 1u);
    // A state set by the caller wins over the empty box.
    LVITEMA lv{};
    // The item index travels in wParam here, so only the state and its mask are filled in.
    lv.stateMask = LVIS_STATEIMAGEMASK;
    lv.state = INDEXTOSTATEIMAGEMASK(2);
    ASSERT_TRUE(SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&lv)));
    // Exactly one change so far: the empty boxes that came with the style and with the new item
    // were not reported, only the explicit state set above.
    ASSERT_EQ(g_changes.size(), 1u);
    EXPECT_EQ(StateImage(g_changes[0].newState), 2u);
    EXPECT_EQ(StateImage(g_changes[0].oldState), 1u);
    EXPECT_EQ(Image(1), 2u);
    // The mask argument of the extended style keeps the other bits.
    EXPECT_EQ(static_cast<DWORD>(SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0)),
              LVS_EX_CHECKBOXES);
    // Both images are gone, including the tick on item 1, so taking the style away loses what was
    // checked.
    EXPECT_EQ(Image(0), 0u);
    EXPECT_EQ(Image(1), 0u);
}

TEST_F(CheckListTest, HitTestsTellTheBoxFromTheLabel) {
    Add(0, "Volume");
    LVHITTESTINFO ht{};
    ht.pt = POINT{4, 6};
    EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 0);
    EXPECT_EQ(ht.flags, LVHT_ONITEMLABEL) << "no slot without check boxes";
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
    const struct {
        bool onBox;
        UINT flags;
    } cases[] = {{true, LVHT_ONITEMSTATEICON}, {false, LVHT_ONITEMLABEL}};
    for (const auto& c : cases) {
        // Cleared for each case, so that flags left by the last hit test cannot pass for an
        // answer.
        ht = LVHITTESTINFO{};
        ht.pt = At(0, c.onBox);
        EXPECT_EQ(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 0);
        EXPECT_EQ(ht.flags, c.flags) << c.onBox;
    }
}

TEST_F(CheckListTest, ClicksOnTheBoxFlipItWithoutSelectingAndLabelClicksSelectOnly) {
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
    Add(0, "Volume");
    Add(1, "Panorama");
    Click(At(1, true));
    EXPECT_EQ(Image(1), 2u);
    // The tick must not select the row; a click on the box and a click on the label are separate
    // actions.
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_SELECTED), 0);
    ASSERT_FALSE(g_changes.empty());
    EXPECT_EQ(g_changes.back().item, 1);
    EXPECT_EQ(StateImage(g_changes.back().newState), 2u);
    // The box flips on the press; a double click leaves it to the owner.
    POINT box = At(1, true);
    // Sent directly instead of injected, so that exactly one mouse message arrives, with no
    // separate press before it that would flip the box.
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    EXPECT_EQ(Image(1), 2u);
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.x, box.y));
    // A press alone, with no release, is enough to flip the box back from 2 to 1.
    EXPECT_EQ(Image(1), 1u);
    Click(At(0, false));
    EXPECT_EQ(Image(0), 1u);
    EXPECT_NE(SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED), 0);
    // The space key flips the focused item's box.
    SendMessageA(list, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Image(0), 2u);
}

class StateTreeTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        tree = Child(WC_TREEVIEWA, "", TVS_HASBUTTONS | TVS_LINESATROOT, 832, 200, 200);
    }
    // Inserts an item after its siblings with its state image already set. Bits in state count
    // only where stateMask names them, hence the mask beside the number.
    HTREEITEM Insert(HTREEITEM parentItem, const char* text, UINT stateImage) {
        TVINSERTSTRUCTA ins{};
        ins.hParent = parentItem;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_STATE;
        ins.item.pszText = const_cast<LPSTR>(text);
        ins.item.state = INDEXTOSTATEIMAGEMASK(stateImage);
        ins.item.stateMask = TVIS_STATEIMAGEMASK;
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    // The message takes the item handle from the first bytes of the rectangle it is going to fill.
    // TRUE asks for the text alone rather than the whole row, so the left edge shows where the
    // label starts.
    RECT Label(HTREEITEM item) {
        RECT r{};
        *reinterpret_cast<HTREEITEM*>(&r) = item;
        SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    UINT HitFlags(POINT p) {
        TVHITTESTINFO ht{};
        ht.pt = p;
        SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
        return ht.flags;
    }
    HWND tree = nullptr;
};

TEST_F(StateTreeTest, AStateImageListOpensASlotBeforeTheLabel) {
    HTREEITEM video = Insert(TVI_ROOT, "Video", 2);
    ASSERT_NE(video, nullptr);
    // The number is stored even while the tree has no list to draw it from.
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(video), TVIS_STATEIMAGEMASK),
              static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));
    RECT before = Label(video);
    // Without a state list, the point just left of the label does not belong to a state image.
    EXPECT_EQ(HitFlags(POINT{before.left - 4, (before.top + before.bottom) / 2}) & TVHT_ONITEMSTATEICON, 0u);

    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 3, 0);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images)), 0)
        << "only the state list is kept";
    EXPECT_EQ(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETIMAGELIST, TVSIL_STATE, 0), reinterpret_cast<LRESULT>(images));
    RECT after = Label(video);
    // The label moves right by the width of one image, 16 pixels, to make room for the slot.
    EXPECT_EQ(after.left, before.left + 16);
    int mid = (after.top + after.bottom) / 2;
    // Four pixels left of the new label edge lies inside that 16 pixel slot; the same distance
    // missed it before the list was set.
    EXPECT_EQ(HitFlags(POINT{after.left - 4, mid}), static_cast<UINT>(TVHT_ONITEMSTATEICON));
    EXPECT_EQ(HitFlags(POINT{after.left + 2, mid}), static_cast<UINT>(TVHT_ONITEMLABEL));

    // The state image changes through the state word; painting the slot does not fail.
    TVITEMA tv{};
    tv.mask = TVIF_HANDLE | TVIF_STATE;
    tv.hItem = video;
    tv.state = INDEXTOSTATEIMAGEMASK(1);
    tv.stateMask = TVIS_STATEIMAGEMASK;
    ASSERT_TRUE(SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_EQ(SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(video), TVIS_STATEIMAGEMASK),
              static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
    // Forces a paint while the item names image 1 of a list to which no picture has been added.
    UpdateWindow(tree);
    // Taking the list away returns it to the caller and closes the slot. After this the tree no
    // longer refers to it, so it can be destroyed below.
    EXPECT_EQ(SendMessageA(tree, TVM_SETIMAGELIST, TVSIL_STATE, 0), reinterpret_cast<LRESULT>(images));
    EXPECT_EQ(Label(video).left, before.left);
    ImageList_Destroy(images);
}

using TrackBarChannelTest = ctltest::ParentWindow;

// The channel rectangle of a vertical bar comes with its axes swapped, so code that draws with it
// must swap them back. Two bars with the same measurements, one turned, must report the same
// rectangle.
TEST_F(TrackBarChannelTest, AVerticalTrackBarReportsItsChannelAsIfHorizontal) {
    HWND vert = Child(TRACKBAR_CLASSA, "", TBS_VERT, 584, 30, 200);
    HWND horz = Child(TRACKBAR_CLASSA, "", 0, 585, 200, 30);
    RECT v{}, h{};
    SendMessageA(vert, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&v));
    SendMessageA(horz, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&h));
    // Both run along their 200 pixels in left..right, across their 30 in top..bottom.
    EXPECT_EQ(v.left, h.left);
    EXPECT_EQ(v.right, h.right);
    EXPECT_EQ(v.top, h.top);
    EXPECT_EQ(v.bottom, h.bottom);
    EXPECT_GT(v.right - v.left, 150);
    EXPECT_LT(v.bottom - v.top, 30);
    // The thumb of the vertical bar lies on the reported run along y.
    SendMessageA(vert, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    // Position 100 is the end of the range, so the thumb sits at the far end. Its rectangle uses
    // real client coordinates, which is why its top and bottom are compared with the channel's
    // left and right.
    SendMessageA(vert, TBM_SETPOS, TRUE, 100);
    RECT th{};
    SendMessageA(vert, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&th));
    EXPECT_LE(th.bottom, v.right + 1);
    EXPECT_GE(th.top, v.left - 6);
}

} // namespace
