// The advanced title settings dialog.
#include "titles/TtlAdvancedDlg.h"

#include "titles/TitleRecord.h"

#include "model/PlayListEntry.h"

#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Edits a title's shadow, outline and 3D settings, its background and its font smoothing through a
// dialog built in code. FillControls copies the title record and the object's flags into the
// controls. Check boxes, radio buttons and colour buttons write back at once in OnCommand, while
// the numbers stay in the spins until OnOK stores them. Because of those immediate writes,
// OnInitDialog takes a snapshot that OnCancel puts back. The kEffects table links each effect's
// controls to its flag, and m_filling keeps changes made by the program from being handled as the
// user's input.
constexpr char kSkinFile[] = "CVideoTitleAdvancedDlg.ini";
// Bound for typed numbers in both directions: the edits accept -99 to 99.
constexpr int kLimit = 99;

// One effect's controls: its check box, flag, colour button, edits with their spins and ranges.
struct EffectControls {
    // An id of 0 in the arrays below means that the effect has no such control; loops over them
    // must skip it.
    int check;
    uint32_t flag;
    int colour;
    int edits[2];
    int spins[2];
    int spinMin;
    int spinMax;
    int labels[2]; // the labels beside the edits, enabled with them
};
// The row order is fixed: OnCommand casts a row's index to TitleEffectKind, and FillControls, the
// template's captions and m_buttonColour use the same order of shadow, outline, 3D. The outline
// has a single number from 0 to 9, and its second label slot holds the "Rempli" check box, so that
// box is enabled and disabled with the outline.
constexpr EffectControls kEffects[3] = {
    {IDC_TTLA_SHADOW, TTL_SHADOW, IDC_TTLA_SHADOW_COLOUR, {IDC_TTLA_SHADOW_X, IDC_TTLA_SHADOW_Y},
     {IDC_TTLA_SPIN_SHADOW_X, IDC_TTLA_SPIN_SHADOW_Y}, -kLimit, kLimit, {849, 850}},
    {IDC_TTLA_OUTLINE, TTL_OUTLINE, IDC_TTLA_OUTLINE_COLOUR, {IDC_TTLA_OUTLINE_WIDTH, 0},
     {IDC_TTLA_SPIN_OUTLINE, 0}, 0, 9, {853, IDC_TTLA_FILLED}},
    {IDC_TTLA_3D, TTL_3D, IDC_TTLA_3D_COLOUR, {IDC_TTLA_3D_X, IDC_TTLA_3D_Y}, {IDC_TTLA_SPIN_3D_X, IDC_TTLA_SPIN_3D_Y},
     -kLimit, kLimit, {851, 852}},
};

// Returns a pointer into kEffects itself, not to a copy, so that a caller can subtract kEffects to
// get the row index. Ids other than the three check boxes give nullptr.
const EffectControls* EffectOfCheck(int id) {
    for (const EffectControls& e : kEffects)
        if (e.check == id)
            return &e;
    return nullptr;
}

// Builds the dialog's template once; later calls find it registered and return. Positions are in
// dialog units.
void RegisterAdvancedTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_TITLE_ADVANCED)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Paramètres avancés";
    t.cx = 260;
    t.cy = 150;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD push = WS_VISIBLE | WS_TABSTOP;
    const DWORD edit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
    // UDS_AUTOBUDDY ties a spin to the control created just before it, so each spin has to be
    // added directly after its edit.
    const DWORD spin = WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT | UDS_AUTOBUDDY;
    t.AddItem("Button", "Résolution du titre élevée", check, IDC_TTLA_HIGH_RESOLUTION, 8, 6, 120, 12);
    t.AddItem("Button", "Lisser la police", check, IDC_TTLA_SMOOTHING, 132, 6, 120, 12);
    // WS_GROUP here starts the radio group that DDX_Radio counts through; the WS_GROUP on the
    // effect check boxes ends it after the black button.
    t.AddItem("Button", "Arrière-plan blanc", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, IDC_TTLA_WHITE, 8,
              22, 120, 12);
    t.AddItem("Button", "Arrière-plan noir", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_TTLA_BLACK, 132, 22, 120, 12);
    const char* names[3] = {"Ombres :", "Contours :", "3D :"};
    const char* labels[3][2] = {{"Horiz. :", "Vert. :"}, {"Larg. :", ""}, {"Larg. :", "Haut. :"}};
    for (int i = 0; i < 3; ++i) {
        const EffectControls& e = kEffects[i];
        // The rows lie 26 units apart: y is 42 for the shadow, 68 for the outline and 94 for 3D.
        const short y = static_cast<short>(42 + i * 26);
        t.AddItem("Button", names[i], check | WS_GROUP, e.check, 8, y, 50, 12);
        t.AddItem("Button", "Couleurs...", push, e.colour, 60, y, 50, 14);
        for (int k = 0; k < 2; ++k) {
            if (!e.edits[k])
                continue;
            const short x = static_cast<short>(114 + k * 70);
            t.AddItem("Static", labels[i][k], WS_VISIBLE, e.labels[k], x, static_cast<short>(y + 2), 26, 10);
            t.AddItem("Edit", "", edit, e.edits[k], static_cast<short>(x + 26), y, 30, 14);
            t.AddItem(UPDOWN_CLASSA, "", spin, e.spins[k], static_cast<short>(x + 56), y, 10, 14);
        }
    }
    // Takes the place of the second edit that the outline row lacks: x = 114 + 70 = 184, beside
    // the row at y 68.
    t.AddItem("Button", "Rempli", check, IDC_TTLA_FILLED, 184, 70, 60, 12);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 124, 128, 60, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 192, 128, 60, 14);
    win32::RegisterDialogTemplate(IDD_TITLE_ADVANCED, t);
}

} // namespace

// Gives an effect that has just been switched on visible values. Only the colour and numbers of
// the given kind are touched, and numbers other than zero stay as they are.
void ApplyTitleEffectDefaults(PlayListEntry* object, TitleEffectKind kind) {
    TitleRecord* r = GetTitleRecord(object);
    if (!r)
        return;
    // With the black background flag b is white, otherwise black. An effect colour equal to b is
    // flipped to its opposite, so without the flag a black shadow turns white; other colours are
    // kept.
    const COLORREF b = (object->ple_Flags & TTL_OBJ_BLACK_BACKGROUND) ? 0xFFFFFF : 0;
    const auto opposite = [b](COLORREF& c) {
        if (c == b)
            c = 0xFFFFFF - b;
    };
    // Replaces zero only: 1 or -5 stays, although both are below the default of 3.
    const auto atLeast = [](int32_t& v, int32_t d) {
        if (v == 0)
            v = d;
    };
    switch (kind) {
    case kTitleShadow:
        opposite(r->shadowColour);
        atLeast(r->shadowX, 3);
        atLeast(r->shadowY, 3);
        break;
    case kTitleOutline:
        opposite(r->outlineColour);
        atLeast(r->outlineWidth, 2);
        break;
    case kTitle3D:
        opposite(r->colour3D);
        atLeast(r->depth3DX, 3);
        atLeast(r->depth3DY, 3);
        break;
    }
}

// Reads whole numbers leniently: a minus counts only as the first character, a point or comma ends
// the number, and other characters are skipped. "-12.7" gives -12, "1a2" gives 12, and text
// without digits gives 0.
int ParseEditInt(const std::string& text) {
    int value = 0;
    bool negative = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' || c == ',')
            break;
        if (i == 0 && c == '-')
            negative = true;
        else if (std::isdigit(static_cast<unsigned char>(c)))
            value = std::min(value * 10 + (c - '0'), 1000000);
    }
    return negative ? -value : value;
}

// Returns the number for the spin and, in rewrite, the text the edit should get; an empty rewrite
// leaves the edit alone. With -99 to 99, "150" gives 99 and "99", while "12x" gives 12 and "12".
ClampedValue ClampEditValue(const std::string& text, int min, int max, int current) {
    // An emptied edit keeps the current value, so the user can clear it before typing a new
    // number.
    if (text.empty())
        return {current, {}};
    std::string filtered;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A sign passes only at the very start. Points are dropped before parsing, so "1.5"
        // becomes "15". A lone "-" passes unchanged with value 0, which lets a negative number be
        // typed.
        if (std::isdigit(static_cast<unsigned char>(c)) || ((c == '+' || c == '-') && i == 0))
            filtered += c;
    }
    const int value = ParseEditInt(filtered);
    char number[16];
    if (value < min) {
        std::snprintf(number, sizeof number, "%d", min);
        return {min, number};
    }
    if (value > max) {
        std::snprintf(number, sizeof number, "%d", max);
        return {max, number};
    }
    return {value, filtered == text ? std::string() : filtered};
}

CVideoTitleAdvancedDlg::CVideoTitleAdvancedDlg(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_TITLE_ADVANCED, parent) {
    // The template has to be registered before the dialog window is created from its id.
    RegisterAdvancedTemplate();
}

void CVideoTitleAdvancedDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    // m_background is the index in the radio group: 0 for white, 1 for black.
    DDX_Radio(dx, IDC_TTLA_WHITE, m_background);
}

BOOL CVideoTitleAdvancedDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    RegisterControl("IDC_TTL_SHADOW_COLOR", IDC_TTLA_SHADOW_COLOUR);
    RegisterControl("IDC_TTL_OUTLINE_COLOR", IDC_TTLA_OUTLINE_COLOUR);
    RegisterControl("IDC_TTL_3DLOOK_COLOR", IDC_TTLA_3D_COLOUR);
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) || !SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption"))
        return TRUE;
    FillControls();
    // The state OnCancel returns to. It must be taken before the user can click anything, as
    // OnCommand changes the record and the object directly.
    if (const TitleRecord* r = GetTitleRecord(m_object)) {
        m_saved = Saved{m_object->ple_Flags, r->flags,        r->shadowColour, r->outlineColour,
                        r->colour3D,         r->outlineFilled, r->shadowX,     r->shadowY,
                        r->outlineWidth,     r->depth3DX,     r->depth3DY};
    }
    if (CWnd* high = GetDlgItem(IDC_TTLA_HIGH_RESOLUTION))
        high->EnableWindow(FALSE);
    return TRUE;
}

void CVideoTitleAdvancedDlg::EnableEffect(int check) {
    const EffectControls* e = EffectOfCheck(check);
    if (!e)
        return;
    // Reads the box's present state, so callers must set the check mark first.
    const BOOL on = IsDlgButtonChecked(check) == BST_CHECKED;
    for (int id : {e->colour, e->edits[0], e->edits[1], e->spins[0], e->spins[1], e->labels[0], e->labels[1]})
        if (CWnd* w = id ? GetDlgItem(id) : nullptr)
            w->EnableWindow(on);
}

void CVideoTitleAdvancedDlg::FillControls() {
    const TitleRecord* r = GetTitleRecord(m_object);
    if (!r)
        return;
    // Setting an edit's text sends EN_CHANGE straight away; without this flag OnValueEdited would
    // run on half-filled controls.
    m_filling = true;
    const int32_t values[3][2] = {{r->shadowX, r->shadowY}, {r->outlineWidth, 0}, {r->depth3DX, r->depth3DY}};
    const COLORREF colours[3] = {r->shadowColour, r->outlineColour, r->colour3D};
    for (int i = 0; i < 3; ++i) {
        const EffectControls& e = kEffects[i];
        CheckDlgButton(e.check, (r->flags & e.flag) ? BST_CHECKED : BST_UNCHECKED);
        EnableEffect(e.check);
        m_buttonColour[i] = colours[i];
        for (int k = 0; k < 2; ++k) {
            if (!e.spins[k])
                continue;
            // The range goes first, because the spin limits a new position to the range it has at
            // that moment.
            SendDlgItemMessage(e.spins[k], UDM_SETRANGE32, static_cast<WPARAM>(e.spinMin), e.spinMax);
            SendDlgItemMessage(e.spins[k], UDM_SETPOS32, 0, values[i][k]);
            SetDlgItemInt(e.edits[k], values[i][k], TRUE);
        }
    }
    CheckDlgButton(IDC_TTLA_HIGH_RESOLUTION, (r->flags & TTL_HIGH_RESOLUTION) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TTLA_FILLED, r->outlineFilled ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_TTLA_SMOOTHING, (m_object->ple_Flags & TTL_OBJ_FONT_SMOOTHING) ? BST_CHECKED : BST_UNCHECKED);
    // White wins if both flags are set; with neither, m_background keeps its value.
    if (m_object->ple_Flags & TTL_OBJ_WHITE_BACKGROUND)
        m_background = 0;
    else if (m_object->ple_Flags & TTL_OBJ_BLACK_BACKGROUND)
        m_background = 1;
    UpdateData(FALSE);
    m_filling = false;
}

int CVideoTitleAdvancedDlg::SpinPosition(int spin) {
    // Takes the low 16 bits as a signed number, so 0xFFFB reads as -5. The spin ranges, at most
    // -99 to 99, fit easily.
    return static_cast<int>(static_cast<int16_t>(SendDlgItemMessage(spin, UDM_GETPOS32, 0, 0)));
}

void CVideoTitleAdvancedDlg::OnValueEdited(int edit) {
    if (m_filling)
        return;
    // Edits that belong to no effect leave spin at 0 and are ignored.
    int spin = 0;
    for (const EffectControls& e : kEffects)
        for (int k = 0; k < 2; ++k)
            if (e.edits[k] == edit)
                spin = e.spins[k];
    if (!spin)
        return;
    char text[32] = {};
    GetDlgItemText(edit, text, sizeof text);
    const ClampedValue v = ClampEditValue(text, -kLimit, kLimit, SpinPosition(spin));
    if (!v.rewrite.empty()) {
        // Replacing the text raises EN_CHANGE again, which the flag stops. The caret is then moved
        // to the end so that typing can go on there.
        m_filling = true;
        SetDlgItemText(edit, v.rewrite.c_str());
        const int length = static_cast<int>(v.rewrite.size());
        SendDlgItemMessage(edit, EM_SETSEL, length, length);
        m_filling = false;
    }
    // With UDS_SETBUDDYINT the spin writes its number back into the edit, which leads here once
    // more; the comparison ends that round once both agree.
    if (v.value != SpinPosition(spin))
        SendDlgItemMessage(spin, UDM_SETPOS32, 0, v.value);
}

BOOL CVideoTitleAdvancedDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    TitleRecord* r = GetTitleRecord(m_object);
    if (code == EN_CHANGE) {
        OnValueEdited(id);
        return TRUE;
    }
    if (!r || code != BN_CLICKED || m_filling)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    if (const EffectControls* e = EffectOfCheck(id)) {
        EnableEffect(id);
        // The order matters: the defaults go into the record first, then FillControls shows them.
        // Unticking clears only the flag, so the colour and numbers are still there when the
        // effect is ticked again.
        if (IsDlgButtonChecked(id) == BST_CHECKED) {
            r->flags |= e->flag;
            ApplyTitleEffectDefaults(m_object, static_cast<TitleEffectKind>(e - kEffects));
            FillControls();
        } else {
            r->flags &= ~e->flag;
        }
        return TRUE;
    }
    switch (id) {
    case IDC_TTLA_HIGH_RESOLUTION: {
        const bool on = IsDlgButtonChecked(id) == BST_CHECKED;
        // The confirmation belongs to the former setting and is dropped only when the setting
        // really changes.
        if (((r->flags & TTL_HIGH_RESOLUTION) != 0) != on)
            r->flags &= ~TTL_HIGH_RESOLUTION_CONFIRMED;
        r->flags = on ? r->flags | TTL_HIGH_RESOLUTION : r->flags & ~TTL_HIGH_RESOLUTION;
        return TRUE;
    }
    case IDC_TTLA_SMOOTHING:
        // The object's flag is flipped and the box is then set from it, so the two agree whatever
        // the box showed before.
        m_object->ple_Flags ^= TTL_OBJ_FONT_SMOOTHING;
        CheckDlgButton(id, (m_object->ple_Flags & TTL_OBJ_FONT_SMOOTHING) ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case IDC_TTLA_WHITE:
        // Setting one background bit clears the other, so the two exclude each other.
        m_object->ple_Flags = (m_object->ple_Flags | TTL_OBJ_WHITE_BACKGROUND) & ~TTL_OBJ_BLACK_BACKGROUND;
        return TRUE;
    case IDC_TTLA_BLACK:
        m_object->ple_Flags = (m_object->ple_Flags | TTL_OBJ_BLACK_BACKGROUND) & ~TTL_OBJ_WHITE_BACKGROUND;
        return TRUE;
    case IDC_TTLA_SHADOW_COLOUR:
        r->shadowColour = m_buttonColour[0];
        return TRUE;
    case IDC_TTLA_OUTLINE_COLOUR:
        r->outlineColour = m_buttonColour[1];
        return TRUE;
    case IDC_TTLA_3D_COLOUR:
        r->colour3D = m_buttonColour[2];
        return TRUE;
    case IDC_TTLA_FILLED:
        r->outlineFilled = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
        return TRUE;
    default:
        // The OK and "Annuler" clicks also end up here and are left to the base class.
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    }
}

void CVideoTitleAdvancedDlg::OnOK() {
    // The positions are read before the base class ends the dialog, so storing them does not
    // depend on the controls still being there.
    const int positions[5] = {SpinPosition(IDC_TTLA_SPIN_SHADOW_X), SpinPosition(IDC_TTLA_SPIN_SHADOW_Y),
                              SpinPosition(IDC_TTLA_SPIN_OUTLINE), SpinPosition(IDC_TTLA_SPIN_3D_X),
                              SpinPosition(IDC_TTLA_SPIN_3D_Y)};
    CWOXRuvi_BeautyDialog::OnOK();
    if (TitleRecord* r = GetTitleRecord(m_object)) {
        r->shadowX = positions[0];
        r->shadowY = positions[1];
        r->outlineWidth = positions[2];
        r->depth3DX = positions[3];
        r->depth3DY = positions[4];
    }
}

void CVideoTitleAdvancedDlg::OnCancel() {
    CWOXRuvi_BeautyDialog::OnCancel();
    TitleRecord* r = GetTitleRecord(m_object);
    if (!r)
        return;
    // Both flag words are restored whole, which also brings back the background, smoothing and
    // high-resolution confirmation bits.
    m_object->ple_Flags = m_saved.objectFlags;
    r->flags = m_saved.recordFlags;
    r->shadowColour = m_saved.shadow;
    r->outlineColour = m_saved.outline;
    r->colour3D = m_saved.colour3D;
    r->outlineFilled = m_saved.filled;
    r->shadowX = m_saved.shadowX;
    r->shadowY = m_saved.shadowY;
    r->outlineWidth = m_saved.width;
    r->depth3DX = m_saved.x3D;
    r->depth3DY = m_saved.y3D;
}
