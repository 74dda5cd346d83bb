#include "core/FileStamp.h"

#include <sys/stat.h>
#include <time.h>

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
// The coarsest times a file system we read keeps (FAT's two seconds).
constexpr int64_t kCoarseTimes = 2 * kNsPerSecond;

int64_t Ns(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

} // namespace

bool ReadFileStamp(const char* path, TFileStamp* out) {
    struct stat st;
    if (!path || !*path || !out || ::stat(path, &st) != 0)
        return false;
    out->device = st.st_dev;
    out->inode = st.st_ino;
    out->size = st.st_size;
    out->modifiedNs = Ns(st.st_mtim);
    out->changedNs = Ns(st.st_ctim);
    out->isDirectory = S_ISDIR(st.st_mode);
    return true;
}

int64_t FileStampClockNs() {
    // The kernel stamps changes with its coarse clock: a change after this reading is stamped at
    // this time or later.
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Ns(now);
}

bool FileStampSettled(const TFileStamp& stamp, int64_t readStartNs) {
    const int64_t latest = stamp.changedNs > stamp.modifiedNs ? stamp.changedNs : stamp.modifiedNs;
    const bool coarse = stamp.changedNs % kNsPerSecond == 0 || stamp.modifiedNs % kNsPerSecond == 0;
    return latest + (coarse ? kCoarseTimes : 0) < readStartNs;
}
