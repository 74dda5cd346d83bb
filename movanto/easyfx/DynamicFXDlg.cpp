#include "easyfx/DynamicFXDlg.h"

#include "audio/Playback.h"
#include "audio/samples/SampleBaseHelpers.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/ServiceSeams.h"
#include "core/TextHelpers.h"
#include "model/CurveEditing.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberCurves.h"
#include "model/RubberRecords.h"
#include "model/UndoHistory.h"
#include "objects/CurveParameterTable.h"
#include "project/RubberCurveFiles.h"
#include "shell/MainFrameApp.h"
#include "win32/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <cstring>

namespace {

// The arranger's mouse modes the dialog switches to: the smart one while curves are edited here,
// the curve one for drawing gestures.
constexpr int32_t kSmartMouseMode = MOUSEMODE_CMD_SMART, kCurveMouseMode = 484;

constexpr int kCategoryRows = 6;
constexpr uint32_t kAudioKinds = 0x2bu;
constexpr uint32_t kSkippedKind = 0x08u;
constexpr int32_t kAudioCategory = 209, kVideoCategory = 210;
constexpr int32_t kNoCurve = -1;

CDynamicFXDlg* g_current = nullptr; // GUI thread only
EffectCurveMixerServices g_mixer{}; // GUI thread only
bool g_mixerAbsenceLogged = false;  // GUI thread only

const CurveParameterRow& Row(int32_t i) {
    return GetCurveParameterRow(i);
}

UINT StateImage(BOOL checked) {
    return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
}

// The item of the list whose text is the given one; -1 when none.
int FindItem(const CListCtrl& list, const CString& text) {
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0).CompareNoCase(text) == 0)
            return i;
    return -1;
}

} // namespace

// --- Category tree ---

BEGIN_MESSAGE_MAP(CRFXTreeCtrl, CTreeCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CRFXTreeCtrl::OnClick)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CRFXTreeCtrl::OnClick(NMHDR*, LRESULT* pResult) {
    if (g_current)
        g_current->FillCurveList(GetSelectedItem());
    *pResult = 0;
}

void CRFXTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CTreeCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
    if (g_current)
        g_current->FillCurveList(GetSelectedItem());
}

// --- Curve list ---

BEGIN_MESSAGE_MAP(CRFXListCtrl, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CRFXListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    CDynamicFXDlg* dlg = g_current;
    UINT where = 0;
    int item = HitTest(point, &where);
    if (dlg && dlg->m_object) {
        if (item < 0) {
            dlg->ClearSelection();
        } else {
            CString text = GetItemText(item, 0);
            int32_t curve = dlg->CurveOfText(text);
            bool checked = GetCheck(item) != FALSE;
            bool active = IsRubberCurveActive(dlg->m_object, curve, 0) != 0;
            if (where & LVHT_ONITEMSTATEICON) {
                if (checked) {
                    dlg->SwitchOff(curve);
                    dlg->ClearSelection();
                } else if (active) {
                    TraceLog("strange1\n");
                } else {
                    dlg->SwitchOn(curve);
                    dlg->SelectCurve(curve, text);
                }
            } else if (where & LVHT_ONITEMLABEL) {
                if (!checked) {
                    if (active) {
                        TraceLog("strange2\n");
                    } else {
                        SetCheck(item, TRUE);
                        dlg->SwitchOn(curve);
                    }
                }
                dlg->RecordUndo();
                dlg->SelectCurve(curve, text);
            }
        }
    }
    // The list's own handling flips a clicked check box.
    CListCtrl::OnLButtonDown(nFlags, point);
}

void CRFXListCtrl::OnLButtonDblClk(UINT, CPoint point) {
    UINT where = 0;
    int item = HitTest(point, &where);
    if (item >= 0 && (where & LVHT_ONITEMSTATEICON))
        SetCheck(item, !GetCheck(item));
}

// --- Active curves ---

BEGIN_MESSAGE_MAP(CRFXActiveListCtrl, CListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CRFXActiveListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    CDynamicFXDlg* dlg = g_current;
    UINT where = 0;
    int item = HitTest(point, &where);
    int32_t curve = kNoCurve;
    if (dlg && dlg->m_object) {
        if (item < 0) {
            dlg->ClearSelection();
        } else {
            CString text = GetItemText(item, 0);
            curve = dlg->CurveOfText(text);
            if (where & LVHT_ONITEMSTATEICON) {
                SetRubberCurvePassive(dlg->m_object, curve);
                DeleteItem(item);
                int other = FindItem(dlg->m_curves, text);
                if (other >= 0)
                    dlg->m_curves.SetCheck(other, FALSE);
                dlg->ClearSelection();
                dlg->RecordUndo();
                RedrawObject(dlg->m_object, dlg->m_arrangement);
                // The item is gone: the list's own handling would flip whichever item took its place.
                return;
            }
            int other = FindItem(dlg->m_curves, text);
            if (other >= 0)
                dlg->m_curves.SetItemState(other, LVIS_SELECTED, LVIS_SELECTED);
            dlg->SelectCurve(curve, text);
        }
        if (curve != kNoCurve)
            if (RubberCurve* rc = FindRubberCurve(dlg->m_object, curve, 0))
                dlg->m_curveFlag.SetCheck((rc->rc_Flags & 1u) ? BST_CHECKED : BST_UNCHECKED);
    }
    CListCtrl::OnLButtonDown(nFlags, point);
}

// --- Value slider ---

BEGIN_MESSAGE_MAP(CRFXSliderCtrl, CSliderCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// Without a selected curve a press tells so and changes nothing; the model keeps no selected
// curve in this edition, so the value operations end here.
void CRFXSliderCtrl::Press(CPoint, bool) {
    if (g_current && g_current->RefuseWithoutSelectedCurve(true))
        return;
}

void CRFXSliderCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!g_current || g_current->RefuseWithoutSelectedCurve(true))
        return;
    m_lastPress = GetTickCount();
    CSliderCtrl::OnLButtonDown(nFlags, point);
}

void CRFXSliderCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    if (!g_current || g_current->RefuseWithoutSelectedCurve(false))
        return;
    CSliderCtrl::OnMouseMove(nFlags, point);
}

void CRFXSliderCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!g_current || g_current->RefuseWithoutSelectedCurve(false))
        return;
    m_dragging = false;
    CSliderCtrl::OnLButtonUp(nFlags, point);
}

// --- The dialog ---

BEGIN_MESSAGE_MAP(CDynamicFXDlg, CDialog)
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_BN_CLICKED(IDC_CLOSE, &CDynamicFXDlg::OnCloseButton)
ON_BN_CLICKED(IDC_MODE_EDIT, &CDynamicFXDlg::OnModeEdit)
ON_BN_CLICKED(IDC_MODE_GESTURE, &CDynamicFXDlg::OnModeGesture)
ON_BN_CLICKED(IDC_CREATE, &CDynamicFXDlg::OnCreateCurve)
ON_BN_CLICKED(IDC_INVERT, &CDynamicFXDlg::OnInvert)
ON_BN_CLICKED(IDC_RESET, &CDynamicFXDlg::OnReset)
ON_BN_CLICKED(IDC_CURVE_FLAG, &CDynamicFXDlg::OnCurveFlag)
ON_BN_CLICKED(IDC_SAVE_PRESET, &CDynamicFXDlg::OnSavePreset)
ON_UPDATE_COMMAND_UI(IDC_SAVE_PRESET, &CDynamicFXDlg::OnUpdateSavePreset)
ON_BN_CLICKED(IDC_LOAD_PRESET, &CDynamicFXDlg::OnLoadPreset)
ON_UPDATE_COMMAND_UI(IDC_LOAD_PRESET, &CDynamicFXDlg::OnUpdateLoadPreset)
ON_EN_KILLFOCUS(IDC_VALUE, &CDynamicFXDlg::OnValueKillFocus)
END_MESSAGE_MAP()

void CDynamicFXDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CURVE_FLAG, m_curveFlag);
    DDX_Control(pDX, IDC_ACTIVE_LIST, m_active);
    DDX_Control(pDX, IDC_SLIDER, m_slider);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_CURVE_LIST, m_curves);
    if (!m_value.m_hWnd && ::GetDlgItem(m_hWnd, IDC_VALUE)) {
        DDX_Control(pDX, IDC_VALUE, m_value);
        m_hasValueEdit = true;
    }
}

BOOL CDynamicFXDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The preset buttons follow the object and the selected curve at idle time.
    AfxAddIdleUpdateControl(this, GetDlgItem(IDC_LOAD_PRESET));
    AfxAddIdleUpdateControl(this, GetDlgItem(IDC_SAVE_PRESET));
    CheckDlgButton(IDC_MODE_EDIT, BST_CHECKED);
    OnModeEdit();
    return TRUE;
}

BOOL CDynamicFXDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_SPACE) {
        // The space bar plays the movie from every control of the dialog (the value edit takes
        // no blanks).
        if (m_arrangement)
            TogglePlayback(m_arrangement, 0);
        return TRUE;
    }
    if (m_hasValueEdit && pMsg->hwnd == m_value.m_hWnd) {
        if (pMsg->message == WM_CHAR) {
            char c = static_cast<char>(pMsg->wParam);
            if (static_cast<unsigned char>(c) >= 0x20 && c != '-' && (c < '0' || c > '9'))
                return TRUE; // only digits, the sign and control characters
        } else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            CommitValue();
            return TRUE;
        } else if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
            RefreshSlider();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDynamicFXDlg::PostNcDestroy() {
    if (g_current == this)
        g_current = nullptr;
    delete this;
}

int32_t CDynamicFXDlg::CurveOfText(const CString& text) const {
    for (int32_t i = 0; i < GetCurveParameterCount(); ++i)
        if (text.CompareNoCase(Row(i).name) == 0)
            return Row(i).number;
    return Row(0).number;
}

int32_t CDynamicFXDlg::SelectedCurve() const {
    return kNoCurve;
}

bool CDynamicFXDlg::RefuseWithoutSelectedCurve(bool tell) const {
    if (SelectedCurve() != kNoCurve && m_object)
        return false;
    if (tell) {
        // Each text is copied before the next is loaded: the loader's answer lasts until its next call.
        const std::string text = LoadResStringDefault(2532, "Aucun des effets dynamiques actifs n'est sélectionné.");
        const std::string caption = LoadResStringDefault(2533, "Éditeur d'effets dynamiques");
        ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_OK);
    }
    return true;
}

void CDynamicFXDlg::FillTree() {
    m_tree.DeleteAllItems();
    for (HTREEITEM& h : m_tree.m_items)
        h = nullptr;
    const bool audio = m_object && (modelwalk::KindOf(m_object) & kAudioKinds);
    const int32_t skipped = !m_object ? 0 : audio ? kVideoCategory : kAudioCategory;
    for (int32_t i = 0; i < kCategoryRows; ++i) {
        const CurveParameterRow& row = Row(i);
        if (skipped && (row.number == skipped || row.parent == skipped))
            continue;
        HTREEITEM parentItem = TVI_ROOT;
        if (row.parent != -1) {
            for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextSiblingItem(h))
                if (m_tree.GetItemText(h).CompareNoCase(Row(FindCurveParameterRow(row.parent)).name) == 0)
                    parentItem = h;
        }
        HTREEITEM item = m_tree.InsertItem(row.name, parentItem, TVI_LAST);
        m_tree.SetItemState(item, StateImage(TRUE), TVIS_STATEIMAGEMASK);
        m_tree.SetItemData(item, static_cast<DWORD_PTR>(row.number));
        m_tree.m_items[i] = item;
        if (parentItem != TVI_ROOT)
            m_tree.Expand(parentItem, TVE_EXPAND);
    }
    HTREEITEM first = m_tree.GetFirstVisibleItem();
    if (first && m_tree.ItemHasChildren(first))
        first = m_tree.GetChildItem(first);
    if (first)
        m_tree.SelectItem(first);
    FillCurveList(first);
}

void CDynamicFXDlg::FillCurveList(HTREEITEM item) {
    m_curves.DeleteAllItems();
    if (!item || m_tree.ItemHasChildren(item))
        return;
    const int32_t category = static_cast<int32_t>(m_tree.GetItemData(item));
    int at = 0;
    for (int32_t i = kCategoryRows; i < GetCurveParameterCount(); ++i) {
        const CurveParameterRow& row = Row(i);
        if (row.parent != category)
            continue;
        int n = m_curves.InsertItem(at++, row.name);
        m_curves.SetCheck(n, m_object && IsRubberCurveActive(m_object, row.number, 0));
    }
}

void CDynamicFXDlg::FillActiveList() {
    m_active.DeleteAllItems();
    if (!m_object)
        return;
    for (int32_t i = kCategoryRows; i < GetCurveParameterCount(); ++i) {
        const CurveParameterRow& row = Row(i);
        if (!IsRubberCurveActive(m_object, row.number, 0))
            continue;
        int n = m_active.InsertItem(std::min(i, m_active.GetItemCount()), row.name);
        m_active.SetCheck(n, TRUE);
    }
}

int32_t CDynamicFXDlg::SliderValue() const {
    return 32767 - m_slider.GetPos();
}

void CDynamicFXDlg::RefreshSlider() {
    const int32_t curve = SelectedCurve();
    if (curve == kNoCurve || !m_object) {
        m_slider.SetPos(0);
    } else {
        int32_t cursor = m_arrangement ? GetCursorPosition(m_arrangement) : 0;
        m_slider.SetPos(32767 - GetRubberValueAt(m_object, cursor, curve));
    }
    if (m_hasValueEdit) {
        char text[16];
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(SliderValue()));
        m_value.SetWindowText(text);
    }
}

void CDynamicFXDlg::ClearSelection() {
    m_curves.SetItemState(-1, 0, LVIS_SELECTED);
    m_active.SetItemState(-1, 0, LVIS_SELECTED);
    SelectCurve(kNoCurve, CString());
}

void CDynamicFXDlg::SelectCurve(int32_t curve, const CString& text) {
    if (curve != kNoCurve) {
        int a = FindItem(m_curves, text), b = FindItem(m_active, text);
        if (a >= 0)
            m_curves.SetItemState(a, LVIS_SELECTED, LVIS_SELECTED);
        if (b >= 0)
            m_active.SetItemState(b, LVIS_SELECTED, LVIS_SELECTED);
    }
    // The model keeps no selected curve in this edition: the box and slider show "none".
    m_curveFlag.SetCheck(BST_UNCHECKED);
    if (m_object)
        RedrawObject(m_object, m_arrangement);
    RefreshSlider();
}

void SetEffectCurveMixerServices(const EffectCurveMixerServices* services) {
    NoteServiceSeam("SetEffectCurveMixerServices", services != nullptr);
    g_mixer = services ? *services : EffectCurveMixerServices{};
    NoteServiceTable("SetEffectCurveMixerServices", &g_mixer);
}

bool RefreshMixerForArrangement(ProjektInfo* arrangement) {
    if (!g_mixer.refreshForArrangement) {
        if (!g_mixerAbsenceLogged)
            TraceLog("effect curves: no mixer is connected, its curves are not refreshed\n");
        g_mixerAbsenceLogged = true;
        return false;
    }
    if (arrangement)
        g_mixer.refreshForArrangement(arrangement);
    return true;
}

void CDynamicFXDlg::SwitchOn(int32_t curve) {
    SetRubberCurveActive(m_object, curve);
    RecordUndo();
    RefreshMixerForArrangement(m_arrangement);
    FillActiveList();
    RedrawObject(m_object, m_arrangement);
}

void CDynamicFXDlg::SwitchOff(int32_t curve) {
    SetRubberCurvePassive(m_object, curve);
    RecordUndo();
    RefreshMixerForArrangement(m_arrangement);
    FillActiveList();
    RedrawObject(m_object, m_arrangement);
}

void CDynamicFXDlg::RecordUndo() {
    if (m_arrangement)
        PushUndoProjekt(m_arrangement);
}

bool CDynamicFXDlg::CommitValue() {
    if (!m_hasValueEdit)
        return false;
    CString text;
    m_value.GetWindowText(text);
    long value = std::strtol(static_cast<const char*>(text), nullptr, 10);
    if (value == SliderValue())
        return false;
    if (value < -32768 || value > 32767) {
        RefreshSlider();
        ShowMessageByID(3605, MB_OK);
        return false;
    }
    // Typed text that is no number reads as 0; without a selected curve it is refused (with the
    // message) and the shown value restored.
    if (RefuseWithoutSelectedCurve(true)) {
        RefreshSlider();
        return false;
    }
    m_slider.Press(CPoint(0, 0), true);
    RefreshSlider();
    return true;
}

void CDynamicFXDlg::OnModeEdit() {
    m_mode = 0;
    SetArrangerMouseMode(kSmartMouseMode);
}

void CDynamicFXDlg::OnModeGesture() {
    if (!IsWindowVisible())
        return;
    m_mode = 1;
    if (MouseModeCommandOfBits(GetEditToolWord()) != kCurveMouseMode)
        SetArrangerMouseMode(kCurveMouseMode);
}

void CDynamicFXDlg::OnCreateCurve() {
    // Needs a selected curve, which the model does not keep in this edition.
}

void CDynamicFXDlg::OnInvert() {}

void CDynamicFXDlg::OnReset() {}

void CDynamicFXDlg::OnCurveFlag() {
    // Applies to the selected curve only; there is none in this edition.
}

void CDynamicFXDlg::OnSavePreset() {
    if (m_object && SelectedCurve() != kNoCurve)
        SaveRubberPresetCommand(m_object, SelectedCurve());
}

void CDynamicFXDlg::OnUpdateSavePreset(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_object && SelectedCurve() != kNoCurve);
}

void CDynamicFXDlg::OnLoadPreset() {
    if (!m_object)
        return;
    LoadRubberPresetCommand(m_object, m_curveFlag.GetCheck() == BST_CHECKED);
    FillTree();
    FillActiveList();
    RefreshSlider();
    RedrawObject(m_object, m_arrangement);
}

void CDynamicFXDlg::OnUpdateLoadPreset(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_object != nullptr);
}

void CDynamicFXDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_ACTIVE || nState == WA_CLICKACTIVE)
        RefreshSlider();
}

void CDynamicFXDlg::CloseDialog() {
    if (m_arrangement)
        IncProjektChangeCount(m_arrangement);
    if (IsWindowVisible())
        SetArrangerMouseMode(kSmartMouseMode);
    if (m_object)
        m_object->ple_Flags &= ~kDialogOpenFlag;
    DestroyWindow();
}

namespace easyfx {

void RegisterDynamicFXTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(CDynamicFXDlg::IDD)))
        return;
    win32::DialogTemplate t;
    t.caption = "Courbes d'effet";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 330;
    t.cy = 200;
    using D = CDynamicFXDlg;
    t.AddItem("Static", "", WS_VISIBLE, D::IDC_HEADING, 6, 4, 318, 10);
    t.AddItem(WC_TREEVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                  TVS_LINESATROOT | TVS_SHOWSELALWAYS, D::IDC_TREE, 6, 18, 100, 150);
    t.AddItem(WC_LISTVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS,
              D::IDC_CURVE_LIST, 110, 18, 100, 150);
    t.AddItem(WC_LISTVIEWA, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS,
              D::IDC_ACTIVE_LIST, 214, 18, 80, 150);
    t.AddItem(TRACKBAR_CLASSA, "", WS_VISIBLE | WS_TABSTOP | TBS_VERT, D::IDC_SLIDER, 298, 18, 26, 134);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, D::IDC_VALUE, 294, 156, 32, 12);
    t.AddItem("Button", "Éditer", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, D::IDC_MODE_EDIT, 6,
              172, 50, 10);
    t.AddItem("Button", "Geste", WS_VISIBLE | BS_AUTORADIOBUTTON, D::IDC_MODE_GESTURE, 6, 184, 50, 10);
    t.AddItem("Button", "Courbe fixe", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, D::IDC_CURVE_FLAG,
              60, 172, 60, 10);
    t.AddItem("Button", "Créer...", WS_VISIBLE | WS_TABSTOP, D::IDC_CREATE, 124, 170, 46, 13);
    t.AddItem("Button", "Inverser", WS_VISIBLE | WS_TABSTOP, D::IDC_INVERT, 172, 170, 46, 13);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, D::IDC_RESET, 220, 170, 50, 13);
    t.AddItem("Button", "Enregistrer...", WS_VISIBLE | WS_TABSTOP, D::IDC_SAVE_PRESET, 124, 185, 60, 13);
    t.AddItem("Button", "Charger...", WS_VISIBLE | WS_TABSTOP, D::IDC_LOAD_PRESET, 186, 185, 60, 13);
    t.AddItem("Button", "Fermer", WS_VISIBLE | WS_TABSTOP, D::IDC_CLOSE, 274, 185, 50, 13);
    win32::RegisterDialogTemplate(CDynamicFXDlg::IDD, t);
}

void CloseEffectCurvesDialog() {
    if (!g_current)
        return;
    if (g_current->m_object)
        g_current->m_object->ple_Flags &= ~CDynamicFXDlg::kDialogOpenFlag;
    g_current->SendMessage(WM_CLOSE);
}

void OpenEffectCurvesDialog(PlayListEntry* object, CWnd* mainWindow) {
    ProjektInfo* arrangement = GetCurrentArrangement();
    CWnd* main = mainWindow ? mainWindow : AfxGetMainWnd();
    if (!arrangement || !object || !main || !main->m_hWnd)
        return;
    CloseEffectCurvesDialog();
    if (modelwalk::KindOf(object) & kSkippedKind)
        return;
    RegisterDynamicFXTemplate();
    auto* dlg = new CDynamicFXDlg;
    dlg->m_arrangement = arrangement;
    dlg->m_object = object;
    dlg->m_boundKind = 1;
    g_current = dlg;
    if (!dlg->Create(CDynamicFXDlg::IDD, main)) {
        if (g_current == dlg)
            g_current = nullptr;
        delete dlg;
        return;
    }
    object->ple_Flags |= CDynamicFXDlg::kDialogOpenFlag;
    const char* name = object->ple_Name[0] ? object->ple_Name : object->ple_SourceFileName;
    char heading[320];
    std::snprintf(heading, sizeof(heading), LoadResStringDefault(1960, "%s"), name);
    dlg->SetDlgItemText(CDynamicFXDlg::IDC_HEADING, heading);
    dlg->m_curves.SetExtendedStyle(dlg->m_curves.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    dlg->m_active.SetExtendedStyle(dlg->m_active.GetExtendedStyle() | LVS_EX_CHECKBOXES);
    dlg->FillTree();
    dlg->FillActiveList();
    dlg->m_slider.SetRange(0, 65535, FALSE);
    dlg->RefreshSlider();
    CRect mainRect, rect;
    main->GetWindowRect(&mainRect);
    dlg->GetWindowRect(&rect);
    dlg->SetWindowPos(nullptr, mainRect.right - rect.Width(), 0, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
}

void OnCurveObjectGone(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!g_current)
        return;
    if ((!arrangement || arrangement == g_current->m_arrangement) && (!object || object == g_current->m_object))
        CloseEffectCurvesDialog();
}

void OnCurveObjectSwitched(PlayListEntry* object) {
    if (g_current && object && g_current->m_object != object)
        OpenEffectCurvesDialog(object, g_current->GetParent());
}

void SetCurveDialogMode(bool gesture) {
    if (!g_current)
        return;
    if (g_current->IsWindowVisible()) {
        g_current->CheckDlgButton(CDynamicFXDlg::IDC_MODE_GESTURE, gesture ? BST_CHECKED : BST_UNCHECKED);
        g_current->CheckDlgButton(CDynamicFXDlg::IDC_MODE_EDIT, gesture ? BST_UNCHECKED : BST_CHECKED);
        g_current->m_mode = gesture ? 1 : 0;
    } else {
        g_current->m_mode = 0;
    }
}

bool IsCurveDialogOnEffectSet(int32_t) {
    return false;
}

CDynamicFXDlg* CurrentCurveDialog() {
    return g_current;
}

} // namespace easyfx
