/*
 * Supplies windows inside the main frame with command texts, popup menus and the tool tip, partly
 * through a table of callbacks lent by the frame. SetMainFrameDuties keeps only the pointer, so
 * the table must stay alive until it is replaced or cleared with null. Without the table or one of
 * its callbacks, GetShortcutText turns to the program's own accelerator table and
 * GetMainFrameToolTip gives null.
 */
#include "shell/MainFrameServices.h"

#include "core/AppServices.h"
#include "shell/MainFrameCommands.h"

#include "legacy/TN_Menu.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
const TMainFrameDuties* g_duties = nullptr;
} // namespace

void SetMainFrameDuties(const TMainFrameDuties* duties) {
    g_duties = duties;
}

const TMainFrameDuties* GetMainFrameDuties() {
    return g_duties;
}

CString AcceleratorKeyText(BYTE virtFlags, WORD key) {
    CString name;
    if (virtFlags & FVIRTKEY) {
        // Virtual-key codes of digits and letters equal their ASCII characters, so the code itself
        // is the name.
        if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
            name = CString(char(key));
        else if (key >= VK_F1 && key < VK_F1 + 24)
            name.Format("F%d", key - VK_F1 + 1);
        else if (key == VK_DELETE)
            name = "Suppr";
    } else if (key > ' ' && key < 0x7F) {
        name = CString(char(key));
    }
    // Leaving before the modifiers are added keeps a nameless key from yielding a bare "Ctrl+";
    // GetShortcutText relies on the empty result to try the command's next key.
    if (name.IsEmpty())
        return name;
    CString text;
    if (virtFlags & FCONTROL)
        text += "Ctrl+";
    if (virtFlags & FSHIFT)
        text += "Maj+";
    if (virtFlags & FALT)
        text += "Alt+";
    return text + name;
}

CString GetShortcutText(UINT command) {
    char buffer[512] = {};
    if (::LoadStringA(nullptr, command, buffer, int(sizeof(buffer))) <= 0)
        return CString();
    if (char* bracket = std::strchr(buffer, '('))
        *bracket = 0;
    CString text = buffer;
    // The frame's own table when it gives one, else the program's main-frame keys.
    HACCEL table = g_duties && g_duties->accelerators ? g_duties->accelerators() : GetMainFrameAccelerators();
    const int count = table ? ::CopyAcceleratorTableA(table, nullptr, 0) : 0;
    if (count > 0) {
        std::vector<ACCEL> entries(static_cast<size_t>(count));
        ::CopyAcceleratorTableA(table, entries.data(), count);
        // The first row whose key has a name wins; further keys of the command are not shown.
        for (const ACCEL& a : entries) {
            if (a.cmd != command)
                continue;
            const CString key = AcceleratorKeyText(a.fVirt, a.key);
            if (key.IsEmpty())
                continue;
            // The key follows the tip (the second line) when there is one, else the text.
            const int first = text.Find('\n');
            // The key goes before the second line break: with F5, "Info\nTip\nRest" becomes
            // "Info\nTip (F5)\nRest", and a plain "Text" becomes "Text (F5)".
            const int second = first < 0 ? -1 : text.Find('\n', first + 1);
            const int at = first < 0 ? text.GetLength() : (second < 0 ? text.GetLength() : second);
            CString head = text.Left(at);
            head.TrimRight();
            text = head + " (" + key + ")" + text.Mid(at);
            break;
        }
    }
    return text;
}

BOOL ShowMainFramePopupMenu(UINT menuId, const RECT& screen, int flags) {
    CWnd* frame = CWnd::FromHandle(GetMainFrameHwnd());
    if (!frame || !frame->m_hWnd)
        return FALSE;
    // Right-aligned menus hang from the rectangle's right edge.
    const LONG x = (flags & TPM_RIGHTALIGN) ? screen.right : screen.left;
    TN_Menu menu;
    // A menu that builds but holds no items counts as a failure, so no empty popup appears.
    if (!BuildSkinnedMenu(menu, menuId, TNM_MAIN_PULLDOWN) || ::GetMenuItemCount(menu.m_hMenu) <= 0)
        return FALSE;
    return menu.TrackPopupMenu(UINT(flags), x, screen.bottom, frame);
}

CWOX_ToolTip* GetMainFrameToolTip() {
    return g_duties && g_duties->toolTip ? g_duties->toolTip() : nullptr;
}
