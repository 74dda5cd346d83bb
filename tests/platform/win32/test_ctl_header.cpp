#include "test_ctl_support.h"

namespace {

std::vector<std::pair<UINT, int>> g_notes;
bool g_refuseTrack = false;

class HeaderTest : public ctltest::ParentWindow {
protected:
    void SetUp() override {
        ParentWindow::SetUp();
        g_notes.clear();
        g_refuseTrack = false;
        SetWindowLongPtrA(parent, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                              if (m == WM_NOTIFY) {
                                  auto* nm = reinterpret_cast<NMHEADERA*>(l);
                                  g_notes.push_back({nm->hdr.code, nm->iItem});
                                  return nm->hdr.code == HDN_BEGINTRACKA && g_refuseTrack;
                              }
                              return ctltest::ParentProc(h, m, w, l);
                          }));
        hdr = Child(WC_HEADERA, "", HDS_BUTTONS, 12, 300, 20);
        for (int i = 0; i < 2; ++i) {
            char text[8] = {static_cast<char>('A' + i), 0};
            HDITEMA it{};
            it.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
            it.pszText = text;
            it.cxy = 100;
            it.lParam = 10 + i;
            SendMessageA(hdr, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        }
    }
    bool Has(UINT code, int item) const {
        for (auto& n : g_notes)
            if (n.first == code && n.second == item)
                return true;
        return false;
    }
    void Drag(int x0, int x1) {
        POINT a{x0, 10}, b{x1, 10};
        ClientToScreen(hdr, &a);
        ClientToScreen(hdr, &b);
        win32::InjectMouseMove(a.x, a.y);
        win32::InjectMouseButton(win32::MouseButton::Left, true, a.x, a.y);
        win32::PumpPendingMessages();
        win32::InjectMouseMove(b.x, b.y);
        win32::InjectMouseButton(win32::MouseButton::Left, false, b.x, b.y);
        win32::PumpPendingMessages();
    }
    HWND hdr = nullptr;
};

TEST_F(HeaderTest, ItemsAndHitTesting) {
    EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 2);
    char buf[8] = {};
    HDITEMA it{};
    it.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETITEMA, 1, reinterpret_cast<LPARAM>(&it)));
    EXPECT_STREQ(buf, "B");
    EXPECT_EQ(it.lParam, 11);
    RECT r;
    ASSERT_TRUE(SendMessageA(hdr, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 200);
    HDHITTESTINFO ht{{150, 5}, 0, -1};
    EXPECT_EQ(SendMessageA(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
    EXPECT_EQ(ht.flags, HHT_ONHEADER);
    ht.pt.x = 101;
    SendMessageA(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    EXPECT_EQ(ht.flags, HHT_ONDIVIDER);
    EXPECT_EQ(ht.iItem, 0);
    EXPECT_FALSE(SendMessageA(hdr, HDM_GETITEMA, 5, reinterpret_cast<LPARAM>(&it)));
    EXPECT_FALSE(SendMessageA(hdr, HDM_DELETEITEM, 5, 0));
    EXPECT_TRUE(SendMessageA(hdr, HDM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageA(hdr, HDM_GETITEMCOUNT, 0, 0), 1);
}

TEST_F(HeaderTest, ClickingATitleAndDraggingADivider) {
    win32::InjectClick(hdr, 150, 10);
    win32::PumpPendingMessages();
    EXPECT_TRUE(Has(HDN_ITEMCLICKA, 1));
    Drag(100, 140);
    EXPECT_TRUE(Has(HDN_BEGINTRACKA, 0));
    EXPECT_TRUE(Has(HDN_ITEMCHANGEDA, 0));
    EXPECT_TRUE(Has(HDN_ENDTRACKA, 0));
    RECT r;
    SendMessageA(hdr, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 140);
    // The parent may refuse the drag.
    g_refuseTrack = true;
    g_notes.clear();
    Drag(140, 60);
    SendMessageA(hdr, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 140);
    EXPECT_FALSE(Has(HDN_ENDTRACKA, 0));
}

} // namespace
