// dirdemo: shows the folder dialog with its path line, on the display or headless (where it is
// cancelled), and prints the answer and the chosen folder.
//
//   dirdemo [--settings FILE] [--flags N] START_FOLDER [TITLE]
//       prints "answer N" (1 OK, 2 cancelled), "folder PATH" and "extra VALUE" (the extra row's
//       value); the flags are the folder dialog's (default 1, the path line; 0x prefix allowed)
#include "dialogs/DirDialog.h"
#include "dialogs/RequesterSetup.h"

#include "core/AppServices.h"

#include "win32/present.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string settings;
    uint32_t flags = DIRDLG_PATH_LINE;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc)
            settings = argv[++i];
        else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc)
            flags = uint32_t(std::strtoul(argv[++i], nullptr, 0));
        else
            args.push_back(argv[i]);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: dirdemo [--settings FILE] [--flags N] START_FOLDER [TITLE]\n");
        return 2;
    }
    win32::StartPresenter();
    SetGuiThreadId(GetCurrentThreadId());
    if (!settings.empty())
        CAppServices::SetSettingsFile(settings.c_str());
    if (!InitRequesters()) {
        std::fprintf(stderr, "dirdemo: the requesters could not start\n");
        return 1;
    }
    CDirDialog dialog(args[0].c_str(), nullptr, flags, nullptr);
    dialog.m_strTitle = args.size() > 1 ? args[1].c_str() : "Choisir un dossier";
    dialog.m_strPathLabel = "Chemin d'accès :";
    dialog.m_strInfo1 = "Libre : %d MB";
    dialog.m_strInfo2 = "Dossier de la démonstration";
    const INT_PTR answer = dialog.DoModal();
    std::printf("answer %d\nfolder %s\nextra %s\n", int(answer),
                answer == IDOK ? dialog.GetFolderPath().GetString() : "",
                answer == IDOK ? dialog.m_strExtraValue.GetString() : "");
    std::fflush(stdout);
    ExitRequesters();
    return 0;
}
