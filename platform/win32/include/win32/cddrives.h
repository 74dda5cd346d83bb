// Audio CDs as drives. The program's CD layer names the discs it knows (the CD images of
// MOVANTO_CD_IMAGES) with their track files; each disc is then a CD-ROM drive whose root is the
// image's path followed by '/', listed among the logical drives, and its root lists the track
// files, which open for reading only. The files are kept as real files in a folder of the user's
// runtime folder, so every file function reads them as it reads any file.
#pragma once

#include "win32/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

struct CdDriveFile {
    std::string name;  // a plain name, such as "Track01.cda"
    std::string bytes; // its content
};

struct CdDrive {
    std::string image; // the image file; the drive's root is this path and '/'
    uint32_t serial = 0;
    std::vector<CdDriveFile> files;
};

// The discs known now. Asked again whenever MOVANTO_CD_IMAGES changes; null: no CD drives.
using CdDriveListing = std::vector<CdDrive> (*)();
void SetCdDriveListing(CdDriveListing listing);

// The roots of the CD drives ("<image>/"), in listing order.
std::vector<std::string> CdDriveRoots();
// Whether path is a CD drive's root (with or without its '/' or '\').
bool IsCdDriveRoot(const char* path);
// A path on a CD drive (its root or below) as the path of the kept files; empty for any other path.
std::string CdDriveFilePath(const char* path);
// The disc's serial for a CD drive's root; false for any other path.
bool CdDriveSerial(const char* root, uint32_t* serial);

} // namespace win32
