// The pages of the cleaning dialogs and their templates.
#include "vfx/VideoCleaningDlg.h"

#include "audio/samples/SaveSampleBase.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/EffectPoints.h"
#include "model/RequesterServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/ColorCorrectionTable.h"
#include "video/AntiCropping.h"
#include "video/PicturePreprocess.h"

#include <win32/dialog.h>

#include <cstdio>

using namespace cleaning;

namespace {

constexpr char kCaptionFont[] = "woxgui4_0_caption";
// An auto check box flips its own state before it sends BN_CLICKED, so the handlers below read
// Checked(id) as the state the user wants. With plain BS_CHECKBOX they would read the old state.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
constexpr DWORD kLabel = WS_VISIBLE;
constexpr short kPageWidth = 200;

// Where the code puts a page's value sliders (dialog units): the templates have no slider
// controls of their own.
struct SliderPlace {
    // Template id of the page the row belongs to. OnInitDialog picks its rows by it, so the master
    // pages need rows of their own although they repeat the same sliders.
    UINT page;
    // Control id of the slider, and also the key into kSliderNames. An id without an entry there
    // is not registered with the skin.
    int id;
    // Used only when the skin supplies no slider. The height is not stored: OnInitDialog gives
    // these sliders 12 units.
    short x, y, cx;
};
// The skin names of the sliders: the skin's description makes them with their looks.
const struct {
    int id;
    const char* name;
} kSliderNames[] = {{1374, "IDC_IE_SLIDER_BRIGHTNESS"}, {1238, "IDC_IE_SLIDER_BRIGHTGAMMA"},
                    {1376, "IDC_IE_SLIDER_CONTRAST"},   {1375, "IDC_IE_SLIDER_SATURATION"},
                    {1377, "IDC_IE_SLIDER_RED"},        {1378, "IDC_IE_SLIDER_GREEN"},
                    {1379, "IDC_IE_SLIDER_BLUE"},       {1192, "IDC_IE_SLIDER_SHARPNESS"},
                    {1191, "IDC_IE_SLIDER_SHARP_THRESH"}};
// The positions must be kept in step with the templates by hand. A ChannelBlock at y has its
// slider at y + 14: the blocks at 4, 50 and 96 on the brightness page give 18, 64 and 110 here.
const SliderPlace kSliderPlaces[] = {
    {IDD_VC_BRIGHTNESS, 1374, 4, 18, 190},        {IDD_VC_BRIGHTNESS, 1238, 4, 64, 190},
    {IDD_VC_BRIGHTNESS, 1376, 4, 110, 190},       {IDD_VC_MASTER_BRIGHTNESS, 1374, 4, 18, 190},
    {IDD_VC_MASTER_BRIGHTNESS, 1238, 4, 64, 190}, {IDD_VC_MASTER_BRIGHTNESS, 1376, 4, 110, 190},
    {IDD_VC_COLOURS, 1375, 4, 18, 190},           {IDD_VC_COLOURS, 1377, 46, 50, 100},
    {IDD_VC_COLOURS, 1378, 46, 66, 100},          {IDD_VC_COLOURS, 1379, 46, 82, 100},
    {IDD_VC_MASTER_COLOURS, 1375, 4, 18, 190},    {IDD_VC_MASTER_COLOURS, 1377, 46, 50, 100},
    {IDD_VC_MASTER_COLOURS, 1378, 46, 66, 100},   {IDD_VC_MASTER_COLOURS, 1379, 46, 82, 100},
    {IDD_VC_SHARPNESS, 1192, 4, 18, 190},         {IDD_VC_SHARPNESS, 1191, 4, 80, 190},
};

// WS_CHILD with DS_CONTROL makes the page a child window whose controls join the parent dialog's
// tab order. The height is in dialog units and has to cover the lowest row the caller adds.
win32::DialogTemplate PageTemplate(short cy) {
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT | WS_CLIPCHILDREN;
    t.cx = kPageWidth;
    t.cy = cy;
    return t;
}

// One channel's block: its check and edit on a line, the slider under it (placed by the code),
// the preset label and combo under that.
void ChannelBlock(win32::DialogTemplate& t, short y, int check, const char* text, int edit, int label, int combo) {
    t.AddItem("Button", text, kCheck, check, 4, y, 140, 12);
    t.AddItem("Edit", "", kEdit, edit, 160, y, 34, 12);
    // A combo id of 0 leaves out the preset row, label included, and the label id is then ignored.
    if (combo) {
        t.AddItem("Static", "Préréglages :", kLabel, label, 4, short(y + 30), 54, 10);
        // The height of 120 includes the dropped-down list. A height of one text line would leave
        // the list no room to open.
        t.AddItem("ComboBox", "", kCombo, combo, 60, short(y + 28), 134, 120);
    }
}

// Both brightness pages use the same control ids, so CVCBrightnessContrast can handle either one.
// The master page adds the colour compression box and its hint, which end at 190 + 10 = 200 and
// set its height.
void BrightnessTemplate(UINT id, bool master) {
    win32::DialogTemplate t = PageTemplate(master ? 200 : 176);
    ChannelBlock(t, 4, 1122, "Luminosité :", 1104, 4792, 1091);
    ChannelBlock(t, 50, 1241, "Luminosité sélective (Gamma) :", 1240, 4794, 1239);
    ChannelBlock(t, 96, 1123, "Contraste :", 1105, 4793, 1092);
    t.AddItem("Button", "Auto", kPush, IDC_VC_AUTO_CONTRAST, 4, 144, 50, 14);
    t.AddItem("Button", "Réinitialiser", kPush, IDC_VC_RESET_BRIGHTNESS, 144, 144, 50, 14);
    t.AddItem("Button", "Exposition auto", kCheck, IDC_VC_AUTO_EXPOSURE, 4, 162, 90, 12);
    t.AddItem("Button", "Couleurs auto", kCheck, IDC_VC_AUTO_COLOUR, 100, 162, 90, 12);
    if (master) {
        t.AddItem("Button", "Adaptation des couleurs", kCheck, IDC_VC_YUV_COMPUTING, 4, 178, 190, 12);
        t.AddItem("Static", "Aide contre les couleurs trop vives pour les normes TV.", kLabel, 4804, 4, 190, 190, 10);
    }
    win32::RegisterDialogTemplate(id, t);
}

// The master page ends after the button row (134 + 14 = 148, height 150). The red-eye and
// white-balance controls exist on the other page only, so code shared by both must cope with their
// absence.
void ColoursTemplate(UINT id, bool master) {
    win32::DialogTemplate t = PageTemplate(master ? 150 : 190);
    ChannelBlock(t, 4, 1096, "Saturation :", 1106, 4795, 1093);
    const struct {
        int check, edit;
        const char* text;
        short y;
    } rgb[] = {{1097, 1107, "Rouge :", 50}, {1098, 1108, "Vert :", 66}, {1099, 1109, "Bleu :", 82}};
    // The three colours have no preset row of their own. Their sliders sit on the same line as the
    // check and edit, from x 46 to 146, between the check that ends at 44 and the edit that starts
    // at 160.
    for (const auto& c : rgb) {
        t.AddItem("Button", c.text, kCheck, c.check, 4, c.y, 40, 12);
        t.AddItem("Edit", "", kEdit, c.edit, 160, c.y, 34, 12);
    }
    // One combo serves red, green and blue together, which is why PresetChannels takes an array of
    // three channels.
    t.AddItem("Static", "Préréglages :", kLabel, 4796, 4, 102, 54, 10);
    t.AddItem("ComboBox", "", kCombo, 1094, 60, 100, 134, 120);
    t.AddItem("Button", "Ton", kCheck, IDC_VC_TINT_ACTIVE, 4, 118, 60, 12);
    t.AddItem("Button", "Auto", kPush, IDC_VC_AUTO_COLOURS, 4, 134, 50, 14);
    t.AddItem("Button", "Réinitialiser", kPush, IDC_VC_RESET_COLOURS, 144, 134, 50, 14);
    if (!master) {
        t.AddItem("Button", "Supprimer les yeux rouges :", kCheck, IDC_VC_REDEYE_ON, 4, 154, 130, 12);
        t.AddItem("Button", "Rectangle", kPush, IDC_VC_REDEYE_RECTANGLE, 144, 153, 50, 14);
        t.AddItem("Button", "Balance des blancs :", kCheck, IDC_VC_WHITE_BALANCE_ON, 4, 172, 130, 12);
        t.AddItem("Button", "Pipette", kPush, IDC_VC_WHITE_BALANCE_PIPETTE, 144, 171, 50, 14);
    }
    win32::RegisterDialogTemplate(id, t);
}

void SharpnessTemplate() {
    win32::DialogTemplate t = PageTemplate(130);
    ChannelBlock(t, 4, 1194, "Netteté :", 1193, 4784, 1195);
    t.AddItem("Static", "Appliquer la netteté de l'image à :", kLabel, 4786, 4, 52, 190, 10);
    // Ids 1097 and 1107 are also the red check and edit of the colour pages. They don't collide,
    // because controls are looked up through the page's own window.
    t.AddItem("Button", "Réglage précis :", kCheck, 1097, 4, 66, 140, 12);
    t.AddItem("Edit", "", kEdit, 1107, 160, 66, 34, 12);
    t.AddItem("Static", "Surfaces uniquement", kLabel, 4787, 4, 94, 70, 10);
    t.AddItem("Static", "Tout", kLabel, 4788, 90, 94, 30, 10);
    t.AddItem("Static", "Bords uniquement", kLabel, 4785, 130, 94, 64, 10);
    t.AddItem("Button", "Réinitialiser", kPush, IDC_VC_RESET_SHARPNESS, 144, 110, 50, 14);
    win32::RegisterDialogTemplate(IDD_VC_SHARPNESS, t);
}

void InterlaceTemplate() {
    win32::DialogTemplate t = PageTemplate(120);
    t.AddItem("Button", "Interpolation pour matériel source entrelacé", kCheck, IDC_VC_ANTI_INTERLACE, 4, 4, 190, 12);
    t.AddItem("Static", "Pour les vidéos tournées en demi-images.", kLabel, 4797, 14, 18, 180, 10);
    t.AddItem("Button", "Filtre anti-scintillement", kCheck, IDC_VC_FLICKER_FILTER, 4, 40, 190, 12);
    t.AddItem("Static", "Contre le scintillement des lignes fines à la télévision.", kLabel, 4798, 14, 54, 180, 10);
    t.AddItem("Button", "Compensation du rognage des bords", kCheck, IDC_VC_ANTI_CROPPING, 4, 76, 190, 12);
    t.AddItem("Static", "L'objet reste dans la zone visible d'un téléviseur.", kLabel, 4799, 14, 90, 180, 10);
    win32::RegisterDialogTemplate(IDD_VC_INTERLACE, t);
}

void TvCropTemplate() {
    win32::DialogTemplate t = PageTemplate(200);
    // SS_OWNERDRAW makes Windows send WM_DRAWITEM to the page, where CVCTVCrop::WindowProc paints
    // the picture. The control draws nothing by itself.
    t.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, IDC_VC_TV_TEST_PICTURE, 4, 4, 120, 90);
    const struct {
        int id;
        const char* text;
        short y;
    } margins[] = {{IDC_VC_TV_LEFT, "Gauche :", 4},
                   {IDC_VC_TV_TOP, "Haut :", 20},
                   {IDC_VC_TV_RIGHT, "Droite :", 36},
                   {IDC_VC_TV_BOTTOM, "Bas :", 52}};
    // The labels count up from 4797 to 4800, one for each margin row.
    int label = 4797;
    for (const auto& m : margins) {
        t.AddItem("Static", m.text, kLabel, label++, 130, short(m.y + 2), 36, 10);
        t.AddItem("Edit", "", kEdit, m.id, 168, m.y, 26, 12);
    }
    t.AddItem("Button", "Réinitialiser", kPush, IDC_VC_TV_RESET, 144, 72, 50, 14);
    t.AddItem("Button", "Afficher la zone d'affichage TV dans l'écran d'aperçu", kCheck, IDC_VC_TV_PREVIEW, 4, 100,
              190, 12);
    t.AddItem("Button", "Utiliser la résolution TV (pour les photos)", kCheck, IDC_VC_TV_CROP_ON, 4, 116, 190, 12);
    // The third state shows that the film's objects of one kind differ. ShowFilm sets it from the
    // survey of the film.
    const DWORD three = WS_VISIBLE | WS_TABSTOP | BS_AUTO3STATE;
    t.AddItem("Button", "Toutes les photos", three, IDC_VC_APPLY_ALL_PHOTOS, 4, 136, 190, 12);
    t.AddItem("Button", "Toutes les vidéos", three, IDC_VC_APPLY_ALL_VIDEOS, 4, 152, 190, 12);
    t.AddItem("Button", "Tous les titres", three, IDC_VC_APPLY_ALL_TITLES, 4, 168, 190, 12);
    win32::RegisterDialogTemplate(IDD_VC_TV_CROP, t);
}

void RegisterPageTemplates() {
    // One id stands for the whole set, since the templates are registered together. Later pages
    // find it and return at once. A new page's template has to be registered below this test.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VC_BRIGHTNESS)))
        return;
    BrightnessTemplate(IDD_VC_BRIGHTNESS, false);
    BrightnessTemplate(IDD_VC_MASTER_BRIGHTNESS, true);
    ColoursTemplate(IDD_VC_COLOURS, false);
    ColoursTemplate(IDD_VC_MASTER_COLOURS, true);
    SharpnessTemplate();
    InterlaceTemplate();
    TvCropTemplate();
}

// Maps a correction of -32768 to 32768 onto the slider's 0 to 100, with 0 at the middle, 50. For
// example 16384 gives 49152 * 100 / 65536 = 75. The 64-bit step keeps the sum and product from
// overflowing. The division cuts off, so -1 gives 49, and a correction outside the range is not
// clamped.
int32_t ToSlider(int32_t correction) {
    return static_cast<int32_t>((int64_t{correction} + 32768) * 100 / 65536);
}

} // namespace

// ---- the page base ----

CVCPage::CVCPage(UINT templateId, const char* skinFile)
    : CWOXRuvi_BeautyDialog(templateId), m_templateId(templateId), m_skinFile(skinFile) {
    // CreatePage looks the template up by its id, so the registration has to be done before any
    // page window is made.
    RegisterPageTemplates();
}

// OnInitDialog runs inside Create, so the sliders are already attached on return. The tabs must by
// then sit inside the cleaning dialog, or Dialog() finds nothing and the sliders get no listener.
bool CVCPage::CreatePage(CWnd* tabs) {
    return Create(m_templateId, tabs) != FALSE;
}

// Climbs two levels, from page to tab control to dialog, and returns null if either is missing or
// the top window is of another class. OnCommand tests the result before it calls OnPageCommand, so
// the page handlers use it without a test.
CVideoCleaningDlg* CVCPage::Dialog() const {
    CWnd* tabs = GetParent();
    CWnd* dialog = tabs ? tabs->GetParent() : nullptr;
    return dialog ? dynamic_cast<CVideoCleaningDlg*>(dialog) : nullptr;
}

// Returns null when the page has no such slider or its window is gone, for instance after a failed
// CreateFader. Callers have to test the result.
CWOX_Fader* CVCPage::Fader(int id) const {
    for (CWOX_Fader* f : m_faders)
        if (f->GetSafeHwnd() && f->GetDlgCtrlID() == id)
            return f;
    return nullptr;
}

CWOX_Fader* CVCPage::FaderOfSender(const CWOX_Sender& sender) const {
    // The sender gives its owner as a bare address, so the fader is first cast to
    // CWOX_ControlBase. In a class with several bases that part can lie at another address than
    // the fader itself, and a direct comparison would then miss.
    for (CWOX_Fader* f : m_faders)
        if (static_cast<const void*>(static_cast<CWOX_ControlBase*>(f)) == sender.GetOwner())
            return f;
    return nullptr;
}

// The third state of a three-state box counts as not checked.
bool CVCPage::Checked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
}

// A missing control is passed over, which lets shared code name boxes that only some pages have.
// BM_SETCHECK sends no BN_CLICKED, so the caller must run the handler itself if the change has to
// take effect.
void CVCPage::SetChecked(int id, bool on) {
    if (HWND w = ::GetDlgItem(m_hWnd, id))
        ::SendMessageA(w, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

BOOL CVCPage::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The names must be known before LoadDialogDescription runs, because the skin's description
    // makes the sliders by these names.
    for (const SliderPlace& p : kSliderPlaces)
        if (p.page == m_templateId)
            for (const auto& n : kSliderNames)
                if (n.id == p.id)
                    RegisterControl(n.name, n.id);
    m_skinned = LoadDialogDescription(m_skinFile.c_str(), TRUE, nullptr, TRUE) != FALSE;
    // Without the skin the page gets no sliders and OnPageInitialised is not called. FALSE doesn't
    // undo the window: it only tells Windows not to set the default focus.
    if (!m_skinned)
        return FALSE;
    SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont);
    CVideoCleaningDlg* dialog = Dialog();
    for (const SliderPlace& p : kSliderPlaces) {
        if (p.page != m_templateId)
            continue;
        // The skin's slider, else a plain one in its place.
        CWOX_Fader* fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, p.id)));
        if (!fader) {
            // The table holds dialog units, and MapDialogRect turns them into pixels for this
            // page's font.
            CRect r(p.x, p.y, p.x + p.cx, p.y + 12);
            MapDialogRect(&r);
            auto made = std::make_unique<CWOX_Fader>();
            // A slider that can't be made is skipped, and the page works on without it.
            if (!made->CreateFader(r, this, p.id))
                continue;
            fader = made.get();
            // m_ownFaders owns the sliders made here, while m_faders holds plain pointers to these
            // and to the skin's. The move hands over ownership and leaves the object where it is,
            // so fader stays valid.
            m_ownFaders.push_back(std::move(made));
        }
        // The middle, 50, is the neutral value that the Reset methods return to.
        fader->SetRange(0, 100, 50);
        // The position is set before the dialog is added as listener below, so this first move
        // isn't reported to it from here.
        fader->SetPos(0, false, false);
        if (dialog)
            fader->GetListeners().AddListenerWithMask(static_cast<CWOX_FaderListener*>(dialog), 1);
        m_faders.push_back(fader);
    }
    // The remembered values of the edits start at the neutral 50. The list covers the brightness,
    // colour and sharpness pages at once, so a page also gets entries for edits it doesn't have.
    for (int edit : {1104, 1240, 1105, 1106, 1107, 1108, 1109, 1193})
        m_last[edit] = 50;
    // Called last, so a page's own setup can count on the skin and the sliders being in place.
    OnPageInitialised();
    return TRUE;
}

// A command goes first to the page's own handler, then to the channels' checks and edits, then to
// the preset combos, and what is left goes to the base class.
BOOL CVCPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // These two go straight to the base class, which leads to OnOK and OnCancel below.
    if (id == IDOK || id == IDCANCEL)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    CVideoCleaningDlg* dialog = Dialog();
    if (!dialog)
        return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
    // The page comes before the general channel handling so that it can replace it. The gamma
    // check 1241 and the sharpness check 1194 rely on this: both belong to a channel but need more
    // than SetChannelActive on that one channel.
    if (OnPageCommand(id, code))
        return TRUE;
    for (int32_t channel : m_channels) {
        const ChannelControls* c = FindChannelControls(channel);
        if (!c)
            continue;
        if (code == BN_CLICKED && id == c->check) {
            dialog->SetChannelActive(Checked(id), channel);
            return TRUE;
        }
        if (code == EN_CHANGE && id == c->edit) {
            dialog->OnEditChanged(this, id, channel);
            return TRUE;
        }
    }
    // PresetChannels returns false for a combo that holds no presets, and the message then goes on
    // to the base class.
    if (code == CBN_SELCHANGE) {
        int32_t channels[3];
        if (PresetChannels(id, channels)) {
            dialog->ApplyPreset(this, id);
            return TRUE;
        }
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

// Enter and Escape on a page end the dialog.
void CVCPage::OnOK() {
    // Inside the tabs the command is posted, not sent, so this handler has returned before the
    // dialog starts to close and destroy its pages. A page outside a tab control ends as an
    // ordinary dialog.
    if (CWnd* tabs = GetParent(); tabs && tabs->GetParent() && dynamic_cast<CWOX_TabCtrl*>(tabs))
        tabs->GetParent()->PostMessage(WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(m_hWnd));
    else
        CWOXRuvi_BeautyDialog::OnOK();
}

void CVCPage::OnCancel() {
    // Posted for the same reason as in OnOK.
    if (CWnd* tabs = GetParent(); tabs && tabs->GetParent() && dynamic_cast<CWOX_TabCtrl*>(tabs))
        tabs->GetParent()->PostMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(m_hWnd));
    else
        CWOXRuvi_BeautyDialog::OnCancel();
}

// ---- brightness, contrast and gamma ----

CVCBrightnessContrast::CVCBrightnessContrast(UINT templateId, const char* skinFile) : CVCPage(templateId, skinFile) {
    // OnCommand walks this list to find the check and edit that belong to a command. A channel
    // left out here gets no general handling on the page.
    m_channels = {RFX_BRIGHTNESS, FX_BRIGHT_GAMMA, RFX_CONTRAST};
}

bool CVCBrightnessContrast::OnPageCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    CVideoCleaningDlg* d = Dialog();
    switch (id) {
    case 1241: // gamma off takes the tone range with it
        // Returning true afterwards keeps OnCommand from switching the same channel a second time.
        d->SetChannelActive(Checked(id), FX_BRIGHT_GAMMA);
        if (!Checked(id))
            SetEffectOn(d->CurrentObject(), FX_GAMMA_TYPE, false);
        return true;
    case IDC_VC_AUTO_CONTRAST:
        AutoContrast();
        return true;
    case IDC_VC_AUTO_EXPOSURE:
        AutoExposure();
        return true;
    case IDC_VC_AUTO_COLOUR:
        AutoColour();
        return true;
    case IDC_VC_RESET_BRIGHTNESS:
        Reset();
        return true;
    default:
        return false;
    }
}

// Exposure and colour share three channels and exclude each other. Exposure on means green 0, blue
// 0 and red 1, while colour on means 1 in all three.
void CVCBrightnessContrast::AutoExposure() {
    CVideoCleaningDlg* d = Dialog();
    d->SetChannelValue(this, FX_COLOR_GREEN_AUTO_COLOR, 0, kByProgram);
    d->SetChannelValue(this, FX_COLOR_BLUE_AUTO_COLOR, 0, kByProgram);
    SetChecked(IDC_VC_AUTO_COLOUR, false);
    // The check box has already toggled: its state is the one wanted.
    const bool on = Checked(IDC_VC_AUTO_EXPOSURE);
    d->SetChannelValue(this, FX_COLOR_RED_AUTO_EXPOSURE, on, kByProgram);
    SetChecked(IDC_VC_AUTO_EXPOSURE, on);
    d->RefreshPreview();
}

void CVCBrightnessContrast::AutoColour() {
    CVideoCleaningDlg* d = Dialog();
    SetChecked(IDC_VC_AUTO_EXPOSURE, false);
    const bool on = Checked(IDC_VC_AUTO_COLOUR);
    // Unticking the box writes 0 to the red channel too, so exposure is then off as well.
    for (int32_t channel : {FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR, FX_COLOR_RED_AUTO_EXPOSURE})
        d->SetChannelValue(this, channel, on, kByProgram);
    SetChecked(IDC_VC_AUTO_COLOUR, on);
    d->RefreshPreview();
}

// Analyses the current frame and turns the result into slider values for gamma and contrast. If
// the analysis fails, the settings stay as they were.
void CVCBrightnessContrast::AutoContrast() {
    CVideoCleaningDlg* d = Dialog();
    const BITMAPINFOHEADER* h = nullptr;
    const BYTE* bits = nullptr;
    if (!d->GrabCurrentFrame(&h, &bits))
        return;
    int32_t g = 0, c = 0;
    // A bitmap stored top-down has a negative biHeight, and the analysis needs the number of rows.
    if (AutoBrightnessContrast(&BrightnessTable, &g, &c, bits, h->biWidth, std::abs(h->biHeight))) {
        // The tone range goes back to a fixed type, and combo 1239 is set to its first entry to
        // match. CB_SETCURSEL sends no CBN_SELCHANGE, so this doesn't run ApplyPreset.
        d->SetChannelValue(this, FX_GAMMA_TYPE, 2, kByProgram);
        ::SendDlgItemMessageA(m_hWnd, 1239, CB_SETCURSEL, 0, 0);
        d->SetChannelValue(this, FX_BRIGHT_GAMMA, ToSlider(g), kByProgram);
        // Brightness goes to neutral because the correction is carried by gamma and contrast. A
        // value left from before would be added on top.
        d->SetChannelValue(this, RFX_BRIGHTNESS, 50, kByProgram);
        d->SetChannelValue(this, RFX_CONTRAST, ToSlider(c), kByProgram);
    }
    // Each successful grab needs this release, also when the analysis found nothing. The header
    // and bits must not be used after it.
    d->ReleaseGrabbedFrame();
}

void CVCBrightnessContrast::Reset() {
    CVideoCleaningDlg* d = Dialog();
    // The sliders move first and the channels are switched off afterwards. If a move reaches the
    // dialog as listener and changes a channel, the switch-off still has the last word.
    for (int id : {1374, 1238, 1376})
        if (CWOX_Fader* f = Fader(id))
            f->SetPos(50, false, true);
    for (int id : {1122, 1241, 1123})
        SetChecked(id, false);
    d->SetChannelActive(false, RFX_BRIGHTNESS);
    d->SetChannelActive(false, FX_BRIGHT_GAMMA);
    // The tone range has no box of its own and must go off together with gamma, as it does when
    // box 1241 is unticked.
    SetEffectOn(d->CurrentObject(), FX_GAMMA_TYPE, false);
    d->SetChannelActive(false, RFX_CONTRAST);
    for (int32_t channel : {FX_COLOR_GREEN_AUTO_COLOR, FX_COLOR_BLUE_AUTO_COLOR, FX_COLOR_RED_AUTO_EXPOSURE})
        d->SetChannelValue(this, channel, 0, kByProgram);
    d->RefreshPreview();
    SetChecked(IDC_VC_AUTO_EXPOSURE, false);
    SetChecked(IDC_VC_AUTO_COLOUR, false);
}

CMasterBrightnessContrast::CMasterBrightnessContrast()
    : CVCBrightnessContrast(IDD_VC_MASTER_BRIGHTNESS, "CMasterBrightnessContrast.ini") {}

void CMasterBrightnessContrast::OnPageInitialised() {
    // The box takes its state from the object, since colour compression is not one of m_channels
    // and has no slider to show it.
    if (CVideoCleaningDlg* d = Dialog())
        SetChecked(IDC_VC_YUV_COMPUTING, IsEffectOn(d->CurrentObject(), FX_COLOR_COMPRESSION));
}

bool CMasterBrightnessContrast::OnPageCommand(int id, int code) {
    if (id == IDC_VC_YUV_COMPUTING && code == BN_CLICKED) {
        Dialog()->SetChannelValue(nullptr, FX_COLOR_COMPRESSION, Checked(id), kTyped);
        Dialog()->RefreshPreview();
        return true;
    }
    return CVCBrightnessContrast::OnPageCommand(id, code);
}

void CMasterBrightnessContrast::Reset() {
    CVCBrightnessContrast::Reset();
    SetChecked(IDC_VC_YUV_COMPUTING, false);
    // SetChecked sends no click, so the handler is called by hand. It reads the box just cleared,
    // writes 0 and refreshes the preview.
    OnPageCommand(IDC_VC_YUV_COMPUTING, BN_CLICKED);
}

// ---- colours ----

CVCColors::CVCColors(UINT templateId, const char* skinFile) : CVCPage(templateId, skinFile) {
    m_channels = {RFX_SATURATION, RFX_RED, RFX_GREEN, RFX_BLUE};
}

// Turns a point on the colour wheel into an angle and an amount. Without a dialog or a current
// object the point is ignored.
void CVCColors::OnWheelPoint(double a, double b) {
    CVideoCleaningDlg* d = Dialog();
    PlayListEntry* o = d ? d->CurrentObject() : nullptr;
    if (!o)
        return;
    const Tint t = TintFromWheel(a, b);
    // Angle and level are stored even when the point counts as no tint. The switch on the level
    // channel decides whether they apply, and the box follows it.
    SFXSetValue(o, RFX_CLRCORR_ANGLE, t.angle, 0);
    SFXSetValue(o, RFX_CLRCORR_LEVEL, t.amount, 0);
    d->SetChannelActive(t.on, RFX_CLRCORR_LEVEL);
    SetChecked(IDC_VC_TINT_ACTIVE, t.on);
}

bool CVCColors::OnPageCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    CVideoCleaningDlg* d = Dialog();
    switch (id) {
    case IDC_VC_TINT_ACTIVE:
        d->SetChannelActive(Checked(id), RFX_CLRCORR_LEVEL);
        return true;
    case IDC_VC_REDEYE_ON:
        d->SetChannelValue(this, FX_RED_EYE_FILTER, Checked(id), kByProgram);
        d->ShowCurrentFrame();
        return true;
    case IDC_VC_WHITE_BALANCE_ON:
        d->SetChannelValue(this, FX_WHITE_BALANCE, Checked(id), kByProgram);
        d->RefreshPreview();
        return true;
    case IDC_VC_REDEYE_RECTANGLE:
    case IDC_VC_WHITE_BALANCE_PIPETTE: {
        // Both tools share one path: a hint made of two resource texts, then the start of the
        // tool. The rectangle uses 5254 and 5255, the pipette 5252 and 5253, and each passes a
        // name of its own for the remembered answer.
        const bool rectangle = id == IDC_VC_REDEYE_RECTANGLE;
        const std::string text = LoadResText(rectangle ? 5254 : 5252) + "\n" + LoadResText(rectangle ? 5255 : 5253);
        // The tool starts on "OK" only.
        if (AskTwoWayRemembered(text.c_str(), 2719, 1583, rectangle ? "RedEyeHint" : "WhiteBalanceHint") != 1)
            return true;
        if (rectangle)
            d->EnableRectangleTracker(true);
        else
            d->EnablePipette(true);
        return true;
    }
    case IDC_VC_AUTO_COLOURS:
        AutoColourBalance();
        return true;
    case IDC_VC_RESET_COLOURS:
        Reset();
        return true;
    default:
        return false;
    }
}

void CVCColors::AutoColourBalance() {
    CVideoCleaningDlg* d = Dialog();
    PlayListEntry* o = d->CurrentObject();
    const BITMAPINFOHEADER* h = nullptr;
    const BYTE* bits = nullptr;
    // The object is tested first, so no frame is grabbed that this early return would leave
    // unreleased.
    if (!o || !d->GrabCurrentFrame(&h, &bits))
        return;
    // The brightness and contrast the object has, applied before the analysis.
    ColorBalancePreCorrection pre{};
    pre.firstOn = IsEffectOn(o, RFX_BRIGHTNESS);
    if (pre.firstOn) {
        // The value holds two things: the bits of 0x70 choose a tone range, the remaining bits
        // choose the kind used when no range is set.
        const int32_t range = LoadEffectValue(o, FX_GAMMA_TYPE);
        pre.firstParams[0] = LoadEffectValue(o, RFX_BRIGHTNESS);
        // For example 0x21 gives 0x20 here, so kind 6 with 128 and 32, and its low bit plays no
        // part. The value 2 that AutoContrast writes has none of these bits and ends in the
        // default branch as kind 2.
        switch (range & 0x70) {
        case 0x10:
            pre.firstKind = 6, pre.firstParams[1] = 223, pre.firstParams[2] = 48;
            break;
        case 0x20:
            pre.firstKind = 6, pre.firstParams[1] = 128, pre.firstParams[2] = 32;
            break;
        case 0x30:
            pre.firstKind = 6, pre.firstParams[1] = 32, pre.firstParams[2] = 48;
            break;
        default:
            pre.firstKind = (range & ~0x70) == 1 ? 1 : 2;
        }
    }
    pre.secondOn = IsEffectOn(o, RFX_CONTRAST);
    // With contrast off, the second correction keeps the zeros from pre{}.
    if (pre.secondOn) {
        pre.secondKind = 5;
        pre.secondParam = LoadEffectValue(o, RFX_CONTRAST);
    }
    int32_t r = 0, g = 0, b = 0;
    // The results are signed corrections around 0, so a channel that needs no change lands on 50.
    // On failure the three colours stay as they are.
    if (AutoColorBalance(&ColorTable, &r, &g, &b, bits, h->biWidth, std::abs(h->biHeight), &pre)) {
        d->SetChannelValue(this, RFX_RED, ToSlider(r), kByProgram);
        d->SetChannelValue(this, RFX_GREEN, ToSlider(g), kByProgram);
        d->SetChannelValue(this, RFX_BLUE, ToSlider(b), kByProgram);
    }
    d->ReleaseGrabbedFrame();
}

void CVCColors::Reset() {
    CVideoCleaningDlg* d = Dialog();
    for (int id : {1375, 1377, 1378, 1379})
        if (CWOX_Fader* f = Fader(id))
            f->SetPos(50, false, true);
    for (int id : {1099, 1098, 1097, 1096, IDC_VC_TINT_ACTIVE})
        SetChecked(id, false);
    for (int32_t channel : {RFX_SATURATION, RFX_RED, RFX_GREEN, RFX_BLUE})
        d->SetChannelActive(false, channel);
    // What is stored on the object can only be cleared if there is one. The controls are reset
    // either way.
    if (PlayListEntry* o = d->CurrentObject()) {
        ClearRedEyeRegions(o);
        SFXSetValue(o, FX_WHITE_BALANCE, 0, 0);
        d->SetChannelValue(this, FX_RED_EYE_FILTER, 0, kByProgram);
        d->SetChannelValue(this, FX_WHITE_BALANCE, 0, kByProgram);
        d->ShowCurrentFrame();
    }
    // The master page has neither of these boxes, and SetChecked passes over them there.
    SetChecked(IDC_VC_REDEYE_ON, false);
    SetChecked(IDC_VC_WHITE_BALANCE_ON, false);
}

CMasterColors::CMasterColors() : CVCColors(IDD_VC_MASTER_COLOURS, "CVCMasterColor.ini") {}

void CMasterColors::OnPageInitialised() {
    // ColoursTemplate puts the button on both kinds of page, so the master page hides it after
    // creation.
    if (CWnd* w = GetDlgItem(IDC_VC_AUTO_COLOURS))
        w->ShowWindow(SW_HIDE);
}

// ---- sharpness ----

CVCSharpness::CVCSharpness() : CVCPage(IDD_VC_SHARPNESS, "CVCSharpness.ini") {
    // RFX_SHARPEN is not listed although it shares slider 1192 with RFX_BLUR. OnPageCommand
    // chooses between the two.
    m_channels = {RFX_BLUR, FX_SEL_BLUR};
}

bool CVCSharpness::OnPageCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    CVideoCleaningDlg* d = Dialog();
    if (id == 1194) {
        // One slider serves two effects: below the middle it blurs, above it sharpens. At 30 the
        // check switches RFX_BLUR, at 70 RFX_SHARPEN, and at exactly 50 neither. A missing slider
        // counts as 50.
        const long pos = Fader(1192) ? Fader(1192)->GetPos() : 50;
        if (pos < 50)
            d->SetChannelActive(Checked(id), RFX_BLUR);
        else if (pos > 50)
            d->SetChannelActive(Checked(id), RFX_SHARPEN);
        return true;
    }
    if (id == IDC_VC_RESET_SHARPNESS) {
        for (int fader : {1192, 1191})
            if (CWOX_Fader* f = Fader(fader))
                f->SetPos(50, false, true);
        return true;
    }
    return false;
}

// ---- TV picture ----

CVCInterlace::CVCInterlace() : CVCPage(IDD_VC_INTERLACE, "CVCInterlace.ini") {}

bool CVCInterlace::OnPageCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_VC_ANTI_INTERLACE || id == IDC_VC_FLICKER_FILTER) {
        // SetInterlaceOptions takes both options at once, so a click on either box passes on the
        // state of both. If one box is missing, nothing is passed on.
        if (Has(IDC_VC_ANTI_INTERLACE) && Has(IDC_VC_FLICKER_FILTER))
            Dialog()->SetInterlaceOptions(Checked(IDC_VC_ANTI_INTERLACE), Checked(IDC_VC_FLICKER_FILTER));
        return true;
    }
    if (id == IDC_VC_ANTI_CROPPING) {
        Dialog()->SetAntiCropping(Checked(id));
        return true;
    }
    return false;
}

// ---- TV crop ----

CVCTVCrop::CVCTVCrop() : CVCPage(IDD_VC_TV_CROP, "CVCTVCrop.ini") {}

// The page owns the bitmap loaded in OnPageInitialised. It is null if loading failed.
CVCTVCrop::~CVCTVCrop() {
    if (m_testPicture)
        ::DeleteObject(m_testPicture);
}

LRESULT CVCTVCrop::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // For WM_DRAWITEM wParam is the control's id, and TRUE tells Windows that the item has been
    // drawn.
    if (message == WM_DRAWITEM && wParam == IDC_VC_TV_TEST_PICTURE && lParam) {
        DrawTestPicture(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CVCPage::WindowProc(message, wParam, lParam);
}

void CVCTVCrop::DrawTestPicture(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // Without the bitmap the black area stays as the background, and the frame can still be drawn
    // on it.
    if (m_testPicture) {
        BITMAP b{};
        ::GetObjectA(m_testPicture, sizeof b, &b);
        HDC memory = ::CreateCompatibleDC(dc);
        // The old object is kept so that it can be selected back before the DC is deleted. A
        // bitmap can be selected into only one DC at a time and can't be deleted while selected.
        HGDIOBJ old = ::SelectObject(memory, m_testPicture);
        ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, b.bmWidth, b.bmHeight,
                     SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    if (!m_crop || !m_film)
        return;
    // The area the engine keeps for the margins as typed.
    ProjektInfo shown{};
    // A temporary record carries the typed margins, so drawing doesn't change the film. The switch
    // is set in it so that the engine applies the margins.
    shown.pi_AntiCropOn = 1;
    std::string texts[4];
    MarginTexts(texts);
    for (int i = 0; i < 4; ++i)
        shown.pi_AntiCropMargins[i] = ParseLeadingNumber(texts[i].c_str());
    RECT visible;
    // The frame comes from the engine's own calculation, with the control's rectangle standing in
    // for the picture.
    ApplyAntiCroppingMargins(&visible, &shown, r);
    HBRUSH frame = ::CreateSolidBrush(RGB(255, 64, 64));
    ::FrameRect(dc, &visible, frame);
    ::DeleteObject(frame);
}

void CVCTVCrop::MarginTexts(std::string out[4]) const {
    // The order left, top, right, bottom is that of pi_AntiCropMargins, so DrawTestPicture can
    // copy by index.
    const int ids[4] = {IDC_VC_TV_LEFT, IDC_VC_TV_TOP, IDC_VC_TV_RIGHT, IDC_VC_TV_BOTTOM};
    for (int i = 0; i < 4; ++i) {
        char text[16] = {};
        ::GetDlgItemTextA(m_hWnd, ids[i], text, sizeof text);
        out[i] = text;
    }
}

void CVCTVCrop::OnPageInitialised() {
    char path[4 * MAX_PATH] = {};
    const int n = GetProgramFilePath(path, "Bitmaps/AntiCropping.bmp", sizeof path);
    // A length of 0 or less, or one that fills the buffer, is taken as a failure, and the page
    // then has no test picture.
    if (n > 0 && n < static_cast<int>(sizeof path))
        m_testPicture = reinterpret_cast<HBITMAP>(::LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    for (int id : {IDC_VC_TV_LEFT, IDC_VC_TV_TOP, IDC_VC_TV_RIGHT, IDC_VC_TV_BOTTOM})
        ::SendDlgItemMessageA(m_hWnd, id, EM_LIMITTEXT, 2, 0);
    m_crop = m_film && m_film->pi_AntiCropOn;
    // m_previewAtOpening keeps the setting found on opening, while m_preview follows the check box
    // from here on.
    m_previewAtOpening = m_preview = SaveSampleBase.ssb_AntiCroppingShowFrame != 0;
    ShowFilm();
}

void CVCTVCrop::ShowFilm() {
    if (!m_film)
        return;
    // A film whose switch is off starts with every kind's anti-cropping off and the switch on.
    if (!m_film->pi_AntiCropOn) {
        for (uint32_t kind : kAntiCropKinds)
            SetAntiCroppingForKind(m_film, kind, false);
        m_film->pi_AntiCropOn = 1;
    }
    int32_t states[3];
    // One state for each kind: negative when its objects differ, otherwise off or on.
    SurveyAntiCropping(m_film, states);
    const int ids[3] = {IDC_VC_APPLY_ALL_PHOTOS, IDC_VC_APPLY_ALL_VIDEOS, IDC_VC_APPLY_ALL_TITLES};
    for (int k = 0; k < 3; ++k) {
        // A mixed state counts as off, so the first click on such a box turns anti-cropping on for
        // the whole kind.
        m_apply[k] = states[k] == 1;
        ::SendDlgItemMessageA(m_hWnd, ids[k], BM_SETCHECK, states[k] < 0 ? BST_INDETERMINATE : states[k], 0);
    }
    // Margins: the film's, else the last used ones (top, bottom, left, right).
    const int32_t* m = m_film->pi_AntiCropMargins;
    const int32_t* last = SaveSampleBase.ssb_AntiCroppingPercent;
    // One margin other than 0 is enough for all four to come from the film.
    const bool any = m[0] || m[1] || m[2] || m[3];
    // The two arrays differ in order. With the film at 0 and last = {5, 6, 7, 8}, the edits show
    // left 7, top 5, right 8 and bottom 6. Negative stored values are shown as 0.
    const int32_t shown[4] = {any ? m[0] : std::max(last[2], 0), any ? m[1] : std::max(last[0], 0),
                              any ? m[2] : std::max(last[3], 0), any ? m[3] : std::max(last[1], 0)};
    const int ids4[4] = {IDC_VC_TV_LEFT, IDC_VC_TV_TOP, IDC_VC_TV_RIGHT, IDC_VC_TV_BOTTOM};
    // Setting the text raises EN_CHANGE, so these values take the same way through OnPageCommand
    // as typed ones.
    for (int i = 0; i < 4; ++i)
        ::SetDlgItemInt(m_hWnd, ids4[i], static_cast<UINT>(shown[i]), FALSE);
    m_crop = true;
    SetChecked(IDC_VC_TV_CROP_ON, m_crop);
    SetChecked(IDC_VC_TV_PREVIEW, m_preview);
}

// kind runs from 0 to 2 for photos, videos and titles. It indexes m_apply, kAntiCropKinds and the
// ids below, which must keep the same order.
void CVCTVCrop::ToggleApplyToAll(int kind) {
    // The page's own flag decides, not the box: an auto three-state box steps through its third
    // state on clicks. The box is set from the flag afterwards, so a click leaves it either on or
    // off.
    m_apply[kind] = !m_apply[kind];
    SetAntiCroppingForKind(m_film, kAntiCropKinds[kind], m_apply[kind]);
    const int ids[3] = {IDC_VC_APPLY_ALL_PHOTOS, IDC_VC_APPLY_ALL_VIDEOS, IDC_VC_APPLY_ALL_TITLES};
    ::SendDlgItemMessageA(m_hWnd, ids[kind], BM_SETCHECK, m_apply[kind] ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CVCTVCrop::OnPageCommand(int id, int code) {
    CVideoCleaningDlg* d = Dialog();
    const struct {
        int id;
        int32_t channel;
    } edits[] = {{IDC_VC_TV_BOTTOM, kMarginBottom},
                 {IDC_VC_TV_RIGHT, kMarginRight},
                 {IDC_VC_TV_TOP, kMarginTop},
                 {IDC_VC_TV_LEFT, kMarginLeft}};
    // Margin changes are handled here because the page has no m_channels for OnCommand to search.
    // The test picture is redrawn to move the frame with the typed value.
    if (code == EN_CHANGE) {
        for (const auto& e : edits)
            if (e.id == id) {
                LastValue(id) = -1; // every change is written
                d->OnEditChanged(this, id, e.channel);
                ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_VC_TV_TEST_PICTURE), nullptr, FALSE);
                return true;
            }
        return false;
    }
    if (code != BN_CLICKED)
        return false;
    switch (id) {
    case IDC_VC_TV_PREVIEW:
        m_preview = Checked(id);
        // Written to the shared settings at once, before the refresh, and not held back until the
        // dialog closes.
        SaveSampleBase.ssb_AntiCroppingShowFrame = m_preview ? 1 : 0;
        d->RefreshPreview();
        return true;
    case IDC_VC_TV_CROP_ON:
        m_crop = Checked(id);
        // m_crop follows the box in any case, but the film's switch is changed only in master mode
        // with a film present.
        if (!m_master || !m_film)
            return true;
        m_film->pi_AntiCropOn = m_crop ? 1 : 0;
        // Switching on replays a change of all four edits, so the margins on screen are written
        // again.
        if (m_crop)
            for (const auto& e : edits)
                OnPageCommand(e.id, EN_CHANGE);
        ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_VC_TV_TEST_PICTURE), nullptr, FALSE);
        d->RefreshPreview();
        return true;
    case IDC_VC_TV_RESET:
        // Clearing the boxes sends no clicks. The two OnPageCommand calls below run their
        // handlers, which read the cleared boxes.
        SetChecked(IDC_VC_TV_CROP_ON, false);
        SetChecked(IDC_VC_TV_PREVIEW, false);
        // Changing the text raises EN_CHANGE, so the margins of 10 reach the dialog without a call
        // of their own.
        for (const auto& e : edits)
            ::SetDlgItemTextA(m_hWnd, e.id, "10");
        OnPageCommand(IDC_VC_TV_PREVIEW, BN_CLICKED);
        OnPageCommand(IDC_VC_TV_CROP_ON, BN_CLICKED);
        d->RefreshPreview();
        return true;
    case IDC_VC_APPLY_ALL_PHOTOS:
        ToggleApplyToAll(0);
        return true;
    case IDC_VC_APPLY_ALL_VIDEOS:
        ToggleApplyToAll(1);
        return true;
    case IDC_VC_APPLY_ALL_TITLES:
        ToggleApplyToAll(2);
        return true;
    default:
        return false;
    }
}
