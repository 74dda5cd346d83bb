#include "dialogs/CleaningWizardParts.h"

#include "core/ServiceSeams.h"

#include "core/TextHelpers.h"

#include "WOXRuviBeautyDialog.h"
#include "win32/dialog.h"

#include <afxcmn.h>
#include <afxwin.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr UINT kIdsContinue = 1633;
constexpr UINT kIdsDelete = 5344;
constexpr UINT kIdsSummary = 5359;
constexpr UINT kIdsStayed = 8423;

// The strings of a template are the assistant's own French texts.
win32::DialogTemplate Page(short cx, short cy) {
    win32::DialogTemplate t;
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    return t;
}

constexpr DWORD kText = WS_VISIBLE | SS_LEFT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool StillThere(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace

void RegisterCleaningWizardTemplates() {
    if (win32::FindDialogTemplate(MAKEINTRESOURCE(IDD_HDC_WIZARD)))
        return;
    win32::DialogTemplate w;
    w.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    w.caption = "Assistant de suppression";
    w.cx = 400;
    w.cy = 276;
    w.fontFace = "MS Sans Serif";
    w.pointSize = 8;
    w.AddItem("Static", "", WS_VISIBLE | SS_LEFT, IDC_HDC_FRAME, 6, 22, 388, 222);
    w.AddItem("Button", "Retour", kButton, IDC_HDC_BACK, 218, 252, 56, 16);
    w.AddItem("Button", "Continuer", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDC_HDC_NEXT, 278, 252, 56, 16);
    w.AddItem("Button", "Annuler", kButton, IDCANCEL, 338, 252, 56, 16);
    win32::RegisterDialogTemplate(IDD_HDC_WIZARD, w);

    win32::DialogTemplate p1 = Page(380, 214);
    p1.AddItem("Static", "Que souhaitez-vous faire\xc2\xa0?", kText, -1, 8, 6, 360, 12);
    p1.AddItem("Button", "Effacer certains fichiers", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
               IDC_HDC_MODE_CHOSEN, 8, 24, 360, 12);
    p1.AddItem("Static", "", kText, IDC_HDC_TEXT_CHOSEN, 22, 38, 350, 66);
    p1.AddItem("Button", "Chercher et effacer les fichiers superflus", WS_VISIBLE | BS_AUTORADIOBUTTON,
               IDC_HDC_MODE_SEARCH, 8, 108, 360, 12);
    p1.AddItem("Static", "", kText, IDC_HDC_TEXT_SEARCH, 22, 122, 350, 58);
    p1.AddItem("Button", "Avancé...", kButton, IDC_HDC_ADVANCED, 312, 190, 60, 16);
    win32::RegisterDialogTemplate(IDD_HDC_PAGE_CHOICE, p1);

    win32::DialogTemplate p2 = Page(380, 214);
    p2.AddItem("Static", "Les répertoires sont en cours d'analyse, veuillez patienter...", kText, IDC_HDC_WAIT, 8,
               40, 364, 12);
    p2.AddItem("Static", "", WS_VISIBLE | SS_LEFT, IDC_HDC_PROGRESS, 8, 60, 364, 12);
    p2.AddItem("Static", "", kText | SS_NOPREFIX, IDC_HDC_FOLDER, 8, 80, 364, 12);
    p2.AddItem("Button", "Stop", kButton, IDC_HDC_STOP, 160, 110, 60, 16);
    win32::RegisterDialogTemplate(IDD_HDC_PAGE_SEARCH, p2);

    win32::DialogTemplate p3 = Page(380, 214);
    p3.AddItem("Static", "", kText, IDC_HDC_TOP_TEXT, 8, 4, 364, 34);
    p3.AddItem("Static", "", SS_LEFT, IDC_HDC_PLACEHOLDER, 8, 40, 364, 100);
    p3.AddItem("Edit", "", WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
               IDC_HDC_REMARKS, 8, 144, 364, 38);
    p3.AddItem("Static", "0 octet(s)", kText, IDC_HDC_SUMMARY, 8, 186, 364, 10);
    p3.AddItem("Button", "Toutes les remarques...", kButton, IDC_HDC_ALL_REMARKS, 8, 198, 90, 14);
    p3.AddItem("Button", "Actualiser", kButton, IDC_HDC_REFRESH, 102, 198, 60, 14);
    p3.AddItem("Button", "Sélectionner tout", kButton, IDC_HDC_SELECT_ALL, 206, 198, 80, 14);
    p3.AddItem("Button", "Annuler la sélection", kButton, IDC_HDC_SELECT_NONE, 290, 198, 82, 14);
    win32::RegisterDialogTemplate(IDD_HDC_PAGE_RESULTS, p3);

    win32::DialogTemplate p4 = Page(380, 214);
    p4.AddItem("Static", "", kText, IDC_HDC_NOTHING_TEXT, 8, 40, 364, 24);
    win32::RegisterDialogTemplate(IDD_HDC_PAGE_NOTHING, p4);
}

// ---- The queue ----

void CHDCEventQueue::Push(THDCEvent e) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.push_back(std::move(e));
}

bool CHDCEventQueue::Pop(THDCEvent* out) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_events.empty())
        return false;
    if (out)
        *out = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

int CHDCEventQueue::DropOlderThan(uint32_t search) {
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t before = m_events.size();
    // Search numbers only count up; a wrap of the counter is far beyond any run.
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(),
                                  [search](const THDCEvent& e) { return e.search < search; }),
                   m_events.end());
    return static_cast<int>(before - m_events.size());
}

size_t CHDCEventQueue::Size() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_events.size();
}

// ---- Page rules ----

THDCButtons CleaningWizardButtons(int index, int pageCount) {
    THDCButtons b{};
    b.backEnabled = index > 0 && index != HDC_PAGE_SEARCH ? TRUE : FALSE;
    b.nextEnabled = index < pageCount - 1 && index != HDC_PAGE_SEARCH ? TRUE : FALSE;
    b.nextTextId = index == HDC_PAGE_RESULTS ? kIdsDelete : kIdsContinue;
    return b;
}

int CleaningWizardPrevPage(int index) {
    if (index == HDC_PAGE_RESULTS || index == HDC_PAGE_NOTHING)
        return HDC_PAGE_CHOICE;
    return index - 1;
}

THDCNextAction CleaningWizardNextAction(int current, int next, int pageCount) {
    if (current == HDC_PAGE_RESULTS && next == HDC_PAGE_NOTHING)
        return HDC_NEXT_DELETE;
    return next < pageCount ? HDC_NEXT_ACTIVATE : HDC_NEXT_NOTHING;
}

CString FormatCleaningSummary(long count, int64_t total) {
    char size[128] = {};
    FormatByteSize(total, sizeof size, size, 10.0, 1);
    CString text;
    text.Format(LoadResString(kIdsSummary), count, size);
    return text;
}

// ---- Deletion ----

THDCDeletionPlan MakeDeletionPlan(const std::vector<THDCTicked>& ticked) {
    THDCDeletionPlan plan;
    for (const THDCTicked& t : ticked) {
        if (t.path.empty())
            continue;
        plan.paths.push_back(t.path);
        plan.from += t.path;
        plan.from += '\0';
        if (t.discImage) {
            const std::string folder = FolderOf(t.path);
            if (!folder.empty() && std::find(plan.folders.begin(), plan.folders.end(), folder) == plan.folders.end())
                plan.folders.push_back(folder);
        }
        if (t.usedByKept)
            ++plan.warnings;
    }
    plan.from += '\0';
    return plan;
}

THDCDeletionOutcome DeletePlannedFiles(HWND owner, const THDCDeletionPlan& plan, const char* progressTitle,
                                       const std::function<void(const char*)>& count) {
    THDCDeletionOutcome outcome;
    if (plan.paths.empty())
        return outcome;
    SHFILEOPSTRUCTA op{};
    op.hwnd = owner;
    op.wFunc = FO_DELETE;
    op.pFrom = plan.from.c_str();
    op.pTo = nullptr;
    op.fFlags = FOF_NOCONFIRMATION;
    op.lpszProgressTitle = progressTitle;
    SHFileOperationA(&op);
    // What the operation answered does not say which files went: each path is looked at.
    for (const std::string& path : plan.paths) {
        if (StillThere(path)) {
            outcome.stayed.push_back(path);
            continue;
        }
        outcome.gone.push_back(path);
        if (count)
            count(ExtensionOf(path).c_str());
    }
    return outcome;
}

std::vector<std::string> RemoveEmptiedFolders(const std::vector<std::string>& folders,
                                              const std::function<void(const char*)>& count) {
    std::vector<std::string> removed;
    for (const std::string& folder : folders) {
        struct stat st {};
        // A link to a folder is not the disc image's folder: it is left.
        if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (RemoveDirectoryA(folder.c_str()))
            removed.push_back(folder);
        if (count)
            count(".folder");
    }
    return removed;
}

CString FormatStayedMessage(const std::vector<std::string>& stayed) {
    std::string lines;
    for (const std::string& s : stayed) {
        lines += s;
        lines += '\n';
    }
    // The list goes in place of the one "%s"; nothing of the paths is read as a format.
    std::string text = LoadResString(kIdsStayed);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, lines);
    else
        text += "\n" + lines;
    return CString(text.c_str());
}

// ---- File-type icons ----

namespace {

// Until the explorer answers: the strips' pictures of project, video, audio, picture and disc files.
const struct {
    int index;
    const char* extensions;
} kIconKinds[] = {
    {34, ".OVQ.OVK.OVZ.OPJ.OTN.OYK.MFI.HDP.AVD.H0.PRV."},
    {30, ".AVI.MPG.MPEG.MP4.MOV.MKV.WMV.M2V.DV.MTS.M2TS."},
    {29, ".WAV.MP3.OGG.WMA.AIF.AIFF.FLAC.MID."},
    {31, ".BMP.JPG.JPEG.PNG.GIF.TIF.TIFF."},
    {47, ".DIP.VOB.IFO.BUP.AOB.PLV.ISO."},
};

std::atomic<FileTypeIconIndexHook> g_iconIndexHook{nullptr};
} // namespace

void SetFileTypeIconIndexHook(FileTypeIconIndexHook hook) {
    NoteServiceSeam("SetFileTypeIconIndexHook", hook != nullptr);
    g_iconIndexHook.store(hook);
}

int GetFileTypeIconIndex(const char* path, int, int, int, int) {
    if (!path)
        return -1;
    if (const FileTypeIconIndexHook hook = g_iconIndexHook.load())
        return hook(path);
    std::string ext = ExtensionOf(path);
    if (ext.size() < 2)
        return -1;
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string key = ext + ".";
    for (const auto& k : kIconKinds)
        if (std::strstr(k.extensions, key.c_str()))
            return k.index;
    return -1;
}

BOOL LoadExplorerIconStrip(CBitmap* bitmap, BOOL large) {
    if (!bitmap)
        return FALSE;
    std::string path = CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr);
    path += large ? "explorer/ImagesExplorerLarge.bmp" : "explorer/ImagesExplorer.bmp";
    HBITMAP h = reinterpret_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!h)
        return FALSE;
    bitmap->DeleteObject();
    return bitmap->Attach(h);
}

CImageList* CreateFileTypeImageList() {
    auto* images = new CImageList();
    if (!images->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0)) {
        delete images;
        return nullptr;
    }
    CBitmap strip;
    if (!LoadExplorerIconStrip(&strip, FALSE) || images->Add(&strip, RGB(255, 0, 255)) < 0) {
        delete images;
        return nullptr;
    }
    return images;
}
