// A main frame for the transport's tests, standing in for the application shell's until its
// window part exists, with exactly the duties the transport relies on: it routes the transport
// commands the transport window forwards, handles the preview-state message (dropping queued
// copies and running one idle update), runs the 10 ms preview timer (StepVideoFilePreview) and
// the 20 ms play timer, both stepping the shuttle first. It becomes the main frame
// (GetMainFrame) while it exists and registers the shell's services with the transport; it
// offers its tool tip, its info line and its accelerator table to the windows inside it.
#pragma once

#include <WOXToolTip.h>
#include <afxwin.h>

#include <string>

#include <vector>

class CTransportTestMainFrame : public CWnd {
public:
    CTransportTestMainFrame() = default;
    ~CTransportTestMainFrame() override;

    // Creates the hidden frame window; with timers the 10 ms and 20 ms timers run.
    bool Create(bool timers);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // What the frame did, for the tests.
    std::vector<UINT> routedCommands;
    int stateMessages = 0; // preview-state messages handled (copies dropped)
    int idleUpdates = 0;
    int previewSteps = 0;
    int shuttleSteps = 0;

    // The frame's tool tip, its info line, and its accelerators (set by the test).
    CWOX_ToolTip toolTip;
    std::string infoText;
    HACCEL accelerators = nullptr;
    // Commands chosen from the frame's popup menus (WM_COMMAND).
    std::vector<UINT> menuCommands;

    // Keyboard messages the frame received, in order.
    std::vector<WPARAM> keys;

    static constexpr UINT_PTR kPreviewTimer = 1; // 10 ms
    static constexpr UINT_PTR kPlayTimer = 2;    // 20 ms

protected:
    afx_msg LRESULT OnPreviewStateChanged(WPARAM, LPARAM);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    HWND m_previousFrame = nullptr;
};
