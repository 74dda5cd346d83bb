// The zip library: adds the named files to an archive (created when missing).
#include "ArchiveNames.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

constexpr int32_t kVersion = 300;

// The two names are kept apart because the entry name is shortened later, while the disk path must
// still open the file.
struct Candidate {
    std::string path;  // on disk
    std::string entry; // in the archive
};

// stat follows symbolic links, so a link to a regular file counts; a folder or a missing path does
// not.
bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The files of folder (relative prefix) that match the pattern, into out; subfolders too when
// recursing.
void Collect(const char* base, const std::string& relativeFolder, const std::string& pattern, bool recurse,
             std::vector<Candidate>* out) {
    // The "." matters when both base and relative folder are empty: the joined path would be empty
    // and opendir would fail.
    const std::string folder = zipdll::JoinPath(base, relativeFolder.empty() ? "." : relativeFolder);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    // The names are gathered and the directory closed before any recursion, so deep trees do not
    // hold one open handle per level. Sorting makes the order of entries independent of the order
    // readdir returns.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string relative = relativeFolder.empty() ? name : relativeFolder + "/" + name;
        const std::string full = zipdll::JoinPath(base, relative);
        struct stat st;
        if (stat(full.c_str(), &st) != 0)
            continue;
        // The pattern is not applied to folder names: with "*.wmv" and recursion, "clips" is
        // entered and "clips/a.wmv" is found.
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                Collect(base, relative, pattern, recurse, out);
        } else if (S_ISREG(st.st_mode) && zipdll::MatchesPattern(pattern, name)) {
            out->push_back({full, relative});
        }
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetZipDllVersion(void) {
    return kVersion;
}

extern "C" __attribute__((visibility("default"))) int32_t ZipDllExec(ZipDllCommand* command) {
    // A command refused here returns before any callback is made, so the caller learns of it only
    // through the -1.
    if (!command || !command->archive || command->patternCount < 0 ||
        command->patternCount > ZIPDLL_MAX_PATTERNS)
        return -1;
    const ZipDllCallback callback = command->callback;
    void* caller = command->caller;

    std::vector<Candidate> files;
    for (int32_t i = 0; i < command->patternCount; ++i) {
        if (!command->patterns[i])
            continue;
        const std::string given = command->patterns[i];
        const size_t slash = given.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : given.substr(0, slash);
        const std::string namePattern = slash == std::string::npos ? given : given.substr(slash + 1);
        const size_t before = files.size();
        // A name without wildcards is looked up directly, so the file system's own rules on letter
        // case apply, not the case-insensitive match of Collect.
        if (zipdll::HasWildcards(namePattern)) {
            Collect(command->folder, folder, namePattern, command->recurse == 1, &files);
        } else if (IsFile(zipdll::JoinPath(command->folder, given))) {
            files.push_back({zipdll::JoinPath(command->folder, given), given});
        }
        // An unchanged count means this pattern added nothing. A plain name that is missing or is
        // a folder ends up here too. The other patterns are still processed.
        if (files.size() == before)
            zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_NO_MATCH, given);
    }

    int error = 0;
    // ZIP_CREATE without truncation opens an existing archive and keeps its entries, so files are
    // added to what is there.
    zip_t* archive = zip_open(command->archive, ZIP_CREATE, &error);
    if (!archive) {
        zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_OPEN, command->archive);
        return -1;
    }
    // A level outside 0..9 becomes 9: both -1 and 12 give 9, while 5 stays 5.
    const zip_int32_t level = command->level < 0 || command->level > 9 ? 9 : command->level;
    int32_t added = 0;
    for (const Candidate& file : files) {
        // Works on a copy, so the candidate keeps its relative path. Without kept paths
        // "clips/a.wmv" is stored as "a.wmv".
        std::string entry = file.entry;
        if (command->keepPaths != 1)
            entry = entry.substr(entry.find_last_of('/') + 1);
        // Archives hold relative names only: a leading "/" or "./" is dropped.
        while (entry.compare(0, 1, "/") == 0 || entry.compare(0, 2, "./") == 0)
            entry.erase(0, entry[0] == '/' ? 1 : 2);
        zip_source_t* source = zip_source_file(archive, file.path.c_str(), 0, -1);
        // The overwrite flag replaces an entry that already has this name; without it the add
        // would fail.
        zip_int64_t index =
            source ? zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over the source only when the add succeeds, so after a failure it
            // must be freed here, and after success it must not be.
            if (source)
                zip_source_free(source);
            zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_READ, file.path);
            continue;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
        ++added;
    }
    // The files are read and the archive written when it is closed.
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so zip_discard is needed to free it and drop
        // the pending changes.
        zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_WRITE, command->archive);
        zip_discard(archive);
        return -1;
    }
    for (const Candidate& file : files)
        zipdll::Report(callback, caller, ZIPDLL_ACTION_FILE, 0, file.entry);
    return added;
}
