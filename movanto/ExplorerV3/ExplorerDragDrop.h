// The decisions of a drop of explorer lines on the arranger, apart from the windows: which files
// count as a series, which one file is taken as a special file, the flags the arrangement's
// insert handler and the loader get.
#pragma once

#include "model/FileLists.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace explorerv3 {

// The import kinds of documents the program opens itself rather than inserting.
bool IsDocumentKind(int32_t kind);
// At least two media files (kinds other than the documents') and every one of them a picture.
bool IsPictureSeries(const CFileTypeArray& kinds);
// Whether the path lies in the plug-in folder (the folder without its last character as prefix,
// separators and case alike).
bool IsInPluginFolder(const std::string& path, const std::string& pluginFolder);
// The insert handler's flags: Shift 1, Ctrl 2, Alt 4, always 0x400 and 0x1000, 0x80 in a
// storyboard-like draw mode.
uint32_t ExplorerDropHandlerFlags(bool shift, bool ctrl, bool alt, bool storyboard);
// The loader's flags for a dropped file: 0x20001020, and 0x8000 when the program's "Flags" word
// asks for the second set of insert flags.
uint32_t ExplorerDropLoaderFlags(uint32_t programFlags);
// The first file whose kind is an effect preset, a media kind 45 file or a picture; -1 for none.
int FirstEffectOrPictureFile(const CFileTypeArray& kinds);

} // namespace explorerv3
