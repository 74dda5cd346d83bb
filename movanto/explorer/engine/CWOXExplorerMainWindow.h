// The explorer's visible part: one skinned dialog window that the configuration's description
// fills with the browse buttons, combo boxes, file lists and tool bar. It has no logic of its
// own: creation, size changes, pop-up menus, tool tips, mouse moves, keys, showing and message
// pre-translation go to its configuration.
#pragma once

#include "WOXBeautyDialog.h"

#include <windows.h>

#include <string>

class CWOXExplorerConfig;

class CWOXExplorerMainWindow : public CWOX_BeautyDialog {
    DECLARE_DYNAMIC(CWOXExplorerMainWindow)
public:
    // With deleteOnDestroy the window deletes itself once its window is gone.
    CWOXExplorerMainWindow(CWOXExplorerConfig* config, BOOL deleteOnDestroy);
    ~CWOXExplorerMainWindow() override;

    // A child window "ExplorerControl" of the parent, moved to the top of its siblings; the
    // configuration's InitMainWindow runs while it is made. FALSE when it could not be made.
    BOOL Create(CWnd* parent, UINT id, BOOL visible);
    CWOXExplorerConfig* GetConfiguration() const { return m_pConfig; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    DECLARE_MESSAGE_MAP()

private:
    void WalkPopup(CMenu* menu, UINT index, BOOL systemMenu);

    CWOXExplorerConfig* m_pConfig;
    BOOL m_bDeleteOnDestroy;
};

// The path of the program file in its long form; the temporary folder when it cannot be read.
void GetLongProgramFileName(std::string* out);
