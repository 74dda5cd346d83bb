// The mixer's font table: zoomed slots made again for every zoom, fixed ones once, the faces by
// size; and the window helpers (child rectangle, image-list release).
#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_state.h"

#include <afxcmn.h>
#include <win32/commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The structure starts zeroed, so a slot without a font reads as height 0 and an empty face name,
// not as stray memory.
LOGFONTA FontOf(int slot) {
    LOGFONTA lf{};
    GetObjectA(NSMFont(slot), sizeof lf, &lf);
    return lf;
}

} // namespace

TEST(NSMFonts, ZoomedSlotsFollowTheZoomFixedOnesAreMadeOnce) {
    NSMInitFontTable();
    EXPECT_EQ(NSMState().fontZoom, -1);
    // The result is the zoom in thousandths: 1.0 gives 1000 and 1.25 gives 1250.
    EXPECT_EQ(NSMBuildFonts(1.0), 1000);
    // These handles are kept to see after the second build which slots still hold the same font.
    HFONT first[kNSMFontSlots];
    for (int i = 0; i < kNSMFontSlots; ++i)
        first[i] = NSMFont(i);
    for (int i : {0, 1, 2, 3, 12, 13, 14})
        EXPECT_NE(first[i], nullptr) << i;
    for (int i = 4; i <= 11; ++i)
        EXPECT_EQ(first[i], nullptr) << i;
    EXPECT_EQ(FontOf(0).lfHeight, 10);
    EXPECT_EQ(std::string(FontOf(0).lfFaceName), "SMALL FONTS");
    EXPECT_EQ(std::string(FontOf(12).lfFaceName), "IMPACT");
    EXPECT_EQ(FontOf(14).lfWeight, FW_BOLD);
    EXPECT_EQ(FontOf(2).lfHeight, -16);
    EXPECT_EQ(FontOf(2).lfWeight, FW_BOLD);

    // The zoom is the same as before, so this shows that zoomed slots are made again on each call
    // and not only when the zoom changes.
    EXPECT_EQ(NSMBuildFonts(1.0), 1000);
    for (int i : {2, 3, 13})
        EXPECT_EQ(NSMFont(i), first[i]) << "fixed slot " << i << " made once";
    // The old handle itself is asked for its type: once deleted it is no longer a font, which a
    // look at the new slot alone would not show.
    for (int i : {0, 1, 12, 14})
        EXPECT_NE(GetObjectType(first[i]), DWORD(OBJ_FONT))
            << "zoomed slot " << i << " deleted and made again";

    // 1.25: slot 0 gets 12 and the face "ARIAL"; slot 12 -18 x 1.25 = 22.
    EXPECT_EQ(NSMBuildFonts(1.25), 1250);
    // Fractions are cut, not rounded: 10 x 1.25 = 12.5 gives 12, and 22.5 in slot 12 gives 22.
    EXPECT_EQ(FontOf(0).lfHeight, 12);
    EXPECT_EQ(std::string(FontOf(0).lfFaceName), "ARIAL");
    EXPECT_EQ(FontOf(12).lfHeight, 22);
    // Slot 3 is a fixed one, so the zoom of 1.25 leaves its height alone.
    EXPECT_EQ(FontOf(3).lfHeight, 13);
    EXPECT_EQ(NSMBuildFonts(std::numeric_limits<double>::infinity()), 1000)
        << "a zoom that is no number counts as 1";
    NSMDeleteFonts();
    EXPECT_EQ(NSMFont(0), nullptr);
}

TEST(NSMWindowHelpers, ChildRectangleInTheParentsClientArea) {
    // The caption and border set the client area off from the window's corner, so a rectangle in
    // window or screen coordinates would fail the checks below.
    HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP | WS_BORDER | WS_CAPTION, 100, 80, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "child", WS_CHILD | WS_VISIBLE, 17, 23, 40, 30, parent,
                                 reinterpret_cast<HMENU>(intptr_t(1234)), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    RECT r{};
    ASSERT_EQ(NSMGetChildRect(parent, 1234, &r), 1);
    EXPECT_EQ(r.left, 17);
    EXPECT_EQ(r.top, 23);
    // Right and bottom are the position plus the size: 17 + 40 = 57 and 23 + 30 = 53.
    EXPECT_EQ(r.right, 57);
    EXPECT_EQ(r.bottom, 53);
    // Values that no real answer gives, to show that an unknown child id leaves the caller's
    // rectangle as it was.
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(NSMGetChildRect(parent, 99, &untouched), 0);
    EXPECT_EQ(untouched.left, 1);
    EXPECT_EQ(NSMGetChildRect(parent, 1234, nullptr), 0);
    DestroyWindow(parent);
}

// The row under the position of the message just taken, among the visible rows only.
TEST(NSMWindowHelpers, ListRowUnderTheMessagePosition) {
    HWND dialog = CreateWindowExA(0, "STATIC", "dialog", WS_POPUP | WS_VISIBLE, 50, 40, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND list =
        CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 10, 10,
                        200, 100, dialog, reinterpret_cast<HMENU>(intptr_t(77)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // In report style the rows are laid out through columns, so one is needed before the items
    // have any bounds to aim at.
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 180;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, LPARAM(&column));
    for (int i = 0; i < 30; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "row %d", i);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text;
        SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item));
    }
    // Moves the pointer over the list, then takes a message posted after the move, because the
    // message position is that of the last message taken. Stopping at that very message keeps a
    // later one from replacing the position.
    const auto rowAt = [&](int clientY, POINT* where) {
        POINT p{20, clientY};
        ClientToScreen(list, &p);
        SetCursorPos(p.x, p.y);
        PostMessageA(list, WM_NULL, 0, 0);
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_NULL && msg.hwnd == list)
                break;
        return NSMListHitTest(dialog, 77, where);
    };
    RECT second{};
    // The left field is also an input: it says which part of the item the message measures, and
    // the answer then overwrites it. It has to be set before each query with a fresh meaning.
    second.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, LPARAM(&second)));
    POINT where{};
    EXPECT_EQ(rowAt((second.top + second.bottom) / 2, &where), 1);
    EXPECT_EQ(where.y, (second.top + second.bottom) / 2);
    // No message is taken in between, so this call must find the same row from the same position.
    EXPECT_EQ(ListViewRowAtMessagePos(dialog, 77, nullptr), 1);
    // Scrolled to its end, then cut to three rows: the page reaches past the last row, and below
    // it there is none.
    SendMessageA(list, LVM_ENSUREVISIBLE, 29, FALSE);
    RECT last{};
    last.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 29, LPARAM(&last)));
    EXPECT_EQ(rowAt((last.top + last.bottom) / 2, nullptr), 29);
    // Deleting from the end keeps the lower indexes in place and leaves rows 0, 1 and 2.
    for (int i = 29; i >= 3; --i)
        SendMessageA(list, LVM_DELETEITEM, WPARAM(i), 0);
    SendMessageA(list, LVM_ENSUREVISIBLE, 2, FALSE);
    ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 2, LPARAM(&last)));
    // The point tested below the last row must still lie inside the list, which is 100 high;
    // otherwise the -1 would prove nothing about missing rows.
    ASSERT_LT(last.bottom + 3, 100);
    EXPECT_GT(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0), 3);
    EXPECT_EQ(rowAt((last.top + last.bottom) / 2, nullptr), 2);
    EXPECT_EQ(rowAt(last.bottom + 2, nullptr), -1);
    EXPECT_EQ(NSMListHitTest(dialog, 78, nullptr), -1);
    DestroyWindow(dialog);
}

TEST(NSMWindowHelpers, ImageListReleaseAndMissingChildren) {
    // The list is on the heap and the test has no delete of its own: the release helper takes it
    // over and clears the pointer it was given.
    auto* list = new CImageList;
    ASSERT_TRUE(list->Create(16, 16, ILC_COLOR24, 2, 2));
    CImageList* held = list;
    ReleaseImageList(&held);
    EXPECT_EQ(held, nullptr);
    NSMDeleteImageList(nullptr, &held); // nothing held: nothing happens
    RECT r{1, 2, 3, 4};
    EXPECT_EQ(NSMGetChildRect(nullptr, 5, &r), 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(NSMListHitTest(nullptr, 5, nullptr), -1);
    EXPECT_EQ(ListViewRowAtMessagePos(nullptr, 5, nullptr), -1);
}
