// The real-time checker of the test programs. Linked into a test program, it stands in front of
// the calls a real-time section must never make (win32/realtime.h): allocation, blocking locks and
// waits, sleeps, file access and window calls. Outside a section every call goes straight on to
// the function it stands for; inside one, the checker writes the section's name, the call and the
// stack to stderr and aborts, which fails the test that ran it.
//
// The checker's functions replace the libraries' by being defined in the program: the dynamic
// linker binds every module's calls to the program's definition first, and each forwards to the
// next definition (dlsym RTLD_NEXT), which is the sanitizer's interceptor in a sanitizer build.
// The allocator is the exception there: the sanitizers own malloc and operator new, so a
// sanitizer build watches allocations through the sanitizer's allocation hooks instead.
#include "windows.h"
#include "win32/realtime.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RT_CHECK_SANITIZER 1
extern "C" void __sanitizer_print_stack_trace();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#else
#define RT_CHECK_SANITIZER 0
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);
#endif

// The C library marks its functions nothrow; their pointer types keep no attribute.
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace {

// Set while the checker itself works (resolving a function, writing a report): its own calls are
// never checked.
constinit thread_local bool tChecking = false;

using WriteFn = ssize_t (*)(int, const void*, size_t);
WriteFn g_realWrite = nullptr;

void WriteText(const char* text) {
    const size_t n = std::strlen(text);
    if (g_realWrite)
        g_realWrite(2, text, n);
    else
        syscall(SYS_write, 2, text, n);
}

#if !RT_CHECK_SANITIZER
// The stack with functions, files and lines (addr2line reads the modules' debug information);
// the program is about to end, so the report may allocate and start programs.
void PrintStack() {
    void* frames[64];
    const int n = backtrace(frames, 64);
    for (int i = 2; i < n; ++i) { // from the checked call on
        Dl_info info{};
        char line[1024];
        const auto at = reinterpret_cast<uintptr_t>(frames[i]) - 1; // the call, not the return
        if (!dladdr(frames[i], &info) || !info.dli_fname) {
            std::snprintf(line, sizeof line, "    #%d %p\n", i, frames[i]);
            WriteText(line);
            continue;
        }
        const uintptr_t offset = at - reinterpret_cast<uintptr_t>(info.dli_fbase);
        char command[1200];
        std::snprintf(command, sizeof command, "addr2line -C -f -i -p -e '%s' 0x%lx 2>/dev/null",
                      info.dli_fname, static_cast<unsigned long>(offset));
        std::string where;
        if (FILE* p = popen(command, "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p))
                where += buffer;
            pclose(p);
        }
        while (!where.empty() && where.back() == '\n')
            where.pop_back();
        if (where.empty() || where.rfind("??", 0) == 0)
            where = info.dli_sname ? info.dli_sname : "?";
        std::snprintf(line, sizeof line, "    #%d %s (%s)\n", i, where.c_str(), info.dli_fname);
        WriteText(line);
    }
}
#endif

[[noreturn]] void Report(const char* call) {
    tChecking = true;
    WriteText("\n*** real-time checker: ");
    WriteText(call);
    WriteText(" inside the real-time section \"");
    WriteText(win32::tRealTimeSection ? win32::tRealTimeSection : "?");
    WriteText("\"\n");
#if RT_CHECK_SANITIZER
    __sanitizer_print_stack_trace();
#else
    PrintStack();
#endif
    WriteText("*** the real-time path allocates nothing, takes no blocking lock and touches no file "
              "and no window\n");
    std::abort();
}

inline bool InSection() {
    return __builtin_expect(win32::tRealTimeDepth != 0, 0) && !tChecking;
}

inline void Check(const char* call) {
    if (InSection())
        Report(call);
}

// The definition after the program's: the library's function (or the sanitizer's interceptor).
void* Next(const char* name) {
    const bool was = tChecking;
    tChecking = true;
    void* f = dlsym(RTLD_NEXT, name);
    tChecking = was;
    if (!f) {
        WriteText("*** real-time checker: no function behind ");
        WriteText(name);
        WriteText("\n");
        std::abort();
    }
    return f;
}

// For the platform's functions, whose names are C++ names: the checker's own definition is
// exported under the same name, so its symbol names the library's.
void* NextOf(void* own) {
    const bool was = tChecking;
    tChecking = true;
    Dl_info info{};
    const bool found = dladdr(own, &info) != 0 && info.dli_sname;
    tChecking = was;
    if (!found) {
        WriteText("*** real-time checker: a checked function is not exported by the program\n");
        std::abort();
    }
    return Next(info.dli_sname);
}

template <typename Fn> Fn Resolve(std::atomic<Fn>& slot, const char* name) {
    Fn f = slot.load(std::memory_order_relaxed);
    if (!f) {
        f = reinterpret_cast<Fn>(Next(name));
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

template <typename Fn> Fn ResolveOwn(std::atomic<Fn>& slot, Fn own) {
    Fn f = slot.load(std::memory_order_relaxed);
    if (!f) {
        f = reinterpret_cast<Fn>(NextOf(reinterpret_cast<void*>(own)));
        slot.store(f, std::memory_order_relaxed);
    }
    return f;
}

#define RT_NEXT(name)                                                                                        \
    ([]() {                                                                                                  \
        static std::atomic<decltype(&::name)> slot{nullptr};                                                 \
        return Resolve(slot, #name);                                                                         \
    }())

#define RT_NEXT_OWN(name)                                                                                    \
    ([]() {                                                                                                  \
        static std::atomic<decltype(&::name)> slot{nullptr};                                                 \
        return ResolveOwn(slot, &::name);                                                                    \
    }())

// A mutex the calling thread already holds recursively: taking it again cannot wait.
bool HeldRecursivelyBySelf(const pthread_mutex_t* m) {
    return (m->__data.__kind & 3) == PTHREAD_MUTEX_RECURSIVE_NP && m->__data.__owner == gettid();
}

// open's third argument is there only for a file it may create.
bool TakesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

bool IsFutexWait(int op) {
    switch (op & FUTEX_CMD_MASK) {
    case FUTEX_WAIT:
    case FUTEX_WAIT_BITSET:
    case FUTEX_LOCK_PI:
    case FUTEX_LOCK_PI2:
    case FUTEX_WAIT_REQUEUE_PI:
        return true;
    default:
        return false;
    }
}

#if RT_CHECK_SANITIZER
void MallocHook(const volatile void*, size_t) {
    Check("an allocation");
}
void FreeHook(const volatile void* p) {
    if (p)
        Check("a release of memory");
}
#endif

// The first backtrace loads the unwinder, which allocates: done once here, before any section.
__attribute__((constructor)) void StartChecker() {
    g_realWrite = reinterpret_cast<WriteFn>(Next("write"));
#if RT_CHECK_SANITIZER
    __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);
#else
    void* frames[4];
    backtrace(frames, 4);
#endif
}

} // namespace

extern "C" {

// ---- the allocator (the sanitizers' hooks watch it in their builds) ---------------------------

#if !RT_CHECK_SANITIZER
void* malloc(size_t n) {
    Check("malloc");
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    Check("calloc");
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    Check("realloc");
    return __libc_realloc(p, n);
}
void free(void* p) {
    if (p)
        Check("free");
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    Check("memalign");
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Check("aligned_alloc");
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Check("posix_memalign");
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, n);
    if (!p && n)
        return ENOMEM;
    *out = p;
    return 0;
}
#endif

// ---- locks, waits and sleeps ---------------------------------------------------------------

int pthread_mutex_lock(pthread_mutex_t* m) {
    if (InSection() && !HeldRecursivelyBySelf(m))
        Report("pthread_mutex_lock (a blocking lock)");
    return RT_NEXT(pthread_mutex_lock)(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t) {
    if (InSection() && !HeldRecursivelyBySelf(m))
        Report("pthread_mutex_timedlock (a blocking lock)");
    return RT_NEXT(pthread_mutex_timedlock)(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
    Check("pthread_rwlock_rdlock (a blocking lock)");
    return RT_NEXT(pthread_rwlock_rdlock)(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
    Check("pthread_rwlock_wrlock (a blocking lock)");
    return RT_NEXT(pthread_rwlock_wrlock)(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
    Check("pthread_cond_wait");
    return RT_NEXT(pthread_cond_wait)(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
    Check("pthread_cond_timedwait");
    return RT_NEXT(pthread_cond_timedwait)(c, m, t);
}
int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t) {
    Check("pthread_cond_clockwait");
    return RT_NEXT(pthread_cond_clockwait)(c, m, clock, t);
}
int pthread_join(pthread_t t, void** result) {
    Check("pthread_join");
    return RT_NEXT(pthread_join)(t, result);
}
int sem_wait(sem_t* s) {
    Check("sem_wait");
    return RT_NEXT(sem_wait)(s);
}
int sem_timedwait(sem_t* s, const struct timespec* t) {
    Check("sem_timedwait");
    return RT_NEXT(sem_timedwait)(s, t);
}
int nanosleep(const struct timespec* t, struct timespec* rest) {
    Check("nanosleep");
    return RT_NEXT(nanosleep)(t, rest);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t, struct timespec* rest) {
    Check("clock_nanosleep");
    return RT_NEXT(clock_nanosleep)(clock, flags, t, rest);
}
int usleep(useconds_t us) {
    Check("usleep");
    return RT_NEXT(usleep)(us);
}

// std::mutex's contended path, std::atomic's wait and the platform's critical sections wait on
// a futex through syscall(). Like the C library's syscall it passes on six arguments whatever the
// caller gave, the last from the caller's stack: AddressSanitizer does not check that read.
__attribute__((no_sanitize_address)) long syscall(long number, ...) {
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long& x : a)
        x = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_futex && InSection() && IsFutexWait(static_cast<int>(a[1])))
        Report("a futex wait (a blocking lock)");
    return RT_NEXT(syscall)(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

// ---- files --------------------------------------------------------------------------------

int open(const char* path, int flags, ...) {
    Check("open");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = TakesMode(flags) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return RT_NEXT(open)(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    Check("open64");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = TakesMode(flags) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return RT_NEXT(open64)(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    Check("openat");
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = TakesMode(flags) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return RT_NEXT(openat)(dir, path, flags, mode);
}
ssize_t read(int fd, void* buffer, size_t n) {
    Check("read");
    return RT_NEXT(read)(fd, buffer, n);
}
ssize_t write(int fd, const void* buffer, size_t n) {
    Check("write");
    return g_realWrite ? g_realWrite(fd, buffer, n) : RT_NEXT(write)(fd, buffer, n);
}
ssize_t pread64(int fd, void* buffer, size_t n, off64_t at) {
    Check("pread");
    return RT_NEXT(pread64)(fd, buffer, n, at);
}
ssize_t pwrite64(int fd, const void* buffer, size_t n, off64_t at) {
    Check("pwrite");
    return RT_NEXT(pwrite64)(fd, buffer, n, at);
}
ssize_t readv(int fd, const struct iovec* v, int n) {
    Check("readv");
    return RT_NEXT(readv)(fd, v, n);
}
ssize_t writev(int fd, const struct iovec* v, int n) {
    Check("writev");
    return RT_NEXT(writev)(fd, v, n);
}
FILE* fopen(const char* path, const char* mode) {
    Check("fopen");
    return RT_NEXT(fopen)(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
    Check("fopen64");
    return RT_NEXT(fopen64)(path, mode);
}
size_t fread(void* buffer, size_t size, size_t count, FILE* f) {
    Check("fread");
    return RT_NEXT(fread)(buffer, size, count, f);
}
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* f) {
    Check("fwrite");
    return RT_NEXT(fwrite)(buffer, size, count, f);
}

} // extern "C"

// ---- the platform's waits and windows (C++ names) ------------------------------------------

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
    // The owner's nested entry only counts, so it cannot wait.
    if (InSection() && cs &&
        __atomic_load_n(&cs->OwningThread, __ATOMIC_ACQUIRE) !=
            reinterpret_cast<HANDLE>(static_cast<uintptr_t>(GetCurrentThreadId())))
        Report("EnterCriticalSection (a blocking lock)");
    RT_NEXT_OWN(EnterCriticalSection)(cs);
}
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    if (milliseconds != 0)
        Check("WaitForSingleObject");
    return RT_NEXT_OWN(WaitForSingleObject)(h, milliseconds);
}
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (milliseconds != 0)
        Check("WaitForMultipleObjects");
    return RT_NEXT_OWN(WaitForMultipleObjects)(count, handles, waitAll, milliseconds);
}
void Sleep(DWORD milliseconds) {
    Check("Sleep");
    RT_NEXT_OWN(Sleep)(milliseconds);
}
void OutputDebugStringA(LPCSTR text) {
    Check("OutputDebugStringA (the debug log)");
    RT_NEXT_OWN(OutputDebugStringA)(text);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Check("PostMessageA (a window call)");
    return RT_NEXT_OWN(PostMessageA)(hwnd, msg, wParam, lParam);
}
BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wParam, LPARAM lParam) {
    Check("PostThreadMessageA (a window call)");
    return RT_NEXT_OWN(PostThreadMessageA)(thread, msg, wParam, lParam);
}
LRESULT win32::SendMessageRouted(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Check("SendMessageA (a window call)");
    static std::atomic<decltype(&win32::SendMessageRouted)> slot{nullptr};
    return ResolveOwn(slot, &win32::SendMessageRouted)(hwnd, msg, wParam, lParam);
}
HDC GetDC(HWND hwnd) {
    Check("GetDC (a window call)");
    return RT_NEXT_OWN(GetDC)(hwnd);
}
HDC GetWindowDC(HWND hwnd) {
    Check("GetWindowDC (a window call)");
    return RT_NEXT_OWN(GetWindowDC)(hwnd);
}
int ReleaseDC(HWND hwnd, HDC dc) {
    Check("ReleaseDC (a window call)");
    return RT_NEXT_OWN(ReleaseDC)(hwnd, dc);
}
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Check("InvalidateRect (a window call)");
    return RT_NEXT_OWN(InvalidateRect)(hwnd, rect, erase);
}
BOOL UpdateWindow(HWND hwnd) {
    Check("UpdateWindow (a window call)");
    return RT_NEXT_OWN(UpdateWindow)(hwnd);
}
BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags) {
    Check("RedrawWindow (a window call)");
    return RT_NEXT_OWN(RedrawWindow)(hwnd, update, region, flags);
}
HDC CreateCompatibleDC(HDC dc) {
    Check("CreateCompatibleDC (a drawing call)");
    return RT_NEXT_OWN(CreateCompatibleDC)(dc);
}
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    Check("CreateCompatibleBitmap (a drawing call)");
    return RT_NEXT_OWN(CreateCompatibleBitmap)(dc, width, height);
}
BOOL BitBlt(HDC dst, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
    Check("BitBlt (a drawing call)");
    return RT_NEXT_OWN(BitBlt)(dst, x, y, cx, cy, src, x1, y1, rop);
}
