#include "ExplorerV3/ExplorerTaskPackages.h"
#include "core/TextHelpers.h"

#include "shell/TaskIniParser.h"

#include <windows.h>

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace explorerv3 {
namespace {

namespace fs = std::filesystem;

void ShowFailure(const std::string& path, const std::string& reason) {
    const std::string text = "Le paquet \"" + FileNameOfPath(path) + "\" n'a pas pu être installé.\n\n" + reason;
    MessageBoxA(nullptr, text.c_str(), "Movanto", MB_OK | MB_ICONEXCLAMATION);
}

// A temporary folder of its own, removed with everything in it when the object goes.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "movanto-package-XXXXXX").string();
        if (mkdtemp(pattern.data()))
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

} // namespace

bool IsTaskPackage(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return false;
    const char* ext = path.c_str() + dot;
    return strcasecmp(ext, ".mtp") == 0 || strcasecmp(ext, ".mis") == 0;
}

int OpenTaskPackage(const std::string& path) {
    std::error_code ec;
    if (!IsTaskPackage(path) || !fs::is_regular_file(path, ec))
        return 0;
    // A package changes the program's folders and may start programs: nothing runs unasked.
    const std::string question = "Le paquet \"" + FileNameOfPath(path) +
                                 "\" va installer son contenu dans les dossiers du programme.\n\n"
                                 "Voulez-vous l'installer maintenant ?";
    if (MessageBoxA(nullptr, question.c_str(), "Movanto", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    ScratchFolder scratch;
    if (scratch.path.empty()) {
        ShowFailure(path, "Aucun dossier temporaire n'a pu être créé.");
        return 0;
    }
    {
        CTaskIniInfoZip zip;
        if (!zip.LoadUnzipDll()) {
            ShowFailure(path, "La bibliothèque de décompression n'est pas disponible.");
            return 0;
        }
        if (!zip.UnzipFile(path.c_str(), "task.ini", scratch.path.c_str()) ||
            !fs::is_regular_file(scratch.path + "/task.ini", ec)) {
            ShowFailure(path, "Il ne contient pas de script d'installation (task.ini).");
            return 0;
        }
    }
    CTaskIniParser script;
    script.SetOrigin(TASK_ORIGIN_USER);
    script.SetVariable("mtpname", path.c_str());
    if (!script.LoadTaskIni((scratch.path + "/task.ini").c_str())) {
        ShowFailure(path, "Son script d'installation ne peut pas être lu.");
        return 0;
    }
    if (!script.Parse()) {
        ShowFailure(path, script.m_LastError.IsEmpty() ? std::string("Aucune de ses tâches ne s'applique à ce programme.")
                                                       : std::string(static_cast<const char*>(script.m_LastError)));
        return 0;
    }
    return 1;
}

} // namespace explorerv3
