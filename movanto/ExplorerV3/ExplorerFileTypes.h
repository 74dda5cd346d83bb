// The file types the explorer knows: the joined text of known extensions with its groups, the
// image index each group and each kind of entry gets, and where an effect file's icon lies.
#pragma once

#include <string>

namespace explorerv3 {

// What kind of preview a file of an extension group gets.
enum PreviewKind {
    kPreviewNone = 0,     // no preview: the group's image
    kPreviewMedia = 1,    // a thumbnail or a rendered frame of the media file
    kPreviewPicture = 2,  // the stored thumbnail or the picture itself
    kPreviewWave = 3,     // none, image 8
    kPreviewProject = 4,  // the project's own preview with the group's small image
    kPreviewIconFile = 5, // a picture in the "Icons" sub-folder beside the file
};

// The joined, lower-case text of every known extension, built once for the process.
const std::string& KnownExtensions();
// The extension of a file name from its last '.', lower case (the whole name without a '.').
std::string ExtensionOfName(const std::string& fileName);
// The group key of the file's extension: its first position in KnownExtensions(), or -1.
int FindKnownExtension(const std::string& fileName);
// The entry of the group table that holds the key (".mpg" for the key of ".m"); empty for -1.
std::string KnownExtensionEntry(int key);
// The image index of the extension's group; -1 for unknown extensions and groups without one.
int ExtensionImageIndex(const std::string& fileName);
// The preview a file of that name gets.
PreviewKind ExtensionPreviewKind(const std::string& fileName);

// Images by entry kind when the extension gives none (drive type as GetDriveType answers).
int GenericEntryImage(int entryKind, const std::string& fileName, int driveType);
// Whether some program registers files of the extension (a shared-mime-info glob "*.ext").
bool IsExtensionRegistered(const std::string& extension);

// "Icons/<name>.jpg" beside the file, else "Icons/_default_.jpg"; empty when neither exists.
std::string FindEffectIconFile(const std::string& path);

// The image index of a file by its name alone: the group's, 46 for a style-folder clip effect,
// else the generic one for the entry kind (2 folder, 3 file, 1 drive, 0 root).
int FileImageIndex(const std::string& path, bool isFile, int entryKind, int driveType);
// FileImageIndex of a file (entry kind 3), for the program's other lists of files; -1 for null.
int FileTypeImageIndex(const char* path);

// Image indexes with a meaning of their own.
inline constexpr int kImageMissingFile = 48;
inline constexpr int kImageStyleClipEffect = 46;
inline constexpr int kImageNoPreview = 8;

} // namespace explorerv3
