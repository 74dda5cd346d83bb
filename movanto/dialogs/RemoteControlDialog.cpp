/*
 * Connects dialogs with a remote control through a registry of function pointers and moves the
 * keyboard focus for its commands. Window messages go out through OfferRemoteControlInput.
 * ActOnRemoteControlCommand turns a command into ordinary dialog messages, while MoveRemoteFocus
 * works spatially on a navigation map. That map is a snapshot: BuildRemoteNavigationMap collects
 * the tab stops and links each to its neighbours by id and owner, so it has to be built again when
 * controls move. The registry and the receiver list share one lock, which is held during add and
 * remove but not during input.
 */
#include "dialogs/RemoteControlDialog.h"

#include "win32/rawinput.h"

#include <algorithm>
#include <mutex>

namespace {
std::mutex g_lock;
TRemoteControlRegistry g_registry{nullptr, nullptr, nullptr}; // set at start-up
std::vector<IRemoteControlReceiver*> g_receivers;             // GUI thread only
} // namespace

void SetRemoteControlRegistry(const TRemoteControlRegistry* registry) {
    std::lock_guard<std::mutex> g(g_lock);
    // The structure is copied, so the caller's may go away afterwards. The receivers already
    // listed stay listed.
    g_registry = registry ? *registry : TRemoteControlRegistry{nullptr, nullptr, nullptr};
}

bool RegisterRemoteControlReceiver(IRemoteControlReceiver* receiver) {
    if (!receiver)
        return false;
    std::lock_guard<std::mutex> g(g_lock);
    // Both functions must be there before add is called, so that nothing is added that could not
    // be removed again. The lock is held here and std::mutex is not recursive: add and remove must
    // not call back into the functions that take it.
    if (!g_registry.add || !g_registry.remove || !g_registry.add(receiver))
        return false;
    g_receivers.push_back(receiver);
    return true;
}

bool UnregisterRemoteControlReceiver(IRemoteControlReceiver* receiver) {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = std::find(g_receivers.begin(), g_receivers.end(), receiver);
    if (it == g_receivers.end())
        return false;
    // The entry leaves the list before the registry is asked, so the count drops even when remove
    // returns false. A second call for the same receiver stops at the search above.
    g_receivers.erase(it);
    return g_registry.remove ? g_registry.remove(receiver) : false;
}

int CountRemoteControlReceivers() {
    std::lock_guard<std::mutex> g(g_lock);
    return static_cast<int>(g_receivers.size());
}

bool OfferRemoteControlInput(const MSG& msg, bool digitsAllowed) {
    UINT message = 0;
    LPARAM param = 0;
    switch (msg.message) {
    case WM_KEYDOWN: {
        // Backspace deletes in an edit, whatever remote key it also is.
        char cls[16] = {};
        // A class name longer than 15 characters is cut to fit the buffer, which cannot turn it
        // into "Edit".
        if (msg.wParam == VK_BACK && msg.hwnd && GetClassNameA(msg.hwnd, cls, sizeof cls) &&
            _stricmp(cls, "Edit") == 0)
            return false;
        message = WM_KEYDOWN;
        param = static_cast<LPARAM>(msg.wParam);
        break;
    }
    case WM_APPCOMMAND:
        message = WM_APPCOMMAND;
        // The macro takes the high word without its device bits: a high word of 0x8005 gives
        // command 5.
        param = GET_APPCOMMAND_LPARAM(msg.lParam);
        break;
    case WM_INPUT:
        if ((msg.wParam & 0xFF) != RIM_INPUT) // input while the window is in the background is not taken
            return false;
        message = WM_INPUT;
        param = msg.lParam;
        break;
    default:
        return false;
    }
    bool (*input)(UINT, LPARAM, bool) = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The pointer is copied under the lock, so a registry set during the call below counts
        // from the next message on.
        input = g_registry.input;
    }
    // Called without the lock: the commands it hands out may make dialogs come and go.
    return input && input(message, param, digitsAllowed);
}

void ActOnRemoteControlCommand(HWND dialog, int32_t command, int32_t phase) {
    if (phase != 0 || !dialog || !IsWindow(dialog) || !IsWindowEnabled(dialog))
        return;
    HWND focus = GetFocus();
    // IsChild is false for the window itself, hence the separate comparison with the dialog.
    const bool focusInside = focus && (focus == dialog || IsChild(dialog, focus));
    if (!focusInside && GetActiveWindow() != dialog)
        return;
    switch (command) {
    case kRemoteExit:
        // Sent as the Cancel button would send it, so the dialog's own cancel handling runs. The
        // window may be gone when this returns; nothing after it uses the handle.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case kRemoteCursorLeft:
    case kRemoteCursorUp:
        // With a zero lParam, wParam is a direction: nonzero is the previous tab stop, zero the
        // next. Unlike a bare SetFocus, this message also keeps the default button's border right.
        SendMessageA(dialog, WM_NEXTDLGCTL, TRUE, FALSE);
        break;
    case kRemoteCursorRight:
    case kRemoteCursorDown:
        SendMessageA(dialog, WM_NEXTDLGCTL, FALSE, FALSE);
        break;
    case kRemoteEnter: {
        // A button is pressed; in a text or a list Enter is the dialog's default button, as Return
        // is there.
        char cls[16] = {};
        const bool entry =
            focusInside && focus != dialog && GetClassNameA(focus, cls, sizeof cls) &&
            (_stricmp(cls, "Edit") == 0 || _stricmp(cls, "ComboBox") == 0 || _stricmp(cls, "ListBox") == 0);
        if (entry) {
            const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
            // The reply carries DC_HASDEFID (0x534B) in its high word and the id in its low word:
            // 0x534B0007 means button 7. A dialog without a default button answers 0, and IDOK is
            // taken.
            const int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
            HWND button = GetDlgItem(dialog, id);
            // A disabled default button blocks the command. One that does not exist does not: the
            // command then goes out with a null handle, for dialogs that handle the id without
            // having the button.
            if (!button || IsWindowEnabled(button))
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(button));
        } else if (focusInside && focus != dialog) {
            SendMessageA(focus, BM_CLICK, 0, 0);
        }
        break;
    }
    default:
        break;
    }
}

// ---- The navigation map ----

namespace {

struct Centre {
    int32_t x, y;
};
Centre CentreOf(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool OverlapsVertically(const RECT& a, const RECT& b) {
    // The comparisons are strict, so rectangles that merely touch do not overlap: 10 to 30 and 30
    // to 50 share no row.
    return b.top < a.bottom && a.top < b.bottom;
}
bool OverlapsHorizontally(const RECT& a, const RECT& b) {
    return b.left < a.right && a.left < b.right;
}

void Take(RemoteNavigationReference* to, const RemoteButtonListEntry& c) {
    // The reference holds id and owner instead of a pointer into the vector, so it stays usable
    // when the map is copied or its storage moves.
    to->id = c.id;
    to->kind = c.kind;
    to->owner = c.owner;
}

// One pass over the other entries for the entry e; only directions still open are written.
void NeighbourPass(std::vector<RemoteButtonListEntry>& map, size_t e, int pass) {
    RemoteButtonListEntry& entry = map[e];
    const Centre ec = CentreOf(entry.rect);
    uint32_t bestAxis[4], bestDistance[4];
    bool open[4];
    for (int d = 0; d < 4; ++d) {
        bestAxis[d] = bestDistance[d] = UINT32_MAX;
        // Pass 1 starts afresh and clears old neighbours. Later passes leave alone whatever an
        // earlier pass found.
        open[d] = pass == 1 || entry.neighbours[d].id == -1;
        if (pass == 1)
            entry.neighbours[d] = RemoteNavigationReference{};
    }
    for (size_t i = 0; i < map.size(); ++i) {
        if (i == e)
            continue;
        const RemoteButtonListEntry& c = map[i];
        const Centre cc = CentreOf(c.rect);
        const int64_t ddx = int64_t(cc.x) - ec.x, ddy = int64_t(cc.y) - ec.y;
        // The squares are kept in 32 bits. Their sum fits as long as neither difference exceeds
        // 46340, since twice 46340 squared is just below 2 to the 32nd.
        const uint32_t dx2 = uint32_t(ddx * ddx), dy2 = uint32_t(ddy * ddy);
        const uint32_t d2 = dx2 + dy2;
        // The order must match the kRemoteNeighbour constants. A diagonal entry lies on two sides,
        // and one with the same centre on none.
        const bool side[4] = {cc.y<ec.y, cc.y> ec.y, cc.x<ec.x, cc.x> ec.x}; // up, down, left, right
        for (int d = 0; d < 4; ++d) {
            if (!open[d] || !side[d])
                continue;
            const bool vertical = d == kRemoteNeighbourUp || d == kRemoteNeighbourDown;
            const uint32_t along = vertical ? dy2 : dx2, across = vertical ? dx2 : dy2;
            bool fits = false;
            // A candidate must be no further along the axis and strictly nearer in all, so map
            // order can decide. Going right, take A 100 away and level, and B 80 away and 70 down,
            // both overlapping the entry's rows. B has the shorter axis distance (6400 against
            // 10000) but the longer total (11300 against 10000), so whichever comes first stays.
            if (pass == 1)
                fits = (vertical ? OverlapsHorizontally(entry.rect, c.rect)
                                 : OverlapsVertically(entry.rect, c.rect)) &&
                       along <= bestAxis[d] && d2 < bestDistance[d];
            else if (pass == 2)
                fits = across < along && d2 < bestDistance[d];
            else
                fits = d2 < bestDistance[d];
            if (fits) {
                bestAxis[d] = along;
                bestDistance[d] = d2;
                Take(&entry.neighbours[d], c);
            }
        }
    }
}

bool CanTakeFocus(HWND owner, int32_t id) {
    // The map can outlive the windows it describes, so the owner is tested and the control looked
    // up again at each use.
    if (!owner || !IsWindow(owner))
        return false;
    HWND control = GetDlgItem(owner, id);
    return control && IsWindowVisible(control) && IsWindowEnabled(control);
}

void FocusControl(HWND owner, int32_t id) {
    if (HWND control = GetDlgItem(owner, id))
        SetFocus(control);
}

// An edit's caret or a list box's selection moved inside the control; false when it cannot move.
bool InnerMove(const RemoteButtonListEntry& r, HWND control, int direction) {
    // The mask drops the fixed bit: 0x301 is still an edit.
    const int32_t kind = r.kind & 0xFF00;
    if (kind == kRemoteEntryEdit) {
        DWORD start = 0, end = 0;
        SendMessageA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Each line is stepped by its own length: the caret keeps its column on the line above
        // or below, at most that line's end.
        const LRESULT lines = SendMessageA(control, EM_GETLINECOUNT, 0, 0);
        const LRESULT total = GetWindowTextLengthA(control);
        const LRESULT line = SendMessageA(control, EM_LINEFROMCHAR, WPARAM(start), 0);
        const LRESULT column = LRESULT(start) - SendMessageA(control, EM_LINEINDEX, WPARAM(line), 0);
        // EM_LINELENGTH wants a character index, not a line number, so the line's first character
        // is found first. With column 12 and a line that starts at 40 and is 5 long, the caret
        // goes to 45.
        auto onLine = [&](LRESULT other) {
            const LRESULT first = SendMessageA(control, EM_LINEINDEX, WPARAM(other), 0);
            const LRESULT length = SendMessageA(control, EM_LINELENGTH, WPARAM(first), 0);
            return first + (column < length ? column : length);
        };
        LRESULT to = -1;
        // Left starts from the selection's start and right from its end: from 3 to 7, left gives 2
        // and right gives 8. At either end of the text, or with no line above or below, nothing is
        // set and the focus may leave the edit.
        if (direction == 0 && start >= 1)
            to = start - 1;
        else if (direction == 1 && LRESULT(end) < total)
            to = end + 1;
        else if (direction == 2 && lines > 1 && line > 0)
            to = onLine(line - 1);
        else if (direction == 3 && lines > 1 && line + 1 < lines)
            to = onLine(line + 1);
        if (to < 0)
            return false;
        SendMessageA(control, EM_SETSEL, WPARAM(to), to);
        SendMessageA(control, EM_SCROLLCARET, 0, 0);
        return true;
    }
    if (kind == kRemoteEntryListBox) {
        const LRESULT current = SendMessageA(control, LB_GETCURSEL, 0, 0);
        const LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
        LRESULT to = -1;
        // Without a selection the current index is -1: down then selects item 0 and up leaves the
        // list. An empty list fails both tests.
        if (direction == 2 && current > 0)
            to = current - 1;
        else if (direction == 3 && current < count - 1)
            to = current + 1;
        if (to < 0)
            return false;
        // LB_SETCURSEL sends the parent no LBN_SELCHANGE, so the dialog is not told of the new
        // selection.
        SendMessageA(control, LB_SETCURSEL, WPARAM(to), 0);
        SetFocus(control);
        return true;
    }
    return false;
}

} // namespace

void ComputeRemoteNeighbours(std::vector<RemoteButtonListEntry>& map) {
    for (size_t e = 0; e < map.size(); ++e) {
        if (map[e].kind & kRemoteEntryFixed)
            continue;
        NeighbourPass(map, e, 1);
        // A later pass runs only while a side is still empty, so an aligned control 300 away wins
        // over a diagonal one 50 away.
        for (int pass = 2; pass <= 3; ++pass) {
            bool missing = false;
            for (const RemoteNavigationReference& n : map[e].neighbours)
                missing = missing || n.id == -1;
            if (missing)
                NeighbourPass(map, e, pass);
        }
    }
}

const RemoteButtonListEntry* FindRemoteEntry(const std::vector<RemoteButtonListEntry>& map, int32_t id,
                                             HWND owner) {
    // -1 marks a side without a neighbour; the null result ends the walk in MoveRemoteFocus.
    if (id == -1)
        return nullptr;
    const RemoteButtonListEntry* only = nullptr;
    int matches = 0;
    for (const RemoteButtonListEntry& e : map)
        if (e.id == id) {
            if (!only)
                only = &e;
            ++matches;
        }
    // A unique id is accepted whatever its owner; the owner decides only between duplicates. The
    // pointer returned points into the map and is good until the map changes.
    if (matches <= 1)
        return only;
    for (const RemoteButtonListEntry& e : map)
        if (e.id == id && e.owner == owner)
            return &e;
    return nullptr;
}

std::vector<RemoteButtonListEntry> BuildRemoteNavigationMap(HWND dialog) {
    std::vector<RemoteButtonListEntry> map;
    if (!dialog || !IsWindow(dialog) || !IsWindowVisible(dialog))
        return map;
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND c = first; c;) {
        const int32_t id = GetDlgCtrlID(c);
        // An id of -1 cannot be entered, because the map uses it for "none".
        if (id != -1 && IsWindowVisible(c)) {
            RemoteButtonListEntry e;
            e.id = id;
            char cls[32] = {};
            GetClassNameA(c, cls, sizeof cls);
            e.kind = _stricmp(cls, "Edit") == 0      ? kRemoteEntryEdit
                     : _stricmp(cls, "ListBox") == 0 ? kRemoteEntryListBox
                                                     : 0;
            e.owner = dialog;
            // The alternative is at first the control itself, so it offers no second choice until
            // someone sets another.
            e.alternative = {id, 0, dialog};
            GetWindowRect(c, &e.rect);
            map.push_back(e);
        }
        c = GetNextDlgTabItem(dialog, c, FALSE);
        // The tab order is a ring, so meeting the first control again is the normal end. The limit
        // bounds the map's size.
        if (c == first || map.size() > 4096)
            break;
    }
    ComputeRemoteNeighbours(map);
    return map;
}

int32_t MoveRemoteFocus(const std::vector<RemoteButtonListEntry>& map, int direction) {
    // Directions count left, right, up, down, but neighbours are stored up, down, left, right:
    // direction 0 reads index 2.
    static constexpr int kNeighbourOf[] = {kRemoteNeighbourLeft, kRemoteNeighbourRight, kRemoteNeighbourUp,
                                           kRemoteNeighbourDown};
    if (direction < 0 || direction > 3)
        return -1;
    HWND focus = GetFocus();
    if (!focus)
        return -1;
    const RemoteButtonListEntry* r = FindRemoteEntry(map, GetDlgCtrlID(focus), GetParent(focus));
    if (!r)
        return -1;
    // A caret or selection that moved also gives -1, as the focus stayed where it was.
    if (InnerMove(*r, focus, direction))
        return -1;
    // Each step goes strictly further in the direction, so the walk ends.
    for (size_t steps = 0; steps <= map.size(); ++steps) {
        const RemoteNavigationReference& n = r->neighbours[kNeighbourOf[direction]];
        const RemoteButtonListEntry* next = FindRemoteEntry(map, n.id, n.owner);
        if (!next)
            return -1;
        const int32_t kind = next->kind & 0xFF00;
        int32_t taken = -1;
        // The alternative is tried for plain controls alone, not for edits and list boxes.
        if (CanTakeFocus(next->owner, next->id))
            taken = next->id;
        else if (kind == 0 && CanTakeFocus(next->alternative.owner, next->alternative.id))
            taken = next->alternative.id;
        if (taken != -1) {
            HWND owner = taken == next->id ? next->owner : next->alternative.owner;
            FocusControl(owner, taken);
            if (kind == kRemoteEntryListBox) {
                HWND list = GetDlgItem(owner, taken);
                // A list entered from below starts at its last item, otherwise at its first: with
                // 5 items, up selects index 4. An empty list gives -1, which clears the selection.
                SendMessageA(list, LB_SETCURSEL,
                             direction == 2 ? WPARAM(SendMessageA(list, LB_GETCOUNT, 0, 0) - 1) : 0, 0);
            }
            // Posted, not sent, so the owner handles it after this function has returned.
            PostMessageA(owner, WM_REMOTE_FOCUS_MOVED, WPARAM(taken), 0);
            return taken;
        }
        // A neighbour that cannot take the focus is stepped over, and the search goes on from its
        // place.
        r = next;
    }
    return -1;
}

int32_t SetRemoteInitialFocus(HWND dialog, const std::vector<RemoteButtonListEntry>& map,
                              int32_t lastFocusId) {
    if (!dialog || !IsWindow(dialog))
        return -1;
    // Ids must be above 0, which rules out the 0 of a dialog that remembers no control yet.
    for (int32_t id : {lastFocusId, int32_t(IDOK), int32_t(IDCANCEL)})
        if (id > 0 && CanTakeFocus(dialog, id)) {
            FocusControl(dialog, id);
            return id;
        }
    const RemoteButtonListEntry* best = nullptr;
    // The left edge decides before the top: an entry at left 20, top 200 comes before one at left
    // 40, top 10.
    for (const RemoteButtonListEntry& e : map)
        if (e.owner && IsWindow(e.owner) &&
            (!best || e.rect.left < best->rect.left ||
             (e.rect.left == best->rect.left && e.rect.top < best->rect.top)))
            best = &e;
    if (!best)
        return -1;
    FocusControl(best->owner, best->id);
    return best->id;
}

bool EndOpenRemoteMenu() {
    static HMODULE user = nullptr; // GUI thread only
    if (!user)
        user = LoadLibraryA("USER32.DLL");
    using EndMenuFunction = BOOL(WINAPI*)();
    // If the function is not found the result is false, and the caller treats Exit as the dialog's
    // Cancel.
    auto endMenu = user ? reinterpret_cast<EndMenuFunction>(GetProcAddress(user, "EndMenu")) : nullptr;
    return endMenu && endMenu();
}
