// The skinned edit field: a system edit with the skin template's colours and font, and an
// optional formatter through which texts pass on their way into the window.
#pragma once

#include "WOXEditTemplate.h"

#include <afxwin.h>

#include <functional>

class CWOX_Edit : public CEdit {
    DECLARE_DYNAMIC(CWOX_Edit)
public:
    // Turns a value text into the text shown.
    using ValueFormatter = std::function<CString(const CString&)>;

    CWOX_Edit();
    ~CWOX_Edit() override;

    // Colours (with WOXE_OPT_CUSTOMCOLORS) and font (when the record names a face) of a template.
    void ApplyTemplate(const WOXEditTemplate& record);
    COLORREF GetTextColour() const { return m_crText; }
    COLORREF GetBackgroundColour() const { return m_crBackground; }
    bool HasCustomColours() const { return m_bCustomColours; }

    void SetValueFormatter(ValueFormatter formatter) { m_formatter = std::move(formatter); }
    // Sets the window text, through the formatter when one is attached.
    void SetText(const char* text);
    // The window text into the buffer (always terminated); answers its length, 0 without buffer
    // or window.
    int GetTextBuf(char* buffer, int size) const;
    // The whole window text, line breaks included (empty without window).
    CString GetText() const;

    // Numeric entry: keys other than digits, the decimal point and the minus sign are refused; Up
    // and Down add or take the step, the number kept from -lowLimit to highLimit and shown with the
    // number format ("%.2f" until one is set). The style flags are added to the window's style, the
    // font set when one is given.
    void SetNumeric(double step, double lowLimit, double highLimit, DWORD styleFlags, CFont* font,
                    DWORD flags);
    void SetNumberFormat(const char* format);
    bool IsNumeric() const { return m_numeric; }
    double GetNumericStep() const { return m_step; }
    const CString& GetNumberFormat() const { return m_numberFormat; }
    // Adds count steps to the number shown (negative: takes them).
    void StepNumber(int count);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnKillFocus(CWnd* next);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg HBRUSH CtlColor(CDC* dc, UINT ctlColor);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crText = 0;
    COLORREF m_crBackground = RGB(255, 255, 255);
    bool m_bCustomColours = false;
    CBrush m_brush;
    CFont m_font;
    ValueFormatter m_formatter;
    bool m_numeric = false;
    double m_step = 0.1, m_lowLimit = 0.0, m_highLimit = 0.0;
    DWORD m_numericFlags = 0;
    CString m_numberFormat = "%.2f";
};

// Registers "CWOX_Edit" with the control factory.
void RegisterEditControlFactory();
