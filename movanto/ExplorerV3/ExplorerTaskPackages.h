// Task packages (".MTP", ".MIS"): zip archives whose "task.ini" installs their content into the
// program's folders. Opened from an explorer list, a package is run as a file the user opened,
// and only once the user agreed to it by name.
#pragma once

#include <string>

namespace explorerv3 {

// True for a name with the extension ".MTP" or ".MIS" (any case).
bool IsTaskPackage(const std::string& path);

// Asks whether the named package is to be installed; on yes its "task.ini" is taken out into a
// temporary folder and run (origin: a file the user opened, the package as "mtpname"). 1 when
// every task of the script ran; 0 when the user declined, the package is no readable archive
// with a script, or a task failed (each failure shown with its reason).
int OpenTaskPackage(const std::string& path);

} // namespace explorerv3
