// When a remembered answer about a file may be kept: only when any later change is sure to give
// the file another stamp.
#include "core/FileStamp.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kSecond = 1000000000;

TEST(FileStamp, OnlyStampsOlderThanTheReadingAreSettled) {
    const int64_t start = 1700000000 * kSecond + 500000000; // half a second past a whole second
    struct Case {
        const char* name;
        int64_t modified, changed;
        bool settled;
    } cases[] = {
        {"changed a tick before", start - 4000000, start - 4000000, true},
        {"changed in the reading's tick", start, start, false},
        {"changed after the reading began", start - kSecond, start + 1, false},
        {"modified time set ahead", start + kSecond + 1, start - kSecond + 1, false},
        // Whole seconds come from file systems of two-second times.
        {"whole second, one second before", start - 500000000 - kSecond, start - 500000000 - kSecond, false},
        {"whole second, three seconds before", start - 500000000 - 3 * kSecond,
         start - 500000000 - 3 * kSecond, true},
    };
    for (const Case& c : cases) {
        TFileStamp stamp;
        stamp.modifiedNs = c.modified;
        stamp.changedNs = c.changed;
        EXPECT_EQ(FileStampSettled(stamp, start), c.settled) << c.name;
    }
}

} // namespace
