// The timed events of a MIDI project: one 48-byte record per event, back to back in the project's
// event block (pi_MidiArray, pi_MidiArraySize bytes), sorted by time. A system-exclusive message
// takes one record per byte (status 0xF0). The project files store these records as they are.
#pragma once

#include <cstddef>
#include <cstdint>

struct MidiEvent {
    uint16_t seconds;      // whole seconds
    uint16_t zero;         // 0
    uint16_t milliseconds; // 0..999
    uint16_t track;        // index of the source file's track, from the first that holds events
    uint8_t status;        // 0x8n..0xEn, 0xF0 (a system-exclusive byte), 0xFF meta
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
    uint8_t kept1[12];  // carried along unchanged
    double timeSeconds; // time in seconds
    double quarters;    // time in quarter notes
    uint8_t kept2[8];   // carried along unchanged
};
static_assert(sizeof(MidiEvent) == 48);
static_assert(offsetof(MidiEvent, milliseconds) == 4 && offsetof(MidiEvent, track) == 6);
static_assert(offsetof(MidiEvent, status) == 8 && offsetof(MidiEvent, kept1) == 12);
static_assert(offsetof(MidiEvent, timeSeconds) == 24 && offsetof(MidiEvent, quarters) == 32);

// The job record of the MIDI engine: engine time and the message.
struct MidiJob {
    uint16_t seconds;
    uint16_t reserved0;
    uint16_t milliseconds; // 0..999
    uint16_t track;        // the event's track index
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
    uint8_t data3;
    uint32_t reserved1;
};
static_assert(sizeof(MidiJob) == 16);
static_assert(offsetof(MidiJob, milliseconds) == 4 && offsetof(MidiJob, status) == 8);
