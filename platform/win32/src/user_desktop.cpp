// Registered messages and global atoms between the processes of one desktop. Each process that
// names a window to the others listens on a socket of its own in the desktop's folder (one per
// user and display, private to the user); a post or send to another process's window connects
// to that process's socket, hands over the message by its registered name (the numbers are the
// process's own) and, for a send, waits for the answer while handling the messages sent to this
// thread meanwhile, so that an answer the other side sends back during its handling arrives.
// Only registered messages cross, and only to top-level windows. The global atoms of the desktop
// are one file of fixed records in the same folder, changed under its lock.
#include "user_desktop.h"
#include "user_internal.h"
#include "user_xclipboard.h"

#include "win32/desktopmsg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win32::user {
namespace {

constexpr uint32_t kMagic = 0x4D564D53;
constexpr uint32_t kPost = 1, kSend = 2, kFocus = 3;
// The longest a send waits for another process, also for an unbounded one.
constexpr UINT kLongestSendMs = 30000;

struct Request {
    uint32_t magic = kMagic;
    uint32_t kind = 0;
    uint32_t target = 0; // the receiver's own handle; 0: each of its top-level windows
    uint32_t timeout = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    char name[256] = {}; // the registered message's name
};

struct Reply {
    uint32_t magic = kMagic;
    uint32_t ok = 0;
    int64_t result = 0;
};

uint32_t OwnPid() {
    return static_cast<uint32_t>(getpid());
}

// A folder of the user's own, made when missing; false for one that is not (another owner, a
// link, open to others).
bool PrivateFolder(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The desktop's folder; empty without a desktop or when no private one can be had.
const std::string& Folder() {
    static std::mutex lock;
    static std::string folder;
    static std::string display;
    std::lock_guard<std::mutex> g(lock);
    const char* now = std::getenv("DISPLAY");
    if (!XClipboardEnabled() || !now) {
        static const std::string none;
        return none;
    }
    if (display == now && !folder.empty())
        return folder;
    display = now;
    folder.clear();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base = runtime && *runtime ? std::string(runtime) + "/movanto-desktop"
                                           : "/tmp/movanto-desktop-" + std::to_string(::getuid());
    if (!PrivateFolder(base))
        return folder;
    std::string name = "desk-";
    for (char c : display)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    if (PrivateFolder(base + "/" + name))
        folder = base + "/" + name;
    return folder;
}

bool SocketAddress(uint32_t pid, sockaddr_un* address) {
    const std::string& folder = Folder();
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + std::to_string(pid) + ".sock";
    if (path.size() >= sizeof address->sun_path)
        return false;
    *address = {};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        const ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size) {
        const ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// ---- The receiving end ----

bool IsTopLevel(HWND hwnd) {
    Lock l(UserLock());
    Window* w = Lookup(hwnd);
    return w && !w->isDesktop && w->parent && w->parent->isDesktop;
}

std::vector<HWND> TopWindows() {
    std::vector<HWND> tops;
    Lock l(UserLock());
    for (Window* w : Desktop()->children)
        tops.push_back(w->handle);
    return tops;
}

void Handle(int fd) {
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    Request r;
    if (!ReadAll(fd, &r, sizeof r) || r.magic != kMagic || r.name[sizeof r.name - 1] != 0)
        return;
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.target));
    Reply reply;
    if (r.kind == kFocus) {
        reply.ok = target && IsTopLevel(target) && SetForegroundWindow(target) ? 1 : 0;
        WriteAll(fd, &reply, sizeof reply);
        return;
    }
    if (!r.name[0])
        return;
    const UINT message = RegisterWindowMessageA(r.name);
    if (r.kind == kPost) {
        if (target) {
            if (IsTopLevel(target))
                PostMessageA(target, message, static_cast<WPARAM>(r.wParam), static_cast<LPARAM>(r.lParam));
        } else {
            for (HWND h : TopWindows())
                PostMessageA(h, message, static_cast<WPARAM>(r.wParam), static_cast<LPARAM>(r.lParam));
        }
        return;
    }
    if (r.kind == kSend && target && IsTopLevel(target)) {
        DWORD_PTR result = 0;
        reply.ok = SendMessageTimeoutA(target, message, static_cast<WPARAM>(r.wParam),
                                       static_cast<LPARAM>(r.lParam), SMTO_NORMAL,
                                       std::min<UINT>(r.timeout, kLongestSendMs), &result)
                       ? 1
                       : 0;
        reply.result = static_cast<int64_t>(result);
    }
    WriteAll(fd, &reply, sizeof reply);
}

struct Listener {
    int fd = -1;
    sockaddr_un address{};
};

Listener* g_listener = nullptr;

void RemoveSocket() {
    if (g_listener)
        ::unlink(g_listener->address.sun_path);
}

// Starts this process's receiving end once (false when there is no desktop to listen on).
bool Listen() {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    if (g_listener)
        return true;
    auto* l = new Listener;
    if (!SocketAddress(OwnPid(), &l->address)) {
        delete l;
        return false;
    }
    l->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::unlink(l->address.sun_path); // a process of the same id that ended without removing it
    if (l->fd < 0 || ::bind(l->fd, reinterpret_cast<sockaddr*>(&l->address), sizeof l->address) != 0 ||
        ::listen(l->fd, 16) != 0) {
        if (l->fd >= 0)
            ::close(l->fd);
        delete l;
        return false;
    }
    g_listener = l;
    std::atexit(RemoveSocket);
    // The thread lives as long as the process and is never joined.
    std::thread([fd = l->fd] {
        for (;;) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            Handle(c);
            ::close(c);
        }
    }).detach();
    return true;
}

// ---- The sending end ----

int Connect(uint32_t pid) {
    sockaddr_un address{};
    if (!SocketAddress(pid, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    const int error = errno;
    ::close(fd);
    // The socket of a process that is gone.
    if ((error == ECONNREFUSED || error == ENOENT) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        ::unlink(address.sun_path);
    return -1;
}

// Hands the request to the process; with a reply, waits for it while the calling thread takes
// the messages sent to it.
bool Deliver(uint32_t pid, Request& r, Reply* reply, UINT timeout) {
    const int fd = Connect(pid);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    bool ok = WriteAll(fd, &r, sizeof r);
    if (ok && reply) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(timeout, kLongestSendMs));
        ok = false;
        // The other process may send to this thread before it answers (its reply to our query
        // comes that way): the thread's sent-message notice wakes the wait for them.
        const int notice = SentMessageNoticeFd();
        for (;;) {
            uint64_t drained = 0;
            if (notice >= 0)
                while (::read(notice, &drained, sizeof drained) > 0) {
                }
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | (QS_SENDMESSAGE << 16));
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) {
                SetLastError(ERROR_TIMEOUT);
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            pollfd p[2] = {{fd, POLLIN, 0}, {notice, POLLIN, 0}};
            // Without a notice, look at the queue every 10 ms as before.
            const int ready = ::poll(p, notice >= 0 ? 2 : 1, notice >= 0 ? static_cast<int>(left) : 10);
            if (ready > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                ok = ReadAll(fd, reply, sizeof *reply) && reply->magic == kMagic;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

bool FillName(UINT message, Request& r) {
    if (message < 0xC000)
        return false;
    const std::string name = AtomName(static_cast<ATOM>(message));
    if (name.empty() || name.size() >= sizeof r.name)
        return false;
    std::memcpy(r.name, name.c_str(), name.size() + 1);
    return true;
}

uint32_t PidOf(HWND handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) >> 32);
}

uint32_t LocalPart(HWND handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle) & 0xFFFFFFFFu);
}

// ---- The desktop's atoms ----

constexpr uint32_t kAtomsMagic = 0x4D564154;
constexpr off_t kAtomsHeader = 64;
constexpr int kAtomPlaces = 0x4000;

struct AtomRecord {
    uint16_t count;
    uint8_t length;
    uint8_t spare;
    char name[255]; // length of them
};

struct AtomsHeader {
    uint32_t magic;
    uint32_t used; // places written so far
};

// The atom file, locked, or -1.
int LockedAtoms() {
    const std::string& folder = Folder();
    if (folder.empty())
        return -1;
    const int fd = ::open((folder + "/atoms").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Unlock(int fd) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

AtomsHeader ReadHeader(int fd) {
    AtomsHeader h{};
    if (::pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h) || h.magic != kAtomsMagic ||
        h.used > kAtomPlaces)
        h = AtomsHeader{kAtomsMagic, 0};
    return h;
}

bool ReadRecord(int fd, int place, AtomRecord* r) {
    return ::pread(fd, r, sizeof *r, kAtomsHeader + static_cast<off_t>(place) * sizeof *r) ==
           static_cast<ssize_t>(sizeof *r);
}

bool WriteRecord(int fd, int place, const AtomRecord& r) {
    return ::pwrite(fd, &r, sizeof r, kAtomsHeader + static_cast<off_t>(place) * sizeof r) ==
           static_cast<ssize_t>(sizeof r);
}

int FindPlace(int fd, const AtomsHeader& h, std::string_view name, int* freePlace) {
    if (freePlace)
        *freePlace = -1;
    AtomRecord r{};
    for (int i = 0; i < static_cast<int>(h.used); ++i) {
        if (!ReadRecord(fd, i, &r))
            continue;
        if (r.count == 0) {
            if (freePlace && *freePlace < 0)
                *freePlace = i;
            continue;
        }
        if (EqualNoCase(std::string_view(r.name, r.length), name))
            return i;
    }
    return -1;
}

} // namespace

bool DesktopAtomsInUse() {
    return !Folder().empty();
}

ATOM DesktopAddAtom(std::string_view name) {
    const int fd = LockedAtoms();
    if (fd < 0)
        return 0;
    AtomsHeader h = ReadHeader(fd);
    int freePlace = -1;
    int place = FindPlace(fd, h, name, &freePlace);
    AtomRecord r{};
    if (place >= 0) {
        ReadRecord(fd, place, &r);
    } else {
        place = freePlace;
        if (place < 0) {
            if (h.used >= static_cast<uint32_t>(kAtomPlaces)) {
                Unlock(fd);
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
            place = static_cast<int>(h.used++);
        }
        r = AtomRecord{};
        r.length = static_cast<uint8_t>(name.size());
        std::memcpy(r.name, name.data(), name.size());
    }
    if (r.count == 0xFFFF) {
        Unlock(fd);
        return static_cast<ATOM>(0xC000 + place);
    }
    ++r.count;
    const bool ok = WriteRecord(fd, place, r) && ::pwrite(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    Unlock(fd);
    return ok ? static_cast<ATOM>(0xC000 + place) : 0;
}

ATOM DesktopFindAtom(std::string_view name) {
    const int fd = LockedAtoms();
    if (fd < 0)
        return 0;
    const int place = FindPlace(fd, ReadHeader(fd), name, nullptr);
    Unlock(fd);
    return place < 0 ? 0 : static_cast<ATOM>(0xC000 + place);
}

bool DesktopAtomName(ATOM atom, std::string* name) {
    const int fd = LockedAtoms();
    if (fd < 0)
        return false;
    const AtomsHeader h = ReadHeader(fd);
    AtomRecord r{};
    const int place = atom - 0xC000;
    const bool found = atom >= 0xC000 && place < static_cast<int>(h.used) && ReadRecord(fd, place, &r) && r.count;
    Unlock(fd);
    if (found)
        name->assign(r.name, r.length);
    return found;
}

bool DesktopDeleteAtom(ATOM atom) {
    const int fd = LockedAtoms();
    if (fd < 0)
        return false;
    const AtomsHeader h = ReadHeader(fd);
    AtomRecord r{};
    const int place = atom - 0xC000;
    bool found = atom >= 0xC000 && place < static_cast<int>(h.used) && ReadRecord(fd, place, &r) && r.count;
    if (found) {
        --r.count;
        if (!r.count)
            r = AtomRecord{};
        found = WriteRecord(fd, place, r);
    }
    Unlock(fd);
    return found;
}

bool IsTaggedHandle(HWND handle) {
    return PidOf(handle) != 0;
}

bool DesktopSendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam, UINT timeout, LRESULT* result) {
    if (PidOf(handle) == OwnPid()) {
        HWND local = LocalWindowHandle(handle);
        DWORD_PTR r = 0;
        const bool ok = SendMessageTimeoutA(local, message, wParam, lParam, SMTO_NORMAL, timeout, &r) != 0;
        if (result)
            *result = static_cast<LRESULT>(r);
        return ok;
    }
    Request r;
    if (!IsTaggedHandle(handle) || !FillName(message, r)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    Listen(); // an answer sent back during the send finds this process
    r.kind = kSend;
    r.target = LocalPart(handle);
    r.timeout = timeout;
    r.wParam = static_cast<int64_t>(wParam);
    r.lParam = static_cast<int64_t>(lParam);
    Reply reply;
    if (!Deliver(PidOf(handle), r, &reply, timeout) || !reply.ok)
        return false;
    if (result)
        *result = static_cast<LRESULT>(reply.result);
    return true;
}

bool DesktopPostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PidOf(handle) == OwnPid())
        return PostMessageA(LocalWindowHandle(handle), message, wParam, lParam) != FALSE;
    Request r;
    if (!IsTaggedHandle(handle) || !FillName(message, r)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    r.kind = kPost;
    r.target = LocalPart(handle);
    r.wParam = static_cast<int64_t>(wParam);
    r.lParam = static_cast<int64_t>(lParam);
    return Deliver(PidOf(handle), r, nullptr, 0);
}

void DesktopBroadcastPost(UINT message, WPARAM wParam, LPARAM lParam) {
    Request r;
    if (!FillName(message, r))
        return;
    const std::string& folder = Folder();
    if (folder.empty())
        return;
    r.kind = kPost;
    r.wParam = static_cast<int64_t>(wParam);
    r.lParam = static_cast<int64_t>(lParam);
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return;
    std::vector<uint32_t> pids;
    while (dirent* e = ::readdir(d)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(e->d_name, &end, 10);
        if (pid && pid != OwnPid() && end && std::strcmp(end, ".sock") == 0)
            pids.push_back(static_cast<uint32_t>(pid));
    }
    ::closedir(d);
    for (uint32_t pid : pids)
        Deliver(pid, r, nullptr, 0);
}

} // namespace win32::user

namespace win32 {

HWND DesktopWindowHandle(HWND local) {
    if (!local || user::IsTaggedHandle(local) || !user::Listen())
        return local;
    return reinterpret_cast<HWND>((static_cast<uintptr_t>(user::OwnPid()) << 32) |
                                  (reinterpret_cast<uintptr_t>(local) & 0xFFFFFFFFu));
}

HWND LocalWindowHandle(HWND handle) {
    if (user::PidOf(handle) != user::OwnPid())
        return handle;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(user::LocalPart(handle)));
}

bool IsOtherProcessWindow(HWND handle) {
    const uint32_t pid = user::PidOf(handle);
    return pid != 0 && pid != user::OwnPid();
}

BOOL FocusDesktopWindow(HWND handle) {
    if (!IsOtherProcessWindow(handle)) {
        HWND local = LocalWindowHandle(handle);
        if (!IsWindow(local))
            return FALSE;
        SetForegroundWindow(local);
        SetFocus(local);
        return TRUE;
    }
    user::Request r;
    r.kind = user::kFocus;
    r.target = user::LocalPart(handle);
    user::Reply reply;
    return user::Deliver(user::PidOf(handle), r, &reply, 2000) && reply.ok ? TRUE : FALSE;
}

} // namespace win32
