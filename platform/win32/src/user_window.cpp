// Creating and destroying windows, and what a window holds: long values, text, properties.
#include "user_internal.h"

#include "present_internal.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <unordered_set>

namespace win32::user {
namespace {

// Creates and destroys windows and serves what is stored in them: styles, extra bytes, text,
// properties and their place in the tree. Creation links a hidden Window first, then sends the
// creation messages; destruction sends its messages down the tree and ends in Cleanup, which frees
// the handle and retires the object. The tree is read and changed under the user lock, but the
// lock is released before most messages, hooks and callbacks. Since a handler may destroy a
// window, code keeps its HWND and looks it up again after each such call. A window's own thread
// has lock-free paths for extra values and properties.
int g_cascade = 0;

// Tells each ancestor in turn about the same child, with unchanged parameters. A button in a panel
// in a top-level window is reported to the panel, then to the top-level window. The climb ends at
// a window that is not WS_CHILD, that has WS_EX_NOPARENTNOTIFY, or whose parent is a root.
void NotifyParents(Window* w, UINT event) {
    HWND child = w->handle;
    WPARAM wParam = MAKEWPARAM(event, static_cast<WORD>(w->id));
    for (Window* cur = w; cur && (cur->style & WS_CHILD) && !(cur->exStyle & WS_EX_NOPARENTNOTIFY);) {
        Window* p = cur->parent;
        if (!p || p->isDesktop)
            break;
        HWND ph = p->handle;
        SendMessageA(ph, WM_PARENTNOTIFY, wParam, reinterpret_cast<LPARAM>(child));
        Lock l(UserLock());
        // The parent's handler may have destroyed it, so the climb goes on from its handle and
        // ends if that is gone.
        cur = Lookup(ph);
    }
}

// Last step of a window's life, after its messages. Must run on the window's own thread, since
// timers, caret and queued messages are removed from the current queue. w may be deleted on
// return.
void Cleanup(Window* w) {
    ThreadQueue& q = CurrentQueue();
    HWND h = w->handle;
    RemoveWindowTimers(q, h);
    DestroyCaretOf(q, h);
    PurgeWindowMessages(q, h);
    ForgetWindowInput(h);
    OnWindowDestroyed(h);
    if (w->ownDC) {
        DeleteWindowSurfaceDC(w->ownDC);
        w->ownDC = nullptr;
    }
    // Worked out while w is still linked: IsTopLevel reads the parent, which UnlinkWindow is about
    // to take away.
    bool top = IsTopLevel(w) && !w->messageOnly;
    // A child window uses its menu argument as an id, so it has no menu to destroy.
    HMENU menu = (w->style & WS_CHILD) ? nullptr : w->menu;
    HMENU sysMenu = w->systemMenu;
    {
        Lock l(UserLock());
        // Has to come before PublishDirectProc, which then withdraws the window's direct
        // procedure; that in turn must come before FreeHandle, because it acts only while the
        // handle still matches its slot.
        w->destroyed = true;
        PublishDirectProc(w);
        // Children still linked, such as those of other threads that were not destroyed, must not
        // keep a pointer to a dead parent.
        for (Window* c : w->children)
            c->parent = nullptr;
        w->children.clear();
        if (w->parent)
            UnlinkWindow(w);
        // Windows it owned (of other threads) lose their owner.
        for (Window* o : Desktop()->children)
            if (o->owner == w)
                o->owner = nullptr;
        if (w->cls)
            w->cls->windows--;
        // From here Lookup of h gives null, which is how callers further up the stack notice that
        // the window is gone.
        FreeHandle(h);
    }
    if (menu)
        DestroyMenuOfWindow(menu);
    if (sysMenu)
        DestroyMenuOfWindow(sysMenu);
    if (top)
        HostDestroyed(h);
    // Deletes w at once when no dispatch is open on this thread; otherwise it is parked until
    // FreeRetired, as frames further up may still hold the pointer.
    RetireWindow(w);
}

// WM_DESTROY goes to the window before its children, WM_NCDESTROY after them.
void DestroyTree(HWND hwnd) {
    Window* w = Lookup(hwnd);
    // The flag is set before the first message, so a handler that destroys the same window again
    // does not start a second round.
    if (!w || w->destroying)
        return;
    w->destroying = true;
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // Handles are copied, not pointers: a child's handler may destroy its siblings, and a stale
    // handle is then simply not found.
    std::vector<std::pair<HWND, DWORD>> children;
    {
        Lock l(UserLock());
        // The WM_DESTROY handler has run, so w may be stale and is looked up anew.
        if ((w = Lookup(hwnd)) == nullptr)
            return;
        for (Window* c : w->children)
            children.push_back({c->handle, c->threadId});
    }
    for (auto& [child, tid] : children) {
        if (tid == CurrentThreadId())
            DestroyTree(child);
        else {
            // A child of another thread is destroyed by its own thread.
            LRESULT ignored;
            RunOnOwnerThread(
                child, [c = child] { return static_cast<LRESULT>(DestroyWindow(c)); }, &ignored);
        }
    }
    if (!Lookup(hwnd))
        return;
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = Lookup(hwnd)) != nullptr)
        Cleanup(w);
}

// Replaces CW_USEDEFAULT and turns negative sizes into 0. Only x and cx are tested: a default x
// also overwrites y, and a default cx overwrites cy. Child and popup windows get 0 for both.
void DefaultPosition(DWORD style, Window* parent, int& x, int& y, int& cx, int& cy) {
    bool overlapped = !(style & (WS_CHILD | WS_POPUP));
    if (x == CW_USEDEFAULT) {
        if (overlapped) {
            int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            // With a caption of 19 and a frame of 4 the step is 23: successive windows start at 0,
            // 23, 46 and so on to 161, then at 0 again. The counter moves only when an overlapped
            // window asks for a default position.
            x = y = step * (g_cascade++ % 8);
        } else {
            x = y = 0;
        }
    }
    if (cx == CW_USEDEFAULT) {
        if (overlapped) {
            RECT p = parent->client;
            // Three quarters of the parent's client area: 1920 by 1080 gives 1440 by 810.
            cx = (p.right - p.left) * 3 / 4;
            cy = (p.bottom - p.top) * 3 / 4;
        } else {
            cx = cy = 0;
        }
    }
    if (cx < 0)
        cx = 0;
    if (cy < 0)
        cy = 0;
}

// A null wanted text matches any window; an empty string matches only a window without text.
bool MatchesText(const std::string& have, LPCSTR want) {
    return !want || EqualNoCase(have, want);
}

// A class may be given as a name or as an atom in the pointer's low word; the atom is compared as
// a number and never read as a string.
bool MatchesClass(const Window* w, LPCSTR cls) {
    if (!cls)
        return true;
    if (!w->cls)
        return false;
    if (IS_INTRESOURCE(cls))
        return w->cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(cls));
    return EqualNoCase(w->cls->name, cls);
}

// Gives atoms and strings one key space: an atom with a name becomes that name, so either form
// finds the same property. An atom without a name becomes "#" and its number, such as "#123".
std::string PropKey(LPCSTR name) {
    if (IS_INTRESOURCE(name)) {
        ATOM a = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        std::string n = AtomName(a);
        if (!n.empty())
            return n;
        return "#" + std::to_string(a);
    }
    return name;
}

// ---- Properties ----

// The names of properties, each kept once for the process (tables point at them).
const std::string* PropName(std::string_view name) {
    static std::unordered_set<std::string> names; // under the lock; nodes never move
    return &*names.emplace(name).first;
}

// A writer's change of the table: readers that overlap it read again.
struct PropChange {
    explicit PropChange(PropTable& t) : table(t) {
        // The count is odd while a change is under way and even otherwise, going for example from
        // 6 to 7 to 8. Writers hold the lock, so a plain load and store is enough. The fence keeps
        // the table's stores from being seen before the odd count.
        table.changes.store(table.changes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    ~PropChange() {
        // The release store makes the finished table visible to a reader that sees the new even
        // count.
        table.changes.store(table.changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    PropTable& table;
};

// Caller holds the lock.
HANDLE FindPropLocked(const PropTable& t, std::string_view key) {
    // The fixed slots come first, then the overflow list. Null means not found, and also a
    // property whose value is null.
    for (const auto& slot : t.slots)
        if (const std::string* n = slot.name.load(std::memory_order_relaxed); n && EqualNoCase(*n, key))
            return slot.value.load(std::memory_order_relaxed);
    for (const auto& p : t.more)
        if (EqualNoCase(*p.first, key))
            return p.second;
    return nullptr;
}

// Whether the kept name is key, letters of either case alike: the exact spelling is tried first,
// without measuring key (the usual case: a window's code asks with the name it set).
bool PropNameIs(const std::string& name, const char* key) {
    const char* n = name.c_str();
    size_t i = 0;
    // Stops at the first difference or at the end of the kept name; if both characters are equal
    // there, both strings ended and the match is exact.
    while (n[i] && n[i] == key[i])
        ++i;
    if (n[i] == key[i])
        return true;
    // Rejects most other names on one character, before the full comparison has to measure key.
    if (std::tolower(static_cast<unsigned char>(n[i])) != std::tolower(static_cast<unsigned char>(key[i])))
        return false;
    return EqualNoCase(name, key);
}

// The window's own thread, without the lock: false when the answer needs the lock (a writer was
// busy, or the table has more than its slots).
bool FindPropUnlocked(const PropTable& t, const char* key, HANDLE* value) {
    // Bounded, so a busy writer cannot hold the reader here; after four spoiled tries the caller
    // takes the lock.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t before = t.changes.load(std::memory_order_acquire);
        // Odd: a writer is in the middle of a change.
        if (before & 1)
            continue;
        HANDLE found = nullptr;
        bool hit = false;
        for (const auto& slot : t.slots) {
            const std::string* n = slot.name.load(std::memory_order_relaxed);
            if (n && PropNameIs(*n, key)) {
                found = slot.value.load(std::memory_order_relaxed);
                hit = true;
                break;
            }
        }
        const bool more = t.hasMore.load(std::memory_order_relaxed);
        // Keeps the reads above from sliding past the second look at the count. If the count
        // moved, name and value may come from different states, and the result is dropped.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (t.changes.load(std::memory_order_relaxed) != before)
            continue;
        // A miss in the slots is final only when nothing has overflowed. The overflow list is a
        // plain vector, which may move under a writer, so it is not read here.
        if (!hit && more)
            return false;
        *value = found;
        return true;
    }
    return false;
}

// Caller holds the lock.
void StoreProp(PropTable& t, const std::string& key, HANDLE data) {
    // Lives to the end of the function, so the count becomes even again on each of the returns
    // below.
    PropChange change(t);
    for (auto& slot : t.slots)
        if (const std::string* n = slot.name.load(std::memory_order_relaxed); n && EqualNoCase(*n, key)) {
            slot.value.store(data, std::memory_order_relaxed);
            return;
        }
    for (auto& p : t.more)
        if (EqualNoCase(*p.first, key)) {
            p.second = data;
            return;
        }
    // Reached only for a new property; replacing a value needs no name to be kept.
    const std::string* name = PropName(key);
    for (auto& slot : t.slots)
        if (!slot.name.load(std::memory_order_relaxed)) {
            slot.value.store(data, std::memory_order_relaxed);
            slot.name.store(name, std::memory_order_relaxed);
            return;
        }
    // All slots are taken. From now on a lock-free search that misses the slots has to go through
    // the lock.
    t.more.emplace_back(name, data);
    t.hasMore.store(true, std::memory_order_relaxed);
}

// Caller holds the lock.
HANDLE TakeProp(PropTable& t, const std::string& key) {
    PropChange change(t);
    for (auto& slot : t.slots)
        if (const std::string* n = slot.name.load(std::memory_order_relaxed); n && EqualNoCase(*n, key)) {
            // Frees the slot for the next new property; entries in the overflow list are not moved
            // into it.
            slot.name.store(nullptr, std::memory_order_relaxed);
            return slot.value.exchange(nullptr, std::memory_order_relaxed);
        }
    for (auto it = t.more.begin(); it != t.more.end(); ++it)
        if (EqualNoCase(*it->first, key)) {
            HANDLE h = it->second;
            t.more.erase(it);
            // Once the last overflow entry is gone, lock-free misses are final again.
            t.hasMore.store(!t.more.empty(), std::memory_order_relaxed);
            return h;
        }
    return nullptr;
}

// Caller holds the lock.
std::vector<std::pair<const std::string*, HANDLE>> PropList(const PropTable& t) {
    std::vector<std::pair<const std::string*, HANDLE>> out;
    for (const auto& slot : t.slots)
        if (const std::string* n = slot.name.load(std::memory_order_relaxed))
            out.emplace_back(n, slot.value.load(std::memory_order_relaxed));
    out.insert(out.end(), t.more.begin(), t.more.end());
    return out;
}

// An aligned extra value as one whole (the extra bytes are allocated aligned).
std::atomic_ref<LONG_PTR> ExtraValue(Window* w, int index) {
    // The caller must have checked that index is a multiple of the value's size and that the whole
    // value lies within extra.
    return std::atomic_ref<LONG_PTR>(*reinterpret_cast<LONG_PTR*>(w->extra.data() + index));
}

// Checks the end of the value as well as its start: with 16 extra bytes, an 8-byte value fits at
// index 8 but not at 12, which would end at 20. Negative indexes are refused before the cast makes
// them huge.
bool CheckExtra(const Window* w, int index, size_t size) {
    if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    return true;
}

// Parents come before their children, and siblings keep their order. The caller holds the lock,
// because the live child lists are walked.
void CollectChildren(Window* w, std::vector<HWND>& out) {
    for (Window* c : w->children) {
        out.push_back(c->handle);
        CollectChildren(c, out);
    }
}

} // namespace

// The part of DefWindowProc that belongs to this file.
bool DefWindowCore(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // False means the message is not handled here and *result was not set. A handled message gives
    // true even when its window is gone.
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The name can be an integer resource rather than a pointer to text; that is not copied.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            Lock l(UserLock());
            if (Window* w = Lookup(hwnd))
                w->text = cs->lpszName;
        }
        *result = TRUE;
        return true;
    }
    case WM_SETTEXT: {
        bool top = false;
        bool caption = false;
        {
            // The lock covers only the store and the two flags; redrawing and telling the host
            // come after it is released.
            Lock l(UserLock());
            Window* w = Lookup(hwnd);
            if (!w) {
                *result = FALSE;
                return true;
            }
            w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            top = IsTopLevel(w) && !w->messageOnly;
            // WS_CAPTION is made of two bits, so both must be present; a window with only
            // WS_BORDER has no caption to redraw.
            caption = (w->style & WS_CAPTION) == WS_CAPTION;
        }
        if (caption)
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        if (top)
            HostText(hwnd);
        *result = TRUE;
        return true;
    }
    case WM_GETTEXT: {
        *result = 0;
        auto* buf = reinterpret_cast<char*>(lParam);
        // wParam counts the terminating zero: 5 for the text "Hello" yields "Hell" and a result of
        // 4. It is capped at INT_MAX because the callee takes an int.
        if (!buf || wParam == 0)
            return true;
        *result = static_cast<LRESULT>(InternalGetWindowTextA(hwnd, buf, static_cast<int>(
                                           std::min<WPARAM>(wParam, static_cast<WPARAM>(INT_MAX)))));
        return true;
    }
    case WM_GETTEXTLENGTH: {
        Lock l(UserLock());
        Window* w = Lookup(hwnd);
        *result = w ? static_cast<LRESULT>(w->text.size()) : 0;
        return true;
    }
    default:
        return false;
    }
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
    // Several handlers run during creation and may destroy the new window; while a dispatch is
    // open, RetireWindow parks the object instead of deleting it.
    DispatchScope scope;
    auto cls = FindClass(className, instance);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    ThreadQueue& q = CurrentQueue();
    auto* w = new Window();
    {
        Lock l(UserLock());
        Window* parentW = nullptr;
        Window* ownerW = nullptr;
        // Message-only windows hang under their own root, apart from the desktop's children, so
        // EnumWindows does not list them.
        if (parent == HWND_MESSAGE) {
            parentW = MessageRoot();
            w->messageOnly = true;
        } else if (parent) {
            Window* p = LookupOrFail(parent);
            if (!p) {
                delete w;
                return nullptr;
            }
            if (style & WS_CHILD) {
                parentW = p;
            } else {
                parentW = Desktop();
                // Only a top-level window can be an owner. A popup made with a combo box as parent
                // is owned by the dialog around it, and the combo box is kept as its creator,
                // which DestroyWindow uses to order the destruction.
                ownerW = p->isDesktop ? nullptr : TopLevelOf(p);
                if (p->style & WS_CHILD)
                    w->creator = p->handle;
            }
        } else {
            // A pure child needs a parent. With WS_POPUP set as well it passes and goes under the
            // desktop.
            if ((style & (WS_CHILD | WS_POPUP)) == WS_CHILD) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                delete w;
                return nullptr;
            }
            parentW = Desktop();
        }
        if (!(style & (WS_CHILD | WS_POPUP)))
            style |= WS_CLIPSIBLINGS | WS_CAPTION; // overlapped windows always have a caption
        if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
            exStyle |= WS_EX_WINDOWEDGE;
        DefaultPosition(style, parentW, x, y, width, height);

        // These fields are filled before AllocHandle, which publishes the handle with the thread
        // and procedure it finds in w.
        w->threadId = CurrentThreadId();
        w->queue = CurrentQueuePtr();
        w->cls = cls;
        w->proc = cls->proc;
        w->style = style & ~WS_VISIBLE; // shown at the end
        w->exStyle = exStyle;
        w->instance = instance;
        w->owner = ownerW;
        w->window = MakeRect(x, y, x + width, y + height);
        w->client = w->window;
        w->normalRect = w->window;
        // One argument with two meanings: a child's id, or the menu of any other window.
        if (style & WS_CHILD)
            w->id = reinterpret_cast<UINT_PTR>(menuOrId);
        else
            w->menu = menuOrId;
        w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
        // Fails when the handle table has no slot left. Nothing is linked or counted yet, so
        // deleting w undoes it all.
        if (!AllocHandle(w)) {
            delete w;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Taken back in Cleanup, so the count follows the living windows of the class.
        cls->windows++;
        LinkWindow(parentW, w, (exStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_TOP);
    }
    HWND hwnd = w->handle;

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent == HWND_MESSAGE ? nullptr : parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    // Handlers see the style as adjusted above and still with WS_VISIBLE, which w->style lacks
    // until the window is shown.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    // Undoes a creation that was refused early. A hook's veto comes before any message to the
    // window, so no WM_NCDESTROY is sent; a refused WM_NCCREATE gets one. The handler may destroy
    // the window itself, hence the second lookup.
    auto fail = [&](bool sendNcDestroy) -> HWND {
        if (Lookup(hwnd)) {
            if (sendNcDestroy)
                SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
            if (Window* dead = Lookup(hwnd))
                Cleanup(dead);
        }
        return nullptr;
    };

    if (HasHooks(q, WH_CBT)) {
        CBT_CREATEWNDA cbt{&cs, HWND_TOP};
        if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)))
            return fail(false);
        if (!Lookup(hwnd))
            return nullptr;
        Lock l(UserLock());
        // A hook may have changed cs, so place and size are taken from it again, negative sizes as
        // 0. The other fields are not copied back into the window.
        w->window = MakeRect(cs.x, cs.y, cs.x + std::max(0, cs.cx), cs.y + std::max(0, cs.cy));
        w->client = w->window;
        w->normalRect = w->window;
    }

    // Windows with a sizing frame and overlapped windows are held to the track limits; plain
    // popups and children keep the size asked for.
    if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
        MINMAXINFO mmi;
        GetMinMaxInfo(hwnd, &mmi);
        Lock l(UserLock());
        int cx = w->window.right - w->window.left, cy = w->window.bottom - w->window.top;
        // The minimum is applied last and wins over a smaller maximum: a width of 50 with limits
        // 112 and 1932 becomes 112.
        cx = std::max(static_cast<int>(mmi.ptMinTrackSize.x),
                      std::min(cx, static_cast<int>(mmi.ptMaxTrackSize.x)));
        cy = std::max(static_cast<int>(mmi.ptMinTrackSize.y),
                      std::min(cy, static_cast<int>(mmi.ptMaxTrackSize.y)));
        if (cx >= 0 && cy >= 0) {
            w->window.right = w->window.left + cx;
            w->window.bottom = w->window.top + cy;
            w->client = w->window;
            w->normalRect = w->window;
        }
    }

    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
        return fail(true);
    if (!Lookup(hwnd))
        return nullptr;
    w->created = true;

    // Starts as the whole window rectangle; the handler shrinks it to the client area.
    RECT rc = w->window;
    SendMessageA(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    if (!Lookup(hwnd))
        return nullptr;
    {
        Lock l(UserLock());
        // Cuts the handler's answer to the window's edges and keeps it from being inverted: for a
        // window from 0 to 100, an answer of -10 to 130 becomes 0 to 100.
        rc.left = std::max(rc.left, w->window.left);
        rc.top = std::max(rc.top, w->window.top);
        rc.right = std::max(rc.left, std::min(rc.right, w->window.right));
        rc.bottom = std::max(rc.top, std::min(rc.bottom, w->window.bottom));
        w->client = rc;
    }
    SurfaceSizeChanged(w); // the surface itself is made when first drawn into

    // Unlike a refused WM_NCCREATE, -1 here goes through DestroyWindow, so the window gets the
    // full run of destruction messages.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Lookup(hwnd))
            DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Lookup(hwnd))
        return nullptr;

    // WM_MOVE carries the client origin in the parent's client coordinates.
    RECT client;
    {
        Lock l(UserLock());
        client = w->client;
    }
    POINT origin{client.left, client.top};
    SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
    if (!Lookup(hwnd))
        return nullptr;
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (!Lookup(hwnd))
        return nullptr;

    if (style & WS_CHILD)
        NotifyParents(w, WM_CREATE);
    if (!Lookup(hwnd))
        return nullptr;
    // The host learns of the window only now, once the creation messages are through and its size
    // is settled. Children and message-only windows are not reported.
    if (IsTopLevel(w) && !w->messageOnly)
        HostCreated(w);

    // Tests the style asked for, since w->style was stored without WS_VISIBLE. Maximized wins over
    // minimized, and WS_EX_NOACTIVATE replaces either for a window that is not a child.
    if (style & WS_VISIBLE) {
        int cmd = SW_SHOW;
        if (style & WS_MAXIMIZE)
            cmd = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            cmd = SW_SHOWMINIMIZED;
        if ((style & WS_CHILD) == 0 && (exStyle & WS_EX_NOACTIVATE))
            cmd = SW_SHOWNOACTIVATE;
        ShowWindow(hwnd, cmd);
    }
    // Showing sends messages too, so the window may already be gone again.
    return Lookup(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    DispatchScope scope;
    Window* w;
    {
        Lock l(UserLock());
        w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        // Only the owning thread may destroy a window, because Cleanup works on the current
        // thread's queue.
        if (w->isDesktop || w->threadId != CurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // Called again from a handler of the destruction already under way: reported as success, with
    // nothing more to do.
    if (w->destroying)
        return TRUE;
    // A hook that answers non-zero keeps the window alive.
    if (HasHooks(CurrentQueue(), WH_CBT) &&
        CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0))
        return FALSE;
    if (!Lookup(hwnd))
        return TRUE;
    if (w->style & WS_CHILD)
        NotifyParents(w, WM_DESTROY);
    if (!Lookup(hwnd))
        return TRUE;
    // Hidden before any WM_DESTROY, while its procedure still has its state.
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    if (!Lookup(hwnd))
        return TRUE;
    OnWindowHidden(w);
    // Owned windows go first, but for those a child of this window made: they go with their
    // maker, whose state (a combo box's items) lives in them until its own WM_DESTROY.
    std::vector<HWND> owned, ofChildren;
    {
        Lock l(UserLock());
        for (Window* o : Desktop()->children) {
            // Owned windows of other threads are left alone; Cleanup only clears their owner.
            if (o->owner != w || o->threadId != CurrentThreadId())
                continue;
            Window* maker = o->creator ? Lookup(o->creator) : nullptr;
            bool mine = false;
            // Climbs from the maker through WS_CHILD windows to see whether it sits under w. For a
            // combo box in a dialog, the drop-down list is owned by the dialog but made by the
            // combo box, so it lands in ofChildren and is still there when the combo box gets its
            // WM_DESTROY.
            for (Window* c = maker; c && (c->style & WS_CHILD); c = c->parent)
                if (c->parent == w) {
                    mine = true;
                    break;
                }
            (mine ? ofChildren : owned).push_back(o->handle);
        }
    }
    for (HWND o : owned)
        DestroyWindow(o);
    DestroyTree(hwnd);
    // What a maker left behind goes now.
    for (HWND o : ofChildren)
        if (IsWindow(o))
            DestroyWindow(o);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    // A window of the calling thread is freed by this thread alone: asked without the lock.
    if (Window* w = LookupOwnedFast(hwnd))
        return w->destroyed.load(std::memory_order_relaxed) ? FALSE : TRUE;
    Lock l(UserLock());
    return Lookup(hwnd) ? TRUE : FALSE;
}

// A window is not its own child, and a popup ends the climb even if its parent pointer leads to
// the window asked about.
BOOL IsChild(HWND parent, HWND hwnd) {
    Lock l(UserLock());
    Window* p = Lookup(parent);
    Window* w = Lookup(hwnd);
    if (!p || !w)
        return FALSE;
    // Only the chain of WS_CHILD windows counts.
    for (Window* c = w; c && (c->style & WS_CHILD); c = c->parent)
        if (c->parent == p)
            return TRUE;
    return FALSE;
}

// The window and its ancestors up to the desktop must have WS_VISIBLE; message-only windows are
// never visible, as their chain ends at the other root.
BOOL IsWindowVisible(HWND hwnd) {
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    return w && IsVisibleChain(w) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    LRESULT forwarded;
    // Enabling sends messages and may move the focus, so it runs on the window's thread; when
    // forwarded, that thread's answer is returned.
    if (RunOnOwnerThread(
            hwnd, [=] { return static_cast<LRESULT>(EnableWindow(hwnd, enable)); }, &forwarded))
        return static_cast<BOOL>(forwarded);
    bool wasDisabled;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Already in the state asked for, so no message is sent: enabling an enabled window
        // compares false with false and returns FALSE. The result is the earlier disabled state,
        // not success.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (!enable) {
        // Capture and modal states end first, then the focus leaves the window or its descendant,
        // and only then does WM_ENABLE report the change.
        SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
        HWND focus = FocusWindow();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
    }
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Windows here belong to this process, so the process id is the current one. For a bad handle
// *processId is left as it was.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = GetCurrentProcessId();
    return w->threadId;
}

// ---------------------------------------------------------------------------------------------
// The tree.

HWND GetDesktopWindow() {
    return Desktop()->handle;
}

// The parent for a child, the owner for a popup, and null for an overlapped window even if it has
// an owner. WS_CHILD is tested first, so it decides when both bits are set.
HWND GetParent(HWND hwnd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent && !w->parent->isDesktop ? w->parent->handle : nullptr;
    if (w->style & WS_POPUP)
        return w->owner ? w->owner->handle : nullptr;
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || w->isDesktop)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        // Unlike GetParent, this gives the desktop for a top-level window and ignores owners.
        return w->parent ? w->parent->handle : nullptr;
    case GA_ROOT:
        return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        Window* r = TopLevelOf(w);
        // Goes on from owner to owner: for a message box owned by a dialog that is owned by a main
        // window, the result is the main window.
        while (r->owner)
            r = TopLevelOf(r->owner);
        return r->handle;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    // These commands need no siblings, so they are answered before the parent test below, which
    // ends the call for a root.
    switch (cmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front()->handle;
    case GW_OWNER:
        return w->owner ? w->owner->handle : nullptr;
    case GW_ENABLEDPOPUP:
        for (Window* o : Desktop()->children)
            if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED))
                return o->handle;
        return nullptr;
    default:
        break;
    }
    if (!w->parent)
        return nullptr;
    auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    if (it == sib.end())
        return nullptr;
    switch (cmd) {
    case GW_HWNDFIRST:
        return sib.front()->handle;
    case GW_HWNDLAST:
        return sib.back()->handle;
    case GW_HWNDNEXT:
        return (it + 1) == sib.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV:
        return it == sib.begin() ? nullptr : (*(it - 1))->handle;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

namespace win32 {

// Like IsVisibleChain, but a window still mapped counts as shown even if its WS_VISIBLE bit was
// taken away.
bool IsShownOnScreen(HWND hwnd) {
    Lock l(UserLock());
    const Window* w = Lookup(hwnd);
    for (; w && !w->isDesktop; w = w->parent)
        if (!(w->style & WS_VISIBLE) && !w->mapped)
            return false;
    return w && w == Desktop();
}

int GetChildWindowIds(HWND parent, int* ids, int capacity) {
    Lock l(UserLock());
    Window* p = LookupOrFail(parent);
    if (!p)
        return -1;
    int walked = 0;
    for (Window* c : p->children) {
        // A child being destroyed answers id 0 and ends the GW_HWNDNEXT walk (a linked child's
        // handle is valid: it is freed together with the unlinking).
        bool alive = !c->destroyed.load(std::memory_order_relaxed);
        // Counting goes on past capacity, so a caller can see that its array was too small: five
        // living children with room for three write three ids and return 5. A null ids only
        // counts.
        if (walked < capacity && ids)
            ids[walked] = alive && (c->style & WS_CHILD) ? static_cast<int>(c->id) : 0;
        ++walked;
        if (!alive)
            break;
    }
    return walked;
}

} // namespace win32

HWND GetNextWindow(HWND hwnd, UINT cmd) {
    return GetWindow(hwnd, cmd);
}

HWND GetTopWindow(HWND hwnd) {
    Lock l(UserLock());
    // A null handle asks for the topmost of the desktop's children.
    Window* w = hwnd ? LookupOrFail(hwnd) : Desktop();
    if (!w || w->children.empty())
        return nullptr;
    return w->children.front()->handle;
}

HWND GetLastActivePopup(HWND hwnd) {
    HWND active = ActiveWindow();
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    Window* a = Lookup(active);
    // Follows the active window's owners upwards; only if hwnd is among them is the active window
    // the answer, otherwise hwnd itself.
    for (Window* o = a ? a->owner : nullptr; o; o = o->owner)
        if (o == w)
            return active;
    return hwnd;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The callback may create and destroy windows, so it runs over a copy and without the lock.
    // Windows destroyed meanwhile are skipped, new ones are not seen.
    std::vector<HWND> list;
    {
        Lock l(UserLock());
        for (Window* w : Desktop()->children)
            list.push_back(w->handle);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> list;
    {
        Lock l(UserLock());
        Window* p = parent ? LookupOrFail(parent) : Desktop();
        if (!p)
            return FALSE;
        // Takes in the whole subtree, not just direct children, in the order parent before child.
        CollectChildren(p, list);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<HWND> list;
    {
        Lock l(UserLock());
        for (Window* w : Desktop()->children)
            if (w->threadId == threadId)
                list.push_back(w->handle);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    Lock l(UserLock());
    Window* p;
    if (parent == HWND_MESSAGE)
        p = MessageRoot();
    else
        p = parent ? LookupOrFail(parent) : Desktop();
    if (!p)
        return nullptr;
    // The search begins after childAfter. If that is not a direct child of p, the start is never
    // reached and the result is "not found".
    bool started = childAfter == nullptr;
    for (Window* c : p->children) {
        if (!started) {
            started = c->handle == childAfter;
            continue;
        }
        if (MatchesClass(c, className) && MatchesText(c->text, windowName))
            return c->handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    return FindWindowExA(nullptr, nullptr, className, windowName);
}

int GetDlgCtrlID(HWND hwnd) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// ---------------------------------------------------------------------------------------------
// Long values.

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    // A window's own thread reads its extra values without the lock (classes keep their state
    // there and read it on every message); writers hold the lock and store whole values.
    if (index >= 0 && index % sizeof(LONG_PTR) == 0) {
        // The destroyed test and the bounds test must both pass; otherwise the locked path below
        // gives the error.
        if (Window* w = LookupOwnedFast(hwnd);
            w && !w->destroyed.load(std::memory_order_relaxed) && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
            return ExtraValue(w, index).load(std::memory_order_relaxed);
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    if (index >= 0) {
        if (!CheckExtra(w, index, sizeof(LONG_PTR)))
            return 0;
        LONG_PTR v;
        // Copied bytewise, because an index that is not a multiple of eight is allowed here.
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc.load());
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        if (w->style & WS_CHILD)
            return reinterpret_cast<LONG_PTR>(w->parent && !w->parent->isDesktop ? w->parent->handle
                                                                                 : nullptr);
        return reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
    case GWLP_ID:
        return static_cast<LONG_PTR>(w->id);
    case GWL_STYLE:
        // Goes through LONG so that the top bit extends the sign: WS_POPUP, 0x80000000, comes back
        // as a negative value, as it would from GetWindowLongA.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

namespace {

// What of a window's styles the display shows: whether it stands on the screen (a child never
// does by itself; a visible style taken away for a moment leaves a shown window where it is), and
// the extended styles the display's window takes.
struct PresentedStyle {
    bool onScreen;
    DWORD exStyle;
    bool operator!=(const PresentedStyle& o) const { return onScreen != o.onScreen || exStyle != o.exStyle; }
};

PresentedStyle PresentedStyleOf(const Window* w) {
    // A child's style changes never alter onScreen; of the extended styles only these two count,
    // so other bits do not trigger HostShown.
    return {!(w->style & WS_CHILD) && ((w->style & WS_VISIBLE) || w->mapped),
            w->exStyle & (WS_EX_LAYERED | WS_EX_TOOLWINDOW)};
}

} // namespace

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        LRESULT forwarded;
        // Style changes send messages and may reach the host, so they run on the window's thread.
        if (RunOnOwnerThread(
                hwnd, [=] { return SetWindowLongPtrA(hwnd, index, value); }, &forwarded))
            return forwarded;
        STYLESTRUCT ss;
        {
            Lock l(UserLock());
            Window* w = LookupOrFail(hwnd);
            if (!w)
                return 0;
            ss.styleOld = index == GWL_STYLE ? w->style : w->exStyle;
        }
        ss.styleNew = static_cast<DWORD>(value);
        // The handler may edit ss.styleNew, and the edited value is what gets stored, not the
        // argument.
        SendMessageA(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        bool presentationChanged = false, visible = false;
        {
            Lock l(UserLock());
            // Looked up again: the lock was free during the message and the window may be gone.
            Window* w = LookupOrFail(hwnd);
            if (!w)
                return 0;
            const PresentedStyle before = PresentedStyleOf(w);
            if (index == GWL_STYLE)
                w->style = ss.styleNew;
            else
                w->exStyle = ss.styleNew;
            const PresentedStyle after = PresentedStyleOf(w);
            presentationChanged = after != before && IsTopLevel(w) && !w->messageOnly;
            visible = (w->style & WS_VISIBLE) != 0;
        }
        // The display follows a top-level window's own state: a style that puts it on the screen
        // or takes it off (its child style dropped after it was made top-level, its visible style
        // given back after it was hidden) reaches the display as a showing does, since no move or
        // showing may follow it.
        if (presentationChanged)
            HostShown(hwnd, visible);
        SendMessageA(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        return static_cast<LONG_PTR>(static_cast<LONG>(ss.styleOld));
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    if (index >= 0) {
        if (!CheckExtra(w, index, sizeof(LONG_PTR)))
            return 0;
        // Swapped as one whole value, because the owning thread's GetWindowLongPtrA may be reading
        // it without the lock.
        if (index % sizeof(LONG_PTR) == 0)
            return ExtraValue(w, index).exchange(value, std::memory_order_relaxed);
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc.exchange(reinterpret_cast<WNDPROC>(value)));
        // Senders on the window's thread may call a published procedure directly; without this
        // they would go on using the old one.
        PublishDirectProc(w);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT: {
        if (w->style & WS_CHILD) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->owner ? w->owner->handle : nullptr);
        Window* o = Lookup(reinterpret_cast<HWND>(value));
        // The new owner is raised to its top-level window. A handle that is not found, or the
        // window itself, clears the owner.
        w->owner = o && o != w ? TopLevelOf(o) : nullptr;
        return old;
    }
    case GWLP_ID:
        old = static_cast<LONG_PTR>(w->id);
        w->id = static_cast<UINT_PTR>(value);
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG GetWindowLongA(HWND hwnd, int index) {
    // Pointer-valued entries do not fit a LONG: as on 64-bit Windows they need the Ptr forms.
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index >= 0) {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w || !CheckExtra(w, index, sizeof(LONG)))
            return 0;
        LONG v;
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    // Keeps the low 32 bits; user data wider than that is cut.
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (index >= 0) {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w || !CheckExtra(w, index, sizeof(LONG)))
            return 0;
        LONG old;
        if (index % sizeof(LONG_PTR) == 0)
            return ExtraValue(w, index).exchange(value, std::memory_order_relaxed);
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

// Reads extra bytes only; a negative index fails in CheckExtra.
WORD GetWindowWord(HWND hwnd, int index) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || !CheckExtra(w, index, sizeof(WORD)))
        return 0;
    WORD v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Text and properties.

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through WM_SETTEXT, so the window's procedure can act on or refuse the text. Null is
    // sent as an empty string.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// Reads the stored text directly, without sending a message, so it shows what the window holds and
// not what its procedure would answer. Returns the bytes copied, without the terminator.
int InternalGetWindowTextA(HWND hwnd, LPSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    if (!w) {
        text[0] = '\0';
        return 0;
    }
    // Leaves room for the terminator, then steps back over UTF-8 continuation bytes. For "aé",
    // three bytes, a size of 3 allows two; the cut would fall inside "é", so only "a" is copied
    // and 1 returned.
    size_t n = std::min(w->text.size(), static_cast<size_t>(size) - 1);
    // Never cut a character in two.
    while (n > 0 && n < w->text.size() && (static_cast<unsigned char>(w->text[n]) & 0xC0) == 0x80)
        --n;
    memcpy(text, w->text.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextA(HWND hwnd, LPSTR text, int size) {
    if (!text || size <= 0)
        return 0;
    // A procedure that ignores WM_GETTEXT leaves the caller with an empty string rather than old
    // bytes.
    text[0] = '\0';
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return FALSE;
    // An existing property is replaced whatever its letter case. A null value is stored, but
    // GetPropA then answers as if it were absent.
    StoreProp(w->props, PropKey(name), data);
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
    if (!name)
        return nullptr;
    // An atom has to be turned into its key first, so it takes the locked path.
    if (!IS_INTRESOURCE(name)) {
        if (Window* w = LookupOwnedFast(hwnd)) {
            if (w->destroyed.load(std::memory_order_relaxed))
                return nullptr;
            HANDLE value = nullptr;
            if (FindPropUnlocked(w->props, name, &value))
                return value;
        }
    }
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    if (!w)
        return nullptr;
    // Dialogs read their state property on every message: a name is compared as it stands.
    std::string atomKey;
    std::string_view key = IS_INTRESOURCE(name) ? std::string_view(atomKey = PropKey(name)) : name;
    return FindPropLocked(w->props, key);
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
    if (!name)
        return nullptr;
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return nullptr;
    // Hands back the stored value and does not free it; null means there was none, or that null
    // was stored.
    return TakeProp(w->props, PropKey(name));
}

int EnumPropsA(HWND hwnd, PROPENUMPROCA proc) {
    if (!proc)
        return -1;
    std::vector<std::pair<const std::string*, HANDLE>> props;
    {
        Lock l(UserLock());
        Window* w = LookupOrFail(hwnd);
        if (!w)
            return -1;
        // A copy, so the callback may add and remove properties. The name pointers stay valid
        // after a removal, because kept names are never erased.
        props = PropList(w->props);
    }
    // Returned when the window has no properties; otherwise the result is the last callback's, and
    // a 0 from it ends the walk.
    int r = -1;
    for (auto& p : props) {
        r = proc(hwnd, p.first->c_str(), p.second);
        if (!r)
            break;
    }
    return r;
}
