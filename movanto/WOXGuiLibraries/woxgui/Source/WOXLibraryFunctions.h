// Free functions and process-wide values of the GUI library: run-time control ids, frame
// removal, menu tips, file data sources, the description switch and the transparent colour.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <atomic>
#include <vector>

// The colour that bitmaps and layered windows use for transparency.
inline constexpr COLORREF TransparentColour = RGB(255, 0, 255);

// While set, controls take their look from skin descriptions. On from the start.
extern std::atomic<bool> DescriptionSwitch;

// The first control id from 101 upward, below 0xE000, that no child of the window uses; 0 for a
// null or destroyed window, or when every id is taken.
UINT GetUnusedControlID(HWND window);
UINT GetUnusedControlID(const CWnd* window);
inline UINT GetFreeControlId(HWND window) {
    return GetUnusedControlID(window);
}
inline UINT FindFreeControlId(const CWnd* dialog) {
    return GetUnusedControlID(dialog);
}

// Removes caption, system menu, sizing frame and the extended frame styles; the client area keeps
// its place on the screen. FALSE without a window.
BOOL RemoveDialogFrame(CWnd* dialog);

// WM_MENUSELECT handling for a tooltip: shows the text of the selected command (up to a tab) as
// the tip of the tooltip's owner window; a closed menu, a popup, a separator or an item without
// text hides the tip. FALSE when the tooltip has no window.
BOOL ForwardMenuSelectToTooltip(CToolTipCtrl* tooltip, UINT itemId, UINT flags, HMENU menu);

// Holds clipboard formats with their global memory blocks for a drag or a copy. It takes over the
// blocks and frees them when it is emptied or destroyed.
class CWOXFileDataSource {
public:
    CWOXFileDataSource() = default;
    ~CWOXFileDataSource();
    CWOXFileDataSource(const CWOXFileDataSource&) = delete;
    CWOXFileDataSource& operator=(const CWOXFileDataSource&) = delete;

    // Replaces an earlier block of the same format.
    void CacheGlobalData(UINT format, HGLOBAL data);
    // The block of the format, still owned here; null when absent.
    HGLOBAL GetGlobalData(UINT format) const;
    void Empty();
    // Drags the file list (CF_HDROP) out to the program under the pointer while the button is
    // held (win32::DragFilesOut): DRAGDROP_S_DROP with the effect done, DRAGDROP_S_CANCEL, E_FAIL
    // where no display is shown (nothing dragged), or E_UNEXPECTED when the source holds no file
    // list.
    HRESULT DoDragDrop(DWORD allowedEffects, DWORD* effect) const;

private:
    std::vector<std::pair<UINT, HGLOBAL>> m_items;
};

// Puts one file into the data source as a file list (CF_HDROP: a DROPFILES header followed by the
// UTF-8 path and two terminating NULs). FALSE for an empty path or no data source.
BOOL FillFileDataSource(const char* path, CWOXFileDataSource* dataSource);
