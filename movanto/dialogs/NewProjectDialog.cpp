/*
 * Runs the dialog that starts a project, either by choosing an existing file or by setting up a
 * new one, and opens the start file. ShowNewProjectDialog passes a result buffer holding a
 * placeholder text; the dialog's handlers put a path there or restore the placeholder, and
 * comparing the two afterwards tells the cases apart. Settings for a new project go through the
 * stored settings, SaveSampleBase and SampleBase, which OnOK writes once its checks have passed.
 * The project list keeps raw path pointers as item data, and a null pointer stands for the one
 * browsed file in m_szBrowsed. Controls are looked up before use because a given layout may lack
 * them.
 */
#include "dialogs/NewProjectDialog.h"
#include "dialogs/RequesterHost.h"

#include "dialogs/CleaningWizardParts.h"
#include "dialogs/DiscHostServices.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/FileUtilities.h"
#include "dialogs/ProjectDialogServices.h"
#include "dialogs/SkinnedRequesters.h"

#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/SbGlobals.h"
#include "model/NewProjects.h"
#include "model/ResolutionAdaptation.h"
#include "project/FileType.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLoader.h"

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/ConfiguredDirectories.h"
#include "core/TextHelpers.h"

#include "win32/dialog.h"
#include "win32/menutemplate.h"

#include "WOXMenu.h"
#include "WOXTemplateCache.h"

#include <afxcmn.h>
#include <afxdialog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>

namespace {

constexpr UINT kDemoLocation = 0x60009u;
constexpr UINT kTutorialLocation = 0x8000Bu;
constexpr int kEntryMovie = 0x2;   // indented with six blanks
// Without this bit the item data stays null, and the readers of the list fall back to m_szBrowsed.
constexpr int kEntryOwnPath = 0x1; // the entry owns a copy of its path
// Menu commands of the intro videos. Subtracting 33337 gives the number in the key, so 33338
// belongs to TutorialVideo_1 and 33342 to TutorialVideo_5.
constexpr int kTutorialFirst = 33338, kTutorialLast = 33342;

// Accepts both separators, as program paths may mix them. Together with FolderPart it splits a
// path without loss, because the separator stays with the folder.
std::string FileNamePart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Cuts at the last dot only, so "a.b.MFI" becomes "a.b". It does not look at separators, so a dot
// in a folder name would count too; pass it a file name without its folder.
std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// An empty folder stays empty. Adding a slash to it would turn a relative path into one from the
// root.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '/';
    return folder;
}

// The native form of a program path, for listing folders.
std::string NativePath(const std::string& path) {
    std::string out = path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

CString ProjectFolder() {
    CString folder;
    GetConfiguredDirectoryStr(1, nullptr, folder, 4);
    return folder;
}

} // namespace

// The order matters: FillPresets adds the rows in this sequence and uses the index from
// FindMatchingPreset directly as the list position. The list entries also point into this table,
// so it has to live as long as the dialog. The text in each row is the fallback for its string id.
const ArrangementPreset ArrangementPresetTable[kArrangementPresetCount] = {
    {3869, "PAL   4:3 (720x576; 25fps)", 720, 576, 4.0 / 3.0, 25.0, 0},
    {3870, "PAL  16:9 (720x576; 25fps)", 720, 576, 16.0 / 9.0, 25.0, 0},
    {3867, "NTSC  4:3 (720x480; 29.97fps)", 720, 480, 4.0 / 3.0, 30000.0 / 1001.0, 0},
    {3868, "NTSC 16:9 (720x480; 29.97fps)", 720, 480, 16.0 / 9.0, 30000.0 / 1001.0, 0},
    {6539, "PAL HDV1 720p 16:9 (1280x720; 25fps)", 1280, 720, 16.0 / 9.0, 25.0, 1},
    {6541, "PAL HDV2 1080i 16:9 (1440x1080; 25fps)", 1440, 1080, 16.0 / 9.0, 25.0, 1},
    {6536, "PAL HDTV 1080i 16:9 (1920x1080; 25fps)", 1920, 1080, 16.0 / 9.0, 25.0, 1},
    {6540, "NTSC HDV1 720p 16:9 (1280x720; 29,97fps)", 1280, 720, 16.0 / 9.0, 30000.0 / 1001.0, 1},
    {6535, "NTSC HDV2 1080i 16:9 (1440x1080; 29,97fps)", 1440, 1080, 16.0 / 9.0, 30000.0 / 1001.0, 1},
    {6537, "NTSC HDTV 1080i 16:9 (1920x1080; 29,97fps)", 1920, 1080, 16.0 / 9.0, 30000.0 / 1001.0, 1},
};

// Links each menu command with the string that names the disc kind. The string id is also what the
// dialog stores per list entry and hands to SelectDiscTypeByStringId.
const DiscKindMenuEntry DiscKindMenuMap[kDiscKindMenuMapCount] = {
    {34605, 2886}, {34604, 2885}, {34606, 2887}, {34603, 2884}, {34607, 5225},
    {34608, 5226}, {34611, 5842}, {34612, 6117}, {34614, 7467},
};

// The commands offered in the dialog, in list order. A command needs a row in DiscKindMenuMap to
// appear; 34607, 34608 and 34612 have one but are not offered here.
const UINT DiscKindMenuCommands[kDiscKindMenuCount] = {34605, 34604, 34606, 34603, 34611, 34614};

// The request is zeroed bytewise, so its date has to be cleared after that and not before. With
// keepDiscProjectName at 1, ShowNewProjectDialog leaves the file name of the disc project alone.
void InitNewProjectRequest(NewProjectRequest* request) {
    if (!request)
        return;
    std::memset(request, 0, sizeof *request);
    request->keepDiscProjectName = 1;
    ClearProjectDateBlock(&request->date);
}

std::string PresetDisplayText(const ArrangementPreset& preset) {
    const char* text = LoadResString(preset.nameId);
    return text && *text ? std::string(text) : std::string(preset.name);
}

int FindMatchingPreset(int32_t width, int32_t height, double aspect, double frameRate) {
    for (int i = 0; i < kArrangementPresetCount; ++i) {
        const ArrangementPreset& p = ArrangementPresetTable[i];
        if (p.width == width && p.height == height && std::fabs(p.aspect - aspect) <= 1e-6 &&
            std::fabs(p.frameRate - frameRate) <= 1e-4)
            return i;
    }
    return -1;
}

// Reads the leading digits and stops at the first other character, so "12a" gives 12 and an empty
// or null text 0. The sign carries the unit: "25" becomes 25 for seconds and -25 for frames.
// Clamping at every digit keeps the value within 32 bits, so negating it cannot overflow.
int32_t ParseSlideLengthText(const char* text, bool frames) {
    int64_t value = 0;
    for (const char* c = text; c && *c >= '0' && *c <= '9'; ++c)
        value = std::min<int64_t>(value * 10 + (*c - '0'), INT32_MAX);
    return static_cast<int32_t>(frames ? -value : value);
}

// Lists the files named in the sections Movie0, Movie1 and so on of a project file. Entries that
// are empty or whose file is gone are left out, so the result can be shorter than the stored
// count.
std::vector<std::string> ReadMovieListMovies(const char* path) {
    std::vector<std::string> movies;
    if (!IsExistingFile(path))
        return movies;
    // "Movies" is trusted only as far as the file has sections: a negative, huge or unreadable
    // count lists nothing more than what is there.
    char names[32768] = {};
    const DWORD length = GetPrivateProfileSectionNamesA(names, sizeof names, path);
    int sections = 0;
    // The names come one after another, each with its own terminator, and an empty name ends them.
    // COMMON, Movie0 and Movie1 therefore count as 3.
    for (DWORD i = 0; i < length && names[i]; i += static_cast<DWORD>(std::strlen(names + i)) + 1)
        ++sections;
    char count[64] = {};
    GetPrivateProfileStringA("COMMON", "Movies", "0", count, sizeof count, path);
    char* end = nullptr;
    const long long n = std::strtoll(count, &end, 10);
    // end still at the start means that no digits were found.
    if (end == count || n <= 0)
        return movies;
    // The section count includes COMMON, so the bound may reach one past the last movie. That
    // extra round reads an empty default and adds nothing.
    const long long bound = std::min<long long>(n, sections);
    for (long long i = 0; i < bound; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "Movie%lld", i);
        char file[MAX_PATH] = {};
        GetPrivateProfileStringA(section, "Moviefile", "", file, sizeof file, path);
        if (*file && IsExistingFile(file))
            movies.emplace_back(file);
    }
    return movies;
}

// Tries three sources in turn and stops at the first that applies: the recent files, the default
// demo, then the demo folders. Recent projects are listed alone, while demo projects are followed
// by their movies.
std::vector<OldProjectEntry> CollectOldProjects(const std::vector<std::string>& recentFiles,
                                                const char* contentFolder, const char* demoDefault) {
    std::vector<OldProjectEntry> list;
    for (const std::string& path : recentFiles)
        if (HasExtension(path.c_str(), ".MFI") && IsExistingFile(path.c_str()))
            list.push_back({path, false});
    if (!list.empty())
        return list;
    const std::string content = WithSeparator(contentFolder ? contentFolder : "");
    // Adds a project and right after it its movies, marked true. The dialog shows them indented
    // below, so this order has to be kept.
    auto addList = [&list](const std::string& path) {
        if (!HasExtension(path.c_str(), ".MFI") || !IsExistingFile(path.c_str()))
            return;
        list.push_back({path, false});
        for (const std::string& movie : ReadMovieListMovies(path.c_str()))
            list.push_back({movie, true});
    };
    // With an empty content folder the default is tried as a path of its own.
    if (demoDefault && *demoDefault && IsExistingFile((content + demoDefault).c_str())) {
        addList(content + demoDefault);
        return list;
    }
    // Without a content folder the names below would be searched for in the current directory.
    if (content.empty())
        return list;
    for (const char* sub : {"_Demo/", "__Demo/", "Demo/"}) {
        const std::string folder = content + sub;
        // opendir needs forward slashes, but the stored paths keep the form of the content folder.
        // A demo folder that cannot be opened is passed over.
        DIR* dir = opendir(NativePath(folder).c_str());
        if (!dir)
            continue;
        while (const dirent* e = readdir(dir))
            if (HasExtension(e->d_name, ".MFI"))
                addList(folder + e->d_name);
        closedir(dir);
    }
    return list;
}

// Gives the path and, on a second line, the date of the last change in the format of the locale.
// If attributes or date cannot be had, the path alone is returned; a null path gives an empty
// text.
std::string OldProjectToolTipText(const char* path) {
    std::string text = path ? path : "";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return text;
    const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
    // File times count 100-nanosecond steps from 1601, time_t seconds from 1970. Dividing by ten
    // million gives seconds, and 11644473600 is the distance between the two starts:
    // 116444736000000000 ticks become 0.
    const time_t seconds = static_cast<time_t>(ticks / 10000000ULL) - 11644473600LL;
    struct tm local {};
    char date[64] = {};
    if (!localtime_r(&seconds, &local) || !std::strftime(date, sizeof date, "%x", &local))
        return text;
    return text + "\n" + LoadResText(IDS_NP_MODIFIED_ON) + " " + date;
}

// ---- template ------------------------------------------------------------------------------------

void RegisterNewProjectTemplate() {
    // The constructor calls this for every dialog, so a template that is already there is kept.
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_NEW_PROJECT)))
        return;
    win32::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_CLIPCHILDREN;
    t.caption = "Paramètres pour un nouveau projet";
    t.cx = 340;
    t.cy = 290;
    t.AddItem("Static", "", WS_VISIBLE, IDC_NP_WELCOME, 10, 6, 320, 12);
    t.AddItem("Static", "", 0, IDC_NP_INTRO_TEXT, 10, 20, 320, 10);
    // WS_GROUP here and on the project list encloses exactly the two radio buttons. DDX_Radio
    // counts within that group, which makes m_nChoice 0 for opening and 1 for creating; another
    // radio button between them would shift these values.
    t.AddItem("Button", "Charger le projet existant ou le film disponible :",
              WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, IDC_NP_OPEN_EXISTING, 10, 34, 250, 10);
    t.AddItem("Button", "Créer un nouveau projet : ", WS_VISIBLE | BS_AUTORADIOBUTTON, IDC_NP_CREATE_NEW, 10,
              68, 250, 10);
    // Owner-drawn: the dialog draws each entry with its file-type icon.
    t.AddItem("ComboBox", "",
              WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL,
              IDC_NP_OLD_PROJECTS, 20, 48, 280, 120);
    t.AddItem("Button", "...", WS_VISIBLE | WS_TABSTOP, IDC_NP_BROWSE, 304, 48, 26, 13);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, IDC_NP_NAME, 20, 82, 310, 12);
    t.AddItem("Static", "Durée d'affichage de chaque photo :", WS_VISIBLE, 4312, 20, 102, 150, 10);
    t.AddItem("Edit", "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, IDC_NP_SLIDE_LENGTH, 172, 100, 24,
              12);
    t.AddItem("Static", "", WS_VISIBLE, IDC_NP_SLIDE_UNIT, 200, 102, 60, 10);
    t.AddItem("Button", "Attribuer automatiquement aux photos des effets de transitions",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_NP_AUTO_CROSSFADE, 20, 118, 310, 10);
    t.AddItem("Button", "Utiliser un rapport de page largeur/hauteur 16:9 pour le projet actuel",
              WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, IDC_NP_16_9, 20, 132, 310, 10);
    t.AddItem("Static", "Préconfiguration de l'indicateur d'espace disque :", WS_VISIBLE, 4896, 20, 148, 200,
              10);
    t.AddItem("ComboBox", "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, IDC_NP_DISC_KIND, 20,
              160, 150, 120);
    t.AddItem("Static", "Souhaitez-vous visionner une brève vidéo d'introduction ?", WS_VISIBLE,
              IDC_NP_VIDEO_QUESTION, 10, 246, 230, 10);
    t.AddItem("Button", "Vidéo intro", WS_VISIBLE | WS_TABSTOP, IDC_NP_SHOW_VIDEO, 250, 244, 80, 14);
    t.AddItem("Button", "Ne plus afficher cette boîte de dialogue", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
              IDC_NP_DONT_SHOW, 10, 270, 150, 10);
    // These separators share one rectangle, so at this position they look like a single line.
    for (int id : {4282, 4309, 4310, 4311, 2786, 2787, 7047, 7048})
        t.AddItem("Static", "", WS_VISIBLE | SS_ETCHEDHORZ, id, 10, 240, 320, 1);
    // Created without WS_VISIBLE, these exist only as windows that can be found by their id.
    for (int id : {4516, 4223, 1227})
        t.AddItem("Static", "", WS_DISABLED, id, 0, 0, 1, 1);
    t.AddItem("Button", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 164, 268, 54, 14);
    t.AddItem("Button", "Annuler", WS_VISIBLE | WS_TABSTOP, IDCANCEL, 222, 268, 54, 14);
    t.AddItem("Button", "Aide", WS_VISIBLE | WS_TABSTOP, 57670, 280, 268, 50, 14);
    win32::RegisterDialogTemplate(IDD_NEW_PROJECT, t);
    // The intro videos: the first, the second and the third.
    win32::MenuTemplate menu;
    // The first entry carries the plain text, the next two the same text with a number: 33339 gets
    // 2 and 33340 gets 3. OnShowVideo later drops the entries without a video.
    for (UINT c = kTutorialFirst; c <= kTutorialFirst + 2; ++c) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %u", LoadResText(kTutorialFirst).c_str(), c - 33337);
        menu.items.push_back({c == kTutorialFirst ? LoadResText(kTutorialFirst) : std::string(text), c, 0, {}});
    }
    win32::RegisterMenuTemplate(IDM_NP_INTRO_VIDEOS, menu);
}

namespace {

// Controls switched by the two radio buttons.
const int kNewProjectControls[] = {IDC_NP_NAME,
                                   IDC_NP_FULL_VIEW,
                                   IDC_NP_OWN_FOLDER,
                                   7271,
                                   IDC_NP_OWN_FOLDER_TEXT,
                                   IDC_NP_PRESETS,
                                   IDC_NP_16_9,
                                   6908,
                                   IDC_NP_DISC_KIND,
                                   IDC_NP_AUTO_CROSSFADE,
                                   IDC_NP_SLIDE_LENGTH,
                                   IDC_NP_DATE_EDIT,
                                   7980,
                                   8043};
// The list above without 7271 and IDC_NP_OWN_FOLDER_TEXT. OnOpenExisting disables those two as
// well, and OnCreateNew leaves them in the state they have.
const int kCreateEnables[] = {
    IDC_NP_NAME,      IDC_NP_FULL_VIEW,      IDC_NP_OWN_FOLDER,   IDC_NP_PRESETS,   IDC_NP_16_9, 6908,
    IDC_NP_DISC_KIND, IDC_NP_AUTO_CROSSFADE, IDC_NP_SLIDE_LENGTH, IDC_NP_DATE_EDIT, 7980,        8043};
// The three EnableItems calls with this array pass its length as a literal 2, so a further id
// needs those calls changed too.
const int kOpenControls[] = {IDC_NP_OLD_PROJECTS, IDC_NP_BROWSE};

} // namespace

// ---- dialog --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CNewProjDefSetDlg, CWOXRuvi_BeautyDialog)

BEGIN_MESSAGE_MAP(CNewProjDefSetDlg, CWOXRuvi_BeautyDialog)
ON_BN_CLICKED(IDC_NP_SHOW_VIDEO, &CNewProjDefSetDlg::OnShowVideo)
ON_BN_CLICKED(IDC_NP_DEMO, &CNewProjDefSetDlg::OnDemo)
ON_BN_CLICKED(IDC_NP_BROWSE, &CNewProjDefSetDlg::OnBrowse)
ON_BN_CLICKED(IDC_NP_OPEN_EXISTING, &CNewProjDefSetDlg::OnOpenExisting)
ON_BN_CLICKED(IDC_NP_CREATE_NEW, &CNewProjDefSetDlg::OnCreateNew)
ON_BN_CLICKED(IDC_NP_THIRD_CHOICE, &CNewProjDefSetDlg::OnThirdChoice)
ON_BN_CLICKED(IDC_NP_FULL_VIEW, &CNewProjDefSetDlg::OnFullView)
ON_BN_CLICKED(IDC_NP_TITLE_X, &CNewProjDefSetDlg::OnTitleX)
ON_CBN_SELCHANGE(IDC_NP_OLD_PROJECTS, &CNewProjDefSetDlg::OnOldProjectChanged)
ON_CBN_SELCHANGE(IDC_NP_DISC_KIND, &CNewProjDefSetDlg::OnDiscKindChanged)
ON_EN_SETFOCUS(IDC_NP_NAME, &CNewProjDefSetDlg::OnNameSetFocus)
ON_EN_UPDATE(IDC_NP_NAME, &CNewProjDefSetDlg::OnNameUpdate)
ON_EN_SETFOCUS(IDC_NP_DATE_EDIT, &CNewProjDefSetDlg::OnDateSetFocus)
ON_EN_KILLFOCUS(IDC_NP_DATE_EDIT, &CNewProjDefSetDlg::OnDateKillFocus)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CNewProjDefSetDlg::CNewProjDefSetDlg(char* resultBuffer, NewProjectRequest* request, CWnd* parent)
    : CWOXRuvi_BeautyDialog(IDD_NEW_PROJECT, parent), m_pResult(resultBuffer), m_pRequest(request) {
    // The template has to be registered before DoModal creates the window from its id.
    RegisterNewProjectTemplate();
    // The size of a hash table can only be set while the map is empty, so this comes before any
    // list is filled.
    m_movieEntries.InitHashTable(17);
    m_date.Reset();
    // The name must be in m_strName before the first data exchange writes it to the edit field.
    SuggestName();
}

// OnDestroy deletes the icons and sets the pointer to null, so nothing is freed twice here. This
// covers icons still held when no window was destroyed.
CNewProjDefSetDlg::~CNewProjDefSetDlg() {
    delete m_pIcons;
}

// Overwrites m_strName without asking. OnDateKillFocus therefore calls it only as long as the user
// has not edited the name.
void CNewProjDefSetDlg::SuggestName() {
    CString folder = ProjectFolder();
    m_strName = MakeDefaultDiscName("", &folder);
}

// DoDataExchange reads the "do not show again" answer under this key and OnOK writes it, so both
// have to go through here.
CString CNewProjDefSetDlg::RememberKey() const {
    return CString(MakeBoxKey(IDD_NEW_PROJECT, "", "").c_str());
}

// Each exchange is guarded because the DDX functions throw when the control does not exist. A
// missing control leaves its member at the value it had.
void CNewProjDefSetDlg::DoDataExchange(CDataExchange* dx) {
    CWOXRuvi_BeautyDialog::DoDataExchange(dx);
    if (GetDlgItem(IDC_NP_AUTO_CROSSFADE))
        DDX_Check(dx, IDC_NP_AUTO_CROSSFADE, m_bAutoCrossfade);
    if (GetDlgItem(IDC_NP_NAME)) {
        DDX_Text(dx, IDC_NP_NAME, m_strName);
        DDV_MaxChars(dx, m_strName, 128);
    }
    if (GetDlgItem(IDC_NP_SLIDE_LENGTH)) {
        DDX_Text(dx, IDC_NP_SLIDE_LENGTH, m_strSlideLength);
        // Three characters limit the slide length to 999 in either unit.
        DDV_MaxChars(dx, m_strSlideLength, 3);
    }
    if (GetDlgItem(IDC_NP_OPEN_EXISTING))
        DDX_Radio(dx, IDC_NP_OPEN_EXISTING, m_nChoice);
    if (GetDlgItem(IDC_NP_16_9))
        DDX_Check(dx, IDC_NP_16_9, m_b16to9);
    // The remembered answer of "do not show again"; OK stores it (typing into the dialog reads
    // it back too, and a cancelled dialog keeps the settings as they were).
    if (!dx->m_bSaveAndValidate && CAppServices::ReadSettingInt("Hidden Dialogs", RememberKey(), 0) != 0)
        EndDialog(IDOK);
}

// Takes the look of the intro menu from the loaded skin, trying the dialog's own templates before
// the general ones. The record is copied, so m_introMenuStyle does not depend on the cache later;
// if neither has it, the style stays as it was.
void CNewProjDefSetDlg::OnDescriptionLoaded(const CWOX_Sender& sender, CWOXIniFileReader* description,
                                            CWOXControlTemplateCacheEntry* controlTemplates,
                                            CWOXControlTemplateCacheEntry* dialogControlTemplates) {
    CWOXRuvi_BeautyDialog::OnDescriptionLoaded(sender, description, controlTemplates, dialogControlTemplates);
    for (CWOXControlTemplateCacheEntry* templates : {dialogControlTemplates, controlTemplates}) {
        if (!templates)
            continue;
        if (const void* look = templates->FindTemplateRecord(NP_INTRO_MENU_TEMPLATE, "CWOX_Menu")) {
            m_introMenuStyle = *static_cast<const WOXMenuTemplate*>(look);
            return;
        }
    }
}

// Loads the small or the full layout and returns false, with the window frame untouched, when the
// description fails to load. OnFullView calls it again on a running dialog.
bool CNewProjDefSetDlg::LoadSkin(bool small) {
    if (!LoadDialogDescription(small ? "CNewProjDefSetDlgSmall.ini" : "CNewProjDefSetDlg.ini", TRUE, nullptr,
                               TRUE))
        return false;
    // The skin draws the caption with its close box: the system's goes, the client area stays
    // where it is on the screen.
    if (GetStyle() & WS_CAPTION) {
        // The client area is measured in screen coordinates while the caption is still there. The
        // frame is then computed around it for the new style, since removing the caption alone
        // would move the content. On a later skin change the caption is already gone and this step
        // is skipped.
        CRect client;
        GetClientRect(&client);
        ClientToScreen(&client);
        ModifyStyle(WS_CAPTION | WS_SYSMENU, 0);
        RECT frame = client;
        ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
        // SWP_FRAMECHANGED makes Windows apply the changed style to the frame; without it the old
        // border measures would stay in use.
        SetWindowPos(nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return true;
}

// Fills the lists first and sets the choice afterwards, because filling them already triggers
// handlers. m_bInitialised is set near the end, so messages from this phase do not count as user
// input.
BOOL CNewProjDefSetDlg::OnInitDialog() {
    CWOXRuvi_BeautyDialog::OnInitDialog();
    if (!GetSafeHwnd())
        return FALSE; // the remembered answer ended the dialog
    RegisterControl("IDC_OLDPROJECTS_COMBO", IDC_NP_OLD_PROJECTS, &m_oldProjects);
    RegisterControl("IDC_DISCTYPE_SELECTOR_COMBO", IDC_NP_DISC_KIND, &m_discKinds);
    RegisterControl("IDC_NEWPROJ_ARRANGEMENT_PRESETS", IDC_NP_PRESETS, &m_presets);
    // The list's drop-down menu calls back into OnMenuDrawItem through this registration. It holds
    // a pointer to the dialog, which OnDestroy has to take back.
    m_oldProjects.GetDropDownMenu().GetListeners().AddListenerWithMask(static_cast<CWOX_MenuListener*>(this), 0);
    const int flags = CAppServices::ReadSettingInt("Project", "NewProjDlgFlags", 0);
    // The small layout needs both the cleared flag and the box that switches to the full view.
    // Without that box the user could not enlarge the dialog, so the full layout is taken. The
    // variable full below is the exact opposite.
    const bool small = !(flags & NEWPROJ_FLAG_FULL_VIEW) && GetDlgItem(IDC_NP_FULL_VIEW);
    if (LoadSkin(small))
        SetControlSkinFont("IDC_STATIC_TITLE_CAPTION", "woxgui4_0_caption");
    FillOldProjects();
    FillDiscKinds();
    // The intro controls depend on the first video alone; OnShowVideo checks all five numbers.
    if (DlgInstallValue(kTutorialLocation, "WEB", "TutorialVideo_1").empty())
        for (int id : {IDC_NP_VIDEO_QUESTION, IDC_NP_VIDEO_EXTRA, IDC_NP_SHOW_VIDEO})
            if (CWnd* w = GetDlgItem(id))
                w->ShowWindow(SW_HIDE);
    m_nChoice = 1;
    CheckRadioButton(IDC_NP_OPEN_EXISTING, IDC_NP_CREATE_NEW, IDC_NP_CREATE_NEW);
    // Has to come after FillOldProjects: selecting the first project there writes its path into
    // the result, and this call puts the placeholder back.
    OnCreateNew();
    const bool full = (flags & NEWPROJ_FLAG_FULL_VIEW) || !GetDlgItem(IDC_NP_FULL_VIEW);
    if (GetDlgItem(IDC_NP_FULL_VIEW))
        CheckDlgButton(IDC_NP_FULL_VIEW, full ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {IDC_NP_PRESETS, IDC_NP_DISC_KIND})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(full ? SW_SHOW : SW_HIDE);
    FillPresets();
    // The list entries are drawn with these icons. With a null list OnMenuDrawItem declines and
    // the menu draws them itself.
    if (!m_pIcons)
        m_pIcons = CreateFileTypeImageList(); // null when the explorer's strip is missing
    m_date.Bind(this, nullptr, IDC_NP_DATE_EDIT, IDC_NP_DATE_DISPLAY, -1);
    if (CWnd* w = GetDlgItem(IDC_NP_INTRO_TEXT))
        w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_NP_WELCOME)) {
        CString welcome;
        welcome.Format(LoadResText(IDS_NP_WELCOME).c_str(), RequesterShortTitle().c_str());
        w->SetWindowText(welcome);
    }
    if (GetDlgItem(IDC_NP_SLIDE_LENGTH)) {
        const int length = CAppServices::ReadSettingInt("Project", "DefaultSlideLength", 7);
        // The sign of the stored length holds the unit: -25 shows as 25 with the frames label, 7
        // as 7 with the seconds label. OnOK puts the sign back through ParseSlideLengthText.
        m_bFrames = length < 0;
        m_strSlideLength.Format("%d", length < 0 ? -length : length);
        if (CWnd* unit = GetDlgItem(IDC_NP_SLIDE_UNIT))
            unit->SetWindowText(LoadResText(m_bFrames ? IDS_NP_FRAMES : IDS_NP_SECONDS).c_str());
        UpdateData(FALSE);
    }
    m_bInitialised = true;
    if (CWnd* name = GetDlgItem(IDC_NP_NAME))
        name->SetFocus();
    // FALSE tells Windows that the focus was set here; TRUE would move it to the first control
    // again.
    return FALSE;
}

void CNewProjDefSetDlg::EnableItems(const int* ids, int count, bool enable) {
    for (int i = 0; i < count; ++i)
        if (CWnd* w = GetDlgItem(ids[i]))
            w->EnableWindow(enable);
}

// Adds one file to the project list, showing only its name, and returns its position. A missing
// file or a refused string gives -1, and nothing is marked or selected for it.
int CNewProjDefSetDlg::AddEntry(const char* path, int flags) {
    if (!path || !IsExistingFile(path))
        return -1;
    std::string text = FileNamePart(path);
    if (flags & kEntryMovie)
        text = "      " + text;
    const int index = static_cast<int>(
        SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index < 0)
        return -1;
    const char* copy = nullptr;
    // The list keeps a bare pointer to this string. The strings in m_oldProjectPaths must
    // therefore not move when the container grows, nor be removed while their entries are still
    // shown.
    if (flags & kEntryOwnPath)
        copy = m_oldProjectPaths.emplace_back(path).c_str();
    SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(copy));
    return index;
}

// Returns one string per list entry in list order. The browsed entry has no path of its own and
// yields an empty string, which keeps the positions aligned.
std::vector<std::string> CNewProjDefSetDlg::OldProjectPaths() const {
    std::vector<std::string> paths;
    const int count =
        static_cast<int>(::SendDlgItemMessageA(GetSafeHwnd(), IDC_NP_OLD_PROJECTS, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto* data = reinterpret_cast<const char*>(
            ::SendDlgItemMessageA(GetSafeHwnd(), IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, i, 0));
        // CB_GETITEMDATA reports failure as CB_ERR, which is not null, so both values are tested
        // before the pointer is read.
        paths.emplace_back(data && data != reinterpret_cast<const char*>(CB_ERR) ? data : "");
    }
    return paths;
}

// Builds the project list from the recent files or the demos and selects the first entry. Without
// a configuration manager the content folder stays empty, which leaves the recent files and a
// default demo given by its own path.
void CNewProjDefSetDlg::FillOldProjects() {
    if (!GetDlgItem(IDC_NP_OLD_PROJECTS))
        return;
    // A new list: no entry points to the paths of the dialog's last window.
    m_oldProjectPaths.clear();
    std::vector<std::string> recent;
    DlgRecentFiles(recent);
    CString content;
    if (CConfigurationManager* manager = GetConfigurationManager())
        content = manager->GetContentFolder();
    const std::string demo = DlgInstallValue(kDemoLocation, "DEMO_PROJECTS", "DemoDefault");
    for (const OldProjectEntry& e : CollectOldProjects(recent, content, demo.c_str())) {
        const int index = AddEntry(e.path.c_str(), kEntryOwnPath | (e.movie ? kEntryMovie : 0));
        // Movies are remembered by list position, and OnMenuDrawItem looks them up that way.
        // Inserting or deleting entries in front of them would mark the wrong lines.
        if (index >= 0 && e.movie)
            m_movieEntries.SetAt(index, 1);
    }
    if (SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCOUNT) > 0) {
        SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_SETCURSEL, 0);
        // Setting the selection by message sends no change notification, so the handler is called
        // directly.
        OnOldProjectChanged();
    }
}

void CNewProjDefSetDlg::FillDiscKinds() {
    if (!GetDlgItem(IDC_NP_DISC_KIND))
        return;
    UINT current = 0;
    GetCurrentDiscKindStringId(&current, 1);
    const std::string currentText = LoadResText(current);
    // The outer loop runs over the commands so that their order decides the list order. The map
    // only supplies the string: 34605 comes first and shows string 2886.
    for (UINT command : DiscKindMenuCommands)
        for (const DiscKindMenuEntry& e : DiscKindMenuMap) {
            if (e.command != command)
                continue;
            const std::string text = LoadResText(e.stringId);
            const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_DISC_KIND, CB_ADDSTRING, 0,
                                                                  reinterpret_cast<LPARAM>(text.c_str())));
            if (index < 0)
                continue;
            SendDlgItemMessage(IDC_NP_DISC_KIND, CB_SETITEMDATA, index, e.stringId);
            // The current kind is recognised by its displayed text and not by its id. If none
            // matches, the list stays without a selection and OnOK leaves the disc type unchanged.
            if (text == currentText)
                SendDlgItemMessage(IDC_NP_DISC_KIND, CB_SETCURSEL, index);
        }
}

void CNewProjDefSetDlg::FillPresets() {
    if (!GetDlgItem(IDC_NP_PRESETS))
        return;
    for (const ArrangementPreset& p : ArrangementPresetTable) {
        const std::string text = PresetDisplayText(p);
        const int index = static_cast<int>(
            SendDlgItemMessage(IDC_NP_PRESETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        // The entry points to its table row, from which OnOK takes size and frame rate.
        SendDlgItemMessage(IDC_NP_PRESETS, CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(&p));
    }
    const std::string custom = LoadResText(IDS_NP_CUSTOM_PRESET);
    const int customIndex = static_cast<int>(
        SendDlgItemMessage(IDC_NP_PRESETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(custom.c_str())));
    // A data value of 0 marks the custom entry. OnOK then leaves the size and frame rate in
    // SaveSampleBase as they are.
    SendDlgItemMessage(IDC_NP_PRESETS, CB_SETITEMDATA, customIndex, 0);
    const TSaveSampleBase& s = SaveSampleBase;
    const int match =
        FindMatchingPreset(s.ssb_VideoWidth, s.ssb_VideoHeight, GetDefaultAspectRatio(), s.ssb_FrameRate);
    // The index from the table serves as list position because the presets were added first and in
    // table order. Settings that fit no preset select the custom entry.
    SendDlgItemMessage(IDC_NP_PRESETS, CB_SETCURSEL, match >= 0 ? match : customIndex);
}

void CNewProjDefSetDlg::OnOpenExisting() {
    EnableItems(kNewProjectControls, static_cast<int>(std::size(kNewProjectControls)), false);
    EnableItems(kOpenControls, 2, true);
}

// Besides switching the controls, this drops any project path chosen earlier by writing the
// placeholder. The buffer behind m_pResult has to hold MAX_PATH characters.
void CNewProjDefSetDlg::OnCreateNew() {
    EnableItems(kOpenControls, 2, false);
    EnableItems(kCreateEnables, static_cast<int>(std::size(kCreateEnables)), true);
    if (CWnd* name = GetDlgItem(IDC_NP_NAME))
        name->SetFocus();
    if (m_pResult)
        SafeStrCopy(m_pResult, LoadResText(IDS_NP_PLACEHOLDER).c_str(), MAX_PATH);
}

void CNewProjDefSetDlg::OnThirdChoice() {
    EnableItems(kOpenControls, 2, false);
}

// Switches between the small and the full layout while the dialog is open. Input is read into the
// members first and written back after the new skin is loaded, so what was typed survives the
// change.
void CNewProjDefSetDlg::OnFullView() {
    if (GetDlgItem(IDC_NP_DONT_SHOW))
        CheckDlgButton(IDC_NP_DONT_SHOW, BST_UNCHECKED);
    UpdateData(TRUE);
    // The radio choice and the 16:9 state are held in locals across the skin change and the first
    // write back.
    const int choice = m_nChoice;
    const int wide = m_b16to9;
    const bool full = IsDlgButtonChecked(IDC_NP_FULL_VIEW) == BST_CHECKED;
    LoadSkin(!full);
    Invalidate();
    if (GetDlgItem(IDC_NP_FULL_VIEW))
        CheckDlgButton(IDC_NP_FULL_VIEW, full ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {IDC_NP_PRESETS, IDC_NP_DISC_KIND})
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(full ? SW_SHOW : SW_HIDE);
    m_b16to9 = wide;
    UpdateData(FALSE);
    m_nChoice = choice;
    // The handler of the choice sets the enabled state of the controls again, and the last
    // UpdateData then shows the restored radio button.
    if (choice == 0)
        OnOpenExisting();
    else if (choice == 1)
        OnCreateNew();
    else
        OnThirdChoice();
    UpdateData(FALSE);
}

// Copies the path of the selected entry into the result. Null item data means the browsed file; a
// file that no longer exists leaves the result as it was.
void CNewProjDefSetDlg::OnOldProjectChanged() {
    const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCURSEL));
    if (index < 0 || !m_pResult)
        return;
    const auto* data =
        reinterpret_cast<const char*>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, index));
    const char* path = data && data != reinterpret_cast<const char*>(CB_ERR) ? data : m_szBrowsed;
    if (IsExistingFile(path))
        SafeStrCopy(m_pResult, path, MAX_PATH);
}

// Lets the user pick a project file and adds it to the list as the browsed entry. The file box
// opens at the selected entry if it has a path, otherwise in the project folder; cancelling
// changes nothing.
void CNewProjDefSetDlg::OnBrowse() {
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    SafeStrCopy(folder, ProjectFolder(), sizeof folder);
    const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCURSEL));
    if (index >= 0) {
        const auto* data =
            reinterpret_cast<const char*>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, index));
        const std::string path = data && data != reinterpret_cast<const char*>(CB_ERR) ? data : m_szBrowsed;
        if (!path.empty()) {
            SafeStrCopy(folder, FolderPart(path).c_str(), sizeof folder);
            SafeStrCopy(name, FileNamePart(path).c_str(), sizeof name);
        }
    }
    char chosen[MAX_PATH] = {};
    if (!RunFileDialogBox(chosen, IDS_NP_BROWSE_TITLE, folder, name, IDS_NP_BROWSE_FILTER,
                          FILE_DIALOG_FORCE_OPEN))
        return;
    const int count = static_cast<int>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCOUNT));
    // There is only one m_szBrowsed, so the list may hold only one entry without its own path. The
    // previous one is removed before the buffer is overwritten, or two lines would stand for the
    // same file. The loop stops right after deleting because the positions behind it have moved.
    for (int i = 0; i < count; ++i)
        if (SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, i) == 0) {
            SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_DELETESTRING, i);
            break;
        }
    SafeStrCopy(m_szBrowsed, chosen, sizeof m_szBrowsed);
    // Flags 0 leave the item data null, which is how the other handlers recognise the browsed
    // file. The list does not sort, so the entry lands at the end and the positions in
    // m_movieEntries stay valid.
    const int added = AddEntry(m_szBrowsed, 0);
    if (added >= 0) {
        SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_SETCURSEL, added);
        OnOldProjectChanged();
    }
}

// Starts an intro video. A single available video runs at once and closes the dialog, several are
// offered in a menu, and none does nothing.
void CNewProjDefSetDlg::OnShowVideo() {
    std::vector<UINT> commands;
    for (int c = kTutorialFirst; c <= kTutorialLast; ++c) {
        char key[32];
        std::snprintf(key, sizeof key, "TutorialVideo_%d", c - 33337);
        if (!DlgInstallValue(kTutorialLocation, "WEB", key).empty())
            commands.push_back(static_cast<UINT>(c));
    }
    if (commands.size() == 1) {
        // The dialog ends as cancelled, so ShowNewProjectDialog returns 0 and no new project is
        // set up before the posted command arrives.
        EndDialog(IDCANCEL);
        DlgPostMainCommand(commands[0]);
        return;
    }
    if (commands.empty())
        return;
    // Menu 7447 without the entries whose video is missing, in the dialog's menu look.
    CWOX_Menu menu;
    if (!menu.LoadFromResource(IDM_NP_INTRO_VIDEOS, this))
        return;
    // The entries are copied before RemoveAll, since GetItem returns pointers to the menu's own
    // items.
    std::vector<WOXMenuEntry> kept;
    for (int i = 0; i < menu.GetItemCount(); ++i)
        if (std::find(commands.begin(), commands.end(), menu.GetItem(i)->nId) != commands.end())
            kept.push_back(*menu.GetItem(i));
    menu.RemoveAll();
    for (const WOXMenuEntry& entry : kept)
        menu.AppendItem(entry.nId, entry.strText, entry.nFlags);
    menu.ApplyStyle(m_introMenuStyle);
    CRect r;
    if (CWnd* button = GetDlgItem(IDC_NP_SHOW_VIDEO))
        button->GetWindowRect(&r);
    // TPM_RETURNCMD hands the chosen command back as the result, and 0 means that the menu was
    // closed without a choice. The dialog is not ended on this path.
    const UINT chosen = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, r.left, r.bottom, this);
    if (chosen)
        DlgPostMainCommand(chosen);
}

// Cancels the dialog and leaves the opening of the demo to the main window, which gets the command
// as a posted message.
void CNewProjDefSetDlg::OnDemo() {
    EndDialog(IDCANCEL);
    DlgPostMainCommand(ID_OPEN_DEFAULT_DEMO_PROJECT);
}

void CNewProjDefSetDlg::OnTitleX() {
    // The close box drawn by the skin takes the same way as the system's, so closing runs through
    // the usual cancel handling.
    SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Only reads the controls into the members; the disc type itself changes in OnOK.
void CNewProjDefSetDlg::OnDiscKindChanged() {
    UpdateData(TRUE);
}

// Selects the whole name, so typing replaces the suggestion.
void CNewProjDefSetDlg::OnNameSetFocus() {
    if (CWnd* name = GetDlgItem(IDC_NP_NAME)) {
        name->SendMessage(EM_SETSEL, 0, -1);
        name->SendMessage(EM_SCROLLCARET, 0, 0);
    }
}

// Once the user has typed, m_bNameEdited keeps OnDateKillFocus from replacing the name. Changes
// made while the dialog is being set up are not counted.
void CNewProjDefSetDlg::OnNameUpdate() {
    if (!m_bInitialised)
        return;
    UpdateData(TRUE);
    m_bNameEdited = 1;
}

void CNewProjDefSetDlg::OnDateSetFocus() {
    m_date.OnEditSetFocus();
}

void CNewProjDefSetDlg::OnDateKillFocus() {
    m_date.OnEditKillFocus();
    if (!m_bNameEdited) {
        SuggestName();
        UpdateData(FALSE);
    }
}

// Checks first and stores afterwards. Each early return leaves the dialog open for correction, and
// the project settings are written only after UpdateData has succeeded. The base class is called
// last, because it closes the dialog.
void CNewProjDefSetDlg::OnOK() {
    if (m_date.GetDialog() && !m_date.Validate())
        return;
    const bool ownFolder =
        GetDlgItem(IDC_NP_OWN_FOLDER) && IsDlgButtonChecked(IDC_NP_OWN_FOLDER) == BST_CHECKED;
    if (CWnd* nameEdit = GetDlgItem(IDC_NP_NAME)) {
        CString typed;
        nameEdit->GetWindowText(typed);
        if (!typed.IsEmpty()) {
            CString folder;
            if (ownFolder && GetDlgItem(IDC_NP_OWN_FOLDER_TEXT))
                GetDlgItem(IDC_NP_OWN_FOLDER_TEXT)->GetWindowText(folder);
            else
                folder = ProjectFolder();
            // The call gets a copy to work on, so folder still holds the original for the proposal
            // and the check further down.
            CString uniqueFolder = folder;
            const CString unique = MakeUniqueDiscProjectName(typed, &uniqueFolder);
            // A different name coming back means that the typed one is in use. Case is ignored, so
            // a change in capitals alone does not count. The user sees the proposal and has to
            // press OK again.
            if (unique.CompareNoCase(typed) != 0) {
                CString message;
                message.Format(LoadResText(IDS_NP_NAME_IN_USE).c_str(), typed.GetString());
                reqdlg::ShowMessage(message, MB_ICONEXCLAMATION);
                if (!ownFolder) {
                    // Without a folder of the user's own, the proposal is the project folder plus
                    // the new name: "Holiday" under "D:/Projects" gives "D:/Projects/Holiday" with
                    // a closing backslash.
                    CString proposed = WithSeparator(std::string(folder)).c_str() + unique;
                    AppendBackslash(proposed);
                    folder = proposed;
                }
                if (CWnd* text = GetDlgItem(IDC_NP_OWN_FOLDER_TEXT))
                    text->SetWindowText(folder);
                nameEdit->SetWindowText(unique);
                return;
            }
            if (m_nChoice == 1 && ownFolder && IsDirectoryPath(folder)) {
                bool empty = true;
                if (DIR* dir = opendir(NativePath(std::string(folder)).c_str())) {
                    // Each directory lists itself and its parent as "." and "..", so these two do
                    // not make it non-empty. A folder that cannot be opened passes as empty.
                    while (const dirent* e = readdir(dir))
                        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                            empty = false;
                    closedir(dir);
                }
                if (!empty) {
                    CString question;
                    question.Format(LoadResText(IDS_NP_FOLDER_NOT_EMPTY).c_str(), folder.GetString());
                    // Only the answer 1 goes on. The reply can be remembered under the key
                    // "CheckNewProjectDir".
                    if (AskTwoWayRemembered(question, IDS_NP_YES, IDS_NP_NO, "CheckNewProjectDir", this,
                                            MB_ICONEXCLAMATION) != 1)
                        return;
                }
            }
        }
    }
    // Fails when a field breaks its limit, for example a name of more than 128 characters. Nothing
    // below has run by then, so the stored project settings are still the old ones.
    if (!UpdateData(TRUE))
        return;
    if (GetDlgItem(IDC_NP_DONT_SHOW))
        CAppServices::WriteSettingInt("Hidden Dialogs", RememberKey(),
                                      IsDlgButtonChecked(IDC_NP_DONT_SHOW) ? 1 : 0);
    if (GetDlgItem(IDC_NP_SLIDE_LENGTH)) {
        const int32_t length = ParseSlideLengthText(m_strSlideLength, m_bFrames);
        CAppServices::WriteSettingInt("Project", "DefaultSlideLength", length);
    }
    char name[MAX_PATH] = {};
    SafeStrCopy(name, m_strName, sizeof name);
    // The cleaned name goes into the settings and SampleBase, while m_strName keeps what was
    // typed.
    RemoveInvalidFileNameChars(name);
    // The flags are read again so that only the full-view bit changes and the others keep their
    // stored values.
    int flags = CAppServices::ReadSettingInt("Project", "NewProjDlgFlags", 0);
    if (GetDlgItem(IDC_NP_FULL_VIEW)) {
        if (IsDlgButtonChecked(IDC_NP_FULL_VIEW) == BST_CHECKED)
            flags |= NEWPROJ_FLAG_FULL_VIEW;
        else
            flags &= ~NEWPROJ_FLAG_FULL_VIEW;
    }
    CAppServices::WriteSettingInt("Project", "NewProjDlgFlags", flags);
    CAppServices::WriteSettingString("Project", "Name", name);
    // ShowNewProjectDialog reads the name from here after the dialog has closed.
    if (SampleBase)
        SafeStrCopy(SampleBase->sb_DefaultProjectName, name, sizeof SampleBase->sb_DefaultProjectName);
    if (GetDlgItem(IDC_NP_PRESETS)) {
        const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_PRESETS, CB_GETCURSEL));
        const LRESULT data = index >= 0 ? SendDlgItemMessage(IDC_NP_PRESETS, CB_GETITEMDATA, index) : 0;
        // The custom entry has data 0, and no selection is treated the same way; both leave the
        // video format untouched.
        if (data && data != CB_ERR) {
            const auto* p = reinterpret_cast<const ArrangementPreset*>(data);
            SaveSampleBase.ssb_VideoWidth = p->width;
            SaveSampleBase.ssb_VideoHeight = p->height;
            SaveSampleBase.ssb_FrameRate = p->frameRate;
            CAppServices::WriteSettingDouble("Project", "FrameRate", p->frameRate);
        }
    }
    if (m_pResult) {
        // Starts from the placeholder, so a path left by an earlier selection does not count. Only
        // the choice to open, with a selected file that exists, replaces it; otherwise the caller
        // continues with a new project.
        SafeStrCopy(m_pResult, LoadResText(IDS_NP_PLACEHOLDER).c_str(), MAX_PATH);
        if (m_nChoice == 0) {
            const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCURSEL));
            if (index >= 0) {
                const auto* data = reinterpret_cast<const char*>(
                    SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, index));
                const char* path = data && data != reinterpret_cast<const char*>(CB_ERR) ? data : m_szBrowsed;
                if (IsExistingFile(path))
                    SafeStrCopy(m_pResult, path, MAX_PATH);
            }
        }
    }
    if (GetDlgItem(IDC_NP_DISC_KIND)) {
        const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_DISC_KIND, CB_GETCURSEL));
        // The item data is the string id stored by FillDiscKinds.
        if (index >= 0)
            SelectDiscTypeByStringId(
                static_cast<UINT>(SendDlgItemMessage(IDC_NP_DISC_KIND, CB_GETITEMDATA, index)));
    }
    const double aspect = m_b16to9 ? 16.0 / 9.0 : 4.0 / 3.0;
    SetDefaultAspectRatio(aspect);
    SaveSampleBase.ssb_AspectRatio = aspect;
    if (m_pRequest)
        m_pRequest->date = m_date.GetBlock();
    CWOXRuvi_BeautyDialog::OnOK();
}

// Supplies the tooltip of the project list, with the path and date of the selected entry. For
// other controls it returns true with an empty text; false comes back only when there is no
// request to fill.
bool CNewProjDefSetDlg::OnControlToolTipText(const CWOX_Sender& sender, const char* name,
                                             WOXToolTipRequest* request) {
    if (!request)
        return false;
    request->strText.clear();
    if (!name || std::strcmp(name, "IDC_OLDPROJECTS_COMBO") != 0)
        return true;
    (void)sender;
    // The entry the list points at: its own path, or the browsed one for the entry without.
    const int index = static_cast<int>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETCURSEL));
    if (index < 0)
        return true;
    const auto* data =
        reinterpret_cast<const char*>(SendDlgItemMessage(IDC_NP_OLD_PROJECTS, CB_GETITEMDATA, index));
    request->strText =
        OldProjectToolTipText(data && data != reinterpret_cast<const char*>(CB_ERR) ? data : m_szBrowsed);
    return true;
}

// Draws one line of the project list with its file icon. Returning false leaves the line to the
// menu, which happens without icons, for another owner or for an index outside the list.
bool CNewProjDefSetDlg::OnMenuDrawItem(const CWOX_Sender& sender, int index, UINT, CDC* dc, const CRect& rect) {
    if (!m_pIcons || !dc || sender.GetOwner() != &m_oldProjects || !m_oldProjects.GetSafeHwnd() || index < 0 ||
        index >= m_oldProjects.GetCount())
        return false;
    const auto* data = reinterpret_cast<const char*>(m_oldProjects.GetItemData(index));
    const char* path = data && data != reinterpret_cast<const char*>(CB_ERR) ? data : m_szBrowsed;
    int indented = 0;
    const bool movie = m_movieEntries.Lookup(index, indented) && indented == 1;
    const WOXMenuTemplate& style = m_oldProjects.GetDropDownMenu().GetStyle();
    const bool selected = static_cast<int>(m_oldProjects.SendMessage(CB_GETCURSEL)) == index;
    dc->FillSolidRect(&rect, selected ? style.crSelBkg : style.crBkg);
    constexpr int kIconSize = 16;
    // Movies start 18 pixels further in. With the 16-pixel icon and a gap of 3 the text begins at
    // 21 for a project and at 39 for a movie.
    const int iconLeft = rect.left + (movie ? 20 : 2);
    const int icon = GetFileTypeIconIndex(path, 0, 0, 0, 0);
    // The icon is centred in the line: a height of 20 leaves 2 pixels above it. Without an icon
    // its space stays free, so the texts remain aligned.
    if (icon >= 0)
        m_pIcons->Draw(dc, icon, CPoint(iconLeft, rect.top + (rect.Height() - kIconSize) / 2), ILD_TRANSPARENT);
    CString text;
    m_oldProjects.GetLBText(index, text);
    text.TrimLeft(' '); // the movie's indent is the icon's place
    CRect r = rect;
    r.left = iconLeft + kIconSize + 3;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(selected ? style.crSelText : style.crText);
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    return true;
}

// Takes the dialog off the menu's listener list while the controls still exist. Setting m_pIcons
// to null protects the destructor from a second delete and lets OnInitDialog create the icons
// anew.
void CNewProjDefSetDlg::OnDestroy() {
    m_oldProjects.GetDropDownMenu().GetListeners().RemoveListener(static_cast<CWOX_MenuListener*>(this));
    delete m_pIcons;
    m_pIcons = nullptr;
    CWOXRuvi_BeautyDialog::OnDestroy();
}

// ---- entry points --------------------------------------------------------------------------------

int ShowNewProjectDialog(NewProjectRequest* request) {
    // Returns 0 when the dialog was cancelled, -1 when an existing project was chosen and 1 for a
    // new one. The chosen path is copied only into a request that is given. The buffer is declared
    // outside the inner block because it has to outlive the dialog that writes to it.
    char result[MAX_PATH] = {};
    const std::string placeholder = LoadResText(IDS_NP_PLACEHOLDER);
    SafeStrCopy(result, placeholder.c_str(), sizeof result);
    {
        CNewProjDefSetDlg dialog(result, request, nullptr);
        if (dialog.DoModal() != IDOK)
            return 0;
    }
    // Anything but the placeholder is a path, checked again since the file may have vanished.
    // "D:/Films/Summer.MFI" stores the project name "Summer".
    if (placeholder != result && IsExistingFile(result)) {
        const std::string name = WithoutExtension(FileNamePart(result));
        CAppServices::WriteSettingString("Project", "Name", name.c_str());
        if (request)
            SafeStrCopy(request->path, result, sizeof request->path);
        return -1;
    }
    char name[MAX_PATH] = {};
    if (SampleBase)
        SafeStrCopy(name, SampleBase->sb_DefaultProjectName, sizeof name);
    RemoveInvalidFileNameChars(name);
    const std::string base = WithoutExtension(name);
    CAppServices::WriteSettingString("Project", "Name", base.c_str());
    // The disc project is renamed only on explicit request; without a request, or after
    // InitNewProjectRequest alone, it keeps its file name.
    if (request && request->keepDiscProjectName == 0) {
        SetDiscProjectFileName(SampleBase ? SampleBase->sb_DefaultProjectName : "");
        DlgRefreshMainTitle();
    }
    return 1;
}

// Opens a file according to its detected type and refreshes the views and the title. Null does not
// always mean failure: types 127 and 208 are loaded without an arrangement to return. A missing
// file, or a type 100 for which not even an empty arrangement could be made, returns before any
// refresh.
ProjektInfo* OpenStartProjectFile(const char* path) {
    if (!IsExistingFile(path))
        return nullptr;
    CFileType type;
    type.GetFromFile(path, nullptr);
    ProjektInfo* opened = nullptr;
    if (type.m_Type == 100) {
        // A movie or project file opens as a document, else a new empty arrangement stands in.
        opened = DlgOpenArrangementDocument(path);
        if (!opened)
            opened = CreateNewArrangement(nullptr, NEWARR_ADD_TO_DISC, nullptr);
        if (!opened)
            return nullptr;
    } else if (type.m_Type == 127 || type.m_Type == 208) {
        LoadProjektFileDefault(path, &type, 0, 0);
    }
    DlgUpdateProjektViews(opened);
    DlgRefreshMainTitle();
    return opened;
}
