/*
 * Forwards questions and requests from the capture code to the active recorder through one table
 * of callbacks. Each forwarder tests its own entry first, so a partly filled table works, and a
 * missing entry answers false or does nothing.
 */
#include "capture/CaptureRecorderServices.h"

#include "core/ServiceSeams.h"

namespace {
// GUI thread only.
CaptureRecorderServices g_recorderServices;
} // namespace

void SetCaptureRecorderServices(const CaptureRecorderServices* services) {
    // The table is replaced as a whole, so entries left null in the new one do not keep their
    // earlier callbacks.
    g_recorderServices = services ? *services : CaptureRecorderServices{};
    NoteServiceSeam("SetCaptureRecorderServices", services != nullptr);
    NoteServiceTable("SetCaptureRecorderServices", &g_recorderServices);
}

bool RecorderSuppressesDeviceMessages() {
    return g_recorderServices.suppressesDeviceMessages && g_recorderServices.suppressesDeviceMessages();
}

void SetRecorderAudioDeviceName(const char* name) {
    if (g_recorderServices.setAudioDeviceName)
        g_recorderServices.setAudioDeviceName(name);
}

bool RecorderSelectsInput(int kind, int number) {
    return g_recorderServices.selectInput && g_recorderServices.selectInput(kind, number);
}
