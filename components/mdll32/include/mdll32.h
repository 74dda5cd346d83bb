// The MIDI engine's entry points, bound by name. Times are engine time: seconds and milliseconds
// since startMidiTimer. Environment: MOVANTO_MIDI_SOUNDFONT (the sound font, default Debian's
// GM font), MOVANTO_MIDI_LOG (a delivery log: job status data1 data2 due delivered, in ms),
// MOVANTO_MIDI_RENDER (a WAV file rendered instead of sound, always so when MOVANTO_HEADLESS is
// set and no driver can be used).
#pragma once

#include <cstdint>

#define MDLL32_QUEUE_CAPACITY 16384
#define MDLL32_MAX_JOBS_PER_CALL 1024

struct Mdll32TimerRecord {
    int32_t resolution; // 1000
    int16_t rate;       // 1000
    int16_t one;        // 1
};

struct Mdll32Time {
    uint16_t seconds;
    uint16_t unused;
    uint16_t milliseconds;
};

// The engine's job record (the program's MidiJob).
struct Mdll32Job {
    uint16_t seconds;
    uint16_t reserved0;
    uint16_t milliseconds;
    uint16_t track;
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
    uint32_t reserved1;
};
static_assert(sizeof(Mdll32Job) == 16);

extern "C" {
int32_t InitMidiEngine(int32_t flag);
int32_t initMidiDevice(int32_t device, int32_t mode);
int32_t resetMidiSynch();
int32_t startMidiTimer(const Mdll32TimerRecord* record);
// `count` jobs (at most 1024) for `device`: the number queued, negative when the queue is full
// (then none of them is queued).
int32_t startMidiJob(int32_t count, int32_t reserved, const Mdll32Job* jobs, int32_t device);
int32_t getMidiTime(Mdll32Time* time);
int32_t flushAllJobs();
int32_t stopMidi();
}
