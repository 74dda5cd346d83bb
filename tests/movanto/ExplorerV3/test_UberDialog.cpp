/*
 * Lends windows from recording providers to an UberDialog and checks which calls the providers
 * hear and where their windows end up. Each test writes a dialog description into a temporary
 * folder, registers an almost empty template, and then calls SetSubWindows, SetSkinFolder and
 * CreateModeless in that order. The description's section names are the keys that tie a
 * placeholder to its provider. Providers are held by plain pointer, so they are declared before
 * the dialog and outlive it.
 */
#include "ExplorerV3/UberDialog.h"
#include "TestSupport.h"

#include <win32/dialog.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The second test registers its template under the next number, so the two tests do not share a
// registration.
constexpr UINT kTemplate = 48123;

// A provider that makes a plain child window (or none) and records what it hears.
struct Provider : UberDialogSubWindowCreationInterface {
    explicit Provider(UINT id) : controlId(id) {}
    UINT controlId;
    HWND window = nullptr;
    std::vector<std::string> log;
    // Taken during the release call, because the window no longer exists when the test can look at
    // it afterwards.
    bool windowAliveAtRelease = false;
    bool CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outId) override {
        log.push_back("create");
        // An id of 0 makes a provider with nothing to lend: the request is logged, but the out
        // parameters stay untouched and window stays null.
        if (!controlId)
            return false;
        // For a child window the menu argument carries the control id, which is what lets
        // GetDlgItem(3001) find it.
        window = ::CreateWindowExA(0, "STATIC", "list", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host->m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), nullptr, nullptr);
        *outWindow = window;
        *outId = controlId;
        return true;
    }
    bool ShowSubWindow(CWnd*, bool show) override {
        log.push_back(show ? "show" : "hide");
        return true;
    }
    bool ReleaseSubWindow() override {
        log.push_back("release");
        windowAliveAtRelease = window && ::IsWindow(window);
        return true;
    }
    bool ActivateSubWindow(bool active) override {
        log.push_back(active ? "active" : "inactive");
        return true;
    }
};

// IDC_NOBODY is a placeholder without a provider and IDC_CAPTION is no placeholder at all, so
// creation has to cope with both beside the two provided ones.
TEST(UberDialog, PlaceholdersTakeTheirProvidersWindowsAndHearTheHostsLife) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "UberDialogTitles.ini",
                               "[dialog]\n"
                               "[IDC_WOXTLC1]\ntype=UberPlaceholder\nstyle=WS_VISIBLE\nrect=0,0,200,100\n"
                               "[IDC_EDITOR]\ntype=UberPlaceholder\nstyle=WS_VISIBLE\nrect=0,100,200,200\n"
                               "[IDC_NOBODY]\ntype=UberPlaceholder\nstyle=WS_VISIBLE\nrect=0,0,5,5\n"
                               "[IDC_CAPTION]\ntype=CWOX_Static\nstyle=WS_VISIBLE\ntext=Titre\nrect=0,0,50,20\n");
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.cx = 100;
    t.cy = 100;
    win32::RegisterDialogTemplate(kTemplate, t);

    Provider list(3001), editor(0);
    UberDialogSetup setup;
    setup.subWindowProviders = {{"IDC_WOXTLC1", &list}, {"IDC_EDITOR", &editor}};
    auto kept = std::make_shared<int>(7);
    {
        UberDialog dialog(kTemplate);
        EXPECT_FALSE(dialog.SetSubWindows(&setup, nullptr, {})) << "a description is needed";
        EXPECT_TRUE(dialog.Setup().subWindowProviders.empty());
        ASSERT_TRUE(dialog.SetSubWindows(&setup, "UberDialogTitles.ini", {kept}));
        // One reference is held here and one by the dialog.
        EXPECT_EQ(kept.use_count(), 2);
        // Its own setup again: the map stays, the description and kept objects change.
        ASSERT_TRUE(dialog.SetSubWindows(&dialog.Setup(), "UberDialogTitles.ini", {}));
        EXPECT_EQ(dialog.Setup().subWindowProviders.size(), 2u);
        // The empty list replaced the earlier one, so the dialog's reference is gone.
        EXPECT_EQ(kept.use_count(), 1);
        dialog.SetSkinFolder(dir.str() + "/");
        ASSERT_TRUE(dialog.CreateModeless(kTemplate, nullptr));
        EXPECT_NE(dialog.GetDlgItem(3001), nullptr);
        // The editor gave no window, so the list's is the only one that can be current.
        EXPECT_EQ(dialog.Setup().currentSubWindow, list.window);
        EXPECT_EQ(editor.log, std::vector<std::string>{"create"}) << "asked, gave nothing";
        dialog.ShowWindow(SW_SHOW);
        dialog.ShowWindow(SW_HIDE);
        dialog.ActivateSubWindows(true);
        dialog.DestroyWindow();
        EXPECT_TRUE(list.windowAliveAtRelease) << "the list is given back before the children go";
    }
    // Read after the dialog's destructor has run too: the explicit DestroyWindow and the
    // destructor together give one release, not two.
    EXPECT_EQ(list.log, (std::vector<std::string>{"create", "show", "hide", "active", "release"}));
    // Unlocking with TRUE deletes the temporary CWnd objects, such as the one GetDlgItem made for
    // the plain STATIC window.
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
}

// A description's alignment rules place the lent windows: the list fills the host above the
// editor, which keeps its height at the host's bottom however tall the host is.
// A provider whose window has a window object of its own, as the program's list and editors have.
struct WindowProvider : Provider {
    using Provider::Provider;
    CWnd wnd;
    bool CreateSubWindow(CWnd* host, HWND* outWindow, UINT* outId) override {
        // Creating through wnd ties the handle to a permanent CWnd. The 10 by 10 rectangle is only
        // a start; the alignment rules replace it.
        if (!wnd.CreateEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), host, controlId))
            return false;
        // The base class's release check and the test's placed() both read window, so it must be
        // set here as well.
        window = *outWindow = wnd.m_hWnd;
        *outId = controlId;
        return true;
    }
};

// With a client height of 354 the list spans 0 to 300 and the editor 300 to 354; with 230 they
// span 0 to 176 and 176 to 230.
TEST(UberDialog, TheDescriptionsRulesPlaceTheLentWindowsAtAnyHostSize) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.path() / "UberDialogTitles.ini",
                               "[dialog]\n"
                               "ALIGNMENT1=IDC_WOXTLC1,,WOXGUI_LEFT,WOXGUI_TOP,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,0,0,54\n"
                               "ALIGNMENT2=IDC_EDITOR,,WOXGUI_LEFT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,54,0,0\n"
                               "[IDC_WOXTLC1]\ntype=UberPlaceholder\nstyle=WS_VISIBLE\nrect=0,0,496,300\n"
                               "[IDC_EDITOR]\ntype=UberPlaceholder\nstyle=WS_VISIBLE\nrect=0,300,496,354\n");
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CLIPCHILDREN;
    t.cx = 100;
    t.cy = 100;
    win32::RegisterDialogTemplate(kTemplate + 1, t);
    WindowProvider list(3001), editor(3002);
    UberDialogSetup setup;
    setup.subWindowProviders = {{"IDC_WOXTLC1", &list}, {"IDC_EDITOR", &editor}};
    UberDialog dialog(kTemplate + 1);
    ASSERT_TRUE(dialog.SetSubWindows(&setup, "UberDialogTitles.ini", {}));
    dialog.SetSkinFolder(dir.str() + "/");
    ASSERT_TRUE(dialog.CreateModeless(kTemplate + 1, nullptr));
    // The first height matches the description's own rectangles, the second forces the layout to
    // shrink.
    for (int height : {354, 230}) {
        dialog.MoveWindow(0, 0, 496, height, TRUE);
        auto placed = [&](HWND w) {
            // GetWindowRect gives screen coordinates; mapping both corners makes them comparable
            // with the dialog's client area.
            RECT r{};
            ::GetWindowRect(w, &r);
            ::MapWindowPoints(nullptr, dialog.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            return std::vector<long>{r.left, r.top, r.right, r.bottom};
        };
        RECT client{};
        dialog.GetClientRect(&client);
        EXPECT_EQ(placed(list.window), (std::vector<long>{0, 0, client.right, client.bottom - 54})) << height;
        EXPECT_EQ(placed(editor.window), (std::vector<long>{0, client.bottom - 54, client.right, client.bottom})) << height;
    }
    dialog.DestroyWindow();
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
}

} // namespace
