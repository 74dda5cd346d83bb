// The skinned popup menu over the GUI library's menu look.
#include "views/SkinnedMenu.h"

#include "shell/ProgramFonts.h"

#include "WOXDIB.h"
#include "WOXMenu.h"
#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace views {

namespace {

constexpr int kItemPaddingY = 3;

thread_local const SkinnedMenu* t_tracking = nullptr;

// The skin's calm slate look: light text, the teal accent behind the highlighted item.
WOXMenuTemplate MenuLook() {
    WOXMenuTemplate look;
    look.crText = RGB(232, 236, 240);
    look.crSelText = RGB(255, 255, 255);
    look.crBkg = RGB(46, 53, 66);
    look.crSelBkg = RGB(84, 170, 176);
    look.crUnset = RGB(128, 136, 148);
    look.rcItemMargins = RECT{0, kItemPaddingY, 0, kItemPaddingY};
    look.dwFlags = WOXM_DEFAULT_FLAGS;
    return look;
}

std::string SkinImagePath(const char* file) {
    std::string path = file ? file : "";
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() == '/')
        return path;
    return CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + path;
}

std::string ItemText(HMENU menu, int position) {
    char text[256] = {};
    GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// Keeps the first copy of the command in the menu and its submenus and deletes the others;
// `seen` tells whether one was found.
void KeepFirstCommand(HMENU menu, UINT id, bool& seen, int depth = 0) {
    if (!menu || depth > 8)
        return;
    for (int i = 0; i < GetMenuItemCount(menu);) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            KeepFirstCommand(sub, id, seen, depth + 1);
        } else if (GetMenuItemID(menu, i) == id) {
            if (seen) {
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                continue;
            }
            seen = true;
        }
        ++i;
    }
}

void AppendEntries(CWOX_Menu& look, HMENU menu, int depth) {
    if (depth > 8)
        return;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_SEPARATOR))
            continue;
        const UINT flags =
            MF_STRING | (info.fState & (MF_GRAYED | MF_CHECKED)) | (info.hSubMenu ? MF_POPUP : 0);
        look.AppendItem(info.hSubMenu ? 0 : info.wID, ItemText(menu, i).c_str(), flags);
        MENUITEMINFOA drawn{};
        drawn.cbSize = sizeof drawn;
        drawn.fMask = MIIM_FTYPE | MIIM_DATA;
        drawn.fType = info.fType | MFT_OWNERDRAW;
        drawn.dwItemData = static_cast<ULONG_PTR>(look.GetItemCount() - 1);
        SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &drawn);
        if (info.hSubMenu)
            AppendEntries(look, info.hSubMenu, depth + 1);
    }
}

} // namespace

SkinnedMenu::SkinnedMenu() : m_strip(std::make_unique<CWOX_DIB>()), m_look(std::make_unique<CWOX_Menu>()) {
    m_look->ApplyStyle(MenuLook());
}

SkinnedMenu::~SkinnedMenu() {
    Release();
}

void SkinnedMenu::Release() {
    if (m_menu)
        DestroyMenu(m_menu);
    m_menu = nullptr;
    m_look->RemoveAll();
}

bool SkinnedMenu::LoadFromResource(UINT menuId, const char* imageFile, int imageValue) {
    Release();
    HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCEA(menuId));
    if (!bar)
        return false;
    if (GetSubMenu(bar, 0)) {
        m_menu = GetSubMenu(bar, 0);
        RemoveMenu(bar, 0, MF_BYPOSITION); // the popup outlives the bar
        DestroyMenu(bar);
    } else {
        m_menu = bar;
    }
    m_imageValue = imageValue;
    const std::string image = SkinImagePath(imageFile);
    m_strip = std::make_unique<CWOX_DIB>();
    if (image.empty() || !m_strip->LoadFile(image.c_str()))
        m_strip = std::make_unique<CWOX_DIB>();
    m_look->SetBitmaps(m_strip->IsEmpty() ? nullptr : m_strip.get());
    return true;
}

void SkinnedMenu::SetFont(const LOGFONT& font) {
    WOXMenuTemplate look = m_look->GetStyle();
    look.font = font;
    look.fontSelected = font;
    look.nTextHeight = look.nSelTextHeight = std::abs(font.lfHeight);
    m_look->ApplyStyle(look, CWOX_Menu::kStyleFonts);
}

void SkinnedMenu::SetItemMargins(int left, int right) {
    WOXMenuTemplate look = m_look->GetStyle();
    look.rcItemMargins.left = left;
    look.rcItemMargins.right = right;
    m_look->ApplyStyle(look, CWOX_Menu::kStyleMargins);
}

void SkinnedMenu::AddEditParametersItem(PlayListEntry*) {
    if (!m_menu)
        return;
    bool seen = false;
    KeepFirstCommand(m_menu, ID_EDIT_PARAMETERS, seen);
    if (!seen)
        InsertMenuA(m_menu, 0, MF_BYPOSITION | MF_STRING, ID_EDIT_PARAMETERS, "Éditer les paramètres...");
}

const LOGFONT& SkinnedMenu::Font() const {
    return m_look->GetStyle().font;
}

RECT SkinnedMenu::ItemMargins() const {
    return m_look->GetStyle().rcItemMargins;
}

bool SkinnedMenu::HasImage() const {
    return m_look->GetBitmaps() != nullptr;
}

void SkinnedMenu::MakeOwnerDrawn() {
    m_look->RemoveAll();
    if (m_menu)
        AppendEntries(*m_look, m_menu, 0);
}

void SkinnedMenu::DrawItem(int index, HDC dc, const RECT& rect, bool selected) {
    if (dc)
        m_look->DrawItem(index, CDC::FromHandle(dc), CRect(rect), selected);
}

UINT SkinnedMenu::Track(UINT flags, int x, int y, HWND owner) {
    if (!m_menu || GetMenuItemCount(m_menu) <= 0 || !IsWindow(owner))
        return 0;
    MakeOwnerDrawn();
    const SkinnedMenu* outer = t_tracking;
    t_tracking = this;
    const UINT chosen = m_look->TrackMenuHandle(m_menu, flags | TPM_RETURNCMD, x, y, CWnd::FromHandle(owner));
    t_tracking = outer;
    if (chosen && !(flags & TPM_RETURNCMD))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return chosen;
}

const SkinnedMenu* SkinnedMenu::Tracking() {
    return t_tracking;
}

bool LoadSkinnedMenu(SkinnedMenu& menu, UINT menuId, int imageValue) {
    if (!menu.LoadFromResource(menuId, kMenuImageFile, imageValue))
        return false;
    LOGFONT font{};
    font.lfHeight = -11;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_STRING_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = static_cast<BYTE>(GetFontQuality());
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::strncpy(font.lfFaceName, GetProgramFontName(), sizeof font.lfFaceName - 1);
    menu.SetFont(font);
    menu.SetItemMargins(11, 11);
    return true;
}

} // namespace views
