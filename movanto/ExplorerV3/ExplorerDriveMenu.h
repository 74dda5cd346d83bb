// The explorer's drive menu: the user's documents first, then every drive with its label.
#pragma once

#include <string>
#include <vector>

namespace explorerv3 {

// "[-" + the drive's mount point + "-]  " + the text + " " (the mount point stands where a drive
// letter would).
std::string FormatDriveLabel(const std::string& root, const std::string& text);
// A fixed drive by its volume label (read with the critical-error boxes off), a removable drive
// "Support de données amovible", a CD-ROM drive "CD-ROM", any other "Unité".
std::string GetDriveLabel(const std::string& root);

struct DriveMenuItem {
    std::string root;
    std::string text;
    unsigned command;
};
// The documents folder (when known) as "Mes fichiers", then the drives from the platform's list;
// the commands count from 33674.
std::vector<DriveMenuItem> BuildDriveMenuItems();

} // namespace explorerv3
