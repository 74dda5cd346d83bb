// dirdemo: shows the folder dialog with its path line, on the display or headless (where it is
// cancelled), and prints the answer and the chosen folder.
//
//   dirdemo [--settings FILE] START_FOLDER [TITLE]
//       prints "answer N" (1 OK, 2 cancelled) and "folder PATH"
#include "dialogs/DirDialog.h"
#include "dialogs/RequesterSetup.h"

#include "core/AppServices.h"

#include "win32/present.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string settings;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else
            args.push_back(argv[i]);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: dirdemo [--settings FILE] START_FOLDER [TITLE]\n");
        return 2;
    }
    win32::StartPresenter();
    SetGuiThreadId(GetCurrentThreadId());
    if (!settings.empty())
        CNelk4App::SetSettingsFile(settings.c_str());
    if (!InitRequesters()) {
        std::fprintf(stderr, "dirdemo: the requesters could not start\n");
        return 1;
    }
    CDirDialog dialog(args[0].c_str(), nullptr, DIRDLG_PATH_LINE, nullptr);
    dialog.m_strTitle = args.size() > 1 ? args[1].c_str() : "Choisir un dossier";
    dialog.m_strPathLabel = "Chemin d'accès :";
    const INT_PTR answer = dialog.DoModal();
    std::printf("answer %d\nfolder %s\n", int(answer), answer == IDOK ? dialog.GetFolderPath().GetString() : "");
    std::fflush(stdout);
    ExitRequesters();
    return 0;
}
