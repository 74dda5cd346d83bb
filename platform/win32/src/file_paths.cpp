// Path queries: full names, the current and temporary folders, temporary file names.
#include "win32/fileapi.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/sysinfo.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Copies a result the Windows way: the length without the terminator when it fits, otherwise
// the size needed including the terminator (and nothing is written).
DWORD CopyOut(const std::string& s, LPSTR buffer, DWORD size) {
    // With "/home" (5 characters), a size of 6 copies and returns 5, while a size of 5 writes
    // nothing and returns 6. A return value below the given size therefore means success.
    if (!buffer || size < s.size() + 1)
        return static_cast<DWORD>(s.size() + 1);
    std::memmove(buffer, s.data(), s.size());
    buffer[s.size()] = '\0';
    return static_cast<DWORD>(s.size());
}

bool CurrentDirectory(std::string& out) {
    std::vector<char> buf(PATH_MAX);
    // ERANGE only means the buffer is too short, so the size doubles until the folder fits. Other
    // errors end the call with the last error set.
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SetLastErrorFromErrno(errno);
            return false;
        }
        buf.resize(buf.size() * 2);
    }
    out = buf.data();
    return true;
}

} // namespace

namespace win32 {

// Splits ENOENT into the two Windows errors by checking whether the parent folder exists. The code
// is both stored as the last error and returned.
DWORD SetLastErrorForPath(int err, const char* path) {
    if (err == ENOENT && path) {
        std::string p = path;
        // Trailing slashes go first, otherwise "a/b/" would yield "a/b" as its own parent instead
        // of "a". The size check keeps "/" intact.
        while (p.size() > 1 && p.back() == '/')
            p.pop_back();
        size_t slash = p.rfind('/');
        // A bare name lies in ".", and "/x" lies in "/", where cutting at slash 0 would leave an
        // empty string.
        std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return ERROR_PATH_NOT_FOUND;
        }
        SetLastError(ERROR_FILE_NOT_FOUND);
        return ERROR_FILE_NOT_FOUND;
    }
    return SetLastErrorFromErrno(err);
}

} // namespace win32

// Makes the path absolute, splits it at the slashes into a stack of names and joins them again.
// "/a/./b/../c/" leaves a and c, giving "/a/c/". Since nothing is looked up, the path need not
// exist, and ".." after a symbolic link simply removes the link's name.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::string abs;
    if (fileName[0] != '/') {
        if (!CurrentDirectory(abs))
            return 0;
        abs += '/';
    }
    abs += fileName;
    // Lexical clean-up, as Windows does: no look at the disk.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos)
            j = abs.size();
        std::string part = abs.substr(i, j - i);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // Empty parts come from leading, doubled or trailing slashes and are skipped along
            // with ".".
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string result = "/";
    for (size_t k = 0; k < parts.size(); ++k) {
        result += parts[k];
        if (k + 1 < parts.size())
            result += '/';
    }
    // The slash is kept because it marks a path without a file part. With no parts the result is
    // already "/", and another slash would make "//".
    const bool trailingSlash = abs.back() == '/' && !parts.empty();
    if (trailingSlash)
        result += '/';
    DWORD r = CopyOut(result, buffer, size);
    // The lengths agree only when CopyOut really wrote the text, as a short buffer returns one
    // more. Only then may filePart point into buffer; otherwise it is left untouched.
    if (filePart && r == result.size()) {
        size_t last = result.rfind('/');
        *filePart = trailingSlash || last + 1 >= result.size() ? nullptr : buffer + last + 1;
    }
    return r;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::string cwd;
    if (!CurrentDirectory(cwd))
        return 0;
    return CopyOut(cwd, buffer, size);
}

// The current folder belongs to the whole process, so a change here affects relative paths in
// every thread.
BOOL SetCurrentDirectoryA(LPCSTR pathName) {
    if (!pathName || !*pathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(pathName) != 0) {
        // ENOTDIR has two causes. If stat succeeds, the path itself is there but is no folder, as
        // with "/etc/passwd"; if it fails, as for "/etc/passwd/x", a file stands where a parent
        // folder should be.
        if (errno == ENOTDIR) {
            struct stat st {};
            SetLastError(stat(pathName, &st) == 0 ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
        } else {
            win32::SetLastErrorForPath(errno, pathName);
        }
        return FALSE;
    }
    return TRUE;
}

namespace {
// A folder only this user can reach: made 0700 when missing, refused when it is a link, another
// user's, or open to others.
bool PrivateFolder(const std::string& dir) {
    // EEXIST is no failure yet: whatever already has the name must pass the same checks as a new
    // folder.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat looks at the name itself, so a link to a suitable folder still fails S_ISDIR. Any
    // group or other bit is enough to refuse: 0750 & 077 leaves 050.
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

// Without a temporary folder in the environment: the user's own one below the system folder,
// else below the user's runtime folder (never the shared system folder itself).
std::string UserTempFolder() {
    // The user id keeps the folders of different users apart; user 1000 gets "movanto-1000".
    const std::string name = "movanto-" + std::to_string(static_cast<unsigned long>(getuid()));
    std::string dir = "/tmp/" + name;
    if (PrivateFolder(dir))
        return dir;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored, since it would depend on the current folder.
    if (runtime && *runtime == '/') {
        dir = std::string(runtime) + "/" + name;
        if (PrivateFolder(dir))
            return dir;
    }
    return std::string();
}
} // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string dir;
    // The first variable that is set and not empty wins, in this order. Its folder is taken as
    // given, without checking that it exists.
    for (const char* var : {"TMPDIR", "TMP", "TEMP"}) {
        const char* v = getenv(var);
        if (v && *v) {
            dir = v;
            break;
        }
    }
    if (dir.empty())
        dir = UserTempFolder();
    if (dir.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (dir.back() != '/')
        dir += '/';
    return CopyOut(dir, buffer, size);
}

// With a nonzero unique the name is only composed, and no file is created or looked for. With
// zero, a free number is searched for and its empty file is left in place to reserve the name.
UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = pathName;
    if (base.empty())
        base = "./";
    if (base.back() != '/')
        base += '/';
    // At most three bytes of the prefix are used, and strnlen reads no further than that.
    if (prefix)
        base.append(prefix, strnlen(prefix, 3));
    auto nameFor = [&](UINT n) {
        char hex[16];
        // The number is not padded: 0x1A gives "1A.tmp", so one to four digits follow the prefix.
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
        return base + hex + ".tmp";
    };
    // Reserves room for four digits and ".tmp". As the sum must stay below MAX_PATH, the
    // terminator fits too in a buffer of MAX_PATH bytes, which the caller must provide.
    if (base.size() + 4 + 4 >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (unique != 0) {
        std::string name = nameFor(unique);
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique & 0xFFFFu;
    }
    std::random_device rd;
    // The lowest bit is set so that the start is never 0, the value that reports failure.
    UINT start = (rd() & 0xFFFFu) | 1u;
    for (UINT k = 0; k < 0xFFFFu; ++k) {
        // Visits every number from 1 to 0xFFFF once, wrapping past 0. From a start of 0xFFFF, k =
        // 0 gives 0xFFFF and k = 1 gives 1.
        UINT n = ((start + k - 1) % 0xFFFFu) + 1; // 1..0xFFFF
        std::string name = nameFor(n);
        // CREATE_NEW makes the test and the creation one step, so two callers cannot both get the
        // same name.
        HANDLE h =
            CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            // Clears the error that names already taken may have left behind.
            SetLastError(ERROR_SUCCESS);
            return n;
        }
        // Only a taken name moves on to the next number. Any other error would likely recur for
        // each one, so it ends the search and stays as the last error.
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS && e != ERROR_SHARING_VIOLATION)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

namespace {

// Serves both the long and the short name query: the path comes back unchanged, provided that it
// exists.
DWORD SamePathIfExists(LPCSTR in, LPSTR out, DWORD size) {
    if (!in) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    struct stat st {};
    if (stat(in, &st) != 0) {
        win32::SetLastErrorForPath(errno, in);
        return 0;
    }
    return CopyOut(in, out, size);
}

} // namespace

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size) {
    return SamePathIfExists(shortPath, longPath, size);
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
    return SamePathIfExists(longPath, shortPath, size);
}

namespace {

// The file of a loaded shared object whose handle is module. The handle is compared, never
// dereferenced, so a stale or made-up one is just not found.
std::string SharedObjectFile(HMODULE module) {
    std::vector<std::string> names;
    // The names are collected first and opened afterwards, so that dlopen and dlclose do not run
    // inside the loader's own walk over its list.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            // The main program is listed with an empty name and is left out.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) {
        // RTLD_NOLOAD gives a handle only for an object that is already loaded. It still adds a
        // reference, which the dlclose below gives back.
        void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!h)
            continue;
        const bool same = h == static_cast<void*>(module);
        dlclose(h);
        if (same) {
            char real[PATH_MAX];
            return realpath(name.c_str(), real) ? std::string(real) : name;
        }
    }
    return std::string();
}

} // namespace

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    if (!module || module == GetModuleHandleA(nullptr)) {
        std::vector<char> buf(PATH_MAX);
        // readlink adds no terminator, so the path is built from the returned length.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n > 0)
            path.assign(buf.data(), static_cast<size_t>(n));
    } else {
        path = SharedObjectFile(module);
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Too small a buffer gets the truncated, terminated name and the buffer size.
    if (path.size() + 1 > size) {
        // Unlike CopyOut, this writes a partial result: "/usr/bin/app" with a size of 5 leaves
        // "/usr" and returns 5.
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
