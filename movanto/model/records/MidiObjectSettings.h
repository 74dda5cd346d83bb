// The settings of a MIDI object (ple_MidiTable, made on first use): per source channel its
// transposition, target channel, program, bank and volume, which channels play, a pending
// silencing request, the flag byte and the quantisation. The project file stores the table
// field by field (project/ProjectObjectChunks.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// mos_Flags
#define MOS_QUANTISE_FROM_OBJECT 0x01u // the grid begins at the object's start
#define MOS_UNMAPPED 0x02u             // all channels as they are, no per-channel settings
#define MOS_DROP_CONTROLLERS 0x04u
#define MOS_NOTES_SOUNDING 0x10u
#define MOS_BEFORE_FIRST_EVENT 0x20u // the window start lies before the first event
#define MOS_NO_CHASED_VALUES 0x40u
#define MOS_SEND_CHASE 0x80u

#define MOS_NONE 0xFFu

struct MidiObjectSettings {
    int8_t mos_Transpose[16];     // semitones
    uint8_t mos_Channel[16];      // target channel per source channel
    uint8_t mos_Program[16];      // MOS_NONE: none
    uint8_t mos_Bank[16][2];      // MSB, LSB; MOS_NONE: none
    uint16_t mos_ChannelMask;     // bit n: source channel n plays
    uint16_t mos_PendingSilence;  // channels to silence at the next window start
    uint8_t mos_Quantise;         // notes per bar, 0 off
    uint8_t mos_Flags;            // MOS_...
    uint8_t mos_Volume[16];       // CC7 value per source channel, MOS_NONE: none
    uint8_t mos_Second[16];       // kept per channel, MOS_NONE: none
    uint8_t mos_Spare[2];
};
static_assert(sizeof(MidiObjectSettings) == 120);
static_assert(offsetof(MidiObjectSettings, mos_Program) == 32 && offsetof(MidiObjectSettings, mos_Bank) == 48);
static_assert(offsetof(MidiObjectSettings, mos_ChannelMask) == 80 && offsetof(MidiObjectSettings, mos_Quantise) == 84);
static_assert(offsetof(MidiObjectSettings, mos_Flags) == 85 && offsetof(MidiObjectSettings, mos_Volume) == 86);
static_assert(offsetof(MidiObjectSettings, mos_Second) == 102);
