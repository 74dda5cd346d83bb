// What the capture code asks of the TV recorder while it is active (GetActiveRecorder): its
// fields come through a table the recorder registers. Without a table the answers are those of
// a recorder that asks for nothing: device messages are shown, the sound name is not kept.
#pragma once

#include <afx.h>

struct CaptureRecorderServices {
    // The recorder's flag that keeps device messages from showing.
    bool (*suppressesDeviceMessages)() = nullptr;
    // The program-wide name of the recorder's sound device.
    void (*setAudioDeviceName)(const char* name) = nullptr;
    // The recorder's capture session selects an input (1 tuner, 2 composite, 3 S-Video, with
    // the input's number); false when it did not.
    bool (*selectInput)(int kind, int number) = nullptr;
};
// A copy is kept; null empties the table. GUI thread only.
void SetCaptureRecorderServices(const CaptureRecorderServices* services);

bool RecorderSuppressesDeviceMessages();
void SetRecorderAudioDeviceName(const char* name);
bool RecorderSelectsInput(int kind, int number);
