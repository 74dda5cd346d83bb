/*
 * Lets the user type a control's value or text in a small child window over it, one edit at a time
 * per surface. NSMBeginEdit creates the window and stores it and the control in the surface's
 * `editor` and `edited`; NSMEditProc turns Enter, Escape and focus loss into NSMEndEdit, which
 * clears both, destroys the window and applies a committed text. NSMRegisterEditClass has to run
 * first, or no editor window can be created.
 */
#include "NewStyleMixer/nsm_edit.h"

#include "NewStyleMixer/nsm_fonts.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_state.h"
#include "NewStyleMixer/sctrl.h"

#include <WOXEdit.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The EDIT class's own procedure, kept when the class is registered; set at start-up.
WNDPROC g_editProc = nullptr;
// The skinned numeric edit, made on the first numeric edit and reused: an edit ends from within
// its own message handlers, so the object is detached then and never freed under them. GUI thread
// only.
CWOX_Edit* g_numeric = nullptr;
bool g_numericAttached = false;

// When the subclassing fails the plain edit stays in use and the flag stays false. A format with
// ".0", such as "%.0f", forces steps of 1.0; one that begins with '-' is replaced by three
// decimals and keeps the fader's step, or 0.1 when that is zero.
void AttachNumeric(SCtrl* c, HWND edit) {
    if (!g_numeric)
        g_numeric = new CWOX_Edit();
    if (!g_numeric->SubclassWindow(edit))
        return;
    g_numericAttached = true;
    const SCtrlFader* f = SCtrlAsFader(c);
    double step = f && f->step != 0.0 ? f->step : 0.1;
    const char* format = c->valueFormat;
    DWORD style = 1024;
    if (format[0] == '-') {
        format = "%.3f";
        style = 0;
    } else if (std::strstr(format, ".0")) {
        step = 1.0;
    }
    g_numeric->SetNumeric(step, 100000.0, 100000.0, style, nullptr, 0);
    g_numeric->SetNumberFormat(format);
}

void DetachNumeric() {
    if (!g_numericAttached)
        return;
    g_numericAttached = false;
    g_numeric->UnsubclassWindow();
}

bool IsFaderFamily(const SCtrl* c) {
    return c && (c->kind == SCTRL_VFADER || c->kind == SCTRL_HSLIDER || c->kind == SCTRL_KNOB);
}

// Null for a window that is not panel 1's current editor, which includes an editor still being
// created and one that NSMEndEdit is destroying.
SCtrlSurface* SurfaceOfEditor(HWND window) {
    SCtrlSurface* s = NSMGetPanel(GetMixerProject(), 1);
    return s && s->editor == window ? s : nullptr;
}

} // namespace

void NSMFreeNumericEdit() {
    DetachNumeric();
    delete g_numeric;
    g_numeric = nullptr;
}

void NSMRegisterEditClass() {
    WNDCLASSA wc{};
    if (!::GetClassInfoA(nullptr, "EDIT", &wc))
        return;
    g_editProc = wc.lpfnWndProc;
    wc.lpfnWndProc = NSMEditProc;
    wc.lpszClassName = "MixerEdit";
    wc.hInstance = ::GetModuleHandleA(nullptr);
    ::RegisterClassA(&wc);
}

// Only the leading number counts, so "-6 dB" gives -6, which `fromUser` then maps to a position. A
// result outside 0.0 to 1.0 is dropped, not clamped, and the negated test also drops NaN.
bool NSMEditValue(SCtrl* c, const char* text, double* value) {
    SCtrlFader* f = SCtrlAsFader(c);
    if (!f || !text)
        return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return false;
    if (f->fromUser)
        v = f->fromUser(c, c->surface ? c->surface->owner : nullptr, c->index, c->extra, v);
    if (!(v >= 0.0 && v <= 1.0))
        return false;
    if (value)
        *value = v;
    return true;
}

void NSMBeginEdit(SCtrl* c) {
    if (!c || !c->surface || !c->surface->window)
        return;
    SCtrlSurface* s = c->surface;
    // Ends a still open edit without taking its text, even if the new control then turns out not
    // to be editable.
    if (s->edited)
        NSMEndEdit(s->edited, 0);
    char start[64] = "";
    RECT r;
    const double zx = NSMZoomX(), zy = NSMZoomY();
    if (SCtrlFader* f = SCtrlAsFader(c)) {
        if (f->toUser)
            std::snprintf(start, sizeof start, "%.1f", f->toUser(c, s->owner, c->index, c->extra, f->value));
        else
            std::snprintf(start, sizeof start, "%.3f", f->value);
        // The zoom applies to the corner only: at 1.5 a box at 4 in a control at 10 starts at 21,
        // and a width of 30 puts the right edge at 21 + 30 + 15 = 66.
        r.left = static_cast<LONG>((f->box[0] + c->left) * zx);
        r.top = static_cast<LONG>((c->top + f->box[1]) * zy);
        r.right = r.left + f->box[2] + 15;
        r.bottom = r.top + f->box[3] + 2;
    } else {
        if (!(c->style & SCS_EDITABLE))
            return;
        std::snprintf(start, sizeof start, "%s", c->text);
        r.left = static_cast<LONG>(c->left * zx);
        r.top = static_cast<LONG>(c->top * zy);
        r.right = r.left + c->width + 15;
        r.bottom = r.top + c->height + 2;
    }
    if (c->onEdit)
        c->onEdit(c, s->owner, c->index, c->extra, 0.0f);
    HWND edit = ::CreateWindowExA(WS_EX_TRANSPARENT, "MixerEdit", start,
                                  WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, s->window, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!edit)
        return;
    s->editor = edit;
    if (c->style & kNSMNumericEditStyle)
        AttachNumeric(c, edit);
    if (HFONT font = NSMFont(s->fontSlots[0]))
        ::SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SetFocus(edit);
    // Set last: until now NSMEditProc finds no edited control, so a focus loss during the set-up
    // ends nothing.
    s->edited = c;
}

void NSMEndEdit(SCtrl* c, int commit) {
    if (!c || !c->surface)
        return;
    SCtrlSurface* s = c->surface;
    HWND edit = s->editor;
    if (!edit) {
        s->edited = nullptr;
        return;
    }
    char text[101] = "";
    if (commit)
        ::GetWindowTextA(edit, text, sizeof text);
    RECT kept{};
    ::GetWindowRect(edit, &kept);
    ::MapWindowPoints(nullptr, s->window, reinterpret_cast<POINT*>(&kept), 2);
    // Cleared before the window goes: DestroyWindow takes the focus away, and the WM_KILLFOCUS
    // this sends would otherwise enter NSMEndEdit a second time. The skin is detached while the
    // window still exists.
    s->editor = nullptr;
    s->edited = nullptr;
    DetachNumeric();
    ::DestroyWindow(edit);
    if (commit) {
        if (IsFaderFamily(c)) {
            double v = 0.0;
            if (NSMEditValue(c, text, &v))
                SCtrlSetValue(c, v, 0x20013);
        } else if (c->style & SCS_EDITABLE) {
            SCtrlSetText(c, text, -1);
            if (c->onChange)
                SCtrlCall(c, c->onChange, 1000.0f);
        }
    }
    s->controlsNeedRepaint = 1;
    if (s->window)
        ::InvalidateRect(s->window, &kept, FALSE);
}

LRESULT CALLBACK NSMEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SCtrlSurface* s = SurfaceOfEditor(window);
    // Both keys stop here even with no edit open. After NSMEndEdit the window is destroyed, so the
    // message is not passed on.
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        if (s && s->edited)
            NSMEndEdit(s->edited, wParam == VK_RETURN ? 1 : 0);
        return 0;
    }
    if (message == WM_KILLFOCUS && s && s->edited) {
        NSMEndEdit(s->edited, 0);
        return g_editProc ? ::CallWindowProcA(g_editProc, window, message, wParam, lParam) : 0;
    }
    if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_TAB))
        return g_editProc ? ::CallWindowProcA(g_editProc, window, message, wParam, lParam) : 0;
    if (!s && (message == WM_COMMAND || message == WM_CHAR))
        return 0;
    return g_editProc ? ::CallWindowProcA(g_editProc, window, message, wParam, lParam)
                      : ::DefWindowProcA(window, message, wParam, lParam);
}
