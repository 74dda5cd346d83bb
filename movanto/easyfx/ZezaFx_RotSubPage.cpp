// The rotate and mirror page.
#include "easyfx/ZezaFx_RotSubPage.h"

#include "core/TextHelpers.h"
#include "easyfx/EffectItems.h"
#include "model/CursorStepping.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/EffectPointsServices.h"
#include "preview/VideoMonitor.h"
#include "project/EffectPresetCommands.h"

#include "WOXKnob.h"

#include <win32/dialog.h>

#include <cstdio>

using namespace easyfx;

namespace {

// Connects the page's controls to one RotationEditor, which reads and changes the angles of the
// bound object. Input arrives as knob and edit messages, fader notifications and commands; the
// editor's Result then decides whether the picture is redrawn, a keyframe is wanted or the input
// is refused. ShowDisplays reads the values back into the controls, and m_showing keeps that
// write-back from counting as input. Knob and fader moves change the object at once but are
// committed on button release, while a typed angle is committed directly. BeginRotationEditing and
// EndRotationEditing must stay paired, because the second restores the tracker mode the first
// saved.
const char kSkin[] = "CZezaFx_RotSubPage.ini";

// The index is the axis number passed to the editor, so the order must stay X, Y, Z like m_edits
// and kRotationAxisIds.
constexpr UINT kKnobIds[kRotationAxes] = {CZezaFx_RotSubPage::IDC_KNOB_X, CZezaFx_RotSubPage::IDC_KNOB_Y,
                                          CZezaFx_RotSubPage::IDC_KNOB_Z};
// Same order as kEditNames and m_edits. The first three indexes are also axis numbers; index 3 is
// the horizon field, which OnAngleCommitted sends down a different path.
constexpr UINT kEditIds[4] = {CZezaFx_RotSubPage::IDC_EDIT_X, CZezaFx_RotSubPage::IDC_EDIT_Y,
                              CZezaFx_RotSubPage::IDC_EDIT_Z, CZezaFx_RotSubPage::IDC_HORIZON_EDIT};
constexpr const char* kEditNames[4] = {"IDC_EASYFXROT_EDT_ROTX", "IDC_EASYFXROT_EDT_ROTY",
                                       "IDC_EASYFXROT_EDT_ROTZ", "IDC_EASYFXROT_ROTHORI_EDT"};

// Pairs of a control's id and the id of its text resource; a control that is not listed gets no
// tooltip.
const struct ToolTip {
    UINT control, text;
} kToolTips[] = {{405, 7269},  {406, 7258},  {6895, 7262}, {6898, 7266}, {6899, 7257}, {6900, 7256},
                 {6901, 7265}, {6904, 7260}, {6905, 7259}, {6906, 7261}, {7045, 7267}, {7046, 7268}};

// Shown for applicable objects only.
constexpr UINT kPageControls[] = {6906, 7082, 7045, 7046, 6898, 6899, 6900, 405,  406, 8238,
                                  8725, 8727, 8728, 8729, 9225, 7047, 6904, 6905, 7080, 7081};

void RegisterRotateTemplate() {
    // Each page constructed calls this, so a template that is already there is kept and not
    // registered again.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EASYFX_ROTATE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 190;
    using P = CZezaFx_RotSubPage;
    t.AddItem("Static", "Tourner && refléter", WS_VISIBLE, 8726, 6, 2, 100, 10);
    t.AddItem("Button", "Réinitialiser", WS_VISIBLE | WS_TABSTOP, P::IDC_RESET, 196, 2, 60, 12);
    t.AddItem("Button", "Gauche 90°", WS_VISIBLE | WS_TABSTOP, P::IDC_TURN_LEFT, 6, 74, 60, 12);
    t.AddItem("Button", "Droite 90°", WS_VISIBLE | WS_TABSTOP, P::IDC_TURN_RIGHT, 70, 74, 60, 12);
    t.AddItem("Static", "Correction de l'horizon", WS_VISIBLE, 8727, 6, 92, 100, 10);
    t.AddItem("Static", "Refléter", WS_VISIBLE, 8728, 6, 122, 60, 10);
    t.AddItem("Button", "Reflet vertical", WS_VISIBLE | WS_TABSTOP, P::IDC_MIRROR_VERT, 6, 134, 70, 12);
    t.AddItem("Button", "Reflet horizontal", WS_VISIBLE | WS_TABSTOP, P::IDC_MIRROR_HORIZ, 80, 134, 70, 12);
    t.AddItem("Button", "Afficher les lignes d'aide", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              P::IDC_GUIDE_GRID, 156, 134, 100, 10);
    t.AddItem("Static", "Presets :", WS_VISIBLE, 9129, 6, 154, 40, 10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, P::IDC_PRESETS, 50, 152,
              110, 80);
    t.AddItem("Button", "Charger", WS_VISIBLE | WS_TABSTOP, P::IDC_LOAD_PRESET, 164, 152, 44, 12);
    t.AddItem("Button", "Enregistrer", WS_VISIBLE | WS_TABSTOP, P::IDC_SAVE_PRESET, 212, 152, 44, 12);
    t.AddItem("Static", "", WS_VISIBLE, 9225, 6, 170, 10, 10);
    t.AddItem("Static", "", WS_VISIBLE, 7047, 20, 170, 10, 10);
    win32::RegisterDialogTemplate(IDD_EASYFX_ROTATE, t);
}

} // namespace

// ---- The angle fields ----

void CZezaFx_RotEdit::SetValue(int32_t value) {
    // Sets the field from the program: it refreshes the text but sends no message, so ShowDisplays
    // can call it without starting a commit.
    m_value = value;
    Redisplay();
}

std::string CZezaFx_RotEdit::Displayed() const {
    return std::to_string(m_value);
}

bool CZezaFx_RotEdit::Take(const char* text, LPARAM* lParam) {
    // The field keeps whole degrees only: "12,7" becomes 12, and text that does not begin with a
    // number becomes 0.
    m_value = ParseSignedInteger(text);
    *lParam = m_value;
    return true; // every commit reaches the page, changed or not
}

// ---- The page ----

IMPLEMENT_DYNAMIC(CZezaFx_RotSubPage, CZezaFx_Base_SizePos)

BEGIN_MESSAGE_MAP(CZezaFx_RotSubPage, CZezaFx_Base_SizePos)
ON_MESSAGE(WM_WOX_KNOB_VALUE, &CZezaFx_RotSubPage::OnKnobMessage)
ON_MESSAGE(WM_EASYFX_VALUE_TYPED, &CZezaFx_RotSubPage::OnValueTypedMessage)
END_MESSAGE_MAP()

CZezaFx_RotSubPage::CZezaFx_RotSubPage() : CZezaFx_Base_SizePos(IDD_EASYFX_ROTATE) {
    // The dialog is created later from this id, so the template has to be registered by the time
    // the window is made.
    RegisterRotateTemplate();
    m_cacheLevel = 2;
}

CZezaFx_RotSubPage::~CZezaFx_RotSubPage() {
    // Must come before DetachFromPreview, since restoring the saved tracker mode needs
    // m_previewMonitor.
    EndRotationEditing();
    // The fader's listener list holds a plain pointer to this page, so it has to be taken out
    // before the page is gone.
    if (CWOX_Fader* f = Fader(); f && m_faderListened)
        f->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    DetachFromPreview();
}

// Gate for showing the page's controls and for tracker editing and keyframes: an object, its
// arrangement and one of the editable kinds are all needed.
bool CZezaFx_RotSubPage::Applicable() const {
    return m_object && m_arrangement && modelwalk::IsKind(m_object, EASYFX_EDIT_KINDS);
}

int32_t CZezaFx_RotSubPage::EditPosition() {
    return GetClampedCursorPosition();
}

// FromHandlePermanent finds only windows that already have a lasting CWnd, and DYNAMIC_DOWNCAST
// yields null for null or for another class. The result is therefore null before the window exists
// or when the control is not a knob, and callers must test it.
CWOX_Knob* CZezaFx_RotSubPage::Knob(UINT id) const {
    if (!GetSafeHwnd())
        return nullptr;
    return DYNAMIC_DOWNCAST(CWOX_Knob, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(id))));
}

CWOX_Fader* CZezaFx_RotSubPage::Fader() const {
    if (!GetSafeHwnd())
        return nullptr;
    return DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, int(IDC_HORIZON_FADER))));
}

// Gives 0 by 0 when no frame size can be worked out, so the outputs are set on both paths.
void CZezaFx_RotSubPage::HorizonFrame(double* width, double* height) const {
    if (!HorizonFrameSize(m_arrangement, m_object, width, height))
        *width = *height = 0.0;
}

bool CZezaFx_RotSubPage::LoadSkin() {
    // The fields are registered under their description names before the description is loaded,
    // which ties each name and id to its member in m_edits.
    for (int i = 0; i < 4; ++i)
        RegisterControl(kEditNames[i], int(kEditIds[i]), &m_edits[i]);
    return LoadEasyFxDescription(*this, kSkin);
}

BOOL CZezaFx_RotSubPage::OnInitDialog() {
    const BOOL result = CZezaFx_Base_SizePos::OnInitDialog();
    for (UINT id : kKnobIds)
        if (CWOX_Knob* k = Knob(id)) {
            // A knob has 360 positions for one turn, one per degree. The middle stands for angle
            // 0, so turns to either side have room.
            k->SetMaxValue(360);
            k->SetDefaultValue(kKnobMiddle);
            k->SetValue(kKnobMiddle, true);
            k->SetNotifyWindow(this);
        }
    if (CWOX_Fader* f = Fader()) {
        // The fader counts hundredths of a degree, so this range is -15 to +15 degrees with 0 at
        // rest.
        f->SetRange(-1500, 1500, 0);
        // The flag keeps the page from being added twice and tells the destructor whether there is
        // a listener to remove.
        if (!m_faderListened) {
            f->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
            m_faderListened = true;
        }
    }
    // The tracker owner's display window is preferred, with the graphics window's preview monitor
    // as fallback. If neither has a real window, m_grid stays empty and GuideGrid returns null.
    CWnd* display = nullptr;
    if (CEasyFxTrackerOwner* owner = GetVideoMonitorTrackerOwner())
        display = owner->GetDisplayWindow();
    if (!display)
        if (CGraphics* monitor = GetGraphicsWindow())
            display = monitor->GetPreviewMonitor();
    if (display && display->GetSafeHwnd())
        m_grid = std::make_unique<CZezaFx_Reticule>(display);
    FillPresets();
    RefreshControls();
    return result;
}

void CZezaFx_RotSubPage::ShowGuideGrid(bool show) {
    if (CZezaFx_Reticule* grid = GuideGrid())
        grid->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

bool CZezaFx_RotSubPage::GetToolTipText(std::string& text, UINT controlId) {
    text.clear();
    for (const ToolTip& t : kToolTips)
        if (t.control == controlId)
            text = LoadResText(t.text);
    return !text.empty();
}

void CZezaFx_RotSubPage::Activate(bool active) {
    // The check box keeps its state while the page is inactive, so the grid goes away with the
    // page and comes back with it if the box is still checked.
    ShowGuideGrid(active && IsDlgButtonChecked(IDC_GUIDE_GRID) == BST_CHECKED);
    if (!active) {
        // The tracker mode is given back before the base class deactivates the page.
        EndRotationEditing();
        CZezaFx_Base_SizePos::Activate(false);
        return;
    }
    // The size and position helper gets its object before editing begins, because
    // BeginRotationEditing hands it the view rectangle.
    if (m_object)
        m_sizePos.SetObject(m_object, m_arrangement, nullptr, m_object->ple_StartZeit);
    BeginRotationEditing();
    CZezaFx_Base_SizePos::Activate(true);
    RefreshControls();
    UpdateRotationTracker(EditPosition());
}

void CZezaFx_RotSubPage::BeginRotationEditing() {
    // A second call must not reach SetTrackerMode: it would save the rotation mode itself as the
    // mode to restore later.
    if (m_editing)
        return;
    AttachToPreview();
    // Titles are left out here although they may pass Applicable, so for them the tracker mode is
    // not switched and m_editing stays false.
    if (!m_previewMonitor || !Applicable() || modelwalk::IsKind(m_object, SI_TITLE))
        return;
    m_savedTrackerMode = m_previewMonitor->SetTrackerMode(MONITOR_TRACKER_MODE_ROTATION);
    m_editing = true;
    RECT view;
    if (m_previewMonitor->GetTrackerViewRect(&view))
        m_sizePos.SetViewRect(view);
}

void CZezaFx_RotSubPage::EndRotationEditing() {
    if (!m_editing)
        return;
    if (m_previewMonitor)
        m_previewMonitor->SetTrackerMode(m_savedTrackerMode);
    m_editing = false;
}

void CZezaFx_RotSubPage::UpdateRotationTracker(int32_t position) {
    if (!m_object || !m_arrangement)
        return;
    // The object is set again at this position first, because the quadrangle handed to the tracker
    // below is taken from m_sizePos.
    m_sizePos.SetObject(m_object, m_arrangement, nullptr, position);
    AttachToPreview();
    if (m_previewMonitor)
        m_previewMonitor->SetTrackerQuadrangle(m_sizePos.GetDstQuad(2), 1);
}

void CZezaFx_RotSubPage::OnObjectBound(ProjektInfo* arrangement, PlayListEntry* object) {
    // Editing ends and the bitmap cache is dropped while m_object is still the old object; after
    // the base call the member can no longer be relied on to name it.
    EndRotationEditing();
    if (m_object && m_arrangement)
        InvalidatePLEBitmapCache(m_object, 3);
    CZezaFx_Base_SizePos::OnObjectBound(arrangement, object);
    // The editor gets a null track when either the object or the arrangement is missing. Binding
    // happens even while the page is hidden; only the tracker and control updates wait for a
    // visible window.
    m_editor.Bind(m_object, m_arrangement && m_object ? FindTrackOfObjectIn(m_arrangement, m_object) : nullptr);
    if (GetSafeHwnd() && IsWindowVisible()) {
        if (m_object)
            m_sizePos.SetObject(m_object, m_arrangement, nullptr, m_object->ple_StartZeit);
        BeginRotationEditing();
        RefreshControls();
        UpdateRotationTracker(EditPosition());
    }
}

bool CZezaFx_RotSubPage::OnTracking(int, const Quadrangle& before, Quadrangle* dragged, bool) {
    // The tracker only shows the turned frame.
    if (dragged)
        *dragged = before;
    return true;
}

void CZezaFx_RotSubPage::RefreshControls() {
    CZezaFx_Base_SizePos::RefreshControls();
    if (!GetSafeHwnd())
        return;
    const bool usable = Applicable();
    if (CWnd* reset = GetDlgItem(IDC_RESET))
        reset->EnableWindow(usable);
    for (UINT id : kPageControls)
        if (CWnd* c = GetDlgItem(id))
            c->ShowWindow(usable ? SW_SHOW : SW_HIDE);
    if (usable) {
        // Quarter turns are offered for pictures only, and not while a turn about X or Y is on. A
        // turn about Z does not disable them.
        const bool turned = SimpleFxItem::Make(m_object, FX_ROTATION_X)->IsEffectOn() ||
                            SimpleFxItem::Make(m_object, FX_ROTATION_Y)->IsEffectOn();
        const bool picture = modelwalk::IsKind(m_object, SI_PICTURE);
        for (UINT id : {UINT(IDC_TURN_LEFT), UINT(IDC_TURN_RIGHT)})
            if (CWnd* c = GetDlgItem(id))
                c->EnableWindow(!turned && picture);
    }
    ShowDisplays(-1);
    UpdateRotationTracker(EditPosition());
}

// Pass the axis of the knob being turned to leave that knob where the user holds it; its angle
// field is still updated. Pass -1 to refresh everything.
void CZezaFx_RotSubPage::ShowDisplays(int excludedAxis) {
    if (!GetSafeHwnd() || m_showing)
        return;
    // Setting the controls below may call back into the page. The flag stops a nested refresh and
    // makes OnFaderPositionChanged ignore the fader.
    m_showing = true;
    const RotationDisplay d = m_editor.Display(EditPosition());
    for (int axis = 0; axis < kRotationAxes; ++axis) {
        if (axis != excludedAxis)
            if (CWOX_Knob* k = Knob(kKnobIds[axis]))
                k->SetValue(d.knob[axis], false);
        if (m_edits[axis].GetSafeHwnd())
            m_edits[axis].SetValue(d.angle[axis]);
    }
    if (m_edits[3].GetSafeHwnd())
        m_edits[3].SetValue(d.horizonEdit);
    if (CWOX_Fader* f = Fader())
        f->SetPos(d.horizonFader, false, false);
    m_showing = false;
}

void CZezaFx_RotSubPage::KeyAnimatedChange(int32_t position) {
    if (!Applicable())
        return;
    // SetKeyframe returns true only when the animation was replaced. The values then no longer
    // come from the chosen preset, so the list selection is cleared; index -1 means no selection.
    if (m_editor.SetKeyframe(position, AskReplaceAnimation()))
        if (CWnd* combo = GetDlgItem(IDC_PRESETS))
            combo->SendMessage(CB_SETCURSEL, WPARAM(-1), 0);
}

// Returns false, storing nothing, unless at least one rotation axis has a curve.
bool CZezaFx_RotSubPage::StoreValuesAtCursor() {
    if (!Applicable() || !m_editor.AnyRotationCurve())
        return false;
    KeyAnimatedChange(EditPosition());
    return true;
}

void CZezaFx_RotSubPage::OnKnob(UINT knobId, int32_t position) {
    int axis = -1;
    for (int i = 0; i < kRotationAxes; ++i)
        if (kKnobIds[i] == knobId)
            axis = i;
    if (axis < 0)
        return;
    // The position is read once, so the angle change and a keyframe that follows from it land on
    // the same spot.
    const int32_t at = EditPosition();
    switch (m_editor.OnKnob(axis, position, at)) {
    case RotationEditor::Result::TooLarge:
        // The turn was refused, so all three knobs go back to the middle. The editor has set its
        // remembered position to the middle as well, which keeps the next step right.
        for (UINT id : kKnobIds)
            if (CWOX_Knob* k = Knob(id))
                k->SetValue(kKnobMiddle, true);
        return;
    case RotationEditor::Result::KeyframeWanted:
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
        KeyAnimatedChange(at);
        break;
    case RotationEditor::Result::Changed:
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
        break;
    case RotationEditor::Result::Unchanged:
        return;
    }
    ShowDisplays(axis);
}

LRESULT CZezaFx_RotSubPage::OnKnobMessage(WPARAM wParam, LPARAM lParam) {
    OnKnob(UINT(wParam), int32_t(lParam));
    return 0;
}

void CZezaFx_RotSubPage::OnAngleCommitted(UINT editId) {
    if (!m_object)
        return;
    int field = -1;
    for (int i = 0; i < 4; ++i)
        if (kEditIds[i] == editId)
            field = i;
    if (field < 0)
        return;
    const int32_t at = EditPosition();
    // The window's text is preferred to the stored number, so the editor parses what is on screen;
    // the stored value serves only while the field has no window.
    std::string text = std::to_string(m_edits[field].GetValue());
    if (m_edits[field].GetSafeHwnd()) {
        char buffer[64] = "";
        ::GetWindowTextA(m_edits[field].GetSafeHwnd(), buffer, int(sizeof buffer));
        text = buffer;
    }
    double width = 0, height = 0;
    HorizonFrame(&width, &height);
    const RotationEditor::Result r = field == 3 ? m_editor.OnHorizonEdit(text.c_str(), at, width, height)
                                                : m_editor.OnAngleEdit(field, text.c_str(), at);
    if (r == RotationEditor::Result::TooLarge) {
        for (int i = 0; i < kRotationAxes; ++i)
            m_edits[i].SetValue(0);
        return;
    }
    if (r == RotationEditor::Result::KeyframeWanted)
        KeyAnimatedChange(at);
    // Runs for Unchanged too, so a value the editor did not accept is replaced by the one in
    // force.
    ShowDisplays(-1);
    CommitChange(true);
}

LRESULT CZezaFx_RotSubPage::OnValueTypedMessage(WPARAM wParam, LPARAM) {
    // The message carries the field's window handle, which is matched to its index to find the
    // control id.
    for (int i = 0; i < 4; ++i)
        if (m_edits[i].GetSafeHwnd() == reinterpret_cast<HWND>(wParam))
            OnAngleCommitted(kEditIds[i]);
    return 0;
}

void CZezaFx_RotSubPage::OnHorizonFader(long hundredths) {
    if (!m_object || !m_arrangement)
        return;
    double width = 0, height = 0;
    HorizonFrame(&width, &height);
    m_editor.OnHorizonFader(int32_t(hundredths), EditPosition(), width, height);
    ShowDisplays(-1);
    DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
}

void CZezaFx_RotSubPage::OnFaderPositionChanged(const CWOX_Sender& sender, long position, bool byUser) {
    // Only a move by the user of this fader counts; positions set by ShowDisplays would otherwise
    // be written back to the object.
    if (byUser && sender.GetId() == IDC_HORIZON_FADER && !m_showing)
        OnHorizonFader(position);
}

BOOL CZezaFx_RotSubPage::PreTranslateMessage(MSG* msg) {
    if (msg && GetSafeHwnd()) {
        const UINT id = msg->hwnd ? UINT(::GetDlgCtrlID(msg->hwnd)) : 0;
        const bool onKnob = id == IDC_KNOB_X || id == IDC_KNOB_Y || id == IDC_KNOB_Z;
        const bool inPage = msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd);
        if (msg->message == WM_LBUTTONDOWN && onKnob && inPage) {
            // The three knobs share one remembered position in the editor. Taking it from the knob
            // being pressed makes the first step relative to that knob; otherwise it would be
            // measured from the one used last.
            if (CWOX_Knob* k = Knob(id))
                m_editor.SetPreviousKnobPosition(k->GetValue());
        } else if (msg->message == WM_LBUTTONDBLCLK && inPage) {
            // Makes the next knob message count as an absolute angle: a knob that jumps to its
            // middle then gives 0 degrees instead of a step from the old position.
            m_editor.SetAbsoluteStep();
        } else if (msg->message == WM_LBUTTONUP && inPage && (onKnob || id == IDC_HORIZON_FADER)) {
            // One commit for the whole drag, on release, rather than one for each knob or fader
            // message.
            CommitChange(true);
        }
    }
    return CZezaFx_Base_SizePos::PreTranslateMessage(msg);
}

void CZezaFx_RotSubPage::FillPresets() {
    // The map is reloaded even without a window, so Presets is current when the list box cannot be
    // filled.
    m_presets = LoadRotationPresets(RotationPresetFolder());
    CWnd* combo = GetSafeHwnd() ? GetDlgItem(IDC_PRESETS) : nullptr;
    if (!combo)
        return;
    combo->SendMessage(CB_RESETCONTENT, 0, 0);
    for (const auto& preset : m_presets)
        combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset.first.c_str()));
}

bool CZezaFx_RotSubPage::ChoosePreset(int index) {
    CWnd* combo = GetDlgItem(IDC_PRESETS);
    // The index is negative when CB_GETCURSEL finds nothing selected.
    if (!combo || !m_object || !m_arrangement || index < 0)
        return false;
    const LRESULT length = combo->SendMessage(CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length < 0)
        return false;
    // CB_GETLBTEXT also writes a terminating null, so the buffer is one longer than the text and
    // is cut back afterwards. The preset is then found by name, so list order and map order need
    // not agree.
    std::string name(size_t(length) + 1, '\0');
    combo->SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(name.data()));
    name.resize(size_t(length));
    if (!m_presets.count(name))
        return false;
    // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not lead back here through OnCommand.
    combo->SendMessage(CB_SETCURSEL, WPARAM(index), 0);
    if (!ApplyRotationPreset(m_presets, name, m_object))
        return false;
    CommitChange(true);
    RefreshControls();
    return true;
}

BOOL CZezaFx_RotSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT code = HIWORD(wParam), id = LOWORD(wParam);
    // The preset list and the guide grid are handled before the object check below, so the grid
    // can be switched with no object bound.
    if (id == IDC_PRESETS && code == CBN_SELCHANGE) {
        ChoosePreset(int(GetDlgItem(IDC_PRESETS)->SendMessage(CB_GETCURSEL, 0, 0)));
        return TRUE;
    }
    if (id == IDC_GUIDE_GRID && code == BN_CLICKED) {
        ShowGuideGrid(IsDlgButtonChecked(IDC_GUIDE_GRID) == BST_CHECKED);
        return TRUE;
    }
    if (code != BN_CLICKED || !m_object || !m_arrangement)
        return CZezaFx_Base_SizePos::OnCommand(wParam, lParam);
    // Cases that break share the refresh and commit at the end; loading and saving presets return
    // on their own.
    switch (id) {
    case IDC_RESET:
        m_editor.Reset();
        break;
    case IDC_MIRROR_VERT:
        m_editor.ToggleMirror(FX_MIRROR_VERT);
        break;
    case IDC_MIRROR_HORIZ:
        m_editor.ToggleMirror(FX_MIRROR_HORIZ);
        PushUndoProjekt(m_arrangement);
        break;
    case IDC_TURN_LEFT:
    case IDC_TURN_RIGHT:
        m_editor.QuarterTurn(id == IDC_TURN_RIGHT);
        break;
    case IDC_LOAD_PRESET:
        LoadVideoEffectsCommand(m_object, false);
        DrawRealTimeBMPandAvi(m_arrangement, GetCursorPosition(m_arrangement), 0);
        RefreshControls();
        return TRUE;
    case IDC_SAVE_PRESET:
        for (EffectParamId axis : kRotationAxisIds)
            SimpleFxItem::Make(m_object, axis)->SetCurveFlag(true);
        SaveVideoEffectsCommand(m_arrangement, m_object);
        // Reads the folder again so that a preset just saved there appears in the list.
        FillPresets();
        return TRUE;
    default:
        return CZezaFx_Base_SizePos::OnCommand(wParam, lParam);
    }
    ShowDisplays(-1);
    CommitChange(true);
    return TRUE;
}
