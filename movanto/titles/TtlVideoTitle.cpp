// The title editor dialog.
#include "titles/TtlVideoTitle.h"

#include "titles/TitleRecord.h"
#include "titles/TitleFiles.h"
#include "titles/TitleObjects.h"
#include "titles/TitlePlacement.h"
#include "titles/TitleProjects.h"
#include "titles/TitleStyles.h"
#include "titles/TitleText.h"
#include "titles/TtlAddFileInfoDlg.h"
#include "titles/TtlAdvancedDlg.h"
#include "titles/TtlDialogRules.h"
#include "titles/TtlEditAudioInfoDlg.h"
#include "titles/TtlTitleEditor.h"

#include "WOXTreeListBase.h"

#include "audio/Playback.h"
#include "core/TextHelpers.h"
#include "dialogs/SkinnedRequesters.h"
#include "dialogs/TimeFormatting.h"
#include "model/FileLists.h"
#include "model/ArrangementEditing.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"
#include "model/RequesterServices.h"
#include "model/PlayListEntry.h"
#include "RuViCore/CoreFile.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "preview/VideoMonitor.h"
#include "project/TitlePresetCommands.h"

#include <afxanimate.h>
#include <afxrich.h>
#include <dshow/animate.h>
#include <win32/fontdialog.h>
#include <win32/commctrl.h>
#include <win32/dialog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char kSkinFile[] = "CVideoTitle.ini";
constexpr char kCaptionFont[] = "woxgui4_0_caption";
// Every change of the text restarts a timer of this length, so while the user types nothing is
// stored or drawn; half a second after the last change OnTextTimer does both once.
constexpr UINT kTextChangeDelayMs = 500;
// The faders' 0 to 1000 stand for a title position of 0.0 to 1.0. SetPosition multiplies by this
// value, but OnFaderPositionChanged divides with a literal 0.001, so a change here must be made
// there too.
constexpr long kFaderMax = 1000;

// Builds the dialog's template in code and registers it under IDD_VIDEO_TITLE; a second editor
// finds it registered and returns at once. Items given without WS_VISIBLE are not for show: their
// captions or rectangles are read when the dialog starts.
void RegisterTitleTemplate() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_VIDEO_TITLE)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Éditeur de titres";
    t.cx = 420;
    t.cy = 318;
    const DWORD push = WS_VISIBLE | WS_TABSTOP;
    const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    // The skin's caption stands above the text's frame, its position faders right of and below it.
    t.AddItem("Static", "", WS_VISIBLE, IDC_TTL_FRAME, 8, 20, 248, 150);
    t.AddItem("RichEdit20A", "", WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL,
              IDC_TTL_EDIT, 12, 24, 240, 142);
    t.AddItem("Button", "Police...", push, IDC_TTL_FONT, 276, 20, 136, 14);
    t.AddItem("Button", "Couleur...", push, IDC_TTL_COLOUR, 276, 38, 66, 14);
    t.AddItem("Button", "", push, IDC_TTL_AUDIO_INFO, 346, 38, 66, 14);
    // WS_GROUP opens a radio group that lasts until the next control with that style. The
    // alignment buttons end where the movement buttons begin, and the shadow box ends the movement
    // group. DDX_Radio counts within the movement group, so the order none, up, down, left, right
    // is what gives m_movementChoice its values 0 to 4.
    t.AddItem("Button", "Gauche", radio | WS_GROUP | WS_TABSTOP, IDC_TTL_ALIGN_LEFT, 276, 56, 44, 12);
    t.AddItem("Button", "Centré", radio, IDC_TTL_ALIGN_CENTRE, 322, 56, 44, 12);
    t.AddItem("Button", "Droite", radio, IDC_TTL_ALIGN_RIGHT, 368, 56, 44, 12);
    t.AddItem("Button", "Aucun", radio | WS_GROUP | WS_TABSTOP, IDC_TTL_MOVE_NONE, 276, 74, 40, 12);
    t.AddItem("Button", "", radio, IDC_TTL_MOVE_UP, 318, 74, 22, 12);
    t.AddItem("Button", "", radio, IDC_TTL_MOVE_DOWN, 342, 74, 22, 12);
    t.AddItem("Button", "", radio, IDC_TTL_MOVE_LEFT, 366, 74, 22, 12);
    t.AddItem("Button", "", radio, IDC_TTL_MOVE_RIGHT, 390, 74, 22, 12);
    // The four hidden labels hold places: CreateAnimations reads their rectangles and lays the
    // movement clips over them. Without WS_GROUP they stay inside the radio group, where DDX_Radio
    // passes over controls that are no radio buttons.
    t.AddItem("Static", "BU", 0, 823, 318, 88, 20, 10);
    t.AddItem("Static", "TD", 0, 824, 342, 88, 20, 10);
    t.AddItem("Static", "RL", 0, 825, 366, 88, 20, 10);
    t.AddItem("Static", "LR", 0, 826, 390, 88, 20, 10);
    t.AddItem("Button", "Ombres", check | WS_GROUP, IDC_TTL_SHADOW, 276, 104, 44, 12);
    t.AddItem("Button", "Bordures", check, IDC_TTL_OUTLINE, 322, 104, 44, 12);
    t.AddItem("Button", "3D", check, IDC_TTL_3D, 368, 104, 44, 12);
    t.AddItem("Button", "Centrer", push, IDC_TTL_CENTRE, 276, 122, 66, 14);
    t.AddItem("Button", "", push, IDC_TTL_UNDO_STEP, 346, 122, 66, 14);
    t.AddItem("Button", "Avancé...", push, IDC_TTL_ADVANCED, 276, 140, 66, 14);
    // The file-information button's label needs the column's whole width.
    t.AddItem("Button", "Ajouter des infos de fichier...", push, IDC_TTL_FILE_INFO, 276, 158, 136, 14);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_TTL_LENGTH, 276, 176, 96,
              14);
    t.AddItem(UPDOWN_CLASSA, "", WS_VISIBLE | UDS_ARROWKEYS, IDC_TTL_LENGTH_SPIN, 372, 176, 10, 14);
    t.AddItem("Button", "Aperçu", push, IDC_TTL_PREVIEW, 8, 184, 60, 14);
    // Supplies a caption: OnInitDialog reads its text into m_stopText, which the preview button
    // then carries while the preview runs. It lies in the same place as that button and is created
    // hidden.
    t.AddItem("Button", "Stop", 0, IDC_TTL_STOP_TEXT, 8, 184, 60, 14);
    t.AddItem("Button", "", 0, IDC_TTL_HIDDEN, 72, 184, 20, 14);
    t.AddItem("Button", "<-- [   ]", push, IDC_PREVNEXT_PREV, 96, 184, 50, 14);
    t.AddItem("Button", "[   ] -->", push, IDC_PREVNEXT_NEXT, 150, 184, 50, 14);
    t.AddItem("Button", "Supprimer titre", push, IDC_TTL_DELETE, 204, 184, 64, 14);
    t.AddItem("Button", "Appliquer à tous", push, IDC_TTL_APPLY_ALL, 8, 202, 90, 14);
    t.AddItem("Button", "Sauvegarder comme modèle...", push, IDC_TTL_SAVE_TEMPLATE, 102, 202, 120, 14);
    t.AddItem("Button", "OK", push | BS_DEFPUSHBUTTON, IDOK, 276, 202, 66, 14);
    t.AddItem("Button", "Annuler", push, IDCANCEL, 346, 202, 66, 14);
    t.AddItem("Button", "Préréglages", WS_VISIBLE | BS_GROUPBOX, IDC_TTL_PRESET_GROUP, 8, 220, 404, 94);
    // An invisible place holder whose rectangle becomes the area of the preset list.
    t.AddItem("Static", "", 0, IDC_TTL_PRESET_AREA, 14, 230, 392, 80);
    win32::RegisterDialogTemplate(IDD_VIDEO_TITLE, t);
}

// The arrangement's samples per second, or 48000 without an arrangement or with a rate of zero or
// less. Lengths and frame positions are divided by the result, so it must not be zero.
int32_t SampleRate(const ProjektInfo* a) {
    return a && a->pi_Periods > 0 ? a->pi_Periods : 48000;
}

uint32_t EffectFlagOf(UINT id) {
    switch (id) {
    case IDC_TTL_SHADOW:
        return TTL_SHADOW;
    case IDC_TTL_OUTLINE:
        return TTL_OUTLINE;
    case IDC_TTL_3D:
        return TTL_3D;
    default:
        return 0;
    }
}

// Selection and first visible line kept around a change of the whole text.
struct KeptSelection {
    // The selection is read here and put back by the destructor, so a local of this type restores
    // it on each way out of its block. The order of declarations matters: a local declared later
    // is destroyed before the selection returns.
    explicit KeptSelection(HWND e) : edit(e) { ::SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
    ~KeptSelection() { ::SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
    HWND edit;
    CHARRANGE range{};
};

// An empty selection or one over the whole text becomes the whole text.
void SelectAllWhenEmptyOrWhole(HWND edit) {
    CHARRANGE r{};
    ::SendMessageA(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    // A rich edit can report the end of a full selection one past the text, because it counts the
    // final paragraph mark. With 5 characters both 0..5 and 0..6 are therefore taken as the whole
    // text, as is a bare caret such as 2..2.
    if (r.cpMin == r.cpMax || (r.cpMin == 0 && r.cpMax >= TitleEditLength(edit)))
        SelectAllTitleText(edit);
}

// The colour has to go to three places: the control's empty area, the characters already there and
// the default format that later typing takes. These changes can raise the edit's notifications, so
// callers keep m_loading set meanwhile.
void SetBackgroundOfText(HWND edit, COLORREF colour) {
    ::SendMessageA(edit, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
    KeptSelection kept(edit);
    SelectAllTitleText(edit);
    CHARFORMAT2A f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_BACKCOLOR;
    f.crBackColor = colour;
    SetTitleCharFormat(edit, SCF_SELECTION, f);
    SetTitleCharFormat(edit, SCF_DEFAULT, f);
}

// Every object deselected, then the object and the rest of its group selected.
void SelectOnly(ProjektInfo* a, PlayListEntry* object) {
    DeselectObjectsInRange(a, nullptr, INT32_MIN / 2, INT32_MAX);
    object->ple_Flags |= PLE_SELECTED;
    // Group 0 means ungrouped. Without this return the walk below would match the 0 of every other
    // ungrouped object and select those as well.
    if (!object->ple_Group)
        return;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* e = modelwalk::FirstObject(t); e; e = modelwalk::NextObject(e))
            if (e->ple_Group == object->ple_Group)
                e->ple_Flags |= PLE_SELECTED;
}

// The control's text as a string. GetWindowTextA also writes a terminating zero, so the buffer is
// one character longer than the text and is cut back afterwards; a negative length counts as
// empty.
std::string EditText(HWND edit) {
    const int n = ::GetWindowTextLengthA(edit);
    std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
    ::GetWindowTextA(edit, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

} // namespace

// Buttons that share a handler taking their id (movement, alignment, effects) and the centre and
// preview buttons are missing here because OnCmdMsg takes their clicks first. The handlers follow
// one pattern: stop the playback, change the title or the edit, set m_textChanged, then call
// Refresh, which stores the text and draws the picture. While m_loading is set, the change
// handlers and Refresh ignore what the program itself writes into the controls.
BEGIN_MESSAGE_MAP(CVideoTitle, CObjectPrevNextDialog)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_VSCROLL()
ON_MESSAGE(ttl::kPresetListMessage, &CVideoTitle::OnPresetNotify)
ON_EN_CHANGE(IDC_TTL_EDIT, &CVideoTitle::OnTextChanged)
ON_NOTIFY(EN_SELCHANGE, IDC_TTL_EDIT, &CVideoTitle::OnSelectionNotify)
ON_EN_CHANGE(IDC_TTL_LENGTH, &CVideoTitle::OnLengthChanged)
ON_BN_CLICKED(IDC_TTL_COLOUR, &CVideoTitle::OnColour)
ON_BN_CLICKED(IDC_TTL_DELETE, &CVideoTitle::OnDelete)
ON_BN_CLICKED(IDC_TTL_UNDO_STEP, &CVideoTitle::OnUndoStep)
ON_BN_CLICKED(IDC_TTL_AUDIO_INFO, &CVideoTitle::OnAudioInfo)
ON_BN_CLICKED(IDC_TTL_ADVANCED, &CVideoTitle::OnAdvanced)
ON_BN_CLICKED(IDC_TTL_FILE_INFO, &CVideoTitle::OnFileInfo)
ON_BN_CLICKED(IDC_TTL_FONT, &CVideoTitle::OnFont)
ON_BN_CLICKED(IDC_TTL_SAVE_TEMPLATE, &CVideoTitle::OnSaveTemplate)
ON_BN_CLICKED(IDC_TTL_APPLY_ALL, &CVideoTitle::OnApplyToAll)
END_MESSAGE_MAP()

CVideoTitle::CVideoTitle(CWnd* parent) : CObjectPrevNextDialog(IDD_VIDEO_TITLE, parent) {
    // Both calls must come before the window exists: the dialog is built from the registered
    // template, and the rich edit in that template needs its support loaded.
    RegisterTitleTemplate();
    AfxInitRichEdit();
}

CVideoTitle::~CVideoTitle() = default;

// Returning -1 makes Windows abandon the window, so the editor cannot open without a title. The
// handlers still test the current object, since OnOK sets it to null after deleting a title of
// zero length.
int CVideoTitle::OnCreate(LPCREATESTRUCT create) {
    if (!m_prevNext.current)
        return -1;
    return CObjectPrevNextDialog::OnCreate(create);
}

BOOL CVideoTitle::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    // CN_COMMAND is 0, the same value as BN_CLICKED, so this catches plain clicks. With
    // handlerInfo set, the framework merely asks whether a handler exists, and acting then would
    // run the command without a click.
    if (code == CN_COMMAND && !handlerInfo) {
        if (ttl::MovementRowOfControl(static_cast<int>(id))) {
            OnMovement(id);
            return TRUE;
        }
        switch (id) {
        case IDC_TTL_ALIGN_LEFT:
        case IDC_TTL_ALIGN_CENTRE:
        case IDC_TTL_ALIGN_RIGHT:
            OnAlignment(id);
            return TRUE;
        case IDC_TTL_SHADOW:
        case IDC_TTL_OUTLINE:
        case IDC_TTL_3D:
            OnEffect(id);
            return TRUE;
        case IDC_TTL_CENTRE:
            SetPosition(0.5, 0.5, true);
            return TRUE;
        case IDC_TTL_PREVIEW:
            // The same button starts and stops the preview: Refresh with play set stops a running
            // preview and returns instead of starting another.
            UpdateData(TRUE);
            Refresh(true, true, false);
            return TRUE;
        case IDC_TTL_HIDDEN:
            return TRUE;
        default:
            break;
        }
    }
    return CObjectPrevNextDialog::OnCmdMsg(id, code, extra, handlerInfo);
}

void CVideoTitle::DoDataExchange(CDataExchange* dx) {
    CObjectPrevNextDialog::DoDataExchange(dx);
    // This method runs again at every UpdateData, and a window may be subclassed once only; the
    // handle test limits it to the first pass.
    if (!m_length.GetSafeHwnd() && GetDlgItem(IDC_TTL_LENGTH))
        m_length.SubclassDlgItem(IDC_TTL_LENGTH, this);
    DDX_Radio(dx, IDC_TTL_MOVE_NONE, m_movementChoice);
}

BOOL CVideoTitle::OnInitDialog() {
    CObjectPrevNextDialog::OnInitDialog();
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    // Filling the controls below raises change notices that would otherwise be taken for the
    // user's input. MarkVisited clears the flag once the first title is loaded, and the early
    // exits clear it themselves.
    m_loading = true;
    char text[64] = {};
    ::GetDlgItemTextA(m_hWnd, IDC_TTL_PREVIEW, text, sizeof text);
    m_previewText = text;
    ::GetDlgItemTextA(m_hWnd, IDC_TTL_STOP_TEXT, text, sizeof text);
    m_stopText = text;
    // The template contains no faders. Their names are tied to ids here, before the skin
    // description is loaded, and the fader windows are looked up by those ids only after that
    // load.
    RegisterControl("IDC_SCROLLBAR_HORIZONTAL", IDC_TTL_FADER_HORIZONTAL);
    RegisterControl("IDC_SCROLLBAR_VERTICAL", IDC_TTL_FADER_VERTICAL);
    RegisterControl("IDC_RICHEDIT", IDC_TTL_EDIT);
    RegisterControl("IDC_COLOR", IDC_TTL_COLOUR);
    RegisterControl("IDC_LENGTH", IDC_TTL_LENGTH, &m_length);
    RegisterControl("IDC_STATIC_MONITOR_FRAME", IDC_TTL_FRAME);
    m_length.Init(a, o ? int64_t{o->ple_EndZeit} - o->ple_StartZeit : 0, SMPTE_FLAG_LENGTH | SMPTE_FLAG_NO_UNITS,
                  nullptr);
    // Without the skin or its caption font the dialog stays open, but the rest of the set-up is
    // left out: no faders, preset list, animations or first picture.
    if (!LoadDialogDescription(kSkinFile, TRUE, nullptr, TRUE) || !SetControlSkinFont("IDC_TITLE_CAPTION", kCaptionFont)) {
        m_loading = false;
        return TRUE;
    }
    // The spin counts whole seconds and starts at 1, so its arrows cannot bring a title to zero
    // length. A length of zero has to be typed, and OnOK then deletes the title.
    SendDlgItemMessage(IDC_TTL_LENGTH_SPIN, UDM_SETRANGE32, 1, 0x7FFFFFFF);
    // The edit shows the text in the picture's proportions.
    if (HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT)) {
        HDC dc = ::GetDC(edit);
        RECT format{};
        GetTitleEditRect(&format, edit, dc, a);
        ::ReleaseDC(edit, dc);
        if (format.right > format.left && format.bottom > format.top)
            ::SendMessageA(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
    }
    for (CWOX_Fader** fader : {&m_vertical, &m_horizontal}) {
        const int id = fader == &m_vertical ? IDC_TTL_FADER_VERTICAL : IDC_TTL_FADER_HORIZONTAL;
        *fader = DYNAMIC_DOWNCAST(CWOX_Fader, CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, id)));
        // The cast gives null when the control is absent or of another class, which is why later
        // uses test both pointers. The listener added here holds a pointer to the dialog and is
        // taken off again in OnDestroy.
        if (*fader) {
            (*fader)->SetRange(0, kFaderMax, kFaderMax / 2);
            (*fader)->GetListeners().AddListener(static_cast<CWOX_FaderListener*>(this));
        }
    }
    {
        const std::string ini = ResolveSkinFolder(nullptr) + kSkinFile;
        RECT area{};
        if (CWnd* place = GetDlgItem(IDC_TTL_PRESET_AREA)) {
            place->GetWindowRect(&area);
            ScreenToClient(&area);
        }
        // The editor does not run without its preset list: the dialog is ended as cancelled. FALSE
        // is returned because the focus is no longer to be set on a closing dialog.
        if (!m_presets.Create(this, area, ttl::ReadPresetListLook(ini.c_str()))) {
            m_loading = false;
            EndDialog(IDCANCEL);
            return FALSE;
        }

        // Below its group in the sibling order, as the controls inside a group are: the group
        // paints its face, and what lies below it is drawn after it.
        if (CWnd* list = m_presets.Control(); list && list->GetSafeHwnd())
            list->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The callback captures the dialog itself. OnDestroy destroys the list while the dialog
        // object still exists, so the captured pointer outlives the list's window.
        m_presets.onApply = [this](const std::string& path) { ApplyPreset(path); };
    }
    ::SendDlgItemMessageA(m_hWnd, IDC_TTL_EDIT, EM_EXLIMITTEXT, 0, 0);
    CenterWindow();
    CGraphics* monitor = GetGraphicsWindow();
    // Whether there is a picture to draw into is decided once, as the dialog opens. With the
    // monitor hidden the preview button stays grey and Refresh still stores the text but draws
    // nothing.
    if (monitor && monitor->GetSafeHwnd() && monitor->IsWindowVisible()) {
        m_previewAvailable = true;
        RECT m{}, w{}, d{}, work{};
        monitor->GetWindowRect(&m);
        if (CWnd* main = AfxGetMainWnd())
            main->GetWindowRect(&w);
        GetWindowRect(&d);
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        const DWORD style = GetStyle();
        const int frame = (style & DS_MODALFRAME) ? ::GetSystemMetrics(SM_CYDLGFRAME) : 0;
        const int caption = (style & WS_CAPTION) == WS_CAPTION ? ::GetSystemMetrics(SM_CYCAPTION) : 0;
        const RECT r = ttl::PlaceBesideMonitor(d.right - d.left, d.bottom - d.top, frame, caption, m, w,
                                               ::GetSystemMetrics(SM_CXVIRTUALSCREEN), work.bottom);
        // An empty rectangle means no place was found beside the monitor; the dialog then keeps
        // the centred position it was given above.
        if (r.right > r.left && r.bottom > r.top)
            MoveWindow(&r);
    }
    GetDlgItem(IDC_TTL_PREVIEW)->EnableWindow(m_previewAvailable);
    CreateAnimations();
    // Null because no title was edited before this one, so nothing is finished and the current
    // title is just loaded. This has to precede Refresh: MarkVisited clears m_loading, and while
    // that is set Refresh returns without drawing.
    MarkVisited(nullptr);
    Refresh(true, false, true);
    const TitleEditorSwitches& switches = GetTitleEditorSwitches();
    if (switches.disableDelete)
        GetDlgItem(IDC_TTL_DELETE)->EnableWindow(FALSE);
    if (switches.disableUndoStep)
        GetDlgItem(IDC_TTL_UNDO_STEP)->EnableWindow(FALSE);
    GetDlgItem(IDC_TTL_HIDDEN)->ShowWindow(SW_HIDE);
    // File information only when some music or recording under the title has some.
    GetDlgItem(IDC_TTL_FILE_INFO)->EnableWindow(FindFileInfoSource(a, o) != nullptr);
    return TRUE;
}

// Changes the edited title: first the title being left is finished (length, marks, style), then
// the current one is loaded into the controls. The order matters, because the length field still
// shows the value of the title being left until UpdateLengthControls overwrites it.
BOOL CVideoTitle::MarkVisited(PlayListEntry* previous) {
    CObjectPrevNextDialog::MarkVisited(previous);
    ProjektInfo* a = m_prevNext.arrangement;
    if (previous) {
        const int64_t typed = GetTypedLength();
        if (typed > 0)
            previous->ple_EndZeit = previous->ple_StartZeit + static_cast<int32_t>(typed);
        // Moving on from a title keeps it. Were this still set, Cancel on the next title would
        // treat that one as newly inserted and delete it.
        GetTitleEditorSwitches().newTitle = false;
        // The edited mark moves with the editor. FindEditedTitle and FinishTitleInsert look for it
        // after the run, so it must not stay behind on a title that was left.
        if (TitleRecord* r = GetTitleRecord(previous))
            r->flags &= ~(TTL_BEING_EDITED | TTL_REMOVE_ON_CLOSE2);
        LastTitleStyleValid() = MakeTitlePresetFromObject(previous, &LastTitleStyle()) != FALSE;
    }
    m_loading = true;
    PlayListEntry* o = m_prevNext.current;
    TitleEditorSwitches& switches = GetTitleEditorSwitches();
    // Serves one title: the switch is cleared even when no style had been kept, so titles visited
    // later keep their own look.
    if (switches.applyLastStyle) {
        if (LastTitleStyleValid() && o)
            ApplyTitlePresetToObject(o, LastTitleStyle(), false);
        switches.applyLastStyle = false;
    }
    if (TitleRecord* r = GetTitleRecord(o))
        r->flags |= TTL_BEING_EDITED;
    // No real length gives -1, so UpdateLengthControls must write the fields. Without it, going
    // from one title to another that also counts as 5 seconds would leave the first one's exact
    // time code standing.
    m_seconds = -1;
    UpdateLengthControls();
    LoadObjectIntoControls();
    char folder[MAX_PATH] = {};
    GetStandardTitleFolder(folder, MAX_PATH);
    m_presets.Fill(folder, o ? o->ple_SourceFileName : "");
    // Cleared before the next call, since SynchroniseFormatControls returns at once while loading
    // and the font label and alignment buttons would keep the former title's state.
    m_loading = false;
    SynchroniseFormatControls();
    if (a)
        RedrawDirtyTrackViews(a);
    return TRUE;
}

// Fills the edit and the buttons from the current title. The callers set m_loading beforehand:
// loading the text would otherwise count as typing, and the SetPosition below asks for a refresh
// that is meant to do nothing here.
void CVideoTitle::LoadObjectIntoControls() {
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!o || !edit)
        return;
    if (const TitleRecord* r = GetTitleRecord(o)) {
        CheckDlgButton(IDC_TTL_3D, (r->flags & TTL_3D) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_TTL_OUTLINE, (r->flags & TTL_OUTLINE) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_TTL_SHADOW, (r->flags & TTL_SHADOW) ? BST_CHECKED : BST_UNCHECKED);
        SetPosition(GetTitlePosX(o), GetTitlePosY(o), true);
    }
    LoadTitleText(o, edit);
    ::SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
    // White is the default: a title with neither background flag is shown on white, which agrees
    // with what Background returns.
    const COLORREF background = (o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND) ? 0 : 0xFFFFFF;
    SetBackgroundOfText(edit, background);
    CHARRANGE start{0, 0};
    ::SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    // A title that moves sideways runs as unwrapped lines, for which an alignment has no meaning.
    // Wrapping and the alignment buttons are therefore off together; OnMovement keeps the same
    // pairing.
    SetWrapping(!(o->ple_TitleMotion & ttl::kMoveHorizontalBit));
    m_movementChoice = ttl::MovementChoice(o->ple_TitleMotion);
    EnableAlignment(!(o->ple_TitleMotion & ttl::kMoveHorizontalBit));
    UpdateData(FALSE);
}

void CVideoTitle::SetWrapping(bool wrap) {
    SetTitleEditWrapping(::GetDlgItem(m_hWnd, IDC_TTL_EDIT), wrap);
}

void CVideoTitle::EnableAlignment(bool enable) {
    for (int id : {IDC_TTL_ALIGN_CENTRE, IDC_TTL_ALIGN_RIGHT, IDC_TTL_ALIGN_LEFT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

// The length in samples, so 5 seconds at 48000 are 240000. It is 0 while the field has no window;
// callers treat zero or less as no length, and OnOK as a request to delete the title.
int64_t CVideoTitle::GetTypedLength() {
    return m_length.GetSafeHwnd() ? m_length.GetPosition() : 0;
}

void CVideoTitle::UpdateLengthControls() {
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    const int64_t length = int64_t{o->ple_EndZeit} - o->ple_StartZeit;
    const int32_t seconds = ttl::LengthSeconds(length, SampleRate(m_prevNext.arrangement));
    if (seconds == m_seconds)
        return;
    // Writing the fields raises their change notice, which leads to OnLengthChanged. The guard
    // makes that method return, so showing a length does not write it back into the title or stop
    // the playback.
    m_guard = true;
    SendDlgItemMessage(IDC_TTL_LENGTH_SPIN, UDM_SETPOS32, 0, seconds & 0xFFFF);
    m_seconds = seconds;
    if (m_length.GetSafeHwnd())
        m_length.SetPosition(length);
    m_guard = false;
}

// Reached from the time code field and, through OnVScroll, from the spin. Comparing the spin with
// m_seconds tells which of them moved: if they still agree, the typed time code counts.
void CVideoTitle::OnLengthChanged() {
    if (m_guard || m_loading)
        return;
    StopPlayback();
    PlayListEntry* o = m_prevNext.current;
    const int32_t rate = SampleRate(m_prevNext.arrangement);
    // Starts as TRUE so that a missing spin control is handled like a failed query, and the typed
    // length alone is used.
    BOOL spinError = TRUE;
    const int64_t spin = GetDlgItem(IDC_TTL_LENGTH_SPIN)
                             ? SendDlgItemMessage(IDC_TTL_LENGTH_SPIN, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&spinError))
                             : -1;
    const int64_t typed = GetTypedLength();
    if (spinError || spin > 0xFFFF) {
        if (typed != int64_t{rate} * m_seconds)
            m_seconds = static_cast<int32_t>(typed / rate);
    } else if (spin != m_seconds) {
        // The spin moved: the time code follows it (and comes back here with the new length).
        m_seconds = static_cast<int32_t>(spin);
        m_length.SetPosition(spin * rate);
    }
    // A field that is empty for a moment while the user types leaves the title's length alone;
    // deleting at zero length is left to OnOK.
    if (!o || typed <= 0)
        return;
    // The length is capped so that start plus length stays within 32 bits: a title starting at
    // 2000000000 can get at most 147483647.
    o->ple_EndZeit = o->ple_StartZeit + static_cast<int32_t>(std::min<int64_t>(typed, INT32_MAX - o->ple_StartZeit));
    // The range in the sample must stay as long as the range on the track, so its end is derived
    // again from the new length.
    o->ple_EndSample = o->ple_StartSample + (o->ple_EndZeit - o->ple_StartZeit);
}

void CVideoTitle::SynchroniseFormatControls() {
    if (m_loading)
        return;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!edit)
        return;
    const CHARFORMAT2A f = GetTitleCharFormat(edit, SCF_SELECTION);
    // The mask lacks CFM_COLOR when the selection mixes colours, and an automatic colour has no
    // value of its own. In both cases m_colour keeps the last definite colour, which is what the
    // colour button applies.
    if (!(f.dwEffects & CFE_AUTOCOLOR) && (f.dwMask & CFM_COLOR))
        m_colour = f.crTextColor;
    char label[LF_FACESIZE + 16];
    // Rich edit heights are in twentieths of a point: 480 is shown as 24.
    std::snprintf(label, sizeof label, "%s, %ld", f.szFaceName, static_cast<long>(f.yHeight / 20));
    ::SetDlgItemTextA(m_hWnd, IDC_TTL_FONT, label);
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    ::SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    // Any alignment other than centred or right shows as left. The three buttons are set by hand
    // because DoDataExchange handles just the movement group.
    m_alignmentChoice = p.wAlignment == PFA_CENTER ? 1 : p.wAlignment == PFA_RIGHT ? 2 : 0;
    CheckDlgButton(IDC_TTL_ALIGN_LEFT, m_alignmentChoice == 0);
    CheckDlgButton(IDC_TTL_ALIGN_CENTRE, m_alignmentChoice == 1);
    CheckDlgButton(IDC_TTL_ALIGN_RIGHT, m_alignmentChoice == 2);
}

void CVideoTitle::OnSelectionNotify(NMHDR*, LRESULT* result) {
    if (result)
        *result = 0;
    OnSelectionChanged();
}

void CVideoTitle::OnSelectionChanged() {
    StopPlayback();
    SynchroniseFormatControls();
}

// Ends both kinds of playback: the program's own, and the dialog's preview that a timer drives.
// The button's caption is restored only if the preview was running, so handlers can call this as a
// first step whatever the state.
void CVideoTitle::StopPlayback() {
    if (IsPlayingFlagSet())
        StopPlaybackNow();
    if (!m_playing)
        return;
    KillTimer(IDT_TTL_PLAY);
    m_playing = false;
    ::SetDlgItemTextA(m_hWnd, IDC_TTL_PREVIEW, m_previewText.c_str());
}

void CVideoTitle::StoreText() {
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!o || !edit)
        return;
    // The new text gets a project of its own: copies of this title and the undo copies keep
    // theirs, with the pictures of their text.
    GiveTitleItsOwnProject(o);
    // Has to come after the title got its own project. Stored earlier, the text would go into a
    // project that copies of this title may still share.
    StoreTitleText(o, edit);
    // The cached pictures show the old text; dropped here, they are made anew when the title is
    // next drawn.
    InvalidatePLEBitmapCache(o, 1);
    ++m_renders;
    m_textChanged = false;
}

// The common last step of an edit: stores a changed text, then starts the preview or draws one
// still picture. Storing comes first so that the picture shows the new text. The position is
// reapplied at the end without a refresh, because SetPosition would otherwise call back here
// without end.
void CVideoTitle::Refresh(bool reapplyPosition, bool play, bool middle) {
    if (m_loading)
        return;
    if (play && m_playing) {
        StopPlayback();
        return;
    }
    StopPlayback();
    if (m_textChanged)
        StoreText();
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    if (m_previewAvailable && a && o) {
        if (play) {
            DrawRealTimeBMPandAvi(a, o->ple_StartZeit, 0);
            m_frameCounter = 0;
            m_frameRate = GetCurrentFrameRate() > 0 ? GetCurrentFrameRate() : 25.0;
            // The timer interval is one frame in whole milliseconds: 40 at 25 frames per second,
            // 33 at 29.97.
            SetTimer(IDT_TTL_PLAY, static_cast<UINT>(std::lround(1000.0 / m_frameRate)), nullptr);
            m_playing = true;
            ::SetDlgItemTextA(m_hWnd, IDC_TTL_PREVIEW, m_stopText.c_str());
        } else {
            // The start offset is zero just for drawing this still and is put back right after; a
            // return added between the two would leave the title changed.
            const int32_t keptOffset = o->ple_StartOffset;
            o->ple_StartOffset = 0;
            // Added in 64 bits, since two late 32-bit positions can overflow in the sum. A title
            // from 48000 to 288000 has its middle at 168000.
            const int32_t mid = static_cast<int32_t>((int64_t{o->ple_StartZeit} + o->ple_EndZeit) / 2);
            int32_t at = mid;
            // A static title is drawn at the range start marker if that lies inside it, the end
            // not included, otherwise at its middle. A moving title is drawn at its middle when
            // asked for, else at its start.
            if (!o->ple_TitleMotion) {
                const int32_t marker = GetRangeStartPos(a);
                at = marker >= o->ple_StartZeit && marker < o->ple_EndZeit ? marker : mid;
            } else if (!middle) {
                at = o->ple_StartZeit;
            }
            DrawRealTimeBMPandAvi(a, at, 0);
            o->ple_StartOffset = keptOffset;
        }
    }
    // The picture may have a new size: the placement follows it.
    if (reapplyPosition && GetTitleRecord(o))
        SetPosition(GetTitlePosX(o), GetTitlePosY(o), false);
}

void CVideoTitle::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
    // The spin reports its arrows as scrolling and does not write into the time code field by
    // itself, so they are passed on as a change of length.
    if (bar && bar->GetSafeHwnd() == ::GetDlgItem(m_hWnd, IDC_TTL_LENGTH_SPIN)) {
        OnLengthChanged();
        return;
    }
    CObjectPrevNextDialog::OnVScroll(code, position, bar);
}

void CVideoTitle::OnTimer(UINT_PTR id) {
    if (id == IDT_TTL_TEXT_CHANGE) {
        OnTextTimer();
        return;
    }
    if (id == IDT_TTL_PLAY) {
        ProjektInfo* a = m_prevNext.arrangement;
        PlayListEntry* o = m_prevNext.current;
        if (!a || !o) {
            StopPlayback();
            return;
        }
        const int32_t rate = SampleRate(a);
        // Frame n lies at n * rate / frames per second, rounded to the nearest sample; adding half
        // the frame rate before the division does the rounding. Frame 3 at 48000 and 25 gives
        // (144000 + 12.5) / 25 = 5760. The position depends on frames drawn, not on time passed,
        // so slow drawing slows the preview instead of skipping frames.
        const int64_t position =
            o->ple_StartZeit + static_cast<int64_t>((m_frameCounter * double(rate) + m_frameRate / 2) / m_frameRate);
        if (position < o->ple_EndZeit) {
            ++m_frameCounter;
            DrawRealTimeBMPandAvi(a, static_cast<int32_t>(position), 0);
        } else {
            // Past the title's end the preview stops by itself: Refresh without play kills the
            // timer, restores the caption and draws a still.
            Refresh(true, false, false);
        }
        return;
    }
    CObjectPrevNextDialog::OnTimer(id);
}

void CVideoTitle::OnTextChanged() {
    StopPlayback();
    if (m_loading)
        return;
    m_textChanged = true;
    if (TitleRecord* r = GetTitleRecord(m_prevNext.current))
        r->flags |= TTL_MADE_BY_PROGRAM;
    // The pending timer is ended first, so the delay counts from the latest change.
    if (m_textPending)
        KillTimer(IDT_TTL_TEXT_CHANGE);
    SetTimer(IDT_TTL_TEXT_CHANGE, kTextChangeDelayMs, nullptr);
    m_textPending = true;
}

void CVideoTitle::OnTextTimer() {
    // A Windows timer repeats until it is killed. Without this line the title would be drawn again
    // every half second.
    KillTimer(IDT_TTL_TEXT_CHANGE);
    m_textPending = false;
    Refresh(true, false, true);
}

// Stores the position and moves the faders to match. A value outside 0 to 1 leaves its axis as it
// was. The horizontal fader runs the other way round: x 0.25 puts it at 750, while y 0.25 puts the
// vertical one at 250.
void CVideoTitle::SetPosition(double x, double y, bool refresh) {
    PlayListEntry* o = m_prevNext.current;
    if (x >= 0.0 && x <= 1.0) {
        if (o)
            SetTitlePosX(o, static_cast<float>(x));
        if (m_horizontal)
            m_horizontal->SetPosEx(static_cast<long>((1.0 - x) * kFaderMax), true, false);
    }
    if (y >= 0.0 && y <= 1.0) {
        if (o)
            SetTitlePosY(o, static_cast<float>(y));
        if (m_vertical)
            m_vertical->SetPosEx(static_cast<long>(y * kFaderMax), true, false);
    }
    if (refresh)
        Refresh(true, false, false);
}

void CVideoTitle::OnFaderPositionChanged(const CWOX_Sender&, long, bool byUser) {
    // SetPosition has already stored a position when it moves a fader, so only moves by the user
    // are taken from the faders. The two conversions must remain inverse to each other, including
    // the reversed horizontal axis.
    if (m_loading || !byUser)
        return;
    const bool wasPlaying = m_playing;
    StopPlayback();
    PlayListEntry* o = m_prevNext.current;
    if (!GetTitleRecord(o))
        return;
    if (m_vertical)
        SetTitlePosY(o, static_cast<float>(m_vertical->GetCurvedPos() * 0.001));
    if (m_horizontal)
        SetTitlePosX(o, static_cast<float>(1.0 - m_horizontal->GetCurvedPos() * 0.001));
    // A preview that was running starts again only when no window holds the mouse, that is after
    // the drag has ended. During the drag a still is drawn for each move.
    Refresh(true, wasPlaying && ::GetCapture() == nullptr, true);
}

void CVideoTitle::OnUndoStep() {
    if (m_prevNext.arrangement && m_prevNext.current)
        PushUndoProjekt(m_prevNext.arrangement);
    if (PlayListEntry* o = m_prevNext.current; GetTitleRecord(o))
        SetPosition(GetTitlePosX(o), GetTitlePosY(o), true);
}

void CVideoTitle::OnEffect(UINT id) {
    StopPlayback();
    TitleRecord* r = GetTitleRecord(m_prevNext.current);
    const uint32_t flag = EffectFlagOf(id);
    if (!r || !flag)
        return;
    // The check box switches itself before the click arrives, so its state is already the wanted
    // one. The defaults are applied when an effect is switched on; switching it off clears just
    // the flag.
    if (IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED) {
        r->flags |= flag;
        ApplyTitleEffectDefaults(m_prevNext.current, flag == TTL_SHADOW    ? kTitleShadow
                                                     : flag == TTL_OUTLINE ? kTitleOutline
                                                                           : kTitle3D);
    } else {
        r->flags &= ~flag;
    }
    // The text is unchanged, but m_textChanged also stands for a changed look: it makes Refresh
    // store the title and drop the cached pictures.
    m_textChanged = true;
    Refresh(true, false, true);
}

// 0 for black and 1 for white, the numbers OnColour exchanges with ttl::BackgroundAfterColour.
int CVideoTitle::Background() const {
    const PlayListEntry* o = m_prevNext.current;
    return o && (o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND) ? 0 : 1;
}

void CVideoTitle::SwitchBackground(bool white, bool force) {
    StopPlayback();
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!o || !edit)
        return;
    const uint32_t bit = white ? TTL_OBJ_WHITE_BACKGROUND : TTL_OBJ_BLACK_BACKGROUND;
    // A background that is already set is left alone unless forced. Force is for a caller whose
    // title already carries the new flag while the edit still shows the old colour, as after the
    // advanced dialog.
    if ((o->ple_Flags & bit) && !force)
        return;
    // The former value is restored rather than cleared, so a call made during loading does not end
    // the loading too early.
    const bool wasLoading = m_loading;
    m_loading = true;
    // Both bits are cleared before one is set, so a title does not end up with two backgrounds.
    o->ple_Flags = (o->ple_Flags & ~(TTL_OBJ_WHITE_BACKGROUND | TTL_OBJ_BLACK_BACKGROUND)) | bit;
    SetBackgroundOfText(edit, white ? 0xFFFFFF : 0);
    m_loading = wasLoading;
    m_textChanged = true;
}

// Runs the given change on the selection, or on the whole text when there is just a caret, and
// restores the selection afterwards. The context pointer is used during the call only, so callers
// may pass the address of a local.
void CVideoTitle::ApplyToSelection(void (*apply)(HWND edit, void* context), void* context) {
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!edit)
        return;
    KeptSelection kept(edit);
    SelectAllWhenEmptyOrWhole(edit);
    apply(edit, context);
}

void CVideoTitle::OnColour() {
    StopPlayback();
    // A copy is needed: selecting the whole text raises the selection notice, and
    // SynchroniseFormatControls then overwrites m_colour with the colour the text has now.
    COLORREF colour = m_colour;
    ApplyToSelection(
        [](HWND edit, void* c) {
            CHARFORMAT2A f{};
            f.cbSize = sizeof f;
            f.dwMask = CFM_COLOR;
            f.crTextColor = *static_cast<COLORREF*>(c);
            SetTitleCharFormat(edit, SCF_SELECTION, f);
        },
        &colour);
    m_textChanged = true;
    const int background = Background();
    const int after = ttl::BackgroundAfterColour(colour, background);
    if (after != background)
        SwitchBackground(after == 1, false);
    Refresh(true, false, true);
}

void CVideoTitle::OnAlignment(UINT id) {
    StopPlayback();
    PlayListEntry* o = m_prevNext.current;
    // Alignment is refused for a title moving sideways, in line with the disabled buttons;
    // OnMovement has set such a text to the left.
    if (!o || (o->ple_TitleMotion & ttl::kMoveHorizontalBit))
        return;
    WORD alignment = id == IDC_TTL_ALIGN_CENTRE ? PFA_CENTER : id == IDC_TTL_ALIGN_RIGHT ? PFA_RIGHT : PFA_LEFT;
    ApplyToSelection(
        [](HWND edit, void* c) {
            PARAFORMAT2 p{};
            p.cbSize = sizeof p;
            p.dwMask = PFM_ALIGNMENT;
            p.wAlignment = *static_cast<WORD*>(c);
            ::SendMessageA(edit, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
        },
        &alignment);
    m_textChanged = true;
    SynchroniseFormatControls();
}

void CVideoTitle::OnMovement(UINT id) {
    PlayListEntry* o = m_prevNext.current;
    const ttl::MovementRow* row = ttl::MovementRowOfControl(static_cast<int>(id));
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    TitleRecord* r = GetTitleRecord(o);
    if (!o || !row || !edit)
        return;
    const uint32_t old = o->ple_TitleMotion;
    // A title with the 3D video effect active cannot change to another kind of movement. The
    // clicked radio button has already switched itself, so the choice of the old movement is
    // written back to the buttons after the notice.
    if (ttl::MovementKindChanges(old, row->byte) && IsObjectEffectActive(o, FX_3D_VIDEO_LEFT, 0)) {
        ShowNoticeOnce(LoadResText(IDS_TTL_MOVEMENT_REFUSED).c_str(), 2719, TRUE, "Ttl", 7029, this,
                       MB_ICONEXCLAMATION);
        m_movementChoice = ttl::MovementChoice(old);
        UpdateData(FALSE);
        return;
    }
    StopPlayback();
    const bool wasTicker = (old & ttl::kMoveHorizontalBit) != 0;
    const bool toTicker = (row->byte & ttl::kMoveHorizontalBit) != 0;
    if (!toTicker && wasTicker) {
        SetWrapping(true);
        EnableAlignment(true);
        m_textChanged = true;
    }
    if (toTicker && !wasTicker) {
        ::SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
        {
            // The inner block makes the selection return before drawing is switched on again;
            // otherwise the text would be seen selected for a moment.
            KeptSelection kept(edit);
            SetTitleAlignment(edit, PFA_LEFT);
        }
        ::SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
        SetWrapping(false);
        EnableAlignment(false);
        m_textChanged = true;
    }
    double x = r ? GetTitlePosX(o) : 0.5, y = r ? GetTitlePosY(o) : 0.5;
    // The position along the axis of the former movement has no use any more and goes back to 0.5,
    // while the other one is kept. From a ticker at y 0.8 to no movement gives x 0.5, y 0.8. A
    // moving title gets 0.5 along the axis it now moves on.
    if (row->byte == ttl::kMoveNone) {
        if (old & ttl::kMoveVerticalBit)
            y = 0.5;
        else if (old & ttl::kMoveHorizontalBit)
            x = 0.5;
        o->ple_TitleMotion = row->byte;
        SetPosition(x, y, false);
    } else if (!toTicker) {
        if (wasTicker)
            x = 0.5;
        // Written before SetPosition, because the refresh in it reads the movement to choose which
        // moment of the title to draw.
        o->ple_TitleMotion = row->byte;
        SetPosition(x, 0.5, true);
    } else {
        if (old & ttl::kMoveVerticalBit)
            y = 0.5;
        o->ple_TitleMotion = row->byte;
        SetPosition(0.5, y, true);
    }
    // OnCmdMsg has consumed the click, so no data exchange has read the buttons; the member is
    // brought up to date by hand.
    m_movementChoice = row->choice;
    ::SetFocus(edit);
}

void CVideoTitle::UpdateDisplayName() {
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    m_displayName = edit ? ttl::DisplayName(EditText(edit)) : std::string();
}

// Removes nothing itself: the two marks tell the code that runs after the editor, such as
// FinishTitleInsert, which title to remove. The base class's OnOK is called and not the one below,
// which would store the text and clear the removal mark again.
void CVideoTitle::OnDelete() {
    StopPlayback();
    DestroyAnimations();
    m_deleted = true;
    if (TitleRecord* r = GetTitleRecord(m_prevNext.current))
        r->flags |= TTL_BEING_EDITED | TTL_REMOVE_ON_CLOSE2;
    CObjectPrevNextDialog::OnOK();
}

void CVideoTitle::OnOK() {
    StopPlayback();
    DestroyAnimations();
    // The timer must not fire into a closing dialog. A text still waiting is not lost, since
    // m_textChanged stays set and StoreText runs further down.
    if (m_textPending) {
        KillTimer(IDT_TTL_TEXT_CHANGE);
        m_textPending = false;
    }
    m_loading = true;
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    const int64_t typed = GetTypedLength();
    // A length of zero deletes the title at once. The current pointer is cleared because the
    // object is gone; OnApplyToAll relies on that after calling this method.
    if (typed <= 0) {
        if (a && o) {
            DeleteObjectFromProject(a, o);
            m_prevNext.current = nullptr;
        }
        m_loading = false;
    } else if (o) {
        const int32_t length = static_cast<int32_t>(std::min<int64_t>(typed, INT32_MAX - o->ple_StartZeit));
        o->ple_EndZeit = o->ple_StartZeit + length;
        o->ple_EndSample = o->ple_StartSample + length;
        m_loading = false;
        if (m_textChanged)
            StoreText();
        if (TitleRecord* r = GetTitleRecord(o)) {
            // The flag is set just around the dropping of the cached pictures and taken off again,
            // so it does not stay in the record. The text has to be stored before this step.
            r->flags |= TTL_FINAL_RENDER;
            InvalidatePLEBitmapCache(o, 1);
            r->flags &= ~TTL_FINAL_RENDER;
        }
        UpdateDisplayName();
        if (TitleRecord* r = GetTitleRecord(o)) {
            // Confirming keeps the title: a removal mark left here would make it disappear after
            // the editor closes.
            r->flags &= ~TTL_REMOVE_ON_CLOSE2;
            r->flags |= TTL_MADE_BY_PROGRAM;
        }
        // The style of a confirmed title is kept for a later run that has applyLastStyle set. If
        // it cannot be read, it counts as not available.
        LastTitleStyleValid() = MakeTitlePresetFromObject(o, &LastTitleStyle()) != FALSE;
        if (a && o->ple_Group)
            SelectOnly(a, o);
    }
    CObjectPrevNextDialog::OnOK();
}

void CVideoTitle::OnCancel() {
    StopPlayback();
    DestroyAnimations();
    PlayListEntry* o = m_prevNext.current;
    const TitleRecord* record = GetTitleRecord(o);
    // Cancelling a title made for this run, or one made from file information, means removing it.
    // A title that existed before falls through to the ordinary cancel below.
    const bool isNew = GetTitleEditorSwitches().newTitle || (record && (record->flags & TTL_MADE_BY_FILE_INFO));
    if (isNew && o) {
        SampleInfo* track = m_prevNext.arrangement ? FindTrackOfObjectIn(m_prevNext.arrangement, o) : nullptr;
        for (PlayListEntry* e = track ? modelwalk::FirstObject(track) : nullptr; e;) {
            // The next object is fetched before the deletion, since e can no longer be followed
            // afterwards. The edited title is passed over here because OnDelete marks it for
            // removal.
            PlayListEntry* next = modelwalk::NextObject(e);
            const TitleRecord* er = GetTitleRecord(e);
            if (e != o && er && (er->flags & TTL_MADE_BY_FILE_INFO))
                DeleteObjectFromProject(m_prevNext.arrangement, e);
            e = next;
        }
        OnDelete();
        return;
    }
    m_loading = false;
    // The base class's cancel may replace the arrangement's objects, after which the old pointer
    // must not be used. The id is read beforehand, and the title is found again by it and marked
    // as the edited one.
    const int64_t id = o ? o->ple_ID : 0;
    CObjectPrevNextDialog::OnCancel();
    if (PlayListEntry* again = m_prevNext.arrangement ? FindObjectById(m_prevNext.arrangement, id) : nullptr) {
        m_prevNext.current = again;
        if (TitleRecord* r = GetTitleRecord(again)) {
            r->flags &= ~TTL_REMOVE_ON_CLOSE2;
            r->flags |= TTL_BEING_EDITED;
        }
    }
}

void CVideoTitle::OnSaveTemplate() {
    StopPlayback();
    UpdateData(TRUE);
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (m_textChanged)
        StoreText();
    if (!a || !o || !edit || !m_presets.IsCreated())
        return;
    // The title's name is replaced by the beginning of its text while the template is saved, and
    // the whole field is put back afterwards. A return added in between would leave the title
    // renamed.
    char name[sizeof o->ple_Name];
    std::memcpy(name, o->ple_Name, sizeof name);
    const std::string text = EditText(edit);
    // Cleared first because strncpy writes no terminating zero when it copies the full 29
    // characters.
    std::memset(o->ple_Name, 0, sizeof o->ple_Name);
    std::strncpy(o->ple_Name, text.c_str(), 29);
    SaveTitlePresetCommand(a, o, nullptr, m_hWnd);
    char folder[MAX_PATH] = {};
    GetStandardTitleFolder(folder, MAX_PATH);
    // The list is read from the folder again, so that a template just saved there appears in it.
    m_presets.Fill(folder, o->ple_SourceFileName);
    std::memcpy(o->ple_Name, name, sizeof name);
}

void CVideoTitle::OnApplyToAll() {
    ProjektInfo* a = m_prevNext.arrangement;
    // The edited title is confirmed first, so that the others take its stored state. Ending a
    // modal dialog does not destroy the object at once, and its members can still be read here.
    OnOK();
    PlayListEntry* current = m_prevNext.current; // none when OK deleted it
    if (!a || !current)
        return;
    // The texts of the other titles are worked on in a hidden edit, so the visible one and its
    // notifications stay out of the loop.
    HWND work = CreateHiddenTitleEdit();
    if (!work)
        return;
    // The current title's template; a moved one is looked for by its name in the template folder.
    std::string source = current->ple_SourceFileName;
    if (!source.empty() && !CoreFileExists(source.c_str())) {
        char folder[MAX_PATH] = {};
        GetStandardTitleFolder(folder, MAX_PATH);
        source = FindTitleTemplateFile(folder, GetFileNameOnlyString(source.c_str()).GetString()).GetString();
    }
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* other = modelwalk::FirstObject(t); other; other = modelwalk::NextObject(other)) {
            if (other == current || !other->ple_Sample || !(other->ple_Sample->si_Flags & SI_TITLE))
                continue;
            LoadTitleText(other, work);
            // The title's own words are kept before the template and the settings are applied.
            // They are put back further down, so just the look is passed on.
            const std::string plain = EditText(work);
            if (!source.empty() && CoreFileExists(source.c_str()))
                LoadTitleOrClipPreset(other, source.c_str(), 1, 1, 0);
            other->ple_Flags = current->ple_Flags;
            other->ple_TitleMotion = current->ple_TitleMotion;
            CopyTitleSettings(other, current);
            // Loaded a second time for its look: the character and paragraph format are read from
            // the whole text, the plain words replace it, and the format is laid over them. One
            // format then covers the whole text, even if single words differed before.
            LoadTitleText(other, work);
            SelectAllTitleText(work);
            const CHARFORMAT2A character = GetTitleCharFormat(work, SCF_SELECTION);
            PARAFORMAT2 paragraph{};
            paragraph.cbSize = sizeof paragraph;
            ::SendMessageA(work, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
            ::SetWindowTextA(work, plain.c_str());
            SelectAllTitleText(work);
            SetTitleCharFormat(work, SCF_SELECTION, character);
            ::SendMessageA(work, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&paragraph));
            if (paragraph.dwMask & PFM_ALIGNMENT)
                SetTitleAlignment(work, paragraph.wAlignment);
            StoreTitleText(other, work);
            InvalidatePLEBitmapCache(other, 1);
            other->ple_Flags |= PLE_CHANGED;
            SelectOnly(a, other);
        }
    ::DestroyWindow(work);
}

void CVideoTitle::OnFont() {
    StopPlayback();
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!edit)
        return;
    // The selection returns at the end of the method, after the font dialog, so the chosen font
    // reaches the text selected on the next line, the whole of it when there was just a caret.
    KeptSelection kept(edit);
    SelectAllWhenEmptyOrWhole(edit);
    const CHARFORMAT2A current = GetTitleCharFormat(edit, SCF_SELECTION);
    HDC dc = ::GetDC(edit);
    const int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ::ReleaseDC(edit, dc);
    LOGFONTA font{};
    // The height in twentieths of a point becomes pixels: 480 is 24 points, at 96 dots per inch 32
    // pixels. The minus sign asks for the height of the characters rather than of the line cell.
    font.lfHeight = -MulDiv(current.yHeight / 20, dpi > 0 ? dpi : 96, 72);
    std::strncpy(font.lfFaceName, current.szFaceName, LF_FACESIZE - 1);
    font.lfItalic = (current.dwEffects & CFE_ITALIC) ? 1 : 0;
    font.lfUnderline = (current.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    font.lfStrikeOut = (current.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    font.lfWeight = (current.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    CHOOSEFONTA choice{};
    choice.lStructSize = sizeof choice;
    choice.hwndOwner = m_hWnd;
    choice.lpLogFont = &font;
    choice.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    choice.rgbColors = current.crTextColor;
    if (ChooseFontA(&choice)) {
        CHARFORMAT2A f{};
        f.cbSize = sizeof f;
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_CHARSET;
        std::strncpy(f.szFaceName, font.lfFaceName, LF_FACESIZE - 1);
        // The dialog gives tenths of a point and the edit wants twentieths: 240 becomes 480, which
        // is 24 points.
        f.yHeight = choice.iPointSize * 2;
        // The edit's format here knows bold or not bold, so any weight above the normal 400 counts
        // as bold.
        f.dwEffects = (font.lfWeight >= 401 ? CFE_BOLD : 0) | (font.lfItalic ? CFE_ITALIC : 0) |
                      (font.lfUnderline ? CFE_UNDERLINE : 0) | (font.lfStrikeOut ? CFE_STRIKEOUT : 0);
        f.bCharSet = font.lfCharSet;
        f.bPitchAndFamily = font.lfPitchAndFamily;
        // Black is no choice: the colour stays.
        if (choice.rgbColors != 0) {
            f.dwMask |= CFM_COLOR;
            f.crTextColor = choice.rgbColors;
        }
        SetTitleCharFormat(edit, SCF_SELECTION, f);
        m_textChanged = true;
        Refresh(true, false, true);
        SynchroniseFormatControls();
    }
    ::SetFocus(edit);
}

void CVideoTitle::OnFileInfo() {
    StopPlayback();
    CTtlAddFileInfoDlg dialog(m_prevNext.arrangement, m_prevNext.current, ::GetDlgItem(m_hWnd, IDC_TTL_EDIT));
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog may have changed the title's length; -1 makes UpdateLengthControls write the
    // fields even when the whole seconds are the same.
    m_seconds = -1;
    UpdateLengthControls();
}

void CVideoTitle::OnAdvanced() {
    StopPlayback();
    PlayListEntry* o = m_prevNext.current;
    if (!o)
        return;
    // Kept because the dialog works on the title itself: once it has closed, the old background
    // can no longer be read from the flags.
    const uint32_t before = o->ple_Flags;
    CVideoTitleAdvancedDlg dialog(this);
    dialog.m_object = o;
    if (dialog.DoModal() != IDOK)
        return;
    if (const TitleRecord* r = GetTitleRecord(o)) {
        CheckDlgButton(IDC_TTL_3D, (r->flags & TTL_3D) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_TTL_OUTLINE, (r->flags & TTL_OUTLINE) ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_TTL_SHADOW, (r->flags & TTL_SHADOW) ? BST_CHECKED : BST_UNCHECKED);
    }
    // The title already carries the new background flag, so SwitchBackground would take it as
    // done. From black to white, the old black bit makes the call forced and the edit is
    // repainted; with white before and after, it returns without work.
    if (o->ple_Flags & TTL_OBJ_WHITE_BACKGROUND)
        SwitchBackground(true, (before & TTL_OBJ_BLACK_BACKGROUND) != 0);
    else if (o->ple_Flags & TTL_OBJ_BLACK_BACKGROUND)
        SwitchBackground(false, (before & TTL_OBJ_WHITE_BACKGROUND) != 0);
    m_textChanged = true;
    Refresh(true, false, true);
}

void CVideoTitle::OnAudioInfo() {
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!a || !o || !edit)
        return;
    StopPlayback();
    PlayListEntry* music = nullptr;
    // Takes the first object on the track with index 1 that covers the title's start, both ends
    // included, and stops there. A temporary end counts instead of the normal one if it lies after
    // the object's start.
    for (PlayListEntry* e = modelwalk::FirstObject(GetTrackByIndex(a, 1)); e && !music; e = modelwalk::NextObject(e)) {
        const int32_t end = e->ple_TempEndZeit > e->ple_StartZeit ? e->ple_TempEndZeit : e->ple_EndZeit;
        if (e != o && e->ple_StartZeit <= o->ple_StartZeit && o->ple_StartZeit <= end)
            music = e;
    }
    char** texts = music ? GetObjectTagTexts(music) : nullptr;
    if (!texts || (!texts[0] && !texts[1] && !texts[2]))
        return;
    const auto text = [](const char* t) { return std::string(t ? t : ""); };
    CEditAudioInfoDlg dialog(text(texts[2]), text(texts[0]), text(texts[1]));
    if (dialog.DoModal() != IDOK)
        return;
    // The music's tags are replaced as soon as the dialog is confirmed, whether or not the title
    // is to show them.
    ReplaceObjectTagTexts(music, dialog.m_album.c_str(), dialog.m_artist.c_str(), dialog.m_title.c_str());
    if (!dialog.m_applyToTitle)
        return;
    CString duration;
    FormatTimecode(a, int64_t{music->ple_EndZeit} - music->ple_StartZeit, duration, 2, 0);
    std::string line;
    // A known artist gets a line of its own above the title and the duration. The text standing
    // for an unknown artist is left out, which gives a single line.
    if (dialog.m_artist != LoadResText(IDS_TTL_UNKNOWN_ARTIST))
        line = dialog.m_artist + "\n" + dialog.m_title + " (" + duration.str() + ")";
    else
        line = dialog.m_title + " (" + duration.str() + ")";
    // The alignment is read before the text is replaced and set on the new text afterwards, since
    // the paragraphs that carried it are gone by then.
    PARAFORMAT2 p{};
    p.cbSize = sizeof p;
    ::SendMessageA(edit, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&p));
    ReplaceTitleText(edit, line.c_str(), false);
    SetTitleAlignment(edit, p.wAlignment ? p.wAlignment : PFA_LEFT);
    SelectAllTitleText(edit);
    OnTextChanged();
}

void CVideoTitle::CreateAnimations() {
    // The labels' places: bottom to top, top to bottom, right to left, left to right.
    constexpr int kLabels[4] = {823, 824, 825, 826};
    // Matched with the labels by position: the clip at index i is shown at the label with index i,
    // so the two arrays must be changed together.
    constexpr int kClips[4] = {832, 835, 833, 834};
    if (!RegisterAnimateControl())
        return;
    const std::string folder = ResolveSkinFolder(nullptr) + "animations/";
    for (int i = 0; i < 4; ++i) {
        CWnd* label = GetDlgItem(kLabels[i]);
        if (!label)
            continue;
        RECT r{};
        label->GetWindowRect(&r);
        ScreenToClient(&r);
        r.bottom = r.top + 20;
        if (i == 3)
            r.right = r.left + 20;
        auto clip = std::make_unique<CAnimateCtrl>();
        if (!clip->Create(WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_AUTOPLAY, r, this, static_cast<UINT>(10 + i)))
            continue;
        const std::string path = folder + std::to_string(kClips[i]) + ".avi";
        // A clip that cannot be opened is removed again and the others go on; the movement buttons
        // work without their animations.
        if (!clip->Open(path.c_str())) {
            clip->DestroyWindow();
            continue;
        }
        m_animations[i] = std::move(clip);
    }
}

// Called when the dialog is confirmed, cancelled or told to delete, and again from OnDestroy. Each
// pointer is reset, so the second call finds nothing to do.
void CVideoTitle::DestroyAnimations() {
    for (std::unique_ptr<CAnimateCtrl>& clip : m_animations) {
        if (!clip)
            continue;
        if (clip->GetSafeHwnd()) {
            clip->Stop();
            clip->Close();
            clip->DestroyWindow();
        }
        clip.reset();
    }
}

LRESULT CVideoTitle::OnPresetNotify(WPARAM code, LPARAM data) {
    return m_presets.OnNotify(code, data);
}

void CVideoTitle::ApplyPreset(const std::string& path) {
    StopPlayback();
    ProjektInfo* a = m_prevNext.arrangement;
    PlayListEntry* o = m_prevNext.current;
    HWND edit = ::GetDlgItem(m_hWnd, IDC_TTL_EDIT);
    if (!o || path.empty())
        return;
    m_loading = true;
    if (edit) {
        CHARRANGE start{0, 0};
        ::SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    }
    const int32_t rate = SampleRate(a);
    // A negative value means not taken yet. The length before the first preset is kept for the
    // whole run, so trying several presets compares each with that length and not with one an
    // earlier preset extended.
    if (m_baseLength < 0)
        m_baseLength = GetTypedLength();
    const ttl::PresetLengthDecision d =
        ttl::DecidePresetLength(GetTitleMinLength(path.c_str()), m_baseLength, rate, m_extended);
    if (d.action == ttl::PresetLength::Ask) {
        // Without consent to the longer title the preset is not applied at all: nothing has been
        // changed in the title so far, and only the loading flag has to be cleared.
        if (AskTwoWayRemembered(LoadResText(IDS_TTL_LENGTH_QUESTION).c_str(), 1638, 1089, "TtlLengthHint") != 1) {
            m_loading = false;
            return;
        }
        // In this case the change is an amount to add: 96000 at 48000 moves the end by 2 seconds.
        // When restoring, it is the length itself and is counted from the start, so 240000 gives a
        // title of 5 seconds.
        o->ple_EndZeit = static_cast<int32_t>(std::min<int64_t>(int64_t{o->ple_EndZeit} + d.change, INT32_MAX));
        o->ple_EndSample = o->ple_StartSample + (o->ple_EndZeit - o->ple_StartZeit);
        m_extended = true;
    } else if (d.action == ttl::PresetLength::Restore) {
        o->ple_EndZeit = o->ple_StartZeit + static_cast<int32_t>(d.change);
        o->ple_EndSample = o->ple_StartSample + (o->ple_EndZeit - o->ple_StartZeit);
        m_extended = false;
    }
    LoadTitleOrClipPreset(o, path.c_str(), 1, 1, 0);
    m_seconds = -1;
    UpdateLengthControls();
    LoadObjectIntoControls();
    // Cleared before the last steps, because SynchroniseFormatControls and Refresh both do nothing
    // while loading. The refresh then plays the title at once, to show the preset in motion.
    m_loading = false;
    SynchroniseFormatControls();
    m_textChanged = true;
    Refresh(true, true, false);
}

void CVideoTitle::OnDestroy() {
    StopPlayback();
    DestroyAnimations();
    // Done before the base class handles the destruction, while the dialog's windows still exist.
    // The faders give up their pointer to the dialog for the same reason, and the null pointers
    // keep later calls away from them.
    m_presets.Destroy();
    for (CWOX_Fader* f : {m_vertical, m_horizontal})
        if (f)
            f->GetListeners().RemoveListener(static_cast<CWOX_FaderListener*>(this));
    m_vertical = m_horizontal = nullptr;
    CObjectPrevNextDialog::OnDestroy();
}
