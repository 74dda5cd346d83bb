#include "shell/MainFrameCommands.h"

#include "dialogs/HardDiskCleaningDlg.h"

#include <iterator>

namespace {

struct MainFrameCommand {
    UINT id;
    void (*run)();
};

const MainFrameCommand kCommands[] = {
    {ID_TOOLS_HARDDISK_CLEANING, [] { RunHardDiskCleaningWizard(); }},
};

ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL | FSHIFT, VK_DELETE, ID_TOOLS_HARDDISK_CLEANING},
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
