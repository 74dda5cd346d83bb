// arrangerdemo: shows one movie file in the arrangement window, on the display or headless.
//
//   arrangerdemo FILE.OVQ [--dump PATH] [--size WxH] [--multiline] [--toolbar]
//
// The window shows the file's tracks and objects, the whole arrangement in view, and takes the
// mouse as the program's does; with --multiline it shows the multi-line storyboard's draw-mode
// window instead. Files dropped on it from the desktop go in at the drop point as in the program's
// view. The key R switches the mouse to the curve mode, O back to the object mode, as the main
// screen's mouse-mode buttons do; the other keys of the movie document's command table (Ctrl+A,
// Suppr, Ctrl+Z, T, ...) run its commands as in the program. F12 or SIGUSR1 writes the model dump
// (to PATH, else standard output); with --toolbar the main window's top tool bar shows in a
// window of its own below it, its buttons running the document's commands and its work display
// showing the movie's name; closing the window, Escape or SIGTERM writes it once more and
// ends the demo. The dump is text, one record a line:
//   project NAME changes N size S views V cursor L end R
//   window "TITLE"
//   view V tracks FIRST LAST
//   track I name "N" x X y Y width W height H span START END
//   object TRACK INDEX START END selected 0|1 name "N" source FROM TO group G
//   marker TYPE POSITION "NAME"
//   point TRACK INDEX CURVE POSITION VALUE
//   slide INDEX "NAME" LEFT TOP RIGHT BOTTOM selected 0|1 [thumb LEFT TOP RIGHT BOTTOM]
//     (multi-line: window coordinates; thumb: where the slide's picture is drawn)
#include "views/ArrangerView.h"

#include "DocumentCommandRoute.h"

#include "audio/samples/SampleBaseHelpers.h"
#include "audio/samples/SbGlobals.h"
#include "frames/AviCache.h"
#include "frames/CacheReaderThread.h"
#include "model/MarkerListEntry.h"
#include "model/ArrangerRows.h"
#include "model/ModelWalk.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/RubberRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"
#include "objects/ObjectCommands.h"
#include "objects/StoryboardDrawModeWindow.h"
#include "objects/StoryboardThumbnails.h"
#include "project/ProjectFormWalk.h"
#include "project/ProjectLoader.h"
#include "project/ProjectReader.h"
#include "shell/ImportControllerSetup.h"
#include "shell/ImportServices.h"
#include "video/MediaProjectBuilders.h"
#include "video/ObjectFrames.h"
#include "views/DocCommands.h"
#include "views/FileDrop.h"

#include "win32/present.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr UINT_PTR kPollTimer = 7492;
volatile std::sig_atomic_t g_dumpAsked = 0;
volatile std::sig_atomic_t g_endAsked = 0;

void OnDumpSignal(int) {
    g_dumpAsked = 1;
}
void OnEndSignal(int) {
    g_endAsked = 1;
}

std::string Quoted(const char* text, size_t size) {
    std::string s(text, strnlen(text, size));
    std::replace(s.begin(), s.end(), '"', '\'');
    return "\"" + s + "\"";
}

// The multi-line storyboard window, when the demo shows one.
CMultiLineSBDrawModeWindow* g_storyboard = nullptr;

void DumpSlides(std::ostringstream& out, HWND top) {
    CWOXTreeListBaseV1_16* c = g_storyboard ? g_storyboard->GetControl() : nullptr;
    if (!c || !c->m_hWnd)
        return;
    int32_t index = 0;
    for (TreeElement* e = c->GetChildItem(TLI_ROOT); e; e = c->GetNextSiblingItem(e), ++index) {
        SlideRects r;
        RECT cell{};
        PlayListEntry* o = g_storyboard->GetItemObject(e);
        if (o ? !g_storyboard->GetItemRects(e, &r) : !c->GetItemRect(e, &cell, FALSE))
            continue;
        RECT place = o ? r.slide : cell;
        MapWindowPoints(c->m_hWnd, top, reinterpret_cast<POINT*>(&place), 2);
        std::string text;
        c->GetItemText(&text, e);
        const char* name = o ? o->ple_Name : text.c_str();
        out << "slide " << index << " " << Quoted(name, std::strlen(name)) << " " << place.left << " " << place.top
            << " " << place.right << " " << place.bottom << " selected "
            << ((c->GetItemState(e) & FOV_ITEM_SELECTED) ? 1 : 0);
        RECT thumb{};
        if (o && ThumbnailPlace(o, r.thumb, r.thumbArea, &thumb)) {
            MapWindowPoints(c->m_hWnd, top, reinterpret_cast<POINT*>(&thumb), 2);
            out << " thumb " << thumb.left << " " << thumb.top << " " << thumb.right << " " << thumb.bottom;
        }
        out << "\n";
    }
}

std::string Dump(ProjektInfo* a, HWND top) {
    std::ostringstream out;
    out << "project " << Quoted(a->pi_FileName, sizeof a->pi_FileName) << " changes " << a->pi_ChangeCount
        << " size " << a->pi_Size << " views " << a->pi_ViewCount << " cursor " << a->RangeInfo.ri_Left
        << " end " << a->RangeInfo.ri_Right << "\n";
    if (HWND w = views::ArrangerWindowOf(a)) {
        char title[300] = {};
        GetWindowTextA(w, title, sizeof title);
        out << "window " << Quoted(title, sizeof title) << "\n";
    }
    for (int32_t v = 0; v < std::clamp(a->pi_ViewCount, 1, MAX_TRACK_VIEWS); ++v)
        out << "view " << v << " tracks " << a->pi_ViewFirstTrack[v] << " " << a->pi_ViewLastTrack[v] << "\n";
    int32_t index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
        const TrackViewState& row = t->si_TrackViews[0];
        out << "track " << index << " name " << Quoted(t->si_Name, sizeof t->si_Name) << " x " << row.tvs_X
            << " y " << row.tvs_Y << " width " << row.tvs_Width << " height " << row.tvs_Height << " span "
            << row.tvs_Start << " " << row.tvs_End << "\n";
    }
    index = 0;
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t), ++index) {
        int32_t n = 0;
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o), ++n) {
            out << "object " << index << " " << n << " " << o->ple_StartZeit << " " << o->ple_EndZeit
                << " selected " << (modelwalk::IsSelected(o) ? 1 : 0) << " name "
                << Quoted(o->ple_Name, sizeof o->ple_Name) << " source " << o->ple_StartSample << " "
                << o->ple_EndSample << " group " << o->ple_Group << "\n";
            int32_t c = 0;
            for (auto* curve = CountedListFirst<RubberCurve>(o->ple_CurveList); curve;
                 curve = CountedListNext(curve), ++c)
                for (auto* p = CountedListFirst<RubberPoint>(curve->rc_Points); p; p = CountedListNext(p))
                    out << "point " << index << " " << n << " " << c << " " << p->rp_Position << " "
                        << p->rp_Value << "\n";
        }
    }
    for (auto* m = CountedListFirst<MarkerListEntry>(a->pi_CursorList); m; m = CountedListNext(m))
        out << "marker " << m->mle_Type << " " << m->mle_StartSample << " "
            << Quoted(m->mle_Name, sizeof m->mle_Name) << "\n";
    DumpSlides(out, top);
    return out.str();
}

void WriteDump(ProjektInfo* a, const std::string& path, HWND top) {
    const std::string text = IsOpenArrangement(a) ? Dump(a, top) : std::string("closed\n");
    if (path.empty()) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    // Written beside and renamed: a reader never sees half a dump.
    const std::string temp = path + ".tmp";
    std::ofstream(temp) << text;
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec)
        std::fprintf(stderr, "arrangerdemo: the dump could not be written to %s\n", path.c_str());
}

// The demo starts with the whole arrangement in view.
void ShowWholeArrangement(ProjektInfo* a) {
    for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
        for (TrackViewState& row : t->si_TrackViews) {
            row.tvs_Start = 0;
            row.tvs_End = std::max(a->pi_Size, 1);
        }
}

} // namespace

int main(int argc, char** argv) {
    // The handlers only set flags the loop reads; they are in place before any window shows, so
    // a check that signals as soon as it sees the window is never ended by the default action.
    // sigaction: the handlers stay for every further signal.
    struct sigaction action {};
    action.sa_handler = OnDumpSignal;
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = OnEndSignal;
    sigaction(SIGTERM, &action, nullptr);
    if (argc < 2) {
        std::fprintf(stderr, "usage: arrangerdemo FILE.OVQ [--dump PATH] [--size WxH] [--multiline] [--toolbar]\n");
        return 2;
    }
    std::string dumpPath;
    int width = 1000, height = 480;
    bool multiline = false;
    bool toolbar = false;
    for (int i = 2; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--dump" && i + 1 < argc) {
            // Absolute: the program may change its working folder.
            dumpPath = std::filesystem::absolute(argv[++i]).string();
        } else if (key == "--multiline") {
            multiline = true;
        } else if (key == "--toolbar") {
            toolbar = true;
        } else if (key == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width < 100 || height < 100 ||
                width > 4000 || height > 4000) {
                std::fprintf(stderr, "arrangerdemo: the size %s is not WxH from 100 to 4000\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "arrangerdemo: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (!InitSampleBase()) {
        std::fprintf(stderr, "arrangerdemo: the sample memory could not be set up\n");
        return 1;
    }
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    // The movie's video and picture objects are read through the import modules' readers, as
    // in the program.
    StartFileImportController();
    RegisterImportServices();
    RegisterMediaProjectBuilders();
    // The storyboard's thumbnails come through the frame cache's reader threads.
    SetSourceReaderServices(GetEngineSourceReaderServices());
    SetCacheReadServices(GetEngineCacheReadServices());
    ProjektInfo* a = LoadProjektFileByType(argv[1], 0, 0, PRF_DIRECT_CREATE | PRF_NO_NAME_QUESTION);
    if (!a || a->pi_Type != PI_TYPE_ARRANGEMENT) {
        std::fprintf(stderr, "arrangerdemo: %s is not a movie file that can be read\n", argv[1]);
        return 1;
    }
    SetCurrentArrangement(a);
    ShowWholeArrangement(a);
    const win32::PresenterMode mode = win32::StartPresenter();
    views::RegisterArrangerViews();
    HWND window = nullptr;
    IDrawModeWindow* storyboard = nullptr;
    if (multiline) {
        // The draw mode that carries the multi-line storyboard, its window inside a plain frame.
        a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_MULTI_LINE);
        // The program's GUI library start makes the tree-list component known by its name.
        RegisterWOXTLCModule();
        PushUndoProjekt(a);
        window = CreateWindowExA(0, "STATIC", "arrangerdemo", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
        if (window && SUCCEEDED(views::CreateDrawModeWindow(CLSID_CMultiLineSBDrawModeWindow, &storyboard)) &&
            storyboard && SUCCEEDED(storyboard->Create(a, window, a->pi_DrawMode))) {
            const RECT all{0, 0, width, height};
            storyboard->Move(&all);
            storyboard->Show(SW_SHOW);
            g_storyboard = dynamic_cast<CMultiLineSBDrawModeWindow*>(CWnd::FromHandlePermanent(storyboard->GetHwnd()));
        } else if (window) {
            DestroyWindow(window);
            window = nullptr;
        }
    } else {
        window = views::CreateArrangerWindow(a, nullptr, RECT{0, 0, width, height});
    }
    if (!window) {
        std::fprintf(stderr, "arrangerdemo: the arrangement window could not be made\n");
        views::UnregisterArrangerViews();
        win32::StopPresenter();
        return 1;
    }
    DocumentCommandRoute commands;
    if (!commands.Create(a))
        std::fprintf(stderr, "arrangerdemo: the movie's commands could not be set up; its keys do nothing\n");
    RECT bar{};
    if (toolbar && !commands.ShowToolBar(RECT{0, height, width, height + 48}, a->pi_FileName))
        std::fprintf(stderr, "arrangerdemo: the skin holds no tool bar; the demo goes on without it\n");
    else if (toolbar && commands.ToolBarPlace(&bar))
        std::printf("arrangerdemo: tool bar %ld %ld %ld %ld\n", static_cast<long>(bar.left),
                    static_cast<long>(bar.top), static_cast<long>(bar.right), static_cast<long>(bar.bottom));
    DragAcceptFiles(window, TRUE);
    // The keys and the wheel go to the window with the focus.
    SetFocus(window);
    UpdateWindow(window);
    win32::FlushPresenter();
    SetTimer(window, kPollTimer, 20, nullptr);
    std::printf("arrangerdemo: %s, window %d %d %d %d\n",
                mode == win32::PresenterMode::Display ? "on the display" : "headless", 0, 0, width, height);
    std::fflush(stdout);
    MSG msg;
    while (!g_endAsked && IsWindow(window) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == kPollTimer) {
            win32::FlushPresenter();
            if (g_dumpAsked) {
                g_dumpAsked = 0;
                WriteDump(a, dumpPath, window);
            }
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_F12) {
            WriteDump(a, dumpPath, window);
            continue;
        }
        if (multiline && msg.message == WM_KEYDOWN && msg.wParam == 'Z' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            UndoProjekt(a);
            if (g_storyboard && g_storyboard->GetControl())
                g_storyboard->GetControl()->Invalidate(FALSE);
            continue;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
            break;
        if (msg.message == WM_DROPFILES && msg.hwnd == window) {
            const views::TDropOutcome out = views::OnDropFiles(a, window, reinterpret_cast<HDROP>(msg.wParam));
            std::printf("arrangerdemo: drop: %d inserted, %d failed\n", out.inserted, out.failed);
            std::fflush(stdout);
            InvalidateRect(window, nullptr, FALSE);
            continue;
        }
        if (msg.message == WM_KEYDOWN && (msg.wParam == 'R' || msg.wParam == 'O') && GetKeyState(VK_CONTROL) >= 0 &&
            GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_SHIFT) >= 0) {
            // The mode buttons' commands, as the program's document runs them.
            constexpr UINT kRubberMode = 484, kObjectMode = 483;
            RunDocCommand(a, msg.wParam == 'R' ? kRubberMode : kObjectMode);
            continue;
        }
        if (commands.TranslateKey(&msg))
            continue;
        if (msg.message == WM_KEYDOWN && msg.wParam == 'Z' && (GetKeyState(VK_CONTROL) & 0x8000)) {
            UndoProjekt(a);
            InvalidateRect(window, nullptr, FALSE);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    WriteDump(a, dumpPath, window);
    commands.Close();
    g_storyboard = nullptr;
    if (storyboard) {
        storyboard->Destroy();
        storyboard->Release();
    }
    if (IsWindow(window))
        DestroyWindow(window);
    views::UnregisterArrangerViews();
    ForgetArrangerViewLayout(a);
    // The movie and its undo steps are freed: what their objects hold is no longer in use.
    DestroyCacheReaderThreads();
    DeleteAllProjekts();
    SetCacheReadServices(nullptr);
    SetSourceReaderServices(nullptr);
    StopFileImportController();
    win32::StopPresenter();
    return 0;
}
