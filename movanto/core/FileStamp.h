// What tells whether a file or folder changed since the program last read it: its identity
// (device, inode), its size and its modification and change times. A remembered answer about a
// file holds while its stamp stays the same, and is kept only when every later change is sure to
// give another stamp: the stamp must be older than the moment its reading began.
#pragma once

#include <cstdint>

struct TFileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    bool isDirectory = false;

    bool operator==(const TFileStamp&) const = default;
};

// False when the path names nothing (or is null).
bool ReadFileStamp(const char* path, TFileStamp* out);

// The clock the file systems stamp changes with, read before a file is looked at.
int64_t FileStampClockNs();

// True when any change made after readStartNs (FileStampClockNs before the reading) gives the
// file another stamp. Times without a fraction of a second come from a file system of coarse
// times (two seconds on FAT), trusted only once that much older.
bool FileStampSettled(const TFileStamp& stamp, int64_t readStartNs);
