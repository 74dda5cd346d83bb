// The pages' dialog templates: child windows of the effect area whose faders and value edits come
// from the skin descriptions, the labels, switches and buttons from the templates.
#pragma once

#include <win32/dialog.h>
#include <windows.h>

namespace easyfx {

inline win32::DialogTemplate PageTemplate() {
    win32::DialogTemplate t;
    t.style = WS_CHILD | WS_CLIPCHILDREN | DS_CONTROL;
    t.cx = 260;
    t.cy = 150;
    return t;
}

inline void Label(win32::DialogTemplate& t, UINT id, const char* text, short x, short y, short cx = 70) {
    t.AddItem("Static", text, WS_VISIBLE | SS_NOTIFY, static_cast<int>(id), x, y, cx, 10);
}

inline void Push(win32::DialogTemplate& t, UINT id, const char* text, short x, short y, short cx = 60) {
    t.AddItem("Button", text, WS_VISIBLE | WS_TABSTOP, static_cast<int>(id), x, y, cx, 14);
}

inline void Check(win32::DialogTemplate& t, UINT id, const char* text, short x, short y, short cx = 90) {
    t.AddItem("Button", text, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, static_cast<int>(id), x, y, cx, 10);
}

} // namespace easyfx
