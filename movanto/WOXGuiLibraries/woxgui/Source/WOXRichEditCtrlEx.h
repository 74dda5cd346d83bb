// The skinned rich edit: the platform's rich edit of version 2.0 ("RichEdit20A") with the
// background colour of its skin template. The title code streams, formats and draws its text
// through the rich edit's own messages.
#pragma once

#include "WOXEditTemplate.h"

#include <afxrich.h>

class CWOX_RichEditCtrlEx : public CRichEditCtrl {
public:
    CWOX_RichEditCtrlEx() = default;
    ~CWOX_RichEditCtrlEx() override = default;

    // The window of the "RichEdit20A" class; FALSE (no window) when the module is missing.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    // The template's background colour, with WOXRE_OPT_BACKGROUNDCOLOR.
    void ApplyTemplate(const WOXRichEditTemplate& record);
    COLORREF GetBackgroundColour() const { return m_crBackground; }

private:
    COLORREF m_crBackground = RGB(255, 255, 255);
};

// Registers "CWOX_RichEditCtrlEx" with the control factory.
void RegisterRichEditControlFactory();
