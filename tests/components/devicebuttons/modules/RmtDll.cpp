// A stand-in of the USB converters' remote module "RmtDll.dll": the four entries the capture code
// looks up (the partial build leaves out "KWRmtGetAPStatus"), and the test's side of the device.
#include <cstdint>

#define DEVICE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_present = 1; // the loading thread only
int g_recording = 0;
int g_initialised = 0;
} // namespace

DEVICE_EXPORT int KWRmtInitialization() {
    g_initialised = g_present;
    return g_present;
}
DEVICE_EXPORT int KWRmtDestroy() {
    g_initialised = 0;
    return 1;
}
DEVICE_EXPORT int KWRmtRecordStatus() {
    return g_initialised && g_recording ? 1 : 0;
}
#ifndef RMTDLL_PARTIAL
DEVICE_EXPORT int KWRmtGetAPStatus(uint32_t* status) {
    if (!status)
        return 0;
    *status = g_initialised ? 0x1u | (g_recording ? 0x2u : 0u) : 0u;
    return 1;
}
#endif

// The test's hand: whether a device is there, whether it reports recording.
DEVICE_EXPORT void TestRmt_SetPresent(int present) {
    g_present = present;
}
DEVICE_EXPORT void TestRmt_SetRecording(int recording) {
    g_recording = recording;
}
