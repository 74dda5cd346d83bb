/*
 * Cleans up and checks folder and program paths, moves them between edit controls and fixed-size
 * settings buffers, and stores changed folders in the settings record. Both exchange functions run
 * NormalizePath when loading and when saving, but complain and refuse only while saving, and they
 * write the caller's buffer after the checks have passed. The setters copy into the record first;
 * three of them then pass the stored copy to a callback from SystemSettingsServices, which may be
 * unset. The two ApplyNew functions chain making, storing and announcing for a folder and its
 * sub-folder, reusing one text buffer for both.
 */
#include "dialogs/FolderSettings.h"

#include "dialogs/FileDialogs.h"
#include "dialogs/OrvelPropertyDialog.h"
#include "dialogs/SystemSettingsRecord.h"
#include "dialogs/SystemSettingsServices.h"

#include "core/AppServices.h"
#include "core/SystemInfo.h"
#include "core/TextHelpers.h"

#include <afxdialog.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kSeparator = '/';

// The field is cleared first and takes at most SYSSET_PATH_SIZE - 1 characters, so it always ends
// in a zero. folder must not point into the same field, as the clearing would wipe it; null leaves
// the field empty.
void StoreFolder(char* field, const char* folder) {
    std::memset(field, 0, SYSSET_PATH_SIZE);
    if (folder)
        std::strncpy(field, folder, SYSSET_PATH_SIZE - 1);
}

void MakeFolder(const char* folder) {
    if (folder && *folder)
        CreateDirectoryRecursive(folder, nullptr);
}

// "/rec" and "MyTV/" give "/rec/MyTV/"; the separator is added only when it is missing. A result
// too long for the buffer is not written, so no cut path can come out of here.
void AppendSubFolder(char* folder260, const char* sub) {
    std::string s = folder260;
    if (!s.empty() && s.back() != kSeparator)
        s += kSeparator;
    s += sub;
    if (s.size() < SYSSET_PATH_SIZE)
        std::snprintf(folder260, SYSSET_PATH_SIZE, "%s", s.c_str());
}

} // namespace

bool IsDriveRoot(const char* path) {
    return path && std::strcmp(path, "/") == 0;
}

bool NormalizePath(CString& path, bool isFile, bool appendSeparator, bool emptyExists, bool complain) {
    CString p = path;
    p.Trim();
    if (isFile && p == "none")
        p.Empty();
    if (!isFile && p.GetLength() > 1 && p[p.GetLength() - 1] == kSeparator && !IsDriveRoot(p))
        p.Delete(p.GetLength() - 1);
    if (!p.IsEmpty()) {
        char full[2048];
        // A return of 0 is a failure, and one of at least the buffer size means the name did not
        // fit; in both cases p stays as typed.
        const DWORD n = GetFullPathNameA(p, sizeof full, full, nullptr);
        if (n > 0 && n < sizeof full)
            p = full;
        // The full name can bring a closing separator back, so it is dropped again. The length
        // test and IsDriveRoot keep a lone "/" from becoming empty.
        if (!isFile && p.GetLength() > 1 && p[p.GetLength() - 1] == kSeparator && !IsDriveRoot(p))
            p.Delete(p.GetLength() - 1);
    }
    bool exists = emptyExists;
    if (!p.IsEmpty()) {
        const DWORD attributes = GetFileAttributesA(p);
        // The kind must match too: a folder where a file is wanted counts as missing, and the
        // reverse.
        exists = attributes != INVALID_FILE_ATTRIBUTES &&
                 ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == !isFile;
    }
    if (!isFile && appendSeparator && !p.IsEmpty() && !IsDriveRoot(p))
        p += kSeparator;
    path = p;
    if (complain && !exists) {
        if (isFile)
            ShowMessageByID(2408, MB_OK);
        else
            exists = AskQuestion(LoadResString(2407), 2719, 1089, MB_ICONEXCLAMATION) == 0;
    }
    return exists;
}

bool CheckRecordingDrive(const char* path, bool emptyAllowed) {
    if (!IsWindows2000OrLater())
        return true;
    if (!path || !*path) {
        if (emptyAllowed)
            return true;
    } else {
        // A folder still to be made lies on the drive of its nearest existing parent.
        std::string existing = path;
        // Climbs one level at a time: with only "/media" there, "/media/rec/new" becomes
        // "/media/rec" and then "/media". Searching from size - 2 steps over a closing separator,
        // and a cut at 0 keeps "/" itself, which ends the loop.
        while (existing.size() > 1 && GetFileAttributesA(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const size_t cut = existing.find_last_of(kSeparator, existing.size() - 2);
            existing = cut == std::string::npos ? std::string() : existing.substr(0, cut == 0 ? 1 : cut);
        }
        const UINT type = GetDriveTypeA(existing.empty() ? "/" : existing.c_str());
        if (type == DRIVE_FIXED || type == DRIVE_REMOTE)
            return true;
    }
    char text[1024];
    std::snprintf(text, sizeof text, LoadResString(4979), path ? path : "");
    ShowMessage(text, MB_OK);
    return false;
}

bool ExchangeFolderPath(COrvelPropertyDialog* dialog, CDataExchange* dx, int id, char* buffer, int size,
                        bool appendSeparator, bool* changed) {
    if (changed)
        *changed = false;
    if (!dialog || !buffer || size <= 1)
        return false;
    return dialog->ExchangeOnPage(dx, id, [&] {
        HWND edit = dx->PrepareEditCtrl(id);
        if (!dx->m_bSaveAndValidate) {
            CString text(buffer);
            NormalizePath(text, false, false, false, false);
            ::SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(size - 1), 0);
            ::SetWindowTextA(edit, text);
            return;
        }
        char typed[2048] = "";
        ::GetWindowTextA(edit, typed, sizeof typed);
        CString text(typed);
        // Fail leaves the exchange by an exception, so nothing after it runs and the buffer keeps
        // its old path.
        if (!NormalizePath(text, false, appendSeparator, false, true))
            dx->Fail();
        // A missing folder gets this far when the user chose to ignore NormalizePath's question;
        // it must now be made or the exchange fails.
        if (!text.IsEmpty()) {
            const DWORD attributes = GetFileAttributesA(text);
            if ((attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) &&
                !AskCreateFolder(text, nullptr))
                dx->Fail();
        }
        // A path that does not fit the buffer would name another folder once cut: refused.
        if (text.GetLength() > size - 1) {
            ShowMessageByID(2442, MB_OK);
            dx->Fail();
        }
        // Has to come before the buffer is overwritten, as the old path is the other side of the
        // comparison.
        if (changed)
            *changed = std::strcmp(text, buffer) != 0;
        // The text is at most size - 1 long here, so the zero fill supplies its terminator.
        std::memset(buffer, 0, static_cast<size_t>(size));
        std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()));
    });
}

bool ExchangeProgramPath(COrvelPropertyDialog* dialog, CDataExchange* dx, int id, char* buffer, int size,
                         bool emptyExists) {
    if (!dialog || !buffer || size <= 1)
        return false;
    return dialog->ExchangeOnPage(dx, id, [&] {
        HWND edit = dx->PrepareEditCtrl(id);
        if (!dx->m_bSaveAndValidate) {
            CString text(buffer);
            NormalizePath(text, true, false, emptyExists, false);
            ::SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(size - 1), 0);
            ::SetWindowTextA(edit, text);
            return;
        }
        char typed[2048] = "";
        ::GetWindowTextA(edit, typed, sizeof typed);
        CString text(typed);
        // An empty path or "none" passes without complaint when emptyExists is set; a missing file
        // fails the exchange, with no offer to create it.
        if (!NormalizePath(text, true, false, emptyExists, true))
            dx->Fail();
        if (text.GetLength() > size - 1) {
            ShowMessageByID(2442, MB_OK);
            dx->Fail();
        }
        std::memset(buffer, 0, static_cast<size_t>(size));
        std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()));
    });
}

void NotifyCaptureFolder(const char* folder) {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.explorerFolderChanged)
        s.explorerFolderChanged("IDC_RECORDS", folder);
}

void NotifyProjectsFolder(const char* folder) {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.explorerFolderChanged)
        s.explorerFolderChanged("IDC_BUTTON_MYOWN", folder);
}

void NotifyDiscImagesFolder(const char* folder) {
    const TSystemSettingsServices& s = SystemSettingsServices();
    if (s.discHostFolder)
        s.discHostFolder(folder);
}

void SetCaptureFolder(const char* folder, TSystemSettings* settings) {
    if (!settings)
        return;
    StoreFolder(settings->CaptureDirectory, folder);
    // Announces the stored field rather than the argument, so the callback gets the text as it was
    // cut to fit the record.
    NotifyCaptureFolder(settings->CaptureDirectory);
}

void SetMyTVFolder(const char* folder, TSystemSettings* settings) {
    if (settings)
        StoreFolder(settings->MyTVPath, folder);
}

void SetProjectsFolder(const char* folder, TSystemSettings* settings) {
    if (!settings)
        return;
    StoreFolder(settings->VipDirectory, folder);
    NotifyProjectsFolder(settings->VipDirectory);
}

void SetDiscImagesFolder(const char* folder, TSystemSettings* settings) {
    if (!settings)
        return;
    StoreFolder(settings->TempDirectory, folder);
    NotifyDiscImagesFolder(settings->TempDirectory);
}

void ApplyNewCaptureFolder(char* folder260, TSystemSettings* settings) {
    if (!folder260)
        return;
    // The order matters because one buffer serves both folders: "/rec" must be made and stored
    // before AppendSubFolder turns the text into "/rec/MyTV/". With null settings the folders are
    // still made, but nothing is stored or announced.
    MakeFolder(folder260);
    SetCaptureFolder(folder260, settings);
    AppendSubFolder(folder260, "MyTV/");
    MakeFolder(folder260);
    SetMyTVFolder(folder260, settings);
}

void ApplyNewProjectsFolder(char* folder260, TSystemSettings* settings) {
    if (!folder260)
        return;
    MakeFolder(folder260);
    SetProjectsFolder(folder260, settings);
    AppendSubFolder(folder260, "Disc Images/");
    MakeFolder(folder260);
    SetDiscImagesFolder(folder260, settings);
}
