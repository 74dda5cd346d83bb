// The disc edit tab: the host window the disc-maker component draws its editing surface into,
// a skinned dialog on template 982 ("CDiscMakerEdit.ini" of the main screen's skin), a member of
// the main-screen layout as window "DiscMaker". It reports every move of its client area to the
// component.
#pragma once

#include "layout/LayoutWnd.h"

#include "WOXRuviBeautyDialog.h"

#include <afxwin.h>

#define IDD_DISCMAKER_EDIT 982

// Registers dialog template 982 (a borderless child surface) once.
void RegisterDiscMakerEditTemplate();

class CDiscMakerEdit : public CWOXRuvi_BeautyDialog {
public:
    // Creates the window in the parent (the main frame's client, or none).
    BOOL CreateTab(CWnd* parent);
    // The client origin in screen coordinates and its change since the last report go to the
    // component; the first report counts from (-1, -1).
    void NotifyEditTabMoved();

    // The dialog base's set-up, then the skin description of the main screen.
    BOOL OnInitDialog() override;
    // Keys reach the component's window untranslated: a WM_KEYDOWN is never a dialog accelerator.
    BOOL PreTranslateMessage(MSG* message) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int m_lastX = -1;
    int m_lastY = -1;
};

class CDiscMakerEditLayoutWnd : public CLayoutWndTmpl<CDiscMakerEdit, CDiscMakerLayoutWindowBase> {};

// The program's one edit tab.
CDiscMakerEditLayoutWnd& GetDiscMakerEditWindow();
