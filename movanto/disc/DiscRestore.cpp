/*
 * Restores a project backup from a disc: it reads the content list, unpacks the zipped backup into
 * a new numbered folder, opens the project found there and puts the disc's media back into its
 * movies. Two runs share these steps. The dialog's run copies the media into the new folder, while
 * the on-disc run places title-set parts straight from the disc. The on-disc run keeps its folder
 * and content list in the program's restore context, which must be started beforehand and last
 * until the editing is closed, since marking movies and the final cleanup read it. Steps report
 * through the RESTORE_ codes, whose order also selects the message shown.
 */
#include "disc/DiscRestore.h"

#include "disc/DiscProject.h"
#include "disc/DiscProjectFiles.h"

#include "RuViCore/CoreFile.h"
#include "core/AppServices.h"
#include "core/ConfiguredDirectories.h"
#include "disc/DiscMaker.h"
#include "model/ModelWalk.h"
#include "model/ObjectSearch.h"
#include "model/ProjektConstruction.h"
#include "audio/samples/SbGlobals.h"
#include "model/FileImport.h"
#include "model/ImportTrackRules.h"
#include "model/UndoHistory.h"
#include "project/FileType.h"
#include "project/MediaTypeDetection.h"
#include "project/ProjectLookup.h"
#include "project/ProjectLoader.h"
#include "core/InfoZip.h"
#include "model/LargeFileCopy.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "project/SaveLinks.h"
#include "project/Thumbnails.h"
#include "views/DrawModeSwitch.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The default handed to the profile call doubles as a marker: getting it back means the key is
// absent, while an empty value arrives as an empty string with present set. Values longer than
// 1023 characters are cut to the buffer.
std::string ReadKey(const char* file, const std::string& section, const char* key, bool* present) {
    char value[1024] = "";
    // A value the file cannot hold tells a missing key from an empty one.
    const char* kMissing = "\x01missing";
    GetPrivateProfileStringA(section.c_str(), key, kMissing, value, sizeof value, file);
    *present = std::strcmp(value, kMissing) != 0;
    return *present ? std::string(value) : std::string();
}

// ASCII-style comparison from the end of the text. The casts to unsigned char are needed because
// tolower is undefined for negative char values, which bytes above 127 would give.
bool EndsWithNoCase(const std::string& text, const char* tail) {
    const size_t n = std::strlen(tail);
    // Without this length check the unsigned subtraction in the loop would wrap around for a text
    // shorter than the tail.
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) !=
            std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}

// An empty folder stays empty instead of becoming "/", so callers can still test the result for
// "no folder".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// A free name for the copy: the name itself, else its first free numbered variant.
bool FreeTarget(std::string& target) {
    if (!fs::exists(target))
        return true;
    char numbered[MAX_PATH] = "";
    // The numbered name is written into a MAX_PATH buffer, so a longer target is refused before
    // the call.
    if (target.size() >= MAX_PATH || !MakeNumberedFileName(numbered, target.c_str(), nullptr, FALSE))
        return false;
    target = numbered;
    return true;
}

// The target is taken by value because FreeTarget may change it; the list receives the name really
// written, not the one asked for. An existing file is thus never chosen as the target, and
// restored may be null.
bool CopyInto(const std::string& source, std::string target, std::vector<std::string>* restored) {
    if (!fs::is_regular_file(source) || !FreeTarget(target))
        return false;
    if (!CopyLargeFile(target.c_str(), source.c_str(), CLF_SEQUENTIAL_SCAN, 0))
        return false;
    if (restored)
        restored->push_back(target);
    return true;
}

// The parts 1, 2, ... of the title set of the disc file's folder, up to the first missing.
std::vector<std::string> TitleSetParts(const std::string& discFile, int titleSet) {
    std::vector<std::string> parts;
    const fs::path discFolder = fs::path(discFile).parent_path();
    // The title set number comes from the caller, not from the disc file's name, which supplies
    // just the folder. Title set 3 looks for VTS_03_1.VOB, VTS_03_2.VOB and so on. Part 0 is left
    // out, and a gap ends the list: with parts 1, 2 and 4 present, 1 and 2 are returned.
    for (int part = 1; part <= 9; ++part) {
        char name[32];
        std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", titleSet, part);
        const fs::path vob = discFolder / name;
        if (!fs::is_regular_file(vob))
            break;
        parts.push_back(vob.string());
    }
    return parts;
}

} // namespace

bool ReadDiscContentList(const char* path, DiscContentList& out) {
    // Cleared first, so that a failed read leaves nothing from an earlier list.
    out = DiscContentList{};
    if (!path || !fs::is_regular_file(path))
        return false;
    bool present = false;
    out.name = ReadKey(path, "DISK", "Name", &present);
    if (!present || out.name.empty())
        return false;
    for (int k = 1; k <= kMaxContentTracks; ++k) {
        const std::string section = "Track_" + std::to_string(k);
        DiscContentTrack track;
        // "Origin" alone decides whether a section exists. With Track_1 and Track_3 in the file,
        // reading stops at Track_2 and one track is returned. An empty "Origin" does not stop the
        // loop; RestoreTrackFiles refuses such a track later.
        track.origin = ReadKey(path, section, "Origin", &present);
        if (!present)
            break;
        bool has = false;
        // A missing "File" or "Path" leaves an empty string and keeps the track, so that the
        // position in the list still equals the track number minus one.
        track.file = ReadKey(path, section, "File", &has);
        track.path = ReadKey(path, section, "Path", &has);
        out.tracks.push_back(std::move(track));
    }
    return true;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() >= 256 || name == "." || name == "..")
        return false;
    // Both kinds of slash and the colon are refused whatever the platform's own separator is. An
    // embedded NUL is refused because it would cut the name short once it is passed on as a C
    // string.
    return name.find_first_of("/\\:") == std::string::npos && name.find('\0') == std::string::npos;
}

bool FindFreeBackupFolder(const char* base, std::string& out) {
    out.clear();
    if (!base || !*base)
        return false;
    for (int n = 0; n <= 99; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "Backup%02d", n);
        const std::string candidate = WithSlash(base) + name;
        std::error_code ec;
        // The link itself is examined, not what it points to, so a dangling symbolic link counts
        // as taken. A candidate whose state can't be determined is passed over too, as its type is
        // then not not_found.
        if (fs::symlink_status(candidate, ec).type() == fs::file_type::not_found) {
            out = candidate + "/";
            return true;
        }
    }
    return false;
}

// The library is loaded for this one call and unloaded on both outcomes after loading. The project
// name is filled in even when unpacking failed, so callers must look at the result before using
// it.
int UnzipBackupArchive(const char* target, const char* archive, std::string* project) {
    CInfoZip unzip;
    if (!unzip.LoadUnzipDll())
        return RESTORE_UNPACK_FAILED;
    const bool unpacked = unzip.UnzipAll(archive, target) != FALSE;
    if (project) {
        project->clear();
        // Walked from the end, so the last matching name wins: for a.MFI, b.txt, c.DIP the project
        // is c.DIP. The names must be read before the library is unloaded.
        for (int i = unzip.GetReportedNameCount() - 1; i >= 0; --i) {
            const std::string name = unzip.GetReportedName(i) ? unzip.GetReportedName(i) : "";
            if (EndsWithNoCase(name, ".DIP") || EndsWithNoCase(name, ".MFI")) {
                *project = name;
                break;
            }
        }
    }
    unzip.UnloadUnzipDll();
    return unpacked ? RESTORE_DONE : RESTORE_UNPACK_FAILED;
}

int UnzipBackupFromDisc(const char* discRoot, const char* base, const DiscContentList& content,
                        bool imagesOnly, std::string& folder, std::string& project) {
    folder.clear();
    project.clear();
    if (!discRoot)
        return RESTORE_NO_ARCHIVE;
    const fs::path backup = fs::path(discRoot) / "Backup";
    std::string archive;
    std::error_code ec;
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(backup, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && EndsWithNoCase(it->path().filename().string(), ".zip"))
            names.push_back(it->path().string());
    // Directory iteration has no defined order; sorting makes the choice among several archives
    // repeatable.
    std::sort(names.begin(), names.end());
    if (names.empty())
        return RESTORE_NO_ARCHIVE;
    archive = names.front();
    if (!FindFreeBackupFolder(base, folder))
        return RESTORE_UNPACK_FAILED;
    // From here on the folder exists on disk, and later failures leave it there with folder still
    // naming it.
    fs::create_directories(folder, ec);
    if (ec)
        return RESTORE_UNPACK_FAILED;
    int result = UnzipBackupArchive(folder.c_str(), archive.c_str(), &project);
    if (!imagesOnly || result != RESTORE_DONE || project.empty())
        return result;
    // The project's name came from the archive: only a name inside the new folder is deleted.
    const std::string inFolder = fs::path(project).filename().string();
    // Taking the last path component is not enough on its own: "sub/x.DIP" would give the plain
    // name "x.DIP", which is a different file from the one unpacked. A name with any folder part
    // is therefore refused.
    if (!IsPlainFileName(inFolder) || fs::path(project).has_parent_path())
        return RESTORE_IMPORT_FAILED;
    fs::remove(folder + inFolder, ec);
    for (const DiscContentTrack& track : content.tracks) {
        if (!IsPlainFileName(track.file))
            return RESTORE_IMPORT_FAILED;
        // At most one movie goes per track: the plain name is tried first, and "_backup" is looked
        // for only when the plain one does not exist.
        for (const std::string& movie : {track.file + ".OVQ", track.file + "_backup.OVQ"}) {
            if (fs::exists(folder + movie)) {
                fs::remove(folder + movie, ec);
                break;
            }
        }
        result = RESTORE_IMAGES_ONLY;
    }
    return result;
}

std::string DiscPathOnDrive(const char* discRoot, const std::string& path) {
    // The shortest accepted path is a drive, a colon, a separator and one more character, which
    // also guarantees that the three characters cut off below exist.
    if (!discRoot || path.size() < 4 || path[1] != ':' || (path[2] != '\\' && path[2] != '/'))
        return std::string();
    std::string relative = path.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Dot parts are looked for after the backslashes have become slashes, so that "..\" is
    // recognised as a part of its own. With root "/media/disc", "D:\VIDEO_TS\VTS_01_1.VOB" becomes
    // "/media/disc/VIDEO_TS/VTS_01_1.VOB".
    for (const auto& part : fs::path(relative))
        if (part == ".." || part == ".")
            return std::string();
    return WithSlash(discRoot) + relative;
}

bool IsTitleSetPartName(const std::string& name) {
    // The fixed length of 12 makes every index used below valid, and together with the ".VOB" tail
    // it accounts for the whole name.
    if (name.size() != 12)
        return false;
    auto upper = [&](size_t i) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    };
    auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(name[i])) != 0; };
    return upper(0) == 'V' && upper(1) == 'T' && upper(2) == 'S' && name[3] == '_' && digit(4) && digit(5) &&
           name[6] == '_' && digit(7) && EndsWithNoCase(name, ".VOB");
}

std::string OnDiscSourcePath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    if (!IsTitleSetPartName(path.substr(at)))
        return path;
    std::string part0 = path;
    // Index 7 of the name is the part digit: VTS_02_1.VOB becomes VTS_02_0.VOB. Only this
    // character changes, so the folder and the letter case of the path are kept.
    part0[at + 7] = '0';
    return part0;
}

int RestoreTrackFiles(const char* discRoot, const std::string& folder, const DiscContentTrack& track,
                      int trackNumber, std::vector<std::string>* restored) {
    // Origin becomes part of a path written to, so it has to be a plain name before anything is
    // copied.
    if (!IsPlainFileName(track.origin) || track.file.empty() || folder.empty())
        return RESTORE_IMPORT_FAILED;
    const std::string source = DiscPathOnDrive(discRoot, track.path);
    if (source.empty())
        return RESTORE_IMPORT_FAILED;
    const std::string into = WithSlash(folder);
    if (!EndsWithNoCase(source, ".VOB"))
        return CopyInto(source, into + track.origin, restored) ? RESTORE_DONE : RESTORE_IMPORT_FAILED;
    // The parts of the title set, each as an MPEG file of its own.
    int result = RESTORE_IMPORT_FAILED;
    const std::string stem = fs::path(track.origin).stem().string();
    int part = 0;
    for (const std::string& vob : TitleSetParts(source, trackNumber)) {
        char target[64 + 256];
        // The number advances even when a copy fails, so it stays equal to the part number on the
        // disc: origin "trip.vob" with two parts gives trip_1.MPG and trip_2.MPG. The buffer
        // suffices because a plain name has at most 255 characters.
        std::snprintf(target, sizeof target, "%s_%d.MPG", stem.c_str(), ++part);
        // One copied part is enough for RESTORE_DONE; parts that failed are simply absent from the
        // restored list.
        if (CopyInto(vob, into + target, restored))
            result = RESTORE_DONE;
    }
    return result;
}

void ShowRestoreResult(int result, bool onDisc) {
    // Indexed by the RESTORE_ codes from 0 to 5, so the order here must follow those constants. A
    // code outside the range is first turned into RESTORE_IMPORT_FAILED, which selects 3564.
    static const UINT kMessages[] = {3563, 3562, 3564, 3567, 3561, 3565};
    if (result < 0 || result > RESTORE_DONE)
        result = RESTORE_IMPORT_FAILED;
    const UINT id = result == RESTORE_DONE && onDisc ? 3667 : kMessages[result];
    ShowMessageByID(id,
                    result >= RESTORE_IMAGES_ONLY ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// Every movie of the program's list, shown or not (one the component has loaded for an on-disc
// editing has no window of its own); disc menus and virtual clips are no movies.
template <typename F> void ForEachMovie(F f) {
    // The successor is fetched before the callback runs. Callbacks may close the movie they are
    // given, but closing the successor would leave this walk on a dead pointer.
    for (ProjektInfo* p = modelwalk::FirstArrangement(); p;) {
        ProjektInfo* next = modelwalk::NextProjekt(p); // f may close p
        if (IsOpenArrangement(p) && modelwalk::IsArrangement(p) && !(p->pi_Flags2 & PI2_MENU_ARRANGEMENT) &&
            strcasecmp(p->pi_FileName, "VirtClip") != 0)
            f(p);
        p = next;
    }
}

// The movie a track belongs to: its file name without extension is "File" or "File_backup".
bool IsTrackMovie(const ProjektInfo* arrangement, const std::string& file) {
    const std::string stem = fs::path(arrangement->pi_FileName).stem().string();
    return strcasecmp(stem.c_str(), file.c_str()) == 0 ||
           strcasecmp(stem.c_str(), (file + "_backup").c_str()) == 0;
}

// The unpacked project opened: a disc project through the disc host, a movie file by the loader.
bool OpenRestoredProject(const std::string& path) {
    // The detected file type, not the extension, decides how the file is opened; any type other
    // than these two counts as a failure.
    CFileType type;
    type.GetFromFile(path.c_str(), nullptr);
    if (type.m_Type == IFI_TYPE_DISC_PROJECT)
        return OpenProjectOrDiscProject(false, path.c_str(), DISC_LOAD_NO_APPEND_QUESTION) != nullptr;
    if (type.m_Type == IFI_TYPE_MOVIE_FILE)
        return LoadProjektFileDefault(path.c_str(), &type, 0x100000, 0) != nullptr;
    return false;
}

} // namespace

int RestoreTrack(const char* discRoot, const std::string& folder, const DiscContentTrack& track,
                 int trackNumber, bool onDisc) {
    std::vector<ProjektInfo*> movies;
    ForEachMovie([&](ProjektInfo* p) {
        // An empty "File" is excluded here, as it would otherwise match movies whose stem is empty
        // or just "_backup".
        if (!track.file.empty() && IsTrackMovie(p, track.file))
            movies.push_back(p);
    });
    if (movies.empty())
        return RESTORE_IMPORT_FAILED;
    std::vector<std::string> copies;
    const std::string source = DiscPathOnDrive(discRoot, track.path);
    // Only title-set media are used in place. For other media an on-disc run also copies the file
    // into the folder, because source then lacks the ".VOB" ending.
    const bool inPlace = onDisc && EndsWithNoCase(source, ".VOB");
    if (inPlace)
        copies = TitleSetParts(source, trackNumber);
    // In place, finding no part is the failure and RestoreTrackFiles is never called; otherwise it
    // fills copies. The files are gathered once, then shared by all matching movies.
    if (inPlace ? copies.empty() : RestoreTrackFiles(discRoot, folder, track, trackNumber, &copies) != RESTORE_DONE) {
        // Nothing came back: the movies are no backup's any more.
        for (ProjektInfo* movie : movies)
            movie->pi_BackupMark = 0;
        return RESTORE_IMPORT_FAILED;
    }
    int result = RESTORE_IMPORT_FAILED;
    for (ProjektInfo* movie : movies) {
        int placed = RESTORE_IMPORT_FAILED;
        for (const std::string& copy : copies) {
            const int32_t t = GetDefaultTrackForFile(movie, copy.c_str());
            if (PlayListEntry* object = LoadFileIntoArrangement(copy.c_str(), copy.c_str(), t, 0x7FFFFFFF,
                                                                movie, 0, 1, 0, 0x1004u, -1)) {
                // This mark lets KeepChapterMarkerAfterRestore keep markers lying under the object
                // even when they lack the backup bit.
                object->ple_RestoredMark = 1;
                placed = RESTORE_DONE;
            }
        }
        // One undo step is pushed after all parts are placed, not one for each part. A movie that
        // received no object loses its backup mark instead.
        if (placed == RESTORE_DONE)
            PushUndoProjekt(movie);
        else
            movie->pi_BackupMark = 0;
        result = placed;
    }
    return result;
}

// The checks run in a fixed order: the save question first, so a refusal leaves the disc unread
// and nothing unpacked, then the content list, and only then the unpacking. Every outcome ends in
// the one message at the bottom.
int RunProjectBackupRestore(const char* discRoot, const char* target, bool imagesOnly,
                            const std::vector<bool>& ticked) {
    int result = RESTORE_LOAD_FAILED;
    DiscContentList content;
    std::string folder, project;
    if (!QuerySaveBeforeClose()) {
        result = RESTORE_LOAD_FAILED;
    } else if (!ReadDiscContentList((fs::path(discRoot ? discRoot : "") / "Content.plv").c_str(), content)) {
        result = RESTORE_IMPORT_FAILED;
    } else {
        result = UnzipBackupFromDisc(discRoot, target, content, imagesOnly, folder, project);
        if (result == RESTORE_DONE && !imagesOnly) {
            const std::string name = fs::path(project).filename().string();
            if (!IsPlainFileName(name) || fs::path(project).has_parent_path() ||
                !OpenRestoredProject(folder + name))
                result = RESTORE_LOAD_FAILED;
        }
        // Remembered before the tracks are handled, since they overwrite result: a project that
        // did open still gets its empty movies closed when its media could not be restored.
        const bool loaded = result == RESTORE_DONE;
        if (result == RESTORE_DONE) {
            if (content.tracks.empty())
                result = RESTORE_IMPORT_FAILED;
            // Tracks beyond the end of ticked count as chosen: with three tracks and ticked
            // holding false, true, the first is skipped and the second and third are restored. The
            // track number, index plus one, is also the title set number.
            for (size_t k = 0; k < content.tracks.size(); ++k)
                if (k >= ticked.size() || ticked[k])
                    result = RestoreTrack(discRoot, folder, content.tracks[k], static_cast<int>(k) + 1);
        }
        if (loaded)
            CloseEmptyDiscArrangements();
    }
    ShowRestoreResult(result, false);
    return result;
}

namespace {

// The "BackupNN" name of a folder the restore makes: "Backup" (any case) and two digits.
bool IsBackupFolderName(const std::string& name) {
    // The length is tested first, so indexes 6 and 7 exist. "backup07" passes, "Backup7" and
    // "Backup100" do not. CloseOnDiscEditing relies on this before it deletes a folder tree.
    return name.size() == 8 && strncasecmp(name.c_str(), "Backup", 6) == 0 &&
           std::isdigit(static_cast<unsigned char>(name[6])) &&
           std::isdigit(static_cast<unsigned char>(name[7]));
}

bool HasObjects(ProjektInfo* arrangement) {
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t))
        if (t->si_PlayListEntryList.count > 0)
            return true;
    return false;
}

} // namespace

bool KeepChapterMarkerAfterRestore(const ProjektInfo* arrangement, const MarkerListEntry* marker) {
    if (!arrangement || !marker || !arrangement->pi_BackupMark)
        return false;
    // Separates "no object covers the marker" from "there are no objects at all"; the second case
    // keeps the marker.
    bool anyObject = false;
    for (SampleInfo* t = CountedListFirst<SampleInfo>(arrangement->pi_SampleInfoList); t; t = CountedListNext(t))
        for (PlayListEntry* o = CountedListFirst<PlayListEntry>(t->si_PlayListEntryList); o; o = CountedListNext(o)) {
            anyObject = true;
            // Both ends count: an object from 1000 to 2000 covers markers at 1000 and at 2000.
            // Each object is judged by itself, so an unrestored object over the marker does not
            // stop a restored one, later in the walk, from keeping it.
            if (o->ple_StartZeit <= marker->mle_StartSample && marker->mle_StartSample <= o->ple_EndZeit &&
                ((marker->mle_Flags & MLE_BACKUP_CHAPTER) || o->ple_RestoredMark))
                return true;
        }
    return !anyObject;
}

bool IsOnDiscArrangement(const ProjektInfo* arrangement) {
    return arrangement && (arrangement->pi_Flags2 & DISC_PI2_ON_DISC) != 0;
}

// May be called again for the same movie: the bit stays set and the length is measured anew, which
// RunOnDiscRestore uses once the media are back.
void MarkOnDiscArrangement(ProjektInfo* arrangement) {
    if (!arrangement)
        return;
    arrangement->pi_Flags2 |= DISC_PI2_ON_DISC;
    arrangement->pi_OnDiscLength = GetEndOfLastObject(arrangement, 1);
}

void RelinkRestoredMovie(ProjektInfo* arrangement) {
    SetOnDiscSourceSize(arrangement);
}

void MarkMovieReadForOnDiscEditing(const char* path, ProjektInfo* arrangement) {
    const CRestoreContext* context = GetRestoreContext();
    if (!path || !context || context->folder.empty())
        return;
    std::string unpacked = context->folder;
    // A trailing slash would make the path differ from the parent_path of a file inside it. The
    // size test keeps a lone "/" from being emptied.
    while (unpacked.size() > 1 && unpacked.back() == '/')
        unpacked.pop_back();
    std::error_code failed;
    // Both paths are resolved so that links and dot parts can't make equal folders look different.
    // The second call overwrites failed, so an error in the first is noticed through the empty
    // path it returns.
    const fs::path folder = fs::weakly_canonical(unpacked, failed);
    const fs::path file = fs::weakly_canonical(path, failed);
    // The file must lie directly in the folder; one in a subfolder is not marked.
    if (failed || folder.empty() || file.parent_path() != folder)
        return;
    SetOnDiscSourceSize(arrangement);
}

void SetOnDiscSourceSize(ProjektInfo* arrangement) {
    const CRestoreContext* context = GetRestoreContext();
    if (!arrangement || !context || context->contentList.empty())
        return;
    // Marked before the list is read, so the movie counts as on-disc even when the list is
    // unreadable or names no matching track.
    MarkOnDiscArrangement(arrangement);
    DiscContentList content;
    if (!ReadDiscContentList(context->contentList.c_str(), content))
        return;
    const std::string discRoot = fs::path(context->contentList).parent_path().string();
    for (const DiscContentTrack& track : content.tracks) {
        // The search goes on after a match, so when several tracks name the same movie the last
        // one sets the size.
        if (strcasecmp((track.file + ".OVQ").c_str(), arrangement->pi_FileName) != 0)
            continue;
        const std::string source = DiscPathOnDrive(discRoot.c_str(), track.path);
        std::error_code failed;
        // An empty source skips the file access and ends as -1, like a failed one; a real size of
        // 0 therefore stays distinguishable from "unknown".
        const uintmax_t size = source.empty() ? 0 : fs::file_size(OnDiscSourcePath(source), failed);
        arrangement->pi_OnDiscSourceSize = source.empty() || failed ? -1 : static_cast<int64_t>(size);
    }
}

bool AreOnDiscArrangementsOpen() {
    bool open = false;
    ForEachMovie([&](ProjektInfo* p) { open = open || IsOnDiscArrangement(p); });
    return open;
}

std::vector<std::string> GetDriveRoots() {
    std::vector<std::string> drives;
    char roots[4096] = {};
    const DWORD length = ::GetLogicalDriveStringsA(sizeof roots - 1, roots);
    // On a buffer that is too small the call returns the length needed instead of the length
    // written, hence the upper check; it then gives an empty list.
    if (length == 0 || length >= sizeof roots)
        return drives;
    // The roots lie one after another, each ended by a NUL, with an empty string after the last. A
    // three-character root such as "C:\" moves the pointer on by 4.
    for (const char* root = roots; *root; root += std::strlen(root) + 1)
        drives.emplace_back(root);
    return drives;
}

// Any earlier context is deleted first, so pointers obtained from GetRestoreContext before this
// call are no longer valid. The new one belongs to the program until EndRestoreContext.
CRestoreContext* StartRestoreContext() {
    EndRestoreContext();
    SetRestoreContext(new CRestoreContext());
    return GetRestoreContext();
}

void EndRestoreContext() {
    // Deleting null does nothing, so ending twice is harmless. The global pointer is cleared
    // afterwards so that later readers find no context.
    delete GetRestoreContext();
    SetRestoreContext(nullptr);
}

void CloseEmptyDiscArrangements() {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!HasDiscProject())
        return;
    // Collected first and closed afterwards, so that the list isn't changed while it is being
    // walked.
    std::vector<ProjektInfo*> empty;
    ForEachShownArrangement([&](ProjektInfo* p) {
        if (!HasObjects(p) && !(p->pi_StateFlags & PI_STATE_NO_RECENT_FILE))
            empty.push_back(p);
    });
    for (ProjektInfo* p : empty) {
        // The disc project flag and the zeroed change count have to be in place before the movie
        // is closed.
        SetVIPHasDiscProject(p, 1);
        p->pi_ChangeCount = 0;
        CloseProjekt(p);
    }
    char saved[MAX_PATH] = {};
    SaveDiscProjectAsMovieFile(disc, false, saved, nullptr);
    views::ApplyGlobalDrawMode();
}

namespace {

// The component's generic entry told that the on-disc editing's restore has run.
void TellComponentRestoreRan() {
    // When the component does not provide this entry, the notice is skipped.
    if (auto call = DiscMakerExport<PFN_CallFunction>("CallFunction"))
        call(0, nullptr);
}

} // namespace

// Needs StartRestoreContext to have run; without a context or a disc root it returns at once, with
// no message and no notice to the component. The context stays alive on return, as
// CloseOnDiscEditing still needs its folder.
int RunOnDiscRestore(const char* discRoot) {
    CRestoreContext* context = GetRestoreContext();
    if (!context || !discRoot || !*discRoot)
        return RESTORE_IMPORT_FAILED;
    // Counted before the backup is opened, so the restored movies don't add to it; the number
    // decides at the end whether the earlier project is offered again.
    ForEachShownArrangement([&](ProjektInfo* p) {
        if (HasObjects(p))
            ++context->moviesWithObjects;
    });
    context->contentList = (fs::path(discRoot) / "Content.plv").string();
    DiscContentList content;
    int result = RESTORE_IMPORT_FAILED;
    if (ReadDiscContentList(context->contentList.c_str(), content)) {
        char base[MAX_PATH] = {};
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, base, sizeof base, 0);
        std::string project;
        // The folder goes straight into the context, because MarkMovieReadForOnDiscEditing
        // compares movies with it and so needs it before the project is opened.
        result = UnzipBackupFromDisc(discRoot, base, content, false, context->folder, project);
        if (result == RESTORE_DONE) {
            // Read before the opening below, after which the disc project path may be that of the
            // restored project.
            context->previousProject = GetDiscProjectPath();
            const std::string name = fs::path(project).filename().string();
            // A snapshot of the movies already present: those not in it after the opening are the
            // restored ones, and movies the user had open before are left unmarked.
            std::vector<ProjektInfo*> before;
            ForEachMovie([&](ProjektInfo* p) { before.push_back(p); });
            if (!IsPlainFileName(name) || fs::path(project).has_parent_path() ||
                !OpenProjectOrDiscProject(false, (context->folder + name).c_str(),
                                          DISC_LOAD_RESTORE | DISC_LOAD_NO_APPEND_QUESTION))
                result = RESTORE_LOAD_FAILED;
            ForEachMovie([&](ProjektInfo* p) {
                if (std::find(before.begin(), before.end(), p) == before.end())
                    MarkOnDiscArrangement(p);
            });
        }
        const bool loaded = result == RESTORE_DONE;
        if (result == RESTORE_DONE) {
            if (content.tracks.empty())
                result = RESTORE_IMPORT_FAILED;
            for (size_t k = 0; k < content.tracks.size(); ++k)
                result =
                    RestoreTrack(discRoot, context->folder, content.tracks[k], static_cast<int>(k) + 1, true);
            // The disc's media are back in the movies: their lengths are the disc's.
            ForEachMovie([](ProjektInfo* p) {
                // The first marking measured the movies before their media were put back, so the
                // length on the disc is taken again here.
                if (IsOnDiscArrangement(p))
                    MarkOnDiscArrangement(p);
            });
        }
        if (loaded)
            CloseEmptyDiscArrangements();
    }
    ShowRestoreResult(result, true);
    TellComponentRestoreRan();
    // The question comes last of the cheap conditions: it appears only after a successful restore,
    // when movies with objects were open at the start and an earlier project path is known. The
    // earlier project is then appended beside the restored one.
    if (result == RESTORE_DONE && context->moviesWithObjects > 0 && !context->previousProject.empty() &&
        AskQuestionByID(3821, 1638, 1940) && fs::exists(context->previousProject))
        OpenProjectOrDiscProject(false, context->previousProject.c_str(),
                                 DISC_LOAD_APPEND | DISC_LOAD_NO_APPEND_QUESTION);
    return result;
}

void CloseOnDiscEditing() {
    const CRestoreContext* context = GetRestoreContext();
    // Copied out of the context, with a trailing slash so that the prefix test below can't take
    // "Backup01x" for "Backup01". Without a context it is empty, and every deletion further down
    // is skipped.
    const std::string folder = context ? WithSlash(context->folder) : std::string();
    std::vector<ProjektInfo*> onDisc;
    for (ProjektInfo* p = SampleBase ? CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList) : nullptr;
         p; p = modelwalk::NextProjekt(p))
        if (IsOnDiscArrangement(p))
            onDisc.push_back(p);
    std::vector<std::string> files;
    for (ProjektInfo* p : onDisc) {
        // The path is noted before the movie is closed, since its record must not be read
        // afterwards.
        files.push_back(WithSlash(p->pi_DirName) + p->pi_FileName);
        RemoveArrangementFromDisc(p);
        CloseProjekt(p);
    }
    // The media the closed movies took from the editing's folder are let go, so that the folder
    // can go with them; media another movie still uses stay.
    if (!folder.empty() && SampleBase) {
        std::vector<ProjektInfo*> media;
        for (ProjektInfo* w = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); w; w = CountedListNext(w))
            if (fs::path(WithSlash(w->pi_DirName)) == fs::path(folder)) {
                bool used = false;
                // Runs after the on-disc movies are closed, so their own references no longer
                // count; a remaining movie that uses the media keeps it open.
                for (ProjektInfo* a = modelwalk::FirstArrangement(); a && !used; a = modelwalk::NextProjekt(a))
                    used = IsProjectReferencedByVIP(a, w) != 0;
                if (!used)
                    media.push_back(w);
            }
        for (ProjektInfo* w : media)
            CloseWaveProjekt(w);
    }
    // The movies' files came with the unpacked backup: only those inside its folder are deleted.
    std::error_code ec;
    // The file must begin with the folder's path and also lie directly in it, which excludes files
    // in subfolders and movies stored elsewhere.
    for (const std::string& file : files)
        if (!folder.empty() && file.compare(0, folder.size(), folder) == 0 &&
            fs::path(file).parent_path() == fs::path(folder).parent_path() && fs::is_regular_file(file, ec))
            fs::remove(file, ec);
    if (DiscProjectInfo* disc = GetDiscProjectInfo())
        disc->pi_ChangeCount = 0;
    // The trailing slash makes parent_path yield the folder itself, so its own name is tested:
    // "/p/Backup03/" gives "Backup03". Any other name is left on disk.
    if (!folder.empty() && IsBackupFolderName(fs::path(folder).parent_path().filename().string()))
        DeleteFolderTree(folder.c_str());
}

int DiscardBackupRestore() {
    if (AreOnDiscArrangementsOpen()) {
        if (!AskQuestionByID(5031, 2719, 1583))
            return 1;
        CloseOnDiscEditing();
    }
    // Must follow CloseOnDiscEditing, which takes the folder to delete from the context. It also
    // runs when no on-disc movie is open, dropping a leftover context.
    EndRestoreContext();
    return 0;
}
