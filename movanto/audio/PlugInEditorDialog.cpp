// The plug-in editor dialog.
#include "audio/PlugInEditorDialog.h"

#include "audio/Playback.h"
#include "audio/PlugInGraph.h"
#include "audio/PlugInGraphStore.h"
#include "audio/PlugInLog.h"
#include "audio/PlugInPersistence.h"
#include "audio/PlugInPropertyWindow.h"
#include "audio/PlugInRegistry.h"
#include "audio/PlugInSlots.h"
#include "core/AppServices.h"
#include "model/records/ProjektInfo.h"

#include "win32/dialog.h"

#include <algorithm>
#include <string>

namespace {

// Runs a modal dialog that edits one or two chains of plug-ins, each held by a FilterGraph that
// the dialog reaches through the caller's slot pointers. A command turns the selected list row
// into a chain and a position, changes the graph and refills the list from it. FillChain records
// where the separator rows fall, and SelectedRow and RowOf depend on those records, so the list
// has to be rebuilt whenever a chain changes. Edits act on the graphs at once, and OK and Cancel
// share the same closing step, so Cancel does not take them back.
const char kCaption[] = "Plugins DirectX";
// Asks the open editor to read its graph's chain again.
constexpr UINT kRefreshMessage = WM_APP + 1;

// A null graph counts as not offline, so an empty slot gets the realtime controls.
bool IsOfflineGraph(const FilterGraph* g) {
    return g && g->fg_Type != GRAPH_TYPE_REALTIME;
}

// Only a tag that tells graphs apart in the log. On 64-bit Windows a long has 32 bits, so the
// value can't be turned back into a pointer.
long GraphInfoValue(const FilterGraph* g) {
    return static_cast<long>(reinterpret_cast<intptr_t>(g));
}

} // namespace

// Builds the dialog layout in memory under IDD_PLUGIN_EDITOR. RunPlugInEditor calls it only when
// no template is found under that id.
void RegisterPlugInEditorTemplate() {
    win32::DialogTemplate t;
    t.caption = kCaption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.cx = 330;
    t.cy = 200;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    auto add = [&t](const char* cls, const char* text, DWORD style, int id, short x, short y, short cx,
                    short cy) {
        t.items.push_back(
            win32::DialogItemTemplate{cls, text, WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, id});
    };
    // LBS_WANTKEYBOARDINPUT is what makes the lists send the keys that OnVKeyToItem handles, and
    // LBS_NOTIFY the selection and double-click messages. LBS_SORT must stay out: rows are read
    // back as chain positions and registry indices, so they have to keep the order in which they
    // were added.
    const DWORD list = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT;
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD check = WS_TABSTOP | BS_AUTOCHECKBOX;
    add("Static", "Plugins installés", 0, IDC_STATIC, 5, 4, 112, 8);
    add("ListBox", "", list, IDC_PLUGIN_INSTALLED, 5, 14, 112, 160);
    add("Button", "<< Insérer", button, IDC_PLUGIN_INSERT, 121, 14, 76, 14);
    add("Button", "Supprimer", button, IDC_PLUGIN_REMOVE, 121, 32, 76, 14);
    add("Button", "Ouvrir", button, IDC_PLUGIN_OPEN, 121, 50, 76, 14);
    add("Button", "Solo", button, IDC_PLUGIN_SOLO, 121, 68, 37, 14);
    add("Button", "Muet", button, IDC_PLUGIN_MUTE, 160, 68, 37, 14);
    add("Button", "Monter", button, IDC_PLUGIN_UP, 121, 86, 37, 14);
    add("Button", "Descendre", button, IDC_PLUGIN_DOWN, 159, 86, 38, 14);
    add("Button", "Copier", button, IDC_PLUGIN_COPY, 121, 104, 37, 14);
    add("Button", "Coller", button, IDC_PLUGIN_PASTE, 160, 104, 37, 14);
    // The next four controls share one area: the realtime pair and the offline pair overlap at y
    // 124 and 136. OnInitDialog shows one pair and hides the other.
    add("Button", "Mono", check, IDC_PLUGIN_MONO, 121, 124, 76, 10);
    add("Button", "Option", check, IDC_PLUGIN_REALTIME_OPTION, 121, 136, 76, 10);
    add("Button", "Option", check, IDC_PLUGIN_OFFLINE_OPTION, 121, 124, 76, 10);
    add("Button", "Aperçu", button, IDC_PLUGIN_OFFLINE_BUTTON, 121, 136, 76, 14);
    add("Static", "Chaîne", 0, IDC_STATIC, 201, 4, 124, 8);
    add("ListBox", "", list, IDC_PLUGIN_CHAIN, 201, 14, 124, 160);
    add("Button", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 140, 180, 56, 14);
    add("Button", "Annuler", button, IDCANCEL, 200, 180, 56, 14);
    add("Button", "Aide", button, IDC_PLUGIN_HELP, 260, 180, 56, 14);
    win32::RegisterDialogTemplate(IDD_PLUGIN_EDITOR, t);
}

BEGIN_MESSAGE_MAP(CPlugInEditorList, CListBox)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

int CPlugInEditorList::RowAt(CPoint point) const {
    // ItemFromPoint gives the nearest row even for a point outside, so the flag decides whether
    // the row counts. The comparison with GetCount also covers an empty list. In both cases the
    // answer is -1.
    BOOL outside = TRUE;
    const UINT row = ItemFromPoint(point, outside);
    return outside || static_cast<int>(row) >= GetCount() ? -1 : static_cast<int>(row);
}

// The base call has to come first because OnListClick may run OnMute, which works on the selected
// row and not on the clicked one.
void CPlugInEditorList::OnLButtonDown(UINT flags, CPoint point) {
    CListBox::OnLButtonDown(flags, point); // selects the row first
    if (m_pEditor)
        m_pEditor->OnListClick(GetDlgCtrlID(), RowAt(point), point.x < PLUGIN_ROW_ICON_PIXELS,
                               CDirectEdDlg::ListClick::Left);
}

// The editor is asked before the base class. If it takes the click, the list box never sees it and
// sends no double-click notification, so a double click on a chain icon toggles mute a second time
// and opens nothing. Elsewhere the base class sends the notification that leads to OnInsert or
// OnOpen.
void CPlugInEditorList::OnLButtonDblClk(UINT flags, CPoint point) {
    if (m_pEditor && m_pEditor->OnListClick(GetDlgCtrlID(), RowAt(point), point.x < PLUGIN_ROW_ICON_PIXELS,
                                            CDirectEdDlg::ListClick::Double))
        return;
    CListBox::OnLButtonDblClk(flags, point);
}

// A list box does not select on a right click, so the row is selected here before the editor acts
// on the selection.
void CPlugInEditorList::OnRButtonDown(UINT flags, CPoint point) {
    const int row = RowAt(point);
    if (row >= 0 && m_pEditor) {
        SetCurSel(row);
        m_pEditor->OnListClick(GetDlgCtrlID(), row, point.x < PLUGIN_ROW_ICON_PIXELS,
                               CDirectEdDlg::ListClick::Right);
        return;
    }
    CListBox::OnRButtonDown(flags, point);
}

// Returns true when the click has been used up. A right click inserts from the installed list or
// opens from the chain list; a left or double click counts only on a chain row's icon, where it
// toggles mute.
bool CDirectEdDlg::OnListClick(int listId, int row, bool onIcon, ListClick click) {
    if (row < 0)
        return false;
    if (listId == IDC_PLUGIN_INSTALLED) {
        if (click != ListClick::Right)
            return false;
        // SetCurSel sends no LBN_SELCHANGE, so the state of the Insert button is brought up to
        // date by hand.
        OnInstalledSelection();
        OnInsert();
        return true;
    }
    if (listId != IDC_PLUGIN_CHAIN)
        return false;
    if (click == ListClick::Right) {
        OnOpen();
        return true;
    }
    if (!onIcon)
        return false;
    // On a separator row this changes nothing, since SelectedPlugIn returns -1 there.
    OnMute();
    return true;
}

BEGIN_MESSAGE_MAP(CDirectEdDlg, CDialog)
ON_BN_CLICKED(IDC_PLUGIN_INSERT, &CDirectEdDlg::OnInsert)
ON_BN_CLICKED(IDC_PLUGIN_REMOVE, &CDirectEdDlg::OnRemove)
ON_BN_CLICKED(IDC_PLUGIN_OPEN, &CDirectEdDlg::OnOpen)
ON_BN_CLICKED(IDC_PLUGIN_SOLO, &CDirectEdDlg::OnSolo)
ON_BN_CLICKED(IDC_PLUGIN_MUTE, &CDirectEdDlg::OnMute)
ON_BN_CLICKED(IDC_PLUGIN_DOWN, &CDirectEdDlg::OnDown)
ON_BN_CLICKED(IDC_PLUGIN_UP, &CDirectEdDlg::OnUp)
ON_BN_CLICKED(IDC_PLUGIN_COPY, &CDirectEdDlg::OnCopy)
ON_BN_CLICKED(IDC_PLUGIN_PASTE, &CDirectEdDlg::OnPaste)
ON_BN_CLICKED(IDC_PLUGIN_MONO, &CDirectEdDlg::OnMono)
ON_LBN_SELCHANGE(IDC_PLUGIN_INSTALLED, &CDirectEdDlg::OnInstalledSelection)
ON_LBN_SELCHANGE(IDC_PLUGIN_CHAIN, &CDirectEdDlg::OnChainSelection)
ON_LBN_DBLCLK(IDC_PLUGIN_INSTALLED, &CDirectEdDlg::OnInstalledDoubleClick)
ON_LBN_DBLCLK(IDC_PLUGIN_CHAIN, &CDirectEdDlg::OnChainDoubleClick)
ON_WM_VKEYTOITEM()
ON_MESSAGE(kRefreshMessage, &CDirectEdDlg::OnRefresh)
ON_MESSAGE(MM_WOM_DONE, &CDirectEdDlg::OnWaveOutBufferDone)
END_MESSAGE_MAP()

CDirectEdDlg::CDirectEdDlg(CWnd* parent, FilterGraph** slot, FilterGraph** second)
    : CDialog(IDD_PLUGIN_EDITOR, parent), m_pSlot(slot), m_pSecondSlot(second != slot ? second : nullptr) {
    // The flag is set as soon as the dialog object exists, before its window does. Finish clears
    // it, and the destructor does so again.
    for (int chain : {0, 1})
        if (FilterGraph* g = Graph(chain))
            g->fg_StateFlags |= GRAPH_STATE_EDITOR_OPEN;
}

// Covers the case where DoModal ends without OnOK or OnCancel, for example when the window can't
// be created. IsFilterGraph is asked before the flags are touched.
CDirectEdDlg::~CDirectEdDlg() {
    for (int chain : {0, 1})
        if (FilterGraph* g = Graph(chain); g && IsFilterGraph(g))
            g->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
}

// CDialog::OnOK reads the check box into m_bOption1 through this; CDialog::OnCancel does not.
void CDirectEdDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_PLUGIN_OFFLINE_OPTION, m_bOption1);
}

BOOL CDirectEdDlg::OnInitDialog() {
    const BOOL result = CDialog::OnInitDialog();
    FilterGraph* g = Graph();
    // Both graphs get the window handle, so RefreshEditorDialog reaches this dialog through either
    // of them.
    if (FilterGraph* second = Graph(1))
        second->fg_Editor = m_hWnd;
    if (g) {
        g->fg_Editor = m_hWnd;
        // Finish saved this placement with the first graph. One whose length does not match the
        // structure is ignored.
        if (g->fg_EditorPlacement && g->fg_EditorPlacement->length == sizeof(WINDOWPLACEMENT))
            ::SetWindowPlacement(m_hWnd, g->fg_EditorPlacement);
        // An object's property windows that were open come back with its editor.
        if (g->fg_Kind == 5)
            ReopenPropertyWindows(g);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PLUGIN_PASTE), !IsClipboardEmpty(1));
    // The first graph alone decides which pair of controls is shown.
    const bool offline = IsOfflineGraph(g);
    for (int id : {IDC_PLUGIN_OFFLINE_BUTTON, IDC_PLUGIN_OFFLINE_OPTION})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), offline ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_PLUGIN_MONO, IDC_PLUGIN_REALTIME_OPTION})
        ::ShowWindow(::GetDlgItem(m_hWnd, id), offline ? SW_HIDE : SW_SHOW);
    HWND installed = ::GetDlgItem(m_hWnd, IDC_PLUGIN_INSTALLED);
    // The lists pass their clicks on.
    for (CPlugInEditorList* list : {&m_Installed, &m_Chain}) {
        // Subclassing routes the list's mouse messages to CPlugInEditorList, and m_pEditor then
        // tells it where to pass them. Until both are done, the handlers behave like a plain list
        // box.
        list->SubclassDlgItem(list == &m_Installed ? IDC_PLUGIN_INSTALLED : IDC_PLUGIN_CHAIN, this);
        list->m_pEditor = this;
    }
    // Solo and Mute are latching buttons that show the selected plug-in's state.
    for (CBitButton* b : {&m_Solo, &m_Mute}) {
        b->SubclassDlgItem(b == &m_Solo ? IDC_PLUGIN_SOLO : IDC_PLUGIN_MUTE, this);
        b->LockLatch(true);
    }
    FillInstalled();
    FillChain(-1);
    ::CheckDlgButton(m_hWnd, IDC_PLUGIN_MONO, g && g->IsMonoProcessing() ? BST_CHECKED : BST_UNCHECKED);
    ::SendMessageA(installed, LB_SETCURSEL, 0, 0);
    ::SetFocus(installed);
    // LB_SETCURSEL sends no notification, so the handler is called directly to set the Insert
    // button.
    OnInstalledSelection();
    // This is FALSE whatever the base class returned. TRUE would let the dialog manager move the
    // focus to its own choice of control.
    return result && FALSE; // the focus is set
}

// Turns the selected row into a chain and a position. With chains of 2 and 3 plug-ins, Pre is row
// 0, its plug-ins rows 1 and 2, Post row 3 and its plug-ins rows 4 to 6; row 5 gives chain 1,
// position 5 - 3 - 1 = 1. A separator gives position -1 and still returns true, which OnInsert
// uses as "in front of the first". Without a selection it returns false and leaves the outputs
// alone.
bool CDirectEdDlg::SelectedRow(int* chain, int32_t* position) const {
    const LRESULT sel = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_PLUGIN_CHAIN), LB_GETCURSEL, 0, 0);
    if (sel < 0)
        return false;
    const int row = static_cast<int>(sel);
    // No Post row means a single chain without separators, where row and position are equal.
    if (m_PostRow < 0) {
        *chain = 0;
        *position = row;
    } else if (row >= m_PostRow) {
        *chain = 1;
        *position = row - m_PostRow - 1;
    } else {
        *chain = 0;
        *position = row - m_PreRow - 1;
    }
    // Rejects a row beyond the graph's present count, as when the graph has shrunk since the list
    // was filled. Position -1 passes even for an empty chain.
    FilterGraph* g = Graph(*chain);
    return *position < (g ? static_cast<int32_t>(g->GetCount()) : 0);
}

// Stricter than SelectedRow: a separator or a missing graph also gives -1. A result of 0 or more
// therefore means that Graph(chain) is not null, and callers use it unchecked. The chain output is
// written only on success.
int32_t CDirectEdDlg::SelectedPlugIn(int* chain) const {
    int c = 0;
    int32_t position = -1;
    if (!SelectedRow(&c, &position) || position < 0 || !Graph(c))
        return -1;
    if (chain)
        *chain = c;
    return position;
}

// The reverse of SelectedRow. With Post at row 3, chain 1 and position 1 give 3 + 1 + 1 = row 5.
int CDirectEdDlg::RowOf(int chain, int32_t position) const {
    if (m_PostRow < 0)
        return position;
    return (chain == 0 ? m_PreRow : m_PostRow) + 1 + position;
}

// Rebuilds the whole list from the graphs, then restores a selection given as chain and position.
// The reset drops the old selection, so callers must read it beforehand.
void CDirectEdDlg::FillChain(int chain, int32_t select) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PLUGIN_CHAIN);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    auto row = [list](const char* text, int image) {
        const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), image);
        return static_cast<int>(at);
    };
    // The slot decides, not the graph in it: a second chain whose slot has become empty still
    // shows its separator.
    const bool two = m_pSecondSlot != nullptr;
    m_PreRow = m_PostRow = -1;
    for (int c = 0; c < (two ? 2 : 1); ++c) {
        if (two) {
            const int separator = row(c == 0 ? "-------------Pre--------------------------------"
                                             : "-------------Post-----------------------------",
                                      PLUGIN_ROW_NONE);
            (c == 0 ? m_PreRow : m_PostRow) = separator;
        }
        FilterGraph* g = Graph(c);
        const int32_t count = g ? static_cast<int32_t>(g->GetCount()) : 0;
        for (int32_t i = 0; i < count; ++i) {
            PInNode* node = nullptr;
            if (FAILED(g->FindNodeByPosition(i, &node)))
                break;
            // Any state other than PLUGIN_MUTED, solo included, gets the active image.
            row(node->pn_Name, node->pn_State == PLUGIN_MUTED ? PLUGIN_ROW_MUTED : PLUGIN_ROW_ACTIVE);
        }
    }
    FilterGraph* g = Graph(chain);
    // A position out of range selects nothing. After the last remaining plug-in is removed,
    // OnRemove asks for 0 while the count is 0.
    if (g && select >= 0 && select < static_cast<int32_t>(g->GetCount()))
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(RowOf(chain, select)), 0);
    // LB_SETCURSEL does not raise OnChainSelection, so the Solo and Mute buttons are updated here.
    ShowLatches();
}

void CDirectEdDlg::OnChainSelection() {
    ShowLatches();
}

// Makes Solo and Mute follow the state of the selected node. With no plug-in selected, both are
// unlatched.
void CDirectEdDlg::ShowLatches() {
    int chain = 0;
    const int32_t sel = SelectedPlugIn(&chain);
    PInNode* node = nullptr;
    FilterGraph* g = sel >= 0 ? Graph(chain) : nullptr;
    if (g && FAILED(g->FindNodeByPosition(sel, &node)))
        node = nullptr;
    for (CBitButton* b : {&m_Solo, &m_Mute}) {
        const bool latched = node && node->pn_State == (b == &m_Solo ? PLUGIN_SOLO : PLUGIN_MUTED);
        // Buttons already in the right state are not repainted, and one without a window is
        // skipped.
        if (b->m_hWnd && b->IsLatched() != latched) {
            b->SetLatched(latched);
            b->Invalidate(TRUE);
        }
    }
}

void CDirectEdDlg::Store(int chain) {
    if (FilterGraph* g = Graph(chain)) {
        FilterGraphStore store(g);
        StoreGraph(&store);
    }
}

// The button state is only a hint to the user. Keys and double clicks reach OnInsert without the
// button, so OnInsert checks the selection and graph again.
void CDirectEdDlg::OnInstalledSelection() {
    const LRESULT sel = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_PLUGIN_INSTALLED), LB_GETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PLUGIN_INSERT), sel >= 0 && Graph());
}

void CDirectEdDlg::OnInstalledDoubleClick() {
    OnInsert();
}

void CDirectEdDlg::OnChainDoubleClick() {
    OnOpen();
}

// The return values are those of WM_VKEYTOITEM: -2 means the key is dealt with, -1 leaves it to
// the list box. The letters are virtual key codes, so Shift makes no difference.
int CDirectEdDlg::OnVKeyToItem(UINT key, CListBox* list, UINT) {
    const int id = list ? list->GetDlgCtrlID() : 0;
    // The left arrow inserts from either list, always taking the plug-in selected in the installed
    // list.
    if (key == VK_LEFT && (id == IDC_PLUGIN_INSTALLED || id == IDC_PLUGIN_CHAIN)) {
        OnInsert();
        return -2;
    }
    // Delete has two meanings: in the installed list it starts a rescan, in the chain list it
    // removes the selected plug-in.
    if (id == IDC_PLUGIN_INSTALLED && key == VK_DELETE) {
        Rescan();
        return -2;
    }
    if (id != IDC_PLUGIN_CHAIN)
        return -1;
    switch (key) {
    case VK_DELETE:
        OnRemove();
        return -2;
    case 'E':
        OnOpen();
        return -2;
    case 'M':
        OnMute();
        return -2;
    case 'S':
        OnSolo();
        return -2;
    default:
        return -1;
    }
}

void CDirectEdDlg::Rescan() {
    if (!AskQuestionByID(IDS_PLUGIN_RESCAN_QUESTION, IDS_PLUGIN_RESCAN_GO_ON, IDS_PLUGIN_RESCAN_CANCEL))
        return;
    // The registry is emptied before the scan, and the list is refilled afterwards because its
    // rows stand for registry indices.
    ClearPlugInRegistry();
    ScanAudioPlugIns();
    FillInstalled();
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_PLUGIN_INSTALLED), LB_SETCURSEL, 0, 0);
    OnInstalledSelection();
}

void CDirectEdDlg::FillInstalled() {
    HWND installed = ::GetDlgItem(m_hWnd, IDC_PLUGIN_INSTALLED);
    ::SendMessageA(installed, LB_RESETCONTENT, 0, 0);
    char name[PLUGIN_NAME_BYTES];
    // The registry counts from 1 and the list from 0, so row 0 is entry 1. The first index without
    // a name ends the loop.
    for (int32_t i = 1; SUCCEEDED(PlugInName(i, name)); ++i)
        ::SendMessageA(installed, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

LRESULT CDirectEdDlg::OnRefresh(WPARAM, LPARAM) {
    int chain = 0;
    // Read before FillChain, whose reset would lose it.
    const int32_t position = SelectedPlugIn(&chain);
    FillChain(chain, position);
    return 0;
}

LRESULT CDirectEdDlg::OnWaveOutBufferDone(WPARAM device, LPARAM header) {
    OnWaveOutDone(reinterpret_cast<HWAVEOUT>(device), reinterpret_cast<WAVEHDR*>(header));
    return 0;
}

// SendMessage returns only after the list has been rebuilt. A caller on another thread waits for
// the dialog's thread. Finish sets fg_Editor to null, so a closed dialog gets no message.
void RefreshEditorDialog(FilterGraph* graph) {
    if (graph && IsFilterGraph(graph) && graph->fg_Editor)
        ::SendMessageA(static_cast<HWND>(graph->fg_Editor), kRefreshMessage, 0, 0);
}

void CDirectEdDlg::OnInsert() {
    int chain = 0;
    int32_t selected = -1;
    // With no usable chain row the plug-in goes to the front of the first chain.
    if (!SelectedRow(&chain, &selected))
        chain = 0, selected = -1;
    FilterGraph* g = Graph(chain);
    const LRESULT chosen = ::SendMessageA(::GetDlgItem(m_hWnd, IDC_PLUGIN_INSTALLED), LB_GETCURSEL, 0, 0);
    if (!g || chosen < 0)
        return;
    const int32_t index = static_cast<int32_t>(chosen);
    char name[PLUGIN_NAME_BYTES] = {};
    // OnInsert adds 1 to get from the list row to the registry index. Leaving here is still free
    // of cleanup, because the graph has not been suspended.
    if (FAILED(PlugInName(index + 1, name)))
        return;
    CountPlugInUse(name);
    // The new plug-in goes behind the selected one: position 1 selected gives after 1 and inserted
    // 2. A separator gives after -1 and inserted 0, the front of that chain.
    const int32_t after = std::min(selected, static_cast<int32_t>(g->GetCount()) - 1);
    // There must be no return between this and ResumeGraph, or the graph would stay suspended. A
    // failed insert passes through to the end for that reason.
    g->SuspendGraph();
    PlugInLogInfo("\nBEGIN FILTER INSERT VIA DIALOG", GraphInfoValue(g));
    const HRESULT hr = g->InsertPlugIn(after, index, name, 1);
    PlugInLogInfo("END FILTER INSERT VIA DIALOG", GraphInfoValue(g));
    PlugInLogText("\n");
    const int32_t inserted = after + 1;
    // Only an hr of exactly 0 counts as inserted; other success codes are treated like a failure,
    // and the old selection comes back.
    if (hr == 0) {
        OpenPlugInWindow(g, inserted);
        Store(chain);
    }
    g->ResumeGraph();
    FillChain(chain, hr == 0 ? inserted : selected);
}

void CDirectEdDlg::OnRemove() {
    int chain = 0;
    const int32_t sel = SelectedPlugIn(&chain);
    FilterGraph* g = Graph(chain);
    if (!g || sel < 0)
        return;
    g->SuspendGraph();
    PlugInLogInfo("\nBEGIN FILTER DELETION VIA DIALOG", GraphInfoValue(g));
    g->RemovePlugInSafe(sel, 1);
    PlugInLogInfo("END FILTER DELETION VIA DIALOG", GraphInfoValue(g));
    PlugInLogText("\n");
    Store(chain);
    g->ResumeGraph();
    // Selects the plug-in in front of the removed one, or the new first one when position 0 was
    // removed.
    FillChain(chain, std::max(sel - 1, 0));
}

void CDirectEdDlg::OnOpen() {
    int chain = 0;
    if (const int32_t sel = SelectedPlugIn(&chain); sel >= 0)
        OpenPlugInWindow(Graph(chain), sel);
}

void CDirectEdDlg::OnMute() {
    int chain = 0;
    if (const int32_t sel = SelectedPlugIn(&chain); sel >= 0) {
        // The change comes first, because FillChain reads the new state back for the row image and
        // the latches.
        Graph(chain)->ToggleMute(sel);
        FillChain(chain, sel);
        Store(chain);
    }
}

void CDirectEdDlg::OnSolo() {
    int chain = 0;
    if (const int32_t sel = SelectedPlugIn(&chain); sel >= 0) {
        Graph(chain)->ToggleSolo(sel);
        FillChain(chain, sel);
        Store(chain);
    }
}

void CDirectEdDlg::OnDown() {
    int chain = 0;
    const int32_t sel = SelectedPlugIn(&chain);
    if (sel < 0)
        return;
    FilterGraph* g = Graph(chain);
    // Within a chain the plug-in swaps towards the end, and the selection moves along with it.
    if (sel + 1 < g->GetCount()) {
        g->MovePlugIn(sel, sel + 1);
        Store(chain);
        FillChain(chain, sel + 1);
        return;
    }
    // The last of the first chain goes on to the front of the second.
    FilterGraph* second = Graph(1);
    // The last plug-in of the second chain stays where it is. If the move to the other graph
    // returns anything but 0, nothing is stored and the list is left alone.
    if (chain != 0 || !second || g->MovePlugInToGraph(sel, second, 0) != 0)
        return;
    // Both graphs have changed, so both are stored.
    Store(0);
    Store(1);
    FillChain(1, 0);
}

void CDirectEdDlg::OnUp() {
    int chain = 0;
    const int32_t sel = SelectedPlugIn(&chain);
    // Covers no selection (-1) as well as the first position. The first plug-in of the second
    // chain therefore does not go back to the first chain.
    if (sel <= 0)
        return;
    Graph(chain)->MovePlugIn(sel, sel - 1);
    Store(chain);
    FillChain(chain, sel - 1);
}

// Copies the whole first chain, whichever row is selected. The Paste button is then set again from
// the clipboard's state.
void CDirectEdDlg::OnCopy() {
    FilterGraph* g = Graph();
    if (!g)
        return;
    g->SuspendGraph();
    FilterGraphStore store(g);
    StoreGraph(&store);
    CopyGraphToClipboard(&store, 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PLUGIN_PASTE), !IsClipboardEmpty(1));
    g->ResumeGraph();
}

void CDirectEdDlg::OnPaste() {
    FilterGraph* g = Graph();
    // The clipboard is checked before anything is removed, since pasting replaces the whole first
    // chain and an empty clipboard would otherwise just clear it.
    if (!g || IsClipboardEmpty(1))
        return;
    g->SuspendGraph();
    g->RemoveAllPlugIns();
    g->ConnectChain(0);
    FilterGraphStore store(g);
    PasteGraphFromClipboard(&store, 1);
    FillChain(-1);
    g->ResumeGraph();
}

void CDirectEdDlg::OnMono() {
    // The check box has already switched itself when this runs, so the value read is the new one.
    const int32_t on = ::IsDlgButtonChecked(m_hWnd, IDC_PLUGIN_MONO) == BST_CHECKED ? 1 : 0;
    for (int chain : {0, 1}) {
        FilterGraph* g = Graph(chain);
        // Each chain is judged on its own, so an offline graph is left out even if the other one
        // is realtime.
        if (!g || IsOfflineGraph(g))
            continue;
        g->SuspendGraph();
        g->SetMonoProcessing(on);
        g->ResumeGraph();
    }
}

// Detaches the dialog from its graphs. It must run while the window still exists, because the
// placement is read from it.
void CDirectEdDlg::Finish() {
    if (FilterGraph* second = Graph(1)) {
        second->fg_Editor = nullptr;
        // An offline graph is kept even when its chain is empty.
        if (!IsOfflineGraph(second))
            CloseGraphIfEmpty(m_pSecondSlot);
        // CloseGraphIfEmpty may have emptied the slot, so the graph is fetched again and the old
        // pointer is not used.
        if ((second = Graph(1)))
            second->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
    }
    FilterGraph* g = Graph();
    if (g) {
        // The placement belongs to the graph and is allocated once, then overwritten each time the
        // editor closes.
        if (!g->fg_EditorPlacement)
            g->fg_EditorPlacement = new WINDOWPLACEMENT{};
        // GetWindowPlacement needs the length set beforehand, and OnInitDialog checks the same
        // value before it uses the placement.
        g->fg_EditorPlacement->length = sizeof(WINDOWPLACEMENT);
        ::GetWindowPlacement(m_hWnd, g->fg_EditorPlacement);
        g->fg_Editor = nullptr;
    }
    if (g && !IsOfflineGraph(g)) {
        // The editor handle and placement are written before this call, since the graph may be
        // gone after it.
        CloseGraphIfEmpty(m_pSlot);
        g = Graph();
    }
    if (g)
        g->fg_StateFlags &= ~GRAPH_STATE_EDITOR_OPEN;
}

void CDirectEdDlg::OnOK() {
    Finish();
    CDialog::OnOK();
}

void CDirectEdDlg::OnCancel() {
    Finish();
    CDialog::OnCancel();
}

// Returns the DoModal result, or -1 when there is no first graph. The dialog keeps the slot
// pointers and not just the graphs, so the slots must stay valid until it closes.
INT_PTR RunPlugInEditor(ProjektInfo* project, FilterGraph** slot, FilterGraph** second) {
    if (!slot || !*slot)
        return -1;
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_PLUGIN_EDITOR)))
        RegisterPlugInEditorTemplate();
    // A second slot without a graph is passed as null, which gives a single list without
    // separators.
    CDirectEdDlg dialog(nullptr, slot, second && *second ? second : nullptr);
    dialog.m_pProjekt = project;
    return dialog.DoModal();
}
