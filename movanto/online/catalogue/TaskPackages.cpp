#include "online/catalogue/TaskPackages.h"

#include "online/OnlineUrl.h"
#include "online/catalogue/CatalogueRules.h"

#include "core/AppServices.h"
#include "core/TextHelpers.h"
#include "model/RequesterServices.h"
#include "shell/InstallationData.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr UINT kInstallQuestion = 7966;
constexpr UINT kOkButton = 2719;
constexpr UINT kCancelButton = 1583;
constexpr UINT kImportBackupTitle = 6360;
constexpr UINT kImportBackupFilter = 6359;
// The catalogue's address when neither the settings nor the installation name one.
constexpr const char* kBuiltInCatalogue = "https://zarkel.orvel.example/catalogue/";

// The bootstrap: the package's "task.ini" into the folder of variable "ocltemp".
constexpr char kBootstrap[] = "start|count|1\0"
                              "|item1|product\0"
                              "product|count|1\0"
                              "|task1|task1\0"
                              "task1|task|deflate\0"
                              "|source|task.ini\0"
                              "|target|#ocltemp#\\\0";

bool HasExtension(const std::string& path, std::initializer_list<const char*> extensions) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    for (const char* ext : extensions)
        if (strcasecmp(path.c_str() + dot, ext) == 0)
            return true;
    return false;
}

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "movanto-ocl-XXXXXX").string();
        if (!ec && mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

bool AskToInstall(const std::string& path, const std::string& origin) {
    CString text;
    text.Format(LoadResString(kInstallQuestion), fs::path(path).filename().string().c_str(),
                catalogue::OriginOfAddress(origin).c_str());
    return AskQuestion(text, kOkButton, kCancelButton, MB_ICONQUESTION) == 1;
}

} // namespace

int IsPackageOrArchive(const std::string& path) {
    return HasExtension(path, {".mtp", ".mis", ".zip"}) ? 1 : 0;
}

int IsTaskPackage(const std::string& path) {
    return HasExtension(path, {".mtp", ".mis"}) ? 1 : 0;
}

std::string CatalogueAddress() {
    CString address;
    GetRedirectUrl(address, "zarkel", "url", kBuiltInCatalogue, 1);
    const CString setting = CAppServices::ReadSettingString("zarkel", "url", "");
    return static_cast<const char*>(setting.IsEmpty() ? address : setting);
}

bool COCLTaskIniParser::RunTask() {
    const CString task = GetValue(m_CurrentTaskSection, "task", "");
    if (task.CompareNoCase("CloseOCL") == 0) {
        ++m_nCurrentTask;
        return OnCloseOCL(m_CurrentTaskSection);
    }
    return CTaskIniParser::RunTask();
}

bool COCLTaskIniParser::OnCloseOCL(const CString&) {
    m_bCloseRequested = true;
    return true;
}

int RunTaskPackage(const std::string& path, const std::string& origin, bool* closeRequested) {
    std::error_code ec;
    if (path.empty() || !IsTaskPackage(path) || !fs::is_regular_file(path, ec))
        return kTaskPackageNotRun;
    if (!origin.empty() &&
        (!catalogue::IsSameOrigin(origin, CatalogueAddress()) || !AskToInstall(path, origin)))
        return kTaskPackageRefused;
    ScratchFolder scratch;
    if (scratch.path.empty())
        return kTaskPackageNotRun;
    COCLTaskIniParser script;
    script.SetOrigin(TASK_ORIGIN_PROGRAM);
    script.LoadScriptLines(kBootstrap);
    script.AddAllowedFolder(scratch.path.c_str());
    script.SetVariable("ocltemp", scratch.path.c_str());
    script.SetVariable("mtpname", path.c_str());
    const bool takeFiles = CAppServices::ReadSettingInt("OCL", "TakeFiles", 0) != 0;
    script.SetVariable("dodropfile", takeFiles ? "1" : "");
    const std::string taskIni = scratch.path + "/task.ini";
    if (!script.Parse() || !fs::is_regular_file(taskIni, ec))
        return kTaskPackageNotRun;
    if (!script.LoadTaskIni(taskIni.c_str()))
        return kTaskPackageNotRun;
    script.SetOrigin(origin.empty() ? TASK_ORIGIN_USER : TASK_ORIGIN_DOWNLOAD);
    script.Parse(); // the script's own failures are the interpreter's to tell
    if (closeRequested)
        *closeRequested = script.m_bCloseRequested || script.m_bProjectOpened;
    return kTaskPackageRan;
}

void ImportMediaBackup() {
    char path[MAX_PATH] = {};
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    const CString backups = GetDownloadSubfolder(DownloadKind::Backups);
    lstrcpynA(folder, backups, MAX_PATH);
    if (RunFileDialogID(path, kImportBackupTitle, folder, name, kImportBackupFilter, 0x40000000) != 1)
        return;
    RunTaskPackage(path, std::string(), nullptr);
}

std::string ExtractPackagePreview(const std::string& path) {
    std::error_code ec;
    if (!IsTaskPackage(path) || !fs::is_regular_file(path, ec))
        return {};
    CTaskIniInfoZip zip;
    if (!zip.LoadUnzipDll())
        return {};
    const std::string temp = fs::temp_directory_path(ec).string();
    const std::string picture = fs::path(path).stem().string() + ".jpg";
    std::string result;
    if (!ec && !temp.empty() && zip.UnzipFile(path.c_str(), picture.c_str(), temp.c_str())) {
        const std::string extracted = (fs::path(temp) / picture).string();
        if (fs::is_regular_file(extracted, ec))
            result = extracted;
    }
    zip.UnloadUnzipDll();
    return result;
}
