/*
 * Builds the rows of the drive menu. BuildDriveMenuItems puts the documents folder first, then
 * labels the drives of the platform's list through GetDriveLabel and FormatDriveLabel. The rows
 * get their commands last, so a command minus 33674 is the row's index in the returned vector.
 */
#include "ExplorerV3/ExplorerDriveMenu.h"

#include "core/ProgramPaths.h"
#include "explorer/engine/ExplorerDrives.h"

#include <windows.h>

namespace explorerv3 {

namespace {

constexpr unsigned kFirstDriveCommand = 33674;
constexpr UINT kTextMyFiles = 3986;
constexpr UINT kTextRemovable = 2544;
constexpr UINT kTextCdRom = 1758;
constexpr UINT kTextOtherDrive = 2545;

std::string Text(UINT id) {
    char buffer[256] = {};
    return LoadStringA(nullptr, id, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

} // namespace

std::string FormatDriveLabel(const std::string& root, const std::string& text) {
    return "[-" + root + "-]  " + text + " ";
}

std::string GetDriveLabel(const std::string& root) {
    std::string text;
    switch (GetDriveTypeA(root.c_str())) {
    case DRIVE_FIXED: {
        char label[MAX_PATH] = {};
        // An empty or failing drive would otherwise raise a system box while its label is read.
        // The mode holds for the whole process, hence the restore; a failed read leaves the text
        // empty.
        const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
        if (GetVolumeInformationA(root.c_str(), label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0))
            text = label;
        SetErrorMode(previous);
        break;
    }
    case DRIVE_REMOVABLE:
        text = Text(kTextRemovable);
        break;
    case DRIVE_CDROM:
        text = Text(kTextCdRom);
        break;
    default:
        text = Text(kTextOtherDrive);
        break;
    }
    return FormatDriveLabel(root, text);
}

std::vector<DriveMenuItem> BuildDriveMenuItems() {
    std::vector<DriveMenuItem> items;
    char documents[MAX_PATH] = {};
    if (GetSpecialWindowsFolder(documents, 1) && documents[0])
        items.push_back({documents, Text(kTextMyFiles), 0});
    for (const explorer::ExplorerDrive& d : explorer::ListDrives())
        items.push_back({d.root, GetDriveLabel(d.root), 0});
    // Numbering the finished list leaves no gap: without a documents row the first drive gets
    // 33674, with one 33675.
    for (size_t i = 0; i < items.size(); ++i)
        items[i].command = kFirstDriveCommand + static_cast<unsigned>(i);
    return items;
}

} // namespace explorerv3
