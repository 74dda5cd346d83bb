// One safe replacement of a file's content, what ReplaceFileA gives Windows programs: the new
// content goes to a uniquely named temporary file in the target's folder, which takes the old
// file's mode (and owner and group where we may set them), is synced and renamed over the
// target, and the folder is synced. Until the rename the target is untouched; a failure at any
// step leaves the old file as it was and removes the temporary. Readers see the old file or the
// new one, never a part.
//
// Use it through ReplaceFileContent (a writer callback or a buffer) or, where the writing is
// spread over calls, through a FileReplacement:
//
//     win32::FileReplacement out(path);
//     if (!out.Open() || !out.Write(data, size) || !out.Commit())
//         return false;          // last error set; the old file is as it was
//
// A writer that opens the temporary by name (mmio, libraries) must close it before Commit.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace win32 {

class FileReplacement {
public:
    // newFileMode is the mode of a target that does not exist yet (less the umask).
    explicit FileReplacement(std::string target, mode_t newFileMode = 0666);
    ~FileReplacement(); // abandons a replacement that was not committed
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the temporary beside the target (a symbolic link is followed, so the file it names
    // is replaced and the link kept). False, with the last error set, when it cannot be made.
    bool Open();
    // Writes all of the bytes (short writes retried). After a failed write Commit fails too.
    bool Write(const void* data, size_t size);
    // Syncs the temporary and renames it over the target, then syncs the folder (best effort:
    // once renamed, the new content is in place). False, with the last error set, when the
    // target could not be replaced; the temporary is gone either way.
    bool Commit();
    // Removes the temporary; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return fd_ >= 0; }
    // The temporary, for writers that stamp it (futimens) or open it by name.
    int Descriptor() const { return fd_; }
    const std::string& TemporaryPath() const { return temporary_; }
    // The file that will be replaced: the target with symbolic links followed.
    const std::string& TargetPath() const { return resolved_; }

private:
    std::string target_;
    std::string resolved_;
    std::string temporary_;
    mode_t newFileMode_;
    int fd_ = -1;
    int writeError_ = 0;
};

// Replaces the target's content by what write puts into the replacement; write answers false
// to give up (the target stays as it was, the last error as write left it).
bool ReplaceFileContent(const std::string& target, const std::function<bool(FileReplacement&)>& write,
                        mode_t newFileMode = 0666);
bool ReplaceFileContent(const std::string& target, const void* data, size_t size, mode_t newFileMode = 0666);

// Steps where tests make a replacement's system call fail.
enum class ReplaceStep { Create, Write, Sync, Close, Rename };
// The next calls of the step fail with err (an errno value) until it is set back to 0.
void SetFileReplacementFault(ReplaceStep step, int err);

} // namespace win32
