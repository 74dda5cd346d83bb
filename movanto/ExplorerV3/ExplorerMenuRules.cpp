/*
 * Maps a command id and a snapshot of the explorer's state to the bits that tell a menu what to
 * change. It keeps no state and calls nothing outside, so the caller must fill the context anew
 * before each use. The answer distinguishes greying an item from leaving it untouched.
 */
#include "ExplorerV3/ExplorerMenuRules.h"

namespace explorerv3 {
namespace {

// Enable(false) gives 1, which greys the item, whereas a plain 0 leaves it as it is.
uint32_t Enable(bool on) {
    return kMenuSetEnabled | (on ? kMenuEnabled : 0u);
}

} // namespace

uint32_t ExplorerMenuItemState(unsigned id, const ExplorerMenuContext& c) {
    const bool fileOrFolder = c.hasFocused && (c.focusedIsFile || c.focusedIsFolder);
    const bool focusedFile = c.hasFocused && c.focusedIsFile;
    const bool focused = c.hasList && c.hasFocused; // rules that need it leave the item otherwise
    switch (id) {
    case kArrangementPreviewCommand:
        // Gives 15 with the preview on and 7 with it off: the check mark is actively removed, not
        // just left out.
        return Enable(true) | kMenuSetCheck | (c.arrangementPreview ? kMenuChecked : 0u);
    case 33285:
    case 33286:
    case 33288:
        return c.hasList ? Enable(c.listMode != 4) : 0;
    case 33293: // copy
        // The conditional binds more weakly than &&, so the protection of the location counts only
        // outside the album.
        return Enable(c.albumActive ? focusedFile : fileOrFolder && !c.locationProtected);
    case 33408: // paste
        return Enable(c.albumActive ? focusedFile : c.clipboardHasFiles && !c.locationProtected);
    case 33621: // delete
        if (!focused)
            return 0;
        return Enable(c.albumActive ? focusedFile : fileOrFolder && !c.locationProtected);
    case 33622: // rename
        // Tested before the focus, so an active album greys the item even when no line is focused.
        if (c.albumActive)
            return Enable(false);
        return focused ? Enable(fileOrFolder) : 0;
    case 33623: // properties
        if (!focused)
            return 0;
        return Enable(c.albumActive ? focusedFile : c.focusedHasResult && !c.locationProtected);
    case 33391:
        if (c.albumActive)
            return Enable(false);
        return focused ? Enable(c.discBurnerAvailable) : 0;
    case 34280:
        return Enable(!c.albumActive && c.documentAllowsUpload);
    case 34283:
    case 36819:
        return Enable(false);
    case 36798:
        return Enable(c.documentAllowsBatch);
    case 34523:
    case 34524:
        return focused ? Enable(c.focusedIsFile && c.exportAvailable) : 0;
    case 34996:
        return Enable(focusedFile && c.focusedPathExists);
    case 33415:
        if (c.albumActive)
            return Enable(false);
        return focused ? Enable(c.currentScheme != 0) : 0;
    case 33421: // new folder
        if (!focused)
            return 0;
        return Enable(!c.albumActive);
    default:
        return 0;
    }
}

} // namespace explorerv3
