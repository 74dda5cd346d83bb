// explorerdemo --window: the explorer engine's main window in a frame of its own, built from the
// skin's "explorer/ExplorerDemoWindow.ini": the browse buttons, the path combo box, a folder tree
// and a file list that move together. It prints what the configuration hears, one line each:
//   list NAME                  a file list was made for the control NAME
//   filled NAME LOCATION       a list was filled
//   path LOCATION              the configuration announced a place
//   browse previous|next|up    a browse button was clicked
//   dropdown path / selected path N
//   drag NAME                  a drag started on the line NAME
//   activated NAME             a line was double-clicked
//   icon LIST NAME INDEX X Y   the line NAME of the list LIST shows the small strip's picture INDEX
//                              at X, Y of the frame's window (printed when it changes)
//   client X Y                 where the frame's client area begins in its window
//   ready                      the window is shown and painted
//   captured FILE              the frame's picture was written (--capture)
// Locations are written with \n and \\ for a line feed and a backslash.
#include "WindowDemo.h"

#include "explorer/engine/CWOXDynamicImageList.h"
#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerFileEntry.h"
#include "explorer/engine/CWOXExplorerMainWindow.h"
#include "explorer/engine/CWOXExplorerPathHistory.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerListing.h"
#include "explorer/engine/ExplorerPaths.h"

#include "WOXComboBox.h"
#include "WOXRuviBeautyDialog.h"
#include "WOXTLCView.h"

#include <win32/present.h>

#include <afxwin.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

std::string Shown(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void Say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The small strip's picture of a line: its kind, and for files the kind of media.
std::string IconKeyOf(const CWOXExplorerFileEntry* entry) {
    if (!entry)
        return "none";
    if (!entry->IsFile())
        return "folder";
    const std::string extension = explorer::LowerAscii(explorer::SplitPath(entry->GetPath()).extension);
    if (extension == ".avi" || extension == ".mp4" || extension == ".mts" || extension == ".mpg")
        return "video";
    if (extension == ".wav" || extension == ".flac" || extension == ".ogg")
        return "audio";
    if (extension == ".jpg" || extension == ".png" || extension == ".tif")
        return "picture";
    if (extension == ".iso")
        return "disc";
    return "none";
}

class DemoConfig : public CWOXExplorerConfig {
public:
    DemoConfig(HWND frame, int view) : m_frame(frame), m_view(view) {}

    void OnFileListCreated(const std::string& name, CWOXExplorerWoxtlcFileList* list) override {
        Say("list " + name);
        AddToListGroup(0, list);
        list->SetViewMode(name == "IDC_WOXTLC_TREE" ? kViewTree : m_view);
        if (name == "IDC_WOXTLC")
            m_list = list;
        else
            m_tree = list;
        if (!m_images.GetListCount()) {
            const std::string strip =
                CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr) + "explorer/ImagesExplorer.bmp";
            m_images.AddListFromFile(m_frame, strip, 16, 16, RGB(255, 0, 255));
            static const std::pair<const char*, int> kKeys[] = {
                {"none", 0}, {"folder", 1}, {"video", 2}, {"audio", 3}, {"picture", 4}, {"disc", 5}};
            for (const auto& [key, index] : kKeys)
                m_images.SetKeyIndex(0, key, index);
        }
    }
    void OnFileListRefreshed(CWOXExplorerWoxtlcFileList* list, const std::string& location, int) override {
        Say(std::string("filled ") + (list == m_tree ? "IDC_WOXTLC_TREE " : "IDC_WOXTLC ") + Shown(location));
        if (list == m_list)
            FillPathCombo();
    }
    void OnPathChanged(CWOX_Sender* sender, const std::string& path) override {
        CWOXExplorerConfig::OnPathChanged(sender, path);
        Say("path " + Shown(path));
    }
    BOOL OnFileListDragStart(CWOXExplorerWoxtlcFileEntry* line) override {
        Say("drag " + NameOf(line));
        return TRUE;
    }
    void OnFileListItemActivated(CWOXExplorerWoxtlcFileEntry* line, int) override { Say("activated " + NameOf(line)); }

    // The browse buttons walk the file list's history; "up" goes to the parent folder.
    BOOL OnBrowsePrevious(UINT, CPoint) override {
        Say("browse previous");
        return m_list ? m_list->GetPathHistory()->Go(FALSE) : FALSE;
    }
    BOOL OnBrowseNext(UINT, CPoint) override {
        Say("browse next");
        return m_list ? m_list->GetPathHistory()->Go(TRUE) : FALSE;
    }
    BOOL OnBrowseUp(UINT, CPoint) override {
        Say("browse up");
        const CWOXExplorerFileEntry* here = m_list ? m_list->GetPathHistory()->GetCurrentEntry() : nullptr;
        std::string parent;
        if (!here || !here->GetParentLocation(&parent) || parent.empty())
            return FALSE;
        m_list->SetExplorerListFolder(explorer::CompleteLocation(parent));
        return TRUE;
    }
    // The path combo box offers the places of the list's history, newest first.
    void OnPathDropDown() override {
        Say("dropdown path");
        FillPathCombo();
    }
    // The history's places, newest first, the current one selected.
    void FillPathCombo() {
        CWOX_ComboBox* combo = PathCombo();
        if (!combo || !m_list)
            return;
        CWOXExplorerPathHistory* history = m_list->GetPathHistory();
        combo->ResetContent();
        int current = -1;
        for (int age = 0; CWOXExplorerFileEntry* entry = history->GetEntry(age); ++age) {
            combo->AddString(entry->GetLocation().c_str());
            if (entry == history->GetCurrentEntry())
                current = age;
        }
        combo->SetCurSel(current);
    }
    void OnPathSelected(int index) override {
        Say("selected path " + std::to_string(index));
        if (m_list && index >= 0)
            m_list->GetPathHistory()->SetPosition(index);
    }

    BOOL DrawListEntry(CWOXExplorerWoxtlcFileEntry* line, HDC dc, const RECT& cell, UINT, RECT* used) override {
        if (!line || !m_images.GetListCount())
            return FALSE;
        const std::string key = IconKeyOf(line->GetEntry());
        const int y = cell.top + ((cell.bottom - cell.top) - 16) / 2;
        m_images.Draw(0, dc, key, cell.left, y);
        if (used)
            *used = RECT{cell.left, y, cell.left + 16, y + 16};
        // Where the picture stands in the frame's window, as a capture of it shows it: the line
        // paints in its list control's client area.
        POINT at{cell.left, y};
        HWND painted = ::WindowFromDC(dc);
        auto* owner = dynamic_cast<CWOX_WOXTLCBaseListbox*>(line->GetOwnerList());
        if (!painted && owner && owner->GetView() && owner->GetView()->GetControl())
            painted = owner->GetView()->GetControl()->GetSafeHwnd();
        RECT frame{};
        if (painted && m_frame && ::GetWindowRect(m_frame, &frame)) {
            ::ClientToScreen(painted, &at);
            at.x -= frame.left;
            at.y -= frame.top;
        }
        const std::string name = (owner == m_tree ? "IDC_WOXTLC_TREE " : "IDC_WOXTLC ") + NameOf(line);
        const auto placed = std::make_tuple(m_images.GetImageIndex(0, key), at.x, at.y);
        auto it = m_icons.find(name);
        if (it == m_icons.end() || it->second != placed) {
            m_icons[name] = placed;
            Say("icon " + name + " " + std::to_string(std::get<0>(placed)) + " " + std::to_string(at.x) + " " +
                std::to_string(at.y));
        }
        return TRUE;
    }

    CWOXExplorerWoxtlcFileList* List() const { return m_list; }

private:
    static std::string NameOf(CWOXExplorerWoxtlcFileEntry* line) {
        const CWOXExplorerFileEntry* entry = line ? line->GetEntry() : nullptr;
        if (!entry)
            return std::string();
        return entry->GetFileName().empty() ? entry->GetPath() : entry->GetFileName();
    }
    CWOX_ComboBox* PathCombo() {
        CWOXExplorerMainWindow* main = GetMainWindow();
        if (!main)
            return nullptr;
        WOXControlDescription info;
        if (main->GetDesigner().GetControlInfo("IDC_CBB_EXPPATH", &info) == -1)
            return nullptr;
        return dynamic_cast<CWOX_ComboBox*>(info.pControl);
    }

    HWND m_frame;
    int m_view;
    CWOXExplorerWoxtlcFileList* m_list = nullptr;
    CWOXExplorerWoxtlcFileList* m_tree = nullptr;
    CWOXExplorerImageListManager m_images;
    std::map<std::string, std::tuple<int, int, int>> m_icons;
};

// The frame the main window fills.
class DemoFrame : public CWnd {
public:
    CWnd* child = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SIZE && child && child->GetSafeHwnd())
            child->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        if (message == WM_CLOSE) {
            m_closed = true;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

public:
    bool m_closed = false;
};

void Pump(bool presented, DWORD milliseconds) {
    const DWORD end = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        if (presented)
            win32::FlushPresenter(10);
        else
            Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

} // namespace

int RunWindowDemo(const std::string& location, int view, int seconds, const std::string& capture) {
    const bool presented = win32::StartPresenter() == win32::PresenterMode::Display;
    int status = 0;
    {
        DemoFrame frame;
        if (!frame.CreateEx(0, nullptr, "Explorer Demo", WS_OVERLAPPED | WS_CLIPCHILDREN, 20, 20, 640, 440, nullptr,
                            nullptr)) {
            std::fprintf(stderr, "explorerdemo: the frame could not be made\n");
            return 1;
        }
        DemoConfig config(frame.GetSafeHwnd(), view);
        config.SetDescription(CWOXRuvi_BeautyDialog::ResolveSkinFolder(nullptr), "explorer/ExplorerDemoWindow.ini");
        if (!config.CreateMainWindow(&frame, 100, TRUE) || !config.List()) {
            std::fprintf(stderr, "explorerdemo: the explorer window could not be made (its skin description?)\n");
            frame.DestroyWindow();
            if (presented)
                win32::StopPresenter();
            return 1;
        }
        frame.child = config.GetMainWindow();
        RECT client{};
        frame.GetClientRect(&client);
        config.GetMainWindow()->MoveWindow(0, 0, client.right, client.bottom, TRUE);
        frame.ShowWindow(SW_SHOW);
        RECT outer{};
        POINT origin{0, 0};
        frame.GetWindowRect(&outer);
        frame.ClientToScreen(&origin);
        Say("client " + std::to_string(origin.x - outer.left) + " " + std::to_string(origin.y - outer.top));
        config.SetActiveFileList(config.List());
        config.List()->SetExplorerListFolder(location);
        frame.UpdateWindow();
        Pump(presented, 300);
        if (!capture.empty()) {
            if (win32::CaptureWindow(frame.GetSafeHwnd(), capture))
                Say("captured " + capture);
            else
                status = 1;
        }
        Say("ready");
        const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
        while (!frame.m_closed && static_cast<LONG>(end - GetTickCount()) > 0)
            Pump(presented, 20);
        frame.child = nullptr;
        config.GetMainWindow()->DestroyWindow();
        frame.DestroyWindow();
    }
    if (presented)
        win32::StopPresenter();
    return status;
}
