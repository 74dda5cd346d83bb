/*
 * Runs the arrangement settings page and the grid dialog opened from it. The Win32 templates are
 * built in code and registered on first use; OnInitDialog then loads a description file that can
 * change the set of controls, so the data exchange tests for each control before touching it.
 * ShowRate and the command updates keep the sample rate edit, presets and scroll bar in step, but
 * the rate reaches the arrangement only through DoDataExchange. The arrangementpage helpers
 * translate between dialog choices and model values. The functions at the end mark objects for
 * redrawing and remove the selected range of tracks.
 */
#include "dialogs/ArrangementPageServices.h"

#include "WOXScrollBarFactory.h"
#include "WOXUniButton.h"

#include "dialogs/DirDialog.h"
#include "dialogs/NewSystemPropertyDialog.h"
#include "dialogs/ProjectPropertiesDialog.h"
#include "dialogs/TimeFormatting.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SbGlobals.h"
#include "core/TextHelpers.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/VideoModes.h"
#include "model/ViewServices.h"
#include "model/records/SampleInfo.h"

#include "RuViCore/CoreLists.h"
#include "model/ModelWalk.h"
#include "model/Tracks.h"
#include "model/records/ProjektInfo.h"

#include "win32/dialog.h"

#include <afxdialog.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Indexed by track choice, 0 to 7. The ids are not consecutive, since 882 belongs to the level
// radios below, so an id must be looked up here and not computed from the first one.
const int kArrangementTrackRadioIds[8] = {876, 877, 878, 879, 880, 881, 883, 884};
const int kArrangementLevelRadioIds[2] = {882, 885};

namespace {

constexpr long kRateMin = 6000;
constexpr long kRateMax = 48000;
// Half of kRateMax - kRateMin, (48000 - 6000) / 2 = 21000, so one scroll position stands for 2 Hz.
// Changing either limit means changing this value too.
constexpr int kRateScrollRange = 21000;
constexpr long kRatePresets[5] = {48000, 44100, 32000, 22050, 11025};
constexpr UINT kUpdateTimer = 1;
constexpr UINT kCommandToFrame = 33066;
constexpr uint32_t kProgramSettingsPage = 0x2000000u;
constexpr UINT IDS_BROWSE_MOVIE_FOLDER = 1541;

int32_t g_snapMode = 6; // GUI thread only

// Does nothing when the template is registered already, so each constructor of the dialog can call
// it.
void RegisterGridTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_GRID_SETTINGS)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Grille";
    t.cx = 250;
    t.cy = 170;
    t.AddItem("Button", "Grille active", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_GRID_ON, 10, 8, 200, 12);
    t.AddItem("Button", "Aimanter à", WS_VISIBLE | BS_GROUPBOX, -1, 8, 24, 110, 88);
    static const char* const kSnaps[5] = {"La grille", "Les objets", "La grille et les objets", "(réservé)",
                                          "Les marqueurs"};
    // Only the first button carries WS_GROUP. That makes the five one radio group, and the data
    // exchange numbers them 0 to 4 in this order, the order SnapModeOfChoice relies on.
    for (int i = 0; i < 5; ++i)
        t.AddItem("Button", kSnaps[i], WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                  IDC_GRID_SNAP_FIRST + i, 14, static_cast<short>(36 + i * 14), 100, 12);
    t.AddItem("Button", "Affichage du temps", WS_VISIBLE | BS_GROUPBOX, -1, 124, 24, 118, 124);
    static const char* const kFormats[8] = {"Échantillons", "Millisecondes", "SMPTE", "Mesures",
                                            "Secondes", "Images", "Minutes", "Heures"};
    // The order of these captions is the order of the values in TimeFormatOfChoice; the two have
    // to change together.
    for (int i = 0; i < 8; ++i)
        t.AddItem("Button", kFormats[i], WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                  IDC_GRID_FORMAT_FIRST + i, 130, static_cast<short>(36 + i * 14), 108, 12);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 132, 152, 52, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 190, 152, 52, 14);
    win32::RegisterDialogTemplate(IDD_GRID_SETTINGS, t);
}

// Reads a decimal number at the start of the text and ignores what follows: "44100 Hz" gives
// 44100. Text without a leading number and numbers too large for a long fail, and *value is then
// left as it was.
bool ParseLeadingLong(const char* text, long* value) {
    if (!text)
        return false;
    char* tail = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number fail.
    errno = 0;
    const long v = std::strtol(text, &tail, 10);
    if (tail == text || errno)
        return false;
    *value = v;
    return true;
}

} // namespace

namespace arrangementpage {

// Returns true when the edit has to be rewritten. "50000" gives 48000 and true, "abc" gives 6000
// and true, and "44100" gives 44100 and false.
bool ClampTypedRate(const char* text, long* rate) {
    long typed = 0;
    const bool read = ParseLeadingLong(text, &typed);
    const long clamped = std::clamp(read ? typed : kRateMin, kRateMin, kRateMax);
    if (rate)
        *rate = clamped;
    return !read || clamped != typed;
}

// The scale runs downwards, with the highest rate at the top of the bar: position 0 is 48000, 1950
// is 44100 and 21000 is 6000.
long RateOfScrollPosition(int position) {
    return std::clamp(kRateMax - 2L * position, kRateMin, kRateMax);
}

int ScrollPositionOfRate(long rate) {
    // The inverse of RateOfScrollPosition, exact for even rates only. 44100 gives 21000 - 38100 /
    // 2 = 1950, which maps back to 44100; 11025 gives 18488, which maps back to 11024.
    return static_cast<int>(kRateScrollRange - (std::clamp(rate, kRateMin, kRateMax) - kRateMin) / 2);
}

// Turns a combo entry into an index of the mode table. Modes without a text are not offered, so
// the two differ: if only record 1 has no text, entry 1 is record 2. A negative entry, as for no
// selection, gives -1. The filter must stay the same as in FillVideoModeCombo.
int OfferedVideoModeRecord(int entry) {
    int n = 0;
    for (int i = 0; i < GetVideoModeCount(); ++i) {
        const TVideoMode* m = GetVideoMode(i);
        if (!m->stringId || !*VideoModeText(*m))
            continue;
        if (n++ == entry)
            return i;
    }
    return -1;
}

// Returns the combo entry, not the table index, or -1 when no offered mode fits.
int FindOfferedVideoMode(int32_t width, int32_t height, double aspect, double frameRate) {
    for (int entry = 0;; ++entry) {
        const int record = OfferedVideoModeRecord(entry);
        if (record < 0)
            return -1;
        const TVideoMode* m = GetVideoMode(record);
        // The values come back from edit texts, hence the tolerances. A rate of 30000/1001 is
        // shown by "%g" as 29.97, about 0.00003 off, and still matches.
        if (m->width == width && m->height == height && std::fabs(m->aspect - aspect) <= 1e-6 &&
            std::fabs(m->frameRate - frameRate) <= 1e-4)
            return entry;
    }
}

// A mode without a radio button of its own is shown as choice 1.
int SnapChoiceOfMode(int32_t mode) {
    switch (mode) {
    case 5: return 0;
    case 4: return 1;
    case 6: return 2;
    case 2: return 4;
    default: return 1;
    }
}

int32_t SnapModeOfChoice(int choice) {
    // Choice 3 is the reserved button and has no mode; the caller takes -1 as "keep the present
    // mode".
    static const int32_t kModes[5] = {5, 4, 6, -1, 2};
    return choice >= 0 && choice < 5 ? kModes[choice] : -1;
}

// Several formats share a button: 3 and 12 to 16 all show as choice 2, and formats not listed here
// show as choice 4. TimeFormatOfChoice gives back one format for each choice, 3 and 6 for these
// two.
int FormatChoiceOfTimeFormat(int32_t format) {
    switch (format) {
    case 1: return 0;
    case 2: return 1;
    case 3: case 12: case 13: case 14: case 15: case 16: return 2;
    case 9: return 3;
    case 7: return 5;
    case 10: return 6;
    case 11: return 7;
    default: return 4;
    }
}

int32_t TimeFormatOfChoice(int choice) {
    static const int32_t kFormats[8] = {1, 2, 3, 9, 6, 7, 10, 11};
    return choice >= 0 && choice < 8 ? kFormats[choice] : -1;
}

int32_t GetGlobalSnapMode() {
    return g_snapMode;
}

// The mode is one value for the whole program, not a field of the arrangement, so setting it marks
// no project as changed.
void SetGlobalSnapMode(int32_t mode) {
    g_snapMode = mode;
}

} // namespace arrangementpage

using namespace arrangementpage;

void RegisterArrangementPageTemplate() {
    RegisterGridTemplate();
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_ARRANGEMENT_PROPERTIES)))
        return;
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 300;
    t.cy = 196;
    t.AddItem("Button", "Projet", WS_VISIBLE | BS_GROUPBOX, 4800, 5, 2, 290, 46);
    t.AddItem("Static", "Nom :", WS_VISIBLE, -1, 10, 14, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_ARR_NAME, 52, 12, 238,
              12);
    t.AddItem("Static", "Dossier :", WS_VISIBLE, -1, 10, 30, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_ARR_FOLDER, 52, 28, 238,
              12);
    t.AddItem("Button", "Nombre de pistes", WS_VISIBLE | BS_GROUPBOX, 4803, 5, 50, 140, 46);
    static const char* const kCounts[8] = {"4", "8", "16", "32", "48", "64", "96", "99"};
    // Two rows of four: i = 5 falls in column 1 of row 1, at x = 10 + 33 = 43 and y = 62 + 14 =
    // 76.
    for (int i = 0; i < 8; ++i)
        t.AddItem("Button", kCounts[i],
                  WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                  kArrangementTrackRadioIds[i], static_cast<short>(10 + (i % 4) * 33),
                  static_cast<short>(62 + (i / 4) * 14), 30, 10);
    t.AddItem("Button", "Niveau", WS_VISIBLE | BS_GROUPBOX, 4804, 150, 50, 145, 46);
    t.AddItem("Button", "Normal", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON,
              kArrangementLevelRadioIds[0], 155, 62, 130, 10);
    t.AddItem("Button", "Réduit", WS_VISIBLE | BS_AUTORADIOBUTTON, kArrangementLevelRadioIds[1], 155, 76, 130,
              10);
    // The description adds the grid button beside the combo, and the sample rate with its
    // presets and scroll bar beside the ratio.
    t.AddItem("Static", "Format vidéo :", WS_VISIBLE | WS_GROUP, -1, 10, 102, 60, 10);
    // The combo has no CBS_SORT style, so entries keep the order in which they were added. The
    // mapping from entry to video mode counts on that.
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, IDC_ARR_VIDEO_MODES, 72,
              100, 155, 120);
    t.AddItem("Static", "Largeur :", WS_VISIBLE | WS_GROUP, -1, 10, 118, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_WIDTH, 52, 116, 40, 12);
    t.AddItem("Static", "Hauteur :", WS_VISIBLE, -1, 100, 118, 40, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_HEIGHT, 142, 116, 40, 12);
    t.AddItem("Static", "Images/s :", WS_VISIBLE, -1, 190, 118, 45, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_FRAME_RATE, 237, 116, 53, 12);
    t.AddItem("Static", "Format d'image :", WS_VISIBLE, -1, 10, 134, 60, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, IDC_ARR_ASPECT, 72, 132, 40, 12);
    t.AddItem("Button", "Utiliser un rapport de page largeur/hauteur 16:9 pour le projet actuel",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_16_9, 10, 148, 285, 12);
    t.AddItem("Button", "Enregistrement automatique", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_ARR_AUTOSAVE, 10, 164, 140, 12);
    t.AddItem("Button", "Lecture en boucle", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_NO_LOOP, 155,
              164, 140, 12);
    t.AddItem("Button", "Utiliser ces paramètres pour les nouveaux projets",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_ARR_USE_AS_DEFAULT, 10, 180, 280, 12);
    win32::RegisterDialogTemplate(IDD_ARRANGEMENT_PROPERTIES, t);
}

// Does for a dialog what MFC's idle processing does for toolbars: each direct child with a usable
// id is offered to the window's update handlers.
void RunChildCommandUpdates(CWnd* window) {
    if (!window || !window->GetSafeHwnd())
        return;
    CCmdUI state;
    UINT index = 0;
    for (HWND child = ::GetWindow(window->GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // Labels and group boxes made with id -1 have no handler to find.
        if (id == 0 || id == -1)
            continue;
        state.m_nID = static_cast<UINT>(id);
        state.m_nIndex = index++;
        state.m_pOther = CWnd::FromHandle(child);
        // FALSE leaves controls without an update handler as they are; TRUE would disable those
        // that have no command handler either.
        state.DoUpdate(window, FALSE);
    }
}

IMPLEMENT_DYNAMIC(CArrangementProperties, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CArrangementProperties, CWOXRuvi_BeautyDialog)
ON_COMMAND(891, &CArrangementProperties::OnTrackChoiceShortcut)
ON_COMMAND(892, &CArrangementProperties::OnTrackChoiceShortcut)
ON_COMMAND(IDC_ARR_BROWSE_FOLDER, &CArrangementProperties::OnBrowseFolder)
ON_COMMAND(IDC_ARR_GRID_SETTINGS, &CArrangementProperties::OnGridSettings)
ON_COMMAND(IDC_ARR_PROGRAM_SETTINGS, &CArrangementProperties::OnProgramSettings)
ON_COMMAND(IDC_ARR_SETTINGS_PAGE, &CArrangementProperties::OnProgramSettingsPage)
ON_COMMAND(IDC_ARR_FRAME_COMMAND, &CArrangementProperties::OnFrameCommand)
ON_COMMAND(876, &CArrangementProperties::OnNothing)
ON_COMMAND(877, &CArrangementProperties::OnNothing)
ON_COMMAND(878, &CArrangementProperties::OnNothing)
ON_COMMAND(402, &CArrangementProperties::OnNothing)
ON_COMMAND(405, &CArrangementProperties::OnNothing)
ON_CBN_SELENDOK(IDC_ARR_VIDEO_MODES, &CArrangementProperties::OnVideoModeChosen)
ON_COMMAND_RANGE(IDC_ARR_RATE_PRESET_FIRST, IDC_ARR_RATE_PRESET_FIRST + 4, &CArrangementProperties::OnRatePreset)
ON_UPDATE_COMMAND_UI_RANGE(IDC_ARR_RATE_PRESET_FIRST, IDC_ARR_RATE_PRESET_FIRST + 4,
                           &CArrangementProperties::OnUpdateRatePreset)
ON_UPDATE_COMMAND_UI(IDC_ARR_RATE_SCROLL, &CArrangementProperties::OnUpdateRateScroll)
ON_EN_KILLFOCUS(IDC_ARR_SAMPLE_RATE, &CArrangementProperties::OnRateLeft)
ON_WM_VSCROLL()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CArrangementProperties::CArrangementProperties(const char* name, const char* folder, CWnd* parent, UINT templateId)
    : CWOXRuvi_BeautyDialog(IDD_ARRANGEMENT_PROPERTIES, parent), m_strName(name ? name : ""),
      m_strFolder(folder ? folder : ""), m_pArrangement(GetCurrentArrangement()), m_nTemplateId(templateId) {
    // The template has to be registered before CreatePage or a modal run asks for it by id.
    RegisterArrangementPageTemplate();
}

CArrangementProperties::CArrangementProperties(CWnd* parent, const char* name, const char* folder, UINT templateId)
    : CArrangementProperties(name, folder, parent, templateId) {}

CArrangementProperties::~CArrangementProperties() = default;

// The template id given to the constructor selects only the description file; the window itself is
// made from IDD_ARRANGEMENT_PROPERTIES in both cases.
const char* CArrangementProperties::DescriptionFile() const {
    return m_nTemplateId == IDD_SIZE_POS_FILM_RES ? "SizePosFilmRes.ini" : "CArrangementProperties.ini";
}

BOOL CArrangementProperties::CreatePage(CWnd* parent) {
    return CreateModeless(IDD_ARRANGEMENT_PROPERTIES, parent);
}

BOOL CArrangementProperties::OnInitDialog() {
    // The flag in the model means "no loop", so the value is turned round: flag clear gives 1.
    // Without an arrangement the result is 0. It is set before the values are first sent to the
    // controls.
    m_bLoop = m_pArrangement && !(m_pArrangement->pi_ViewFlags & PI_VIEW_NO_PLAYLOOP) ? 1 : 0;
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (IsPlaying(nullptr, 0))
        StopPlaybackAndSetMarker(nullptr, 1);
    EnsureScrollBarControlFactory();
    RegisterControl("IDC_COMBO_ARRANGEMENT_VIDEO_RES", IDC_ARR_VIDEO_MODES, &m_videoModes);
    RegisterControl("IDC_NSD_SAMPLERATE_SLIDER", IDC_ARR_RATE_SCROLL, &m_rateScroll);
    // Without a description the page keeps the plain template: the combo is not filled and no
    // update timer is started.
    if (!LoadDialogDescription(DescriptionFile(), TRUE, nullptr, TRUE))
        return TRUE;
    // Attaches the member to the existing control if loading the description has not done so. A
    // second attachment of the same object would be an error, hence the handle test.
    if (!m_videoModes.GetSafeHwnd() && GetDlgItem(IDC_ARR_VIDEO_MODES))
        m_videoModes.SubclassDlgItem(IDC_ARR_VIDEO_MODES, this);
    if (!m_rateScroll.GetSafeHwnd() && GetDlgItem(IDC_ARR_RATE_SCROLL))
        m_rateScroll.SubclassDlgItem(IDC_ARR_RATE_SCROLL, this);
    if (m_rateScroll.GetSafeHwnd()) {
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_POS | SIF_PAGE, 0, kRateScrollRange, 20, 0, 0};
        m_rateScroll.SetScrollInfo(&info, TRUE);
    }
    if (CWnd* browse = GetDlgItem(IDC_ARR_BROWSE_FOLDER))
        if (CWnd* main = AfxGetMainWnd())
            browse->SendMessage(BM_SETIMAGE, IMAGE_ICON,
                                static_cast<LPARAM>(main->SendMessage(WM_GETICON, ICON_SMALL, 0)));
    // 879 .. 881 are track-count radios of this page's template; they stay.
    SafeShowDlgItems(this, FALSE, 405, 891, 892, 0);
    // These commands work on the arrangement, so they are disabled without one. The 0 ends the
    // list of ids.
    SafeEnableDlgItems(this, m_pArrangement != nullptr, IDC_ARR_GRID_SETTINGS, IDC_ARR_SETTINGS_PAGE,
                       IDC_ARR_FRAME_COMMAND, 402, 405, 0);
    // The controls the description made take the values too.
    UpdateData(FALSE);
    // Counts above what a movie may hold are not offered.
    for (int i = 0; i < 8; ++i)
        if (TrackCountOfChoice(i) > GetMaxTrackCount())
            SafeEnableDlgItems(this, FALSE, kArrangementTrackRadioIds[i], 0);
    // Has to follow UpdateData(FALSE): it reads the edits back into the members, and edits not yet
    // filled would wipe the values out.
    FillVideoModeCombo();
    m_nUpdateTimer = SetTimer(kUpdateTimer, 100, nullptr);
    m_bUpdatePending = 1;
    RunCommandUpdates();
    return TRUE;
}

// Offers the modes that have a text, then chooses an entry. Size, rate or ratio values already on
// the page win, and only the matching entry is selected; if all four are empty, the default mode
// is selected and its values are filled in.
void CArrangementProperties::FillVideoModeCombo() {
    if (!m_videoModes.GetSafeHwnd())
        return;
    m_videoModes.ResetContent();
    for (int i = 0; i < GetVideoModeCount(); ++i) {
        const TVideoMode* m = GetVideoMode(i);
        const char* text = m->stringId ? VideoModeText(*m) : "";
        if (!*text)
            continue;
        const int at = m_videoModes.AddString(text);
        // The pointer refers to the entry in the mode table; the combo does not own it.
        if (at >= 0)
            m_videoModes.SetItemDataPtr(at, const_cast<TVideoMode*>(m));
    }
    UpdateData(TRUE);
    if (!m_strWidth.IsEmpty() || !m_strHeight.IsEmpty() || !m_strFrameRate.IsEmpty() || !m_strAspect.IsEmpty()) {
        const int entry = FindOfferedVideoMode(std::atoi(m_strWidth), std::atoi(m_strHeight),
                                               ParseRatioText(m_strAspect), std::atof(m_strFrameRate));
        // When no mode fits, the entry is -1, which clears the selection and leaves the user's own
        // values alone.
        m_videoModes.SetCurSel(entry);
        return;
    }
    // The default mode is found by the id of its text, not by its place in the table, so
    // reordering the table does no harm.
    const int32_t wanted = GetDefaultVideoStandard() == 1 ? 3867 : 3869;
    for (int entry = 0; OfferedVideoModeRecord(entry) >= 0; ++entry)
        if (GetVideoMode(OfferedVideoModeRecord(entry))->stringId == wanted) {
            m_videoModes.SetCurSel(entry);
            FillFromVideoMode(OfferedVideoModeRecord(entry));
            return;
        }
}

void CArrangementProperties::FillFromVideoMode(int record) {
    const TVideoMode* m = GetVideoMode(record);
    if (!m)
        return;
    m_strWidth.Format("%ld", static_cast<long>(m->width));
    m_strHeight.Format("%ld", static_cast<long>(m->height));
    FormatAspectRatio(m->aspect, m_strAspect, 0.01);
    m_strFrameRate.Format("%g", m->frameRate);
    // Writes just these four controls. A full UpdateData(FALSE) would also overwrite what the user
    // has typed elsewhere on the page and not yet saved.
    for (int id : {IDC_ARR_WIDTH, IDC_ARR_HEIGHT, IDC_ARR_ASPECT, IDC_ARR_FRAME_RATE}) {
        const CString& text = id == IDC_ARR_WIDTH    ? m_strWidth
                              : id == IDC_ARR_HEIGHT ? m_strHeight
                              : id == IDC_ARR_ASPECT ? m_strAspect
                                                     : m_strFrameRate;
        SafeSetDlgItemText(this, id, text);
    }
}

void CArrangementProperties::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    // MFC's DDX functions throw an exception when the control does not exist, and the description
    // decides which controls the page has.
    auto has = [this](int id) { return GetSafeHwnd() && ::GetDlgItem(GetSafeHwnd(), id) != nullptr; };
    if (has(IDC_ARR_TRACKS_FIRST))
        DDX_Radio(dx, IDC_ARR_TRACKS_FIRST, m_nTrackChoice);
    if (has(IDC_ARR_LEVEL_FIRST))
        DDX_Radio(dx, IDC_ARR_LEVEL_FIRST, m_nLevelChoice);
    if (has(IDC_ARR_NAME))
        DDX_Text(dx, IDC_ARR_NAME, m_strName);
    if (has(IDC_ARR_FOLDER))
        DDX_Text(dx, IDC_ARR_FOLDER, m_strFolder);
    if (has(IDC_ARR_USE_AS_DEFAULT))
        DDX_Check(dx, IDC_ARR_USE_AS_DEFAULT, m_bUseAsDefault);
    if (has(IDC_ARR_AUTOSAVE))
        DDX_Check(dx, IDC_ARR_AUTOSAVE, m_bAutoSave);
    if (has(IDC_ARR_FRAME_RATE))
        DDX_Text(dx, IDC_ARR_FRAME_RATE, m_strFrameRate);
    if (has(IDC_ARR_HEIGHT))
        DDX_Text(dx, IDC_ARR_HEIGHT, m_strHeight);
    if (has(IDC_ARR_WIDTH))
        DDX_Text(dx, IDC_ARR_WIDTH, m_strWidth);
    if (has(IDC_ARR_ASPECT))
        DDX_Text(dx, IDC_ARR_ASPECT, m_strAspect);
    if (has(IDC_ARR_16_9))
        DDX_Check(dx, IDC_ARR_16_9, m_b16to9);
    if (has(IDC_ARR_SAMPLE_RATE)) {
        // Without an arrangement 44100 is shown, and a rate typed by the user is not stored.
        int rate = m_pArrangement ? m_pArrangement->pi_Periods : 44100;
        DDX_Text(dx, IDC_ARR_SAMPLE_RATE, rate);
        // On saving, a rate outside 6000 to 48000 leaves the exchange by an exception, so neither
        // the rate below nor the loop flag is stored. The check has to come right after the DDX
        // call of its control, which gets the focus.
        DDV_MinMaxInt(dx, rate, static_cast<int>(kRateMin), static_cast<int>(kRateMax));
        // Only a real difference is written, so saving an untouched page does not mark the project
        // as changed.
        if (dx->m_bSaveAndValidate && m_pArrangement && rate != m_pArrangement->pi_Periods) {
            m_pArrangement->pi_Periods = rate;
            IncProjektChangeCount(m_pArrangement);
        }
    }
    // Despite its id, the box is checked when playback loops: checked clears PI_VIEW_NO_PLAYLOOP
    // and unchecked sets it.
    if (has(IDC_ARR_NO_LOOP)) {
        DDX_Check(dx, IDC_ARR_NO_LOOP, m_bLoop);
        if (dx->m_bSaveAndValidate && m_pArrangement) {
            const uint32_t before = m_pArrangement->pi_ViewFlags;
            if (m_bLoop)
                m_pArrangement->pi_ViewFlags &= ~PI_VIEW_NO_PLAYLOOP;
            else
                m_pArrangement->pi_ViewFlags |= PI_VIEW_NO_PLAYLOOP;
            // Setting a flag to the value it already had must not count as a change.
            if (m_pArrangement->pi_ViewFlags != before)
                IncProjektChangeCount(m_pArrangement);
        }
    }
}

void CArrangementProperties::OnOK() {
    // Enter in a control of the page arrives here. CDialog's own handler would end just this page,
    // so the event is passed on; OnCancel does the same for Escape.
    ForwardPageOK(this);
}

void CArrangementProperties::OnCancel() {
    ForwardPageCancel(this);
}

BOOL CArrangementProperties::ContinueModal() {
    // Only marks the updates as due. The timer carries them out, so a burst of messages in the
    // modal loop costs one pass per 100 ms at the most.
    m_bUpdatePending = 1;
    return CWOXRuvi_BeautyDialog::ContinueModal();
}

void CArrangementProperties::RunCommandUpdates() {
    // OnInitDialog calls this once directly, so the presets show their state before the first
    // timer tick.
    if (!m_bUpdatePending)
        return;
    RunChildCommandUpdates(this);
    m_bUpdatePending = 0;
}

void CArrangementProperties::OnTimer(UINT_PTR id) {
    if (id == kUpdateTimer)
        RunCommandUpdates();
    else
        CWOXRuvi_BeautyDialog::OnTimer(id);
}

void CArrangementProperties::OnDestroy() {
    // The timer belongs to the window and is stopped while the handle is still valid.
    if (m_nUpdateTimer) {
        KillTimer(m_nUpdateTimer);
        m_nUpdateTimer = 0;
    }
    CWOXRuvi_BeautyDialog::OnDestroy();
}

void CArrangementProperties::OnSize(UINT type, int cx, int cy) {
    CWOXRuvi_BeautyDialog::OnSize(type, cx, cy);
    const SIZE now{cx, cy};
    // Needs both the old and the new size, so m_lastSize may be replaced only after this call.
    CenterChildrenOnResize(this, m_lastSize, now);
    m_lastSize = now;
}

void CArrangementProperties::OnTrackChoiceShortcut() {
    SafeCheckDlgButton(this, 882, BST_UNCHECKED);
    SafeCheckDlgButton(this, 883, BST_UNCHECKED);
    SafeCheckDlgButton(this, 884, BST_CHECKED);
}

// An empty handler still counts as handled, which keeps MFC from passing these commands on to
// other targets.
void CArrangementProperties::OnNothing() {}

void CArrangementProperties::OnBrowseFolder() {
    // Takes over what was typed, so the browser starts from the folder now in the edit. Cancelling
    // the browser leaves that folder in place.
    UpdateData(TRUE);
    char folder[MAX_PATH] = {};
    SafeStrCopy(folder, m_strFolder, sizeof folder);
    if (!BrowseForFolder(IDS_BROWSE_MOVIE_FOLDER, folder, GetSafeHwnd()))
        return;
    m_strFolder = folder;
    SafeSetDlgItemText(this, IDC_ARR_FOLDER, m_strFolder);
}

void CArrangementProperties::OnGridSettings() {
    RunGridSettings();
}

// Runs the grid dialog on the arrangement's values and stores them on OK. Without an arrangement
// the dialog opens with defaults, and its result is returned but not stored.
INT_PTR CArrangementProperties::RunGridSettings() {
    ProjektInfo* a = m_pArrangement;
    CGridSettings grid(this);
    grid.m_bGridOn = a ? (a->pi_RasterOn ? 1 : 0) : 1;
    grid.m_nSnap = a ? SnapChoiceOfMode(GetGlobalSnapMode()) : 1;
    grid.m_nFormat = FormatChoiceOfTimeFormat(a ? a->pi_TimeFormat : 0);
    const INT_PTR result = grid.DoModal();
    if (result != IDOK || !a)
        return result;
    // Kept for comparison: the change count goes up only if the grid switch or the time format
    // differs afterwards. The snap mode is left out, being no part of the project.
    const int32_t rasterBefore = a->pi_RasterOn, formatBefore = a->pi_TimeFormat;
    a->pi_RasterOn = grid.m_bGridOn ? 1 : 0;
    // The reserved choice gives -1 and leaves the mode as it is.
    if (SnapModeOfChoice(grid.m_nSnap) >= 0)
        SetGlobalSnapMode(SnapModeOfChoice(grid.m_nSnap));
    if (TimeFormatOfChoice(grid.m_nFormat) >= 0)
        SetVipTimeFormat(a, TimeFormatOfChoice(grid.m_nFormat));
    if (a->pi_RasterOn != rasterBefore || a->pi_TimeFormat != formatBefore)
        IncProjektChangeCount(a);
    UpdateProjektViews(a, 0);
    RedrawArrangement(a, 0);
    return result;
}

void CArrangementProperties::OnProgramSettings() {
    RunNewSystemPropertyDialog(m_pArrangement, 0);
}

void CArrangementProperties::OnProgramSettingsPage() {
    RunNewSystemPropertyDialog(m_pArrangement, kProgramSettingsPage);
}

void CArrangementProperties::OnFrameCommand() {
    if (m_pArrangement && m_pArrangement->pi_FrameWnd)
        ::SendMessageA(static_cast<HWND>(m_pArrangement->pi_FrameWnd), WM_COMMAND, kCommandToFrame, 0);
}

void CArrangementProperties::OnVideoModeChosen() {
    const int entry = m_videoModes.GetSafeHwnd() ? m_videoModes.GetCurSel() : -1;
    const int record = OfferedVideoModeRecord(entry);
    if (record >= 0)
        FillFromVideoMode(record);
}

long CArrangementProperties::RateInEdit() const {
    char text[32] = {};
    ::GetDlgItemTextA(GetSafeHwnd(), IDC_ARR_SAMPLE_RATE, text, sizeof text);
    long rate = 0;
    // Text that is no number counts as 0, which equals no preset and lies outside the range
    // OnUpdateRateScroll accepts.
    return ParseLeadingLong(text, &rate) ? rate : 0;
}

// Changes only what the page shows. The arrangement gets the rate when the page is saved, through
// the data exchange.
void CArrangementProperties::ShowRate(long rate) {
    char text[24];
    std::snprintf(text, sizeof text, "%ld", rate);
    SafeSetDlgItemText(this, IDC_ARR_SAMPLE_RATE, text);
    if (m_rateScroll.GetSafeHwnd())
        m_rateScroll.SetScrollPos(ScrollPositionOfRate(rate), TRUE);
}

void CArrangementProperties::OnRatePreset(UINT id) {
    // The subtraction is unsigned: an id below the first preset wraps to a huge index and fails
    // the test against 5.
    const UINT index = id - IDC_ARR_RATE_PRESET_FIRST;
    if (index < 5)
        ShowRate(kRatePresets[index]);
}

void CArrangementProperties::OnUpdateRatePreset(CCmdUI* ui) {
    const UINT index = ui->m_nID - IDC_ARR_RATE_PRESET_FIRST;
    // The state follows the text of the edit, so typing 44100 by hand checks the button at index 1
    // as pressing it would.
    const int on = index < 5 && RateInEdit() == kRatePresets[index] ? 1 : 0;
    // The skinned buttons of the description keep their check state themselves.
    if (auto* skinned = dynamic_cast<CWOX_UniButton*>(ui->m_pOther))
        skinned->SetCheck(on, TRUE);
    else
        ui->SetCheck(on);
}

void CArrangementProperties::OnUpdateRateScroll(CCmdUI*) {
    // While a number is being typed it may be out of range, such as "44" on the way to 44100; the
    // thumb then stays where it is. Comparing positions first avoids redrawing the bar on every
    // pass.
    const long rate = RateInEdit();
    if (m_rateScroll.GetSafeHwnd() && rate >= kRateMin && rate <= kRateMax &&
        m_rateScroll.GetScrollPos() != ScrollPositionOfRate(rate))
        m_rateScroll.SetScrollPos(ScrollPositionOfRate(rate), TRUE);
}

void CArrangementProperties::OnRateLeft() {
    char text[32] = {};
    ::GetDlgItemTextA(GetSafeHwnd(), IDC_ARR_SAMPLE_RATE, text, sizeof text);
    long rate = 0;
    // The edit is rewritten only when its value had to be corrected: leaving it with "4" shows
    // 6000, while 32000 stays untouched.
    if (ClampTypedRate(text, &rate))
        ShowRate(rate);
}

void CArrangementProperties::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
    // Messages from other scroll bars, or without a bar, go to the base class.
    if (!bar || !m_rateScroll.GetSafeHwnd() || bar->GetSafeHwnd() != m_rateScroll.GetSafeHwnd()) {
        CWOXRuvi_BeautyDialog::OnVScroll(code, position, bar);
        return;
    }
    // This code only tells that the scrolling is over; the movement has been handled by then.
    if (code == SB_ENDSCROLL)
        return;
    // Starts from the thumb, not from the edit, so after the 11025 preset the step begins at
    // 11024.
    const long now = RateOfScrollPosition(m_rateScroll.GetScrollPos());
    ShowRate(SampleRateAfterScroll(static_cast<int>(now), code, static_cast<int>(position)));
}

// ---- The grid settings ----

CGridSettings::CGridSettings(CWnd* parent) : CDialog(IDD_GRID_SETTINGS, parent) {
    // Needed before DoModal looks the template up; later dialogs find it registered.
    RegisterGridTemplate();
}

void CGridSettings::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_GRID_ON, m_bGridOn);
    // m_nSnap and m_nFormat are button indexes, not model values. RunGridSettings translates them
    // on the way in and out.
    DDX_Radio(dx, IDC_GRID_SNAP_FIRST, m_nSnap);
    DDX_Radio(dx, IDC_GRID_FORMAT_FIRST, m_nFormat);
}

// ---- Redraws ----

void RedrawObjectsWithSampleFlag20(ProjektInfo* a) {
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return;
    // Marks each object whose sample has flag 0x20 and invalidates its track; the redraw is left
    // to one call after the loops, however many objects were marked.
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (o->ple_Sample && (o->ple_Sample->si_Flags & 0x20u)) {
                o->ple_Flags |= PLE_CHANGED;
                InvalidateTrackViews(t, -1);
            }
    RedrawDirtyTrackViews(a);
}

void RedrawObjectsWithSampleFlag20InAll() {
    if (!SampleBase)
        return;
    // Entries that are no arrangements are skipped by the type test in the called function.
    for (ProjektInfo* a = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); a; a = CountedListNext(a))
        RedrawObjectsWithSampleFlag20(a);
}

// Removes the tracks of the selected range, unlinks and deletes them, and returns their number.
// Only the arrangement matters to the result; the mode and the three unnamed arguments are
// ignored.
int32_t RemoveTracks(ProjektInfo* a, int mode, int, int, int) {
    (void)mode;
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT)
        return 0;
    const int32_t count = a->pi_SampleInfoList.count;
    // Track 0 is never removed. With 5 tracks and a range of 0 to 9, first becomes 1 and last 4,
    // so four tracks go and one remains.
    const int32_t first = std::max<int32_t>(a->RangeInfo.ri_FirstTrack, 1);
    const int32_t last = std::min<int32_t>(a->RangeInfo.ri_LastTrack, count - 1);
    if (first > last || first >= count)
        return 0;
    // The tracks are collected first, because the walk follows the list links that the removal
    // below changes.
    std::vector<SampleInfo*> gone;
    int32_t n = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++n)
        if (n >= first && n <= last)
            gone.push_back(t);
    // All tracks leave the list inside one access section. They are deleted only afterwards, when
    // the list no longer leads to them.
    ListAccessEnter();
    for (SampleInfo* t : gone)
        ListRemove(&t->si_Node, &a->pi_SampleInfoList.count, 0);
    ListAccessLeave();
    for (SampleInfo* t : gone)
        DeleteSample(a, t);
    const int32_t remaining = a->pi_SampleInfoList.count;
    for (int v = 0; v < MAX_TRACK_VIEWS; ++v) {
        // Keeps the views within the tracks that are left. The last track of a view may equal the
        // count, while the first stops one below it: with one track left the limits are 1 and 0.
        a->pi_ViewFirstTrack[v] = std::min(a->pi_ViewFirstTrack[v], remaining - 1);
        a->pi_ViewLastTrack[v] = std::min(a->pi_ViewLastTrack[v], remaining);
    }
    // The range is an inclusive pair of indexes, so both ends stop at the last remaining track.
    a->RangeInfo.ri_FirstTrack = std::min(a->RangeInfo.ri_FirstTrack, remaining - 1);
    a->RangeInfo.ri_LastTrack = std::min(a->RangeInfo.ri_LastTrack, remaining - 1);
    return static_cast<int32_t>(gone.size());
}
