// The program's main frame for the transport's tests, with what it did recorded: the commands its
// routing took (the transport window forwards them), its preview-state messages, its timer ticks,
// the keys it got and the commands its popup menus sent. The frame is the real one (its tool tip,
// info line and keys are the windows' inside it); only its timers can be left off, and it lives
// on the test's stack.
#pragma once

#include "shell/MainFrame.h"

#include <string>
#include <vector>

class CTransportTestMainFrame : public CMainFrame {
public:
    CTransportTestMainFrame() = default;
    ~CTransportTestMainFrame() override;

    // Creates the hidden frame; without timers its 10 ms and 20 ms timers do not run.
    bool Create(bool timers);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // What the frame did, for the tests.
    std::vector<UINT> routedCommands;
    int stateMessages = 0; // preview-state messages handled (copies dropped)
    int idleUpdates = 0;
    int previewSteps = 0;
    int shuttleSteps = 0;
    // The frame's tool tip.
    CWOX_ToolTip& toolTip = m_toolTip;
    // Commands chosen from the frame's popup menus (WM_COMMAND).
    std::vector<UINT> menuCommands;
    // Keyboard messages the frame received, in order.
    std::vector<WPARAM> keys;

    static constexpr UINT_PTR kPreviewTimer = kMainFramePreviewTimer; // 10 ms
    static constexpr UINT_PTR kPlayTimer = kMainFramePlayTimer;       // 20 ms

protected:
    afx_msg LRESULT OnPreviewStateRecorded(WPARAM, LPARAM);
    afx_msg void OnTimerRecorded(UINT_PTR id);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The object is the test's, not the window's.
    void PostNcDestroy() override {}
    DECLARE_MESSAGE_MAP()
};
