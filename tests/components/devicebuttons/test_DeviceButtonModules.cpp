// The stand-ins of the device modules "ButtonGrab.dll" and "RmtDll.dll" as the capture code loads
// them: their entries, and the hardware's side the tests drive.
#include "win32/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The variant picks the directory, so builds of one module can share a file name: "partial" and
// "RmtDll.dll" give DEVICE_MODULES_DIR/partial/RegModule/RmtDll.dll.
std::string ModulePath(const char* variant, const char* file) {
    return std::string(DEVICE_MODULES_DIR) + "/" + variant + "/RegModule/" + file;
}

// Nothing checks F against the export, so each caller must spell the entry's exact signature. A
// name the module lacks comes back as null, which the tests compare against before calling.
template <typename F> F Entry(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The hook is a bare function pointer without a context argument, so the pressed value reaches the
// test through this global.
uint32_t g_pressed = 0;
void WINAPI Pressed(uint32_t value) {
    g_pressed = value;
}

TEST(DeviceButtonModules, TheButtonModuleCallsBackAndKeepsItsLight) {
    HMODULE m = LoadLibraryA(ModulePath("full", "ButtonGrab.dll").c_str());
    ASSERT_NE(nullptr, m);
    auto install = Entry<int (*)(void (*)(uint32_t))>(m, "Button_HookInstaller");
    auto uninstall = Entry<void (*)()>(m, "Button_HookUninstaller");
    auto on = Entry<void (*)()>(m, "Button_LedOn");
    auto off = Entry<void (*)()>(m, "Button_LedOff");
    auto press = Entry<int (*)(uint32_t)>(m, "TestButton_Press");
    auto led = Entry<int (*)()>(m, "TestButton_Led");
    ASSERT_TRUE(install && uninstall && on && off && press && led);
    // -1 is the light's value before any switch, so this must run ahead of on() and off().
    EXPECT_EQ(-1, led());
    EXPECT_EQ(0, press(7)) << "no hook yet";
    ASSERT_EQ(1, install(&Pressed));
    EXPECT_EQ(1, press(7));
    EXPECT_EQ(7u, g_pressed);
    on();
    EXPECT_EQ(1, led());
    off();
    EXPECT_EQ(0, led());
    uninstall();
    EXPECT_EQ(0, press(8));
    FreeLibrary(m);
}

TEST(DeviceButtonModules, TheRemoteModuleReportsItsDeviceAndThePartialOneLacksAnEntry) {
    HMODULE m = LoadLibraryA(ModulePath("full", "RmtDll.dll").c_str());
    ASSERT_NE(nullptr, m);
    auto init = Entry<int (*)()>(m, "KWRmtInitialization");
    auto destroy = Entry<int (*)()>(m, "KWRmtDestroy");
    auto recording = Entry<int (*)()>(m, "KWRmtRecordStatus");
    auto status = Entry<int (*)(uint32_t*)>(m, "KWRmtGetAPStatus");
    auto present = Entry<void (*)(int)>(m, "TestRmt_SetPresent");
    auto record = Entry<void (*)(int)>(m, "TestRmt_SetRecording");
    ASSERT_TRUE(init && destroy && recording && status && present && record);
    // Presence is sampled only by init(), so each change needs another init() to take effect.
    present(0);
    EXPECT_EQ(0, init()) << "no device found";
    present(1);
    ASSERT_NE(0, init());
    EXPECT_EQ(0, recording());
    record(1);
    EXPECT_NE(0, recording());
    uint32_t ap = 0;
    EXPECT_EQ(1, status(&ap));
    // Bit 0x1 stands for initialised and 0x2 for recording: 1 | 2 = 3.
    EXPECT_EQ(3u, ap);
    destroy();
    // The recording flag is still 1 here; the 0 comes from destroy() clearing the initialised
    // state.
    EXPECT_EQ(0, recording());
    record(0);
    FreeLibrary(m);
    HMODULE partial = LoadLibraryA(ModulePath("partial", "RmtDll.dll").c_str());
    ASSERT_NE(nullptr, partial);
    EXPECT_NE(nullptr, Entry<int (*)()>(partial, "KWRmtInitialization"));
    EXPECT_EQ(nullptr, Entry<int (*)(uint32_t*)>(partial, "KWRmtGetAPStatus"));
    FreeLibrary(partial);
}

} // namespace
