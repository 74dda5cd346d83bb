/*
 * Answers the disc-authoring component's requests with the program's own projects, dialogs and
 * main window. The component reaches the callbacks through the table that
 * FillDiscMakerCallbackTable builds, so outcomes are turned into the small numbers it reads. A
 * record to be filled arrives as raw bytes with its size in the first four, and that size is
 * checked before a field is written. Paths are put together from the disc project's folder and
 * name or from the configured directories. On-disc editing is a pair of calls:
 * CBStartOnDiscEditing sets up the restore context, and CBEndOnDiscEditing reads the earlier
 * project from it before ending it.
 */
#include "disc/DiscHostCallbacks.h"

#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "core/Logger.h"
#include "disc/DiscArrangementQueries.h"
#include "disc/DiscBurner.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"
#include "disc/DiscRestore.h"
#include "disc/DiscSlideShow.h"
#include "dialogs/DirDialog.h"
#include "model/ProjectFinding.h"
#include "model/RequesterServices.h"
#include "project/ProjectFileName.h"
#include "project/ProjectReader.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/SbGlobals.h"
#include "Formate/import/ImportController.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "project/MovieDiscLink.h"
#include "shell/MainFrame.h"
#include "shell/UsageCounters.h"

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace {

void CountBurn(const char* name) {
    // Without usage counters the burn goes on uncounted. The callers count before they burn, so an
    // attempt that fails is counted too.
    if (CUsageCounters* counters = GetUsageCounters())
        counters->Count(name, "WOXCDR_BURN", USAGE_NAME_AS_IS, 0, 1);
}

} // namespace

int BurnProjects(int32_t kind, ProjektInfo* const* projects, int32_t count) {
    if (!projects || count <= 0 || kind <= 0 || kind > 2)
        return 0;
    CBurnFileList list;
    // An entry that cannot be used (no arrangement, no file name, no folder) is passed over and
    // does not stop the job; with five projects of which two are unnamed, three files reach the
    // burner.
    for (int32_t i = 0; i < count; ++i) {
        ProjektInfo* p = projects[i];
        if (!modelwalk::IsArrangement(p) || !p->pi_FileName[0])
            continue;
        char folder[MAX_PATH] = "";
        // The folder is asked for each project separately, so the files of one job may lie in
        // different folders.
        if (FAILED(GetConfiguredDirectory(7, p, folder, sizeof folder, 0)))
            continue;
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += p->pi_FileName;
        list.AddFirst(path.c_str());
    }
    if (list.GetCount() == 0)
        return 0;
    // The burner's own result is not read: 1 tells the caller that it was called with at least one
    // file, not that a disc was written. The kind only decides whether the job is accepted and
    // does not reach the command line.
    LaunchBurner(&list, "/dirMode=3 /fotocd ", 0);
    return 1;
}

int32_t CBBurnDisc(int32_t kind, ProjektInfo* const* arrangements, int32_t count) {
    if (!arrangements || count <= 0)
        return 3;
    // The list is checked above for each kind, so a picture disc also needs a non-empty one,
    // although BurnJpegDisc takes its content from elsewhere.
    if (kind == 2 || kind == 3) {
        CountBurn("BurnBurnTrovixDisc");
        return BurnSlideShows(arrangements, count) ? 0 : 1;
    }
    if (kind == 4) {
        CountBurn("BurnJPEGDisc");
        return BurnJpegDisc() ? 0 : 1;
    }
    return 1;
}

int32_t CBBurnProjects(int32_t kind, ProjektInfo* const* projects, int32_t count) {
    if (!projects || count <= 0)
        return 3;
    // Kinds above 2 leave before the counter. Kind 0 or a negative one is counted, then turned
    // down by BurnProjects, and also ends as 1.
    if (kind > 2)
        return 1;
    CountBurn("BurnProjects");
    return BurnProjects(kind, projects, count) ? 0 : 1;
}

int32_t CBRequestProjectBackup(const char* path, int32_t zip) {
    HWND frame = GetMainFrameHwnd();
    if (!path || !frame)
        return 1;
    // The message parameter needs a writable pointer, hence the copy. The zeroed array keeps it
    // terminated when the path is cut to MAX_PATH - 1 characters.
    char copy[MAX_PATH] = "";
    std::memcpy(copy, path, strnlen(path, MAX_PATH - 1));
    // SendMessage returns only after the main window has handled the message, which is why a local
    // buffer may be passed; a posted message would find it gone. A non-zero answer means failure
    // here.
    return ::SendMessageA(frame, WM_MAINFRAME_PROJECT_BACKUP, reinterpret_cast<WPARAM>(copy), zip) != 0 ? 1
                                                                                                        : 0;
}

int32_t CBGetFileFilter(int32_t kind, char* buffer, int32_t size) {
    if (!buffer)
        return 1;
    // Indexed by the media kind, so the order of these string ids is part of the contract with the
    // component; the range check below has to follow the length of the array.
    static const uint32_t kStrings[] = {7359, 3604, 6531, 7410};
    if (kind < 0 || kind > 3)
        return 2;
    // A buffer without room gives 0 with nothing written, not even a terminator. The kind is
    // tested first, so a wrong kind gives 2 whatever the size.
    if (size <= 0)
        return 0;
    const std::string filter = BuildImportFilter(kStrings[kind]);
    // One byte is kept for the terminator: a size of 10 takes at most 9 characters, a size of 1
    // leaves an empty text.
    const size_t n = std::min(filter.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, filter.data(), n);
    buffer[n] = '\0';
    // The '|' marks become the zero bytes that part the entries of a Windows file filter. If the
    // filter ends in '|', that zero and the terminator behind it form the double zero that closes
    // the list. It must run after the copy and go by n, because string functions would stop at the
    // first zero.
    for (size_t i = 0; i < n; ++i)
        if (buffer[i] == '|')
            buffer[i] = '\0';
    return 0;
}

int32_t CBSaveDiscProject() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!disc || !HasDiscProject())
        return 1;
    std::string path = GetDiscProjectFolder();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += GetDiscProjectFileName();
    // SaveVIPWithDiscProject answers with true for success, the component expects 0, so the result
    // is turned round.
    return SaveVIPWithDiscProject(disc, path.c_str(), 0) ? 0 : 1;
}

int32_t CBNotSupported() {
    return 2;
}

int32_t CBShowTextFile(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return 1;
    // The desktop's viewer opens it, the path one argument; nothing goes through a shell.
    SHELLEXECUTEINFOA info{};
    // ShellExecuteEx needs cbSize set to accept the structure, and the zeroed rest leaves the
    // optional members unused. Success means that the viewer was started; the call does not wait
    // for it to close.
    info.cbSize = sizeof info;
    info.lpVerb = "open";
    info.lpFile = path;
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExA(&info) ? 0 : 1;
}

namespace {

// The layout of the record the disc-space notice fills.
constexpr size_t kBackupNameRecordSize = 1552;
// Byte offsets into the record. The count takes 4 to 7, the base name 8 to 1031 (1024 bytes), the
// mark 1032 to 1035, the folder 1036 to 1295 (260 bytes) and the extension 1296 to 1551 (256
// bytes). Field sizes are taken as differences of neighbouring offsets, so moving one changes the
// room of the field before it.
constexpr size_t kBackupNameCount = 4, kBackupNameBase = 8, kBackupNameMark = 1032, kBackupNameFolder = 1036,
                 kBackupNameExtension = 1296;

void PutText(uint8_t* record, size_t at, size_t size, const std::string& text) {
    // The size counts the terminator and must be at least 1, since size - 1 would wrap round at 0.
    // Longer text is cut, and bytes behind the terminator keep their old content.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(record + at, text.data(), n);
    record[at + n] = 0;
}

} // namespace

int FillBackupNameRecord(void* recordPointer) {
    auto* record = static_cast<uint8_t*>(recordPointer);
    uint32_t size = 0;
    // The comma expression reads the size only after the null test. It is copied out with memcpy
    // because the record is plain bytes with no promise of alignment.
    if (!record || (std::memcpy(&size, record, 4), size < kBackupNameRecordSize))
        return 0;
    std::string base = GetDiscProjectFileName();
    // Only the last extension goes, and a name that starts with its only dot stays whole:
    // "Trip.v2.abc" gives "Trip.v2_disc", ".abc" gives ".abc_disc".
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    base += "_disc";
    std::string folder = GetDiscProjectFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    int32_t count = 0;
    // Counts without a gap from 1. With Trip_disc1.MFI and Trip_disc2.MFI present and
    // Trip_disc3.MFI absent the count is 2; if number 1 is absent it is 0, even when number 2
    // exists. The limit of 999 ends the search in any case.
    while (count < 999 && ::access((folder + base + std::to_string(count + 1) + ".MFI").c_str(), F_OK) == 0)
        ++count;
    std::memcpy(record + kBackupNameCount, &count, 4);
    PutText(record, kBackupNameBase, kBackupNameMark - kBackupNameBase, base);
    const int32_t mark = 256;
    std::memcpy(record + kBackupNameMark, &mark, 4);
    PutText(record, kBackupNameFolder, kBackupNameExtension - kBackupNameFolder, folder);
    PutText(record, kBackupNameExtension, kBackupNameRecordSize - kBackupNameExtension, ".MFI");
    return count;
}

int32_t CBDiscSpaceNotice(void* record, int32_t kind, int64_t size) {
    // The message is handled to its end before the record is filled, so piece files written in the
    // meantime are counted. Without a main window only the notice is left out. The division drops
    // the remainder: 5000000 bytes are told as 4 MiB.
    if (HWND frame = GetMainFrameHwnd()) {
        const WPARAM code = kind == 0 ? 27 : kind == 1 ? 28 : kind == 2 ? 29 : 0;
        ::SendMessageA(frame, WM_MAINFRAME_DISC_SPACE, code, static_cast<LPARAM>(size / 0x100000));
    }
    return FillBackupNameRecord(record) >= 1 ? 0 : 1;
}

namespace {

constexpr uint32_t kMovieInfoSize = 120;
constexpr uint32_t kExcludedFromDisc = 0x200u; // state flag: no path for the component

} // namespace

int32_t CBGetMovieInfo(ProjektInfo* arrangement, void* recordPointer) {
    if (!IsOpenArrangement(arrangement) || !modelwalk::IsArrangement(arrangement))
        return 5;
    auto* out = static_cast<uint8_t*>(recordPointer);
    uint32_t size = 0;
    // The arrangement is tested before the record, so a call with both wrong gives 5, not 3. A
    // larger record is accepted, but only its first 120 bytes are written.
    if (!out || (std::memcpy(&size, out, 4), size < kMovieInfoSize))
        return 3;
    // Built in a zeroed local copy and handed over in one piece at the end, so fields that are not
    // set here reach the component as zero and not as leftovers of the caller.
    uint8_t record[kMovieInfoSize] = {};
    std::memcpy(record, &kMovieInfoSize, 4);
    std::string name = arrangement->pi_FileName;
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    // At most 63 characters go to bytes 4 to 66; byte 67 stays zero as the terminator, directly
    // before the chapter count at 68.
    std::memcpy(record + 4, name.data(), std::min<size_t>(name.size(), 63));
    const int32_t chapters = CountChapterMarkers(arrangement);
    std::memcpy(record + 68, &chapters, 4);
    // The length as a disc time of unit 0: 1/48000 s. A movie of an on-disc editing tells its
    // length on the disc, marked, with the size of the disc file its video comes from.
    const bool onDisc = IsOnDiscArrangement(arrangement);
    TDiscTime length{};
    SamplesToDiscTime(&length, onDisc ? arrangement->pi_OnDiscLength : GetEndOfLastObject(arrangement, 1),
                      arrangement);
    // The time has to fit into bytes 72 to 87, because the on-disc mark follows at 88.
    std::memcpy(record + 72, &length, sizeof length);
    // For a movie that is not edited on the disc, the mark and the source size stay zero.
    if (onDisc) {
        record[88] = 1;
        std::memcpy(record + 96, &arrangement->pi_OnDiscSourceSize, 8);
    }
    const float aspect = static_cast<float>(arrangement->pi_AspectRatio);
    std::memcpy(record + 116, &aspect, 4);
    std::memcpy(out, record, kMovieInfoSize);
    return 0;
}

int32_t CBGetProjectPath(ProjektInfo* arrangement, char* buffer, int32_t size) {
    if (!IsOpenArrangement(arrangement) || !modelwalk::IsArrangement(arrangement))
        return 5;
    if (!buffer || size <= 0)
        return 5;
    // Emptied before the flag is tested, so that result 9 comes with an empty text. The refusals
    // above leave the buffer as it was.
    buffer[0] = '\0';
    if (arrangement->pi_StateFlags & kExcludedFromDisc)
        return 9;
    std::string path = arrangement->pi_DirName;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += arrangement->pi_FileName;
    // A path that does not fit is cut and still answered with 0, so the component has to offer
    // enough room.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", path.c_str());
    return 0;
}

std::string DriveRootOfLetter(char driveLetter) {
    // Either case works: 'c' and 'C' both give 2, the third root. The cast matters because toupper
    // is undefined for negative values. A character before 'A' gives a negative index ('1' gives
    // -16), one past the last drive an index too large; both end in an empty text.
    const int index = std::toupper(static_cast<unsigned char>(driveLetter)) - 'A';
    const std::vector<std::string> roots = GetDriveRoots();
    return index >= 0 && static_cast<size_t>(index) < roots.size() ? roots[static_cast<size_t>(index)]
                                                                   : std::string();
}

int32_t CBStartOnDiscEditing(char driveLetter) {
    const std::string root = DriveRootOfLetter(driveLetter);
    if (root.empty() || !StartRestoreContext())
        return 1;
    return RunOnDiscRestore(root.c_str()) == RESTORE_DONE ? 0 : 1;
}

int32_t CBEndOnDiscEditing() {
    // Also runs through when no on-disc movie is open; then only the context is ended.
    if (AreOnDiscArrangementsOpen()) {
        // Keeps the edit tab hidden while the projects change. It is shown again at the end of
        // this block, after the earlier project or a new one is in place and before the context is
        // ended.
        const DiscEditTabAway away;
        CloseOnDiscEditing();
        ShowMessageByID(3947, MB_OK | MB_ICONINFORMATION);
        const CRestoreContext* context = GetRestoreContext();
        // Copied out of the context, so the path does not depend on it while the other project is
        // opened. If the earlier project is no longer on the disk, a new one is started instead.
        const std::string previous = context ? context->previousProject : std::string();
        if (!previous.empty() && std::filesystem::exists(previous))
            OpenProjectOrDiscProject(false, previous.c_str(), DISC_LOAD_NO_APPEND_QUESTION);
        else if (context)
            NewDiscProject(SampleBase ? SampleBase->sb_DefaultProjectName : "");
    }
    EndRestoreContext();
    return 0;
}

namespace {

bool FileExists(const std::string& path) {
    struct stat st {};
    // Follows links and accepts regular files only, so a folder of the same name does not count as
    // found.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The movie file's place when it is not where the disc project says: beside the other path's
// file, then on each other drive from the third to the twenty-fifth (those whose free space
// cannot be read left out) in the same folder.
std::string SearchMovedFile(const std::string& path, const char* other) {
    if (FileExists(path))
        return path;
    const std::string name = std::filesystem::path(path).filename().string();
    if (other && *other && !name.empty()) {
        const std::string beside = (std::filesystem::path(other).parent_path() / name).string();
        if (FileExists(beside))
            return beside;
    }
    char root[MAX_PATH] = {};
    if (!GetDriveRootOfPath(path.c_str(), root))
        return {};
    std::string own = root;
    if (own.empty() || path.compare(0, own.size(), own) != 0)
        return {};
    // The part behind the own root is tried on the other roots: with root "/d/", the path
    // "/d/Films/a.x" leaves "Films/a.x", which becomes "/e/Films/a.x" on root "/e/". The first hit
    // in drive order wins.
    const std::string rest = path.substr(own.size());
    const std::vector<std::string> roots = GetDriveRoots();
    // The index counts from 0 and the free-space query from 1, so indexes 2 to 24 ask for drives 3
    // to 25.
    for (size_t i = 2; i < roots.size() && i <= 24; ++i) {
        if (roots[i] == own || GetDriveFreeBytes(static_cast<int32_t>(i) + 1) < 0)
            continue;
        std::string candidate = roots[i];
        if (!candidate.empty() && candidate.back() != '/')
            candidate += '/';
        candidate += rest;
        if (FileExists(candidate))
            return candidate;
    }
    return {};
}

// The movie already in memory with the file's name: in the file's folder, else in the disc
// project's folder.
ProjektInfo* OpenMovieOfFile(const CProjectFileName& file) {
    if (ProjektInfo* a = FindProjektByPath(file.GetFileName(), file.GetFolder(), FIND_ARRANGEMENTS, nullptr))
        return a;
    return FindProjektByPath(file.GetFileName(), GetDiscProjectFolder(), FIND_ARRANGEMENTS, nullptr);
}

} // namespace

ProjektInfo* CBLoadProjectForDisc(const TDiscProjectFileInfo* record, const void* reserved,
                                  const char* other) {
    if (reserved || (!record && !other))
        return nullptr;
    char own[MAX_PATH] = {};
    // Reads no further than one byte short of the buffer, and the zeroed array ends the text even
    // if the record's path fills its field.
    if (record)
        std::memcpy(own, record->path, strnlen(record->path, sizeof own - 1));
    // The two paths have different parts: the other path, when given, decides what sort of file
    // this is, while the record's own path leads the search below.
    const CProjectFileName file(other ? other : own);
    if (file.IsEmpty())
        return nullptr;
    const std::string fileName = file.GetFileName();
    // These names are answered from memory only: if no such movie is open the result is null, and
    // neither a search nor the file dialog follows.
    if (file.IsMovieFile(1) || (!fileName.empty() && fileName.back() == '_'))
        return OpenMovieOfFile(file);
    std::string path = SearchMovedFile(own[0] ? own : file.GetPath(), other);
    if (path.empty()) {
        char chosen[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {};
        const std::filesystem::path proposal(own[0] ? own : file.GetPath());
        std::snprintf(folder, sizeof folder, "%s", proposal.parent_path().c_str());
        std::snprintf(name, sizeof name, "%s", proposal.filename().c_str());
        if (!RunFileDialogID(chosen, 1525, folder, name, 1517, 0) || !chosen[0])
            return nullptr;
        path = chosen;
        // Reached only when the user picked the file. The folder of the loaded file is set again
        // below for each load, also for one found without the dialog.
        StoreConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr,
                                 std::filesystem::path(path).parent_path().c_str(), 0);
    }
    const std::string folder = std::filesystem::path(path).parent_path().string() + "/";
    SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, GetCurrentArrangement(), folder.c_str(), 0);
    const uint32_t options = record && record->forRestore == 1 ? 16u : 0u;
    ProjektInfo* loaded = LoadProjektFileByType(path.c_str(), 1, record ? record->marker : 0, options);
    // Chapters are brought into line before the relinking, which is done only for a record marked
    // for restore. A failed load passes both steps and returns null.
    if (loaded && IsOpenArrangement(loaded)) {
        PrepareArrangementChapters(loaded, false);
        if (record && record->forRestore == 1)
            RelinkRestoredMovie(loaded);
    }
    return loaded;
}

int SetDiscTempDir(const char* folder) {
    if (!folder || !*folder)
        return 0;
    auto setTempDir = DiscMakerExport<PFN_SetTempDir>("SetTempDir");
    // The component reports success as 0, this function as 1; an export that cannot be found
    // counts as a refusal.
    return setTempDir && setTempDir(folder) == 0 ? 1 : 0;
}

int32_t CBChooseTempFolder() {
    char folder[MAX_PATH] = {};
    GetConfiguredDirectory(CONFIGURED_DIR_TEMP, GetCurrentArrangement(), folder, sizeof folder, 0);
    if (BrowseForFolder(1542, folder, nullptr) != 1 || !folder[0])
        return 4;
    // The component is asked before the setting is changed, so a folder it refuses does not become
    // the configured one.
    if (!SetDiscTempDir(folder))
        return 4;
    SetConfiguredDirectory(CONFIGURED_DIR_TEMP, GetCurrentArrangement(), folder, 0);
    return 0;
}
