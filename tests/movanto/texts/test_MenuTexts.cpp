// The menu-bar buttons' menus as the program shows them on the editing and disc screens: each is
// opened, every entry's name and keys are measured in the menus' font against the opened menu's
// width, its drawn picture is read back (no text reaches the frame), and the menu stands whole on
// the smallest screen the program lays out for (800 x 600).
#include "TestSupport.h"

#include "shell/MainFrameCommands.h"
#include "views/DocCommands.h"

#include <afxwin.h>
#include <win32/menutemplate.h>
#include <win32/png.h>
#include <win32/present.h>
#include <win32/userinject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// A text's width in the menus' font (the system's dialog font) as the menu draws it.
int MenuTextWidth(const std::string& text) {
    if (text.empty())
        return 0;
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, 0, 0};
    ::DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return r.right - r.left;
}

// The owner of the menus: on the first entry's selection it takes the menu's picture.
class MenuOwner : public CWnd {
public:
    std::string shot;
    RECT menuRect{};
    bool taken = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MENUSELECT && !taken) {
            if (HWND menu = ::FindWindowA("#32768", nullptr)) {
                ::GetWindowRect(menu, &menuRect);
                taken = win32::CaptureWindow(menu, shot) != FALSE;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The first and the last column of a row in which something is drawn over the menu's ground,
// {-1, -1} for an empty row.
std::pair<int, int> DrawnColumns(const win32::Surface& picture, int y, int frame, uint32_t ground) {
    int first = -1, last = -1;
    for (int x = frame; x < picture.width() - frame; ++x)
        if ((picture.pixel(x, y) & 0xFFFFFF) != ground) {
            first = first < 0 ? x : first;
            last = x;
        }
    return {first, last};
}

TEST(MenuTexts, EveryMenuOfTheMenuBarShowsItsEntriesWholeOnTheSmallestScreen) {
    AddDocCommandKeys();
    SetDocCommandMenus(true);
    RegisterMainFrameMenus();
    testsupport::ScopedTempDir folder;
    MenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Movanto", WS_POPUP | WS_VISIBLE,
                               CRect(0, 0, 800, 600), nullptr, 0));
    const struct {
        UINT id;
        const char* name;
    } menus[] = {{IDR_MENU_FILE, "Fichier"},     {IDR_MENU_FILE_DISC, "Fichier (disque)"},
                 {IDR_MENU_EDIT, "Edition"},     {IDR_MENU_EFFECTS, "Effets"},
                 {IDR_MENU_WINDOW, "Fenêtre"},   {IDR_MENU_SERVICES, "Services"},
                 {IDR_MENU_WIZARD, "Assistant"}, {IDR_MENU_HELP, "Aide"},
                 {IDR_MENU_EXTRA, "Extras"}};
    // The menu window's frame: its raised edge and the space inside it.
    constexpr int kFrame = 3;
    for (const auto& m : menus) {
        SCOPED_TRACE(m.name);
        HMENU bar = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(m.id));
        ASSERT_NE(bar, nullptr) << "no menu " << m.id;
        HMENU popup = ::GetSubMenu(bar, 0);
        ASSERT_NE(popup, nullptr);
        // Each entry's name and its keys after the tab.
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
            char text[256] = {};
            if (::GetMenuStringA(popup, UINT(i), text, sizeof text, MF_BYPOSITION) <= 0)
                continue;
            const std::string all = text;
            const size_t tab = all.find('\t');
            entries.emplace_back(all.substr(0, tab), tab == std::string::npos ? "" : all.substr(tab + 1));
        }
        owner.shot = folder.file(std::to_string(m.id) + ".png");
        owner.taken = false;
        // A key down selects the first entry (the picture is taken then), Escape closes the menu.
        win32::InjectKey(VK_DOWN, true);
        win32::InjectKey(VK_DOWN, false);
        win32::InjectKey(VK_ESCAPE, true);
        win32::InjectKey(VK_ESCAPE, false);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, 60, 60, 0, owner.GetSafeHwnd(), nullptr);
        ::DestroyMenu(bar);
        win32::PumpPendingMessages();
        ASSERT_TRUE(owner.taken) << "the menu did not open";
        const RECT& r = owner.menuRect;
        EXPECT_LE(r.right - r.left, 800) << "wider than the smallest screen";
        EXPECT_LE(r.bottom - r.top, 600 - 60) << "taller than the smallest screen below the menu bar";
        // The name, a gap and the keys between the check mark's and the submenu arrow's columns.
        constexpr int kCheckColumn = 18, kArrowColumn = 16, kGap = 8;
        const int room = int(r.right - r.left) - 2 * kFrame - kCheckColumn - kArrowColumn;
        for (const auto& [name, keys] : entries) {
            const int need = MenuTextWidth(name) + (keys.empty() ? 0 : kGap + MenuTextWidth(keys));
            EXPECT_LE(need, room) << "\"" << name << "\" with \"" << keys << "\"";
        }
        win32::SurfacePtr picture = win32::LoadPng(owner.shot);
        ASSERT_TRUE(picture);
        // The ground: inside the frame beside the last entry, which is not selected.
        const uint32_t ground = picture->pixel(kFrame + 1, picture->height() - kFrame - 2) & 0xFFFFFF;
        int drawnRows = 0;
        for (int y = kFrame; y < picture->height() - kFrame; ++y) {
            const auto [first, last] = DrawnColumns(*picture, y, kFrame, ground);
            if (last < 0)
                continue;
            ++drawnRows;
            // A separator's line and the selected first entry's band run from frame to frame;
            // texts start right of the check mark's column.
            if (first <= kFrame + 3)
                continue;
            EXPECT_LT(last, picture->width() - kFrame - 2)
                << "row " << y << " is drawn up to the frame: a text runs out of the menu (" << owner.shot
                << ")";
        }
        EXPECT_GT(drawnRows, 5) << "nothing drawn in the menu";
    }
    owner.DestroyWindow();
    SetDocCommandMenus(false);
}

} // namespace
