// Window classes: registration, look-up by name or atom, class data.
#include "user_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace win32::user {
namespace {

// Holds the registered window classes in one list and answers look-ups, class data queries and
// changes from it. Names are compared without regard to case, and an atom is first turned back
// into its name. Both RegisterClass forms end in Register, while look-ups go through FindClass,
// which registers the system's classes the first time a name is missing. The class-long functions
// reach the class through one of its windows, so a change there is seen by every window sharing
// it. The instance argument plays no part in finding a class.
std::vector<std::shared_ptr<WindowClass>>& Classes() {
    static auto* classes = new std::vector<std::shared_ptr<WindowClass>>();
    return *classes;
}

// Takes either form of a class name: a real string, or an atom in the low 16 bits of the pointer.
// Null, an empty string and an unknown atom all give false.
bool NameFromArg(LPCSTR name, std::string* out) {
    if (!name)
        return false;
    if (IS_INTRESOURCE(name)) {
        ATOM a = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        *out = AtomName(a);
        return !out->empty();
    }
    *out = name;
    return !out->empty();
}

// The caller holds the user lock. Register refuses a name already present, so there is at most one
// match.
std::shared_ptr<WindowClass> FindLocked(const std::string& name) {
    for (auto& c : Classes())
        if (EqualNoCase(c->name, name))
            return c;
    return nullptr;
}

ATOM Register(const WNDCLASSEXA& wc) {
    std::string name;
    // The size limits are checked before the class bytes are allocated; a negative count would
    // turn into a huge size_t there.
    if (!NameFromArg(wc.lpszClassName, &name) || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Held from the duplicate check to the insertion, so two threads cannot both register the same
    // name.
    Lock l(UserLock());
    if (FindLocked(name)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = AddAtomName(name);
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->iconSmall = wc.hIconSm;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    // A menu is named by number or by string, and the number must not be read as a pointer. The
    // string is copied, so the caller's may go away after the call.
    if (wc.lpszMenuName) {
        if (IS_INTRESOURCE(wc.lpszMenuName))
            c->menuId = reinterpret_cast<ULONG_PTR>(wc.lpszMenuName);
        else
            c->menuName = wc.lpszMenuName;
    }
    // Class bytes start at zero, and the vector's length equals clsExtra, which the bounds checks
    // of the class-long functions rely on.
    c->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    Classes().push_back(c);
    return c->atom;
}

} // namespace

std::shared_ptr<WindowClass> FindClass(LPCSTR className, HINSTANCE) {
    std::string name;
    if (!NameFromArg(className, &name))
        return nullptr;
    {
        // Scoped so that the lock is dropped before the registering mutex is taken. Register needs
        // the user lock, so a thread waiting for the mutex while holding it could block the
        // registering thread for good.
        Lock l(UserLock());
        if (auto c = FindLocked(name))
            return c;
    }
    // The system's own classes are registered on first need. Registration may look classes up
    // itself: a look-up from inside it just answers what exists so far.
    static std::mutex registering;
    static std::atomic<bool> done{false};
    static std::atomic<DWORD> registrar{0};
    // The registering thread skips this block when it comes back in, because locking a std::mutex
    // it already holds would hang it.
    if (!done.load(std::memory_order_acquire) && registrar.load() != CurrentThreadId()) {
        std::lock_guard<std::mutex> g(registering);
        // Checked again, since another thread may have finished the registration while this one
        // waited for the mutex.
        if (!done.load(std::memory_order_relaxed)) {
            registrar = CurrentThreadId();
            RegisterBuiltinClasses();
            win32::RegisterSystemClasses();
            registrar = 0;
            // Set after both registrations, so a thread that sees true and skips the mutex finds
            // the complete list.
            done.store(true, std::memory_order_release);
        }
    }
    // Searches again even if this thread registered nothing, as another may have added the class
    // since the first look-up.
    Lock l(UserLock());
    return FindLocked(name);
}

} // namespace win32::user

using namespace win32;
using namespace win32::user;

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zeroed, so the small icon, which WNDCLASSA lacks, is null.
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return Register(ex);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
    // The caller must set cbSize to exactly this structure's size, or the call fails.
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::string name;
    if (!NameFromArg(className, &name)) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Lock l(UserLock());
    auto& classes = Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (!EqualNoCase((*it)->name, name))
            continue;
        // A class with live windows stays registered.
        if ((*it)->windows > 0) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        // Drops the list's reference only; a shared_ptr held elsewhere keeps the object alive. The
        // atom stays in the name table, so registering the same name again gives the same number.
        classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto c = FindClass(className, instance);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Lock l(UserLock());
    wc->cbSize = sizeof(WNDCLASSEXA);
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hIconSm = c->iconSmall;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    // Gives back the form used at registration: the number, the string, or null for no menu. The
    // string pointer leads into the class object and is not a copy, so it must not outlive the
    // class.
    wc->lpszMenuName =
        c->menuId ? MAKEINTRESOURCEA(c->menuId) : (c->menuName.empty() ? nullptr : c->menuName.c_str());
    // The class keeps its name for as long as it is registered.
    wc->lpszClassName = c->name.c_str();
    // Nonzero on success, so the result also works as a BOOL.
    return c->atom ? c->atom : TRUE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Filled through the extended form, then copied without cbSize and the small icon, which
    // WNDCLASSA has no room for.
    WNDCLASSEXA ex{};
    BOOL r = GetClassInfoExA(instance, className, &ex);
    if (!r)
        return FALSE;
    wc->style = ex.style;
    wc->lpfnWndProc = ex.lpfnWndProc;
    wc->cbClsExtra = ex.cbClsExtra;
    wc->cbWndExtra = ex.cbWndExtra;
    wc->hInstance = ex.hInstance;
    wc->hIcon = ex.hIcon;
    wc->hCursor = ex.hCursor;
    wc->hbrBackground = ex.hbrBackground;
    wc->lpszMenuName = ex.lpszMenuName;
    wc->lpszClassName = ex.lpszClassName;
    return r;
}

int GetClassNameA(HWND hwnd, LPSTR name, int size) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w)
        return 0;
    if (!name || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The desktop window may have no class object and then answers with the fixed name.
    std::string n = w->cls ? w->cls->name : (w->isDesktop ? "#32769" : "");
    // One byte is kept for the terminator: "Button" with size 5 gives "Butt" and returns 4.
    int count = std::min(static_cast<int>(n.size()), size - 1);
    n.copy(name, static_cast<size_t>(count));
    // std::string::copy writes no terminator of its own.
    name[count] = '\0';
    return count;
}

ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || !w->cls) {
        // A window without a class reports a bad index; for a missing window, the error is left to
        // LookupOrFail.
        if (w)
            SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WindowClass& c = *w->cls;
    // Indexes from 0 up are byte offsets into the class's extra bytes; the negative ones name
    // fixed fields.
    if (index >= 0) {
        if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtra) {
            // Falls back to four bytes at the end of the area. On 64-bit with clsExtra 12 and
            // index 8, eight bytes would need 16, but 8 + 4 = 12 fits, so a DWORD is read and
            // widened with zeros.
            if (index + static_cast<int>(sizeof(DWORD)) <= c.clsExtra) {
                DWORD v;
                memcpy(&v, c.extra.data() + index, sizeof v);
                return v;
            }
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        ULONG_PTR v;
        // memcpy, because the offset need not be aligned for a ULONG_PTR.
        memcpy(&v, c.extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(c.iconSmall);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA:
        return static_cast<ULONG_PTR>(c.clsExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE:
        return c.style;
    case GCW_ATOM:
        return c.atom;
    case GCL_MENUNAME:
        return c.menuId ? c.menuId : reinterpret_cast<ULONG_PTR>(c.menuName.c_str());
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// Returns the value it replaces. A 0 can be a true old value or a failure, and the last error is
// set only on failure.
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Lock l(UserLock());
    Window* w = LookupOrFail(hwnd);
    if (!w || !w->cls) {
        if (w)
            SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    WindowClass& c = *w->cls;
    ULONG_PTR old = 0;
    if (index >= 0) {
        if (index + static_cast<int>(sizeof(ULONG_PTR)) > c.clsExtra) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // The old bytes are read out before the new ones overwrite them.
        memcpy(&old, c.extra.data() + index, sizeof old);
        memcpy(c.extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCLP_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(c.background);
        c.background = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(c.cursor);
        c.cursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(c.icon);
        c.icon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_HICONSM:
        old = reinterpret_cast<ULONG_PTR>(c.iconSmall);
        c.iconSmall = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        // A class must keep a window procedure, as Register also demands, so null is refused and
        // the old one stays.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<ULONG_PTR>(c.proc);
        c.proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        old = c.style;
        c.style = static_cast<UINT>(value);
        break;
    case GCLP_HMODULE:
        old = reinterpret_cast<ULONG_PTR>(c.instance);
        c.instance = reinterpret_cast<HINSTANCE>(value);
        break;
    // The atom, the extra sizes and the menu name can be read but not set, and land here. Changing
    // clsExtra alone would break its match with the length of extra.
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// Keeps the low 32 bits, so pointer-sized values on 64-bit need the Ptr form.
DWORD GetClassLongA(HWND hwnd, int index) {
    return static_cast<DWORD>(GetClassLongPtrA(hwnd, index));
}

// The value is sign-extended on the way in: -1 is stored in the class bytes as all ones at full
// pointer width.
DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    return static_cast<DWORD>(SetClassLongPtrA(hwnd, index, value));
}
