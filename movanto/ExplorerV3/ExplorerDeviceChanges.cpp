// Drives that come and go while the explorer is shown.
#include "ExplorerV3/ExplorerDeviceChanges.h"

#include "explorer/engine/CWOXExplorerConfig.h"
#include "explorer/engine/CWOXExplorerWoxtlcFileList.h"
#include "explorer/engine/ExplorerDrives.h"
#include "explorer/engine/ExplorerPaths.h"

#include "Filesys.h"

#include <dbt.h>

namespace explorerv3 {

std::string DiscLocationOfDrive(const std::string& root) {
    return "vb::\n" + explorer::WithSeparator(root);
}

BOOL FollowVolumeChanges(CWOXExplorerConfig& config, UINT event, DWORD_PTR data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || !header ||
        header->dbch_devicetype != DBT_DEVTYP_VOLUME)
        return FALSE;
    const DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask;
    for (int unit = 0; unit < 32; ++unit) {
        if (!(mask & (1u << unit)))
            continue;
        const std::string root = win32::DriveRootOfUnit(unit);
        if (root.empty())
            continue;
        const std::string folder = explorer::WithSeparator(root);
        WOXDBInvalidateDrive(folder.c_str());
        CWOXExplorerWoxtlcFileList* list = config.GetActiveFileList();
        if (!list)
            continue;
        if (event == DBT_DEVICEARRIVAL && config.IsDiscLocation(folder, FALSE))
            list->SetExplorerListFolder(DiscLocationOfDrive(root));
        else if (event == DBT_DEVICEREMOVECOMPLETE &&
                 explorer::IsLocationOnDrive(list->GetCurrentLocation(), root))
            list->SetExplorerListFolder(std::string("fs::") + explorer::kDriveListPath);
        list->RefillList();
    }
    return TRUE;
}

void StartExplorerDeviceWatch() {
    win32::StartDeviceChangeWatch();
}

} // namespace explorerv3
