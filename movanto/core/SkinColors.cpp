/*
 * Holds one process-wide colour table behind a mutex; the setter replaces it whole and the getter
 * reads one entry under the same lock.
 */
#include "core/SkinColors.h"

#include <mutex>
#include <vector>

namespace {

struct SkinColors {
    std::mutex lock;
    std::vector<int32_t> colors;
};

SkinColors& Colors() {
    static SkinColors c;
    return c;
}

} // namespace

int32_t GetCommonSkinColor(int32_t entry) {
    SkinColors& c = Colors();
    std::lock_guard<std::mutex> g(c.lock);
    return entry >= 0 && size_t(entry) < c.colors.size() ? c.colors[size_t(entry)] : -1;
}

void SetCommonSkinColors(const int32_t* colors, size_t count) {
    SkinColors& c = Colors();
    std::lock_guard<std::mutex> g(c.lock);
    // A null pointer gives an empty range whatever the count, which clears the table.
    c.colors.assign(colors, colors ? colors + count : colors);
}
