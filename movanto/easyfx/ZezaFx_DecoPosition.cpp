/*
 * Reads, centres and writes the frame rectangle of a target's decoration object, and runs the
 * modal dialog that edits it. Each access binds a fresh local positioning model to the object at
 * its start time, so no model state is kept between calls. The dialog copies the rectangle into
 * its members when constructed and works on those copies; the object changes only after the modal
 * loop has ended with OK and SetDecorationPlacement accepts the result. Animated decorations can
 * be read and centred here but not written.
 */
#include "easyfx/ZezaFx_DecoPosition.h"

#include "easyfx/ZezaFx_Decorate.h"

#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "vfx/VideoEffectPage.h"

#include <afxres.h>
#include <win32/dialog.h>

#include <mutex>

namespace {

// Positions and sizes a person may type: well past any frame, far from overflowing a rectangle.
constexpr int kMaxCoordinate = 16384;

// The model bound to the decoration object at its start; false without one.
bool BindDecoration(PlayListEntry* target, ProjektInfo* a, CSizePos* model) {
    // An object that is found but lies on no track of the arrangement counts as no decoration,
    // because the model needs the track for binding.
    PlayListEntry* object = FindDecorationObject(target, a);
    SampleInfo* track = object ? FindTrackOfObjectIn(a, object) : nullptr;
    if (!track)
        return false;
    // Binding at the start time is what makes an animated rectangle the one at the object's start,
    // wherever the play cursor stands.
    model->SetObject(object, a, track, object->ple_StartZeit);
    return true;
}

} // namespace

PlayListEntry* FindDecorationObject(PlayListEntry* target, ProjektInfo* a) {
    if (!target || !a)
        return nullptr;
    PlayListEntry* object = FindCfxDecorationObject(target, a);
    return object ? object : FindTfxDecorationObject(target, a);
}

bool GetDecorationPlacement(PlayListEntry* target, ProjektInfo* a, RECT* rect, bool* animated) {
    CSizePos model;
    if (!rect || !BindDecoration(target, a, &model))
        return false;
    *rect = model.GetDstRect(SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME);
    if (animated)
        *animated = model.GetKeyframeCount() > 0;
    return true;
}

// The cheap test for an empty rectangle comes first; the key count can be asked only once the
// model is bound, so the order of the conditions matters.
bool SetDecorationPlacement(PlayListEntry* target, ProjektInfo* a, const RECT& rect) {
    CSizePos model;
    if (rect.right <= rect.left || rect.bottom <= rect.top || !BindDecoration(target, a, &model) ||
        model.GetKeyframeCount() > 0)
        return false;
    // Must precede SetDstRect, so that width and height are taken independently as given.
    model.SetKeepAspect(false);
    model.SetDstRect(rect, SIZEPOS_UNITS_FRAME, SIZEPOS_UNITS_FRAME, 0);
    model.GetObject()->ple_Flags |= PLE_CHANGED;
    PushUndoProjekt(a);
    RedrawArrangement(a, 0);
    return true;
}

// Only the size of the incoming rectangle counts, and nothing is stored in the object. In a 1920 x
// 1080 frame a 400 x 200 rectangle gets left 760 and top 440; one wider than the frame gets a
// negative left.
bool CentreDecorationPlacement(PlayListEntry* target, ProjektInfo* a, RECT* rect) {
    CSizePos model;
    if (!rect || !BindDecoration(target, a, &model))
        return false;
    const SIZE frame = model.GetFrameSize();
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    rect->left = (frame.cx - w) / 2;
    rect->top = (frame.cy - h) / 2;
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return true;
}

void CDecorationPositionDlg::RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::DialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
        t.cx = 190;
        t.cy = 112;
        t.caption = "Position de l'effet Overlay";
        const struct {
            const char* label;
            UINT id;
        } fields[] = {{"Gauche :", IDC_LEFT}, {"Haut :", IDC_TOP}, {"Largeur :", IDC_WIDTH}, {"Hauteur :", IDC_HEIGHT}};
        // The rows start at 7, 24, 41 and 58, which leaves the note at 76 clear below the last
        // edit.
        short y = 7;
        for (const auto& f : fields) {
            t.AddItem("Static", f.label, SS_LEFT, IDC_STATIC, 7, short(y + 2), 50, 8);
            t.AddItem("Edit", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, int(f.id), 60, y, 50, 12);
            y = short(y + 17);
        }
        t.AddItem("Button", "Centrer", BS_PUSHBUTTON | WS_TABSTOP, IDC_CENTRE, 120, 7, 60, 14);
        t.AddItem("Static", "", SS_LEFT, IDC_NOTE, 7, 76, 176, 10);
        t.AddItem("Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, 76, 92, 50, 14);
        t.AddItem("Button", "Annuler", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 133, 92, 50, 14);
        for (win32::DialogItemTemplate& item : t.items)
            item.style |= WS_VISIBLE;
        win32::RegisterDialogTemplate(IDD_DECORATION_POSITION, t);
    });
}

// Both pointers are kept unowned and used again by the centre button, so they must outlive the
// dialog. Without a decoration the four values stay 0.
CDecorationPositionDlg::CDecorationPositionDlg(PlayListEntry* target, ProjektInfo* arrangement, CWnd* parent)
    : CDialog(IDD_DECORATION_POSITION, parent), m_target(target), m_arrangement(arrangement) {
    RegisterTemplate();
    RECT r{};
    if (GetDecorationPlacement(target, arrangement, &r, &m_animated)) {
        m_left = int(r.left);
        m_top = int(r.top);
        m_width = int(r.right - r.left);
        m_height = int(r.bottom - r.top);
    }
}

// Each range check directly follows its own transfer, since MFC puts the focus on the control
// exchanged last when a check fails. The minimum of 1 keeps empty rectangles from being accepted.
void CDecorationPositionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LEFT, m_left);
    DDV_MinMaxInt(pDX, m_left, -kMaxCoordinate, kMaxCoordinate);
    DDX_Text(pDX, IDC_TOP, m_top);
    DDV_MinMaxInt(pDX, m_top, -kMaxCoordinate, kMaxCoordinate);
    DDX_Text(pDX, IDC_WIDTH, m_width);
    DDV_MinMaxInt(pDX, m_width, 1, kMaxCoordinate);
    DDX_Text(pDX, IDC_HEIGHT, m_height);
    DDV_MinMaxInt(pDX, m_height, 1, kMaxCoordinate);
}

BOOL CDecorationPositionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_animated) {
        // Its keys place an animated decoration; the rectangle shown is the one at its start.
        SetDlgItemText(IDC_NOTE, "L'effet est animé : modifiez sa position sur le moniteur vidéo.");
        for (UINT id : {UINT(IDC_LEFT), UINT(IDC_TOP), UINT(IDC_WIDTH), UINT(IDC_HEIGHT), UINT(IDC_CENTRE)})
            if (CWnd* c = GetDlgItem(int(id)))
                c->EnableWindow(FALSE);
    }
    return TRUE;
}

void CDecorationPositionDlg::OnOK() {
    // A value that fails its check keeps the dialog open with that edit in focus.
    if (!UpdateData(TRUE))
        return;
    m_accepted = true;
    EndDialog(IDOK);
}

BOOL CDecorationPositionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_CENTRE && HIWORD(wParam) == BN_CLICKED) {
        if (UpdateData(TRUE)) {
            // The range checks have passed, so the sums reach at most 16384 + 16384 = 32768 and
            // cannot overflow.
            RECT r{m_left, m_top, m_left + m_width, m_top + m_height};
            if (CentreDecorationPlacement(m_target, m_arrangement, &r)) {
                m_left = int(r.left);
                m_top = int(r.top);
                // The size is unchanged by centring, so only left and top were copied back before
                // the edits are refilled.
                UpdateData(FALSE);
            }
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

bool RunDecorationPositionDialog(PlayListEntry* target, ProjektInfo* arrangement, CWnd* parent) {
    if (!FindDecorationObject(target, arrangement))
        return false;
    CDecorationPositionDlg dialog(target, arrangement, parent);
    // OK stays enabled for an animated decoration, so its result is dropped here.
    if (dialog.DoModal() != IDOK || !dialog.m_accepted || dialog.m_animated)
        return false;
    return SetDecorationPlacement(target, arrangement,
                                 RECT{dialog.m_left, dialog.m_top, dialog.m_left + dialog.m_width,
                                      dialog.m_top + dialog.m_height});
}
