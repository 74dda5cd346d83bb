// The drop-down container: where the drop-down stands beside its opener, the held dialog's commands
// turned into codes for the listeners, the opener's press opening it, the fade-in and Escape-like
// closing.
#include "WOXBeautyDialog.h"
#include "WOXDropDownContainer.h"

#include "win32/dialog.h"

#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DropDownContainer, StandsOnTheSideAskedForAndStaysOnTheScreen) {
    const RECT opener{500, 100, 580, 124};
    const SIZE drop{200, 150}, screen{1024, 768};
    struct Case {
        int side;
        int distance;
        POINT at;
    };
    const Case cases[] = {
        {0, 2, {298, 100}},  // left, tops aligned
        {1, 2, {582, 100}},  // right, tops aligned
        {2, 0, {500, 0}},    // above, left edges aligned: held on the screen's top
        {4, 0, {380, 0}},    // above, right edges aligned
        {16, 3, {380, 127}}, // below, right edges aligned
        {8, 3, {500, 127}},  // below, left edges aligned
        {99, 0, {500, 124}}, // any other side: below, left edges aligned
    };
    for (const Case& c : cases) {
        const POINT at = CWOX_DropDownContainer::PlaceBeside(opener, drop, c.side, c.distance, screen);
        EXPECT_EQ(at.x, c.at.x) << "side " << c.side;
        EXPECT_EQ(at.y, c.at.y) << "side " << c.side;
    }
    // Near the screen's right and bottom edges the drop-down is pushed back inside.
    const POINT corner = CWOX_DropDownContainer::PlaceBeside(RECT{950, 700, 1020, 760}, drop, 8, 0, screen);
    EXPECT_EQ(corner.x, 1024 - 200);
    EXPECT_EQ(corner.y, 768 - 150);
}

struct Listener : CWOX_DropDownContainerListener {
    bool OnDropDownCommand(CWOX_Sender*, int32_t code) override {
        codes.push_back(code);
        return answer;
    }
    void OnDropDownShown(CWOX_Sender*, int32_t value) override { shown.push_back(value); }
    std::vector<int32_t> codes;
    std::vector<int32_t> shown;
    bool answer = true;
};

constexpr UINT kTemplate = 64901;
constexpr UINT kButton = 7101;

void RegisterTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(kTemplate)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 100;
    t.cy = 50;
    t.caption = "Panneau";
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_TABSTOP, kButton, 5, 5, 40, 14);
    win32::RegisterDialogTemplate(kTemplate, t);
}

struct Opener : CWnd, CWOX_DropDownContainerOpener {};

TEST(DropDownContainer, HoldsTheDialogHiddenAndTurnsItsMappedCommandsIntoCodes) {
    RegisterTemplate();
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    // The listener outlives the container, which tells it at its end that the dialog goes.
    Listener listener;
    CWOX_DropDownContainer container;
    EXPECT_FALSE(container.Init(nullptr, 0, true));
    EXPECT_FALSE(container.SetDialog(nullptr));
    EXPECT_FALSE(container.SetOpener(nullptr));
    ASSERT_TRUE(container.Init(&owner, 7, true));
    container.AddListenerWithMask(&listener, 0);
    container.MapCommand({2, 0}, kButton);
    auto* dialog = new CWOX_BeautyDialog(kTemplate, nullptr);
    ASSERT_TRUE(dialog->CreateModeless(kTemplate, container.GetDropDownWindow()));
    ASSERT_TRUE(container.SetDialog(dialog)); // the drop-down window owns it from here
    CWOX_DropDownDialog* window = container.GetDropDownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(container.IsDroppedDown());
    RECT held{}, own{};
    ::GetWindowRect(dialog->m_hWnd, &held);
    ::GetWindowRect(window->m_hWnd, &own);
    EXPECT_EQ(own.right - own.left, held.right - held.left);
    EXPECT_EQ(own.bottom - own.top, held.bottom - held.top);
    char name[64] = {};
    ::GetWindowTextA(window->m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "Panneau");

    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(kButton, 5), 0); // another notification: not mapped
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK + 40, BN_CLICKED), 0);
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{2}));

    // The opener's press opens it once and tells the listeners with the container's value.
    Opener opener;
    ASSERT_TRUE(opener.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 70, 30},
                                &owner, 0, nullptr));
    ASSERT_TRUE(container.SetOpener(&opener));
    opener.NotifyOpenerPressed(1);
    opener.NotifyOpenerPressed(1);
    EXPECT_TRUE(container.IsDroppedDown());
    EXPECT_EQ(listener.shown, (std::vector<int32_t>{7}));
    container.ShowDropDown(false);
    EXPECT_FALSE(container.IsDroppedDown());
    EXPECT_EQ(container.DetachOpener(), &opener);
    EXPECT_EQ(container.GetOpener(), nullptr);
    opener.RemoveListener(static_cast<IWOX_DropDownContainerOpenerListener*>(&container));
}

TEST(DropDownContainer, FadesInFromTransparentWithTheFadeEffectAndHidesOnClose) {
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CWOX_DropDownDialog window;
    ASSERT_TRUE(window.CreateDropDown(&owner));
    window.SetShowEffect(6);
    window.ShowAt(POINT{20, 30});
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_EQ(window.GetOpacity(), 0);
    for (int step = 0; step < 5; ++step)
        window.SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(window.GetOpacity(), 255);
    BYTE alpha = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(window.m_hWnd, nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 255);
    window.SendMessage(WM_CLOSE, 0, 0); // closing hides: the container deletes it
    EXPECT_TRUE(::IsWindow(window.m_hWnd));
    EXPECT_FALSE(window.IsWindowVisible());
    window.SetShowEffect(0);
    window.ShowAt(POINT{20, 30});
    EXPECT_EQ(window.GetOpacity(), 255); // without the effect it shows at once
}

} // namespace
