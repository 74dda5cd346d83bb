// The labels of a dialog's windows against their controls, measured as the controls draw them.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace testsupport {

// The labels of the dialog's buttons and statics, measured with the dialog's font, fit their
// controls (the 13-pixel box and its gap taken off for check boxes and radio buttons).
inline std::vector<std::string> LabelMisfits(HWND dialog) {
    std::vector<std::string> out;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {}, text[256] = {};
        GetClassNameA(child, cls, sizeof cls);
        GetWindowTextA(child, text, sizeof text);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (!*text || (strcasecmp(cls, "Button") != 0 && strcasecmp(cls, "Static") != 0))
            continue;
        const DWORD type = static_cast<DWORD>(style) & BS_TYPEMASK;
        if (!strcasecmp(cls, "Button") && type == BS_GROUPBOX)
            continue;
        RECT r{};
        GetClientRect(child, &r);
        int room = r.right - r.left;
        if (!strcasecmp(cls, "Button"))
            room -= type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON ? 4 : 17;
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        if (size.cx > room)
            out.push_back(std::string(text) + ": " + std::to_string(size.cx) + " px in " + std::to_string(room));
    }
    return out;
}

} // namespace testsupport
