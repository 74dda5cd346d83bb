/*
 * Converts the after-recording options between a packed settings word, checkbox states and enable
 * states, and writes finished recordings out as take files. The dialog unpacks the word into its
 * controls when it opens, recomputes the enable states after each relevant click, and on OK packs
 * the checks back over the word and publishes the settings; Cancel stores nothing. The commercial
 * mode travels separately, through a variable in this module. The recording steps read none of
 * these settings: their caller passes in what to do. Within them, scene detection has to come
 * before saving, because the markers decide how an object is split.
 */
#include "capture/CaptureOptions.h"

#include "WOXGuiLibraries/woxgui/Source/WOXDialogItemHelpers.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "dialogs/SystemSettingsRecord.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/SceneDetection.h"
#include "project/ProjectWriter.h"
#include "project/TakeFiles.h"
#include "project/VideoDescriptionFile.h"
#include "views/DocumentRoutines.h"

#include "win32/dialog.h"

#include <afxwaitcursor.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

const DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;

// The commercial mode of the last OK (0 select only, 1 cut, 2 cut and remove). GUI thread only.
int32_t g_commercialMode = 2;

// Each row pairs the text resource shown in the list with the code kept as its item data. The
// saved setting is the row's position, not its code, so reordering the rows changes what an
// already stored setting selects.
const CaptureBurnDiscType kDiscTypes[] = {{2884, 0}, {2887, 3}, {2885, 2}, {2886, 1}};

// A plain file of the same name gives false, as does a path that cannot be queried.
bool FolderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The second existence check covers a folder that appears between the first check and the create
// call. Only the last path component is created, so the parent must already exist.
bool MakeFolder(const std::string& path) {
    return FolderExists(path) || ::CreateDirectoryA(path.c_str(), nullptr) || FolderExists(path);
}

// Adds a slash only where one is missing: "a" and "b" give "a/b", "a/" and "b" give "a/b", and an
// empty folder gives "b" alone.
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

TSystemSettings* ProgramSettings() {
    return GetProgramSystemSettings();
}

} // namespace

// ---- rules ----

CaptureOptionChecks CaptureOptionChecksOf(uint32_t word, int mode) {
    // The mode picks which of two scene bits is read, so the two ways of opening the dialog
    // remember scene detection independently. The other four bits are shared by both modes.
    CaptureOptionChecks c;
    c.scenes = (word & (mode == CAPTURE_OPTIONS_FROM_CAPTURE ? CAPTURE_POST_SCENES_OF_CAPTURE
                                                             : CAPTURE_POST_SCENES)) != 0;
    c.sceneTakes = (word & CAPTURE_POST_SCENE_TAKES) != 0;
    c.scenesIntoMovie = (word & CAPTURE_POST_SCENES_INTO_MOVIE) != 0;
    c.commercials = (word & CAPTURE_POST_COMMERCIALS) != 0;
    c.chapters = (word & CAPTURE_POST_CHAPTERS) != 0;
    return c;
}

// Applied in the order the dialog opens with: scene detection, commercials, chapters.
CaptureOptionEnables CaptureOptionEnablesOf(const CaptureOptionChecks& c) {
    // The scene and commercial boxes keep the struct's initial state unless chapters is checked;
    // the other fields are derived here.
    CaptureOptionEnables e;
    e.sceneTakes = e.scenesIntoMovie = c.scenes;
    e.chapters = !c.scenes && !c.commercials;
    e.commercialModes = c.commercials;
    // Comes last because it overrides the lines above. If a stored word has both scenes and
    // chapters set, chapters was just disabled by the scene rule; enabling it again lets the user
    // clear it, while scenes and commercials are locked.
    if (c.chapters) {
        e.scenes = e.commercials = false;
        e.chapters = true;
    }
    e.chapterSettings = c.chapters;
    return e;
}

// Packs the checks over an existing word. Bits outside the five handled here survive, including
// the scene bit of the other mode. The two scene sub-options are stored only while scenes is
// checked: a disabled box that still shows its check mark is written as off.
uint32_t CaptureOptionWordOf(uint32_t before, const CaptureOptionChecks& c, int mode) {
    uint32_t word = before;
    const uint32_t sceneBit =
        mode == CAPTURE_OPTIONS_FROM_CAPTURE ? CAPTURE_POST_SCENES_OF_CAPTURE : CAPTURE_POST_SCENES;
    auto set = [&word](uint32_t bit, bool on) { word = on ? word | bit : word & ~bit; };
    set(sceneBit, c.scenes);
    set(CAPTURE_POST_SCENE_TAKES, c.scenes && c.sceneTakes);
    set(CAPTURE_POST_SCENES_INTO_MOVIE, c.scenes && c.scenesIntoMovie);
    set(CAPTURE_POST_COMMERCIALS, c.commercials);
    set(CAPTURE_POST_CHAPTERS, c.chapters);
    return word;
}

// The count pointer may be null. The returned table is static, so the caller must not free it.
const CaptureBurnDiscType* CaptureBurnDiscTypes(int* count) {
    if (count)
        *count = int(std::size(kDiscTypes));
    return kDiscTypes;
}

// Returns the first free folder path, or an empty string if either part is empty. The existence
// test is passed in, so the naming rule itself does not touch the disk. Nothing is created here.
std::string ChooseTakeFolder(const std::string& parent, const std::string& name,
                             const std::function<bool(const std::string&)>& exists) {
    if (parent.empty() || name.empty())
        return {};
    std::string candidate = Joined(parent, name);
    // Past 999 the count goes on: a folder that exists holds another recording's takes.
    for (long n = 1; exists(candidate); ++n) {
        // Large enough for the longest 64-bit value with its terminator. The number is padded to
        // three digits but not cut to them, so 7 gives "007" and 1000 gives "1000".
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, "%03ld", n);
        // The suffix goes onto the original name, not the previous candidate: if "Film" and
        // "Film001" exist, the result is "Film002", never "Film001002".
        candidate = Joined(parent, name + suffix);
    }
    return candidate;
}

uint32_t CapturePostOptionWord() {
    const TSystemSettings* s = ProgramSettings();
    return s ? uint32_t(s->pv.pv_CaptureOptionFlags) : 5u;
}

int32_t CaptureCommercialMode() {
    return g_commercialMode;
}

// A position in the disc type table, returned unchecked; the dialog does the range check before
// selecting it.
int32_t CaptureDirectBurnIndex() {
    const TSystemSettings* s = ProgramSettings();
    return s ? s->pv.pv_DirectBurnTypeSetting : 0;
}

// ---- the steps after a recording ----

void DetectScenesOfObject(PlayListEntry* object) {
    if (!object || !object->ple_PI)
        return;
    // Detection covers just the part of the recording that the object uses, from its start sample
    // to its end sample. The description file is saved afterwards so that it is written with the
    // recognition already done.
    CSceneRecognition recognition;
    recognition.Init(object);
    {
        CWaitCursor wait;
        recognition.Run(object->ple_StartSample, object->ple_EndSample, nullptr, 1);
    }
    SaveVideoDescriptionFile(object->ple_PI, nullptr, nullptr);
}

namespace {

// The whole object as "<folder>/<sample file name>.tak", written beside and renamed when whole.
int32_t WriteWholeObjectTake(PlayListEntry* object, const std::string& folder) {
    // Returns 1 or 0 so the caller can add it to its count of takes. The caller must have checked
    // that the object has its project info, since the file name is read from it.
    SampleInfo* track = nullptr;
    ProjektInfo* arrangement = FindArrangementAndTrack(object, &track);
    if (!arrangement || !track)
        return 0;
    // The take is named after the recorded file, not after the object. A name with nothing left
    // after sanitizing ends the attempt before any file is opened.
    char stem[MAX_PATH] = {};
    SanitizeFileNameCopy(stem, object->ple_PI->pi_FileName);
    if (!*stem)
        return 0;
    const std::string path = Joined(folder, std::string(stem) + ".tak");
    CProjectSaveFile save(path.c_str());
    HMMIO file = save.Open();
    if (!file) {
        GlobalLogPrintf(1, "the take \"%s\" could not be created", path.c_str());
        return 0;
    }
    // Once the file is open, each path has to end in either Abort or Commit. The take counts as
    // written only if the commit succeeds too.
    if (WriteObjectClipboardFile(arrangement, track, object, path.c_str(), file) != 1) {
        save.Abort();
        return 0;
    }
    return save.Commit() == 1 ? 1 : 0;
}

} // namespace

// Returns the number of takes written, 0 on early failure. The first object must be valid because
// it names the folder; later null entries are skipped.
int32_t SaveRecordingAsTakes(ProjektInfo* project, PlayListEntry** objects, int32_t count, bool detectScenes,
                             bool saveTakes) {
    if (!project || !objects || count <= 0 || !objects[0] || !objects[0]->ple_PI)
        return 0;
    char root[MAX_PATH] = {};
    if (FAILED(GetConfiguredDirectory(CONFIGURED_DIR_TAKES, project, root, sizeof root, 0)) || !*root)
        return 0;
    if (!MakeFolder(root))
        return 0;
    char name[MAX_PATH] = {};
    SanitizeFileNameCopy(name,
                         objects[0]->ple_Name[0] ? objects[0]->ple_Name : objects[0]->ple_PI->pi_FileName);
    // Chosen once before the loop so that all objects of this recording share one folder, and a
    // second recording of the same name gets a new one, such as "Film001".
    const std::string folder = ChooseTakeFolder(root, name, FolderExists);
    if (folder.empty())
        return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        PlayListEntry* object = objects[i];
        // Objects whose project info lacks the capture stream flag are passed over, both for
        // detection and for saving.
        if (!object || !object->ple_PI || !(object->ple_PI->pi_ByteFlags & PI_BYTE_CAPTURE_STREAM))
            continue;
        if (detectScenes)
            DetectScenesOfObject(object);
        // The take folder is created here, at the first object that needs it, so a run that only
        // detects scenes leaves no empty folder behind. Later passes find it already there.
        if (!saveTakes || !MakeFolder(folder))
            continue;
        ProjektInfo* source = object->ple_PI;
        // Counted after detection, so markers just found are included. With at least one in the
        // object's range, the scenes are saved as separate takes; with none, the whole object
        // becomes a single take.
        if (CountPassingSceneMarkersInRange(source, object->ple_StartSample, object->ple_EndSample) > 0)
            written += SaveScenesAsTakes(object, source, object->ple_StartSample, object->ple_EndSample,
                                         folder.c_str());
        else
            written += WriteWholeObjectTake(object, folder);
    }
    RefreshSubArrangementLength(project);
    return written;
}

// ---- the dialog ----

void RegisterCaptureOptionsTemplate() {
    // Makes repeated calls harmless: each dialog constructed calls this, and only the first
    // registers the template.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_CAPTURE_OPTIONS)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.cx = 300;
    t.cy = 226;
    t.caption = "Édition après enregistrement";
    t.AddItem("Static", t.caption, SS_LEFT | WS_VISIBLE, 4284, 7, 4, 280, 10);
    t.AddItem("Button", "Reconnaissance automatique des scènes", kCheck, IDC_CAPOPT_SCENES, 7, 20, 280, 10);
    t.AddItem("Button", "Sauvegarder les scènes comme prises dans le répertoire « Prises »", kCheck,
              IDC_CAPOPT_SCENE_TAKES, 19, 33, 270, 10);
    t.AddItem("Button", "Importer les scènes dans le film", kCheck, IDC_CAPOPT_SCENES_INTO_MOVIE, 19, 46, 270,
              10);
    t.AddItem("Button", "Rechercher et supprimer automatiquement la publicité", kCheck,
              IDC_CAPOPT_COMMERCIALS, 7, 63, 280, 10);
    // WS_GROUP opens the radio group here, and the next control carrying it, the chapters
    // checkbox, closes it. The three radio buttons must stay adjacent between the two, or
    // selecting one no longer clears the others.
    t.AddItem("Button", "Sélectionner seulement la publicité",
              BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, IDC_CAPOPT_SELECT_ONLY, 19, 76, 270,
              10);
    t.AddItem("Button", "Couper aux marqueurs de pub", BS_AUTORADIOBUTTON | WS_VISIBLE, IDC_CAPOPT_CUT, 19,
              89, 270, 10);
    t.AddItem("Button", "Couper aux marqueurs de pub et supprimer plage publicitaire",
              BS_AUTORADIOBUTTON | WS_VISIBLE, IDC_CAPOPT_CUT_AND_REMOVE, 19, 102, 270, 10);
    t.AddItem("Button", "Création automatique de chapitres", kCheck | WS_GROUP, IDC_CAPOPT_CHAPTERS, 7, 119,
              200, 10);
    t.AddItem("Button", "Paramètres...", kButton, IDC_CAPOPT_CHAPTER_SETTINGS, 220, 117, 70, 14);
    t.AddItem("Button", "Graver le projet directement après l'enregistrement", kCheck, IDC_CAPOPT_BURN, 7,
              140, 280, 10);
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, IDC_CAPOPT_DISC_TYPE,
              19, 154, 120, 80);
    t.AddItem("Button", "Paramètres...", kButton, IDC_CAPOPT_BURN_SETTINGS, 150, 153, 70, 14);
    t.AddItem("Static", "", SS_LEFT | WS_VISIBLE, 6382, 7, 172, 280, 10);
    t.AddItem("Button", "OK", kButton | BS_DEFPUSHBUTTON, IDOK, 170, 204, 57, 14);
    t.AddItem("Button", "Annuler", kButton, IDCANCEL, 234, 204, 57, 14);
    win32::RegisterDialogTemplate(IDD_CAPTURE_OPTIONS, t);
}

CCaptureOptions::CCaptureOptions(int mode, CWnd* parent)
    : CRemoteControlDialog<CWOXRuvi_BeautyDialog>(IDD_CAPTURE_OPTIONS, parent), m_mode(mode) {
    // The template has to be registered before DoModal creates the window.
    RegisterCaptureOptionsTemplate();
    const TSystemSettings* s = ProgramSettings();
    m_burnAfterRecording = s && (uint32_t(s->pv.pv_VidRecFlags) & CAPTURE_REC_BURN_AFTER) ? TRUE : FALSE;
}

BOOL CCaptureOptions::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The result is remembered because OnOK depends on it: without the description the controls
    // stay unfilled, and reading them back would overwrite the stored options with blanks.
    m_skinned = LoadDialogDescription("CCaptureOptions.ini", TRUE, nullptr, TRUE) != FALSE;
    if (!m_skinned)
        return TRUE; // the template as it is: nothing filled, nothing checked
    SetControlSkinFont("IDC_TITLE_CAPTION", "woxgui4_0_caption");
    if (CWnd* combo = GetDlgItem(IDC_CAPOPT_DISC_TYPE)) {
        combo->EnableWindow(FALSE);
        combo->SendMessage(CB_RESETCONTENT);
        int count = 0;
        const CaptureBurnDiscType* types = CaptureBurnDiscTypes(&count);
        for (int i = 0; i < count; ++i) {
            const CaptureBurnDiscType& d = types[i];
            const std::string text = LoadResText(d.text);
            const LRESULT at = combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            // CB_ADDSTRING reports failure as a negative value, which must not be used as an item
            // position.
            if (at >= 0)
                combo->SendMessage(CB_SETITEMDATA, WPARAM(at), LPARAM(d.code));
        }
        const int32_t index = CaptureDirectBurnIndex();
        // The list is not sorted, so a list position equals a table row. A stored value outside
        // the table, such as 7 with four rows, selects the first row.
        combo->SendMessage(CB_SETCURSEL, WPARAM(index >= 0 && index < count ? index : 0));
    }
    SafeCheckDlgButton(this, IDC_CAPOPT_BURN, m_burnAfterRecording ? BST_CHECKED : BST_UNCHECKED);
    // Reads the burn checkbox, so the check has to be set first. It also lifts the disabling of
    // the disc list above when burning is on.
    ApplyBurnEnables();
    for (int id : {6382, 6386, 6383})
        SafeEnableDlgItem(this, id, FALSE);
    const CaptureOptionChecks checks = CaptureOptionChecksOf(CapturePostOptionWord(), m_mode);
    SafeCheckDlgButton(this, IDC_CAPOPT_SCENES, checks.scenes);
    SafeCheckDlgButton(this, IDC_CAPOPT_SCENE_TAKES, checks.sceneTakes);
    SafeCheckDlgButton(this, IDC_CAPOPT_SCENES_INTO_MOVIE, checks.scenesIntoMovie);
    SafeCheckDlgButton(this, IDC_CAPOPT_COMMERCIALS, checks.commercials);
    SafeCheckDlgButton(this, IDC_CAPOPT_CHAPTERS, checks.chapters);
    // An out-of-range mode leaves the member at its initial value.
    if (const int32_t mode = CaptureCommercialMode(); mode >= 0 && mode <= 2)
        m_commercialMode = mode;
    // The order matters: the array position is the commercial mode, 0 to 2, matching the mapping
    // in OnCommand.
    const int radios[] = {IDC_CAPOPT_SELECT_ONLY, IDC_CAPOPT_CUT, IDC_CAPOPT_CUT_AND_REMOVE};
    for (int i = 0; i < 3; ++i)
        SafeCheckDlgButton(this, radios[i], m_commercialMode == i);
    // Works from the buttons themselves, so it must follow all the check calls above.
    ApplyEnables();
    CenterWindow(GetParent() ? GetParent() : AfxGetMainWnd());
    return TRUE;
}

// Reads check marks regardless of whether a box is enabled; the rules that take the checks decide
// what a disabled box means.
CaptureOptionChecks CCaptureOptions::ReadChecks() const {
    CaptureOptionChecks c;
    c.scenes = SafeIsDlgButtonChecked(this, IDC_CAPOPT_SCENES) == BST_CHECKED;
    c.sceneTakes = SafeIsDlgButtonChecked(this, IDC_CAPOPT_SCENE_TAKES) == BST_CHECKED;
    c.scenesIntoMovie = SafeIsDlgButtonChecked(this, IDC_CAPOPT_SCENES_INTO_MOVIE) == BST_CHECKED;
    c.commercials = SafeIsDlgButtonChecked(this, IDC_CAPOPT_COMMERCIALS) == BST_CHECKED;
    c.chapters = SafeIsDlgButtonChecked(this, IDC_CAPOPT_CHAPTERS) == BST_CHECKED;
    return c;
}

void CCaptureOptions::ApplyEnables() {
    const CaptureOptionEnables e = CaptureOptionEnablesOf(ReadChecks());
    SafeEnableDlgItem(this, IDC_CAPOPT_SCENES, e.scenes);
    SafeEnableDlgItem(this, IDC_CAPOPT_SCENE_TAKES, e.sceneTakes);
    SafeEnableDlgItem(this, IDC_CAPOPT_SCENES_INTO_MOVIE, e.scenesIntoMovie);
    SafeEnableDlgItem(this, IDC_CAPOPT_COMMERCIALS, e.commercials);
    for (int id : {IDC_CAPOPT_SELECT_ONLY, IDC_CAPOPT_CUT, IDC_CAPOPT_CUT_AND_REMOVE})
        SafeEnableDlgItem(this, id, e.commercialModes);
    SafeEnableDlgItem(this, IDC_CAPOPT_CHAPTERS, e.chapters);
    // The chapter generator's settings come with the disc host's chapter dialog, not built yet.
    SafeEnableDlgItem(this, IDC_CAPOPT_CHAPTER_SETTINGS, FALSE);
}

void CCaptureOptions::ApplyBurnEnables() {
    const bool burn = SafeIsDlgButtonChecked(this, IDC_CAPOPT_BURN) == BST_CHECKED;
    SafeEnableDlgItem(this, IDC_CAPOPT_DISC_TYPE, burn);
    // The burn settings are the disc host's dialog, not built yet.
    SafeEnableDlgItem(this, IDC_CAPOPT_BURN_SETTINGS, FALSE);
}

void CCaptureOptions::ChooseDiscType() {
    // The disc type is applied by the disc host when it is idle; this dialog keeps the choice.
    if (m_hintCount++ == 0)
        ShowMessageByID(2775, MB_OK | MB_ICONINFORMATION);
}

// By the time BN_CLICKED arrives, the automatic checkboxes have already changed state, so the
// handlers can read the new value directly. Other commands, OK and Cancel among them, go on to the
// base class.
BOOL CCaptureOptions::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_CAPOPT_SCENES:
        case IDC_CAPOPT_COMMERCIALS:
        case IDC_CAPOPT_CHAPTERS:
            ApplyEnables();
            return TRUE;
        case IDC_CAPOPT_BURN:
            // The member follows every click, but the program settings change only in OnOK.
            m_burnAfterRecording = SafeIsDlgButtonChecked(this, IDC_CAPOPT_BURN) == BST_CHECKED;
            ApplyBurnEnables();
            return TRUE;
        case IDC_CAPOPT_SELECT_ONLY:
        case IDC_CAPOPT_CUT:
        case IDC_CAPOPT_CUT_AND_REMOVE:
            m_commercialMode = id == IDC_CAPOPT_SELECT_ONLY ? 0 : id == IDC_CAPOPT_CUT ? 1 : 2;
            return TRUE;
        default:
            break;
        }
    } else if (id == IDC_CAPOPT_DISC_TYPE && code == CBN_SELCHANGE) {
        ChooseDiscType();
        return TRUE;
    }
    return CWOXRuvi_BeautyDialog::OnCommand(wParam, lParam);
}

void CCaptureOptions::OnOK() {
    // The controls are read before the base class ends the dialog, so nothing after that call
    // depends on the window.
    const CaptureOptionChecks checks = ReadChecks();
    const bool burn = SafeIsDlgButtonChecked(this, IDC_CAPOPT_BURN) == BST_CHECKED;
    LRESULT index = -1;
    if (CWnd* combo = GetDlgItem(IDC_CAPOPT_DISC_TYPE))
        index = combo->SendMessage(CB_GETCURSEL);
    CWOXRuvi_BeautyDialog::OnOK();
    if (!m_skinned)
        return; // nothing was shown of the values: nothing changes
    m_burnAfterRecording = burn;
    if (TSystemSettings* s = ProgramSettings()) {
        // Stays at -1 when the list is missing or has no selection; the stored disc type is then
        // kept.
        if (index >= 0)
            s->pv.pv_DirectBurnTypeSetting = int32_t(index);
        // Merged into the current word rather than built from zero, which preserves the bits this
        // dialog does not show.
        s->pv.pv_CaptureOptionFlags =
            int32_t(CaptureOptionWordOf(uint32_t(s->pv.pv_CaptureOptionFlags), checks, m_mode));
        s->pv.pv_VidRecFlags = burn ? s->pv.pv_VidRecFlags | int32_t(CAPTURE_REC_BURN_AFTER)
                                    : s->pv.pv_VidRecFlags & ~int32_t(CAPTURE_REC_BURN_AFTER);
        // The shell's records take them: the program reads them from now on and keeps them at exit.
        PublishSystemSettings(*s);
    }
    // Held in memory only and not part of the published settings, so it starts at 2 again with
    // each program run. It is updated even when no settings record is available.
    g_commercialMode = m_commercialMode;
}

INT_PTR RunCaptureOptions(int mode, CWnd* parent) {
    CCaptureOptions dialog(mode, parent);
    return dialog.DoModal();
}
