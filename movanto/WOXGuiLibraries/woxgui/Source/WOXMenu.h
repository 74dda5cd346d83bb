// The skinned menu: a list of entries (copied from a menu resource or appended), a style taken
// from a menu template, and a draw listener that may draw an entry itself (the new-project
// dialog draws file-type icons into its old-projects menu so).
#pragma once

#include "Forward.h"
#include "WOXListener.h"
#include "WOXMenuTemplate.h"

#include <afxwin.h>

#include <vector>

class CWOX_MenuListener : public CWOX_Listener {
public:
    // The menu draws entry `index` (its command id `commandId`) into the rectangle of the DC;
    // true: the listener drew it and the menu draws nothing more.
    virtual bool OnMenuDrawItem(const CWOX_Sender& /*sender*/, int /*index*/, UINT /*commandId*/, CDC* /*dc*/,
                                const CRect& /*rect*/) {
        return false;
    }
};

class CWOX_MenuListenerAccu : public CWOX_ListenerAccu {
public:
    bool FireDrawItem(const CWOX_Sender& sender, int index, UINT commandId, CDC* dc, const CRect& rect);
};

struct WOXMenuEntry {
    UINT nId = 0;
    CString strText;
    UINT nFlags = MF_STRING; // MF_SEPARATOR, MF_GRAYED, MF_CHECKED
};

class CWOX_Menu {
public:
    // Which fields of a style record ApplyStyle takes.
    enum : DWORD {
        kStyleColours = 0x1,
        kStyleFonts = 0x2,
        kStyleMargins = 0x4,
        kStyleFlags = 0x8,
        kStyleAll = 0xF,
    };

    CWOX_Menu();
    ~CWOX_Menu();
    CWOX_Menu(const CWOX_Menu&) = delete;
    CWOX_Menu& operator=(const CWOX_Menu&) = delete;

    // Replaces the entries by those of the menu resource's first popup (the menu itself when it
    // has none); false, with the entries kept, when the resource does not exist.
    BOOL LoadFromResource(UINT menuId, CWnd* owner, CWOX_DIB* bitmaps = nullptr);
    void AppendItem(UINT id, const char* text, UINT flags = MF_STRING);
    void AppendSeparator();
    void RemoveAll();
    int GetItemCount() const { return static_cast<int>(m_entries.size()); }
    // Null for an index out of range.
    const WOXMenuEntry* GetItem(int index) const;
    CWnd* GetOwner() const { return m_pOwner; }
    CWOX_DIB* GetBitmaps() const { return m_pBitmaps; }
    // The picture behind the entries: its left half behind a normal entry, its right half
    // behind the highlighted one, stretched over the entry. Null or empty: the style's colours.
    void SetBitmaps(CWOX_DIB* bitmaps) { m_pBitmaps = bitmaps; }

    void ApplyStyle(const WOXMenuTemplate& style, DWORD fields = kStyleAll);
    const WOXMenuTemplate& GetStyle() const { return m_style; }

    CWOX_MenuListenerAccu& GetListeners() { return m_listeners; }
    // Draws one entry: the listeners first; when none drew it, the background (the bitmaps' half
    // or the style's colour), the text (or the separator line) in the style's colours and font,
    // the part after a tab right-aligned, a check mark for a checked entry and an arrow for a
    // popup entry. Nothing for an index out of range or a null DC.
    void DrawItem(int index, CDC* dc, const CRect& rect, bool selected);
    // The size an entry takes in the popup: its text in the style's font within the item
    // margins, at least the style's text height; (0, 0) for an index out of range.
    CSize MeasureItem(int index, CDC* dc) const;

    // Shows the entries as a popup menu at the screen position for the owner (the loaded owner
    // when null); with TPM_RETURNCMD answers the chosen command, 0 when none, else the choice
    // reaches the owner as WM_COMMAND. With the style's owner-draw flag the entries are measured
    // and drawn by the menu itself (MeasureItem, DrawItem); they keep their texts for the keys.
    UINT TrackPopupMenu(UINT flags, int x, int y, CWnd* owner = nullptr);
    // Tracks a popup built by the caller whose owner-drawn items carry this menu's entry indices
    // as item data (other items the platform draws); answers and notifies as TrackPopupMenu.
    // The entries take the item states the platform draws them with (greyed, checked).
    UINT TrackMenuHandle(HMENU popup, UINT flags, int x, int y, CWnd* owner = nullptr);

private:
    class DrawHost;
    UINT TrackWithHost(CWnd& host, HMENU popup, UINT flags, int x, int y, CWnd* target);
    // The entry takes the greyed and checked state the platform draws its item with.
    void TakeItemState(int index, UINT itemState);
    // The font of the style for a normal or the selected entry (the library's default font
    // where the style names none); the caller deletes it.
    HFONT CreateEntryFont(bool selected) const;

    std::vector<WOXMenuEntry> m_entries;
    WOXMenuTemplate m_style;
    CWOX_MenuListenerAccu m_listeners;
    CWnd* m_pOwner = nullptr;
    CWOX_DIB* m_pBitmaps = nullptr;
};
