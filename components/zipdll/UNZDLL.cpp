// The unzip library: extracts the entries that match the patterns into a folder. Entry
// names that would leave the folder (absolute, "..", a drive) are refused and reported.
#include "ArchiveNames.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace {

constexpr int32_t kVersion = 300;

// A pattern without a slash is also tried on the last component, so "intro.wmv" finds
// "clips/intro.wmv", while "clips/intro.wmv" must match the full name. With no patterns nothing
// matches.
bool Matches(const UnzDllCommand* command, const std::string& name) {
    const std::string base = name.substr(name.find_last_of('/') + 1);
    for (int32_t i = 0; i < command->patternCount; ++i) {
        if (!command->patterns[i])
            continue;
        const std::string pattern = command->patterns[i];
        if (zipdll::MatchesPattern(pattern, name) ||
            (pattern.find('/') == std::string::npos && zipdll::MatchesPattern(pattern, base)))
            return true;
    }
    return false;
}

// Writes the entry to a new file beside the target, then renames it over the target.
bool Extract(zip_t* archive, zip_uint64_t index, const std::string& target) {
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        return false;
    const std::string temporary = target + ".unz~";
    FILE* out = fopen(temporary.c_str(), "wb");
    bool ok = out != nullptr;
    char buffer[65536];
    zip_int64_t n = 0;
    // zip_fread gives 0 at the end and a negative value on error. Both end the loop with ok still
    // true, which is why n is tested afterwards.
    while (ok && (n = zip_fread(entry, buffer, sizeof buffer)) > 0)
        ok = fwrite(buffer, 1, size_t(n), out) == size_t(n);
    if (n < 0)
        ok = false;
    zip_fclose(entry);
    // Closing flushes the buffered bytes, so a full disk may show up only here; it has to happen
    // before the rename.
    if (out && fclose(out) != 0)
        ok = false;
    // Until this rename an existing target is untouched, so a failed extraction leaves the old
    // file as it was.
    if (ok && rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetUnzDllVersion(void) {
    return kVersion;
}

extern "C" __attribute__((visibility("default"))) int32_t UnzDllExec(UnzDllCommand* command) {
    // The upper bound keeps the pattern loop inside the fixed array of the command record.
    if (!command || !command->archive || command->patternCount < 0 ||
        command->patternCount > ZIPDLL_MAX_PATTERNS)
        return -1;
    const ZipDllCallback callback = command->callback;
    void* caller = command->caller;
    int error = 0;
    zip_t* archive = zip_open(command->archive, ZIP_RDONLY, &error);
    if (!archive) {
        zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_OPEN, command->archive);
        return -1;
    }
    int32_t extracted = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            continue;
        const std::string name = raw;
        if (!Matches(command, name))
            continue;
        // The check runs on the full stored name, before the folders are cut off, so "../a.txt" is
        // refused even when only "a.txt" would be used. It also refuses an empty name, which
        // name.back() below relies on.
        if (!zipdll::IsSafeEntryName(name)) {
            zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_BAD_NAME, name);
            continue;
        }
        const bool isFolder = name.back() == '/';
        std::string relative = name;
        // Without kept paths "clips/a.wmv" becomes "a.wmv", and the folder entry "clips/" becomes
        // empty and is skipped below.
        if (command->keepPaths != 1)
            relative = name.substr(name.find_last_of('/') + 1);
        if (relative.empty())
            continue;
        const std::string target = zipdll::JoinPath(command->folder, relative);
        // The target still ends in a slash, so making its parents makes the folder itself:
        // "out/clips/" gives "out" and "out/clips". Folders are not counted.
        if (isFolder) {
            zipdll::MakeParentFolders(target);
            continue;
        }
        // An existing file is passed over without a report and is not counted in the result.
        if (command->overwrite != 1 && access(target.c_str(), F_OK) == 0)
            continue;
        // A failure costs only this entry; the loop goes on, so the result can be lower than the
        // number of matches.
        if (!zipdll::MakeParentFolders(target) || !Extract(archive, zip_uint64_t(i), target)) {
            zipdll::Report(callback, caller, ZIPDLL_ACTION_MESSAGE, ZIPDLL_ERROR_WRITE, name);
            continue;
        }
        zipdll::Report(callback, caller, ZIPDLL_ACTION_FILE, 0, name);
        ++extracted;
    }
    zip_close(archive);
    return extracted;
}
