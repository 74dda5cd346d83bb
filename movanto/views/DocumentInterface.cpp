/*
 * Connects the document's menus, interface switch, movie frames and web links to the model and to
 * Win32. A popup menu is a handle its caller owns; ShowDocPopupMenu builds, tracks and destroys
 * one in a single call. The public interface switches end in SwitchInterface, which changes the
 * option bit and the layout first and then walks the shown arrangements to adapt their draw modes.
 * A web address must pass IsWebAddress before an opener process is started through a replaceable
 * function pointer. The remembered layouts and that pointer are plain globals without a lock.
 */
#include "views/DocumentInterface.h"

#include "shell/AppObject.h"
#include "core/Logger.h"
#include "layout/LayoutAccess.h"
#include "model/ModelWalk.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "core/ProgramOptionBits.h"
#include "views/DocCommandConditions.h"
#include "views/DocCommands.h"
#include "views/ArrangerView.h"
#include "views/DrawModeSwitch.h"

#include <afxwin.h>

#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

#define QUICK_EXPORT_FIRST 35327u
#define QUICK_EXPORT_LAST 35403u
#define QUICK_EXPORT_OFFSET 481u

// --- Popup menus ---

HMENU BuildDocPopupMenu(UINT menuId) {
    HMENU resource = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(menuId));
    if (!resource)
        return nullptr;
    // The popup is the resource's first submenu: taken out so that it outlives the resource.
    HMENU popup = ::GetSubMenu(resource, 0);
    // RemoveMenu detaches the submenu without destroying it; DestroyMenu on the resource would
    // take an attached submenu along. Without a submenu the loaded menu itself is returned, so it
    // must not be destroyed here.
    if (popup)
        ::RemoveMenu(resource, 0, MF_BYPOSITION);
    else
        popup = resource;
    if (popup != resource)
        ::DestroyMenu(resource);
    if (menuId == IDR_MENU_MOVIES || menuId == IDR_MENU_MOVIE) {
        ::DeleteMenu(popup, ID_MOVIE_LIST_PLACEHOLDER, MF_BYCOMMAND);
        // The index counts movies without a view too, so an id keeps its list position: with views
        // on the first and third of three movies, the items get 32854 and 32856.
        UINT index = 0;
        for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m), ++index)
            if (m->pi_View)
                ::AppendMenuA(popup, MF_STRING, ID_MOVIE_LIST_FIRST + index, m->pi_FileName);
    }
    return popup;
}

bool ShowDocPopupMenu(UINT menuId, const RECT& rect, bool rightAligned, bool useBottom) {
    HWND owner = GetMainFrameHwnd();
    if (!owner)
        return false;
    HMENU popup = BuildDocPopupMenu(menuId);
    if (!popup)
        return false;
    const int x = rightAligned ? rect.right : rect.left;
    // The bottom edge counts only for a right-aligned popup; a left-aligned one opens at the top
    // whatever useBottom says.
    const int y = rightAligned && useBottom ? rect.bottom : rect.top;
    const UINT flags = TPM_RIGHTBUTTON | (rightAligned ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
    // Without TPM_RETURNCMD the chosen item reaches the main frame as WM_COMMAND, and the result
    // does not tell whether anything was chosen. The call returns once the menu has closed, so the
    // popup can be destroyed next.
    const BOOL shown = ::TrackPopupMenu(popup, flags, x, y, 0, owner, nullptr);
    ::DestroyMenu(popup);
    return shown != FALSE;
}

// --- Simple and advanced interface ---

namespace {
// A 0 means that no layout is remembered yet; the switch then leaves the active layout as it is.
tLayoutNumber g_layoutOf[2] = {0, 0}; // [0] advanced, [1] simple; GUI thread only

void SwitchInterface(bool simple) {
    g_layoutOf[simple ? 0 : 1] = GetActiveLayoutNumber();
    if (simple)
        ProgramOptionWord |= PROGRAM_OPTION_SIMPLE_INTERFACE;
    else
        ProgramOptionWord &= ~PROGRAM_OPTION_SIMPLE_INTERFACE;
    if (const tLayoutNumber stored = g_layoutOf[simple ? 1 : 0])
        SetActiveLayoutNumber(stored);
    // This is -1 when no draw mode has the flag; the switch to simple then keeps the modes.
    const int32_t singleLine = FirstDrawModeWith(DRAWMODE_SINGLE_LINE);
    for (ProjektInfo* m = modelwalk::FirstArrangement(); m; m = modelwalk::NextProjekt(m)) {
        if (!m->pi_View)
            continue;
        const uint64_t mode = GetDrawModeProperties(m->pi_DrawMode);
        if (!simple && (mode & DRAWMODE_STORYBOARD))
            m->pi_DrawMode = 0;
        else if (simple && !(mode & DRAWMODE_SINGLE_LINE) && singleLine >= 0)
            m->pi_DrawMode = singleLine;
        RedrawArrangement(m, 0);
    }
    if (ProjektInfo* current = GetCurrentArrangement())
        if (CWnd* view = static_cast<CWnd*>(current->pi_View); view && view->GetSafeHwnd())
            ::RedrawWindow(view->GetSafeHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}
} // namespace

bool IsSimpleInterface() {
    return (ProgramOptionWord & PROGRAM_OPTION_SIMPLE_INTERFACE) != 0;
}

void SwitchToAdvancedInterface() {
    SwitchInterface(false);
}

void SwitchToSimpleInterface() {
    SwitchInterface(true);
}

void SwitchSimpleInterface() {
    SwitchInterface(!IsSimpleInterface());
}

bool SecondArrangerVariantChosen() {
    return (CNelk4App::ReadSettingInt("DrawModeOptions", "DrawModeArranger", 0) & 1) != 0;
}

void SwitchArrangementDrawMode(ProjektInfo* p, int32_t requested) {
    if (!IsOpenArrangement(p))
        return;
    const views::DrawModeTable table = views::CurrentDrawModeTable();
    // Layout kind 1 takes the switch target without the limits that kind 0 sets. The mode must be
    // stored before ShowArrangementDrawMode, which reads it from the record.
    p->pi_DrawMode =
        views::DrawModeSwitchTarget(table, p->pi_DrawMode, requested, SecondArrangerVariantChosen(), 1);
    if (CWnd* view = static_cast<CWnd*>(p->pi_View); view && view->GetSafeHwnd())
        views::ShowArrangementDrawMode(p, view->GetSafeHwnd());
    RedrawArrangement(p, 0);
}

// --- Movies ---

bool CloseMovieFrame(ProjektInfo* movie) {
    // The handle stays in a local because WM_CLOSE is handled inside SendMessage and may destroy
    // the window; the tests afterwards need the old handle. IsOpenArrangement comes before the
    // second read of the movie's field, since closing may also have taken the movie off the list.
    HWND window = movie ? static_cast<HWND>(movie->pi_FrameWnd) : nullptr;
    if (!window || !::IsWindow(window))
        return false;
    ::SendMessageA(window, WM_CLOSE, 0, 0);
    // The keys go on to the main frame when the closed window held the focus.
    if (HWND focus = ::GetFocus(); !focus || !::IsWindow(focus))
        if (HWND main = GetMainFrameHwnd(); main && ::IsWindow(main))
            ::SetFocus(main);
    // A closed window leaves the movie to the model's own closing; a kept one (its save question
    // was cancelled) keeps it.
    if (!::IsWindow(window) && IsOpenArrangement(movie) && !movie->pi_FrameWnd)
        CloseProjekt(movie);
    // True means that a live frame was asked to close, even if it stayed open.
    return true;
}

// --- Command updates ---

void UpdateQuickExportCommand(CCmdUI* ui) {
    if (!ui)
        return;
    const UINT id = ui->m_nID;
    if (id < QUICK_EXPORT_FIRST || id > QUICK_EXPORT_LAST) {
        ui->Enable(FALSE);
        return;
    }
    // The offset maps the menu id to the export's own id: 35327 becomes 34846 and 35403 becomes
    // 34922.
    EvaluateDocCommandCondition(ui, 17, GetCurrentArrangement(), id - QUICK_EXPORT_OFFSET);
}

int UpdateBatchCommand(CCmdUI* ui) {
    const DocumentNeighbours& n = GetDocumentNeighbours();
    const int can = n.openBatchExporter && n.canRunBatchExporter && n.canRunBatchExporter() ? 1 : 0;
    if (ui)
        ui->Enable(can);
    return can;
}

// --- The download page ---

namespace {
WebOpener g_opener = nullptr; // GUI thread only

bool SpawnOpener(const char* program, const char* address) {
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(address), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (const int error = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ); error != 0) {
        GlobalLogPrintfOwnLevel("NELK4DOC: %s cannot be started: %s\n", program, std::strerror(error));
        return false;
    }
    // The opener hands the address on and ends; it is reaped off the GUI thread.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}
} // namespace

bool IsWebAddress(const char* address) {
    if (!address)
        return false;
    const char* rest = StartsWith(address, "http://") ? address + 7 : StartsWith(address, "https://") ? address + 8 : nullptr;
    if (!rest || !*rest || *rest == '/')
        return false;
    for (const char* c = address; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch <= 0x20 || ch >= 0x7f || std::strchr("\"<>\\^`{|}", ch))
            return false;
    }
    return true;
}

bool OpenWebAddress(const char* address) {
    if (!IsWebAddress(address)) {
        // The text comes from the settings: only its printable characters reach the log.
        std::string shown;
        for (const char* c = address ? address : ""; *c && shown.size() < 200; ++c)
            shown += (static_cast<unsigned char>(*c) >= 0x20 && static_cast<unsigned char>(*c) < 0x7f) ? *c : '?';
        GlobalLogPrintfOwnLevel("NELK4DOC: \"%s\" is no web address; it is not opened\n", shown.c_str());
        return false;
    }
    const bool started = (g_opener ? g_opener : &SpawnOpener)("xdg-open", address);
    if (!started)
        GlobalLogPrintfOwnLevel("NELK4DOC: the desktop opener could not be started for %s\n", address);
    return started;
}

void SetWebOpener(WebOpener opener) {
    g_opener = opener;
}
