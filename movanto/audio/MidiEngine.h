// The outside MIDI engine "mdll32.DLL", bound by name on first use from the component folder.
#pragma once

#include "model/records/MidiEvent.h"

#include <cstdint>

struct MidiEngineTime {
    uint16_t seconds;
    uint16_t unused;
    uint16_t milliseconds;
};

struct MidiEngineTimer {
    int32_t resolution; // 1000
    int16_t rate;       // 1000
    int16_t one;        // 1
};

struct MidiEngineFunctions {
    int32_t (*InitMidiEngine)(int32_t flag);
    int32_t (*initMidiDevice)(int32_t device, int32_t mode);
    int32_t (*resetMidiSynch)();
    int32_t (*startMidiTimer)(const MidiEngineTimer* record);
    int32_t (*startMidiJob)(int32_t count, int32_t reserved, const MidiJob* jobs, int32_t device);
    int32_t (*getMidiTime)(MidiEngineTime* time);
    int32_t (*flushAllJobs)();
    int32_t (*stopMidi)();
};

// The bound engine, or null when the library or one of its eight functions is missing (then it is
// not looked for again).
const MidiEngineFunctions* GetMidiEngine();
// Engine time now in milliseconds (0 without an engine).
int64_t MidiEngineNowMs();
