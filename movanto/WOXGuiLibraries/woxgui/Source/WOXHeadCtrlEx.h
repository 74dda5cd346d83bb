// The tree-list control's column header: a platform header whose window never paints itself;
// a paint request becomes an invalidation of the same area of the parent, which paints the
// header items inside its own paint.
#pragma once

#include "Forward.h"

#include <afxcmn.h>

#include <memory>
#include <vector>

class CHeadCtrlBase : public CHeaderCtrl {
public:
    ~CHeadCtrlBase() override = default;
    virtual BOOL LoadItemBitmap(int resourceId, int leftEdge, int rightEdge, int frameCount) = 0;
    virtual BOOL SetItemBitmap(const BITMAPINFOHEADER* header, const void* bits, int leftEdge, int rightEdge,
                               int frameCount) = 0;
    virtual BOOL SetColumnState(int item, int state, int stateForAll) = 0;
    virtual void SetItemTextFormat(UINT flags) = 0;
    virtual UINT GetItemTextFormat() = 0;
    virtual void SetTextShadow(BOOL on) = 0;
    virtual void SetShadowColor(COLORREF color) = 0;
    virtual COLORREF GetShadowColor() = 0;
    virtual void SetFillRemainder(BOOL on) = 0;
    virtual void SetHotState(int state) = 0;
    virtual void SetPressedState(int state) = 0;
};

class CHeadCtrlEx : public CHeadCtrlBase {
public:
    CHeadCtrlEx();
    ~CHeadCtrlEx() override;

    BOOL LoadItemBitmap(int resourceId, int leftEdge, int rightEdge, int frameCount) override;
    BOOL SetItemBitmap(const BITMAPINFOHEADER* header, const void* bits, int leftEdge, int rightEdge,
                       int frameCount) override;
    BOOL SetColumnState(int item, int state, int stateForAll) override;
    void SetItemTextFormat(UINT flags) override { m_textFormat = flags; }
    UINT GetItemTextFormat() override { return m_textFormat; }
    void SetTextShadow(BOOL on) override { m_shadowEnabled = on; }
    void SetShadowColor(COLORREF color) override { m_shadowColor = color; }
    COLORREF GetShadowColor() override { return m_shadowColor; }
    void SetFillRemainder(BOOL on) override { m_fillRemainder = on; }
    void SetHotState(int state) override { m_hotState = state; }
    void SetPressedState(int state) override { m_pressedState = state; }

    // Draws every item in display order into dc, each moved by (dx, dy); the owner has clipped
    // dc to the header's area.
    virtual void PaintItems(CDC* dc, int dx, int dy);
    // Invalidates the header window's area in the parent (the parent paints the header).
    virtual void InvalidateInParent();
    virtual void DrawItemBackground(CDC* dc, const RECT& rect, int state);

    void DrawItem(LPDRAWITEMSTRUCT record) override;
    static void DrawSortArrow(HDC dc, int x, int y, bool down);
    void SetItemTextColor(COLORREF color) { m_textColor = color; }
    int GetHotItem() const { return m_hotItem; }
    int GetPressedItem() const { return m_pressedItem; }
    void SetSystemLookForTest(BOOL on) { m_systemLook = on; }

    // The sum of the item widths.
    int GetTotalWidth() const;
    // Replaces the item font (Arial 16 at construction).
    void SetItemFont(const LOGFONTA& font);
    int GetColumnState(int item) const;
    CWOX_DIB* GetItemBitmap() const { return m_itemBitmap.get(); }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Read and written by the tree-list control directly.
    COLORREF m_separatorColor = RGB(255, 255, 255);
    COLORREF m_bottomLineColor = RGB(255, 255, 255);
    COLORREF m_textColor = RGB(255, 255, 0);
    COLORREF m_shadowColor = RGB(100, 100, 100);
    BOOL m_shadowEnabled = TRUE;
    INT32 m_ownerValue = 100;

private:
    HFONT m_itemFont = nullptr;
    std::unique_ptr<CWOX_DIB> m_itemBitmap;
    INT32 m_leftEdge = 0;
    INT32 m_rightEdge = 0;
    INT32 m_frameCount = 1;
    std::vector<INT32> m_itemStates;
    UINT m_textFormat = DT_SINGLELINE;
    BOOL m_fillRemainder = FALSE;
    BOOL m_systemLook = FALSE;
    INT32 m_hotItem = -1;
    INT32 m_hotState = -1;
    INT32 m_pressedItem = -1;
    INT32 m_pressedState = -1;
};
