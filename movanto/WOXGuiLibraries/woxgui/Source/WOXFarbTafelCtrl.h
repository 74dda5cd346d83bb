// The colour table picker: a picture (a colour chart) with a small black cross at the picked
// place. A click or drag turns the place into a pair of integer values within the configured
// ranges (the vertical axis grows upwards), the parent learns of every change by a posted
// WM_FARBTAFEL_CHANGED, and a double click returns both values to their defaults.
#pragma once

#include "WOXDIB.h"
#include "WOXSimpleControl.h"

#include <cstdint>

// Posted to the parent: wParam the control object, lParam 0.
#define WM_FARBTAFEL_CHANGED 0x9022

#define WOXFARBTAFEL_CREATE 0x1u
#define WOXFARBTAFEL_SUBCLASS 0x2u
#define WOXFARBTAFEL_MOVEWINDOW 0x4u
#define WOXFARBTAFEL_PICTURE 0x8u

// The window takes the size of the picture.
#define WOXFARBTAFEL_OPT_SIZE_TO_PICTURE 0x1u

struct WOXFarbTafelCreate {
    uint32_t flags = 0;
    RECT rect{0, 0, 10, 10};
    CWnd* pParent = nullptr;
    UINT id = 101;
    DWORD style = 0;
    DWORD exStyle = 0;
    const CWOX_DIBBase* pPicture = nullptr;
    RECT sourceRect{0, 0, 0, 0};
    uint32_t options = 0;
};

class CWOX_FarbTafelCtrl : public CWOX_SimpleControl {
    DECLARE_DYNAMIC(CWOX_FarbTafelCtrl)

public:
    CWOX_FarbTafelCtrl();
    ~CWOX_FarbTafelCtrl() override;

    bool CreateFromDescription(const WOXFarbTafelCreate& record);
    void SetPicture(const CWOX_DIBBase* picture, const RECT* sourceRect, uint32_t options);
    // Refuses (false, old picture kept) a missing, empty or outside source rectangle.
    bool LoadPicture(const CWOX_DIBBase* picture, const RECT* sourceRect);
    const CWOX_DIB& GetPicture() const { return m_picture; }

    // Ranges and defaults of both axes; the current values are clamped into the new ranges.
    void SetRanges(int32_t xMin, int32_t xMax, int32_t xDefault, int32_t yMin, int32_t yMax, int32_t yDefault);
    void GetValues(int32_t* x, int32_t* y) const;
    // Places the cross at the values (no message).
    void SetValues(int32_t x, int32_t y);
    CPoint GetCursor() const { return CPoint(m_cursorX, m_cursorY); }
    bool IsDragging() const { return m_dragging != 0; }

    // The picture and the cross as a paint shows them.
    void PaintTo(HDC dc) const;

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ValueFromCursor();
    void CursorFromValue();
    void PostChanged();
    void ReadClientRect();

    int32_t m_xMin = 0, m_xMax = 100, m_xDefault = 0;
    int32_t m_yMin = 0, m_yMax = 100, m_yDefault = 0;
    int32_t m_xValue = 0, m_yValue = 0;
    int32_t m_dragging = 0;
    HPEN m_crossPen = nullptr;
    RECT m_clientRect{0, 0, 0, 0};
    int32_t m_cursorX = 0, m_cursorY = 0;
    CWOX_DIB m_picture;
    uint32_t m_options = 0;
};

// Registers "CWOX_FarbTafelCtrl" with the control factory (a class already registered stays).
void RegisterFarbTafelControlFactory();
