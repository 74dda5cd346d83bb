// Controls of the audio library's null and capture devices for tests and tools.
#pragma once

#include "win32/mmsystem.h"
#include "win32/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace win32::audio {

// The null and capture devices then consume by a virtual clock instead of the monotonic one:
// nothing plays until AdvanceClock, which plays (and records) the due audio on the calling
// thread and delivers its callbacks; timeGetTime follows the virtual clock meanwhile. Switching
// it off returns to the monotonic clock.
void UseVirtualClock(bool on);
void AdvanceClock(DWORD milliseconds);
// Milliseconds the virtual clock advanced since it was switched on.
DWORD VirtualClockTime();

// A null output device then answers every position in bytes (TIME_BYTES), as drivers that
// count only bytes do.
void SetNullPositionInBytes(bool on);

// One device period of an open wave output run on the calling thread, as the device's own thread
// runs it; the bytes of the program's audio in it. The benchmark of the callback times it:
// nanoseconds gets the period's own time (the handle's check left out).
size_t RunWaveOutPeriodForTesting(HWAVEOUT device, void* out, size_t bytes, double* nanoseconds);

// The backend in use: "sdl", "null" or "capture".
const char* BackendName();

// Forgets the backend chosen from MOVANTO_AUDIO (and the input file of MOVANTO_AUDIO_IN) so that
// the next call chooses again. Only while no device is open.
void ResetBackendForTesting();

// The sequencer's client table (the kernel's /proc/asound/seq/clients text) that the MIDI
// outputs list after the synthesizer; null goes back to the kernel's table.
void SetSequencerClientsForTesting(const char* text);
// The output ports (writable with subscription, exported) of such a table, in order.
std::vector<std::string> SequencerOutputPorts(const std::string& table);

} // namespace win32::audio
