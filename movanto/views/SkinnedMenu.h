// The program's skinned popup menu: the first popup of a menu resource whose items the menu
// draws itself over a picture strip of the skin, in its own font and item margins. Callers adjust
// the items through Handle() (states, inserted items, submenus) before tracking. GUI thread only.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <memory>

class CWOX_DIB;
class CWOX_Menu;

#define ID_EDIT_PARAMETERS 36787

namespace views {

// The menu strip of the skin, relative to the skin folder.
inline constexpr const char kMenuImageFile[] = "bitmaps\\menu.bmp";

class SkinnedMenu {
public:
    SkinnedMenu();
    ~SkinnedMenu();
    SkinnedMenu(const SkinnedMenu&) = delete;
    SkinnedMenu& operator=(const SkinnedMenu&) = delete;

    // Takes the first popup of the menu resource (the menu itself when it has none). The image
    // file is read relative to the skin folder unless absolute; without it the items are drawn
    // on the menu's plain colours. False, with the menu left empty, when the resource cannot be
    // loaded.
    bool LoadFromResource(UINT menuId, const char* imageFile, int imageValue);
    // Both the normal and the highlighted item take the font.
    void SetFont(const LOGFONT& font);
    // The space left and right of an item's text.
    void SetItemMargins(int left, int right);
    // The "Éditer les paramètres..." item 36787 at the top of the menu, unless the menu (or one of
    // its submenus) holds it already: the item is there exactly once afterwards.
    void AddEditParametersItem(PlayListEntry* object);

    HMENU Handle() const { return m_menu; }
    int ImageValue() const { return m_imageValue; }
    const LOGFONT& Font() const;
    RECT ItemMargins() const;
    // The strip was found and read.
    bool HasImage() const;

    // Every item and submenu entry (separators aside) becomes owner-drawn, its item data the
    // index of its entry in drawing order; Track does this itself.
    void MakeOwnerDrawn();
    // Draws the entry of that index (see MakeOwnerDrawn) into the rectangle.
    void DrawItem(int index, HDC dc, const RECT& rect, bool selected);
    // Tracks the menu at the screen point for the owner; the chosen command (0 for none) is
    // answered, and with TPM_RETURNCMD not in flags also posted to the owner as WM_COMMAND.
    // 0 without items or owner.
    UINT Track(UINT flags, int x, int y, HWND owner);
    // The skinned menu being tracked on this thread, null when none.
    static const SkinnedMenu* Tracking();

private:
    void Release();

    HMENU m_menu = nullptr;
    int m_imageValue = 0;
    std::unique_ptr<CWOX_DIB> m_strip;
    std::unique_ptr<CWOX_Menu> m_look;
};

// The skinned menu of the resource with the program's menu font (11 pixels, normal weight, the
// program's face and quality) and item margins 11 and 11, over the skin's menu strip; the image
// value is 22 for the object menus, 6 for the others. False when the resource cannot be loaded.
bool LoadSkinnedMenu(SkinnedMenu& menu, UINT menuId, int imageValue);

} // namespace views
