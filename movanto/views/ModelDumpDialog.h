// The model dump: a diagnostic window with a flat list of the current arrangement's objects and a
// tree of every project the program knows (properties, tracks, objects, markers, ranges, undo
// copies and DSP markers) in the model's own field names. At most one exists; it follows object
// and marker selection while open. Every tree item of a record carries the record's address as
// its item data, and the selection following finds items by it. GUI thread only.
#pragma once

#include "frames/WOXDebugDialog.h"
#include "model/Forward.h"

#include <afxcmn.h>

#include <cstdint>

#define IDD_MODEL_DUMP 1018
#define IDC_MODEL_DUMP_LIST 188
#define IDC_MODEL_DUMP_TREE 385
#define IDC_MODEL_DUMP_UPDATE 197

class CVIPObjectsListDialog : public CWOX_DebugDialog {
public:
    explicit CVIPObjectsListDialog(ProjektInfo* arrangement, CWnd* parent = nullptr);
    ~CVIPObjectsListDialog() override;

    // Fills the list and the tree again from the current arrangement and the model.
    void Update();
    void FillList();
    void FillTree();
    ProjektInfo* GetShownArrangement() const { return m_arrangement; }
    CListCtrl& List() { return m_list; }
    CTreeCtrl& Tree() { return m_tree; }
    // The item of the record (object, track, project, marker) found along the path the selection
    // following takes; null when it is not in the tree.
    HTREEITEM FindObjectItem(const PlayListEntry* object);
    HTREEITEM FindMarkerItem(const MarkerListEntry* marker);

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;
    afx_msg void OnUpdateClicked();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM Add(HTREEITEM parent, const char* text, const void* record = nullptr);
    void FillModel();
    void DumpProject(HTREEITEM parent, const ProjektInfo* p, bool arrangement);
    void DumpProperties(HTREEITEM parent, const ProjektInfo* p, bool arrangement);
    void DumpTrack(HTREEITEM parent, const SampleInfo* t);
    void DumpObject(HTREEITEM parent, const PlayListEntry* o);
    void DumpMarker(HTREEITEM parent, const MarkerListEntry* m);
    void DumpRange(HTREEITEM parent, const RangeListEntry* r);

    ProjektInfo* m_arrangement;
    CListCtrl m_list;
    CTreeCtrl m_tree;
};

// Registers template 1018 (once).
void RegisterModelDumpTemplate();

// Opens the window modeless for the arrangement (null: the current one) when none is open.
void ShowObjectsListDialog(ProjektInfo* arrangement);
bool IsObjectsListDialogOpen();
CVIPObjectsListDialog* GetObjectsListDialog();
void SelectObjectInObjectsList(PlayListEntry* object);
void SelectMarkerInObjectsList(MarkerListEntry* marker);

// The position as text of the current arrangement, in one buffer the next call overwrites.
const char* FormatPositionText(int64_t position);
// The marker type's name; "(unknown)" for 19 and numbers outside the list.
const char* GetMarkerTypeName(int32_t type);

// A key that went down in the view: Ctrl while F2 is held (or F2 while Ctrl is held) opens the
// window for the arrangement. True when it did.
bool OpenModelDumpOnKey(ProjektInfo* arrangement, UINT key);

// The model dump joins the program: the shell's selection following, the start-up's reopening
// of the windows open at the last end, and Ctrl with F2 in the view.
void RegisterModelDumpWindow();
void UnregisterModelDumpWindow();
