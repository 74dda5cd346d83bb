/*
 * Configures the main window's file explorer: it decides which entries a list shows, supplies
 * their icons, names and used marks, and carries out clicks, buttons and menu commands. Pictures
 * are kept in m_pImages by path, strip 0 for large and strip 1 for small ones; LoadListIcons fills
 * the strips and DrawListEntry reads them, so loading has to come before drawing. A double click
 * runs through OnFileListItemActivated to a preview or to InsertFileAtPlayCursor, which the add
 * button uses too. DispatchCommand asks the menu rules first and holds the folder watch while it
 * changes files.
 */
#include "ExplorerV3/CExplorerConfigZeza.h"

#include "core/ProgramOptionBits.h"

#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerClipboard.h"
#include "ExplorerV3/ExplorerDeviceChanges.h"
#include "ExplorerV3/ExplorerContentFolders.h"
#include "ExplorerV3/ExplorerFileOperations.h"
#include "ExplorerV3/ExplorerFileTypes.h"
#include "ExplorerV3/ExplorerLocations.h"
#include "ExplorerV3/ExplorerServices.h"
#include "ExplorerV3/ExplorerTaskPackages.h"
#include "Formate/import/ImportController.h"
#include "WOXCachedIniFileReader.h"
#include "audio/TransportCommands.h"
#include "dialogs/FlexReq.h"
#include "audio/TransportState.h"
#include "core/IniFileReaderNames.h"
#include "core/ProgramPaths.h"
#include "core/ShellLinks.h"
#include "core/TextHelpers.h"
#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerPaths.h"
#include "model/AddFileToArrangement.h"
#include "model/CursorStepping.h"
#include "model/FileLists.h"
#include "model/ImportTrackRules.h"
#include "model/MediaThumbnails.h"
#include "model/ModelFileServices.h"
#include "model/ProjektConstruction.h"
#include "project/EffectPresetCommands.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectFileName.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameApp.h"
#include "shell/SkinFileNames.h"
#include "views/DocumentRoutines.h"

#include "WOXTLCView.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unordered_set>

namespace {

struct NamedId {
    const char* name;
    int id;
};

// Returns the id of the first row whose name matches exactly, case included. A name that is not in
// the table gives 0, so 0 cannot serve as a real id in these tables.
template <size_t N> int LookUp(const NamedId (&table)[N], const std::string& name) {
    for (const NamedId& row : table)
        if (name == row.name)
            return row.id;
    return 0;
}

constexpr NamedId kButtonOperations[] = {
    {"IDC_BTN_EXPINTERNET", kButtonInternet},         {"IDC_BTN_EXPONLINE", kButtonOnline},
    {"IDC_BTN_EXPADD", kButtonAdd},                   {"IDC_BTN_EXPONECLICK", kButtonOneClick},
    {"IDC_BTN_EXPTUTORIAL", kButtonTutorial},         {"IDC_BTN_EMBEDDED_BROWSER", kButtonEmbeddedBrowser},
    {"IDC_BTN_EXPARRANGER", kButtonArranger},         {"IDC_BTN_FENMAR", kButtonPhotoManager},
};

constexpr NamedId kTooltips[] = {
    {"IDC_BTN_EXPBROWSEPREV", 2683},     {"IDC_BTN_EXPBROWSENEXT", 2684},    {"IDC_BTN_EXPBROWSEUP", 1400},
    {"IDC_BTN_EXPDIRECTORIES", 5851},    {"IDC_BTN_EXPINTERNET", 6018},      {"IDC_BTN_EXPONLINE", 6019},
    {"IDC_BTN_EXPONECLICK", 6020},       {"IDC_BTN_EXPADD", 6021},           {"IDC_BTN_EXPARRANGER", 8481},
    {"IDC_BTN_EXPTHUMBNAIL_VIEW", 8856}, {"IDC_BTN_EXPLIST_VIEW", 8857},     {"IDC_BTN_EXPDETAIL_VIEW", 8858},
    {"IDC_CBB_EXPDRIVE", 1399},          {"IDC_CBB_EXPPATH", 1408},          {"IDC_CBB_EXPOPTIONS", 1446},
};

// A second set of texts, apart from kTooltips, and a control may have a row in both:
// IDC_BTN_EXPADD is 6021 there and 6024 here.
constexpr NamedId kButtonTooltips[] = {
    {"IDC_BTN_EXPINTERNET", 6022},  {"IDC_BTN_EXPONLINE", 6023},        {"IDC_BTN_EXPADD", 6024},
    {"IDC_BTN_EXPTUTORIAL", 7768},  {"IDC_BTN_EMBEDDED_BROWSER", 7821}, {"IDC_BTN_EXPARRANGER", 8483},
    {"IDC_BTN_FENMAR", 9090},
};

// The program's own types that every list shows besides the import types.
constexpr const char* kOwnTypes[] = {".TAK", ".DIP", ".MFI", ".OPJ", ".CFX", ".MTP", ".MIS",
                                     ".RTF", ".LNK", ".VXX", ".MTS", ".M2TS"};

// True for regular files alone; a folder of that name gives false.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty start matches nothing. Without that test a folder that is not set would count as the
// beginning of every path.
bool StartsWithNoCase(const std::string& text, const std::string& start) {
    return !start.empty() && text.size() >= start.size() &&
           explorer::LowerAscii(text.substr(0, start.size())) == explorer::LowerAscii(start);
}

// Bit 0 of "BasicsettingFlags": a double click previews, a single click does not.
bool DoubleClickPreviews() {
    return (GetBasicSettingFlags() & 0x1u) != 0;
}

// A switch of the desktop's file manager settings of the current user ("Hidden" is 1 when hidden
// files show).
bool ExplorerSettingOn(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value, type = 0;
    // A missing value, another type or a number other than 1 counts as off, the same as a key that
    // cannot be opened.
    const bool on = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
                        ERROR_SUCCESS &&
                    type == REG_DWORD && value == 1;
    RegCloseKey(key);
    return on;
}

} // namespace

// Gives 1 for a drive, 2 for a folder, 3 for a file and 0 for a root, a null entry or anything
// else. GetFileIcon relies on the 1 to ask for the drive type.
int IconEntryKind(const CWOXExplorerFileEntry* entry) {
    if (!entry || entry->IsRoot())
        return 0;
    if (entry->IsDrive())
        return 1;
    if (entry->IsFolder())
        return 2;
    return entry->IsFile() ? 3 : 0;
}

// A control without a row becomes the operation with the value 0, because LookUp returns 0 for it.
ExplorerButtonOperation ExplorerButtonOperationOf(const std::string& controlName) {
    return static_cast<ExplorerButtonOperation>(LookUp(kButtonOperations, controlName));
}

int ExplorerTooltipTextId(const std::string& controlName) {
    return LookUp(kTooltips, controlName);
}

int ExplorerButtonTooltipTextId(const std::string& controlName) {
    return LookUp(kButtonTooltips, controlName);
}

CExplorerConfigZeza::CExplorerConfigZeza() {
    explorerv3::KnownExtensions(); // built once for the process
    SetTranslationHandler(CreateTranslationHandler(1));
}

CExplorerConfigZeza::~CExplorerConfigZeza() = default;

// Collects the extensions of the import modules with a leading dot. ".ovq" is in the result even
// when there is no import controller. Extensions named by several modules appear several times, as
// nothing removes duplicates.
std::vector<std::string> CExplorerConfigZeza::GetImportExtensions() {
    std::vector<std::string> out = {".ovq"};
    CFileImportController* controller = GetImportController();
    if (!controller)
        return out;
    for (const ImportModule& module : controller->Modules()) {
        const char* list = module.im_Info.imi_IncludeExtensions;
        // Modules flagged as not in filters are left out, and so is a list of at most one
        // character.
        if ((module.im_Info.imi_KindFlags & IMI_KIND_NOT_IN_FILTERS) || !list || std::strlen(list) <= 1)
            continue;
        std::string text(list);
        // Splits at '|': "wav||mp3|" gives ".wav" and ".mp3", and the empty pieces are dropped.
        // The condition allows start to equal the size, so a trailing bar yields one last empty
        // piece and the loop then ends at the break.
        for (size_t start = 0; start <= text.size();) {
            const size_t bar = text.find('|', start);
            const std::string one = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            if (!one.empty())
                out.push_back("." + one);
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    }
    return out;
}

// Sets the default filter and then a filter of its own for each content folder that has a path.
// This object joins both filters as a listener.
void CExplorerConfigZeza::SetupTypeFilters() {
    CWOXFolderScannerFilter* own = GetDefaultFilter();
    if (m_pageState && m_pageState->showAllFiles) {
        // Showing all files ends the setup here: the default filter takes files and folders
        // without an extension list, and neither the listener nor the folder filters are added.
        own->SetFilterSettings(kFilterAcceptFiles | kFilterAcceptFolders, nullptr, nullptr);
        return;
    }
    std::vector<std::string> extensions = GetImportExtensions();
    extensions.insert(extensions.end(), std::begin(kOwnTypes), std::end(kOwnTypes));
    own->SetFilterSettings(kFilterAcceptFolders | kFilterFilesByExtension, &extensions, nullptr);
    own->AddListener(static_cast<CWOX_FolderScannerFilterListener*>(this));

    // The paths are kept in the member, and the reference below points into it, so m_setupFolders
    // must not be replaced while the loop runs.
    m_setupFolders = explorerv3::CurrentContentFolders();
    const explorerv3::ContentFolderPaths& folders = *m_setupFolders;
    m_folderFilter.AddListener(static_cast<CWOX_FolderScannerFilterListener*>(this));
    for (const explorerv3::ContentFolderInfo& row : explorerv3::FilteredContentFolders()) {
        const std::string& path = folders[row.folder];
        if (path.empty())
            continue;
        // One member filter is refilled for row after row. It carries the extensions to show and
        // the folder names to hide for the row at hand, not a lasting state.
        m_folderFilter.SetFilterSettings(kFilterFilesByExtension | kFilterFoldersByName, &row.extensions,
                                         &row.hidden);
        SetFolderFilter(path, m_folderFilter);
        // The title editor's template folder (the shipped templates while the content folder has
        // none) lists as the titles folder does.
        if (row.folder == explorerv3::kFolderTitles) {
            char templates[MAX_PATH] = {};
            GetEffectPresetFolder(PresetFolder::Title, templates, MAX_PATH);
            // rfind with position 0 is a test for a prefix. A template folder that begins with the
            // titles path gets no separate filter; one elsewhere does.
            if (*templates && std::string(templates).rfind(path, 0) != 0)
                SetFolderFilter(templates, m_folderFilter);
        }
        // The extension list is emptied while the flags stay, so the filter does not keep this
        // row's extensions after its turn.
        const std::vector<std::string> none;
        m_folderFilter.SetFilterSettings(m_folderFilter.GetFlags(), &none, nullptr);
    }
}

// These two sizes are used to build the strips, to make thumbnails and to draw them. A change here
// reaches all three, and the strip image files have to fit it.
BOOL CExplorerConfigZeza::GetThumbnailSize(SIZE* size, BOOL large) {
    if (size)
        *size = large ? SIZE{48, 36} : SIZE{16, 16};
    return TRUE;
}

// Replaces the image manager and loads both strips from files. The result is TRUE when at least
// one of the two loads.
BOOL CExplorerConfigZeza::CreateImageLists(HWND owner, const std::string& largeFile, const std::string& smallFile) {
    m_pImages = std::make_unique<CWOXExplorerImageListManager>();
    // The loaded bits speak of pictures in the old manager. If they stayed, LoadListIcons would
    // skip those lines and the new strips would never get their pictures.
    m_loaded.clear();
    SIZE large{}, small{};
    GetThumbnailSize(&large, TRUE);
    GetThumbnailSize(&small, FALSE);
    // The order matters: the large list is added first and becomes strip 0, the small one becomes
    // strip 1. The rest of the class addresses them by these numbers.
    const BOOL a = m_pImages->AddListFromFile(owner, largeFile, large.cx, large.cy, RGB(255, 0, 255));
    const BOOL b = m_pImages->AddListFromFile(owner, smallFile, small.cx, small.cy, RGB(255, 0, 255));
    return a || b;
}

BOOL CExplorerConfigZeza::CreateImageListsFromBitmaps(HWND owner, UINT largeBitmap, UINT smallBitmap) {
    m_pImages = std::make_unique<CWOXExplorerImageListManager>();
    m_loaded.clear();
    SIZE large{}, small{};
    GetThumbnailSize(&large, TRUE);
    GetThumbnailSize(&small, FALSE);
    m_pImages->AddListFromResource(owner, largeBitmap, large.cx, large.cy, RGB(255, 0, 255));
    m_pImages->AddListFromResource(owner, smallBitmap, small.cx, small.cy, RGB(255, 0, 255));
    // Success is read from the strips themselves: one fixed image in either of them is enough.
    return m_pImages->GetList(0)->GetFixedCount() > 0 || m_pImages->GetList(1)->GetFixedCount() > 0;
}

void CExplorerConfigZeza::CreateExplorerImageLists(HWND owner) {
    CString large, small;
    GetExplorerImagesFile(true, &large);
    GetExplorerImagesFile(false, &small);
    // With neither file name known no manager is made here. The icon code copes with a null
    // m_pImages: it still works out an index but asks for no bitmap.
    if (!large.IsEmpty() || !small.IsEmpty())
        CreateImageLists(owner, static_cast<const char*>(large), static_cast<const char*>(small));
}

// The image lists are made before the base class sets up the window, so they are in place if a
// list asks for icons during that setup.
BOOL CExplorerConfigZeza::InitMainWindow(CWnd* window) {
    if (window)
        CreateExplorerImageLists(window->GetSafeHwnd());
    const BOOL made = CWOXExplorerConfig::InitMainWindow(window);
    ListenToOwnButtons();
    return made;
}

// Has two kinds of answer. If the file has a picture of its own, *bitmap receives it and the
// result is -1; otherwise *bitmap stays null and the result is the index of a general image. A
// caller has to look at the bitmap before it takes -1 for a failure. Without a bitmap pointer the
// thumbnail steps are skipped.
int CExplorerConfigZeza::GetFileIcon(const std::string& path, BOOL isFile, int entryKind, BOOL large,
                                     HBITMAP* bitmap) {
    SIZE size{};
    GetThumbnailSize(&size, large);
    if (bitmap)
        *bitmap = nullptr;
    const std::string entry = explorerv3::KnownExtensionEntry(explorerv3::FindKnownExtension(path));
    // Task packages bring their own picture. If the service is not there, or the picture file or
    // its thumbnail cannot be had, the code goes on to the general ways below.
    if (isFile && bitmap && (entry == ".mtp" || entry == ".mis")) {
        std::string picture;
        const TExplorerServices& s = ExplorerServices();
        if (s.taskPackagePicture && s.taskPackagePicture(path.c_str(), &picture) && Exists(picture))
            if ((*bitmap = GetImageThumbnailBitmap(picture.c_str(), TRUE, nullptr, size.cx, size.cy, 0)))
                return -1;
    }
    // Thumbnails are tried for regular files that exist, so folders and files on absent media go
    // straight to the general image.
    if (isFile && bitmap && Exists(path)) {
        HBITMAP found = nullptr;
        switch (explorerv3::ExtensionPreviewKind(path)) {
        case explorerv3::kPreviewMedia:
            // The cached thumbnail is asked for first; the video is turned to when there is none.
            found = GetCachedThumbnailBitmap(path.c_str(), nullptr, size.cx, size.cy, 0);
            if (!found)
                found = GetVideoThumbnailBitmap(path.c_str(), 0, nullptr, nullptr, size.cx, size.cy, 0);
            break;
        case explorerv3::kPreviewPicture:
            found = GetImageThumbnailBitmap(path.c_str(), TRUE, nullptr, size.cx, size.cy, 0);
            break;
        case explorerv3::kPreviewIconFile: {
            const std::string icon = explorerv3::FindEffectIconFile(path);
            if (!icon.empty())
                found = GetImageThumbnailBitmap(icon.c_str(), TRUE, nullptr, size.cx, size.cy, 0);
            break;
        }
        default:
            break;
        }
        if (found) {
            *bitmap = found;
            return -1;
        }
    }
    // The drive type is queried for drives alone, and other entries pass 0.
    const int driveType = entryKind == 1 ? static_cast<int>(GetDriveTypeA(path.c_str())) : 0;
    return explorerv3::FileImageIndex(path, isFile != FALSE, entryKind, driveType);
}

// Finds the image index for a line in three steps: the missing-file image, then the picture
// already stored for the path, then GetFileIcon. A later step runs while the index is still -1.
// The result is stored in the line and also returned.
int CExplorerConfigZeza::GetEntryIcon(CWOXExplorerWoxtlcFileEntry* line, BOOL large) {
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    if (!entry)
        return -1;
    const std::string key = entry->GetPath();
    const int list = large ? 0 : 1;
    int index = -1;
    if (auto* result = dynamic_cast<IFileResultBase*>(entry->GetScanResult())) {
        // Starts as TRUE, so a query that fails does not brand the file as missing.
        BOOL exists = TRUE;
        // An album photo not fetched yet is no missing file.
        if (result->Exists(&exists) && !exists && !IsOnlineAlbumActive())
            index = explorerv3::kImageMissingFile;
    }
    if (index == -1 && m_pImages)
        index = m_pImages->GetImageIndex(list, key);
    if (index == -1) {
        HBITMAP bitmap = nullptr;
        // Without an image manager no bitmap is asked for, because there would be no strip to put
        // it in.
        index = GetFileIcon(key, entry->IsFile(), IconEntryKind(entry), large, m_pImages ? &bitmap : nullptr);
        if (bitmap) {
            // The picture is stored under the path, so the lookup above finds it the next time and
            // no thumbnail is made again.
            index = m_pImages->AddImage(list, key, bitmap, FALSE);
        } else if (m_pImages && index >= 0) {
            // A general image is already in the strip. The path is merely tied to its index, which
            // also lets DrawListEntry find it by path.
            m_pImages->SetKeyIndex(list, key, index);
        }
    }
    line->SetImageIndex(index);
    return index;
}

// Gives the list's lines their icons and skips sizes a line already has. In m_loaded bit 1 stands
// for small and bit 2 for large: a line loaded in the list view holds 1, and switching to pictures
// adds the large one and makes it 3.
void CExplorerConfigZeza::LoadListIcons(CWOXExplorerWoxtlcFileList* list, BOOL large, BOOL small) {
    if (!list)
        return;
    const TExplorerServices& s = ExplorerServices();
    // While an export runs, the icons load without any progress display.
    const bool progress = !(s.exportRunning && s.exportRunning());
    int count = 0;
    // Every line from the first on, wherever the list is scrolled.
    for (CWOX_WOXTLCViewItem* item = list->GetItemByIndex(0); item; item = list->GetNextItem(item))
        ++count;
    if (progress && s.progressStart)
        s.progressStart(3747, count);
    for (CWOX_WOXTLCViewItem* item = list->GetItemByIndex(0); item; item = list->GetNextItem(item)) {
        auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
        if (!line)
            continue;
        // A line seen for the first time is entered here with 0, meaning that neither size is
        // loaded.
        int& loaded = m_loaded[line];
        if (small && !(loaded & 1)) {
            GetEntryIcon(line, FALSE);
            loaded |= 1;
        }
        if (large && !(loaded & 2)) {
            GetEntryIcon(line, TRUE);
            loaded |= 2;
        }
        if (progress && s.progressStep)
            s.progressStep();
    }
    if (progress && s.progressEnd)
        s.progressEnd();
}

// Drops what this object keeps about a line that is going away. Both m_loaded and
// m_lastOpenedEntry hold the bare pointer; a new line at the same address would otherwise pass for
// one already loaded.
void CExplorerConfigZeza::OnListEntryDestroyed(CWOXExplorerWoxtlcFileEntry* line) {
    if (!line)
        return;
    m_loaded.erase(line);
    if (line == m_lastOpenedEntry)
        m_lastOpenedEntry = nullptr;
    // The pictures go from both strips, so a later line with this path has its icon worked out
    // afresh.
    if (m_pImages && line->GetEntry()) {
        m_pImages->RemoveKey(0, line->GetEntry()->GetPath());
        m_pImages->RemoveKey(1, line->GetEntry()->GetPath());
    }
}

void CExplorerConfigZeza::OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string&, int viewMode) {
    // Small icons are loaded in every view, large ones just for the picture view. The other views
    // make do without the slower large thumbnails until OnFileListViewChanging asks for them.
    LoadListIcons(list, viewMode == kViewPictures, TRUE);
    // Lines made by the refresh have not been checked against the open projects yet.
    RefreshUsedMarks();
}

// Prepares a list for the picture view before the mode is switched, as DispatchCommand does it.
// Other modes need nothing, since the small icons were loaded at the refresh.
void CExplorerConfigZeza::OnFileListViewChanging(CWOXExplorerWoxtlcFileList* list, int mode) {
    if (!list || mode != kViewPictures)
        return;
    EndListProgress();
    LoadListIcons(list, TRUE, TRUE);
    SIZE size{};
    if (GetListItemSize(&size, TRUE))
        ApplyListItemSize(list, size);
}

// The picture box can grow here but not shrink, as width and height each take the larger value. A
// box of 48 by 36 and a wanted size of 40 by 50 give 48 by 50. The view is left alone when nothing
// changes.
void CExplorerConfigZeza::ApplyListItemSize(CWOXExplorerWoxtlcFileList* list, const SIZE& size) {
    CWOX_WOXTLCView* view = list ? list->GetView() : nullptr;
    if (!view)
        return;
    const RECT& box = view->GetPictureBox();
    const int width = std::max<int>(box.right - box.left, size.cx);
    const int height = std::max<int>(box.bottom - box.top, size.cy);
    if (width != box.right - box.left || height != box.bottom - box.top)
        view->SetThumbnailSize(width, height);
}

// Compares the path of each line with the files used by the open projects and the disc project,
// and sets or clears kLineUsedInProject. Paths are compared in lower case, so the set has to hold
// lower-case paths as well.
void CExplorerConfigZeza::RefreshUsedMarks() {
    // The marks belong to the editing screen; without the main frame (tools, tests) they are kept.
    if (GetMainFrameWindow() && GetMainScreenMode() != 1)
        return;
    std::unordered_set<std::string> used = explorerv3::FilesUsedInOpenProjects();
    // The disc project's own files and its movies' files are in use as well.
    for (const std::string& file : GetDiscProjectUsedFiles())
        used.insert(iniReader::LowerAscii(file));
    // Declared outside the loops so that its memory is used again from line to line.
    std::string key;
    // Every list registered with the configuration: the main window's named ones and the others;
    // every line from the first on, not from the first one scrolled into view.
    for (CWOXExplorerWoxtlcFileList* list : GetFileLists()) {
        bool changed = false;
        for (CWOX_WOXTLCViewItem* item = list->GetItemByIndex(0); item; item = list->GetNextItem(item)) {
            auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
            if (!line)
                continue;
            bool mark = false;
            // With no files in use the paths need no look at all; mark stays false and old marks
            // are cleared.
            if (!used.empty()) {
                if (const CWOXExplorerFileEntry* entry = line->GetEntry()) {
                    key = entry->GetPath();
                    for (char& c : key)
                        c = iniReader::LowerAscii(c);
                    mark = used.count(key) != 0;
                }
            }
            const UINT before = line->GetLineFlags();
            // Changes just the one bit, as the line's other flags belong to other code.
            const UINT after = mark ? (before | kLineUsedInProject) : (before & ~kLineUsedInProject);
            if (after != before) {
                line->SetLineFlags(after);
                changed = true;
            }
        }
        CWOX_WOXTLCView* view = list->GetView();
        // A list is repainted when at least one of its marks changed and it has a window.
        if (changed && view && view->GetControl() && view->GetControl()->GetSafeHwnd())
            ::InvalidateRect(view->GetControl()->GetSafeHwnd(), nullptr, FALSE);
    }
}

// Draws the stored picture and the used mark of a line and reports the rectangle it took. With a
// null dc nothing is drawn but the rectangle is still worked out, so a caller can measure first.
// FALSE means there was neither picture nor mark, and then *used is not touched.
BOOL CExplorerConfigZeza::DrawListEntry(CWOXExplorerWoxtlcFileEntry* line, HDC dc, const RECT& cell, UINT,
                                        RECT* used) {
    const CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    const auto* list = line ? dynamic_cast<CWOXExplorerWoxtlcFileList*>(line->GetOwnerList()) : nullptr;
    if (!entry || !list)
        return FALSE;
    // A list never switched to a view shows its lines as the list view does.
    const int mode = list->GetViewMode() < kViewList ? kViewList : list->GetViewMode();
    RECT picture{cell.left, cell.top, cell.left, cell.top};
    bool drawn = false;
    // The line's picture: the large one centred among pictures, else the small one at the left.
    const BOOL large = mode == kViewPictures ? TRUE : FALSE;
    const int strip = large ? 0 : 1;
    const std::string& key = entry->GetPath();
    // Drawing loads nothing: a path without a picture in the strip is simply left without one.
    if (m_pImages && m_pImages->GetImageIndex(strip, key) >= 0) {
        SIZE size{};
        GetThumbnailSize(&size, large);
        const int cellHeight = cell.bottom - cell.top;
        // The test for positive sizes also keeps the division by size.cy sound. A large 48 by 36
        // thumbnail in a cell 72 high becomes 96 wide; in a cell 120 wide it starts 12 pixels from
        // the left.
        if (m_thumbnailsKeepAspect && size.cx > 0 && size.cy > 0 && cellHeight > 0 && cellHeight != size.cy) {
            // Scaled to the cell's height, as wide as the thumbnail's proportions make it: centred
            // among pictures, at the line's left edge in the other views.
            const SIZE scaled{static_cast<LONG>(MulDiv(size.cx, cellHeight, size.cy)), static_cast<LONG>(cellHeight)};
            const int x = large ? cell.left + ((cell.right - cell.left) - scaled.cx) / 2 : cell.left;
            picture = RECT{x, cell.top, x + scaled.cx, cell.bottom};
            if (dc)
                m_pImages->DrawInRect(strip, dc, key, picture, RECT{0, 0, size.cx, size.cy});
        } else {
            const int x = large ? cell.left + ((cell.right - cell.left) - size.cx) / 2 : cell.left;
            // At its natural size the picture is centred in the height: 16 pixels in a cell of 20
            // start 2 below the top.
            const int y = cell.top + (cellHeight - size.cy) / 2;
            if (dc)
                m_pImages->Draw(strip, dc, key, x, y);
            picture = RECT{x, y, x + size.cx, y + size.cy};
        }
        drawn = true;
    }
    // A file used by a shown movie: a red square at the top-left corner.
    const bool marked = (line->GetLineFlags() & kLineUsedInProject) &&
                        (mode == kViewList || mode == kViewDetails || mode == kViewPictures);
    // Comes after the picture, so that the square lies on top of it.
    if (marked) {
        const int side = mode == kViewPictures ? 8 : 4;
        const RECT mark{cell.left, cell.top, cell.left + side, cell.top + side};
        if (dc) {
            HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
            ::FillRect(dc, &mark, red);
            ::DeleteObject(red);
        }
        // Without a picture the square alone is the rectangle reported to the caller.
        if (!drawn)
            picture = mark;
    }
    if ((drawn || marked) && used)
        *used = picture;
    return drawn || marked ? TRUE : FALSE;
}

// A tree does not become the active list when it gets the focus, so commands keep working on the
// file list used before.
BOOL CExplorerConfigZeza::OnFileListFocused(CWOXExplorerWoxtlcFileList* list) {
    if (!list || list->GetViewMode() == kViewTree)
        return FALSE;
    return SetActiveFileList(list);
}

BOOL CExplorerConfigZeza::NavigateFileList(const std::string& path, CWOXExplorerWoxtlcFileList* list) {
    EndListProgress();
    const BOOL result = CWOXExplorerConfig::NavigateFileList(path, list);
    // The scheme prefix "fs::" is four characters long, and the folder help takes the plain path
    // beside the full one. Locations of other schemes are passed unchanged in both places.
    const std::string place = explorer::SchemeOf(path) == kSchemeFileSystem ? path.substr(4) : path;
    explorerv3::ShowFolderHelp(place, path);
    m_currentLocation = path;
    WatchFolder(path, FALSE);
    return result;
}

BOOL CExplorerConfigZeza::GetRootName(std::string* name) const {
    if (!name)
        return FALSE;
    int id = 0;
    switch (GetCurrentScheme()) {
    case kSchemeFileSystem:
        id = 3806;
        break;
    case kSchemeDatabase:
        id = 6269;
        break;
    case kSchemeAlbum:
        id = 6779;
        break;
    case kSchemeDisc:
        // The disc scheme succeeds with an empty name, while an unknown scheme fails and leaves
        // *name as it was.
        name->clear();
        return TRUE;
    default:
        return FALSE;
    }
    const char* text = LoadResString(id);
    if (!text || !*text)
        return FALSE;
    *name = text;
    return TRUE;
}

namespace {

// The name the video style of the file's folder gives the file: the first element listing its
// title (file names compared without case, cleaned of characters no file name may hold). Only for
// files of the style folder.
bool StyleElementName(const explorer::PathParts& parts, std::string* text) {
    const TExplorerServices& s = ExplorerServices();
    const std::string styles = explorerv3::CurrentContentFolders()[explorerv3::kFolderStyles];
    // The separator at the end keeps neighbours apart: a folder "Styles2" does not pass for one
    // inside "Styles".
    if (!s.styleOfFolder || styles.empty() || !StartsWithNoCase(parts.folder, explorer::WithSeparator(styles)))
        return false;
    std::vector<TExplorerStyleElement> elements;
    if (!s.styleOfFolder(parts.folder.c_str(), &elements))
        return false;
    char clean[MAX_PATH];
    for (const TExplorerStyleElement& element : elements)
        for (const std::string& file : element.files) {
            // A name that would not fit the buffer together with its terminator is passed over.
            if (file.size() >= sizeof clean)
                continue;
            SanitizeFileNameCopy(clean, file.c_str());
            if (strcasecmp(clean, parts.name.c_str()) == 0) {
                *text = element.name;
                return true;
            }
        }
    return false;
}

} // namespace

// Looks up the display name of a file in the translation.ini of its own folder. This is done only
// below the program, content and user data folders. The call has a side effect too: the file's
// sorting entry changes the sort argument of the active list.
BOOL CExplorerConfigZeza::TranslatePath(const std::string& path, std::string* text) {
    if (path.empty() || !text)
        return FALSE;
    const explorer::PathParts parts = explorer::SplitPath(path);
    CString content, userData;
    ResolveContentPath(content, "", 0);
    ResolveUserDataPath(userData, "", 0);
    const std::string candidates[] = {std::string(static_cast<const char*>(GetProgramFolder())),
                                      std::string(static_cast<const char*>(content)),
                                      std::string(static_cast<const char*>(userData))};
    bool qualifies = false;
    for (const std::string& candidate : candidates)
        qualifies = qualifies || StartsWithNoCase(parts.folder, explorer::WithSeparator(candidate));
    if (!qualifies)
        return FALSE;
    CWOXIniFileReader* reader = GetCachedIniFileReader((parts.folder + "translation.ini").c_str(), true);
    if (!reader)
        return StyleElementName(parts, text) ? TRUE : FALSE; // a style names its own files
    char value[256] = {};
    reader->GetString("sorting", "sortingStrategy", "", value, sizeof value);
    // "sortbyfilename" sets the argument to 0; a missing entry or "sortbytranslatedname" sets it
    // to 1. Any other word leaves it as it is.
    if (CWOXExplorerWoxtlcFileList* list = GetActiveFileList()) {
        const std::string strategy = explorer::LowerAscii(value);
        if (strategy == "sortbyfilename")
            list->SetSortArgument(0);
        else if (strategy.empty() || strategy == "sortbytranslatedname")
            list->SetSortArgument(1);
    }
    char name[256] = {};
    // The default "\x01" stands for a missing entry, as no real name would consist of it. An empty
    // name is treated as missing too, and *text is then cleared.
    const int length = reader->GetString(parts.name.c_str(), "name", "\x01", name, sizeof name);
    if (length <= 0 || std::strcmp(name, "\x01") == 0) {
        text->clear();
        return FALSE;
    }
    *text = name;
    return TRUE;
}

// TRUE lets the entry into the list. Hidden and system entries are judged first by the desktop's
// settings, folders then pass, and files still have to get by the link test and the program's
// filter.
BOOL CExplorerConfigZeza::OnFilterEntry(void*, const char* folder, const char* fileName) {
    if (!folder || !fileName)
        return FALSE;
    const std::string path = explorer::WithSeparator(folder) + fileName;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // If the attributes cannot be read, these tests are skipped and the entry is judged as a file.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The registry is read for entries with the attribute set, so ordinary files cost no
        // lookup.
        if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !ExplorerSettingOn("Hidden"))
            return FALSE;
        if ((attributes & FILE_ATTRIBUTE_SYSTEM) && !ExplorerSettingOn("ShowSuperHidden"))
            return FALSE;
        // The program's filter judges files; folders stay to the names the filter hides.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return TRUE;
    }
    // A link to a file is not shown: the file it names is.
    if (IsFileLink(folder, fileName))
        return FALSE;
    return ExplorerFilterFile(folder, fileName) ? TRUE : FALSE;
}

namespace {

bool IsLinkFileName(const std::string& path) {
    const std::string ext = explorerv3::ExtensionOfName(path);
    return ext == ".lnk" || ext == ".desktop";
}

// The target of a link file; empty when it is none or cannot be read.
std::string LinkTarget(const std::string& path) {
    if (!IsLinkFileName(path))
        return std::string();
    CShortcut link(path.c_str(), TRUE);
    return static_cast<const char*>(link.GetTarget());
}

bool IsFolderLinkEntry(const CWOXExplorerFileEntry* entry) {
    return CExplorerConfigZeza::ResolveFolderLink(entry, nullptr) != FALSE;
}

} // namespace

// Tells media from projects, discs, movies and albums. The order decides: disc projects and movies
// are refused first, a CTF file is accepted next, and the remaining project kinds are refused
// last.
BOOL CExplorerConfigZeza::IsInsertableMediaFile(const std::string& path) {
    if (path.empty() || !Exists(path))
        return FALSE;
    const CProjectFileName name(path.c_str());
    if (name.IsDiscProjectFile() || ImportGetImportType(path.c_str(), nullptr) == FT_MOVIE)
        return FALSE;
    if (name.IsCtfFile())
        return TRUE;
    return name.IsArrangementFile(FALSE) || name.IsLmsFile() || name.IsAlbumFile() ? FALSE : TRUE;
}

// Succeeds when the entry is a link file whose target is an existing folder. A broken link fails,
// and *target is then unchanged. Pass a null target just to ask, as IsFolderLinkEntry does.
BOOL CExplorerConfigZeza::ResolveFolderLink(const CWOXExplorerFileEntry* entry, std::string* target) {
    if (!entry || !entry->IsFile())
        return FALSE;
    const std::string linked = LinkTarget(entry->GetPath());
    struct stat st {};
    if (linked.empty() || ::stat(linked.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return FALSE;
    if (target)
        *target = linked;
    return TRUE;
}

// The target must exist as a regular file. A broken link is therefore not counted here, and
// OnFilterEntry goes on to ask the program's filter about it.
BOOL CExplorerConfigZeza::IsFileLink(const std::string& folder, const std::string& name) {
    const std::string linked = LinkTarget(explorer::WithSeparator(folder) + name);
    struct stat st {};
    return !linked.empty() && ::stat(linked.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}

BOOL CExplorerConfigZeza::GetListEntryText(CWOXExplorerWoxtlcFileEntry* line, std::string* text) {
    const CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    // Entries other than folder links are turned down, which leaves their text to the caller.
    if (!entry || !text || !IsFolderLinkEntry(entry))
        return FALSE;
    *text = explorer::SplitPath(entry->GetPath()).name;
    return !text->empty();
}

// In columns 0, 2 and 4 a folder link is placed between the folders and the files. Against a file
// it gives -1, against a folder 1, whatever the direction. Two links, or two entries that are not
// links, go to the base class.
int CExplorerConfigZeza::CompareEntries(const CWOXExplorerFileEntry* a, const std::string& displayA,
                                        const CWOXExplorerFileEntry* b, const std::string& displayB, int column,
                                        int direction, int nameMode) {
    if (a && b && (column == 0 || column == 2 || column == 4)) {
        const bool linkA = IsFolderLinkEntry(a), linkB = IsFolderLinkEntry(b);
        if (linkA && !linkB)
            return b->IsFile() ? -1 : 1;
        if (linkB && !linkA)
            return a->IsFile() ? 1 : -1;
    }
    return CWOXExplorerConfig::CompareEntries(a, displayA, b, displayB, column, direction, nameMode);
}

BOOL CExplorerConfigZeza::EnsureEntryAvailable(CWOXExplorerFileEntry* entry, BOOL) {
    if (!entry)
        return FALSE;
    auto* result = dynamic_cast<IFileResultBase*>(entry->GetScanResult());
    if (!result)
        return FALSE;
    // Starts as FALSE, so a failed query counts as not available. GetEntryIcon starts from TRUE,
    // because there a failure must not show the missing-file image.
    BOOL exists = FALSE;
    return result->Exists(&exists) && exists;
}

// Tells the user which medium to insert for the files given, one message per file. Entries without
// a file result, or on none of the three drive kinds, are passed over. The result is TRUE even
// when nothing was reported.
BOOL CExplorerConfigZeza::ReportMissingMedia(const std::vector<CWOXExplorerFileEntry*>& entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        CWOXExplorerFileEntry* entry = entries[i];
        IScannerResult* scanned = entry ? entry->GetScanResult() : nullptr;
        auto* result = dynamic_cast<IFileResultBase*>(scanned);
        if (!result)
            continue;
        // The medium the file waits for, by the first drive kind that applies.
        std::string where;
        UINT id = 0;
        if (result->IsNetworkDrive()) {
            id = 6364;
            result->GetComment(&where);
        } else if (result->IsRemovableDrive()) {
            id = 6366;
            result->GetDescription(&where);
        } else if (result->IsCDDrive()) {
            id = 6367;
            result->GetDescription(&where);
        }
        const char* name = scanned->GetName() ? scanned->GetName() : "";
        // A file on another drive is simply gone: nothing to insert, nothing to say.
        if (!id || !LoadResString(id) || !*LoadResString(id))
            continue;
        // The last entry gets one button. Earlier ones get two and the added question whether to
        // go on.
        const bool last = i + 1 == entries.size();
        CFlexReq requester(nullptr, last ? 1 : 2);
        std::string text = LoadResString(id);
        // The string's two %s are the file's name and the medium's name, put in as they stand (a
        // '%' in a file name is no format).
        const size_t first = text.find("%s");
        const size_t second = first == std::string::npos ? first : text.find("%s", first + 2);
        // Both places are found before anything is put in, so a "%s" within the file name is not
        // mistaken for the second one. In "Insert %s from %s" first is 7 and second is 15, and the
        // middle piece is 15 - 7 - 2 = 6 characters, " from ".
        if (first != std::string::npos && second != std::string::npos)
            text = text.substr(0, first) + name + text.substr(first + 2, second - first - 2) + where +
                   text.substr(second + 2);
        if (last) {
            requester.SetButtonTextID(0, 2719);
            requester.SetFlags(0x2000);
            requester.SetText(text.c_str());
            requester.DoModal();
        } else {
            requester.SetButtonTextID(0, 1638);
            requester.SetButtonTextID(1, 1940);
            requester.SetFlags(0x2400);
            const char* question = LoadResString(6365);
            requester.SetText((text + "\n\n" + (question ? question : "")).c_str());
            if (requester.DoModal() == 1)
                break; // "Non": the rest is not reported
        }
    }
    return TRUE;
}

// Plays a file through the transport. For a file of the video effects folder, other than ".ifx", a
// picture in its "preview" subfolder is shown instead when there is one: "Blur" in a folder leads
// to "preview/Blur.jpg" below it.
BOOL CExplorerConfigZeza::PreviewFile(const std::string& pathIn, BOOL, CWOXExplorerWoxtlcFileEntry*) {
    if (pathIn.empty())
        return FALSE;
    std::string path = pathIn;
    const std::string effects = explorerv3::CurrentContentFolders()[explorerv3::kFolderVideoEffects];
    if (!effects.empty() && path.find(effects) != std::string::npos &&
        explorerv3::ExtensionOfName(path) != ".ifx") {
        const explorer::PathParts parts = explorer::SplitPath(path);
        const std::string picture = parts.folder + "preview/" + parts.name + ".jpg";
        if (Exists(picture))
            path = picture;
    }
    return ExecuteTransportCommand(2, path.c_str()) ? TRUE : FALSE;
}

// Offers the file to one taker after another and stops at the first that accepts it: opening as a
// project, the effect for the selection, the smart preview, and last a plain insertion at the
// cursor. TRUE means that one of them took it.
BOOL CExplorerConfigZeza::InsertFileAtPlayCursor(const std::string& path, BOOL appendPastPreview) {
    const int32_t type = ImportGetImportType(path.c_str(), nullptr);
    // Projects, discs and movies are opened; effect files go to the selection.
    if (type == FT_ARRANGEMENT || type == FT_ARRANGEMENT_LIKE || type == FT_DISC_PROJECT || type == FT_MOVIE ||
        type == FT_TYPE_104)
        return ExplorerOpenFile(path.c_str(), -1, appendPastPreview ? 0x9008u : 0x1008u) != 0;
    const TFileListServices& files = FileListServices();
    if (files.applyEffectFileToSelection && files.applyEffectFileToSelection(path.c_str(), 0))
        return TRUE;
    // Opening a project and applying an effect come before this, as they can do without an
    // arrangement looked up here.
    ProjektInfo* arrangement = GetCurrentArrangement();
    if (!arrangement)
        return FALSE;
    // A file the smart preview plays is taken over where it plays.
    if (files.smartPreviewOn && files.smartPreviewOn() && files.smartPreviewPlace &&
        files.smartPreviewPlace(arrangement, path.c_str(), -1)) {
        ExplorerRefreshUsedMarks();
        return TRUE;
    }
    IAddFileToArrangement* insert = nullptr;
    if (FAILED(CreateAddFileObject(CLSID_InsertFileIntoArrangement, &insert)) || !insert)
        return FALSE;
    AddFileRange range;
    range.path = path;
    const HRESULT hr = insert->Add(range, arrangement, GetCursorPosition(arrangement),
                                   GetDefaultTrackForFile(arrangement, path.c_str()), 0);
    // Released before the result is tested, so the object goes on failure as well.
    insert->Release();
    if (FAILED(hr))
        return FALSE;
    // The inserted file's line is marked as used, as the model's own double-click insertion does.
    ExplorerRefreshUsedMarks();
    return TRUE;
}

// Handles the activation of a file line. The order of the tests matters: folder links and task
// packages must leave before the media steps, and a file has to be available before it is
// previewed or inserted.
void CExplorerConfigZeza::OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int) {
    CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
    if (!entry || !entry->IsFile())
        return; // folders open in the list itself
    // A folder link opens its folder in the list.
    std::string linked;
    if (ResolveFolderLink(entry, &linked)) {
        if (auto* list = dynamic_cast<CWOXExplorerWoxtlcFileList*>(line->GetOwnerList()))
            list->SetExplorerListFolder("fs::" + explorer::WithSeparator(linked));
        return;
    }
    std::string path = GetActivationLocation(line);
    if (path.empty())
        path = entry->GetPath();
    // A task package is installed (once the user agreed), never inserted as media.
    if (explorerv3::IsTaskPackage(path)) {
        explorerv3::OpenTaskPackage(path);
        return;
    }
    // Changes path only after the package test, so what is previewed or inserted below is the
    // local copy.
    GetEntryLocalPath(line, &path); // an album photo by its local copy
    if (!EnsureEntryAvailable(entry, FALSE)) {
        ReportMissingMedia({entry});
        return;
    }
    // Previewing on a double click is for media: projects, discs and albums are still opened.
    if (DoubleClickPreviews() && IsInsertableMediaFile(path)) {
        PreviewFile(path, FALSE, nullptr);
        return;
    }
    OnEntryActivated(line);
    const TFileListServices& files = FileListServices();
    // Without the options service the bit counts as not set.
    const bool pastPreview = files.programOptions && (files.programOptions() & 0x10000000u);
    InsertFileAtPlayCursor(path, pastPreview);
}

// Handles a released mouse button on a file line. The click is taken when the file is available,
// and the line is remembered whether or not a preview was played.
BOOL CExplorerConfigZeza::OnFileListButtonUp(CWOXExplorerWoxtlcFileList* list, POINT point, CWOX_WOXTLCViewItem* item,
                                             CWOX_WOXTLCViewItem*) {
    auto* line = dynamic_cast<CWOXExplorerWoxtlcFileEntry*>(item);
    if (!list || !line || list->GetViewMode() == kViewTree)
        return FALSE;
    RECT client{};
    // A button released outside the list, after a drag for instance, is no click on the line.
    if (list->GetSafeHwnd() && ::GetClientRect(list->GetSafeHwnd(), &client) && !PtInRect(&client, point))
        return FALSE;
    CWOXExplorerFileEntry* entry = line->GetEntry();
    if (!entry || !entry->IsFile() || !EnsureEntryAvailable(entry, TRUE))
        return FALSE;
    // With the basic setting for double clicks on, the preview is left to OnFileListItemActivated;
    // playing here as well would start it twice.
    if (!DoubleClickPreviews())
        PreviewFile(LocalPathOf(line), FALSE, line);
    m_lastOpenedEntry = line;
    return TRUE;
}

// TRUE says that there is an active list, not that something is selected. Callers have to test for
// an empty result as well, as the delete command does.
BOOL CExplorerConfigZeza::GetSelectedPaths(std::vector<std::string>* paths) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    if (!list || !paths)
        return FALSE;
    paths->clear();
    for (CWOX_WOXTLCViewItem* item = list->GetFirstSelectedItem(); item; item = list->GetNextSelectedItem(item))
        if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item))
            paths->push_back(entry->GetPath());
    return TRUE;
}

// Takes a snapshot of what the menu rules depend on. DispatchCommand builds it anew for each
// command, so a command is judged by the state at that moment.
explorerv3::ExplorerMenuContext CExplorerConfigZeza::MenuContext() {
    explorerv3::ExplorerMenuContext c;
    c.currentScheme = GetCurrentScheme();
    c.clipboardHasFiles = explorerv3::ClipboardHasFileList();
    c.arrangementPreview = (ProgramOptionWord & PROGRAM_OPTION_ARRANGEMENT_PREVIEW) != 0;
    c.documentAllowsUpload = CanUploadMediaPoolSelection(0);
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // Without a list the remaining fields keep their defaults.
    if (!list)
        return c;
    c.hasList = true;
    c.listMode = list->GetViewMode();
    const std::string location = list->GetCurrentLocation();
    // A location on a network drive counts as protected. The prefix "fs::" is cut off before the
    // drive is taken from the path.
    c.locationProtected = explorer::SchemeOf(location) == kSchemeFileSystem &&
                          GetDriveTypeA(explorer::DriveOfPath(location.substr(4)).c_str()) == DRIVE_REMOTE;
    // This is the focused line, which need not be one of the selected ones.
    if (const CWOXExplorerFileEntry* focused = CWOXExplorerWoxtlcFileList::GetItemEntry(list->GetCurrentItem())) {
        c.hasFocused = true;
        c.focusedIsFile = focused->IsFile() != FALSE;
        c.focusedIsFolder = focused->IsFolder() != FALSE;
        c.focusedHasResult = focused->GetScanResult() != nullptr;
        c.focusedPathExists = ExplorerLocationExists(("fs::" + focused->GetPath()).c_str());
    }
    return c;
}

// Gathers the selected files from every registered list, not just the active one. Folders in the
// selection are left out, and a file selected in two lists appears twice.
std::vector<std::string> CExplorerConfigZeza::GetAddButtonFiles() const {
    std::vector<std::string> files;
    for (CWOXExplorerWoxtlcFileList* list : GetFileLists()) {
        if (!list)
            continue;
        for (CWOX_WOXTLCViewItem* item = list->GetFirstSelectedItem(); item; item = list->GetNextSelectedItem(item))
            if (const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(item);
                entry && entry->IsFile())
                files.push_back(entry->GetPath());
    }
    return files;
}

int CExplorerConfigZeza::OnAddButton() {
    int added = 0;
    // The paths are gathered in full before the first insertion, so refreshes caused by inserting
    // cannot disturb the walk through the selection. The result counts the files that were taken.
    for (const std::string& path : GetAddButtonFiles())
        added += InsertFileAtPlayCursor(path, FALSE) ? 1 : 0;
    return added;
}

bool CExplorerConfigZeza::BrowseUp() {
    if (ExplorerActivateView(42) != 1391)
        return false;
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    CWOXExplorerFileEntry* current = list ? list->GetPathHistory()->GetCurrentEntry() : nullptr;
    std::string parent;
    // current is null when there is no list, so this test also covers the use of list below.
    if (!current || !current->GetParentLocation(&parent) || parent.empty())
        return false;
    list->SetExplorerListFolder(parent);
    return true;
}

bool CExplorerConfigZeza::BrowsePrevious() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // FALSE steps back in the list's own history and TRUE steps forward. Each list has its own
    // path history.
    return list && list->GetPathHistory()->Go(FALSE);
}

bool CExplorerConfigZeza::BrowseNext() {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    return list && list->GetPathHistory()->Go(TRUE);
}

BOOL CExplorerConfigZeza::OnBrowseUp(UINT, CPoint) {
    // The message counts as handled even when there is no parent to go to; the two handlers below
    // do the same with their results.
    BrowseUp();
    return TRUE;
}

BOOL CExplorerConfigZeza::OnBrowsePrevious(UINT, CPoint) {
    BrowsePrevious();
    return TRUE;
}

BOOL CExplorerConfigZeza::OnBrowseNext(UINT, CPoint) {
    BrowseNext();
    return TRUE;
}

BOOL CExplorerConfigZeza::OnDeviceChange(UINT event, DWORD_PTR data) {
    CWOXExplorerConfig::OnDeviceChange(event, data);
    explorerv3::FollowVolumeChanges(*this, event, data);
    IExplorerLayoutWindow* window = GetExplorerLayoutWindow();
    // Sent and not posted, because data may point to a structure that is valid only while this
    // message is handled.
    if (HWND layout = window ? window->GetWindowHandle() : nullptr)
        ::SendMessageA(layout, WM_DEVICECHANGE, event, static_cast<LPARAM>(data));
    return TRUE;
}

BOOL CExplorerConfigZeza::SetFolderWatchSuspended(BOOL suspend) {
    return SuspendFolderWatch(suspend);
}

// Carries out a menu or key command for the active list. TRUE means that something was done. With
// an online album active, paste, new folder and delete work on the album and not on the disk.
BOOL CExplorerConfigZeza::DispatchCommand(unsigned command) {
    CWOXExplorerWoxtlcFileList* list = GetActiveFileList();
    // The menu's own rule is asked again. A command for which the rule sets no enabled state is
    // let through.
    const uint32_t state = explorerv3::ExplorerMenuItemState(command, MenuContext());
    if ((state & explorerv3::kMenuSetEnabled) && !(state & explorerv3::kMenuEnabled))
        return FALSE; // greyed now: a key or accelerator does not get past the rule either
    // Stays empty without a list, and paste and new folder then refuse.
    std::string folder = list ? list->GetCurrentLocation() : std::string();
    if (explorer::SchemeOf(folder) == kSchemeFileSystem)
        folder = folder.substr(4);
    switch (command) {
    case explorerv3::kArrangementPreviewCommand:
        // Clicked media play in step with the playing arrangement; switched off, the smart
        // preview takes its objects away at the next play step.
        ProgramOptionWord ^= PROGRAM_OPTION_ARRANGEMENT_PREVIEW;
        return TRUE;
    case 33285:
    case 33290:
    case 33286:
    case 33291:
    case 33288:
    case 33292: {
        if (!list)
            return FALSE;
        // Two command ids lead to each view: 33285 and 33290 to pictures, 33286 and 33291 to
        // details, 33288 and 33292 to the list.
        const int mode = (command == 33285 || command == 33290) ? kViewPictures
                         : (command == 33286 || command == 33291) ? kViewDetails
                                                                  : kViewList;
        // Must come before SetViewMode, so that the large pictures are there when the picture view
        // first draws.
        OnFileListViewChanging(list, mode);
        return list->SetViewMode(mode);
    }
    case 33293: {
        std::vector<std::string> paths;
        // Album photos go as their local copies.
        return GetSelectedLocalPaths(&paths) && !paths.empty() &&
               explorerv3::CopyFilesToClipboard(nullptr, paths, false);
    }
    case 33408: {
        if (IsOnlineAlbumActive()) {
            std::vector<std::string> files;
            if (OpenClipboard(nullptr)) {
                // The paths are taken out while the clipboard is open, since the handle may not be
                // used after CloseClipboard.
                files = explorerv3::ReadDropFilesBlock(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP))).paths;
                CloseClipboard();
            }
            if (files.empty())
                return FALSE;
            UploadToOnlineAlbum(files);
            if (list)
                list->RefillList();
            return TRUE;
        }
        if (folder.empty())
            return FALSE;
        // The watch rests while the files are written, and the list is refilled once afterwards.
        // The former state is put back, not simply switched on, so a suspension made further out
        // stays in force.
        const BOOL was = SetFolderWatchSuspended(TRUE);
        const auto made = explorerv3::PasteFilesFromClipboard(nullptr, folder);
        SetFolderWatchSuspended(was);
        if (!made.empty() && list)
            list->RefillList();
        return made.empty() ? FALSE : TRUE;
    }
    case 33421: {
        if (IsOnlineAlbumActive()) {
            const bool made = !CreateOnlineAlbum().empty();
            if (made && list)
                list->RefillList();
            return made ? TRUE : FALSE;
        }
        if (folder.empty())
            return FALSE;
        bool made = false;
        explorerv3::CreateNewFolder(folder, &made);
        if (made && list)
            list->RefillList();
        return made ? TRUE : FALSE;
    }
    case 33621: {
        if (IsOnlineAlbumActive()) {
            const bool done = DeleteOnlineAlbumItems();
            // The album list is refilled even when the deletion reports failure, unlike the list
            // of a folder below.
            if (list)
                list->RefillList();
            return done ? TRUE : FALSE;
        }
        std::vector<std::string> paths;
        if (!GetSelectedPaths(&paths) || paths.empty())
            return FALSE;
        // Files still in use are taken out of the request first. If none is left, nothing is
        // deleted and the result is FALSE.
        explorerv3::RemoveFilesInUse(&paths);
        if (paths.empty())
            return FALSE;
        explorerv3::ExplorerFileOperation op;
        op.files = paths;
        op.sourceFolder = folder;
        op.kind = explorerv3::kOperationDelete;
        op.confirm = true;
        // The high bit tells that Shift is down, and the files then do not go to the trash.
        op.toTrash = (GetKeyState(VK_SHIFT) & 0x8000) == 0;
        const BOOL was = SetFolderWatchSuspended(TRUE);
        const bool done = !explorerv3::ExecuteExplorerFileOperation(op).empty();
        SetFolderWatchSuspended(was);
        if (done && list)
            list->RefillList();
        return done ? TRUE : FALSE;
    }
    case 35192:
        if (!list)
            return FALSE;
        list->SelectAll(TRUE);
        return TRUE;
    case 34280:
        // The document's upload of the selected media to the online album.
        return UploadMediaPoolSelection(0, 0) ? TRUE : FALSE;
    default:
        return FALSE;
    }
}
