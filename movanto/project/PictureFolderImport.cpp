// A new movie of a folder's pictures.
#include "project/PictureFolderImport.h"

#include "audio/samples/StatusProgress.h"
#include "core/AppServices.h"
#include "core/ProgramPaths.h"
#include "core/TextHelpers.h"
#include "model/ArrangementLength.h"
#include "model/FileImport.h"
#include "model/NewProjects.h"
#include "model/RequesterServices.h"
#include "model/UndoHistory.h"
#include "model/records/ProjektInfo.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectFileHelpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Passed with the line number to GetIFIType for each scanned file.
const char kUnit[] = "PictureFolderImport.cpp";
// Import flags of the pictures, and the second set the option word may choose.
constexpr uint32_t kPictureImportFlags = 0x1000u;
constexpr uint32_t kPictureImportFlagsAlt = 0x9000u;
constexpr uint32_t kOptionAltImportFlags = 0x10000000u;

// Trailing separators go first, because otherwise "D:\Pics\" would give an empty name instead of
// "Pics". A path of nothing but separators gives an empty string.
std::string LastComponent(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    const size_t cut = folder.find_last_of("/\\");
    return cut == std::string::npos ? folder : folder.substr(cut + 1);
}

} // namespace

std::vector<ScannedFile> ScanFolderFiles(const char* folder) {
    std::vector<ScannedFile> files;
    if (!folder || !*folder)
        return files;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), error), end;
    // An entry that cannot be reached ends the loop through the error code instead of an
    // exception, and the files found up to then stay in the result.
    for (; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_regular_file(kind))
            files.push_back({it->path().string(), 0});
    }
    // The directory iterator promises no order, and the pictures are later appended in this one.
    // It compares characters, so "img10.jpg" comes before "img2.jpg".
    std::sort(files.begin(), files.end(),
              [](const ScannedFile& a, const ScannedFile& b) { return a.path < b.path; });
    for (ScannedFile& f : files)
        f.importType = GetIFIType(f.path.c_str(), kUnit, __LINE__, nullptr, 0);
    return files;
}

int ImportPictureFolderCommand() {
    char start[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, start, MAX_PATH, 0);
    CFolderChoice dialog(start, 0, 0, nullptr);
    dialog.m_strTitle = LoadResStringDefault(IDS_CHOOSE_FOLDER_TITLE, "");
    dialog.m_strLabel = LoadResStringDefault(IDS_FOLDER_PATH_LABEL, "");
    if (dialog.DoModal() != IDOK)
        return 0;
    const std::vector<ScannedFile> files = ScanFolderFiles(dialog.GetPath().c_str());
    // Tested before the arrangement is created, so cancelling or choosing an empty folder leaves
    // no new movie behind. A folder with files but no pictures passes and gives an empty movie.
    if (files.empty())
        return 0;
    // What the new-movie command makes: a new arrangement with its document.
    ProjektInfo* a = CreateNewArrangement(nullptr, 0, nullptr);
    if (!a)
        return 0;
    SafeStrCopy(a->pi_FileName, LastComponent(dialog.GetPath()).c_str(), sizeof a->pi_FileName);
    const uint32_t flags =
        (QueryProgramOptionWord() & kOptionAltImportFlags) ? kPictureImportFlagsAlt : kPictureImportFlags;
    StartStatusProgress(0, static_cast<int32_t>(files.size()), IDS_IMPORTING, 0, 0, PROGRESS_MODE_PLAIN);
    int added = 0;
    for (const ScannedFile& f : files) {
        if (f.importType == IFI_TYPE_PICTURE &&
            LoadFileIntoArrangement(f.path.c_str(), f.path.c_str(), 0, 0x7FFFFFFF, a, 0, 1, 0, flags, 0))
            ++added;
        // Steps once per file, picture or not, because the total given to StartStatusProgress was
        // the number of files.
        UpdateStatusProgress(-1, 0);
    }
    EndStatusProgress();
    // With no picture added, the new arrangement gets neither a length update nor an undo step,
    // yet the result is still 1.
    if (added) {
        UpdateArrangementLength(a, 1, 1, 1);
        PushUndoProjekt(a);
    }
    return 1;
}
