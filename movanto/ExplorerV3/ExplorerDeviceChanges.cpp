// Drives that come and go while the explorer is shown.
#include "ExplorerV3/ExplorerDeviceChanges.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerPaths.h"

#include "Filesys.h"

#include <dbt.h>

#include <vector>

namespace explorerv3 {

std::string DiscLocationOfDrive(const std::string& root) {
    return "vb::\n" + explorer::WithSeparator(root);
}

BOOL FollowVolumeChanges(CWOXExplorerConfig& config, UINT event, DWORD_PTR data) {
    std::vector<std::string> roots;
    // The event is checked first, so data is read as a device record only for an arrival or a
    // removal.
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) ||
        !explorer::VolumeRootsOfRecord(data, &roots))
        return FALSE;
    for (const std::string& root : roots) {
        const std::string folder = explorer::WithSeparator(root);
        // Done before the list is looked up, so the database drops the drive even when no list is
        // active.
        WOXDBInvalidateDrive(folder.c_str());
        CWOXExplorerWoxtlcFileList* list = config.GetActiveFileList();
        if (!list)
            continue;
        // An arriving drive that is no disc location leaves the list where it is, and so does the
        // removal of a drive the list is not showing.
        if (event == DBT_DEVICEARRIVAL && config.IsDiscLocation(folder, FALSE))
            list->SetExplorerListFolder(DiscLocationOfDrive(root));
        else if (event == DBT_DEVICEREMOVECOMPLETE && explorer::IsLocationOnDrive(list->GetCurrentLocation(), root))
            list->SetExplorerListFolder(std::string("fs::") + explorer::kDriveListPath);
        // Runs for each root, whether or not the folder was changed above.
        list->RefillList();
    }
    return TRUE;
}

void StartExplorerDeviceWatch() {
    win32::StartDeviceChangeWatch();
}

} // namespace explorerv3
