// Where a decoration lies in the picture: the placement of the decoration's positioning object
// (the ".CFX" part or title-group member the tracker edits) in pixels of the arrangement's frame,
// read and written at that object's start, and the dialog that edits it.
#pragma once

#include "model/Forward.h"

#include <afxwin.h>

#include <windows.h>

#define IDD_DECORATION_POSITION 4612

// The decoration object of the target: the ".CFX" kind's, else the title kind's; null without one.
PlayListEntry* FindDecorationObject(PlayListEntry* target, ProjektInfo* arrangement);

// The decoration object's rectangle in frame pixels and whether its placement is animated (then
// the rectangle is the one at its start). False without decoration.
bool GetDecorationPlacement(PlayListEntry* target, ProjektInfo* arrangement, RECT* rect, bool* animated);
// The decoration object takes the rectangle (frame pixels, proportions as given), one undo step.
// False, nothing changed, without decoration, for an empty rectangle, or when the placement is
// animated (a static rectangle would be overridden by its keys).
bool SetDecorationPlacement(PlayListEntry* target, ProjektInfo* arrangement, const RECT& rect);
// The rectangle's size kept, centred in the frame of the decoration object.
bool CentreDecorationPlacement(PlayListEntry* target, ProjektInfo* arrangement, RECT* rect);

// Left, top, width and height of the decoration, a button that centres it, OK and Cancel.
class CDecorationPositionDlg : public CDialog {
public:
    enum : UINT { IDC_LEFT = 4613, IDC_TOP, IDC_WIDTH, IDC_HEIGHT, IDC_CENTRE, IDC_NOTE };
    CDecorationPositionDlg(PlayListEntry* target, ProjektInfo* arrangement, CWnd* parent = nullptr);

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_animated = false;
    // OK with values that passed the checks.
    bool m_accepted = false;

    static void RegisterTemplate();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    PlayListEntry* m_target;
    ProjektInfo* m_arrangement;
};

// The dialog over the target's decoration; on OK the decoration takes the rectangle. True when it
// was written.
bool RunDecorationPositionDialog(PlayListEntry* target, ProjektInfo* arrangement, CWnd* parent);
