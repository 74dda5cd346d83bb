/*
 * Puts file lists on the clipboard in the CF_HDROP format and carries out the copy or move when
 * one is pasted. Whether a list was cut or copied travels in the horizontal value of the block's
 * drop point, written by CopyFilesToClipboard and read back by PasteFilesFromClipboard. Blocks are
 * checked completely before a path is used, since other programs can fill the clipboard too.
 */
#include "ExplorerV3/ExplorerClipboard.h"

#include "ExplorerV3/ExplorerFileOperations.h"

#include <shellapi.h>
#include <win32/filedrop.h>

#include <cstring>

namespace explorerv3 {

HGLOBAL MakeDropFilesBlock(const std::vector<std::string>& paths, POINT point) {
    if (paths.empty())
        return nullptr;
    return reinterpret_cast<HGLOBAL>(win32::MakeDropBlock(paths, point, false));
}

DropFileList ReadDropFiles(const uint8_t* data, size_t size) {
    DropFileList list;
    if (!data || size < sizeof(DROPFILES))
        return list;
    DROPFILES header;
    // Copied out because the bytes need not be aligned for the structure.
    std::memcpy(&header, data, sizeof header);
    // Only single-byte names are read, and they must start behind the header and inside the block.
    if (header.fWide || header.pFiles < sizeof(DROPFILES) || header.pFiles >= size)
        return list;
    list.point = header.pt;
    const char* p = reinterpret_cast<const char*>(data) + header.pFiles;
    const char* end = reinterpret_cast<const char*>(data) + size;
    // Names end in a zero and an empty name ends the list: "/a", 0, "/b", 0, 0 gives two paths.
    // Without the last zero the whole list is dropped, not just its tail.
    while (p < end && *p) {
        const void* zero = std::memchr(p, 0, size_t(end - p));
        if (!zero)
            return DropFileList{}; // a name without its terminator
        list.paths.emplace_back(p);
        p = static_cast<const char*>(zero) + 1;
    }
    if (p >= end)
        return DropFileList{}; // no final terminator
    list.valid = true;
    return list;
}

DropFileList ReadDropFilesBlock(HGLOBAL block) {
    if (!block)
        return {};
    const SIZE_T size = GlobalSize(block);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    if (!data)
        return {};
    DropFileList list = ReadDropFiles(data, size);
    GlobalUnlock(block);
    return list;
}

bool CopyFilesToClipboard(HWND owner, const std::vector<std::string>& paths, bool cut) {
    HGLOBAL block = MakeDropFilesBlock(paths, POINT{cut ? kCutMarker : kCopyMarker, 0});
    // An empty list ends here, before the clipboard is opened, so its present content survives.
    if (!block)
        return false;
    if (!OpenClipboard(owner)) {
        GlobalFree(block); // the clipboard never owned it
        return false;
    }
    EmptyClipboard();
    // On success the system owns the block and it must not be freed; only a refused one is still
    // ours.
    const bool taken = SetClipboardData(CF_HDROP, block) != nullptr;
    CloseClipboard();
    if (!taken)
        GlobalFree(block);
    return taken;
}

bool ClipboardHasFileList() {
    return IsClipboardFormatAvailable(CF_HDROP) != FALSE;
}

std::vector<std::pair<std::string, std::string>> PasteFilesFromClipboard(HWND owner, const std::string& targetFolder) {
    if (!OpenClipboard(owner))
        return {};
    // The block belongs to the clipboard, so it is read before emptying or closing. The list holds
    // its own copies of the paths and outlives both.
    const DropFileList list = ReadDropFilesBlock(static_cast<HGLOBAL>(GetClipboardData(CF_HDROP)));
    // Any other marker, such as one from another program, counts as a copy.
    const bool cut = list.valid && list.point.x == kCutMarker;
    if (cut)
        EmptyClipboard(); // a cut list is pasted once
    CloseClipboard();
    if (!list.valid || list.paths.empty())
        return {};
    ExplorerFileOperation op;
    op.files = list.paths;
    op.targetFolder = targetFolder;
    op.kind = cut ? kOperationMove : kOperationCopy;
    op.confirm = true;
    // Copies into the folder the files come from take free names.
    const std::string first = list.paths.front();
    // The first path alone decides the source folder.
    const size_t slash = first.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? "/" : first.substr(0, slash);
        std::string target = targetFolder;
        while (target.size() > 1 && target.back() == '/')
            target.pop_back();
        // Closing slashes are ignored in the comparison, but the target's own spelling is passed
        // on: "/a/x.wav" pasted into "/a/" gives "/a/" for both folders. A file directly under the
        // root has the folder "/".
        op.sourceFolder = folder == target ? targetFolder : folder;
    }
    return ExecuteExplorerFileOperation(op);
}

} // namespace explorerv3
