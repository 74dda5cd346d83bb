// The device-change watcher: one thread that looks at the mount table and tells the windows of the
// process which drives came and went.
#include "win32/devicechange.h"

#include "win32/fileapi.h"
#include "win32/user.h"
#include "win32/winmsg.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr int kUnits = 32;
constexpr int kLookMilliseconds = 250;
// A window that does not answer within this time is skipped, so that a hung or exiting GUI
// thread does not hold the watcher up.
constexpr UINT kSendTimeoutMilliseconds = 1000;

std::mutex g_unitLock;
std::vector<std::string> g_units; // unit -> drive root without trailing separator

std::string BareRoot(const std::string& root) {
    std::string r = root;
    while (r.size() > 1 && (r.back() == '/' || r.back() == '\\'))
        r.pop_back();
    return r;
}

std::mutex g_watchLock;
std::thread g_watcher;
int g_stopEvent = -1;
bool g_exitHookSet = false;

void Broadcast(UINT event, DWORD mask) {
    if (!mask)
        return;
    DEV_BROADCAST_VOLUME record{};
    record.dbcv_size = sizeof record;
    record.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    record.dbcv_unitmask = mask;
    SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&record),
                        SMTO_ABORTIFHUNG, kSendTimeoutMilliseconds, nullptr);
}

// drives: the table as it was when the watch started, so that no change after the start is missed.
void Watch(int stopEvent, std::vector<std::string> drives) {
    // The kernel marks the process's mount table with POLLPRI when a mount comes or goes.
    const int table = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    for (;;) {
        pollfd fds[2] = {{stopEvent, POLLIN, 0}, {table, POLLPRI, 0}};
        const int n = poll(fds, table >= 0 ? 2 : 1, kLookMilliseconds);
        if (n > 0 && (fds[0].revents & POLLIN))
            break;
        std::vector<std::string> now = win32::LogicalDriveRoots();
        if (now == drives)
            continue;
        const win32::DriveChanges changes = win32::CompareDriveLists(drives, now);
        drives = std::move(now);
        Broadcast(DBT_DEVICEREMOVECOMPLETE, changes.removed);
        Broadcast(DBT_DEVICEARRIVAL, changes.arrived);
    }
    if (table >= 0)
        close(table);
}

} // namespace

namespace win32 {

int DriveUnitOfRoot(const std::string& root) {
    const std::string bare = BareRoot(root);
    std::lock_guard<std::mutex> guard(g_unitLock);
    auto it = std::find(g_units.begin(), g_units.end(), bare);
    if (it != g_units.end())
        return static_cast<int>(it - g_units.begin());
    if (static_cast<int>(g_units.size()) >= kUnits)
        return -1;
    g_units.push_back(bare);
    return static_cast<int>(g_units.size()) - 1;
}

std::string DriveRootOfUnit(int unit) {
    std::lock_guard<std::mutex> guard(g_unitLock);
    return unit >= 0 && unit < static_cast<int>(g_units.size()) ? g_units[unit] : std::string();
}

DriveChanges CompareDriveLists(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    auto holds = [](const std::vector<std::string>& list, const std::string& root) {
        const std::string bare = BareRoot(root);
        return std::any_of(list.begin(), list.end(), [&](const std::string& r) { return BareRoot(r) == bare; });
    };
    DriveChanges changes;
    for (const std::string& root : after)
        if (!holds(before, root))
            if (const int unit = DriveUnitOfRoot(root); unit >= 0)
                changes.arrived |= 1u << unit;
    for (const std::string& root : before)
        if (!holds(after, root))
            if (const int unit = DriveUnitOfRoot(root); unit >= 0)
                changes.removed |= 1u << unit;
    return changes;
}

BOOL StartDeviceChangeWatch() {
    std::lock_guard<std::mutex> guard(g_watchLock);
    if (g_watcher.joinable())
        return TRUE;
    const int stop = eventfd(0, EFD_CLOEXEC);
    if (stop < 0)
        return FALSE;
    std::vector<std::string> drives = LogicalDriveRoots();
    for (const std::string& root : drives)
        DriveUnitOfRoot(root);
    try {
        g_watcher = std::thread(Watch, stop, std::move(drives));
    } catch (...) {
        close(stop);
        return FALSE;
    }
    g_stopEvent = stop;
    if (!g_exitHookSet) {
        g_exitHookSet = true;
        std::atexit(StopDeviceChangeWatch);
    }
    return TRUE;
}

void StopDeviceChangeWatch() {
    std::thread watcher;
    int stop = -1;
    {
        std::lock_guard<std::mutex> guard(g_watchLock);
        watcher = std::move(g_watcher);
        stop = g_stopEvent;
        g_stopEvent = -1;
    }
    if (!watcher.joinable())
        return;
    const uint64_t one = 1;
    (void)!write(stop, &one, sizeof one);
    watcher.join();
    close(stop);
}

BOOL IsDeviceChangeWatchRunning() {
    std::lock_guard<std::mutex> guard(g_watchLock);
    return g_watcher.joinable() ? TRUE : FALSE;
}

} // namespace win32
