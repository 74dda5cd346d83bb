// The video performance monitor (dialog 1654): a modeless diagnostic window showing the engine's
// measuring tree on the left and the statistics of the shown points on the right, refreshed on a
// timer. It resets, enables and disables the measuring, registers all points or prunes the
// optional ones, and opens the video engine options. Its place and open state live in the
// diagnostic ini; the update period in "Performance Update Period" of "Video Settings".
//
// The window never keeps a node of the tree: its tree items carry node ids, looked up in the live
// tree whenever a row is filled, so a pruned point simply has no row.
#pragma once

#include "frames/WOXDebugDialog.h"

#include <afxcview.h>
#include <afxext.h>
#include <afxwin.h>

#include <cstdint>

class CPerfStopwatch;
class CVideoEngineOptionsDialog;
struct PerfNodeInfo;

#define IDD_PERFORMANCE_MONITOR 1654
#define IDC_PERF_RESET 387
#define IDC_PERF_ENABLE 988
#define IDC_PERF_PERIOD 1024
#define IDC_PERF_MS 842
#define IDC_PERF_SET_PERIOD 197
#define IDC_PERF_ALL 2493
#define IDC_PERF_DYNAMIC_ADD 2494
#define IDC_PERF_DYNAMIC 2495
#define IDC_PERF_DISPLAY 2496
#define IDC_PERF_OPTIONS 2497
#define IDT_PERF_REFRESH 1654

// The tree (left) and the statistics list (right) in a one-row static splitter. Inside the
// monitor the frame is a child window and a member; alone it deletes itself with its window.
class CTreeListFrame : public CMiniFrameWnd {
public:
    CTreeListFrame() = default;
    ~CTreeListFrame() override = default;

    CTreeCtrl* GetTree() const;
    CListCtrl* GetList() const;
    // x of the border between the panes in the frame's client coordinates, as at creation.
    int m_splitPos = 0;
    CSplitterWnd m_splitter;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void PostNcDestroy() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    bool m_isChild = false;
};

class CPerformanceDialog : public CWOX_DebugDialog {
public:
    // Reads the update period and creates the modeless window from template 1654.
    explicit CPerformanceDialog(CWnd* parent);
    ~CPerformanceDialog() override;

    void BuildTree();
    void RefreshList();
    // The format of a point's numbers: "(%4.1f)" for the painting points whose work the frame
    // cache takes off the real-time path during playback, else "%4.1f".
    static const char* GetValueFormat(uint32_t nodeId);
    double GetTotalPercent(const PerfNodeInfo& info) const;

    CTreeListFrame m_frame;
    BYTE m_ready = 1;
    CVideoEngineOptionsDialog* m_optionsDialog = nullptr;
    CEdit m_periodEdit;
    CButton m_enableCheck;
    int m_updatePeriod = 500;
    double m_referenceTime = 0.0;
    // The window was made: the object deletes itself once it is gone.
    bool m_created = false;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg void OnReset();
    afx_msg void OnEnable();
    afx_msg void OnSetPeriod();
    afx_msg void OnAll();
    afx_msg void OnDynamicAdd();
    afx_msg void OnOptions();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg LRESULT OnNodeAdded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void CloseMonitor();
    void StartTimer();
    HTREEITEM InsertNode(HTREEITEM parent, uint32_t nodeId, int32_t depth);
    HTREEITEM FindTreeItem(HTREEITEM start, uint32_t nodeId) const;
    void FillRow(int row, HTREEITEM item);
    void ExpandAll(HTREEITEM item);
    void MoveControl(int id, int left, int top);
    // The places of the frame and the controls for a client area of cx x cy.
    void LayoutControls(int cx, int cy);
};

// Opens the monitor (parent or the main window) or, when it is open, closes it with WM_CLOSE.
void TogglePerformanceMonitor(HWND parent);
bool IsPerformanceMonitorOpen();
// The open monitor's object (null when none is open); GUI thread only.
CPerformanceDialog* GetPerformanceMonitor();
void RegisterPerformanceMonitorTemplate();

// Whether the active display mode wants frames from the program-wide frame allocator; registered
// by the display modes (none: it does not).
using TVideoModeAllocatorFramesQuery = bool (*)();
void SetVideoModeAllocatorFramesQuery(TVideoModeAllocatorFramesQuery query);
