// The object length dialog.
#include "objects/ObjectLengthDlg.h"

#include "core/TextHelpers.h"
#include "model/Markers.h"
#include "model/PlayListEntry.h"
#include "model/Snapping.h"
#include "model/records/ProjektInfo.h"

#include <win32/dialog.h>

#include <algorithm>

using namespace objectlength;

namespace {

// Edits one length through a time-code field and a slider that are kept in step, then applies it
// to one object or to many. The field holds the value; OnEditChanged carries it to the slider,
// OnFaderPositionChanged carries slider moves back, and m_syncing keeps each from setting off the
// other. m_mode decides whether the picture or the crossfade functions are called. OnOK,
// OnApplyToAll and OnCancel all leave through Close, which ends the modal loop or destroys the
// window.
constexpr char kSkinFile[] = "CObjectLengthDlg.ini";
constexpr char kCaptionFont[] = "woxgui4_0_caption";

void RegisterLengthTemplate() {
    // The template is built in code and registered once; later dialogs find it and skip the work.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_OBJECT_LENGTH)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Durée d'affichage de la photo actuelle";
    t.cx = 230;
    t.cy = 104;
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_OBJECT_LENGTH_EDIT, 10, 22,
              80, 14);
    t.AddItem("Static", "s", WS_VISIBLE, IDC_OBJECT_LENGTH_UNIT, 94, 25, 12, 10);
    t.AddItem("Button", "Appliquer entre les marqueurs de début et de fin", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_OBJECT_LENGTH_BETWEEN_MARKERS, 10, 62, 210, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 10, 82, 60, 14);
    t.AddItem("Button", "Appliquer à tous", WS_VISIBLE | WS_TABSTOP, IDC_OBJECT_LENGTH_APPLY_ALL, 80, 82, 70, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 160, 82, 60, 14);
    win32::RegisterDialogTemplate(IDD_OBJECT_LENGTH, t);
}

} // namespace

BEGIN_MESSAGE_MAP(CObjectLengthDlg, CObjectPrevNextDialog)
ON_WM_DESTROY()
ON_EN_CHANGE(IDC_OBJECT_LENGTH_EDIT, &CObjectLengthDlg::OnEditChanged)
ON_EN_KILLFOCUS(IDC_OBJECT_LENGTH_EDIT, &CObjectLengthDlg::OnEditChanged)
ON_BN_CLICKED(IDC_OBJECT_LENGTH_APPLY_ALL, &CObjectLengthDlg::OnApplyToAll)
END_MESSAGE_MAP()

CObjectLengthDlg::CObjectLengthDlg(Mode mode, CWnd* parent)
    : CObjectPrevNextDialog(IDD_OBJECT_LENGTH, parent), m_mode(mode) {
    // Registered in the constructor so that the template exists before the window is created from
    // it.
    RegisterLengthTemplate();
}

CObjectLengthDlg::~CObjectLengthDlg() = default;

INT_PTR CObjectLengthDlg::DoModal() {
    // Close and PostNcDestroy go by this flag. A dialog that never ran through DoModal deletes
    // itself, so it must have been created with new.
    m_modal = true;
    return CObjectPrevNextDialog::DoModal();
}

void CObjectLengthDlg::OnDestroy() {
    // The fader must not keep a pointer to this dialog once the window goes. With m_fader null,
    // late edit notifications such as a focus loss return at once.
    if (m_fader)
        m_fader->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    m_fader = nullptr;
    CObjectPrevNextDialog::OnDestroy();
}

void CObjectLengthDlg::DoDataExchange(CDataExchange* dx) {
    CObjectPrevNextDialog::DoDataExchange(dx);
    // MFC runs the data exchange on every UpdateData, but a control may be subclassed only once,
    // hence the test for an existing handle.
    if (!m_edit.GetSafeHwnd() && GetDlgItem(IDC_OBJECT_LENGTH_EDIT))
        m_edit.SubclassDlgItem(IDC_OBJECT_LENGTH_EDIT, this);
}

BOOL CObjectLengthDlg::OnInitDialog() {
    CObjectPrevNextDialog::OnInitDialog();
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    // A rate of 0 makes MakeBreakpoints take the default rate.
    m_breakpoints = MakeBreakpoints(a ? a->pi_Periods : 0);
    int64_t length = o ? int64_t{o->ple_EndZeit} - o->ple_StartZeit : 0;
    if (m_mode == kCrossfadeLength) {
        SetWindowText(LoadResText(IDS_OBJECT_LENGTH_CROSSFADE_CAPTION).c_str());
        length = GetObjectCrossfadeLength(a, o);
    }
    // The length shown at the start is capped at 20 seconds, 960000 samples at a rate of 48000.
    length = std::min<int64_t>(length, int64_t{20} * m_breakpoints.rate);
    // Escape and Return in the length are the dialog's (Annuler, OK), not the field's own.
    m_edit.Init(a, length, SMPTE_FLAG_SHORT | SMPTE_FLAG_NO_UNITS | SMPTE_FLAG_DIALOG_KEYS, nullptr);
    RegisterControl("IDC_SLIDER_LENGTH", IDC_OBJECT_LENGTH_SLIDER);
    RegisterControl("IDC_EDIT_OBJECT_LENGTH", IDC_OBJECT_LENGTH_EDIT, &m_edit);
    // Without the description or the fader, m_fader stays null and the dialog works with the edit
    // alone; both sync handlers then do nothing.
    if (LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE)) {
        SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont);
        m_fader = DYNAMIC_DOWNCAST(CWOX_Fader,
                                   CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_OBJECT_LENGTH_SLIDER)));
        if (m_fader) {
            m_fader->SetRange(m_sliderMin, m_sliderMax, m_sliderMin);
            // Set before the dialog is added as a listener, so the first position does not come
            // back through OnFaderPositionChanged and rewrite the edit.
            m_fader->SetPos(LengthToPosition(m_breakpoints, length), false, false);
            m_fader->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            // Brings a starting length at or below the minimum into range. At 48000, a length of 0
            // is clamped to 1920, which is slider position 4, and that position writes 1920 into
            // the edit.
            OnEditChanged();
        }
    }
    // FALSE keeps Windows from setting the default focus.
    return FALSE;
}

int64_t CObjectLengthDlg::GetLength() {
    return m_edit.GetSafeHwnd() ? m_edit.GetPosition() : 0;
}

void CObjectLengthDlg::OnEditChanged() {
    // Writing into the edit raises a change notification that arrives here again; m_syncing stops
    // that round trip.
    if (!m_fader || m_syncing)
        return;
    const int64_t minimum = MinimumLength(m_breakpoints);
    const int64_t typed = GetLength();
    const int i = SegmentOfLength(m_breakpoints, typed);
    if (i < 0)
        return; // beyond an hour: the slider stays
    const int64_t upper = m_breakpoints.length[i + 1];
    // The clamp needs minimum <= upper. That holds because the smallest upper end is one second
    // and the minimum a twenty-fifth of it.
    m_fader->SetPos(LengthToPosition(m_breakpoints, std::clamp(typed, minimum, upper)), false, false);
    if (typed <= minimum || typed > upper) {
        m_syncing = true;
        m_edit.SetPosition(PositionToLength(m_breakpoints, m_fader->GetPos()));
        m_syncing = false;
    }
}

// The slider's length replaces the text in the edit; a curved position of 800 writes one minute.
// m_syncing is set around the write so that the resulting change notification does not move the
// slider the user is dragging.
void CObjectLengthDlg::OnFaderPositionChanged(const CWOX_Sender&, long, bool) {
    if (!m_fader || m_syncing)
        return;
    m_syncing = true;
    m_edit.SetPosition(PositionToLength(m_breakpoints, m_fader->GetCurvedPos()));
    m_syncing = false;
}

int32_t CObjectLengthDlg::SnappedLength(uint32_t request) {
    // Limited to the 32-bit range before the cast, which would otherwise change a larger value.
    const int64_t length = std::clamp<int64_t>(GetLength(), 0, INT32_MAX);
    return SnapPositionToGrid(m_prevNext.arrangement, static_cast<int32_t>(length), 0.5, request);
}

void CObjectLengthDlg::OnOK() {
    ProjektInfo* a = m_prevNext.arrangement;
    // Without an arrangement nothing is applied and the dialog stays open.
    if (!a)
        return;
    const int32_t length = static_cast<int32_t>(std::clamp<int64_t>(GetLength(), 0, INT32_MAX));
    // The selection takes the same length: the edit is read once.
    m_okLength = length;
    const bool betweenMarkers = IsDlgButtonChecked(IDC_OBJECT_LENGTH_BETWEEN_MARKERS) == BST_CHECKED;
    if (betweenMarkers) {
        // Only the marker variant snaps the length to the grid; the current object alone takes the
        // typed length as it is.
        const int32_t snapped = SnappedLength(0);
        const int32_t from = GetRangeStartPos(a), to = GetRangeEndPos(a);
        if (m_mode == kCrossfadeLength)
            SetCrossfadeLengthBetweenMarkers(a, snapped, from, to);
        else
            SetPictureLengthBetweenMarkers(a, snapped, from, to);
    } else if (m_mode == kCrossfadeLength) {
        SetObjectCrossfadeLength(a, m_prevNext.current, length, 1);
    } else {
        ChangePLELength(a, m_prevNext.current, length, 1, 0);
    }
    Close(true);
}

// Ignores the marker checkbox and the current object: the objects of the first track take the
// snapped length. Without an arrangement the dialog just closes.
void CObjectLengthDlg::OnApplyToAll() {
    if (ProjektInfo* a = m_prevNext.arrangement) {
        const int32_t snapped = SnappedLength(6);
        if (m_mode == kCrossfadeLength)
            SetAllCrossfadeLengths(a, snapped);
        else
            SetAllPictureLengths(a, snapped);
    }
    // Nothing is left for OK's question.
    m_prevNext.selection.clear();
    Close(true);
}

void CObjectLengthDlg::ApplyToObject(PlayListEntry* other) {
    // m_okLength is -1 until OK has been pressed; up to then the edit's present value is used.
    const int32_t length =
        m_okLength >= 0 ? m_okLength : static_cast<int32_t>(std::clamp<int64_t>(GetLength(), 0, INT32_MAX));
    if (m_mode == kCrossfadeLength)
        SetObjectCrossfadeLength(m_prevNext.arrangement, other, length, 1);
    else
        ChangePLELength(m_prevNext.arrangement, other, length, 1, 0);
}

void CObjectLengthDlg::OnCancel() {
    Close(false);
}

void CObjectLengthDlg::Close(bool ok) {
    // The mark is removed on every way out, and first, because the dialog may no longer exist
    // after the branch below.
    if (m_prevNext.current)
        m_prevNext.current->ple_EditFlags &= ~PLE_EDIT_LENGTH_DIALOG;
    if (!m_modal) {
        // For a modeless dialog this leads to PostNcDestroy and delete this, so no member may be
        // touched afterwards.
        DestroyWindow();
        return;
    }
    if (ok)
        CObjectPrevNextDialog::OnOK();
    else
        CObjectPrevNextDialog::OnCancel();
}

void CObjectLengthDlg::PostNcDestroy() {
    CObjectPrevNextDialog::PostNcDestroy();
    // Must stay the last step. A modal dialog belongs to its caller, as the local one in
    // RunLengthDialog does, and is not deleted here.
    if (!m_modal)
        delete this;
}

namespace {

bool RunLengthDialog(ProjektInfo* arrangement, PlayListEntry* object, CObjectLengthDlg::Mode mode, uint32_t kinds,
                     uint32_t flags) {
    CObjectLengthDlg dialog(mode);
    dialog.InitPrevNext(arrangement, object, kinds, flags, nullptr);
    dialog.DoModal();
    // True means that the dialog ran; it says nothing about OK or Cancel.
    return true;
}

} // namespace

bool OpenObjectLengthDialog(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object || !object->ple_Sample || !(object->ple_Sample->si_Flags & SI_PICTURE))
        return false;
    return RunLengthDialog(arrangement, object, CObjectLengthDlg::kPhotoLength, OBJECT_LENGTH_PICTURE_KINDS,
                           PREVNEXT_UNDO_MODE | PREVNEXT_MULTI_MODE);
}

bool OpenTransitionLengthDialog(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object)
        return false;
    // Unlike the photo dialog, this one is opened without PREVNEXT_MULTI_MODE.
    return RunLengthDialog(arrangement, object, CObjectLengthDlg::kCrossfadeLength, OBJECT_LENGTH_VISUAL_KINDS,
                           PREVNEXT_UNDO_MODE);
}
