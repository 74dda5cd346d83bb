// The import window: the main-screen panel with the buttons that get material into the program
// (recording, importing media, analogue video, disc copy, video recorder), their titles and
// descriptions, a headline and the description line of the button last pressed. The buttons'
// commands go to the main frame; the panel sets up texts and takes part in the screen layout.
// GUI thread.
#pragma once

#include "layout/LayoutWnd.h"
#include "views/MainScreenNameTable.h"

#include "WOXRuviBeautyDialog.h"
#include "WOXUniButton.h"

#include <string>

// The empty template the main-screen panels are made from.
#define IDD_MAINSCREEN_PANEL 5719

#define ID_RECDEC 33048
#define ID_IMPORT_MEDIA 34745
#define ID_RECORD_AV 33405
#define ID_DISCCOPYDEC 33049
#define ID_VIDEO_RECORDER_LAYOUT 34377
#define IDC_STC_DESCRIPTION 8181
#define IDS_IMPORT_DESCRIPTION_NONE 8182

// The folder of the main-screen descriptions in the skin folder.
constexpr char kMainScreenSkinFolder[] = "mainscreen/";

// Registers (again) an empty dialog template: the skin makes the controls.
void RegisterEmptyDialogTemplate(UINT id, DWORD style, short cx, short cy);
// The empty panel template.
void RegisterMainScreenPanelTemplate();
// The description file of a main-screen panel: "mainscreen/<name>" in its active skin's variant,
// the "_800" variant on screens at most 800 pixels wide when the skin has one.
std::string MainScreenDescriptionFile(const char* name);

// The text id of the description line for a pressed button.
UINT ImportDescriptionTextFor(UINT buttonId);

class CImportWindow : public CMainScreenNameTableTmpl<CWOXRuvi_BeautyDialog>, public CWOX_UniButtonListener {
    DECLARE_DYNCREATE(CImportWindow)
public:
    CImportWindow();
    ~CImportWindow() override;

    BOOL OnInitDialog() override;
    // A press of a skinned button: the description line tells what it does.
    void OnLButtonDown(const CWOX_Sender& sender, UINT flags, CPoint point) override;
    // The description line for the button with that id.
    void ShowDescriptionFor(UINT buttonId);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The layout's import window (layout window id 128).
class CImportWindowLayoutWnd : public CLayoutWndTmpl<CImportWindow, CLayoutWnd> {
    DECLARE_DYNCREATE(CImportWindowLayoutWnd)
public:
    BOOL CreateLayoutWindow(CWnd* parent, tLayoutWndID id, const char* title) override;
};

// Makes a main-screen panel a child of the parent (none without one) with the extra styles and
// registers it with the screen layout under the name; FALSE when it has no window.
BOOL AttachMainScreenPanel(CWnd& panel, CLayoutWnd& layout, CWnd* parent, const char* name, tLayoutWndID id,
                           DWORD extraStyles);

// The layout-window classes of object editing (the import window, the movie selector) in the
// layout's creation table.
void RegisterObjectLayoutWindows();
