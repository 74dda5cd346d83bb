/*
 * Runs the movie settings dialog: file name, date, preview picture and a list of files to import,
 * with an optional video style. OnInitDialog copies the picture source of the disc project record
 * into m_thumb, and OnShowWindow turns it into a radio choice. The radio, file and slider handlers
 * then change m_thumb and end in RebuildPreview, which fetches the frame that PaintPreview draws.
 * The chosen picture and files wait in members until OnOK calls Apply, which stores the picture
 * source in the record and loads the files into the movie.
 */
#include "dialogs/EpisodeProperties.h"

#include "dialogs/FileDialogs.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/ProjectDialogServices.h"
#include "dialogs/SkinnedRequesters.h"

#include "layout/LayoutServices.h"
#include "model/FileImport.h"
#include "model/ModelWalk.h"
#include "model/NewProjects.h"
#include "model/ObjectSearch.h"
#include "model/ProjectFinding.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectFileHelpers.h"
#include "project/SaveLinks.h"

#include "RuViCore/CoreMemory.h"
#include "core/TextHelpers.h"

#include "win32/dialog.h"

#include "WOXUniButton.h"

#include <afxdialog.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

ProjectThumbnailInfo::ProjectThumbnailInfo(const ProjectThumbnailInfo& other) {
    *this = other;
}

// The other frame gets its reference before SetFrame releases the old one. When both objects hold
// the same frame, releasing first could destroy it while it is still needed.
ProjectThumbnailInfo& ProjectThumbnailInfo::operator=(const ProjectThumbnailInfo& other) {
    if (this == &other)
        return *this;
    if (other.cachedFrame)
        other.cachedFrame->AddRef();
    SetFrame(other.cachedFrame);
    mode = other.mode;
    std::memcpy(file, other.file, sizeof file);
    position = other.position;
    flags = other.flags;
    return *this;
}

ProjectThumbnailInfo::~ProjectThumbnailInfo() {
    DropFrame();
}

// Takes over the caller's reference without adding one, so a caller that keeps using the frame
// itself must call AddRef first, as the assignment does. The new pointer is stored before the old
// frame is released.
void ProjectThumbnailInfo::SetFrame(IWOXVideoFrame* frame) {
    IWOXVideoFrame* old = cachedFrame;
    cachedFrame = frame;
    if (old)
        old->Release();
}

// Copies only the three values that name the source. The flags and the cached frame of info stay,
// so loading a source does not mark it as changed by the user.
void ThumbnailSourceFromPicture(const PictureDescription& picture, ProjectThumbnailInfo* info) {
    if (!info)
        return;
    info->mode = picture.pd_Kind;
    SafeStrCopy(info->file, picture.pd_Path, sizeof info->file);
    info->position = picture.pd_Position;
}

// Answers true only when kind, position or path differed and were written; Apply uses this to
// decide whether the movie has changed. A null picture gives false.
bool StoreThumbnailSource(const ProjectThumbnailInfo& info, PictureDescription* picture) {
    if (!picture || (picture->pd_Kind == info.mode && picture->pd_Position == info.position &&
                     std::strcmp(picture->pd_Path, info.file) == 0))
        return false;
    picture->pd_Kind = info.mode;
    picture->pd_Position = info.position;
    SafeStrCopy(picture->pd_Path, info.file, sizeof picture->pd_Path);
    return true;
}

// CoreFree needs the length and type that belong to the block, so both are read before the length
// is cleared. The null pointer left behind makes a second call do nothing.
void DropPictureThumbnail(PictureDescription* picture) {
    if (!picture || !picture->pd_Thumbnail)
        return;
    CoreFree(picture->pd_Thumbnail, picture->pd_ThumbnailLength, picture->pd_ThumbnailType);
    picture->pd_Thumbnail = nullptr;
    picture->pd_ThumbnailLength = 0;
}

namespace {

// The movie file's date and picture, which the program's disc project record keeps whether a
// disc-maker component is bound or not.
DiscProjectInfo* CurrentDisc() {
    return DiscProjectRecord();
}

} // namespace

// Both constructors call this, so each template is looked up first and registered only when it is
// not there yet.
void RegisterEpisodePropertiesTemplate() {
    // The files' page opened modal by "Importer..." has no controls of its own: an empty dialog
    // that its skin description fills, registered so that DoModal finds it.
    if (!win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EPISODE_PROPERTIES_EXTENDED))) {
        win32::DialogTemplate page;
        page.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        page.caption = "Paramètres du film";
        page.cx = 330;
        page.cy = 150;
        win32::RegisterDialogTemplate(IDD_EPISODE_PROPERTIES_EXTENDED, page);
    }
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EPISODE_PROPERTIES)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.caption = "Paramètres du film";
    t.cx = 320;
    t.cy = 236;
    t.AddItem("Button", "Nom", WS_VISIBLE | BS_GROUPBOX, 4801, 5, 3, 310, 30);
    t.AddItem("Static", "Nom du film :", WS_VISIBLE, 4802, 10, 16, 60, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, IDC_EP_NAME, 72,
              14, 238, 12);
    t.AddItem("Button", "Date", WS_VISIBLE | BS_GROUPBOX, 4797, 5, 36, 310, 42);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_EP_DATE_EDIT, 10, 48, 150,
              12);
    t.AddItem("Static", "Description", WS_VISIBLE, IDC_EP_DATE_LABEL, 10, 63, 300, 12);
    // WS_GROUP here starts the radio group and the one on the scroll bar ends it. Within the group
    // the order automatic, file, position yields the indices 0, 1 and 2 that DDX_Radio exchanges;
    // they must stay equal to the picture kinds used in m_thumb.mode.
    t.AddItem("Button", "Sélection automatique de l'image d'aperçu",
              WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, IDC_EP_THUMB_AUTO, 10, 84, 190, 10);
    t.AddItem("Button", "Utiliser le fichier image : ", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_EP_THUMB_FILE,
              10, 98, 190, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY, IDC_EP_PICTURE_PATH, 20, 110,
              160, 12);
    t.AddItem("Button", "", WS_VISIBLE | WS_TABSTOP | BS_ICON, IDC_EP_CHOOSE_PICTURE, 182, 110, 16, 12);
    t.AddItem("Button", "Utiliser image d'aperçu issue du film :", WS_VISIBLE | BS_AUTORADIOBUTTON,
              IDC_EP_THUMB_POSITION, 10, 128, 190, 10);
    t.AddItem("ScrollBar", "Position curseur", WS_VISIBLE | WS_TABSTOP | WS_GROUP | SBS_HORZ, IDC_EP_SLIDER,
              20, 142, 178, 10);
    t.AddItem("Button", "Aperçu", WS_VISIBLE | BS_GROUPBOX, IDC_EP_PREVIEW_FRAME, 205, 82, 110, 90);
    t.AddItem("Static", "", WS_VISIBLE, IDC_EP_PREVIEW, 210, 94, 100, 74);
    // The three lists lack WS_VISIBLE and only carry the indices of m_nCombo through
    // DoDataExchange.
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST, IDC_EP_HIDDEN_COMBO1, 10, 180, 60, 60);
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST, IDC_EP_HIDDEN_COMBO2, 75, 180, 60, 60);
    t.AddItem("ComboBox", "", CBS_DROPDOWNLIST, IDC_EP_HIDDEN_COMBO3, 140, 180, 60, 60);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 200, 216, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 260, 216, 54, 14);
    win32::RegisterDialogTemplate(IDD_EPISODE_PROPERTIES, t);
}

IMPLEMENT_DYNAMIC(CEpisodeProperties, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CEpisodeProperties, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_EP_CHOOSE_PICTURE, &CEpisodeProperties::OnChoosePicture)
ON_BN_CLICKED(IDC_EP_THUMB_AUTO, &CEpisodeProperties::OnThumbAuto)
ON_BN_CLICKED(IDC_EP_THUMB_FILE, &CEpisodeProperties::OnThumbFile)
ON_BN_CLICKED(IDC_EP_THUMB_POSITION, &CEpisodeProperties::OnThumbPosition)
ON_BN_CLICKED(IDC_EP_IMPORT, &CEpisodeProperties::OnImportFiles)
ON_BN_CLICKED(IDC_EP_APPLY_STYLE, &CEpisodeProperties::OnApplyStyle)
ON_BN_CLICKED(IDC_EP_EXTENDED, &CEpisodeProperties::OnExtended)
ON_WM_ERASEBKGND()
ON_WM_SHOWWINDOW()
ON_WM_HSCROLL()
ON_EN_SETFOCUS(IDC_EP_DATE_EDIT, &CEpisodeProperties::OnDateSetFocus)
ON_EN_KILLFOCUS(IDC_EP_DATE_EDIT, &CEpisodeProperties::OnDateKillFocus)
END_MESSAGE_MAP()

CEpisodeProperties::CEpisodeProperties(CWnd* parent) : CWOXRuvi_BeautyDialog(IDD_EPISODE_PROPERTIES, parent) {
    RegisterEpisodePropertiesTemplate();
    Reset();
    // Without an explicit movie the dialog works on the first visible arrangement. The pointer may
    // be null, so code that needs a movie tests it.
    m_pMovie = GetFirstVisibleArrangement();
}

CEpisodeProperties::CEpisodeProperties(UINT templateId, ProjektInfo* movie, CWnd* parent)
    : CWOXRuvi_BeautyDialog(templateId, parent), m_pMovie(movie), m_nTemplate(templateId) {
    RegisterEpisodePropertiesTemplate();
    Reset();
    if (templateId == IDD_EPISODE_PROPERTIES_EXTENDED) {
        // No template: an empty dialog that the skin description fills.
        DLGTEMPLATE page;
        page.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
        page.caption = "Paramètres du film";
        page.cx = 330;
        page.cy = 150;
        SetMemoryTemplate(page);
    }
}

// The displayed frame is a reference of its own, apart from the cached frame in m_thumb, which
// that member releases itself.
CEpisodeProperties::~CEpisodeProperties() {
    if (m_pPreviewFrame)
        m_pPreviewFrame->Release();
}

void CEpisodeProperties::Reset() {
    m_nCombo[0] = 0;
    m_nCombo[1] = 0;
    // Index 14 reaches the third list only when it has more than 14 entries; see the count test in
    // DoDataExchange.
    m_nCombo[2] = 14;
    m_nThumbChoice = 0;
    m_thumb = ProjectThumbnailInfo{};
    m_date.Reset();
}

BOOL CEpisodeProperties::CreatePage(CWnd* parent) {
    // As a page the dialog's controls sit in a child window of the parent without caption or
    // frame; the dialog around the page has the OK and cancel buttons.
    if (const DLGTEMPLATE* dialog = win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_EPISODE_PROPERTIES))) {
        // A copy is changed, because the registered template also serves the dialog when it is
        // opened modal. DS_CONTROL lets the Tab key move between the page's controls and those of
        // the parent.
        DLGTEMPLATE page = *dialog;
        page.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
        page.caption.clear();
        std::erase_if(page.items, [](const win32::DialogItemTemplate& item) {
            return item.id == IDOK || item.id == IDCANCEL;
        });
        SetMemoryTemplate(page);
    }
    return CreateModeless(IDD_EPISODE_PROPERTIES, parent);
}

BOOL CEpisodeProperties::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    // The style list is registered ahead of the skin description; whether it has a window is
    // tested further down before it is filled.
    RegisterControl("IDC_COMBO_EPISODE_STYLES", 7950, &m_styles);
    const char* skin = m_nTemplate == IDD_EPISODE_PROPERTIES_EXTENDED ? "CEpisodePropertiesExtended.ini"
                                                                      : "CEpisodeProperties.ini";
    if (!LoadDialogDescription(skin, TRUE, nullptr, TRUE))
        return TRUE;
    if (CWnd* slider = GetDlgItem(IDC_EP_SLIDER)) {
        // The scroll range runs from 0 to the end of the last object, so a slider position is a
        // movie position without any scaling. No movie, or an end that is not positive, gives the
        // range 0 to 0.
        const int32_t end = m_pMovie ? GetEndOfLastObject(m_pMovie, 1) : 0;
        slider->SetScrollRange(SB_CTL, 0, end > 0 ? end : 0, FALSE);
        slider->SetScrollPos(SB_CTL, 0, TRUE);
    }
    // Only the source is loaded here. Radio buttons, path line and preview follow in OnShowWindow,
    // which works from m_thumb.
    if (DiscProjectInfo* disc = CurrentDisc()) {
        ThumbnailSourceFromPicture(disc->dpi_Picture.pd, &m_thumb);
    }
    m_strName = m_pMovie ? m_pMovie->pi_FileName : "";
    if (m_pMovie && m_styles.GetSafeHwnd()) {
        std::vector<std::string> styles;
        DlgVideoStyleNames(m_pMovie, styles);
        for (const std::string& name : styles)
            m_styles.AddString(name.c_str());
        if (!styles.empty())
            m_styles.SetCurSel(0);
    }
    UpdateData(FALSE);
    UpdateImportState();
    if (DiscProjectInfo* disc = CurrentDisc())
        m_date.Bind(this, &disc->pi_DateBlock, IDC_EP_DATE_EDIT, IDC_EP_DATE_DISPLAY, IDC_EP_DATE_LABEL);
    return TRUE;
}

// Brings the dependent controls in line with the import list and m_bApplyStyle, so it has to run
// after either changes. The style switch needs at least one file, while the style list follows the
// switch alone. Each control may be absent from the skin and is then passed over.
void CEpisodeProperties::UpdateImportState() {
    if (CWnd* count = GetDlgItem(IDC_EP_IMPORT_COUNT)) {
        const std::string format = LoadResText(IDS_EP_IMPORT_COUNT);
        if (!format.empty()) {
            CString text;
            text.Format(format.c_str(), static_cast<int>(m_importFiles.GetSize()));
            count->SetWindowText(text);
        }
    }
    if (CWnd* apply = GetDlgItem(IDC_EP_APPLY_STYLE))
        apply->EnableWindow(m_importFiles.GetSize() > 0);
    if (CWnd* styles = GetDlgItem(IDC_EP_STYLES))
        styles->EnableWindow(m_bApplyStyle != 0);
}

void CEpisodeProperties::AddImportFiles(const CStringArray& files) {
    if (files.GetSize() == 0)
        return;
    // Reads the controls first: the UpdateData(FALSE) below writes all members back and would
    // otherwise undo what the user has entered since the last exchange.
    UpdateData(TRUE);
    // The question about the style comes with the first files only. Later additions keep the
    // answer or whatever the switch has been set to since.
    if (m_bAskOnce) {
        const std::string with = LoadResText(IDS_EP_IMPORT_WITH_STYLE);
        CString question;
        question.Format(LoadResText(IDS_EP_IMPORT_QUESTION).c_str(), static_cast<int>(files.GetSize()), with.c_str());
        const int answer = AskTwoWayOnce(question, IDS_EP_IMPORT_WITH_STYLE, IDS_EP_IMPORT_WITHOUT_STYLE,
                                         __FILE__, __LINE__, this, MB_ICONEXCLAMATION);
        m_bApplyStyle = answer == 1 ? 1 : 0;
        UpdateData(FALSE);
        m_bAskOnce = 0;
    }
    // New files are appended without a test for duplicates, so a file chosen twice is listed and
    // imported twice.
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        m_importFiles.Add(files[i]);
    // The folder of the first file becomes the start of the next file choice. The later of the two
    // separator kinds is taken and kept: "C:\Films/a.avi" becomes "C:\Films/".
    SafeStrCopy(m_szImportFolder, files[0], sizeof m_szImportFolder);
    if (char* cut = std::max(std::strrchr(m_szImportFolder, '\\'), std::strrchr(m_szImportFolder, '/')))
        cut[1] = 0;
    UpdateImportState();
}

void CEpisodeProperties::OnImportFiles() {
    CString start = m_szImportFolder;
    // The first choice starts in the user's documents folder, later ones where the last files came
    // from. If the documents folder cannot be found, the start stays empty.
    if (start.IsEmpty()) {
        char documents[MAX_PATH] = {};
        if (SHGetSpecialFolderPathA(GetSafeHwnd(), documents, CSIDL_PERSONAL, FALSE))
            start = documents;
    }
    CStringArray chosen;
    const std::string title = LoadResText(IDS_EP_IMPORT_TITLE), filter = LoadResText(IDS_EP_IMPORT_FILTER);
    if (!RunFileDialogMulti(chosen, title.c_str(), start, "", filter.c_str(), OFN_FILEMUSTEXIST))
        return;
    AddImportFiles(chosen);
}

// The new check state must be in m_bApplyStyle before UpdateImportState enables or disables the
// style list by it.
void CEpisodeProperties::OnApplyStyle() {
    UpdateData(TRUE);
    UpdateImportState();
}

void CEpisodeProperties::OnExtended() {
    // This is a separate object with its own import list and picture choice. Its OK runs its own
    // Apply on the same movie while this dialog is still open.
    CEpisodeProperties extended(IDD_EPISODE_PROPERTIES_EXTENDED, m_pMovie, this);
    extended.DoModal();
}

uint32_t CEpisodeProperties::MovieImportFlags() {
    // The program's option for the second set of import flags adds "no sound object for a video".
    constexpr uint32_t kSecondImportFlagsOption = 0x10000000u;
    // 0x9000 is the basic 0x1000 with 0x8000 added by the option.
    return (QueryProgramOptionWord() & kSecondImportFlagsOption) ? 0x9000u : 0x1000u;
}

// Loads the files in the order they were chosen; one that fails is skipped and the rest go on. The
// style comes last, because it looks for the objects that the import has made.
void CEpisodeProperties::ImportChosenFiles() {
    if (!m_pMovie || m_importFiles.GetSize() == 0)
        return;
    const uint32_t flags = MovieImportFlags();
    int imported = 0;
    for (INT_PTR i = 0; i < m_importFiles.GetSize(); ++i)
        if (LoadFileIntoArrangement(m_importFiles[i], m_importFiles[i], 0, 0x7FFFFFFF, m_pMovie, 2, 1, 0, flags,
                                    -1))
            ++imported;
    // One undo entry covers the whole list, and none is made when no file could be loaded.
    if (imported)
        PushUndoProjekt(m_pMovie);
    if (m_bApplyStyle)
        ApplyStyleToImportedRange();
}

// Applies the selected style to one stretch of time rather than to single objects, so whatever
// lies between the first and the last file is in the range as well. Relies on the caller for a
// movie that is not null.
void CEpisodeProperties::ApplyStyleToImportedRange() {
    if (!m_styles.GetSafeHwnd() || m_importFiles.GetSize() == 0)
        return;
    const int selected = m_styles.GetCurSel();
    if (selected < 0)
        return;
    CString style;
    m_styles.GetLBText(selected, style);
    // The first object of the first chosen file and the last one of the last, over all tracks.
    const CString& firstFile = m_importFiles[0];
    const CString& lastFile = m_importFiles[m_importFiles.GetSize() - 1];
    PlayListEntry* first = nullptr;
    PlayListEntry* last = nullptr;
    for (SampleInfo* t = modelwalk::FirstTrack(m_pMovie); t; t = modelwalk::NextTrack(t))
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o)) {
            // An object without ple_PI gets an empty source name, which matches no chosen file.
            const char* source = o->ple_PI ? o->ple_PI->pi_SourceFileName : "";
            // The first match is kept, while last is overwritten by each later match. With a
            // single chosen file both searches look for the same name, and the range spans all its
            // objects from the first found to the last found.
            if (!first && lstrcmpiA(source, firstFile) == 0)
                first = o;
            if (lstrcmpiA(source, lastFile) == 0)
                last = o;
        }
    // If the first or the last file has no object, for example because its import failed, no style
    // is applied.
    if (!first || !last)
        return;
    // The walk goes track by track, so the last file may lie earlier in time than the first. With
    // first at 600 to 900 and last at 0 to 300 the range becomes 0 to 900.
    DlgApplyVideoStyle(m_pMovie, style, std::min(first->ple_StartZeit, last->ple_StartZeit),
                       std::max(first->ple_EndZeit, last->ple_EndZeit));
}

// Template and skin decide which controls exist, so each is looked for before its exchange; the
// DDX functions fail on a missing control.
void CEpisodeProperties::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    const int combos[3] = {IDC_EP_HIDDEN_COMBO1, IDC_EP_HIDDEN_COMBO2, IDC_EP_HIDDEN_COMBO3};
    // When writing to the controls, an index is set only if the list is long enough: with 3
    // entries the start value 14 is left out. When reading, the test is skipped, and a list
    // without a selection gives -1.
    for (int i = 0; i < 3; ++i)
        if (GetDlgItem(combos[i]) &&
            (dx->m_bSaveAndValidate || SendDlgItemMessage(combos[i], CB_GETCOUNT) > m_nCombo[i]))
            DDX_CBIndex(dx, combos[i], m_nCombo[i]);
    if (GetDlgItem(IDC_EP_THUMB_AUTO))
        DDX_Radio(dx, IDC_EP_THUMB_AUTO, m_nThumbChoice);
    if (GetDlgItem(IDC_EP_NAME))
        DDX_Text(dx, IDC_EP_NAME, m_strName);
    if (GetDlgItem(7951))
        DDX_Text(dx, 7951, m_strText7951);
    if (GetDlgItem(8211))
        DDX_Text(dx, 8211, m_strText8211);
    if (CWnd* apply = GetDlgItem(IDC_EP_APPLY_STYLE)) {
        // The skin makes it a skinned button, which keeps its check state itself.
        if (auto* skinned = dynamic_cast<CWOX_UniButton*>(CWnd::FromHandlePermanent(apply->GetSafeHwnd()))) {
            if (dx->m_bSaveAndValidate)
                m_bApplyStyle = skinned->GetCheck() ? 1 : 0;
            else
                skinned->SetCheck(m_bApplyStyle != 0);
        } else {
            DDX_Check(dx, IDC_EP_APPLY_STYLE, m_bApplyStyle);
        }
    }
}

// Each showing restores the stored choice by calling the handler of the matching radio button,
// which enables the controls and builds the preview. These handlers also set
// THUMBNAIL_CHANGED_BY_USER, so the flag alone does not prove that the user clicked.
void CEpisodeProperties::OnShowWindow(BOOL show, UINT status) {
    CWOXRuvi_BeautyDialog::OnShowWindow(show, status);
    if (!show)
        return;
    // A picture file that is gone, and not in the movie's folder either, falls back to automatic.
    if (m_thumb.mode == 1 && !IsExistingFile(m_thumb.file)) {
        char moved[MAX_PATH] = {};
        const char* name = std::max(std::strrchr(m_thumb.file, '\\'), std::strrchr(m_thumb.file, '/'));
        name = name ? name + 1 : m_thumb.file;
        // Looks for the same file name beside the movie: "D:\Pics\a.jpg" with the movie folder
        // "E:\Film" is tried as "E:\Film\a.jpg". Without a movie or a file name, moved stays
        // empty.
        if (m_pMovie && *name) {
            SafeStrCopy(moved, m_pMovie->pi_DirName, sizeof moved);
            AppendBackslash(moved);
            // The length passed leaves room for the terminating zero; a name that does not fit is
            // cut.
            std::strncat(moved, name, sizeof moved - std::strlen(moved) - 1);
        }
        if (IsExistingFile(moved)) {
            SafeStrCopy(m_thumb.file, moved, sizeof m_thumb.file);
        } else {
            m_thumb.mode = 0;
            m_thumb.position = 0;
        }
    }
    switch (m_thumb.mode) {
    case 1:
        // The choice is written to the radio buttons before the handler runs, since the handler
        // starts by reading them back with UpdateData(TRUE). The other cases keep the same order.
        m_nThumbChoice = 1;
        UpdateData(FALSE);
        ShowPictureFile(m_thumb.file);
        OnThumbFile();
        break;
    case 2:
        m_nThumbChoice = 2;
        UpdateData(FALSE);
        // OnThumbPosition takes the position from the slider, so the stored one has to be set
        // there first or it would be lost.
        if (CWnd* slider = GetDlgItem(IDC_EP_SLIDER))
            slider->SetScrollPos(SB_CTL, m_thumb.position, TRUE);
        OnThumbPosition();
        break;
    default:
        m_nThumbChoice = 0;
        UpdateData(FALSE);
        OnThumbAuto();
        break;
    }
}

// The handlers pass false, false for automatic, true, false for a picture file and false, true for
// a position in the movie.
void CEpisodeProperties::EnableThumbControls(bool file, bool slider) {
    for (int id : {IDC_EP_PICTURE_PATH, IDC_EP_CHOOSE_PICTURE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(file);
    if (CWnd* w = GetDlgItem(IDC_EP_SLIDER))
        w->EnableWindow(slider);
}

// The full path is kept in m_thumb.file, and the edit control shows a version shortened to its
// width. Its text must therefore not be read back as a path. Null or an empty path clears both.
void CEpisodeProperties::ShowPictureFile(const char* path) {
    SafeStrCopy(m_thumb.file, path ? path : "", sizeof m_thumb.file);
    if (CWnd* edit = GetDlgItem(IDC_EP_PICTURE_PATH)) {
        CString shown;
        if (path && *path) {
            shown = path;
            ShortenPathForWindow(edit->GetSafeHwnd(), shown, 3);
        }
        edit->SetWindowText(shown);
    }
}

// On success the path is already in m_thumb.file, while mode, position and the changed flag are
// left to the caller. A cancelled choice changes nothing.
bool CEpisodeProperties::ChoosePictureFile() {
    char folder[MAX_PATH] = {};
    if (*m_thumb.file) {
        SafeStrCopy(folder, m_thumb.file, sizeof folder);
        if (char* cut = std::max(std::strrchr(folder, '\\'), std::strrchr(folder, '/')))
            cut[1] = 0;
        else
            *folder = 0;
    }
    // The movie's folder is the start when there is no picture yet or its path has no separator.
    if (!*folder && m_pMovie)
        SafeStrCopy(folder, m_pMovie->pi_DirName, sizeof folder);
    char chosen[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    std::string filter = LoadResText(IDS_EP_PICTURE_FILTER);
    // The first percent sign of the filter text stands for the list of picture patterns; a text
    // without one is used as it is.
    const size_t mark = filter.find('%');
    if (mark != std::string::npos)
        filter.replace(mark, 1, "*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff");
    if (!RunFileDialog(chosen, IDS_EP_PICTURE_TITLE, folder, name, filter.c_str(), TRUE, OFN_FILEMUSTEXIST,
                       GetSafeHwnd()))
        return false;
    ShowPictureFile(chosen);
    return true;
}

void CEpisodeProperties::OnChoosePicture() {
    if (!ChoosePictureFile())
        return;
    m_thumb.mode = 1;
    m_thumb.position = 0;
    m_thumb.flags |= THUMBNAIL_CHANGED_BY_USER;
    RebuildPreview();
}

void CEpisodeProperties::OnThumbAuto() {
    EnableThumbControls(false, false);
    UpdateData(TRUE);
    // File and position are emptied along with the mode, because StoreThumbnailSource compares all
    // three. A leftover path would make an unchanged automatic choice look new.
    m_thumb.mode = 0;
    m_thumb.file[0] = 0;
    m_thumb.position = 0;
    m_thumb.flags |= THUMBNAIL_CHANGED_BY_USER;
    RebuildPreview();
}

void CEpisodeProperties::OnThumbFile() {
    EnableThumbControls(true, false);
    UpdateData(TRUE);
    // A path whose file has gone is emptied, so that the next test opens the file choice instead
    // of keeping it.
    if (*m_thumb.file && !IsExistingFile(m_thumb.file))
        m_thumb.file[0] = 0;
    // The file choice opens only when no usable path is left. If it is cancelled, the radio
    // buttons return to automatic, and they must do so before OnThumbAuto reads them.
    if (!*m_thumb.file && !ChoosePictureFile()) {
        m_nThumbChoice = 0;
        UpdateData(FALSE);
        OnThumbAuto();
        return;
    }
    m_thumb.mode = 1;
    m_thumb.position = 0;
    m_thumb.flags |= THUMBNAIL_CHANGED_BY_USER;
    RebuildPreview();
}

int CEpisodeProperties::SliderPosition() const {
    const CWnd* slider = GetDlgItem(IDC_EP_SLIDER);
    return slider ? slider->GetScrollPos(SB_CTL) : 0;
}

void CEpisodeProperties::OnThumbPosition() {
    EnableThumbControls(false, true);
    UpdateData(TRUE);
    m_thumb.mode = 2;
    m_thumb.file[0] = 0;
    m_thumb.position = SliderPosition();
    m_thumb.flags |= THUMBNAIL_CHANGED_BY_USER;
    RebuildPreview();
}

void CEpisodeProperties::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    CWnd* slider = GetDlgItem(IDC_EP_SLIDER);
    // Scroll messages of other bars, or ones without a bar, go to the base class.
    if (!slider || !bar || bar->GetSafeHwnd() != slider->GetSafeHwnd())
        return CWOXRuvi_BeautyDialog::OnHScroll(code, pos, bar);
    int position = slider->GetScrollPos(SB_CTL);
    // Only these two codes carry a position in pos. For the others the slider's present position
    // is used.
    if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
        position = static_cast<int>(pos);
    // A scroll bar control does not keep a dragged position by itself; without this call the thumb
    // would jump back on release.
    slider->SetScrollPos(SB_CTL, position, TRUE);
    m_thumb.position = position;
    m_thumb.flags |= THUMBNAIL_CHANGED_BY_USER;
    RebuildPreview();
}

// Fetches the frame for the source in m_thumb and computes where it is drawn. The choice handlers
// call it last, once mode, file and position agree. A temporary description is passed, so the disc
// project record stays untouched until Apply.
void CEpisodeProperties::RebuildPreview() {
    PictureDescription source{};
    source.pd_Kind = m_thumb.mode;
    SafeStrCopy(source.pd_Path, m_thumb.file, sizeof source.pd_Path);
    source.pd_Position = m_thumb.position;
    if (m_thumb.flags & THUMBNAIL_CHANGED_BY_USER)
        source.pd_Flags = PICTURE_FLAG_MAKE_THUMBNAIL;
    if (IWOXVideoFrame* frame = m_pMovie ? DlgThumbnailFrame(m_pMovie, &source) : nullptr) {
        // The fetched reference is either kept in m_pPreviewFrame or released here. If no frame
        // with bitmap data comes back, the previous one stays on display.
        if (frame->GetBitmapInfo()) {
            if (m_pPreviewFrame)
                m_pPreviewFrame->Release();
            m_pPreviewFrame = frame;
        } else {
            frame->Release();
        }
    }
    CWnd* preview = GetDlgItem(IDC_EP_PREVIEW);
    if (!preview)
        return;
    CRect area;
    preview->GetWindowRect(&area);
    // The dialog itself paints the picture, so the control's rectangle is converted from screen to
    // dialog coordinates.
    ScreenToClient(&area);
    m_previewRect = area;
    // The frame's aspect; without a frame the movie's picture aspect.
    double aspect = 0;
    bool fit = false;
    if (m_pPreviewFrame) {
        SIZE size{};
        m_pPreviewFrame->GetDimensions(&size);
        // A frame of 720 by 576 gives 1.25; one without a usable size gives -1.0.
        aspect = size.cx > 0 && size.cy > 0 ? double(size.cx) / double(size.cy) : -1.0;
        fit = true;
    } else if (m_pMovie && !IsInvalidAspect(m_pMovie->pi_AspectRatio)) {
        aspect = m_pMovie->pi_AspectRatio;
        fit = true;
    }
    if (fit) {
        RECT fitted{};
        screenlayout::FitRectToAspect(&fitted, area, aspect, 0);
        // An empty result of the fitting is ignored, and the whole area of the control is used.
        if (fitted.right > fitted.left && fitted.bottom > fitted.top)
            m_previewRect = fitted;
    }
    InvalidateRect(&m_previewRect, FALSE);
}

void CEpisodeProperties::PaintPreview(CDC* dc) {
    if (!dc || m_previewRect.IsRectEmpty())
        return;
    const BITMAPINFOHEADER* header = m_pPreviewFrame ? m_pPreviewFrame->GetBitmapInfo() : nullptr;
    const BYTE* bits = m_pPreviewFrame ? m_pPreviewFrame->GetBits() : nullptr;
    // A negative biHeight marks a bitmap stored from the top down. The source height has to be
    // positive, so -576 is passed as 576, while the header still tells the row order.
    if (header && bits && header->biWidth > 0 && header->biHeight != 0) {
        ::SetStretchBltMode(dc->GetSafeHdc(), COLORONCOLOR);
        ::StretchDIBits(dc->GetSafeHdc(), m_previewRect.left, m_previewRect.top, m_previewRect.Width(),
                        m_previewRect.Height(), 0, 0, header->biWidth, std::abs(header->biHeight), bits,
                        reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        return;
    }
    // Without drawable bitmap data the area is filled with black.
    dc->FillSolidRect(&m_previewRect, RGB(0, 0, 0));
}

BOOL CEpisodeProperties::OnEraseBkgnd(CDC* dc) {
    const BOOL done = CWOXRuvi_BeautyDialog::OnEraseBkgnd(dc);
    // Painted after the base class, whose background would otherwise cover the picture.
    PaintPreview(dc);
    return done;
}

void CEpisodeProperties::OnDateSetFocus() {
    m_date.OnEditSetFocus();
}

void CEpisodeProperties::OnDateKillFocus() {
    m_date.OnEditKillFocus();
}

// Answers 0 when the user has to correct something, and OnOK then leaves the dialog open; 1 means
// finished. The steps run in the order name, date, picture, import. If the date is refused, the
// name is already stored, and the next attempt finds it equal and passes on.
int CEpisodeProperties::Apply() {
    UpdateData(TRUE);
    bool changed = false;
    bool dateChanged = false;
    DiscProjectInfo* disc = CurrentDisc();
    if (disc && m_pMovie) {
        char name[MAX_PATH] = {};
        SafeStrCopy(name, m_strName, 257);
        // The extension is set before the search, so that the name is compared in the form in
        // which it is stored.
        SetFileExtension(name, EXT_OVQ, true);
        ProjektInfo* other = FindProjektByPath(name, m_pMovie->pi_DirName, FIND_ARRANGEMENTS, nullptr);
        // Finding the movie itself is no conflict. For another arrangement of that name in the
        // same folder the user either accepts an automatic name or goes back to the dialog.
        if (other && other != m_pMovie) {
            const std::string automatic = LoadResText(IDS_EP_NAME_AUTOMATIC), cancel = LoadResText(IDS_EP_CANCEL);
            CString question;
            question.Format(LoadResText(IDS_EP_NAME_IN_USE).c_str(), name, automatic.c_str(), cancel.c_str());
            if (!reqdlg::AskQuestion(question, IDS_EP_NAME_AUTOMATIC, IDS_EP_CANCEL, MB_ICONEXCLAMATION))
                return 0;
            MakeUniqueArrangementFileName(m_pMovie->pi_DirName, name, sizeof name, m_pMovie);
        }
        // The comparison ignores case, so "Film" typed over "film" does not count as a new name.
        if (_stricmp(m_pMovie->pi_FileName, name) != 0) {
            SafeStrCopy(m_pMovie->pi_FileName, name, sizeof m_pMovie->pi_FileName);
            SetVIPHasDiscProject(m_pMovie);
            m_strName = name;
        }
    }
    if (disc) {
        // A copy is needed because the record's block is overwritten below. Only value and
        // description are compared, so a difference in the flags alone is no date change.
        const ProjectDateBlock before = disc->pi_DateBlock;
        if (m_date.GetDialog() && !m_date.Validate())
            return 0;
        if (m_date.GetDialog()) {
            disc->pi_DateBlock = m_date.GetBlock();
            dateChanged = before.pdb_Value != disc->pi_DateBlock.pdb_Value ||
                          std::strcmp(before.pdb_Description, disc->pi_DateBlock.pdb_Description) != 0;
            changed = changed || dateChanged;
        }
        PictureDescription& pd = disc->dpi_Picture.pd;
        // The thumbnail choice is counted when it differs from what the disc project held before.
        if (m_nThumbChoice != pd.pd_Kind) {
            if (m_nThumbChoice == 1)
                DlgCountUsage("MODULES", "UseProjectThumbnail_ExternalFile");
            else if (m_nThumbChoice == 2)
                DlgCountUsage("MODULES", "UseProjectThumbnail_ProjectPosition");
        }
        // Must follow the usage count above, because it overwrites the old kind that the count
        // compares with.
        if (StoreThumbnailSource(m_thumb, &pd)) {
            disc->dpi_Picture.present = true;
            changed = true;
        }
        // Stands after both early returns, so a refused name or date does not load the files
        // before the next attempt.
        ImportChosenFiles();
    }
    if (dateChanged) {
        // The record cannot be null here, since dateChanged is set only where one was found.
        if (disc->pi_DateBlock.pdb_Value == PROJECT_DATE_NONE) {
            DlgCountUsage("PROJECT_DATE_TIME", "INVALID_DATE");
        } else {
            // Only the first four characters are counted, which in an ISO date are the year.
            const CString iso = FormatProjectDateText(disc->pi_DateBlock, 1, IDS_DATE_ISO_FORMAT);
            DlgCountUsage("PROJECT_DATE_TIME", iso.Left(4));
        }
    }
    if (DlgOnFirstTabOrNoMainWindow())
        DlgRefreshArrangementSelectors(m_pMovie);
    if (changed && m_pMovie)
        SetProjektChangeCount(m_pMovie, 1);
    return 1;
}

void CEpisodeProperties::OnOK() {
    if (Apply())
        CWOXRuvi_BeautyDialog::OnOK();
}

// Two cached pictures are dropped here, the movie's and the one in m_thumb. The frame on display,
// m_pPreviewFrame, stays until the destructor releases it.
void CEpisodeProperties::DropPreviewFrame() {
    // The movie's cached thumbnail goes, so that its next display builds it again.
    if (m_pMovie)
        DropPictureThumbnail(&m_pMovie->pi_Picture);
    m_thumb.DropFrame();
}

void CEpisodeProperties::OnCancel() {
    DropPreviewFrame();
    CWOXRuvi_BeautyDialog::OnCancel();
}

// Gives 0 for a null movie or a dialog not closed with OK, otherwise 1, also when no dialog was
// needed. Title and selectors are refreshed in each case that gives 1.
int ShowMovieProperties(ProjektInfo* movie, int force) {
    if (!movie)
        return 0;
    const ProjectDateBlock& date = movie->pi_DateBlock;
    // Without force the dialog opens only for a movie that has no date and neither of the two
    // lowest date flags. A date flag of 1, 2 or 3 is enough to pass without asking.
    const bool noDate = date.pdb_Value == PROJECT_DATE_NONE && !(date.pdb_Flags & 3u);
    if (force || noDate) {
        CEpisodeProperties dialog(IDD_EPISODE_PROPERTIES, movie, nullptr);
        if (dialog.DoModal() != IDOK)
            return 0;
    }
    DlgRefreshMainTitle();
    DlgRefreshArrangementSelectors(movie);
    return 1;
}

// Clears this single bit and leaves the others in pi_Flags2 alone.
void ClearThumbnailSecondFolderFlag(ProjektInfo* project) {
    if (project)
        project->pi_Flags2 &= ~PI2_THUMBNAIL_SECOND_FOLDER;
}
