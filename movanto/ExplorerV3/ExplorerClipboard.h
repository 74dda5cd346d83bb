// File lists on the clipboard: the drop-file block (CF_HDROP) the explorer puts there when files
// are copied or cut, and the paste that copies or moves them into a folder.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace explorerv3 {

// The drop point's x of a block whose files were cut (a paste moves them); others are copied.
inline constexpr LONG kCutMarker = 0x4071996;
inline constexpr LONG kCopyMarker = 0x1081966;

// A movable block: the DROPFILES header with the point, then the names; null for no names.
HGLOBAL MakeDropFilesBlock(const std::vector<std::string>& paths, POINT point);

struct DropFileList {
    std::vector<std::string> paths;
    POINT point{};
    bool valid = false;
};
// The names and the point of a block's bytes; invalid for a block too short, an offset outside
// it, wide names or names without their final terminator.
DropFileList ReadDropFiles(const uint8_t* data, size_t size);
DropFileList ReadDropFilesBlock(HGLOBAL block);

// Puts the paths on the clipboard as a file list (cut: a paste moves them). False when the
// clipboard could not be opened or took nothing; the block is freed then.
bool CopyFilesToClipboard(HWND owner, const std::vector<std::string>& paths, bool cut);
// Whether the clipboard offers a file list ("Coller" is enabled).
bool ClipboardHasFileList();
// Copies (or for a cut list moves, emptying the clipboard) the clipboard's files into the
// folder; the old and new paths of what was done.
std::vector<std::pair<std::string, std::string>> PasteFilesFromClipboard(HWND owner, const std::string& targetFolder);

} // namespace explorerv3
