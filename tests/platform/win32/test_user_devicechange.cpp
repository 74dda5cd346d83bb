// Device-change broadcasts from the mount table: drive units, and the watcher telling the
// windows of the process which volumes came and went.
#include "test_user_support.h"

#include "TestSupport.h"

#include "win32/devicechange.h"
#include "win32/fileapi.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace usertest;

namespace {

using DeviceChanges = UserTest;

// Laid out like the kernel's mountinfo: mount id, parent id, device, root, mount point and
// options, then after the lone dash type, source and options.
const std::string kBaseTable = "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
                               "23 22 0:21 / /proc rw - proc proc rw\n";

// The parent id 22 is the root line of kBaseTable, so `id` must differ from 22 and 23. `point`
// goes in as it stands: a space in it would split the field. The closing newline lets the line be
// appended to a table.
std::string MountLine(int id, const std::string& point, const char* type, const char* source) {
    return std::to_string(id) + " 22 11:0 / " + point + " ro - " + type + " " + source + " ro\n";
}

struct Heard {
    UINT event;
    DWORD type;
    DWORD mask;
};

// Pumps the thread's messages until `done` or five seconds have passed.
template <class F> bool PumpUntil(F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) {
        MSG m;
        // Emptying the whole queue each round also lets PeekMessageA deliver messages sent from
        // other threads.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Asked once more, so a message dispatched in the last round still counts when the time is up.
    return done();
}

} // namespace

TEST(DriveUnits, KeptForTheProcessAndNamedByRemovedRoots) {
    const int dvd = win32::DriveUnitOfRoot("/media/unit-test-dvd/");
    // The unit is a shift count further down, so a negative one has to end the test here.
    ASSERT_GE(dvd, 0);
    EXPECT_EQ(win32::DriveUnitOfRoot("/media/unit-test-dvd"), dvd); // the separator does not count
    EXPECT_EQ(win32::DriveRootOfUnit(dvd), "/media/unit-test-dvd");
    // Units index the 32 bits of a unit mask, 0 to 31; -1 and 32 are the first values outside.
    EXPECT_EQ(win32::DriveRootOfUnit(-1), "");
    EXPECT_EQ(win32::DriveRootOfUnit(32), "");

    const int stick = win32::DriveUnitOfRoot("/media/unit-test-stick");
    ASSERT_GE(stick, 0);
    EXPECT_NE(stick, dvd);
    // The old list comes first. "/" is in both and sets no bit, the disc is only in the old one,
    // the stick only in the new one.
    const win32::DriveChanges inserted =
        win32::CompareDriveLists({"/", "/media/unit-test-dvd/"}, {"/", "/media/unit-test-stick/"});
    EXPECT_EQ(inserted.arrived, 1u << stick);
    EXPECT_EQ(inserted.removed, 1u << dvd);
    const win32::DriveChanges same = win32::CompareDriveLists({"/", "/media/unit-test-dvd"}, {"/media/unit-test-dvd/", "/"});
    EXPECT_EQ(same.arrived | same.removed, 0u);
}

TEST_F(DeviceChanges, WatcherBroadcastsArrivalAndRemovalOfAScriptedMount) {
    testsupport::ScopedTempDir dir;
    const std::string disc = dir.file("DVD");
    std::filesystem::create_directories(disc);
    // Set before the watch starts, so the disc line added later is a change against a known table.
    win32::SetMountInfoForTesting(kBaseTable.c_str());

    std::vector<Heard> heard;
    HWND top = MakeTop();
    ASSERT_NE(top, nullptr);
    Rec().handlers[top] = [&](HWND, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
        if (m != WM_DEVICECHANGE)
            return false;
        // The record lives only while the message is handled: what matters is read now.
        const auto* hdr = reinterpret_cast<const DEV_BROADCAST_HDR*>(l);
        // The header's type is checked before the cast, since the unit mask exists only in the
        // volume record.
        const DWORD mask = hdr && hdr->dbch_devicetype == DBT_DEVTYP_VOLUME
                               ? reinterpret_cast<const DEV_BROADCAST_VOLUME*>(l)->dbcv_unitmask
                               : 0;
        heard.push_back({static_cast<UINT>(w), hdr ? hdr->dbch_devicetype : 0, mask});
        *r = TRUE;
        return true;
    };

    ASSERT_TRUE(win32::StartDeviceChangeWatch());
    EXPECT_TRUE(win32::StartDeviceChangeWatch()); // once only

    const std::string withDisc = kBaseTable + MountLine(40, disc, "udf", "/dev/sr0");
    win32::SetMountInfoForTesting(withDisc.c_str());
    ASSERT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    const int unit = win32::DriveUnitOfRoot(disc);
    ASSERT_GE(unit, 0);
    EXPECT_EQ(heard[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(heard[0].type, DBT_DEVTYP_VOLUME);
    EXPECT_EQ(heard[0].mask, 1u << unit);

    win32::SetMountInfoForTesting(kBaseTable.c_str());
    // The arrival is still in `heard`, so the wait is for a second entry.
    ASSERT_TRUE(PumpUntil([&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard[1].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(heard[1].mask, 1u << unit);
    EXPECT_EQ(win32::DriveRootOfUnit(unit), disc); // the removed drive keeps its name

    // Stopped before the table is changed again, so that this change cannot add a third broadcast.
    win32::StopDeviceChangeWatch();
    EXPECT_FALSE(win32::IsDeviceChangeWatchRunning());
    win32::SetMountInfoForTesting(nullptr);
    EXPECT_EQ(heard.size(), 2u); // nothing else came
}
