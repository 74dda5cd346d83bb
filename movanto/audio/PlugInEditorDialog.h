// The plug-in editor (dialog 2879): the installed plug-ins beside a graph's chain, whose plug-ins
// the user inserts, removes, moves, mutes, solos and opens, with the chain's copy and paste
// through the plug-in clipboard and its mono processing. The offline editing runs it modally on
// the offline graph.
#pragma once

#include "legacy/BitButton.h"

#include "audio/Forward.h"

#include <afxwin.h>

#include <cstdint>

class FilterGraph;

#define IDD_PLUGIN_EDITOR 2879

// Controls of the editor.
#define IDC_PLUGIN_INSTALLED 1020 // the installed plug-ins, in registry order
#define IDC_PLUGIN_CHAIN 1018     // the chain: a row per plug-in, its item data the row's image
#define IDC_PLUGIN_INSERT 856
#define IDC_PLUGIN_REMOVE 1019
#define IDC_PLUGIN_OPEN 858
#define IDC_PLUGIN_SOLO 584
#define IDC_PLUGIN_MUTE 585
#define IDC_PLUGIN_DOWN 117
#define IDC_PLUGIN_UP 857
#define IDC_PLUGIN_COPY 586
#define IDC_PLUGIN_PASTE 587
#define IDC_PLUGIN_MONO 648
#define IDC_PLUGIN_OFFLINE_OPTION 382  // shown for offline graphs only
#define IDC_PLUGIN_OFFLINE_BUTTON 103  // shown for offline graphs only
#define IDC_PLUGIN_REALTIME_OPTION 381 // shown for real-time graphs only
#define IDC_PLUGIN_HELP 57670

// The question before the installed plug-ins are listed anew (the Delete key in their list).
#define IDS_PLUGIN_RESCAN_QUESTION 9
#define IDS_PLUGIN_RESCAN_GO_ON 1633  // "Continuer"
#define IDS_PLUGIN_RESCAN_CANCEL 1583 // "Annuler"

// The chain rows' images: muted, active (or solo), none (the separators).
#define PLUGIN_ROW_MUTED 0
#define PLUGIN_ROW_ACTIVE 1
#define PLUGIN_ROW_NONE 2

// The editor's two lists hand their clicks to it: the row under the mouse, and for the chain
// whether the click fell on the row's icon.
class CPlugInEditorList : public CListBox {
public:
    class CDirectEdDlg* m_pEditor = nullptr;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    // The row under the point, or -1.
    int RowAt(CPoint point) const;
    DECLARE_MESSAGE_MAP()
};

// The chain row's icon: the click's distance from the row's left edge in pixels.
#define PLUGIN_ROW_ICON_PIXELS 20

class CDirectEdDlg : public CDialog {
public:
    // Marks the graphs as having an open editor. With a second slot the chain list shows both
    // chains, the first under a "Pre" row and the second under a "Post" row.
    CDirectEdDlg(CWnd* parent, FilterGraph** slot, FilterGraph** second = nullptr);
    ~CDirectEdDlg() override;

    // A click in one of the lists, on the row (not -1) or its icon: a right click in the
    // installed plug-ins inserts the row's plug-in; in the chain a right click opens the row's
    // plug-in and a click on its icon mutes it (a double click on the icon does not open it).
    enum class ListClick { Left, Double, Right };
    // True when the click was taken (the list does nothing more with it).
    bool OnListClick(int listId, int row, bool onIcon, ListClick click);

    ProjektInfo* m_pProjekt = nullptr;
    int m_bOption1 = FALSE; // control 382
    int m_bOption2 = FALSE; // control 4121 (not on this layout)

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnInsert();
    afx_msg void OnRemove();
    afx_msg void OnOpen();
    afx_msg void OnSolo();
    afx_msg void OnMute();
    afx_msg void OnDown();
    afx_msg void OnUp();
    afx_msg void OnCopy();
    afx_msg void OnPaste();
    afx_msg void OnMono();
    afx_msg void OnInstalledSelection();
    afx_msg void OnChainSelection();
    afx_msg void OnInstalledDoubleClick();
    afx_msg void OnChainDoubleClick();
    afx_msg LRESULT OnRefresh(WPARAM, LPARAM);
    // A finished waveOut buffer that reaches the modal editor goes on to the playback.
    afx_msg LRESULT OnWaveOutBufferDone(WPARAM device, LPARAM header);
    // Keys of the two lists: the left arrow inserts; in the chain Delete removes and E, M and S
    // open, mute and solo; in the installed plug-ins Delete lists them anew after a question.
    afx_msg int OnVKeyToItem(UINT key, CListBox* list, UINT index);
    void Rescan();
    DECLARE_MESSAGE_MAP()

private:
    FilterGraph* Graph(int chain = 0) const {
        FilterGraph** slot = chain == 0 ? m_pSlot : m_pSecondSlot;
        return slot ? *slot : nullptr;
    }
    // The selected row as a chain and a plug-in position in it (-1 on a separator row); false
    // without selection.
    bool SelectedRow(int* chain, int32_t* position) const;
    // The selected plug-in's position in the chain it is in (-1 without one).
    int32_t SelectedPlugIn(int* chain = nullptr) const;
    // The list row of a chain's plug-in (its separator row for -1).
    int RowOf(int chain, int32_t position) const;
    void FillInstalled();
    // The rows anew, the chain's plug-in at position selected (none for -1).
    void FillChain(int chain, int32_t position);
    // The Solo and Mute buttons stay pressed while the selected plug-in is solo or muted.
    void ShowLatches();
    void FillChain(int32_t position) { FillChain(0, position); }
    void Store(int chain = 0);
    void Finish();

    FilterGraph** m_pSlot;
    FilterGraph** m_pSecondSlot;
    int m_PreRow = -1; // the separators' rows, -1 with one chain
    int m_PostRow = -1;
    CPlugInEditorList m_Installed;
    CPlugInEditorList m_Chain;
    CBitButton m_Solo;
    CBitButton m_Mute;
};

// The editor's template, built and registered under its id.
void RegisterPlugInEditorTemplate();

// Refreshes the chain list of the graph's open editor (nothing without one).
void RefreshEditorDialog(FilterGraph* graph);

// Runs the editor modally on the slot's graph: IDOK, IDCANCEL, or -1 without graph or when the
// dialog cannot be made.
INT_PTR RunPlugInEditor(ProjektInfo* project, FilterGraph** slot, FilterGraph** second = nullptr);
