// Files and folders of the support layer over the kernel file functions.
#include "support/HdFile.h"

#include "support/HdFailurePlace.h"
#include "support/HdRunOutputs.h"

#include <cstdarg>
#include <string>

namespace {

// Must run straight after the failing call, before another one changes the code. A code of 0
// becomes HD_E_FAIL so that a failure cannot pass for success.
HdResult LastError() {
    DWORD e = GetLastError();
    return e ? e : HD_E_FAIL;
}

std::string Narrow(const wchar_t* text) {
    return hdauthor::WideToUtf8(text);
}

// True for folders as well as files.
bool Exists(const char* name) {
    return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// *out is null on every failure once `out` itself is given, so a caller may hand it to FileClose
// regardless. The modes differ mainly in disposition: CREATE_ALWAYS empties an existing file,
// OPEN_ALWAYS keeps it or makes a new one, and OPEN_EXISTING fails without one.
HdResult FileOpenA(const char* name, uint32_t mode, HANDLE* out) {
    if (!out)
        return HD_E_INVALIDARG;
    *out = nullptr;
    DWORD access = 0, share = 0, disposition = 0;
    switch (mode) {
    case HD_OPEN_READ:
        access = GENERIC_READ, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
        break;
    case HD_OPEN_WRITE:
        access = GENERIC_WRITE, share = FILE_SHARE_WRITE, disposition = CREATE_ALWAYS;
        break;
    case HD_OPEN_READWRITE:
        access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE,
        disposition = OPEN_ALWAYS;
        break;
    case HD_OPEN_APPEND:
        access = GENERIC_WRITE, share = FILE_SHARE_WRITE, disposition = OPEN_ALWAYS;
        break;
    case HD_OPEN_EXISTING_RW:
        access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE,
        disposition = OPEN_EXISTING;
        break;
    case HD_OPEN_TRUNCATE_RW:
        access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ | FILE_SHARE_WRITE,
        disposition = CREATE_ALWAYS;
        break;
    default:
        return HD_E_INVALIDARG;
    }
    if (!name)
        return HD_E_INVALIDARG;
    // Noted before the attempt, so that a failed open can be reported with its name.
    hdauthor::NoteFile(name);
    // A file created or truncated here is the run's own; one opened as it was is not.
    const bool made = disposition == CREATE_ALWAYS ||
                      (disposition == OPEN_ALWAYS && hdauthor::RunOutputsNoted() && !Exists(name));
    // `made` had to be settled before this call, since afterwards an OPEN_ALWAYS file exists
    // whether it was new or not.
    HANDLE file = CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    if (made)
        hdauthor::NoteRunOutput(name, false);
    // The position is moved to the end once, at opening; a later FileSeek can still move it
    // elsewhere.
    if (mode == HD_OPEN_APPEND) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(file, zero, nullptr, FILE_END)) {
            // The error is read before CloseHandle can replace it.
            HdResult r = LastError();
            CloseHandle(file);
            return r;
        }
    }
    *out = file;
    return HD_OK;
}

HdResult FileOpenW(const wchar_t* name, uint32_t mode, HANDLE* out) {
    if (!name) {
        if (out)
            *out = nullptr;
        return HD_E_INVALIDARG;
    }
    return FileOpenA(Narrow(name).c_str(), mode, out);
}

// Reaching the end of the file early counts as HD_E_FAIL, though the bytes read so far are already
// in the buffer. FileReadSome is the one for input of unknown length.
HdResult FileReadExact(HANDLE file, void* buffer, uint32_t count) {
    DWORD read = 0;
    if (!ReadFile(file, buffer, count, &read, nullptr))
        return LastError();
    return read == count ? HD_OK : HD_E_FAIL;
}

// The end of the file shows as HD_OK with *bytesRead at 0.
HdResult FileReadSome(HANDLE file, void* buffer, uint32_t count, uint32_t* bytesRead) {
    DWORD read = 0;
    if (bytesRead)
        *bytesRead = 0;
    if (!ReadFile(file, buffer, count, &read, nullptr))
        return LastError();
    if (bytesRead)
        *bytesRead = read;
    return HD_OK;
}

HdResult FileWriteExact(HANDLE file, const void* data, uint32_t count) {
    DWORD written = 0;
    if (!WriteFile(file, data, count, &written, nullptr))
        return LastError();
    // WriteFile can succeed with fewer bytes than asked, which is reported as a full disk.
    return written == count ? HD_OK : static_cast<HdResult>(ERROR_HANDLE_DISK_FULL);
}

HdResult FileWriteCallback(HANDLE file, const void* data, uint32_t count) {
    return FileWriteExact(file, data, count);
}

// Locks just the bytes about to be written, from the current position on. A write of no bytes
// takes no lock.
HdResult FileWriteLocked(HANDLE file, const void* data, uint32_t count) {
    uint64_t at = 0;
    HdResult r = FileTell(file, &at);
    if (r != HD_OK)
        return r;
    if (count && !LockFile(file, static_cast<DWORD>(at), static_cast<DWORD>(at >> 32), count, 0))
        return LastError();
    r = FileWriteExact(file, data, count);
    // Uses the position from before the write, because the write has moved the file on and the
    // unlock must name the same range as the lock. An error of the write outranks one of the
    // unlock.
    if (count && !UnlockFile(file, static_cast<DWORD>(at), static_cast<DWORD>(at >> 32), count, 0) &&
        r == HD_OK)
        r = LastError();
    return r;
}

HdResult FileSeek(HANDLE file, uint32_t distanceLow, int32_t distanceHigh, uint32_t method) {
    LARGE_INTEGER distance;
    // The high half goes through uint32_t so that the two halves join as plain bits. Ten bytes
    // back is low 0xFFFFFFF6 with high -1, which makes -10.
    distance.QuadPart = static_cast<int64_t>(
        (static_cast<uint64_t>(static_cast<uint32_t>(distanceHigh)) << 32) | distanceLow);
    if (!SetFilePointerEx(file, distance, nullptr, method))
        return LastError();
    return HD_OK;
}

HdResult FileTell(HANDLE file, uint64_t* position) {
    if (!position)
        return HD_E_INVALIDARG;
    LARGE_INTEGER zero{}, at{};
    // A move by 0 from the current position changes nothing but reports where the file stands.
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT))
        return LastError();
    *position = static_cast<uint64_t>(at.QuadPart);
    return HD_OK;
}

HdResult FileGetSize(HANDLE file, uint64_t* size) {
    if (!size)
        return HD_E_INVALIDARG;
    LARGE_INTEGER n{};
    if (!GetFileSizeEx(file, &n))
        return LastError();
    *size = static_cast<uint64_t>(n.QuadPart);
    return HD_OK;
}

HdResult FileClose(HANDLE* file) {
    if (!file || !*file)
        return HD_OK;
    // The caller's handle is cleared before closing, so a second call does nothing, even when the
    // close itself failed.
    HANDLE h = *file;
    *file = nullptr;
    return CloseHandle(h) ? HD_OK : LastError();
}

// The caller passes no length: HdMemSize supplies it, so `block` must be the start of an
// allocation that function can measure, and the whole of it is written.
HdResult FileWriteBlockNamed(const uint8_t* block, const wchar_t* nameFormat, ...) {
    if (!block || !nameFormat)
        return HD_E_INVALIDARG;
    HdBstr name = nullptr;
    va_list args;
    va_start(args, nameFormat);
    HdResult r = FormatBstrV(&name, nameFormat, nullptr, args);
    va_end(args);
    if (r != HD_OK)
        return r;
    HANDLE file = nullptr;
    r = FileOpenW(name, HD_OPEN_WRITE, &file);
    BstrFree(&name);
    if (r != HD_OK)
        return r;
    // The file is closed whether or not the write succeeded, and the write's error is the one
    // returned if both fail. A partly written file stays on disk.
    r = FileWriteExact(file, block, HdMemSize(block));
    HdResult c = FileClose(&file);
    return r != HD_OK ? r : c;
}

HdResult FileCopyA(const char* existing, const char* target, BOOL failIfExists) {
    if (!existing || !target)
        return HD_E_INVALIDARG;
    // Asked before the copy, because afterwards the target may exist either way. With
    // failIfExists, a target that was already there is then not taken for an output of this run.
    const bool existed = hdauthor::RunOutputsNoted() && Exists(target);
    if (CopyFileA(existing, target, failIfExists)) {
        hdauthor::NoteRunOutput(target, false);
        return HD_OK;
    }
    // Kept at once, since the notes and the attribute query below may change the last error.
    const HdResult r = LastError();
    // A copy that failed may have left part of the target, unless the target was refused as it was.
    if (!(existed && failIfExists))
        hdauthor::NoteRunOutput(target, false);
    // The file at fault: the source when it cannot be read, else the target.
    hdauthor::NoteFile(GetFileAttributesA(existing) == INVALID_FILE_ATTRIBUTES ? existing : target);
    return r;
}

HdResult FileCopyW(const wchar_t* existing, const wchar_t* target, BOOL failIfExists) {
    if (!existing || !target)
        return HD_E_INVALIDARG;
    return FileCopyA(Narrow(existing).c_str(), Narrow(target).c_str(), failIfExists);
}

BOOL FileDeleteA(const char* name) {
    if (!name) {
        // The result is a bare BOOL, so the reason for refusing null is left where callers of
        // DeleteFile look for it.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return DeleteFileA(name);
}

BOOL FileDeleteW(const wchar_t* name) {
    return name ? FileDeleteA(Narrow(name).c_str()) : FileDeleteA(nullptr);
}

HdResult FileSetAttributesA(const char* name, uint32_t attributes) {
    if (!name)
        return HD_E_INVALIDARG;
    return SetFileAttributesA(name, attributes) ? HD_OK : LastError();
}

HdResult FileSetAttributesW(const wchar_t* name, uint32_t attributes) {
    if (!name)
        return HD_E_INVALIDARG;
    return FileSetAttributesA(Narrow(name).c_str(), attributes);
}

// The outputs are cleared before any check, so they hold zeros rather than old values when the
// call fails. Each of them may be null, and folders are answered too.
HdResult FileGetInfoA(const char* name, uint64_t* size, FILETIME* created, FILETIME* accessed,
                      FILETIME* written) {
    if (size)
        *size = 0;
    if (created)
        *created = FILETIME{};
    if (accessed)
        *accessed = FILETIME{};
    if (written)
        *written = FILETIME{};
    if (!name)
        return HD_E_INVALIDARG;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    hdauthor::NoteFile(name);
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data))
        return LastError();
    if (size)
        *size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (created)
        *created = data.ftCreationTime;
    if (accessed)
        *accessed = data.ftLastAccessTime;
    if (written)
        *written = data.ftLastWriteTime;
    return HD_OK;
}

HdResult FileGetInfoW(const wchar_t* name, uint64_t* size, FILETIME* created, FILETIME* accessed,
                      FILETIME* written) {
    std::string n = Narrow(name);
    // A null name is passed on as null, so that the outputs are still cleared before the error
    // comes back.
    return FileGetInfoA(name ? n.c_str() : nullptr, size, created, accessed, written);
}

// Creates one level; the parent must exist. A folder that is already there counts as success but
// is not noted as an output of the run, while a file of that name is an error.
HdResult DirCreateA(const char* path) {
    if (!path)
        return HD_E_INVALIDARG;
    hdauthor::NoteFile(path);
    if (CreateDirectoryA(path, nullptr)) {
        hdauthor::NoteRunOutput(path, true);
        return HD_OK;
    }
    // Saved before the attribute query, which could overwrite it.
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return HD_OK;
    }
    return e ? e : HD_E_FAIL;
}

HdResult DirCreateW(const wchar_t* path) {
    return path ? DirCreateA(Narrow(path).c_str()) : HD_E_INVALIDARG;
}

uint32_t DirGetCurrentA(char* buffer, uint32_t length) {
    return GetCurrentDirectoryA(length, buffer);
}

// Returns 0 on failure, the length without the terminator when the path was copied, and the size
// with it when the buffer is null or too small. A result below `length` therefore means that a
// copy was made, unless it is 0.
uint32_t DirGetCurrentW(wchar_t* buffer, uint32_t length) {
    DWORD need = GetCurrentDirectoryA(0, nullptr);
    if (need == 0)
        return 0;
    std::string path(need, '\0');
    DWORD n = GetCurrentDirectoryA(need, path.data());
    // n reaches `need` if the current folder changed to a longer path between the two calls.
    if (n == 0 || n >= need)
        return 0;
    path.resize(n);
    std::wstring wide = hdauthor::Utf8ToWide(path.c_str());
    if (!buffer || wide.size() + 1 > length)
        return static_cast<uint32_t>(wide.size() + 1); // the size needed, as Windows answers
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return static_cast<uint32_t>(wide.size());
}

// The result is HD_OK whatever the drive; a root that is not valid shows in *type.
HdResult DriveGetTypeA(const char* root, uint32_t* type) {
    if (type)
        *type = GetDriveTypeA(root);
    return HD_OK;
}

HdResult DriveGetTypeW(const wchar_t* root, uint32_t* type) {
    std::string r = Narrow(root);
    return DriveGetTypeA(root ? r.c_str() : nullptr, type);
}

int32_t DriveIsCdromA(const char* path) {
    if (!path || !path[0] || path[1] != ':')
        return 0;
    // Cuts the path down to its root: "D:/film" is asked as "D:/", and a bare "D:" gets a
    // backslash.
    char root[4] = {path[0], ':', path[2] ? path[2] : '\\', '\0'};
    return GetDriveTypeA(root) == DRIVE_CDROM ? 1 : 0;
}

int32_t DriveIsCdromW(const wchar_t* path) {
    if (!path || !path[0] || path[1] != L':')
        return 0;
    return DriveIsCdromA(Narrow(path).c_str());
}

// The file itself is created, not just its name, so the caller has to delete it. Without `out` no
// file is made and the result is HD_OK.
HdResult TempFileName(const wchar_t* prefix, HdBstr* out) {
    if (!prefix)
        return HD_E_INVALIDARG;
    if (!out)
        return HD_OK;
    *out = nullptr;
    char folder[4096];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return LastError();
    // Windows uses up to three characters of the prefix, so the rest is cut before the conversion.
    std::wstring shortPrefix(prefix, std::wcslen(prefix) < 3 ? std::wcslen(prefix) : 3);
    char name[4096 + 32];
    // The 0 asks Windows to find an unused number and create the empty file, which keeps the name
    // from being handed out twice.
    if (GetTempFileNameA(folder, Narrow(shortPrefix.c_str()).c_str(), 0, name) == 0)
        return LastError();
    uint32_t length = 0;
    return AnsiToBstr(out, name, &length);
}

// Visits the files of one folder without entering subfolders, until the visitor returns something
// other than 0, which becomes the result. A result of 0 covers bad arguments, no match and a
// complete walk alike.
uint32_t DirForEachFile(const wchar_t* folder, const wchar_t* pattern, HdFileVisitor visitor, void* user) {
    if (!folder || !pattern || !visitor)
        return 0;
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/' && base.back() != L'\\')
        base.push_back(L'/');
    std::string search = Narrow((base + pattern).c_str());
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    uint32_t result = 0;
    do {
        // `continue` jumps to the loop condition, so the next entry is still fetched after a
        // folder is passed over.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The search yields bare names, so the folder is put back in front for the visitor.
        std::wstring path = base + hdauthor::Utf8ToWide(data.cFileName);
        result = visitor(path.c_str(), user);
    } while (result == 0 && FindNextFileA(find, &data));
    FindClose(find);
    return result;
}
