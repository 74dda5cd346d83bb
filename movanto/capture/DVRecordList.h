// "Liste d'enregistrements": the window beside the DV record dialog listing the takes recorded
// or marked while it is open, each with a thumbnail of its first file, its state ("(prêt)" or
// "(planifié)") and its start and stop time codes. The entries live in a hidden owner-drawn list
// box, which also draws them; the visible list is the tree-list control of "WOXTLC", whose draw
// notices the list box answers. Removing a take asks first, then tells the record dialog (which
// deletes the take's files). GUI thread only.
#pragma once

#include "WOXGuiLibraries/woxgui/Source/WOXRuviBeautyDialog.h"

#include <windows.h>

#include <list>
#include <string>
#include <vector>

class RecordItem;
struct IWOXUserInterfaceCallback;
class CWOXTreeListBaseV1_16;
struct TreeElement;

#define IDD_DV_RECORD_LIST 1027
#define IDC_DVLIST_REMOVE 1253
#define IDC_DVLIST_LINES 1252
#define IDC_DVLIST_CLOSE 4283
// The tree-list's notices to the window (wParam: the notice, lParam: its record).
#define WM_DVLIST_TREE_NOTIFY 1799
// The list box's lines changed (a take left): the visible list follows.
#define WM_DVLIST_LINES_CHANGED (WM_USER + 40)

namespace dvlist {
// A take line's height and its thumbnail cell.
constexpr int kLineHeight = 57;
constexpr int kThumbWidth = 48;
constexpr int kThumbHeight = 36;
// Where a picture of the aspect (width / height; 0 or less: none) lies in the cell: its size and
// its offset from the cell's top left (negative: that much is cut on each side).
struct ThumbnailPlacement {
    int x, y, width, height;
};
ThumbnailPlacement PlaceThumbnail(double aspect);
// The two position lines of a take: "Start Time: h : m : s : f" and "Stop Time: ...".
std::string StartTimeText(uint32_t position, double frameRate);
std::string StopTimeText(uint32_t position, double frameRate);
} // namespace dvlist

class CQZDVListBox : public CListBox {
public:
    struct Entry {
        int image = -1;
        int line = -1;
        RecordItem* take = nullptr; // one reference
    };

    CQZDVListBox() = default;
    ~CQZDVListBox() override;

    // The record dialog's callback (told of removals) and the frame rate of the positions shown.
    void SetOwner(IWOXUserInterfaceCallback* owner, double frameRate);
    // A line for the take, with a thumbnail of the file or without; the line's index, or -1 (a file
    // that cannot be read adds nothing).
    int AddTakeWithThumbnail(const char* path, RecordItem* take);
    int AddTakeWithoutThumbnail(RecordItem* take);
    // The thumbnail of the take's line drawn again from the file: its index, or -1.
    int RefreshThumbnail(const char* path, RecordItem* take);
    // The take's line removed, after the user said yes and the owner let the take go.
    bool RemoveLine(int line);
    // Up, down and Delete as the list box answers them.
    void HandleKey(UINT key);
    void DrawLine(const DRAWITEMSTRUCT* item);

    Entry* EntryOfLine(int line) const;
    int LineOfEntry(const Entry* entry) const;
    RecordItem* TakeOfLine(int line) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int AddLine(RecordItem* take, int image);
    // A 48 x 36 picture of the file, or null when the file gives none.
    HBITMAP MakeThumbnail(const char* path) const;

    std::vector<HBITMAP> m_images;
    std::list<Entry> m_entries;
    IWOXUserInterfaceCallback* m_owner = nullptr;
    double m_frameRate = 25.0;
};

class CDVRecordList : public CWOXRuvi_BeautyDialog {
public:
    CDVRecordList(IWOXUserInterfaceCallback* owner, CWnd* parent, double frameRate);
    ~CDVRecordList() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void OnOK() override;
    afx_msg void OnDestroy();
    afx_msg LRESULT OnTreeNotify(WPARAM code, LPARAM value);

    // Mode 0x2: the take's thumbnail drawn again (0); 0x1: the take added without thumbnail,
    // else with one: its line, or -1.
    int AddTakeEntry(const char* path, RecordItem* take, int mode);
    // The take selected in the visible list removed (asked first).
    void RemoveSelectedTake();
    void Redraw();
    // The visible list's lines whose take has left the list box go too.
    void SyncTree();
    afx_msg LRESULT OnLinesChanged(WPARAM, LPARAM);

    CQZDVListBox& Lines() { return m_lines; }
    CWOXTreeListBaseV1_16* Tree() const { return m_tree; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    IWOXUserInterfaceCallback* m_owner;
    CQZDVListBox m_lines;
    HMODULE m_treeModule = nullptr;
    CWOXTreeListBaseV1_16* m_tree = nullptr;
    double m_frameRate;
};
