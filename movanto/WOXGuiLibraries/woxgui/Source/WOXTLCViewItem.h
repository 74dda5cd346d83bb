// Rows of a tree-list view: the item base class every list entry derives from, the record of a
// running drag, and four library-wide settings (button animations, the Vista look, the default
// font).
#pragma once

#include "WOXTreeListManager.h"

#include <windows.h>

#include <string>
#include <vector>

// The message items send to their list box (WM_USER + 1 once a list box has been made).
UINT GetWOXTLCItemMessage();
void SetWOXTLCItemMessage(UINT message);

class CWOX_WOXTLCViewItem {
public:
    CWOX_WOXTLCViewItem() = default;
    CWOX_WOXTLCViewItem(const CWOX_WOXTLCViewItem&) = delete;
    CWOX_WOXTLCViewItem& operator=(const CWOX_WOXTLCViewItem&) = delete;
    virtual ~CWOX_WOXTLCViewItem();

    virtual void GetText(std::string* out);
    virtual void SetText(const char* text);
    // 0 makes the view use its default format.
    virtual UINT GetTextFormat() { return DT_END_ELLIPSIS; }
    virtual void GetComment(std::string* out);
    // TRUE with the rectangle used when the item drew a picture.
    virtual BOOL DrawPicture(HDC dc, int left, int top, int right, int bottom, UINT flags, RECT* used);
    virtual int DrawOverlay(HDC dc, int left, int top, int right, int bottom, int viewMode);
    virtual BOOL IsSelectable() { return TRUE; }
    virtual void GetPictureSize(int* width, int* height);
    // At most size - 1 characters and a terminator; FALSE without text or buffer.
    virtual BOOL GetColumnText(int column, char* buffer, int size);
    virtual const char* GetColumnTextData(int column);
    virtual UINT GetColumnFormat(int column);
    virtual BOOL MayHaveChildren() { return TRUE; }
    // The painter's checked flag may be changed by the item.
    virtual BOOL WantsCheckBox(BOOL* checked);
    virtual BOOL ShowsCheckBox() { return TRUE; }
    virtual BOOL DrawColumn(HDC dc, const RECT& rect, int column);
    virtual void* ReservedQuery1() { return nullptr; }
    // FALSE: no colour of its own.
    virtual BOOL GetBackgroundColour(COLORREF* colour, BOOL selected);
    virtual LRESULT SendNotify(WPARAM w, LPARAM l);
    virtual BOOL PostNotify(WPARAM w, LPARAM l);
    virtual BOOL ReservedQuery2() { return TRUE; }

    // Kept by the view and its painters.
    TreeElement* GetElement() const { return m_element; }
    void SetElement(TreeElement* element) { m_element = element; }
    void SetComment(const char* comment);
    HWND GetListboxWindow() const { return m_listbox; }
    void SetListboxWindow(HWND window) { m_listbox = window; }
    INT16 GetPictureStart() const { return m_pictureStart; }
    INT16 GetTextStart() const { return m_textStart; }
    void SetPaintStarts(int picture, int text);
    const RECT& GetTextRect() const { return m_textRect; }
    void SetTextRect(const RECT& rect) { m_textRect = rect; }

private:
    TreeElement* m_element = nullptr;
    char* m_comment = nullptr;
    INT16 m_pictureStart = 0;
    INT16 m_textStart = 0;
    std::string m_text;
    RECT m_textRect{};
    HWND m_listbox = nullptr;
};

struct tagsTLCNItemsData;

// The items of a running drag, in selection order, with the drag point; reference-counted.
class CWOX_WOXTLCDropContainer {
public:
    // The selected items of the record's elements (elements without item are left out).
    CWOX_WOXTLCDropContainer(const tagsTLCNItemsData* record, UINT sourceId);
    virtual ~CWOX_WOXTLCDropContainer() = default;
    // Every entry equal to the item goes; the enumeration index moves back past removed entries.
    virtual void RemoveItem(CWOX_WOXTLCViewItem* item);
    virtual LONG AddRef();
    // Deletes the container when the count reaches 0.
    virtual LONG Release();

    CWOX_WOXTLCViewItem* GetFirstItem();
    CWOX_WOXTLCViewItem* GetNextItem(CWOX_WOXTLCViewItem* item);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    UINT GetSourceId() const { return m_sourceId; }
    POINT GetPoint() const { return m_point; }
    void SetPoint(POINT point) { m_point = point; }
    LONG GetRefCount() const { return m_refs; }

private:
    std::vector<CWOX_WOXTLCViewItem*> m_items;
    int m_index = -1;
    UINT m_sourceId;
    POINT m_point{};
    LONG m_refs = 0;
};

// Library-wide settings; each setter returns the previous value.
BOOL EnableButtonAnimations(BOOL enable);
BOOL AreButtonAnimationsEnabled();
BOOL EnableVistaStyle(BOOL enable);
BOOL IsVistaStyleEnabled();
// The library's default font record; null pointers are ignored.
void GetDefaultLogFont(LOGFONT* out);
void SetDefaultLogFont(const LOGFONT* font);
