// The "Video Allocator Debug" window: every frame the program holds in its frame pools and in the
// bitmap caches of picture objects, with format, size and memory use, and beside the list the
// frame selected in it with its alpha plane (CSimpleVideoMonitor).
#pragma once

#include "frames/VideoFrame.h"
#include "frames/WOXDebugDialog.h"

#include <afxcmn.h>
#include <afxctl.h>
#include <afxmt.h>

#include <string>

#define IDD_VIDEO_ALLOCATOR_DEBUG 7960
#define IDC_VAD_TREE 385
#define IDC_VAD_UPDATE 7961
#define IDC_VAD_MONITOR 7962
// Main-frame command (Ctrl+Alt+Shift+A) that opens the window.
#define ID_VIDEO_ALLOCATOR_DEBUG 35304

// A static control that paints a frame in its left half and the frame's alpha plane in its right
// half, on a canvas of its client size made at the first paint or show.
class CSimpleVideoMonitor : public CStatic {
public:
    CSimpleVideoMonitor() = default;
    ~CSimpleVideoMonitor() override;

    // Null shows the background alone. Showing the frame shown last does nothing.
    void ShowFrame(IWOXVideoFrame* frame);
    // Draws the canvas into the client rectangle (waits for the painting lock).
    virtual void PaintMonitor(HDC dc);
    // The canvas (no reference), null until made.
    IWOXVideoFrame* Canvas() const { return m_canvas; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    bool EnsureCanvas();
    void ReleaseCanvas();

    CMutex m_paintLock;
    IWOXVideoFrame* m_canvas = nullptr; // one reference
};

class CVideoAllocatorDebugDlg : public CWOX_DebugDialog {
public:
    explicit CVideoAllocatorDebugDlg(CWnd* parent = nullptr);
    ~CVideoAllocatorDebugDlg() override;

    // Lists the frames anew (on showing and on "Update").
    void FillTree();
    CTreeCtrl& Tree() { return m_tree; }
    CSimpleVideoMonitor& Monitor() { return m_monitor; }

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnUpdate();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnSelChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnDeleteItem(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM AddLeaf(HTREEITEM parent, const char* prefix, IWOXVideoFrame* frame);

    CTreeCtrl m_tree;
    CSimpleVideoMonitor m_monitor;
};

// The text of a listed frame: "%s(0x%08lx) %.4s%s %s(%ld)" with prefix, address, format code,
// "(alpha hidden)", size ("%ldx%ld", or "%ld(%ld)x%ld" with the buffer width) and GetSize.
std::string FrameListText(const char* prefix, IWOXVideoFrame* frame);
// "EROR", "RGB8", "RGBA", "RGB ", "RLE8", "RLE4", "BFLD" or the compression's four characters.
std::string FrameFormatCode(IWOXVideoFrame* frame);

// Command 35304: makes the window when there is none and shows it. The window, null on failure.
CVideoAllocatorDebugDlg* OpenVideoAllocatorDebugDialog(CWnd* parent);
// The open window, or null.
CVideoAllocatorDebugDlg* GetVideoAllocatorDebugDialog();
// Registers the window's template (done by the opening too).
void RegisterVideoAllocatorDebugTemplate();
