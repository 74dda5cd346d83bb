// The style wizard's effect tuning dialog.
#include "wizards/EffectTuningDlg.h"

#include "model/ModelWalk.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

// Lets the user choose which effects of a video style are active at a given intensity.
// FillEffectList brings the list in line with the fader: it adds entries whose range has come to
// include the intensity and removes those it has left. ReadEffectChecks goes the other way and
// carries the ticks into the entries' flags. A fader move therefore runs the second before the
// first, so that ticks survive the refill. The flags are saved in OnInitDialog before the first
// fill, and OnCancel writes them back.
BEGIN_MESSAGE_MAP(CEffectTuningDlg, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_ET_SELECT_ALL, &CEffectTuningDlg::OnSelectAll)
ON_BN_CLICKED(IDC_ET_SELECT_NONE, &CEffectTuningDlg::OnSelectNone)
ON_WM_DESTROY()
ON_MESSAGE(WM_LEGACY_FADER_CHANGED, &CEffectTuningDlg::OnLegacyFaderChanged)
END_MESSAGE_MAP()

namespace {

// The scene row is recognised by this text alone, when it is inserted as well as when its tick is
// read, so both must take it from here. A missing or empty string resource gives the fixed text.
CString SceneItemText() {
    CString text;
    if (!text.LoadString(IDS_ET_SCENE_ITEM) || text.IsEmpty())
        text = "Reconnaître et créer des scènes";
    return text;
}

} // namespace

CEffectTuningDlg::CEffectTuningDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_EFFECT_TUNING, parent) {}

void CEffectTuningDlg::RegisterTemplate() {
    // One registration serves all later dialogs of the process. The template holds just the list;
    // the fader, looked up by IDC_ET_INTENSITY, is not in it.
    static bool done = false;
    if (done)
        return;
    done = true;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.caption = "Paramètres avancés";
    t.cx = 260; // 390 × 376 pixels
    t.cy = 231;
    t.AddItem(WC_LISTVIEWA, "",
              WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
              IDC_ET_LIST, 7, 31, 247, 127);
    win32::RegisterDialogTemplate(IDD_EFFECT_TUNING, t);
}

// Null when the control does not exist or is not a CWOX_Fader, so callers test the result.
CWOX_Fader* CEffectTuningDlg::Fader() const {
    return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_ET_INTENSITY)));
}

BOOL CEffectTuningDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_VSW_SLIDER_EFFECT_INTENSITY", IDC_ET_INTENSITY);
    const bool skinned = LoadDialogDescription("CEffectTuningDlg.ini") &&
                         SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    if (!m_list.GetSafeHwnd())
        m_list.SubclassDlgItem(IDC_ET_LIST, this);
    if (!skinned)
        return TRUE; // the list stays empty; "OK" and "Annuler" still work
    m_list.SetColours(RGB(239, 238, 244), RGB(239, 238, 244), RGB(112, 124, 138));
    CWOX_Fader* fader = Fader();
    if (fader) {
        // Range and middle position are set before the dialog becomes a listener and so cause no
        // notification to it.
        fader->SetRange(0, 100, 50);
        fader->SetPos(50, false, false);
        fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
    }
    m_list.EnableCheckBoxes(true);
    m_list.MakeSingleColumn();
    // The list is filled once below; the fader's notification refreshes it only from then on.
    if (fader)
        fader->SetPosEx(m_intensity, true, false);
    // Taken before the first fill, which already changes the flags.
    if (m_style)
        for (auto* e = CountedListFirst<VideoStyleEffect>(m_style->vs_Entries); e; e = CountedListNext(e))
            e->ve_SavedFlags = e->ve_Flags;
    // Mode 0 puts the scene detection row at the top of the list; any other value leaves it out.
    m_listMode = m_sceneOption ? 0 : 2;
    FillEffectList(true);
    m_filled = true;
    return TRUE;
}

void CEffectTuningDlg::FillEffectList(bool initial) {
    UpdateData(TRUE);
    if (initial && m_listMode == 0) {
        m_list.InsertItem(0, SceneItemText());
        m_list.SetCheck(0, m_sceneDetection != 0);
    }
    if (!m_style)
        return;
    if (CWOX_Fader* fader = Fader())
        m_intensity = fader->GetCurvedPos();
    for (auto* e = CountedListFirst<VideoStyleEffect>(m_style->vs_Entries); e; e = CountedListNext(e)) {
        // Both bounds belong to the range: an entry of 20 to 60 is listed at 60 and dropped at 61.
        // Entries of type STYLE_TYPE_CUT are not listed at any intensity.
        if (m_intensity < e->ve_MinVal || m_intensity > e->ve_MaxVal || e->ve_Type == STYLE_TYPE_CUT) {
            if (e->ve_Flags & STYLE_ENTRY_WAS_IN_RANGE) {
                const int item = m_list.FindItemByText(e->ve_Name);
                if (item >= 0)
                    m_list.DeleteItem(item);
            }
            // With WAS_IN_RANGE gone, the entry counts as fresh when the intensity comes back, and
            // is then ticked again even if the user had unticked it.
            e->ve_Flags &= ~(STYLE_ENTRY_IN_RANGE | STYLE_ENTRY_ACTIVE | STYLE_ENTRY_WAS_IN_RANGE);
            continue;
        }
        const bool fresh = !(e->ve_Flags & STYLE_ENTRY_WAS_IN_RANGE);
        int item = -1;
        // On the first fill the list is empty, so entries that kept WAS_IN_RANGE from an earlier
        // dialog need a row too. Their ACTIVE flag is kept, while a fresh entry is switched on.
        if (fresh || initial)
            item = m_list.AppendItem(e->ve_Name);
        if (fresh)
            e->ve_Flags |= STYLE_ENTRY_ACTIVE;
        // An entry that was in range before already has its row, which is found by name.
        if (item < 0)
            item = m_list.FindItemByText(e->ve_Name);
        if (item >= 0)
            m_list.SetCheck(item, (e->ve_Flags & STYLE_ENTRY_ACTIVE) != 0);
        e->ve_Flags |= STYLE_ENTRY_IN_RANGE | STYLE_ENTRY_WAS_IN_RANGE;
    }
}

// Entries without a row keep their flags, and without a scene row m_sceneDetection keeps its
// value.
void CEffectTuningDlg::ReadEffectChecks() {
    UpdateData(TRUE);
    const int scene = m_list.FindItemByText(SceneItemText());
    if (scene >= 0)
        m_sceneDetection = m_list.GetCheck(scene) ? 1 : 0;
    if (!m_style)
        return;
    bool firstSeen = false, lastSeen = false;
    for (auto* e = CountedListFirst<VideoStyleEffect>(m_style->vs_Entries); e; e = CountedListNext(e)) {
        const int item = m_list.FindItemByText(e->ve_Name);
        if (item >= 0) {
            if (m_list.GetCheck(item))
                e->ve_Flags |= STYLE_ENTRY_ACTIVE;
            else
                e->ve_Flags &= ~STYLE_ENTRY_ACTIVE;
        }
        // The first entry marked FIRST and the first one marked LAST decide the two results. When
        // the style has none, the old value stays.
        if ((e->ve_Flags & STYLE_ENTRY_FIRST) && !firstSeen) {
            firstSeen = true;
            m_firstActive = (e->ve_Flags & STYLE_ENTRY_ACTIVE) ? 1 : 0;
        } else if ((e->ve_Flags & STYLE_ENTRY_LAST) && !lastSeen) {
            lastSeen = true;
            m_lastActive = (e->ve_Flags & STYLE_ENTRY_ACTIVE) ? 1 : 0;
        }
    }
}

// Runs over all rows, so the scene detection row is switched as well, and then passes the ticks on
// to the flags at once.
void CEffectTuningDlg::CheckAll(bool on) {
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        m_list.SetCheck(i, on);
    ReadEffectChecks();
}

void CEffectTuningDlg::OnSelectAll() {
    CheckAll(true);
}

void CEffectTuningDlg::OnSelectNone() {
    CheckAll(false);
}

void CEffectTuningDlg::OnFaderPositionChanged(const CWOX_Sender&, long, bool) {
    // Notifications that arrive during OnInitDialog are ignored, as the list is not ready until
    // m_filled is set.
    if (m_filled) {
        ReadEffectChecks(); // what the user ticked stays ticked while it stays in range
        FillEffectList(false);
    }
}

LRESULT CEffectTuningDlg::OnLegacyFaderChanged(WPARAM, LPARAM) {
    if (m_filled)
        FillEffectList(false);
    return 0;
}

void CEffectTuningDlg::OnOK() {
    if (m_style)
        for (auto* e = CountedListFirst<VideoStyleEffect>(m_style->vs_Entries); e; e = CountedListNext(e))
            e->ve_SavedFlags = e->ve_Flags;
    // List and fader are read before the base class ends the dialog.
    ReadEffectChecks();
    if (CWOX_Fader* fader = Fader())
        m_intensity = fader->GetCurvedPos();
    CWOXRuvi_BeautyDialog::OnOK();
}

void CEffectTuningDlg::OnCancel() {
    if (m_style)
        for (auto* e = CountedListFirst<VideoStyleEffect>(m_style->vs_Entries); e; e = CountedListNext(e))
            e->ve_Flags = e->ve_SavedFlags;
    CWOXRuvi_BeautyDialog::OnCancel();
}

void CEffectTuningDlg::OnDestroy() {
    // The fader holds a pointer to this dialog, so the dialog takes itself off the listener list
    // while the fader can still be found.
    if (CWOX_Fader* fader = Fader())
        fader->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    // Detaches the list object from its window, so that OnInitDialog can attach it to a new one.
    if (m_list.GetSafeHwnd())
        m_list.UnsubclassWindow();
    CWOXRuvi_BeautyDialog::OnDestroy();
}
