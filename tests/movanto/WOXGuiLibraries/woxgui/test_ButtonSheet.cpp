// The button sheet's tool-tip requests: the id of the child the tool names, masks that select
// the event, and a request arriving during a delivery dropped.
#include "WOXButtonSheet.h"

#include <win32/commctrl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Asker : public CWOX_ButtonSheetListener {
public:
    void OnToolTipRequest(const CWOX_Sender& sender, int controlId) override {
        ids.push_back(controlId);
        owner = sender.GetOwner();
        if (nested && sheet) {
            NMHDR header{};
            header.idFrom = reinterpret_cast<UINT_PTR>(nested);
            LRESULT result = 0;
            sheet->OnToolTipNeedText(0, &header, &result); // dropped: the event is being delivered
        }
    }
    std::vector<int> ids;
    void* owner = nullptr;
    HWND nested = nullptr;
    CWOX_ButtonSheet* sheet = nullptr;
};

TEST(ButtonSheet, ToolTipRequestsNameTheChildsIdOnce) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    CWOX_ButtonSheet sheet;
    ASSERT_TRUE(sheet.CreateEx(0, nullptr, WOXTB_SHEET_WINDOW_NAME, 0x56000100, RECT{0, 0, 100, 100}, &parent, 0xFFFF,
                               nullptr));
    CWnd child, other;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "b", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, sheet.GetSafeHwnd(),
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(4321))));
    ASSERT_TRUE(other.CreateEx(0, nullptr, "top", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));

    Asker all, masked, wrongMask;
    all.nested = child.GetSafeHwnd();
    all.sheet = &sheet;
    sheet.AddListenerWithMask(&all, 0);
    sheet.AddListenerWithMask(&masked, 1u << CWOX_ButtonSheetListenerAccu::kEventToolTipRequest);
    sheet.AddListenerWithMask(&wrongMask, 0x1);

    NMHDR header{};
    header.code = TTN_NEEDTEXT;
    LRESULT result = 0;
    for (HWND tool : {child.GetSafeHwnd(), other.GetSafeHwnd()}) {
        header.idFrom = reinterpret_cast<UINT_PTR>(tool);
        EXPECT_TRUE(sheet.OnToolTipNeedText(0, &header, &result));
    }
    EXPECT_TRUE(sheet.OnToolTipNeedText(0, nullptr, &result));
    EXPECT_EQ(all.ids, (std::vector<int>{4321, 0})); // the nested requests were dropped
    EXPECT_EQ(masked.ids, (std::vector<int>{4321, 0}));
    EXPECT_TRUE(wrongMask.ids.empty());
    EXPECT_EQ(all.owner, static_cast<void*>(static_cast<CWnd*>(&sheet)));

    // Through the window: the notification of the sheet's tool tips, a top-level window without
    // a control id.
    all.nested = nullptr;
    header.hwndFrom = other.GetSafeHwnd();
    header.idFrom = reinterpret_cast<UINT_PTR>(child.GetSafeHwnd());
    sheet.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    EXPECT_EQ(all.ids.back(), 4321);
    EXPECT_EQ(all.ids.size(), 3u);
    sheet.RemoveAllListeners();
    other.DestroyWindow();
    parent.DestroyWindow();
}

} // namespace
