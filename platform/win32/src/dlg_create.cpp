// Dialogs made from templates: the template registry, dialog units and the creation sequence
// (window, font, controls, WM_INITDIALOG, initial focus).
#include "ctl_internal.h"
#include "dlg_internal.h"

#include "win32/errors.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace win32 {
namespace {

// Keeps registered templates as immutable shared copies, by number and by name, and turns a
// template into a live dialog. CreateDialogParamA looks one up and passes it to
// CreateDialogIndirectParamA, which needs the font first because dialog units are measured from
// it. The window is then made hidden, given its state and controls, initialised by its procedure
// and shown last. Messages sent on the way can run the dialog procedure, which may destroy the
// window, so state and window are checked again after them. The lock covers the maps only, not the
// creation.
std::mutex g_templatesLock;
std::map<UINT, std::shared_ptr<const DialogTemplate>> g_byId;
std::map<std::string, std::shared_ptr<const DialogTemplate>> g_byName;
// A replaced template may still be in use by a dialog being created: keep it.
std::vector<std::shared_ptr<const DialogTemplate>> g_retired;

// The caller must hold g_templatesLock. Replaced copies are never dropped from g_retired, so a raw
// pointer from FindDialogTemplate stays valid after the same key is registered again.
template <class Map, class Key> void Store(Map& map, const Key& key, const DialogTemplate& tmpl) {
    auto& slot = map[key];
    if (slot)
        g_retired.push_back(slot);
    slot = std::make_shared<const DialogTemplate>(tmpl);
}

HFONT CreateTemplateFont(const DialogTemplate& t) {
    int pt = t.pointSize > 0 ? t.pointSize : 8;
    // Points to pixels at 96 per inch, with 36 added to round to nearest: 8 points give (768 + 36)
    // / 72 = 11. The negative sign asks for the character height without internal leading.
    int height = -((pt * 96 + 36) / 72);
    return CreateFontA(height, 0, 0, 0, t.weight > 0 ? t.weight : FW_NORMAL, t.italic ? TRUE : FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                       t.fontFace.empty() ? "MS Sans Serif" : t.fontFace.c_str());
}

// Horizontal units are a quarter of baseX and vertical ones an eighth of baseY. The far edge is
// converted from x + cx, not from cx alone, so neighbours meet exactly: with baseX 6, an item at 7
// of width 50 spans 10 to 85, and one starting at 57 begins at 85.
RECT DialogUnitsToPixels(int baseX, int baseY, int x, int y, int cx, int cy) {
    RECT rc;
    rc.left = x * baseX / 4;
    rc.top = y * baseY / 8;
    rc.right = (x + cx) * baseX / 4;
    rc.bottom = (y + cy) * baseY / 8;
    return rc;
}

} // namespace

void RegisterDialogTemplate(UINT id, const DialogTemplate& tmpl) {
    std::lock_guard<std::mutex> g(g_templatesLock);
    // Only 16 bits are kept, the range that a number passed in place of a name can have.
    Store(g_byId, id & 0xffffu, tmpl);
}

void RegisterDialogTemplate(const std::string& name, const DialogTemplate& tmpl) {
    std::lock_guard<std::mutex> g(g_templatesLock);
    Store(g_byName, name, tmpl);
}

const DialogTemplate* FindDialogTemplate(LPCSTR idOrName) {
    if (!idOrName)
        return nullptr;
    std::lock_guard<std::mutex> g(g_templatesLock);
    // This test must come before the name lookup: a small number passed as a pointer cannot be
    // read as a string.
    if (IS_INTRESOURCE(idOrName)) {
        auto it = g_byId.find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(idOrName)));
        return it != g_byId.end() ? it->second.get() : nullptr;
    }
    auto it = g_byName.find(idOrName);
    return it != g_byName.end() ? it->second.get() : nullptr;
}

std::vector<UINT> RegisteredDialogTemplateIds() {
    std::lock_guard<std::mutex> g(g_templatesLock);
    std::vector<UINT> ids;
    ids.reserve(g_byId.size());
    // The map is ordered, so the ids come out ascending.
    for (const auto& entry : g_byId)
        ids.push_back(entry.first);
    return ids;
}

} // namespace win32

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC proc,
                                LPARAM init) {
    using namespace win32;
    if (!tmpl) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (parent && !IsWindow(parent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const DialogTemplate& t = *tmpl;
    HFONT font = CreateTemplateFont(t);
    int baseX = 6, baseY = 13;
    dlg::BaseUnitsOf(font, &baseX, &baseY);

    // Where the dialog goes: dialog units from the parent's client origin (child dialogs) or the
    // owner's client origin on the screen (popups).
    DWORD style = t.style & ~WS_VISIBLE;
    RECT rc = DialogUnitsToPixels(baseX, baseY, t.x, t.y, t.cx, t.cy);
    // The template gives the size of the client area; this grows the rectangle outward by the
    // caption and borders.
    AdjustWindowRectEx(&rc, style, FALSE, t.exStyle);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    POINT origin{rc.left, rc.top};
    if (!(style & WS_CHILD)) {
        // With DS_ABSALIGN the template's position already counts from the screen's origin and is
        // left alone.
        if (parent && !(style & DS_ABSALIGN))
            ClientToScreen(parent, &origin);
        if (style & (DS_CENTER | DS_CENTERMOUSE)) {
            // On the owner where it is shown, else on the screen's work area; wholly on the
            // work area either way.
            RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            // If this call fails, the whole screen set above remains the work area.
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            RECT area = work;
            HWND root = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
            if (root && !(style & DS_CENTERMOUSE) && IsWindowVisible(root) && !IsIconic(root))
                GetWindowRect(root, &area);
            origin.x = area.left + (area.right - area.left - width) / 2;
            origin.y = area.top + (area.bottom - area.top - height) / 2;
            // The upper limit is applied before the lower one, so a dialog wider than the work
            // area keeps its left edge visible: width 900 in 0 to 800 gives -100, then 0.
            origin.x = std::max(work.left, std::min(origin.x, work.right - width));
            origin.y = std::max(work.top, std::min(origin.y, work.bottom - height));
        }
    }
    const char* cls = t.className.empty() ? WC_DIALOG : t.className.c_str();
    HWND hwnd = CreateWindowExA(t.exStyle | WS_EX_CONTROLPARENT, cls, t.caption.c_str(), style, origin.x,
                                origin.y, width, height, parent, nullptr, instance, nullptr);
    if (!hwnd) {
        // Until the state takes the font over, each failing exit has to delete it itself.
        DeleteObject(font);
        return nullptr;
    }
    dlg::DialogState* st = dlg::AttachState(hwnd);
    if (!st) {
        DeleteObject(font);
        DestroyWindow(hwnd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    st->font = font;
    st->ownsFont = true;
    st->baseX = baseX;
    st->baseY = baseY;
    // Set only now, so the dialog procedure does not see the messages of the window's own
    // creation; with DS_SETFONT the first one it gets is WM_SETFONT.
    SetWindowLongPtrA(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    bool setFont = (t.style & DS_SETFONT) != 0;
    if (setFont)
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The state is fetched again because handling WM_SETFONT may have destroyed the window or
    // changed the stored font.
    if ((st = dlg::StateOf(hwnd)) != nullptr && !st->font) {
        st->font = font; // the dialog procedure ignored WM_SETFONT: keep the font alive
        st->ownsFont = true;
    } else if (st && st->font == font) {
        st->ownsFont = true;
    }

    for (const DialogItemTemplate& item : t.items) {
        RECT irc = DialogUnitsToPixels(baseX, baseY, item.x, item.y, item.cx, item.cy);
        // Item positions are relative to the dialog's client area, so each item is forced to be a
        // child whatever style it asks for.
        HWND ctl = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                   (item.style | WS_CHILD) & ~WS_POPUP, irc.left, irc.top,
                                   irc.right - irc.left, irc.bottom - irc.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), instance, nullptr);
        if (!ctl) {
            if (t.style & DS_NOFAILCREATE)
                continue;
            // The error is saved first because DestroyWindow may change it.
            DWORD err = GetLastError();
            DestroyWindow(hwnd);
            SetLastError(err ? err : ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // Controls keep template order in z-order (the tab order): each new child goes to the
        // bottom. Workaround until the window manager links new child windows at the bottom itself.
        SetWindowPos(ctl, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (setFont)
            SendMessageA(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The first control that reports itself as the default push button sets defId; later ones
        // do not replace it.
        if ((SendMessageA(ctl, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) && (st = dlg::StateOf(hwnd)) &&
            !st->defId)
            st->defId = item.id;
    }

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // The procedure gets the proposed first control and returns non-zero to have the focus set for
    // it, or zero when it has set the focus itself.
    LRESULT focusDefault = SendMessageA(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
    if (!IsWindow(hwnd))
        return nullptr;
    if (focusDefault) {
        // Looked up again because the procedure may have hidden, disabled or added controls.
        first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (first)
            dlg::FocusControl(hwnd, first);
    }
    // WS_VISIBLE was withheld at creation so that the dialog appears complete. It stays hidden if
    // the procedure already ended it during WM_INITDIALOG.
    if ((t.style & WS_VISIBLE) && !((st = dlg::StateOf(hwnd)) && st->ended))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM init) {
    const win32::DialogTemplate* t = win32::FindDialogTemplate(templateName);
    if (!t) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParamA(instance, t, parent, proc, init);
}

// Converts in place with the base units of this dialog's own font: with bases 6 and 13, a right
// edge of 4 becomes 6 and a bottom edge of 8 becomes 13.
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    win32::dlg::DialogState* st = win32::dlg::StateOf(dialog);
    if (!st || !rect) {
        SetLastError(st ? ERROR_INVALID_PARAMETER : ERROR_WINDOW_NOT_DIALOG);
        return FALSE;
    }
    rect->left = rect->left * st->baseX / 4;
    rect->right = rect->right * st->baseX / 4;
    rect->top = rect->top * st->baseY / 8;
    rect->bottom = rect->bottom * st->baseY / 8;
    return TRUE;
}

LONG GetDialogBaseUnits() {
    int x = 6, y = 13;
    win32::dlg::BaseUnitsOf(nullptr, &x, &y);
    // The horizontal unit is in the low word, the vertical one in the high word.
    return static_cast<LONG>(MAKELONG(x, y));
}
