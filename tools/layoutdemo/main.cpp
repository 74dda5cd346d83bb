// layoutdemo: the main frame with its MDI client and one window per layout window id, placed by
// the skin's screen layouts and the user's settings file, on the display or headless.
//
//   layoutdemo SETTINGS.ini [--control-dir D] [--screen N]
//
// Keys: 1, 2, 3 the import, edit and burn screens; K the embedded and free kinds; V and E show or
// hide the video monitor and the explorer. With a control folder the demo writes D/state (one line
// per window: "id name visible left top right bottom" of its window rectangle, then its client
// rectangle) after every command, takes commands from D/command ("screen N", "kind",
// "toggle IDS", "capture FILE.png" of the frame, "state"), and D/quit ends it, saving the layouts.
#include "layout/LayoutAccess.h"
#include "layout/ScreenLayoutManager.h"

#include "core/AppServices.h"

#include "win32/present.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The main loop compares each WM_TIMER against this id and handles a match itself, so the poll
// ticks never reach a window procedure.
constexpr UINT_PTR kPollTimer = 7491;

std::string g_controlDir;
// Both stay null until main has created the windows. Until then the workspace test in WM_PAINT
// fails for them, and they are painted like layout windows.
CWnd* g_frame = nullptr;
HWND g_mdi = nullptr;

// Every window of the demo shows itself: the frame and the MDI client in the workspace colour,
// the layout windows in the window colour with their names in the middle.
template <class W> class Painted : public W {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // A nonzero result tells Windows the background is done. WM_PAINT fills the whole client
        // area anyway, so a separate erase would only add flicker.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message != WM_PAINT)
            return W::WindowProc(message, wParam, lParam);
        HWND h = this->GetSafeHwnd();
        PAINTSTRUCT ps;
        // BeginPaint also validates the update region. Without it and the matching EndPaint,
        // Windows would keep sending WM_PAINT.
        HDC dc = ::BeginPaint(h, &ps);
        RECT r{};
        ::GetClientRect(h, &r);
        const bool workspace = h == (g_frame ? g_frame->GetSafeHwnd() : nullptr) || h == g_mdi;
        ::FillRect(dc, &r, ::GetSysColorBrush(workspace ? COLOR_APPWORKSPACE : COLOR_WINDOW));
        if (!workspace) {
            char name[128] = {};
            ::GetWindowTextA(h, name, sizeof name);
            // The font is a stock object and needs no deletion, but the old font has to go back
            // into the DC before EndPaint releases it.
            HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::DrawTextA(dc, name, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            ::SelectObject(dc, old);
        }
        ::EndPaint(h, &ps);
        return 0;
    }
};

// Painted is the outermost layer, so it sees each message first and hands everything except erase
// and paint down to the layout template.
template <class Base> class DemoWnd : public Painted<CLayoutWndTmpl<CWnd, Base>> {};
class DemoChildWnd : public Painted<CLayoutWndTmpl<CWnd, CLayoutWnd>>, public IChildLayoutWnd {};

struct Entry {
    tLayoutWndID id;
    const char* name;
    int kind; // 0 plain, 1 close-and-style, 2 disc tab, 3 arranger
};
const Entry kWindows[] = {
    {LAYOUT_WINDOW_VISIBLE_VIDEO, "Graphics", 1},    {LAYOUT_WINDOW_VISIBLE_EXPLORER, "Media Pool", 1},
    {LAYOUT_WINDOW_VISIBLE_PROJECT, "Arranger", 3},  {LAYOUT_WINDOW_VISIBLE_BURN, "DiscMaker", 2},
    {LAYOUT_WINDOW_VISIBLE_IMPORT, "Import", 0},     {LAYOUT_WINDOW_VISIBLE_VIP_SELECT, "VipSelector", 0},
};


// GetClientRect starts at 0,0, so the rectangle is shifted by the screen position of the client
// origin. A 200 by 150 client area with its origin at 310,90 gives 310,90,510,240.
RECT ClientScreen(HWND h) {
    RECT r{};
    ::GetClientRect(h, &r);
    POINT tl{0, 0};
    ::ClientToScreen(h, &tl);
    OffsetRect(&r, tl.x, tl.y);
    return r;
}

// Key presses come through here too, so without a control folder this does nothing.
void WriteState() {
    if (g_controlDir.empty() || !GetScreenLayoutManager())
        return;
    win32::FlushPresenter();
    // The text goes to a temporary name and is renamed once complete, so a script reading "state"
    // never finds a half-written file. The stream must be closed first, to flush its buffer and
    // because Windows will not rename a file it holds open.
    std::ofstream out(g_controlDir + "/state.tmp");
    out << "screen " << GetActiveLayoutNumber() << " options " << GetActiveLayoutOptions() << " layout "
        << (GetScreenLayoutManager()->GetActiveLayout() ? GetScreenLayoutManager()->GetActiveLayout()->GetName() : "")
        << "\n";
    for (CLayoutWnd* w : GetScreenLayoutManager()->GetWindows()) {
        HWND h = w->GetLayoutHwnd();
        if (!h)
            continue;
        RECT r{};
        ::GetWindowRect(h, &r);
        const RECT c = ClientScreen(h);
        // A name may contain a space, as "Media Pool" does, so a reader splitting on spaces should
        // count from the end: the last nine fields are the visible flag and the two rectangles.
        // The dash keeps an empty name from dropping a field.
        out << w->m_id << " " << (w->m_name.empty() ? "-" : w->m_name) << " " << (::IsWindowVisible(h) ? 1 : 0) << " "
            << r.left << " " << r.top << " " << r.right << " " << r.bottom << " " << c.left << " " << c.top << " "
            << c.right << " " << c.bottom << "\n";
    }
    out.close();
    std::filesystem::rename(g_controlDir + "/state.tmp", g_controlDir + "/state");
}

// Keys and the control file share this path. An unknown or empty command changes nothing, yet the
// state is still written.
void Command(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "screen") {
        // A missing or unreadable number leaves 0, so a bare "screen" selects screen 0.
        int n = 0;
        in >> n;
        SetActiveLayoutNumber(n);
    } else if (word == "kind") {
        ToggleLayoutKind();
    } else if (word == "capture") {
        // Extraction stops at white space, so the path must not contain any.
        std::string path;
        in >> path;
        win32::FlushPresenter();
        if (!g_frame || path.empty() || !win32::CaptureWindow(g_frame->GetSafeHwnd(), path))
            std::fprintf(stderr, "layoutdemo: the capture to %s failed\n", path.c_str());
    } else if (word == "toggle") {
        unsigned ids = 0;
        in >> ids;
        if (GetScreenLayoutManager())
            GetScreenLayoutManager()->ToggleWindows(ids);
    }
    WriteState();
}

// Runs at most one command per tick. The quit check comes last, so a command and a quit found in
// the same tick both take effect.
void Poll(bool& running) {
    namespace fs = std::filesystem;
    const std::string file = g_controlDir + "/command";
    if (fs::exists(file)) {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);
        // Windows refuses to delete the file while this stream has it open.
        in.close();
        // Removing the file before running it keeps the next tick from repeating the command.
        fs::remove(file);
        Command(line);
        // Written after Command has returned, and so after the new state. A script that waits for
        // this file can then read "state".
        std::ofstream(g_controlDir + "/done") << line << "\n";
    }
    if (fs::exists(g_controlDir + "/quit"))
        running = false;
}

// The vector owns the window, and the returned pointer stays valid until the vector is cleared,
// even if it grows. On failure the result is null and nothing is added.
template <class W> W* Make(std::vector<std::unique_ptr<CWnd>>& all, const char* name, DWORD style, HWND parent,
                           const RECT& r) {
    auto w = std::make_unique<W>();
    if (!w->CreateEx(0, nullptr, name, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent, nullptr))
        return nullptr;
    W* raw = w.get();
    all.push_back(std::move(w));
    return raw;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: layoutdemo SETTINGS.ini [--control-dir D] [--screen N]\n");
        return 2;
    }
    int screen = LAYOUT_NUM_EDIT;
    // Options come in pairs. The bound keeps argv[i + 1] in range, so a last option without a
    // value is ignored.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--control-dir")
            g_controlDir = value;
        else if (key == "--screen")
            screen = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "layoutdemo: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    CAppServices::SetSettingsFile(argv[1]);
    const win32::PresenterMode mode = win32::StartPresenter();
    std::printf("layoutdemo: %s\n", mode == win32::PresenterMode::Display ? "on the display" : "headless");
    if (!StartScreenLayout(screen)) {
        std::fprintf(stderr, "layoutdemo: no screen layout\n");
        return 1;
    }
    std::vector<std::unique_ptr<CWnd>> windows;
    auto* frame = Make<DemoWnd<CLayoutWnd>>(windows, "Movanto", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr,
                                            RECT{0, 0, 1024, 740});
    if (!frame) {
        std::fprintf(stderr, "layoutdemo: the main frame could not be made\n");
        EndScreenLayout();
        return 1;
    }
    g_frame = frame;
    SetMainFrameHwnd(frame->GetSafeHwnd());
    frame->RegisterLayoutWindow("MainFrame", LAYOUT_WINDOW_VISIBLE_MAINFRAME, nullptr, TRUE);
    auto* mdi = Make<DemoWnd<CLayoutWnd>>(windows, "MDIClient", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                          frame->GetSafeHwnd(),
                                          RECT{0, 0, 100, 100});
    if (mdi)
        g_mdi = mdi->GetSafeHwnd();
    if (mdi)
        mdi->RegisterLayoutWindow("MDIClient", LAYOUT_WINDOW_VISIBLE_MDICLIENT, nullptr, TRUE);
    // The explorer registers under the text of string 2029.
    static char explorerName[64] = "Media Pool";
    ::LoadStringA(nullptr, 2029, explorerName, sizeof explorerName);
    for (const Entry& e0 : kWindows) {
        // The table is const, so the explorer's loaded name is put into a copy.
        Entry e = e0;
        if (e.id == LAYOUT_WINDOW_VISIBLE_EXPLORER)
            e.name = explorerName;
        CWnd* w = nullptr;
        // Without WS_VISIBLE the windows are created hidden.
        const DWORD style = WS_CHILD | WS_BORDER;
        const RECT r{0, 0, 200, 150};
        // The layout base is a template argument fixed at compile time, so each kind needs its own
        // Make call.
        switch (e.kind) {
        case 1:
            w = Make<Painted<CLayoutWndTmpl<CWnd, CGraphicsLayoutWindowBase>>>(windows, e.name, style,
                                                                               frame->GetSafeHwnd(), r);
            break;
        case 2:
            w = Make<Painted<CLayoutWndTmpl<CWnd, CDiscMakerLayoutWindowBase>>>(windows, e.name, style,
                                                                                frame->GetSafeHwnd(), r);
            break;
        case 3:
            w = Make<DemoChildWnd>(windows, e.name, style, frame->GetSafeHwnd(), r);
            break;
        default:
            w = Make<DemoWnd<CLayoutWnd>>(windows, e.name, style, frame->GetSafeHwnd(), r);
            break;
        }
        if (CLayoutWnd* l = LayoutWndFromCWnd(w))
            l->RegisterLayoutWindow(e.name, e.id, nullptr, TRUE);
    }
    CScreenLayoutManager* manager = GetScreenLayoutManager();
    // This runs once every window has been registered, and before the frame is shown, so the
    // creation sizes do not appear on screen.
    manager->ApplyLayoutState({manager->GetActiveWindows(), manager->GetActiveOptions(),
                               LAYOUT_APPLY_FORCE | LAYOUT_APPLY_CHANGED, 0, 0});
    frame->ShowWindow(SW_SHOW);
    frame->UpdateWindow();
    if (!g_controlDir.empty()) {
        std::filesystem::create_directories(g_controlDir);
        WriteState();
        // Appears after the first state, so a script can wait for it and then read "state".
        std::ofstream(g_controlDir + "/ready") << "1\n";
        ::SetTimer(frame->GetSafeHwnd(), kPollTimer, 20, nullptr);
    }
    bool running = true;
    MSG msg;
    // GetMessage returns 0 for WM_QUIT and -1 on an error, and both end the loop. The handle test
    // ends it once the frame is destroyed, before GetMessage could block again.
    while (running && frame->GetSafeHwnd() && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == kPollTimer) {
            Poll(running);
            continue;
        }
        // Keys are taken before dispatch, so they work whichever window has the focus. These are
        // virtual key codes, equal to the capital letters, so K matches with or without Shift.
        // Each continue goes on with the message loop and leaves the key undispatched.
        if (msg.message == WM_KEYDOWN) {
            switch (msg.wParam) {
            case '1': Command("screen 0"); continue;
            case '2': Command("screen 1"); continue;
            case '3': Command("screen 2"); continue;
            case 'K': Command("kind"); continue;
            case 'V': Command("toggle 2"); continue;
            case 'E': Command("toggle 4"); continue;
            default: break;
            }
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The stacking order has to be stored before EndScreenLayout saves the layouts, while the
    // manager still exists.
    if (manager)
        manager->StoreStackingOrder();
    EndScreenLayout(); // saves the layouts
    SetMainFrameHwnd(nullptr);
    // Destroys the window objects, which have to last until the layouts are saved.
    windows.clear();
    win32::StopPresenter();
    return 0;
}
