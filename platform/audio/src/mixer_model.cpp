// Until the mixer is built: full gain, the first input device.
#include "backend.h"
namespace win32::audio {
float OutputGain(UINT) {
    return 1.0f;
}
UINT MappedInputDevice() {
    return 0;
}
} // namespace win32::audio
