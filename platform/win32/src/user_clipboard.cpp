// The clipboard of this process: formats with memory blocks, opened by one window at a time.
#include "user_internal.h"

#include "user_xclipboard.h"
#include "win32/filedrop.h"
#include "win32/sysinfo.h"

#include <shellapi.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace win32::user {
namespace {

// Keeps one process-wide clipboard record, which the functions below read and change under
// UserLock. A program opens it, empties it, sets data and closes it; opening ties it to a thread,
// and emptying makes the window given at opening the owner. A block accepted by SetClipboardData
// belongs to the record until it is replaced or freed. File lists also cross to other programs: a
// stored CF_HDROP is offered through the XClipboard functions, and a foreign list is fetched when
// that format is asked for.
struct Clipboard {
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> data; // GlobalAlloc'ed blocks the clipboard owns
};

Clipboard& C() {
    // Allocated once and never deleted, so no destructor at process exit can take the record away
    // from a thread still using it.
    static auto* c = new Clipboard();
    return *c;
}

bool OpenedByCaller() {
    Clipboard& c = C();
    // Ownership of the opening goes by thread, not by window. The answer holds only while the
    // caller keeps UserLock.
    return c.open && c.openThread == CurrentThreadId();
}

void FreeAll(Clipboard& c) {
    // A CF_BITMAP entry is a GDI handle, not global memory, so GlobalFree must not be given it.
    for (auto& [format, h] : c.data)
        if (h && format != CF_BITMAP)
            GlobalFree(h);
    c.data.clear();
}

// A text block with a terminating zero within its size, or null.
bool TextIsTerminated(HANDLE h) {
    SIZE_T size = GlobalSize(h);
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return false;
    // The search stops at the block's size, so text without a zero is not read past its end.
    bool ok = memchr(p, 0, size) != nullptr;
    GlobalUnlock(h);
    return ok;
}

// The paths and the cut marker of a CF_HDROP block.
bool ReadFileList(HANDLE h, std::vector<std::string>* paths, bool* cut) {
    const SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return false;
    bool ok = false;
    if (size >= sizeof(DROPFILES)) {
        DROPFILES header;
        std::memcpy(&header, p, sizeof header);
        // Names are read as single bytes, so wide lists are refused. The offset must lie behind
        // the header and inside the block before a pointer is made from it.
        if (!header.fWide && header.pFiles >= sizeof(DROPFILES) && header.pFiles < size) {
            *cut = header.pt.x == 0x4071996;
            const char* name = p + header.pFiles;
            const char* end = p + size;
            // With the list at offset 20 holding "/a" and "/b", names are read at 20 and 23, and
            // the empty name at 26 ends the walk.
            while (name < end && *name) {
                const void* zero = std::memchr(name, 0, size_t(end - name));
                if (!zero)
                    break;
                paths->emplace_back(name);
                name = static_cast<const char*>(zero) + 1;
            }
            ok = name < end;
        }
    }
    GlobalUnlock(h);
    return ok;
}

// Another program's file list becomes this clipboard's CF_HDROP (under the lock): when the
// CLIPBOARD is another program's and this clipboard holds no list of its own.
void TakeForeignFileList(Clipboard& c) {
    if (!XClipboardEnabled())
        return;
    // The list held here is out of date then. Freeing it also ends the life of any handle
    // GetClipboardData returned for it.
    if (XClipboardLost()) {
        auto it = c.data.find(CF_HDROP);
        if (it != c.data.end()) {
            GlobalFree(it->second);
            c.data.erase(it);
        }
    }
    if (c.data.count(CF_HDROP))
        return;
    std::vector<std::string> paths;
    bool cut = false;
    if (!XClipboardRead(&paths, &cut))
        return;
    // The fetched list is stored like a block of our own, so later requests stop at the count
    // check above and get the same handle. The marker in pt.x is the one ReadFileList looks for.
    if (HDROP block = MakeDropBlock(paths, POINT{cut ? 0x4071996 : 0, 0}, false))
        c.data[CF_HDROP] = reinterpret_cast<HANDLE>(block);
}

} // namespace
} // namespace win32::user

using namespace win32;
using namespace win32::user;

BOOL OpenClipboard(HWND owner) {
    Lock l(UserLock());
    Clipboard& c = C();
    if (owner && !LookupOrFail(owner))
        return FALSE;
    // The thread that has it open may open it again, which just replaces the window. Openings are
    // not counted, so one close ends them.
    if (c.open && c.openThread != CurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.openThread = CurrentThreadId();
    c.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard() {
    Lock l(UserLock());
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    C().open = false;
    C().openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    // Remembered under the lock because the owner is replaced before the old one is told.
    HWND oldOwner;
    {
        Lock l(UserLock());
        if (!OpenedByCaller()) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        Clipboard& c = C();
        oldOwner = c.owner;
        FreeAll(c);
        c.owner = c.openWindow;
    }
    XClipboardWithdraw();
    // Sent after the lock is released, since the old owner's procedure may run on another thread
    // and need it. The window may also have been destroyed since it became owner.
    if (oldOwner && IsWindow(oldOwner))
        SendMessageA(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    Lock l(UserLock());
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    if (format == 0 || !data) {
        // Delayed rendering is not offered: the data must come with the call.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((format == CF_TEXT || format == CF_UNICODETEXT) && !TextIsTerminated(data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Clipboard& c = C();
    auto it = c.data.find(format);
    // Setting the same handle again must not free it, as it is stored once more below.
    if (it != c.data.end() && it->second != data && format != CF_BITMAP)
        GlobalFree(it->second);
    c.data[format] = data;
    if (format == CF_HDROP) {
        std::vector<std::string> paths;
        bool cut = false;
        // A list that can't be read is not offered to other programs but stays available in this
        // process.
        if (ReadFileList(data, &paths, &cut))
            XClipboardOffer(paths, cut);
    }
    return data;
}

HANDLE GetClipboardData(UINT format) {
    Lock l(UserLock());
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    Clipboard& c = C();
    if (format == CF_HDROP)
        TakeForeignFileList(c);
    auto it = c.data.find(format);
    if (it == c.data.end()) {
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    // The clipboard still owns the block: the caller must not free it, and it dies when the format
    // is replaced or emptied.
    return it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    Lock l(UserLock());
    if (format == CF_HDROP)
        TakeForeignFileList(C());
    return C().data.count(format) ? TRUE : FALSE;
}

int CountClipboardFormats() {
    Lock l(UserLock());
    return static_cast<int>(C().data.size());
}

UINT EnumClipboardFormats(UINT format) {
    Lock l(UserLock());
    if (!OpenedByCaller()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    Clipboard& c = C();
    // The map is sorted by format number. With formats 1 and 15 held, 0 gives 1, 1 gives 15 and 15
    // gives 0.
    auto it = format == 0 ? c.data.begin() : c.data.upper_bound(format);
    // Lets the caller tell the 0 at the end of the walk from the 0 of a clipboard that is not
    // open.
    SetLastError(ERROR_SUCCESS);
    return it == c.data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
    Lock l(UserLock());
    // The stored handle is not cleared when its window goes away, so it is checked at each query.
    return Lookup(C().owner) ? C().owner : nullptr;
}

HWND GetOpenClipboardWindow() {
    Lock l(UserLock());
    return C().open && Lookup(C().openWindow) ? C().openWindow : nullptr;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return AddAtomName(name);
}
