// The program's skinned dialog base, from which every dialog of the program derives: the skin
// description loaded from the skin folder next to the program, the caption's skin font, the
// caption colours of the description and the modal run under the main window.
//
// Section "initialization" of the description (or of the dialog's control template files):
//   captionColor, captionInactiveColor, captionBackground  caption text, inactive text, bar colour
//   diagramColor, diagramBackground                         colours of the dialog's diagrams
#pragma once

#include "WOXBeautyDialog.h"

#include <string>
#include <vector>

// The skin font given to a control.
struct WOXControlSkinFont {
    std::string strControl;
    std::string strFont;
    std::string strPath; // the font's description in the fonts folder
    int nFlags1 = 0;
    int nFlags2 = 0;
};

// Whether a window is one of the main screen's layout windows; the screen layout registers the
// question (until it does, no window is one).
using TLayoutWindowQuery = bool (*)(CWnd* window);
void SetLayoutWindowQuery(TLayoutWindowQuery query);
bool IsLayoutWindow(CWnd* window);

class CWOXRuvi_BeautyDialog : public CWOX_BeautyDialog {
    DECLARE_DYNAMIC(CWOXRuvi_BeautyDialog)
public:
    CWOXRuvi_BeautyDialog();
    // The third value is kept for callers that pass it; derived dialogs keep their own flags.
    explicit CWOXRuvi_BeautyDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr, DWORD flags = 0);
    ~CWOXRuvi_BeautyDialog() override;

    // Runs the dialog modally and answers the id that ended it. An owner that is a layout window
    // other than the main window gives way to the main window.
    INT_PTR DoModal() override;

    // Loads the skin description iniName (may carry a sub-folder, "vcr/CEPGOverView.ini") of the
    // skin folder (relative to the program folder unless absolute; WOX_SKIN_FOLDER when null)
    // through the designer; apply creates and places the controls. A description that is missing
    // or cannot be loaded is reported unless quiet; FALSE then.
    BOOL LoadDialogDescription(const char* iniName, BOOL apply = TRUE, const char* skinFolder = nullptr,
                               BOOL quiet = FALSE);
    // The skin folder resolved for a folder argument, ending with '/'.
    static std::string ResolveSkinFolder(const char* skinFolder);

    // Gives the named control the skin font fontName of the fonts folder, in the dialog's caption
    // colours. FALSE when the control is not described or the font has no description there.
    BOOL SetControlSkinFont(const char* controlName, const char* fontName, int flags1 = 1, int flags2 = 1);
    const WOXControlSkinFont* GetControlSkinFont(const char* controlName) const;

    // The designer's name registration (see CWOX_BeautyDialogDesigner::RegisterControlName).
    bool RegisterControl(const char* name, int id, CWnd* control = nullptr, DWORD flags = 0) {
        return RegisterControlName(name, id, control, flags);
    }

    // Reads the caption and diagram colours of section "initialization": from the description,
    // else from the dialog control template file, else from the control template file. A dialog
    // that overrides it calls it first with the same values.
    void OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                             CWOXControlTemplateCacheEntry* controlTemplates,
                             CWOXControlTemplateCacheEntry* dialogControlTemplates) override;

    COLORREF GetCaptionColor() const { return m_crCaption; }
    COLORREF GetCaptionInactiveColor() const { return m_crCaptionInactive; }
    COLORREF GetCaptionBackground() const { return m_crCaptionBackground; }
    COLORREF GetDiagramColor() const { return m_crDiagram; }
    COLORREF GetDiagramBackground() const { return m_crDiagramBackground; }
    // The brush of the caption bar; null until a caption background is known.
    HBRUSH GetCaptionBrush() const { return static_cast<HBRUSH>(m_captionBrush.GetSafeHandle()); }
    // Whether the dialog is active (the caption then takes the active colour).
    bool IsCaptionActive() const { return m_bActive; }

    DWORD GetConstructionFlags() const { return m_dwConstructionFlags; }

protected:
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // The caption control's window, null when there is none.
    HWND FindCaptionControl() const;
    bool IsSkinFontControl(HWND window) const;

    DWORD m_dwConstructionFlags = 0;
    COLORREF m_crCaption = RGB(255, 255, 255);
    COLORREF m_crCaptionInactive = RGB(160, 160, 160);
    COLORREF m_crCaptionBackground = WOXBDLG_NO_COLOR;
    COLORREF m_crDiagram = RGB(0, 0, 0);
    COLORREF m_crDiagramBackground = RGB(255, 255, 255);
    CBrush m_captionBrush;
    bool m_bActive = true;
    std::vector<WOXControlSkinFont> m_fonts;
};
