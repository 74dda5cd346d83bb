#include "shell/MainFrameCommands.h"

#include "core/AppServices.h"
#include "dialogs/HardDiskCleaningDlg.h"
#include "video/VideoAllocatorDebugDlg.h"

#include <iterator>

namespace {

struct MainFrameCommand {
    UINT id;
    void (*run)();
};

const MainFrameCommand kCommands[] = {
    {ID_TOOLS_HARDDISK_CLEANING, [] { RunHardDiskCleaningWizard(); }},
    // The allocator debug window: made when none is open, then shown (modeless).
    {ID_VIDEO_ALLOCATOR_DEBUG,
     [] {
         HWND main = GetMainFrameHwnd();
         OpenVideoAllocatorDebugDialog(main ? CWnd::FromHandle(main) : nullptr);
     }},
};

ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL | FSHIFT, VK_DELETE, ID_TOOLS_HARDDISK_CLEANING},
    {FVIRTKEY | FCONTROL | FALT | FSHIFT, 'A', ID_VIDEO_ALLOCATOR_DEBUG},
};

} // namespace

bool RunMainFrameCommand(UINT command) {
    for (const MainFrameCommand& c : kCommands)
        if (c.id == command) {
            c.run();
            return true;
        }
    return false;
}

HACCEL GetMainFrameAccelerators() {
    // Made once by the first caller (the GUI thread); the table lives as long as the program.
    static const HACCEL table = ::CreateAcceleratorTableA(kKeys, int(std::size(kKeys)));
    return table;
}
