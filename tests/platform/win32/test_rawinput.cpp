// Raw input: the device list, registration per usage and WM_INPUT per report, bound by name from
// "USER32.DLL" as the program binds it.
#include <windows.h>

#include "win32/rawinput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace {

// The detour through void (*)() lets one function pointer type be cast to another without a
// mismatch warning. A name the module does not export comes back as null, which the test relies on
// both for the names it needs and for the one it expects to be absent.
template <typename F> F Bound(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// "STATIC" is a class the system registers itself, so no window class has to be set up. Without
// WS_VISIBLE the window stays hidden; it serves as the target of WM_INPUT.
HWND MakeWindow() {
    return CreateWindowExA(0, "STATIC", "raw", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(RawInput, ListRegisterAndRead) {
    HMODULE user32 = LoadLibraryA("USER32.DLL");
    ASSERT_NE(user32, nullptr);
    auto list = Bound<UINT (*)(PRAWINPUTDEVICELIST, PUINT, UINT)>(user32, "GetRawInputDeviceList");
    auto info = Bound<UINT (*)(HANDLE, UINT, LPVOID, PUINT)>(user32, "GetRawInputDeviceInfoA");
    auto reg = Bound<BOOL (*)(PCRAWINPUTDEVICE, UINT, UINT)>(user32, "RegisterRawInputDevices");
    auto data = Bound<UINT (*)(HRAWINPUT, UINT, LPVOID, PUINT, UINT)>(user32, "GetRawInputData");
    ASSERT_TRUE(list && info && reg && data);
    EXPECT_EQ(Bound<void (*)()>(user32, "GetRawInputBuffer"), nullptr);

    // The hidraw devices the user may read are listed (none may be there) beside the test device.
    int readable = 0;
    if (DIR* d = opendir("/dev")) {
        while (dirent* e = readdir(d))
            if (!std::strncmp(e->d_name, "hidraw", 6) && access((std::string("/dev/") + e->d_name).c_str(), R_OK) == 0)
                ++readable;
        closedir(d);
    }
    HANDLE device = win32::AddRawInputTestDevice(0xFF00, 0x0001);
    UINT count = 0;
    ASSERT_EQ(list(nullptr, &count, sizeof(RAWINPUTDEVICELIST)), 0u);
    // With two readable hidraw nodes the count must be 3, with none it must be 1.
    EXPECT_EQ(count, static_cast<UINT>(readable + 1));
    UINT small = 0;
    // The third argument must be the exact size of a list entry; 3 is not, so the call answers
    // (UINT)-1 instead of a count.
    EXPECT_EQ(list(nullptr, &small, 3), static_cast<UINT>(-1));
    std::vector<RAWINPUTDEVICELIST> devices(count);
    // With a buffer the call returns the number of entries written, where the size query above
    // returned 0.
    ASSERT_EQ(list(devices.data(), &count, sizeof(RAWINPUTDEVICELIST)), count);
    EXPECT_EQ(devices.back().hDevice, device);
    EXPECT_EQ(devices.back().dwType, static_cast<DWORD>(RIM_TYPEHID));
    RID_DEVICE_INFO d{};
    // cbSize has to be filled in before the call.
    d.cbSize = sizeof d;
    UINT size = sizeof d;
    ASSERT_EQ(info(device, RIDI_DEVICEINFO, &d, &size), static_cast<UINT>(sizeof d));
    EXPECT_EQ(d.hid.usUsagePage, 0xFF00);
    EXPECT_EQ(d.hid.usUsage, 0x0001);
    EXPECT_EQ(info(reinterpret_cast<HANDLE>(0x1234), RIDI_DEVICEINFO, &d, &size), static_cast<UINT>(-1));

    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const BYTE report[] = {0x02, 0x11, 0x22, 0x33};
    EXPECT_EQ(win32::InjectRawInputReport(device, report, sizeof report), 0); // nobody registered
    RAWINPUTDEVICE r{0xFF00, 0x0001, 0, window};
    ASSERT_TRUE(reg(&r, 1, sizeof r));
    // A wrong structure size is refused and leaves the earlier registration in force, since the
    // next injection still reaches one receiver.
    EXPECT_FALSE(reg(&r, 1, 4));
    ASSERT_EQ(win32::InjectRawInputReport(device, report, sizeof report), 1);
    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_INPUT, WM_INPUT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(RIM_INPUT));
    auto input = reinterpret_cast<HRAWINPUT>(msg.lParam);
    UINT need = 0;
    // A null buffer asks for the size: the result is 0 and need receives the bytes for header and
    // report together.
    ASSERT_EQ(data(input, RID_INPUT, nullptr, &need, sizeof(RAWINPUTHEADER)), 0u);
    std::vector<BYTE> buffer(need);
    EXPECT_EQ(data(input, RID_INPUT, buffer.data(), &need, sizeof(RAWINPUTHEADER) - 1), static_cast<UINT>(-1));
    // A separate variable takes the short size, so that need still holds the full one for the read
    // that must succeed.
    UINT tooSmall = need - 1;
    EXPECT_EQ(data(input, RID_INPUT, buffer.data(), &tooSmall, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1));
    ASSERT_EQ(data(input, RID_INPUT, buffer.data(), &need, sizeof(RAWINPUTHEADER)), need);
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    EXPECT_EQ(raw->header.dwType, static_cast<DWORD>(RIM_TYPEHID));
    EXPECT_EQ(raw->header.hDevice, device);
    // One report of four bytes: dwSizeHid is the size of a single report and dwCount their number,
    // so bRawData holds 4 * 1 bytes.
    EXPECT_EQ(raw->data.hid.dwSizeHid, sizeof report);
    EXPECT_EQ(raw->data.hid.dwCount, 1u);
    EXPECT_EQ(std::memcmp(raw->data.hid.bRawData, report, sizeof report), 0);

    // A report's handle expires once many later reports have come.
    for (int i = 0; i < 70; ++i) {
        ASSERT_EQ(win32::InjectRawInputReport(device, report, sizeof report), 1);
        PeekMessageA(&msg, window, WM_INPUT, WM_INPUT, PM_REMOVE);
    }
    // input is still the handle of the first report, now followed by 70 others.
    EXPECT_EQ(data(input, RID_INPUT, nullptr, &need, sizeof(RAWINPUTHEADER)), static_cast<UINT>(-1));

    // The usage page and usage in r pick the registration to drop.
    r.dwFlags = RIDEV_REMOVE;
    ASSERT_TRUE(reg(&r, 1, sizeof r));
    EXPECT_EQ(win32::InjectRawInputReport(device, report, sizeof report), 0);
    win32::RemoveRawInputTestDevices();
    EXPECT_EQ(win32::InjectRawInputReport(device, report, sizeof report), 0);
    DestroyWindow(window);
    FreeLibrary(user32);
}

} // namespace
