/*
 * Saves the current disc project a second time into a fresh folder, gathers the source pictures
 * beside it and can pack the result into one archive. BackupDiscProject runs the steps in order:
 * save in place, check and create the folder, write the marked copy, copy the pictures, then pack.
 * The steps share the folder name in g_backupFolder, so it must be set before they run. The
 * archive is built under a temporary name and unpacked again for comparison before it replaces
 * anything or the folder is deleted.
 */
#include "disc/DiscBackup.h"

#include "audio/samples/SbGlobals.h"
#include "core/AppServices.h"
#include "core/InfoZip.h"
#include "core/Logger.h"
#include "disc/DiscChapters.h"
#include "disc/DiscMaker.h"
#include "disc/DiscProject.h"
#include "disc/DiscRestore.h"
#include "model/LargeFileCopy.h"
#include "model/MarkerListEntry.h"
#include "model/ModelWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "project/MovieDiscLink.h"
#include "project/ProjectLookup.h"
#include "project/Thumbnails.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// BackupDiscProject writes it before it checks the folder, so after a refused attempt it names the
// refused folder. It ends with a slash, which the picture copy and the packing both accept.
char g_backupFolder[MAX_PATH] = ""; // GUI thread only

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A folder that does not exist yet or holds nothing (a link is never fresh).
bool IsFreshFolder(const fs::path& folder) {
    std::error_code ec;
    // symlink_status looks at the link itself. With status, a link to an empty directory would
    // pass as fresh and the backup would be written to wherever it points.
    const fs::file_status st = fs::symlink_status(folder, ec);
    if (ec || st.type() == fs::file_type::not_found)
        return true;
    return st.type() == fs::file_type::directory && fs::is_empty(folder, ec) && !ec;
}

// Every regular file below the folder, by its path relative to it, sorted; links are not
// followed.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && !it->is_symlink(ec))
            files.push_back(fs::relative(it->path(), folder, ec).generic_string());
    // Directory iteration has no fixed order, so the sorting is what lets two lists be compared
    // with ==. Empty folders do not appear in the list and therefore play no part in that
    // comparison.
    std::sort(files.begin(), files.end());
    return files;
}

bool SameContents(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb)
        return false;
    char ba[65536], bb[65536];
    for (;;) {
        // The last block is normally short, which sets the fail state, so gcount and not the
        // stream state tells how much to compare. A file of 70000 bytes takes two rounds, 65536
        // and 4464. One of exactly 65536 needs a second round that reads 0 bytes.
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() || std::memcmp(ba, bb, static_cast<size_t>(fa.gcount())) != 0)
            return false;
        // Both files must end in the same round; if only one stream has stopped, the files count
        // as different.
        if (!fa || !fb)
            return !fa && !fb;
    }
}

// The archive, unpacked into a scratch folder, holds exactly the folder's files, byte for byte.
bool ArchiveHoldsFolder(const std::string& archive, const fs::path& folder,
                        const std::vector<std::string>& files) {
    std::string scratch = (fs::temp_directory_path() / "movanto-backup-check-XXXXXX").string();
    // mkdtemp replaces the six X in place, so from here on the string names the folder that was
    // really created.
    if (!::mkdtemp(scratch.data()))
        return false;
    bool same = false;
    {
        CInfoZip unzip;
        // The name lists are compared first. A missing or additional file in the archive fails at
        // once, and the loop below opens only names that are on both sides.
        if (unzip.LoadUnzipDll() && unzip.UnzipAll(archive.c_str(), scratch.c_str()) &&
            FilesBelow(scratch) == files) {
            same = true;
            for (const std::string& f : files)
                same = same && SameContents(folder / f, fs::path(scratch) / f);
        }
        unzip.UnloadUnzipDll();
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return same;
}

// Walks the projects of the sample list, and for each picture among them the arrangements that
// refer to it. The folder is created even when no picture qualifies.
void CopyOriginalPictures() {
    const std::string pictures = Joined(g_backupFolder, "OriginalPictures/");
    std::error_code ec;
    fs::create_directories(pictures, ec);
    if (!SampleBase)
        return;
    for (ProjektInfo* project = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList); project;
         project = modelwalk::NextProjekt(project)) {
        const SampleInfo* sample = modelwalk::FirstTrack(project);
        const std::string source = Joined(project->pi_DirName, project->pi_FileName);
        // Judges the project by its first track only. Projects without a track or a file name and
        // the pictures under "/borders/" are left out.
        if (!sample || !(sample->si_Flags & SI_PICTURE) || !project->pi_FileName[0] ||
            IsBorderPicture(source.c_str()))
            continue;
        for (ProjektInfo* arrangement = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList);
             arrangement; arrangement = modelwalk::NextProjekt(arrangement)) {
            if (!IsProjectReferencedByVIP(arrangement, project))
                continue;
            char target[MAX_PATH] = "";
            std::snprintf(target, sizeof target, "%s%s", pictures.c_str(), project->pi_FileName);
            // Two pictures from different folders can share a file name. An existing target is not
            // overwritten: another name is asked for, and when none can be made this copy is
            // skipped.
            if (fs::exists(target) &&
                !MakeNumberedFileName(target, std::string(target).c_str(), nullptr, FALSE))
                continue;
            CopyLargeFile(target, source.c_str(), 0, 0);
            // A .jpx file beside the picture goes along. Its name is derived from the final
            // target, so the pair still belongs together after the picture was renamed.
            const fs::path jpx = fs::path(source).replace_extension(".jpx");
            if (fs::exists(jpx))
                CopyLargeFile(fs::path(target).replace_extension(".jpx").c_str(), jpx.c_str(), 0, 0);
        }
    }
}

// The movies a backup copy marks: those shown in a document view and those of an on-disc editing.
template <typename F> void ForEachBackupMovie(F f) {
    if (!SampleBase)
        return;
    for (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList); p;
         p = modelwalk::NextProjekt(p))
        if (IsVisibleArrangement(p) || IsOnDiscArrangement(p))
            f(p);
}

// While the backup copy is written its movies carry the backup mark and their chapter markers the
// backup bit, so that a restore keeps the chapters its objects cover; afterwards every movie and
// marker has its own value again.
class BackupMarks {
public:
    // Each old value is stored before it is changed, and the destructor writes it back. The lists
    // hold plain pointers, so no marker or movie may be deleted while this object lives.
    BackupMarks() {
        ForEachBackupMovie([&](ProjektInfo* p) {
            for (MarkerListEntry* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m;
                 m = CountedListNext(m))
                if (IsChapterMarker(m)) {
                    m_markers.emplace_back(m, m->mle_Flags);
                    m->mle_Flags |= MLE_BACKUP_CHAPTER;
                }
            m_movies.emplace_back(p, p->pi_BackupMark);
            p->pi_BackupMark = 1;
        });
    }
    ~BackupMarks() {
        for (auto& [m, flags] : m_markers)
            m->mle_Flags = flags;
        for (auto& [p, mark] : m_movies)
            p->pi_BackupMark = mark;
    }
    // A copy would restore the values a second time when it is destroyed and overwrite changes
    // made in between.
    BackupMarks(const BackupMarks&) = delete;
    BackupMarks& operator=(const BackupMarks&) = delete;

private:
    std::vector<std::pair<MarkerListEntry*, uint32_t>> m_markers;
    std::vector<std::pair<ProjektInfo*, int32_t>> m_movies;
};

// The backup copy of the disc project into the backup folder; the disc project keeps its own
// folder and is saved there again afterwards.
int BackupDiscProjectIntoFolder(DiscProjectInfo* disc, const std::string& ownFolder,
                                const std::string& name) {
    int result = 0;
    {
        // The inner scope ends the marks before the project is saved into its own folder again;
        // otherwise the marks would still be set in the model during that second save.
        BackupMarks marks;
        result = SaveVIPWithDiscProject(disc, Joined(g_backupFolder, name).c_str(), 4);
    }
    const bool shown = HideDiscEditTab() != 0;
    SetDiscProjectFolder(ownFolder.c_str());
    SaveVIPWithDiscProject(disc, Joined(ownFolder, name).c_str(), 0);
    if (shown)
        ShowDiscEditTab(0);
    return result;
}

} // namespace

const char* GetDiscBackupFolder() {
    return g_backupFolder;
}

bool IsBorderPicture(const char* path) {
    if (!path)
        return false;
    std::string lower = path;
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("/borders/") != std::string::npos;
}

int ZipBackupFolder(const char* folder) {
    if (!folder || !*folder)
        return 0;
    fs::path dir = fs::path(folder);
    // BackupDiscProject passes the folder with its slash, and such a path has no file name part.
    // "/out/Film/" becomes "/out/Film" here, and the archive becomes "/out/Film.ZIP".
    if (!dir.has_filename())
        dir = dir.parent_path();
    const std::string archive = (dir.parent_path() / (dir.filename().string() + ".ZIP")).string();
    // An older archive of the same name stays untouched until the new one has passed its check and
    // is renamed over it.
    const std::string packing = archive + ".part";
    const std::vector<std::string> files = FilesBelow(dir);
    int result = 0;
    {
        CInfoZip zip;
        if (!zip.LoadZipDll())
            return 0;
        char here[4096] = "";
        // The pattern "*" is resolved in the current directory, so the process changes into the
        // folder while packing. That directory is shared by the whole process, so failing to
        // return to it counts as a failure.
        const bool haveHere = ::getcwd(here, sizeof here) != nullptr;
        std::error_code ec;
        fs::remove(packing, ec);
        if (!files.empty() && ::chdir(dir.c_str()) == 0) {
            const char* all[] = {"*"};
            result = zip.ZipFiles(packing.c_str(), all, 1) ? 1 : 0;
            if (haveHere && ::chdir(here) != 0)
                result = 0;
        }
        zip.UnloadZipDll();
    }
    // The archive counts only once it was read back whole; it then takes the target's name.
    std::error_code ec;
    // An empty folder arrives here with result 0, because nothing was packed, and ends in the
    // failure branch with its message.
    if (result && ArchiveHoldsFolder(packing, dir, files)) {
        fs::rename(packing, archive, ec);
        result = ec ? 0 : 1;
    } else {
        result = 0;
    }
    if (!result) {
        fs::remove(packing, ec);
        ShowMessageByID(6556, MB_OK | MB_ICONEXCLAMATION);
    }
    return result;
}

int BackupDiscProject(const char* target, int zip) {
    DiscProjectInfo* disc = GetDiscProjectInfo();
    if (!disc || !target || !*target || !HasDiscProject())
        return 0;
    const std::string ownFolder = GetDiscProjectFolder();
    const std::string name = GetDiscProjectFileName();
    // Saves in place first, so a project that cannot be saved stops the backup before any folder
    // is created.
    if (!SaveVIPWithDiscProject(disc, Joined(ownFolder, name).c_str(), 0))
        return 0;
    // The backup folder: the target's folder and name, without the extension.
    fs::path backup = fs::path(target);
    backup.replace_extension();
    // The 2 leaves room for the added slash and the terminating zero, so the snprintf below cannot
    // cut the path. A target of "/out/Film.iso" gives the folder "/out/Film/".
    if (backup.filename().empty() || backup.string().size() + 2 >= MAX_PATH)
        return 0;
    std::snprintf(g_backupFolder, sizeof g_backupFolder, "%s/", backup.c_str());
    // Only a fresh folder is ours to fill and delete.
    std::error_code ec;
    // create_directories also returns false when the folder is already there, hence the second
    // test, which lets an existing empty folder through.
    if (!IsFreshFolder(backup) || (!fs::create_directories(backup, ec) && !fs::is_directory(backup)))
        return 0;
    int result = BackupDiscProjectIntoFolder(disc, ownFolder, name);
    CopyOriginalPictures();
    if (zip == 1) {
        const int packed = ZipBackupFolder(g_backupFolder);
        // Everything in the fresh folder was written here; it goes once the archive holds it.
        if (packed)
            fs::remove_all(backup, ec);
        result = result && packed;
    }
    return result;
}

LRESULT OnDiscBackupRequest(WPARAM targetPath, LPARAM zip) {
    const char* path = reinterpret_cast<const char*>(targetPath);
    if (!path)
        return 1;
    // Works on a private copy, cut to MAX_PATH - 1 characters. The zeroed array supplies the
    // terminator that memcpy does not write.
    char copy[MAX_PATH] = "";
    std::memcpy(copy, path, strnlen(path, MAX_PATH - 1));
    if (BackupDiscProject(copy, static_cast<int>(zip)))
        return 0;
    GlobalLogPrintfOwnLevel("Back\n");
    return 1;
}
