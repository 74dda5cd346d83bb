// The skinned list box: a system list box with the skin template's colours, font and item height.
#pragma once

#include "WOXListTemplate.h"

#include <afxwin.h>

class CWOX_ListBox : public CListBox {
    DECLARE_DYNAMIC(CWOX_ListBox)
public:
    CWOX_ListBox();
    ~CWOX_ListBox() override;

    // The colours always, the font when the record names a face, the item height when positive.
    void ApplyTemplate(const WOXListBoxTemplate& record);
    COLORREF GetTextColour() const { return m_crText; }
    COLORREF GetBackgroundColour() const { return m_crBackground; }

protected:
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    bool m_bStyled = false;
    COLORREF m_crText = 0;
    COLORREF m_crBackground = RGB(255, 255, 255);
    CBrush m_brush;
    CFont m_font;
};

// Registers "CWOX_ListBox" with the control factory.
void RegisterListBoxControlFactory();
