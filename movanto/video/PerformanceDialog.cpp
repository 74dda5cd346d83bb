/*
 * Shows the tree of performance measures in a debug dialog, with a list beside it that prints the
 * statistics of the nodes the tree displays. A toggle function opens the dialog or closes the one
 * that is open. At start the tree is built from the live measures; later additions arrive as
 * window messages carrying a node id, and a timer refills the list. Items hold node ids and not
 * pointers, so each use looks the node up again and copes with one that has gone. Percentages
 * relate the summed times to a reference time that the buttons restart. The dialog runs on the GUI
 * thread and deletes itself once its window is destroyed.
 */
#include "video/PerformanceDialog.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "core/AppServices.h"
#include "video/CVideoEngineOptionsDialog.h"
#include "video/PerformanceTree.h"
#include "video/VideoOutput.h"

#include <mmsystem.h>
#include <win32/dialog.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr UINT kFrameId = 1655;
constexpr int kFrameBottomSpace = 150; // below the tree and list at creation
constexpr int kFrameSizeSpace = 110;   // below them after a size change

std::atomic<TVideoModeAllocatorFramesQuery> g_allocatorFramesQuery{nullptr};
CPerformanceDialog* g_monitor = nullptr; // GUI thread

const char* const kColumns[] = {"name",     "graphic",      "avg (ms)", "max (ms)",
                                "min (ms)", "current (ms)", "total%"};
const int kColumnWidths[] = {130, 20, 60, 60, 60, 60, 60};

double Now() {
    return static_cast<double>(timeGetTime());
}

// The slot of a node of the live tree, by its id; null when the node is not there.
PerfSlot* SlotOfNode(uint32_t id) {
    // The lock covers only the walk. The callers compare the returned pointer with slot addresses
    // and do not read through it, so it may outlive the lock.
    CListAccess lock;
    PerfSlot* found = nullptr;
    // A std::function, because the lambda has to call itself for the children. The first true ends
    // the search on every level.
    std::function<bool(const TListHeader*)> walk = [&](const TListHeader* list) {
        if (!list)
            return false;
        for (TListNode* link = ListFirst(list); link; link = ListNext(link)) {
            auto* node = reinterpret_cast<PerfMeasureNode*>(link);
            if (node->pmn_Id == id) {
                found = node->pmn_Slot;
                return true;
            }
            if (walk(node->pmn_Children))
                return true;
        }
        return false;
    };
    walk(GetPerfRootList());
    return found;
}

// Compares addresses only, so a null slot, from a node that is no longer there, matches no point.
bool IsSlotOf(const PerfSlot* slot, std::initializer_list<EPerfPoint> points) {
    for (EPerfPoint p : points)
        if (slot == &g_perfSlots[p])
            return true;
    return false;
}

bool ActiveVideoModeNeedsAllocatorFrames() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces the query in between.
    TVideoModeAllocatorFramesQuery query = g_allocatorFramesQuery.load(std::memory_order_acquire);
    return query && query();
}

// One node as the tree takes it, in tree order (each node before its children).
struct TreeRow {
    uint32_t id;
    uint32_t parentId;
    std::string name;
};

// Copies the whole tree for 0, else the node with that id and its descendants, the node itself
// first. The subtree ends at the first later node that is not deeper: for a start node at depth 1,
// following nodes at depths 2, 3 and 2 are taken and the next one at depth 1 stops the walk. An
// unknown id gives an empty vector.
std::vector<TreeRow> CollectRows(uint32_t subtreeOf) {
    std::vector<TreeRow> rows;
    bool inside = subtreeOf == 0;
    int32_t baseDepth = 0;
    WalkPerformanceTree([&](const PerfNodeInfo& n) {
        if (subtreeOf) {
            if (!inside) {
                if (n.id != subtreeOf)
                    return true;
                inside = true;
                baseDepth = n.depth;
            } else if (n.depth <= baseDepth) {
                return false;
            }
        }
        rows.push_back({n.id, n.parentId, n.name});
        return true;
    });
    return rows;
}

CWnd* GetPaneOf(const CSplitterWnd& splitter, int col) {
    return splitter.GetSafeHwnd() ? splitter.GetPane(0, col) : nullptr;
}

} // namespace

void SetVideoModeAllocatorFramesQuery(TVideoModeAllocatorFramesQuery query) {
    g_allocatorFramesQuery.store(query, std::memory_order_release);
}

// ---- the template ------------------------------------------------------------------------------

void RegisterPerformanceMonitorTemplate() {
    // Positions and sizes here are in dialog units and only give the controls their start;
    // LayoutControls moves them for the real window size, and keeps the sizes of all but the
    // Display box.
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT;
    t.cx = 360;
    t.cy = 240;
    t.caption = "Video performance monitor";
    t.fontFace = "Courier New";
    t.pointSize = 8;
    t.AddItem("Button", "Reset", BS_PUSHBUTTON | WS_TABSTOP, IDC_PERF_RESET, 310, 222, 44, 14);
    t.AddItem("Button", "Disable", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, IDC_PERF_ENABLE, 258, 222, 46,
              14);
    t.AddItem("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, IDC_PERF_PERIOD, 104, 196, 40, 12);
    t.AddItem("Static", "ms", SS_LEFT, IDC_PERF_MS, 146, 198, 14, 8);
    t.AddItem("Button", "Set update period to:", BS_PUSHBUTTON | WS_TABSTOP, IDC_PERF_SET_PERIOD, 8, 195, 96,
              14);
    t.AddItem("Button", "Display", BS_GROUPBOX, IDC_PERF_DISPLAY, 200, 176, 154, 36);
    // WS_GROUP on the first radio button starts the group. Windows finds the buttons of a group by
    // their order, so the other two have to stay directly behind this one for the automatic
    // switching to work.
    t.AddItem("Button", "All", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, IDC_PERF_ALL, 206, 192, 30, 10);
    t.AddItem("Button", "Dynamic Add", BS_AUTORADIOBUTTON, IDC_PERF_DYNAMIC_ADD, 240, 192, 58, 10);
    t.AddItem("Button", "Dynamic", BS_AUTORADIOBUTTON, IDC_PERF_DYNAMIC, 302, 192, 44, 10);
    t.AddItem("Button", "Video Engine Options", BS_PUSHBUTTON | WS_TABSTOP, IDC_PERF_OPTIONS, 8, 222, 96, 14);
    for (win32::DialogItemTemplate& item : t.items)
        item.style |= WS_VISIBLE;
    win32::RegisterDialogTemplate(IDD_PERFORMANCE_MONITOR, t);
}

// ---- the tree and list frame ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTreeListFrame, CMiniFrameWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

CTreeCtrl* CTreeListFrame::GetTree() const {
    auto* view = static_cast<CTreeView*>(GetPaneOf(m_splitter, 0));
    return view ? &view->GetTreeCtrl() : nullptr;
}

CListCtrl* CTreeListFrame::GetList() const {
    auto* view = static_cast<CListView*>(GetPaneOf(m_splitter, 1));
    return view ? &view->GetListCtrl() : nullptr;
}

// Runs inside the base class's OnCreate, so m_splitPos has to be set before the frame is created.
// The position is made relative to the frame's left edge and kept within its width: with
// m_splitPos 300, x 0 and a width of 900 the tree gets 300 and the list 600. Without a usable size
// 300 by 100 is assumed.
BOOL CTreeListFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) {
    m_isChild = lpcs && (static_cast<DWORD>(lpcs->style) & WS_CHILD);
    if (!m_splitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    int x = 0, cx = 300, cy = 100;
    if (lpcs && lpcs->cx > 0 && lpcs->cy > 0) {
        x = lpcs->x;
        cx = lpcs->cx;
        cy = lpcs->cy;
    }
    const int left = std::clamp(m_splitPos - x, 0, cx);
    return m_splitter.CreateView(0, 0, RUNTIME_CLASS(CTreeView), CSize(left, cy), pContext) &&
           m_splitter.CreateView(0, 1, RUNTIME_CLASS(CListView), CSize(cx - left, cy), pContext);
}

int CTreeListFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // The base call creates the splitter and both views through OnCreateClient; before it there
    // are no panes to style.
    if (CMiniFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CWnd* tree = GetPaneOf(m_splitter, 0))
        tree->ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    // Report mode is what makes the columns inserted below visible.
    if (CWnd* list = GetPaneOf(m_splitter, 1))
        list->ModifyStyle(0, LVS_REPORT);
    if (CListCtrl* list = GetList())
        for (int c = 0; c < 7; ++c)
            list->InsertColumn(c, kColumns[c], LVCFMT_LEFT, kColumnWidths[c]);
    return 0;
}

// A frame window normally deletes itself here. As a child it is the dialog's m_frame, whose
// lifetime is the dialog's business, so only a frame that is not a child may do so.
void CTreeListFrame::PostNcDestroy() {
    if (!m_isChild)
        delete this;
}

// ---- the monitor --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPerformanceDialog, CWOX_DebugDialog)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_PERF_RESET, &CPerformanceDialog::OnReset)
ON_BN_CLICKED(IDC_PERF_ENABLE, &CPerformanceDialog::OnEnable)
ON_BN_CLICKED(IDC_PERF_OPTIONS, &CPerformanceDialog::OnOptions)
ON_BN_CLICKED(IDC_PERF_SET_PERIOD, &CPerformanceDialog::OnSetPeriod)
ON_BN_CLICKED(IDC_PERF_ALL, &CPerformanceDialog::OnAll)
ON_BN_CLICKED(IDC_PERF_DYNAMIC_ADD, &CPerformanceDialog::OnDynamicAdd)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(WM_PERF_NODE_ADDED, &CPerformanceDialog::OnNodeAdded)
END_MESSAGE_MAP()

CPerformanceDialog::CPerformanceDialog(CWnd* parent)
    : CWOX_DebugDialog(IDD_PERFORMANCE_MONITOR, parent, WOXDBG_FLAG_KEEP_PLACEMENT) {
    // Read before the window is created, because OnInitDialog may already start the timer with
    // this period. CloseMonitor writes the value back.
    m_updatePeriod = CAppServices::ReadSettingInt("Video Settings", "Performance Update Period", 500);
    RegisterPerformanceMonitorTemplate();
    // This flag decides who deletes the object: PostNcDestroy when it is set,
    // TogglePerformanceMonitor when creation failed.
    m_created = CreateDebugDialog() != FALSE;
}

CPerformanceDialog::~CPerformanceDialog() {
    if (g_monitor == this)
        g_monitor = nullptr;
}

void CPerformanceDialog::DoDataExchange(CDataExchange* pDX) {
    CWOX_DebugDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PERF_PERIOD, m_periodEdit);
    DDX_Control(pDX, IDC_PERF_ENABLE, m_enableCheck);
    // While the tree or list is being rebuilt m_ready is 0 and the period is left alone; the
    // control bindings above are made regardless.
    if (!m_ready)
        return;
    // The period changes only when the edit holds a valid one: a refused value keeps the old.
    int period = m_updatePeriod;
    // On a save, text that is no number or a value outside 1 to 1000000 makes these calls throw,
    // so the assignment below is not reached. 0 is refused, 1 is accepted.
    DDX_Text(pDX, IDC_PERF_PERIOD, period);
    DDV_MinMaxInt(pDX, period, 1, 1000000);
    m_updatePeriod = period;
}

int CPerformanceDialog::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWOX_DebugDialog::OnCreate(lpCreateStruct) == -1)
        return -1;
    // WM_CREATE comes before the dialog's template controls exist, so only the tree and list frame
    // can be made here. The other controls are placed at the end of OnInitDialog.
    CRect rect;
    GetClientRect(&rect);
    rect.bottom -= kFrameBottomSpace;
    // Has to precede Create, which reads it in OnCreateClient. A client width of 900 puts the
    // splitter at 300.
    m_frame.m_splitPos = rect.left + rect.Width() / 3;
    m_frame.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, kFrameId);
    return 0;
}

BOOL CPerformanceDialog::OnInitDialog() {
    CWOX_DebugDialog::OnInitDialog();
    g_monitor = this;
    // New nodes are told from now on; the tree built below may already hold some of them.
    SetPerfMonitorToggle(&TogglePerformanceMonitor);
    SetPerfMonitorWindow(GetSafeHwnd());
    m_referenceTime = Now();
    BuildTree();
    RefreshList();
    bool measuring = false;
    // The first node stands for the whole tree, so the walk stops at once. With an empty tree
    // measuring counts as off.
    WalkPerformanceTree([&](const PerfNodeInfo& first) {
        measuring = first.enabled;
        return false;
    });
    // The check box works in reverse: checked means measuring is off, and its text names what the
    // next click will do. OnEnable relies on the same meaning.
    if (measuring) {
        m_enableCheck.SetCheck(BST_UNCHECKED);
        m_enableCheck.SetWindowText("Disable");
        StartTimer();
    } else {
        m_enableCheck.SetCheck(BST_CHECKED);
        m_enableCheck.SetWindowText("Enable");
    }
    const int radios[] = {IDC_PERF_ALL, IDC_PERF_DYNAMIC_ADD, IDC_PERF_DYNAMIC};
    const int mode = std::clamp(static_cast<int>(GetPerfDisplayMode()), 0, 2);
    CheckRadioButton(IDC_PERF_ALL, IDC_PERF_DYNAMIC, radios[mode]);
    if (CWnd* dynamic = GetDlgItem(IDC_PERF_DYNAMIC))
        dynamic->EnableWindow(FALSE);
    // The controls take their places for the window's size.
    CRect client;
    GetClientRect(&client);
    LayoutControls(client.Width(), client.Height());
    return TRUE;
}

void CPerformanceDialog::StartTimer() {
    SetTimer(IDT_PERF_REFRESH, static_cast<UINT>(m_updatePeriod), nullptr);
}

// Expands the items below the given one, depth first; TVI_ROOT covers the whole tree. The tree
// pointer is not tested here, so the caller has to know that the tree exists, as BuildTree does.
void CPerformanceDialog::ExpandAll(HTREEITEM item) {
    CTreeCtrl* tree = m_frame.GetTree();
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child)) {
        tree->Expand(child, TVE_EXPAND);
        ExpandAll(child);
    }
}

// Adds to whatever the tree holds, so a caller that rebuilds has to empty it first, as
// OnDynamicAdd does. Only nodes without a parent are inserted here, since InsertNode brings the
// descendants along.
void CPerformanceDialog::BuildTree() {
    CTreeCtrl* tree = m_frame.GetTree();
    if (!tree)
        return;
    m_ready = 0;
    for (const TreeRow& root : CollectRows(0))
        if (root.parentId == 0)
            InsertNode(TVI_ROOT, root.id, 0);
    ExpandAll(TVI_ROOT);
    m_ready = 1;
}

// The node with its subtree, as the tree holds it now; a child whose parent item could not be
// made is left out with its own subtree.
HTREEITEM CPerformanceDialog::InsertNode(HTREEITEM parent, uint32_t nodeId, int32_t depth) {
    CTreeCtrl* tree = m_frame.GetTree();
    if (!tree)
        return nullptr;
    std::vector<TreeRow> rows = CollectRows(nodeId);
    // Maps each inserted node to its item and display depth. Parents come before their children in
    // the rows, so one pass is enough: a node inserted at depth 0 gives its child 1 and its
    // grandchild 2.
    std::unordered_map<uint32_t, std::pair<HTREEITEM, int32_t>> items;
    HTREEITEM first = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        HTREEITEM under = parent;
        int32_t d = depth;
        if (i > 0) {
            auto it = items.find(rows[i].parentId);
            if (it == items.end())
                continue;
            under = it->second.first;
            d = it->second.second + 1;
        }
        HTREEITEM item = tree->InsertItem(TVIF_TEXT | TVIF_PARAM, rows[i].name.c_str(), 0, 0, 0, 0,
                                          static_cast<LPARAM>(rows[i].id), under, TVI_LAST);
        if (!item) {
            if (i == 0)
                return nullptr;
            continue;
        }
        // The depth is stored with the node because FillRow later takes the indentation from there
        // and not from the tree item.
        SetPerfNodeDisplayDepth(rows[i].id, d);
        items[rows[i].id] = {item, d};
        if (i == 0)
            first = item;
    }
    return first;
}

// Searches the start item, the siblings after it and everything below them. TVI_ROOT is no real
// item, so the search then begins at the first top-level one. Null when the node has no item.
HTREEITEM CPerformanceDialog::FindTreeItem(HTREEITEM start, uint32_t nodeId) const {
    CTreeCtrl* tree = m_frame.GetTree();
    if (!tree)
        return nullptr;
    HTREEITEM item = start == TVI_ROOT ? tree->GetRootItem() : start;
    for (; item; item = tree->GetNextSiblingItem(item)) {
        if (static_cast<uint32_t>(tree->GetItemData(item)) == nodeId)
            return item;
        if (HTREEITEM child = tree->GetChildItem(item))
            if (HTREEITEM found = FindTreeItem(child, nodeId))
                return found;
    }
    return nullptr;
}

void CPerformanceDialog::RefreshList() {
    CTreeCtrl* tree = m_frame.GetTree();
    CListCtrl* list = m_frame.GetList();
    if (!tree || !list)
        return;
    m_ready = 0;
    list->DeleteAllItems();
    int row = 0;
    // Starts at the item scrolled to the top of the tree and skips items under collapsed parents,
    // so the rows begin where the tree's view begins.
    for (HTREEITEM item = tree->GetFirstVisibleItem(); item; item = tree->GetNextVisibleItem(item)) {
        const int before = list->GetItemCount();
        FillRow(row, item);
        // FillRow adds nothing for a node that has vanished. Counting only rows really added keeps
        // the next insert index valid.
        if (list->GetItemCount() > before)
            ++row;
    }
    m_ready = 1;
}

// Puts a value in brackets only when all conditions meet: the dynamic frame cache is on, the video
// mode has no asynchronous display or needs allocator frames, playback runs, and the node is one
// of the five painting points below. 12.34 then reads (12.3) instead of 12.3.
const char* CPerformanceDialog::GetValueFormat(uint32_t nodeId) {
    const bool cacheTakesPainting =
        SaveSampleBase.ssb_UseDynamicFrameCache != 0 &&
        (!ActiveVideoModeHasAsyncDisplay() || ActiveVideoModeNeedsAllocatorFrames());
    if (!cacheTakesPainting || !IsPlaying(nullptr, 0))
        return "%4.1f";
    const PerfSlot* slot = SlotOfNode(nodeId);
    return IsSlotOf(slot, {PP_PaintVideoDirect, PP_VfWDrawDIBDraw, PP_WoxVideoModeColorConv,
                           PP_WoxVideoModeShowFrame, PP_WoxVideoModeResize})
               ? "(%4.1f)"
               : "%4.1f";
}

double CPerformanceDialog::GetTotalPercent(const PerfNodeInfo& info) const {
    const double span = Now() - m_referenceTime;
    // Both values are taken as milliseconds: a sum of 250 over a span of 1000 gives 25. The span
    // test avoids a division by zero right after the reference time was set.
    return info.sum > 0.0 && span > 0.0 ? info.sum * 100.0 / span : 0.0;
}

void CPerformanceDialog::FillRow(int row, HTREEITEM item) {
    CTreeCtrl* tree = m_frame.GetTree();
    CListCtrl* list = m_frame.GetList();
    const uint32_t id = static_cast<uint32_t>(tree->GetItemData(item));
    PerfNodeInfo info{};
    if (!GetPerfNodeInfo(id, &info))
        return;
    // Two blanks per level, so a display depth of 2 indents by four. A negative depth counts as 0;
    // cast unchecked to size_t it would ask for a huge string.
    const std::string name =
        std::string(2 * static_cast<size_t>(std::max(0, info.displayDepth)), ' ') + info.name;
    const int at = list->InsertItem(row, name.c_str());
    if (at < 0)
        return;
    const char* format = GetValueFormat(id);
    char text[64];
    // These three points show dashes instead of single times, but still get their share of the
    // total in the last column. Column 1 stays empty for all rows.
    if (IsSlotOf(SlotOfNode(id), {PP_TimeFuncVideo, PP_VCRUpdate, PP_FrameExportTotal})) {
        for (int c = 2; c <= 5; ++c)
            list->SetItemText(at, c, "-");
    } else {
        const double values[] = {info.average, info.maximum, info.minimum, std::max(0.0, info.current)};
        for (int c = 2; c <= 5; ++c) {
            std::snprintf(text, sizeof(text), format, values[c - 2]);
            list->SetItemText(at, c, text);
        }
    }
    std::snprintf(text, sizeof(text), format, GetTotalPercent(info));
    list->SetItemText(at, 6, text);
}

// The message carries the node's id, so a node that vanished in the meantime simply fails the
// lookup. One that already has an item is skipped: BuildTree runs after the window is registered,
// and InsertNode may have brought it in with its parent's subtree.
LRESULT CPerformanceDialog::OnNodeAdded(WPARAM, LPARAM lParam) {
    m_ready = 0;
    const uint32_t id = static_cast<uint32_t>(lParam);
    PerfNodeInfo info{};
    CTreeCtrl* tree = m_frame.GetTree();
    if (tree && id && !FindTreeItem(TVI_ROOT, id) && GetPerfNodeInfo(id, &info)) {
        HTREEITEM parent = TVI_ROOT;
        int32_t depth = 0;
        bool parentHadChildren = false;
        bool shown = true;
        if (info.parentId) {
            PerfNodeInfo parentInfo{};
            parent = FindTreeItem(TVI_ROOT, info.parentId);
            // Without an item for the parent the node is not shown now; it comes along if the
            // parent is inserted later, as InsertNode takes the whole subtree.
            shown = parent && GetPerfNodeInfo(info.parentId, &parentInfo);
            if (shown) {
                depth = std::max(0, parentInfo.displayDepth) + 1;
                parentHadChildren = tree->ItemHasChildren(parent) != FALSE;
            }
        }
        if (shown) {
            if (HTREEITEM item = InsertNode(parent, id, depth)) {
                // EnsureVisible opens the parents of an item. A parent that had no children until
                // now is opened this way, since it could not have been expanded before; top-level
                // nodes are scrolled into view as well.
                if (!parentHadChildren)
                    tree->EnsureVisible(item);
                for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetChildItem(child))
                    tree->EnsureVisible(child);
            }
        }
    }
    m_ready = 1;
    return 0;
}

void CPerformanceDialog::OnReset() {
    ResetAllMeasures();
    // Restarted together with the sums, because GetTotalPercent divides one by the other. An old
    // reference time would make the new percentages too small.
    m_referenceTime = Now();
}

void CPerformanceDialog::OnEnable() {
    if (m_enableCheck.GetCheck() == BST_CHECKED) {
        EnableAllMeasures(false);
        m_enableCheck.SetWindowText("Enable");
        KillTimer(IDT_PERF_REFRESH);
    } else {
        EnableAllMeasures(true);
        m_enableCheck.SetWindowText("Disable");
        StartTimer();
        m_referenceTime = Now();
    }
}

// A refused period keeps the old one; the timer starts again either way, also while measuring
// is off, so the list shows the frozen statistics anew.
void CPerformanceDialog::OnSetPeriod() {
    UpdateData(TRUE);
    KillTimer(IDT_PERF_REFRESH);
    StartTimer();
}

void CPerformanceDialog::OnAll() {
    RegisterAllMeasuringPoints();
    m_referenceTime = Now();
}

void CPerformanceDialog::OnDynamicAdd() {
    // The items go before the nodes are pruned, and BuildTree then inserts what is left.
    if (CTreeCtrl* tree = m_frame.GetTree())
        tree->DeleteAllItems();
    PruneOptionalMeasuringPoints();
    BuildTree();
    m_referenceTime = Now();
}

void CPerformanceDialog::OnOptions() {
    // One options dialog at a time: it is handed the address of this pointer, and while the
    // pointer is set further clicks do nothing.
    if (m_optionsDialog)
        return;
    m_optionsDialog = new CVideoEngineOptionsDialog(this, &m_optionsDialog);
    if (m_optionsDialog->GetSafeHwnd())
        m_optionsDialog->ShowWindow(SW_SHOW);
}

void CPerformanceDialog::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == IDT_PERF_REFRESH)
        RefreshList();
    CWOX_DebugDialog::OnTimer(nIDEvent);
}

void CPerformanceDialog::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    CWOX_DebugDialog::OnGetMinMaxInfo(lpMMI);
    lpMMI->ptMinTrackSize.x = 600;
    lpMMI->ptMinTrackSize.y = 300;
}

// Keeps the control's size; moves it only when it is not in place already.
void CPerformanceDialog::MoveControl(int id, int left, int top) {
    CWnd* control = GetDlgItem(id);
    if (!control)
        return;
    CRect r;
    control->GetWindowRect(&r);
    ScreenToClient(&r);
    if (r.left != left || r.top != top)
        control->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPerformanceDialog::OnSize(UINT nType, int cx, int cy) {
    CWOX_DebugDialog::OnSize(nType, cx, cy);
    LayoutControls(cx, cy);
}

// Places the controls from the bottom edge upwards, some from the right and some from the left.
// The order matters, since several positions are read back from controls moved just before. OnSize
// can call this while the frame or the template's controls do not exist yet; the first test then
// returns.
void CPerformanceDialog::LayoutControls(int cx, int cy) {
    if (!m_frame.GetSafeHwnd() || !GetDlgItem(IDC_PERF_RESET))
        return;
    auto rectOf = [this](int id) {
        CRect r;
        if (CWnd* control = GetDlgItem(id)) {
            control->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r;
    };
    CRect frame;
    m_frame.GetWindowRect(&frame);
    ScreenToClient(&frame);
    // A client height of 500 leaves the frame 390; below 110 its height is 0.
    if (frame.Width() != cx || frame.Height() != cy - kFrameSizeSpace)
        m_frame.SetWindowPos(nullptr, 0, 0, cx, std::max(0, cy - kFrameSizeSpace),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    CRect r = rectOf(IDC_PERF_RESET);
    MoveControl(IDC_PERF_RESET, cx - 15 - r.Width(), cy - 15 - r.Height());
    r = rectOf(IDC_PERF_ENABLE);
    MoveControl(IDC_PERF_ENABLE, rectOf(IDC_PERF_RESET).left - 10 - r.Width(), cy - 15 - r.Height());
    r = rectOf(IDC_PERF_OPTIONS);
    MoveControl(IDC_PERF_OPTIONS, 15, cy - 15 - r.Height());
    // The top of the options button is the base for the row above. With a height of 500 and
    // buttons 23 high it is 462, which puts the period button at 424.
    const int T = rectOf(IDC_PERF_OPTIONS).top;
    r = rectOf(IDC_PERF_SET_PERIOD);
    MoveControl(IDC_PERF_SET_PERIOD, 15, T - 15 - r.Height());
    r = rectOf(IDC_PERF_PERIOD);
    MoveControl(IDC_PERF_PERIOD, rectOf(IDC_PERF_SET_PERIOD).right, T - 15 - r.Height());
    r = rectOf(IDC_PERF_MS);
    MoveControl(IDC_PERF_MS, rectOf(IDC_PERF_PERIOD).right, T - 22 - r.Height());
    r = rectOf(IDC_PERF_DYNAMIC);
    MoveControl(IDC_PERF_DYNAMIC, cx - 25 - r.Width(), T - 20 - r.Height());
    r = rectOf(IDC_PERF_DYNAMIC_ADD);
    MoveControl(IDC_PERF_DYNAMIC_ADD, rectOf(IDC_PERF_DYNAMIC).left - 10 - r.Width(), T - 20 - r.Height());
    r = rectOf(IDC_PERF_ALL);
    MoveControl(IDC_PERF_ALL, rectOf(IDC_PERF_DYNAMIC_ADD).left - 10 - r.Width(), T - 20 - r.Height());
    const CRect all = rectOf(IDC_PERF_ALL);
    // The group box is drawn around the radio buttons, so it can be sized only after they have
    // their final places.
    const CRect group(all.left - 10, all.top - 20, cx - 15, all.bottom + 10);
    if (rectOf(IDC_PERF_DISPLAY) != group)
        if (CWnd* box = GetDlgItem(IDC_PERF_DISPLAY))
            box->SetWindowPos(nullptr, group.left, group.top, group.Width(), group.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
    UpdateWindow();
}

BOOL CPerformanceDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg && pMsg->message == WM_KEYDOWN) {
        // The space bar goes to the active arranger view even while the period is being edited,
        // and is swallowed also when there is no such view.
        if (pMsg->wParam == VK_SPACE) {
            if (HWND view = QueryActiveArrangerView())
                ::PostMessageA(view, pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
        const HWND focus = ::GetFocus();
        const bool inEdit =
            focus && m_periodEdit.GetSafeHwnd() &&
            (focus == m_periodEdit.GetSafeHwnd() || ::IsChild(m_periodEdit.GetSafeHwnd(), focus));
        // Outside the edit, keys other than F4 and Escape are passed to the owner and not handled
        // here, which includes Tab and Enter. In the edit they stay with the dialog, so a period
        // can be typed.
        if (pMsg->wParam != VK_F4 && pMsg->wParam != VK_ESCAPE && !inEdit) {
            HWND owner = ::GetParent(GetSafeHwnd());
            if (!owner)
                owner = ::GetWindow(GetSafeHwnd(), GW_OWNER);
            if (owner)
                ::PostMessageA(owner, pMsg->message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
    }
    return CWOX_DebugDialog::PreTranslateMessage(pMsg);
}

void CPerformanceDialog::CloseMonitor() {
    // Unregistered before the window is destroyed, so that no further node is announced to it. The
    // comparison leaves another window's registration alone.
    if (GetPerfMonitorWindow() == GetSafeHwnd())
        SetPerfMonitorWindow(nullptr);
    CAppServices::WriteSettingInt("Video Settings", "Performance Update Period", m_updatePeriod, nullptr);
    m_closedByUser = 1;
    // Has to stay the last statement: destroying the window ends in PostNcDestroy, which deletes
    // this object, so no member may be touched afterwards.
    DestroyWindow();
}

void CPerformanceDialog::OnClose() {
    CloseMonitor();
}

void CPerformanceDialog::OnOK() {
    CloseMonitor();
}

void CPerformanceDialog::OnCancel() {
    CloseMonitor();
}

// Also when the window goes with its owner: no handle of a dead window stays behind.
void CPerformanceDialog::OnDestroy() {
    KillTimer(IDT_PERF_REFRESH);
    if (GetPerfMonitorWindow() == GetSafeHwnd())
        SetPerfMonitorWindow(nullptr);
    if (g_monitor == this)
        g_monitor = nullptr;
    CWOX_DebugDialog::OnDestroy();
}

void CPerformanceDialog::PostNcDestroy() {
    CWOX_DebugDialog::PostNcDestroy();
    // During a failed creation the object still belongs to TogglePerformanceMonitor, which deletes
    // it; deleting it here too would free it twice.
    if (m_created)
        delete this;
}

// ---- the program's entry points ------------------------------------------------------------

void TogglePerformanceMonitor(HWND parent) {
    SetPerfMonitorToggle(&TogglePerformanceMonitor);
    // SendMessage returns only after the close was handled, so the old monitor is gone when this
    // function returns. One call either closes or opens, never both.
    if (HWND open = GetPerfMonitorWindow()) {
        ::SendMessageA(open, WM_CLOSE, 0, 0);
        return;
    }
    HWND owner = parent ? parent : GetMainFrameHwnd();
    auto* dialog = new CPerformanceDialog(owner ? CWnd::FromHandle(owner) : nullptr);
    if (!dialog->m_created) {
        delete dialog;
        return;
    }
    dialog->ShowWindow(SW_SHOW);
    dialog->RefreshList();
    SetPerfMonitorWindow(dialog->GetSafeHwnd());
}

bool IsPerformanceMonitorOpen() {
    return GetPerfMonitorWindow() != nullptr;
}

CPerformanceDialog* GetPerformanceMonitor() {
    return g_monitor;
}
