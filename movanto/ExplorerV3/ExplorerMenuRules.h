// Which items of the explorer's menus are enabled, greyed or checked, from what the active list
// shows at the moment the menu opens.
#pragma once

#include <cstdint>

namespace explorerv3 {

struct ExplorerMenuContext {
    bool albumActive = false;
    bool hasList = false;
    int listMode = 0;
    bool hasFocused = false;
    bool focusedIsFile = false;
    bool focusedIsFolder = false;
    bool focusedHasResult = false;
    bool focusedPathExists = false;
    bool locationProtected = false; // the location lies on a network drive
    bool clipboardHasFiles = false;
    bool discBurnerAvailable = false;
    bool documentAllowsUpload = false;
    bool documentAllowsBatch = false;
    bool exportAvailable = false;
    int currentScheme = 0;
    bool arrangementPreview = false; // clicked media play in step with the playing arrangement
};

// The file-list menu's switch of the arrangement preview.
constexpr unsigned kArrangementPreviewCommand = 36931;

// Bits of the answer: bit 0 the enabled state is set (bit 1 enabled), bit 2 the check mark is set
// (bit 3 on). 0: the item is left as it is.
enum : uint32_t { kMenuSetEnabled = 1, kMenuEnabled = 2, kMenuSetCheck = 4, kMenuChecked = 8 };
uint32_t ExplorerMenuItemState(unsigned id, const ExplorerMenuContext& c);

} // namespace explorerv3
