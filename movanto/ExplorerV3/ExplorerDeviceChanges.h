// Drives that come and go while the explorer is shown: the media database forgets each one, a disc
// or camcorder medium that arrives opens in the active list at its "vb::" location, a list that
// shows a place on a drive that went leaves it for the drive list, and the list is read again.
#pragma once

#include <windows.h>

#include <string>

class CWOXExplorerConfig;

namespace explorerv3 {

// The disc location of a drive root: "vb::", line feed, the root with its separator.
std::string DiscLocationOfDrive(const std::string& root);

// The configuration's answer to a WM_DEVICECHANGE volume arrival or removal (other events and
// records do nothing). TRUE when the record named a volume.
BOOL FollowVolumeChanges(CWOXExplorerConfig& config, UINT event, DWORD_PTR data);

// Starts the platform's watcher of the mount table once, for the explorer's windows.
void StartExplorerDeviceWatch();

} // namespace explorerv3
