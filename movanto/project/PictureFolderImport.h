// The document command that makes a new movie of the pictures of a folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#define IDS_CHOOSE_FOLDER_TITLE 3404
#define IDS_FOLDER_PATH_LABEL 200
#define IDS_IMPORTING 1556
// Import type of a picture file.
#define IFI_TYPE_PICTURE 51

// A file of a folder with its import type.
struct ScannedFile {
    std::string path;
    int32_t importType = 0;
};
// The plain files of the folder (no sub-folders), by name, each with its import type; empty
// for a folder that cannot be read.
std::vector<ScannedFile> ScanFolderFiles(const char* folder);

// Asks for a folder (starting in the project folder); when it holds files a new movie named
// after the folder gets every picture appended on its first track. 1 when the movie was made.
int ImportPictureFolderCommand();
