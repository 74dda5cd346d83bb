// The capture devices the system device enumerator lists (devenum.h): the test-pattern camera
// (when MOVANTO_TEST_CAPTURE=1), the kernel's V4L2 capture nodes (/dev/video*) and the sound
// inputs of waveIn. Each device is also written into the device-class keys of the registry
// (HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Control\DeviceClasses\{class}\...", volatile)
// with its friendly name, "Linked" and "DeviceInstance", as read from sysfs, and its driver's
// facts (VIDIOC_QUERYCAP for a node): HKEY_LOCAL_MACHINE "SYSTEM\CurrentControlSet\Enum\<device
// instance>" holds "Driver", the driver key "{4D36E96C-E325-11CE-BFC1-08002BE10318}\NNNN", below
// "SYSTEM\CurrentControlSet\Control\Class\" with "ProviderName" (the kernel driver, "uvcvideo"),
// "DriverDesc" (the card), "DriverVersion" ("6.1.0", the driver's version) and "DriverDate".
#pragma once

#include "devenum.h"

#include <string>
#include <vector>

namespace dshow {

enum class CaptureDeviceKind { TestPattern, TestEncoder, Video4Linux, WaveIn, DvCamcorder, Screen, DvbMuxTuner };

struct CaptureDeviceFacts {
    CaptureDeviceKind kind = CaptureDeviceKind::TestPattern;
    GUID category = GUID_NULL;  // CLSID_VideoInputDeviceCategory or CLSID_AudioInputDeviceCategory
    std::string friendlyName;   // UTF-8
    std::string displayName;    // "@device:pnp:\\?\..." (video) or "@device:cm:{...}\..." (sound)
    std::string deviceInstance; // the Plug and Play instance path, "" when sysfs does not say
    std::string bus;            // the node's bus ("usb-0000:00:14.0-1", "platform:vivid-000"), or ""
    std::string node;           // "/dev/video0"; the tape file of a DV camcorder; the multiplexes' folder
                                // of a DVB tuner over files ("T", "C" or "S" its driver); "" for the others
    unsigned waveInId = 0;      // for a sound input
    // The driver's facts (VIDIOC_QUERYCAP of a node; the test camera's own): "" when unknown.
    std::string driver;        // "uvcvideo"
    std::string card;          // "HD Webcam C525"
    std::string driverVersion; // "6.1.0"
    std::string driverDate;    // "1-4-2027" (month-day-year); "" for a node (V4L2 does not say)
};

// The devices of the category, in a fixed order (test pattern, nodes by number, sound inputs);
// empty for another category.
std::vector<CaptureDeviceFacts> ListCaptureDevices(REFCLSID category);

// The V4L2 nodes below the folder (normally "/dev", with facts from "/sys/class/video4linux"):
// only nodes that capture video (V4L2_CAP_VIDEO_CAPTURE) are listed.
std::vector<CaptureDeviceFacts> ListVideo4LinuxNodes(const char* devFolder, const char* sysFolder);

// The Plug and Play instance path of the device a node's sysfs "device" link leads to: the USB
// device above it ("USB\VID_046D&PID_0825\<serial>"), the PCI function
// ("PCI\VEN_8086&DEV_1234\<slot>") or a platform device's driver ("ROOT\VIVID\<name>"); "" when sysfs does
// not say.
std::string DeviceInstanceFromSysfs(const std::string& sysDevice);

// The test-pattern camera's picture and sound, for the checks that read them back.
namespace testpattern {
// The frame number as 24 bars across rows 0..15, most significant bit first (white for 1).
constexpr int kBarRows = 16;
constexpr int kBarCount = 24;
// The white square (64 x 64, centred) on the first frame at or after each whole second.
constexpr int kSquareSide = 64;
// Sound: 48000 Hz, 16-bit stereo, a 1 kHz tone of amplitude 16384 over the first 40 ms of each
// second of the graph clock; the device's sound clock runs at the rate factor (1.0 unless set).
constexpr int kSampleRate = 48000;
constexpr int kBeepMilliseconds = 40;
// Whether frame n of a stream of the rate shows the square.
bool FrameShowsSquare(long long frame, int rateNumerator, int rateDenominator);
// Frame n of the camera's picture at 25 frames a second (its composite input, the controls at
// their defaults) as RGB24 rows, bottom-up, each padded to four bytes: the bytes written, 0 when
// out holds fewer. For those comparing with the camera's own frames.
long DrawRgb24Frame(long long frame, int width, int height, unsigned char* out, long capacity);
// The sound clock's speed beside the graph clock (1.005 runs it 0.5 % fast); 0 or less restores 1.
void SetAudioClockRate(double factor);
double AudioClockRate();
// The camera's crossbar: three video inputs, each with its picture, and two sound inputs, routed
// to the video and the sound decoder outputs (0 and 1). Inputs in crossbar order: 0 tuner (the
// bars over a grey ramp, tuner sound: the beep at 440 Hz), 1 composite (the bars over flat grey,
// line sound: the 1 kHz beep), 2 S-Video (the bars over dark grey, line sound), 3 tuner sound,
// 4 line sound. Composite and line sound are routed at first. The sound's TV modes are mono and
// stereo (the tuner's signal offers both).
constexpr long kCrossbarVideoTuner = 0;
constexpr long kCrossbarComposite = 1;
constexpr long kCrossbarSVideo = 2;
constexpr long kCrossbarAudioTuner = 3;
constexpr long kCrossbarAudioLine = 4;
// The picture's background luma at column x of a frame of width w for the video input.
int BackgroundLuma(long videoInput, int x, int w);
// The picture controls (IAMVideoProcAmp): brightness and contrast, 0..255 by 1, default 128;
// the luma moves by brightness - 128 and scales by contrast / 128 around 128.
constexpr long kControlMinimum = 0, kControlMaximum = 255, kControlDefault = 128;
int AdjustLuma(int luma, long brightness, long contrast);

// The camera's television tuner (IAMTVTuner, IAMAnalogVideoDecoder and PROPSETID_TUNER on
// its filter), set by MOVANTO_TEST_TUNER "first-last[:station,...][;nostrength]" when the
// filter is made (default "1-69", no stations). Channel c lies at 48.25 MHz + (c - 1) x 8 MHz;
// a station "21" sends there, "21+2" two tuning steps (62.5 kHz) above it. The band is 44 to
// 870 MHz; the tuner's status gives the strength at the tuned frequency, its SignalPresent the
// same (or, with "nostrength", that it cannot tell); "step0" makes its granularity 0.
constexpr long kTunerFirstFrequency = 48250000;
constexpr long kTunerChannelSpacing = 8000000;
constexpr long kTunerStep = 62500;
constexpr long kTunerMinFrequency = 44000000;
constexpr long kTunerMaxFrequency = 870000000;
long TunerChannelFrequency(long channel);
// With MOVANTO_TEST_TUNER set, the tuner input's background shows the channel it receives: luma
// 40 + ((180 x / (w - 1) + 20 c) mod 181) for channel c when a station sends at the tuned
// frequency, flat 16 (no signal) otherwise.
int TunerPictureLuma(long channel, int x, int w);

// The test encoder card (with MOVANTO_TEST_CAPTURE=1 and MOVANTO_TEST_ENCODER=1, listed after the
// camera): "Movanto Test MPEG-2 Encoder", a USB device of the ids VID_0CCD&PID_0039, whose one
// capture pin delivers an MPEG-2 program stream (MEDIATYPE_Stream) of the camera's pattern and
// its beep, encoded as its encoder property set {D2185A40-0398-11D3-A53E-00A0C9EF506A} asks:
// resolution index 0/1/2 (720, 480, 352 wide at 576 or 288 lines), bit rate in units of 2700
// bit/s, audio rate index 0/1/2 (44100, 48000, 32000 Hz); MPEG-2 video, MPEG-1 layer II sound,
// the DVD program stream.

// Takes the test camera away while it runs: its filter reports EC_DEVICE_LOST and the
// enumerator lists it no more, until plugged again.
void SetUnplugged(bool unplugged);
} // namespace testpattern

// The graph's own capture helpers, registered with the graph classes: the Smart Tee and the Null
// Renderer; and the class ids the device filters are made from by their monikers.
HRESULT RegisterCaptureClasses();

} // namespace dshow
