// explorerdemo: the explorer engine from the command line.
//
//   explorerdemo --list LOCATION [--flags N] [--ext .a,.b] [--exclude p1,p2] [--view N]
//                [--sort COLUMN] [--tree]
//       prints one line per shown entry: its kind, the texts of columns 1 to 7 and its location,
//       separated by tabs (a tab, line feed or backslash in a text is written \t, \n or \\).
//       LOCATION is an explorer location ("fs::/home/", "fs::" for the drives) or a plain path.
//       --flags, --ext and --exclude set the default folder filter; --sort orders the lines as
//       the list does (0/4 name, 2 type, 5 size, 6 date); --tree prints the folder tree opened
//       along the location instead, one line per tree line led by its depth and + when open.
//       A link to a folder lists the folder it resolves to.
//
//   explorerdemo --watch SECONDS --list LOCATION [...]
//       watches the location's folder for that long: prints "ready", then after each refill the
//       refill's lines between "refill" and "end" (the folder watch's ticks, once a second).
//
//   explorerdemo --icon FILE OUT.bmp [--small]
//       writes the picture the program's configuration shows for the file (its thumbnail, its
//       icon file, its preview) as a 24-bit BMP; prints the image index instead when there is
//       no picture.
//
//   explorerdemo --list "db::\nMusique\nGenres\n" [...]
//       a location of the media database (components after "db::" end with a line feed; the
//       two characters \n stand for one): logs in and lists the tree's node as the explorer does.
//
//   explorerdemo --list vb::FOLDER [--bytes]
//       the titles of a DVD-Video folder or the clips of an AVCHD or Blu-ray folder found in it;
//       --bytes prints each line's name and its size in bytes.
//
//   explorerdemo --watch-devices SECONDS --list LOCATION [--tree LOCATION]
//       The list (and a folder tree opened along the --tree location) follow the drives that
//       come and go in the mount table (MOVANTO_MOUNTINFO names a test's table): each change
//       prints "device arrival|removal MASK", "location" of the list, its "line"s, one "tree"
//       line per drive with the number of lines below it, and "end".
//   explorerdemo --thumbnails FOLDER OUTDIR
//       writes the picture of each clip the disc folder lists as OUTDIR/<n>.bmp (n from 0), and
//       prints each clip's name with "-" when it has none.
//
//   explorerdemo --search TEXT [--max N]
//       the quick search of the media database over all media kinds: one line per file found,
//       its name and full path.
//
//   explorerdemo --screen easy --list LOCATION [--settings FILE] [...]
//       lists with the program's own configuration: the content folders named in the settings
//       file show only their types ("showAllFiles" of "ExplorerV3_Tab0" lists everything), and
//       each line ends with the entry's image index and its translated name (empty when none).
//
//   explorerdemo --window [--list LOCATION] [--view N] [--seconds S] [--capture FILE]
//       the engine's own main window with a folder tree and a file list in view N (default 2)
//       at the location (default the current folder) for S seconds (default 10), printing the
//       configuration's events (WindowDemo.cpp); --capture writes the window's PNG once painted.
//
//   explorerdemo --screen vcr --list LOCATION [--seconds S] [--answer-folder DIR]...
//       the TV recorder screen's window "Enregistreur" with its explorer at the location for S
//       seconds (default 10), beside a stand-in recorder that prints what the explorer hands it:
//       the location, status texts, the bottom bar's keys and, when an entry is opened, the
//       playlist around it; "links" lists the import bar's user buttons at first and after each
//       change, each --answer-folder answers the button menu's folder dialog (RecorderDemo.cpp).
//
//   explorerdemo --screen main [--seconds S] [--command ID]... [--show-exported FILE] [--capture PNG]
//                [--pages] [--settings FILE] [--answer-folder DIR]...
//       shows the main screen's explorer window "Media Pool" alone, floating, for S seconds
//       (default 10) and prints "view N" for the view shown at first, after each command of the
//       object menus (52600 to 52639) and after each switch of its tabs, each followed by
//       "pages" and the page buttons of that tab separated by ",", "buttons" and those its tool
//       bar offers, "location" and the place its list shows, "subpages" and the pages shown in
//       its place. --show-exported then shows FILE as
//       an export's result ("exported 1" when it went on the clipboard), --capture writes the
//       window's picture once painted ("captured PNG"). --pages prints instead
//       the main screen's page buttons, one line each: name, caption and location. "links" lists
//       the first tab's user buttons (caption=folder) at first and after each change, followed by
//       "last NAME X Y W H", the bar's last button on the screen. --settings reads the tabs' kept
//       state from FILE and writes it back at the end; each --answer-folder answers one folder
//       dialog ("Créer lien" of a button's menu) in turn.
#include "ExplorerV3/CExplorerConfigZeza.h"
#include "ExplorerV3/ExplorerLayoutWindow.h"
#include "ExplorerV3/ExplorerMainScreenConfig.h"
#include "ExplorerV3/ExplorerMediaSources.h"
#include "ExplorerV3/ExplorerMenus.h"
#include "ExplorerV3/ExplorerPageStore.h"
#include "ExplorerV3/ExplorerTabPages.h"
#include "ExplorerV3/ExplorerFileTypes.h"
#include "shell/AppObject.h"
#include "core/IniFile.h"
#include "explorer/database/DBExplorerAccess.h"
#include "explorer/database/DBSearch.h"
#include "explorer/disc/CExplorerV3DVDScanner.h"
#include "explorer/disc/DiscFolders.h"
#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerTreeWalk.h"

#include "RecorderDemo.h"
#include "WindowDemo.h"

#include "WOXToolBar.h"

#include <dbt.h>
#include <win32/messagebox.h>
#include <win32/present.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

void AppendEscaped(std::string& out, const std::string& text) {
    // Most texts hold nothing to escape: they go in whole.
    if (text.find_first_of("\\\t\n") == std::string::npos) {
        out += text;
        return;
    }
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
}

std::string Escaped(const std::string& text) {
    std::string out;
    AppendEscaped(out, text);
    return out;
}

// With the program's configuration, each line also gets the image and the translated name.
CExplorerConfigZeza* g_easy = nullptr;

void PrintEntry(const CWOXExplorerFileEntry& entry, const char* lead) {
    std::string line = lead;
    line.reserve(256);
    line += std::to_string(entry.GetKind());
    for (int column = 1; column <= 7; ++column) {
        line += '\t';
        AppendEscaped(line, entry.GetText(column));
    }
    line += '\t';
    AppendEscaped(line, entry.GetLocation());
    if (g_easy) {
        const std::string path = entry.GetPath();
        std::string name;
        if (!entry.IsFile() || !g_easy->TranslatePath(path, &name))
            name.clear();
        line += "\t" + std::to_string(g_easy->GetFileIcon(path, entry.IsFile(), IconEntryKind(&entry), FALSE, nullptr));
        line += "\t" + Escaped(name);
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void PrintTree(const explorer::ExplorerTreeNode& node, int depth) {
    if (node.entry) {
        const std::string lead = std::to_string(depth) + (node.opened ? "\t+\t" : "\t-\t");
        PrintEntry(*node.entry, lead.c_str());
    }
    for (const auto& child : node.children)
        PrintTree(*child, depth + 1);
}

// The refills of the folder watch, printed as the list would show them.
template <class Base> class PrintingRefills : public Base {
public:
    BOOL RefreshFileList(CWOXExplorerWoxtlcFileList* list, const std::string&) override {
        if (!list)
            return FALSE;
        std::fputs("refill\n", stdout);
        for (const auto& entry : explorer::ListLocation(*this, location))
            PrintEntry(*entry, "");
        std::fputs("end\n", stdout);
        std::fflush(stdout);
        return TRUE;
    }
    std::string location;
};

// A configuration whose "db::" root is the media database's tree, built at the first request,
// and whose "vb::" locations list disc and camcorder folders.
class MediaSourcesConfig : public CWOXExplorerConfig {
public:
    IScanner* CreateDiscScanner(const std::string& folder) override {
        return ExplorerMediaSources::CreateDiscScanner(folder);
    }
    BOOL IsDiscLocation(const std::string& path, BOOL) override { return ExplorerMediaSources::IsDiscLocation(path); }
    IScanner* CreateDatabaseRootScanner() override {
        IScanner* scanner = m_sources.CreateDatabaseRootScanner();
        if (!scanner)
            std::fprintf(stderr, "explorerdemo: no media database (%d)\n", int(m_sources.LastDatabaseResult()));
        return scanner;
    }
private:
    ExplorerMediaSources m_sources;
};

// "\n" as typed on a command line stands for the line feed of a database location.
std::string LineFeeds(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

int Search(const std::string& text, int maximum) {
    int32_t result = 0;
    if (!dbtree::OpenDatabaseTree(&result)) {
        std::fprintf(stderr, "explorerdemo: no media database (%d)\n", int(result));
        return 1;
    }
    dbsearch::SearchFields fields;
    fields.quickText = text;
    fields.maximum = maximum;
    if (dbsearch::FailingField(fields)) {
        std::fprintf(stderr, "explorerdemo: the maximum lies outside %d to %d\n", dbsearch::kMaximumLow,
                     dbsearch::kMaximumHigh);
        return 2;
    }
    std::unique_ptr<CDBSearchResultScanner> scanner(dbsearch::BuildSearch(fields));
    if (!scanner) {
        std::fputs("explorerdemo: the search cannot be made\n", stderr);
        return 1;
    }
    std::printf("%s\n", scanner->GetSearchDescription().c_str());
    for (IScannerResult* found = scanner->First(); found; found = scanner->Next()) {
        std::unique_ptr<IScannerResult> hold(found);
        std::string path;
        if (auto* file = dynamic_cast<CDBFileResult*>(found))
            file->GetFullPath(&path);
        std::printf("%s\t%s\n", Escaped(found->GetName()).c_str(), Escaped(path).c_str());
    }
    return 0;
}

// A bitmap as a bottom-up 24-bit BMP file.
bool WriteBmp(HBITMAP bitmap, const std::string& file) {
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return false;
    const int stride = (info.bmWidth * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(size_t(stride) * size_t(info.bmHeight));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = info.bmWidth;
    bi.bmiHeader.biHeight = info.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (rows != info.bmHeight)
        return false;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    fh.bfSize = DWORD(fh.bfOffBits + pixels.size());
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
                    std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    return std::fclose(f) == 0 && ok;
}

// "pages" and the page buttons of the view's tab, separated by ",".
void PrintTabPages(int view) {
    std::string line = "pages";
    const char* separator = " ";
    for (const std::string& name : explorerv3::TabPageButtons(view)) {
        line += separator + name;
        separator = ",";
    }
    std::printf("%s\n", line.c_str());
}

// "buttons" and the page buttons the view's tool bar offers, then "location" and the place its
// list shows.
void PrintViewState(CExplorerLayoutWindowHRTQ* window, int view) {
    CExplorerConfigZezaHRTQ* config = window ? window->GetViewConfig(view) : nullptr;
    std::string line = "buttons";
    const char* separator = " ";
    if (config)
        for (const std::string& name : config->ShownPageButtons()) {
            line += separator + name;
            separator = ",";
        }
    std::printf("%s\n", line.c_str());
    CWOXExplorerWoxtlcFileList* list = config ? config->GetActiveFileList() : nullptr;
    std::printf("location %s\n", list ? Escaped(list->GetCurrentLocation()).c_str() : "");
    std::string pages = "subpages";
    for (const std::string& name : config ? config->ShownSubPages() : std::vector<std::string>())
        pages += " " + name;
    std::printf("%s\n", pages.c_str());
}

// The main screen's explorer window alone, floating.
// The first tab's user buttons in chain order ("links" and, for each, its caption and folder),
// then the screen rectangle of the bar's last button: where a right click reaches the bar.
std::string UserButtonsLine(CExplorerLayoutWindowHRTQ* window) {
    CExplorerConfigZezaHRTQ* view = window->GetViewConfig(1391);
    std::string line = "links";
    if (!view || !view->GetPageWindow())
        return line;
    std::string last;
    for (const std::string& name : view->ButtonChain()) {
        last = name;
        if (name.rfind("IDC_USER_BUTTON_", 0) != 0)
            continue;
        const ExplorerPageInfo& info = view->Pages().at(name);
        line += " " + info.tooltip + "=" + Escaped(info.location);
    }
    RECT r{};
    if (CWnd* button = last.empty() ? nullptr : view->GetPageWindow()->GetControlByName(last.c_str()))
        ::GetWindowRect(button->GetSafeHwnd(), &r);
    char at[96];
    std::snprintf(at, sizeof at, "\nlast %s %ld %ld %ld %ld", last.c_str(), long(r.left), long(r.top),
                  long(r.right - r.left), long(r.bottom - r.top));
    return line + at;
}

int RunMainScreen(int seconds, const std::vector<int>& commands, bool pages, const std::string& exported,
                  const std::string& capture, const std::string& settings, const std::vector<std::string>& folders) {
    InitIniFileRegistry();
    RegisterExplorerMenus();
    // The kept state of the tabs from the settings file, written back at the end.
    if (!settings.empty()) {
        CNelk4App::SetSettingsFile(settings.c_str());
        ReadExplorerPageStates();
    }
    // The folder dialog is answered with the given folders in turn (then cancelled).
    size_t nextFolder = 0;
    win32::AnswerHook previousHook;
    if (!folders.empty())
        previousHook = win32::SetAnswerHook([&](const win32::Question& q) {
            if (q.kind != "DirDialog" || !q.pathAnswer || nextFolder >= folders.size())
                return q.kind == "DirDialog" ? IDCANCEL : q.defaultAnswer;
            *q.pathAnswer = folders[nextFolder++];
            return IDOK;
        });
    if (pages) {
        CExplorerConfigZezaHRTQ config(0);
        config.BuildPages();
        for (const auto& [name, info] : config.Pages())
            std::printf("%s\t%s\t%s\n", name.c_str(), Escaped(info.tooltip).c_str(), Escaped(info.location).c_str());
        return 0;
    }
    // Shown on the display DISPLAY names (nothing is shown without one).
    const bool presented = win32::StartPresenter() == win32::PresenterMode::Display;
    auto* window = new CExplorerLayoutWindowHRTQ;
    if (!window->CreateLayoutWindow(nullptr, LAYOUT_WINDOW_VISIBLE_EXPLORER, nullptr)) {
        delete window;
        std::fprintf(stderr, "explorerdemo: the explorer window could not be made (its skin description?)\n");
        if (presented)
            win32::StopPresenter();
        return 1;
    }
    window->ModifyStyle(WS_CHILD, window->GetFreeStyle());
    // Taller when the user's own buttons are at stake: they stand below the page buttons.
    const int height = settings.empty() && folders.empty() ? 420 : 640;
    ::SetWindowPos(window->m_hWnd, nullptr, 40, 40, 640, height, SWP_NOZORDER | SWP_FRAMECHANGED);
    window->ShowWindow(SW_SHOW);
    int shown = ExplorerActivateView(42);
    std::printf("view %d\n", shown);
    PrintTabPages(shown);
    PrintViewState(window, shown);
    bool commandRuns = false;
    // A switch of the tabs is printed when it happens, so that quick clicks each get their lines.
    window->SetViewActivatedHook([&](int now) {
        if (commandRuns || now == shown)
            return;
        std::printf("view %d\n", now);
        PrintTabPages(now);
        PrintViewState(window, now);
        std::fflush(stdout);
        shown = now;
    });
    for (int id : commands) {
        commandRuns = true;
        OnExplorerSubPageCommand(id);
        commandRuns = false;
        const int now = ExplorerActivateView(42);
        std::printf("command %d: view %d\n", id, now);
        PrintTabPages(now);
        PrintViewState(window, now);
        shown = now;
    }
    if (!exported.empty()) {
        commandRuns = true;
        const bool shownOnClipboard = ExplorerShowExportedFile(exported.c_str());
        commandRuns = false;
        shown = ExplorerActivateView(42);
        std::printf("exported %d: view %d\n", shownOnClipboard ? 1 : 0, shown);
        PrintTabPages(shown);
        PrintViewState(window, shown);
    }
    if (!capture.empty()) {
        // The window's own picture once it is painted.
        const DWORD painted = GetTickCount() + 400;
        while (static_cast<LONG>(painted - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (presented)
                win32::FlushPresenter(10);
            else
                Sleep(10);
        }
        std::printf(win32::CaptureWindow(window->m_hWnd, capture) ? "captured %s\n" : "no capture %s\n",
                    capture.c_str());
    }
    std::string buttons = UserButtonsLine(window);
    std::printf("%s\n", buttons.c_str());
    std::fflush(stdout);
    const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Each change of the user buttons gets its lines.
        if (std::string now = UserButtonsLine(window); now != buttons) {
            buttons = now;
            std::printf("%s\n", buttons.c_str());
            std::fflush(stdout);
        }
        if (presented)
            win32::FlushPresenter(10);
        else
            Sleep(10);
    }
    window->SetViewActivatedHook(nullptr);
    ExplorerDestroyLayoutWindow();
    if (!settings.empty())
        WriteExplorerPageStates();
    if (!folders.empty())
        win32::SetAnswerHook(previousHook);
    if (presented)
        win32::StopPresenter();
    return 0;
}

// The easy screen's configuration with an active list and a folder tree, told of the drives that
// come and go by the platform's watcher through a window of its own, as the main frame tells it.
CExplorerConfigZeza* g_deviceConfig = nullptr;
CWOXExplorerWoxtlcFileList* g_deviceList = nullptr;
CWOXExplorerWoxtlcFileList* g_deviceTree = nullptr;

void PrintDeviceState(UINT event, DWORD_PTR data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    const DWORD mask = header && header->dbch_devicetype == DBT_DEVTYP_VOLUME
                           ? reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask
                           : 0;
    std::printf("device %s %u\n", event == DBT_DEVICEARRIVAL ? "arrival" : "removal", mask);
    std::printf("location %s\n", Escaped(g_deviceList->GetCurrentLocation()).c_str());
    for (CWOX_WOXTLCViewItem* item = g_deviceList->GetTopItem(); item; item = g_deviceList->GetNextItem(item)) {
        std::string text;
        item->GetText(&text);
        std::printf("line %s\n", Escaped(text).c_str());
    }
    CWOX_WOXTLCViewItem* root = g_deviceTree->GetTopItem();
    for (CWOX_WOXTLCViewItem* d = root ? g_deviceTree->GetFirstChildItem(root) : nullptr; d;
         d = g_deviceTree->GetNextSiblingItem(d)) {
        int below = 0;
        for (CWOX_WOXTLCViewItem* c = g_deviceTree->GetFirstChildItem(d); c; c = g_deviceTree->GetNextSiblingItem(c))
            ++below;
        const CWOXExplorerFileEntry* entry = CWOXExplorerWoxtlcFileList::GetItemEntry(d);
        std::printf("tree %s\t%d\n", entry ? Escaped(entry->GetPath()).c_str() : "", below);
    }
    std::printf("end\n");
    std::fflush(stdout);
}

LRESULT CALLBACK DeviceRelayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && g_deviceConfig) {
        g_deviceConfig->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
        if (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)
            PrintDeviceState(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam));
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

int WatchDevices(int seconds, const std::string& location, const std::string& treeLocation) {
    InitIniFileRegistry();
    ExplorerPageState state;
    state.showAllFiles = true;
    CExplorerConfigZeza config;
    config.SetPageState(&state);
    config.SetupTypeFilters();
    CWnd owner;
    if (!owner.CreateEx(0, nullptr, "explorerdemo", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr))
        return 1;
    CWOXExplorerWoxtlcFileList tree(&config), list(&config);
    if (!tree.Create(RECT{0, 0, 200, 400}, &owner, 101) || !list.Create(RECT{200, 0, 600, 400}, &owner, 102))
        return 1;
    tree.SetViewMode(kViewTree);
    list.SetViewMode(kViewDetails);
    tree.SetExplorerListFolder(treeLocation.empty() ? location : treeLocation);
    list.SetExplorerListFolder(location);
    config.SetActiveFileList(&list);
    g_deviceConfig = &config;
    g_deviceList = &list;
    g_deviceTree = &tree;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DeviceRelayProc;
    wc.lpszClassName = "ExplorerDemoDevices";
    RegisterClassA(&wc);
    HWND relay = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!relay || !win32::StartDeviceChangeWatch())
        return 1;
    PrintDeviceState(0, 0);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(20);
    }
    win32::StopDeviceChangeWatch();
    g_deviceConfig = nullptr;
    DestroyWindow(relay);
    config.SetActiveFileList(nullptr);
    list.DestroyWindow();
    tree.DestroyWindow();
    owner.DestroyWindow();
    return 0;
}

int Thumbnails(const std::string& folder, const std::string& out) {
    CExplorerV3DVDScanner scanner(folder);
    int n = 0;
    for (IScannerResult* found = scanner.First(); found; found = scanner.Next(), ++n) {
        std::unique_ptr<IScannerResult> hold(found);
        HBITMAP picture = found->GetThumbnail();
        const bool written = picture && WriteBmp(picture, out + "/" + std::to_string(n) + ".bmp");
        if (picture)
            DeleteObject(picture);
        std::printf("%s\t%s\n", found->GetName(), written ? "picture" : "-");
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: explorerdemo --list LOCATION [--flags N] [--ext .a,.b] [--exclude p1,p2] "
                         "[--view N] [--sort COLUMN] [--tree] [--bytes] [--screen easy] [--settings FILE] "
                         "[--watch SECONDS]\n"
                         "       explorerdemo --search TEXT [--max N]\n"
                         "       explorerdemo --icon FILE OUT.bmp [--small]\n"
                         "       explorerdemo --thumbnails FOLDER OUTDIR\n"
                         "       explorerdemo --watch-devices SECONDS --list LOCATION [--tree LOCATION]\n"
                         "       explorerdemo --window [--list LOCATION] [--view 1-3] [--seconds N] [--capture FILE]\n"
                         "       explorerdemo --screen vcr --list LOCATION [--seconds N] [--answer-folder DIR]...\n"
                         "       explorerdemo --screen main [--seconds N] [--command ID]... [--show-exported FILE] [--capture PNG] [--pages] [--settings FILE] [--answer-folder DIR]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--window") == 0) {
        std::string location = ".";
        std::string capture;
        int view = 2, seconds = 10;
        for (int i = 2; i < argc; ++i) {
            const bool more = i + 1 < argc;
            if (std::strcmp(argv[i], "--list") == 0 && more)
                location = argv[++i];
            else if (std::strcmp(argv[i], "--view") == 0 && more)
                view = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--seconds") == 0 && more)
                seconds = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--capture") == 0 && more)
                capture = argv[++i];
            else
                return Usage();
        }
        if (view < 1 || view > 3)
            return Usage();
        InitIniFileRegistry();
        char full[4 * MAX_PATH] = {};
        if (explorer::SchemeOf(location) == kSchemeNone && realpath(location.c_str(), full))
            location = "fs::" + explorer::WithSeparator(full);
        return RunWindowDemo(location, view, seconds, capture);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--screen") == 0 && std::strcmp(argv[2], "vcr") == 0) {
        std::string location;
        int seconds = 10;
        std::vector<std::string> folders;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc)
                location = argv[++i];
            else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
                seconds = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--answer-folder") == 0 && i + 1 < argc)
                folders.push_back(argv[++i]);
            else
                return Usage();
        }
        if (location.empty())
            return Usage();
        InitIniFileRegistry();
        char full[4 * MAX_PATH] = {};
        if (explorer::SchemeOf(location) == kSchemeNone && realpath(location.c_str(), full))
            location = "fs::" + explorer::WithSeparator(full);
        return RunRecorderScreen(location, seconds, folders);
    }
    if (argc >= 3 && std::strcmp(argv[1], "--screen") == 0 && std::strcmp(argv[2], "main") == 0) {
        int seconds = 10;
        std::vector<int> commands;
        bool pages = false;
        std::string exported, capture, settings;
        std::vector<std::string> folders;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
                seconds = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--command") == 0 && i + 1 < argc)
                commands.push_back(std::atoi(argv[++i]));
            else if (std::strcmp(argv[i], "--pages") == 0)
                pages = true;
            else if (std::strcmp(argv[i], "--show-exported") == 0 && i + 1 < argc)
                exported = argv[++i];
            else if (std::strcmp(argv[i], "--capture") == 0 && i + 1 < argc)
                capture = argv[++i];
            else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
                settings = argv[++i];
            else if (std::strcmp(argv[i], "--answer-folder") == 0 && i + 1 < argc)
                folders.push_back(argv[++i]);
            else
                return Usage();
        }
        return RunMainScreen(seconds, commands, pages, exported, capture, settings, folders);
    }
    if (argc >= 5 && std::strcmp(argv[1], "--watch-devices") == 0 && std::strcmp(argv[3], "--list") == 0)
        return WatchDevices(std::atoi(argv[2]), argv[4], argc >= 7 && std::strcmp(argv[5], "--tree") == 0 ? argv[6] : "");
    if (argc == 4 && std::strcmp(argv[1], "--thumbnails") == 0)
        return Thumbnails(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "--icon") == 0) {
        const bool small = argc >= 5 && std::strcmp(argv[4], "--small") == 0;
        CExplorerConfigZeza config;
        HBITMAP bitmap = nullptr;
        const int index = config.GetFileIcon(argv[2], TRUE, 3, small ? FALSE : TRUE, &bitmap);
        if (!bitmap) {
            std::printf("%d\n", index);
            return 0;
        }
        const bool written = WriteBmp(bitmap, argv[3]);
        DeleteObject(bitmap);
        return written ? 0 : 1;
    }
    std::string location;
    bool list = false, tree = false;
    int flags = -1, view = 2, sortColumn = -1;
    std::vector<std::string> extensions, prefixes;
    bool haveExtensions = false, havePrefixes = false;
    std::string screen, settings;
    int watchSeconds = 0;
    std::string search;
    bool searching = false;
    int maximum = 100;
    bool bytes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool more = i + 1 < argc;
        if (arg == "--list" && more) {
            list = true;
            location = argv[++i];
        } else if (arg == "--flags" && more) {
            flags = static_cast<int>(std::strtol(argv[++i], nullptr, 0));
        } else if (arg == "--ext" && more) {
            extensions = SplitList(argv[++i]);
            haveExtensions = true;
        } else if (arg == "--exclude" && more) {
            prefixes = SplitList(argv[++i]);
            havePrefixes = true;
        } else if (arg == "--view" && more) {
            view = std::atoi(argv[++i]);
        } else if (arg == "--sort" && more) {
            sortColumn = std::atoi(argv[++i]);
        } else if (arg == "--tree") {
            tree = true;
        } else if (arg == "--watch" && more) {
            watchSeconds = std::atoi(argv[++i]);
        } else if (arg == "--screen" && more) {
            screen = argv[++i];
        } else if (arg == "--search" && more) {
            searching = true;
            search = argv[++i];
        } else if (arg == "--bytes") {
            bytes = true;
        } else if (arg == "--max" && more) {
            maximum = std::atoi(argv[++i]);
        } else if (arg == "--settings" && more) {
            settings = argv[++i];
        } else {
            return Usage();
        }
    }
    if (searching)
        return Search(search, maximum);
    if (!list)
        return Usage();
    location = LineFeeds(location);

    if (!screen.empty() && screen != "easy")
        return Usage();
    std::unique_ptr<CWOXExplorerConfig> made;
    ExplorerPageState state;
    if (screen == "easy") {
        InitIniFileRegistry();
        if (!settings.empty())
            CNelk4App::SetSettingsFile(settings.c_str());
        state.showAllFiles = CNelk4App::ReadSettingInt("ExplorerV3_Tab0", "showAllFiles", 0) != 0;
        auto easy = watchSeconds > 0 ? std::make_unique<PrintingRefills<CExplorerConfigZeza>>()
                                     : std::make_unique<CExplorerConfigZeza>();
        easy->SetPageState(&state);
        easy->SetupTypeFilters();
        g_easy = easy.get();
        made = std::move(easy);
    } else {
        if (watchSeconds > 0)
            made = std::make_unique<PrintingRefills<CWOXExplorerConfig>>();
        else if (explorer::SchemeOf(location) == kSchemeDatabase || explorer::SchemeOf(location) == kSchemeDisc)
            made = std::make_unique<MediaSourcesConfig>();
        else
            made = std::make_unique<CWOXExplorerConfig>();
    }
    CWOXExplorerConfig& config = *made;
    CWOXFolderScannerFilter* filter = config.GetDefaultFilter();
    if (flags >= 0 || haveExtensions || havePrefixes)
        filter->SetFilterSettings(flags >= 0 ? flags : filter->GetFlags(), haveExtensions ? &extensions : nullptr,
                                  havePrefixes ? &prefixes : nullptr);

    location = explorer::ResolveListLocation(location);
    if (watchSeconds > 0) {
        if (auto* printing = dynamic_cast<PrintingRefills<CWOXExplorerConfig>*>(&config))
            printing->location = location;
        if (auto* printing = dynamic_cast<PrintingRefills<CExplorerConfigZeza>*>(&config))
            printing->location = location;
        CWOXExplorerWoxtlcFileList list(&config);
        if (!config.WatchFolder(location, FALSE) || config.GetWatchedLocations().empty()) {
            std::fprintf(stderr, "explorerdemo: %s cannot be watched\n", location.c_str());
            return 1;
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        const DWORD end = GetTickCount() + DWORD(watchSeconds) * 1000;
        while (static_cast<LONG>(end - GetTickCount()) > 0) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(20);
        }
        config.StopFolderWatch();
        return 0;
    }
    if (tree || view == 4) {
        explorer::ExplorerTreeNode root;
        explorer::OpenTreeAlong(config, root, location);
        PrintTree(root, -1);
        return 0;
    }
    std::vector<std::unique_ptr<CWOXExplorerFileEntry>> entries = explorer::ListLocation(config, location);
    if (sortColumn >= 0) {
        std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            return config.CompareEntries(a.get(), a->GetText(4), b.get(), b->GetText(4), sortColumn, 0, 0) <
                   0;
        });
    }
    for (const auto& entry : entries) {
        if (bytes)
            std::printf("%s\t%llu\n", Escaped(entry->GetText(1)).c_str(),
                        static_cast<unsigned long long>(entry->GetSize()));
        else
            PrintEntry(*entry, "");
    }
    return 0;
}
