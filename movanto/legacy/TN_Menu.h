// The owner-drawn popup menu of the main window's pull-downs and of the views' context menus. The
// caller creates one on the stack, builds it from a menu resource (leaving out the commands the
// program cannot offer now, empty sub-menus and doubled separators), adjusts entries by command,
// shows it with TrackPopupMenu and destroys it. Every entry is owner-drawn: rows of one height, a
// popup icon from the shared icon sheet, the shortcut right-aligned, the highlighted entry's help
// in the main window's info bar. GUI thread only.
#pragma once

#include <afxwin.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Style bits of a menu.
constexpr int TNM_NO_ITEMS = 0x01;    // building loads no entries
constexpr int TNM_HELP_TEXT = 0x04;   // the highlighted entry's help goes to the info bar
constexpr int TNM_POPUP_ICONS = 0x10; // popup icons are drawn
// The style of the main window's pull-downs.
constexpr int TNM_MAIN_PULLDOWN = 0x16;

// The icon sheet's file in the program's "Bitmaps" folder, and its grid.
inline constexpr const char kPopupIconFile[] = "PopupIcons.bmp";
constexpr int kPopupIconGrid = 17;
constexpr int kPopupIconSize = 16;

class TN_Menu : public CMenu {
public:
    TN_Menu();
    ~TN_Menu() override;
    TN_Menu(const TN_Menu&) = delete;
    TN_Menu& operator=(const TN_Menu&) = delete;

    // Builds the menu from the first pull-down of the resource (style 0 means 6). A resource that
    // does not load leaves the menu empty (FALSE).
    BOOL BuildFromResource(UINT resourceId, const char* bitmapPath = nullptr, int style = 0);
    void SetupAsSubMenu(UINT resourceId, int style, TN_Menu* parent);
    BOOL AppendItem(UINT id, const char* text, UINT flags = 0);
    BOOL AppendItemCopy(UINT_PTR idOrSubMenu, const char* text, UINT flags);
    BOOL InsertItem(UINT position, UINT flags, UINT_PTR id, const char* text);
    // Only with MF_POPUP: the menu takes ownership of the sub-menu.
    BOOL InsertSubMenu(UINT position, UINT flags, TN_Menu* subMenu, const char* text);
    void AdoptSubMenu(TN_Menu* subMenu, int style);
    void SetTitle(const char* text) { m_title = text ? text : ""; }
    const std::string& Title() const { return m_title; }
    void SetItemText(UINT id, const char* text, UINT flags = 0);
    int GetItemTextById(UINT id, char* buffer, int size, UINT flags = 0) const;

    void SetDefaultColours();
    void SetBackgroundColours(COLORREF normal, COLORREF selected);
    void SetTextColours(COLORREF normal, COLORREF selected);
    void SetFont(const LOGFONT& font);
    void SetFontHeights(int normal, int selected);
    void SetDefaultFont();

    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;
    void MeasureAllItems();
    void MeasureItemText(const std::string& text, UINT id);
    void DrawItemText(HDC dc, const std::string& text, RECT rect, UINT id, UINT state, bool selectedFont);
    void DrawCheckMark(HDC dc, int x, int y, UINT state);
    static POINT GetPopupIconCell(UINT id, const std::string& label, UINT state);
    void DrawPopupIcon(HDC dc, POINT at, UINT id, const std::string& label, UINT state);
    bool HasPopupIcons();

    // Shows the menu modally; while it is open the owner's measuring, drawing and mnemonic
    // messages of owner-drawn menus reach this menu and its sub-menus.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    int Style() const { return m_style; }
    UINT ResourceId() const { return m_resourceId; }
    TN_Menu* Parent() const { return m_parent; }
    bool HasSubMenus() const { return m_hasSubMenus; }
    // The sub-menu object of that handle among those this menu owns, null for none.
    TN_Menu* OwnedSubMenu(HMENU handle) const;
    // The measured row size (widest item, tallest item) after MeasureAllItems.
    SIZE RowSize() const { return SIZE{m_widestItem, m_tallestItem}; }
    int WidestShortcut() const { return m_widestShortcut; }
    // The rectangle the entry was last drawn in.
    bool LastDrawnRect(UINT id, RECT* out) const;

    // The menu object (this one or one of its sub-menus) that holds the owner-drawn entry, for
    // the owner's WM_MEASUREITEM; null when none.
    TN_Menu* MenuOfEntry(UINT id);
    // The owner's messages while a TN_Menu is tracked on this thread: WM_MEASUREITEM and
    // WM_DRAWITEM of owner-drawn menus, WM_MENUCHAR. True when the message was answered.
    static bool RouteOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    static TN_Menu* Tracking();

private:
    friend class TN_MenuBuilder;
    // The menu's own copy of an entry's text (its item data), cut to 255 characters.
    const char* KeepText(const char* text);
    std::string LabelOf(UINT id) const;
    // The entry also carries its text as its string (keyboard and accessibility readers), beside
    // the item data the drawing uses.
    void SetEntryString(UINT id, const std::string& text);
    void HelpTextFor(UINT id);

    int m_style = 6;
    UINT m_resourceId = 0;
    std::string m_title;
    bool m_hasSubMenus = false;
    std::vector<std::unique_ptr<TN_Menu>> m_subMenus;
    std::vector<std::unique_ptr<char[]>> m_itemTexts;
    std::map<UINT, std::string> m_textMap;
    std::map<UINT, RECT> m_rectMap;
    short m_hasIcons = -1;
    COLORREF m_textNormal = 0, m_textSelected = 0;
    COLORREF m_backSelected = 0x003000, m_backNormal = 0x003000;
    int m_normalHeight = 11, m_selectedHeight = 11;
    int m_widestItem = 5, m_tallestItem = 10, m_widestLabel = 5, m_widestShortcut = 0;
    LOGFONT m_normalFont{}, m_selectedFont{};
    bool m_measured = false;
    TN_Menu* m_parent = nullptr;
};

// The program's menus: the skin's menu colours, then the resource (BuildFromResource).
BOOL BuildSkinnedMenu(TN_Menu& menu, UINT resourceId, int style);
// The menu filter: whether a resource entry goes into a menu.
bool IsMenuCommandShown(UINT id);
// Text services over a menu tree (the menu and its TN_Menu sub-menus).
BOOL SetMenuItemTextById(UINT id, TN_Menu* menu, const char* text);
BOOL SetPopupTitleById(UINT id, TN_Menu* menu, const char* text);
BOOL DeleteMenuItemById(UINT id, TN_Menu* menu);
BOOL DeletePopupContainingId(UINT id, TN_Menu* menu);
// The answer to WM_MENUCHAR: position | 0x20000 of the first entry whose mnemonic is the
// character, 0 without one or when the menu is no TN_Menu or the flags lack MF_POPUP.
LRESULT FindMnemonic(UINT character, UINT flags, CMenu* menu);
// The character after the first single "&" (a doubled "&&" is skipped), 0 when none.
char GetMnemonicChar(const char* text);
// The colour of an entry's text for a DRAWITEMSTRUCT state.
COLORREF ItemTextColour(UINT state);
// The icon sheet is read once per process; a missing sheet turns icons off for the run. Tests
// may start over with another program folder.
void ResetPopupIconSheetForTest();
bool PopupIconSheetLoaded();
