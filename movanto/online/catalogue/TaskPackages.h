// Task packages the catalogue delivers (".MTP" media packages and backups, ".MIS" story
// packages): zip archives whose "task.ini" installs their content through the task-script
// interpreter. A downloaded package runs only when it came from the catalogue's own address and
// the person agreed; its script is taken out into a temporary folder, never into the program's.
#pragma once

#include "shell/TaskIniParser.h"

#include <string>

// 1 for ".MTP", ".MIS" and ".ZIP" (any case).
int IsPackageOrArchive(const std::string& path);
// 1 for ".MTP" and ".MIS" (any case).
int IsTaskPackage(const std::string& path);

// Results of RunTaskPackage.
enum : int {
    kTaskPackageRefused = -1, // another site's package, or the person said no: left as it is
    kTaskPackageNotRun = 0,   // no task package, or no script in it: an ordinary archive
    kTaskPackageRan = 1,
};
// Runs a task package. origin: the address it was fetched from (it must be of the catalogue's
// origin, and the person is asked), or "" for a file the person chose in the program.
// closeRequested (may be null): the script asked the catalogue to close or opened a project.
int RunTaskPackage(const std::string& path, const std::string& origin, bool* closeRequested);

// The catalogue's address (settings "zarkel" "url", else the installation's web links).
std::string CatalogueAddress();

// "Importer la sauvegarde des médias...": a backup chosen in the file box is run.
void ImportMediaBackup();
// The package's picture (its name with ".jpg") taken out into the temporary folder; "" when it
// has none.
std::string ExtractPackagePreview(const std::string& path);

// The interpreter with the catalogue's own task "CloseOCL".
class COCLTaskIniParser : public CTaskIniParser {
public:
    bool RunTask() override;
    virtual bool OnCloseOCL(const CString& section);
    bool m_bCloseRequested = false;
};
