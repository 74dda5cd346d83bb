// A stand-in of the grabber's button module "ButtonGrab.dll": the four entries the capture code
// looks up, and the test's side of the hardware (pressing the button, reading the light).
#include <cstdint>

#define DEVICE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
using ButtonCallback = void (*)(uint32_t);
ButtonCallback g_callback = nullptr; // the loading thread only
int g_led = -1;                      // -1 never set, 0 off, 1 on
} // namespace

DEVICE_EXPORT int Button_HookInstaller(ButtonCallback callback) {
    g_callback = callback;
    return callback ? 1 : 0;
}
DEVICE_EXPORT void Button_HookUninstaller() {
    g_callback = nullptr;
}
DEVICE_EXPORT void Button_LedOn() {
    g_led = 1;
}
DEVICE_EXPORT void Button_LedOff() {
    g_led = 0;
}

// The test's hand: presses the button (the installed callback gets the value; 0 without one).
DEVICE_EXPORT int TestButton_Press(uint32_t value) {
    if (!g_callback)
        return 0;
    g_callback(value);
    return 1;
}
DEVICE_EXPORT int TestButton_Led() {
    return g_led;
}
