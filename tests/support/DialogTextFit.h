// The labels of a dialog's windows against their controls, measured as the controls draw them.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

namespace testsupport {

// The labels of the dialog's buttons and statics, measured with the dialog's font and laid out as
// the control draws them (one line, or word-wrapped for a wrapping static or a multi-line
// button), fit their controls: the bevel taken off push buttons, the 13-pixel box and its gap off
// check boxes and radio buttons. A word wider than its control or more lines than it holds is a
// misfit, as is a text that would be cut or shortened with dots.
inline std::vector<std::string> LabelMisfits(HWND dialog) {
    std::vector<std::string> out;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[32] = {}, text[512] = {};
        GetClassNameA(child, cls, sizeof cls);
        GetWindowTextA(child, text, sizeof text);
        const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        const bool button = !strcasecmp(cls, "Button"), label = !strcasecmp(cls, "Static");
        if (!*text || (!button && !label))
            continue;
        RECT r{};
        GetClientRect(child, &r);
        int room = r.right - r.left, height = r.bottom - r.top;
        UINT format = DT_CALCRECT | ((style & SS_NOPREFIX) && label ? DT_NOPREFIX : 0);
        if (button) {
            const DWORD type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX || type == BS_OWNERDRAW)
                continue;
            const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
            room -= push ? 4 : 17;
            if (push)
                height -= 4;
            format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        } else {
            const DWORD type = style & SS_TYPEMASK;
            if (type > SS_LEFTNOWORDWRAP ||
                (type > SS_RIGHT && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP))
                continue; // pictures, frames, rectangles and owner-drawn statics
            const bool wraps = type <= SS_RIGHT && !(style & SS_CENTERIMAGE);
            format |= wraps ? DT_WORDBREAK : DT_SINGLELINE;
        }
        HDC dc = GetDC(child);
        HGDIOBJ old = SelectObject(dc, font);
        RECT need{0, 0, std::max(room, 1), 0};
        DrawTextA(dc, text, -1, &need, format);
        SelectObject(dc, old);
        ReleaseDC(child, dc);
        const int cx = need.right - need.left, cy = need.bottom - need.top;
        if (cx > room || cy > height)
            out.push_back(std::string(text) + ": " + std::to_string(cx) + "x" + std::to_string(cy) +
                          " px in " + std::to_string(room) + "x" + std::to_string(height));
    }
    return out;
}

} // namespace testsupport
