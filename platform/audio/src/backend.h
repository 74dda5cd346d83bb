// The devices under waveOut, waveIn and DirectSound: SDL2's, the clocked null device and the
// capture device (a null device recording what it plays into a WAV file).
#pragma once

#include "win32/mmsystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace win32::audio {

enum class Backend { Sdl, Null, Capture };
Backend CurrentBackend();

// A format the devices take: PCM of 8 or 16 bits or 32-bit float, 1 to 8 channels, 1000 to
// 192000 frames a second, with block align and byte rate that agree with it.
struct Format {
    WORD tag = 0;
    WORD channels = 0;
    DWORD rate = 0;
    WORD bits = 0;
    WORD block = 0;
};
bool AcceptFormat(const WAVEFORMATEX* wfx, Format* out);

// Fills out (bytes, a whole number of frames) on the device's thread; answers how many of the
// leading bytes are the program's audio (the rest is silence: the device starved or waits).
class OutputSource {
public:
    virtual size_t Render(uint8_t* out, size_t bytes) = 0;

protected:
    ~OutputSource() = default;
};

// One device period as every output stream's thread runs it: the source's bytes, then the output
// gain over them; answers the source's count.
size_t RunOutputPeriod(OutputSource* source, UINT deviceId, const Format& format, uint8_t* out, size_t bytes);

// Takes recorded bytes on the device's thread.
class InputSink {
public:
    virtual void Deliver(const uint8_t* data, size_t bytes) = 0;

protected:
    ~InputSink() = default;
};

// A running device stream; destroying it stops it first, after which no call reaches its source.
class Stream {
public:
    virtual ~Stream() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

std::vector<std::string> OutputDeviceNames();
std::vector<std::string> InputDeviceNames();
// deviceId may be WAVE_MAPPER. Results: MMSYSERR_BADDEVICEID, WAVERR_BADFORMAT, MMSYSERR_ALLOCATED
// (the capture device records one stream at a time), MMSYSERR_NOTENABLED when the device fails.
MMRESULT OpenOutput(UINT deviceId, const Format& format, OutputSource* source, std::unique_ptr<Stream>* out);
MMRESULT OpenInput(UINT deviceId, const Format& format, InputSink* sink, std::unique_ptr<Stream>* out);
// Only checks whether OpenInput would take the format.
MMRESULT QueryInput(UINT deviceId, const Format& format);

// The silence of a format (0x80 for 8-bit, else 0).
void FillSilence(const Format& format, uint8_t* out, size_t bytes);
// Scales samples by gain (0 to 1) in place, rounding; 8-bit around 128.
void ApplyGain(const Format& format, uint8_t* data, size_t bytes, float gain);

// The mixer model's gain for an output device (wave-out and speakers volumes and mutes).
float OutputGain(UINT deviceId);
// The input device the recording multiplexer of an output device's mixer picked for
// WAVE_MAPPER (the first input device by default).
UINT MappedInputDevice();

bool NullPositionInBytes();

// Tells the callbacks of wave output and input about every buffer done so far, on the calling
// thread (the notifier thread does so by itself; the virtual clock after each step).
void DeliverOutputNotifications();

} // namespace win32::audio
