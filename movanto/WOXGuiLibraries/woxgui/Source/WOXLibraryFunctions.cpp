#include "WOXLibraryFunctions.h"

#include "WOXGuiConstants.h"
#include "win32/filedrop.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

std::atomic<bool> DescriptionSwitch{true};

UINT GetUnusedControlID(HWND window) {
    if (!window || !IsWindow(window))
        return 0;
    // The children's ids in one pass: a dialog asks this once per control it creates.
    std::vector<int> ids(64);
    for (;;) {
        const int count = win32::GetChildWindowIds(window, ids.data(), static_cast<int>(ids.size()));
        if (count < 0)
            return 0;
        const bool fits = count <= static_cast<int>(ids.size());
        ids.resize(static_cast<size_t>(count));
        if (fits)
            break;
    }
    // n children leave one of the first n + 1 ids free.
    std::vector<bool> used(ids.size() + 1, false);
    for (int id : ids) {
        const long long at = static_cast<long long>(id) - WOX_FIRST_RUNTIME_CONTROL_ID;
        if (at >= 0 && at < static_cast<long long>(used.size()))
            used[static_cast<size_t>(at)] = true;
    }
    const size_t first = static_cast<size_t>(std::find(used.begin(), used.end(), false) - used.begin());
    const UINT id = static_cast<UINT>(WOX_FIRST_RUNTIME_CONTROL_ID + first);
    return id <= WOX_LAST_RUNTIME_CONTROL_ID ? id : 0;
}

UINT GetUnusedControlID(const CWnd* window) {
    return GetUnusedControlID(window ? window->GetSafeHwnd() : nullptr);
}

BOOL RemoveDialogFrame(CWnd* dialog) {
    HWND hwnd = dialog ? dialog->GetSafeHwnd() : nullptr;
    if (!hwnd || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Where the client area is now, in the coordinates SetWindowPos takes.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    HWND parent = ::GetParent(hwnd);
    if ((style & WS_CHILD) && parent)
        ::ScreenToClient(parent, &origin);

    const DWORD newStyle = style & ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    const DWORD newExStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)) &
                             ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(newStyle));
    SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(newExStyle));

    RECT frame{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    ::AdjustWindowRectEx(&frame, newStyle, (newStyle & WS_CHILD) == 0 && ::GetMenu(hwnd) != nullptr,
                         newExStyle);
    return ::SetWindowPos(hwnd, nullptr, frame.left, frame.top, frame.right - frame.left,
                          frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL ForwardMenuSelectToTooltip(CToolTipCtrl* tooltip, UINT itemId, UINT flags, HMENU menu) {
    if (!tooltip || !tooltip->GetSafeHwnd() || !IsWindow(tooltip->GetSafeHwnd())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    CWnd* tool = tooltip->GetOwner();
    std::string tip;
    const bool closed = flags == 0xFFFF && !menu;
    if (!closed && menu && !(flags & (MF_POPUP | MF_SEPARATOR)) && itemId != 0) {
        char text[512] = {};
        if (GetMenuStringA(menu, itemId, text, static_cast<int>(sizeof text), MF_BYCOMMAND) > 0) {
            tip = text;
            tip = tip.substr(0, tip.find('\t')); // the accelerator is not part of the tip
        }
    }
    if (tip.empty() || !tool) {
        tooltip->Pop();
        return TRUE;
    }
    tooltip->UpdateTipText(tip.c_str(), tool, 0);
    tooltip->Popup();
    return TRUE;
}

CWOXFileDataSource::~CWOXFileDataSource() {
    Empty();
}

void CWOXFileDataSource::CacheGlobalData(UINT format, HGLOBAL data) {
    for (auto& item : m_items) {
        if (item.first == format) {
            if (item.second && item.second != data)
                GlobalFree(item.second);
            item.second = data;
            return;
        }
    }
    m_items.emplace_back(format, data);
}

HGLOBAL CWOXFileDataSource::GetGlobalData(UINT format) const {
    for (const auto& item : m_items)
        if (item.first == format)
            return item.second;
    return nullptr;
}

void CWOXFileDataSource::Empty() {
    for (auto& item : m_items)
        if (item.second)
            GlobalFree(item.second);
    m_items.clear();
}

HRESULT CWOXFileDataSource::DoDragDrop(DWORD allowedEffects, DWORD* effect) const {
    if (effect)
        *effect = DROPEFFECT_NONE;
    HDROP drop = reinterpret_cast<HDROP>(GetGlobalData(CF_HDROP));
    const UINT count = drop ? DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0) : 0;
    if (!count)
        return E_UNEXPECTED;
    std::vector<std::string> paths;
    for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
        path.resize(DragQueryFileA(drop, i, path.data(), static_cast<UINT>(path.size())));
        paths.push_back(std::move(path));
    }
    return win32::DragFilesOut(paths, allowedEffects, effect);
}

BOOL FillFileDataSource(const char* path, CWOXFileDataSource* dataSource) {
    if (!path || !*path || !dataSource) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HGLOBAL block = reinterpret_cast<HGLOBAL>(win32::MakeDropBlock({path}, POINT{0, 0}, false));
    if (!block)
        return FALSE;
    dataSource->CacheGlobalData(CF_HDROP, block);
    return TRUE;
}
