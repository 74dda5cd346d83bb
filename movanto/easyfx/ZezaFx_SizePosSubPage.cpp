// The size and position page.
#include "easyfx/ZezaFx_SizePosSubPage.h"

#include "audio/TransportCommands.h"
#include "audio/TransportState.h"
#include "core/TextHelpers.h"
#include "easyfx/EffectItems.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/EffectPointsServices.h"
#include "model/records/ProjektInfo.h"
#include "video/CPosSizeValues.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"

#include <win32/dialog.h>

namespace {

const char kSkin[] = "CZezaFx_SizePosSubPage.ini";

using P = CZezaFx_SizePosSubPage;
// Both arrays and m_edits share one order: left, top, width, height. LoadSkin pairs them by index
// and RefreshEdits writes by the same index, so they have to change together.
constexpr UINT kEditIds[4] = {P::IDC_EDIT_LEFT, P::IDC_EDIT_TOP, P::IDC_EDIT_WIDTH, P::IDC_EDIT_HEIGHT};
constexpr const char* kEditNames[4] = {"IDC_EASYFXSP_EDIT_L", "IDC_EASYFXSP_EDIT_T", "IDC_EASYFXSP_EDIT_W",
                                       "IDC_EASYFXSP_EDIT_H"};
constexpr EffectParamId kPageParameters[] = {RFX_X_POSITION, RFX_Y_POSITION, RFX_WIDTH, RFX_HEIGHT};
// The width and height edits keep the edited dimension when proportions are kept.
constexpr uint32_t kFitWidth = 82, kFitHeight = 83;

bool g_keyingSizePos = false; // GUI thread only

// Does nothing when the id already has a template. The four number edits are absent here; LoadSkin
// registers them under their skin names.
void RegisterSizePosTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_SIZEPOS)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 190;
    t.AddItem("Static", "Position && taille", WS_VISIBLE, 8973, 6, 2, 100, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, P::IDC_RESET, 196, 2, 60, 12);
    t.AddItem("Static", "Valeurs en", WS_VISIBLE, 8712, 6, 18, 40, 10);
    t.AddItem("Button", "pixels", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
              P::IDC_UNITS_PIXELS, 50, 18, 40, 10);
    t.AddItem("Button", "%", WS_VISIBLE | BS_AUTORADIOBUTTON, P::IDC_UNITS_PERCENT, 94, 18, 30, 10);
    t.AddItem("Static", "Position", WS_VISIBLE, 8714, 6, 34, 60, 10);
    t.AddItem("Static", "Taille", WS_VISIBLE, 8715, 130, 34, 60, 10);
    t.AddItem("Static", "Gauche", WS_VISIBLE, 8716, 6, 48, 40, 10);
    t.AddItem("Static", "Haut", WS_VISIBLE, 8717, 6, 64, 40, 10);
    t.AddItem("Static", "Largeur", WS_VISIBLE, 8718, 130, 48, 40, 10);
    t.AddItem("Static", "Hauteur", WS_VISIBLE, 8785, 130, 64, 40, 10);
    t.AddItem("Button", "Conserver les proportions", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              P::IDC_KEEP_PROPORTIONS, 6, 84, 120, 10);
    t.AddItem("Button", "Centrer", WS_VISIBLE | WS_TABSTOP, P::IDC_CENTRE, 6, 100, 60, 12);
    t.AddItem("Button", "Agrandir", WS_VISIBLE | WS_TABSTOP, P::IDC_ENLARGE, 70, 100, 60, 12);
    t.AddItem("Button", "Rétablir taille originale", WS_VISIBLE | WS_TABSTOP, P::IDC_SOURCE_SIZE, 134, 100,
              100, 12);
    // Preview and Edit lie on the same spot and just Edit starts visible. OnCommand treats both
    // ids alike and decides by m_editing.
    t.AddItem("Button", "Aperçu", WS_TABSTOP, P::IDC_PREVIEW, 196, 170, 60, 12);
    t.AddItem("Button", "Éditer", WS_VISIBLE | WS_TABSTOP, P::IDC_EDIT, 196, 170, 60, 12);
    t.AddItem("Static", "", WS_VISIBLE, 9225, 6, 170, 10, 10);
    t.AddItem("Static", "", WS_VISIBLE, 7047, 20, 170, 10, 10);
    win32::RegisterDialogTemplate(IDD_EASYFX_SIZEPOS, t);
}

bool ShiftHeld() {
    return (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool IsArrow(WPARAM key) {
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

} // namespace

IMPLEMENT_DYNAMIC(CZezaFx_SizePosSubPage, CZezaFx_GeometryPage)

BEGIN_MESSAGE_MAP(CZezaFx_SizePosSubPage, CZezaFx_GeometryPage)
ON_MESSAGE(WM_EASYFX_VALUE_TYPED, &CZezaFx_SizePosSubPage::OnValueTypedMessage)
END_MESSAGE_MAP()

CZezaFx_SizePosSubPage::CZezaFx_SizePosSubPage()
    : CZezaFx_GeometryPage(IDD_EASYFX_SIZEPOS, IDC_PREVIEW, IDC_EDIT, false) {
    RegisterSizePosTemplate();
}

bool& CZezaFx_SizePosSubPage::KeyframeGuard() {
    return g_keyingSizePos;
}

bool CZezaFx_SizePosSubPage::LoadSkin() {
    for (int i = 0; i < 4; ++i)
        RegisterControl(kEditNames[i], int(kEditIds[i]), &m_edits[i]);
    return LoadEasyFxDescription(*this, kSkin, true);
}

BOOL CZezaFx_SizePosSubPage::OnInitDialog() {
    const BOOL result = CZezaFx_GeometryPage::OnInitDialog();
    // The box and m_sizePos are set together, because a rectangle is written by the setting in
    // m_sizePos and not by the box.
    CheckDlgButton(IDC_KEEP_PROPORTIONS, BST_CHECKED);
    KeepProportions(true);
    RefreshControls();
    return result;
}

void CZezaFx_SizePosSubPage::InitGeometryControls() {
    m_geometryEffectIds = {RFX_X_POSITION, RFX_Y_POSITION, RFX_WIDTH, RFX_HEIGHT};
}

// A control's id doubles as the id of its tip text, except for the proportions box and Reset. An
// empty text is reported as false.
bool CZezaFx_SizePosSubPage::GetToolTipText(std::string& text, UINT controlId) {
    text = LoadResText(controlId == IDC_KEEP_PROPORTIONS ? 7263u
                       : controlId == IDC_RESET          ? UINT(IDS_EASYFX_RESET_TIP)
                                                         : controlId);
    return !text.empty();
}

void CZezaFx_SizePosSubPage::TakePageOptions() {
    if (GetSafeHwnd())
        KeepProportions(IsDlgButtonChecked(IDC_KEEP_PROPORTIONS) == BST_CHECKED);
}

void CZezaFx_SizePosSubPage::KeepProportions(bool keep) {
    m_sizePos.SetKeepAspect(keep);
}

// Runs the base class's step with m_inTrackerStep raised. RefreshControls calls made meanwhile
// just set m_refreshPending, and one real refresh follows: four announced values cost one refresh,
// not four, and a step that announced nothing costs none.
bool CZezaFx_SizePosSubPage::OnTracking(int handle, const Quadrangle& before, Quadrangle* dragged,
                                        bool firstStep) {
    m_inTrackerStep = true;
    const bool handled = CZezaFx_GeometryPage::OnTracking(handle, before, dragged, firstStep);
    m_inTrackerStep = false;
    if (m_refreshPending) {
        m_refreshPending = false;
        // As the step's own writes refreshed them: the tracker keeps the quadrangle it is dragging.
        const bool writing = m_writingFromTracker;
        // RefreshEdits skips UpdateTracker while this is set. The former value is put back instead
        // of false, so a caller that had raised it still finds it raised.
        m_writingFromTracker = true;
        RefreshControls();
        m_writingFromTracker = writing;
    }
    return handled;
}

void CZezaFx_SizePosSubPage::RefreshControls() {
    // The step's writes each announce themselves: the controls show where the step ends.
    if (m_inTrackerStep) {
        m_refreshPending = true;
        return;
    }
    if (GetSafeHwnd()) {
        // Reset is missing from the list below, so it is enabled or greyed here while the listed
        // controls go through ShowControls.
        const bool usable = Applicable();
        if (CWnd* reset = GetDlgItem(IDC_RESET))
            reset->EnableWindow(usable);
        ShowControls({8755, 8758, 8723, 8724, 8730, 8711, 8710, 8719, 8720, 8721, 8722,
                      8708, 8712, 8714, 8715, 8716, 8717, 8718, 8785, 9225, 7047},
                     usable);
        // Only a state that differs is set: a drag step refreshes the page and changes none of them.
        const auto check = [this](UINT id, UINT state) {
            if (IsDlgButtonChecked(id) != state)
                CheckDlgButton(id, state);
        };
        check(IDC_UNITS_PIXELS, m_units == SIZEPOS_UNITS_FRAME ? BST_CHECKED : BST_UNCHECKED);
        check(IDC_UNITS_PERCENT, m_units == SIZEPOS_UNITS_PERCENT ? BST_CHECKED : BST_UNCHECKED);
        if (m_sizePos.GetKeepAspect())
            check(IDC_KEEP_PROPORTIONS, BST_CHECKED);
    }
    RefreshEdits();
    CZezaFx_GeometryPage::RefreshControls();
}

// Shows the rectangle at the edit position in the chosen units. Without an object or arrangement
// it stays zero and the edits show 0.
void CZezaFx_SizePosSubPage::RefreshEdits() {
    RECT r{};
    if (m_object && m_arrangement) {
        BindAt(EditPosition());
        r = m_sizePos.GetDstRect(m_units, m_units);
    }
    if (m_edits[0].GetSafeHwnd()) {
        m_edits[0].SetValue(r.left, false);
        m_edits[1].SetValue(r.top, false);
        m_edits[2].SetValue(r.right - r.left, false);
        m_edits[3].SetValue(r.bottom - r.top, false);
    }
    if (!m_writingFromTracker)
        UpdateTracker(EditPosition());
}

void CZezaFx_SizePosSubPage::OnEditValue(UINT editId, int32_t value) {
    if (!m_object || !m_arrangement)
        return;
    BindAt(EditPosition());
    RECT r = m_sizePos.GetDstRect(m_units, m_units);
    uint32_t fit = 0;
    switch (editId) {
    case IDC_EDIT_LEFT:
        // Left and top shift the rectangle with its size unchanged: 100..300 with 150 typed moves
        // by 50 to 150..350.
        OffsetRect(&r, value - r.left, 0);
        break;
    case IDC_EDIT_TOP:
        OffsetRect(&r, 0, value - r.top);
        break;
    case IDC_EDIT_WIDTH:
        // Width and height hold the left or top edge and move the opposite one: left 100 with 250
        // typed puts right at 350.
        r.right = r.left + value;
        fit = kFitWidth;
        break;
    case IDC_EDIT_HEIGHT:
        r.bottom = r.top + value;
        fit = kFitHeight;
        break;
    default:
        return;
    }
    m_sizePos.SetDstRect(r, m_units, m_units, fit);
    // The edits are read back from the object, since keeping the proportions can change the
    // dimension that was not typed.
    RefreshEdits();
    UpdateTracker(EditPosition());
    AfterStaticChange();
}

// wParam carries the edit's window handle and lParam the number; the handle becomes a control id
// so that OnEditValue can tell the edits apart.
LRESULT CZezaFx_SizePosSubPage::OnValueTypedMessage(WPARAM wParam, LPARAM lParam) {
    OnEditValue(UINT(::GetDlgCtrlID(reinterpret_cast<HWND>(wParam))), int32_t(lParam));
    return 1;
}

// The unit comes from the percent argument and not from m_units, so a plain arrow moves one frame
// pixel even while the page shows percent.
void CZezaFx_SizePosSubPage::Nudge(UINT key, bool percent) {
    if (!m_object || !m_arrangement || !IsArrow(key))
        return;
    m_busy = true;
    const int units = percent ? SIZEPOS_UNITS_PERCENT : SIZEPOS_UNITS_FRAME;
    const LONG step = percent ? 5 : 1;
    // The turns would tilt the rectangle the step writes.
    std::vector<EffectParamId> turned;
    // Just the active turns are switched off and remembered, so one that was already off is not
    // switched on at the end.
    for (EffectParamId id : {FX_ROTATION_X, FX_ROTATION_Y, RFX_ROTATION_Z})
        if (IsObjectEffectActive(m_object, id, 0)) {
            SFXSetPassive(m_object, id);
            turned.push_back(id);
        }
    BindAt(EditPosition());
    // Read after the turns are off, so that the bounds are those of the unturned object.
    RECT r = QuadrangleBounds(m_sizePos.GetDstQuad(units));
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    switch (key) {
    case VK_LEFT:
        // The pushed edge moves first and the opposite one follows from the saved size: 100 and
        // 300 become 99 and 299.
        r.left -= step, r.right = r.left + w;
        break;
    case VK_RIGHT:
        r.right += step, r.left = r.right - w;
        break;
    case VK_UP:
        r.top -= step, r.bottom = r.top + h;
        break;
    default:
        r.bottom += step, r.top = r.bottom - h;
        break;
    }
    m_sizePos.SetDstRect(r, units, units, 0);
    for (EffectParamId id : turned)
        SFXSetActive(m_object, id);
    m_busy = false;
    AfterStaticChange();
    UpdateTracker(EditPosition());
}

// Takes the arrow keys before the dialog's own keyboard handling can move the focus with them.
// Keys for windows outside this page go on to the base class.
BOOL CZezaFx_SizePosSubPage::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_KEYDOWN && IsArrow(msg->wParam) && GetSafeHwnd() &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        char cls[16] = {};
        if (msg->hwnd)
            ::GetClassNameA(msg->hwnd, cls, sizeof cls);
        // Two tests, as an edit may have a window class of another name while its MFC object still
        // derives from CEdit.
        const bool inEdit = _stricmp(cls, "Edit") == 0 ||
                            dynamic_cast<CEdit*>(CWnd::FromHandlePermanent(msg->hwnd)) != nullptr;
        // In an edit, Left and Right move the caret.
        if (!(inEdit && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT))) {
            // Up and Down nudge even from inside an edit. The key counts as used even if Nudge
            // finds no object.
            Nudge(UINT(msg->wParam), ShiftHeld());
            return TRUE;
        }
    }
    return CZezaFx_GeometryPage::PreTranslateMessage(msg);
}

void CZezaFx_SizePosSubPage::OnTrackerKeyDown(const CWOX_Sender&, UINT key, bool* handled) {
    if (!IsArrow(key))
        return;
    Nudge(key, ShiftHeld());
    if (handled)
        *handled = true;
}

// m_object and m_arrangement must be set; OnCommand checks them before it calls this.
void CZezaFx_SizePosSubPage::FramedCommand(UINT id) {
    const bool animated = Animated();
    // For an animated object the quadrangle shown at the edit position is read, then the curves
    // are switched off, then that quadrangle is written as static values. Read after the switch it
    // could differ, and the object would jump.
    if (animated) {
        BindAt(EditPosition());
        const Quadrangle q = m_sizePos.GetDstQuad(SIZEPOS_UNITS_FRAME);
        m_sizePos.SetKeyframeCurvesActive(false);
        m_sizePos.SetDstQuad(q, SIZEPOS_UNITS_FRAME, 0);
    }
    const int32_t at = m_sizePos.GetPosition();
    switch (id) {
    case IDC_CENTRE:
        for (EffectParamId p : {RFX_X_POSITION, RFX_Y_POSITION}) {
            SFXSetValue(m_object, p, GetSFXDefaultValue(p, m_object->ple_FXValues[p]), 0);
            SFXSetPassive(m_object, p);
        }
        // The values went straight to the object, past m_sizePos, so it is bound again.
        BindAt(at);
        break;
    case IDC_ENLARGE:
        // With proportions kept, the object is not forced into the frame's shape: its corner
        // offsets are reset instead. Otherwise the rectangle becomes the whole frame, starting at
        // 0,0.
        if (m_sizePos.GetKeepAspect()) {
            ResetCornerOffsets(m_object);
            BindAt(at);
        } else {
            const SIZE frame = m_sizePos.GetFrameSize();
            m_sizePos.SetDstRect(RECT{0, 0, frame.cx, frame.cy}, SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME, 0);
        }
        break;
    default: { // the media's own size
        SIZE media{}, shown{};
        GetPLEMediaSize(&media, m_object);
        GetPLERotatedOutputSize(&shown, m_object, media);
        // Media without a usable size leave the rectangle as it was.
        if (shown.cx > 0 && shown.cy > 0) {
            RECT r = m_sizePos.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
            r.right = r.left + shown.cx;
            r.bottom = r.top + shown.cy;
            const bool keep = m_sizePos.GetKeepAspect();
            // Both dimensions are given exactly, so the aspect setting is lifted for this one
            // write and then put back.
            m_sizePos.SetKeepAspect(false);
            m_sizePos.SetDstRect(r, SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME, 0);
            m_sizePos.SetKeepAspect(keep);
        }
        break;
    }
    }
    if (!animated) {
        CommitChange(true);
        UpdateTracker(EditPosition());
        return;
    }
    AskAboutAnimation(true);
    CommitChange(true);
}

// Copies the page's four effects one by one from the edited object; a null on either side makes
// this a no-op.
void CZezaFx_SizePosSubPage::ApplyGeometryToObject(PlayListEntry* target) {
    if (!target || !m_object)
        return;
    for (EffectParamId id : kPageParameters)
        SimpleFxItem::Make(target, id)->CopyFrom(m_object);
}

// The first switch holds commands that work without an object, the second those that write to one.
// With no object or arrangement the latter go to the base class.
BOOL CZezaFx_SizePosSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    if (code != BN_CLICKED)
        return CZezaFx_GeometryPage::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_UNITS_PIXELS:
    case IDC_UNITS_PERCENT:
        m_units = id == IDC_UNITS_PERCENT ? SIZEPOS_UNITS_PERCENT : SIZEPOS_UNITS_FRAME;
        RefreshControls();
        return TRUE;
    case IDC_KEEP_PROPORTIONS:
        // An automatic check box has already flipped when BN_CLICKED arrives, so this reads the
        // new state.
        KeepProportions(IsDlgButtonChecked(IDC_KEEP_PROPORTIONS) == BST_CHECKED);
        return TRUE;
    case IDC_PREVIEW:
    case IDC_EDIT:
        if (m_editing) {
            EndPreviewEditing(false, true, true);
        } else {
            BeginPreviewEditing();
            if (GetPreviewState() == 0x40001 && m_arrangement)
                TransportStop(m_arrangement);
        }
        return TRUE;
    default:
        break;
    }
    if (!m_object || !m_arrangement)
        return CZezaFx_GeometryPage::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_RESET:
        // The offsets are reset before BindAt, so m_sizePos is bound to the reset object when the
        // keyframes are deleted.
        ResetCornerOffsets(m_object);
        BindAt(EditPosition());
        m_sizePos.DeleteAllKeyframes();
        UpdateTracker(EditPosition());
        CommitChange(true);
        return TRUE;
    case IDC_CENTRE:
    case IDC_ENLARGE:
    case IDC_SOURCE_SIZE:
        FramedCommand(id);
        return TRUE;
    default:
        return CZezaFx_GeometryPage::OnCommand(wParam, lParam);
    }
}
