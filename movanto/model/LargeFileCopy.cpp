// CopyLargeFile: checks, a temporary file beside the destination, block-wise copying with a
// progress counted in 1024-byte units, Escape, and undoing a copy that did not finish.
#include "model/LargeFileCopy.h"

#include "RuViCore/CoreFile.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/MessageDrain.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <afx.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr TMemoryType kCopyBufferType = 12;
constexpr int32_t kDefaultBlock = 1 << 20;
// CopyLargeFile reads this once per copy, so a change made meanwhile takes effect only with the
// next copy.
std::atomic<int32_t> g_block{kDefaultBlock};
std::atomic<uint32_t> g_tempCounter{0};

// A file of the destination's folder that no one else uses, created empty; the handle or
// INVALID_HANDLE_VALUE.
HANDLE CreateTemporaryBeside(const char* destination, std::string& tempPath) {
    char folder[MAX_PATH];
    // The temporary file has to be on the destination's volume, because Commit renames it and does
    // not allow a copy across volumes.
    GetFolderOfPath(destination, folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[MAX_PATH];
        // The counter sits in the low bits below the process id, so successive calls get different
        // names: process 0x1A2C with counter 3 gives the tag 01A2C003.
        const uint32_t tag = (GetCurrentProcessId() << 12) ^ g_tempCounter.fetch_add(1);
        const int n = std::snprintf(name, sizeof name, "%s%s%08X.tmp", folder, IDS_FILE_COPY_TEMP_NAME, tag);
        // A cut name could belong to another file, so a name that does not fit ends the search.
        if (n < 0 || n >= MAX_PATH)
            return INVALID_HANDLE_VALUE;
        // CREATE_NEW tests and creates in one step: an existing file is never opened or emptied.
        HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // The path is handed out only for a file created here, so Abandon cannot delete one
            // that was there before.
            tempPath = name;
            return h;
        }
        // Only a name already taken is worth another try with the next counter value; an error
        // such as denied access would come back for every name.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// Where the copied bytes go: a new temporary file, or the destination itself when appending.
class CCopyTarget {
public:
    // Covers the early returns of CopyLargeFile. After a successful Commit the flag, the handle
    // and the path are all cleared, so nothing is undone.
    ~CCopyTarget() { Abandon(); }

    bool OpenTemporary(const char* destination) {
        m_handle = CreateTemporaryBeside(destination, m_tempPath);
        return m_handle != INVALID_HANDLE_VALUE;
    }
    bool OpenForAppend(const char* destination) {
        CFileException error;
        // modeCreate together with modeNoTruncate creates a missing file but keeps the content of
        // an existing one.
        if (!m_file.Open(destination,
                         CFile::modeWrite | CFile::shareExclusive | CFile::modeCreate | CFile::modeNoTruncate,
                         &error))
            return false;
        m_appending = true;
        // The seek also leaves the file pointer at the end, where the first Write has to go; the
        // result is the length Abandon cuts back to.
        m_oldLength = CFileSeek64(&m_file, 0, FILE_END);
        return m_oldLength >= 0;
    }
    int64_t OldLength() const { return m_appending ? m_oldLength : 0; }

    bool Write(const void* data, int32_t count) {
        if (m_appending) {
            // CFile reports a failed write by an exception, which is turned into false here so
            // that both kinds of target fail alike.
            try {
                m_file.Write(data, static_cast<UINT>(count));
                return true;
            } catch (CException* e) {
                e->Delete();
                return false;
            }
        }
        DWORD written = 0;
        // WriteFile can succeed with fewer bytes than asked for, so the count is compared too.
        return WriteFile(m_handle, data, static_cast<DWORD>(count), &written, nullptr) &&
               written == static_cast<DWORD>(count);
    }

    // The copy is complete: the temporary file takes the destination's name.
    bool Commit(const char* destination) {
        if (m_appending) {
            // Cleared before closing, so that the destructor does not cut the finished file back
            // to its old length.
            m_appending = false;
            try {
                m_file.Close();
                return true;
            } catch (CException* e) {
                e->Delete();
                return false;
            }
        }
        // The handle was opened without delete sharing, so the file cannot be renamed until it is
        // closed.
        const bool closed = CloseHandle(m_handle) != FALSE;
        m_handle = INVALID_HANDLE_VALUE;
        if (!closed || !MoveFileExA(m_tempPath.c_str(), destination, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(m_tempPath.c_str());
            m_tempPath.clear();
            return false;
        }
        m_tempPath.clear();
        return true;
    }

    // The copy did not finish: nothing of it stays.
    void Abandon() {
        if (m_appending) {
            m_appending = false;
            try {
                // Example: a destination of 5000 bytes that had received 2048 more is cut back to
                // 5000. Closing has its own try block, so it also happens when the cut fails.
                m_file.SetLength(static_cast<ULONGLONG>(m_oldLength));
            } catch (CException* e) {
                e->Delete();
            }
            try {
                m_file.Close();
            } catch (CException* e) {
                e->Delete();
            }
        }
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
        if (!m_tempPath.empty()) {
            // Comes after CloseHandle, since the open handle would block the deletion.
            DeleteFileA(m_tempPath.c_str());
            m_tempPath.clear();
        }
    }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::string m_tempPath;
    CFile m_file;
    bool m_appending = false;
    int64_t m_oldLength = 0;
};

// Message 8210: the file does not fit the largest file of the target volume.
void ShowFileTooLarge(const char* source, int64_t size, const char* destination, int64_t limit) {
    char sizeText[256] = "";
    char limitText[256] = "";
    if (FormatByteSize(size, sizeof sizeText, sizeText, 100.0, 1) < 0)
        sizeText[0] = '\0';
    if (FormatByteSize(limit, sizeof limitText, limitText, 100.0, 1) < 0)
        limitText[0] = '\0';
    // Without a drive root the message names the destination's folder instead.
    char root[MAX_PATH] = "";
    if (!GetDriveRootOfPath(destination, root))
        GetFolderOfPath(destination, root);
    const std::string format = LoadResString(IDS_FILE_TOO_LARGE);
    char text[2048];
    if (format.empty())
        std::snprintf(text, sizeof text, "Error #%ld", static_cast<long>(IDS_FILE_TOO_LARGE));
    else
        std::snprintf(text, sizeof text, format.c_str(), source, sizeText, root, limitText);
    ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

void ResetEscapePoll() {
    GetAsyncKeyState(VK_ESCAPE);
}

bool IsEscapeCancelRequested() {
    // Only the high bit is tested, the key being down now; a press that begins and ends between
    // two polls goes unnoticed.
    if (!(GetAsyncKeyState(VK_ESCAPE) & 0x8000))
        return false;
    MSG msg;
    // Dispatching runs window procedures in the middle of the caller's operation, but only while
    // Escape is down.
    while (PeekMessageKeepingQuit(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Asked after the messages, as handling them can change the foreground window.
    return IsOwnProcessInForeground();
}

void SetLargeFileCopyBlockForTesting(int32_t bytes) {
    g_block.store(bytes > 0 ? bytes : kDefaultBlock);
}

int CopyLargeFile(const char* destination, const char* source, DWORD flags, int64_t count) {
    if (!destination || !source || !*destination || !*source)
        return 0;
    // A path the program cannot hold is refused, never cut to another file's name.
    if (std::strlen(destination) >= MAX_PATH || std::strlen(source) >= MAX_PATH) {
        TraceLog("%s(%d) CopyLargeFile ERROR: path too long\n", "LargeFileCopy", __LINE__);
        return 0;
    }
    // Sharing for reading only keeps writers out, so the size taken below holds during the copy.
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            (flags & CLF_SEQUENTIAL_SCAN) ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    if (in == INVALID_HANDLE_VALUE) {
        TraceLog("Cannot open Source File %s\n", source);
        return 0;
    }
    // Closes the source on every return below.
    struct SourceCloser {
        HANDLE h;
        ~SourceCloser() { CloseHandle(h); }
    } closer{in};

    LARGE_INTEGER size{};
    if (!GetFileSizeEx(in, &size))
        return 0;
    int64_t total = size.QuadPart;
    if (count > 0 && count <= total)
        total = count;

    // This check and the size limit come before the target is opened, so a refusal has nothing to
    // undo.
    if (!EnsureDiskSpace(destination, total))
        return 0;

    CCopyTarget target;
    const bool append = (flags & CLF_APPEND) != 0;
    // The limit holds for the file as it will be; an append adds to what is there.
    const int64_t existing = append ? std::max<int64_t>(GetFileSize64(destination), 0) : 0;
    const int64_t limit = GetMaxFileSizeForPath(nullptr, destination);
    // Example: with a limit of 4294967295, appending 300000000 bytes to 4000000000 is refused; a
    // sum equal to the limit passes.
    if (limit < existing + total) {
        ShowFileTooLarge(source, total, destination, limit);
        return 0;
    }
    if (append ? !target.OpenForAppend(destination) : !target.OpenTemporary(destination)) {
        if (!append)
            TraceLog("Cannot open Dest File %s\n", destination);
        return 0;
    }

    // An empty source takes neither branch below and is still committed: it gives an empty
    // destination, or an unchanged one when appending.
    bool ok = true;
    if (total >= CLF_PROGRESS_UNIT) {
        // Kept in a local variable because CoreFree must get the same size as CoreAlloc.
        const int32_t block = g_block.load();
        void* buffer = CoreAlloc(block, kCopyBufferType);
        if (!buffer)
            return 0;
        // Example: 2500000 bytes give a range of 2442 units, and the last update reports 2441.
        StartStatusProgress(0, static_cast<int32_t>(total / CLF_PROGRESS_UNIT + 1), IDS_COPY_PROGRESS, 0, 0,
                            PROGRESS_MODE_PLAIN);
        const bool escape = (flags & CLF_ESCAPE_CANCELS) != 0;
        if (escape)
            ResetEscapePoll();
        int64_t done = 0;
        while (ok && done < total) {
            // The last round takes the rest: 2500000 bytes with the default block go as 1048576,
            // 1048576 and 402848.
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(block, total - done));
            DWORD read = 0;
            // At least n bytes should remain in the source, so a shorter read is a failure and not
            // the end of the file.
            if (!ReadFile(in, buffer, static_cast<DWORD>(n), &read, nullptr) ||
                read != static_cast<DWORD>(n)) {
                ok = false;
                break;
            }
            if (escape && IsEscapeCancelRequested()) {
                ok = false;
                break;
            }
            if (!target.Write(buffer, n)) {
                ok = false;
                break;
            }
            done += n;
            UpdateStatusProgress(static_cast<int32_t>(done / CLF_PROGRESS_UNIT), 1);
        }
        // The breaks above lead here as well, so buffer and progress are released after a failure
        // or Escape too.
        CoreFree(buffer, block, kCopyBufferType);
        EndStatusProgress();
    } else if (total > 0) {
        // Less than one progress unit: a single read and write, with no progress and no Escape
        // test.
        void* buffer = CoreAlloc(static_cast<int32_t>(total), kCopyBufferType);
        DWORD read = 0;
        ok = buffer && ReadFile(in, buffer, static_cast<DWORD>(total), &read, nullptr) &&
             read == static_cast<DWORD>(total) && target.Write(buffer, static_cast<int32_t>(total));
        if (buffer)
            CoreFree(buffer, static_cast<int32_t>(total), kCopyBufferType);
    }

    if (!ok) {
        target.Abandon();
        return 0;
    }
    return target.Commit(destination) ? 1 : 0;
}
