// The window library's view of SDL2's joysticks, shared by the multimedia joystick functions and
// the built-in DirectInput. Every call takes the one joystick lock and brings SDL's state up to
// date first, so a caller on any thread sees what the devices last reported.
#pragma once

#include <cstdint>
#include <string>

namespace win32::user::joystick {

constexpr int kMaxAxes = 8;
constexpr int kMaxHats = 4;
constexpr int kMaxButtons = 32;

// One reading of a joystick. Axes are SDL's −32768 … 32767; hats SDL_HAT_* bits.
struct Sample {
    bool attached = false;
    int axisCount = 0, hatCount = 0, buttonCount = 0;
    int32_t axes[kMaxAxes] = {};
    uint8_t hats[kMaxHats] = {};
    uint32_t buttons = 0; // bit n: button n held
};

struct Description {
    int32_t instance = -1; // SDL's instance id, stable while the device stays attached
    std::string name;
    uint16_t vendor = 0, product = 0;
    uint8_t guid[16] = {};
    int axisCount = 0, hatCount = 0, buttonCount = 0;
};

// The attached joysticks, in SDL's device order (false when SDL's joysticks cannot start).
int Count();
// The device at SDL index `index` (false past the end).
bool Describe(int index, Description* out);
// The instance id at `index`, or −1.
int32_t InstanceAt(int index);
// Reads the device with `instance`; a device that went away gives attached = false.
Sample Read(int32_t instance);

// An SDL axis as the Windows joystick interfaces report it: 0 … 65535, centre 32768.
inline uint32_t Position(int32_t axis) {
    return static_cast<uint32_t>(axis + 32768);
}

// Hundredths of a degree for SDL hat bits; `centered` when the hat rests.
uint32_t HatDirection(uint8_t hat, uint32_t centered);

} // namespace win32::user::joystick
